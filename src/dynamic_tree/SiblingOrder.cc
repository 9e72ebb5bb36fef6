// The order of a row's children (see SiblingOrder.h).
#include "dynamic_tree/SiblingOrder.h"

#include <cstddef>

#include "dynamic_tree/Tree.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

namespace {

// The sign of the sorter's answer; 0 when it throws. Nothing may unwind
// through the sort (or BLT's and the C library's frames around it).
int askSorter(Sorter* sorter, NodeObject* left, NodeObject* right) {
    int32_t answer = 0;
    try {
        answer = sorter->compareNodes(left, right);
    } catch (...) {
        answer = 0;
    }
    return answer < 0 ? -1 : (answer > 0 ? 1 : 0);
}

}  // namespace

int compareSiblings(Sorter* sorter, const SiblingEntry& left, const SiblingEntry& right) {
    if (left.position == right.position) return 0;
    if (sorter != nullptr && left.object != nullptr && right.object != nullptr) {
        int forward = askSorter(sorter, left.object, right.object);
        // Asked the other way round only when there is an answer to check.
        if (forward != 0 && askSorter(sorter, right.object, left.object) == -forward)
            return forward;
    }
    return left.position < right.position ? -1 : 1;
}

void orderSiblings(Sorter* sorter, std::vector<SiblingEntry>& entries) {
    // Bottom-up merge sort: runs of `width` are merged pairwise from
    // `from` into `to`, the left run winning ties (stable).
    std::size_t count = entries.size();
    if (count < 2) return;
    // Rows usually come in their order already (production order is the
    // order of the data): one pass finds that.
    std::size_t inOrder = 1;
    while (inOrder < count && compareSiblings(sorter, entries[inOrder], entries[inOrder - 1]) >= 0)
        ++inOrder;
    if (inOrder == count) return;
    std::vector<SiblingEntry> buffer(count);
    std::vector<SiblingEntry>* from = &entries;
    std::vector<SiblingEntry>* to = &buffer;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            std::size_t middle = start + width < count ? start + width : count;
            std::size_t end = start + 2 * width < count ? start + 2 * width : count;
            std::size_t i = start;
            std::size_t j = middle;
            std::size_t k = start;
            while (i < middle && j < end) {
                if (compareSiblings(sorter, (*from)[j], (*from)[i]) < 0)
                    (*to)[k++] = (*from)[j++];
                else
                    (*to)[k++] = (*from)[i++];
            }
            while (i < middle) (*to)[k++] = (*from)[i++];
            while (j < end) (*to)[k++] = (*from)[j++];
        }
        std::vector<SiblingEntry>* swap = from;
        from = to;
        to = swap;
    }
    if (from != &entries) entries.swap(*from);
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
