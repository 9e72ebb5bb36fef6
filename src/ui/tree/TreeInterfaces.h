// The helpers of browser-tree code: finding the project or design document a
// row belongs to, and the projects of the rows selected in a tree.
//
// Interfaces has only static members. It derives from the project and
// dynamic-tree interface classes, so tree code that derives from it names
// their identifiers by their short names. Every helper answers null rather
// than fail.
//
// Project of a selected object (the three collectors): the object must be a
// node object; from it up through the node objects' logical parents, the
// first ObjectWithProject decides with the project of its
// getProjectDocument() (the walk stops there even when that project is
// null); a row without such an ancestor has no project.
//
// Main thread only.
#ifndef UI_TREE_TREEINTERFACES_H
#define UI_TREE_TREEINTERFACES_H

#include "dynamic_tree/Node.h"
#include "dynamic_tree/Tree.h"
#include "object/Object.h"
#include "project/ProjectInterfaces.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace project {
class Project;
}

namespace ui {
namespace tree {

class Interfaces : public _jyx_telva_v2::project::Interfaces,
                   public _jyx_telva_tcl::dynamic_tree::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_tcl::dynamic_tree::Node Node;
    typedef _jyx_telva_v2::project::Project Project;

    // `document` itself when it is a project document; else the
    // getProjectDocument() of the entry's own object when that is an
    // ObjectWithProject, else of its nearest logical ancestor that is one;
    // null when there is none.
    static Document* getProjectDocument(Document* document, const Node& node);
    // The same with design documents, ObjectWithDesign and getDesignDocument().
    static Document* getDesignDocument(Document* document, const Node& node);

    // The project of the first selected row that has one; null without
    // document, selection model or such a row.
    static Project* getFirstSelectedProject(Document* document);
    // Pushes the project of every selected row that has one, in selection
    // order, repeats included.
    static void getSelectedProjects(Document* document,
                                    _jyx_telva_utl::OutIterator<Project*>& projects);
    // The one project of the selected rows: null when rows of two different
    // projects are selected, when none has a project, and when the document
    // holds a simulation document that runs an external executable.
    static Project* getSelectedProject(Document* document);
    // The document of getSelectedProject(); null when there is none.
    static Document* getSelectedProjectDocument(Document* document);

    // The project of a selected object (the file comment); null when it has
    // none.
    static Project* getProjectOfObject(_jyx_telva_object::Object* object);

    // Keeps the first non-null project and stops the selection.
    class GetFirstProject : public _jyx_telva_utl::Collector<_jyx_telva_object::Object*> {
      public:
        GetFirstProject() : project(nullptr) {}
        bool collect(_jyx_telva_object::Object* object) override;
        Project* project;
    };

    // Forwards every non-null project to the caller's iterator.
    class GetProjects : public _jyx_telva_utl::OutIterator<_jyx_telva_object::Object*> {
      public:
        explicit GetProjects(_jyx_telva_utl::OutIterator<Project*>& out) : out(out) {}
        void push(_jyx_telva_object::Object* object) override;
        _jyx_telva_utl::OutIterator<Project*>& out;
    };

    // Keeps the single project of the selection: a second, different project
    // makes the result null for good.
    class GetOneProject : public _jyx_telva_utl::OutIterator<_jyx_telva_object::Object*> {
      public:
        GetOneProject() : seen(false), project(nullptr) {}
        void push(_jyx_telva_object::Object* object) override;
        bool seen;
        Project* project;
    };
};

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_TREE_TREEINTERFACES_H
