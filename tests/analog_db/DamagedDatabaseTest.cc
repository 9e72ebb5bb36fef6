// Files that are not analysis databases, or damaged ones: refused with a
// message naming the file, or opened and answered from what can be read;
// never a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/FileTable.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// File offsets of the header fields (the header lies at 8).
constexpr size_t kRegistryField = 8 + 512;
constexpr size_t kMagicField = 8 + 568;
constexpr size_t kFirstChunkField = 8 + 576;
constexpr size_t kCountField = 8 + 592;

template <class V>
void patch(std::string& bytes, size_t offset, V v) {
    std::memcpy(&bytes[offset], &v, sizeof v);
}
template <class V>
V field(const std::string& bytes, size_t offset) {
    V v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

class DamagedDatabaseTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        std::string file = dir.path("good.analog");
        AnalogOutDatabase* db = FileTable::createAnalogOutDatabase(file.c_str());
        ASSERT_NE(nullptr, db);
        db->addReadWriteAttributeTrack("top cpu power", 6);  // 4 records
        db->addSocketInfo("top cpu s", "top mem t", 1);      // 7 records
        db->initializeDatabaseTrack(TreeDescription("loop a", 2, 0, "loop b"));
        db->initializeDatabaseTrack(TreeDescription("loop b", 2, 0, "loop a"));
        db->setRuntime(1000);
        db->flush();
        FileTable::freeAnalogDatabase(db);
        good = testsupport::readFile(file);
        ASSERT_GT(good.size(), 608u);
        firstChunk = field<uint64_t>(good, kFirstChunkField);
        ASSERT_NE(0u, firstChunk);
        ASSERT_EQ(13u, field<uint32_t>(good, kCountField));
    }

    struct Outcome {
        bool opened;
        std::string error;
        size_t entries;  // table entries when opened
    };
    Outcome open(const std::string& bytes, const char* name) {
        std::string file = dir.path(name);
        testsupport::writeFile(file, bytes);
        String error;
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str(), &error);
        Outcome outcome{db != nullptr, str(error), 0};
        if (db != nullptr) {
            db->checkInvariants();
            outcome.entries = db->getTreeHeaderTable()->size();
            // Queries over whatever was read answer without fault.
            db->getAllInstances();
            db->getAllSocketMonitors("top cpu s");
            db->getTreeHeaderTable()->getAllDescendantLeaves_impl("", db);
            db->getTreeHeaderTable()->getAllTracedDescriptors(db);
            db->getTrackKind("loop a x");
            FileTable::freeAnalogDatabase(db);
        }
        return outcome;
    }

    testsupport::TempDir dir;
    std::string good;
    uint64_t firstChunk = 0;
};

TEST_F(DamagedDatabaseTest, RefusedFiles) {
    std::string wrongMagic = good;
    wrongMagic[kMagicField] ^= 0x01;
    std::string swappedMagic = good;
    patch<uint32_t>(swappedMagic, kMagicField, __builtin_bswap32(0x22032012u));
    std::string noFileDb = good;
    noFileDb[8 + 64] ^= 0xFF;
    std::string registryOutside = good;
    patch<uint64_t>(registryOutside, kRegistryField, uint64_t(1) << 40);
    std::string registryDamaged = good;
    uint64_t registry = field<uint64_t>(good, kRegistryField);
    patch<uint32_t>(registryDamaged, registry, 3);  // the block ends after 3 bytes
    std::string registryHuge = good;
    patch<uint32_t>(registryHuge, registry, 0xFFFFFFF0u);
    std::string text(4096, 'x');

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty.analog", "", "truncated"},
        {"tiny.analog", good.substr(0, 300), "truncated"},
        {"short.analog", good.substr(0, 500), "too short for its 600-byte header"},
        {"header-only.analog", good.substr(0, 607), "too short for its 600-byte header"},
        {"magic.analog", wrongMagic, "not an analysis database"},
        {"swapped.analog", swappedMagic, "not an analysis database"},
        {"filedb.analog", noFileDb, "magic"},
        {"text.analog", text, "magic"},
        {"registry-outside.analog", registryOutside, "registry"},
        {"registry-damaged.analog", registryDamaged, "registry"},
        {"registry-huge.analog", registryHuge, "registry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = open(c.bytes, c.name);
        EXPECT_FALSE(o.opened);
        EXPECT_NE(std::string::npos, o.error.find(c.name)) << o.error;
        EXPECT_NE(std::string::npos, o.error.find(c.reason)) << o.error;
        EXPECT_EQ(0u, FileTable::getReadonlyFilesTable().getUseCount(dir.path(c.name).c_str()));
    }
}

TEST_F(DamagedDatabaseTest, DamagedListsAreReadAsFarAsTheyHold) {
    // 13 records: the root, top, top cpu, the attribute and its 3 directions,
    // the socket node, its 3 links, 3 socket pairs under the root, the two
    // loop links and their ancestor "loop": 17 entries.
    const int all = 17;
    const uint64_t chunk = firstChunk;
    std::string cyclic = good;
    patch<uint64_t>(cyclic, chunk, chunk);  // next: itself
    patch<uint32_t>(cyclic, kCountField, 0xFFFFFFFFu);
    std::string overfull = good;
    patch<uint32_t>(overfull, chunk + 12, 5000);  // used beyond the capacity
    patch<uint32_t>(overfull, kCountField, 0xFFFFFFFFu);
    std::string fewer = good;
    patch<uint32_t>(fewer, kCountField, 4);
    std::string chunkOutside = good;
    patch<uint64_t>(chunkOutside, kFirstChunkField, uint64_t(1) << 41);
    std::string chunkMisaligned = good;
    patch<uint64_t>(chunkMisaligned, kFirstChunkField, chunk + 3);
    std::string badDescriptor = good;
    patch<uint64_t>(badDescriptor, chunk + 16, uint64_t(1) << 40);  // first record
    std::string immediateGarbage = good;
    patch<uint64_t>(immediateGarbage, chunk + 16 + 32, 0xFF61616161616161ull);
    std::string typeGarbage = good;
    patch<int32_t>(typeGarbage, chunk + 16 + 8, 77);
    std::string cut = good.substr(0, chunk + 16 + 32 * 3);  // three records left

    // Entries expected; -1: whatever the damaged record reads as.
    struct Case {
        const char* name;
        std::string bytes;
        int entries;
    } cases[] = {
        {"good.analog", good, all},
        {"cyclic.analog", cyclic, all},
        // The zero slots after the 13 records have no descriptor.
        {"overfull.analog", overfull, all},
        // The attribute and its directions only.
        {"fewer.analog", fewer, 7},
        {"chunk-outside.analog", chunkOutside, 0},
        {"chunk-misaligned.analog", chunkMisaligned, 0},
        // The attribute's own record is lost; its directions make it again
        // as their ancestor.
        {"bad-descriptor.analog", badDescriptor, all},
        {"immediate.analog", immediateGarbage, -1},
        {"type.analog", typeGarbage, all},
        // The chunk no longer lies within the file.
        {"cut.analog", cut, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = open(c.bytes, c.name);
        EXPECT_TRUE(o.opened) << o.error;
        if (c.entries >= 0) {
            EXPECT_EQ(size_t(c.entries), o.entries);
        }
    }
}

TEST_F(DamagedDatabaseTest, LinkCyclesReadAsUnresolved) {
    std::string file = dir.path("links.analog");
    testsupport::writeFile(file, good);
    AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(TreeDescription::kLinkRecord, db->getTrackKind("loop a"));
    EXPECT_FALSE(db->isActualTrackDescriptor("loop b"));
    EXPECT_EQ(0, db->getTrackKind("loop a x"));
    EXPECT_EQ("loop a", str(db->getTreeHeaderTable()->resolveDescriptorString("loop a", db)));
    // The links of the socket lead to its socket pairs.
    EXPECT_EQ(TreeDescription::kSocketTree, db->getTrackKind("top cpu s READ"));
    EXPECT_TRUE(db->isActualTrackDescriptor("top cpu s WRITE"));
    FileTable::freeAnalogDatabase(db);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
