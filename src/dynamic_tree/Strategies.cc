// Composite strategies and the alphabetical sorter (see Strategies.h).
#include "dynamic_tree/Strategies.h"

#include <atomic>
#include <vector>

#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "utl/OneTime.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_object::ObjRef;

namespace {

// The members as they are now: a member may change the composite while it
// is asked, and stays alive while it answers.
template <class T>
std::vector<ObjRef<T>> snapshot(const impl::Members<T>& members) {
    return std::vector<ObjRef<T>>(members.members.begin(), members.members.end());
}

}  // namespace

void CompositeIconResolver::resolveIcon(NodeObject* object, NodeIcons& icons) {
    // A later member sees what earlier ones did to the icons, so the last to change something
    // wins.
    for (const ObjRef<IconResolver>& member : snapshot(members)) member->resolveIcon(object, icons);
}

int32_t CompositeSorter::compareNodes(NodeObject* left, NodeObject* right) {
    if (left == right) return 0;
    // Nulls are settled before the walk, so no member is handed one.
    if (left == nullptr) return -1;
    if (right == nullptr) return 1;
    for (const ObjRef<Sorter>& member : snapshot(members)) {
        int32_t answer = member->compareNodes(left, right);
        if (answer != 0) return answer;
    }
    return 0;
}

ChildNodeVisibility CompositeVisibilityFilter::getChildNodeVisibility(NodeObject* object) {
    ChildNodeVisibility result = VISIBLE;
    for (const ObjRef<VisibilityFilter>& member : snapshot(members)) {
        ChildNodeVisibility answer = member->getChildNodeVisibility(object);
        // ALWAYS_VISIBLE also overrides a CHILDREN_HIDDEN or NODE_HIDDEN noted from an earlier
        // member, so the order of the members matters.
        if (answer == ALWAYS_VISIBLE || answer == SUBTREE_HIDDEN) return answer;
        // Hiding the row and hiding its children add up to hiding the whole subtree: answers 0, 2,
        // 3 return 4 at the third member, and a fourth is not asked.
        if ((answer == CHILDREN_HIDDEN && result == NODE_HIDDEN) ||
            (answer == NODE_HIDDEN && result == CHILDREN_HIDDEN)) {
            return SUBTREE_HIDDEN;
        }
        if (answer == CHILDREN_HIDDEN || answer == NODE_HIDDEN) result = answer;
    }
    return result;
}

SameClassAlphabetSorter* SameClassAlphabetSorter::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<SameClassAlphabetSorter>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(state, holder, [] {
        // The holder keeps a reference of its own, so the sorter outlives the composites that
        // release it.
        return new ObjRef<SameClassAlphabetSorter>(new SameClassAlphabetSorter);
    });
    return *holder;
}

namespace {

bool isAlwaysFirst(NodeObject* object) {
    // An absent value falls back to 0, and a number other than 1 does not mark the row either.
    return object->getNodeData("AlwaysFirst").getInteger(0) == 1;
}

}  // namespace

int32_t SameClassAlphabetSorter::compareNodes(NodeObject* left, NodeObject* right) {
    if (left == nullptr || right == nullptr) return 0;
    // With both rows marked the answer is -1 whichever way round they are asked; compareSiblings
    // drops such a pair of answers and lets the production positions decide, so marked rows keep
    // the order they were made in.
    if (isAlwaysFirst(left)) return -1;
    if (isAlwaysFirst(right)) return 1;
    if (left->isOfSameClass(right) || left->isOfSameKind(right)) {
        return _jyx_telva_utl::StringUtilities::smart_strcmp(Node(left).getViewableLabel(),
                                                             Node(right).getViewableLabel());
    }
    return 0;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
