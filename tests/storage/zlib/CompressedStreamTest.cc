#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "storage/zlib/CompressedStream.h"

namespace _jyx_telva_pure_zlib {
namespace {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::OutputStream;

const unsigned char kEmptyDefault[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

// `n` bytes: random (incompressible) or text-like (compressible).
std::string makeData(unsigned n, bool random, unsigned seed = 1) {
    std::string s(n, '\0');
    std::mt19937 gen(seed);
    if (random) {
        for (auto& c : s) c = char(gen());
    } else {
        static const char* words[] = {"cache ", "hit ", "miss ", "socket ", "0x1f ", "\n"};
        std::string text;
        while (text.size() < n) text += words[gen() % 6];
        s = text.substr(0, n);
    }
    return s;
}

std::string str(const ByteBlock& b) {
    return b.isNull() ? std::string()
                      : std::string(reinterpret_cast<const char*>(b.getData()), b.getLength());
}

std::string str(const ByteBlockBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.getData()), b.getSize());
}

// Keeps what it accepts and the size of every write; refuses everything once
// `room` bytes have been taken.
class RecordingStream : public OutputStream {
  public:
    explicit RecordingStream(size_t room = ~size_t(0)) : room(room) {}
    unsigned write(const char* data, unsigned len) override {
        if (bytes.size() + len > room) return 0;
        bytes.append(data, len);
        writes.push_back(len);
        return len;
    }
    void flush() override { ++flushes; }
    std::string bytes;
    std::vector<unsigned> writes;
    int flushes = 0;
    size_t room;
};

// Inflates `compressed` through a CompressedInputStream in reads of `chunk`.
std::string inflateInChunks(const std::string& compressed, unsigned chunk,
                            DecompressionStatus* status = nullptr) {
    ByteBlockInputStream source(compressed.data(), unsigned(compressed.size()));
    CompressedInputStream in(&source);
    std::string out;
    std::vector<char> piece(chunk);
    for (;;) {
        unsigned n = in.read(piece.data(), chunk);
        out.append(piece.data(), n);
        if (n < chunk) break;
    }
    if (status != nullptr) *status = in.getStatus();
    return out;
}

TEST(Compress, EmptyInputGivesTheEightByteEmptyStream) {
    ByteBlock block = Compress::compressData("", 0);
    ASSERT_EQ(8u, block.getLength());
    EXPECT_EQ(0, std::memcmp(kEmptyDefault, block.getData(), 8));
    ByteBlock nullData = Compress::compressData(nullptr, 10);
    EXPECT_EQ(str(block), str(nullData));

    DecompressionStatus status = DecompressionStatus::Damaged;
    ByteBlock back = Compress::decompressData(block.getData(), block.getLength(), status);
    EXPECT_TRUE(back.isNull());
    EXPECT_EQ(DecompressionStatus::Ok, status);
}

TEST(Compress, RoundTripsAcrossBufferBoundaries) {
    // Sizes around the 5120-byte buffer on both sides, and the 1024-byte reads
    // of the block reader.
    const unsigned sizes[] = {1,    1023, 1024,          1025,   5119,
                              5120, 5121, 3 * 5120 + 17, 100000, 1 << 20};
    for (bool random : {false, true}) {
        for (unsigned size : sizes) {
            std::string data = makeData(size, random, size);
            ByteBlock packed = Compress::compressData(data.data(), size);
            ASSERT_FALSE(packed.isNull());
            EXPECT_EQ(0x78, packed.getData()[0]);
            // Cross-check with zlib's own decoder.
            std::vector<unsigned char> raw(size);
            uLongf rawLen = size;
            ASSERT_EQ(Z_OK, uncompress(raw.data(), &rawLen, packed.getData(), packed.getLength()));
            ASSERT_EQ(size, rawLen);

            DecompressionStatus status = DecompressionStatus::Damaged;
            ByteBlock back = Compress::decompressData(packed.getData(), packed.getLength(), status);
            EXPECT_EQ(DecompressionStatus::Ok, status) << size;
            EXPECT_TRUE(str(back) == data) << "size " << size << " random " << random;
        }
    }
}

TEST(Compress, ConcatenatedBlocksReadAsOneSequence) {
    std::string a = makeData(7000, true, 3);
    std::string b = makeData(300, false, 4);
    std::string joined = str(Compress::compressData(a.data(), unsigned(a.size()))) +
                         str(Compress::compressData("", 0)) +
                         str(Compress::compressData(b.data(), unsigned(b.size())));
    DecompressionStatus status = DecompressionStatus::Damaged;
    ByteBlock back = Compress::decompressData(joined.data(), unsigned(joined.size()), status);
    EXPECT_TRUE(str(back) == a + b);
    EXPECT_EQ(DecompressionStatus::Ok, status);
}

TEST(Compress, DamagedAndTruncatedDataAreReported) {
    std::string data = makeData(20000, true, 9);
    std::string packed = str(Compress::compressData(data.data(), unsigned(data.size())));
    std::string badChecksum = packed;
    badChecksum.back() ^= 1;
    std::string badMiddle = packed;
    badMiddle[packed.size() / 2] ^= 0x55;

    struct Case {
        const char* name;
        std::string bytes;
        DecompressionStatus status;
        bool prefix;  // the result is a prefix of `data`
    };
    const Case cases[] = {
        {"not zlib", "this is not compressed at all", DecompressionStatus::Damaged, true},
        {"nothing", "", DecompressionStatus::Truncated, true},
        {"header only", packed.substr(0, 2), DecompressionStatus::Truncated, true},
        {"cut in half", packed.substr(0, packed.size() / 2), DecompressionStatus::Truncated, true},
        {"trailer cut", packed.substr(0, packed.size() - 1), DecompressionStatus::Truncated, true},
        {"bad checksum", badChecksum, DecompressionStatus::Damaged, true},
        {"bad middle", badMiddle, DecompressionStatus::Damaged, false},
        {"trailing garbage", packed + "xyz", DecompressionStatus::Damaged, true},
    };
    for (const Case& c : cases) {
        DecompressionStatus status = DecompressionStatus::Ok;
        ByteBlock back = Compress::decompressData(c.bytes.data(), unsigned(c.bytes.size()), status);
        EXPECT_EQ(c.status, status) << c.name;
        if (c.prefix) {
            std::string got = str(back);
            EXPECT_TRUE(data.compare(0, got.size(), got) == 0) << c.name;
        }
        // The plain form never throws and returns no more than was there.
        EXPECT_LE(Compress::decompressData(c.bytes.data(), unsigned(c.bytes.size())).getLength(),
                  data.size() + 0u);
    }
    // What is not zlib at all gives the null block.
    EXPECT_TRUE(Compress::decompressData("plain text", 10).isNull());
}

TEST(CompressedOutputStream, LevelShowsInTheHeader) {
    RecordingStream plain, most, fast;
    {
        CompressedOutputStream a(&plain);
        MostCompressedOutputStream b(&most);
        CompressedOutputStream c(&fast, 1);
    }
    const unsigned char emptyBest[] = {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    ASSERT_EQ(8u, plain.bytes.size());
    EXPECT_EQ(0, std::memcmp(kEmptyDefault, plain.bytes.data(), 8));
    ASSERT_EQ(8u, most.bytes.size());
    EXPECT_EQ(0, std::memcmp(emptyBest, most.bytes.data(), 8));
    EXPECT_EQ(0x78, (unsigned char)fast.bytes[0]);
    EXPECT_EQ(0x01, (unsigned char)fast.bytes[1]);

    // An invalid level makes a stream that takes nothing.
    RecordingStream none;
    {
        CompressedOutputStream bad(&none, 42);
        EXPECT_EQ(0u, bad.write("abc", 3));
        EXPECT_FALSE(bad.flush_self(false));
    }
    EXPECT_TRUE(none.bytes.empty());
}

TEST(CompressedOutputStream, PiecewiseWritesAndReadsRoundTrip) {
    std::string data = makeData(200000, true, 5) + makeData(150000, false, 6);
    const unsigned writeSizes[] = {1, 7, 5120, 13, 40000, 5119, 2};
    const unsigned readSizes[] = {1, 1000, 5120, 5121, 70000, 1 << 20};
    RecordingStream target;
    {
        CompressedOutputStream out(&target);
        size_t done = 0;
        for (unsigned i = 0; done < data.size(); ++i) {
            unsigned n = unsigned(std::min<size_t>(writeSizes[i % 7], data.size() - done));
            ASSERT_EQ(n, out.write(data.data() + done, n));
            done += n;
        }
        // While writing, compressed bytes leave only in whole buffers.
        for (unsigned w : target.writes) EXPECT_EQ(kBufferSize, w);
        EXPECT_FALSE(target.writes.empty());
        EXPECT_TRUE(out.flush_self(true));
    }
    for (unsigned chunk : readSizes) {
        DecompressionStatus status = DecompressionStatus::Damaged;
        EXPECT_TRUE(inflateInChunks(target.bytes, chunk, &status) == data) << chunk;
        EXPECT_EQ(DecompressionStatus::Ok, status) << chunk;
    }
}

TEST(CompressedOutputStream, FlushEndsAStreamAndDestructionAddsAnEmptyOne) {
    std::string data = makeData(30000, false, 8);
    RecordingStream target;
    std::string afterFlush;
    {
        CompressedOutputStream out(&target);
        ASSERT_EQ(data.size(), out.write(data.data(), unsigned(data.size())));
        out.flush();
        EXPECT_EQ(1, target.flushes);
        afterFlush = target.bytes;
        // What the target holds after a flush is complete data already.
        DecompressionStatus status = DecompressionStatus::Damaged;
        EXPECT_TRUE(inflateInChunks(afterFlush, 4096, &status) == data);
        EXPECT_EQ(DecompressionStatus::Ok, status);
    }
    ASSERT_EQ(afterFlush.size() + 8, target.bytes.size());
    EXPECT_EQ(0, std::memcmp(kEmptyDefault, target.bytes.data() + afterFlush.size(), 8));
    EXPECT_TRUE(inflateInChunks(target.bytes, 4096) == data);

    // Two flushes in a row add one empty stream; writing after a flush
    // continues the byte sequence in a new stream.
    RecordingStream twice;
    {
        CompressedOutputStream out(&twice);
        out.write("abc", 3);
        out.flush();
        size_t one = twice.bytes.size();
        out.flush();
        EXPECT_EQ(one + 8, twice.bytes.size());
        out.write("def", 3);
    }
    EXPECT_EQ("abcdef", inflateInChunks(twice.bytes, 100));
}

TEST(CompressedOutputStream, RefusedTargetStopsEverything) {
    // Large enough that the refusal comes while this write is under way
    // (deflate takes up to 64 KiB into its window before output must leave).
    std::string data = makeData(1 << 20, true, 11);
    RecordingStream target(2 * kBufferSize);
    {
        CompressedOutputStream out(&target);
        EXPECT_EQ(0u, out.write(data.data(), unsigned(data.size())));
        EXPECT_EQ(0u, out.write("x", 1));
        EXPECT_FALSE(out.flush_self(false));
        out.flush();
    }
    // The chunks passed on before the refusal stay; nothing more came.
    EXPECT_EQ(2 * kBufferSize, target.bytes.size());
    EXPECT_EQ(0, target.flushes);
    DecompressionStatus status = DecompressionStatus::Ok;
    std::string back = inflateInChunks(target.bytes, 4096, &status);
    EXPECT_EQ(DecompressionStatus::Truncated, status);
    EXPECT_TRUE(data.compare(0, back.size(), back) == 0);
}

TEST(CompressedInputStream, ReadsOnlyWholeBuffersFromItsSource) {
    // The source is read in kBufferSize pieces; a short read ends it.
    std::string data = makeData(60000, true, 12);
    std::string packed = str(Compress::compressData(data.data(), unsigned(data.size())));
    struct CountingSource : ByteBlockInputStream {
        using ByteBlockInputStream::ByteBlockInputStream;
        unsigned read(void* dest, unsigned n) override {
            sizes.push_back(n);
            return ByteBlockInputStream::read(dest, n);
        }
        std::vector<unsigned> sizes;
    } source(packed.data(), unsigned(packed.size()));
    CompressedInputStream in(&source);
    ByteBlockBuffer out;
    EXPECT_TRUE(in.readAll(&out));
    EXPECT_TRUE(str(out) == data);
    for (unsigned n : source.sizes) EXPECT_EQ(kBufferSize, n);
    EXPECT_EQ(packed.size() / kBufferSize + 1, source.sizes.size());
    // Reading on at the end costs no more source reads.
    char c;
    EXPECT_EQ(0u, in.read(&c, 1));
    EXPECT_EQ(packed.size() / kBufferSize + 1, source.sizes.size());
}

// Writes a little over 1 GiB (level 1, a 251-byte period) and checks that the
// writer started a second zlib stream and that reading back is seamless.
TEST(CompressedOutputStream, StartsANewStreamPastOneGibibyte) {
    const unsigned kChunk = 1 << 20;
    const unsigned kChunks = 1025;
    std::vector<char> chunk(kChunk + 251);
    for (unsigned i = 0; i < chunk.size(); ++i) chunk[i] = char(i % 251);
    ByteBlockBuffer packed;
    {
        CompressedOutputStream out(&packed, 1);
        for (unsigned k = 0; k < kChunks; ++k) {
            unsigned offset = unsigned((uint64_t(k) * kChunk) % 251);
            ASSERT_EQ(kChunk, out.write(chunk.data() + offset, kChunk));
        }
        EXPECT_TRUE(out.flush_self(true));
    }

    // The first zlib stream ends after 2^30 bytes, and another one follows.
    z_stream z;
    std::memset(&z, 0, sizeof z);
    ASSERT_EQ(Z_OK, inflateInit(&z));
    std::vector<unsigned char> sink(1 << 20);
    z.next_in = packed.getData();
    z.avail_in = packed.getSize();
    int result;
    do {
        z.next_out = sink.data();
        z.avail_out = unsigned(sink.size());
        result = inflate(&z, Z_NO_FLUSH);
    } while (result == Z_OK);
    ASSERT_EQ(Z_STREAM_END, result);
    EXPECT_EQ(uint64_t(1) << 30, uint64_t(z.total_out));
    ASSERT_GE(z.avail_in, 2u);
    EXPECT_EQ(0x78, z.next_in[0]);
    inflateEnd(&z);

    ByteBlockInputStream source(packed.getData(), packed.getSize());
    CompressedInputStream in(&source);
    uint64_t position = 0;
    bool same = true;
    for (;;) {
        unsigned n = in.read(sink.data(), unsigned(sink.size()));
        // Byte i of the stream is i % 251, as is byte i of the chunk: the
        // bytes read are the chunk's from position % 251 on.
        if (same && n > 0) same = std::memcmp(sink.data(), chunk.data() + position % 251, n) == 0;
        position += n;
        if (n < sink.size()) break;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(uint64_t(kChunks) * kChunk, position);
    EXPECT_EQ(DecompressionStatus::Ok, in.getStatus());
}

}  // namespace
}  // namespace _jyx_telva_pure_zlib
