// The icons of one row of a tree view: a set of Tk image names for the open
// state and one for the closed state. Each set is drawn as one image, the
// script library's ::UI::getcombinedimage combining its names (a base picture
// with badges drawn over it, in the order the names were added).
//
// A node object's getIcon gives the base icons, the tree's icon resolver
// adds or removes names, and the row applies the result to its entry in the
// tree view widget (Node::setIcons).
//
// The empty flag. A default-constructed value carries no icon information:
// applying it leaves the row's icons as they are. The first add or remove
// clears the flag, whether or not it changed a set; from then on the value
// says exactly which images the row shows, and two empty sets mean "no icon".
// Only copying and combining (+=, +) set the flag again.
//
// A name is held at most once per set; a null name is a member like any
// other (distinct from the empty text). Sets list their names in the order
// they were first added.
//
// A plain value type; main thread only (getFullIconList evaluates Tcl).
#ifndef DYNAMIC_TREE_NODEICONS_H
#define DYNAMIC_TREE_NODEICONS_H

#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

namespace impl {
class NodeIconsImpl;
}

class NodeIcons {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // Both sets empty, the empty flag set.
    NodeIcons();
    // The same icon for both states (addOpenIcon, then addCloseIcon).
    explicit NodeIcons(const char* icon);
    // addOpenIcon(openIcon), then addCloseIcon(closeIcon).
    NodeIcons(const char* openIcon, const char* closeIcon);
    // Deep copies.
    NodeIcons(const NodeIcons& other);
    NodeIcons& operator=(const NodeIcons& other);
    ~NodeIcons();

    // Each clears the empty flag, then inserts (when absent) or removes (when
    // present) the name in the open or close set. Return this value.
    NodeIcons& addOpenIcon(const char* icon);
    NodeIcons& addCloseIcon(const char* icon);
    NodeIcons& removeOpenIcon(const char* icon);
    NodeIcons& removeCloseIcon(const char* icon);

    bool isEmpty() const;

    // A new Tcl list of the names of each set, in set order (a null name is
    // an empty element).
    TclObject getOpenIcons() const;
    TclObject getCloseIcons() const;

    // Adds every name of `other` to the matching set (no duplicates). The
    // result is empty only when both values were.
    NodeIcons& operator+=(const NodeIcons& other);
    // A copy of this value with `other` added.
    NodeIcons operator+(const NodeIcons& other) const;

    // The value as the widget takes it: for an empty value an empty list;
    // otherwise the two-element list {open close}, each the answer of
    // ::UI::getcombinedimage with the set's names, or an empty element for a
    // set without names (or when the procedure fails). Evaluates Tcl.
    TclObject getFullIconList() const;

  private:
    impl::NodeIconsImpl* implementation;  // owned, never null
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_NODEICONS_H
