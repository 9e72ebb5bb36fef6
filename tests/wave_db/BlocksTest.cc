// Blocks and the event encoding: data-block events (time offsets, unknown
// marks, value bytes), the allocation rules, cycle and counter blocks and
// the algorithmic events they are made from, block lookups by time, and the
// debug lines.
#include <gtest/gtest.h>

#include "utl/StringBuffer.h"
#include "wave_db/DbOutIterator.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using _jyx_telva_utl::filedb::FileDbPointer;
using impl::DbBlockHeader;
using impl::DbBlockView;
using impl::DbCounterBlockHeader;
using impl::DbCycleBlockHeader;
using impl::DbDataBlockHeader;
using impl::DbUtils;

// Gives the raw stored bytes, so that a test can check the layout itself instead of trusting the
// header's accessors. The pointer leads into the mapping and owns nothing.
const unsigned char* bytesAt(impl::DbDatabaseMapping& m, uint64_t address) {
    return static_cast<const unsigned char*>(m.access(address).getMemory());
}

// The blocks of a track, in chain order.
std::vector<DbBlockView> blocksOf(impl::DbDatabaseMapping& m, const DbTrack& track) {
    // The walk ends at address 0 or at the first block that does not load as sound. A broken chain
    // therefore gives a shorter list and no failure here, which is why callers check the number of
    // blocks, events or both.
    std::vector<DbBlockView> blocks;
    // One view is reused for the whole walk. The list gets a copy of it before the next address is
    // read from it and the next load overwrites it.
    DbBlockView view;
    for (uint64_t a = track.firstBlock;
         a != 0 &&
         view.load(&m, a, track.dataSize, track.readingFlags.byteSwapped) == DbBlockView::kSound;
         a = view.getNextAddress())
        blocks.push_back(view);
    return blocks;
}

TEST(WaveDbBlocks, DataBlockEventsStoreOffsetsUnknownMarksAndReversedValues) {
    TempDir dir;
    FileBuilder file(dir.path("events.wave"));
    auto block = DbDataBlockHeader::create(&file.mapping, 2, 5, 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(0u, block->getEventCount(false));
    EXPECT_TRUE(block->canContainTime(-1000000));  // an empty block takes any time
    uint16_t value = 0x0102;
    // The first event fixes the block time at 100, and later events are stored as offsets from it.
    // The call returns the new event count, so the results run 1, 2.
    EXPECT_EQ(1u, block->addEvent(100, &value));
    EXPECT_EQ(2u, block->addEvent(105, nullptr));
    EXPECT_EQ(100, block->getBlockTime(false));
    // The events start 48 bytes into the block. Each takes 4 bytes here, 2 for the offset and 2
    // for the value, so event 1 begins at byte 4.
    const unsigned char* events = bytesAt(file.mapping, block.getAddress()) + 48;
    // Event 0: offset 0, then the value most significant byte first.
    EXPECT_EQ(0, events[0]);
    EXPECT_EQ(0, events[1]);
    EXPECT_EQ(0x01, events[2]);
    EXPECT_EQ(0x02, events[3]);
    // Event 1: offset 5 with the unknown mark, 0x8005, then zero bytes.
    EXPECT_EQ(0x05, events[4]);
    EXPECT_EQ(0x80, events[5]);
    EXPECT_EQ(0, events[6]);
    EXPECT_EQ(0, events[7]);

    // A 2-byte offset holds 0 to 32767.
    EXPECT_TRUE(block->canContainTime(100 + 32767));
    // An offset of 32768 would need the top bit of the 2 bytes, and that bit is the unknown mark.
    // With 3-byte offsets the same time fits, as the last check shows.
    EXPECT_FALSE(block->canContainTime(100 + 32768));
    // Offsets count forward from the block time, so one unit before it is already refused.
    EXPECT_FALSE(block->canContainTime(99));
    EXPECT_TRUE(block->canContainTime(100 + 32768, 3));
    struct Size {
        int64_t time;
        unsigned size;
    };
    // This size counts only the bytes of the offset and leaves no room for the unknown mark:
    // offset 255 gives 1 and 32768 gives 2, although a 2-byte block refuses 32768. A caller that
    // stores the offset must still check that the mark's bit is free. A time before the block,
    // such as 99, gives the full 8 bytes.
    for (Size s : {Size{100, 1}, Size{355, 1}, Size{356, 2}, Size{100 + 32768, 2},
                   Size{100 + (int64_t(1) << 32), 5}, Size{99, 8}})
        EXPECT_EQ(s.size, block->getMinimalTimeOffsetSizeToRepresentTime(s.time)) << s.time;
    // Capacity 5 less the 2 events added. A null block counts as having no room, so it can be
    // asked about without a check first.
    EXPECT_EQ(3u, DbBlockHeader::getFreeEventCount(block.get(), false));
    EXPECT_EQ(0u, DbBlockHeader::getFreeEventCount(nullptr, false));

    // Read back: the value in database format, the unknown one as null.
    DbBlockView view;
    ASSERT_EQ(DbBlockView::kSound, view.load(&file.mapping, block.getAddress(), 2, false));
    Recorder r(2);
    // The value 0x0102 comes back as the bytes 01 02, just as stored; reading does not turn them
    // back into memory order.
    view.getEvent(0, r);
    view.getEvent(1, r);
    view.getEvent(2, r);  // no event there: nothing
    ASSERT_EQ(2u, r.events.size());
    EXPECT_EQ((Event{100, true, "\x01\x02"}), r.events[0]);
    EXPECT_EQ((Event{105, false, ""}), r.events[1]);
}

TEST(WaveDbBlocks, TimeOffsetsAndDatabaseFormatConversions) {
    unsigned char b[8] = {0x01, 0x02, 0x03, 0, 0, 0, 0, 0};
    // The last argument selects the byte order: false takes the first byte as the lowest, true
    // takes it as the highest.
    EXPECT_EQ(0x030201u, DbUtils::loadDbTime(b, 3, false));
    EXPECT_EQ(0x010203u, DbUtils::loadDbTime(b, 3, true));
    // Only the low bytes named by the size are reversed. In the 8-byte number with size 2, 0102
    // becomes 0201 while the AABB at the top stays where it is.
    EXPECT_EQ(0x0201u, DbUtils::convertToDatabaseFormat(0x0102, 2));
    EXPECT_EQ(0xAABB000000000201ull, DbUtils::convertToDatabaseFormat(0xAABB000000000102ull, 2));
    EXPECT_EQ(0x0807060504030201ull, DbUtils::convertToDatabaseFormat(0x0102030405060708ull, 8));
    unsigned char out[6];
    // Writes a 2-byte offset and a 4-byte value and returns the position just past them, 2 + 4 =
    // 6. The buffer starts uninitialized, so the zero checks below show that the value bytes
    // really are written.
    EXPECT_EQ(out + 6, DbUtils::storeDbTimeAndUnknownValue(out, 5, 2, 4));
    EXPECT_EQ(0x05, out[0]);
    // The mark is the top bit of the last offset byte, since offsets are stored lowest byte first:
    // 5 with the mark is 0x8005, stored as 05 80.
    EXPECT_EQ(0x80, out[1]);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(0, out[i]);
    // A round trip at the largest offset of each width from 1 to 8 bytes, where a mask or shift
    // that is off by one bit would show.
    for (unsigned size = 1; size <= 8; ++size) {
        unsigned char t[8];
        uint64_t offset = DbUtils::getLargestTimeOffset(size);
        DbUtils::storeDbTime(t, offset, size);
        EXPECT_EQ(offset, DbUtils::loadDbTime(t, size, false)) << size;
    }
}

TEST(WaveDbBlocks, ANewTrackStartsWithTheInitialEventAndCapacitiesDoubleToTheirCap) {
    TempDir dir;
    FileBuilder file(dir.path("growth.wave"));
    // An event takes 1002 bytes, 1000 of value and 2 of offset. 1048528 is 1048576 less the 48
    // bytes that come before the events in a data block.
    const uint32_t size = 1000;  // the cap is 1048528 div 1002 = 1046 events
    uint64_t record = file.addTrack("wide", size);
    uint64_t total = 5 + 10 + 20 + 40 + 80 + 160 + 320 + 640 + 1046 + 1046;
    {
        impl::DbOutIterator out(&file.mapping, size, record);
        std::string value(size, 'v');
        // Counting starts at 1 because the initial event at time -10 already holds one slot. The
        // total is 3367, so 3366 appended events fill the last block exactly.
        for (uint64_t i = 1; i < total; ++i) {
            std::memcpy(&value[0], &i, 8);
            out.append(int64_t(i), value.data());
        }
        // Doubling 640 would give 1280, which is over the cap, so the capacity stays at 1046 from
        // there on.
        EXPECT_EQ(1046u, out.getNextCapacity());
        EXPECT_EQ(2u, out.getTimeOffsetSize());
    }
    auto handle = file.mapping.getData<impl::DbHandle>(record);
    DbTrack track(handle.get(), file.mapping.readingFlags);
    std::vector<DbBlockView> blocks = blocksOf(file.mapping, track);
    const uint32_t expected[] = {5, 10, 20, 40, 80, 160, 320, 640, 1046, 1046};
    ASSERT_EQ(10u, blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto header = static_cast<const DbDataBlockHeader*>(blocks[i].getHeader());
        EXPECT_EQ(expected[i], header->getEventCapacity(false)) << i;
        EXPECT_EQ(expected[i], blocks[i].getEventCount()) << i;
        EXPECT_EQ(2u, header->getTimeOffsetSize(false));
    }
    // The first block: time -10, capacity 5, offset size 2, a zero value.
    EXPECT_EQ(-10, blocks[0].getBlockTime());
    Recorder r(size);
    blocks[0].getEvent(0, r);
    EXPECT_EQ((Event{-10, true, std::string(size, '\0')}), r.events[0]);
    // The first block stores 0 as its predecessor and the second stores the address of the first,
    // so the chain can be followed backwards too.
    EXPECT_EQ(0u, blocks[0].getStoredPrevBlock());
    EXPECT_EQ(blocks[0].getAddress(), blocks[1].getStoredPrevBlock());
}

TEST(WaveDbBlocks, TimeOffsetSizesGrowWhenATimeDoesNotFit) {
    TempDir dir;
    FileBuilder file(dir.path("offsets.wave"));
    uint64_t record = file.addTrack("jumps", 4);
    {
        impl::DbOutIterator out(&file.mapping, 4, record);
        uint32_t v = 7;
        out.append(0, &v);
        // Past 2-byte offsets: 40000 is 0x9C40, whose top byte is byte 1, but
        // 2 bytes hold 32767 at most with the unknown bit: 3 bytes.
        out.append(40000, &v);
        EXPECT_EQ(3u, out.getTimeOffsetSize());
        out.append(110000, &v);  // 70000 past it: fits
        EXPECT_EQ(3u, out.getTimeOffsetSize());
        // The block was opened by the event at 40000, so the offset is 70000 more than 2 to the
        // 40th. That takes 41 bits and the unknown mark one more, which is 6 bytes.
        out.append(110000 + (int64_t(1) << 40), &v);
        EXPECT_EQ(6u, out.getTimeOffsetSize());
        // A time before the current block has no forward offset, so the size jumps to the full 8
        // bytes, the same answer the block gave for time 99 in the first test.
        out.append(5, &v);  // back in time: 8 bytes
        EXPECT_EQ(8u, out.getTimeOffsetSize());
        out.append(6, &v);  // sizes never shrink
        EXPECT_EQ(8u, out.getTimeOffsetSize());
    }
    // The reader opens the file by its name, apart from this mapping, so what was written is
    // flushed first.
    file.mapping.flush();
    Reading reading(file.mapping.getFileName().c_str());
    auto handle = file.mapping.getData<impl::DbHandle>(record);
    std::vector<Event> events = reading.forward(DbTrack(handle.get(), file.mapping.readingFlags));
    std::vector<int64_t> times;
    for (const Event& e : events) times.push_back(e.time);
    // Events come back in the order they were appended, not sorted by time: 5 and 6 stay behind
    // the far larger times.
    EXPECT_EQ((std::vector<int64_t>{-10, 0, 40000, 110000, 110000 + (int64_t(1) << 40), 5, 6}),
              times);
}

TEST(WaveDbBlocks, SteadyTimesFillTheirBlocks) {
    // One event per time unit: once offsets pass 32767 they take 3 bytes,
    // and every block but the last and the one whose times outgrew 2-byte
    // offsets is full.
    TempDir dir;
    FileBuilder file(dir.path("steady.wave"));
    uint64_t record = file.addTrack("steady", 4);
    {
        impl::DbOutIterator out(&file.mapping, 4, record);
        // Times rise by one, so the number of events in a block also sets how wide its offsets
        // must be. Capacities double from 5, and the first one too large for 2-byte offsets is
        // 40960: offset 32767 is reached after 32768 events.
        for (uint32_t i = 0; i < 400000; ++i) out.append(int64_t(i), &i);
        EXPECT_EQ(3u, out.getTimeOffsetSize());
    }
    auto handle = file.mapping.getData<impl::DbHandle>(record);
    std::vector<DbBlockView> blocks =
        blocksOf(file.mapping, DbTrack(handle.get(), file.mapping.readingFlags));
    ASSERT_GE(blocks.size(), 2u);
    uint64_t events = 0;
    int partly = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        events += blocks[i].getEventCount();
        // The last block is left out because the track may simply end in the middle of it. The one
        // other block with free slots is the one that ran out of offset range before it ran out of
        // room.
        if (i + 1 < blocks.size() && blocks[i].getFreeEventCount() != 0) ++partly;
    }
    // The 400000 appended events and the initial one.
    EXPECT_EQ(400001u, events);
    EXPECT_EQ(1, partly);
    // A bound on the chain's length: capacities that stopped growing early would give far more
    // blocks.
    EXPECT_LE(blocks.size(), 20u);
}

TEST(WaveDbBlocks, CounterBlockEventsFollowTheirShifts) {
    TempDir dir;
    FileBuilder file(dir.path("counter.wave"));
    uint64_t record = file.addTrack("count", 2);
    // The arguments after the data size are start time 100, initial value 7, cycle length 10,
    // value period 2, 3 repetitions, then the time shifts and value shifts. Event 3 is the second
    // of repetition 1: its time is 100 + 10 + 5 = 115 and its value 7 + 2 + 1 = 10.
    uint64_t address = file.addCounterBlock(record, 2, 100, 7, 10, 2, 3, {5}, {1});
    DbBlockView view;
    ASSERT_EQ(DbBlockView::kSound, view.load(&file.mapping, address, 2, false));
    // Each repetition has its base event and one for each shift: (1 + 1) x 3 = 6.
    EXPECT_EQ(6u, view.getEventCount());
    Recorder r(2);
    // Index 6 lies past the end and must add nothing, or the comparison with the six expected
    // events fails.
    for (uint64_t i = 0; i < 7; ++i) view.getEvent(i, r);
    std::vector<Event> expected;
    int64_t times[] = {100, 105, 110, 115, 120, 125};
    for (int i = 0; i < 6; ++i) expected.push_back({times[i], true, databaseBytes(7 + i, 2)});
    EXPECT_EQ(expected, r.events);
    // A 2-byte counter value 0x0102 arrives as the bytes 01 02.
    uint64_t other = file.addCounterBlock(record, 2, 200, 0x0102, 10, 0, 1, {}, {});
    ASSERT_EQ(DbBlockView::kSound, view.load(&file.mapping, other, 2, false));
    Recorder one(2);
    view.getEvent(0, one);
    EXPECT_EQ((Event{200, true, "\x01\x02"}), one.events[0]);
    // 80 bytes come before the shifts, and one internal event adds an 8-byte time shift and an
    // 8-byte value shift: 80 + 16 = 96.
    EXPECT_EQ(DbCounterBlockHeader::getBlockSize(1), 96u);
}

TEST(WaveDbBlocks, OnlyLongRegularRunsAreKeptAsBlocks) {
    int64_t shifts[1] = {5};
    int64_t values[1] = {1};
    // A counter event of (components + 1) x repetitions events.
    EXPECT_TRUE(impl::DbCounterEvent(1, 0, 0, 10, 0, 9, shifts, values, 1).mustBeExpanded());
    // The length decides here: 2 x 9 = 18 events are replayed one by one, 2 x 10 = 20 are kept as
    // a block.
    EXPECT_FALSE(impl::DbCounterEvent(1, 0, 0, 10, 0, 10, shifts, values, 1).mustBeExpanded());
    // A cycle length of 0 does not stop a counter from being kept, unlike the cycle event further
    // down.
    EXPECT_FALSE(impl::DbCounterEvent(1, 0, 0, 0, 0, 10, shifts, values, 1).mustBeExpanded());
    uint8_t a = 1, b = 2;
    impl::DbCycleComponent components[2] = {{0, &a}, {3, &b}};
    EXPECT_FALSE(impl::DbCycleEvent(0, 10, 10, components, 2).mustBeExpanded());
    EXPECT_TRUE(impl::DbCycleEvent(0, 10, 9, components, 2).mustBeExpanded());
    // 200 events would be long enough, but a cycle whose period is 0 is always replayed.
    EXPECT_TRUE(impl::DbCycleEvent(0, 0, 100, components, 2).mustBeExpanded());
    EXPECT_EQ(20u, impl::DbCycleEvent(0, 10, 10, components, 2).getEventCount());
    // Two components at the same offset also rule a block out, however many repetitions there are.
    impl::DbCycleComponent sameOffset[2] = {{0, &a}, {0, &b}};
    for (uint64_t repeats : {1, 10, 1000})
        EXPECT_TRUE(impl::DbCycleEvent(0, 10, repeats, sameOffset, 2).mustBeExpanded());
    EXPECT_FALSE(impl::DbCycleEvent(0, 10, 20, components, 1).mustBeExpanded());

    // Replaying gives the events in time order.
    Recorder r(1);
    // All components of one repetition come before the next repetition: 100 + 0, 100 + 3, then 110
    // + 0, 110 + 3.
    impl::DbCycleEvent(100, 10, 2, components, 2).getConsumed(r);
    std::vector<Event> expected = {
        {100, true, "\1"}, {103, true, "\2"}, {110, true, "\1"}, {113, true, "\2"}};
    EXPECT_EQ(expected, r.events);
    Recorder c(2);
    impl::DbCounterEvent(2, 100, 7, 10, 2, 2, shifts, values, 1).getConsumed(c);
    // Replayed events carry their values in memory byte order, while events read from a block
    // carry database order. Hence memoryBytes here and databaseBytes in the counter block test;
    // with 1-byte values the difference would not show.
    expected = {{100, true, memoryBytes(7, 2)},
                {105, true, memoryBytes(8, 2)},
                {110, true, memoryBytes(9, 2)},
                {115, true, memoryBytes(10, 2)}};
    EXPECT_EQ(expected, c.events);
}

TEST(WaveDbBlocks, AThousandEventClockBecomesOneCounterBlock) {
    TempDir dir;
    std::string path = dir.path("clock.wave");
    // Declared outside the writer's scope so that it outlives the writer. Adding an event passes
    // no time: the writer takes it from this clock, so the time must be set before each event.
    Clock clock;
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        DbEventConsumer* c = writer.initializeDatabaseTrack(Specification("clk"), 1);
        for (int i = 0; i < 1000; ++i) {
            clock.time = 5 * uint64_t(i);
            uint8_t v = uint8_t(i % 2);
            writer.addEvent(c, &v);
        }
    }
    Reading reading(path);
    DbTrack track = reading.track("clk");
    std::vector<DbBlockView> blocks = blocksOf(reading.mapping, track);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(DbBlockHeader::kDataBlock, blocks[0].getKind());
    // The initial event stays alone in the data block, and the whole run goes into the counter
    // block after it.
    EXPECT_EQ(1u, blocks[0].getEventCount());
    ASSERT_EQ(DbBlockHeader::kCounterBlock, blocks[1].getKind());
    auto counter = static_cast<const DbCounterBlockHeader*>(blocks[1].getHeader());
    // Two events make one repetition: value 0 at the start and value 1 five units later. 1000
    // events are 500 repetitions of length 10, and since each begins at 0 again the value period
    // is 0.
    EXPECT_EQ(500u, counter->getRepeatCount(false));
    EXPECT_EQ(10, counter->getCycleLength(false));
    EXPECT_EQ(0, counter->getValuePeriod(false));
    EXPECT_EQ(0, counter->getInitialValue(false));
    EXPECT_EQ(0, counter->getBlockTime(false));
    ASSERT_EQ(1u, counter->getInternalEventCount(false));
    // The shifts start 80 bytes into the block. With one internal event the time shift comes first
    // and the value shift 8 bytes after it.
    const unsigned char* shifts = reinterpret_cast<const unsigned char*>(counter) + 80;
    EXPECT_EQ(5u, impl::load64(shifts, 0, false));
    EXPECT_EQ(1u, impl::load64(shifts, 8, false));
    std::vector<Event> events = reading.forward(track);
    ASSERT_EQ(1001u, events.size());
    // The index is one ahead because the initial event comes first.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ((Event{5 * i, true, std::string(1, char(i % 2))}), events[i + 1]) << i;
}

TEST(WaveDbBlocks, RunsThatGoBackInTimeAreNotKeptAsBlocks) {
    // A counter whose times fall steadily: as one run its time shift would be
    // negative, and a stored shift with its top bit set reads as an unknown
    // value.
    TempDir dir;
    FileBuilder file(dir.path("backwards.wave"));
    uint64_t record = file.addTrack("falling", 2);
    std::vector<Event> written = {{-10, true, std::string(2, '\0')}};
    {
        // The recognizer stands in front of the iterator, so events pass through the search for
        // runs before they reach the file.
        impl::DbSimpleCounterRecognizer run(2, new impl::DbOutIterator(&file.mapping, 2, record));
        // The values rise by 1 and the times fall by 5, as regular as a counter can be. 40 events
        // are also more than the 20 that are enough for a block, so only the direction of time can
        // keep this run out of one.
        for (uint16_t i = 0; i < 40; ++i) {
            run.append(1000 - 5 * i, &i);
            written.push_back({1000 - 5 * i, true, databaseBytes(i, 2)});
        }
    }
    file.mapping.flush();
    auto handle = file.mapping.getData<impl::DbHandle>(record);
    DbTrack track(handle.get(), file.mapping.readingFlags);
    Reading reading(file.mapping.getFileName().c_str());
    // Compared in the order of writing, with falling times and the initial event first.
    EXPECT_EQ(written, reading.forward(track));
    for (const DbBlockView& block : blocksOf(file.mapping, track))
        EXPECT_EQ(DbBlockHeader::kDataBlock, block.getKind());
}

TEST(WaveDbBlocks, RunsThatFitTheCurrentBlockOrAreShortAreReplayed) {
    TempDir dir;
    FileBuilder file(dir.path("replay.wave"));
    uint64_t record = file.addTrack("t", 1);
    {
        impl::DbOutIterator out(&file.mapping, 1, record);
        uint8_t a = 1, b = 2;
        impl::DbCycleComponent components[2] = {{0, &a}, {3, &b}};
        // 4 free slots in the first block: 2 events fit.
        out.appendCycle(impl::DbCycleEvent(0, 10, 1, components, 2));
        // 40 events do not fit and are long enough: their own block.
        out.appendCycle(impl::DbCycleEvent(100, 10, 20, components, 2));
        // The next event opens a new data block after it.
        out.append(1000, &a);
    }
    auto handle = file.mapping.getData<impl::DbHandle>(record);
    std::vector<DbBlockView> blocks =
        blocksOf(file.mapping, DbTrack(handle.get(), file.mapping.readingFlags));
    ASSERT_EQ(3u, blocks.size());
    // The initial event and the 2 replayed ones. That leaves 2 free slots of 5, far too few for
    // the 40 events that follow.
    EXPECT_EQ(3u, blocks[0].getEventCount());
    EXPECT_EQ(DbBlockHeader::kCycleBlock, blocks[1].getKind());
    EXPECT_EQ(40u, blocks[1].getEventCount());
    EXPECT_EQ(DbBlockHeader::kDataBlock, blocks[2].getKind());
    auto data = static_cast<const DbDataBlockHeader*>(blocks[2].getHeader());
    // The new data block starts again with capacity 5; a data block that directly follows a full
    // first one gets 10.
    EXPECT_EQ(5u, data->getEventCapacity(false));
}

TEST(WaveDbBlocks, RepeatedBlocksAnswerTimeLookupsByArithmetic) {
    TempDir dir;
    FileBuilder file(dir.path("lookups.wave"));
    uint64_t record = file.addTrack("c", 1);
    // Events at 100, 103, 110, 113, 120, 123.
    uint64_t cycle = file.addCycleBlock(record, 1, 100, 10, 3, {0, 3}, {1, 2});
    // Events at 200, 210, 210, 220, 220, 230: the second component lies a
    // whole period after the first.
    uint64_t touching = file.addCycleBlock(record, 1, 200, 10, 3, {0, 10}, {1, 2});
    // Events at 300, 305, 310, 315 (a counter with one internal event).
    uint64_t counter = file.addCounterBlock(record, 1, 300, 0, 10, 2, 2, {5}, {1});
    struct Case {
        uint64_t block;
        int64_t time;
        DbBlockHeader::IndexPosition position;
        int64_t index;
    };
    // F asks for the first event at the time, or else the last one before it. L asks for the last
    // event at the time, or else the first one after it. Beyond either end of the block the answer
    // is the nearest end, 0 or the last index.
    const auto F = DbBlockHeader::kFirstAtOrLastBefore;
    const auto L = DbBlockHeader::kLastAtOrFirstAfter;
    // The touching block shows why one division is not enough. For time 210, (210 - 200) div 10 is
    // repetition 1, whose first event has index 2, but the second component of repetition 0 is
    // also at 210 and has index 1. F must answer 1 and L must answer 2.
    const Case cases[] = {
        {cycle, 95, F, 0},     {cycle, 95, L, 0},     {cycle, 100, F, 0},    {cycle, 103, F, 1},
        {cycle, 105, F, 1},    {cycle, 105, L, 2},    {cycle, 110, F, 2},    {cycle, 110, L, 2},
        {cycle, 119, L, 4},    {cycle, 123, L, 5},    {cycle, 125, F, 5},    {cycle, 500, L, 5},
        {touching, 210, F, 1}, {touching, 210, L, 2}, {touching, 220, F, 3}, {touching, 220, L, 4},
        {touching, 215, F, 2}, {touching, 215, L, 3}, {counter, 305, F, 1},  {counter, 312, F, 2},
        {counter, 312, L, 3},  {counter, 318, F, 3},  {counter, 299, F, 0},
    };
    for (const Case& c : cases) {
        DbBlockView view;
        ASSERT_EQ(DbBlockView::kSound, view.load(&file.mapping, c.block, 1, false));
        EXPECT_EQ(c.index, view.getEventIndex(c.time, c.position))
            << "block " << c.block << " time " << c.time << " position " << c.position;
    }
    // A zero period: the first event for the block's own time, else the last.
    uint64_t still = file.addCycleBlock(record, 1, 400, 0, 3, {0, 0}, {1, 2});
    DbBlockView view;
    ASSERT_EQ(DbBlockView::kSound, view.load(&file.mapping, still, 1, false));
    // All six events lie at 400 and there is no period to divide by. F gives index 0 and L index
    // 5, and for 401 the last event before it is again index 5.
    EXPECT_EQ(0, view.getEventIndex(400, F));
    EXPECT_EQ(5, view.getEventIndex(400, L));
    EXPECT_EQ(5, view.getEventIndex(401, F));
}

TEST(WaveDbBlocks, DebugLinesNameEveryFieldInOrder) {
    TempDir dir;
    FileBuilder file(dir.path("debug.wave"));
    uint64_t record = file.addTrack("d", 1);
    uint64_t data = file.addDataBlock(record, 1, 5, 2, {{3, 1}});
    uint64_t cycle = file.addCycleBlock(record, 1, 10, 4, 7, {0, 2}, {1, 0});
    uint64_t counter = file.addCounterBlock(record, 1, 50, 3, 6, 2, 9, {1}, {1});
    // The address is read as a plain block header, yet the line printed is that of the block's own
    // kind. The text is copied into a string because the buffer ends with the call.
    auto line = [&](uint64_t address) {
        _jyx_telva_utl::StringBuffer out;
        file.mapping.getData<DbBlockHeader>(address)->printForDebug(out, false);
        return std::string(out.makeString());
    };
    EXPECT_EQ(
        "DbDataBlockHeader blockTime=3 eventCount=1 dataSize=1 eventCapacity=5 "
        "timeOffsetSize=2\n",
        line(data));
    EXPECT_EQ(
        "DbCycleBlockHeader blockTime=10 eventCount=14 dataSize=1 cycleLength=4 "
        "repeatCount=7 componentCount=2\n",
        line(cycle));
    EXPECT_EQ(
        "DbCounterBlockHeader blockTime=50 eventCount=18 dataSize=1 initialValue=3 "
        "cycleLength=6 valuePeriod=2 repeatCount=9 internalEventCount=1\n",
        line(counter));
    uint8_t a = 1, b = 0;
    impl::DbCycleComponent components[2] = {{0, &a}, {2, &b}};
    _jyx_telva_utl::StringBuffer out;
    // An event prints the time offsets of its components but not their values, and has no event
    // count, unlike the line of a block.
    impl::DbCycleEvent(10, 4, 7, components, 2).printForDebug(out);
    EXPECT_STREQ(
        "DbCycleEvent: time=10 cycleLength=4 repeatCount=7 componentCount=2 "
        "components[0].time=0 components[1].time=2\n",
        out.makeString());
    // The buffer is used again, so it is emptied first; the next comparison must see only its own
    // line.
    out.clear();
    // The negative step checks that value shifts are printed as signed numbers.
    int64_t shift = 1, step = -1;
    impl::DbCounterEvent(1, 50, 3, 6, 2, 9, &shift, &step, 1).printForDebug(out);
    EXPECT_STREQ(
        "DbCounterEvent: dataSize=1 initialTime=50 initialValue=3 cycleLength=6 "
        "valuePeriod=2 repeatCount=9 componentCount=1 timeShifts[0]=1 "
        "valueShifts[0]=-1\n",
        out.makeString());
}

}  // namespace
}  // namespace wave_db_test
