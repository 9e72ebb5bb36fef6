// Numbers over the four numeric Tcl types and the MATH_ command family.
//
// The tower: "int", "wideInt" and "boolean" are integral, "double" and
// "ldouble" floating. Two integral operands compute in 64-bit signed
// integers (wrapping, never undefined: the operations go through unsigned
// arithmetic) and give a "wideInt"; anything floating computes in long
// double and gives an "ldouble".
//
// Every operation converts each operand at most once (numericOperand): a
// value that is not yet numeric goes through toNumeric, and the one result
// of toNumeric that is still not numeric, the text of an unsigned number
// from 2^63 to 2^64-1, is then read as a long double. So no operation can
// convert the same text again and again.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// Fixed set of characters, independent of the locale and, unlike the C library's isspace, well
// defined for a negative char.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether a strto* call consumed something and left only white space.
bool consumedAll(const char* text, const char* end) {
    // Without this test a text of only blanks would pass as the number 0, because strto* then
    // returns 0 and sets end back to text.
    if (end == text) return false;
    while (isSpace(*end)) ++end;
    // "12 " is accepted, "12x" is not.
    return *end == '\0';
}

// Whether the text's first character after white space is a minus sign.
bool startsNegative(const char* text) {
    while (isSpace(*text)) ++text;
    // Used before strtoull, which accepts a sign and would turn "-1" into the largest unsigned
    // value.
    return *text == '-';
}

// An empty text gets its own message, because quoting it in the general one would show nothing.
[[noreturn]] void throwNotNumeric(const char* text) {
    if (*text == '\0') Exception::throwException("Cannot convert an empty string to numeric.");
    StringBuffer message(80, true);
    message << "Cannot convert " << text << " to numeric.";
    Exception::throwException(message);
}

[[noreturn]] void throwWrongArgs() { Exception::throwException("wrong # of args"); }

// Decided by the Tcl type, not by the value: a double 2.0 is floating although it is whole.
bool isFloating(const TclObject& v) { return TclObject::isFloatingPoint(v.getTclObj()); }

// The operand ready for arithmetic: numeric, or null (not strict) when it
// is no number. Converts at most once.
TclObject numericOperand(const TclObject& v, bool strict) {
    // Values that already have a numeric type, booleans included, pass through without a look at
    // their text.
    if (TclObject::isNumeric(v.getTclObj())) return v;
    // In strict mode toNumeric throws for a non-number, so a null result reaches the callers only
    // when strict is false.
    TclObject n = v.toNumeric(strict);
    if (n.isNull() || TclObject::isNumeric(n.getTclObj())) return n;
    // The text of an unsigned number above the signed range.
    return TclObject(strtold(n.getString(), nullptr));
}

// The null interpreter means that a failed read leaves no error message behind; the caller's
// default is used instead.
long long wideOf(const TclObject& v, long long defaultValue) {
    long long result;
    if (TclObject::_GetWideIntFromObj(nullptr, v.getTclObj(), &result) != TCL_OK) {
        return defaultValue;
    }
    return result;
}

// Also used for the integral operand of a mixed pair, so that both sides are computed as long
// double.
long double ldoubleOf(const TclObject& v, long double defaultValue) {
    long double result;
    if (TclObject::_GetLDoubleFromObj(nullptr, v.getTclObj(), &result) != TCL_OK) {
        return defaultValue;
    }
    return result;
}

// Signed overflow is undefined in C++, unsigned arithmetic wraps modulo 2^64: 9223372036854775807
// + 1 gives -9223372036854775808.
long long wrapAdd(long long a, long long b) {
    return (long long)((unsigned long long)a + (unsigned long long)b);
}
long long wrapSub(long long a, long long b) {
    return (long long)((unsigned long long)a - (unsigned long long)b);
}
// The low 64 bits of a product are the same for signed and unsigned factors, so negative operands
// come out right: -3 times 5 is -15.
long long wrapMul(long long a, long long b) {
    return (long long)((unsigned long long)a * (unsigned long long)b);
}

// The shape of plus, minus, times, maximum and minimum: `defaultValue` is
// used for an operand that cannot be read (it can only happen for values
// whose internal representation was changed behind the wrapper's back).
template <class IntegralOp, class FloatingOp>
TclObject arithmetic(const TclObject& a, const TclObject& b, bool strict, long long defaultValue,
                     IntegralOp integral, FloatingOp floating) {
    // The left operand is converted first, so if both are bad the strict error names the left one.
    // When not strict, the first non-number ends the operation with null.
    TclObject x = numericOperand(a, strict);
    if (x.isNull()) return x;
    TclObject y = numericOperand(b, strict);
    if (y.isNull()) return y;
    // One floating operand is enough: 1 and 2.5 are added as long doubles to 3.5, while 1 and 2
    // stay in 64-bit integers.
    if (isFloating(x) || isFloating(y)) {
        return TclObject(floating(ldoubleOf(x, defaultValue), ldoubleOf(y, defaultValue)));
    }
    return TclObject(integral(wideOf(x, defaultValue), wideOf(y, defaultValue)));
}

// There is no greater or greater-or-equal; the commands for these swap their operands and use Less
// and LessOrEqual.
enum class Comparison { Less, LessOrEqual, Equal, NotEqual };

// Used by compare as soon as one side is not a number, so any two values can be compared without
// an error.
bool compareTexts(const TclObject& a, const TclObject& b, Comparison how) {
    switch (how) {
        case Comparison::Less:
            return TclObject::compareValues(a.getTclObj(), b.getTclObj()) < 0;
        case Comparison::LessOrEqual:
            return TclObject::compareValues(a.getTclObj(), b.getTclObj()) <= 0;
        case Comparison::Equal:
            return TclObject::areValuesEqual(a.getTclObj(), b.getTclObj());
        case Comparison::NotEqual:
            return !TclObject::areValuesEqual(a.getTclObj(), b.getTclObj());
    }
    // Not reached for the four enumerators; it gives the function a return value on every path.
    return false;
}

// Used with long long and long double. With a NaN on either side the first three comparisons are
// false.
template <class T>
bool compareNumbers(T a, T b, Comparison how) {
    switch (how) {
        case Comparison::Less:
            return a < b;
        case Comparison::LessOrEqual:
            return a <= b;
        case Comparison::Equal:
            return a == b;
        case Comparison::NotEqual:
            return a != b;  // true for a NaN
    }
    return false;
}

// Numbers are compared by value whatever their spelling: "9" is less than "10", though as text it
// would sort after it, and "0x10" equals 16. Operands are converted without strict, so a
// non-number leads to a text comparison and not to an exception.
TclObject compare(const TclObject& a, const TclObject& b, Comparison how) {
    TclObject x = numericOperand(a, false);
    if (x.isNull()) return TclObject(compareTexts(a, b, how));
    TclObject y = numericOperand(b, false);
    if (y.isNull()) return TclObject(compareTexts(x, b, how));
    // An integral and a floating operand meet as long doubles, so 1 and 1.0 are equal.
    if (isFloating(x) || isFloating(y)) {
        return TclObject(compareNumbers(ldoubleOf(x, 0), ldoubleOf(y, 0), how));
    }
    return TclObject(compareNumbers(wideOf(x, 0), wideOf(y, 0), how));
}

// ---- Command helpers ----------------------------------------------------------

TclObject argument(const TclObject& arguments, int index) { return arguments.getElement(index); }

// The arguments list holds only the arguments, without the command name. Checking the count first
// guarantees that the later argument calls stay in range.
void requireCount(const TclObject& arguments, int count) {
    if (arguments.getElementCount() != count) throwWrongArgs();
}

// The left fold of `op` over the arguments, strict; `none` for no argument
// (null: the wrong-number error), the argument itself for one.
template <class Op>
TclObject fold(const TclObject& arguments, const TclObject& none, Op op) {
    int n = arguments.getElementCount();
    if (n == 0) {
        // A null none marks an operation without a neutral value, such as minimum, which needs at
        // least one argument.
        if (none.isNull()) throwWrongArgs();
        return none;
    }
    TclObject result = argument(arguments, 0);
    // The type can change on the way: for 1, 2 and 0.5 the first step gives the integer 3 and the
    // second the long double 3.5.
    for (int i = 1; i < n; ++i) result = op(result, argument(arguments, i));
    return result;
}

}  // namespace

// ---- Conversion ---------------------------------------------------------------------

TclObject TclObject::toNumeric(bool strict) const {
    if (isNumeric(obj)) return *this;
    const char* text = getString();
    // Without strict, an empty text is simply no number and gives null.
    if (*text == '\0') {
        if (strict) throwNotNumeric(text);
        return TclObject();
    }
    char* end = nullptr;
    // The strto* functions set errno on failure but never clear it, so it has to be reset before
    // each call whose errno is tested.
    errno = 0;
    // Base 0 accepts C prefixes: "0x10" is 16 and "010" is 8. For "08" the reading stops at the 8,
    // so the text falls through to strtod and becomes the double 8.
    long l = strtol(text, &end, 0);
    if (errno == 0 && consumedAll(text, end)) return TclObject(l);
    // Only a range error leads to the wider integer types; "1.5" stops at the point without one
    // and goes straight to strtod. The strtoll step matters where long has 32 bits.
    if (errno == ERANGE) {
        errno = 0;
        long long ll = strtoll(text, &end, 0);
        if (errno == 0 && consumedAll(text, end)) return TclObject(ll);
        // strtoull would read a negative text as its two's complement.
        if (errno == ERANGE && !startsNegative(text)) {
            errno = 0;
            // Reached for 2^63 up to 2^64-1, for example 18446744073709551615.
            unsigned long long u = strtoull(text, &end, 0);
            if (errno == 0 && consumedAll(text, end)) return TclObject(u);
        }
    }
    errno = 0;
    // Takes fractions and exponents, and also integers that fit none of the types above:
    // 18446744073709551616 becomes a double here, with a double's precision.
    double d = strtod(text, &end);
    if (consumedAll(text, end)) {
        if (errno == 0) return TclObject(d);
        if (errno == ERANGE) {
            errno = 0;
            // A text such as 1e400 exceeds a double but may fit a long double. On platforms where
            // long double is no wider it fails again, and the text counts as not numeric.
            long double ld = strtold(text, &end);
            if (errno == 0 && consumedAll(text, end)) return TclObject(ld);
        }
    }
    // Reached by text with trailing characters, by text of only blanks and by numbers beyond the
    // range of long double.
    if (strict) throwNotNumeric(text);
    return TclObject();
}

// ---- Arithmetic ---------------------------------------------------------------------

TclObject TclObject::plus(const TclObject& other, bool strict) const {
    return arithmetic(*this, other, strict, 0, wrapAdd,
                      [](long double a, long double b) { return a + b; });
}

TclObject TclObject::minus(const TclObject& other, bool strict) const {
    return arithmetic(*this, other, strict, 0, wrapSub,
                      [](long double a, long double b) { return a - b; });
}

TclObject TclObject::times(const TclObject& other, bool strict) const {
    // The fallback for an unreadable operand is 1 here, the neutral factor, where plus and minus
    // use 0.
    return arithmetic(*this, other, strict, 1, wrapMul,
                      [](long double a, long double b) { return a * b; });
}

TclObject TclObject::maximum(const TclObject& other, bool strict) const {
    // The winner takes the common type: the maximum of 3 and 2.5 is 3 as a long double.
    // Comparisons with a NaN are false, so then the second operand is returned, whichever of the
    // two is the NaN.
    return arithmetic(
        *this, other, strict, 0, [](long long a, long long b) { return a >= b ? a : b; },
        [](long double a, long double b) { return a >= b ? a : b; });
}

TclObject TclObject::minimum(const TclObject& other, bool strict) const {
    return arithmetic(
        *this, other, strict, 0, [](long long a, long long b) { return a <= b ? a : b; },
        [](long double a, long double b) { return a <= b ? a : b; });
}

// Does not go through arithmetic, because a zero divisor and a divisor of -1 need their own
// handling in the integral case.
TclObject TclObject::div(const TclObject& other, bool strict) const {
    TclObject x = numericOperand(*this, strict);
    if (x.isNull()) return x;
    TclObject y = numericOperand(other, strict);
    if (y.isNull()) return y;
    // The zero test below is for integers only; a floating division by zero follows the platform's
    // floating-point rules.
    if (isFloating(x) || isFloating(y)) return TclObject(ldoubleOf(x, 1) / ldoubleOf(y, 1));
    long long divisor = wideOf(y, 1);
    // An integer division by zero would be undefined. Strict mode throws, otherwise the dividend
    // is returned unchanged.
    if (divisor == 0) {
        if (strict) Exception::throwException("Division by zero.");
        return x;
    }
    long long dividend = wideOf(x, 1);
    // The one quotient that does not fit wraps like the other operations.
    if (divisor == -1) return TclObject(wrapSub(0, dividend));
    // C++ division truncates toward zero: -7 divided by 2 gives -3, whereas Tcl's own expr rounds
    // down to -4.
    return TclObject(dividend / divisor);
}

TclObject TclObject::abs(bool strict) const {
    TclObject x = numericOperand(*this, strict);
    if (x.isNull()) return x;
    if (isFloating(x)) {
        long double v = ldoubleOf(x, 0);
        // A NaN fails the test and is negated, which leaves it a NaN.
        return TclObject(v >= 0 ? v : -v);
    }
    long long v = wideOf(x, 0);
    // The most negative value stays itself.
    return TclObject(v < 0 ? wrapSub(0, v) : v);
}

TclObject TclObject::floor(bool strict) const {
    TclObject x = numericOperand(*this, strict);
    if (x.isNull()) return x;
    // An integral operand is returned with its type unchanged, so an "int" does not become a
    // "wideInt" here.
    if (!isFloating(x)) return x;
    return TclObject(_GetWideIntFromFloatingPointObj(x.getTclObj()));
}

// ---- Comparisons --------------------------------------------------------------------

TclObject TclObject::math_less(const TclObject& other) const {
    // Has no strict parameter, like the other comparisons: compare settles non-numbers by their
    // text.
    return compare(*this, other, Comparison::Less);
}

TclObject TclObject::math_less_or_equal(const TclObject& other) const {
    return compare(*this, other, Comparison::LessOrEqual);
}

TclObject TclObject::math_equal(const TclObject& other) const {
    return compare(*this, other, Comparison::Equal);
}

TclObject TclObject::math_not_equal(const TclObject& other) const {
    return compare(*this, other, Comparison::NotEqual);
}

// ---- The MATH_ commands ---------------------------------------------------------------

TclObject TclObject::plusCommand(const TclObject& arguments) {
    // No argument gives 0, the neutral value of a sum. The lambda passes strict as true, so a
    // non-number met while adding raises an error.
    return fold(arguments, TclObject(0),
                [](const TclObject& a, const TclObject& b) { return a.plus(b, true); });
}

TclObject TclObject::minusCommand(const TclObject& arguments) {
    int n = arguments.getElementCount();
    // One argument is negated by subtracting it from 0, which also checks that it is a number.
    if (n == 1) return TclObject(0).minus(argument(arguments, 0), true);
    if (n == 2) return argument(arguments, 0).minus(argument(arguments, 1), true);
    // throwWrongArgs is declared noreturn, so no return statement has to follow.
    throwWrongArgs();
}

TclObject TclObject::timesCommand(const TclObject& arguments) {
    // An empty product is 1.
    return fold(arguments, TclObject(1),
                [](const TclObject& a, const TclObject& b) { return a.times(b, true); });
}

TclObject TclObject::divCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    return argument(arguments, 0).div(argument(arguments, 1), true);
}

TclObject TclObject::minimumCommand(const TclObject& arguments) {
    // The null second argument makes fold reject a call without arguments, since there is no
    // smallest value of nothing.
    return fold(arguments, TclObject(),
                [](const TclObject& a, const TclObject& b) { return a.minimum(b, true); });
}

TclObject TclObject::maximumCommand(const TclObject& arguments) {
    return fold(arguments, TclObject(),
                [](const TclObject& a, const TclObject& b) { return a.maximum(b, true); });
}

TclObject TclObject::absCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    return argument(arguments, 0).abs(true);
}

TclObject TclObject::floorCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    return argument(arguments, 0).floor(true);
}

TclObject TclObject::equalCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    return argument(arguments, 0).math_equal(argument(arguments, 1));
}

TclObject TclObject::notEqualCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    return argument(arguments, 0).math_not_equal(argument(arguments, 1));
}

TclObject TclObject::lessCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    return argument(arguments, 0).math_less(argument(arguments, 1));
}

TclObject TclObject::greaterCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    // a > b is computed as b < a. Negating a <= b instead would wrongly give true when an operand
    // is a NaN.
    return argument(arguments, 1).math_less(argument(arguments, 0));
}

TclObject TclObject::lessOrEqualCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    return argument(arguments, 0).math_less_or_equal(argument(arguments, 1));
}

TclObject TclObject::greaterOrEqualCommand(const TclObject& arguments) {
    requireCount(arguments, 2);
    // Swapped for the same reason as in greaterCommand, so equal operands give true and a NaN
    // gives false.
    return argument(arguments, 1).math_less_or_equal(argument(arguments, 0));
}

TclObject TclObject::toDoubleCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    return TclObject(argument(arguments, 0).getDouble_ex());
}

TclObject TclObject::toLDoubleCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    return TclObject(argument(arguments, 0).getLDouble_ex());
}

TclObject TclObject::toLongLongCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    return TclObject(argument(arguments, 0).getLongLong_ex());
}

TclObject TclObject::isNumberCommand(const TclObject& arguments) {
    requireCount(arguments, 1);
    // Converting without strict turns a non-number into an answer instead of an exception.
    return TclObject(isNumeric(argument(arguments, 0).toNumeric(false).getTclObj()));
}

void TclObject::createStandardCommands() {
    struct Entry {
        const char* name;
        // Each function takes the argument list and must return CommandFunction's result type, so
        // the static command methods above can be listed directly.
        CommandFunction::result_type (*function)(const TclObject&);
    };
    // Registration order: each alias right after its first name.
    static const Entry kCommands[] = {
        {"MATH_PLUS", plusCommand},
        {"MATH_MINUS", minusCommand},
        {"MATH_TIMES", timesCommand},
        {"MATH_MUL", timesCommand},
        {"MATH_DIV", divCommand},
        {"MATH_MINIMUM", minimumCommand},
        {"MATH_MIN", minimumCommand},
        {"MATH_MAXIMUM", maximumCommand},
        {"MATH_MAX", maximumCommand},
        {"MATH_ABS", absCommand},
        {"MATH_FLOOR", floorCommand},
        {"MATH_EQUAL", equalCommand},
        {"MATH_EQ", equalCommand},
        {"MATH_NOT_EQUAL", notEqualCommand},
        {"MATH_NE", notEqualCommand},
        {"MATH_LESS", lessCommand},
        {"MATH_LT", lessCommand},
        {"MATH_GREATER", greaterCommand},
        {"MATH_GT", greaterCommand},
        {"MATH_LESS_OR_EQUAL", lessOrEqualCommand},
        {"MATH_LE", lessOrEqualCommand},
        {"MATH_GREATER_OR_EQUAL", greaterOrEqualCommand},
        {"MATH_GE", greaterOrEqualCommand},
        {"MATH_TO_DOUBLE", toDoubleCommand},
        {"MATH_DOUBLE", toDoubleCommand},
        {"MATH_TO_LDOUBLE", toLDoubleCommand},
        {"MATH_LDOUBLE", toLDoubleCommand},
        {"MATH_TO_INTEGRAL", toLongLongCommand},
        {"MATH_INTEGRAL", toLongLongCommand},
        {"MATH_TO_LONG_LONG", toLongLongCommand},
        {"MATH_LONG_LONG", toLongLongCommand},
        {"MATH_IS_NUMBER", isNumberCommand},
        {"MATH_IS_LDOUBLE", isNumberCommand},
    };
    // An alias is registered as a command of its own with the same function, so a further name
    // needs only another row in the table.
    for (const Entry& entry : kCommands) createCommand(entry.name, entry.function);
    TclObject("u").setValueToVariable("LETTER_MU");
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
