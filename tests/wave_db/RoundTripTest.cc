// Round trips through the writer and the reader, checked against the events
// written (brute force): random tracks of 0 to 16 bytes with unknown values,
// long and short clocks, counters, alternating 16-byte values and sparse
// times, several flushes, then a reopen that appends; read forwards,
// backwards, by time and by range, from the file and from a copy in the other
// byte order, in each time mode.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/WaveDbByteSwapper.h"
#include "wave_db/DbTimeUtils.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using impl::DbBlockHeader;
using impl::DbBlockView;

// How a track makes its events.
enum class Pattern {
    Random,        // random values, some unknown, at random steps
    LongClock,     // toggles every 2 steps
    ShortClocks,   // runs of 8 toggles, then a pause
    Counter,       // +7 every 3 steps
    Alternating,   // two 16-byte patterns every 4 steps
    ClockUnknown,  // a clock with an unknown value now and then
    Sparse,        // explicit times far apart (addEventAt)
    // Explicit regular times (addEventAt), so that runs form in every mode:
    OwnCounter,      // +3 every 4 time units, on every step
    OwnAlternating,  // two 16-byte patterns every 6 time units
};

struct TrackModel {
    std::string descriptor;
    uint32_t size;
    Pattern pattern;
    std::vector<Event> events;  // as the reader hands them out
    // What the run times were when the event was written (for the
    // conversions): simulation time and delta count.
    std::vector<std::pair<uint64_t, uint64_t>> clocks;
    DbEventConsumer* consumer = nullptr;
    uint64_t phase = 0;
    int64_t ownTime = 0;
};

struct Mode {
    bool delta, counter;
    int steps;
};

class WaveDbRoundTrip : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        unsigned sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16};
        for (unsigned s : sizes)
            tracks.push_back({"random" + std::to_string(s), s, Pattern::Random, {}, {}});
        tracks.push_back({"long clock", 1, Pattern::LongClock, {}, {}});
        tracks.push_back({"short clocks", 1, Pattern::ShortClocks, {}, {}});
        tracks.push_back({"counter", 4, Pattern::Counter, {}, {}});
        tracks.push_back({"alternating", 16, Pattern::Alternating, {}, {}});
        tracks.push_back({"clock with unknowns", 2, Pattern::ClockUnknown, {}, {}});
        tracks.push_back({"sparse", 8, Pattern::Sparse, {}, {}});
        tracks.push_back({"own counter", 2, Pattern::OwnCounter, {}, {}});
        tracks.push_back({"own alternating", 16, Pattern::OwnAlternating, {}, {}});
        for (TrackModel& t : tracks)
            if (t.size > 0) t.events.push_back({-10, true, std::string(t.size, '\0')});
        for (TrackModel& t : tracks) t.clocks.push_back({0, 0});
    }

    // One session of the writer: declares or finds every track, then runs
    // `steps` steps with flushes in between.
    void session(bool reopen, int steps) {
        Mode mode = GetParam();
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta,
                             mode.delta, mode.counter);
        EXPECT_EQ(!reopen, writer.isFresh());
        for (TrackModel& t : tracks) {
            if (reopen && t.size > 0) {
                t.consumer = writer.accessDatabaseTrack(t.descriptor.c_str());
                ASSERT_NE(nullptr, t.consumer) << t.descriptor;
            } else {
                t.consumer = writer.initializeDatabaseTrack(Specification(t.descriptor), t.size);
            }
        }
        std::uniform_int_distribution<int> perMille(0, 999);
        for (int step = 0; step < steps; ++step) {
            advanceClock(mode);
            if (perMille(random) < 2) writer.flush();
            for (TrackModel& t : tracks) emit(writer, t, mode);
            if (step % 1000 == 0) writer.checkInvariants();
        }
        writer.flush();
        writer.checkInvariants();
    }

    void advanceClock(const Mode& mode) {
        std::uniform_int_distribution<int> perMille(0, 999);
        int p = perMille(random);
        if (mode.delta && p < 500) {
            // A delta cycle within the time step.
            ++clock.deltaCount;
            ++clock.currentDelta;
            return;
        }
        // Mostly regular steps, so that runs form; now and then an odd one or
        // a jump that needs wider time offsets.
        uint64_t jump = 1;
        if (p == 999)
            jump = uint64_t(1) << (20 + random() % 20);
        else if (p >= 996)
            jump = 2 + uint64_t(p % 2);
        clock.time += jump;
        ++clock.deltaCount;
        clock.currentDelta = 0;
    }

    // The time the next value event of the writer gets.
    int64_t nextTime(const DbOutDatabase& writer, const Mode& mode) const {
        if (mode.counter)
            return int64_t(writer.getEventCounter() == 0 ? 1 : writer.getEventCounter());
        if (mode.delta) return int64_t(clock.deltaCount);
        return int64_t(clock.time);
    }

    void emit(DbOutDatabase& writer, TrackModel& t, const Mode& mode) {
        std::uniform_int_distribution<int> percent(0, 99);
        ++t.phase;
        bool known = true;
        uint64_t number = 0;
        std::string bytes(t.size, '\0');
        switch (t.pattern) {
            case Pattern::Random:
                if (percent(random) >= 15) return;
                known = percent(random) >= 10;
                for (char& c : bytes) c = char(random());
                break;
            case Pattern::LongClock:
                if (t.phase % 2 != 0) return;
                number = (t.phase / 2) % 2;
                break;
            case Pattern::ShortClocks:
                if (t.phase % 13 >= 8) return;
                number = t.phase % 2;
                break;
            case Pattern::Counter:
                if (t.phase % 3 != 0) return;
                number = 7 * (t.phase / 3);
                break;
            case Pattern::Alternating:
                if (t.phase % 4 != 0) return;
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = char((t.phase / 4) % 2 ? i : 0xF0 - i);
                break;
            case Pattern::ClockUnknown:
                number = t.phase % 2;
                known = percent(random) >= 3;
                break;
            case Pattern::Sparse:
            case Pattern::OwnCounter:
            case Pattern::OwnAlternating: {
                if (t.pattern == Pattern::Sparse) {
                    if (percent(random) >= 5) return;
                    t.ownTime +=
                        1 + (int64_t(random()) & ((int64_t(1) << (percent(random) % 41)) - 1));
                    number = uint64_t(t.ownTime) * 3;
                    std::memcpy(&bytes[0], &number, 8);
                } else if (t.pattern == Pattern::OwnCounter) {
                    t.ownTime += 4;
                    number = 3 * t.phase;
                    std::memcpy(&bytes[0], &number, 2);
                } else {
                    if (t.phase % 2 != 0) return;
                    t.ownTime += 3;
                    for (size_t i = 0; i < bytes.size(); ++i)
                        bytes[i] = char((t.phase / 2) % 2 ? 3 * i : 0x80 + i);
                }
                writer.addEventAt(t.consumer, t.ownTime, &bytes[0]);
                t.events.push_back({t.ownTime, true, reversed(bytes)});
                t.clocks.push_back({clock.time, clock.deltaCount});
                return;
            }
        }
        if (t.pattern != Pattern::Random && t.pattern != Pattern::Alternating)
            std::memcpy(&bytes[0], &number, std::min<size_t>(8, bytes.size()));
        int64_t time = nextTime(writer, mode);
        writer.addEvent(t.consumer, known ? bytes.data() : nullptr);
        if (t.size == 0) return;
        t.events.push_back({time, known, known ? reversed(bytes) : std::string()});
        t.clocks.push_back({clock.time, clock.deltaCount});
    }

    // Reads every track of `file` back and compares it with the model.
    void check(const std::string& file) {
        Reading reading(file);
        std::uniform_int_distribution<int> percent(0, 99);
        for (TrackModel& t : tracks) {
            SCOPED_TRACE(file + ": " + t.descriptor);
            DbTrack track = reading.track(t.descriptor);
            ASSERT_EQ(t.size, track.dataSize);
            std::vector<Event> forward = reading.forward(track);
            ASSERT_EQ(t.events.size(), forward.size());
            for (size_t i = 0; i < forward.size(); ++i)
                ASSERT_EQ(t.events[i], forward[i]) << "event " << i;
            std::vector<Event> backward = reading.backward(track);
            std::reverse(backward.begin(), backward.end());
            ASSERT_EQ(t.events, backward);
            if (t.events.empty()) continue;

            // Positions by time, from wherever the last lookup left off.
            DbInputIterator it(&reading.mapping, track), other(&reading.mapping, track);
            int64_t first = t.events.front().time, last = t.events.back().time;
            for (int n = 0; n < 300; ++n) {
                int64_t time;
                int p = percent(random);
                if (p < 40)
                    time = t.events[size_t(random() % t.events.size())].time;
                else if (p < 45)
                    time = first - 1 - p;
                else if (p < 50)
                    time = last + 1 + p;
                else
                    time = first + int64_t(uint64_t(random()) % uint64_t(last - first + 1));
                size_t expected = expectedIndex(t.events, time, false);
                it.goToTime(time);
                Recorder r(t.size);
                it.getEvent(r);
                ASSERT_EQ(1u, r.events.size());
                ASSERT_EQ(t.events[expected], r.events[0]) << "goToTime " << time;
                size_t later = expectedIndex(t.events, time, true);
                other.goToLastAtOrBefore(time);
                Recorder s(t.size);
                other.getEvent(s);
                ASSERT_EQ(t.events[later], s.events.at(0)) << "goToLastAtOrBefore " << time;
                // The events between the two positions.
                size_t from = std::min(expected, later), to = std::max(expected, later);
                const DbInputIterator& a = expected <= later ? it : other;
                const DbInputIterator& b = expected <= later ? other : it;
                ASSERT_EQ(to - from, DbInputIterator::getEventCountInRange(a, b)) << time;
            }
        }
    }

    // The model's answer to goToTime (first event at the time, else the last
    // before it, else the first) or to goToLastAtOrBefore (the last at it).
    static size_t expectedIndex(const std::vector<Event>& events, int64_t time, bool last) {
        auto before = [](const Event& e, int64_t t) { return e.time < t; };
        size_t lower =
            std::lower_bound(events.begin(), events.end(), time, before) - events.begin();
        if (lower < events.size() && events[lower].time == time) {
            if (!last) return lower;
            while (lower + 1 < events.size() && events[lower + 1].time == time) ++lower;
            return lower;
        }
        return lower == 0 ? 0 : lower - 1;
    }

    // The conversions of the writer's time tracks agree with the clocks at
    // which the events were written.
    void checkConversions() {
        Mode mode = GetParam();
        if (!mode.counter && !mode.delta) return;
        Reading reading(path);
        DbTimeUtils::clearTimesCache();
        std::unique_ptr<DbInputIterator> toTime, toDeltas;
        if (mode.counter) {
            toTime.reset(new DbInputIterator(&reading.mapping, reading.track("<CT>")));
            if (mode.delta)
                toDeltas.reset(new DbInputIterator(&reading.mapping, reading.track("<CD>")));
        } else {
            toTime.reset(new DbInputIterator(&reading.mapping, reading.track("<DT>")));
        }
        for (TrackModel& t : tracks) {
            if (t.pattern >= Pattern::Sparse) continue;  // their own times
            for (size_t i = 1; i < t.events.size(); ++i) {
                int64_t key = t.events[i].time;
                ASSERT_EQ(int64_t(t.clocks[i].first), DbTimeUtils::convertTime(toTime.get(), key))
                    << t.descriptor << " event " << i;
                ASSERT_EQ(
                    int64_t(t.clocks[i].first),
                    DbTimeUtils::convertTimeFast(toTime.get(), key, DbTimeUtils::counterToTime, 1));
                if (toDeltas) {
                    ASSERT_EQ(int64_t(t.clocks[i].second),
                              DbTimeUtils::convertTime(toDeltas.get(), key));
                }
            }
        }
        DbTimeUtils::clearTimesCache();
    }

    // Which block kinds the file holds.
    std::set<uint16_t> blockKinds() {
        Reading reading(path);
        std::set<uint16_t> kinds;
        for (const DbTrack& track : reading.tracks()) {
            DbBlockView view;
            for (uint64_t a = track.firstBlock;
                 a != 0 &&
                 view.load(&reading.mapping, a, track.dataSize, false) == DbBlockView::kSound;
                 a = view.getNextAddress())
                kinds.insert(view.getKind());
        }
        return kinds;
    }

    TempDir dir;
    std::string path = dir.path("round-trip.wave");
    Clock clock;
    std::vector<TrackModel> tracks;
    std::mt19937_64 random{20240601};
};

TEST_P(WaveDbRoundTrip, EverythingWrittenReadsBackTheSameWayInBothByteOrders) {
    int steps = GetParam().steps;
    session(false, steps);
    session(true, steps / 2);
    EXPECT_EQ((std::set<uint16_t>{DbBlockHeader::kDataBlock, DbBlockHeader::kCycleBlock,
                                  DbBlockHeader::kCounterBlock}),
              blockKinds());
    check(path);
    checkConversions();
    std::string swapped = dir.path("swapped.wave");
    testsupport::writeFile(swapped, swapByteOrder(testsupport::readFile(path)));
    check(swapped);
}

INSTANTIATE_TEST_SUITE_P(Modes, WaveDbRoundTrip,
                         ::testing::Values(Mode{false, false, 20000}, Mode{true, false, 6000},
                                           Mode{false, true, 6000}, Mode{true, true, 6000}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.delta ? "Delta" : "") +
                                    (info.param.counter ? "Counter" : "") +
                                    (!info.param.delta && !info.param.counter ? "Time" : "");
                         });

}  // namespace
}  // namespace wave_db_test
