// The context of a browser-tree row: small mixin classes that a row class
// derives from to say what it belongs to (a project, a design document and
// its introspection, a handle, a file, a types database, a library node, a
// library, a class).
//
// Code that needs a context of a row tests the row for the mixin and, when
// the row does not answer, the row's logical ancestors (Node's
// getLogicalParentWithInterface; TreeInterfaces.h does it for projects and
// designs). Every mixin derives from DefaultNodeObject, whose NodeObject base
// is virtual, so one row combines several mixins over one node object.
//
// Data. Only ObjectWithHandle and ObjectWithTelvaAFSNode hold anything: one
// strong reference each (the handle is locked, the library node referenced),
// set by the row class and released when the row is destroyed. Every other
// mixin is a pure interface.
//
// Main thread only; the operations may evaluate Tcl through the models they
// read.
#ifndef UI_TREE_ROWMIXINS_H
#define UI_TREE_ROWMIXINS_H

#include "dynamic_tree/NodeObject.h"
#include "object/Object.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace design {
class DesignMemory;
}
namespace types {
class TypePointer;
class TypesData;
}  // namespace types
namespace systemc {
class Handle;
class Introspection;
}  // namespace systemc
namespace library_manager {
class TelvaAFSNode;
}
namespace project {
class Project;
}

namespace ui {
namespace tree {

typedef _jyx_telva_tcl::dynamic_tree::DefaultNodeObject DefaultNodeObject;

// A row that can name the types database its rows read.
class ObjectWithTypesData : public DefaultNodeObject {
  public:
    ~ObjectWithTypesData() override;
    // The types database; null when there is none.
    virtual types::TypesData* getTypesData() = 0;
};

// A row that belongs to a project.
class ObjectWithProject : public ObjectWithTypesData {
  public:
    ~ObjectWithProject() override;
    // The types database of the project of getProjectDocument(); null without
    // project.
    types::TypesData* getTypesData() override;
    // The row's project document; null when there is none.
    virtual _jyx_telva_document::Document* getProjectDocument() = 0;
    // The project model of getProjectDocument(); null when there is none.
    project::Project* getProject();
};

// A row that belongs to the introspection (the design namespace) of a
// simulation.
class ObjectWithIntrospection : public ObjectWithTypesData {
  public:
    ~ObjectWithIntrospection() override;
    // The types database of getDesignMemory(); null without one.
    types::TypesData* getTypesData() override;
    // The design memory of getIntrospection() (a virtual call); null without
    // introspection.
    virtual _jyx_telva_v2::design::DesignMemory* getDesignMemory();
    // The loaded introspection of the design document of the tree that shows
    // the row (the tree's document, then Interfaces::getDesignDocument with
    // this row's entry, then that document's IntrospectionHolder); null at
    // the first missing step.
    virtual const systemc::Introspection* getIntrospection();
};

// A row that shows one handle. The handle is held locked from construction
// (or setHandle) until the row is destroyed.
class ObjectWithHandle : public ObjectWithIntrospection {
  public:
    // `handle` may be null.
    explicit ObjectWithHandle(const systemc::Handle* handle = nullptr);
    ~ObjectWithHandle() override;

    // The handle's own introspection; null without handle.
    const systemc::Introspection* getIntrospection() override;
    // The handle's descriptor; null without handle. A change of what the
    // program keeps by descriptor (traced state, breakpoint marks, the
    // current process) redraws the row alone (dynamic_tree/UpdateTreeCommand.h).
    String getUpdateKey() override;

    const systemc::Handle* getHandle() const { return handle; }

  protected:
    // Replaces the held handle (locking the new one before unlocking the old).
    void setHandle(const systemc::Handle* newHandle);

  private:
    _jyx_telva_object::ConstObjRef<systemc::Handle> handle;
};

// A row that belongs to a design document (a simulation document in this
// program).
class ObjectWithDesign : public DefaultNodeObject {
  public:
    ~ObjectWithDesign() override;
    // The design document; null when there is none or it is gone.
    virtual _jyx_telva_document::Document* getDesignDocument() const = 0;
};

// A row that stands for a file or a directory.
class ObjectWithFile : public DefaultNodeObject {
  public:
    typedef _jyx_telva_utl::String String;
    ~ObjectWithFile() override;
    virtual String getFileName() = 0;
    // The name of the file as the types database knows it.
    virtual String getCodeFileName() = 0;
    virtual bool isFileDirectory() = 0;
};

// A row that shows one node of the library tree. The node is referenced
// from construction (or setTelvaAFSNode) until the row is destroyed.
class ObjectWithTelvaAFSNode : public DefaultNodeObject {
  public:
    // `node` may be null.
    explicit ObjectWithTelvaAFSNode(library_manager::TelvaAFSNode* node = nullptr);
    ~ObjectWithTelvaAFSNode() override;

    library_manager::TelvaAFSNode* getTelvaAFSNode() const { return node; }

  protected:
    void setTelvaAFSNode(library_manager::TelvaAFSNode* newNode);

  private:
    _jyx_telva_object::ObjRef<library_manager::TelvaAFSNode> node;
};

// A row that stands for a model library.
class ObjectWithLibrary : public DefaultNodeObject {
  public:
    ~ObjectWithLibrary() override;
    virtual _jyx_telva_utl::String getLibraryName() const = 0;
};

// A row that stands for a compound type of the types database.
class ObjectWithClass : public DefaultNodeObject {
  public:
    ~ObjectWithClass() override;
    virtual types::TypePointer getCompoundTypePointer() = 0;
};

// A row that stands for a simulation run. No row of the browser trees
// derives from it; other windows' rows do.
class ObjectWithSimulation : public DefaultNodeObject {
  public:
    ~ObjectWithSimulation() override;
    virtual _jyx_telva_document::Document* getSimulationDocument() = 0;
};

// A row that knows the introspection of a simulation without showing a
// handle. No row of the browser trees derives from it.
class ObjectWithSimulationInfo : public ObjectWithIntrospection {
  public:
    ~ObjectWithSimulationInfo() override;
};

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_TREE_ROWMIXINS_H
