#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IndexedMemoryTestSupport.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"
#include "utl/FixedWidth.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
namespace {

using test::Bytes;
using test::imageOf;
using test::putMask;
using test::putWord;
using test::readImage;
using test::thrownText;

TEST(IndexedMemorySizeClasses, ChunkSizesFollowTheTable) {
    const unsigned expected[IndexedMemory::kPoolCount] = {
        4,      8,      16,     24,     32,      48,      64,      96,      128,     192,
        256,    384,    512,    768,    1024,    1536,    2048,    3072,    4096,    6144,
        8192,   12288,  16384,  24576,  32768,   49152,   65536,   98304,   131072,  196608,
        262144, 393216, 524288, 786432, 1048576, 1572864, 2097152, 3145728, 4194304, 6291456};
    for (unsigned pool = 0; pool < IndexedMemory::kPoolCount; ++pool) {
        unsigned size = IndexedMemory::getFixedMemoryChunkSize(pool);
        EXPECT_EQ(expected[pool], size) << "pool " << pool;
        // Each class is the smallest that holds its own size, and one byte
        // more goes to the next class.
        EXPECT_EQ(pool, IndexedMemory::getFixedMemoryIndex(size)) << "pool " << pool;
        EXPECT_EQ(pool + 1, IndexedMemory::getFixedMemoryIndex(size + 1)) << "pool " << pool;
    }
    const struct {
        std::size_t bytes;
        unsigned pool;
    } requests[] = {{0, 0},  {4, 0},  {5, 1},        {16, 2},
                    {17, 3}, {25, 4}, {6291456, 39}, {6291457, 40}};
    for (const auto& r : requests) {
        EXPECT_EQ(r.pool, IndexedMemory::getFixedMemoryIndex(r.bytes)) << r.bytes << " bytes";
    }
}

TEST(IndexedMemory, HandlesPackPoolAndSlot) {
    IndexedMemory heap;
    EXPECT_EQ(0x04000000u, heap.alloc(4));
    EXPECT_EQ(0x08000000u, heap.alloc(8));
    EXPECT_EQ(0x04000001u, heap.alloc(0));
    EXPECT_EQ(0x10000000u, heap.alloc(17));  // pool 3, 24-byte slots
    EXPECT_EQ(24u, heap.getSlotSize(0x10000000u));
    EXPECT_EQ(nullptr, heap.deref(0));
    heap.free(0);
    EXPECT_TRUE(heap.checkInvariants());
}

TEST(IndexedMemory, FreedSlotsComeBackLastFreedFirst) {
    IndexedMemory heap;
    uint32_t a = heap.alloc(8);
    uint32_t b = heap.alloc(8);
    uint32_t c = heap.alloc(8);
    heap.free(b);
    EXPECT_EQ(b, heap.alloc(8));
    heap.free(a);
    heap.free(c);
    EXPECT_EQ(c, heap.alloc(8));
    EXPECT_EQ(a, heap.alloc(8));
    EXPECT_EQ(0x08000003u, heap.alloc(8));
}

TEST(IndexedMemory, SlotsNeverMoveAndNewOnesAreZero) {
    IndexedMemory heap;
    uint32_t first = heap.alloc(16);
    void* address = heap.deref(first);
    std::memset(address, 0x5A, 16);
    for (int i = 0; i < 5000; ++i) {
        uint32_t h = heap.alloc(16);
        const unsigned char* p = static_cast<const unsigned char*>(heap.deref(h));
        for (int j = 0; j < 16; ++j) ASSERT_EQ(0, p[j]);
    }
    EXPECT_EQ(address, heap.deref(first));
    EXPECT_EQ(0x5A, *static_cast<unsigned char*>(heap.deref(first)));
}

TEST(IndexedMemory, RequestsBeyondTheLargestClassAreRefused) {
    IndexedMemory heap;
    EXPECT_EQ(0xA0000000u, heap.alloc(6291456));  // pool 39
    EXPECT_EQ(
        "Cannot allocate 6291457 bytes in indexed memory: the largest slot holds 6291456 bytes\n",
        thrownText([&] { heap.alloc(6291457); }));
}

TEST(IndexedMemory, HandlesThatNameNoSlotAreRefused) {
    IndexedMemory heap;
    uint32_t h = heap.alloc(4);
    const struct {
        uint32_t handle;
        const char* message;
    } cases[] = {
        {0x08000000u, "Invalid handle 0x08000000\n"},  // pool 1 does not exist
        {h + 1, "Invalid handle 0x04000001\n"},        // past the pool's count
        {0xA4000000u, "Invalid handle 0xA4000000\n"},  // pool 40: past the pool table
        {0xFC000000u, "Invalid handle 0xFC000000\n"},
        {0x00000005u, "Invalid handle 0x00000005\n"},  // a small number, not a handle
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message, thrownText([&] { heap.deref(c.handle); })) << std::hex << c.handle;
        EXPECT_EQ(c.message, thrownText([&] { heap.free(c.handle); })) << std::hex << c.handle;
        EXPECT_FALSE(heap.isValidHandle(c.handle));
    }
    EXPECT_EQ("Invalid handle 0x04000000 for a record of 8 bytes\n",
              thrownText([&] { heap.deref(h, 8); }));
    EXPECT_TRUE(heap.isValidHandle(h, 4));
    EXPECT_FALSE(heap.isValidHandle(h, 5));
}

TEST(IndexedMemory, AddStringKeepsABareCopy) {
    IndexedMemory heap;
    EXPECT_EQ(0u, heap.addString(nullptr));
    uint32_t h = heap.addString("abcdefg");  // 8 bytes with the zero: pool 1
    EXPECT_EQ(0x08000000u, h);
    EXPECT_STREQ("abcdefg", static_cast<const char*>(heap.deref(h)));
}

struct Counted {
    explicit Counted(int value) : value(value) { ++constructed; }
    ~Counted() { ++destroyed; }
    uint32_t value;
    static int constructed;
    static int destroyed;
};
int Counted::constructed = 0;
int Counted::destroyed = 0;

struct Throwing {
    Throwing() { Exception::throwException("no"); }
    uint32_t word;
};

TEST(IndexedMemory, CreateAndReleaseRunConstructorAndDestructorInPlace) {
    IndexedMemory heap;
    Counted::constructed = Counted::destroyed = 0;
    MemoryIndexType<Counted> h = heap.create<Counted>(42);
    EXPECT_EQ(0x04000000u, h.getIndex());
    EXPECT_EQ(42u, heap.deref(h)->value);
    EXPECT_EQ(1, Counted::constructed);
    heap.release(h);
    EXPECT_EQ(1, Counted::destroyed);
    heap.release(MemoryIndexType<Counted>());
    EXPECT_EQ(1, Counted::destroyed);
    EXPECT_EQ(h.getIndex(), heap.alloc(4));  // the slot was freed

    // A constructor that throws leaves its slot free.
    EXPECT_EQ("no\n", thrownText([&] { heap.create<Throwing>(); }));
    EXPECT_EQ(0x04000001u, heap.alloc(4));
}

TEST(IndexedMemoryImage, NewHeapIsSixteenZeroBytes) {
    IndexedMemory heap;
    EXPECT_EQ(Bytes(16, 0), imageOf(heap));
}

TEST(IndexedMemoryImage, ExactBytesOfASmallHeap) {
    IndexedMemory heap;
    uint32_t a = heap.alloc(4);
    uint32_t b = heap.alloc(4);
    uint32_t c = heap.alloc(6);  // pool 1
    std::memcpy(heap.deref(a), "\x11\x22\x33\x44", 4);
    std::memcpy(heap.deref(c), "ABCDEFGH", 8);
    heap.free(b);
    (void)b;
    Bytes expected;
    putMask(expected, 0x3);
    putWord(expected, 2);  // pool 0: two slots of 4 bytes
    putWord(expected, 4);
    putWord(expected, 0x44332211);
    putWord(expected, 0xFFFFFFFF);  // slot 1 is free: the end of the free list
    putWord(expected, 1);           // first free
    putWord(expected, 1);           // pool 1: one slot of 8 bytes
    putWord(expected, 8);
    for (char ch : std::string("ABCDEFGH")) expected.push_back(static_cast<unsigned char>(ch));
    putWord(expected, 0xFFFFFFFF);
    putWord(expected, 0);  // no sets
    putWord(expected, 0);
    EXPECT_EQ(expected, imageOf(heap));
}

TEST(IndexedMemoryImage, APoolWhoseSlotsAreAllFreeKeepsItsCountAndFreeList) {
    IndexedMemory heap;
    uint32_t a = heap.alloc(32);
    uint32_t b = heap.alloc(32);
    heap.free(a);
    heap.free(b);
    std::unique_ptr<IndexedMemory> copy = readImage(imageOf(heap));
    const FixedSizeIndexedMemory* pool = copy->getPool(4);
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(2u, pool->getElementCount());
    EXPECT_EQ(1u, pool->getFirstFree());
    EXPECT_EQ(b, copy->alloc(32));
    EXPECT_EQ(a, copy->alloc(32));
    EXPECT_EQ(0x14000002u, copy->alloc(32));
}

TEST(IndexedMemoryImage, RoundTripKeepsEveryHandleAndTheNextAllocations) {
    IndexedMemory heap;
    std::map<uint32_t, std::string> contents;
    const std::size_t sizes[] = {1, 4, 7, 16, 20, 100, 300, 5000, 70000};
    for (int round = 0; round < 40; ++round) {
        for (std::size_t size : sizes) {
            uint32_t h = heap.alloc(size);
            std::string text = std::to_string(h) + "/" + std::to_string(round);
            text.resize(size, char('a' + round % 26));
            std::memcpy(heap.deref(h), text.data(), size);
            contents[h] = text;
        }
    }
    // Free every third handle so that the free lists are non-trivial.
    int i = 0;
    for (auto it = contents.begin(); it != contents.end();) {
        if (i++ % 3 == 0) {
            heap.free(it->first);
            it = contents.erase(it);
        } else {
            ++it;
        }
    }
    Bytes image = imageOf(heap);
    std::unique_ptr<IndexedMemory> copy = readImage(image);
    EXPECT_TRUE(copy->checkInvariants());
    for (const auto& entry : contents) {
        ASSERT_EQ(0,
                  std::memcmp(entry.second.data(), copy->deref(entry.first), entry.second.size()))
            << std::hex << entry.first;
    }
    EXPECT_EQ(image, imageOf(*copy));  // writing does not change the heap
    for (std::size_t size : sizes) {
        EXPECT_EQ(heap.alloc(size), copy->alloc(size)) << size << " bytes";
        EXPECT_EQ(heap.alloc(size), copy->alloc(size)) << size << " bytes";
    }
}

TEST(IndexedMemoryImage, MaskBitsAbove39AreIgnored) {
    Bytes image;
    putMask(image, 0xFFFFFF0000000000ull);
    putWord(image, 0);
    putWord(image, 0);
    std::unique_ptr<IndexedMemory> heap = readImage(image);
    for (unsigned pool = 0; pool < IndexedMemory::kPoolCount; ++pool)
        EXPECT_EQ(nullptr, heap->getPool(pool));
}

// Pool 0 with the given count, element size, elements and first free.
Bytes poolZeroImage(uint32_t count, uint32_t size, const std::vector<uint32_t>& elements,
                    uint32_t firstFree, bool withFirstFree = true) {
    Bytes bytes;
    putMask(bytes, 1);
    putWord(bytes, count);
    putWord(bytes, size);
    for (uint32_t e : elements) putWord(bytes, e);
    if (withFirstFree) putWord(bytes, firstFree);
    return bytes;
}

Bytes withSets(Bytes bytes, uint32_t stringSet, uint32_t byteBlockSet) {
    putWord(bytes, stringSet);
    putWord(bytes, byteBlockSet);
    return bytes;
}

TEST(IndexedMemoryImage, DamagedImagesFailCleanly) {
    const std::string pool = "Reading IndexedMemory\nReading FixedSizeIndexedMemory\n";
    // A heap with one 32-byte slot (pool 4), for set handles.
    Bytes setPool;
    putMask(setPool, 1u << 4);
    putWord(setPool, 1);
    putWord(setPool, 32);
    for (int i = 0; i < 8; ++i) putWord(setPool, 0);
    putWord(setPool, 0xFFFFFFFF);

    Bytes countOnly;
    putMask(countOnly, 1);
    putWord(countOnly, 1);
    Bytes oneSetHandle = setPool;
    putWord(oneSetHandle, 0x14000000);

    Bytes oversized;
    putMask(oversized, 1);
    putWord(oversized, 33554433);
    putWord(oversized, 4);

    const struct {
        const char* name;
        Bytes image;
        std::string message;
    } cases[] = {
        {"empty", Bytes(), "Reading IndexedMemory\nRead failed\n"},
        {"mask cut", Bytes(5, 0), "Reading IndexedMemory\nRead failed\n"},
        {"pool header missing", Bytes{1, 0, 0, 0, 0, 0, 0, 0}, pool + "chunkSize inconsistent.\n"},
        {"element size missing", countOnly, pool + "chunkSize inconsistent.\n"},
        {"wrong element size", poolZeroImage(1, 8, {0, 0}, 0xFFFFFFFF),
         pool + "chunkSize inconsistent.\n"},
        {"count above the pool limit", oversized,
         pool + "Element count 33554433 exceeds the limit of 33554432\n"},
        {"elements cut", poolZeroImage(3, 4, {7, 8}, 0, false), pool + "Not enough data in file\n"},
        {"first free missing", poolZeroImage(2, 4, {7, 8}, 0, false), pool + "Read failed\n"},
        {"first free outside", withSets(poolZeroImage(2, 4, {7, 8}, 2), 0, 0),
         pool + "First free slot 2 lies outside the pool of 2 slots\n"},
        {"first free in an empty pool", withSets(poolZeroImage(0, 4, {}, 0), 0, 0),
         pool + "First free slot 0 lies outside the pool of 0 slots\n"},
        {"set handles missing", poolZeroImage(1, 4, {7}, 0xFFFFFFFF),
         "Reading IndexedMemory\nRead failed\n"},
        {"byte-block set missing", oneSetHandle, "Reading IndexedMemory\nRead failed\n"},
        {"string set in the wrong pool",
         withSets(poolZeroImage(1, 4, {7}, 0xFFFFFFFF), 0x04000000, 0),
         "Reading IndexedMemory\nString set handle 0x04000000 names no table record\n"},
        {"string set past its pool", withSets(setPool, 0x14000001, 0),
         "Reading IndexedMemory\nString set handle 0x14000001 names no table record\n"},
        {"byte-block set in a missing pool",
         withSets(poolZeroImage(1, 4, {7}, 0xFFFFFFFF), 0, 0x14000000),
         "Reading IndexedMemory\nByte block set handle 0x14000000 names no table record\n"},
        {"set handle past the pool table", withSets(setPool, 0, 0xFC000000),
         "Reading IndexedMemory\nByte block set handle 0xFC000000 names no table record\n"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IndexedMemory> heap;
        EXPECT_EQ(c.message, thrownText([&] { heap = readImage(c.image); })) << c.name;
        EXPECT_EQ(nullptr, heap) << c.name;
    }
    // The same images with valid set handles read fine.
    EXPECT_NE(nullptr, readImage(withSets(setPool, 0x14000000, 0)));
}

// A real image (pools of several classes with free slots, strings, both
// sets) cut after every byte: each cut is refused with an exception under the
// reading context, never half read; the whole image reads.
TEST(IndexedMemoryImage, EveryCutOfARealImageIsRefused) {
    IndexedMemory heap;
    std::vector<uint32_t> handles;
    for (std::size_t size : {1, 4, 20, 300, 2000}) {
        for (int i = 0; i < 3; ++i) {
            handles.push_back(heap.alloc(size));
            std::memset(heap.deref(handles.back()), 'a' + i, size);
        }
    }
    heap.free(handles[1]);
    heap.free(handles[7]);
    heap.addString("a string kept in the heap");
    heap.initSetsIfNeeded();
    Bytes image = imageOf(heap);
    ASSERT_GT(image.size(), 7000u);
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        std::string text = thrownText(
            [&] { readImage(Bytes(image.begin(), image.begin() + std::ptrdiff_t(cut))); });
        ASSERT_EQ(0u, text.find("Reading IndexedMemory\n")) << "cut after " << cut << ": " << text;
    }
    std::unique_ptr<IndexedMemory> whole = readImage(image);
    EXPECT_TRUE(whole->checkInvariants());
    EXPECT_EQ(image, imageOf(*whole));
}

// The byte count of a pool is computed in 64 bits: 2^25 slots of 6 MiB would
// wrap in 32 bits and make a small buffer for a huge read. Memory for the
// slots grows with the bytes that arrive, so the 192 TiB this image claims are
// never asked for: it fails for its missing data.
TEST(IndexedMemoryImage, HugePoolsFailForTheirMissingDataWithoutWrapping) {
    Bytes image;
    putMask(image, uint64_t(1) << 39);
    putWord(image, 33554432);
    putWord(image, 6291456);
    image.resize(image.size() + 64, 0);
    EXPECT_EQ("Reading IndexedMemory\nReading FixedSizeIndexedMemory\nNot enough data in file\n",
              thrownText([&] { readImage(image); }));
}

TEST(IndexedMemoryImage, ADamagedFreeListLinkIsRefusedWhenReached) {
    // Slot 0 is free and links to slot 7, which does not exist.
    std::unique_ptr<IndexedMemory> heap = readImage(withSets(poolZeroImage(2, 4, {7, 9}, 0), 0, 0));
    EXPECT_EQ("Damaged free list in pool of 4-byte slots: slot 0 links to 7\n",
              thrownText([&] { heap->alloc(4); }));
    // Nothing was handed out: the pool still ends with its two slots.
    EXPECT_EQ(2u, heap->getPool(0)->getElementCount());
    EXPECT_EQ(0u, heap->getPool(0)->getFirstFree());
}

// A free list of a damaged image that comes back on itself: each slot on it
// is handed out once, then allocation is refused instead of handing out a
// slot that is in use already.
TEST(IndexedMemoryImage, AFreeListThatComesBackHandsOutEachSlotOnce) {
    const struct {
        const char* name;
        std::vector<uint32_t> links;
        uint32_t firstFree;
        std::vector<uint32_t> handedOut;
        const char* message;
    } cases[] = {
        {"to itself", {0, 0, 0}, 0, {0}, "slot 0 is in use already"},
        {"to the first", {1, 2, 0}, 0, {0, 1, 2}, "slot 0 is in use already"},
        {"into its middle", {1, 2, 1}, 0, {0, 1, 2}, "slot 1 is in use already"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IndexedMemory> heap =
            readImage(withSets(poolZeroImage(3, 4, c.links, c.firstFree), 0, 0));
        // The list was cut by the image's damage: the heap is sound as read.
        EXPECT_TRUE(heap->checkInvariants()) << c.name;
        for (uint32_t slot : c.handedOut) EXPECT_EQ(0x04000000u + slot, heap->alloc(4)) << c.name;
        EXPECT_EQ(std::string("Damaged free list in pool of 4-byte slots: ") + c.message + "\n",
                  thrownText([&] { heap->alloc(4); }))
            << c.name;
        EXPECT_EQ(3u, heap->getPool(0)->getElementCount()) << c.name;
        EXPECT_TRUE(heap->checkInvariants()) << c.name;
        // Slots freed afterwards are handed out again as usual.
        heap->free(0x04000001);
        EXPECT_TRUE(heap->checkInvariants()) << c.name;
        EXPECT_EQ(0x04000001u, heap->alloc(4)) << c.name;
    }
}

// The invariant check walks the free lists: a list built by `free` that
// comes back on itself (what freeing a slot twice once made) or that loses
// a free slot is reported.
TEST(IndexedMemory, CheckInvariantsFollowsTheFreeLists) {
    const struct {
        const char* name;
        uint32_t slot;  // whose link is rewritten; the list is 1 -> 0
        uint32_t link;
        bool sound;
    } cases[] = {
        {"as freed", 0, FixedSizeIndexedMemory::kNoSlot, true},
        {"back to the head", 0, 1, false},
        {"to itself", 0, 0, false},
        {"out of the pool", 0, 7, false},
        {"cut before a free slot", 1, FixedSizeIndexedMemory::kNoSlot, false},
    };
    for (const auto& c : cases) {
        IndexedMemory heap;
        uint32_t a = heap.alloc(8);
        uint32_t b = heap.alloc(8);
        heap.free(a);
        heap.free(b);
        _jyx_telva_utl::fixed_width::store<uint32_t>(heap.getPool(1)->deref(c.slot), c.link);
        EXPECT_EQ(c.sound, heap.checkInvariants()) << c.name;
    }
}

// Records of a damaged image may name a slot twice: a second free leaves the
// slot on the free list once, so it is not handed out twice.
TEST(IndexedMemory, FreeingASlotTwicePutsItOnTheListOnce) {
    IndexedMemory heap;
    uint32_t a = heap.alloc(8);
    uint32_t b = heap.alloc(8);
    heap.free(a);
    heap.free(a);
    EXPECT_TRUE(heap.checkInvariants());
    EXPECT_FALSE(heap.isLiveHandle(a));
    EXPECT_TRUE(heap.isLiveHandle(b));
    EXPECT_EQ(a, heap.alloc(8));
    EXPECT_TRUE(heap.isLiveHandle(a));
    EXPECT_EQ(0x08000002u, heap.alloc(8));
}

// Accepts `budget` bytes, then refuses.
class LimitedStream : public OutputStream {
  public:
    explicit LimitedStream(unsigned budget) : budget(budget) {}
    unsigned write(const char*, unsigned len) override {
        unsigned taken = len < budget ? len : budget;
        budget -= taken;
        return taken;
    }

  private:
    unsigned budget;
};

TEST(IndexedMemoryImage, ShortWritesNameTheirContext) {
    IndexedMemory heap;
    heap.alloc(4);
    const struct {
        unsigned budget;
        const char* message;
    } cases[] = {
        {0, "Writing IndexedMemory\nWrite failed\n"},
        {8,
         "Writing IndexedMemory\nWriting FixedSizeIndexedMemory\nWriting SegmentedVectorBase\n"
         "Write failed\n"},
        {20, "Writing IndexedMemory\nWriting FixedSizeIndexedMemory\nWrite failed\n"},
        {24, "Writing IndexedMemory\nWrite failed\n"},
    };
    for (const auto& c : cases) {
        LimitedStream out(c.budget);
        EXPECT_EQ(c.message, thrownText([&] { heap.write(out); })) << c.budget;
    }
}

TEST(FixedSizeIndexedMemory, CopyAndStreamConstructorsKeepSlotsAndFreeList) {
    FixedSizeIndexedMemory pool(8);
    for (int i = 0; i < 70; ++i) {
        uint32_t slot = pool.alloc();
        std::memcpy(pool.deref(slot), &i, sizeof i);
    }
    pool.free(3);
    pool.free(65);
    FixedSizeIndexedMemory copy(pool);
    EXPECT_EQ(70u, copy.getElementCount());
    EXPECT_EQ(65u, copy.getFirstFree());
    int value;
    std::memcpy(&value, copy.deref(69), sizeof value);
    EXPECT_EQ(69, value);

    ByteBlockBuffer buffer;
    pool.write(buffer);
    EXPECT_EQ(4u + 4 + 70 * 8 + 4, buffer.getSize());
    buffer.resetStream();
    FixedSizeIndexedMemory read(buffer, 8);
    EXPECT_EQ(65u, read.alloc());
    EXPECT_EQ(3u, read.alloc());
    EXPECT_EQ(70u, read.alloc());
    EXPECT_TRUE(read.checkInvariants());
}

}  // namespace
}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
