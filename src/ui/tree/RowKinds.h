// The table of the row kinds of the browser trees: what a row folder (design,
// library, code, files, projects, simulations, virtual prototypes) tells the
// code that meets its rows without knowing their classes.
//
// Two lists, each kept in the order of its entries' ranks (equal ranks in
// the order they were added):
//
//   visibility rules   the visibility filter (filtering/DetailsFilter.h)
//                      asks the rules in turn; the first that owns the row
//                      answers, a row no rule owns is shown
//   project children   the rows a project row (projectview/ProjectRows.h)
//                      shows after its folders: each maker answers the row
//                      it adds under a project, or null to add none (in a
//                      projects tree or in another)
//
//   rank  rule                                 folder
//   10    project rows                         projectview
//   20    design folders                       design
//   30    library rows over the namespace root library
//   40    library folders                      library
//   50    source-code folders                  code
//   60    design rows of processes             design
//
//   rank  project child                        folder
//   10    "External Headers" (projects tree)   filesview
//   20    "Simulation"                         simulationview
//   30    "Virtual Prototypes"                 vpview
//
// A row folder adds its entries from a namespace-scope constant of the
// source that defines its rows, so the table is full before main() runs;
// the library's link options (src/CMakeLists.txt, v2_ui_trees) keep every
// such source in each program that links the library, even one that names
// none of its rows. Reading the table is main-thread only.
#ifndef UI_TREE_ROWKINDS_H
#define UI_TREE_ROWKINDS_H

#include <functional>
#include <vector>

#include "dynamic_tree/Tree.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace ui {
namespace tree {

class RowKinds {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;
    typedef _jyx_telva_tcl::dynamic_tree::ChildNodeVisibility ChildNodeVisibility;

    // Whether `row` is of the rule's kind; when it is, `answer` receives its
    // visibility under the options of `filtering` (a live document).
    typedef std::function<bool(NodeObject* row, Document* filtering, ChildNodeVisibility& answer)>
        VisibilityRule;
    // The row to add under the row of `project`, in a projects tree or
    // another tree; null for none.
    typedef std::function<NodeObject*(Document* project, bool projectsTree)> ProjectChild;

    // Add an entry; each answers `rank`, for the constant that adds it.
    static int addVisibilityRule(int rank, VisibilityRule rule);
    static int addProjectChild(int rank, ProjectChild child);

    // The answer of the first rule that owns `row`; false when none does.
    static bool visibility(NodeObject* row, Document* filtering, ChildNodeVisibility& answer);
    // The rows the makers answer for `project`, in rank order.
    static std::vector<NodeObject*> projectChildren(Document* project, bool projectsTree);
};

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_TREE_ROWKINDS_H
