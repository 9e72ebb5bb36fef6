// The reader: positioning by time, stepping across blocks, counting ranges,
// validity hooks and release methods, stored values, files of the other
// byte order.
#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/WaveDbByteSwapper.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using impl::DbBlockHeader;

// The event an iterator is at.
Event at(const DbInputIterator& it, uint32_t size) {
    // The recorder needs the size of a value, as the iterator hands over raw bytes.
    Recorder r(size);
    it.getEvent(r);
    // An iterator that delivers nothing yields a marker event instead of an access to an empty
    // vector. Its time lies below those used in the tests, so it cannot pass for a real event.
    return r.events.empty() ? Event{INT64_MIN, false, "none"} : r.events[0];
}

// Gives each test a temporary directory, a file built from lists of times and iterators that are
// cleaned up at the end. Events are identified by their number, which tells apart events of equal
// time.
class WaveDbReaderTest : public ::testing::Test {
  protected:
    // A track of 4-byte values whose blocks hold the given times (value:
    // the event's number from 1).
    DbTrack build(const std::vector<std::vector<int64_t>>& blocks) {
        {
            // The builder lives in its own scope so that it is finished with the file before the
            // reading opens it.
            FileBuilder file(path);
            uint64_t record = file.addTrack("t", 4);
            uint64_t n = 0;
            for (const auto& times : blocks) {
                std::vector<std::pair<int64_t, uint64_t>> events;
                // The number runs on across blocks. For {{1, 2}, {3}} the events are 1, 2 and 3,
                // so a number names one event of the whole track.
                for (int64_t t : times) events.push_back({t, ++n});
                file.addDataBlock(record, 4, uint32_t(times.size()), 2, events);
            }
        }
        reading.reset(new Reading(path));
        return reading->track("t");
    }
    // The fixture owns the iterator. The returned pointer stays good when more are added, because
    // the vector moves the owning pointers and not the iterators. A test must not release it.
    DbInputIterator* iterator(const DbTrack& track) {
        iterators.emplace_back(new DbInputIterator(&reading->mapping, track));
        return iterators.back().get();
    }
    int64_t time(const DbInputIterator& it) { return at(it, 4).time; }
    uint64_t number(const DbInputIterator& it) {
        Event e = at(it, 4);
        uint32_t v = 0;
        // The most significant byte comes first, so the bytes 0, 0, 1, 2 give 258 on any host.
        for (unsigned char c : e.value) v = (v << 8) | c;  // database format
        return v;
    }

    TempDir dir;
    std::string path = dir.path("reader.wave");
    std::unique_ptr<Reading> reading;
    // Declared after the reading on purpose: members are destroyed in reverse order, so the
    // iterators go before the mapping they point to, and the mapping before the directory.
    std::vector<std::unique_ptr<DbInputIterator>> iterators;
};

TEST_F(WaveDbReaderTest, GoToTimeFindsTheFirstEventAtATimeElseTheLastBefore) {
    DbTrack track = build({{10, 20, 20, 30}});
    DbInputIterator* it = iterator(track);
    struct Case {
        int64_t time;
        uint64_t number;  // of the event it ends at
    };
    // Of the two events at 20 the first one, number 2, is found. No event is at 25, so the last
    // one before it, number 3, is taken. At 5 there is nothing before either, and the iterator
    // ends at the first event.
    for (Case c : {Case{20, 2}, Case{25, 3}, Case{5, 1}, Case{30, 4}, Case{99, 4}, Case{10, 1}}) {
        it->goToTime(c.time);
        EXPECT_EQ(c.number, number(*it)) << c.time;
    }
    const impl::DbBlockView& block = it->getBlock();
    // The block's own search returns an index from 0, or -1 if neither choice exists. This mode
    // takes the last event at the time, else the next later one, so 35 finds nothing while 5 gives
    // index 0.
    EXPECT_EQ(2, block.getEventIndex(20, DbBlockHeader::kLastAtOrFirstAfter));
    EXPECT_EQ(3, block.getEventIndex(25, DbBlockHeader::kLastAtOrFirstAfter));
    EXPECT_EQ(-1, block.getEventIndex(35, DbBlockHeader::kLastAtOrFirstAfter));
    EXPECT_EQ(0, block.getEventIndex(5, DbBlockHeader::kLastAtOrFirstAfter));
    // The opposite mode falls back to earlier events, so here 5 finds nothing and 35 gives the
    // last index. The iterator's goToTime turns such a miss at the start into the first event.
    EXPECT_EQ(-1, block.getEventIndex(5, DbBlockHeader::kFirstAtOrLastBefore));
    EXPECT_EQ(3, block.getEventIndex(35, DbBlockHeader::kFirstAtOrLastBefore));
    it->goToLastAtOrBefore(20);
    EXPECT_EQ(3u, number(*it));
}

TEST_F(WaveDbReaderTest, GoToTimeWalksBlocksBothWaysAndFindsEqualTimesAcrossThem) {
    // The numbers by block are 1 to 3, 4 to 6, 7 and 8, 9 and 10. Time 20 ends one block and
    // starts the next, and so does 50, so a search confined to one block would miss an end of the
    // run.
    DbTrack track = build({{0, 10, 20}, {20, 20, 30}, {40, 50}, {50, 60}});
    DbInputIterator* it = iterator(track);
    struct Case {
        int64_t time;
        uint64_t first;  // goToTime
        uint64_t last;   // goToLastAtOrBefore
    };
    // From wherever the previous lookup left the iterator.
    for (Case c :
         {Case{20, 3, 5}, Case{55, 9, 9}, Case{50, 8, 9}, Case{-5, 1, 1}, Case{45, 7, 7},
          Case{60, 10, 10}, Case{35, 6, 6}, Case{100, 10, 10}, Case{25, 5, 5}, Case{20, 3, 5}}) {
        // For 20 the first event is number 3 in the first block and the last is number 5 in the
        // second. For 45, which no event has, both calls end at number 7, the event at 40.
        it->goToTime(c.time);
        EXPECT_EQ(c.first, number(*it)) << c.time;
        it->goToLastAtOrBefore(c.time);
        EXPECT_EQ(c.last, number(*it)) << c.time;
    }
}

TEST_F(WaveDbReaderTest, FarLookupsJumpByTheBlockIndex) {
    // 40 blocks of 3 events at times 10 b, 10 b + 2, 10 b + 4 (the last of a
    // block and the first of the next one 6 apart).
    std::vector<std::vector<int64_t>> blocks;
    // Block b holds the numbers 3b + 1 to 3b + 3. Time 355 falls in the gap behind block 35, whose
    // last event at 354 has number 108.
    for (int64_t b = 0; b < 40; ++b) blocks.push_back({10 * b, 10 * b + 2, 10 * b + 4});
    DbTrack track = build(blocks);
    DbInputIterator* it = iterator(track);
    // An address that is not the start of a block gives an empty index instead of a wrong one.
    EXPECT_EQ(0u, reading->mapping.getBlockIndex(track.firstBlock + 1, 4).size());
    struct Case {
        int64_t time;
        uint64_t number;
    };
    // Near, far forwards, far backwards, before and after everything.
    for (Case c : {Case{12, 5}, Case{355, 108}, Case{360, 109}, Case{30, 10}, Case{-1, 1},
                   Case{1000, 120}, Case{392, 119}, Case{7, 3}, Case{394, 120}}) {
        // The order of the cases matters, as each lookup starts where the one before ended: 12 to
        // 355 is a long way forwards and 360 to 30 a long way back.
        it->goToTime(c.time);
        EXPECT_EQ(c.number, number(*it)) << c.time;
    }
    const impl::DbBlockIndex& index = reading->mapping.getBlockIndex(track.firstBlock, 4);
    ASSERT_EQ(40u, index.size());
    // An entry carries the time at which its block begins: 10 times 39 for the last one.
    EXPECT_EQ(390, index.back().blockTime);
    EXPECT_EQ(track.firstBlock, index.front().address);
    // The index has to be available again after the file is unloaded and loaded, so it is asked
    // for anew instead of using the reference from above.
    reading->mapping.unload();
    reading->mapping.load();
    EXPECT_EQ(40u, reading->mapping.getBlockIndex(track.firstBlock, 4).size());
}

TEST_F(WaveDbReaderTest, SteppingCrossesBlocksAndStopsAtTheEnds) {
    DbTrack track = build({{1, 2}, {3}, {4, 5}});
    DbInputIterator* it = iterator(track);
    EXPECT_TRUE(it->canGet());
    // A new iterator is already at the first event, so that one is recorded before the first step.
    std::vector<uint64_t> seen = {number(*it)};
    while (it->goNext()) seen.push_back(number(*it));
    EXPECT_EQ((std::vector<uint64_t>{1, 2, 3, 4, 5}), seen);
    uint64_t block = it->getCurrentBlock();
    EXPECT_FALSE(it->goNext());  // unchanged at the end
    EXPECT_EQ(block, it->getCurrentBlock());
    EXPECT_EQ(1u, it->getCurrentIndex());
    seen.clear();
    // The body runs before the step, because the walk back starts at an event that has not been
    // recorded in this pass.
    do seen.push_back(number(*it));
    while (it->goPrev());
    EXPECT_EQ((std::vector<uint64_t>{5, 4, 3, 2, 1}), seen);
    EXPECT_EQ(0u, it->getCurrentIndex());

    // Block moves keep the index; goToLast and goToFirst set it.
    it->goToLastBlock();
    EXPECT_EQ(0u, it->getCurrentIndex());
    EXPECT_EQ(4u, number(*it));
    it->goToPrevBlock();
    EXPECT_EQ(3u, number(*it));
    it->goToNextBlock();
    it->goToFirstBlock();
    EXPECT_EQ(1u, number(*it));
    it->goToLast();
    EXPECT_EQ(5u, number(*it));
    it->goToFirst();
    EXPECT_EQ(1u, number(*it));

    // The same with consumers.
    Recorder r(4);
    // A step with a consumer delivers the event it arrives at. The starting event is not
    // delivered, so five events give four calls each way and eight in total.
    while (it->goNext(r)) {
    }
    EXPECT_EQ(4u, r.events.size());
    while (it->goPrev(r)) {
    }
    EXPECT_EQ(8u, r.events.size());
}

TEST_F(WaveDbReaderTest, RangesCountTheEventsBetweenTwoPositions) {
    DbTrack track =
        build({{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}});
    DbInputIterator* from = iterator(track);
    DbInputIterator* to = iterator(track);
    from->goToTime(3);
    to->goToTime(17);
    // The start counts and the end does not: 3 and 4 in the first block, all ten of the middle
    // block, then 15 and 16, which makes 14.
    EXPECT_EQ(14u, DbInputIterator::getEventCountInRange(*from, *to));
    // A range whose end lies before its start counts as empty. Without that rule the unsigned
    // difference would wrap around.
    EXPECT_EQ(0u, DbInputIterator::getEventCountInRange(*to, *from));
    to->goToTime(4);
    EXPECT_EQ(1u, DbInputIterator::getEventCountInRange(*from, *to));
    EXPECT_EQ(0u, DbInputIterator::getEventCountInRange(*to, *from));
    EXPECT_EQ(0u, DbInputIterator::getEventCountInRange(*from, *from));
    // The end is the first event of its block, so that block adds nothing: 2 + 10 + 0.
    to->goToTime(15);
    EXPECT_EQ(12u, DbInputIterator::getEventCountInRange(*from, *to));
}

TEST_F(WaveDbReaderTest, InvalidatedHooksStopTheIteratorsThatHoldThem) {
    DbTrack track = build({{1, 2, 3}});
    // The hook is shared: each iterator built with it adds a reference, and the owner's own
    // pointer is not counted. These iterators are made with new and end through release, so they
    // do not come from the fixture.
    auto* hook = new DbInputIterator::ValidityHook();
    auto* first = new DbInputIterator(&reading->mapping, track, nullptr, hook);
    auto* second = new DbInputIterator(&reading->mapping, track, nullptr, hook);
    EXPECT_EQ(2, hook->getReferenceCount());
    EXPECT_TRUE(first->canGet());
    hook->invalidate();  // held by two iterators: stays until they let go
    EXPECT_FALSE(first->isValid());
    EXPECT_FALSE(first->canGet());
    Recorder r(4);
    // The steps with a consumer check the hook and fail without delivering anything. Reading the
    // event and going to a time do nothing as well, so the recorder stays empty and the index
    // stays 0.
    EXPECT_FALSE(first->goNext(r));
    EXPECT_FALSE(first->goPrev(r));
    first->getEvent(r);
    first->goToTime(2);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(0u, first->getCurrentIndex());
    EXPECT_TRUE(first->goNext());  // the plain step does not look at the hook
    first->release();
    second->release();  // the last one deletes the hook

    // A hook whose iterators are all gone before the owner lets go stays
    // alive for the owner.
    auto* kept = new DbInputIterator::ValidityHook();
    (new DbInputIterator(&reading->mapping, track, nullptr, kept))->release();
    EXPECT_TRUE(kept->isValid());
    auto* again = new DbInputIterator(&reading->mapping, track, nullptr, kept);
    EXPECT_TRUE(again->canGet());
    again->release();
    kept->invalidate();  // nobody holds it: deleted at once
}

TEST_F(WaveDbReaderTest, ReleaseMethodsDecideAndCopiesTakeThePosition) {
    DbTrack track = build({{1, 2, 3}});
    // A release method replaces the deletion in release(). This one only notes the iterator, which
    // therefore still exists afterwards and can be read.
    struct Pool : DbInputIterator::ReleaseMethod {
        void release(DbInputIterator* it) override { released.push_back(it); }
        std::vector<DbInputIterator*>& released;
        explicit Pool(std::vector<DbInputIterator*>& r) : released(r) {}
    };
    std::vector<DbInputIterator*> released;
    auto* pooled = new DbInputIterator(&reading->mapping, track, new Pool(released));
    // Moves off the first event, so that the copied position differs from the one a new iterator
    // starts at.
    pooled->goNext();
    pooled->release();
    ASSERT_EQ(1u, released.size());
    // An iterator over an empty track has no event to give. It becomes usable by taking over the
    // other one's position, here number 2.
    DbInputIterator copy(&reading->mapping, DbTrack());
    EXPECT_FALSE(copy.canGet());
    copy.copyBrainFrom(*pooled);
    EXPECT_EQ(2u, number(copy));
    // The pool kept the iterator, so somebody has to delete it in the end, and destroy() does so.
    // It accepts a null pointer too.
    DbInputIterator::ReleaseMethod::destroy(pooled);
    DbInputIterator::ReleaseMethod::destroy(nullptr);
}

TEST_F(WaveDbReaderTest, StoredStringsAndSetsReadBackAlsoFromTheOtherByteOrder) {
    Clock clock;
    _jyx_telva_utl::BitSet bits;
    bits.init(100);
    // Sets the 15 bits 0, 7, up to 98. The set is longer than a 64-bit word, and the uneven
    // spacing would show words put in the wrong order.
    for (unsigned i = 0; i < 100; i += 7) bits.setBit(i, true);
    _jyx_telva_utl::ScLogicSet logic(40);
    // The remainder runs through the values 0 to 3, so each of them is stored ten times.
    for (unsigned i = 0; i < 40; ++i) logic.setValue(i, _jyx_telva_utl::ScLogicSet::Value(i % 4));
    // The value takes up exactly the 20 bits of the set.
    _jyx_telva_utl::BitSet small(20, 0xABCDE);
    uint64_t references[4];
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        DbEventConsumer* c = writer.initializeDatabaseTrack(Specification("refs"), 8);
        references[0] = writer.writeString("a string of the recording");
        references[1] = writer.writeBitSet(bits);
        references[2] = writer.writeScLogicSet(logic);
        references[3] = writer.writeBitSet(small);
        // The events' 8-byte values are the references themselves. The clock advances after each
        // one, so the four have different times.
        for (uint64_t& r : references) {
            writer.addEvent(c, &r);
            ++clock.time;
        }
    }
    std::string swappedPath = dir.path("swapped.wave");
    std::string swapped = swapByteOrder(testsupport::readFile(path));
    // The general swap leaves the counts stored with these two sets alone, so they are swapped one
    // by one before the file is written.
    swapStoredSetCount(swapped, references[1]);
    swapStoredSetCount(swapped, references[2]);
    testsupport::writeFile(swappedPath, swapped);
    for (const std::string& file : {path, swappedPath}) {
        Reading r(file);
        DbInputIterator it(&r.mapping, r.track("refs"));
        std::vector<Event> events = r.forward(r.track("refs"));
        // The initial event comes before the four that were added, hence the offset of 1 in the
        // loop below.
        ASSERT_EQ(5u, events.size()) << file;
        int64_t words[4];
        for (int i = 0; i < 4; ++i) {
            uint64_t v;
            // Recorded values have the most significant byte first. Reversing them gives the
            // memory order of a little-endian host, and the word can then be copied out.
            std::string memory = reversed(events[i + 1].value);
            std::memcpy(&v, memory.data(), 8);
            words[i] = int64_t(v);
            EXPECT_EQ(references[i], v) << file;
        }
        // The iterator is used here only for its access to the mapping. The strings and sets are
        // found by reference, whatever event it is at.
        EXPECT_EQ(String("a string of the recording"), it.getString(words[0]));
        EXPECT_TRUE(bits == it.getBitSet(words[1])) << file;
        EXPECT_TRUE(logic == it.getScLogicSet(words[2])) << file;
        EXPECT_TRUE(small == it.getBitSet(words[3])) << file;
    }
}

TEST_F(WaveDbReaderTest, FilesOfTheOtherByteOrderReadTheSame) {
    {
        FileBuilder file(path);
        uint64_t record = file.addTrack("mixed", 3);
        // The times include a negative one and a step of 70000, which does not fit in 16 bits. The
        // values are 3 bytes wide, so the reader cannot treat them as whole machine words.
        file.addDataBlock(record, 3, 5, 3, {{-10, 0}, {0, 0x010203}, {70000, 0x0A0B0C}, {70001, 5}},
                          {70001});
        // The track continues with two blocks of other kinds, which have fields of their own to be
        // read in swapped order.
        file.addCycleBlock(record, 3, 80000, 10, 20, {0, 4}, {0x112233, 0x445566});
        file.addCounterBlock(record, 3, 90000, 0x100, 8, 3, 25, {2, 5}, {1, -1});
        // A value of 12 bytes is wider than the 64-bit number it is built from.
        uint64_t wide = file.addTrack("wide", 12);
        file.addDataBlock(wide, 12, 2, 1, {{1, 0x0102030405060708ull}, {2, 9}});
    }
    std::string swappedPath = dir.path("swapped.wave");
    testsupport::writeFile(swappedPath, swapByteOrder(testsupport::readFile(path)));
    Reading native(path), swapped(swappedPath);
    for (const char* d : {"mixed", "wide"}) {
        std::vector<Event> a = native.forward(d), b = swapped.forward(d);
        EXPECT_EQ(a, b) << d;
        EXPECT_EQ(native.backward(native.track(d)), swapped.backward(swapped.track(d))) << d;
    }
    // Makes sure that the comparison above was not between two empty lists. The data block gives 4
    // events, the cycle block 20 times 2 and the counter block 25 times 3.
    EXPECT_EQ(4u + 40u + 75u, native.forward("mixed").size());
    // Positioning reads the swapped fields too.
    DbInputIterator x(&native.mapping, native.track("mixed")),
        y(&swapped.mapping, swapped.track("mixed"));
    // The times lie before the first event, on events, between them and behind the last one, and
    // they touch all three kinds of block. In the cycle block 80004 is hit exactly, while 80095
    // falls between 80094 and 80100.
    for (int64_t t : {-20, 0, 69999, 70001, 80004, 80095, 90010, 90011, 99999}) {
        x.goToTime(t);
        y.goToTime(t);
        EXPECT_EQ(at(x, 3), at(y, 3)) << t;
    }
}

}  // namespace
}  // namespace wave_db_test
