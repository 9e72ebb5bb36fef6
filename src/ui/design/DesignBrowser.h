// The design browser: a tree document that shows the elaborated design of a
// simulation document, the one host that every window showing a design
// tree builds (this program's `v2_simulate browse`; the instance browser
// and the simulation work window reuse it).
//
// Documents (each built with the recording of user actions held off: a
// browser is made by the program, never replayed as a user's action):
//
//   tree document       type DocumentTypeDesignBrowser, a child of the
//                       parent given to build (the main document when
//                       none). Its variables: the tree builder's
//                       (DynamicTreeBuilder.h: "Tree", "CurrentSelection",
//                       "TreeRebuildEvent", "TreeTableWidget"), then
//                       "WidgetName" ("") and "Title" ("Design" followed by
//                       the run's visible name). Its models:
//                         RootID          the DesignRootNodeObject "Design"
//                                         over the simulation document;
//                         DetailsFilter::ID  the filter of the tree;
//                         DocumentTypeFiltering  a DocumentHolder of the
//                                         filtering document (name
//                                         "DocumentTypeFiltering");
//                         DocumentTypeSimulation  a DocumentHolder of the
//                                         simulation document (name
//                                         "DocumentTypeSimulation").
//   filtering document  type DocumentTypeFiltering (FilteringBuilderBase,
//                       its defaults), a child of the tree document.
//
// The tree: the root row opened and its children made at once; a
// CompositeVisibilityFilter holding the DetailsFilter; a CompositeSorter
// holding the DesignNaturalOrderSorter. When a view binds its widget (writes
// "Tree"), the root row and its open rows are drawn again. Every boolean
// variable of the
// filtering document is linked to the tree: a change updates the whole tree
// at the next discharge of the deferred commands (the rows are asked for
// their visibility again), so a view that binds its menu to the variables
// re-filters as soon as the user toggles one.
//
// The view: open() asks the script library for the view
// ::v2::ui::design::browser (v2home/tcl/v2/ui/design/browser.tcl) with the
// tree document's identifier; it shows the tree in a blt::treeview with the
// columns "Kind", "Type", "File" and "Line", the rows' "Tooltip" under the
// pointer, and a menu of the filtering options.
//
// The parts the browser trees share (the view variables, the filtering
// document and filter, redrawing on bind, refiltering, the top row opened,
// the build and the view) are ui/filtering/TreeHost.h's.
//
// Lifetime: the tree document holds the filtering document and the
// simulation document strongly; the caller holds the tree document (open
// answers it; the document manager and the parent keep it while it lives).
// The simulation document outlives the browser.
//
// Main thread only. build and open evaluate Tcl (the builders, the view);
// the script library may re-enter the program through ::Document:: commands.
#ifndef UI_DESIGN_DESIGNBROWSER_H
#define UI_DESIGN_DESIGNBROWSER_H

#include "document/Document.h"
#include "object/InterfaceID.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

class DesignRootNodeObject;

class DesignBrowser {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // The type of the browser's tree document ("DocumentTypeDesignBrowser").
    static _jyx_telva_object::InterfaceID DocumentTypeDesignBrowser;
    // The tree document's root row.
    static _jyx_telva_object::ModelID<DesignRootNodeObject> RootID;

    // Builds the tree document (see the top) over `simulation`, a child of
    // `parent` (null: the main document). Null when `simulation` is null;
    // a simulation without session or design gives a browser whose root has
    // no children. The caller takes a reference to keep it.
    static Document* build(Document* simulation, Document* parent);

    // build, then the view: the tree document's "WidgetName" set to
    // `widgetName` (may be null: the view picks a toplevel of its own) and
    // ::UI::create_view ::v2::ui::design::browser ID evaluated. A view the
    // script library cannot make is an Exception with its message (the
    // document is built all the same and dropped). Null when build is.
    static Document* open(Document* simulation, Document* parent, const String& widgetName);

    // The documents a browser's tree document holds; null for a null or
    // dead document and for documents that are no design browser.
    static Document* getFilteringDocument(Document* tree);
    static Document* getSimulationDocument(Document* tree);
    static DesignRootNodeObject* getRoot(Document* tree);
};

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_DESIGNBROWSER_H
