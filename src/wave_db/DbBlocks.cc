// Block headers, algorithmic events and the checked block view (layout in
// wave_db/DbLayout.h, rules in wave_db/DbBlocks.h).
#include "wave_db/DbBlocks.h"

#include <cstring>

#include "utl/MathUtilities.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

namespace {

// Yields a null pointer when the block is larger than a page, the file can't grow or the mapping
// is too short, so the create() functions need just one test. The size stays 64-bit until it has
// passed the page limit; narrowing it earlier could turn a huge request into a small one.
FileDbPointer<void> allocateBlock(FileDbFileMapping* mapping, uint64_t size) {
    if (size > FileDbFileMapping::kLargestPage) return FileDbPointer<void>();
    uint64_t address = mapping->expandPermanentAllocation(uint32_t(size));
    if (address == 0) return FileDbPointer<void>();
    FileDbPointer<void> block = mapping->access(address);
    // The caller writes through a plain pointer afterwards, so the whole block must lie in this
    // one mapping.
    if (block.getAvailable() < size) return FileDbPointer<void>();
    return block;
}

}  // namespace

// ---------------------------------------------------------------- DbUtils

void DbUtils::storeDbTime(unsigned char* destination, uint64_t timeOffset, unsigned size) {
    if (kHostIsLittleEndian) {
        std::memcpy(destination, &timeOffset, size);
    } else {
        // On a big-endian host the low bytes sit at the end of the integer, so they are picked out
        // by shifts: 0x1234 with size 2 is stored as 12 34, where a little-endian host stores 34
        // 12.
        for (unsigned i = 0; i < size; ++i)
            destination[i] = (unsigned char)(timeOffset >> (8 * (size - 1 - i)));
    }
}

// Marks an unknown value by setting the top bit of the time field: offset 5 in 2 bytes becomes
// 0x8005. The size must be at least 1, and the offset must leave that bit free, or it can't be
// told from a known event's offset.
unsigned char* DbUtils::storeDbTimeAndUnknownValue(unsigned char* destination, uint64_t timeOffset,
                                                   unsigned timeOffsetSize, uint32_t dataSize) {
    storeDbTime(destination, timeOffset | (uint64_t(1) << (8 * timeOffsetSize - 1)),
                timeOffsetSize);
    // The value bytes are zeroed although readers go by the flag, so the slot keeps its full
    // length and holds no leftover data. The result points just past the slot.
    std::memset(destination + timeOffsetSize, 0, dataSize);
    return destination + timeOffsetSize + dataSize;
}

// Reads an offset of size bytes and leaves the flag bit in it, so callers have to mask it. The
// reverted argument means that the file was written in the byte order opposite to the host's.
uint64_t DbUtils::loadDbTime(const unsigned char* source, unsigned size, bool reverted) {
    uint64_t v = 0;
    if (kHostIsLittleEndian != reverted) {  // the file is little-endian
        if (kHostIsLittleEndian) {
            switch (size) {
                case 2: {
                    uint16_t s;
                    std::memcpy(&s, source, 2);
                    return s;
                }
                case 4: {
                    uint32_t s;
                    std::memcpy(&s, source, 4);
                    return s;
                }
                case 8:
                    std::memcpy(&v, source, 8);
                    return v;
                // Odd sizes such as 3 fill just the low bytes; the rest of v is still zero from
                // its initialisation, which makes this correct on a little-endian host.
                default:
                    std::memcpy(&v, source, size);
                    return v;
            }
        }
        // Little-endian data on a big-endian host: starting from the last byte puts the most
        // significant one in first.
        for (unsigned i = size; i > 0; --i) v = (v << 8) | source[i - 1];
        return v;
    }
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | source[i];
    return v;
}

// Reverses the low size bytes and keeps the bits above them. For 0x1234 and size 2, the full swap
// gives 0x3412 in the top 16 bits, and the shift by 48 brings it down to 0x3412.
uint64_t DbUtils::convertToDatabaseFormat(uint64_t value, unsigned size) {
    // Sizes 0 and 8 leave early because the formulas below would shift by 64 bits, which is
    // undefined.
    if (size == 0) return value;
    if (size >= 8) return __builtin_bswap64(value);
    uint64_t mask = (uint64_t(1) << (8 * size)) - 1;
    uint64_t reversed = __builtin_bswap64(value & mask) >> (64 - 8 * size);
    return (value & ~mask) | reversed;
}

// Copies a value with its bytes in opposite order. The fixed sizes are fast paths that go through
// a local and memcpy, so neither pointer needs alignment.
void DbUtils::copyReversed(unsigned char* destination, const void* source, uint32_t size) {
    const unsigned char* s = static_cast<const unsigned char*>(source);
    switch (size) {
        case 1:
            destination[0] = s[0];
            return;
        case 2: {
            uint16_t v;
            std::memcpy(&v, s, 2);
            v = __builtin_bswap16(v);
            std::memcpy(destination, &v, 2);
            return;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, s, 4);
            v = __builtin_bswap32(v);
            std::memcpy(destination, &v, 4);
            return;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, s, 8);
            v = __builtin_bswap64(v);
            std::memcpy(destination, &v, 8);
            return;
        }
        default:
            // Bytes are written while others are still to be read, so for these sizes source and
            // destination must not overlap.
            for (uint32_t i = 0; i < size; ++i) destination[i] = s[size - 1 - i];
    }
}

// Widens a host-order number to 64 bits without sign extension. Values longer than 8 bytes
// contribute their first 8 bytes.
uint64_t DbUtils::loadNumber(const void* value, uint32_t size) {
    uint64_t v = 0;
    if (size > 8) size = 8;
    unsigned char* p = reinterpret_cast<unsigned char*>(&v);
    // On a big-endian host the low bytes are the last ones, so a 2-byte number goes to positions 6
    // and 7 of v.
    std::memcpy(kHostIsLittleEndian ? p : p + (8 - size), value, size);
    return v;
}

// ---------------------------------------------------------------- headers

unsigned DbBlockHeader::getHeaderSize(uint16_t kind) {
    switch (kind) {
        case kDataBlock:
            return DbDataBlockHeader::kSize;
        case kCycleBlock:
            return DbCycleBlockHeader::kSize;
        case kCounterBlock:
            return DbCounterBlockHeader::kSize;
        // Zero stands for an unknown kind; DbBlockView::load() relies on it to reject such a block
        // before reading kind-specific fields.
        default:
            return 0;
    }
}

// Address 0 means no neighbour, which fits allocateBlock() treating 0 as a failed allocation.
void DbBlockHeader::makeFirstBlock() {
    setPrevBlock(0);
    setNextBlock(0);
}

// Joins two blocks in both directions. The back link is written first, so next already points back
// when this block starts to lead to it.
void DbBlockHeader::linkNextBlock(uint64_t thisAddress, DbBlockHeader& next, uint64_t nextAddress) {
    next.setPrevBlock(thisAddress);
    setNextBlock(nextAddress);
}

// Gives the number of slots still open for addEvent(). Null and the repeating kinds give 0, since
// their events are not appended one by one.
uint32_t DbBlockHeader::getFreeEventCount(const DbBlockHeader* block, bool reverted) {
    if (block == nullptr || block->getKind(reverted) != kDataBlock) return 0;
    const DbDataBlockHeader* data = static_cast<const DbDataBlockHeader*>(block);
    uint64_t capacity = data->getEventCapacity(reverted);
    uint64_t count = block->getEventCount(reverted);
    // Comparing first keeps the unsigned subtraction from wrapping when the count exceeds the
    // capacity. With capacity 100 and count 97 the result is 3.
    return count < capacity ? uint32_t(capacity - count) : 0;
}

// The kind field selects the layout, and the same reverted flag must go to each getter, or the
// numbers come out byte-swapped.
void DbBlockHeader::printForDebug(_jyx_telva_utl::OutputStream& out, bool reverted) const {
    uint16_t kind = getKind(reverted);
    if (kind == kCycleBlock) {
        const DbCycleBlockHeader* c = static_cast<const DbCycleBlockHeader*>(this);
        out << "DbCycleBlockHeader blockTime=" << (long long)getBlockTime(reverted)
            << " eventCount=" << (unsigned long long)getEventCount(reverted)
            << " dataSize=" << getDataSize(reverted)
            << " cycleLength=" << (long long)c->getCycleLength(reverted)
            << " repeatCount=" << (unsigned long long)c->getRepeatCount(reverted)
            << " componentCount=" << c->getComponentCount(reverted) << "\n";
    } else if (kind == kCounterBlock) {
        const DbCounterBlockHeader* c = static_cast<const DbCounterBlockHeader*>(this);
        out << "DbCounterBlockHeader blockTime=" << (long long)getBlockTime(reverted)
            << " eventCount=" << (unsigned long long)getEventCount(reverted)
            << " dataSize=" << getDataSize(reverted)
            << " initialValue=" << (long long)c->getInitialValue(reverted)
            << " cycleLength=" << (long long)c->getCycleLength(reverted)
            << " valuePeriod=" << (long long)c->getValuePeriod(reverted)
            << " repeatCount=" << (unsigned long long)c->getRepeatCount(reverted)
            << " internalEventCount=" << c->getInternalEventCount(reverted) << "\n";
    } else {
        // Any kind other than cycle and counter is printed with the data block layout.
        const DbDataBlockHeader* d = static_cast<const DbDataBlockHeader*>(this);
        out << "DbDataBlockHeader blockTime=" << (long long)getBlockTime(reverted)
            << " eventCount=" << (unsigned long long)getEventCount(reverted)
            << " dataSize=" << getDataSize(reverted)
            << " eventCapacity=" << d->getEventCapacity(reverted)
            << " timeOffsetSize=" << d->getTimeOffsetSize(reverted) << "\n";
    }
}

FileDbPointer<DbDataBlockHeader> DbDataBlockHeader::create(FileDbFileMapping* mapping,
                                                           uint32_t dataSize,
                                                           uint32_t eventCapacity,
                                                           uint16_t timeOffsetSize) {
    // A slot is a time offset followed by a value, without padding: 1000 slots with 2-byte offsets
    // and 4-byte values need 6000 bytes after the header. The 64-bit arithmetic lets a size above
    // 32 bits reach the limit check in allocateBlock().
    uint64_t size = kSize + uint64_t(eventCapacity) * (timeOffsetSize + uint64_t(dataSize));
    FileDbPointer<DbDataBlockHeader> block(allocateBlock(mapping, size));
    if (!block) return block;
    // Clearing the header sets the links, block time and event count to zero. The slots are left
    // untouched, as readers stop at the event count.
    std::memset(block.get(), 0, kSize);
    store32(block.get(), kDataSizeOffset, dataSize);
    store16(block.get(), kKindOffset, kDataBlock);
    store32(block.get(), kEventCapacityOffset, eventCapacity);
    store16(block.get(), kTimeOffsetSizeOffset, timeOffsetSize);
    return block;
}

// Tells whether the time can be stored as an offset from the block time. Passing 0 for
// timeOffsetSize means the block's own size; another value tests a size not yet in use.
bool DbDataBlockHeader::canContainTime(int64_t time, unsigned timeOffsetSize) const {
    // An empty block takes any time because addEvent() moves the block time to its first event.
    if (getEventCount(false) == 0) return true;
    if (timeOffsetSize == 0) timeOffsetSize = getTimeOffsetSize(false);
    int64_t start = getBlockTime(false);
    // Offsets are unsigned, so a time before the block time can't be expressed.
    if (time < start) return false;
    // The unsigned difference is right even when the times are far apart, for example a large
    // negative start and a large positive time, where a signed one would overflow.
    return uint64_t(time) - uint64_t(start) <= DbUtils::getLargestTimeOffset(timeOffsetSize);
}

unsigned DbDataBlockHeader::getMinimalTimeOffsetSizeToRepresentTime(int64_t time) const {
    int64_t start = getBlockTime(false);
    // No offset size can express an earlier time; 8 is the widest size that load() accepts.
    if (time < start) return 8;
    return 1 + _jyx_telva_utl::math::log8(uint64_t(time) - uint64_t(start));
}

// Appends one event and returns the new count. It checks neither room nor range: the caller must
// know from getFreeEventCount() that a slot is open and from canContainTime() that the offset
// fits. Times should not decrease, because findBoundary() searches them by bisection.
uint64_t DbDataBlockHeader::addEvent(int64_t time, const void* value) {
    uint64_t count = getEventCount(false);
    // The first event defines the block time and so gets offset 0. This has to precede the offset
    // calculation below.
    if (count == 0) setBlockTime(time);
    unsigned size = getTimeOffsetSize(false);
    uint32_t dataSize = getDataSize(false);
    // With 2-byte offsets, 4-byte values and 3 events present, the new slot starts 18 bytes after
    // the header.
    unsigned char* slot =
        reinterpret_cast<unsigned char*>(this) + kSize + count * (size + uint64_t(dataSize));
    uint64_t offset = uint64_t(time) - uint64_t(getBlockTime(false));
    if (value != nullptr) {
        DbUtils::storeDbTime(slot, offset, size);
        // Values are kept in reverse of the caller's byte order, while time offsets keep the
        // host's order.
        DbUtils::copyReversed(slot + size, value, dataSize);
    } else {
        DbUtils::storeDbTimeAndUnknownValue(slot, offset, size, dataSize);
    }
    // The count is raised after the slot is filled, so in program order it doesn't cover an
    // unfinished slot. DbBlockView::refreshEventCount() picks up new events through this field.
    setEventCount(count + 1);
    return count + 1;
}

FileDbPointer<DbCycleBlockHeader> DbCycleBlockHeader::create(
    FileDbFileMapping* mapping, uint32_t dataSize, int64_t start, int64_t cycleLength,
    uint64_t repeatCount, const DbCycleComponent* components, uint32_t componentCount) {
    FileDbPointer<DbCycleBlockHeader> block(
        allocateBlock(mapping, getBlockSize(dataSize, componentCount)));
    if (block) block->setup(dataSize, start, cycleLength, repeatCount, components, componentCount);
    return block;
}

// Fills a block that stores one repetition and describes the others by cycle length and repeat
// count. The memory must already have room for componentCount entries, as create() ensures through
// getBlockSize().
void DbCycleBlockHeader::setup(uint32_t dataSize, int64_t start, int64_t cycleLength,
                               uint64_t repeatCount, const DbCycleComponent* components,
                               uint32_t componentCount) {
    std::memset(this, 0, kSize);
    setBlockTime(start);
    // The total is redundant but must equal this product, since load() rejects a block where the
    // two differ. Three components repeated 10 times give 30.
    setEventCount(repeatCount * componentCount);
    store32(this, kDataSizeOffset, dataSize);
    store16(this, kKindOffset, kCycleBlock);
    store64(this, kCycleLengthOffset, uint64_t(cycleLength));
    store64(this, kRepeatCountOffset, repeatCount);
    store32(this, kComponentCountOffset, componentCount);
    unsigned char* entry = reinterpret_cast<unsigned char*>(this) + kComponentsOffset;
    // An entry is an 8-byte offset plus the value, so with 4-byte values component 2 starts 24
    // bytes into the array.
    for (uint32_t k = 0; k < componentCount; ++k, entry += 8 + uint64_t(dataSize)) {
        uint64_t offset = uint64_t(components[k].timeOffset);
        if (components[k].value == nullptr) {
            // A null value is recorded in the flag bit of the offset, as in a data block but with
            // a fixed 8-byte field.
            store64(entry, 0, offset | DbUtils::kUnknownBit);
            std::memset(entry + 8, 0, dataSize);
        } else {
            store64(entry, 0, offset);
            DbUtils::copyReversed(entry + 8, components[k].value, dataSize);
        }
    }
}

FileDbPointer<DbCounterBlockHeader> DbCounterBlockHeader::create(
    FileDbFileMapping* mapping, int64_t start, uint32_t dataSize, int64_t initialValue,
    int64_t cycleLength, int64_t valuePeriod, uint64_t repeatCount, const int64_t* timeShifts,
    const int64_t* valueShifts, uint32_t count) {
    FileDbPointer<DbCounterBlockHeader> block(allocateBlock(mapping, getBlockSize(count)));
    if (block)
        block->setup(start, dataSize, initialValue, cycleLength, valuePeriod, repeatCount,
                     timeShifts, valueShifts, count);
    return block;
}

// Stores a counter as a start value, a step per repetition and the shifts within one repetition.
// Both shift arrays must hold count elements.
void DbCounterBlockHeader::setup(int64_t start, uint32_t dataSize, int64_t initialValue,
                                 int64_t cycleLength, int64_t valuePeriod, uint64_t repeatCount,
                                 const int64_t* timeShifts, const int64_t* valueShifts,
                                 uint32_t count) {
    std::memset(this, 0, kSize);
    setBlockTime(start);
    // The event that opens a repetition has no stored shift, hence the plus one: 3 shifts repeated
    // 10 times make 40 events.
    setEventCount(repeatCount * (uint64_t(count) + 1));
    store32(this, kDataSizeOffset, dataSize);
    store16(this, kKindOffset, kCounterBlock);
    store64(this, kInitialValueOffset, uint64_t(initialValue));
    store64(this, kCycleLengthOffset, uint64_t(cycleLength));
    store64(this, kValuePeriodOffset, uint64_t(valuePeriod));
    store64(this, kRepeatCountOffset, repeatCount);
    store32(this, kInternalEventCountOffset, count);
    unsigned char* entry = reinterpret_cast<unsigned char*>(this) + kShiftsOffset;
    for (uint32_t j = 0; j < count; ++j, entry += 16) {
        store64(entry, 0, uint64_t(timeShifts[j]));
        store64(entry, 8, uint64_t(valueShifts[j]));
    }
}

// ---------------------------------------------------------------- algorithmic events

uint64_t DbCycleEvent::getEventCount() const { return uint64_t(componentCount) * repeatCount; }

// Decides whether the cycle is to be given as single events rather than as a block. With 2
// components, 9 repetitions (18 events) are expanded and 10 (20 events) are not.
bool DbCycleEvent::mustBeExpanded() const {
    if (cycleLength == 0 || getEventCount() <= 19) return true;
    // Component 0 may have offset 0; a later one with offset 0 would share its time with the start
    // of the repetition.
    for (uint32_t k = 1; k < componentCount; ++k)
        if (components[k].timeOffset == 0) return true;
    return false;
}

// Produces the events repetition by repetition: start 100, cycle length 10 and offsets 0 and 4
// give 100, 104, 110, 114 and so on. A null component value is passed on as an unknown value.
void DbCycleEvent::getConsumed(DbEventConsumer& consumer) const {
    for (uint64_t r = 0; r < repeatCount; ++r) {
        // The base is calculated from r each time, with wrapping arithmetic, so overflow has a
        // defined result.
        int64_t base = DbUtils::wrapAdd(start, DbUtils::wrapMul(r, cycleLength));
        for (uint32_t k = 0; k < componentCount; ++k)
            consumer.append(DbUtils::wrapAdd(base, components[k].timeOffset), components[k].value);
    }
}

FileDbPointer<DbBlockHeader> DbCycleEvent::createBlock(FileDbFileMapping* mapping,
                                                       uint32_t dataSize) const {
    return FileDbPointer<DbBlockHeader>(DbCycleBlockHeader::create(
        mapping, dataSize, start, cycleLength, repeatCount, components, componentCount));
}

void DbCycleEvent::printForDebug(_jyx_telva_utl::OutputStream& out) const {
    out << "DbCycleEvent: time=" << (long long)start << " cycleLength=" << (long long)cycleLength
        << " repeatCount=" << (unsigned long long)repeatCount
        << " componentCount=" << componentCount;
    for (uint32_t k = 0; k < componentCount; ++k)
        out << " components[" << k << "].time=" << (long long)components[k].timeOffset;
    out << "\n";
}

// The extra one is the event at the start of each repetition, which has no entry in the shift
// arrays.
uint64_t DbCounterEvent::getEventCount() const {
    return (uint64_t(componentCount) + 1) * repeatCount;
}

bool DbCounterEvent::mustBeExpanded() const { return getEventCount() <= 19; }

// With initial value 5, value period 4 and value shifts 1, 2, 3 the consumer gets 5, 6, 7, 8, then
// 9 and so on. Unlike DbBlockView::getEvent(), it passes the numbers without
// convertToDatabaseFormat().
void DbCounterEvent::getConsumed(DbEventConsumer& consumer) const {
    // The numbers are calculated in 64 bits, so no more than 8 bytes of them can be handed out.
    uint32_t size = dataSize < 8 ? dataSize : 8;
    for (uint64_t r = 0; r < repeatCount; ++r) {
        int64_t baseTime = DbUtils::wrapAdd(initialTime, DbUtils::wrapMul(r, cycleLength));
        uint64_t baseValue =
            uint64_t(DbUtils::wrapAdd(initialValue, DbUtils::wrapMul(r, valuePeriod)));
        consumer.append(baseTime, DbUtils::getLowBytes(baseValue, size));
        for (uint32_t k = 0; k < componentCount; ++k) {
            // Unsigned addition wraps, and a negative shift still subtracts as intended.
            uint64_t value = baseValue + uint64_t(valueShifts[k]);
            consumer.append(DbUtils::wrapAdd(baseTime, timeShifts[k]),
                            DbUtils::getLowBytes(value, size));
        }
    }
}

// The block records the size given here, not the event's own dataSize; load() later compares it
// with the track's data size.
FileDbPointer<DbBlockHeader> DbCounterEvent::createBlock(FileDbFileMapping* mapping,
                                                         uint32_t size) const {
    return FileDbPointer<DbBlockHeader>(DbCounterBlockHeader::create(
        mapping, initialTime, size, initialValue, cycleLength, valuePeriod, repeatCount, timeShifts,
        valueShifts, componentCount));
}

void DbCounterEvent::printForDebug(_jyx_telva_utl::OutputStream& out) const {
    out << "DbCounterEvent: dataSize=" << dataSize << " initialTime=" << (long long)initialTime
        << " initialValue=" << (long long)initialValue << " cycleLength=" << (long long)cycleLength
        << " valuePeriod=" << (long long)valuePeriod
        << " repeatCount=" << (unsigned long long)repeatCount
        << " componentCount=" << componentCount;
    for (uint32_t k = 0; k < componentCount; ++k)
        out << " timeShifts[" << k << "]=" << (long long)timeShifts[k] << " valueShifts[" << k
            << "]=" << (long long)valueShifts[k];
    out << "\n";
}

// ---------------------------------------------------------------- checked view

const char* DbBlockView::describe(Problem problem) {
    switch (problem) {
        case kSound:
            return "sound";
        case kUnreachable:
            return "no block header at this address";
        case kUnknownKind:
            return "unknown block kind";
        case kWrongDataSize:
            return "data size differs from the track's";
        case kBadTimeOffsetSize:
            return "time offset size not 1 to 8";
        case kBadEventCount:
            return "impossible event count";
        case kOutsideFile:
            return "block runs past the end of the file";
    }
    // Reached for a value outside the enumeration.
    return "damaged";
}

// Returns the view to its empty state. With eventCount at 0, getEvent() and getEventTime() leave
// before they use the pointer or divide by eventsPerRepetition.
void DbBlockView::clear() {
    pointer.reset();
    address = prev = next = 0;
    blockTime = 0;
    eventCount = 0;
    dataSize = 0;
    kind = 0;
    reverted = false;
    capacity = 0;
    timeOffsetSize = 0;
    timeOffsetMask = 0;
    slotSize = 0;
    cycleLength = 0;
    repeatCount = 0;
    eventsPerRepetition = 0;
    initialValue = 0;
    valuePeriod = 0;
}

// Checks a block before anything relies on it, then caches its header fields in host order. Fields
// are assigned after the checks of their kind have passed, so a failed load leaves the view as
// clear() made it.
DbBlockView::Problem DbBlockView::load(FileDbFileMapping* mapping, uint64_t at,
                                       uint32_t trackDataSize, bool swap) {
    clear();
    if (at == 0 || mapping == nullptr) return kUnreachable;
    FileDbPointer<void> block = mapping->access(at);
    uint64_t available = block.getAvailable();
    // The common header must be readable before the kind is known; the full header of that kind is
    // checked further down.
    if (!block || available < DbBlockHeader::kSize) return kUnreachable;
    const unsigned char* base = static_cast<const unsigned char*>(block.getMemory());
    uint16_t k = load16(base, DbBlockHeader::kKindOffset, swap);
    unsigned headerSize = DbBlockHeader::getHeaderSize(k);
    if (headerSize == 0) return kUnknownKind;
    uint32_t size = load32(base, DbBlockHeader::kDataSizeOffset, swap);
    // Counter values are 64-bit numbers: no wider values.
    if (size != trackDataSize || (k == DbBlockHeader::kCounterBlock && size > 8))
        return kWrongDataSize;
    if (available < headerSize) return kOutsideFile;
    uint64_t count = load64(base, DbBlockHeader::kEventCountOffset, swap);

    switch (k) {
        case DbBlockHeader::kDataBlock: {
            uint32_t slots = load32(base, DbDataBlockHeader::kEventCapacityOffset, swap);
            unsigned offsetSize = load16(base, DbDataBlockHeader::kTimeOffsetSizeOffset, swap);
            // The range keeps the stride below from being zero and the offset within a 64-bit
            // integer.
            if (offsetSize < 1 || offsetSize > 8) return kBadTimeOffsetSize;
            if (count > slots) return kBadEventCount;
            uint64_t stride = offsetSize + uint64_t(size);
            // Dividing the space avoids the overflow that slots times stride could cause. With 100
            // bytes left and a stride of 6, at most 16 slots are accepted. The subtraction can't
            // wrap because the full header was found to be available.
            if (slots > (available - DbDataBlockHeader::kSize) / stride) return kOutsideFile;
            capacity = slots;
            timeOffsetSize = offsetSize;
            // Serves both to strip the unknown flag and to detect it: a raw offset above this
            // value has the flag set.
            timeOffsetMask = DbUtils::getLargestTimeOffset(offsetSize);
            slotSize = uint32_t(stride);
            break;
        }
        case DbBlockHeader::kCycleBlock: {
            uint64_t repeats = load64(base, DbCycleBlockHeader::kRepeatCountOffset, swap);
            uint32_t components = load32(base, DbCycleBlockHeader::kComponentCountOffset, swap);
            uint64_t product;
            // The overflow test stops a huge repeat count from matching the event count by
            // wrapping. It also follows that a block with events has at least one per repetition,
            // so later divisions by eventsPerRepetition are valid.
            if (__builtin_mul_overflow(repeats, uint64_t(components), &product) || product != count)
                return kBadEventCount;
            // Just one repetition is stored, so the space needed depends on the component count
            // and not on the number of events.
            if (components > (available - DbCycleBlockHeader::kSize) / (8 + uint64_t(size)))
                return kOutsideFile;
            cycleLength = int64_t(load64(base, DbCycleBlockHeader::kCycleLengthOffset, swap));
            repeatCount = repeats;
            eventsPerRepetition = components;
            break;
        }
        default: {  // counter
            uint64_t repeats = load64(base, DbCounterBlockHeader::kRepeatCountOffset, swap);
            uint32_t internal = load32(base, DbCounterBlockHeader::kInternalEventCountOffset, swap);
            uint64_t product;
            // The addition is done in 64 bits, so the largest 32-bit shift count doesn't wrap to
            // zero.
            if (__builtin_mul_overflow(repeats, uint64_t(internal) + 1, &product) ||
                product != count)
                return kBadEventCount;
            if (internal > (available - DbCounterBlockHeader::kSize) / 16) return kOutsideFile;
            initialValue = int64_t(load64(base, DbCounterBlockHeader::kInitialValueOffset, swap));
            cycleLength = int64_t(load64(base, DbCounterBlockHeader::kCycleLengthOffset, swap));
            valuePeriod = int64_t(load64(base, DbCounterBlockHeader::kValuePeriodOffset, swap));
            repeatCount = repeats;
            eventsPerRepetition = uint64_t(internal) + 1;
            break;
        }
    }
    // The view takes over the block at the very end, once no check can fail any more.
    pointer = std::move(block);
    address = at;
    prev = load64(base, DbBlockHeader::kPrevBlockOffset, swap);
    next = load64(base, DbBlockHeader::kNextBlockOffset, swap);
    blockTime = int64_t(load64(base, DbBlockHeader::kBlockTimeOffset, swap));
    eventCount = count;
    dataSize = size;
    kind = k;
    reverted = swap;
    return kSound;
}

// Brings a loaded view up to date with a data block that has grown since. Cycle and counter blocks
// are skipped, as setup() writes their event count once.
void DbBlockView::refreshEventCount() {
    if (kind != DbBlockHeader::kDataBlock || !isLoaded()) return;
    const unsigned char* base = getBase();
    uint64_t count = load64(base, DbBlockHeader::kEventCountOffset, reverted);
    // A count beyond the capacity would lead past the slots checked by load(), so the view keeps
    // its former state.
    if (count > capacity) return;
    // The block time of an empty block isn't final: addEvent() sets it with the first event.
    if (eventCount == 0 && count > 0)
        blockTime = int64_t(load64(base, DbBlockHeader::kBlockTimeOffset, reverted));
    next = load64(base, DbBlockHeader::kNextBlockOffset, reverted);
    eventCount = count;
}

// Returns the raw offset of component k within a repetition, flag bit included, so callers mask
// it. In a counter block k = 0 is the unstored opening event and k = 1 is the first shift entry.
uint64_t DbBlockView::getComponentOffset(uint64_t k) const {
    if (kind == DbBlockHeader::kCycleBlock)
        return load64(
            getBase() + DbCycleBlockHeader::kComponentsOffset + k * (8 + uint64_t(dataSize)), 0,
            reverted);
    if (k == 0) return 0;
    return load64(getBase() + DbCounterBlockHeader::kShiftsOffset + 16 * (k - 1), 0, reverted);
}

// Sends one event to the consumer, with null for an unknown value; an index past the end sends
// nothing. Values go out in database byte order for this host, whatever the order of the file.
void DbBlockView::getEvent(uint64_t index, DbEventConsumer& consumer) const {
    if (index >= eventCount) return;
    const unsigned char* base = getBase();
    if (kind == DbBlockHeader::kDataBlock) {
        const unsigned char* slot = base + DbDataBlockHeader::kSize + index * slotSize;
        uint64_t offset = DbUtils::loadDbTime(slot, timeOffsetSize, reverted);
        int64_t time = DbUtils::wrapAdd(blockTime, int64_t(offset & timeOffsetMask));
        // With 2-byte offsets, 0x8005 exceeds the mask, so the event is unknown and its time is
        // the block time plus 5.
        if (offset > timeOffsetMask) {
            consumer.append(time, nullptr);
            return;
        }
        const unsigned char* value = slot + timeOffsetSize;
        if (reverted && dataSize > 1) {
            // The file's bytes can't be changed in place, so the swapped value goes into a buffer
            // shared by later calls. The consumer must use or copy it before the next getEvent()
            // on this view.
            scratch.resize(dataSize);
            DbUtils::copyReversed(scratch.data(), value, dataSize);
            value = scratch.data();
        }
        consumer.append(time, value);
        return;
    }
    // Splits the index into repetition and position: with 3 events per repetition, index 7 is
    // position 1 of repetition 2.
    uint64_t r = index / eventsPerRepetition;
    uint64_t k = index % eventsPerRepetition;
    int64_t repetition = DbUtils::wrapAdd(blockTime, DbUtils::wrapMul(r, cycleLength));
    if (kind == DbBlockHeader::kCycleBlock) {
        const unsigned char* entry =
            base + DbCycleBlockHeader::kComponentsOffset + k * (8 + uint64_t(dataSize));
        uint64_t offset = load64(entry, 0, reverted);
        int64_t time = DbUtils::wrapAdd(repetition, int64_t(offset & ~DbUtils::kUnknownBit));
        if ((offset & DbUtils::kUnknownBit) != 0) {
            consumer.append(time, nullptr);
            return;
        }
        const unsigned char* value = entry + 8;
        if (reverted && dataSize > 1) {
            scratch.resize(dataSize);
            DbUtils::copyReversed(scratch.data(), value, dataSize);
            value = scratch.data();
        }
        consumer.append(time, value);
        return;
    }
    uint64_t value = uint64_t(DbUtils::wrapAdd(initialValue, DbUtils::wrapMul(r, valuePeriod)));
    int64_t time = repetition;
    if (k > 0) {
        const unsigned char* entry = base + DbCounterBlockHeader::kShiftsOffset + 16 * (k - 1);
        uint64_t shift = load64(entry, 0, reverted);
        time = DbUtils::wrapAdd(repetition, int64_t(shift & ~DbUtils::kUnknownBit));
        if ((shift & DbUtils::kUnknownBit) != 0) {
            consumer.append(time, nullptr);
            return;
        }
        // The shift is added to the value of the repetition's opening event, not to the preceding
        // event, so shifts don't accumulate.
        value += load64(entry, 8, reverted);
    }
    // The number was calculated in host order and must be reversed to match the stored values that
    // the other kinds deliver.
    uint64_t stored = DbUtils::convertToDatabaseFormat(value, dataSize);
    consumer.append(time, DbUtils::getLowBytes(stored, dataSize));
}

// Finds the time without touching the value. An index past the end gives 0, which is also a
// possible time, so callers check the index first.
int64_t DbBlockView::getEventTime(uint64_t index) const {
    if (index >= eventCount) return 0;
    if (kind == DbBlockHeader::kDataBlock) {
        const unsigned char* slot = getBase() + DbDataBlockHeader::kSize + index * slotSize;
        uint64_t offset = DbUtils::loadDbTime(slot, timeOffsetSize, reverted);
        return DbUtils::wrapAdd(blockTime, int64_t(offset & timeOffsetMask));
    }
    uint64_t r = index / eventsPerRepetition;
    uint64_t offset = getComponentOffset(index % eventsPerRepetition) & ~DbUtils::kUnknownBit;
    return DbUtils::wrapAdd(DbUtils::wrapAdd(blockTime, DbUtils::wrapMul(r, cycleLength)),
                            int64_t(offset));
}

// Returns the index of the first event at or after the time, or strictly after it if after is set,
// and eventCount if there is none. Times must not decrease. A hint near the answer shortens the
// search; one outside the block is ignored.
uint64_t DbBlockView::findBoundary(int64_t time, bool after, uint64_t hint) const {
    auto below = [this, time, after](uint64_t i) {
        int64_t t = getEventTime(i);
        return after ? t <= time : t < time;
    };
    // The answer lies in [low, high].
    uint64_t low = 0, high = eventCount;
    if (hint < eventCount) {
        if (below(hint)) {
            low = hint + 1;
            // Doubling steps bracket the answer. With 100 events, hint 10 and answer 16, the
            // probes at 11, 12 and 14 raise low to 15 and the probe at 18 sets high, leaving [15,
            // 18] to bisect.
            for (uint64_t step = 1; step < eventCount - hint; step *= 2) {
                if (!below(hint + step)) {
                    high = hint + step;
                    break;
                }
                low = hint + step + 1;
            }
        } else {
            high = hint;
            // The same search backwards; the limit on step keeps hint - step from going below
            // zero.
            for (uint64_t step = 1; step <= hint; step *= 2) {
                if (below(hint - step)) {
                    low = hint - step + 1;
                    break;
                }
                high = hint - step;
            }
        }
    }
    while (low < high) {
        // Written this way so that the sum of the two bounds can't overflow.
        uint64_t middle = low + (high - low) / 2;
        if (below(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// For times 10, 20, 20, 30, kFirstAtOrLastBefore gives 1 for time 20 and 2 for time 25; the other
// position gives 2 and 3. In a data block, -1 means that no event qualifies.
int64_t DbBlockView::getEventIndex(int64_t time, DbBlockHeader::IndexPosition position,
                                   uint64_t hint) const {
    if (kind != DbBlockHeader::kDataBlock) return getRepeatedEventIndex(time, position);
    if (eventCount == 0) return -1;
    if (position == DbBlockHeader::kFirstAtOrLastBefore) {
        uint64_t first = findBoundary(time, false, hint);  // the first at or after the time
        if (first < eventCount && getEventTime(first) == time) return int64_t(first);
        // When every event is later than the time, first is 0 and the result becomes -1.
        return int64_t(first) - 1;
    }
    uint64_t after = findBoundary(time, true, hint);  // the first after the time
    if (after > 0 && getEventTime(after - 1) == time) return int64_t(after - 1);
    return after < eventCount ? int64_t(after) : -1;
}

// Finds the repetition by division and then searches its components, whose offsets must not
// decrease. Unlike the data block search it clamps to the first or last event instead of returning
// -1. With start 100, cycle length 10, offsets 0 and 4, time 112 gives index 2 (at 110) for
// kFirstAtOrLastBefore and 3 (at 114) otherwise.
int64_t DbBlockView::getRepeatedEventIndex(int64_t time,
                                           DbBlockHeader::IndexPosition position) const {
    if (eventCount == 0 || time < blockTime) return 0;
    bool first = position == DbBlockHeader::kFirstAtOrLastBefore;
    int64_t last = int64_t(eventCount - 1);
    // Without a positive cycle length there is no repetition to divide by, so the answer is one of
    // the two ends.
    if (cycleLength <= 0) return first && time == blockTime ? 0 : last;
    uint64_t distance = uint64_t(time) - uint64_t(blockTime);
    uint64_t r = distance / uint64_t(cycleLength);
    // This also keeps the product r * n below within the event count.
    if (r >= repeatCount) return last;
    uint64_t within = distance - r * uint64_t(cycleLength);
    uint64_t n = eventsPerRepetition;
    uint64_t base = r * n;
    // The components in order of their offsets, searched as a data block.
    uint64_t low = 0, high = n;
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        uint64_t offset = getComponentOffset(middle) & ~DbUtils::kUnknownBit;
        if (first ? offset < within : offset <= within)
            low = middle + 1;
        else
            high = middle;
    }
    auto offsetAt = [this](uint64_t k) { return getComponentOffset(k) & ~DbUtils::kUnknownBit; };
    if (first) {
        if (low < n && offsetAt(low) == within) {
            // Events of the previous repetition may lie at the same time.
            uint64_t index = base + low;
            // With cycle length 10 and offsets 0 and 10, time 10 after the start is first found at
            // index 2, but index 1 lies there too and is the one returned. The walk is limited to
            // one repetition's worth of events.
            for (uint64_t steps = 0; index > 0 && steps < n && getEventTime(index - 1) == time;
                 ++steps)
                --index;
            return int64_t(index);
        }
        if (low > 0) return int64_t(base + low - 1);
        // The time precedes the first component of this repetition, so the event before it is the
        // last one of the previous repetition, or index 0 if there is none.
        return base > 0 ? int64_t(base - 1) : 0;
    }
    if (low > 0 && offsetAt(low - 1) == within) {
        uint64_t index = base + low - 1;
        // The mirror case: events of the next repetition may share this time, and the last of them
        // is wanted.
        for (uint64_t steps = 0;
             index + 1 < eventCount && steps < n && getEventTime(index + 1) == time; ++steps)
            ++index;
        return int64_t(index);
    }
    if (low < n) return int64_t(base + low);
    // Past the last component, the next event opens the following repetition; after the final
    // repetition the result stays at the last event.
    return base + n < eventCount ? int64_t(base + n) : last;
}

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2
