// Conversions between the time axes, through hand-made conversion tracks
// and through the tracks the writer keeps, and the caches of the fast
// conversions.
#include <gtest/gtest.h>

#include "wave_db/DbTimeUtils.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

class WaveDbTimeUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { DbTimeUtils::clearTimesCache(); }
    void TearDown() override { DbTimeUtils::clearTimesCache(); }

    // Conversion tracks of (key, value) events, one data block each.
    void build(const std::map<std::string, std::vector<std::pair<int64_t, uint64_t>>>& tracks) {
        {
            FileBuilder file(path);
            for (const auto& t : tracks) {
                uint64_t record = file.addTrack(t.first, 8);
                file.addDataBlock(record, 8, uint32_t(t.second.size()), 8, t.second);
            }
        }
        reading.reset(new Reading(path));
    }
    DbInputIterator* iterator(const std::string& descriptor) {
        iterators.emplace_back(new DbInputIterator(&reading->mapping, reading->track(descriptor)));
        return iterators.back().get();
    }

    TempDir dir;
    std::string path = dir.path("times.wave");
    std::unique_ptr<Reading> reading;
    std::vector<std::unique_ptr<DbInputIterator>> iterators;
};

TEST_F(WaveDbTimeUtilsTest, BasicLookupsTakeTheLastEventAtOrBeforeTheKey) {
    build({{"<DT>", {{0, 0}, {3, 10}, {7, 25}}}, {"late", {{5, 1}}}});
    DbInputIterator* dt = iterator("<DT>");
    EXPECT_EQ(-1, DbTimeUtils::convertTime(dt, -5));
    EXPECT_EQ(42, DbTimeUtils::convertTime(nullptr, 42));
    struct Case {
        int64_t deltas, time, within;
    };
    for (Case c : {Case{0, 0, 0}, Case{2, 0, 2}, Case{5, 10, 2}, Case{7, 25, 0}, Case{3, 10, 0},
                   Case{1000, 25, 993}}) {
        EXPECT_EQ(c.time, DbTimeUtils::convertDeltasToTime(dt, c.deltas)) << c.deltas;
        EXPECT_EQ(c.within, DbTimeUtils::convertDeltasToCurrentTimeDeltas(dt, c.deltas))
            << c.deltas;
    }
    // No event at or before the key.
    DbInputIterator* late = iterator("late");
    EXPECT_EQ(-1, DbTimeUtils::convertTime(late, 4));
    EXPECT_EQ(-1, DbTimeUtils::convertDeltasToCurrentTimeDeltas(late, 4));
    EXPECT_EQ(1, DbTimeUtils::convertTime(late, 5));
    EXPECT_EQ(-1, DbTimeUtils::convertDeltasToCurrentTimeDeltas(late, -1));
    EXPECT_EQ(9, DbTimeUtils::convertDeltasToCurrentTimeDeltas(nullptr, 9));
}

TEST_F(WaveDbTimeUtilsTest, CompositeConversionsChainTheirTracks) {
    // Deltas to time, time to deltas, counter to deltas, counter to time.
    build({{"<DT>", {{0, 0}, {3, 10}, {7, 25}}},
           {"<TD>", {{0, 0}, {10, 3}, {25, 7}}},
           {"<CD>", {{0, 0}, {4, 3}, {9, 7}}},
           {"<CT>", {{0, 0}, {4, 10}, {9, 25}}}});
    DbInputIterator* dt = iterator("<DT>");
    DbInputIterator* td = iterator("<TD>");
    DbInputIterator* cd = iterator("<CD>");
    DbInputIterator* ct = iterator("<CT>");
    // Counter 5 -> deltas 3 -> time 10.
    EXPECT_EQ(10, DbTimeUtils::convertDeltasToTime(cd, dt, 5));
    EXPECT_EQ(3, DbTimeUtils::convertTimeToDeltas(dt, td, 4));
    EXPECT_EQ(-1, DbTimeUtils::convertDeltasToTime(cd, dt, -2));
    EXPECT_EQ(6, DbTimeUtils::convertDeltasToTime(cd, nullptr, 6));
    // Deltas 9: time 25, whose step began at deltas 7.
    EXPECT_EQ(2, DbTimeUtils::convertDeltasToCurrentTimeDeltas(dt, td, td, 9));
    EXPECT_EQ(0, DbTimeUtils::convertDeltasToCurrentTimeDeltas(dt, td, td, 7));
    EXPECT_EQ(8, DbTimeUtils::convertDeltasToCurrentTimeDeltas(dt, td, nullptr, 8));
    // Counter 6: the counter step began at 4 (time 10); time at 6 is 10.
    EXPECT_EQ(0, DbTimeUtils::convertCounterToCurrentTimeDeltas(cd, ct, 6));
    EXPECT_EQ(-1, DbTimeUtils::convertCounterToCurrentTimeDeltas(cd, ct, -1));
    EXPECT_EQ(3, DbTimeUtils::convertCounterToCurrentTimeDeltas(nullptr, ct, 3));
}

TEST_F(WaveDbTimeUtilsTest, NegativeTimesOfDamagedTracksConvertNothing) {
    // The step's value is negative and the time at the key near the largest
    // number: their difference does not fit.
    build({{"first", {{4, 1}}},
           {"second", {{4, uint64_t(INT64_MIN) + 5}, {6, uint64_t(INT64_MAX) - 1}}}});
    DbInputIterator* first = iterator("first");
    DbInputIterator* second = iterator("second");
    EXPECT_EQ(-1, DbTimeUtils::convertCounterToCurrentTimeDeltas(first, second, 6));
}

TEST_F(WaveDbTimeUtilsTest, TracksOfOtherWidthsConvertNothing) {
    {
        FileBuilder file(path);
        uint64_t record = file.addTrack("<DT>", 4);
        file.addDataBlock(record, 4, 2, 2, {{0, 1}, {5, 2}});
    }
    reading.reset(new Reading(path));
    DbInputIterator* dt = iterator("<DT>");
    EXPECT_EQ(-1, DbTimeUtils::convertTime(dt, 6));
    EXPECT_EQ(-1, DbTimeUtils::convertTimeFast(dt, 6, DbTimeUtils::deltasToTime, 1));
}

TEST_F(WaveDbTimeUtilsTest, FastConversionsAreCachedPerDatabase) {
    std::vector<std::pair<int64_t, uint64_t>> steps;
    for (int64_t k = 0; k < 200; ++k) steps.push_back({10 * k, uint64_t(7 * k)});
    build({{"<CT>", steps}, {"late", {{50, 1}}}});
    DbInputIterator* ct = iterator("<CT>");
    DbInputIterator* late = iterator("late");
    const int kind = DbTimeUtils::counterToTime;
    EXPECT_EQ(-1, DbTimeUtils::convertTimeFast(ct, -1, kind, 6));
    EXPECT_EQ(11, DbTimeUtils::convertTimeFast(nullptr, 11, kind, 6));
    EXPECT_EQ(7, DbTimeUtils::convertTimeFast(ct, 15, kind, 6));
    EXPECT_EQ(6, DbTimeUtils::timesCacheID);
    DbTimeUtils::TimesCache* cache = DbTimeUtils::getTimesCache(kind, 6);
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(1u, cache->size());
    // Answered from the cache, whatever the iterator.
    EXPECT_EQ(7, DbTimeUtils::convertTimeFast(late, 15, kind, 6));
    // Failed lookups are not stored.
    EXPECT_EQ(-1, DbTimeUtils::convertTimeFast(late, 20, kind, 6));
    EXPECT_EQ(0u, cache->count(20));
    // Another kind has its own cache; another id empties all three.
    DbTimeUtils::convertTimeFast(ct, 25, DbTimeUtils::deltasToTime, 6);
    EXPECT_EQ(1u, DbTimeUtils::deltaToTimeCache.size());
    EXPECT_EQ(14, DbTimeUtils::convertTimeFast(ct, 25, kind, 7));
    EXPECT_EQ(7, DbTimeUtils::timesCacheID);
    EXPECT_EQ(0u, DbTimeUtils::deltaToTimeCache.size());
    EXPECT_EQ(1u, DbTimeUtils::counterToTimeCache.size());
    // Kinds without a cache.
    EXPECT_EQ(nullptr, DbTimeUtils::getTimesCache(9, 7));
    EXPECT_EQ(14, DbTimeUtils::convertTimeFast(ct, 25, 9, 7));
    // The 100001st key finds the cache full and empties it first.
    for (int64_t k = 0; cache->size() < DbTimeUtils::kCacheLimit; ++k) (*cache)[1000000 + k] = k;
    EXPECT_EQ(21, DbTimeUtils::convertTimeFast(ct, 35, kind, 7));
    EXPECT_EQ(1u, cache->size());
    DbTimeUtils::clearTimesCache();
    EXPECT_EQ(0, DbTimeUtils::timesCacheID);
    EXPECT_EQ(0u, cache->size());
}

TEST_F(WaveDbTimeUtilsTest, TheWritersTracksConvertBetweenItsAxes) {
    // A counter-and-delta run: value events at times 0, 0, 5, 5, 9 with delta
    // counts 0, 1, 2, 3, 5.
    Clock clock;
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, true,
                             true);
        DbEventConsumer* c = writer.initializeDatabaseTrack(Specification("v"), 1);
        struct Step {
            uint64_t time, deltas;
        };
        uint8_t v = 1;
        for (Step s : {Step{0, 0}, Step{0, 1}, Step{5, 2}, Step{5, 3}, Step{9, 5}}) {
            clock.time = s.time;
            clock.deltaCount = s.deltas;
            writer.addEvent(c, &v);
        }
    }
    reading.reset(new Reading(path));
    DbInputIterator* ct = iterator("<CT>");
    DbInputIterator* cd = iterator("<CD>");
    DbInputIterator* tc = iterator("<TC>");
    DbInputIterator* dc = iterator("<DC>");
    // Counter values 1 to 5 are the five events.
    const int64_t times[] = {0, 0, 5, 5, 9};
    const int64_t deltas[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(times[i], DbTimeUtils::convertCounterToTime(ct, i + 1)) << i;
        EXPECT_EQ(deltas[i], DbTimeUtils::convertCounterToDeltas(cd, i + 1)) << i;
        EXPECT_EQ(times[i], DbTimeUtils::convertTimeFast(ct, i + 1, DbTimeUtils::counterToTime, 3));
    }
    EXPECT_EQ(3, DbTimeUtils::convertTimeToCounter(tc, 5));
    EXPECT_EQ(3, DbTimeUtils::convertTimeToCounter(tc, 8));
    EXPECT_EQ(5, DbTimeUtils::convertDeltasToCounter(dc, 5));
    EXPECT_EQ(4, DbTimeUtils::convertDeltasToCounter(dc, 4));
}

}  // namespace
}  // namespace wave_db_test
