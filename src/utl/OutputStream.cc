// Output streams, number formats and the adaptor streams.
#include "utl/OutputStream.h"

#include <atomic>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// The statics are built before every default-priority static object, so
// other start-up code may already print with them.
const IntFormat IntFormat::decimal
    __attribute__((init_priority(150))){'d', 'u', "", 0, IntFormat::NoFlags};
// The prefix is literal text put before the conversion, so it appears for zero too: 255 prints as
// 0xFF and 0 as 0x0.
const IntFormat IntFormat::Hex
    __attribute__((init_priority(150))){'X', 'X', "0x", 0, IntFormat::NoFlags};
const IntFormat IntFormat::hex
    __attribute__((init_priority(150))){'x', 'x', "0x", 0, IntFormat::NoFlags};
const IntFormat IntFormat::octal
    __attribute__((init_priority(150))){'o', 'o', "0", 0, IntFormat::NoFlags};
// The letter b is a marker for printInteger, which then makes the digits itself and consults
// neither prefix nor field width.
const IntFormat IntFormat::binary
    __attribute__((init_priority(150))){'b', 'b', "", 0, IntFormat::NoFlags};

namespace impl {
namespace {

// Indentation deeper than this is cut.
constexpr unsigned kMaxIndent = 151;
const char kSpaces[kMaxIndent + 1] =
    "                                                  "
    "                                                  "
    "                                                   ";
static_assert(sizeof(kSpaces) == kMaxIndent + 1, "one run of 151 spaces");

// Room for a format built from a prefix, an infix and a conversion, and for a
// formatted number; longer ones go to the heap.
constexpr size_t kStackFormat = 128;
constexpr size_t kStackText = 256;

// strchr also finds the terminating NUL of its string, so a NUL character has to be ruled out
// first.
inline bool isIntConversion(char c) { return c != '\0' && std::strchr("diouxX", c) != nullptr; }
inline bool isFloatConversion(char c) { return c != '\0' && std::strchr("eEfFgGaA", c) != nullptr; }

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- IntFormat

IntFormat::IntFormat(char formatChar, char unsignedFormatChar, const String& prefix,
                     unsigned fieldWidth, Flags flags)
    : formatChar(formatChar),
      unsignedFormatChar(unsignedFormatChar),
      prefix(prefix),
      fieldWidth(fieldWidth),
      flags(flags) {}

String IntFormat::getFormatInfix() const {
    char text[16];
    char* p = text;
    if (flags & RightAdjusted) *p++ = '-';
    if (flags & ZeroPadded) *p++ = '0';
    // A width of 0 is left out, because printf would read a 0 digit here as the zero-padding flag.
    // The bound keeps two bytes back for the flags already written.
    if (fieldWidth != 0) p += std::snprintf(p, sizeof text - 2, "%u", fieldWidth);
    return String(text, unsigned(p - text));
}

IntFormat IntFormat::getIntFormatByRadix(char radix) {
    switch (radix) {
        case 'B':
        case 'b':
            return binary;
        case 'D':
        case 'd':
            return decimal;
        case 'H':
        case 'X':
            return Hex;
        case 'O':
        case 'o':
            return octal;
        // Only hexadecimal distinguishes case: H and X give capital digits, while h, x and every
        // unlisted letter end up here.
        default:
            return hex;
    }
}

// ---------------------------------------------------------------- OutputStream

void OutputStream::flush() {}

OutputStream::~OutputStream() {}

// These defaults give plain decimal integers and %g floating values. FormattedOutputStream answers
// the same questions from the formats it was given.
String OutputStream::getIntFormatPrefix() const { return IntFormat::decimal.prefix; }
String OutputStream::getIntFormatInfix() const { return IntFormat::decimal.getFormatInfix(); }
char OutputStream::getIntFormatChar() const { return 'd'; }
char OutputStream::getUnsignedIntFormatChar() const { return 'u'; }
unsigned OutputStream::getIntFormatFieldWidth() const { return 0; }
bool OutputStream::isIntFormatRightAdjusted() const { return false; }
bool OutputStream::isIntFormatZeroPadded() const { return false; }
char OutputStream::getFloatFormatChar() const { return 'g'; }
bool OutputStream::isBinaryIntFormat() const { return false; }

// Splits the data into lines so that each line's first byte is preceded by the indentation. The
// result counts accepted bytes of the caller's data, not the indentation. With indent 2, "a\nb"
// goes out as two spaces, "a\n", two spaces, "b", and the result is 3.
unsigned OutputStream::doWrite(const void* p, unsigned len) {
    if (p == nullptr || len == 0) return 0;
    const char* data = static_cast<const char*>(p);
    unsigned total = 0;
    for (;;) {
        if (atLineStart) {
            // Cleared at once, so a line written in several calls is indented only before its
            // first piece.
            atLineStart = false;
            if (indent != 0) write_indentation();
        }
        // Without indentation the data needs no splitting. The last byte alone tells whether the
        // next call starts a line, which matters if indentation is set later.
        if (indent == 0) {
            atLineStart = data[len - 1] == '\n';
            return total + write(data, len);
        }
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', len));
        if (newline == nullptr) return total + write(data, len);
        unsigned piece = unsigned(newline - data) + 1;
        unsigned accepted = write(data, piece);
        total += accepted;
        // The newline is the last byte of the piece, so after a short write it has not gone out
        // and atLineStart stays false.
        if (accepted < piece) return total;
        // The next line's indentation waits for its first byte.
        atLineStart = true;
        // Data ending in a newline must stop here. Another round would write indentation for a
        // line that has no text yet.
        if (piece == len) return total;
        data += piece;
        len -= piece;
    }
}

// Null counts as a failure even with length 0, while an empty buffer succeeds. doWrite returns 0
// for both, so they are told apart before the call.
bool OutputStream::writeBuffer(const void* p, unsigned len) {
    if (p == nullptr) return false;
    if (len == 0) return true;
    return doWrite(p, len) == len;
}

bool OutputStream::writeChar(char c) { return doWrite(&c, 1) == 1; }

// The raw writers send the value's bytes in the machine's own order. False can also mean that some
// of the bytes went out.
bool OutputStream::writeRawINT32(int32_t v) { return doWrite(&v, 4) == 4; }
bool OutputStream::writeRawUINT32(uint32_t v) { return doWrite(&v, 4) == 4; }
bool OutputStream::writeRawINT64(int64_t v) { return doWrite(&v, 8) == 8; }
bool OutputStream::writeRawUINT64(uint64_t v) { return doWrite(&v, 8) == 8; }

bool OutputStream::writeRawLONG(long v) {
    // The written form is four bytes whatever the width of long, so a value that does not fit is
    // refused before any byte goes out.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    return writeRawINT32(int32_t(v));
}

bool OutputStream::writeRawULONG(unsigned long v) {
    if (v > UINT32_MAX) return false;
    return writeRawUINT32(uint32_t(v));
}

bool OutputStream::writeRawSIZE_T(size_t v) {
    // Where size_t has 64 bits, 4294967295 is the last value accepted; 4294967296 gives false and
    // writes nothing.
    if (v > UINT32_MAX) return false;
    return writeRawUINT32(uint32_t(v));
}

bool OutputStream::writeRawSSIZE_T(ssize_t v) {
    if (v < INT32_MIN || v > INT32_MAX) return false;
    return writeRawINT32(int32_t(v));
}

namespace impl {
namespace {
[[noreturn]] void writeFailed() { Exception::throwException("Write failed"); }
}  // namespace
}  // namespace impl

// Follows the rules of writeBuffer, with an exception in place of false. Bytes accepted before the
// failure are not taken back.
void OutputStream::checkedWriteBuffer(const void* p, unsigned len) {
    if (p == nullptr) impl::writeFailed();
    if (len == 0) return;
    if (doWrite(p, len) != len) impl::writeFailed();
}

void OutputStream::checkedWriteChar(char c) {
    if (!writeChar(c)) impl::writeFailed();
}
void OutputStream::checkedWriteRawINT32(int32_t v) {
    if (!writeRawINT32(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawUINT32(uint32_t v) {
    if (!writeRawUINT32(v)) impl::writeFailed();
}
// A value outside the 32-bit range throws the same exception as a refused write.
void OutputStream::checkedWriteRawLONG(long v) {
    if (!writeRawLONG(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawULONG(unsigned long v) {
    if (!writeRawULONG(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawSIZE_T(size_t v) {
    if (!writeRawSIZE_T(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawSSIZE_T(ssize_t v) {
    if (!writeRawSSIZE_T(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawINT64(int64_t v) {
    if (!writeRawINT64(v)) impl::writeFailed();
}
void OutputStream::checkedWriteRawUINT64(uint64_t v) {
    if (!writeRawUINT64(v)) impl::writeFailed();
}

// Calls write directly, so no indentation is added and atLineStart does not change. One call gives
// at most 151 spaces, so a larger n needs further calls.
unsigned OutputStream::write_spaces(unsigned n) {
    if (n == 0) return 0;
    return write(impl::kSpaces, n < impl::kMaxIndent ? n : impl::kMaxIndent);
}

bool OutputStream::write_indentation() {
    if (indent == 0) return true;
    // Success is measured against the capped number: an indent of 200 writes 151 spaces and still
    // returns true.
    unsigned n = indent < impl::kMaxIndent ? indent : impl::kMaxIndent;
    return write(impl::kSpaces, n) == n;
}

unsigned OutputStream::write_reversed(const void* p, unsigned len) {
    const char* data = static_cast<const char*>(p);
    unsigned result = 0;
    // The counter stays one above the index of the byte written, so the unsigned loop can end at 0
    // without wrapping.
    for (unsigned i = len; i > 0; --i) result = doWrite(data + i - 1, 1);
    return result;
}

OutputStream& OutputStream::operator<<(const char* s) {
    // Null and empty text print nothing. The insertion operators return the stream, so a caller
    // that must know about a short write needs the write functions instead.
    if (s != nullptr && s[0] != '\0') doWrite(s, unsigned(std::strlen(s)));
    return *this;
}

OutputStream& OutputStream::operator<<(const String& s) { return *this << s.c_str(); }

OutputStream& OutputStream::operator<<(const StringBuffer& buffer) {
    return *this << buffer.makeString();
}

OutputStream& OutputStream::operator<<(char c) {
    doWrite(&c, 1);
    return *this;
}
// Both explicit char types print as characters; printCharAsNumber prints their numeric value.
OutputStream& OutputStream::operator<<(signed char c) { return *this << char(c); }
OutputStream& OutputStream::operator<<(unsigned char c) { return *this << char(c); }

// Turns the stream's integer settings into a printf format and hands it to printf, which ends in
// doWrite. With the Hex format a long of 255 uses "0x%lX" and prints 0xFF.
template <class T>
OutputStream& OutputStream::printInteger(T v, const char* lengthModifier) {
    using Unsigned = typename std::make_unsigned<T>::type;
    constexpr bool isSigned = std::is_signed<T>::value;

    if (isBinaryIntFormat()) {
        // The bit pattern of the value in its own width, fewest digits.
        unsigned long long bits = static_cast<Unsigned>(v);
        // Sixty-four digits suffice for the widest type. They are filled in from the end, lowest
        // bit first, so 5 becomes "101"; testing after the first digit makes 0 print as "0".
        char digits[64];
        unsigned n = 0;
        do {
            digits[sizeof digits - ++n] = char('0' + (bits & 1));
            bits >>= 1;
        } while (bits != 0);
        doWrite(digits + sizeof digits - n, n);
        return *this;
    }

    String prefix = getIntFormatPrefix();
    String infix = getIntFormatInfix();
    char conversion = isSigned ? getIntFormatChar() : getUnsignedIntFormatChar();
    if (!impl::isIntConversion(conversion)) {
        assert(false && "integer format with a conversion printf cannot apply to integers");
        // With assertions disabled, an unsuitable letter falls back to decimal, so printf never
        // receives a conversion that mismatches its argument.
        conversion = isSigned ? 'd' : 'u';
    }

    // prefix (each "%" doubled so it prints as itself), "%", infix, length
    // modifier, conversion.
    size_t need = 2 * prefix.length() + infix.length() + std::strlen(lengthModifier) + 3;
    char stackFormat[impl::kStackFormat];
    // The size allows for every prefix character being doubled, plus the percent sign, the
    // conversion and the NUL. Prefix "0x", no infix and "l" need 4 + 0 + 1 + 3 = 8 bytes.
    char* format = need <= sizeof stackFormat ? stackFormat : static_cast<char*>(std::malloc(need));
    // If the heap has no room, the number is left out and nothing is thrown.
    if (format == nullptr) return *this;
    char* p = format;
    for (const char* s = prefix.c_str(); s != nullptr && *s != '\0'; ++s) {
        *p++ = *s;
        if (*s == '%') *p++ = '%';
    }
    *p++ = '%';
    for (const char* s = infix.c_str(); s != nullptr && *s != '\0'; ++s) *p++ = *s;
    for (const char* s = lengthModifier; *s != '\0'; ++s) *p++ = *s;
    *p++ = conversion;
    *p = '\0';

    // Types narrower than int arrive here promoted, and the length modifier makes printf narrow
    // them again. A signed char of -1 thus prints FF in hexadecimal, not FFFFFFFF.
    printf(format, v);
    if (format != stackFormat) std::free(format);
    return *this;
}

OutputStream& OutputStream::operator<<(short v) { return printInteger(v, "h"); }
OutputStream& OutputStream::operator<<(unsigned short v) { return printInteger(v, "h"); }
OutputStream& OutputStream::operator<<(int v) { return printInteger(v, ""); }
OutputStream& OutputStream::operator<<(unsigned int v) { return printInteger(v, ""); }
OutputStream& OutputStream::operator<<(long v) { return printInteger(v, "l"); }
OutputStream& OutputStream::operator<<(unsigned long v) { return printInteger(v, "l"); }
OutputStream& OutputStream::operator<<(long long v) { return printInteger(v, "ll"); }
OutputStream& OutputStream::operator<<(unsigned long long v) { return printInteger(v, "ll"); }
OutputStream& OutputStream::printCharAsNumber(signed char v) { return printInteger(v, "hh"); }
OutputStream& OutputStream::printCharAsNumber(unsigned char v) { return printInteger(v, "hh"); }

namespace impl {
namespace {
char floatConversion(const OutputStream& out) {
    char c = out.getFloatFormatChar();
    if (isFloatConversion(c)) return c;
    assert(false && "float format with a conversion printf cannot apply to floating values");
    return 'g';
}
}  // namespace
}  // namespace impl

OutputStream& OutputStream::operator<<(float v) { return *this << double(v); }

OutputStream& OutputStream::operator<<(double v) {
    // Only the conversion letter can be set, so printf's default precision of six applies: with g,
    // 3.14159265 prints as 3.14159.
    char format[3] = {'%', impl::floatConversion(*this), '\0'};
    printf(format, v);
    return *this;
}

OutputStream& OutputStream::operator<<(long double v) {
    // The L must match the argument type, since printf would otherwise fetch a double from the
    // argument list.
    char format[4] = {'%', 'L', impl::floatConversion(*this), '\0'};
    printf(format, v);
    return *this;
}

OutputStream& OutputStream::operator<<(const Exception& e) {
    e.print(*this);
    return *this;
}

int OutputStream::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = vprintf(format, args);
    va_end(args);
    return result;
}

// Returns the number of bytes the stream accepted, which can be less than the formatted length.
int OutputStream::vprintf(const char* format, va_list args) {
    if (format == nullptr) return 0;
    // Measure first (a short text is finished by the measuring pass), then
    // format a longer text into a heap buffer from a fresh copy of the list:
    // a consumed va_list must not be used again.
    char stackText[impl::kStackText];
    va_list measure;
    va_copy(measure, args);
    // vsnprintf returns the full length even when it cuts the text. With 256 bytes of room, 255
    // characters still fit beside the NUL; 256 take the heap path.
    int len = std::vsnprintf(stackText, sizeof stackText, format, measure);
    va_end(measure);
    // A negative length is a formatting error and is passed on to the caller; zero means there is
    // nothing to write.
    if (len <= 0) return len;

    char* text = stackText;
    if (size_t(len) >= sizeof stackText) {
        text = static_cast<char*>(std::malloc(size_t(len) + 1));
        if (text == nullptr) return 0;
        va_list again;
        va_copy(again, args);
        std::vsnprintf(text, size_t(len) + 1, format, again);
        va_end(again);
    }
    int written = int(doWrite(text, unsigned(len)));
    if (text != stackText) std::free(text);
    return written;
}

// A null argument makes fflush flush the open output streams of the C library; the flush methods
// of OutputStream objects are not called.
void OutputStream::flushall() { std::fflush(nullptr); }

// ---------------------------------------------------------------- adaptors

void DelegatedOutputStream::flush() {
    assert(target != nullptr && "delegated stream without a target");
    target->flush();
}

unsigned DelegatedOutputStream::write(const char* data, unsigned len) {
    assert(target != nullptr && "delegated stream without a target");
    // The data goes to the target's write, not its doWrite, so the adaptor's own indentation
    // applies and the target's is not added.
    return target->write(data, len);
}

FormattedOutputStream::FormattedOutputStream(OutputStream* target, const IntFormat& intFormat,
                                             FloatFormat floatFormat)
    : DelegatedOutputStream(target), intFormat(intFormat), floatFormat(floatFormat) {}

String FormattedOutputStream::getIntFormatPrefix() const { return intFormat.prefix; }
String FormattedOutputStream::getIntFormatInfix() const { return intFormat.getFormatInfix(); }
char FormattedOutputStream::getIntFormatChar() const { return intFormat.formatChar; }
char FormattedOutputStream::getUnsignedIntFormatChar() const {
    return intFormat.unsignedFormatChar;
}
unsigned FormattedOutputStream::getIntFormatFieldWidth() const { return intFormat.fieldWidth; }
bool FormattedOutputStream::isIntFormatRightAdjusted() const {
    return (intFormat.flags & IntFormat::RightAdjusted) != 0;
}
bool FormattedOutputStream::isIntFormatZeroPadded() const {
    return (intFormat.flags & IntFormat::ZeroPadded) != 0;
}
char FormattedOutputStream::getFloatFormatChar() const { return floatFormat.formatChar; }
// The signed conversion letter alone selects binary output, for unsigned values as well.
bool FormattedOutputStream::isBinaryIntFormat() const { return intFormat.formatChar == 'b'; }

unsigned AutoflushOutputStream::write(const char* data, unsigned len) {
    unsigned accepted = DelegatedOutputStream::write(data, len);
    // Flushes after a short write too. An indented line reaches this method in several pieces, and
    // each piece is flushed.
    flush();
    return accepted;
}

// Holds back a final newline until more data proves that it was not the last. Writing "a\n" and
// then "b\n" passes on "a", then "\n" and "b", with the second newline still held.
unsigned WithoutLastNewLineOutputStream::write(const char* data, unsigned len) {
    if (len == 0) return 0;
    if (pendingNewLine) {
        pendingNewLine = false;
        if (DelegatedOutputStream::write("\n", 1) != 1) return 0;
    }
    if (data[len - 1] != '\n') return DelegatedOutputStream::write(data, len);
    pendingNewLine = true;
    // A lone newline is only held, yet it is reported as accepted; otherwise doWrite would take it
    // for a short write.
    if (len == 1) return 1;
    return DelegatedOutputStream::write(data, len - 1) + 1;
}

unsigned NullOutputStream::write(const char*, unsigned len) { return len; }

NullOutputStream* NullOutputStream::singleton() {
    // State word: 0 not created, 1 being created, 2 ready.
    static std::atomic<uint32_t> state{0};
    static NullOutputStream* instance = nullptr;
    // This acquire load pairs with the release store of 2, so a thread that sees 2 also sees the
    // finished instance.
    if (state.load(std::memory_order_acquire) == 2) return instance;
    uint32_t expected = 0;
    // Only one thread can move the state from 0 to 1, and that thread alone creates the object.
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        try {
            instance = new NullOutputStream();
        } catch (...) {
            // The state must leave 1 even on failure, or the waiting threads would spin forever.
            state.store(2, std::memory_order_release);
            throw;
        }
        state.store(2, std::memory_order_release);
        return instance;
    }
    for (;;) {
        // A failed exchange overwrites expected with the state it found, so it is set again each
        // round. Exchanging 2 for 2 changes nothing and serves as an acquiring read.
        expected = 2;
        if (state.compare_exchange_weak(expected, 2, std::memory_order_acquire)) return instance;
    }
}

unsigned CalculateSizeOutputStream::write(const char*, unsigned len) {
    // Indentation also arrives through write, so the total includes it.
    size += len;
    return len;
}

unsigned LastCharOutputStream::write(const char* data, unsigned len) {
    if (len == 0) return 0;
    char c = data[len - 1];
    // Looks past one trailing NUL, so text written with its terminator reports its last character:
    // 'b' for the three bytes of "ab". A single NUL is recorded as it is.
    if (c == '\0' && len > 1) c = data[len - 2];
    lastChar = c;
    return len;
}

}  // namespace _jyx_telva_utl
