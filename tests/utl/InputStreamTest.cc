/*
 * Tests reading: lines, strings, buffers and raw integers taken from an InputStream, and the two
 * sources used for it. ByteBlockInputStream reads a fixed run of bytes, while ByteBlockBuffer can
 * be written and then read back, with a read position that is separate from its size. The line and
 * string readers pass what they find to an OutputStream and append to it, which is why the tests
 * clear their StringBuffer between calls. Plain reads report a shortage through their result, and
 * the checked ones throw an Exception pointer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// Accepts at most `room` bytes in all.
class LimitedStream : public OutputStream {
  public:
    // The capacity left, not a fixed limit: write lowers it by what it takes. A count below len is
    // how a caller learns that the output failed.
    explicit LimitedStream(unsigned room) : room(room) {}
    unsigned write(const char*, unsigned len) override {
        unsigned n = len < room ? len : room;
        room -= n;
        return n;
    }
    unsigned room;
};

TEST(InputStream, ReadLineDropsTheCarriageReturnThatEndsIt) {
    ByteBlockInputStream in(ByteBlock("a\r\nb", 4));
    StringBuffer line;
    EXPECT_TRUE(in.readLine(&line));
    EXPECT_EQ("a", str(line));
    line.clear();
    // The last line has no newline and still counts as a line. False comes back when there was
    // nothing left to read.
    EXPECT_TRUE(in.readLine(&line));
    EXPECT_EQ("b", str(line));
    line.clear();
    EXPECT_FALSE(in.readLine(&line));
    EXPECT_EQ("", str(line));

    ByteBlockInputStream lone(ByteBlock("\r", 1));
    // The result tells whether input was consumed, not whether text was produced: a lone carriage
    // return at the end gives true and an empty line.
    EXPECT_TRUE(lone.readLine(&line));
    EXPECT_EQ("", str(line));
    EXPECT_FALSE(lone.readLine(&line));

    // A carriage return inside the line stays; of two before the end, the
    // last one ends the line.
    ByteBlockInputStream inner(ByteBlock("x\ry\nz\r\r\nw\r", 10));
    EXPECT_TRUE(inner.readLine(&line));
    EXPECT_EQ("x\ry", str(line));
    line.clear();
    EXPECT_TRUE(inner.readLine(&line));
    EXPECT_EQ("z\r", str(line));
    line.clear();
    EXPECT_TRUE(inner.readLine(&line));
    EXPECT_EQ("w", str(line));
    EXPECT_FALSE(inner.readLine(&line));
}

TEST(InputStream, ReadLineStopsWhenTheOutputFails) {
    ByteBlockInputStream in(ByteBlock("abc\nd", 5));
    LimitedStream out(1);
    EXPECT_TRUE(in.readLine(&out));  // 'b' failed and was consumed
    StringBuffer rest;
    // The failed call did not skip to the end of its line, so this one starts in the middle of it,
    // after 'a' was accepted and 'b' was lost.
    EXPECT_TRUE(in.readLine(&rest));
    EXPECT_EQ("c", str(rest));
}

TEST(InputStream, ReadLineWithEOL) {
    ByteBlockInputStream in(ByteBlock("one\ntwo", 7));
    StringBuffer text;
    EXPECT_TRUE(in.readLineWithEOL(&text));
    // The second line has no newline in the input but gets one in the output, so 7 bytes read
    // become 8 written.
    EXPECT_TRUE(in.readLineWithEOL(&text));
    EXPECT_FALSE(in.readLineWithEOL(&text));
    EXPECT_EQ("one\ntwo\n", str(text));
}

TEST(InputStream, ReadStringUpToNul) {
    ByteBlockInputStream in(ByteBlock("ab\0c", 4));
    StringBuffer s;
    // The count covers the bytes consumed, including the NUL that is not copied: 'a', 'b' and NUL
    // make 3. The second string ends with the input, has no NUL and counts 1, so 0 is left to mean
    // the end.
    EXPECT_EQ(3u, in.readString(&s));
    EXPECT_EQ("ab", str(s));
    s.clear();
    EXPECT_EQ(1u, in.readString(&s));
    EXPECT_EQ("c", str(s));
    EXPECT_EQ(0u, in.readString(&s));
}

TEST(InputStream, ReadBufferAndReversed) {
    ByteBlockInputStream in(ByteBlock("abcdef", 6));
    char buf[8] = {};
    EXPECT_EQ(0u, in.readBuffer(nullptr, 3));
    EXPECT_EQ(0u, in.readBuffer(buf, 0));
    EXPECT_EQ(2u, in.readBuffer(buf, 2));
    EXPECT_EQ(0, std::memcmp(buf, "ab", 2));
    // Takes the next three bytes, "cde", and stores them back to front. Unlike read, which may
    // return fewer bytes, it gives nothing when the full length is not there, as the request for
    // two bytes below shows.
    EXPECT_EQ(3u, in.readBuffer_reversed(buf, 3));
    EXPECT_EQ(0, std::memcmp(buf, "edc", 3));
    EXPECT_EQ(0u, in.readBuffer_reversed(buf, 2));  // only one byte left
    EXPECT_EQ(0u, in.readBuffer_reversed(nullptr, 2));
}

TEST(InputStream, RawValuesRoundTripThroughAByteBlockBuffer) {
    ByteBlockBuffer buffer;
    const int32_t int32s[] = {0, 1, -1, INT32_MIN, INT32_MAX};
    for (int32_t v : int32s) {
        // The stream holds no type tags, so the reads below have to follow the same order and
        // widths as these writes.
        buffer.checkedWriteRawINT32(v);
        buffer.checkedWriteRawLONG(v);
        buffer.checkedWriteRawSSIZE_T(v);
    }
    // Sets each of the 64 bits once, so a lost, swapped or sign-extended byte would show up in
    // some value.
    for (int shift = 0; shift < 64; ++shift) buffer.checkedWriteRawUINT64(1ull << shift);
    buffer.checkedWriteRawSIZE_T(UINT32_MAX);
    buffer.checkedWriteRawULONG(0x80000000uL);
    buffer.checkedWriteRawINT64(INT64_MIN);

    EXPECT_TRUE(buffer.resetStream());
    for (int32_t v : int32s) {
        int32_t a = 0;
        long b = 0;
        ssize_t c = 0;
        buffer.checkedReadRawINT32(a);
        buffer.checkedReadRawLONG(b);  // 4 bytes, sign-extended
        buffer.checkedReadRawSSIZE_T(c);
        EXPECT_EQ(v, a);
        EXPECT_EQ(long(v), b);
        EXPECT_EQ(ssize_t(v), c);
    }
    for (int shift = 0; shift < 64; ++shift) {
        uint64_t v = 0;
        buffer.checkedReadRawUINT64(v);
        EXPECT_EQ(1ull << shift, v);
    }
    size_t s = 0;
    unsigned long ul = 0;
    int64_t i64 = 0;
    buffer.checkedReadRawSIZE_T(s);
    buffer.checkedReadRawULONG(ul);
    buffer.checkedReadRawINT64(i64);
    // UINT32_MAX has its top bit set, so a sign-extending read would return a far larger size_t.
    EXPECT_EQ(size_t(UINT32_MAX), s);
    EXPECT_EQ(0x80000000uL, ul);  // zero-extended
    EXPECT_EQ(INT64_MIN, i64);
    // Nothing is left over, which shows that each read used the width of its write: 5 * 12 + 64 *
    // 8 + 4 + 4 + 8 = 588 bytes.
    EXPECT_EQ(buffer.getSize(), buffer.getCurrentPosition());
}

TEST(InputStream, SmallRawReads) {
    // Multi-byte values are little-endian: 0x01, 0x02 reads as 0x0201, and 0xFE, 0xFF as 0xFFFE,
    // which is -2 when signed. The four reads use up the six bytes, so a fifth has nothing to
    // take.
    const unsigned char bytes[] = {0xFF, 0x80, 0x01, 0x02, 0xFE, 0xFF};
    ByteBlockInputStream in(ByteBlock(bytes, sizeof bytes));
    int8_t i8 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    EXPECT_TRUE(in.readRawINT8(i8));
    EXPECT_TRUE(in.readRawUINT8(u8));
    EXPECT_TRUE(in.readRawUINT16(u16));
    EXPECT_TRUE(in.readRawINT16(i16));
    EXPECT_EQ(-1, i8);
    EXPECT_EQ(0x80, u8);
    EXPECT_EQ(0x0201, u16);
    EXPECT_EQ(-2, i16);
    EXPECT_FALSE(in.readRawINT16(i16));
    EXPECT_EQ(-2, i16);  // unchanged after a short read
}

TEST(InputStream, CheckedReadsThrowReadFailed) {
    // The input below has three bytes, one fewer than the smallest typed read needs. The last case
    // fails for another reason, a null buffer with a nonzero length.
    void (*cases[])(InputStream&) = {
        [](InputStream& in) {
            int32_t v;
            in.checkedReadRawINT32(v);
        },
        [](InputStream& in) {
            uint32_t v;
            in.checkedReadRawUINT32(v);
        },
        [](InputStream& in) {
            long v;
            in.checkedReadRawLONG(v);
        },
        [](InputStream& in) {
            unsigned long v;
            in.checkedReadRawULONG(v);
        },
        [](InputStream& in) {
            size_t v;
            in.checkedReadRawSIZE_T(v);
        },
        [](InputStream& in) {
            ssize_t v;
            in.checkedReadRawSSIZE_T(v);
        },
        [](InputStream& in) {
            int64_t v;
            in.checkedReadRawINT64(v);
        },
        [](InputStream& in) {
            uint64_t v;
            in.checkedReadRawUINT64(v);
        },
        [](InputStream& in) {
            char b[4];
            in.checkedReadBuffer(b, 4);
        },
        [](InputStream& in) { in.checkedReadBuffer(nullptr, 1); },
    };
    for (auto read : cases) {
        ByteBlockInputStream in(ByteBlock("abc", 3));
        try {
            read(in);
            ADD_FAILURE() << "no exception";
        } catch (Exception* e) {
            EXPECT_STREQ("Read failed\n", e->toString().c_str());
        }
    }
    ByteBlockInputStream empty{ByteBlock()};
    // With length 0 a null buffer is accepted, even on an empty stream.
    EXPECT_NO_THROW(empty.checkedReadBuffer(nullptr, 0));
}

TEST(InputStream, ReadAllAndIsSpace) {
    std::string big(3000, 'x');
    ByteBlockInputStream in(ByteBlock(big.data(), unsigned(big.size())));
    StringBuffer copy;
    EXPECT_TRUE(in.readAll(&copy));
    EXPECT_EQ(big, str(copy));

    ByteBlockInputStream failing(ByteBlock(big.data(), unsigned(big.size())));
    LimitedStream small(100);
    EXPECT_FALSE(failing.readAll(&small));

    ByteBlockInputStream discard(ByteBlock(big.data(), unsigned(big.size())));
    // A null output discards the bytes but still consumes them, so the position ends at 3000.
    EXPECT_TRUE(discard.readAll(nullptr));
    EXPECT_EQ(3000, discard.getCurrentPosition());

    struct Case {
        // Text without any characters counts as space. In the last case the 'x' stands between
        // spaces, so a check of the first or last byte alone would miss it.
        const char* text;
        bool space;
    } cases[] = {{"", true}, {" \t\r\n\v\f", true}, {"  x ", false}};
    for (const Case& c : cases) {
        ByteBlockInputStream s(ByteBlock(c.text, unsigned(std::strlen(c.text))));
        EXPECT_EQ(c.space, s.isSpace()) << c.text;
    }
}

TEST(ByteBlockInputStream, Positions) {
    ByteBlockInputStream in(ByteBlock("abcd", 4));
    // Settable positions run from 0 to length - 1. Reading can still move the position to the
    // length itself, as the 4 below shows. For an empty block even 0 is out of range, so
    // resetStream fails there too.
    EXPECT_FALSE(in.setCurrentPosition(4));  // the end itself is refused
    EXPECT_FALSE(in.setCurrentPosition(-1));
    EXPECT_TRUE(in.setCurrentPosition(3));
    char c = 0;
    // One byte is left, so a request for 10 stores a single byte in c.
    EXPECT_EQ(1u, in.read(&c, 10));
    EXPECT_EQ('d', c);
    EXPECT_EQ(0u, in.read(&c, 1));
    EXPECT_EQ(4, in.getCurrentPosition());
    EXPECT_TRUE(in.resetStream());
    EXPECT_EQ(0, in.getCurrentPosition());

    ByteBlockInputStream empty{ByteBlock()};
    EXPECT_FALSE(empty.setCurrentPosition(0));
    EXPECT_FALSE(empty.resetStream());
    EXPECT_EQ(0u, empty.read(&c, 1));
}

TEST(ByteBlockInputStream, ReadsCallerBytesInPlace) {
    char bytes[] = "xyz";
    ByteBlockInputStream in(bytes, 3);
    // The change shows up in the read because this constructor makes no copy; the caller's array
    // must therefore outlive the stream.
    bytes[1] = 'Y';
    char out[3];
    EXPECT_EQ(3u, in.read(out, 3));
    EXPECT_EQ(0, std::memcmp(out, "xYz", 3));
}

TEST(ByteBlockBuffer, GrowthRule) {
    ByteBlockBuffer b;
    EXPECT_EQ(0u, b.getCapacity());
    EXPECT_EQ(nullptr, b.getData());
    std::string ten(10, 'a');
    EXPECT_EQ(10u, b.write(ten.data(), 10));
    // The first allocation is at least 256 bytes. After that a need of 310 doubles the capacity to
    // 512, and 2000 exceeds the doubled 1024, so it is used directly.
    EXPECT_EQ(256u, b.getCapacity());
    std::string more(300, 'b');
    EXPECT_EQ(300u, b.write(more.data(), 300));
    EXPECT_EQ(512u, b.getCapacity());
    EXPECT_EQ(310u, b.getSize());
    // A need above twice the capacity is taken as it is.
    b.ensureCapacity(2000);
    EXPECT_EQ(2000u, b.getCapacity());
    EXPECT_EQ(310u, b.getSize());
    EXPECT_EQ(0u, b.write(nullptr, 3));
    EXPECT_EQ(0u, b.write("x", 0));
}

TEST(ByteBlockBuffer, SetSizeAndExpand) {
    ByteBlockBuffer b;
    b.setSize(4);
    EXPECT_EQ(4u, b.getSize());
    EXPECT_EQ(256u, b.getCapacity());
    std::memcpy(b.getData(), "wxyz", 4);
    b.setSize(2);
    EXPECT_EQ(2u, b.getSize());
    b.expand(0);
    EXPECT_EQ(2u, b.getSize());
    // The argument is added to the current size, not a new total: 2 + 3 = 5. The contents of the
    // added bytes are not checked.
    b.expand(3);
    EXPECT_EQ(5u, b.getSize());
    EXPECT_EQ(0, std::memcmp(b.getData(), "wx", 2));
}

TEST(ByteBlockBuffer, WriteThenReadBack) {
    ByteBlockBuffer b;
    b << "line one\n" << 42 << "\n";
    EXPECT_TRUE(b.resetStream());
    StringBuffer line;
    EXPECT_TRUE(b.readLine(&line));
    EXPECT_EQ("line one", str(line));
    line.clear();
    EXPECT_TRUE(b.readLine(&line));
    EXPECT_EQ("42", str(line));
    EXPECT_FALSE(b.readLine(&line));

    EXPECT_FALSE(b.setCurrentPosition(b.getSize()));
    // The buffer holds 9 + 3 = 12 bytes, so the last valid position is 11, where the final newline
    // lies.
    EXPECT_TRUE(b.setCurrentPosition(b.getSize() - 1));
    char c;
    EXPECT_EQ(1u, b.read(&c, 5));
    EXPECT_EQ('\n', c);
}

TEST(ByteBlockBuffer, ClearResetsEverything) {
    ByteBlockBuffer b;
    b << "0123456789";
    char buf[4];
    b.resetStream();
    b.read(buf, 4);
    b.clear();
    EXPECT_EQ(0u, b.getSize());
    EXPECT_EQ(0u, b.getCapacity());
    EXPECT_EQ(nullptr, b.getData());
    EXPECT_EQ(0, b.getCurrentPosition());
    // Nothing is read from freed storage.
    EXPECT_EQ(0u, b.read(buf, 4));
    b << "ab";
    // No resetStream is needed first: writing appends at the size and leaves the read position at
    // 0, where clear put it.
    EXPECT_EQ(2u, b.read(buf, 4));
    EXPECT_EQ(0, std::memcmp(buf, "ab", 2));
}

TEST(ByteBlockBuffer, ReadPastTheSizeReturnsNothing) {
    ByteBlockBuffer b;
    b << "abcdef";
    EXPECT_TRUE(b.setCurrentPosition(5));
    // Shrinking does not pull the position back. A remaining count of 2 - 5 in unsigned arithmetic
    // would wrap to a huge number, so read has to compare before it subtracts.
    b.setSize(2);  // the read position is now past the size
    char buf[8];
    EXPECT_EQ(0u, b.read(buf, 8));
}

TEST(ByteBlockBuffer, CopyAndByteBlock) {
    ByteBlockBuffer empty;
    EXPECT_TRUE(empty.getByteBlock().isNull());
    ByteBlockBuffer emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.getData());

    ByteBlockBuffer b;
    b << "hello";
    b.resetStream();
    char c;
    b.read(&c, 1);
    ByteBlockBuffer copy(b);
    EXPECT_EQ(b.getSize(), copy.getSize());
    EXPECT_EQ(b.getCapacity(), copy.getCapacity());
    // The copy takes over the read position and the capacity along with the bytes, but has storage
    // of its own. getByteBlock ignores the position and returns all five bytes.
    EXPECT_EQ(1, copy.getCurrentPosition());
    EXPECT_NE(b.getData(), copy.getData());

    ByteBlock block = copy.getByteBlock();
    ASSERT_EQ(5u, block.getLength());
    EXPECT_EQ(0, std::memcmp(block.getData(), "hello", 5));
}

}  // namespace
}  // namespace _jyx_telva_utl
