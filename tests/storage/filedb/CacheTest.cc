#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/filedb/Cache.h"
#include "support/Deadline.h"

namespace {

using _jyx_telva_utl::Cache;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringCache;
using testsupport::withinSeconds;

// Values are heap strings so that a value deleted twice or never shows
// under the sanitizers; the log records what was deleted.
struct Log {
    std::mutex lock;
    std::vector<std::string> deleted;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> guard(lock);
        deleted.push_back(s);
    }
};

using TextCache = Cache<int, std::string*>;

class Deleter : public TextCache::DataDeleter {
  public:
    explicit Deleter(Log* log) : log(log) {}
    void deleteData(std::string*& value) override {
        log->add(*value);
        delete value;
    }
    Log* log;
};

class Creator : public TextCache::DataCreator {
  public:
    std::string* createData(const int& key) override {
        ++calls;
        return new std::string("value " + std::to_string(key) + " #" + std::to_string(calls));
    }
    std::atomic<int> calls{0};
};

TEST(Cache, KeepsTheMostRecentlyUsed) {
    Log log;
    Creator creator;
    {
        TextCache cache(2, new Deleter(&log));
        EXPECT_EQ("value 1 #1", *cache.get(1, creator));  // A
        EXPECT_EQ("value 2 #2", *cache.get(2, creator));  // B
        EXPECT_EQ("value 1 #1", *cache.get(1, creator));  // A again: a hit
        EXPECT_EQ("value 3 #3", *cache.get(3, creator));  // C pushes B out
        EXPECT_TRUE(cache.contains(1));
        EXPECT_FALSE(cache.contains(2));
        EXPECT_TRUE(cache.contains(3));
        EXPECT_EQ(std::vector<std::string>{"value 2 #2"}, log.deleted);
        EXPECT_EQ(1u, cache.getHits());
        EXPECT_EQ(3u, cache.getMisses());
        EXPECT_EQ(2, cache.getCount());
        cache.checkInvariants();
    }
    // Destruction: newest first.
    std::vector<std::string> expected{"value 2 #2", "value 3 #3", "value 1 #1"};
    EXPECT_EQ(expected, log.deleted);
}

TEST(Cache, ACreatorThatThrowsChangesNothing) {
    struct Throwing : TextCache::DataCreator {
        std::string* createData(const int&) override { throw 7; }
    } throwing;
    Log log;
    TextCache cache(2, new Deleter(&log));
    EXPECT_THROW(cache.get(1, throwing), int);
    EXPECT_EQ(0, cache.getCount());
    cache.checkInvariants();
}

// Two threads miss the same key at once: one record, both get its value,
// the spare goes to the deleter.
TEST(Cache, ConcurrentMissesOfOneKeyKeepOneValue) {
    struct Gate : TextCache::DataCreator {
        std::mutex lock;
        std::condition_variable changed;
        int inside = 0;
        int made = 0;
        std::string* createData(const int& key) override {
            std::unique_lock<std::mutex> guard(lock);
            ++inside;
            changed.notify_all();
            changed.wait(guard, [&] { return inside == 2; });  // both have missed
            return new std::string("value " + std::to_string(key) + " by " +
                                   std::to_string(++made));
        }
    } gate;
    Log log;
    TextCache cache(4, new Deleter(&log));
    std::string* results[2];
    withinSeconds(30, "two concurrent misses", [&] {
        std::thread a([&] { results[0] = cache.get(5, gate); });
        std::thread b([&] { results[1] = cache.get(5, gate); });
        a.join();
        b.join();
    });
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(1, cache.getCount());
    EXPECT_EQ(2u, cache.getMisses());
    ASSERT_EQ(1u, log.deleted.size());
    EXPECT_NE(*results[0], log.deleted[0]);
    cache.checkInvariants();
}

// The analysis database keeps one cache per reading thread in a cache keyed
// by thread: a thread's cache is never deleted while that thread uses it,
// even when more threads than the capacity read.
TEST(Cache, LeasedValuesOutliveTheirEviction) {
    Log log;
    Creator creator;
    TextCache cache(2, new Deleter(&log));
    {
        TextCache::Lease one = cache.acquire(1, creator);
        std::string* held = one.get();
        cache.get(2, creator);
        cache.get(3, creator);  // evicts 1, which is leased
        EXPECT_FALSE(cache.contains(1));
        EXPECT_TRUE(log.deleted.empty());
        EXPECT_EQ("value 1 #1", *held);
        TextCache::Lease moved = std::move(one);
        EXPECT_TRUE(one.isEmpty());
        EXPECT_EQ(held, moved.get());
        cache.checkInvariants();
    }
    EXPECT_EQ(std::vector<std::string>{"value 1 #1"}, log.deleted);

    // Leased and still cached: nothing is deleted on release.
    { TextCache::Lease two = cache.acquire(2, creator); }
    EXPECT_EQ(1u, log.deleted.size());
    EXPECT_TRUE(cache.contains(2));
}

TEST(Cache, ManyThreadsThroughASmallCache) {
    struct PerThread {
        std::atomic<int> inUse{0};
        std::atomic<bool> deleted{false};
    };
    using Outer = Cache<int, PerThread*>;
    struct Make : Outer::DataCreator {
        PerThread* createData(const int&) override { return new PerThread; }
    } make;
    struct Remove : Outer::DataDeleter {
        void deleteData(PerThread*& value) override {
            EXPECT_EQ(0, value->inUse.load()) << "deleted while in use";
            delete value;
        }
    };
    Outer outer(4, new Remove);  // fewer entries than threads
    withinSeconds(60, "16 threads through a cache of 4", [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    Outer::Lease lease = outer.acquire(t, make);
                    PerThread* mine = lease.get();
                    ++mine->inUse;
                    std::this_thread::yield();
                    --mine->inUse;
                }
            });
        }
        for (auto& t : threads) t.join();
    });
    outer.checkInvariants();
    EXPECT_LE(outer.getCount(), 4);
}

TEST(Cache, StringKeysCompareByText) {
    struct Length : StringCache<unsigned>::DataCreator {
        unsigned createData(const String& key) override { return key.length(); }
    } length;
    StringCache<unsigned> cache(3, nullptr);
    EXPECT_EQ(5u, cache.get("hello", length));
    std::string built = std::string("hel") + "lo";
    EXPECT_EQ(5u, cache.get(String(built.c_str()), length));
    EXPECT_EQ(1u, cache.getHits());
    EXPECT_EQ(0u, cache.get(String(), length));
    EXPECT_TRUE(cache.contains(String()));
}

}  // namespace
