// The library browser: a tree document that shows the model libraries of
// the library manager (library_manager/LibraryManager.h), the host that a
// window showing the library tree builds (the main window's library pane,
// `v2_project browse`).
//
// Documents (each built with the recording of user actions held off: a
// browser is made by the program, never replayed as a user's action):
//
//   tree document       type DocumentTypeLibraryTree, a child of the parent
//                       given to build (the main document when none). Its
//                       variables: the tree builder's (DynamicTreeBuilder.h:
//                       "Tree", "CurrentSelection", "TreeRebuildEvent",
//                       "TreeTableWidget"), then "WidgetName" ("") and
//                       "Title" ("Libraries"). Its commands: the tree
//                       builder's and "ShowFileCommand" (filesview/ShowFileCommand.h).
//                       Its models:
//                         RootID          the top row, a LibraryRootNodeObject
//                                         over the manager's root;
//                         DetailsFilter::ID  the filter of the tree;
//                         DocumentTypeFiltering  a DocumentHolder of the
//                                         filtering document (name
//                                         "DocumentTypeFiltering").
//   filtering document  type DocumentTypeFiltering (FilteringBuilderBase,
//                       its defaults), a child of the tree document.
//
// The tree: the top row opened at once; a CompositeVisibilityFilter holding
// the DetailsFilter, which leaves the top row out (the libraries stand at
// the top) and shows folders by their options; no sorter (the rows keep the
// namespace's order). The top row follows the manager: each time its
// children are made it takes the manager's current root, so a namespace
// dropped by LibraryManager::updateAFS or Librarian::update is listed from
// the disk again.
//
// What rebuilds the tree (UpdateTreeCommand::schedule on this document: one
// update at the next discharge of the deferred commands, however many
// causes came before it; other trees are left alone):
//   - the library manager's LibraryManagerEvent and the model builder's
//     DorvelinLibraryManagerEvent, through the folder of libraries
//     (LibraryRows.h); on the latter the tree document's listener also
//     drops the manager's namespace (LibraryManager::dropRootNode), so that
//     a model the model builder saved into a library is listed by that one
//     update;
//   - the Librarian's LibrarianEvent (the library lists were read again: a
//     library added or removed), through a listener the tree document owns;
//   - a change of any boolean option of the filtering document.
// When a view binds its widget (writes "Tree"), the top row and its open
// rows are drawn again.
//
// The view: open() asks the script library for ::v2::ui::library::browser
// (v2home/tcl/v2/ui/library/browser.tcl) with the tree document's
// identifier: a blt::treeview with the columns "Kind", "File" and "Line"
// and a menu of the library options.
//
// Without a registered library manager the top row has no node and the
// tree shows nothing. The Librarian listened to is the one the manager
// lookups answer at build time (LibraryManager::getLibrarian): a browser
// is built after installLibraryManager, and shows the manager's libraries
// at its next update.
//
// The parts the browser trees share (the view variables, the filtering
// document and filter, redrawing on bind, refiltering, the top row opened,
// the build and the view) are ui/filtering/TreeHost.h's.
//
// Lifetime: the tree document holds the filtering document and its
// listener; the caller holds the tree document. Main thread only; build and
// open evaluate Tcl, and the script library may re-enter the program
// through ::Document:: commands.
#ifndef UI_LIBRARY_LIBRARYBROWSER_H
#define UI_LIBRARY_LIBRARYBROWSER_H

#include "document/Document.h"
#include "object/InterfaceID.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

// The top row of the tree document (LibraryNodeObjects.h).
class LibraryRootNodeObject;

class LibraryBrowser {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // The type of the browser's tree document ("DocumentTypeLibraryTree").
    static _jyx_telva_object::InterfaceID DocumentTypeLibraryTree;
    // The tree document's top row.
    static _jyx_telva_object::ModelID<LibraryRootNodeObject> RootID;

    // Builds the tree document (see the top) under `parent` (null: the main
    // document). The caller takes a reference to keep it.
    static Document* build(Document* parent);

    // build, then the view: "WidgetName" set to `widgetName` (null: the view
    // makes a toplevel of its own) and ::UI::create_view
    // ::v2::ui::library::browser ID evaluated. A view the script library
    // cannot make is an Exception with its message (the document is built
    // all the same and dropped).
    static Document* open(Document* parent, const String& widgetName);

    // The filtering document and the top row of a browser's tree document;
    // null for a null or dead document or one that is no library browser.
    static Document* getFilteringDocument(Document* tree);
    static LibraryRootNodeObject* getRoot(Document* tree);
};

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_LIBRARY_LIBRARYBROWSER_H
