// The output iterator and the run recognizers (wave_db/DbOutIterator.h).
#include "wave_db/DbOutIterator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

namespace {

// Whether `t` lies at or after `from` by a distance a signed 64-bit number
// holds.
bool isSpan(int64_t from, int64_t t) {
    // Comparing first keeps the unsigned difference meaningful, and subtracting as unsigned avoids
    // signed overflow: from INT64_MIN to INT64_MAX the distance is 2^64 - 1, which is refused.
    return t >= from && uint64_t(t) - uint64_t(from) <= uint64_t(INT64_MAX);
}

}  // namespace

// ---------------------------------------------------------------- output iterator

DbOutIterator::DbOutIterator(FileDbFileMapping* mapping, uint32_t dataSize, uint64_t trackRecord)
    : mapping(mapping),
      dataSize(dataSize),
      nextCapacity(kFirstCapacity),
      timeOffsetSize(kFirstTimeOffsetSize),
      trackRecord(trackRecord),
      currentBlock(0),
      data(nullptr),
      count(0),
      capacity(0),
      blockTime(0),
      largestOffset(0) {
    uint64_t first = 0;
    {
        FileDbPointer<DbHandle> record = mapping->getData<DbHandle>(trackRecord);
        if (record) first = record->getFirstBlock(false);
    }
    if (first != 0) {
        // Appending continues after the last block that reads as sound; a
        // damaged link after it is overwritten by the next block.
        DbBlockView view;
        // Walks the chain from the first block and keeps the last view that loaded as sound, so
        // nothing is adopted when the first block itself is unsound.
        if (view.load(mapping, first, dataSize, false) == DbBlockView::kSound) {
            for (;;) {
                uint64_t next = view.getNextAddress();
                if (next == 0) break;
                DbBlockView nextView;
                if (nextView.load(mapping, next, dataSize, false) != DbBlockView::kSound) break;
                view = nextView;
            }
            FileDbPointer<DbBlockHeader> last = mapping->getData<DbBlockHeader>(view.getAddress());
            if (last) adopt(std::move(last));
        }
    }
    if (current) return;
    // Reached when no block was adopted. The event at time -10 gives the track its first block;
    // time conversions ignore it, because their lookup refuses negative event times.
    std::vector<unsigned char> zeros(dataSize, 0);
    append(kInitialEventTime, zeros.data());
}

uint32_t DbOutIterator::computeEventCapacity(uint32_t wanted, unsigned offsetSize) const {
    // The sum is taken in 64 bits so that a large data size cannot wrap. With 8-byte values and
    // 2-byte offsets the limit is 1048528 / 10 = 104852 events. The result is at least 1, so a
    // block always has a slot.
    uint64_t limit = DbDataBlockHeader::kLargestEventArea / (offsetSize + uint64_t(dataSize));
    uint64_t n = wanted < limit ? wanted : limit;
    return n > 0 ? uint32_t(n) : 1;
}

uint64_t DbOutIterator::linkBlock(FileDbPointer<DbBlockHeader> block) {
    if (block.get() == nullptr) return 0;
    uint64_t address = block.getAddress();
    // The old block must still be current here, because it receives the link to the new one;
    // adopting first would link the new block to itself. The address is likewise read before the
    // pointer is moved away.
    if (current) {
        current->linkNextBlock(currentBlock, *block, address);
    } else {
        block->makeFirstBlock();
        FileDbPointer<DbHandle> record = mapping->getData<DbHandle>(trackRecord);
        if (record) record->setFirstBlock(address);
    }
    adopt(std::move(block));
    return address;
}

void DbOutIterator::adopt(FileDbPointer<DbBlockHeader> block) {
    current = std::move(block);
    currentBlock = current.getAddress();
    if (current->getKind(false) == DbBlockHeader::kDataBlock) {
        data = static_cast<DbDataBlockHeader*>(current.get());
        count = data->getEventCount(false);
        capacity = data->getEventCapacity(false);
        blockTime = data->getBlockTime(false);
        largestOffset = DbUtils::getLargestTimeOffset(data->getTimeOffsetSize(false));
    } else {
        // The cached count, capacity and block time keep their old values here, so they may be
        // read only after checking that `data` is not null.
        data = nullptr;
    }
}

bool DbOutIterator::createDataBlock(uint32_t slots, uint16_t offsetSize) {
    FileDbPointer<DbDataBlockHeader> block =
        DbDataBlockHeader::create(mapping, dataSize, slots, offsetSize);
    if (!block) return false;
    linkBlock(FileDbPointer<DbBlockHeader>(std::move(block)));
    return true;
}

// Three cases lead to a new block: no current data block, no free slot, or a time out of reach.
// Only a full block doubles the capacity, so successive full blocks hold 5, 10, 20, 40 events up
// to the size limit; the other two cases leave nextCapacity as it is.
bool DbOutIterator::checkDataBlock(int64_t time) {
    if (data == nullptr)  // no block yet, or a cycle or counter block
        return createDataBlock(computeEventCapacity(nextCapacity, timeOffsetSize), timeOffsetSize);
    if (count >= capacity) {
        // Doubling in 64 bits and clamping keeps a very large capacity from wrapping to a small
        // one.
        nextCapacity = computeEventCapacity(
            uint32_t(std::min<uint64_t>(2 * uint64_t(nextCapacity), UINT32_MAX)), timeOffsetSize);
        return createDataBlock(nextCapacity, timeOffsetSize);
    }
    if (!fits(time)) {
        // The size the time needs ignores the unknown bit: an offset of
        // 0x8000 "needs" 2 bytes, which hold 32767 at most. Taking the size
        // that holds it keeps steady times from filling blocks of 2-byte
        // offsets only to a quarter.
        unsigned minimal = data->getMinimalTimeOffsetSizeToRepresentTime(time);
        if (minimal < 8 && !data->canContainTime(time, minimal)) ++minimal;
        // The offset size never shrinks, so a track with one wide gap keeps the wider offsets in
        // its later blocks. The new block is empty and takes its base time from its first event,
        // so the time that did not fit now does.
        if (minimal > timeOffsetSize) timeOffsetSize = uint16_t(minimal);
        return createDataBlock(computeEventCapacity(nextCapacity, timeOffsetSize), timeOffsetSize);
    }
    return true;
}

void DbOutIterator::append(int64_t time, const void* value) {
    // The first test is the usual path and touches only cached fields. Otherwise a block is made
    // and the test repeated; if it still fails, the event is dropped.
    if (!fits(time) && (!checkDataBlock(time) || !fits(time))) return;
    data->addEvent(time, value);
    // The first event sets the base that later offsets are measured from, so this must be tested
    // before the count rises.
    if (count == 0) blockTime = time;
    ++count;
}

void DbOutIterator::appendCycle(const DbAlgorithmicEvent& event) {
    // Without a current data block there are no free slots, so a run that need not be expanded
    // gets its own block. With capacity 10 and count 7, a run of 3 events is replayed into the
    // slots, while one of 4 is not unless it must be expanded.
    uint64_t free = data != nullptr ? capacity - count : 0;
    if (event.getEventCount() <= free || event.mustBeExpanded()) {
        event.getConsumed(*this);
        return;
    }
    FileDbPointer<DbBlockHeader> block = event.createBlock(mapping, dataSize);
    if (!block) {
        event.getConsumed(*this);  // no room for the block: the events one by one
        return;
    }
    linkBlock(std::move(block));
}

void DbOutIterator::checkInvariants() const {
#ifndef NDEBUG
    assert(timeOffsetSize >= 2 && timeOffsetSize <= 8 && "time offset size out of range");
    assert(nextCapacity >= 1 && "no capacity for the next block");
    assert(bool(current) == (currentBlock != 0) && "current block half set");
    if (!current) return;
    FileDbPointer<DbHandle> record = mapping->getData<DbHandle>(trackRecord);
    assert(record && record->getFirstBlock(false) != 0 && "track without its first block");
    assert(current->getNextBlock(false) == 0 && "current block is not the last one");
    bool isData = current->getKind(false) == DbBlockHeader::kDataBlock;
    assert(isData == (data != nullptr) && "data block pointer out of step");
    if (isData) {
        assert(count == data->getEventCount(false) && capacity == data->getEventCapacity(false) &&
               "cached data block fields out of step");
        assert((count == 0 || blockTime == data->getBlockTime(false)) && "cached block time");
        assert(count <= capacity && "data block overfull");
    }
#endif
}

// ---------------------------------------------------------------- recognizers

DbRunRecognizer::DbRunRecognizer(uint32_t dataSize, DbCycleEventConsumer* target)
    : dataSize(dataSize), target(target), n(0), t0(0), dt1(0), period(0) {}

DbRunRecognizer::~DbRunRecognizer() { delete target; }

void DbRunRecognizer::append(int64_t t, const void* value) {
    if (value == nullptr) {
        // The pending run lies before the unknown value, so it has to reach the target first to
        // keep the events in order.
        flush();
        target->append(t, nullptr);
        return;
    }
    if (n == 0) {
        t0 = t;
        dt1 = period = 0;
        takeFirstValue(value);
        n = 1;
        return;
    }
    if (n == 1) {
        // An equal time is accepted and gives dt1 = 0. An earlier one falls through to the flush,
        // which emits the first event alone.
        if (isSpan(t0, t)) {
            dt1 = t - t0;
            takeSecondValue(value);
            n = 2;
            return;
        }
    } else {
        bool inTime = true;
        if (n == 2) {
            // The third event fixes the period; it may not lie before the
            // second.
            inTime = isSpan(t0, t) && t - t0 >= dt1;
            // Computed unsigned because the distance may not fit when inTime is false; the period
            // is then not used, as the run ends below.
            period = int64_t(uint64_t(t) - uint64_t(t0));
        }
        // The index of the incoming event is n. For times 10, 12, 20 the steps are dt1 = 2 and T =
        // 10, so event 3 is expected at 10 + 1 × 10 + 2 = 22 and event 4 at 10 + 2 × 10 = 30.
        int64_t expected = DbUtils::wrapAdd(t0, DbUtils::wrapMul(n / 2, period));
        if (n % 2 == 1) expected = DbUtils::wrapAdd(expected, dt1);
        if (inTime && t == expected && continuesRun(value, n)) {
            ++n;
            return;
        }
    }
    flush();
    // The flush has set n to 0, so this call only stores the first event and recurses no further.
    append(t, value);  // starts a new run
}

void DbRunRecognizer::flush() {
    // Seven events leave as 3 repetitions and a last event; a single event leaves as 0 repetitions
    // and that event.
    if (n > 0) emitRun(n / 2, n % 2 == 1);
    n = 0;
}

void DbSimpleCounterRecognizer::takeFirstValue(const void* value) {
    v0 = DbUtils::loadNumber(value, dataSize);
    dv1 = valuePeriod = 0;
}

void DbSimpleCounterRecognizer::takeSecondValue(const void* value) {
    dv1 = DbUtils::loadNumber(value, dataSize) - v0;
}

bool DbSimpleCounterRecognizer::continuesRun(const void* value, uint64_t index) {
    uint64_t v = DbUtils::loadNumber(value, dataSize);
    // Fixing V from the third event makes the comparison below hold for it. Values 5, 6, 8 give
    // dv1 = 1 and V = 3, so event 3 must be 5 + 3 + 1 = 9.
    if (index == 2) valuePeriod = v - v0;
    uint64_t expected = v0 + (index / 2) * valuePeriod;
    if (index % 2 == 1) expected += dv1;
    return v == expected;
}

void DbSimpleCounterRecognizer::emitRun(uint64_t repetitions, bool odd) {
    if (repetitions >= 1) {
        int64_t timeShift = dt1;
        int64_t valueShift = int64_t(dv1);
        DbCounterEvent event(dataSize, t0, int64_t(v0), period, int64_t(valuePeriod), repetitions,
                             &timeShift, &valueShift, 1);
        target->appendCycle(event);
    }
    if (odd) {
        // The last event of an odd run has index 2 × repetitions, so it carries no dv1. With no
        // repetitions this is v0 itself.
        uint64_t last = v0 + repetitions * valuePeriod;
        target->append(DbUtils::wrapAdd(t0, DbUtils::wrapMul(repetitions, period)),
                       DbUtils::getLowBytes(last, dataSize));
    }
}

void DbSimpleCycleRecognizer::takeFirstValue(const void* value) {
    std::memcpy(a.data(), value, dataSize);
}

void DbSimpleCycleRecognizer::takeSecondValue(const void* value) {
    std::memcpy(b.data(), value, dataSize);
}

bool DbSimpleCycleRecognizer::continuesRun(const void* value, uint64_t index) {
    const std::vector<unsigned char>& expected = index % 2 == 1 ? b : a;
    // Unlike the counter recognizer, the third event fixes only the time period here: its bytes
    // must already equal A.
    return std::memcmp(value, expected.data(), dataSize) == 0;
}

void DbSimpleCycleRecognizer::emitRun(uint64_t repetitions, bool odd) {
    if (repetitions >= 1) {
        DbCycleComponent components[2] = {{0, a.data()}, {dt1, b.data()}};
        DbCycleEvent event(t0, period, repetitions, components, 2);
        target->appendCycle(event);
    }
    // Comes after the cycle because it is the latest event of the run; it has an even index and so
    // carries A.
    if (odd) target->append(DbUtils::wrapAdd(t0, DbUtils::wrapMul(repetitions, period)), a.data());
}

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2
