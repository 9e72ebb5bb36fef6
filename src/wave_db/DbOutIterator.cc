// The output iterator and the run recognizers (wave_db/DbOutIterator.h).
#include "wave_db/DbOutIterator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

namespace {

int64_t wrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t wrapMul(uint64_t a, int64_t b) { return int64_t(a * uint64_t(b)); }

// Whether `t` lies at or after `from` by a distance a signed 64-bit number
// holds.
bool isSpan(int64_t from, int64_t t) {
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
    std::vector<unsigned char> zeros(dataSize, 0);
    append(kInitialEventTime, zeros.data());
}

uint32_t DbOutIterator::computeEventCapacity(uint32_t wanted, unsigned offsetSize) const {
    uint64_t limit = DbDataBlockHeader::kLargestEventArea / (offsetSize + uint64_t(dataSize));
    uint64_t n = wanted < limit ? wanted : limit;
    return n > 0 ? uint32_t(n) : 1;
}

uint64_t DbOutIterator::linkBlock(FileDbPointer<DbBlockHeader> block) {
    if (block.get() == nullptr) return 0;
    uint64_t address = block.getAddress();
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

bool DbOutIterator::checkDataBlock(int64_t time) {
    if (data == nullptr)  // no block yet, or a cycle or counter block
        return createDataBlock(computeEventCapacity(nextCapacity, timeOffsetSize),
                               timeOffsetSize);
    if (count >= capacity) {
        nextCapacity = computeEventCapacity(uint32_t(std::min<uint64_t>(2 * uint64_t(nextCapacity),
                                                                         UINT32_MAX)),
                                            timeOffsetSize);
        return createDataBlock(nextCapacity, timeOffsetSize);
    }
    if (!fits(time)) {
        // The size the time needs ignores the unknown bit: an offset of
        // 0x8000 "needs" 2 bytes, which hold 32767 at most. Taking the size
        // that holds it keeps steady times from filling blocks of 2-byte
        // offsets only to a quarter.
        unsigned minimal = data->getMinimalTimeOffsetSizeToRepresentTime(time);
        if (minimal < 8 && !data->canContainTime(time, minimal)) ++minimal;
        if (minimal > timeOffsetSize) timeOffsetSize = uint16_t(minimal);
        return createDataBlock(computeEventCapacity(nextCapacity, timeOffsetSize),
                               timeOffsetSize);
    }
    return true;
}

void DbOutIterator::append(int64_t time, const void* value) {
    if (!fits(time) && (!checkDataBlock(time) || !fits(time))) return;
    data->addEvent(time, value);
    if (count == 0) blockTime = time;
    ++count;
}

void DbOutIterator::appendCycle(const DbAlgorithmicEvent& event) {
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

// ---------------------------------------------------------------- counter recognizer

DbSimpleCounterRecognizer::DbSimpleCounterRecognizer(uint32_t dataSize,
                                                     DbCycleEventConsumer* target)
    : dataSize(dataSize),
      target(target),
      n(0),
      t0(0),
      dt1(0),
      period(0),
      v0(0),
      dv1(0),
      valuePeriod(0) {}

DbSimpleCounterRecognizer::~DbSimpleCounterRecognizer() {
    flush();
    delete target;
}

void DbSimpleCounterRecognizer::append(int64_t t, const void* value) {
    if (value == nullptr) {
        flush();
        target->append(t, nullptr);
        return;
    }
    uint64_t v = DbUtils::loadNumber(value, dataSize);
    if (n == 0) {
        t0 = t;
        v0 = v;
        dt1 = period = 0;
        dv1 = valuePeriod = 0;
        n = 1;
        return;
    }
    bool matches;
    if (n == 1) {
        matches = isSpan(t0, t);
        if (matches) {
            dt1 = t - t0;
            dv1 = v - v0;
            n = 2;
            return;
        }
    } else {
        if (n == 2) {
            // The third event fixes the period; it may not lie before the
            // second.
            matches = isSpan(t0, t) && t - t0 >= dt1;
            period = int64_t(uint64_t(t) - uint64_t(t0));
            valuePeriod = v - v0;
        }
        uint64_t m = n / 2;
        int64_t time = wrapAdd(t0, wrapMul(m, period));
        uint64_t expected = v0 + m * valuePeriod;
        if (n % 2 == 1) {
            time = wrapAdd(time, dt1);
            expected += dv1;
        }
        matches = (n != 2 || matches) && t == time && v == expected;
        if (matches) {
            ++n;
            return;
        }
    }
    flush();
    append(t, value);
}

void DbSimpleCounterRecognizer::flush() {
    uint64_t m = n / 2;
    if (m >= 1) {
        int64_t timeShift = dt1;
        int64_t valueShift = int64_t(dv1);
        DbCounterEvent event(dataSize, t0, int64_t(v0), period, int64_t(valuePeriod), m,
                             &timeShift, &valueShift, 1);
        target->appendCycle(event);
    }
    if (n % 2 == 1) {
        uint64_t last = v0 + m * valuePeriod;
        target->append(wrapAdd(t0, wrapMul(m, period)), DbUtils::getLowBytes(last, dataSize));
    }
    n = 0;
}

// ---------------------------------------------------------------- cycle recognizer

DbSimpleCycleRecognizer::DbSimpleCycleRecognizer(uint32_t dataSize, DbCycleEventConsumer* target)
    : dataSize(dataSize),
      target(target),
      n(0),
      t0(0),
      dt1(0),
      period(0),
      a(dataSize),
      b(dataSize) {}

DbSimpleCycleRecognizer::~DbSimpleCycleRecognizer() {
    flush();
    delete target;
}

void DbSimpleCycleRecognizer::append(int64_t t, const void* value) {
    if (value == nullptr) {
        flush();
        target->append(t, nullptr);
        return;
    }
    if (n == 0) {
        t0 = t;
        std::memcpy(a.data(), value, dataSize);
        dt1 = period = 0;
        n = 1;
        return;
    }
    bool matches;
    if (n == 1) {
        matches = isSpan(t0, t);
        if (matches) {
            dt1 = t - t0;
            std::memcpy(b.data(), value, dataSize);
            n = 2;
            return;
        }
    } else {
        matches = true;
        if (n == 2) {
            matches = isSpan(t0, t) && t - t0 >= dt1;
            period = int64_t(uint64_t(t) - uint64_t(t0));
        }
        uint64_t m = n / 2;
        int64_t time = wrapAdd(t0, wrapMul(m, period));
        const std::vector<unsigned char>* expected = &a;
        if (n % 2 == 1) {
            time = wrapAdd(time, dt1);
            expected = &b;
        }
        matches = matches && t == time && std::memcmp(value, expected->data(), dataSize) == 0;
        if (matches) {
            ++n;
            return;
        }
    }
    flush();
    append(t, value);
}

void DbSimpleCycleRecognizer::flush() {
    uint64_t m = n / 2;
    if (m >= 1) {
        DbCycleComponent components[2] = {{0, a.data()}, {dt1, b.data()}};
        DbCycleEvent event(t0, period, m, components, 2);
        target->appendCycle(event);
    }
    if (n % 2 == 1) target->append(wrapAdd(t0, wrapMul(m, period)), a.data());
    n = 0;
}

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2
