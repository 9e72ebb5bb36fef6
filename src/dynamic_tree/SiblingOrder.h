// The order of the children of one row: the tree's sorter first, the order
// in which the children were produced for whatever the sorter leaves open.
//
// A sorter's answers are not trusted to be an order. A sorter may answer
// the same sign both ways round (the design tree's sorter answers -1 for
// any two design rows, meaning "leave them as they are"), may answer for
// some pairs and not for others, and may throw. Handing such answers to a
// sort that expects a strict weak order (qsort, std::sort) is undefined
// behaviour, and some C libraries' sorts then read outside the array. So:
//
//   1. compareSiblings takes the sorter's answer for (a, b) only when the
//      sorter answers the opposite sign for (b, a); an answer of 0, the
//      same sign both ways, or an exception is no answer, and the
//      production positions decide. The result is antisymmetric and 0 only
//      for a row against itself; for a sorter that answers consistently
//      (a strict weak order of its own, or no opinion at all) it is a strict
//      total order.
//   2. orderSiblings sorts with a merge sort of its own, stable and safe
//      whatever the comparator answers: it only ever compares elements of
//      the array and ends after n log n comparisons. Rows already in order
//      cost one pass of n - 1 comparisons.
//
// Node::sortChildren hands BLT the resulting ranks alone, which are a strict
// total order by construction.
//
// Main thread only; the sorter may evaluate Tcl.
#ifndef DYNAMIC_TREE_SIBLINGORDER_H
#define DYNAMIC_TREE_SIBLINGORDER_H

#include <vector>

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class NodeObject;
class Sorter;

// One child to be ordered: its object (may be null) and its position in
// production order.
struct SiblingEntry {
    NodeObject* object;
    int position;
};

// Negative when `left` goes first, positive when `right` does, 0 only when
// both name the same position (see the file comment). A null sorter or a
// null object leaves the order to the positions.
int compareSiblings(Sorter* sorter, const SiblingEntry& left, const SiblingEntry& right);

// Sorts `entries` into display order with compareSiblings (stable).
void orderSiblings(Sorter* sorter, std::vector<SiblingEntry>& entries);

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_SIBLINGORDER_H
