// Sixteen threads allocating, pinning and reading pages of one file database
// and using caches at once, as the analysis database's reader and writer
// pools do; then sixteen readers of the same file opened read-only. Meant to
// run under the sanitizers too (-DV2_SANITIZE=ON).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "storage/filedb/Cache.h"
#include "storage/filedb/FileDb.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/Deadline.h"
#include "support/TempDir.h"
#include "threads/ThreadSupport.h"

namespace {

using _jyx_telva_utl::Cache;
using _jyx_telva_utl::String;
using namespace _jyx_telva_utl::filedb;
using filedb_test::initDatabase;
using testsupport::TempDir;
using testsupport::withinSeconds;

constexpr int kThreads = 16;
constexpr int kRecordsPerThread = 250;

struct Record {
    uint64_t address;
    uint32_t size;
    unsigned char fill;
};

// Every byte after the first 8 (which hold the address) is `fill`.
void writeRecord(FileDbFileMapping& db, const Record& r) {
    FileDbPointer<void> p = db.access(r.address);
    ASSERT_TRUE(p) << r.address;
    ASSERT_GE(p.getAvailable(), r.size);
    char* bytes = static_cast<char*>(p.getMemory());
    std::memcpy(bytes, &r.address, 8);
    std::memset(bytes + 8, r.fill, r.size - 8);
}

bool recordIsIntact(FileDbFileMapping& db, const Record& r) {
    FileDbPointer<void> p = db.access(r.address);
    if (!p || p.getAvailable() < r.size) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(p.getMemory());
    uint64_t stored;
    std::memcpy(&stored, bytes, 8);
    if (stored != r.address) return false;
    for (uint32_t i = 8; i < r.size; i += 61)
        if (bytes[i] != r.fill) return false;
    return bytes[r.size - 1] == r.fill;
}

std::string sharedText(unsigned i) {
    return "a text that every thread writes, number " + std::to_string(i);
}

// A per-thread cache of texts read from the database, held in a cache keyed
// by thread with fewer entries than there are threads (the analysis
// database's block caches).
using StressTextCache = Cache<uint64_t, String>;
using ThreadCaches = Cache<uint32_t, StressTextCache*>;

struct MakeTextCache : ThreadCaches::DataCreator {
    StressTextCache* createData(const uint32_t&) override {
        return new StressTextCache(50, nullptr);
    }
};
struct DeleteTextCache : ThreadCaches::DataDeleter {
    void deleteData(StressTextCache*& cache) override { delete cache; }
};
struct ReadText : StressTextCache::DataCreator {
    explicit ReadText(FileDbFileMapping* db) : db(db) {}
    String createData(const uint64_t& word) override { return db->getString(int64_t(word)); }
    FileDbFileMapping* db;
};

TEST(FileDbStress, SixteenThreadsAllocatePinAndRead) {
    TempDir dir;
    std::string path = dir.path("stress.db");
    std::vector<std::vector<Record>> records(kThreads);
    std::atomic<int> failures{0};
    {
        FileDbFileMapping db(path.c_str(), FileDbAccess::ReadWrite);
        initDatabase(db);
        ThreadCaches caches(8, new DeleteTextCache);
        MakeTextCache makeCache;
        ReadText readText(&db);

        withinSeconds(300, "the read-write stress run", [&] {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    std::mt19937 random(1000 + t);
                    std::vector<Record>& mine = records[t];
                    FileDbPointer<void> longPin;  // kept across iterations
                    for (int i = 0; i < kRecordsPerThread; ++i) {
                        Record r;
                        r.size = 16 + random() % (48 * 1024);
                        r.fill = (unsigned char)(t * 16 + i);
                        r.address = db.expandPermanentAllocation(r.size);
                        if (r.address == 0) {
                            ++failures;
                            return;
                        }
                        writeRecord(db, r);
                        mine.push_back(r);
                        if (i % 3 == 0 && !recordIsIntact(db, mine[random() % mine.size()]))
                            ++failures;
                        if (i % 25 == 0) longPin = db.access(mine[random() % mine.size()].address);

                        // Strings: all threads write the same texts at once.
                        std::string text = sharedText(random() % 40);
                        uint64_t word = db.writeString(text.c_str());
                        ThreadCaches::Lease lease = caches.acquire(
                            _jyx_telva_utl::threads::getCurrentThreadId(), makeCache);
                        String back = lease.get()->get(word, readText);
                        if (text != back.c_str()) ++failures;
                    }
                    if (longPin && longPin.getAvailable() < 16) ++failures;
                });
            }
            for (auto& th : threads) th.join();
        });
        EXPECT_EQ(0, failures.load());
        for (const auto& mine : records)
            for (const Record& r : mine) ASSERT_TRUE(recordIsIntact(db, r)) << r.address;
        for (unsigned i = 0; i < 40; ++i) {
            uint64_t word = db.writeString(sharedText(i).c_str());
            EXPECT_STREQ(sharedText(i).c_str(), db.getString(int64_t(word)).c_str());
        }
        EXPECT_GT(db.getCurrentPage(), 5u) << "the run should span many pages";
        db.checkInvariants();
        caches.checkInvariants();
    }

    // Read-only: sixteen readers over the same records, allocating in memory.
    FileDbFileMapping db(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(db.isValid());
    withinSeconds(300, "the read-only stress run", [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 random(2000 + t);
                for (int i = 0; i < 600; ++i) {
                    const auto& list = records[random() % kThreads];
                    if (!recordIsIntact(db, list[random() % list.size()])) ++failures;
                    if (i % 10 == 0) {
                        std::string text = sharedText(random() % 40) + " read-only";
                        uint64_t word = db.writeString(text.c_str());
                        if (text != db.getString(int64_t(word)).c_str()) ++failures;
                        uint64_t a = db.alloc(100);
                        FileDbPointer<void> p = db.access(a);
                        if (!p || p.getAvailable() < 100) ++failures;
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
    });
    EXPECT_EQ(0, failures.load());
    db.checkInvariants();
}

}  // namespace
