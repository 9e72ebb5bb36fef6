// Stored strings, sets, byte blocks and lists of the file database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/filedb/FileDb.h"
#include "storage/filedb/FileDbList.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TempDir.h"

namespace {

using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;
using namespace _jyx_telva_utl::filedb;
using filedb_test::initDatabase;
using testsupport::TempDir;

using DB = FileDbFileMapping;

std::string wordBytes(uint64_t word) {
    return std::string(reinterpret_cast<const char*>(&word), 8);
}

// Runs `body` on a new read-write database and on a read-only one (whose
// records go to memory).
template <class Body>
void onBothAccessModes(Body body) {
    TempDir dir;
    std::string path = dir.path("records.db");
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        SCOPED_TRACE("read-write");
        body(db);
        db.checkInvariants();
    }
    DB db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    SCOPED_TRACE("read-only");
    body(db);
    db.checkInvariants();
}

TEST(FileDbStrings, ImmediateAndStored) {
    onBothAccessModes([](DB& db) {
        EXPECT_EQ(0u, db.writeString(String()));
        EXPECT_TRUE(db.getString(0).isNull());

        uint64_t empty = db.writeString("");
        EXPECT_EQ(0xFF00000000000000ull, empty);
        String back = db.getString(int64_t(empty));
        EXPECT_FALSE(back.isNull());
        EXPECT_STREQ("", back.c_str());

        uint64_t six = db.writeString("abcdef");
        EXPECT_EQ(std::string("abcdef\0\xFF", 8), wordBytes(six));
        EXPECT_STREQ("abcdef", db.getString(int64_t(six)).c_str());

        // Stored records take length + 1 rounded to 8.
        struct Case {
            const char* text;
            uint32_t bytes;
        } cases[] = {
            {"abcdefg", 8}, {"abcdefgh", 16}, {"fifteen chars!!", 16}, {"sixteen chars!!!", 24}};
        for (const Case& c : cases) {
            uint64_t address = db.writeString(c.text);
            ASSERT_NE(0u, address) << c.text;
            EXPECT_EQ(0u, address >> 63) << c.text;
            FileDbPointer<void> record = db.access(address);
            ASSERT_TRUE(record);
            if (db.getAccess() == FileDbAccess::ReadWrite) {
                EXPECT_EQ(address + c.bytes, db.getDatabaseSize()) << c.text;
            } else {
                EXPECT_EQ(c.bytes, record.getAvailable()) << c.text;
            }
            EXPECT_STREQ(c.text, db.getString(int64_t(address)).c_str());
        }
    });
}

TEST(FileDbStrings, TheTableSharesRecentTexts) {
    TempDir dir;
    DB db(dir.path("s.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    uint64_t first = db.writeString("seven!!");
    EXPECT_EQ(first, db.writeString(String("seven!!")));
    for (unsigned i = 0; i < DB::kStringTableCapacity; ++i) {
        std::string other = "other string " + std::to_string(i);
        db.writeString(other.c_str());
    }
    uint64_t again = db.writeString("seven!!");
    EXPECT_NE(first, again) << "pushed out of the table: stored again";
    EXPECT_STREQ("seven!!", db.getString(int64_t(again)).c_str());
    EXPECT_STREQ("seven!!", db.getString(int64_t(first)).c_str());
    db.checkInvariants();
}

TEST(FileDbSets, BitSetsAndLogicSets) {
    onBothAccessModes([](DB& db) {
        EXPECT_EQ(0u, db.writeBitSet(BitSet()));
        EXPECT_EQ(0u, db.getBitSet(0).getBitCount());
        EXPECT_EQ(nullptr, db.getBitSet(0).getBits());
        EXPECT_EQ(0u, db.writeScLogicSet(ScLogicSet()));
        EXPECT_EQ(0u, db.getScLogicSet(0).getValueCount());

        for (unsigned bits : {1u, 8u, 55u, 56u, 57u, 64u, 100u, 1000u}) {
            SCOPED_TRACE(bits);
            BitSet set;
            set.init(bits);
            for (unsigned i = 0; i < bits; i += 3) set.setBit(i, true);
            set.setBit(bits - 1, true);
            uint64_t word = db.writeBitSet(set);
            if (bits <= 56) {
                std::string expected(reinterpret_cast<const char*>(set.getBits()), (bits + 7) / 8);
                expected.resize(7, '\0');
                expected += char(0x80 | bits);
                EXPECT_EQ(expected, wordBytes(word));
            } else {
                ASSERT_EQ(0u, word >> 63);
                FileDbPointer<void> record = db.access(word);
                ASSERT_TRUE(record);
                uint32_t count;
                std::memcpy(&count, record.getMemory(), 4);
                EXPECT_EQ(bits, count);
            }
            EXPECT_TRUE(set == db.getBitSet(int64_t(word)));
        }
        uint64_t stored57 = db.writeBitSet(BitSet(57, 1));
        if (db.getAccess() == FileDbAccess::ReadWrite) {
            EXPECT_EQ(stored57 + 16, db.getDatabaseSize()) << "u32 and 8 bytes take 16";
        }
        EXPECT_EQ(0xB8, (unsigned char)wordBytes(db.writeBitSet(BitSet(56, 5)))[7]);

        for (unsigned values : {1u, 27u, 28u, 29u, 200u}) {
            SCOPED_TRACE(values);
            ScLogicSet set(values);
            for (unsigned i = 0; i < values; ++i) set.setValue(i, ScLogicSet::Value(i % 4));
            uint64_t word = db.writeScLogicSet(set);
            EXPECT_EQ(values <= 28, word >> 63 == 1);
            if (values <= 28) {
                EXPECT_EQ(char(0x80 | values), wordBytes(word)[7]);
            }
            EXPECT_TRUE(set == db.getScLogicSet(int64_t(word)));
        }
        EXPECT_EQ(0x9C, (unsigned char)wordBytes(db.writeScLogicSet(ScLogicSet(28)))[7]);
    });
}

TEST(FileDbBlocks, ByteBlocks) {
    onBothAccessModes([](DB& db) {
        EXPECT_EQ(0u, db.writeByteBlock(ByteBlock()));
        EXPECT_EQ(0u, db.writeByteBlockData(ByteBlockData(0, "x")));
        EXPECT_EQ(0u, db.writeByteBlockData(ByteBlockData(5, nullptr)));
        EXPECT_FALSE(FileDbByteBlockPointer::allocatePermanent(&db, ByteBlock()));

        std::string bytes("some bytes\0with a NUL", 21);
        bytes += std::string(1000, 'q');
        ByteBlock block(bytes.data(), unsigned(bytes.size()));
        FileDbByteBlockPointer stored = FileDbByteBlockPointer::allocatePermanent(&db, block);
        ASSERT_TRUE(stored);
        EXPECT_EQ(bytes.size(), stored.getLength());
        EXPECT_EQ(0, std::memcmp(bytes.data(), stored.getBytes(), bytes.size()));
        if (db.getAccess() == FileDbAccess::ReadWrite) {
            EXPECT_NE(nullptr, stored.getPage()) << "the pointer holds its page";
            EXPECT_EQ(stored.getAddress() + (4 + bytes.size() + 7) / 8 * 8, db.getDatabaseSize());
        }

        uint64_t address = db.writeByteBlock(block);
        FileDbByteBlockPointer back(&db, address);
        EXPECT_TRUE(block == back.getByteBlock());
    });
}

// A 32-byte record like the analysis database's tree headers: its deep copy
// copies its name into the target as a string of the target.
struct TestRecord {
    unsigned char bytes[32];

    uint64_t getName() const { return load64(0); }
    uint32_t getValue() const {
        uint32_t v;
        std::memcpy(&v, bytes + 8, 4);
        return v;
    }
    void set(uint64_t name, uint32_t value) {
        std::memcpy(bytes, &name, 8);
        std::memcpy(bytes + 8, &value, 4);
    }
    void deepCopy(FileDbFileMapping* target, TestRecord& destination) {
        String name = source->getString(int64_t(getName()));
        destination.set(target->writeString(name), getValue());
        ++copies;
    }
    uint64_t load64(unsigned offset) const {
        uint64_t v;
        std::memcpy(&v, bytes + offset, 8);
        return v;
    }

    static FileDbFileMapping* source;
    static int copies;
};
FileDbFileMapping* TestRecord::source = nullptr;
int TestRecord::copies = 0;

TEST(FileDbLists, DeepCopyBuildsChunksOf64) {
    using List = FileDbSList<TestRecord>;
    static_assert(List::kChunkSize == 2064, "a chunk of 32-byte records is 2,064 bytes");
    TempDir dir;
    std::string path = dir.path("list.db");
    uint64_t sourceHead;
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db, 24);  // the client's header holds a list head at 456
        sourceHead = 456;
        TestRecord::source = &db;
        List::DeepCopier copier(&db, db.getData<FileDbSListHead>(sourceHead).get());
        for (uint32_t i = 0; i < 65; ++i) {
            TestRecord record;
            std::string name = "tree header number " + std::to_string(i);
            record.set(db.writeString(name.c_str()), i);
            EXPECT_TRUE(copier.collect(&record));
        }
    }

    // Read the list back and copy it into memory of a read-only mapping.
    DB db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    FileDbPointer<FileDbSListHead> head = db.getData<FileDbSListHead>(sourceHead);
    ASSERT_TRUE(head);
    EXPECT_EQ(65u, head->getCount());
    FileDbPointer<List::Chunk> first = db.getData<List::Chunk>(head->getFirst());
    ASSERT_TRUE(first);
    EXPECT_EQ(64u, first->getUsed());
    EXPECT_EQ(64u, first->getCapacity());
    EXPECT_EQ(head->getLast(), first->getNext());
    FileDbPointer<List::Chunk> second = db.getData<List::Chunk>(head->getLast());
    ASSERT_TRUE(second);
    EXPECT_EQ(1u, second->getUsed());
    EXPECT_EQ(0u, second->getNext());
    EXPECT_EQ(64u, second->slot(0).getValue());
    EXPECT_EQ(0u, second->slot(1).getValue()) << "unused slots are zero";

    uint64_t copyHead = db.expandPermanentAllocation(sizeof(FileDbSListHead));
    FileDbPointer<FileDbSListHead> target = db.getData<FileDbSListHead>(copyHead);
    ASSERT_TRUE(target);
    TestRecord::source = &db;
    TestRecord::copies = 0;
    List::DeepCopier copier(&db, target.get());
    for (uint64_t c = head->getFirst(); c != 0;) {
        FileDbPointer<List::Chunk> chunk = db.getData<List::Chunk>(c);
        ASSERT_TRUE(chunk);
        for (uint32_t i = 0; i < chunk->getValidCount(); ++i) copier.push(&chunk->slot(i));
        c = chunk->getNext();
    }
    EXPECT_EQ(65, TestRecord::copies);
    EXPECT_EQ(65u, target->getCount());
    uint32_t index = 0;
    for (uint64_t c = target->getFirst(); c != 0;) {
        EXPECT_EQ(DB::kMemoryBit, c & DB::kMemoryBit)
            << "copies of a read-only mapping are in memory";
        FileDbPointer<List::Chunk> chunk = db.getData<List::Chunk>(c);
        ASSERT_TRUE(chunk);
        for (uint32_t i = 0; i < chunk->getValidCount(); ++i, ++index) {
            EXPECT_EQ(index, chunk->slot(i).getValue());
            std::string name = "tree header number " + std::to_string(index);
            EXPECT_STREQ(name.c_str(), db.getString(int64_t(chunk->slot(i).getName())).c_str());
        }
        c = chunk->getNext();
    }
    EXPECT_EQ(65u, index);
    db.checkInvariants();
}

TEST(FileDbLists, ADamagedHeadIsNotCutOff) {
    TempDir dir;
    DB db(dir.path("l.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db, 24);
    FileDbPointer<FileDbSListHead> head = db.getData<FileDbSListHead>(456);
    head->setFirst(1000);
    head->setLast(1ull << 40);  // unreachable
    FileDbSList<TestRecord>::DeepCopier copier(&db, head.get());
    TestRecord::source = &db;
    TestRecord record;
    record.set(0, 1);
    uint64_t size = db.getDatabaseSize();
    copier.push(&record);
    EXPECT_EQ(0u, head->getCount()) << "dropped, not counted";
    EXPECT_EQ(1000u, head->getFirst());
    EXPECT_EQ(size, db.getDatabaseSize());
}

}  // namespace
