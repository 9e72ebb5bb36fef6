// The writer: the time tracks of each mode, the stamping of value events and
// time steps, reopening for appending (and refusing what must not be
// appended to), the data-size limits and the dropped events, the re-read
// pass.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/WaveDbByteSwapper.h"
#include "utl/Exception.h"
#include "wave_db/DbTimeUtils.h"
#include "wave_db/FileTable.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using _jyx_telva_utl::Exception;

// A time-track event: key and 8-byte value.
Event step(int64_t key, uint64_t value) { return {key, true, databaseBytes(value, 8)}; }
// Time tracks open with this event as soon as the writer exists, and value tracks that have data
// begin at the same key, -10. Expected lists therefore start with it, and event counts below are
// one higher than the number of events added.
const Event kInitial = step(-10, 0);

// The writer is given the fields of `clock` at construction and sees later changes to them, so a
// test moves time by calling set() between two events. Files are read only after the writer's
// scope has closed, except in tests that ask the writer itself.
class WaveDbWriterTest : public ::testing::Test {
  protected:
    // Uses the same path for each call, so a second open() in one test reopens the file the first
    // one left behind.
    std::unique_ptr<DbOutDatabase> open(bool delta, bool counter) {
        return std::unique_ptr<DbOutDatabase>(new DbOutDatabase(
            path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, delta, counter));
    }
    // Opens the file afresh for each call and looks the track up by descriptor. Where two records
    // share a descriptor, use Reading::forward with a track instead.
    std::vector<Event> read(const std::string& descriptor) {
        Reading reading(path);
        return reading.forward(descriptor);
    }
    std::vector<int64_t> times(const std::string& descriptor) {
        std::vector<int64_t> result;
        for (const Event& e : read(descriptor)) result.push_back(e.time);
        return result;
    }
    // Changes the clock only. Nothing reaches the file until the next addEvent or
    // addInternalTracksEvent, which picks up these three numbers.
    void set(uint64_t time, uint64_t deltaCount, uint64_t currentDelta) {
        clock.time = time;
        clock.deltaCount = deltaCount;
        clock.currentDelta = currentDelta;
    }

    // `dir` must stay declared before `path`, whose initializer calls it: members are initialized
    // in the order of their declaration.
    TempDir dir;
    std::string path = dir.path("run.wave");
    Clock clock;
    // Four bytes, to match the data size 4 with which the tests declare "v".
    uint32_t value = 0x11223344;
};

// With both modes on, the delta tracks are keyed by the counter instead of time: "<CD>" and "<DC>"
// take the place of "<DT>" and "<TD>".
TEST_F(WaveDbWriterTest, EachModeHasItsTimeTracks) {
    struct Mode {
        bool delta, counter;
        std::vector<std::string> tracks;
    };
    // The order of the descriptors matters, since the whole vector is compared with the tracks in
    // the order they are found.
    const Mode modes[] = {{false, false, {}},
                          {true, false, {"<DT>", "<TD>"}},
                          {false, true, {"<CT>", "<TC>"}},
                          {true, true, {"<CD>", "<DC>", "<CT>", "<TC>"}}};
    // Descriptor to (name, type name). The lookup with at() throws for a descriptor not listed
    // here, so an unexpected track fails the test.
    const std::map<std::string, std::pair<std::string, std::string>> names = {
        {"<DT>", {"__deltaToTime__", "deltaToTime"}},
        {"<TD>", {"__timeToDelta__", "timeToDelta"}},
        {"<CD>", {"__counterToDelta__", "counterToDelta"}},
        {"<DC>", {"__deltaToCounter__", "deltaToCounter"}},
        {"<CT>", {"__counterToTime__", "counterToTime"}},
        {"<TC>", {"__timeToCounter__", "timeToCounter"}}};
    for (const Mode& mode : modes) {
        // The flags become digits, giving mode00, mode10, mode01 and mode11, so that no mode
        // reopens the file of another.
        std::string file =
            dir.path("mode" + std::to_string(mode.delta) + std::to_string(mode.counter));
        {
            // No event is added: the tracks and their initial events must come from opening and
            // closing alone.
            DbOutDatabase writer(file.c_str(), clock.time, clock.deltaCount, clock.currentDelta,
                                 mode.delta, mode.counter);
        }
        Reading reading(file);
        std::vector<std::string> found;
        for (const DbTrack& track : reading.tracks()) {
            std::string d = track.getDescriptorString(&reading.mapping).c_str();
            found.push_back(d);
            EXPECT_EQ(8u, track.dataSize);
            EXPECT_EQ(7u, track.cscValueKind);
            EXPECT_EQ(4u, track.tlmKind);
            EXPECT_EQ(0u, track.mustBeTracedWithParent);
            EXPECT_STREQ(names.at(d).first.c_str(), track.getName(&reading.mapping).c_str());
            EXPECT_STREQ(names.at(d).first.c_str(), track.getSimpleName(&reading.mapping).c_str());
            EXPECT_STREQ(names.at(d).second.c_str(), track.getTypeName(&reading.mapping).c_str());
            EXPECT_EQ((std::vector<Event>{kInitial}), reading.forward(track));
        }
        EXPECT_EQ(mode.tracks, found) << mode.delta << mode.counter;
        auto header = reading.mapping.getDatabaseHeader();
        EXPECT_EQ(mode.delta, header->getDeltaMode());
        EXPECT_EQ(mode.counter, header->getCounterMode());
    }
}

TEST_F(WaveDbWriterTest, DeltaModeStampsEventsWithTheDeltaCount) {
    {
        auto writer = open(true, false);
        DbEventConsumer* c = writer->initializeDatabaseTrack(Specification("v"), 4);
        writer->addEvent(c, &value);
        writer->addEvent(c, &value);  // the same time: no time-track entry
        set(10, 3, 0);
        writer->addEvent(c, &value);
        set(10, 4, 1);
        // Time is still 10, so only "v" gains an event, at key 4. The time tracks keep 3 as the
        // first delta of time 10.
        writer->addEvent(c, &value);
        EXPECT_EQ(10u, writer->getLastTime());
        writer->checkInvariants();
    }
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(3, 10)}), read("<DT>"));
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(10, 3)}), read("<TD>"));
    // Key 0 appears twice: events of one delta share their key and are both kept.
    EXPECT_EQ((std::vector<int64_t>{-10, 0, 0, 3, 4}), times("v"));
}

// The counter, not the clock, keys the value events here, so three events at one time stay apart.
TEST_F(WaveDbWriterTest, CounterModeGivesEveryEventACounterValue) {
    {
        auto writer = open(false, true);
        DbEventConsumer* c = writer->initializeDatabaseTrack(Specification("v"), 4);
        set(7, 0, 0);
        for (int i = 0; i < 3; ++i) writer->addEvent(c, &value);
        // getEventCounter() answers the next value to give, not the number of events: 1, 2 and 3
        // are used, so it is 4.
        EXPECT_EQ(4u, writer->getEventCounter());
    }
    EXPECT_EQ((std::vector<int64_t>{-10, 1, 2, 3}), times("v"));
    // Only the first event at a new time makes an entry. Time 7 starts at counter 1, and counters
    // 2 and 3 add nothing.
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(1, 7)}), read("<CT>"));
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(7, 1)}), read("<TC>"));
}

// The time step uses up a counter value as a value event does: the events get 1 and 3, the step
// between them 2.
TEST_F(WaveDbWriterTest, CounterAndDeltaModeRecordTimeStepsWithADeltaOfTheirOwn) {
    {
        auto writer = open(true, true);
        DbEventConsumer* c = writer->initializeDatabaseTrack(Specification("v"), 4);
        set(0, 0, 0);
        writer->addEvent(c, &value);  // counter 1: no change of delta or time
        set(5, 0, 0);
        writer->addInternalTracksEvent(5);  // a new time, the same delta count
        set(5, 2, 0);
        writer->addEvent(c, &value);  // counter 3: the delta changed
        EXPECT_EQ(4u, writer->getEventCounter());
        writer->checkInvariants();
    }
    // At counter 2 the clock's delta count is still 0, yet the step is recorded with delta 1, so
    // that the new time has a delta above the last one. Counter 1 is absent because it changed
    // nothing.
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(2, 1), step(3, 2)}), read("<CD>"));
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(1, 2), step(2, 3)}), read("<DC>"));
    // The event at counter 3 has a new delta but the old time 5, so it enters the delta tracks and
    // not these.
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(2, 5)}), read("<CT>"));
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(5, 2)}), read("<TC>"));
    EXPECT_EQ((std::vector<int64_t>{-10, 1, 3}), times("v"));
}

// A step takes the clock's count if that is above the last delta; otherwise it takes the last
// delta plus the largest step seen. This keeps the keys of "<DT>" rising while the count stands
// still.
TEST_F(WaveDbWriterTest, DeltaModeTimeStepsGetStrictlyIncreasingFirstDeltas) {
    {
        auto writer = open(true, false);
        set(5, 5, 0);
        writer->addInternalTracksEvent(5);
        writer->addInternalTracksEvent(5);  // the same time: nothing
        set(10, 5, 0);
        writer->addInternalTracksEvent(10);  // the count did not move: 5 + 1
        set(20, 5, 3);
        writer->addInternalTracksEvent(20);  // largest step 3: 6 + 3
        // The largest step was 1 before, which gave 5 + 1 for time 10. The current delta of 3
        // raised it before the delta for time 20 was chosen.
        EXPECT_EQ(3u, writer->getLargestDeltaStep());
        EXPECT_EQ(9u, writer->getLastDelta());
    }
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(5, 5), step(6, 10), step(9, 20)}),
              read("<DT>"));
}

TEST_F(WaveDbWriterTest, DeltaModeValueEventsAndTimeStepsShareTheLastDelta) {
    // The first value event comes at time 5 and delta 0: "<DT>" holds 0 -> 0
    // and 0 -> 5, and delta 0 converts to time 5.
    {
        auto writer = open(true, false);
        DbEventConsumer* c = writer->initializeDatabaseTrack(Specification("v"), 4);
        set(5, 0, 0);
        writer->addEvent(c, &value);
        set(9, 4, 0);
        writer->addInternalTracksEvent(9);
    }
    // The step at time 9 finds count 4 above the last delta 0 and takes it unchanged.
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(0, 5), step(4, 9)}), read("<DT>"));
    Reading reading(path);
    DbInputIterator it(&reading.mapping, reading.track("<DT>"));
    EXPECT_EQ(5, DbTimeUtils::convertDeltasToTime(&it, 0));
    // Delta 3 has no entry of its own. The last entry at or before it counts, and of the two at
    // key 0 that is the later one, 0 -> 5.
    EXPECT_EQ(5, DbTimeUtils::convertDeltasToTime(&it, 3));
    EXPECT_EQ(9, DbTimeUtils::convertDeltasToTime(&it, 4));
}

// Three writers follow each other on one file: the first fills "a", the second continues it, the
// third declares it again.
TEST_F(WaveDbWriterTest, ReopeningAppendsToTheTracksAndContinuesTheCounter) {
    uint16_t a = 1, b = 2;
    {
        auto writer = open(false, true);
        DbEventConsumer* first = writer->initializeDatabaseTrack(Specification("a"), 2);
        // Data size 0 leaves a track record without a block, the case the second writer and the
        // reading look at below.
        writer->initializeDatabaseTrack(Specification("empty"), 0);
        set(3, 0, 0);
        for (int i = 0; i < 30; ++i) writer->addEvent(first, i % 2 ? &a : &b);
    }
    {
        auto writer = open(false, true);
        EXPECT_FALSE(writer->isFresh());
        // The 30 events used counters 1 to 30. The next value must come from the file, or appended
        // events would repeat keys.
        EXPECT_EQ(31u, writer->getEventCounter());
        EXPECT_EQ(3u, writer->getLastTime());
        // Tracks without blocks are not found again.
        EXPECT_EQ(nullptr, writer->accessDatabaseTrack("empty"));
        DbEventConsumer* again = writer->accessDatabaseTrack("a");
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(again, writer->accessDatabaseTrack("a"));
        set(8, 0, 0);
        // These take the counters 31 to 37, the first of them at the new time 8.
        for (int i = 0; i < 7; ++i) writer->addEvent(again, &a);
        // A declaration in the same writer finds its consumer.
        EXPECT_EQ(again, writer->initializeDatabaseTrack(Specification("a"), 2));
    }
    {
        // A new declaration of "a" in a new writer makes a second record.
        auto writer = open(false, true);
        writer->initializeDatabaseTrack(Specification("a"), 2);
    }
    Reading reading(path);
    std::vector<DbTrack> tracks = reading.tracks();
    ASSERT_EQ(5u, tracks.size());  // <CT>, <TC>, a, empty, a
    EXPECT_EQ(0u, tracks[3].firstBlock);
    std::vector<Event> events = reading.forward(tracks[2]);
    // One initial event, 30 from the first writer and 7 from the second. Appending adds no second
    // initial event.
    ASSERT_EQ(38u, events.size());
    EXPECT_EQ(kInitial.time, events[0].time);
    for (int i = 1; i <= 37; ++i) EXPECT_EQ(i, events[i].time);
    EXPECT_EQ(databaseBytes(1, 2), events[37].value);
    // Counter 31 is the first event at time 8. The third writer added no event and so left no
    // entry.
    EXPECT_EQ((std::vector<Event>{kInitial, step(0, 0), step(1, 3), step(31, 8)}), read("<CT>"));
    // The lookup by descriptor finds the later record, which holds only its
    // initial event.
    EXPECT_EQ(1u, reading.forward("a").size());
}

// Each row must fail with a message that names the file and holds all listed parts, must leave the
// file as it was, and must leave no mapping registered.
TEST_F(WaveDbWriterTest, OnlyWaveDatabasesOfThisByteOrderAndModeAreReopened) {
    {
        auto writer = open(true, false);
        writer->initializeDatabaseTrack(Specification("v"), 4);
    }
    // A valid delta-mode file, from which several rows are made by changing one thing.
    std::string sound = testsupport::readFile(path);
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
        bool delta;
        std::vector<std::string> message;
    };
    // The returned function holds its own copy of the bytes. Passing a std::string of 4096 zeros
    // keeps its length, which a C string would lose.
    auto write = [](std::string bytes) {
        return [bytes](const std::string& p) { testsupport::writeFile(p, bytes); };
    };
    std::string badVersion = sound;
    // The byte changed lies two into the field that the message names by its start, 488.
    badVersion[488 + 2] = '4';
    std::string badText = sound;
    badText[456] = 'X';
    // Every row but "another mode" opens with the delta flag that `sound` was written with, so the
    // mode cannot be what refuses it.
    const Row rows[] = {
        // clang-format off
        {"a text file", write("hello\n"), true, {"too short", "byte offset 8"}},
        {"zeros", write(std::string(4096, '\0')), true,
         {"no file-database magic", "byte offset 72"}},
        {"another file database", write(badText), true,
         {"no wave-database magic text", "byte offset 456"}},
        {"another version", write(badVersion), true, {"version 2.3.0", "byte offset 488"}},
        {"the other byte order", write(swapByteOrder(sound)), true,
         {"reverse byte order", "byte offset 72"}},
        {"another mode", write(sound), false, {"another mode", "byte offset 520"}},
        {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true,
         {"not a regular file"}},
        {"a missing directory", [](const std::string&) {}, true, {"No such file or directory"}},
        // clang-format on
    };
    int n = 0;
    for (const Row& row : rows) {
        std::string file = dir.path("refused" + std::to_string(n++));
        // The parent directory is never made, so here creating the file fails, not the check of
        // its contents.
        if (std::string(row.what) == "a missing directory") file = dir.path("missing/x.wave");
        row.make(file);
        std::string before = testsupport::readFile(file);
        try {
            DbOutDatabase writer(file.c_str(), clock.time, clock.deltaCount, clock.currentDelta,
                                 row.delta, false);
            // A non-fatal failure, so that the remaining rows still run.
            ADD_FAILURE() << row.what << " was opened";
        } catch (Exception* e) {
            std::string text = e->toString().c_str();
            EXPECT_NE(std::string::npos, text.find(file)) << row.what << ": " << text;
            for (const std::string& part : row.message)
                EXPECT_NE(std::string::npos, text.find(part)) << row.what << ": " << text;
        }
        EXPECT_EQ(before, testsupport::readFile(file)) << row.what << " was changed";
        // A mapping left in the table after a refused open would be found by the next user of the
        // same path.
        EXPECT_EQ(nullptr, FileTable::getWritableFilesTable()->getDbDatabaseMapping(file.c_str()));
    }
}

// One byte above the largest size is refused with a null consumer and leaves no record. Size 0 is
// accepted, but its events store nothing.
TEST_F(WaveDbWriterTest, DataSizesFromNoneToTheLargest) {
    const uint32_t largest = DbOutDatabase::kLargestDataSize;
    std::string big(largest, 'x');
    {
        auto writer = open(false, false);
        EXPECT_EQ(nullptr, writer->initializeDatabaseTrack(Specification("too big"), largest + 1));
        DbEventConsumer* none = writer->initializeDatabaseTrack(Specification("none"), 0);
        ASSERT_NE(nullptr, none);
        writer->addEvent(none, &value);
        DbEventConsumer* wide = writer->initializeDatabaseTrack(Specification("wide"), largest);
        ASSERT_NE(nullptr, wide);
        for (int i = 0; i < 3; ++i) {
            // The first byte becomes 'a', 'b' or 'c', so that events swapped or overwritten would
            // show.
            big[0] = char('a' + i);
            // With both modes off, the time itself is the key: 0, 1 and 2.
            clock.time = uint64_t(i);
            writer->addEvent(wide, big.data());
        }
    }
    Reading reading(path);
    std::vector<DbTrack> tracks = reading.tracks();
    ASSERT_EQ(2u, tracks.size());
    EXPECT_EQ(0u, tracks[0].firstBlock);
    EXPECT_TRUE(reading.forward(tracks[0]).empty());
    std::vector<Event> events = reading.forward(tracks[1]);
    ASSERT_EQ(4u, events.size());
    for (int i = 0; i < 3; ++i) {
        big[0] = char('a' + i);
        EXPECT_TRUE(events[i + 1] == (Event{i, true, reversed(big)})) << i;
    }
    // Every block holds one event.
    impl::DbBlockView view;
    // Follows the chain of blocks by address until 0. A block must load as sound before its header
    // is read, hence the ASSERT.
    for (uint64_t a = tracks[1].firstBlock; a != 0; a = view.getNextAddress()) {
        ASSERT_EQ(impl::DbBlockView::kSound, view.load(&reading.mapping, a, largest, false));
        EXPECT_EQ(
            1u,
            static_cast<const impl::DbDataBlockHeader*>(view.getHeader())->getEventCapacity(false));
    }
}

// Dropped events must not use up counter values either, or the keys of later events would have
// gaps.
TEST_F(WaveDbWriterTest, EventsForNoTrackAreDropped) {
    {
        auto writer = open(false, true);
        writer->addEvent(static_cast<DbEventConsumer*>(nullptr), &value);
        writer->addEvent(String("never declared"), &value);
        writer->addEventAt(nullptr, 5, &value);
        EXPECT_EQ(0u, writer->getEventCounter());
        writer->initializeDatabaseTrack(Specification("v"), 4);
        writer->addEvent(String("v"), &value);
        // The counter was 0 before the first stored event. That event got 1, which leaves 2 as the
        // next.
        EXPECT_EQ(2u, writer->getEventCounter());
        // addEventAt brings its own key, 100, and leaves the counter alone. Null data stores an
        // event without a value, read back as {100, false, ""}.
        writer->addEventAt(writer->accessDatabaseTrack("v"), 100, nullptr);
        EXPECT_EQ(2u, writer->getEventCounter());
    }
    EXPECT_EQ((std::vector<Event>{{-10, true, std::string(4, '\0')},
                                  {1, true, databaseBytes(value, 4)},
                                  {100, false, ""}}),
              read("v"));
}

// The re-read pass applies the rule of the time steps to a second set of last time, last delta and
// largest step.
TEST_F(WaveDbWriterTest, TheRereadPassKeepsItsOwnState) {
    auto writer = open(true, false);
    writer->initializeReread();
    set(5, 5, 3);
    writer->addDummyInternalTracksEventForReread(5);
    EXPECT_EQ(3u, writer->getRereadLargestDeltaStep());
    EXPECT_EQ(1u, writer->getLargestDeltaStep());
    // The count 5 less the current delta 3.
    EXPECT_EQ(2u, writer->getRereadLastDelta());
    EXPECT_EQ(5u, writer->getRereadLastTime());
    writer->addDummyInternalTracksEventForReread(5);  // the same time: nothing
    EXPECT_EQ(2u, writer->getRereadLastDelta());
    set(7, 4, 0);
    writer->addDummyInternalTracksEventForReread(7);  // 4 > 2
    EXPECT_EQ(4u, writer->getRereadLastDelta());
    set(8, 4, 0);
    writer->addDummyInternalTracksEventForReread(8);  // not above: 4 + 3
    // The largest step stays 3 although the current delta is 0 by now.
    EXPECT_EQ(7u, writer->getRereadLastDelta());
    // No real event was added, so the writer's own last time is still unset after three dummy
    // ones.
    EXPECT_EQ(DbOutDatabase::kNone, writer->getLastTime());
}

TEST_F(WaveDbWriterTest, StoredValuesAndLinksGoThroughTheMapping) {
    auto writer = open(false, false);
    uint64_t text = writer->writeString("a text longer than six");
    // Ten hex digits fill the 40 bits, more than one 32-bit word; the "ll" is the literal's
    // suffix.
    _jyx_telva_utl::BitSet bits(40, 0x123456789all);
    uint64_t set = writer->writeBitSet(bits);
    EXPECT_EQ(String("a text longer than six"), writer->getMapping()->getString(int64_t(text)));
    EXPECT_TRUE(bits == writer->getMapping()->getBitSet(int64_t(set)));
    writer->createLink("x", "a");
    writer->createAdditionalLink("a", "b", 1);
    // Two links in turn: "x" leads to "a", then the additional link numbered 1 leads from "a" to
    // "b".
    EXPECT_EQ(String("b"), writer->getMapping()->resolveDescriptor("x {@ 1}"));
    ASSERT_EQ(1u, writer->getDescriptorsByActual("a").size());
}

}  // namespace
}  // namespace wave_db_test
