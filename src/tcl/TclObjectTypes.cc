// The program's own Tcl object types, the number parsers and the
// comparisons.
//
// Object types:
//   "wideInt"  signed 64-bit integer. Tcl 8.4 (and 32-bit builds of 8.5 and
//              8.6) register a type of that name whose internal value is
//              internalRep.wideValue; it is then used unchanged. Otherwise
//              (64-bit Tcl 8.6) the program registers its own, whose
//              internalRep.otherValuePtr points to an 8-byte Tcl_Alloc block
//              holding the value. Tcl's own commands do not know that type:
//              they read such a value through its text and convert it.
//   "ldouble"  long double (x87 extended); internalRep.otherValuePtr points
//              to a Tcl_Alloc block of sizeof(long double) bytes. Text: printf
//              "%Lg" (six significant digits).
// The text of both is generated only when Tcl asks for it.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace utl {

namespace {

// ---- Type procedures ---------------------------------------------------------

void setStringRep(Tcl_Obj* o, const char* text, int length) {
    // The buffer must come from Tcl_Alloc because Tcl itself later releases o->bytes. The copy
    // takes length + 1 bytes to include the closing NUL, while o->length leaves it out: "42" fills
    // 3 bytes and has length 2. Any earlier string must already be gone, since the pointer is
    // simply overwritten.
    o->bytes = Tcl_Alloc(unsigned(length) + 1);
    memcpy(o->bytes, text, size_t(length) + 1);
    o->length = length;
}

// Frees the internal representation of `o` through its current type.
void freeInternalRep(Tcl_Obj* o) {
    // A type that keeps its value inside the Tcl_Obj may have no free procedure, hence the second
    // test. Clearing typePtr afterwards keeps a released block from being read or freed again
    // through the old type.
    if (o->typePtr != nullptr && o->typePtr->freeIntRepProc != nullptr) {
        o->typePtr->freeIntRepProc(o);
    }
    o->typePtr = nullptr;
}

// Valid only for objects of the program's own "wideInt" type; with Tcl's native type the union
// holds the value itself, not a pointer. Returning a reference lets _SetWideIntToWideIntObj assign
// in place.
long long& wideBlock(Tcl_Obj* o) { return *static_cast<long long*>(o->internalRep.otherValuePtr); }
long double& ldoubleBlock(Tcl_Obj* o) {
    return *static_cast<long double*>(o->internalRep.otherValuePtr);
}

void freeWideInt(Tcl_Obj* o) {
    Tcl_Free(static_cast<char*>(o->internalRep.otherValuePtr));
    o->internalRep.otherValuePtr = nullptr;
}

// Declared ahead because the duplicate and conversion procedures use it, while its body needs the
// type object whose table lists those procedures.
void installWideInt(Tcl_Obj* o, long long v);

// The copy gets a block of its own, so that each of the two objects can free its block
// independently.
void dupWideInt(Tcl_Obj* src, Tcl_Obj* dup) { installWideInt(dup, wideBlock(src)); }

void updateWideIntString(Tcl_Obj* o) {
    // The longest text, "-9223372036854775808", has 20 characters and needs 21 bytes with the NUL,
    // so snprintf cannot truncate and n is the true length.
    char text[24];
    int n = snprintf(text, sizeof text, "%lld", wideBlock(o));
    setStringRep(o, text, n);
}

int setWideIntFromAny(Tcl_Interp* interp, Tcl_Obj* o) {
    long long v;
    // The value is read before the old representation is released. A failed parse therefore leaves
    // the object as it was, with the message in interp, and an object without a numeric
    // representation still has what it needs to produce its text.
    if (TclObject::_GetWideIntFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    freeInternalRep(o);
    installWideInt(o, v);
    return TCL_OK;
}

// Tcl calls these procedures through the table: free, duplicate, generate text, convert from
// another type. The object must outlive every value that points to it, so it has static storage.
Tcl_ObjType ownWideIntType = {const_cast<char*>("wideInt"), freeWideInt, dupWideInt,
                              updateWideIntString, setWideIntFromAny};

void freeLDouble(Tcl_Obj* o) {
    Tcl_Free(static_cast<char*>(o->internalRep.otherValuePtr));
    o->internalRep.otherValuePtr = nullptr;
}

void installLDouble(Tcl_Obj* o, long double v);

void dupLDouble(Tcl_Obj* src, Tcl_Obj* dup) { installLDouble(dup, ldoubleBlock(src)); }

void updateLDoubleString(Tcl_Obj* o) {
    // With six significant digits even the longest results, such as "-1.18973e+4932", stay far
    // below 64 bytes.
    char text[64];
    int n = snprintf(text, sizeof text, "%Lg", ldoubleBlock(o));
    setStringRep(o, text, n);
}

int setLDoubleFromAny(Tcl_Interp* interp, Tcl_Obj* o) {
    long double v;
    // Same order as in setWideIntFromAny: parse first, and release the old representation only
    // once the new value is known.
    if (TclObject::_GetLDoubleFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    freeInternalRep(o);
    installLDouble(o, v);
    return TCL_OK;
}

Tcl_ObjType ownLDoubleType = {const_cast<char*>("ldouble"), freeLDouble, dupLDouble,
                              updateLDoubleString, setLDoubleFromAny};

// Gives `o` (no internal representation left) the wide value `v`.
void installWideInt(Tcl_Obj* o, long long v) {
    // An older block held by `o` would leak here, so callers pass a fresh object or call
    // freeInternalRep first. The string is not touched either: _NewWideIntObj drops it, while
    // setWideIntFromAny keeps the original text.
    const Tcl_ObjType* type = TclObject::getWideIntType();
    if (TclObject::hasNativeWideIntType()) {
        o->internalRep.wideValue = v;
    } else {
        void* block = Tcl_Alloc(sizeof(long long));
        memcpy(block, &v, sizeof v);
        o->internalRep.otherValuePtr = block;
    }
    o->typePtr = type;
}

void installLDouble(Tcl_Obj* o, long double v) {
    // The same precondition as for installWideInt holds: no internal representation may be left in
    // `o`.
    void* block = Tcl_Alloc(sizeof(long double));
    memcpy(block, &v, sizeof v);
    o->internalRep.otherValuePtr = block;
    o->typePtr = TclObject::getLDoubleType();
}

// ---- Numeric representations --------------------------------------------------

enum class Kind { None, Int, Wide, Boolean, Double, LDouble };

// Classifies by the current internal representation only, comparing type pointers and never
// looking at the text. An object that holds just the text "42" is therefore None until something
// converts it, which is what sends the parsers below to their text branch.
Kind kindOf(Tcl_Obj* o) {
    if (o == nullptr || o->typePtr == nullptr) return Kind::None;
    const Tcl_ObjType* t = o->typePtr;
    if (t == TclObject::getIntegerType()) return Kind::Int;
    if (t == TclObject::getDoubleType()) return Kind::Double;
    if (t == TclObject::getWideIntType()) return Kind::Wide;
    if (t == TclObject::getLDoubleType()) return Kind::LDouble;
    if (t == TclObject::getBooleanType()) return Kind::Boolean;
    return Kind::None;
}

long long wideValueOf(Tcl_Obj* o) {
    return TclObject::hasNativeWideIntType() ? (long long)o->internalRep.wideValue : wideBlock(o);
}

// `kind` must be Double or LDouble: anything other than Double is read as a pointer to a long
// double block.
long double floatingValueOf(Tcl_Obj* o, Kind kind) {
    return kind == Kind::Double ? (long double)o->internalRep.doubleValue : ldoubleBlock(o);
}

// Truncation toward zero that saturates at the target's bounds (NaN gives 0),
// so that no conversion is undefined.
template <class T>
T truncateFloating(long double v) {
    // NaN has to go first, since it fails both bound tests and would reach the cast. For int, -2.7
    // gives -2 and 1e30 gives 2147483647; for an unsigned target -5.0 gives 0.
    if (std::isnan(v)) return 0;
    long double t = std::trunc(v);
    if (t <= (long double)std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (t >= (long double)std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return T(t);
}

// The integral value of an "int", "wideInt" or "boolean" object.
long long integralValueOf(Tcl_Obj* o, Kind kind) {
    switch (kind) {
        case Kind::Int:
            return o->internalRep.longValue;
        case Kind::Wide:
            return wideValueOf(o);
        case Kind::Boolean:
            // Normalised to 1 or 0, so that a boolean converts to the same number whatever nonzero
            // value it stores.
            return o->internalRep.longValue != 0 ? 1 : 0;
        default:
            return 0;
    }
}

bool isIntegral(Kind k) { return k == Kind::Int || k == Kind::Wide || k == Kind::Boolean; }
bool isFloating(Kind k) { return k == Kind::Double || k == Kind::LDouble; }

// int and long targets: the low bits of integers, booleans as 1/0.
int intFromNumeric(Tcl_Obj* o, Kind k) {
    // Floating values saturate while integers wrap: 3e9 as a double gives 2147483647, but the wide
    // integer 4294967297 keeps its low 32 bits and gives 1.
    if (isFloating(k)) return truncateFloating<int>(floatingValueOf(o, k));
    return int(uint32_t(uint64_t(integralValueOf(o, k))));
}
long longFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return truncateFloating<long>(floatingValueOf(o, k));
    return long(integralValueOf(o, k));
}
long long wideFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return truncateFloating<long long>(floatingValueOf(o, k));
    return integralValueOf(o, k);
}
// The sign is treated differently by kind: integer -1 keeps its bits and becomes 2^64-1, while
// floating -1.0 saturates to 0.
unsigned long long wideUFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return truncateFloating<unsigned long long>(floatingValueOf(o, k));
    return (unsigned long long)integralValueOf(o, k);
}
long double ldoubleFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return floatingValueOf(o, k);
    return (long double)integralValueOf(o, k);
}
// Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
// ldoubleFromNumeric keeps it exact, as the x87 format has a 64-bit significand.
double doubleFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return double(floatingValueOf(o, k));
    return double(integralValueOf(o, k));
}
// Compares with zero instead of truncating, so 0.5 is true although its integer conversion is 0.
// NaN also counts as true, because it is unequal to 0.
int booleanFromNumeric(Tcl_Obj* o, Kind k) {
    if (isFloating(k)) return floatingValueOf(o, k) != 0 ? 1 : 0;
    return integralValueOf(o, k) != 0 ? 1 : 0;
}

// ---- Text parsing -------------------------------------------------------------

void leaveMessage(Tcl_Interp* interp, const char* prefix, const char* text) {
    // Callers that want only the return code pass a null interp; no message object is then
    // created.
    if (interp == nullptr) return;
    Tcl_Obj* message = Tcl_NewStringObj(prefix, -1);
    if (text != nullptr) Tcl_AppendToObj(message, text, -1);
    Tcl_SetObjResult(interp, message);
}

// Whether a strto* call consumed something and left only white space.
bool consumedAll(const char* text, const char* end) {
    // An empty or non-numeric text leaves `end` at its start and is refused. "12 \n" is accepted,
    // "12x" is not.
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\f' ||
           *end == '\v') {
        ++end;
    }
    return *end == '\0';
}

}  // namespace

// ---- Types ---------------------------------------------------------------------

const Tcl_ObjType* TclObject::getIntegerType() {
    // Looked up once and kept for the process. The pointer may be null if Tcl registers no type of
    // this name; kindOf compares it only with non-null types, so it then matches nothing.
    static const Tcl_ObjType* type = Tcl_GetObjType("int");
    return type;
}
const Tcl_ObjType* TclObject::getBooleanType() {
    static const Tcl_ObjType* type = Tcl_GetObjType("boolean");
    return type;
}
const Tcl_ObjType* TclObject::getDoubleType() {
    static const Tcl_ObjType* type = Tcl_GetObjType("double");
    return type;
}
const Tcl_ObjType* TclObject::getListType() {
    static const Tcl_ObjType* type = Tcl_GetObjType("list");
    return type;
}

bool TclObject::hasNativeWideIntType() {
    // The answer must be settled before getWideIntType registers the program's own type. A first
    // lookup after that would find the program's type under the same name and take it for Tcl's,
    // and values would be stored in the wrong union member. The static keeps the first answer.
    static const bool native = Tcl_GetObjType("wideInt") != nullptr;
    return native;
}

const Tcl_ObjType* TclObject::getWideIntType() {
    static const Tcl_ObjType* type = [] {
        // This call comes before the registration below and fixes the answer of
        // hasNativeWideIntType.
        if (hasNativeWideIntType()) return Tcl_GetObjType("wideInt");
        Tcl_RegisterObjType(&ownWideIntType);
        // The cast gives both return statements the same type, which the deduced return type of
        // the lambda requires.
        return const_cast<const Tcl_ObjType*>(&ownWideIntType);
    }();
    return type;
}

const Tcl_ObjType* TclObject::getLDoubleType() {
    static const Tcl_ObjType* type = [] {
        // A type already registered as "ldouble" is used as it is, so its values must have the
        // layout that ldoubleBlock reads.
        const Tcl_ObjType* known = Tcl_GetObjType("ldouble");
        if (known != nullptr) return known;
        Tcl_RegisterObjType(&ownLDoubleType);
        return const_cast<const Tcl_ObjType*>(&ownLDoubleType);
    }();
    return type;
}

Tcl_Obj* TclObject::_NewWideIntObj(long long v) {
    Tcl_Obj* o = Tcl_NewObj();
    // Tcl_NewObj returns an object whose text is the empty string. Without dropping it the object
    // would keep reading as "" and the number would never be turned into text. The result has
    // reference count 0.
    Tcl_InvalidateStringRep(o);
    installWideInt(o, v);
    return o;
}

Tcl_Obj* TclObject::_NewLDoubleObj(long double v) {
    Tcl_Obj* o = Tcl_NewObj();
    Tcl_InvalidateStringRep(o);
    installLDouble(o, v);
    return o;
}

// `o` must already be of the "wideInt" type; nothing checks it. The existing block is reused, and
// the text is dropped because it would still show the old number.
void TclObject::_SetWideIntToWideIntObj(Tcl_Obj* o, long long v) {
    if (hasNativeWideIntType()) {
        o->internalRep.wideValue = v;
    } else {
        wideBlock(o) = v;
    }
    Tcl_InvalidateStringRep(o);
}

void TclObject::_SetLDoubleToLDoubleObj(Tcl_Obj* o, long double v) {
    ldoubleBlock(o) = v;
    Tcl_InvalidateStringRep(o);
}

bool TclObject::isNumeric(Tcl_Obj* o) { return kindOf(o) != Kind::None; }

bool TclObject::isFloatingPoint(Tcl_Obj* o) { return isFloating(kindOf(o)); }

// Orders by the bytes of the text, not by numeric value: "10" sorts before "9". Null sorts before
// every object and equals only null.
int TclObject::compareValues(Tcl_Obj* a, Tcl_Obj* b) {
    if (a == b) return 0;
    if (a == nullptr) return -1;
    if (b == nullptr) return 1;
    return strcmp(Tcl_GetString(a), Tcl_GetString(b));
}

// Compares text as well, so integer 1 and double 1.0 differ ("1" against "1.0"). Comparing the
// lengths first also keeps memcmp within both strings.
bool TclObject::areValuesEqual(Tcl_Obj* a, Tcl_Obj* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    int la, lb;
    const char* ta = Tcl_GetStringFromObj(a, &la);
    const char* tb = Tcl_GetStringFromObj(b, &lb);
    return la == lb && memcmp(ta, tb, size_t(la)) == 0;
}

// ---- Parsers -------------------------------------------------------------------

int TclObject::_GetIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, int* out) {
    // All parsers here share this shape. A null object fails without a message, a numeric
    // representation is converted directly and cannot fail, and the rest is parsed. `out` may be
    // null to test only, and is written only on success.
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = intFromNumeric(o, k);
        return TCL_OK;
    }
    int v;
    if (Tcl_GetIntFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    if (out != nullptr) *out = v;
    return TCL_OK;
}

int TclObject::_GetLongFromObj(Tcl_Interp* interp, Tcl_Obj* o, long* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = longFromNumeric(o, k);
        return TCL_OK;
    }
    long v;
    if (Tcl_GetLongFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    if (out != nullptr) *out = v;
    return TCL_OK;
}

int TclObject::_GetWideIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, long long* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = wideFromNumeric(o, k);
        return TCL_OK;
    }
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. The object keeps its
    // representation; only setWideIntFromAny replaces it.
    const char* text = Tcl_GetString(o);
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so a stale value would look
    // like an error.
    errno = 0;
    long long v = strtoll(text, &end, 0);
    if (errno == 0 && consumedAll(text, end)) {
        if (out != nullptr) *out = v;
        return TCL_OK;
    }
    // Out of the signed range or not a number: the unsigned parser accepts
    // 2^63..2^64-1 and words the error otherwise.
    unsigned long long u;
    if (_GetWideUIntFromObj(interp, o, &u) != TCL_OK) return TCL_ERROR;
    // The bits are kept: "18446744073709551615" overflows strtoll, parses as 2^64-1 and is
    // returned as -1.
    if (out != nullptr) *out = (long long)u;
    return TCL_OK;
}

int TclObject::_GetWideUIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, unsigned long long* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = wideUFromNumeric(o, k);
        return TCL_OK;
    }
    const char* text = Tcl_GetString(o);
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(text, &end, 0);
    // Tested before the trailing text, so digits that overflow are reported as too large even when
    // other characters follow them.
    if (errno == ERANGE) {
        leaveMessage(interp, "integer value too large to represent", nullptr);
        return TCL_ERROR;
    }
    if (errno != 0 || !consumedAll(text, end)) {
        leaveMessage(interp, "expected integer but got ", text);
        return TCL_ERROR;
    }
    if (out != nullptr) *out = v;
    return TCL_OK;
}

int TclObject::_GetDoubleFromObj(Tcl_Interp* interp, Tcl_Obj* o, double* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = doubleFromNumeric(o, k);
        return TCL_OK;
    }
    // Text is left to Tcl's own parser, which also words the error message.
    double v;
    if (Tcl_GetDoubleFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    if (out != nullptr) *out = v;
    return TCL_OK;
}

int TclObject::_GetLDoubleFromObj(Tcl_Interp* interp, Tcl_Obj* o, long double* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = ldoubleFromNumeric(o, k);
        return TCL_OK;
    }
    const char* text = Tcl_GetString(o);
    char* end = nullptr;
    errno = 0;
    // Parsed directly to long double, because going through Tcl_GetDoubleFromObj would round the
    // value to double.
    long double v = strtold(text, &end);
    if (errno == ERANGE) {
        leaveMessage(interp, "ldouble value too large to represent", nullptr);
        return TCL_ERROR;
    }
    if (errno != 0 || !consumedAll(text, end)) {
        leaveMessage(interp, "expected ldouble but got ", text);
        return TCL_ERROR;
    }
    if (out != nullptr) *out = v;
    return TCL_OK;
}

int TclObject::_GetBooleanFromObj(Tcl_Interp* interp, Tcl_Obj* o, int* out) {
    if (o == nullptr) return TCL_ERROR;
    Kind k = kindOf(o);
    if (k != Kind::None) {
        if (out != nullptr) *out = booleanFromNumeric(o, k);
        return TCL_OK;
    }
    int v;
    // Tcl's parser accepts words such as "yes", "off" and "true" besides numbers.
    if (Tcl_GetBooleanFromObj(interp, o, &v) != TCL_OK) return TCL_ERROR;
    if (out != nullptr) *out = v;
    return TCL_OK;
}

// ---- Raw conversions ------------------------------------------------------------

int TclObject::_GetBooleanFromIntegralObj(Tcl_Obj* o) {
    // The raw conversions neither parse text nor report errors. An object of another kind, or
    // null, gives 0, which cannot be told from a real zero, so callers need to know the kind
    // beforehand, for example from isNumeric or isFloatingPoint.
    Kind k = kindOf(o);
    return isIntegral(k) ? booleanFromNumeric(o, k) : 0;
}
int TclObject::_GetIntFromIntegralObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isIntegral(k) ? intFromNumeric(o, k) : 0;
}
long TclObject::_GetLongFromIntegralObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isIntegral(k) ? longFromNumeric(o, k) : 0;
}
long long TclObject::_GetWideIntFromIntegralObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isIntegral(k) ? wideFromNumeric(o, k) : 0;
}
double TclObject::_GetDoubleFromIntegralObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isIntegral(k) ? doubleFromNumeric(o, k) : 0;
}
int TclObject::_GetBooleanFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? booleanFromNumeric(o, k) : 0;
}
// Saturates through truncateFloating; an integral object gives 0 here even if its value is not
// zero.
int TclObject::_GetIntFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? intFromNumeric(o, k) : 0;
}
long TclObject::_GetLongFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? longFromNumeric(o, k) : 0;
}
long long TclObject::_GetWideIntFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? wideFromNumeric(o, k) : 0;
}
unsigned long long TclObject::_GetWideUIntFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? wideUFromNumeric(o, k) : 0;
}
double TclObject::_GetDoubleFromFloatingPointObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return isFloating(k) ? doubleFromNumeric(o, k) : 0;
}
// Accepts integral and floating kinds alike; text that has not been converted still gives 0.
long long TclObject::_GetWideIntFromNumericObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return k != Kind::None ? wideFromNumeric(o, k) : 0;
}
unsigned long long TclObject::_GetWideUIntFromNumericObj(Tcl_Obj* o) {
    Kind k = kindOf(o);
    return k != Kind::None ? wideUFromNumeric(o, k) : 0;
}
long long TclObject::_GetWideIntFromWideIntObj(Tcl_Obj* o) {
    return kindOf(o) == Kind::Wide ? wideValueOf(o) : 0;
}
// Only the exact "int" type counts: a "wideInt" or "boolean" object gives 0, unlike in
// _GetLongFromIntegralObj.
long TclObject::_GetLongFromIntegerObj(Tcl_Obj* o) {
    return kindOf(o) == Kind::Int ? o->internalRep.longValue : 0;
}
double TclObject::_GetDoubleFromDoubleObj(Tcl_Obj* o) {
    return kindOf(o) == Kind::Double ? o->internalRep.doubleValue : 0;
}
long double TclObject::_GetLDoubleFromLDoubleObj(Tcl_Obj* o) {
    return kindOf(o) == Kind::LDouble ? ldoubleBlock(o) : 0;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
