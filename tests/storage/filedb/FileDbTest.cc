#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "storage/filedb/FileDb.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/Deadline.h"
#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using namespace _jyx_telva_utl::filedb;
using filedb_test::initDatabase;
using filedb_test::u64Bytes;
using testsupport::fileSize;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr uint64_t MiB = uint64_t(1) << 20;
using DB = FileDbFileMapping;

TEST(FileDbGeometry, PagesOfAddresses) {
    struct Case {
        uint64_t address;
        unsigned page;
    } cases[] = {
        {0, 0},
        {MiB - 1, 0},
        {MiB, 1},
        {2 * MiB - 1, 1},
        {2 * MiB, 2},
        {3 * MiB, 2},
        {4 * MiB, 3},
        {8 * MiB, 4},
        {16 * MiB, 5},
        {31 * MiB, 5},
        {32 * MiB, 6},
        {64 * MiB, 7},
        {4091 * 32 * MiB - 1, 4095},
        {4091 * 32 * MiB, DB::kNoPage},                // the end of the address space
        {(uint64_t(1) << 52) + 5 * MiB, DB::kNoPage},  // would wrap to page 5 in 32 bits
        {uint64_t(1) << 61, DB::kNoPage},
    };
    for (const Case& c : cases) EXPECT_EQ(c.page, DB::whatPage(c.address)) << c.address;

    uint64_t expectedStart = 0;
    for (unsigned p = 0; p < DB::kPageCount; ++p) {
        ASSERT_EQ(expectedStart, DB::getPageStart(p)) << p;
        uint32_t size = DB::getPageSize(p);
        EXPECT_EQ(p, DB::whatPage(expectedStart)) << p;
        EXPECT_EQ(p, DB::whatPage(expectedStart + size - 1)) << p;
        expectedStart += size;
    }
    EXPECT_EQ(4091 * 32 * MiB, expectedStart);
}

TEST(FileDbGeometry, SizeClasses) {
    struct Case {
        uint32_t size;
        unsigned sizeClass;
    } cases[] = {{0, 0},        {1, 0},        {8, 0},          {9, 1},        {16, 1},
                 {17, 2},       {24, 2},       {25, 3},         {32, 3},       {33, 4},
                 {48, 4},       {49, 5},       {64, 5},         {65, 6},       {96, 6},
                 {97, 7},       {128, 7},      {4194305, 38},   {6291456, 38}, {6291457, 39},
                 {8388608, 39}, {8388609, 40}, {UINT32_MAX, 57}};
    for (const Case& c : cases) EXPECT_EQ(c.sizeClass, DB::getFixedMemoryIndex(c.size)) << c.size;
    for (unsigned c = 0; c < DB::kFreeListCount; ++c) {
        uint32_t upper = DB::getFixedMemorySize(c);
        EXPECT_EQ(c, DB::getFixedMemoryIndex(upper)) << c;
        EXPECT_EQ(c + 1, DB::getFixedMemoryIndex(upper + 1)) << c;
    }
}

// The header bytes every client's new file starts with, and what a
// read-only reader sees of them.
TEST(FileDbFile, NewFileHeaderBytesAndReadOnlyReopen) {
    TempDir dir;
    std::string path = dir.path("new.db");
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        ASSERT_TRUE(db.isValid()) << db.getLoadError().c_str();
        EXPECT_TRUE(db.getLoadError().isNull());
        EXPECT_EQ(0u, db.expandPermanentAllocation(8));
        EXPECT_EQ(8u, db.expandPermanentAllocation(FileDbHeader::kSize));
        db.getData<FileDbHeader>(8)->initWriting();
        EXPECT_EQ(456u, db.expandPermanentAllocation(8));
        EXPECT_EQ(464u, db.getDatabaseSize());
        db.checkInvariants();
    }
    std::string expected;
    expected += std::string("jyx/telva/utl/filedb\0", 21) + std::string(11, '\0');
    expected += std::string("2.3.0\0", 6) + std::string(26, '\0');
    expected += "\xF0\xE1\x1F\x77\xE9\x50\x76\xA9";
    expected += u64Bytes(464);  // the database size stored when unloading
    expected += std::string(48, '\0');
    expected += std::string(320, '\0');
    ASSERT_EQ(448u, expected.size());

    std::string bytes = readFile(path);
    ASSERT_EQ(long(MiB), long(bytes.size()));  // mapping page 0 grew the file
    EXPECT_EQ(std::string(8, '\0'), bytes.substr(0, 8));
    EXPECT_EQ(expected, bytes.substr(8, 448));

    DB ro(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(ro.isValid()) << ro.getLoadError().c_str();
    EXPECT_FALSE(ro.readingFlags.byteSwapped);
    // The page after the last complete one of the file.
    EXPECT_EQ(2 * MiB, ro.getDatabaseSize());
    FileDbPointer<FileDbHeader> header = ro.getData<FileDbHeader>(8);
    ASSERT_TRUE(header);
    EXPECT_EQ(0, std::memcmp(header->bytes, expected.data(), 448));
    EXPECT_EQ(FileDbHeader::kMagic, header->getMagic());
    EXPECT_EQ(464u, header->getDatabaseSize());
    ro.checkInvariants();
}

TEST(FileDbAllocation, PageBoundaries) {
    TempDir dir;
    DB db(dir.path("a.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    // 1, 8 and 9 bytes take 8, 8 and 16.
    EXPECT_EQ(456u, db.expandPermanentAllocation(1));
    EXPECT_EQ(464u, db.expandPermanentAllocation(8));
    EXPECT_EQ(472u, db.expandPermanentAllocation(9));
    EXPECT_EQ(488u, db.getDatabaseSize());

    // Does not fit pages 0 and 1: lands at the start of page 2.
    EXPECT_EQ(2 * MiB, db.expandPermanentAllocation(2 * MiB));
    EXPECT_EQ(2u, db.getCurrentPage());
    EXPECT_GE(db.getPage(0).getUsed(), MiB);  // the lost tails count as used
    EXPECT_GE(db.getPage(1).getUsed(), MiB);
    EXPECT_EQ(4 * MiB, db.getDatabaseSize());  // page 2 is exactly full
    EXPECT_EQ(4 * MiB, db.expandPermanentAllocation(8));

    // More than the largest page never fits: refused, nothing consumed.
    uint64_t before = db.getDatabaseSize();
    EXPECT_EQ(0u, db.expandPermanentAllocation(32 * MiB + 1));
    EXPECT_EQ(0u, db.expandPermanentAllocation(UINT32_MAX));
    EXPECT_EQ(before, db.getDatabaseSize());
    // Exactly a large page: the start of the first 32 MiB page.
    EXPECT_EQ(32 * MiB, db.expandPermanentAllocation(32 * MiB));
    db.checkInvariants();
}

TEST(FileDbAllocation, EndOfTheAddressSpaceFailsCleanly) {
    TempDir dir;
    DB db(dir.path("a.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    // Fill every page without touching it (the file does not grow).
    int n = 0;
    uint64_t last = 0;
    for (uint64_t a; (a = db.expandPermanentAllocation(32 * MiB)) != 0; ++n) {
        ASSERT_GT(a, last);
        last = a;
        ASSERT_LT(n, 5000) << "allocation does not end";
    }
    EXPECT_EQ(4090 * 32 * MiB, last);  // page 4095
    EXPECT_EQ(DB::kPageCount - 1, db.getCurrentPage());
    EXPECT_EQ(4091 * 32 * MiB, db.getDatabaseSize());
    EXPECT_EQ(0u, db.expandPermanentAllocation(8));
    EXPECT_EQ(0u, db.expandPermanentAllocationForRawData(1));
    EXPECT_EQ(4091 * 32 * MiB, db.getDatabaseSize());
    EXPECT_EQ(DB::kPageCount - 1, db.getCurrentPage());
    EXPECT_FALSE(db.access(4091 * 32 * MiB));
    db.checkInvariants();
}

// A page whose disk space cannot be had is not mapped (a write into it would
// raise SIGBUS on a full file system): the access answers null and the
// mapping tells why, naming the file. Here the file-size limit stands in for
// the full disk.
TEST(FileDbAllocation, APageWithoutSpaceIsNotMapped) {
    TempDir dir;
    std::string path = dir.path("limited.db");
    testsupport::ChildResult child = testsupport::runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {3 * MiB, 3 * MiB};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        ASSERT_TRUE(db.isValid());
        initDatabase(db);  // page 0, within the limit
        EXPECT_TRUE(db.access(8));
        EXPECT_TRUE(db.getGrowthError().isNull());
        uint64_t far = db.expandPermanentAllocation(2 * MiB);  // page 2: 2 to 4 MiB
        EXPECT_EQ(2 * MiB, far);
        EXPECT_FALSE(db.access(far));
        EXPECT_EQ("The file \"" + path + "\" cannot grow: File too large.",
                  std::string(db.getGrowthError().c_str()));
        EXPECT_LE(fileSize(path), 3 * MiB);
    });
    EXPECT_CHILD_OK(child);
}

TEST(FileDbAllocation, RawDataRunsOverPageEnds) {
    TempDir dir;
    DB db(dir.path("raw.db").c_str(), FileDbAccess::ReadWrite);
    EXPECT_EQ(0u, db.beginRawExpansion());
    EXPECT_EQ(0u, db.expandPermanentAllocationForRawData(uint32_t(MiB)));  // page 0 exactly
    EXPECT_EQ(0u, db.getCurrentPage());
    EXPECT_EQ(MiB, db.expandPermanentAllocationForRawData(uint32_t(MiB - 100)));
    EXPECT_EQ(2 * MiB - 100, db.beginRawExpansion());

    // 3 MiB from 100 bytes before the end of page 1.
    EXPECT_EQ(2 * MiB - 100, db.expandPermanentAllocationForRawData(uint32_t(3 * MiB)));
    EXPECT_EQ(MiB, db.getPage(1).getUsed());
    EXPECT_EQ(2 * MiB, db.getPage(2).getUsed());
    EXPECT_EQ(MiB - 100, db.getPage(3).getUsed());
    EXPECT_EQ(3u, db.getCurrentPage());

    std::vector<char> data(3 * MiB);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 4096);
    EXPECT_EQ(uint32_t(data.size()),
              db.rawWrite(2 * MiB - 100, data.data(), uint32_t(data.size())));
    std::vector<char> back(data.size());
    EXPECT_EQ(uint32_t(back.size()), db.rawRead(2 * MiB - 100, back.data(), uint32_t(back.size())));
    EXPECT_EQ(data, back);

    // Aligned again afterwards.
    db.endRawExpansion();
    EXPECT_EQ(MiB - 96, db.getPage(3).getUsed());
    EXPECT_EQ(5 * MiB - 96, db.expandPermanentAllocation(8));
    db.checkInvariants();
}

TEST(FileDbAccess, AddressesAroundTheEnd) {
    TempDir dir;
    DB db(dir.path("a.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    uint64_t record = db.expandPermanentAllocation(16);
    uint64_t end = db.getDatabaseSize();
    ASSERT_EQ(record + 16, end);

    EXPECT_FALSE(db.access(0));
    EXPECT_EQ(0u, db.access(0).getAddress());
    EXPECT_FALSE(db.access(end));
    FileDbPointer<void> lastByte = db.access(end - 1);
    ASSERT_TRUE(lastByte);
    EXPECT_EQ(1u, lastByte.getAvailable());
    EXPECT_EQ(end - 1, lastByte.getAddress());
    EXPECT_EQ(&db.getPage(0), lastByte.getPage());

    EXPECT_TRUE(db.getData<uint64_t>(record + 8));
    EXPECT_FALSE(db.getData<uint64_t>(record + 9)) << "crosses the end";
    EXPECT_FALSE(db.getData<uint64_t>(record + 4)) << "misaligned";
    EXPECT_FALSE(db.access(uint64_t(1) << 63 | 8)) << "an immediate is no address";
    EXPECT_FALSE(db.access(DB::kMemoryBit | reinterpret_cast<uintptr_t>(&db)))
        << "not a memory allocation of this mapping";

    // Copies pin, drops unpin.
    const FileDbPage& page0 = db.getPage(0);
    int pins = page0.getPinCount();
    {
        FileDbPointer<uint64_t> a = db.getData<uint64_t>(record);
        FileDbPointer<uint64_t> b = a;
        FileDbPointer<uint64_t> c;
        c = b;
        FileDbPointer<uint64_t> d = std::move(c);
        EXPECT_FALSE(c);
        EXPECT_EQ(pins + 3, page0.getPinCount());
        *a = 0x1122334455667788ull;
        EXPECT_EQ(0x1122334455667788ull, *d);
    }
    EXPECT_EQ(pins, page0.getPinCount());
}

TEST(FileDbAccess, PinnedPagesSurviveEvictionAndUnload) {
    TempDir dir;
    DB db(dir.path("pin.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    // One record in each of pages 0 to 5.
    uint64_t records[6];
    records[0] = db.expandPermanentAllocation(8);
    for (unsigned p = 1; p < 6; ++p)
        records[p] = db.expandPermanentAllocation(uint32_t(DB::getPageSize(p)));
    for (unsigned p = 0; p < 6; ++p) ASSERT_EQ(p, DB::whatPage(records[p])) << p;

    FileDbPointer<uint64_t> held = db.getData<uint64_t>(records[0]);
    ASSERT_TRUE(held);
    *held = 42;
    char* heldMemory = db.getPage(0).getMemory();

    { db.access(records[2]); }
    ASSERT_NE(nullptr, db.getPage(2).getMemory());
    { db.access(records[4]); }  // a new mapping unmaps the nearest unpinned page below
    EXPECT_EQ(nullptr, db.getPage(2).getMemory());
    { db.access(records[5]); }
    EXPECT_EQ(nullptr, db.getPage(4).getMemory());
    { db.access(records[1]); }  // above: page 5 goes; below: page 0 is pinned
    EXPECT_EQ(nullptr, db.getPage(5).getMemory());
    EXPECT_EQ(heldMemory, db.getPage(0).getMemory());
    EXPECT_EQ(42u, *held);

    db.unload();
    EXPECT_FALSE(db.isValid());
    EXPECT_EQ(heldMemory, db.getPage(0).getMemory());
    EXPECT_EQ(nullptr, db.getPage(1).getMemory());
    EXPECT_EQ(42u, *held);
    held.reset();

    db.load();
    EXPECT_TRUE(db.isValid());
    FileDbPointer<uint64_t> again = db.getData<uint64_t>(records[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(42u, *again);
    again.reset();
    db.checkInvariants();
}

// A reader pinning a page while a neighbour's new mapping tries to unmap it
// (the unmapper clears the page, sees the pin and puts the mapping back)
// must always get the page: the mapping it pinned is never seen missing.
TEST(FileDbAccess, APageUnmappedUnderANewPinIsNeverSeenMissing) {
    TempDir dir;
    std::string path = dir.path("race.db");
    uint64_t records[4];
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        for (unsigned p = 1; p < 4; ++p) {
            records[p] = db.expandPermanentAllocation(8);
            while (DB::whatPage(records[p]) < p)
                records[p] = db.expandPermanentAllocation(64 * 1024);
            ASSERT_EQ(p, DB::whatPage(records[p]));
            *db.getData<uint64_t>(records[p]) = 100 + p;
        }
    }
    DB db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    std::atomic<bool> stop{false};
    std::atomic<long> missing{0}, reads{0};
    std::thread mapper([&] {
        // Each access maps its page anew and unmaps the unpinned page 2.
        while (!stop.load()) {
            { db.access(records[1]); }
            { db.access(records[3]); }
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                FileDbPointer<uint64_t> p = db.getData<uint64_t>(records[2]);
                if (!p || *p != 102) ++missing;
                ++reads;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    mapper.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(0, missing.load()) << "of " << reads.load() << " reads";
    db.checkInvariants();
}

TEST(FileDbFile, ReadWriteReopenResumesAtTheEndOfTheFile) {
    TempDir dir;
    std::string path = dir.path("r.db");
    uint64_t freed;
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        freed = db.alloc(40);
        db.free(freed, 40);
        EXPECT_EQ(freed, db.getData<FileDbHeader>(8)->getFreeListHead(4));
    }
    EXPECT_EQ(long(MiB), fileSize(path));
    DB db(path.c_str(), FileDbAccess::ReadWrite);
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(MiB, db.getDatabaseSize());
    EXPECT_EQ(freed, db.alloc(33)) << "free lists live in the file";
    EXPECT_EQ(MiB, db.expandPermanentAllocation(8));
    db.checkInvariants();
}

TEST(FileDbAllocation, FreeListsAreLastInFirstOutAndNeverShort) {
    TempDir dir;
    DB db(dir.path("f.db").c_str(), FileDbAccess::ReadWrite);
    initDatabase(db);
    uint64_t a = db.alloc(40);
    uint64_t b = db.alloc(40);
    EXPECT_EQ(a + 48, b) << "a class 4 request takes the class's 48 bytes";
    db.free(a, 40);
    db.free(b, 40);
    EXPECT_EQ(b, db.alloc(40));
    EXPECT_EQ(a, db.alloc(48));
    uint64_t fresh = db.alloc(33);
    EXPECT_NE(a, fresh);
    EXPECT_EQ(fresh + 48, db.getDatabaseSize());

    // Without a class (above 8 MiB): exact size, and free keeps nothing.
    uint64_t big = db.alloc(8 * 1048576 + 1);
    EXPECT_NE(0u, big);
    db.free(big, 8 * 1048576 + 1);
    for (unsigned c = 0; c < DB::kFreeListCount; ++c)
        EXPECT_EQ(0u, db.getData<FileDbHeader>(8)->getFreeListHead(c)) << c;

    // A head that names nothing reachable is dropped, not followed.
    db.getData<FileDbHeader>(8)->setFreeListHead(2, 1ull << 40);
    uint64_t c = db.alloc(20);
    EXPECT_NE(0u, c);
    EXPECT_NE(1ull << 40, c);
    EXPECT_EQ(0u, db.getData<FileDbHeader>(8)->getFreeListHead(2));
    db.checkInvariants();
}

// Another program cuts the file while pages of it are mapped: reads past
// the new end read zeros (a mapped page past the end of its file would
// otherwise end the reader with SIGBUS), the mapping says the file was cut,
// and raw reads come short.
TEST(FileDbReadOnly, AFileCutUnderMappedPagesReadsZeros) {
    TempDir dir;
    std::string path = dir.path("cut.db");
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        // Bytes of 0x5a through the first three pages (1, 1 and 2 MiB).
        for (uint64_t at : {uint64_t(500) << 10, MiB + 4096, 3 * MiB - 8}) {
            ASSERT_EQ(8u, db.rawWrite(at, "ZZZZZZZZ", 8));
        }
        db.flush();
    }
    for (uint64_t keep : {uint64_t(100) << 10, MiB + 100, uint64_t(0)}) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        DB db(path.c_str(), FileDbAccess::ReadOnly);
        ASSERT_TRUE(db.isValid());
        std::vector<FileDbPointer<void>> held;
        for (uint64_t at : {uint64_t(500) << 10, MiB + 4096, 3 * MiB - 8}) {
            held.push_back(db.access(at));
            ASSERT_TRUE(held.back());
            ASSERT_EQ('Z', static_cast<const char*>(held.back().getMemory())[0]);
        }
        EXPECT_FALSE(db.wasCutWhileMapped());
        std::string saved = readFile(path);
        ASSERT_EQ(0, truncate(path.c_str(), off_t(keep)));
        for (size_t i = 0; i < held.size(); ++i) {
            const volatile char* bytes = static_cast<const char*>(held[i].getMemory());
            uint64_t at = held[i].getAddress();
            EXPECT_EQ(at < keep ? 'Z' : '\0', bytes[0]) << at;
            EXPECT_EQ(at < keep ? 'Z' : '\0', bytes[7]) << at;
        }
        EXPECT_TRUE(db.wasCutWhileMapped());
        char buffer[8];
        EXPECT_EQ(0u, db.rawRead(3 * MiB - 8, buffer, 8));
        held.clear();
        db.checkInvariants();
        ASSERT_TRUE(writeFile(path, saved));
    }
}

TEST(FileDbReadOnly, AllocationsLiveInMemory) {
    TempDir dir;
    std::string path = dir.path("m.db");
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
    }
    DB db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    uint64_t size = db.getDatabaseSize();
    uint64_t a = db.expandPermanentAllocation(20);
    ASSERT_NE(0u, a);
    EXPECT_EQ(DB::kMemoryBit, a & (DB::kMemoryBit | DB::kImmediateBit));
    FileDbPointer<void> p = db.access(a);
    ASSERT_TRUE(p);
    EXPECT_EQ(nullptr, p.getPage());
    EXPECT_EQ(24u, p.getAvailable());
    EXPECT_EQ(0, std::memcmp(p.getMemory(), std::string(24, '\0').data(), 24));
    EXPECT_EQ(16u, db.access(a + 8).getAvailable());
    EXPECT_FALSE(db.access(a + 24)) << "past the allocation";
    EXPECT_EQ(size, db.getDatabaseSize());

    uint64_t b = db.alloc(40);
    EXPECT_EQ(DB::kMemoryBit, b & DB::kMemoryBit);
    EXPECT_EQ(48u, db.access(b).getAvailable());
    db.free(b, 40);  // nothing: a read-only file is never changed
    EXPECT_EQ(0u, db.getData<FileDbHeader>(8)->getFreeListHead(4));
    EXPECT_EQ(0u, db.rawWrite(8, "x", 1));
    EXPECT_EQ(0u, db.expandPermanentAllocationForRawData(8));
    EXPECT_EQ(0u, db.beginRawExpansion());
    db.checkInvariants();
    p.reset();

    db.unload();  // frees the memory allocations: their addresses are dead
    EXPECT_FALSE(db.access(a));
    db.load();
    EXPECT_FALSE(db.access(a));
    db.checkInvariants();
}

// Files that a read-only open must judge without trusting them.
TEST(FileDbReadOnly, HeaderChecks) {
    TempDir dir;
    std::string magic = u64Bytes(FileDbHeader::kMagic);
    std::string swapped(magic.rbegin(), magic.rend());
    struct Case {
        const char* name;
        std::string content;
        bool valid;
        bool byteSwapped;
        const char* error;  // the load error after the file name
    } cases[] = {
        {"short", std::string(447, '\0').replace(72, 8, magic), false, false,
         "\" is truncated: 447 bytes, too short for its header at byte offset 8"},
        {"native448", std::string(448, '\0').replace(72, 8, magic), true, false, nullptr},
        {"swapped448", std::string(448, '\0').replace(72, 8, swapped), true, true, nullptr},
        {"wrongmagic", std::string(4096, 'x'), false, false,
         "\" has no file-database magic at byte offset 72"},
        {"empty", std::string(), false, false,
         "\" is truncated: 0 bytes, too short for its header at byte offset 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path(c.name);
        writeFile(path, c.content);
        DB db(path.c_str(), FileDbAccess::ReadOnly);
        EXPECT_EQ(c.valid, db.isValid());
        EXPECT_EQ(c.byteSwapped, db.readingFlags.byteSwapped);
        if (c.error == nullptr) {
            EXPECT_TRUE(db.getLoadError().isNull());
            db.checkValid_ex();
        } else {
            std::string expected = "File database \"" + path + c.error;
            EXPECT_EQ(expected, db.getLoadError().c_str());
            try {
                db.checkValid_ex();
                ADD_FAILURE() << "no exception";
            } catch (Exception* e) {
                EXPECT_EQ(expected + "\n", e->toString().c_str());
            }
        }
        EXPECT_EQ(c.content, readFile(path)) << "a read-only open changes nothing";
        db.checkInvariants();
    }

    std::string missing = dir.path("missing");
    DB db(missing.c_str(), FileDbAccess::ReadOnly);
    EXPECT_FALSE(db.isValid());
    EXPECT_EQ("Cannot open file database \"" + missing + "\": No such file or directory",
              db.getLoadError().c_str());
    EXPECT_FALSE(db.access(8));
    EXPECT_EQ(-1, fileSize(missing));
}

// An existing file that is not ours (or written in the other byte order) is
// never opened for writing, so nothing can be written into it.
TEST(FileDbReadWrite, ForeignFilesAreRefused) {
    TempDir dir;
    std::string magic = u64Bytes(FileDbHeader::kMagic);
    std::string swapped(magic.rbegin(), magic.rend());
    struct Case {
        const char* name;
        std::string content;
        bool refused;
        const char* error;
    } cases[] = {
        {"text", std::string(456, 't'), true,
         "\" has no file-database magic at byte offset 72; not opened for writing"},
        {"swapped", std::string(456, '\0').replace(72, 8, swapped), true,
         "\" was written in the reverse byte order (magic at byte offset 72) and can only be "
         "opened read-only"},
        {"native", std::string(456, '\0').replace(72, 8, magic), false, nullptr},
        {"too short to hold a header", std::string(455, 't'), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path(c.name);
        writeFile(path, c.content);
        {
            DB db(path.c_str(), FileDbAccess::ReadWrite);
            EXPECT_EQ(!c.refused, db.isValid());
            if (c.refused) {
                EXPECT_EQ("File database \"" + path + c.error, db.getLoadError().c_str());
                EXPECT_FALSE(db.access(8));
                uint64_t a = db.expandPermanentAllocation(64);
                EXPECT_FALSE(db.access(a));
                EXPECT_EQ(0u, db.rawWrite(0, "x", 1));
                EXPECT_EQ(0u, db.writeString("a string that is long"));
                db.flush();
            } else {
                EXPECT_TRUE(db.getLoadError().isNull());
            }
        }
        if (c.refused) {
            EXPECT_EQ(c.content, readFile(path)) << "the file was changed";
        }
    }
}

// A FIFO, a directory or a device in the file's place is refused in both
// modes, at once: opening a FIFO that no program writes would otherwise wait
// for ever.
TEST(FileDbFile, WhatIsNotARegularFileIsRefused) {
    TempDir dir;
    std::string fifo = dir.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string directory = dir.path("directory");
    ASSERT_EQ(0, mkdir(directory.c_str(), 0755));
    for (const std::string& path : {fifo, directory, std::string("/dev/null")}) {
        for (FileDbAccess access : {FileDbAccess::ReadOnly, FileDbAccess::ReadWrite}) {
            SCOPED_TRACE(path + (access == FileDbAccess::ReadOnly ? " read-only" : " writable"));
            testsupport::withinSeconds(20, "opening what is not a regular file", [&] {
                DB db(path.c_str(), access);
                EXPECT_FALSE(db.isValid());
                EXPECT_EQ(path + " is not a regular file", db.getLoadError().c_str());
                EXPECT_FALSE(db.access(8));
            });
        }
    }
}

// A valid header followed by damage: every read answers null or empty.
TEST(FileDbReadOnly, DamagedRecordsReadAsNothing) {
    TempDir dir;
    std::string path = dir.path("d.db");
    uint64_t longString, bitSet, block, tail;
    {
        DB db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        longString = db.writeString("a string longer than six");
        _jyx_telva_utl::BitSet set(64, -1);
        bitSet = db.writeBitSet(set);
        unsigned char bytes[100] = {1, 2, 3};
        block = db.writeByteBlockData(ByteBlockData(100, bytes));
        tail = db.expandPermanentAllocation(16);
    }
    // Cut the file inside the record after `tail` and damage the others.
    std::string content = readFile(path).substr(0, tail + 12);
    uint32_t hugeCount = 0x7FFFFFF0;
    content.replace(bitSet, 4, std::string(reinterpret_cast<const char*>(&hugeCount), 4));
    uint32_t longBlock = 200;
    content.replace(block, 4, std::string(reinterpret_cast<const char*>(&longBlock), 4));
    content.replace(tail, 12, std::string(12, 'z'));  // no NUL up to the end of the file
    writeFile(path, content);

    DB db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    EXPECT_STREQ("a string longer than six", db.getString(int64_t(longString)).c_str());
    EXPECT_TRUE(db.getString(int64_t(tail)).isNull()) << "string without its NUL";
    EXPECT_EQ(0u, db.getBitSet(int64_t(bitSet)).getBitCount());
    EXPECT_EQ(nullptr, db.getBitSet(int64_t(bitSet)).getBits());
    EXPECT_EQ(0u, db.getScLogicSet(int64_t(bitSet)).getValueCount());
    EXPECT_FALSE(FileDbByteBlockPointer(&db, block));
    EXPECT_TRUE(FileDbByteBlockPointer(&db, block).getByteBlock().isNull());
    EXPECT_TRUE(db.getData<uint64_t>(tail)) << "12 bytes of the record remain";
    EXPECT_FALSE(db.getData<uint64_t>(tail + 8)) << "runs past the end of the file";
    EXPECT_FALSE(db.access(tail + 12)) << "the end of the file";
    EXPECT_FALSE(db.access(tail + 4096));
    EXPECT_FALSE(db.access(5 * MiB)) << "a page beyond the file";
    EXPECT_FALSE(db.access(4091 * 32 * MiB)) << "beyond the address space";
    EXPECT_FALSE(db.access(DB::kMemoryBit | 0x1000)) << "a memory address read from the file";
    EXPECT_TRUE(db.getString(int64_t(DB::kMemoryBit | 0x1000)).isNull());
    db.checkInvariants();
}

// Random bytes behind a valid magic: whatever value words are read, nothing
// crashes (the reads stay within the mapping of the file).
TEST(FileDbReadOnly, RandomFilesNeverCrashAReader) {
    TempDir dir;
    std::mt19937_64 random(20240607);
    for (uint64_t size : {uint64_t(460), uint64_t(MiB + 123), uint64_t(3 * MiB + 5)}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (auto& c : content) c = char(random());
        content.replace(72, 8, u64Bytes(FileDbHeader::kMagic));
        // Make some of the random words point near the end of the file.
        for (uint64_t at = 480; at + 8 <= size; at += 4096)
            content.replace(at, 8, u64Bytes(size - 1 - random() % 64));
        std::string path = dir.path("random");
        writeFile(path, content);

        DB db(path.c_str(), FileDbAccess::ReadOnly);
        ASSERT_TRUE(db.isValid());
        unsigned seen = 0;
        for (int i = 0; i < 20000; ++i) {
            uint64_t word;
            uint64_t at = 8 * (random() % (size / 8));
            std::memcpy(&word, content.data() + at, 8);
            if (i % 3 == 0) word = size - random() % 100;
            if (i % 7 == 0) word &= ~DB::kImmediateBit;
            seen += db.getString(int64_t(word)).length();
            seen += db.getBitSet(int64_t(word)).getBitCount();
            seen += db.getScLogicSet(int64_t(word)).getValueCount();
            seen += FileDbByteBlockPointer(&db, word).getLength();
            FileDbPointer<FileDbHeader> h = db.getData<FileDbHeader>(word);
            if (h) seen += h->bytes[447];
        }
        EXPECT_GT(seen, 0u);
        uint64_t a = db.alloc(64);
        EXPECT_NE(0u, a);
        db.checkInvariants();
    }
}

}  // namespace
