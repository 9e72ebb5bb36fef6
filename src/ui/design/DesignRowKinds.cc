// The design tree's row kinds in the table of the browser trees
// (tree/RowKinds.h): its folders follow their options, and a process made
// in advance for dynamic processes gives its place to them.
#include "systemc/ProcessHandle.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/tree/RowKinds.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

namespace {

typedef tree::RowKinds::ChildNodeVisibility Visibility;

bool processRowVisibility(tree::RowKinds::NodeObject* row, _jyx_telva_document::Document*,
                          Visibility& answer) {
    auto* designRow = dynamic_cast<HandleNodeObject*>(row);
    if (designRow == nullptr) return false;
    auto* process = dynamic_cast<const systemc::ProcessHandle*>(designRow->getHandle());
    answer = process != nullptr && process->getDesignElement().isDynamicProcessCreatedInAdvance()
                 ? _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN
                 : _jyx_telva_tcl::dynamic_tree::VISIBLE;
    return true;
}

}  // namespace

// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_design;
const int v2_row_kinds_design =
    tree::RowKinds::addVisibilityRule(
        20, filtering::DetailsFilter::folderRowVisibility<HandleFolderNodeObjectBase>) +
    tree::RowKinds::addVisibilityRule(60, processRowVisibility);

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
