// Sorting, uniqueness, searching, ranges and matching of lists.
//
// Sorting, searching and matching are done by the interpreter's own lsort,
// lsearch and string match, evaluated as word lists (no substitution), so
// their order and matching rules are exactly Tcl's; a failed evaluation
// gives the null value (matchWithWildcards: false). Uniqueness, ranges and
// prefix tests are done element by element, comparing texts.
#include <cstring>
#include <vector>

#include "tcl/TclList.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::HashSet;
using _jyx_telva_utl::String;

namespace {

// `lsort` with the given switches and `list` as the last word.
TclObject lsort(const TclObject& list, bool unique, bool byField, unsigned field) {
    TclObject command;
    command << "lsort";
    if (unique) command << "-unique";
    if (byField) command << "-index" << (long long)field;
    command << list;
    return command.eval();
}

bool elementsOf(const TclObject& value, int& n, Tcl_Obj**& elements) {
    n = 0;
    elements = nullptr;
    if (value.isNull()) return false;
    if (Tcl_ListObjGetElements(TclObject::getInterpreter(), value.getTclObj(), &n, &elements) !=
        TCL_OK) {
        n = 0;
        return false;
    }
    return true;
}

// What decides the uniqueness of `element`: itself, or with `byField` its
// element at `field` (null when it has none; all such elements count as
// equal to one another).
TclObject uniquenessKey(Tcl_Obj* element, bool byField, int field) {
    if (!byField) return TclObject(element);
    return TclObject(element).getElement(field);
}

TclObject uniqueKeepLeft(const TclObject& list, bool byField, int field) {
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(list, n, elements) || n <= 1) return list;
    HashSet<TclObject> seen;
    TclObject result;
    result.makeEmptyList();
    for (int i = 0; i < n; ++i) {
        if (seen.insert(uniquenessKey(elements[i], byField, field)).second) result << elements[i];
    }
    return result;
}

TclObject uniqueKeepRight(const TclObject& list, bool byField, int field) {
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(list, n, elements) || n <= 1) return list;
    HashSet<TclObject> seen;
    std::vector<Tcl_Obj*> kept;  // last occurrences, from the end
    for (int i = n - 1; i >= 0; --i) {
        if (seen.insert(uniquenessKey(elements[i], byField, field)).second)
            kept.push_back(elements[i]);
    }
    TclObject result;
    result.makeEmptyList();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) result << *it;
    return result;
}

}  // namespace

TclObject TclObject::sort() const { return lsort(*this, false, false, 0); }
TclObject TclObject::sort_unique() const { return lsort(*this, true, false, 0); }
TclObject TclObject::sort_by_field(unsigned field) const {
    return lsort(*this, false, true, field);
}
TclObject TclObject::sort_unique_by_field(unsigned field) const {
    return lsort(*this, true, true, field);
}

TclObject TclObject::sortKeyedList() const {
    return convertKeyedListToPairList().sort_by_field(0).convertPairListToKeyedList();
}

TclObject TclObject::sortKeyedListUnique() const {
    return convertKeyedListToPairList().sort_unique_by_field(0).convertPairListToKeyedList();
}

TclObject TclObject::unique_keep_left() const { return uniqueKeepLeft(*this, false, 0); }
TclObject TclObject::unique_keep_left(int field) const {
    return uniqueKeepLeft(*this, true, field);
}
TclObject TclObject::unique_keep_right() const { return uniqueKeepRight(*this, false, 0); }
TclObject TclObject::unique_keep_right(int field) const {
    return uniqueKeepRight(*this, true, field);
}

TclObject TclObject::lsearch(const TclObject& switches, const TclObject& pattern) const {
    TclObject command;
    command << "lsearch";
    int n = switches.getElementCount();
    for (int i = 0; i < n; ++i) command << switches.getElement(i);
    command << *this << pattern;
    return command.eval();
}

TclObject TclObject::lrange(unsigned first, unsigned last) const {
    if (first > last) return TclObject();
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(*this, n, elements) || n == 0 || first >= unsigned(n)) return TclObject();
    if (last >= unsigned(n)) last = unsigned(n) - 1;
    return TclObject(int(last - first + 1), elements + first);
}

TclObject TclObject::lrange(unsigned first, EndMarker) const {
    return lrange(first, unsigned(getElementCount()));
}

TclObject& TclObject::deleteElement(const TclObject& element) {
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(*this, n, elements) || n == 0) return *this;
    TclObject kept;
    kept.makeEmptyList();
    for (int i = 0; i < n; ++i) {
        if (!areValuesEqual(elements[i], element.obj)) kept << elements[i];
    }
    changeObj(kept.obj);
    return *this;
}

bool TclObject::startsWith(const TclObject& other) const {
    int m;
    Tcl_Obj** prefix;
    if (!elementsOf(other, m, prefix) || m == 0) return true;
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(*this, n, elements) || n < m) return false;
    for (int i = 0; i < m; ++i) {
        if (!areValuesEqual(elements[i], prefix[i])) return false;
    }
    return true;
}

bool TclObject::matchWithWildcards(const String& pattern) const {
    TclObject command;
    command << "string"
            << "match" << pattern << *this;
    return command.eval().getBoolean(false);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
