/*
 * Tests writing: text with indentation, raw integers, number formats, and the streams that wrap or
 * replace a target. Calls such as doWrite and the << operators end in the virtual write of a
 * stream, whose result says how many bytes were accepted; a smaller count than asked is a failure.
 * RecordingStream implements that call with a limited capacity, so the tests can see exactly which
 * bytes arrive and can make writes fail at a chosen point. Formats belong to
 * FormattedOutputStream, which the helper printed puts in front of a StringBuffer to turn one
 * print call into a string.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// Records what reaches the raw write; accepts at most `room` bytes in all,
// and counts raw writes and flushes.
class RecordingStream : public OutputStream {
  public:
    explicit RecordingStream(size_t room = SIZE_MAX) : room(room) {}
    unsigned write(const char* data, unsigned len) override {
        ++writes;
        // The text cannot grow past room, so the subtraction does not wrap. The cast is reached
        // when the space left is no more than len, and so fits in unsigned.
        unsigned n = len < room - text.size() ? len : unsigned(room - text.size());
        text.append(data, n);
        return n;
    }
    void flush() override { ++flushes; }

    std::string text;
    // The total capacity, which stays fixed; the space left is worked out from the length of text.
    size_t room;
    int writes = 0;
    int flushes = 0;
};

template <class F>
std::string printed(const IntFormat& format, F print) {
    // The formatted stream holds a pointer to the buffer, so the buffer is declared first and
    // outlives it.
    StringBuffer buffer;
    FormattedOutputStream out(&buffer, format);
    print(out);
    return str(buffer);
}

TEST(OutputStream, IndentationIsWrittenLazilyPerLine) {
    RecordingStream out;
    out.setIndent(4);
    // The result counts the caller's bytes, not the indentation: 3, although 11 bytes reach the
    // raw write.
    EXPECT_EQ(3u, out.doWrite("a\nb", 3));
    EXPECT_EQ("    a\n    b", out.text);

    RecordingStream ending;
    ending.setIndent(2);
    ending << "x\n";
    EXPECT_EQ("  x\n", ending.text);  // no spaces after the last newline
    EXPECT_TRUE(ending.isAtLineStart());
    // Spaces are due when the next byte of a line arrives, even if that byte is a newline. The
    // empty line in the middle therefore becomes two spaces and a newline.
    ending << "y\n\nz";
    EXPECT_EQ("  x\n  y\n  \n  z", ending.text);
}

TEST(OutputStream, IndentationIsCutAt151) {
    RecordingStream out;
    out.setIndent(200);
    out << "a\nb";
    // The limit holds for each line separately, so the second line gets its full 151 spaces again.
    std::string spaces(151, ' ');
    EXPECT_EQ(spaces + "a\n" + spaces + "b", out.text);
}

TEST(OutputStream, WithoutIndentLineStartFollowsTheLastByte) {
    RecordingStream out;
    out << "abc";
    EXPECT_FALSE(out.isAtLineStart());
    out << "d\n";
    EXPECT_TRUE(out.isAtLineStart());
    // Empty and null texts write nothing and keep the line state.
    int writes = out.writes;
    out << "" << (const char*)nullptr << String() << String("");
    EXPECT_TRUE(out.isAtLineStart());
    EXPECT_EQ(writes, out.writes);
    EXPECT_EQ("abcd\n", out.text);
}

TEST(OutputStream, ShortWriteStopsAndReportsAcceptedBytes) {
    RecordingStream out(5);
    out.setIndent(2);
    // "  ab\n" fills the room: the second line's indentation and bytes fail.
    EXPECT_EQ(3u, out.doWrite("ab\ncd", 5));
    EXPECT_EQ("  ab\n", out.text);

    RecordingStream cut(4);
    cut.setIndent(2);
    // The two spaces use up half the room, leaving space for 'a' and 'b'. The result is 2, since
    // the spaces are not the caller's bytes.
    EXPECT_EQ(2u, cut.doWrite("abc\nd", 5));
}

TEST(OutputStream, WriteBufferAndChar) {
    RecordingStream out(3);
    // A null buffer is refused for a nonzero length. Length 0 succeeds without writing, so the
    // room of 3 is still there for "ab" and 'c'.
    EXPECT_FALSE(out.writeBuffer(nullptr, 2));
    EXPECT_TRUE(out.writeBuffer("x", 0));
    EXPECT_TRUE(out.writeBuffer("ab", 2));
    EXPECT_TRUE(out.writeChar('c'));
    EXPECT_FALSE(out.writeChar('d'));
    EXPECT_FALSE(out.writeBuffer("ef", 2));
    EXPECT_EQ("abc", out.text);
}

TEST(OutputStream, RawWritesAreLittleEndianWithFourByteLongs) {
    RecordingStream out;
    EXPECT_TRUE(out.writeRawINT32(-2));
    EXPECT_TRUE(out.writeRawUINT32(0x01020304u));
    // A long is cut to four bytes whatever its size in memory, as are size_t and ssize_t below.
    // With six 4-byte and two 8-byte values the total is 40 bytes.
    EXPECT_TRUE(out.writeRawLONG(-1L));
    EXPECT_TRUE(out.writeRawULONG(0x0A0B0C0DuL));
    EXPECT_TRUE(out.writeRawSIZE_T(7));
    EXPECT_TRUE(out.writeRawSSIZE_T(-3));
    EXPECT_TRUE(out.writeRawINT64(-2));
    EXPECT_TRUE(out.writeRawUINT64(0x0102030405060708ull));
    const unsigned char expected[] = {
        0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x0C,
        0x0B, 0x0A, 0x07, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
    };
    ASSERT_EQ(sizeof expected, out.text.size());
    EXPECT_EQ(0, std::memcmp(expected, out.text.data(), sizeof expected));
}

TEST(OutputStream, FourByteWritesRefuseValuesThatDoNotFit) {
    RecordingStream out;
    // The range is checked before anything is written, so a refused value leaves no partial bytes
    // behind. These constants need a 64-bit long; with 32 bits the additions would overflow.
    EXPECT_FALSE(out.writeRawLONG(long(INT32_MAX) + 1));
    EXPECT_FALSE(out.writeRawLONG(long(INT32_MIN) - 1));
    EXPECT_FALSE(out.writeRawULONG(0x100000000uL));
    EXPECT_FALSE(out.writeRawSIZE_T(size_t(1) << 32));
    EXPECT_FALSE(out.writeRawSSIZE_T(ssize_t(1) << 40));
    EXPECT_EQ("", out.text);
    EXPECT_TRUE(out.writeRawLONG(INT32_MIN));
    // SIZE_T is unsigned on the wire, so the whole range up to UINT32_MAX fits, while the signed
    // writes stop at INT32_MAX.
    EXPECT_TRUE(out.writeRawSIZE_T(UINT32_MAX));
    EXPECT_EQ(8u, out.text.size());
}

std::string failureText(void (*write)(OutputStream&)) {
    // Room for two bytes makes any four-byte write fall short.
    RecordingStream out(2);
    try {
        write(out);
    } catch (Exception* e) {
        // The std::string result is built before the temporary from toString is destroyed, so no
        // pointer into it is kept.
        return e->toString().c_str();
    }
    return "no exception";
}

TEST(OutputStream, CheckedWritesThrowWriteFailed) {
    // The null buffer fails even with length 0, unlike checkedReadBuffer on the input side. In the
    // last case 'a' and 'b' fit and the third character throws.
    void (*cases[])(OutputStream&) = {
        [](OutputStream& o) { o.checkedWriteBuffer("abc", 3); },
        [](OutputStream& o) { o.checkedWriteBuffer(nullptr, 0); },
        [](OutputStream& o) { o.checkedWriteRawINT32(1); },
        [](OutputStream& o) { o.checkedWriteRawUINT32(1); },
        [](OutputStream& o) { o.checkedWriteRawLONG(1); },
        [](OutputStream& o) { o.checkedWriteRawULONG(1); },
        [](OutputStream& o) { o.checkedWriteRawSIZE_T(1); },
        [](OutputStream& o) { o.checkedWriteRawSSIZE_T(1); },
        [](OutputStream& o) { o.checkedWriteRawINT64(1); },
        [](OutputStream& o) { o.checkedWriteRawUINT64(1); },
        [](OutputStream& o) {
            o.checkedWriteChar('a');
            o.checkedWriteChar('b');
            o.checkedWriteChar('c');
        },
    };
    for (auto write : cases) EXPECT_EQ("Write failed\n", failureText(write));

    RecordingStream big;
    // There is plenty of room here: a value too large for four bytes throws in the same way as a
    // full stream.
    EXPECT_THROW(big.checkedWriteRawSIZE_T(size_t(1) << 33), Exception*);
    RecordingStream out(0);
    EXPECT_NO_THROW(out.checkedWriteBuffer("x", 0));
}

TEST(OutputStream, SpacesAndReversedBytes) {
    RecordingStream out;
    out.setIndent(8);  // raw writes: no indentation
    EXPECT_EQ(0u, out.write_spaces(0));
    EXPECT_EQ(3u, out.write_spaces(3));
    // One call writes at most 151 spaces and returns the number written, so a caller who needs
    // more has to check the result. With the three from before that makes 154.
    EXPECT_EQ(151u, out.write_spaces(1000));
    EXPECT_EQ(std::string(154, ' '), out.text);

    RecordingStream rev;
    // The result is 1 for three bytes, so it must not be read as a byte count as with write. For
    // length 0 it is 0, although nothing failed.
    EXPECT_EQ(1u, rev.write_reversed("abc", 3));
    EXPECT_EQ("cba", rev.text);
    EXPECT_EQ(0u, rev.write_reversed("abc", 0));

    RecordingStream indented;
    indented.setIndent(3);
    EXPECT_TRUE(indented.write_indentation());
    EXPECT_EQ("   ", indented.text);
    RecordingStream none;
    // With no indentation set there is nothing to write, and that counts as success.
    EXPECT_TRUE(none.write_indentation());
    EXPECT_EQ("", none.text);
}

TEST(OutputStream, CharactersPrintAsThemselves) {
    StringBuffer out;
    // All three char types print as characters; printing their numeric value takes
    // printCharAsNumber.
    out << 'a' << (signed char)'b' << (unsigned char)'c';
    EXPECT_EQ("abc", str(out));
}

TEST(OutputStream, IntegersInEachFormat) {
    struct Case {
        // A reference, so the cases use the shared static formats themselves and not copies.
        const IntFormat& format;
        void (*print)(OutputStream&);
        const char* expected;
    } cases[] = {
        {IntFormat::decimal, [](OutputStream& o) { o << -5; }, "-5"},
        {IntFormat::Hex, [](OutputStream& o) { o << 255; }, "0xFF"},
        {IntFormat::hex, [](OutputStream& o) { o << 255u; }, "0xff"},
        {IntFormat::octal, [](OutputStream& o) { o << 8; }, "010"},
        {IntFormat::Hex, [](OutputStream& o) { o << (short)-1; }, "0xFFFF"},
        {IntFormat::hex, [](OutputStream& o) { o << -1L; }, "0xffffffffffffffff"},
        {IntFormat::hex, [](OutputStream& o) { o.printCharAsNumber((signed char)-1); }, "0xff"},
        {IntFormat::decimal, [](OutputStream& o) { o.printCharAsNumber((unsigned char)200); },
         "200"},
        {IntFormat::decimal, [](OutputStream& o) { o << 18446744073709551615ull; },
         "18446744073709551615"},
        {IntFormat::decimal, [](OutputStream& o) { o << (long long)INT64_MIN; },
         "-9223372036854775808"},
        // Binary: the bit pattern in the value's own width, fewest digits.
        {IntFormat::binary, [](OutputStream& o) { o << -1; }, "11111111111111111111111111111111"},
        {IntFormat::binary, [](OutputStream& o) { o << (unsigned short)5; }, "101"},
        {IntFormat::binary, [](OutputStream& o) { o << 0; }, "0"},
        {IntFormat::binary, [](OutputStream& o) { o.printCharAsNumber((signed char)-2); },
         "11111110"},
        {IntFormat::binary, [](OutputStream& o) { o << (short)-1; }, "1111111111111111"},
        {IntFormat::binary, [](OutputStream& o) { o << (1ull << 32) + 1; },
         "100000000000000000000000000000001"},
        {IntFormat::binary, [](OutputStream& o) { o << -1LL; },
         "1111111111111111111111111111111111111111111111111111111111111111"},
    };
    // Negative values show the width rule: -1 as a short gives 0xFFFF, and as a signed char 0xff,
    // with no digits from promotion to int. Binary has no prefix and drops leading zeros, yet zero
    // still prints one digit.
    for (const Case& c : cases) EXPECT_EQ(c.expected, printed(c.format, c.print));
}

TEST(OutputStream, LongUsesItsNativeWidth) {
    std::string ones(sizeof(long) * 8, '1');
    EXPECT_EQ(ones, printed(IntFormat::binary, [](OutputStream& o) { o << -1L; }));
    // -4294967296 is -2^32, whose low 32 bits are zero. A conversion through int would print 0, so
    // this needs a 64-bit long and a full-width path, unlike the four-byte raw writes.
    EXPECT_EQ("-4294967296",
              printed(IntFormat::decimal, [](OutputStream& o) { o << -4294967296L; }));
}

TEST(OutputStream, WidthFlagsAndPrefix) {
    IntFormat zeroPadded('d', 'u', "", 6, IntFormat::ZeroPadded);
    EXPECT_EQ("000042", printed(zeroPadded, [](OutputStream& o) { o << 42; }));
    // RightAdjusted puts the padding on the right of the digits, like the "-" flag of printf. The
    // width covers the digits and not the prefix: "0x" is followed by "2a" and two spaces.
    IntFormat padRight('x', 'x', "0x", 4, IntFormat::RightAdjusted);
    EXPECT_EQ("0x2a  |", printed(padRight, [](OutputStream& o) { o << 42 << "|"; }));
    IntFormat plain('d', 'u', "", 5, IntFormat::NoFlags);
    EXPECT_EQ("   42", printed(plain, [](OutputStream& o) { o << 42u; }));
    // A "%" in the prefix prints as itself.
    IntFormat percent('x', 'x', "%%x", 0, IntFormat::NoFlags);
    // Both percent signs appear, so the prefix is copied as text and not interpreted as part of a
    // printf format.
    EXPECT_EQ("%%x2a", printed(percent, [](OutputStream& o) { o << 42; }));
    // A prefix longer than any stack buffer.
    std::string longPrefix(300, 'p');
    IntFormat wide('d', 'u', longPrefix.c_str(), 0, IntFormat::NoFlags);
    EXPECT_EQ(longPrefix + "7", printed(wide, [](OutputStream& o) { o << 7; }));
}

// Printed while this file's static objects are built, before main.
const std::string printedAtStartUp = printed(IntFormat::Hex, [](OutputStream& o) { o << 255; });

// The string was built during static initialization, whose order across source files is not fixed.
// It is right only if Hex was usable before this file's own objects were constructed.
TEST(IntFormat, StaticFormatsAreReadyForOtherStaticObjects) { EXPECT_EQ("0xFF", printedAtStartUp); }

TEST(IntFormat, InfixFromFlagsAndWidth) {
    EXPECT_STREQ("", IntFormat::decimal.getFormatInfix().c_str());
    EXPECT_STREQ("", IntFormat::Hex.getFormatInfix().c_str());
    // The order is fixed as "-", then "0", then the width, as printf expects between "%" and the
    // conversion letter. A width of 0 is left out, so the last case yields the flag alone.
    EXPECT_STREQ("-08", IntFormat('d', 'u', "", 8, IntFormat::RightAdjusted | IntFormat::ZeroPadded)
                            .getFormatInfix()
                            .c_str());
    EXPECT_STREQ("12", IntFormat('d', 'u', "", 12, IntFormat::NoFlags).getFormatInfix().c_str());
    EXPECT_STREQ("0", IntFormat('d', 'u', "", 0, IntFormat::ZeroPadded).getFormatInfix().c_str());
}

TEST(IntFormat, ByRadix) {
    struct Case {
        char radix;
        char formatChar;
        const char* prefix;
    } cases[] = {
        {'B', 'b', ""},   {'b', 'b', ""},   {'D', 'd', ""},   {'d', 'd', ""},
        {'H', 'X', "0x"}, {'X', 'X', "0x"}, {'O', 'o', "0"},  {'o', 'o', "0"},
        {'h', 'x', "0x"}, {'x', 'x', "0x"}, {'?', 'x', "0x"},
    };
    for (const Case& c : cases) {
        IntFormat f = IntFormat::getIntFormatByRadix(c.radix);
        EXPECT_EQ(c.formatChar, f.formatChar) << c.radix;
        EXPECT_STREQ(c.prefix, f.prefix.c_str()) << c.radix;
    }
    // Decimal keeps a separate letter for unsigned values; with 'd' the largest 64-bit value would
    // print as -1.
    EXPECT_EQ('u', IntFormat::decimal.unsignedFormatChar);
}

TEST(OutputStream, FloatingValues) {
    StringBuffer buffer;
    buffer << 1.5 << " " << 2.0f << " " << (long double)0.25;
    // The default follows printf's %g, which drops trailing zeros, so 2.0f prints as "2". The e
    // format below keeps six decimals.
    EXPECT_EQ("1.5 2 0.25", str(buffer));

    StringBuffer target;
    FormattedOutputStream e(&target, IntFormat::decimal, FloatFormat::e);
    e << 1.5 << " " << (long double)1.5;
    EXPECT_EQ("1.500000e+00 1.500000e+00", str(target));
}

TEST(OutputStream, PrintfMeasuresThenFormats) {
    StringBuffer out;
    EXPECT_EQ(5, out.printf("%s-%d", "abc", 7));
    std::string longText(1000, 'z');
    // Longer than the first formatting pass holds: formatted again from a
    // fresh copy of the argument list.
    EXPECT_EQ(1006, out.printf("%s|%d|%s", longText.c_str(), 42, "ab"));
    EXPECT_EQ("abc-7" + longText + "|42|ab", str(out));
    EXPECT_EQ(0, out.printf("%s", ""));
}

TEST(OutputStream, FormattedStreamForwardsToTarget) {
    RecordingStream target;
    target.setIndent(5);
    {
        FormattedOutputStream out(&target, IntFormat::Hex);
        out << "v=" << 255 << "\n" << 10;
        EXPECT_TRUE(out.isBinaryIntFormat() == false);
        EXPECT_EQ('X', out.getIntFormatChar());
    }
    // The target's own indentation is not applied through the adaptor.
    EXPECT_EQ("v=0xFF\n0xA", target.text);
    FormattedOutputStream bin(&target, IntFormat::binary);
    EXPECT_TRUE(bin.isBinaryIntFormat());
    // Choosing an integer format leaves the floating format at its default.
    EXPECT_EQ('g', bin.getFloatFormatChar());
}

TEST(OutputStream, AutoflushFlushesAfterEveryWrite) {
    RecordingStream target;
    AutoflushOutputStream out(&target);
    out << "a"
        << "b";
    EXPECT_EQ("ab", target.text);
    // Each << reaches the target as one write and brings one flush. The explicit flush below is
    // passed on as a third.
    EXPECT_EQ(2, target.flushes);
    out.flush();
    EXPECT_EQ(3, target.flushes);
}

TEST(OutputStream, WithoutLastNewLineDropsOnlyTheFinalNewline) {
    RecordingStream target;
    WithoutLastNewLineOutputStream out(&target);
    out << "x\n";
    out << "y\n";
    // A newline at the end of a write is held back until more bytes come. The first is released by
    // "y", while the second is still pending here.
    EXPECT_EQ("x\ny", target.text);
    out << "\n\n";
    // The pending newline and the first new one go out, and the last is held back again, so at
    // most one is pending at a time.
    EXPECT_EQ("x\ny\n\n", target.text);
    // An empty write changes nothing (the pending newline stays pending).
    EXPECT_EQ(0u, out.write("", 0));
    EXPECT_EQ("x\ny\n\n", target.text);
    out << "z";
    EXPECT_EQ("x\ny\n\n\nz", target.text);
}

TEST(OutputStream, LastCharAndCalculateSize) {
    LastCharOutputStream last;
    EXPECT_EQ(0, last.getLastChar());
    // A NUL at the end of a longer write is passed over and 'b' is reported. A write of a lone NUL
    // does replace the last character, and an empty write leaves it alone.
    EXPECT_EQ(3u, last.write("ab\0", 3));
    EXPECT_EQ('b', last.getLastChar());
    last.write("\0", 1);
    EXPECT_EQ('\0', last.getLastChar());
    last.write("q", 1);
    last.write("", 0);
    EXPECT_EQ('q', last.getLastChar());

    CalculateSizeOutputStream size;
    size.setIndent(2);
    size << "ab\ncd";
    // "  ab\n" is 5 bytes and "  cd" is 4.
    EXPECT_EQ(9u, size.getSize());  // indentation counts as written bytes
}

TEST(OutputStream, NullStreamIsOneSharedInstance) {
    // Sized before the threads start, so each one stores into its own element without a lock and
    // the vector does not reallocate.
    std::vector<NullOutputStream*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes i while the threads run.
        threads.emplace_back([&seen, i] { seen[i] = NullOutputStream::singleton(); });
    }
    // The results may be read only after all the joins, which make the threads' stores visible
    // here.
    for (std::thread& t : threads) t.join();
    for (NullOutputStream* s : seen) EXPECT_EQ(NullOutputStream::singleton(), s);
    // Reports the full length as accepted, so checks for short writes succeed although the bytes
    // go nowhere.
    EXPECT_EQ(4u, NullOutputStream::singleton()->write("abcd", 4));
    EXPECT_TRUE(NullOutputStream::singleton()->writeRawINT64(1));
}

}  // namespace
}  // namespace _jyx_telva_utl
