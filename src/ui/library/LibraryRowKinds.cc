// The library tree's row kinds in the table of the browser trees
// (tree/RowKinds.h): the row over the namespace root stands aside for the
// libraries, and library folders follow their options.
#include "library_manager/LibraryNodes.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/library/LibraryNodeObjects.h"
#include "ui/tree/RowKinds.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

namespace {

typedef tree::RowKinds::ChildNodeVisibility Visibility;

bool namespaceRootVisibility(tree::RowKinds::NodeObject* row, _jyx_telva_document::Document*,
                             Visibility& answer) {
    auto* libraryRow = dynamic_cast<tree::ObjectWithTelvaAFSNode*>(row);
    if (libraryRow == nullptr || dynamic_cast<const library_manager::TelvaRootAFSNode*>(
                                     libraryRow->getTelvaAFSNode()) == nullptr)
        return false;
    answer = _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
    return true;
}

}  // namespace

// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_library;
const int v2_row_kinds_library =
    tree::RowKinds::addVisibilityRule(30, namespaceRootVisibility) +
    tree::RowKinds::addVisibilityRule(
        40, filtering::DetailsFilter::folderRowVisibility<TelvaAFSNodeFolderNodeObjectBase>);

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
