// The root row of a design tree: a design row over the simulation
// session's design root, named by its tree ("Design" in the design browser).
//
// The root row is also a link (a command of the tree document and a
// listener of the simulation's introspection holder, held weakly there): on
// each change of the design file it takes the design root of the namespace
// now loaded and schedules a rebuild of the trees.
//
// Main thread only; every operation may evaluate Tcl.
#ifndef UI_DESIGN_DESIGNROOTNODEOBJECT_H
#define UI_DESIGN_DESIGNROOTNODEOBJECT_H

#include "document/Document.h"
#include "document/Link.h"
#include "object/FileData.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/tree/RowMixins.h"

namespace _jyx_telva_v2 {
namespace systemc {
class DesignRootHandle;
class IntrospectionHolder;
}  // namespace systemc

namespace ui {
namespace design {

class DesignRootNodeObject
    : public HandleNodeObject,
      public tree::ObjectWithFile,
      public _jyx_telva_document::Link<_jyx_telva_utl::filedata::FileDataChangeListener,
                                       _jyx_telva_utl::filedata::FileDataChangeEvent> {
  public:
    typedef HandleNodeObject::String String;
    typedef HandleNodeObject::NodeIcons NodeIcons;
    typedef HandleNodeObject::Document Document;

    // The root of `treeDocument`'s tree named `name` over the simulation
    // document: the handle is its session's design root (null without
    // document or session); the design document is the simulation document;
    // the link's document is the tree document. Registers itself once with
    // the session's introspection holder as a file-data listener.
    DesignRootNodeObject(Document* treeDocument, const String& name, Document* simulationDocument);
    ~DesignRootNodeObject() override;

    // The name.
    String getName() override;
    String getLabel() override;
    String getFileName() override;
    // getFileName().
    String getCodeFileName() override;
    // False.
    bool isFileDirectory() override;
    // The one icon "sc_main".
    NodeIcons getIcon() override;
    // "File": "" for the name "Design", else the name; "Line" 0; "Kind"
    // "sc_main".
    void setColumnData() override;
    // The design file changed: while the design document lives, the row
    // takes the design root of the namespace now loaded (its children are
    // made again from it) and schedules a rebuild of the trees; else
    // nothing.
    void run(Document* document) override;

    // The session's introspection holder / design root of a simulation
    // document; null for null or without session.
    static systemc::IntrospectionHolder* getIntrospectionHolder(Document* simulationDocument);
    static const systemc::DesignRootHandle* getDesignRoot(Document* simulationDocument);

  private:
    String name;
};

// Orders design-tree siblings. Two design-node rows are answered -1
// whichever way round they come: the tree's sort reads an answer that does
// not depend on the order of the operands as "no order" and keeps them in
// the order the tree holds them (its creation order, Node.cc). Every other
// pair is answered 0.

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_DESIGNROOTNODEOBJECT_H
