// Composite strategies and the alphabetical sorter.
//
// A tree lets its application decide which icons a row finally shows, in
// which order sibling rows appear and which rows are shown, through the
// strategies installed on its tree object (Tree.h). The composites chain
// several strategies of one kind, so that an application puts its own rules
// in front of general ones; SameClassAlphabetSorter is the general rule most
// trees end with. A typical tree installs a CompositeSorter holding its own
// sorter first and SameClassAlphabetSorter::singleton() last, a
// CompositeIconResolver with its resolver and a CompositeVisibilityFilter
// with its filter.
//
// Each composite holds its members strongly, in order, each at most once,
// and releases them in order when it dies. Main thread only.
#ifndef DYNAMIC_TREE_STRATEGIES_H
#define DYNAMIC_TREE_STRATEGIES_H

#include <list>

#include "dynamic_tree/Tree.h"
#include "object/Object.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

namespace impl {

// The ordered members of a composite.
template <class T>
class Members {
  public:
    ~Members() {
        while (!members.empty()) members.pop_front();
    }
    // Null does nothing; a member stays where it is; otherwise appended.
    void addLast(T* member) {
        if (member == nullptr || contains(member)) return;
        members.emplace_back(member);
    }
    // Null does nothing; a member elsewhere moves to the front; otherwise
    // inserted at the front.
    void addFirst(T* member) {
        if (member == nullptr) return;
        if (!members.empty() && members.front().operator->() == member) return;
        for (auto i = members.begin(); i != members.end(); ++i) {
            if (i->operator->() == member) {
                members.splice(members.begin(), members, i);
                return;
            }
        }
        members.emplace_front(member);
    }
    bool contains(T* member) const {
        for (const auto& held : members) {
            if (held.operator->() == member) return true;
        }
        return false;
    }

    std::list<_jyx_telva_object::ObjRef<T>> members;
};

}  // namespace impl

class CompositeIconResolver : public IconResolver {
  public:
    void addLastResolver(IconResolver* resolver) { members.addLast(resolver); }
    void addFirstResolver(IconResolver* resolver) { members.addFirst(resolver); }
    // Every member in order, on the same icons.
    void resolveIcon(NodeObject* object, NodeIcons& icons) override;

    impl::Members<IconResolver> members;
};

class CompositeSorter : public Sorter {
  public:
    void addLastSorter(Sorter* sorter) { members.addLast(sorter); }
    void addFirstSorter(Sorter* sorter) { members.addFirst(sorter); }
    // 0 for the same object; a null left first, a null right last; then the
    // first member's non-zero answer, or 0.
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

    impl::Members<Sorter> members;
};

class CompositeVisibilityFilter : public VisibilityFilter {
  public:
    void addLastFilter(VisibilityFilter* filter) { members.addLast(filter); }
    void addFirstFilter(VisibilityFilter* filter) { members.addFirst(filter); }
    // From VISIBLE, asking each member in order: ALWAYS_VISIBLE or
    // SUBTREE_HIDDEN ends the walk with that answer; CHILDREN_HIDDEN after a
    // NODE_HIDDEN, or NODE_HIDDEN after a CHILDREN_HIDDEN, ends it with
    // SUBTREE_HIDDEN; otherwise CHILDREN_HIDDEN and NODE_HIDDEN become the
    // result so far, VISIBLE changes nothing.
    ChildNodeVisibility getChildNodeVisibility(NodeObject* object) override;

    impl::Members<VisibilityFilter> members;
};

// Rows marked "AlwaysFirst" 1 first (the left one when both are); then rows
// of the same class or kind by the labels the widget shows
// (StringUtilities::smart_strcmp); no opinion on anything else.
class SameClassAlphabetSorter : public Sorter {
  public:
    static SameClassAlphabetSorter* singleton();
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

  private:
    SameClassAlphabetSorter() {}
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_STRATEGIES_H
