// The output abstraction of the system, its number formats and the small
// adaptor streams.
//
// A subclass supplies only the raw `write`; OutputStream adds indentation
// after every newline, text and number printing through the stream's integer
// and float format, printf-style output, and binary writes in machine byte
// order (little-endian) with checked forms that throw "Write failed".
//
// Binary widths: the LONG, ULONG, SIZE_T and SSIZE_T raw writes are 4 bytes
// whatever the native width, so that stored images read the same on every
// platform. A value that does not fit 32 bits is refused (nothing written,
// false, or "Write failed" for the checked form) instead of being cut.
//
// Streams are not synchronised; each is used by one thread at a time.
#ifndef UTL_OUTPUTSTREAM_H
#define UTL_OUTPUTSTREAM_H

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_utl {

class Exception;
class StringBuffer;

// How integers print: a printf conversion for signed and one for unsigned
// values, a prefix written before every number, a field width (0 = none) and
// flags. Conversion 'b' selects binary digits (no prefix, width or padding).
struct IntFormat {
    enum Flags : unsigned {
        NoFlags = 0,
        RightAdjusted = 1,  // pad on the right: printf "-"
        ZeroPadded = 2,     // pad with zeros: printf "0"
    };

    IntFormat(char formatChar, char unsignedFormatChar, const String& prefix, unsigned fieldWidth,
              Flags flags);

    // The printf flags and width as text: "-" for RightAdjusted, then "0" for
    // ZeroPadded, then the width in decimal when not 0. "" for the statics.
    String getFormatInfix() const;

    // 'B'/'b' binary, 'D'/'d' decimal, 'H'/'X' Hex, 'O'/'o' octal; any other
    // character (including 'h' and 'x') lower-case hex. Returns a copy.
    static IntFormat getIntFormatByRadix(char radix);

    char formatChar;
    char unsignedFormatChar;
    String prefix;
    unsigned fieldWidth;
    Flags flags;

    // d/u ""; X/X "0x"; x/x "0x"; o/o "0"; b/b "". Width 0, no flags.
    // Built before any other static object of the program.
    static const IntFormat decimal;
    static const IntFormat Hex;
    static const IntFormat hex;
    static const IntFormat octal;
    static const IntFormat binary;
};

inline IntFormat::Flags operator|(IntFormat::Flags a, IntFormat::Flags b) {
    return IntFormat::Flags(unsigned(a) | unsigned(b));
}

// The printf conversion of floating values.
struct FloatFormat {
    constexpr explicit FloatFormat(char c) : formatChar(c) {}

    char formatChar;

    static const FloatFormat e;
    static const FloatFormat E;
    static const FloatFormat g;
    static const FloatFormat G;
    static const FloatFormat f;
};

inline constexpr FloatFormat FloatFormat::e{'e'};
inline constexpr FloatFormat FloatFormat::E{'E'};
inline constexpr FloatFormat FloatFormat::g{'g'};
inline constexpr FloatFormat FloatFormat::G{'G'};
inline constexpr FloatFormat FloatFormat::f{'f'};

class OutputStream {
  public:
    // Indent 0, at line start.
    OutputStream() : indent(0), atLineStart(true) {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Passes buffered bytes on; the base does nothing.
    virtual void flush();
    virtual ~OutputStream();

    // The raw write of a subclass: takes up to `len` bytes of `data` and
    // returns how many it accepted. No indentation is applied here.
    virtual unsigned write(const char* data, unsigned len) = 0;

    // The integer and float format in which this stream prints numbers. The
    // base answers IntFormat::decimal and FloatFormat::g.
    virtual String getIntFormatPrefix() const;
    virtual String getIntFormatInfix() const;
    virtual char getIntFormatChar() const;
    virtual char getUnsignedIntFormatChar() const;
    virtual unsigned getIntFormatFieldWidth() const;
    virtual bool isIntFormatRightAdjusted() const;
    virtual bool isIntFormatZeroPadded() const;
    virtual char getFloatFormatChar() const;
    virtual bool isBinaryIntFormat() const;

    // The indenting write every operation below uses: writes `len` bytes of
    // `data` through `write`, putting min(indent, 151) spaces before the first
    // byte of every line (lazily, so a text ending in "\n" leaves no trailing
    // spaces). Returns the number of bytes of `data` accepted (spaces are not
    // counted); stops at the first short write.
    unsigned doWrite(const void* data, unsigned len);

    // False for a null `p`; true for `len` 0; else whether all bytes went.
    bool writeBuffer(const void* p, unsigned len);
    bool writeChar(char c);

    // The value's bytes in machine order; true when all were accepted.
    bool writeRawINT32(int32_t v);
    bool writeRawUINT32(uint32_t v);
    bool writeRawLONG(long v);            // 4 bytes; refused outside int32
    bool writeRawULONG(unsigned long v);  // 4 bytes; refused above uint32
    bool writeRawSIZE_T(size_t v);        // 4 bytes; refused above uint32
    bool writeRawSSIZE_T(ssize_t v);      // 4 bytes; refused outside int32
    bool writeRawINT64(int64_t v);
    bool writeRawUINT64(uint64_t v);

    // As above, but throw "Write failed" when not everything was accepted.
    // checkedWriteBuffer throws for a null `p` whatever `len`, and returns at
    // once for `len` 0.
    void checkedWriteBuffer(const void* p, unsigned len);
    void checkedWriteChar(char c);
    void checkedWriteRawINT32(int32_t v);
    void checkedWriteRawUINT32(uint32_t v);
    void checkedWriteRawLONG(long v);
    void checkedWriteRawULONG(unsigned long v);
    void checkedWriteRawSIZE_T(size_t v);
    void checkedWriteRawSSIZE_T(ssize_t v);
    void checkedWriteRawINT64(int64_t v);
    void checkedWriteRawUINT64(uint64_t v);

    // min(n, 151) spaces through the raw `write`; returns its result.
    unsigned write_spaces(unsigned n);
    // min(indent, 151) spaces through the raw `write`; true when nothing was
    // due or all were written.
    bool write_indentation();
    // The `len` bytes from last to first, one `doWrite` each; returns the
    // result of the last one (0 for `len` 0).
    unsigned write_reversed(const void* data, unsigned len);

    // Texts: nothing for a null or empty text. A StringBuffer writes its
    // current text. (The string utilities, Message and Url add their own.)
    OutputStream& operator<<(const char* s);
    OutputStream& operator<<(const String& s);
    OutputStream& operator<<(const StringBuffer& buffer);

    // The byte itself, as a character.
    OutputStream& operator<<(char c);
    OutputStream& operator<<(signed char c);
    OutputStream& operator<<(unsigned char c);

    // Integers in the stream's integer format. Binary format: the fewest
    // binary digits of the value's bit pattern in its own width (8, 16, 32,
    // native long, 64), "0" for zero. Otherwise printf with
    // prefix "%" infix length-modifier conversion, e.g. Hex 255 -> 0xFF.
    OutputStream& operator<<(short v);
    OutputStream& operator<<(unsigned short v);
    OutputStream& operator<<(int v);
    OutputStream& operator<<(unsigned int v);
    OutputStream& operator<<(long v);
    OutputStream& operator<<(unsigned long v);
    OutputStream& operator<<(long long v);
    OutputStream& operator<<(unsigned long long v);
    OutputStream& printCharAsNumber(signed char v);
    OutputStream& printCharAsNumber(unsigned char v);

    // "%" plus the stream's float conversion ("%L" for long double).
    OutputStream& operator<<(float v);
    OutputStream& operator<<(double v);
    OutputStream& operator<<(long double v);

    // The exception prints itself (Exception::print).
    OutputStream& operator<<(const Exception& e);

    // Formats, then writes with `doWrite`. Returns the bytes written, or the
    // non-positive formatted length when there was nothing to write.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Flushes every C stream.
    static void flushall();

    unsigned getIndent() const { return indent; }
    // Takes effect at the start of the next line.
    void setIndent(unsigned n) { indent = n; }
    bool isAtLineStart() const { return atLineStart; }

  protected:
    unsigned indent;   // spaces at the start of every line
    bool atLineStart;  // the next byte starts a line

  private:
    template <class T>
    OutputStream& printInteger(T v, const char* lengthModifier);
};

// Forwards raw writes and flushes to `target` (not owned); the target's own
// indentation is not applied.
class DelegatedOutputStream : public OutputStream {
  public:
    explicit DelegatedOutputStream(OutputStream* target) : target(target) {}
    void flush() override;
    unsigned write(const char* data, unsigned len) override;
    OutputStream* getTarget() const { return target; }

  protected:
    OutputStream* target;
};

// A view of `target` that prints numbers in its own integer and float format.
// Binary format when the signed conversion is 'b'.
class FormattedOutputStream : public DelegatedOutputStream {
  public:
    FormattedOutputStream(OutputStream* target, const IntFormat& intFormat,
                          FloatFormat floatFormat = FloatFormat::g);

    String getIntFormatPrefix() const override;
    String getIntFormatInfix() const override;
    char getIntFormatChar() const override;
    char getUnsignedIntFormatChar() const override;
    unsigned getIntFormatFieldWidth() const override;
    bool isIntFormatRightAdjusted() const override;
    bool isIntFormatZeroPadded() const override;
    char getFloatFormatChar() const override;
    bool isBinaryIntFormat() const override;

  private:
    IntFormat intFormat;
    FloatFormat floatFormat;
};

// Flushes the target after every write.
class AutoflushOutputStream : public DelegatedOutputStream {
  public:
    explicit AutoflushOutputStream(OutputStream* target) : DelegatedOutputStream(target) {}
    unsigned write(const char* data, unsigned len) override;
};

// Holds back a newline that ends a write until more bytes follow, so the
// newline at the very end of everything written is never emitted.
class WithoutLastNewLineOutputStream : public DelegatedOutputStream {
  public:
    explicit WithoutLastNewLineOutputStream(OutputStream* target)
        : DelegatedOutputStream(target), pendingNewLine(false) {}
    // An empty write changes nothing and returns 0.
    unsigned write(const char* data, unsigned len) override;

  private:
    bool pendingNewLine;
};

// Discards everything.
class NullOutputStream : public OutputStream {
  public:
    unsigned write(const char* data, unsigned len) override;
    // The one shared instance, created on first use (thread-safe), never freed.
    static NullOutputStream* singleton();
};

// Counts the bytes written.
class CalculateSizeOutputStream : public OutputStream {
  public:
    CalculateSizeOutputStream() : size(0) {}
    unsigned write(const char* data, unsigned len) override;
    unsigned getSize() const { return size; }

  private:
    unsigned size;
};

// Remembers the last byte written: a trailing NUL of a write longer than one
// byte is skipped in favour of the byte before it. An empty write changes
// nothing.
class LastCharOutputStream : public OutputStream {
  public:
    LastCharOutputStream() : lastChar(0) {}
    unsigned write(const char* data, unsigned len) override;
    char getLastChar() const { return lastChar; }

  private:
    char lastChar;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_OUTPUTSTREAM_H
