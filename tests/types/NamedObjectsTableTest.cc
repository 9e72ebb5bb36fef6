// Named object tables in the database's memory and the in-memory name index
// maps: locking, duplicates, identical records, the sweep, the dump, growth,
// and the map's saved form.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "types/NamedObjectsTable.h"
#include "types/TypesTestSupport.h"
#include "utl/InputStream.h"

namespace types_test {
namespace {

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::indexed_memory::HashSlot;
using _jyx_telva_v2::types::impl::Str2IndexMap;
using _jyx_telva_v2::types::impl::TypeUtilities;

// Tests one table of types that lives in the database's indexed memory. The table pointer is not
// owned here, and both it and the records can only be reached while the database is bound, which
// the fixture does from SetUp to TearDown.
class NamedObjectsTableTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        // Records made here are in no table.
        b.setRegistration(false);
        // Has to come before the table is made, because derefObject() on the next line follows the
        // new handle through the bound database.
        bind.reset(new SetCurrentTypesData(b.data()));
        table = TypeUtilities::derefObject<NamedObjectsTable<Type>>(
            b.data()->getIndexedMemory()->create<NamedObjectsTable<Type>>().getIndex());
    }
    void TearDown() override {
        // Ends the binding before the base class tears down, while the builder and its database
        // still exist.
        bind.reset();
        TypesTest::TearDown();
    }
    Type* record(MemoryIndexType<Type> handle) {
        return TypeUtilities::derefType(handle.getIndex());
    }
    // The entries in chain order, as record handles.
    std::vector<uint32_t> entries() const {
        std::vector<uint32_t> handles;
        table->forEach([&handles](Type*, MemoryIndexType<Type> h) {
            handles.push_back(h.getIndex());
            return true;
        });
        return handles;
    }

    TypesBuilder b;
    std::unique_ptr<SetCurrentTypesData> bind;
    NamedObjectsTable<Type>* table = nullptr;
};

// Appending the same record twice leaves one entry and one lock, so the lock count matches the
// number of tables holding the record. A null handle and one that leads to no record are skipped
// silently.
TEST_F(NamedObjectsTableTest, AppendingLocksOnceAndIgnoresMissingRecords) {
    const auto s = b.compound(Type::kStruct, "1S", "S", 4).done();
    table->appendAndLockUnique(s);
    table->appendAndLockUnique(s);
    EXPECT_EQ(1u, table->getEntryCount());
    EXPECT_EQ(1, record(s)->lockCount);
    EXPECT_TRUE(table->hasSame(record(s)->name, s));
    // Name index 0 stands for no name and matches no entry.
    EXPECT_FALSE(table->hasSame(0, s));
    table->appendAndLockUnique(MemoryIndexType<Type>(0));
    table->appendAndLockUnique(MemoryIndexType<Type>(0x7C000123));
    EXPECT_EQ(1u, table->getEntryCount());
}

TEST_F(NamedObjectsTableTest, RecordsOfOneNameStayAndAreFoundByEqualityOrName) {
    const auto first = b.compound(Type::kStruct, "1S", "S", 4).field("a", "i", 0).done();
    const auto second = b.compound(Type::kStruct, "1S", "S", 8).field("b", "i", 0).done();
    // Never appended: it equals the second record in size and field, and serves only as the
    // pattern to search for.
    const auto probe = b.compound(Type::kStruct, "1S", "S", 8).field("b", "i", 0).done();
    const auto other = b.compound(Type::kStruct, "1T", "T", 8).field("b", "i", 0).done();
    table->appendAndLockUnique(first);
    table->appendAndLockUnique(other);
    table->appendAndLockUnique(second);
    EXPECT_EQ(3u, table->getEntryCount());
    EXPECT_EQ(second, table->findIdentical(probe));
    // By name alone the first record is found, although its size is 4 and the probe's is 8.
    // findIdentical() passes over it because the contents differ.
    EXPECT_EQ(first, table->findIdenticalByName(probe));
    EXPECT_EQ(first, table->findFirst("1S"));
    EXPECT_TRUE(table->findFirst("1U").isNull());
    EXPECT_TRUE(table->findFirst(nullptr).isNull());
    // The second record of "1S" follows the first directly.
    const std::vector<uint32_t> chain = entries();
    const auto at = std::find(chain.begin(), chain.end(), first.getIndex());
    ASSERT_NE(chain.end(), at);
    // Without this check a run that ends the chain would make the next line read past the end of
    // the vector.
    ASSERT_NE(chain.end(), at + 1);
    EXPECT_EQ(second.getIndex(), *(at + 1));
}

// The first four bytes form a number with the first character lowest, so "ab" gives 0x6261. From
// four characters on, a second hash is added that starts at 5381 and is multiplied by 33 before
// each further byte is added: "abcde" adds 5381 * 33 + 'e'.
TEST_F(NamedObjectsTableTest, EntriesHashByTheirKeyText) {
    struct Case {
        const char* key;
        uint32_t hash;
    };
    for (const Case& c : std::vector<Case>{
             {"a", 0x61},
             {"ab", 0x6261},
             {"abc", 0x636261},
             {"abcd", 0x64636261u + 5381},
             {"abcde", 0x64636261u + 5381 * 33 + 'e'},
         }) {
        const auto t = b.plain(Type::kVoid, c.key);
        table->appendAndLockUnique(t);
        // No expected hash is 0, so an entry that is missing from the chain fails the comparison
        // too.
        uint32_t found = 0;
        _jyx_telva_v2::types::impl::TableReader reader(*table);
        _jyx_telva_v2::types::impl::TableReader::ChainWalk walk(reader);
        while (const HashSlot* slot = walk.next()) {
            if (slot->value == t.getIndex()) found = slot->hashCode;
        }
        EXPECT_EQ(c.hash, found) << c.key;
        EXPECT_EQ(t, table->findFirst(c.key)) << c.key;
    }
}

TEST_F(NamedObjectsTableTest, SweepDeletesWhatOnlyThisTableLocked) {
    std::vector<MemoryIndexType<Type>> records;
    // The names repeat after 25, so records 3 and 28 are both called P3. Only record 3 gets a
    // second lock, which shows that the sweep decides by record and not by name.
    for (int i = 0; i < 40; ++i) {
        records.push_back(b.pointer(("P" + std::to_string(i % 25)).c_str(), "i"));
        table->appendAndLockUnique(records.back());
    }
    // Kept: locked elsewhere too.
    record(records[3])->lockCount += 1;
    // The sweep takes two steps in this order: first each entry gives up the table's lock, then
    // records whose count fell to 0 are deleted. Record 3 goes from 2 to 1 and stays.
    table->decreaseReferenceCounters();
    table->removeUnusedObjects();
    EXPECT_EQ(1u, table->getEntryCount());
    EXPECT_EQ(std::vector<uint32_t>{records[3].getIndex()}, entries());
    for (int i = 0; i < 40; ++i) {
        // The handle of a deleted record leads to null.
        EXPECT_EQ(i == 3, record(records[i]) != nullptr) << i;
    }
    EXPECT_TRUE(table->checkInvariants());
}

TEST_F(NamedObjectsTableTest, GrowthKeepsRunsTogether) {
    std::set<uint32_t> added;
    // Makes 3000 records under 700 names, four for each name and a fifth for P0 to P199, so the
    // table has to grow while runs of equal names already exist.
    for (int i = 0; i < 3000; ++i) {
        const auto t = b.pointer(("P" + std::to_string(i % 700)).c_str(), "i");
        table->appendAndLockUnique(t);
        added.insert(t.getIndex());
    }
    EXPECT_EQ(3000u, table->getEntryCount());
    EXPECT_GT(table->getBucketCount(), 2000u);
    EXPECT_TRUE(table->checkInvariants());
    // Every run of a name holds its records in a row.
    unsigned found = 0;
    for (int n = 0; n < 700; ++n) {
        _jyx_telva_v2::types::impl::RunWalk<Type> run(*table, ("P" + std::to_string(n)).c_str());
        // The walk returns handle 0 at the end of a run. If growth had split a run, the walk would
        // miss records and the total would stay below 3000.
        for (uint32_t h = run.next(); h != 0; h = run.next()) {
            EXPECT_EQ(1u, added.count(h));
            ++found;
        }
    }
    EXPECT_EQ(3000u, found);
}

// An empty table prints nothing at all, not even the blank line that follows the entries of a
// filled one.
TEST_F(NamedObjectsTableTest, DumpLines) {
    EXPECT_EQ("", capture([this](OutputStream& out) { table->print(out); }));
    const auto t = b.plain(Type::kVoid, "v");
    table->appendAndLockUnique(t);
    EXPECT_EQ("v (" + hexText(t.getIndex()) + ")\n\n",
              capture([this](OutputStream& out) { table->print(out); }));
    // Clearing drops the entries and goes back to 13 buckets, but it does not give up the locks
    // the table took.
    table->clear();
    EXPECT_EQ(0u, table->getEntryCount());
    EXPECT_EQ(13u, table->getBucketCount());
    EXPECT_EQ("", capture([this](OutputStream& out) { table->print(out); }));
    EXPECT_EQ(1, record(t)->lockCount);  // clearing leaves the records alone
}

TEST_F(NamedObjectsTableTest, IndexMapsSaveHandlesAndReloadUnderTheRecordsOwnKeys) {
    b.builtin(Type::kInt, "i", 4);
    const auto a = b.typeName("alpha", "i", "/src/a.h", 1);
    const auto c = b.typeName("gamma", "i", "/src/a.h", 2);
    Str2IndexMap<NameInfo> byType;
    // The key is read from the record's type field, so both names are filed under "i". The null
    // key and the handle 0 below are ignored, which leaves two entries.
    byType.append(&NameInfo::type, a.getIndex());
    byType.append(&NameInfo::type, c.getIndex());
    byType.append(static_cast<const char*>(nullptr), a.getIndex());
    byType.append("i", 0);
    EXPECT_EQ(2u, byType.size());
    EXPECT_TRUE(byType.has("i"));
    EXPECT_FALSE(byType.has("alpha"));
    EXPECT_TRUE(byType.hasSame("i", c.getIndex()));
    ByteBlockBuffer saved;
    byType.write(saved);
    // The keys are not part of the saved form. Loading files each record under its own name, so
    // "alpha" and "gamma" are found afterwards and "i" is not.
    EXPECT_EQ(12u, saved.getSize());
    Str2IndexMap<NameInfo> reloaded;
    reloaded.load(saved);
    EXPECT_EQ(2u, reloaded.size());
    EXPECT_TRUE(reloaded.hasSame("alpha", a.getIndex()));
    EXPECT_TRUE(reloaded.hasSame("gamma", c.getIndex()));
    EXPECT_FALSE(reloaded.has("i"));
    // appendUnique locks once per pair.
    Str2IndexMap<NameInfo> locked;
    locked.appendUnique(a.getIndex());
    locked.appendUnique(a.getIndex());
    EXPECT_EQ(1u, locked.size());
    EXPECT_EQ(1, TypeUtilities::derefObject(a)->lockCount);
    EXPECT_EQ(a.getIndex(), locked.findIdentical(a.getIndex()));
    // Gives up the single lock taken above, so the count falls from 1 to 0 and the next call
    // deletes the record itself, not just the entry.
    locked.decreaseReferenceCounters();
    locked.removeUnusedObjects();
    EXPECT_EQ(0u, locked.size());
    EXPECT_EQ(nullptr, TypeUtilities::derefObject(a));
}

}  // namespace
}  // namespace types_test
