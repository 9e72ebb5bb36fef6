// Static helpers over C strings, the tokenizer and decimal printing.
#include "utl/StringUtilities.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// A part [begin, end) of a text.
struct Span {
    // Borrowed pointers into the caller's text, which must outlive the span. The part has no NUL
    // of its own, so it is passed on with its length.
    const char* begin;
    const char* end;
    unsigned length() const { return unsigned(end - begin); }
};

// The cast is needed because isspace is undefined for negative values, which bytes from 0x80 up
// have where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Narrows the span from the left, then from the right. Both loops stop when the ends meet, so a
// text made up wholly of dropped characters gives an empty span, as null does.
template <class Pred>
Span trimSpan(const char* s, bool left, bool right, Pred drop) {
    if (s == nullptr) return Span{"", ""};
    const char* b = s;
    const char* e = s + std::strlen(s);
    if (left)
        while (b < e && drop(*b)) ++b;
    if (right)
        while (e > b && drop(e[-1])) --e;
    return Span{b, e};
}

Span trimChar(const char* s, char c, bool left, bool right) {
    if (c == '\0') return trimSpan(s, false, false, [](char) { return false; });
    return trimSpan(s, left, right, [c](char x) { return x == c; });
}

Span trimSpaces(const char* s, bool left, bool right) { return trimSpan(s, left, right, isSpace); }

OutputStream& writeSpan(const Span& span, OutputStream& out) {
    out.writeBuffer(span.begin, span.length());
    return out;
}

String toString(const Span& span) { return String(span.begin, span.length()); }

String mapChars(const char* s, int (*f)(int)) {
    if (s == nullptr) return String();
    std::string copy(s);
    for (char& c : copy) c = char(f(static_cast<unsigned char>(c)));
    return String(copy.c_str());
}

// Binary digits of `value`: exactly `width` of them, or the fewest for 0.
void writeBinary(unsigned long long value, int width, char* out) {
    // For 5, width 4 gives "0101", width 2 gives "01" with the upper bit dropped, and width 0
    // gives "101". `out` needs one byte more than the digits.
    int n = width;
    if (n <= 0) {
        n = 1;
        while (n < 64 && (value >> n) != 0) ++n;
    }
    for (int i = 0; i < n; ++i) out[i] = ((value >> (n - 1 - i)) & 1) ? '1' : '0';
    out[n] = '\0';
}

// The index number of smart_strcmp: an optional "end", then one optional
// "-", then decimal digits; anything else reads as 0. Saturates.
long long readIndex(const char* s) {
    // A "-" is passed over only after "end": "end-3" reads as 3, while "end" and "-3" read as 0.
    if (std::strncmp(s, "end", 3) == 0) {
        s += 3;
        if (*s == '-') ++s;
    }
    long long n = 0;
    while (*s >= '0' && *s <= '9') {
        // Once n reaches LLONG_MAX / 10, further digits are dropped, so n cannot overflow. It is
        // never negative either, which lets smart_strcmp subtract two results without overflow.
        if (n < LLONG_MAX / 10) n = n * 10 + (*s - '0');
        ++s;
    }
    return n;
}

}  // namespace
}  // namespace impl

CStringIterator::~CStringIterator() {}

// ---- Comparisons ------------------------------------------------------------

bool StringUtilities::equal(const char* a, const char* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return std::strcmp(a, b) == 0;
}

bool StringUtilities::equalNotSensitive(const char* a, const char* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return strcasecmp(a, b) == 0;
}

bool StringUtilities::langEqual(const char* a, const char* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return std::strcmp(a, b) == 0 || strcasecmp(a, b) == 0;
}

// Null sorts before any text, the empty one included.
int StringUtilities::safe_strcmp(const char* a, const char* b) {
    if (a == b) return 0;
    if (a == nullptr) return -1;
    if (b == nullptr) return 1;
    return std::strcmp(a, b);
}

// The null tests come before the count: even with n 0, a null and a text differ.
int StringUtilities::safe_strncmp(const char* a, const char* b, unsigned n) {
    if (a == b) return 0;
    if (a == nullptr) return -1;
    if (b == nullptr) return 1;
    return std::strncmp(a, b, n);
}

// An empty prefix matches any non-null text. strncmp stops at the NUL of `s`, so a prefix longer
// than `s` causes no overrun.
bool StringUtilities::startsWith(const char* s, const char* prefix) {
    if (prefix == nullptr) return false;
    if (s == prefix) return true;
    if (s == nullptr) return false;
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool StringUtilities::endsWith(const char* s, const char* suffix) {
    if (s == nullptr || suffix == nullptr) return false;
    size_t n = std::strlen(s);
    size_t m = std::strlen(suffix);
    if (m > n) return false;
    return std::memcmp(s + n - m, suffix, m) == 0;
}

bool StringUtilities::containsChar(const char* s, char c) {
    // strchr would find the terminator if asked for NUL, hence the separate test.
    if (s == nullptr || c == '\0') return false;
    return std::strchr(s, c) != nullptr;
}

bool StringUtilities::containsSubString(const char* s, const char* pattern) {
    if (s == nullptr || pattern == nullptr) return false;
    return std::strstr(s, pattern) != nullptr;
}

bool StringUtilities::VALUE_ONE(const char* s) {
    return s != nullptr && s[0] == '1' && s[1] == '\0';
}

// Orders indexed names by number: "bus[2]" comes before "bus[10]" because 2 - 10 is -8, where
// strcmp would put it after. Names are compared first. When `a` has no index, or `b` has none
// under the same name, the whole texts are compared instead. Only the first index counts; what
// follows it does not affect the result.
int StringUtilities::smart_strcmp(const char* a, const char* b) {
    StringTokenizer ta(a, "[]");
    const char* nameA = ta.nextToken();
    const char* indexA = nameA == nullptr ? nullptr : ta.nextToken();
    if (indexA == nullptr) return safe_strcmp(a, b);

    StringTokenizer tb(b, "[]");
    const char* nameB = tb.nextToken();
    // `b` is null, empty or made of brackets only, so `a` sorts after it.
    if (nameB == nullptr) return 1;
    int byName = std::strcmp(nameA, nameB);
    if (byName != 0) return byName;
    const char* indexB = tb.nextToken();
    if (indexB == nullptr) return safe_strcmp(a, b);

    long long diff = impl::readIndex(indexA) - impl::readIndex(indexB);
    // Clamped because a plain cast could flip the sign: a difference of 3000000000 does not fit an
    // int and becomes INT_MAX.
    if (diff > INT_MAX) return INT_MAX;
    if (diff < INT_MIN) return INT_MIN;
    return int(diff);
}

// ---- Trimming -------------------------------------------------------------

OutputStream& StringUtilities::trimleft(const char* s, char c, OutputStream& out) {
    return impl::writeSpan(impl::trimChar(s, c, true, false), out);
}
String StringUtilities::trimleft(const char* s, char c) {
    return impl::toString(impl::trimChar(s, c, true, false));
}
OutputStream& StringUtilities::trimright(const char* s, char c, OutputStream& out) {
    return impl::writeSpan(impl::trimChar(s, c, false, true), out);
}
String StringUtilities::trimright(const char* s, char c) {
    return impl::toString(impl::trimChar(s, c, false, true));
}
OutputStream& StringUtilities::trim(const char* s, char c, OutputStream& out) {
    return impl::writeSpan(impl::trimChar(s, c, true, true), out);
}
String StringUtilities::trim(const char* s, char c) {
    return impl::toString(impl::trimChar(s, c, true, true));
}
OutputStream& StringUtilities::trim_left_spaces(const char* s, OutputStream& out) {
    return impl::writeSpan(impl::trimSpaces(s, true, false), out);
}
String StringUtilities::trim_left_spaces(const char* s) {
    return impl::toString(impl::trimSpaces(s, true, false));
}
OutputStream& StringUtilities::trim_right_spaces(const char* s, OutputStream& out) {
    return impl::writeSpan(impl::trimSpaces(s, false, true), out);
}
String StringUtilities::trim_right_spaces(const char* s) {
    return impl::toString(impl::trimSpaces(s, false, true));
}
OutputStream& StringUtilities::trim_spaces(const char* s, OutputStream& out) {
    return impl::writeSpan(impl::trimSpaces(s, true, true), out);
}
// Drops whatever isspace accepts, so tabs and newlines go too. Inner ones stay: " a b " gives "a
// b".
String StringUtilities::trim_spaces(const char* s) {
    return impl::toString(impl::trimSpaces(s, true, true));
}

OutputStream& StringUtilities::reverse(const char* s, OutputStream& out) {
    if (s != nullptr) out.write_reversed(s, unsigned(std::strlen(s)));
    return out;
}

String StringUtilities::reverse(const char* s) {
    if (s == nullptr) return String("");
    std::string copy(s);
    std::string reversed(copy.rbegin(), copy.rend());
    return String(reversed.c_str());
}

// ---- Case and replacement -----------------------------------------------

String StringUtilities::toLower(const char* s) { return impl::mapChars(s, std::tolower); }

String StringUtilities::toUpper(const char* s) { return impl::mapChars(s, std::toupper); }

String StringUtilities::replaceChar(const char* s, char from, char to) {
    if (s == nullptr) return String();
    std::string copy(s);
    if (from != to)
        for (char& c : copy)
            if (c == from) c = to;
    // A `to` of NUL ends the text there.
    return String(copy.c_str());
}

// ---- Path pieces ------------------------------------------------------------

String StringUtilities::dirname(const char* s, char sep) {
    if (s == nullptr) return String();
    // strrchr would return the terminator for a NUL separator, so that case is settled first, with
    // the whole text as the result.
    if (sep == '\0') return String(s);
    const char* last = std::strrchr(s, sep);
    // No separator, or just a leading one, gives the separator itself: "a" and "/a" both give "/".
    // The length is passed because `sep` has no NUL after it.
    if (last == nullptr || last == s) return String(&sep, 1);
    return String(s, unsigned(last - s));
}

String StringUtilities::dirname_or_empty(const char* s, char sep) {
    if (s == nullptr) return String();
    if (sep == '\0') return String(s);
    const char* last = std::strrchr(s, sep);
    // Differs from dirname in the edge cases: "a" gives a default String and "/a" a text of length
    // 0. dirname_or_self gives "a" for the first.
    if (last == nullptr) return String();
    return String(s, unsigned(last - s));
}

String StringUtilities::dirname_or_self(const char* s, char sep) {
    if (s == nullptr) return String();
    if (sep == '\0') return String(s);
    const char* last = std::strrchr(s, sep);
    if (last == nullptr) return String(s);
    return String(s, unsigned(last - s));
}

String StringUtilities::basename(const char* s, char sep) {
    // With a NUL separator, last + 1 would point past the terminator.
    if (s == nullptr || sep == '\0') return String();
    const char* last = std::strrchr(s, sep);
    return String(last == nullptr ? s : last + 1);
}

// ---- Joining and splitting --------------------------------------------------

OutputStream& StringUtilities::join(CStringIterator& elements, const char* separator,
                                    OutputStream& out) {
    const char* element = nullptr;
    // The separator follows each element, the last included: "a" and "b" with "," give "a,b,".
    while (elements.next(element)) {
        out << element;
        out << separator;
    }
    return out;
}

String StringUtilities::join(CStringIterator& elements, const char* separator) {
    StringBuffer buffer;
    join(elements, separator, buffer);
    return buffer;
}

void StringUtilities::split(const char* s, const char* delimiters, bool keepEmpty,
                            OutIterator<String>& out) {
    if (s == nullptr || *s == '\0') return;
    if (delimiters == nullptr || *delimiters == '\0') {
        out.push(String(s));
        return;
    }
    // With ",", the text "a,,b" gives "a" and "b", plus an empty token between them when keepEmpty
    // is set. "a," gives just "a" either way, since nextToken ends at the terminator.
    StringTokenizer tokenizer(s, delimiters);
    tokenizer.setSkipEmpty(!keepEmpty);
    while (const char* token = tokenizer.nextToken()) out.push(String(token));
}

// ---- Numbers to text ------------------------------------------------------

String StringUtilities::PrepareFormatBuf(int width, int radix, bool isUnsigned, bool isLongLong) {
    // The precision is the width in bits divided by the bits per digit, rounded up, and acts as a
    // minimum: width 8 gives "%.3o" or "0x%.2x", so 15 prints as "017" or "0x0f". Decimal ignores
    // the width. The "ll" must match the argument type that numberToString passes to snprintf.
    StringBuffer format;
    const char* ll = isLongLong ? "ll" : "";
    if (radix == 8) {
        format << "%";
        if (width >= 1) format << "." << (width + 2) / 3;
        format << ll << "o";
    } else if (radix == 16) {
        format << "0x%";
        if (width >= 1) format << "." << (width + 3) / 4;
        format << ll << "x";
    } else {
        format << "%" << ll << (isUnsigned ? "u" : "d");
    }
    return format;
}

char* StringUtilities::numberToString(unsigned int value, int width, int radix, char* buffer,
                                      bool isUnsigned) {
    // Width 0 stands for the fewest digits, both in writeBinary and in PrepareFormatBuf.
    if (width < 1 || width > 32) width = 0;
    if (radix == 2) {
        impl::writeBinary(value, width, buffer);
        return buffer;
    }
    String format = PrepareFormatBuf(width, radix, isUnsigned, false);
    std::snprintf(buffer, NUMBER_BUFFER_SIZE, format.c_str(), value);
    return buffer;
}

char* StringUtilities::numberToString(long long value, int width, int radix, char* buffer,
                                      bool isUnsigned) {
    unsigned long long bits = static_cast<unsigned long long>(value);
    unsigned high = unsigned(bits >> 32);
    unsigned low = unsigned(bits);
    // A value that fits 32 bits takes the shorter path, except in decimal, where 4294967295 in the
    // signed 32-bit form would come out as -1.
    if (high == 0 && radix != 10) return numberToString(low, width, radix, buffer, isUnsigned);
    if (width < 1 || width > 64) width = 0;
    if (radix == 2) {
        // Width 40 leaves 8 digits for the upper half; 32 or less leaves 0, which prints its
        // fewest digits.
        int highWidth = width - 32;
        if (highWidth < 1 || highWidth > 32) highWidth = 0;
        impl::writeBinary(high, highWidth, buffer);
        // The lower half takes all 32 digits so that its leading zeros survive: 4294967301 with
        // width 0 is "1", 29 zeros and "101".
        impl::writeBinary(low, 32, buffer + std::strlen(buffer));
        return buffer;
    }
    String format = PrepareFormatBuf(width, radix, isUnsigned, true);
    std::snprintf(buffer, NUMBER_BUFFER_SIZE, format.c_str(), value);
    return buffer;
}

namespace impl {
namespace {
void forceDecimalPoint(char* buffer, unsigned bufferSize) {
    size_t n = std::strlen(buffer);
    // The ".0" and its NUL take three bytes, the first over the old NUL, so "5" needs a buffer of
    // 4. With less room the text stays as it is.
    if (std::strchr(buffer, '.') == nullptr && n + 3 <= bufferSize)
        std::memcpy(buffer + n, ".0", 3);
}
}  // namespace
}  // namespace impl

char* StringUtilities::numberToString(double x, char* buffer, int precision, bool forcePoint,
                                      unsigned bufferSize) {
    if (bufferSize == 0) return buffer;
    int n = std::snprintf(buffer, bufferSize, "%.*g", precision, x);
    // snprintf returns the length it wanted, so n at or above bufferSize means the text was cut.
    // Cut text and a failed print (negative n) are left alone.
    if (forcePoint && n >= 0 && unsigned(n) < bufferSize)
        impl::forceDecimalPoint(buffer, bufferSize);
    return buffer;
}

char* StringUtilities::numberToString(long double x, char* buffer, int precision, bool forcePoint,
                                      unsigned bufferSize) {
    if (bufferSize == 0) return buffer;
    int n = std::snprintf(buffer, bufferSize, "%.*Lg", precision, x);
    if (forcePoint && n >= 0 && unsigned(n) < bufferSize)
        impl::forceDecimalPoint(buffer, bufferSize);
    return buffer;
}

// ---- StringTokenizer --------------------------------------------------------

StringTokenizer::StringTokenizer(const char* s, const char* delims)
    : text(nullptr), cursor(nullptr), delimiters(delims == nullptr ? "" : delims), skipEmpty(true) {
    // Works on a private copy because nextToken writes NULs into the text. A null text leaves
    // cursor null, which makes nextToken return null at once.
    if (s != nullptr) {
        size_t n = std::strlen(s) + 1;
        text = static_cast<char*>(std::malloc(n));
        if (text == nullptr) throw std::bad_alloc();
        std::memcpy(text, s, n);
        cursor = text;
    }
}

StringTokenizer::~StringTokenizer() { std::free(text); }

bool StringTokenizer::isDelimiter(char c) const {
    // strchr also matches the terminator, so without the NUL test the scans would run past the end
    // of the text.
    return c != '\0' && std::strchr(delimiters.c_str(), c) != nullptr;
}

char* StringTokenizer::skipDelimiters() {
    if (cursor == nullptr) return nullptr;
    while (isDelimiter(*cursor)) ++cursor;
    return cursor;
}

// Cuts a token out of the copy by overwriting the delimiter after it with NUL. The returned
// pointer leads into the copy, so it is valid only while the tokenizer lives.
char* StringTokenizer::nextToken() {
    if (cursor == nullptr) return nullptr;
    if (skipEmpty) skipDelimiters();
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    char* end = token;
    while (*end != '\0' && !isDelimiter(*end)) ++end;
    if (*end != '\0') {
        *end = '\0';
        cursor = end + 1;
    } else {
        cursor = end;
    }
    return token;
}

String StringTokenizer::getLastToken(const char* s, const char* delimiters) {
    StringTokenizer tokenizer(s, delimiters);
    const char* last = nullptr;
    while (const char* token = tokenizer.nextToken()) last = token;
    return String(last);
}

String StringTokenizer::getExtension(const char* s, const char* delimiters) {
    StringTokenizer tokenizer(s, delimiters);
    const char* last = nullptr;
    unsigned count = 0;
    while (const char* token = tokenizer.nextToken()) {
        last = token;
        ++count;
    }
    // A single token is no extension: with ".", "a.b.c" gives "c", while "abc" and ".abc" give a
    // default String because a leading delimiter is skipped.
    return count >= 2 ? String(last) : String();
}

// ---- DecimalRepresentation ------------------------------------------------

void ComplementTwo(char* digits) {
    if (digits == nullptr) return;
    // Negates in place: digits above the lowest 1 are flipped, that 1 and the zeros after it stay.
    // "0110" (6) becomes "1010"; "1000" stays, being its own negation in four bits.
    char* lowestOne = std::strrchr(digits, '1');
    if (lowestOne == nullptr) return;
    for (char* p = digits; p < lowestOne; ++p) *p = *p == '1' ? '0' : '1';
}

DecimalRepresentation::DecimalRepresentation(const char* digits, bool reversed, bool isSigned)
    : negative(false) {
    if (digits == nullptr) return;
    std::string work(digits);
    for (char c : work)
        if (c != '0' && c != '1') return;
    // Must come before the sign test, which takes work[0] as the highest digit.
    if (reversed) work.assign(work.rbegin(), work.rend());
    if (isSigned && !work.empty() && work[0] == '1') {
        negative = true;
        // Signed "1011" becomes "0101", a magnitude of 5, and prints as "-5".
        ComplementTwo(&work[0]);
    }
    size_t firstOne = work.find('1');
    // Leading zeros go, so a value of zero leaves an empty text, which getDecimalValue prints as
    // "0".
    binaryDigits = String(firstOne == std::string::npos ? "" : work.c_str() + firstOne);
}

String DecimalRepresentation::getDecimalValue() const {
    if (binaryDigits.isNull()) return String("*");
    const char* digits = binaryDigits.c_str();
    size_t n = std::strlen(digits);
    if (n == 0) return String("0");

    // 32-digit chunks from the left; the first holds n mod 32 (or 32).
    std::vector<uint32_t> chunks;
    // 40 digits split into 8 and 32. A remainder of 0 is replaced by 32, since with `first` 0 the
    // loop would never leave position 0.
    size_t first = n % 32 == 0 ? 32 : n % 32;
    for (size_t pos = 0; pos < n; pos = pos == 0 ? first : pos + 32) {
        size_t len = pos == 0 ? first : 32;
        uint32_t chunk = 0;
        for (size_t i = 0; i < len; ++i) chunk = (chunk << 1) | uint32_t(digits[pos + i] - '0');
        chunks.push_back(chunk);
    }

    std::string decimal;  // least significant digit first
    size_t top = 0;       // chunks before `top` are zero
    // Long division by 10 in base 2^32; each pass yields one decimal digit. For 4294967296 the
    // chunks are 1 and 0: the first leaves remainder 1, the second then gives 429496729 and
    // remainder 6, so '6' is stored first.
    while (top < chunks.size()) {
        uint64_t remainder = 0;
        for (size_t i = top; i < chunks.size(); ++i) {
            uint64_t current = (remainder << 32) | chunks[i];
            // The remainder carried in is at most 9, so the quotient fits in 32 bits.
            chunks[i] = uint32_t(current / 10);
            remainder = current % 10;
        }
        decimal.push_back(char('0' + remainder));
        while (top < chunks.size() && chunks[top] == 0) ++top;
    }
    // Added last because the reversal below puts it first.
    if (negative) decimal.push_back('-');
    return String(std::string(decimal.rbegin(), decimal.rend()).c_str());
}

OutputStream& operator<<(OutputStream& out, const CaseInsensitiveString& s) {
    return out << s.getString();
}

}  // namespace _jyx_telva_utl
