// The visibility filter of the browser trees: decides row by row, from the
// options of a filtering document (FilteringInterfaces.h, FilteringBuilder.h),
// whether a row is shown, hidden with everything below it, or left out
// itself with its children standing in its place.
//
// Answers (dynamic_tree::ChildNodeVisibility; this filter gives only three):
//
//   VISIBLE       0  no opinion: the row is shown
//   NODE_HIDDEN   3  the row is not drawn; its children stand under its parent
//   SUBTREE_HIDDEN 4 the row and everything below it are not shown
//
// Rules: the first row kind of the table (tree/RowKinds.h) that owns the
// row answers; a row no kind owns, a null row, and every row once the
// filtering document is gone, are shown (0). The kinds, in order:
//   1. a project row (projectview/ProjectRows.h): the project rule
//   2. a design folder (design/Folders.h): the folder rule on the folder's
//      getShowFlags for the filtering document
//   3. a library row (tree::ObjectWithTelvaAFSNode) over the namespace root
//      (library_manager::TelvaRootAFSNode): 3, so the libraries stand at
//      the top of a tree opened at the root
//   4. a library folder (library/LibraryNodeObjects.h): the folder rule on
//      the folder's getShowFlags
//   5. a source-code folder (code/CodeTree.h): the folder rule on the
//      folder's two options (below)
//   6. a design row (design/HandleNodeObject.h) of a process that was
//      created in advance for a dynamic process: 3 (its dynamic processes
//      show in its place)
//
// Folder rule, from the folder's two flags (both true before the folder is
// asked): items not shown gives 4, whatever the folder flag; items shown
// and folder shown gives 0; items shown and folder not shown gives 3.
//
// So with the defaults modules stand directly under their parent (their
// folder option is off) while ports are gathered under a "Ports" row, and
// turning an item option off hides its folder and all its items.
//
// Project rule: a project row without project document is shown (0);
// otherwise the project's name (its EnvProjectName) is looked for in the
// filtering document's VisibleProjectsNames: found 0, not found 4 (the row
// and all its rows hidden). An empty list hides every project row; a
// project without a name is never found.
//
// The filter holds its filtering document weakly: once the document is gone
// every row is shown. A tree document keeps the filter as its model under
// ID and installs it in a CompositeVisibilityFilter. Main thread only.
#ifndef UI_FILTERING_DETAILSFILTER_H
#define UI_FILTERING_DETAILSFILTER_H

#include "dynamic_tree/Tree.h"
#include "object/Object.h"
#include "ui/filtering/FilteringInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {

namespace filtering {

class DetailsFilter : public _jyx_telva_tcl::dynamic_tree::VisibilityFilter, public Interfaces {
  public:
    typedef _jyx_telva_tcl::dynamic_tree::ChildNodeVisibility ChildNodeVisibility;
    typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;

    // The identifier of the filter among a tree document's models.
    static ModelID<DetailsFilter> ID;

    // Reads the options of `filteringDocument` (held weakly; may be null).
    explicit DetailsFilter(Document* filteringDocument);
    ~DetailsFilter() override;

    // The rules of the file comment.
    ChildNodeVisibility getChildNodeVisibility(NodeObject* row) override;

    // The folder rule.
    static ChildNodeVisibility folderVisibility(bool folderShown, bool itemsShown);
    // The rule of a row kind (tree/RowKinds.h) for the folders of class
    // Folder: the folder rule on the folder's getShowFlags(options, ...).
    template <typename Folder>
    static bool folderRowVisibility(NodeObject* row, Document* options,
                                    ChildNodeVisibility& answer) {
        auto* folder = dynamic_cast<Folder*>(row);
        if (folder == nullptr) return false;
        bool folderShown = true;
        bool itemsShown = true;
        folder->getShowFlags(options, folderShown, itemsShown);
        answer = folderVisibility(folderShown, itemsShown);
        return true;
    }

    // The filtering document; null once it is gone or dying.
    Document* getFilteringDocument() const;

  private:
    _jyx_telva_object::WeakObjRef<Document> filteringDocument;
};

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_DETAILSFILTER_H
