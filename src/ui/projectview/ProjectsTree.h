// The projects tree: a tree document with one project row
// (ProjectRows.h) per project loaded in the workspace, the host that a
// window showing the projects builds (the main window's projects pane,
// `v2_project browse`).
//
// Documents (each built with the recording of user actions held off: a
// browser is made by the program, never replayed as a user's action):
//
//   tree document       type DocumentTypeProjectsTree, type name
//                       "DocumentTypeProjectsTree" (what the project rows
//                       read to show their projects-tree children), a child
//                       of the parent given to build (the main document
//                       when none). Its variables: the tree builder's
//                       (DynamicTreeBuilder.h), then "WidgetName" ("") and
//                       "Title" ("Projects"). Its commands: the tree
//                       builder's and "ShowFileCommand" (filesview/ShowFileCommand.h).
//                       Its models:
//                         RootID          the top row, a ProjectsRootNodeObject;
//                         DetailsFilter::ID  the filter of the tree;
//                         DocumentTypeFiltering  a DocumentHolder of the
//                                         filtering document.
//   filtering document  type DocumentTypeFiltering (FilteringBuilderBase,
//                       its defaults), a child of the tree document.
//
// The tree: the top row opened at once, its children the project rows in
// the order of the workspace's project map (by project file path), each
// named by its project file's path and labelled by its project name; a
// CompositeVisibilityFilter holding the DetailsFilter (a project whose name
// is not in VisibleProjectsNames is hidden with its rows); no sorter.
//
// What rebuilds the tree (UpdateTreeCommand::schedule on this document:
// one update at the next discharge, however many causes came before it;
// other trees are left alone):
//   - a project loaded, renamed or closed (the workspace's ProjectMapModel);
//   - a file or folder added to or removed from a shown project (its Files
//     list), a change of its simulations, descriptions or public modules
//     (through their folder rows, ProjectRows.h);
//   - a change of any boolean option or of VisibleProjectsNames of the
//     filtering document.
// A project's types database loaded or unloaded remakes that project row's
// children alone (one update of the tree, counted by "TreeRebuildEvent").
//
// The view: open() asks the script library for ::v2::ui::project::browser
// (v2home/tcl/v2/ui/project/browser.tcl) with the tree document's
// identifier.
//
// The parts the browser trees share (the view variables, the filtering
// document and filter, redrawing on bind, refiltering, the top row opened,
// the build and the view) are ui/filtering/TreeHost.h's.
//
// Lifetime: the tree document holds the filtering document and its
// listeners; the caller holds the tree document. Main thread only.
#ifndef UI_PROJECTVIEW_PROJECTSTREE_H
#define UI_PROJECTVIEW_PROJECTSTREE_H

#include "document/Document.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "ui/tree/RowMixins.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

// The top row of a projects tree: one ProjectNodeObject per loaded
// project; none without a workspace project map.
class ProjectsRootNodeObject : public tree::DefaultNodeObject {
  public:
    ProjectsRootNodeObject();
    ~ProjectsRootNodeObject() override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;
};

class ProjectsTree {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // The type of the tree document ("DocumentTypeProjectsTree").
    static _jyx_telva_object::InterfaceID DocumentTypeProjectsTree;
    static _jyx_telva_object::ModelID<ProjectsRootNodeObject> RootID;

    // Builds the tree document (see the top) under `parent` (null: the main
    // document). The caller takes a reference to keep it.
    static Document* build(Document* parent);
    // build, then the view: "WidgetName" set to `widgetName` (null: the view
    // makes a toplevel of its own) and ::UI::create_view
    // ::v2::ui::project::browser ID evaluated. A view the script library
    // cannot make is an Exception with its message.
    static Document* open(Document* parent, const String& widgetName);

    // The projects tree and the library tree (library/LibraryBrowser.h) in
    // one window: both built under `parent` (null: the main document), the
    // window made by ::v2::ui::project::window, each view made in its pane
    // and the panes placed (::v2::ui::project::placePanes). The caller keeps
    // both documents. A window or view the script library cannot make is an
    // Exception with its message.
    struct Pair {
        _jyx_telva_object::ObjRef<Document> projects;
        _jyx_telva_object::ObjRef<Document> libraries;
    };
    static Pair openWithLibraries(Document* parent);

    // Null for a null or dead document or one that is no projects tree.
    static Document* getFilteringDocument(Document* tree);
    static ProjectsRootNodeObject* getRoot(Document* tree);
};

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_PROJECTVIEW_PROJECTSTREE_H
