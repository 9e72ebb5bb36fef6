// The handle itself: ownership, construction from native values, in-place
// set, and the typed getters.
#include "tcl/TclObject.h"

#include <cstdio>
#include <cstring>

#include "tcl/TclObjectPrivate.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using namespace impl;

namespace {

// Marked noreturn because the throwing getters use obj right after this check.
[[noreturn]] void throwNullObject() { Exception::throwException("Null object"); }

}  // namespace

namespace impl {

// A zero character becomes the empty text, not a one-character text. Passing the address of the
// parameter is fine because Tcl copies the bytes.
Tcl_Obj* newCharObj(char c) { return Tcl_NewStringObj(&c, c == '\0' ? 0 : 1); }

// The length -1 makes Tcl measure up to the terminating zero, which needs a real string; null
// therefore becomes the empty text.
Tcl_Obj* newTextObj(const char* s) { return Tcl_NewStringObj(s != nullptr ? s : "", -1); }

// The unsigned decimal text of `v`.
Tcl_Obj* newUnsignedTextObj(unsigned long long v) {
    // The largest value, 18446744073709551615, has 20 digits, so 21 bytes with the terminator fit.
    char text[24];
    int n = snprintf(text, sizeof text, "%llu", v);
    return Tcl_NewStringObj(text, n);
}

Tcl_Obj* newByteArrayObj(const ByteBlock& block) {
    return Tcl_NewByteArrayObj(block.getData(), int(block.getLength()));
}

// A symbol is stored as plain text with a marker in front: the name foo becomes ":S foo".
Tcl_Obj* newSymbolObj(const LispSymbol& symbol) {
    _jyx_telva_utl::StringBuffer text(80, true);
    text << ":S " << symbol.name;
    return Tcl_NewStringObj(text.makeString(), int(text.getLength()));
}

}  // namespace impl

// ---- Handle ----------------------------------------------------------------

void TclObject::changeObj(Tcl_Obj* o) {
    // Each handle owns one reference to its object, and this is where that reference moves.
    // Passing the object already held changes nothing, and null just releases the old one.
    if (o == obj) return;
    // The new object is counted before the old one is released. If the old object is a list
    // holding the only other reference to the new one, releasing it first would free the object
    // about to be stored.
    if (o != nullptr) Tcl_IncrRefCount(o);
    Tcl_Obj* old = obj;
    if (old != nullptr) Tcl_DecrRefCount(old);
    obj = o;
}

// A duplicate starts with no references; changeObj gives it this handle's one and drops the
// handle's share of the original, which its other holders keep unchanged.
void TclObject::makeNotShared() {
    if (obj != nullptr && Tcl_IsShared(obj)) changeObj(Tcl_DuplicateObj(obj));
}

// ---- Construction ----------------------------------------------------------

TclObject::TclObject(Tcl_Obj* o) : obj(nullptr) { changeObj(o); }
// Copies the reference, not the value, so both handles see one object until makeNotShared
// separates them before a change. As in the other constructors, obj must start as null because
// changeObj releases whatever it finds there.
TclObject::TclObject(const TclObject& other) : obj(nullptr) { changeObj(other.obj); }
TclObject::TclObject(bool v) : obj(nullptr) { changeObj(Tcl_NewBooleanObj(v)); }
TclObject::TclObject(char c) : obj(nullptr) { changeObj(newCharObj(c)); }
TclObject::TclObject(int v) : obj(nullptr) { changeObj(Tcl_NewIntObj(v)); }
// Goes through int, so 4294967295 is held as -1.
TclObject::TclObject(unsigned int v) : obj(nullptr) { changeObj(Tcl_NewIntObj(int(v))); }
TclObject::TclObject(long v) : obj(nullptr) { changeObj(Tcl_NewLongObj(v)); }
// Held as the signed long with the same bits, so the largest value is stored as -1; the cast in
// getULong turns -1 back into it.
TclObject::TclObject(unsigned long v) : obj(nullptr) { changeObj(Tcl_NewLongObj(long(v))); }
TclObject::TclObject(long long v) : obj(nullptr) { changeObj(_NewWideIntObj(v)); }
// Kept as decimal text, since values above 9223372036854775807 do not fit a signed wide integer.
TclObject::TclObject(unsigned long long v) : obj(nullptr) { changeObj(newUnsignedTextObj(v)); }
TclObject::TclObject(double v) : obj(nullptr) { changeObj(Tcl_NewDoubleObj(v)); }
TclObject::TclObject(long double v) : obj(nullptr) { changeObj(_NewLDoubleObj(v)); }
TclObject::TclObject(const char* s) : obj(nullptr) { changeObj(newTextObj(s)); }
TclObject::TclObject(const String& s) : obj(nullptr) { changeObj(newTextObj(s.c_str())); }
TclObject::TclObject(const void* data, int length) : obj(nullptr) {
    // Null data gives the empty text whatever the length says. With real data a negative length
    // means up to the terminating zero.
    changeObj(Tcl_NewStringObj(data != nullptr ? static_cast<const char*>(data) : "",
                               data != nullptr ? length : 0));
}
TclObject::TclObject(const ByteBlock& block) : obj(nullptr) { changeObj(newByteArrayObj(block)); }
TclObject::TclObject(const LispSymbol& symbol) : obj(nullptr) { changeObj(newSymbolObj(symbol)); }
TclObject::TclObject(int n, Tcl_Obj* const* elements) : obj(nullptr) {
    changeObj(newListObj(n, elements));
}

// ---- In-place set ----------------------------------------------------------
// Tcl's setters panic on shared objects: unshare first, or make a new object
// for a null handle.

TclObject& TclObject::set(bool v) {
    if (obj == nullptr) {
        changeObj(Tcl_NewBooleanObj(v));
    } else {
        makeNotShared();
        Tcl_SetBooleanObj(obj, v);
    }
    return *this;
}

TclObject& TclObject::set(char c) {
    if (obj == nullptr) {
        changeObj(newCharObj(c));
    } else {
        makeNotShared();
        // Follows the rule of newCharObj, so that setting a zero character also gives the empty
        // text.
        Tcl_SetStringObj(obj, &c, c == '\0' ? 0 : 1);
    }
    return *this;
}

TclObject& TclObject::set(int v) {
    if (obj == nullptr) {
        changeObj(Tcl_NewIntObj(v));
    } else {
        makeNotShared();
        Tcl_SetIntObj(obj, v);
    }
    return *this;
}

TclObject& TclObject::set(unsigned int v) { return set(int(v)); }

TclObject& TclObject::set(long v) {
    if (obj == nullptr) {
        changeObj(Tcl_NewLongObj(v));
    } else {
        makeNotShared();
        Tcl_SetLongObj(obj, v);
    }
    return *this;
}

TclObject& TclObject::set(unsigned long v) { return set(long(v)); }

TclObject& TclObject::set(long long v) {
    // Puts a new object in the handle instead of changing the old one, so no unsharing is needed:
    // other holders keep the old object and its value.
    changeObj(_NewWideIntObj(v));
    return *this;
}

TclObject& TclObject::set(unsigned long long v) {
    char text[24];
    int n = snprintf(text, sizeof text, "%llu", v);
    // The length n leaves out the terminator, and the digits are copied before the local buffer
    // goes away.
    return set(text, n);
}

TclObject& TclObject::set(double v) {
    if (obj == nullptr) {
        changeObj(Tcl_NewDoubleObj(v));
    } else {
        makeNotShared();
        Tcl_SetDoubleObj(obj, v);
    }
    return *this;
}

TclObject& TclObject::set(long double v) {
    changeObj(_NewLDoubleObj(v));
    return *this;
}

TclObject& TclObject::set(const char* s) { return set(s, -1); }

TclObject& TclObject::set(const void* data, int length) {
    const char* text = data != nullptr ? static_cast<const char*>(data) : "";
    // Must accompany the replacement by "": a null pointer with length 5 would otherwise have Tcl
    // read past the end of the empty literal.
    if (data == nullptr) length = 0;
    if (obj == nullptr) {
        changeObj(Tcl_NewStringObj(text, length));
    } else {
        makeNotShared();
        Tcl_SetStringObj(obj, text, length);
    }
    return *this;
}

TclObject& TclObject::set(const ByteBlock& block) {
    if (obj == nullptr) {
        changeObj(newByteArrayObj(block));
    } else {
        makeNotShared();
        Tcl_SetByteArrayObj(obj, block.getData(), int(block.getLength()));
    }
    return *this;
}

// ---- Reading ---------------------------------------------------------------

const char* TclObject::getString() const { return obj != nullptr ? Tcl_GetString(obj) : ""; }

// The default stands in only for a null handle; an object whose text is empty still answers "".
// Text that comes from the object belongs to it and lasts only until the object is changed or
// freed.
const char* TclObject::getString(const char* defaultValue) const {
    return obj != nullptr ? Tcl_GetString(obj) : defaultValue;
}

// For a null handle `length` is not written, so callers must test the returned pointer before they
// use it.
const char* TclObject::getBinaryData(int* length) const {
    if (obj == nullptr) return nullptr;
    return Tcl_GetStringFromObj(obj, length);
}

// Asks Tcl for the byte-array form, where getBinaryData gives the bytes of the text form; the two
// can differ for characters outside ASCII.
ByteBlock TclObject::getByteBlock() const {
    if (obj == nullptr) return ByteBlock();
    int length = 0;
    unsigned char* bytes = Tcl_GetByteArrayFromObj(obj, &length);
    if (length <= 0) return ByteBlock();
    return ByteBlock(bytes, unsigned(length));
}

// Judged by the text form, so an empty list counts as empty while the number 0, whose text is "0",
// does not.
bool TclObject::isEmpty() const {
    if (obj == nullptr) return true;
    int length = 0;
    Tcl_GetStringFromObj(obj, &length);
    return length == 0;
}

// Each getter pair: the default form parses without an interpreter; the _ex
// form with the current one, whose result then carries the parser's message.
#define V2_TCLOBJECT_GETTERS(Type, Name, Parser, ParsedType)                           \
    Type TclObject::get##Name(Type defaultValue) const {                               \
        ParsedType v;                                                                  \
        if (obj == nullptr || Parser(nullptr, obj, &v) != TCL_OK) return defaultValue; \
        return static_cast<Type>(v);                                                   \
    }                                                                                  \
    Type TclObject::get##Name##_ex() const {                                           \
        if (obj == nullptr) throwNullObject();                                         \
        ParsedType v;                                                                  \
        if (Parser(getInterpreter(), obj, &v) != TCL_OK) throwTclError();              \
        return static_cast<Type>(v);                                                   \
    }

// Type and ParsedType differ only for ULong, which is parsed as a signed long and then cast. The
// default form treats a null handle and an unparsable value alike, while the _ex form throws for
// both, with "Null object" for the first.
V2_TCLOBJECT_GETTERS(int, Integer, _GetIntFromObj, int)
V2_TCLOBJECT_GETTERS(long, Long, _GetLongFromObj, long)
V2_TCLOBJECT_GETTERS(unsigned long, ULong, _GetLongFromObj, long)
V2_TCLOBJECT_GETTERS(long long, LongLong, _GetWideIntFromObj, long long)
V2_TCLOBJECT_GETTERS(unsigned long long, ULongLong, _GetWideUIntFromObj, unsigned long long)
V2_TCLOBJECT_GETTERS(double, Double, _GetDoubleFromObj, double)
V2_TCLOBJECT_GETTERS(long double, LDouble, _GetLDoubleFromObj, long double)

#undef V2_TCLOBJECT_GETTERS

bool TclObject::getBoolean(bool defaultValue) const {
    int v;
    if (obj == nullptr || _GetBooleanFromObj(nullptr, obj, &v) != TCL_OK) return defaultValue;
    return v != 0;
}

bool TclObject::getBoolean_ex() const {
    if (obj == nullptr) throwNullObject();
    int v;
    if (_GetBooleanFromObj(getInterpreter(), obj, &v) != TCL_OK) throwTclError();
    return v != 0;
}

// Three answers: 1 for true, 0 for false and -1 for null or text that is no boolean. Compare the
// answer explicitly, since -1 counts as true in a plain condition.
int TclObject::getBooleanIfPossible() const {
    int v;
    if (obj == nullptr || _GetBooleanFromObj(nullptr, obj, &v) != TCL_OK) return -1;
    return v != 0 ? 1 : 0;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
