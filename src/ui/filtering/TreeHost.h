// What the hosts of the browser trees share: the design browser
// (design/DesignBrowser.h), the library browser (library/LibraryBrowser.h)
// and the projects tree (projectview/ProjectsTree.h) each build a tree
// document over a DynamicTreeBuilder with the same parts, and open its view
// the same way.
//
// TreeHost, the builder base, gives a host's builder:
//   - addViewVariables: "WidgetName" ("") and "Title";
//   - addFiltering: the filtering document (FilteringBuilderBase, its
//     defaults) held under the name "DocumentTypeFiltering", its
//     DetailsFilter (DetailsFilter::ID) in a CompositeVisibilityFilter set
//     on the tree;
//   - createLinks: once a view binds its widget (writes "Tree"), the top
//     row and its open rows are drawn again (rows made before there was a
//     widget gave their labels and icons to no widget, and the top row is
//     drawn by no parent); a change of an option of the filtering document
//     (each boolean variable, and the ones refiltersOn adds) updates the
//     whole tree, once per discharge of the deferred commands however many
//     changed: at that discharge (UpdateNow) or at the one after it
//     (ScheduleUpdate), as the host chose;
//   - postBuild: the top row opened, its children made at once.
// The derived builder calls buildDocumentWorkspace from its own constructor
// (the build calls its overrides) and chains each override to TreeHost's.
//
// buildTreeDocument, openView and getTreeFilteringDocument are the host
// classes' build, open and getFilteringDocument without the type's names.
//
// Lifetime: the links and the refilter listener are owned by the tree
// document. Main thread only; the builds and openView evaluate Tcl, and the
// script library may re-enter the program through ::Document:: commands.
#ifndef UI_FILTERING_TREEHOST_H
#define UI_FILTERING_TREEHOST_H

#include <functional>

#include "document/Document.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

class TreeHost : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;
    // The top row of a host's tree document; null for a document that is no
    // tree of that host, or has no top row.
    typedef NodeObject* (*RootOf)(Document* tree);
    // When a change of an option updates the tree (see the top).
    enum Refilter { UpdateNow, ScheduleUpdate };

    // Builds the tree document of type `type` (named `typeName`) with the
    // recording of user actions held off, under `parent` (null: the main
    // document): `build` is called with the new document and the parent,
    // and runs the host's builder. The caller takes a reference to keep the
    // answer before the finalizer next runs.
    static Document* buildTreeDocument(const _jyx_telva_object::InterfaceID& type,
                                       const String& typeName, Document* parent,
                                       const std::function<void(Document*, Document*)>& build);

    // The view of `tree`: its "WidgetName" set to `widgetName` (null: the
    // view makes a toplevel of its own) and ::UI::create_view VIEW ID
    // evaluated, the identifier passed as one argument. A view the script
    // library cannot make is an Exception with its message.
    static void openView(Document* tree, const char* view, const String& widgetName);
    // ::UI::create_view VIEW ID evaluated alone (the caller has set
    // "WidgetName"). Errors as openView's.
    static void createView(Document* tree, const char* view);

    // The filtering document of `tree` when it is of type `type`; null for
    // a null or dead document, or one of another type.
    static Document* getTreeFilteringDocument(Document* tree,
                                              const _jyx_telva_object::InterfaceID& type);

  protected:
    TreeHost(Document* tree, RootOf rootOf, Refilter refilter);

    // "WidgetName" (empty) and "Title" (`title`).
    void addViewVariables(const char* title);
    // The filtering document and the tree's filter (see the top); answers
    // the filtering document.
    Document* addFiltering(_jyx_telva_tcl::dynamic_tree::Tree shown);
    // Whether a change of the model `id` of the filtering document updates
    // the tree: its boolean variables (the options). A host that filters on
    // another variable adds it.
    virtual bool refiltersOn(const _jyx_telva_object::InterfaceID& id,
                             _jyx_telva_object::Object* model);

    void createLinks() override;
    void postBuild() override;

  private:
    RootOf rootOf;
    Refilter refilter;
};

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_TREEHOST_H
