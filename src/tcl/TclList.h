// TclList (a Tcl value that is always a list), the list iterators, the
// output iterator that builds a list, the stable sort with a comparator, and
// the hash containers keyed by Tcl values.
//
//   TclList list;                       // an empty list
//   list << "a" << 5LL;                 // {a 5}
//   for (TclListIterator<TclObject> it(list); !it.atEnd(); it.advance())
//       use(it.current);
//   TCLOBJ_FOREACH(element, value) use(element);
//
// Iterators read elements by index from their own copy of the list (which
// shares the Tcl object), so changing the iterated handle while iterating
// (which unshares it first) does not disturb the iteration.
#ifndef TCL_TCLLIST_H
#define TCL_TCLLIST_H

#include <set>

#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/HashMap.h"

namespace _jyx_telva_tcl {
namespace utl {

// Invariant, restored after every constructor and assignment: a value with
// no elements (null, the empty text, a text that is not a well-formed list)
// is held as a fresh empty list object.
class TclList : public TclObject {
  public:
    TclList() { restoreInvariant(); }
    TclList(const TclObject& value) : TclObject(value) { restoreInvariant(); }
    TclList(const TclList& other) : TclObject(other) { restoreInvariant(); }
    TclList& operator=(const TclList& other) {
        TclObject::operator=(other);
        restoreInvariant();
        return *this;
    }

    // unique_keep_right of the list, as a TclList.
    TclList unique_keep_right() const { return TclList(TclObject::unique_keep_right()); }

  private:
    void restoreInvariant() {
        if (getElementCount() == 0) makeEmptyList();
    }
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

// Tcl lists hash by their text and compare by text, as Tcl values do.
namespace _jyx_telva_utl {
template <>
struct StandardHasher<_jyx_telva_tcl::utl::TclList>
    : StringFormHasher<_jyx_telva_tcl::utl::TclList> {};
}  // namespace _jyx_telva_utl

namespace _jyx_telva_tcl {
namespace utl {

// Forward iteration over a list; T is TclObject or TclList (the current
// element as that type: for TclList a missing element is an empty list).
template <class T>
class TclListIterator {
  public:
    explicit TclListIterator(const TclList& list)
        : current(list.getElement(0)), list(list), index(0), count(list.getElementCount()) {}

    // Moves to the next element (null, or an empty TclList, past the end).
    void advance() {
        ++index;
        current = list.getElement(index);
    }
    // Whether the index has reached the count taken at construction.
    bool atEnd() const { return index >= count; }

    T current;
    TclList list;
    int index;
    int count;
};

// Backward iteration over a list, from the last element down to index 0.
class TclListReverseIterator {
  public:
    explicit TclListReverseIterator(const TclList& list)
        : current(), list(list), count(list.getElementCount()), index(count - 1) {
        current = this->list.getElement(index);
    }

    void advance() {
        --index;
        current = list.getElement(index);
    }
    bool atEnd() const { return index < 0; }

    TclList current;
    TclList list;
    int count;
    int index;
};

// The state of TCLOBJ_FOREACH over a plain TclObject.
struct _tclobj_foreach_struct {
    explicit _tclobj_foreach_struct(const TclObject& value)
        : current(value.getElement(0)), value(value), index(0), count(value.getElementCount()) {}

    bool more() const { return index < count; }
    void advance() {
        ++index;
        current = value.getElement(index);
    }

    TclObject current;
    TclObject value;
    int index;
    int count;
};

// Runs the statement after it once per element of `value`, with `element`
// (a const TclObject&) bound to the element.
#define TCLOBJ_FOREACH(element, value)                                               \
    for (::_jyx_telva_tcl::utl::_tclobj_foreach_struct _tclobj_foreach_state{value}; \
         _tclobj_foreach_state.more(); _tclobj_foreach_state.advance())              \
        if (const ::_jyx_telva_tcl::utl::TclObject& element = _tclobj_foreach_state.current; true)

// An OutIterator that appends every value pushed to itself, a list.
template <class T>
class TclOutIterator : public _jyx_telva_utl::OutIterator<T>, public TclObject {
  public:
    void push(T value) override { *this << value; }
};

// A new list of the elements of `list` ordered by `Comparator` (a
// less-than test on two TclObjects); elements that compare equal keep their
// input order.
template <class Comparator>
TclObject sortTclObject(const TclObject& list) {
    std::multiset<TclObject, Comparator> ordered;
    int n = list.getElementCount();
    // A multiset inserts each element after the ones it does not precede.
    for (int i = 0; i < n; ++i) ordered.insert(list.getElement(i));
    TclObject result;
    result.makeEmptyList();
    for (const TclObject& element : ordered) result << element;
    return result;
}

// Hash containers keyed by Tcl values: the key's text is hashed with the
// string hash and compared by text (a null key hashes like the empty text
// but equals only a null key).
template <class V>
class TclObjectHashMap : public _jyx_telva_utl::HashMap<TclObject, V> {};

template <class V>
class TclListHashMap : public _jyx_telva_utl::HashMap<TclList, V> {};

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_TCLLIST_H
