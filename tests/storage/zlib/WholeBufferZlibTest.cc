/*
 * Checks whole-buffer zlib compression against the zlib library in both directions: what
 * deflateStream makes must inflate with zlib, and what zlib makes must be readable by
 * inflateStreams. Both calls take complete buffers, return false to refuse and give the resulting
 * size through a reference. inflateStreams joins the contents of several streams in a row, and
 * accepts the input only if all of it is valid and the result fits the room given.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "storage/zlib/WholeBufferZlib.h"

namespace _jyx_telva_pure_zlib {
namespace {

typedef std::vector<unsigned char> Bytes;

// A block-like sequence: small integers as 64-bit words (long runs of
// zeros), then a slow walk of 16-bit values.
Bytes blockLike(size_t words, unsigned seed) {
    std::mt19937 gen(seed);
    // For 256 words this is 2560 bytes: 2048 for the words, each with a first byte of 1 to 16 and
    // seven zeros, then 512 for the 16-bit values, which change by at most 4 from one to the next.
    Bytes b(words * 8 + words * 2, 0);
    for (size_t i = 0; i < words; ++i) b[8 * i] = (unsigned char)(1 + gen() % 16);
    int level = 0;
    for (size_t i = 0; i < words; ++i) {
        level += int(gen() % 9) - 4;
        std::memcpy(&b[8 * words + 2 * i], &level, 2);
    }
    return b;
}

Bytes zlibCompress(const Bytes& in, int level) {
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    EXPECT_EQ(Z_OK, compress2(out.data(), &n, in.data(), uLong(in.size()), level));
    out.resize(n);
    return out;
}

Bytes zlibInflate(const Bytes& in, size_t size) {
    Bytes out(size + 1);
    uLongf n = uLongf(out.size());
    EXPECT_EQ(Z_OK, uncompress(out.data(), &n, in.data(), uLong(in.size())));
    out.resize(n);
    return out;
}

// What inflateStreams makes of `in` with `capacity` bytes of room; empty
// with `ok` false when it refuses.
Bytes inflate(const Bytes& in, size_t capacity, bool& ok) {
    // The extra byte holds a marker behind the room. inflateStreams is told only of capacity, so a
    // changed marker means it wrote too far.
    Bytes out(capacity + 1, 0xEE);
    size_t produced = 0;
    ok = inflateStreams(in.data(), in.size(), out.data(), capacity, produced);
    EXPECT_EQ(0xEE, out[capacity]) << "written past the room";
    out.resize(ok ? produced : 0);
    return out;
}

TEST(WholeBufferZlibTest, ItsStreamsAndZlibsReadAlikeAtEveryLevel) {
    Bytes data = blockLike(256, 3);
    for (int level : {0, 1, 6, 9, 12}) {
        SCOPED_TRACE(level);
        const unsigned char* out = nullptr;
        size_t length = 0;
        ASSERT_TRUE(deflateStream(data.data(), data.size(), level, out, length));
        Bytes stream(out, out + length);
        // A zlib header (deflate, 32 KiB window) whose check bits hold.
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(0x78, stream[0]);
        // zlib requires the two header bytes, read as one big-endian number, to be a multiple of
        // 31: 0x789C is 30876, or 31 times 996.
        EXPECT_EQ(0, (stream[0] * 256 + stream[1]) % 31);
        EXPECT_EQ(data, zlibInflate(stream, data.size()));
        bool ok;
        EXPECT_EQ(data, inflate(stream, data.size(), ok));
        EXPECT_TRUE(ok);
    }
    // The default level compresses these bytes as well as zlib's default.
    const unsigned char* out = nullptr;
    size_t length = 0;
    ASSERT_TRUE(deflateStream(data.data(), data.size(), kDefaultLevel, out, length));
    EXPECT_EQ(0x9C, out[1]) << "the header names the default level";
    // Two compressors may choose different matches for the same data, so the sizes need not be
    // equal; up to 5 percent more is accepted.
    EXPECT_LE(double(length), 1.05 * double(zlibCompress(data, Z_DEFAULT_COMPRESSION).size()));
    for (int level : {1, 6, 9}) {
        bool ok;
        EXPECT_EQ(data, inflate(zlibCompress(data, level), data.size(), ok)) << level;
        EXPECT_TRUE(ok);
    }
}

TEST(WholeBufferZlibTest, ASequenceOfStreamsReadsAsOneAndDamageIsRefused) {
    Bytes a = blockLike(100, 1), b = blockLike(40, 2);
    Bytes both = zlibCompress(a, 6), second = zlibCompress(b, 1);
    both.insert(both.end(), second.begin(), second.end());
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    Bytes empty = zlibCompress(Bytes(), 6);

    // Each change is applied to its own copy, so the cases do not affect one another.
    auto damaged = [&](void (*change)(Bytes&)) {
        Bytes s = both;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        Bytes in;
        size_t capacity;
        bool ok;
        Bytes out;
    };
    // The joined data is 1400 bytes, 1000 from a and 400 from b, so one byte short of room is
    // 1399. Cutting 3 bytes leaves one byte of the second stream's 4-byte Adler-32, and flipping a
    // bit in the last byte spoils that checksum while the data stays whole. No input is refused,
    // unlike a single empty stream.
    const Case cases[] = {
        {"two streams in exactly their room", both, joined.size(), true, joined},
        {"an empty stream after them",
         [&] {
             Bytes s = both;
             s.insert(s.end(), empty.begin(), empty.end());
             return s;
         }(),
         joined.size(), true, joined},
        {"an empty stream alone", empty, 16, true, Bytes()},
        {"one byte short of room", both, joined.size() - 1, false, Bytes()},
        {"no input", Bytes(), 16, false, Bytes()},
        {"cut inside the second stream", Bytes(both.begin(), both.end() - 3), joined.size(), false,
         Bytes()},
        {"cut right after the first header", Bytes(both.begin(), both.begin() + 2), joined.size(),
         false, Bytes()},
        {"a wrong checksum", damaged([](Bytes& s) { s.back() ^= 1; }), joined.size(), false,
         Bytes()},
        {"garbage after the streams", damaged([](Bytes& s) { s.push_back(0x13); }), joined.size(),
         false, Bytes()},
        {"not zlib at all", Bytes(64, 0x55), 1000, false, Bytes()},
    };
    for (const Case& c : cases) {
        bool ok;
        Bytes got = inflate(c.in, c.capacity, ok);
        EXPECT_EQ(c.ok, ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(c.out, got) << c.name;
        }
    }
}

TEST(WholeBufferZlibTest, ALevelOutOfRangeCompressesNothing) {
    Bytes data = blockLike(8, 1);
    const unsigned char* out = nullptr;
    size_t length = 0;
    // Levels run from 0 to 12, so these are the nearest values outside. The -1 is refused even
    // though zlib itself takes it as a request for its default level.
    EXPECT_FALSE(deflateStream(data.data(), data.size(), -1, out, length));
    EXPECT_FALSE(deflateStream(data.data(), data.size(), 13, out, length));
    // Nothing to compress is one empty stream.
    ASSERT_TRUE(deflateStream(nullptr, 0, kDefaultLevel, out, length));
    bool ok;
    EXPECT_TRUE(inflate(Bytes(out, out + length), 4, ok).empty());
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace _jyx_telva_pure_zlib
