/*
 * Checks the byte format of BinaryWriter and BinaryReader by writing values into memory, comparing
 * the bytes with worked examples and reading them back. Most tests collect the output in a
 * RecordingStream, or through written(), and then open a ByteBlockInputStream over those bytes for
 * a reader. The larger ones make streams longer than the one-MiB buffer, so that values and raw
 * data cross its ends in both directions. The rest cover refused writes, reads past the end,
 * damaged lengths, repositioning, and how long a stream held by a StreamHolder lives. The writer
 * buffers, so its bytes may be inspected only after flush() or after its destructor has run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"

namespace _jyx_telva_v2 {
namespace binary_db {
namespace {

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::ReducedPrecisionFloat;
using _jyx_telva_utl::ReducedPrecisionInteger;
using Bytes = std::vector<unsigned char>;

// The tests size their data from the writer's own buffer size, so they still cross a buffer end if
// that constant changes.
constexpr uint32_t kMiB = BinaryWriter::kBufferSize;

using testsupport::thrownText;

// Keeps every byte and the size of every write it receives.
class RecordingStream : public OutputStream {
  public:
    // Returning len tells the writer that everything was accepted; RefusingStream below returns 0
    // to make it fail.
    unsigned write(const char* data, unsigned len) override {
        writes.push_back(len);
        bytes.insert(bytes.end(), data, data + len);
        return len;
    }
    // One entry per call, which is how the bypass test sees what went out directly and what was
    // buffered.
    std::vector<unsigned> writes;
    Bytes bytes;
};

// The bytes `writeValues` produces.
Bytes written(const std::function<void(BinaryWriter&)>& writeValues) {
    // The stream is declared outside the writer's block so that it outlives the writer.
    RecordingStream out;
    {
        BinaryWriter writer(out);
        writeValues(writer);
        writer.flush();
    }
    return out.bytes;
}

// Gives two upper-case digits per byte with single spaces between them, the same spelling as the
// example table, so a mismatch prints readably.
std::string hex(const Bytes& bytes) {
    std::string text;
    // Room for exactly a space, two digits and the terminating zero.
    char piece[4];
    for (unsigned char b : bytes) {
        std::snprintf(piece, sizeof piece, text.empty() ? "%02X" : " %02X", b);
        text += piece;
    }
    return text;
}

// The inverse of hex(): it steps three characters at a time, two digits and one separator, so the
// text must have exactly one space between bytes and none in front.
Bytes fromHex(const std::string& text) {
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 3)
        bytes.push_back(
            static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

// One worked example: a value, how to write it, how to read it, its bytes.
struct Example {
    const char* form;
    // Signed values are widened to 64 bits, so -1 is all ones here even for s16 and s32;
    // readForm() widens its results the same way, and the two can be compared directly.
    uint64_t value;  // the value's bit pattern, sign-extended for signed forms
    const char* bytes;
};

// Narrows the pattern to the width of the form, keeping the low bits. A form that is not listed
// writes nothing, so a new one has to be added here and in readForm() together.
void writeForm(BinaryWriter& w, const std::string& form, uint64_t v) {
    if (form == "u16") w.writeUINT16(uint16_t(v));
    if (form == "u32") w.writeUINT32(uint32_t(v));
    if (form == "u64") w.writeUINT64(v);
    if (form == "s16") w.writeINT16(int16_t(v));
    if (form == "s32") w.writeINT32(int32_t(v));
    if (form == "s64") w.writeINT64(int64_t(v));
    if (form == "y32") w.writeSymmetricUINT32(uint32_t(v));
    if (form == "y64") w.writeSymmetricUINT64(v);
}

uint64_t readForm(BinaryReader& r, const std::string& form) {
    if (form == "u16") return r.readUINT16();
    if (form == "u32") return r.readUINT32();
    if (form == "u64") return r.readUINT64();
    // The step through int64_t copies the sign into the upper bits; a direct cast from an unsigned
    // 16-bit value would leave them zero.
    if (form == "s16") return uint64_t(int64_t(r.readINT16()));
    if (form == "s32") return uint64_t(int64_t(r.readINT32()));
    if (form == "s64") return uint64_t(r.readINT64());
    if (form == "y32") return r.readSymmetricUINT32();
    if (form == "y64") return r.readSymmetricUINT64();
    return ~uint64_t(0);
}

// The u forms hold seven bits per byte, highest group first, with 80 set on all but the last: 300
// = 2 * 128 + 44 gives 82 2C. From 2^56 on, a u64 takes nine bytes, the ninth carrying a full
// eight bits (8 * 7 + 8 = 64). The s forms first interleave the signs, 0, -1, 1, -2 becoming 0, 1,
// 2, 3, so small negative numbers stay short: -64 becomes 127, or 7F, and 64 becomes 128, or 81
// 00.
const Example kExamples[] = {
    {"u32", 0, "00"},
    {"u32", 127, "7F"},
    {"u32", 128, "81 00"},
    {"u32", 300, "82 2C"},
    {"u32", 16383, "FF 7F"},
    {"u32", 16384, "81 80 00"},
    {"u32", 1u << 28, "81 80 80 80 00"},
    {"u32", 0xFFFFFFFFu, "8F FF FF FF 7F"},
    {"u16", 65535, "83 FF 7F"},
    {"u64", (uint64_t(1) << 56) - 1, "FF FF FF FF FF FF FF 7F"},
    {"u64", uint64_t(1) << 56, "80 C0 80 80 80 80 80 80 00"},
    {"u64", uint64_t(1) << 63, "C0 80 80 80 80 80 80 80 00"},
    {"u64", ~uint64_t(0), "FF FF FF FF FF FF FF FF FF"},
    {"s32", 0, "00"},
    {"s32", uint64_t(-1), "01"},
    {"s32", 1, "02"},
    {"s32", uint64_t(-2), "03"},
    {"s32", 63, "7E"},
    {"s32", uint64_t(-64), "7F"},
    {"s32", 64, "81 00"},
    {"s32", 2147483647, "8F FF FF FF 7E"},
    {"s32", uint64_t(int64_t(-2147483647 - 1)), "8F FF FF FF 7F"},
    {"s16", uint64_t(int64_t(-32768)), "83 FF 7F"},
    {"s64", uint64_t(int64_t(-1)), "01"},
    {"s64", uint64_t(std::numeric_limits<int64_t>::min()), "FF FF FF FF FF FF FF FF FF"},
    {"y32", 0, "C0"},
    {"y32", 63, "FF"},
    {"y32", 64, "81 40"},
    {"y32", 4095, "BF 7F"},
    {"y32", 4096, "81 00 40"},
    {"y32", 1u << 30, "81 00 00 00 00 40"},
    {"y32", 0xFFFFFFFFu, "83 3F 3F 3F 3F 7F"},
    {"y64", ~uint64_t(0), "8F 3F 3F 3F 3F 3F 3F 3F 3F 3F 7F"},
};

TEST(BinaryStream, WorkedExamplesBothWays) {
    for (const Example& e : kExamples) {
        const std::string form = e.form;
        Bytes bytes = written([&](BinaryWriter& w) { writeForm(w, form, e.value); });
        EXPECT_EQ(e.bytes, hex(bytes)) << form << " " << e.value;

        // The reader gets the table's bytes, not the writer's, so an error made alike on both
        // sides cannot cancel out.
        Bytes expected = fromHex(e.bytes);
        ByteBlockInputStream in(expected.data(), unsigned(expected.size()));
        BinaryReader reader(in);
        EXPECT_EQ(e.value, readForm(reader, form)) << form << " " << e.bytes;
        // The value alone is not enough: the reader must also have consumed exactly the bytes of
        // the example.
        EXPECT_EQ(expected.size(), reader.getAbsolutePosition()) << form << " " << e.bytes;
        // The symmetric forms hold six bits per byte, with 80 marking the first byte and 40 the
        // last: 64 gives groups 1 and 0, so 81 40, and a single byte such as C0 carries both
        // marks. Since both ends are marked, the value can be read from behind, which must return
        // the position to 0.
        if (form[0] == 'y') {
            uint64_t back = form == "y32" ? reader.readSymmetricUINT32Backwards()
                                          : reader.readSymmetricUINT64Backwards();
            EXPECT_EQ(e.value, back) << form << " " << e.bytes;
            EXPECT_EQ(0u, reader.getAbsolutePosition()) << form << " " << e.bytes;
        }
    }
}

TEST(BinaryStream, StringExamples) {
    // Null is the lone byte 80, which the shortest form of a 32-bit length never starts with, so
    // it stays distinct on disk from the empty text's 00. Data has no such distinction: a null
    // pointer or a length of 0 both give 80.
    EXPECT_EQ("80", hex(written([](BinaryWriter& w) { w.writeString(nullptr); })));
    EXPECT_EQ("00", hex(written([](BinaryWriter& w) { w.writeString(""); })));
    EXPECT_EQ("03 61 62 63", hex(written([](BinaryWriter& w) { w.writeString("abc"); })));
    EXPECT_EQ("80", hex(written([](BinaryWriter& w) { w.writeData(nullptr, 4); })));
    EXPECT_EQ("80", hex(written([](BinaryWriter& w) { w.writeData("x", 0); })));
    EXPECT_EQ("02 01 FF", hex(written([](BinaryWriter& w) { w.writeData("\x01\xFF", 2); })));

    Bytes bytes = written([](BinaryWriter& w) {
        w.writeString(nullptr);
        w.writeString("");
        w.writeString("abc");
        w.writeData(nullptr, 0);
        w.writeData("\x01\xFF", 2);
        w.writeUINT32(7);
    });
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    EXPECT_EQ(nullptr, reader.readString());
    EXPECT_EQ(nullptr, reader.readString());  // the empty text reads back as null
    // The caller owns what the reader returns: text is released with delete[], data with free().
    std::unique_ptr<char[]> abc(reader.readString());
    EXPECT_STREQ("abc", abc.get());
    // Starts at a wrong value to show that readData() sets the length even when it returns null.
    uint32_t length = 99;
    EXPECT_EQ(nullptr, reader.readData(length));
    EXPECT_EQ(0u, length);
    unsigned char* data = reader.readData(length);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(2u, length);
    EXPECT_EQ(0, std::memcmp("\x01\xFF", data, 2));
    std::free(data);
    // A trailing number that reads correctly shows that the nulls and texts before it consumed the
    // right number of bytes.
    EXPECT_EQ(7u, reader.readUINT32());
}

TEST(BinaryStream, ReducedPrecisionForms) {
    Bytes bytes = written([](BinaryWriter& w) {
        w.writeReducedPrecisionInteger(ReducedPrecisionInteger{0x1234});
        w.writeReducedPrecisionFloat(ReducedPrecisionFloat::make(-2, 0xAB));
        w.writeChar('z');
    });
    // The integer is two fixed bytes, low byte first (34 12). The float is its low part in the
    // signed form, -2 as 03, and then its high part as one raw byte, AB.
    EXPECT_EQ("34 12 03 AB 7A", hex(bytes));
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    EXPECT_EQ(0x1234, reader.readReducedPrecisionInteger().value);
    ReducedPrecisionFloat f = reader.readReducedPrecisionFloat();
    EXPECT_EQ(-2, f.getLowPart());
    EXPECT_EQ(0xAB, f.getHighPart());
    EXPECT_EQ('z', reader.readChar());
}

// Every power of two and its neighbours through every form, in one stream
// longer than the buffer, so values straddle buffer ends.
TEST(BinaryStream, PowersOfTwoRoundTripAcrossBufferEnds) {
    std::vector<uint64_t> values;
    for (int bit = 0; bit < 64; ++bit) {
        uint64_t p = uint64_t(1) << bit;
        // The complement ~p adds patterns with the high bits set, which the signed forms read as
        // negative numbers.
        for (uint64_t v : {p - 1, p, p + 1, ~p}) values.push_back(v);
    }
    const char* forms[] = {"u16", "u32", "u64", "s16", "s32", "s64", "y32", "y64"};
    // What a form gives back after its narrowing: 65536 through u16 is 0, and 32768 through s16 is
    // -32768, widened again to 64 bits.
    auto expected = [](const std::string& form, uint64_t v) -> uint64_t {
        if (form == "u16") return uint16_t(v);
        if (form == "u32" || form == "y32") return uint32_t(v);
        if (form == "s16") return uint64_t(int64_t(int16_t(v)));
        if (form == "s32") return uint64_t(int64_t(int32_t(v)));
        return v;
    };
    RecordingStream out;
    uint64_t count = 0;
    {
        // There is no flush here: the destructor hands over the last buffered bytes, so this block
        // must close before out.bytes is read.
        BinaryWriter writer(out);
        // The position counts buffered bytes too. It is tested only between passes, so the stream
        // always ends with a complete pass.
        while (writer.getPosition() < 3 * uint64_t(kMiB)) {
            for (const char* form : forms)
                for (uint64_t v : values) writeForm(writer, form, v), ++count;
            // Ends each pass with a marker that is not in count; a reader that has slipped by some
            // bytes is caught here at the latest.
            writer.writeChar('|');
        }
    }
    ByteBlockInputStream in(out.bytes.data(), unsigned(out.bytes.size()));
    BinaryReader reader(in);
    // Count is a multiple of one pass (8 forms * 256 values = 2048), so the inner loops cannot run
    // beyond what was written.
    for (uint64_t n = 0; n < count;) {
        for (const char* form : forms) {
            for (uint64_t v : values) {
                // Stops at the first mismatch, because the values after it could be misaligned too
                // and would only repeat the failure.
                ASSERT_EQ(expected(form, v), readForm(reader, form))
                    << form << " " << v << " at " << reader.getAbsolutePosition();
                ++n;
            }
        }
        ASSERT_EQ('|', reader.readChar());
    }
    EXPECT_EQ(out.bytes.size(), reader.getAbsolutePosition());
    EXPECT_EQ(0u, reader.readUINT32());  // past the end: zeros
}

TEST(BinaryStream, A32BitVarintStraddlingTheBufferEndReadsAfterTheRefill) {
    // Leaves two bytes before the buffer's end, while the next number needs five: it lies at
    // offsets kMiB - 2 to kMiB + 2.
    Bytes filler(kMiB - 2, 0x11);
    Bytes bytes = written([&](BinaryWriter& w) {
        w.writeRawData(filler.data(), uint32_t(filler.size()));
        w.writeUINT32(0xFFFFFFFF);
        w.writeUINT32(300);
    });
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    Bytes back(filler.size());
    reader.readRawData(back.data(), uint32_t(back.size()));
    EXPECT_EQ(filler, back);
    EXPECT_EQ(0xFFFFFFFFu, reader.readUINT32());
    // The buffer now starts at the number's own first byte, not at kMiB, so all five bytes lie in
    // one load and can be decoded together.
    EXPECT_EQ(kMiB - 2u, reader.getBufferStart());
    EXPECT_EQ(300u, reader.readUINT32());
}

TEST(BinaryStream, SymmetricRunsReadBackwardsFromTheEndToTheStart) {
    // The varying shift mixes short and long encodings, so buffer ends fall at different places
    // within the values.
    std::vector<uint64_t> values;
    for (uint64_t i = 0; values.size() < 400000; ++i)
        values.push_back(i * i * 2654435761u >> (i % 40));
    RecordingStream out;
    {
        BinaryWriter writer(out);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The parity of the index decides the width. The backward loop relies on the same rule
            // to ask for the matching form.
            if (i % 2 == 0)
                writer.writeSymmetricUINT64(values[i]);
            else
                writer.writeSymmetricUINT32(uint32_t(values[i]));
        }
    }
    // Makes sure that the backward reads really have to load the buffer more than once.
    ASSERT_GT(out.bytes.size(), 2u * kMiB);
    ByteBlockInputStream in(out.bytes.data(), unsigned(out.bytes.size()));
    BinaryReader reader(in);
    // The end itself is not a position the stream accepts: the buffer is
    // reloaded backwards from there.
    EXPECT_FALSE(reader.goToReadPosition(out.bytes.size()));
    // The index is unsigned, so it is tested before it is decremented: the body sees size - 1 down
    // to 0 and the loop ends without using a wrapped index.
    for (std::size_t i = values.size(); i-- > 0;) {
        uint64_t expected = i % 2 == 0 ? values[i] : uint32_t(values[i]);
        uint64_t got = i % 2 == 0 ? reader.readSymmetricUINT64Backwards()
                                  : reader.readSymmetricUINT32Backwards();
        ASSERT_EQ(expected, got) << i;
    }
    EXPECT_EQ(0u, reader.getAbsolutePosition());
    EXPECT_EQ(0u, reader.readSymmetricUINT32Backwards());  // at the start: nothing
    EXPECT_EQ(0u, reader.getAbsolutePosition());
}

TEST(BinaryStream, DataAboveOneMiBBypassesTheBuffer) {
    Bytes big(kMiB + 1);
    // Neighbouring bytes differ, so data shifted by a byte at a seam would not compare equal.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    RecordingStream out;
    BinaryWriter writer(out);
    writer.writeChar('a');
    writer.writeRawData(big.data(), uint32_t(big.size()));
    // The buffered byte first, then one MiB directly; the last byte waits.
    EXPECT_EQ((std::vector<unsigned>{1, kMiB}), out.writes);
    // Buffered, handed over and both together: 1, kMiB + 1 and kMiB + 2.
    EXPECT_EQ(1u, writer.getLength());
    EXPECT_EQ(1u + kMiB, writer.getWritten());
    EXPECT_EQ(2u + kMiB, writer.getPosition());
    // The same bytes again, now with a length in front, and then a text of three buffers: both
    // length-prefixed paths with content larger than the buffer.
    writer.writeData(big.data(), uint32_t(big.size()));
    writer.writeString(std::string(3 * kMiB, 'q').c_str());
    writer.flush();

    ByteBlockInputStream in(out.bytes.data(), unsigned(out.bytes.size()));
    BinaryReader reader(in);
    EXPECT_EQ('a', reader.readChar());
    Bytes back(big.size());
    reader.readRawData(back.data(), uint32_t(back.size()));
    EXPECT_EQ(big, back);
    uint32_t length = 0;
    unsigned char* data = reader.readData(length);
    ASSERT_EQ(big.size(), length);
    EXPECT_EQ(0, std::memcmp(big.data(), data, length));
    std::free(data);
    std::unique_ptr<char[]> text(reader.readString());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::string(3 * kMiB, 'q'), text.get());
    EXPECT_EQ(out.bytes.size(), reader.getAbsolutePosition());
}

// Refuses everything.
class RefusingStream : public OutputStream {
  public:
    unsigned write(const char*, unsigned) override { return 0; }
};

TEST(BinaryStream, ARefusedWriteThrows) {
    RefusingStream out;
    BinaryWriter writer(out);
    // This only fills the buffer, so the refusal does not show until the flush.
    writer.writeUINT32(5);
    EXPECT_EQ("BinaryWriter failed\n", thrownText([&] { writer.flush(); }));
    EXPECT_EQ(1u, writer.getLength());  // the bytes stay buffered
    // More than the buffer can hold, so the write has to reach the stream, and fail, without any
    // flush.
    Bytes big(kMiB + 5);
    EXPECT_EQ("BinaryWriter failed\n",
              thrownText([&] { writer.writeRawData(big.data(), uint32_t(big.size())); }));
}

TEST(BinaryStream, ReadingPastTheEndGivesZerosAndNulls) {
    Bytes bytes{0x05};
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    // The one byte is a complete number even for the 64-bit form; the reads from here on are past
    // the end.
    EXPECT_EQ(5u, reader.readUINT64());
    EXPECT_EQ(0u, reader.readUINT32());
    EXPECT_EQ(0u, reader.readSymmetricUINT64());
    // A missing length reads as 0, and length 0 gives null, as for an empty text.
    EXPECT_EQ(nullptr, reader.readString());
    uint32_t length = 9;
    EXPECT_EQ(nullptr, reader.readData(length));
    EXPECT_EQ(0u, length);
    // Far past the end, across buffer loads.
    Bytes sink(3 * kMiB);
    // Three MiB asked of a one-byte stream: the call has to come back, and the reads after it
    // still give zeros.
    reader.readRawData(sink.data(), uint32_t(sink.size()));
    EXPECT_EQ(0u, reader.readUINT16());
    EXPECT_EQ(0, reader.readChar());
}

TEST(BinaryStream, DamagedLengthsAllocateNoMoreThanTheStreamHolds) {
    // A length of 0xFFFFFFFF followed by three bytes.
    Bytes bytes = fromHex("8F FF FF FF 7F 61 62 63");
    {
        ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
        BinaryReader reader(in);
        std::unique_ptr<char[]> text(reader.readString());
        ASSERT_NE(nullptr, text);
        // Only the three bytes present are returned, with a terminating zero after them.
        EXPECT_STREQ("abc", text.get());
        // Five bytes of length plus the claimed size. The ull suffix matters: in 32 bits the sum
        // would wrap around to 4.
        EXPECT_EQ(5u + 0xFFFFFFFFull, reader.getAbsolutePosition());  // consumed as claimed
        EXPECT_EQ(0u, reader.readUINT32());
    }
    {
        ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
        BinaryReader reader(in);
        uint32_t length = 0;
        unsigned char* data = reader.readData(length);
        ASSERT_NE(nullptr, data);
        // The length reported is what was really read, not what the stream claimed, so the caller
        // can use it as the size of the data.
        EXPECT_EQ(3u, length);
        EXPECT_EQ(0, std::memcmp("abc", data, 3));
        std::free(data);
    }
    // A claimed length that still fits the buffer but not the stream.
    Bytes shortData = fromHex("0A 61 62");
    ByteBlockInputStream in(shortData.data(), unsigned(shortData.size()));
    BinaryReader reader(in);
    uint32_t length = 0;
    unsigned char* data = reader.readData(length);
    // Ten bytes were claimed and two are there.
    EXPECT_EQ(2u, length);
    std::free(data);
}

TEST(BinaryStream, PositioningRefreshAndReset) {
    ByteBlockBuffer stream;
    {
        BinaryWriter writer(stream);
        // Values 0 to 127 take one byte and the others two, so value v from 128 on starts at 128 +
        // 2 * (v - 128), and the stream ends at 128 + 872 * 2 = 1872. The offsets below follow
        // from this.
        for (uint32_t i = 0; i < 1000; ++i) writer.writeUINT32(i);
    }
    stream.resetStream();
    BinaryReader reader(stream);
    EXPECT_TRUE(reader.goToReadPosition(200));  // inside the buffer
    EXPECT_EQ(0u, reader.getBufferStart());
    // getPosition() is relative to the buffer's start; with that start at 0 it equals the offset
    // in the stream.
    EXPECT_EQ(200u, reader.getPosition());
    EXPECT_TRUE(reader.goToReadPosition(128));  // value 128 starts at offset 128
    EXPECT_EQ(128u, reader.readUINT32());

    // Bytes appended after the buffer was filled show after a refresh.
    uint64_t end = stream.getSize();
    {
        BinaryWriter writer(stream);
        writer.writeString("appended");
    }
    reader.goToReadPosition(end);
    // Still null: the reader answers from the buffer it loaded before the text was appended.
    EXPECT_EQ(nullptr, reader.readString());
    // Goes back first, since the failed read may have moved the position, and refresh() is to
    // reload at the text's start.
    reader.goToReadPosition(end);
    reader.refresh();
    std::unique_ptr<char[]> text(reader.readString());
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("appended", text.get());

    // Offset 130 is where value 129 starts, after the two bytes of 128. Reading it moves on to
    // 132, where the next reload begins with value 130.
    reader.readInFullBufferAtPosition(130, 0);
    EXPECT_EQ(130u, reader.getBufferStart());
    EXPECT_EQ(129u, reader.readUINT32());
    reader.readInFullBufferAtCurrentPosition();
    EXPECT_EQ(132u, reader.getBufferStart());
    EXPECT_EQ(130u, reader.readUINT32());
    // A position far beyond the end is refused, and a read after the refusal gives zero.
    EXPECT_FALSE(reader.goToReadPosition(uint64_t(1) << 40));
    EXPECT_EQ(0u, reader.readUINT32());
    reader.resetStream();
    EXPECT_EQ(0u, reader.getAbsolutePosition());
    EXPECT_EQ(0u, reader.readUINT32());
    // The first value is 0, which a read past the end would give as well; only this 1 proves that
    // the reader is back at the start.
    EXPECT_EQ(1u, reader.readUINT32());

    // Filled with a nonzero byte, so the zeros found below must have been put there by the call.
    Bytes into(4, 0xEE);
    // Set on the stream itself, not on the reader: two bytes remain, and the other two of the four
    // asked for are filled with zeros.
    stream.setCurrentPosition(stream.getSize() - 2);
    reader.readInAtCurrentPosition(into.data(), 4);
    EXPECT_EQ(0, into[2]);
    EXPECT_EQ(0, into[3]);
}

// Streams owned by holders; they count their deletions.
int streamDeletions = 0;

class OwnedOutput : public RecordingStream {
  public:
    ~OwnedOutput() override { ++streamDeletions; }
};

class OwnedInput : public ByteBlockInputStream {
  public:
    OwnedInput(const void* bytes, unsigned length) : ByteBlockInputStream(bytes, length) {}
    ~OwnedInput() override { ++streamDeletions; }
};

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;

TEST(BinaryStream, HoldersStayLockedWhileTheWriterAndReaderLive) {
    _jyx_telva_object::CollectQueue::singleton();
    // Runs before the counter is cleared, so that objects left over from earlier tests cannot add
    // to it. Deletions wait for this call, which is why each count below is checked only after it.
    ASSERT_TRUE(Finalizer::run());
    streamDeletions = 0;
    auto* output = new OwnedOutput();
    ObjRef<BinaryWriter::StreamHolder> outHolder(new BinaryWriter::StreamHolder(output));
    {
        BinaryWriter writer(outHolder);
        // One reference is the test's and one the writer's own.
        EXPECT_EQ(2, outHolder->getStrongCount());
        outHolder = nullptr;
        ASSERT_TRUE(Finalizer::run());
        EXPECT_EQ(0, streamDeletions);  // the writer keeps it alive
        writer.writeString("held");
    }
    // The raw pointer is still valid although the last reference went with the writer, because the
    // holder is deleted only by the next Finalizer::run(). The bytes must be copied before that
    // call.
    EXPECT_EQ("04 68 65 6C 64", hex(output->bytes));  // flushed on destruction
    Bytes bytes = output->bytes;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, streamDeletions);

    ObjRef<BinaryReader::StreamHolder> inHolder(
        new BinaryReader::StreamHolder(new OwnedInput(bytes.data(), unsigned(bytes.size()))));
    {
        BinaryReader reader(inHolder);
        inHolder = nullptr;
        ASSERT_TRUE(Finalizer::run());
        // Still the one deletion of the output stream: the reader alone keeps its holder alive.
        EXPECT_EQ(1, streamDeletions);
        std::unique_ptr<char[]> text(reader.readString());
        EXPECT_STREQ("held", text.get());
    }
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(2, streamDeletions);
}

TEST(BinaryStream, MissingStreamsAreRefused) {
    _jyx_telva_object::CollectQueue::singleton();
    EXPECT_EQ("BinaryWriter failed\n", thrownText([] { BinaryWriter writer(nullptr); }));
    EXPECT_EQ("BinaryReader failed\n", thrownText([] { BinaryReader reader(nullptr); }));
    // A holder that exists but has no stream inside, unlike the null holder above.
    ObjRef<BinaryWriter::StreamHolder> emptyOut(new BinaryWriter::StreamHolder(nullptr));
    // A constructor that throws gets no destructor call, so it has to give up its hold on the
    // holder itself before throwing.
    EXPECT_EQ("BinaryWriter failed\n", thrownText([&] { BinaryWriter writer(emptyOut); }));
    EXPECT_EQ(1, emptyOut->getStrongCount());  // unlocked again by the failed writer
    ObjRef<BinaryReader::StreamHolder> emptyIn(new BinaryReader::StreamHolder(nullptr));
    EXPECT_EQ("BinaryReader failed\n", thrownText([&] { BinaryReader reader(emptyIn); }));
    EXPECT_EQ(1, emptyIn->getStrongCount());
    // Both references are dropped first, so that the run below also disposes of holders without a
    // stream.
    emptyOut = nullptr;
    emptyIn = nullptr;
    EXPECT_TRUE(Finalizer::run());
}

}  // namespace
}  // namespace binary_db
}  // namespace _jyx_telva_v2
