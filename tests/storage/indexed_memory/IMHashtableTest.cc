#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IndexedMemoryTestSupport.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/IMHashtable.h"
#include "utl/InputStream.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
namespace {

using test::thrownText;

// Values are plain numbers hashed to themselves, so tests choose buckets.
struct NumberDescription {
    static uint32_t getHashCode(uint32_t value) { return value; }
    static bool isEqual(uint32_t a, uint32_t b) { return a == b; }
};
using NumberTable = IMHashtable<NumberDescription>;

// A record with its name at word 0, as the name tables keep.
struct NamedRecord {
    NamedRecord(const char* text, uint32_t number) : number(number) { name.doSet(text); }
    CountedString name;
    uint32_t number;
};
using NamedTable = IMHashtable<IMNamedRecordDescription<NamedRecord>>;

// Table record offsets (the layout in the header).
constexpr std::size_t kDirectoryOffset = 0;
constexpr std::size_t kEntryCountOffset = 12;
constexpr std::size_t kPhysicalOffset = 16;
constexpr std::size_t kBucketOffset = 20;
constexpr std::size_t kPrimeIndexOffset = 28;

void poke(void* record, std::size_t offset, uint32_t value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

class IMHashtableTest : public test::HeapFixtureBase, public ::testing::Test {
  protected:
    template <class Table>
    Table& newTable() {
        return *heap->deref(heap->create<Table>());
    }

    // The handle of the first entry holding `value`, 0 when none.
    static uint32_t entryOf(const NumberTable& table, uint32_t value) {
        GetHashSlotEditor editor;
        table.walkBucket(
            value, [value](const HashSlot& slot) { return slot.value == value; }, editor);
        return editor.foundHandle;
    }
    static bool contains(const NumberTable& table, uint32_t value) {
        return entryOf(table, value) != 0;
    }

    template <class Table>
    static std::vector<uint32_t> chain(const Table& table) {
        std::vector<uint32_t> values;
        for (typename Table::const_iterator it(table); !it.isEnd(); ++it)
            values.push_back(it.getValue());
        return values;
    }

    uint32_t addRecord(NamedTable& table, const char* name, uint32_t number) {
        uint32_t record = heap->create<NamedRecord>(name, number).getIndex();
        table.insert(record);
        return record;
    }

    // The numbers of the records a restricted iterator over `key` visits.
    std::vector<uint32_t> restricted(const NamedTable& table, const char* key) {
        std::vector<uint32_t> numbers;
        for (NamedTable::restricted_const_iterator it(table, key); !it.isEnd(); ++it)
            numbers.push_back(
                impl::currentHeap().deref(MemoryIndexType<NamedRecord>(it.getValue()))->number);
        return numbers;
    }
};

TEST(IMHashtableDetails, PhysicalSlotCounts) {
    const struct {
        uint32_t buckets, cells;
    } cases[] = {
        {13, 13},
        {4093, 4093},
        {4096, 4096},
        {4097, 8192},
        {8191, 8192},
        {16381, 16384},
        {16777213, 1u << 24},
        {33554393, 1u << 25},
        {1073741789, 1u << 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cells, IMHashtableDetails::computeNumPhysicalSlots(c.buckets)) << c.buckets;
    EXPECT_EQ(13u, IMHashtableDetails::GoodPrimes[0]);
    EXPECT_EQ(1073741789u, IMHashtableDetails::GoodPrimes[IMHashtableDetails::kPrimeCount - 1]);
}

TEST_F(IMHashtableTest, ANewTableHasThirteenEmptyBuckets) {
    NumberTable& table = newTable<NumberTable>();
    static_assert(sizeof(NumberTable) == 32, "the table record is eight words");
    EXPECT_EQ(13u, table.getBucketCount());
    EXPECT_EQ(13u, table.getPhysicalSlotCount());
    EXPECT_EQ(0u, table.getPrimeIndex());
    EXPECT_EQ(0u, table.getEntryCount());
    EXPECT_EQ(0u, table.getFirstSlot());
    EXPECT_EQ(64u, heap->getSlotSize(table.getDirectory()));  // 13 cells in a 64-byte slot
    for (uint32_t bucket = 0; bucket < 13; ++bucket)
        EXPECT_EQ(0u, *table.getFirstHashSlotByNumber(bucket));
    EXPECT_TRUE(table.checkInvariants());
}

TEST_F(IMHashtableTest, GrowsPastTheNextPrimeToTheNearestPrime) {
    NumberTable& table = newTable<NumberTable>();
    // Entry count -> bucket count right after inserting it.
    const struct {
        uint32_t entries, buckets;
    } points[] = {{13, 13},  {31, 13},   {32, 31},   {61, 31},      {62, 61},
                  {127, 61}, {128, 127}, {252, 251}, {20000, 16381}};
    uint32_t inserted = 0;
    for (const auto& p : points) {
        while (inserted < p.entries) table.insert(++inserted * 7919u);
        EXPECT_EQ(p.buckets, table.getBucketCount()) << p.entries << " entries";
        ASSERT_TRUE(table.checkInvariants()) << p.entries << " entries";
    }
    // Past 4096 cells the directory has two levels.
    EXPECT_EQ(16384u, table.getPhysicalSlotCount());
    EXPECT_EQ(16384u, heap->getSlotSize(table.getDirectory()));
    for (uint32_t i = 1; i <= inserted; ++i) ASSERT_TRUE(contains(table, i * 7919u)) << i;
    EXPECT_FALSE(contains(table, 7919u * 20001));
    EXPECT_EQ(inserted, chain(table).size());
}

TEST_F(IMHashtableTest, RunsStayContiguousAndEqualValuesFollowTheFirstEqual) {
    NumberTable& table = newTable<NumberTable>();
    // 1, 14 and 27 share bucket 1; 2 is alone in bucket 2.
    table.insert(1);
    table.insert(2);  // a new bucket's run starts the chain
    table.insert(14);
    table.insert(27);
    table.insert(14);
    table.insert(1);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 1, 14, 14, 27}), chain(table));
    EXPECT_TRUE(table.checkInvariants());
}

TEST_F(IMHashtableTest, RemovalKeepsTheDirectoryCellsRight) {
    NumberTable& table = newTable<NumberTable>();
    table.insert(1);
    table.insert(2);
    table.insert(14);
    ASSERT_EQ((std::vector<uint32_t>{2, 1, 14}), chain(table));
    const uint32_t entryOf14 = entryOf(table, 14);
    ASSERT_NE(0u, entryOf14);

    // The first entry of bucket 2's run is followed by bucket 1's run: the
    // cell empties instead of moving on.
    EXPECT_TRUE(table.remove(2));
    EXPECT_EQ(0u, *table.getFirstHashSlotByNumber(2));
    EXPECT_NE(0u, *table.getFirstHashSlotByNumber(1));
    // The first of a run with a follower of its own bucket: the cell moves on.
    EXPECT_TRUE(table.remove(1));
    EXPECT_EQ(entryOf14, *table.getFirstHashSlotByNumber(1));
    EXPECT_EQ(entryOf14, table.getFirstSlot());
    EXPECT_FALSE(table.remove(1));
    EXPECT_TRUE(table.checkInvariants());
    // The only entry of a bucket: the cell clears.
    EXPECT_TRUE(table.remove(14));
    EXPECT_EQ(0u, *table.getFirstHashSlotByNumber(1));
    EXPECT_EQ(0u, table.getEntryCount());
    EXPECT_EQ(0u, table.getFirstSlot());
    EXPECT_TRUE(table.checkInvariants());
    // The entries' slots went back to the heap: only the table and its
    // directory remain.
    EXPECT_EQ(2u, test::liveSlots(*heap));
}

TEST_F(IMHashtableTest, IteratorsPostponeGrowthUntilTheLastOneEnds) {
    NumberTable& table = newTable<NumberTable>();
    {
        NumberTable::const_iterator outer(table);
        {
            NumberTable::const_iterator inner(table);
            for (uint32_t v = 1; v <= 100; ++v) table.insert(v);
            EXPECT_EQ(2u, table.getReaderCount());
        }
        EXPECT_EQ(13u, table.getBucketCount());  // a reader is still registered
        EXPECT_TRUE(table.checkInvariants());
    }
    EXPECT_EQ(0u, table.getReaderCount());
    EXPECT_EQ(127u, table.getBucketCount());  // grown once, to the prime nearest 100
    EXPECT_TRUE(table.checkInvariants());
}

TEST_F(IMHashtableTest, TwoLevelDirectoryIndexesByTheLowBits) {
    NumberTable& table = newTable<NumberTable>();
    table.destroyLevels();
    table.initLevels(9);  // 8191 buckets
    EXPECT_EQ(8191u, table.getBucketCount());
    EXPECT_EQ(8192u, table.getPhysicalSlotCount());
    const auto* root = static_cast<const IntermediateLevel*>(heap->deref(table.getDirectory()));
    for (uint32_t cell : root->cells) ASSERT_EQ(8u, heap->getSlotSize(cell));  // leaves of 2 cells
    // Bucket 5000 lies in leaf 904, cell 1.
    EXPECT_EQ(static_cast<uint32_t*>(heap->deref(root->cells[904])) + 1,
              table.getFirstHashSlotByNumber(5000));
    table.insert(5000);
    EXPECT_TRUE(contains(table, 5000));
    EXPECT_TRUE(table.checkInvariants());
}

TEST_F(IMHashtableTest, ThreeLevelDirectoryIndexesRootMiddleLeaf) {
    // A full three-level directory takes hundreds of megabytes; lay out just
    // the path of one bucket by hand.
    NumberTable& table = newTable<NumberTable>();
    table.destroyLevels();
    const uint32_t bucket = 0x01234567;  // above 2^24
    MemoryIndexType<IntermediateLevel> root = heap->create<IntermediateLevel>();
    MemoryIndexType<IntermediateLevel> middle = heap->create<IntermediateLevel>();
    uint32_t leaf = IMHashtableBase::createHashSlotLevel(2);
    heap->deref(root)->cells[bucket % 4096] = middle.getIndex();
    heap->deref(middle)->cells[(bucket / 4096) % 4096] = leaf;
    poke(&table, kDirectoryOffset, root.getIndex());
    poke(&table, kPhysicalOffset, 1u << 25);
    poke(&table, kBucketOffset, 33554393);
    EXPECT_EQ(static_cast<uint32_t*>(heap->deref(leaf)) + 1,
              table.getFirstHashSlotByNumber(bucket));
    poke(&table, kDirectoryOffset, 0);  // the hand-made levels are not a directory to free
}

TEST_F(IMHashtableTest, NamedTablesGroupEqualNames) {
    NamedTable& table = newTable<NamedTable>();
    // "a" (97) and "n" (110) share bucket 6 of 13.
    addRecord(table, "a", 1);
    addRecord(table, "n", 10);
    addRecord(table, "a", 2);
    addRecord(table, "a", 3);
    addRecord(table, "b", 20);
    EXPECT_TRUE(table.checkInvariants());
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 2}), restricted(table, "a"));
    EXPECT_EQ((std::vector<uint32_t>{10}), restricted(table, "n"));
    EXPECT_EQ((std::vector<uint32_t>{20}), restricted(table, "b"));
    EXPECT_TRUE(restricted(table, "zz").empty());
    EXPECT_TRUE(restricted(table, nullptr).empty());
    {
        NamedTable::restricted_const_iterator it(table, String("n"));
        ASSERT_FALSE(it.isEnd());
        EXPECT_EQ(10u, heap->deref(MemoryIndexType<NamedRecord>(it.getValue()))->number);
    }

    CountedString a;
    a.doSet("a");
    CountedString other;
    other.doSet("not in the table");
    EXPECT_TRUE(table.has(a.getHandle()));
    EXPECT_FALSE(table.has(other.getHandle()));
    EXPECT_FALSE(table.has(CountedStringHandle()));
    EXPECT_EQ(0u, table.getReaderCount());

    NamedTable::const_iterator it(table);
    it.goToKey("n");
    ASSERT_FALSE(it.isEnd());
    EXPECT_EQ(10u, heap->deref(MemoryIndexType<NamedRecord>(it.getValue()))->number);
    it.goToKey("missing");
    EXPECT_TRUE(it.isEnd());
}

TEST_F(IMHashtableTest, DestroyingATableFreesItsDirectoryAndEntriesButNotTheValues) {
    const unsigned before = test::liveSlots(*heap);
    MemoryIndexType<NumberTable> handle = heap->create<NumberTable>();
    NumberTable& table = *heap->deref(handle);
    for (uint32_t v = 0; v < 5000; ++v) table.insert(v);
    heap->release(handle);
    EXPECT_EQ(before, test::liveSlots(*heap));
}

// A table of a damaged image is destroyed as far as it can be: the
// destructor throws nothing, ends on a cyclic chain however large the entry
// count claims to be, and frees no entry twice.
TEST_F(IMHashtableTest, DestroyingADamagedTableFreesNothingTwice) {
    const struct {
        const char* name;
        std::function<void(NumberTable&, uint32_t first, uint32_t second)> damage;
    } cases[] = {
        {"cycle in the chain",
         [](NumberTable&, uint32_t first, uint32_t second) { impl::slotAt(second)->next = first; }},
        {"cycle with a huge entry count",
         [](NumberTable& table, uint32_t first, uint32_t second) {
             impl::slotAt(second)->next = first;
             poke(&table, kEntryCountOffset, 0xFFFFFFFF);
         }},
        {"link to no entry",
         [](NumberTable&, uint32_t, uint32_t second) { impl::slotAt(second)->next = 0x7C000001; }},
        {"directory in no pool", [](NumberTable& table, uint32_t,
                                    uint32_t) { poke(&table, kDirectoryOffset, 0x48000000); }},
    };
    for (const auto& c : cases) {
        MemoryIndexType<NumberTable> handle = heap->create<NumberTable>();
        NumberTable& table = *heap->deref(handle);
        // Two buckets' runs: the chain is 2, 1 (head first).
        uint32_t second = table.insert(1);
        uint32_t first = table.insert(2);
        ASSERT_EQ(first, table.getFirstSlot()) << c.name;
        c.damage(table, first, second);
        EXPECT_EQ("", thrownText([&] { heap->release(handle); })) << c.name;
        EXPECT_TRUE(heap->checkInvariants()) << c.name;
    }
}

TEST_F(IMHashtableTest, TablesSurviveAnImageWriteAndRead) {
    MemoryIndexType<NamedTable> handle = heap->create<NamedTable>();
    NamedTable& table = *heap->deref(handle);
    for (uint32_t i = 0; i < 300; ++i) {
        std::string name = "name" + std::to_string(i % 100);
        addRecord(table, name.c_str(), i);
    }
    test::Bytes image = test::imageOf(*heap);
    std::unique_ptr<IndexedMemory> copy = test::readImage(image);
    Local<IndexedMemory*> bindCopy(IndexedMemory::current, copy.get());
    NamedTable& read = *copy->deref(handle);
    EXPECT_TRUE(read.checkInvariants());
    EXPECT_EQ(300u, read.getEntryCount());
    // Growth relinks entries one by one, so the order within a name may
    // change; the entries of a name stay together.
    std::vector<uint32_t> numbers = restricted(read, "name7");
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ((std::vector<uint32_t>{7, 107, 207}), numbers);
    // The copy goes on growing and interning in the tables it read.
    for (uint32_t i = 300; i < 700; ++i) {
        std::string name = "name" + std::to_string(i % 100);
        uint32_t record = copy->create<NamedRecord>(name.c_str(), i).getIndex();
        read.insert(record);
    }
    EXPECT_TRUE(read.checkInvariants());
    EXPECT_EQ(7u, restricted(read, "name7").size());
    EXPECT_EQ(
        100u,
        static_cast<const CountedStringSet*>(copy->deref(copy->getStringSet()))->getEntryCount());
}

TEST_F(IMHashtableTest, DamagedTablesGiveErrorsNotWildPointers) {
    const struct {
        const char* name;
        std::size_t offset;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"no buckets", kBucketOffset, 0, "Damaged hash table: no buckets\n"},
        {"bucket past the directory", kPhysicalOffset, 5,
         "Damaged hash table: bucket 6 is past the directory of 5 cells\n"},
        {"no directory", kDirectoryOffset, 0, "Damaged hash table: no directory\n"},
        {"directory handle too small", kDirectoryOffset, 0x04000000,
         "Invalid handle 0x04000000 for a record of 28 bytes\n"},
        {"directory handle in no pool", kDirectoryOffset, 0x48000000,
         "Invalid handle 0x48000000\n"},
    };
    heap->alloc(4);  // pool 0 exists
    for (const auto& c : cases) {
        NumberTable& table = newTable<NumberTable>();
        poke(&table, c.offset, c.value);
        EXPECT_EQ(c.message, thrownText([&] { contains(table, 6); })) << c.name;
    }

    // A run that loops back on itself ends the walk.
    NumberTable& cyclic = newTable<NumberTable>();
    uint32_t entry = cyclic.insert(1);
    impl::slotAt(entry)->next = entry;
    EXPECT_EQ("Damaged hash table: a bucket's run is longer than the table\n",
              thrownText([&] { contains(cyclic, 14); }));

    // Growth never reads past the prime table, whatever the prime index says.
    for (int i = 0; i < 100; ++i) heap->alloc(16);  // room for the count below
    for (uint32_t index : {26u, 27u, 1000u}) {
        NumberTable& table = newTable<NumberTable>();
        poke(&table, kPrimeIndexOffset, index);
        poke(&table, kEntryCountOffset, 100);
        table.renormalizeUp();
        EXPECT_EQ(13u, table.getBucketCount()) << index;
    }

    // A count above the heap's 16-byte slots is damage: no directory is made
    // for it (2^31 entries would ask for gigabytes).
    NumberTable& counted = newTable<NumberTable>();
    poke(&counted, kEntryCountOffset, 0x7FFFFFFF);
    EXPECT_EQ("Damaged hash table: the entry count exceeds the entries of the heap\n",
              thrownText([&] { counted.renormalizeUp(); }));
    EXPECT_EQ(13u, counted.getBucketCount());

    // A walk along a cyclic chain ends, however large the count claims to be.
    NumberTable& looping = newTable<NumberTable>();
    uint32_t second = looping.insert(1);
    uint32_t first = looping.insert(2);
    impl::slotAt(second)->next = first;
    poke(&looping, kEntryCountOffset, 0xFFFFFFFF);
    EXPECT_EQ("Damaged hash table: the chain is longer than the table\n",
              thrownText([&] { chain(looping); }));
    EXPECT_EQ(0u, looping.getReaderCount());
}

}  // namespace
}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
