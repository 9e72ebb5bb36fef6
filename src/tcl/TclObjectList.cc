// Lists: reading and changing a TclObject as a Tcl list.
//
// Every change first makes the list unshared (makeNotSharedList) and then
// lets Tcl update the list object in place, so the handle keeps its object
// and appending stays amortised constant time. Elements that are being put
// into a list are held by an extra reference while the list is unshared: a
// list appended to itself is therefore duplicated first instead of being
// made to contain itself.
#include <cstdlib>
#include <cstring>

#include "tcl/TclObject.h"
#include "tcl/TclObjectPrivate.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;
using namespace impl;

namespace impl {

// Copies the pointers, not just the address of the array, because source may be the inner array of
// a list that Tcl reallocates or frees while the elements are still needed. A negative n or a null
// source gives an empty holder.
HeldElements::HeldElements(int n, Tcl_Obj* const* source)
    : n(n > 0 && source != nullptr ? n : 0), elements(inlineSpace) {
    // The parameter n hides the member of the same name, so this->n is needed to get the count
    // after clamping.
    if (this->n > int(sizeof inlineSpace / sizeof inlineSpace[0])) {
        elements = new Tcl_Obj*[size_t(this->n)];
    }
    for (int i = 0; i < this->n; ++i) {
        elements[i] = source[i];
        Tcl_IncrRefCount(elements[i]);
    }
}

// Gives back the one reference per element taken by the constructor; an element that nobody else
// holds is freed here. The pointer comparison tells heap space from the inline array, which must
// not be deleted.
HeldElements::~HeldElements() {
    for (int i = 0; i < n; ++i) Tcl_DecrRefCount(elements[i]);
    if (elements != inlineSpace) delete[] elements;
}

}  // namespace impl

// ---- Reading -----------------------------------------------------------------

int TclObject::getElementCount() const {
    if (obj == nullptr) return 0;
    int n = 0;
    // Counting may turn the object's internal representation into a list, although this method is
    // const; the value stays the same. Text that cannot be parsed as a list counts as 0, just like
    // null.
    if (Tcl_ListObjLength(getInterpreter(), obj, &n) != TCL_OK) return 0;
    return n < 0 ? 0 : n;
}

// Looks only at the present internal representation. A plain string "a b" gives false until some
// list access, such as getElementCount, has converted it.
bool TclObject::isList() const { return obj != nullptr && obj->typePtr == getListType(); }

TclObject TclObject::getElement(int index) const {
    if (obj == nullptr) return TclObject();
    Tcl_Obj* element = nullptr;
    // An index out of range is no error for Tcl: the call returns TCL_OK and leaves element null.
    if (Tcl_ListObjIndex(getInterpreter(), obj, index, &element) != TCL_OK) return TclObject();
    return TclObject(element);
}

// k counts back from the last element, starting at 0: with 3 elements, k = 0 reads index 2, k = 2
// reads index 0 and k = 3 gives null. An empty list gives null for every k.
TclObject TclObject::getElementFromEnd(unsigned k) const {
    int count = getElementCount();
    if (k >= unsigned(count)) return TclObject();
    return getElement(count - 1 - int(k));
}

// Index of the first equal element. The result -1 covers no match, a null on either side and a
// value that is not a list.
int TclObject::findElement(const TclObject& value) const {
    if (obj == nullptr || value.obj == nullptr) return -1;
    int n = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(getInterpreter(), obj, &n, &elements) != TCL_OK) return -1;
    for (int i = 0; i < n; ++i) {
        if (areValuesEqual(elements[i], value.obj)) return i;
    }
    return -1;
}

// ---- Unsharing -------------------------------------------------------------------

void TclObject::makeNotSharedList() {
    // A null handle stays null, so each caller has to create the list itself afterwards.
    if (obj == nullptr) return;
    Tcl_Interp* interp = getInterpreter();
    if (obj->typePtr != getListType()) {
        int n;
        // Called for its side effect of converting the object to a list; the length in n is not
        // used.
        if (Tcl_ListObjLength(interp, obj, &n) != TCL_OK) {
            static int reportCache = -1;
            if (reportErrorsSwitch(reportCache) && !dontDisplayErrors(interp)) {
                _jyx_telva_utl::OutputStream& out = _jyx_telva_utl::SystemIO::out();
                out << "\n\nCould not make list from Tcl object " << Tcl_GetString(obj)
                    << "\nERROR:\n"
                    << (interp != nullptr ? Tcl_GetStringResult(interp) : "") << "\n";
                out.flush();
            }
            // The old value becomes the only element of a new list.
            changeObj(Tcl_NewListObj(1, &obj));
            // The wrapping list was created just now and has no other owner, so the sharing test
            // below is not needed.
            return;
        }
    }
    // Tcl's list-changing functions panic on a shared object. The duplicate is a new list that
    // refers to the same element objects.
    if (Tcl_IsShared(obj)) changeObj(Tcl_DuplicateObj(obj));
}

void TclObject::makeEmptyList() { changeObj(newListObj(0, nullptr)); }

TclObject TclObject::listOf(std::initializer_list<TclObject> words) {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& word : words) list << word;
    return list;
}

// Null becomes an empty list. A value with elements needs no further step, since counting them has
// already converted it.
void TclObject::convertToList() {
    if (getElementCount() == 0) makeEmptyList();
}

// The returned object has no reference yet; the caller must take one or hand it to an owner.
Tcl_Obj* TclObject::newListObj(int n, Tcl_Obj* const* elements) {
    if (n < 0 || elements == nullptr) n = 0;
    Tcl_Obj* list = Tcl_NewListObj(n, elements);
    // Tcl 8.6 makes an untyped empty object for no elements.
    if (list->typePtr != getListType()) Tcl_ConvertToType(nullptr, list, getListType());
    return list;
}

// ---- Appending and inserting -------------------------------------------------------

TclObject& TclObject::appendNew(Tcl_Obj* element) {
    // A null element is stored as an empty list, so the element count still grows by one.
    if (element == nullptr) element = newListObj(0, nullptr);
    // A newly made element arrives with reference count 0, and this makes it owned. If element is
    // this handle's own object, the count rises from 1 to 2, which makes Tcl_IsShared true in
    // makeNotSharedList.
    Tcl_IncrRefCount(element);
    makeNotSharedList();
    if (obj == nullptr) {
        changeObj(Tcl_NewListObj(1, &element));
    } else {
        Tcl_ListObjAppendElement(getInterpreter(), obj, element);
    }
    // The list has its own reference by now, so a new element ends up owned by the list alone.
    Tcl_DecrRefCount(element);
    return *this;
}

TclObject& TclObject::insertNew(int position, Tcl_Obj* element) {
    if (element == nullptr) element = newListObj(0, nullptr);
    Tcl_IncrRefCount(element);
    makeNotSharedList();
    if (obj == nullptr) {
        changeObj(Tcl_NewListObj(1, &element));
    } else {
        // Counted after unsharing, because makeNotSharedList may have wrapped an unparsable value
        // as a single element. With 3 elements, position -2 becomes 0 and position 9 becomes 3,
        // which appends.
        int count = getElementCount();
        if (position < 0) position = 0;
        if (position > count) position = count;
        Tcl_ListObjReplace(getInterpreter(), obj, position, 0, 1, &element);
    }
    Tcl_DecrRefCount(element);
    return *this;
}

TclObject& TclObject::appendObj(Tcl_Obj* element) { return appendNew(element); }

// The argument becomes one element and is not spliced in: "b c" appended to "a" gives the two
// elements "a" and "b c".
TclObject& TclObject::operator<<(const TclObject& element) { return appendNew(element.obj); }
TclObject& TclObject::operator<<(Tcl_Obj* element) { return appendNew(element); }
TclObject& TclObject::operator<<(bool v) { return appendNew(Tcl_NewBooleanObj(v)); }
TclObject& TclObject::operator<<(char c) { return appendNew(newCharObj(c)); }
TclObject& TclObject::operator<<(int v) { return appendNew(Tcl_NewIntObj(v)); }
// Widening before the object is made keeps large values positive: 4294967295 does not turn into
// -1.
TclObject& TclObject::operator<<(unsigned int v) {
    return appendNew(_NewWideIntObj((long long)(unsigned long long)v));
}
TclObject& TclObject::operator<<(long v) { return appendNew(Tcl_NewLongObj(v)); }
TclObject& TclObject::operator<<(unsigned long v) {
    return appendNew(_NewWideIntObj((long long)(unsigned long long)v));
}
TclObject& TclObject::operator<<(long long v) { return appendNew(_NewWideIntObj(v)); }
TclObject& TclObject::operator<<(unsigned long long v) { return appendNew(newUnsignedTextObj(v)); }
TclObject& TclObject::operator<<(double v) { return appendNew(Tcl_NewDoubleObj(v)); }
TclObject& TclObject::operator<<(long double v) { return appendNew(_NewLDoubleObj(v)); }
TclObject& TclObject::operator<<(const char* s) { return appendNew(newTextObj(s)); }
TclObject& TclObject::operator<<(const String& s) { return appendNew(newTextObj(s.c_str())); }
TclObject& TclObject::operator<<(const ByteBlock& block) {
    return appendNew(newByteArrayObj(block));
}
TclObject& TclObject::operator<<(const LispSymbol& symbol) {
    return appendNew(newSymbolObj(symbol));
}

TclObject& TclObject::insert(int position, const TclObject& element) {
    return insertNew(position, element.obj);
}
TclObject& TclObject::insert(int position, Tcl_Obj* element) {
    return insertNew(position, element);
}
TclObject& TclObject::insert(int position, bool v) {
    return insertNew(position, Tcl_NewBooleanObj(v));
}
TclObject& TclObject::insert(int position, char c) { return insertNew(position, newCharObj(c)); }
TclObject& TclObject::insert(int position, int v) { return insertNew(position, Tcl_NewIntObj(v)); }
TclObject& TclObject::insert(int position, unsigned int v) {
    return insertNew(position, Tcl_NewIntObj(int(v)));
}
TclObject& TclObject::insert(int position, long v) {
    return insertNew(position, Tcl_NewLongObj(v));
}
TclObject& TclObject::insert(int position, unsigned long v) {
    return insertNew(position, Tcl_NewLongObj(long(v)));
}
TclObject& TclObject::insert(int position, long long v) {
    return insertNew(position, _NewWideIntObj(v));
}
TclObject& TclObject::insert(int position, unsigned long long v) {
    return insertNew(position, newUnsignedTextObj(v));
}
TclObject& TclObject::insert(int position, const char* s) {
    return insertNew(position, newTextObj(s));
}
TclObject& TclObject::insert(int position, const ByteBlock& block) {
    return insertNew(position, newByteArrayObj(block));
}

// ---- Replacing and deleting --------------------------------------------------------

TclObject& TclObject::replaceObjects(int first, int count, int n, Tcl_Obj* const* objects) {
    // Shared core of replacing, deleting and splicing: a count of 0 only inserts, and n = 0 only
    // deletes.
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    // Must come before unsharing, since objects may point into this very list.
    HeldElements held(n, objects);
    makeNotSharedList();
    if (obj == nullptr) makeEmptyList();
    int length = getElementCount();
    // With 5 elements, first = 3 and count = 10 give count 2; first = 9 becomes 5 with count 0, so
    // the new elements are appended. Subtracting instead of adding first + count avoids an int
    // overflow.
    if (first > length) first = length;
    if (count > length - first) count = length - first;
    Tcl_ListObjReplace(getInterpreter(), obj, first, count, held.count(),
                       const_cast<Tcl_Obj**>(held.get()));
    return *this;
}

// A null value deletes the element. An index at or past the end appends, because replaceObjects
// moves it to the end and cuts the count to 0.
TclObject& TclObject::replaceElement(int index, const TclObject& value) {
    if (index < 0) return *this;
    if (value.obj == nullptr) return deleteElements(index, 1);
    Tcl_Obj* element = value.obj;
    return replaceObjects(index, 1, 1, &element);
}

// A negative first changes nothing here, whereas replaceObjects would move it to 0.
TclObject& TclObject::deleteElements(int first, int count) {
    if (count <= 0 || first < 0) return *this;
    return replaceObjects(first, count, 0, nullptr);
}

TclObject& TclObject::replaceElements(int first, int count, const TclObject& source, int from,
                                      int n) {
    if (source.obj == nullptr) return *this;
    // Held apart from this handle, so replacing a list by a part of itself
    // works on a private copy.
    TclObject held(source);
    makeNotSharedList();
    int sourceCount = 0;
    Tcl_Obj** sourceElements = nullptr;
    // sourceElements belongs to held.obj and is valid only while held keeps that object alive and
    // unchanged.
    if (Tcl_ListObjGetElements(getInterpreter(), held.obj, &sourceCount, &sourceElements) !=
        TCL_OK) {
        throwTclError();
    }
    // With 4 source elements, from = 3 and n = 5 give n = 1; from = 9 becomes 4 with n = 0, so the
    // range is only deleted.
    if (from < 0) from = 0;
    if (n < 0) n = 0;
    if (from > sourceCount) from = sourceCount;
    if (n > sourceCount - from) n = sourceCount - from;
    return replaceObjects(first, count, n, sourceElements + from);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
