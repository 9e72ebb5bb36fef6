/*
 * Checks that a segmented vector grows without moving its elements, hands out zeroed storage, and
 * survives being copied, cleared, written to an image and read back. Most tests grow a vector with
 * ensureIndexAllocated first, since an element can be reached through deref only once its index is
 * allocated, then fill and inspect it through small memcpy helpers. Image tests compare exact
 * bytes or feed in handmade and generated images, with a header of count and element size before
 * the data. Failures are compared as the full text of the thrown exception. A last test covers the
 * separate vector that expands when set past its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/indexed_memory/SegmentedVector.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/ExpandingVector.h"
#include "utl/InputStream.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::thrownText;

// Refuses every byte.
class RefusingStream : public OutputStream {
  public:
    // Zero bytes taken is how a stream reports refusal; the vector's write has to turn it into an
    // exception.
    unsigned write(const char*, unsigned) override { return 0; }
};

// Copies 8 bytes whatever the element size, so it suits only vectors with elements of at least 8
// bytes, and `index` must already be allocated.
void put(SegmentedVectorBase& v, unsigned index, uint64_t value) {
    std::memcpy(v.deref(index), &value, sizeof value);
}

// The counterpart of put, with the same need for 8-byte elements and an allocated index.
uint64_t get(const SegmentedVectorBase& v, unsigned index) {
    uint64_t value;
    std::memcpy(&value, v.deref(index), sizeof value);
    return value;
}

// Low byte first, as image headers store their words: 40 becomes 28 00 00 00 in hex.
void append(std::vector<unsigned char>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An image of `count` elements of `elementSize` bytes made as it is read,
// byte k of the data being k * 7 + 1 (mod 256), in pieces of at most
// `piece` bytes a read: large images without holding them.
class GeneratedImage : public InputStream {
  public:
    // The product is taken in 64 bits, so a count and size that multiply past 4 GiB do not wrap.
    GeneratedImage(uint32_t count, uint32_t elementSize, unsigned piece)
        : data(uint64_t(count) * elementSize), piece(piece) {
        append(header, count);
        append(header, elementSize);
    }

    // 7 * 256 is a multiple of 256, so the byte depends only on k mod 256; read relies on this for
    // its copying.
    static unsigned char byteAt(uint64_t k) { return static_cast<unsigned char>(k * 7 + 1); }

    // Serves the rest of the header first, then pattern bytes. It may return fewer than `n` bytes
    // before the end, so a reader must keep asking until it gets 0.
    unsigned read(void* dest, unsigned n) override {
        auto* out = static_cast<unsigned char*>(dest);
        unsigned done = 0;
        while (done < n && position < header.size()) out[done++] = header[position++];
        // The cap applies to data bytes only, with header bytes coming on top. With a piece of 5,
        // a request for 320 data bytes yields 5.
        if (n - done > piece) n = done + piece;
        // The pattern repeats every 256 bytes: copied in runs from two turns.
        static const std::vector<unsigned char> turns = [] {
            // Two turns, because a run may start as late as offset 255 and be 256 bytes long,
            // ending at offset 510.
            std::vector<unsigned char> bytes(512);
            for (unsigned k = 0; k < bytes.size(); ++k) bytes[k] = byteAt(k);
            return bytes;
        }();
        // The subtraction cannot wrap: either the header is used up by now, or the request was
        // filled from it and the first condition ends the loop.
        while (done < n && position - header.size() < data) {
            const uint64_t k = position - header.size();
            // Bounded by the room left, the data left and one turn. For k = 1000 the copy starts
            // at 232 and ends by 488, inside the 512-byte table.
            uint64_t run = std::min<uint64_t>({n - done, data - k, 256});
            std::memcpy(out + done, turns.data() + k % 256, std::size_t(run));
            done += unsigned(run);
            position += run;
        }
        return done;
    }

  private:
    std::vector<unsigned char> header;
    // Length of the data alone, without the 8 header bytes.
    uint64_t data;
    unsigned piece;
    // Offset in the whole image, header included; the data index is this minus the header size.
    uint64_t position = 0;
};

TEST(SegmentedVector, MinAllocationSizeLog) {
    struct Case {
        unsigned elementSize, count, expected;
    };
    // Segment 0 holds 2^expected elements. The rows without a count fit 256 bytes divided by the
    // element size rounded up to a power of two, kept between 2 and 64 elements: size 9 counts as
    // 16, giving 16 elements and log 4.
    const Case cases[] = {
        {0, 0, 6},
        {1, 0, 6},
        {2, 0, 6},
        {4, 0, 6},
        {5, 0, 5},
        {8, 0, 5},
        {9, 0, 4},
        {16, 0, 4},
        {17, 0, 3},
        {32, 0, 3},
        {33, 0, 2},
        {64, 0, 2},
        {65, 0, 1},
        {4096, 0, 1},
        // With a count: segment 0 alone must hold it.
        {8, 1, 5},
        {8, 32, 5},
        {8, 33, 6},
        {8, 40, 6},
        {8, 100, 7},
        {1, 2, 6},
        {1, 1u << 25, 25},
        {128, 2, 1},
        {128, 3, 2},
    };
    for (const Case& c : cases) {
        // A count of 0 in the table selects the overload that takes no count.
        unsigned got =
            c.count == 0 ? SegmentedVectorBase::computeMinAllocationSizeLog(c.elementSize)
                         : SegmentedVectorBase::computeMinAllocationSizeLog(c.elementSize, c.count);
        EXPECT_EQ(c.expected, got) << "element size " << c.elementSize << " count " << c.count;
    }
}

TEST(SegmentedVector, SegmentsDoubleAndElementsStayPut) {
    SegmentedVectorBase v(8);
    EXPECT_EQ(5u, v.getMinLog());
    // Segment 0 holds 2^5 elements and each further segment doubles the total, so 20 more reach
    // the limit of 2^25.
    EXPECT_EQ(21u, v.segmentCount());
    EXPECT_EQ(0u, v.segmentOf(31));
    EXPECT_EQ(1u, v.segmentOf(32));
    EXPECT_EQ(1u, v.segmentOf(63));
    EXPECT_EQ(2u, v.segmentOf(64));

    // Index 100 falls in segment 2, which covers 64 to 127, so segments 0 to 2 are needed and 3 is
    // not.
    v.ensureIndexAllocated(100);
    EXPECT_EQ(101u, v.getSize());
    EXPECT_TRUE(v.isSegmentAllocated(0));
    EXPECT_TRUE(v.isSegmentAllocated(1));
    EXPECT_TRUE(v.isSegmentAllocated(2));
    EXPECT_FALSE(v.isSegmentAllocated(3));
    EXPECT_TRUE(v.checkInvariants());
    // Within a segment elements are contiguous; a new segment starts apart.
    EXPECT_EQ(static_cast<char*>(v.deref(30)) + 8, v.deref(31));
    EXPECT_EQ(static_cast<char*>(v.deref(32)) + 8, v.deref(33));
    // Segment 2 starts at index 64, so index 100 is 36 elements into it.
    EXPECT_EQ(static_cast<char*>(v.deref(64)) + 36 * 8, v.deref(100));
    for (unsigned i = 0; i <= 100; ++i) EXPECT_EQ(0u, get(v, i)) << i;

    // Growing never moves an element.
    std::vector<void*> addresses;
    // Every value is nonzero, so an element lost or zeroed during the growth below would show.
    for (unsigned i = 0; i <= 100; ++i) {
        put(v, i, i * 3 + 1);
        addresses.push_back(v.deref(i));
    }
    v.ensureIndexAllocated(50);  // below size: nothing
    EXPECT_EQ(101u, v.getSize());
    v.ensureIndexAllocated(5000);
    EXPECT_EQ(5001u, v.getSize());
    EXPECT_TRUE(v.checkInvariants());
    for (unsigned i = 0; i <= 100; ++i) {
        EXPECT_EQ(addresses[i], v.deref(i));
        EXPECT_EQ(i * 3 + 1, get(v, i));
    }
    // ASSERT stops at the first wrong element instead of reporting thousands.
    for (unsigned i = 101; i <= 5000; ++i) ASSERT_EQ(0u, get(v, i)) << i;
}

TEST(SegmentedVector, ClearFreesAndGrowsAgainZeroed) {
    SegmentedVectorBase v(8);
    v.ensureIndexAllocated(200);
    // The complements are all nonzero, so storage reused after clear without zeroing would be
    // noticed.
    for (unsigned i = 0; i <= 200; ++i) put(v, i, ~uint64_t(i));
    v.clear();
    EXPECT_EQ(0u, v.getSize());
    EXPECT_FALSE(v.isSegmentAllocated(0));
    EXPECT_TRUE(v.checkInvariants());
    v.ensureIndexAllocated(70);
    EXPECT_EQ(71u, v.getSize());
    for (unsigned i = 0; i <= 70; ++i) EXPECT_EQ(0u, get(v, i)) << i;

    // The size of 1 afterwards, rather than 71, shows that this pair empties the vector and leaves
    // it able to grow.
    v.deallocateData();
    v.allocateData();
    v.ensureIndexAllocated(0);
    EXPECT_EQ(1u, v.getSize());
}

TEST(SegmentedVector, IndexLimit) {
    // One-byte elements keep the vector at 32 MiB even when the largest index is used.
    SegmentedVectorBase v(1);
    EXPECT_EQ("Vector index 33554432 is beyond the limit of 33554431\n",
              thrownText([&] { v.ensureIndexAllocated(1u << 25); }));
    // The largest unsigned index is the case where index + 1 wraps to 0, so a check on the
    // resulting size would miss it.
    EXPECT_EQ("Vector index 4294967295 is beyond the limit of 33554431\n",
              thrownText([&] { v.ensureIndexAllocated(~0u); }));
    // A refused index leaves the vector as it was, still usable for the growth that follows.
    EXPECT_EQ(0u, v.getSize());
    EXPECT_TRUE(v.checkInvariants());
    // The largest index is usable and lands in the last segment.
    v.ensureIndexAllocated((1u << 25) - 1);
    EXPECT_EQ(1u << 25, v.getSize());
    EXPECT_EQ(v.segmentCount() - 1, v.segmentOf((1u << 25) - 1));
    *static_cast<char*>(v.deref((1u << 25) - 1)) = 'z';
    EXPECT_EQ('z', *static_cast<char*>(v.deref((1u << 25) - 1)));
}

TEST(SegmentedVector, CopyGathersEverythingIntoSegmentZero) {
    SegmentedVectorBase v(8);
    v.ensureIndexAllocated(99);
    for (unsigned i = 0; i < 100; ++i) put(v, i, 1000 + i);
    SegmentedVectorBase copy(v);
    EXPECT_EQ(100u, copy.getSize());
    EXPECT_EQ(8u, copy.getElementSize());
    // 64 elements are too few for 100 and 128 are enough, hence log 7, where the source has 5.
    EXPECT_EQ(7u, copy.getMinLog());
    EXPECT_FALSE(copy.isSegmentAllocated(1));
    EXPECT_TRUE(copy.checkInvariants());
    for (unsigned i = 0; i < 100; ++i) EXPECT_EQ(1000 + i, get(copy, i));
    // The rest of segment 0 is zero and usable without allocation.
    copy.ensureIndexAllocated(127);
    EXPECT_FALSE(copy.isSegmentAllocated(1));
    EXPECT_EQ(0u, get(copy, 127));
    // Index 128 is the first that segment 0 of the copy cannot hold.
    copy.ensureIndexAllocated(128);
    EXPECT_TRUE(copy.isSegmentAllocated(1));

    SegmentedVectorBase empty(8);
    SegmentedVectorBase emptyCopy(empty);
    EXPECT_EQ(0u, emptyCopy.getSize());
    EXPECT_FALSE(emptyCopy.isSegmentAllocated(0));
}

TEST(SegmentedVector, ImageRoundTripAndExactBytes) {
    SegmentedVectorBase v(8);
    v.ensureIndexAllocated(39);  // spans segments 0 and 1
    // The multiplier has a different value in each byte, so swapped or shifted bytes would not
    // compare equal.
    for (unsigned i = 0; i < 40; ++i) put(v, i, 0x0102030405060708ull * (i + 1));
    ByteBlockBuffer image;
    v.write(image);
    ASSERT_EQ(8u + 320u, image.getSize());
    std::vector<unsigned char> expected;
    append(expected, 40);
    append(expected, 8);
    for (unsigned i = 0; i < 40; ++i) {
        uint64_t value = 0x0102030405060708ull * (i + 1);
        for (int b = 0; b < 8; ++b)
            expected.push_back(static_cast<unsigned char>(value >> (8 * b)));
    }
    EXPECT_EQ(0, std::memcmp(expected.data(), image.getData(), expected.size()));

    ByteBlockInputStream in(image.getData(), image.getSize());
    // The caller owns the vector that read returns.
    std::unique_ptr<SegmentedVectorBase> back(SegmentedVectorBase::read(in, 8));
    EXPECT_EQ(40u, back->getSize());
    // Like a copy, a vector read back has its elements in segment 0: 40 need 64 slots, so the log
    // is 6 and not the source's 5.
    EXPECT_EQ(6u, back->getMinLog());
    EXPECT_TRUE(back->checkInvariants());
    for (unsigned i = 0; i < 40; ++i) EXPECT_EQ(get(v, i), get(*back, i));

    // An empty vector writes its 8-byte header only and reads back empty.
    SegmentedVectorBase empty(12);
    ByteBlockBuffer emptyImage;
    empty.write(emptyImage);
    ASSERT_EQ(8u, emptyImage.getSize());
    ByteBlockInputStream emptyIn(emptyImage.getData(), emptyImage.getSize());
    SegmentedVectorBase emptyBack(emptyIn, 12);
    EXPECT_EQ(0u, emptyBack.getSize());
    emptyBack.ensureIndexAllocated(3);
    EXPECT_EQ(4u, emptyBack.getSize());
}

// Images read whole into one block and images whose block grows as the
// data comes (above 32 MiB) read the same: every element as stored, and
// zeros past the last one, also when the stream hands out short pieces.
TEST(SegmentedVector, ImagesOfEverySizeReadBackWithZerosPastTheEnd) {
    struct Case {
        uint32_t count, elementSize;
        unsigned piece;
    };
    // Counts just past a power of two leave almost half the block to be zeroed: 1025 elements take
    // 2048 slots. Pieces of 5 bytes end in the middle of 8-byte elements.
    const Case cases[] = {
        {3, 8, 1u << 20},
        {40, 8, 5},
        {(1u << 10) + 1, 4096, 100000},  // a block of 8 MiB, read whole
        {(1u << 13) + 1, 4096, 100000},  // 64 MiB: grows with the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.elementSize));
        GeneratedImage in(c.count, c.elementSize, c.piece);
        SegmentedVectorBase back(in, c.elementSize);
        ASSERT_EQ(c.count, back.getSize());
        EXPECT_TRUE(back.checkInvariants());
        const unsigned samples[] = {0, c.count / 2, c.count - 1};
        for (unsigned index : samples) {
            const auto* element = reinterpret_cast<const unsigned char*>(back.deref(index));
            const uint64_t first = uint64_t(index) * c.elementSize;
            for (uint32_t b = 0; b < c.elementSize; ++b) {
                ASSERT_EQ(GeneratedImage::byteAt(first + b), element[b]) << index << "+" << b;
            }
        }
        // In these cases the index one past the data still lies in segment 0, so this looks at the
        // unused tail of the block that was read into, not at a fresh segment.
        back.ensureIndexAllocated(c.count);
        const auto* past = reinterpret_cast<const unsigned char*>(back.deref(c.count));
        EXPECT_EQ(std::vector<unsigned char>(c.elementSize, 0),
                  std::vector<unsigned char>(past, past + c.elementSize));
    }
}

TEST(SegmentedVector, WriteFailureHasContext) {
    SegmentedVectorBase v(4);
    v.ensureIndexAllocated(3);
    RefusingStream out;
    // The context comes first and the cause after it, each on its own line.
    EXPECT_EQ("Writing SegmentedVectorBase\nWrite failed\n", thrownText([&] { v.write(out); }));
}

TEST(SegmentedVector, DamagedImagesFailCleanly) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned elementSize;
        const char* message;
    };
    // `dataBytes` is independent of the header, so an image can claim more data than it carries.
    auto image = [](uint32_t count, uint32_t elementSize, unsigned dataBytes) {
        std::vector<unsigned char> bytes;
        append(bytes, count);
        append(bytes, elementSize);
        bytes.resize(bytes.size() + dataBytes, 0xAB);
        return bytes;
    };
    // Each image is wrong in one respect, so the message shows which check caught it: "element
    // size" carries its full 320 bytes, and "data cut" lacks just one.
    const Case cases[] = {
        {"empty", {}, 8, "Not enough data in file\n"},
        {"header cut", {40, 0, 0, 0, 8, 0}, 8, "Not enough data in file\n"},
        {"element size", image(40, 8, 320), 4, "chunkSize inconsistent.\n"},
        {"data cut", image(40, 8, 319), 8, "Not enough data in file\n"},
        {"no data", image(3, 8, 0), 8, "Not enough data in file\n"},
        {"count over limit", image((1u << 25) + 1, 8, 64), 8,
         "Element count 33554433 exceeds the limit of 33554432\n"},
        {"count huge", image(0xFFFFFFFFu, 4096, 64), 4096,
         "Element count 4294967295 exceeds the limit of 33554432\n"},
        // At the limit the count is accepted; the missing data then fails.
        {"count at limit", image(1u << 25, 1, 64), 1, "Not enough data in file\n"},
        // 128 GiB claimed by a 72-byte image: memory grows with the data
        // that comes, so this fails for the data, not for memory.
        {"count without data", image(1u << 25, 4096, 64), 4096, "Not enough data in file\n"},
    };
    for (const Case& c : cases) {
        ByteBlockInputStream in(c.bytes.data(), unsigned(c.bytes.size()));
        // The vector is built inside the lambda because the exception comes out of its
        // constructor.
        std::string text = thrownText([&] { SegmentedVectorBase v(in, c.elementSize); });
        EXPECT_EQ(c.message, text) << c.name;
    }
}

TEST(ExpandingVector, GrowsOnSetPastTheEnd) {
    ExpandingVector<unsigned long long> numbers;
    // Setting index 5 of an empty vector makes the size 6 and fills the gap, 0 to 4, with zeros.
    numbers.expand_and_set(5, 42);
    ASSERT_EQ(6u, numbers.size());
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(0u, numbers[i]);
    EXPECT_EQ(42u, numbers[5]);
    // Inside the current size only the element changes.
    numbers.expand_and_set(2, 7);
    EXPECT_EQ(6u, numbers.size());
    EXPECT_EQ(7u, numbers[2]);

    ExpandingVector<String> texts;
    // The third argument fills the gap, here indexes 0 and 1, and not the element being set.
    texts.expand_and_set(2, String("c"), String("-"));
    ASSERT_EQ(3u, texts.size());
    EXPECT_TRUE(texts[0] == "-");
    EXPECT_TRUE(texts[1] == "-");
    EXPECT_TRUE(texts[2] == "c");
    // Without a filler the gap gets default values, which for String is the null string.
    texts.expand_and_set(4, String("e"));
    ASSERT_EQ(5u, texts.size());
    EXPECT_TRUE(texts[3].isNull());
}

}  // namespace
}  // namespace _jyx_telva_utl
