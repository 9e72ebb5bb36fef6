// Design tops: what a design of a project is to the rest of the system.
//
// A design is named by the path of its sc_main source file, as written in
// the project's Designs list. For each design the project keeps a
// design-top document (type "DocumentTypeDesign", a child of the project
// document) built by project::Top::Builder when DesignsListLink sees the
// design (installDesignTops gives that link the builder). Its model
// project::Top tells the design's sc_main file as written, its project, the
// working directory and the executables built from it; simulations start
// from it.
//
// Variables of a design-top document (project::Top::Interfaces):
//
//   ScMainFile   string  the design as written in Designs
//   ProjectFile  string  the project's DocumentFile
//
// The executables are named by the script library (the same names the
// project's make file builds): ::Utilities::exeFileFromCFile,
// ::Utilities::wpExeFileFromCFile and ::Utilities::vpExeFileFromCFile of
// the sc_main file, taken as they are when absolute, else under the
// project's working directory. A procedure that fails or gives no name
// gives the null string (never the working directory alone).
//
// Every design top is the holder of its design's namespace: top::Top is a
// systemc::IntrospectionHolder (systemc/IntrospectionLoader.h), attached to
// one design database at a time and telling its listeners when the file's
// namespace changes; the simulation side derives its own tops from the same
// base (simulation/TimeParamsHolder.h). A top's destructor releases the
// namespace it holds (with the loader's holder, when nobody else holds it)
// and its weakly held listeners.
//
// Lifetimes: a project::Top holds its design-top document and the project
// document weakly (null once they are destroyed); the document owns it.
// Main thread only; the executable names re-enter Tcl.
#ifndef PROJECT_DESIGNTOP_H
#define PROJECT_DESIGNTOP_H

#include "document/tcl/DocumentBuilder.h"
#include "document/ui/ApplicationInterfaces.h"
#include "object/Object.h"
#include "systemc/IntrospectionHolder.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace project {
class Project;
}

namespace top {

// The common base of design tops: the holder of the design's namespace.
class Top : public systemc::IntrospectionHolder {
  public:
    static _jyx_telva_object::ModelID<Top> ID;

    ~Top() override {}

    // The holder of the design's namespace: the top itself.
    systemc::IntrospectionHolder* getIntrospectionHolder() { return this; }

    // The path of the design's executable; null when it has none.
    virtual _jyx_telva_utl::String getExecutable() = 0;

    // The top registered on `document` (searched through its inheritance);
    // null for a null document or none.
    static Top* getTop(_jyx_telva_document::Document* document);
};

}  // namespace top

namespace project {

class Top : public top::Top, public _jyx_telva_v2::Interfaces {
  public:
    // The identifiers of a design-top document.
    class Interfaces : public _jyx_telva_v2::Interfaces {
      public:
        static InterfaceID DocumentTypeDesign;
        static ModelID<StringVariableModel> ScMainFile;
        static ModelID<StringVariableModel> ProjectFile;
    };

    // Builds a design-top document: a new one (recorded for replay, with its
    // Tcl namespace), or `document`. The caller runs doBuild with the
    // project document as the parent.
    class Builder : public _jyx_telva_document::tcl::DocumentBuilder {
      public:
        Builder(const _jyx_telva_utl::String& design, const _jyx_telva_utl::String& projectFile);
        Builder(_jyx_telva_document::Document* document, const _jyx_telva_utl::String& design,
                const _jyx_telva_utl::String& projectFile);

      protected:
        void createOwnVariables() override;

      private:
        _jyx_telva_utl::String design;
        _jyx_telva_utl::String projectFile;
    };

    // A top of the design-top document `design` under `project`.
    Top(_jyx_telva_document::Document* design, _jyx_telva_document::Document* project);

    // Its project's model; null when the project document is gone or has none.
    Project* getProject() const;
    // ScMainFile, unexpanded; null when the document or variable is missing.
    _jyx_telva_utl::String getScMainFormalName() const;
    // The project's working directory; null without a project.
    _jyx_telva_utl::String getWorkingDirectory() const;

    _jyx_telva_utl::String getExecutable() override;
    virtual _jyx_telva_utl::String getVPExecutable();
    virtual _jyx_telva_utl::String getWPExecutable();

    // top::Top::getTop narrowed to a project top; null for another kind.
    static Top* getProjectTop(_jyx_telva_document::Document* document);

  private:
    _jyx_telva_utl::String executableFrom(const char* procedure) const;

    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> design;
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> project;
};

// Makes DesignsListLink build a design-top document for each new design of
// every project from now on.
void installDesignTops();

// Builds the design-top document of `design` under `project` (the factory
// installDesignTops installs); null when it could not be built.
_jyx_telva_document::Document* buildDesignTop(const _jyx_telva_utl::String& design,
                                              const _jyx_telva_utl::String& projectFile,
                                              _jyx_telva_document::Document* project);

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_DESIGNTOP_H
