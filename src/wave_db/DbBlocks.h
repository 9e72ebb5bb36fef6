// The event blocks of a wave database track (layout in wave_db/DbLayout.h):
// the block headers with the operations that create, link and fill them, the
// algorithmic events from which cycle and counter blocks are made, and
// DbBlockView, the checked view through which every reader decodes a block.
//
// A block is written once, in order: created, linked, then (data blocks)
// filled slot by slot; only a track's last block changes after it was linked.
//
// ALLOCATION RULES, applied by the writer's output iterator
// (wave_db/DbOutIterator.h) before each event it appends:
//   1. No block yet: a data block of capacity 5 and time offset size 2 becomes
//      the first block.
//   2. The current block is a cycle or counter block: a new data block with
//      the iterator's capacity and time offset size.
//   3. The current data block is full: the capacity doubles, at most
//      1048528 div (time offset size + data size) and at least 1; a new
//      data block.
//   4. The current data block cannot hold the event's time: the time offset
//      size grows to what the time needs against the block (with the unknown
//      bit: an offset of 32768 needs 3 bytes); a new data block.
//   5. Otherwise the event goes into the current block.
//
// Nothing in a file read from disk is trusted: a reader loads a block only
// through DbBlockView::load, which checks its kind, data size, time offset
// size, event count and extent before anything else reads it.
#ifndef WAVE_DB_DBBLOCKS_H
#define WAVE_DB_DBBLOCKS_H

#include <cstdint>
#include <vector>

#include "storage/filedb/FileDb.h"
#include "wave_db/DbEventConsumer.h"
#include "wave_db/DbLayout.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

// Time offsets and value bytes of events.
class DbUtils {
  public:
    static constexpr uint64_t kUnknownBit = uint64_t(1) << 63;

    // The largest offset a time offset field of `size` bytes can hold (its top
    // bit marks unknown values).
    static uint64_t getLargestTimeOffset(unsigned size) {
        return (uint64_t(1) << (8 * size - 1)) - 1;
    }
    // Writes `timeOffset` in `size` bytes in this machine's order.
    static void storeDbTime(unsigned char* destination, uint64_t timeOffset, unsigned size);
    // Writes the offset with its unknown bit set in `timeOffsetSize` bytes,
    // then `dataSize` zero bytes; the position after them.
    static unsigned char* storeDbTimeAndUnknownValue(unsigned char* destination,
                                                     uint64_t timeOffset, unsigned timeOffsetSize,
                                                     uint32_t dataSize);
    // The `size`-byte unsigned offset at `source`: the low bytes of the number
    // in the file's byte order (little-endian on this machine unless
    // `reverted`).
    static uint64_t loadDbTime(const unsigned char* source, unsigned size, bool reverted);
    // `value` with its low `size` bytes in reversed order (bytes `size` to 7
    // unchanged): how a counter-block value reaches a consumer.
    static uint64_t convertToDatabaseFormat(uint64_t value, unsigned size);
    // Copies `size` bytes reversed: memory order to database format and back.
    static void copyReversed(unsigned char* destination, const void* source, uint32_t size);
    // Sums and products of times and values, wrapping around in 64 bits.
    static int64_t wrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
    static int64_t wrapMul(uint64_t a, int64_t b) { return int64_t(a * uint64_t(b)); }
    // The value of `size` (at most 8) bytes in memory order as a 64-bit
    // number, missing high bytes zero.
    static uint64_t loadNumber(const void* value, uint32_t size);
    // Where the low `size` bytes of `value` lie in memory: the value bytes of
    // a `size`-byte track.
    static const void* getLowBytes(const uint64_t& value, uint32_t size) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
        return kHostIsLittleEndian ? p : p + (8 - (size < 8 ? size : 8));
    }
};

// The 40-byte header every block begins with.
class DbBlockHeader {
  public:
    enum Kind : uint16_t { kDataBlock = 0, kCycleBlock = 1, kCounterBlock = 2 };
    // Which event a block lookup selects for a time: the first event at the
    // time, else the last before it; or the last event at the time, else the
    // first after it.
    enum IndexPosition { kFirstAtOrLastBefore = 0, kLastAtOrFirstAfter = 1 };

    static constexpr unsigned kSize = 40;
    static constexpr unsigned kPrevBlockOffset = 0;
    static constexpr unsigned kNextBlockOffset = 8;
    static constexpr unsigned kBlockTimeOffset = 16;
    static constexpr unsigned kEventCountOffset = 24;
    static constexpr unsigned kDataSizeOffset = 32;
    static constexpr unsigned kKindOffset = 36;

    uint64_t getPrevBlock(bool reverted) const { return load64(this, kPrevBlockOffset, reverted); }
    uint64_t getNextBlock(bool reverted) const { return load64(this, kNextBlockOffset, reverted); }
    int64_t getBlockTime(bool reverted) const {
        return int64_t(load64(this, kBlockTimeOffset, reverted));
    }
    uint64_t getEventCount(bool reverted) const {
        return load64(this, kEventCountOffset, reverted);
    }
    uint32_t getDataSize(bool reverted) const { return load32(this, kDataSizeOffset, reverted); }
    uint16_t getKind(bool reverted) const { return load16(this, kKindOffset, reverted); }

    void setPrevBlock(uint64_t v) { store64(this, kPrevBlockOffset, v); }
    void setNextBlock(uint64_t v) { store64(this, kNextBlockOffset, v); }
    void setBlockTime(int64_t v) { store64(this, kBlockTimeOffset, uint64_t(v)); }
    void setEventCount(uint64_t v) { store64(this, kEventCountOffset, v); }

    // The size of the header of a block of `kind` (48, 64 or 80); 0 for an
    // unknown kind.
    static unsigned getHeaderSize(uint16_t kind);

    // Makes this block the first of a chain: no previous, no next block.
    void makeFirstBlock();
    // Links `next` (at `nextAddress`) after this block (at `thisAddress`).
    void linkNextBlock(uint64_t thisAddress, DbBlockHeader& next, uint64_t nextAddress);
    // The free event slots of a data block; 0 for null and for cycle and
    // counter blocks.
    static uint32_t getFreeEventCount(const DbBlockHeader* block, bool reverted);
    // One line (ending with a newline) with the header's fields: by kind, the
    // data, cycle or counter block's line of wave_db/DbBlocks.cc. The caller
    // makes sure the header of the block's kind can be read.
    void printForDebug(_jyx_telva_utl::OutputStream& out, bool reverted) const;

    unsigned char bytes[kSize];  // reached through the accessors above
};

// A data block: the common header, capacity and time offset size, then the
// event slots.
class DbDataBlockHeader : public DbBlockHeader {
  public:
    static constexpr unsigned kSize = 48;
    static constexpr unsigned kEventCapacityOffset = 40;
    static constexpr unsigned kTimeOffsetSizeOffset = 44;
    // The largest event area: a data block is at most 1 MiB.
    static constexpr uint32_t kLargestEventArea = 1048528;

    // Allocates a block of `eventCapacity` slots of `timeOffsetSize` +
    // `dataSize` bytes: the common header zeroed, then data size, kind 0,
    // capacity and time offset size. The event area is not cleared. Null when
    // the file has no room.
    static FileDbPointer<DbDataBlockHeader> create(FileDbFileMapping* mapping, uint32_t dataSize,
                                                   uint32_t eventCapacity, uint16_t timeOffsetSize);

    uint32_t getEventCapacity(bool reverted) const {
        return load32(this, kEventCapacityOffset, reverted);
    }
    uint16_t getTimeOffsetSize(bool reverted) const {
        return load16(this, kTimeOffsetSizeOffset, reverted);
    }

    // Whether an event at `time` fits the block's time range with offsets of
    // `timeOffsetSize` bytes (0: the block's own): always for an empty
    // block, else when 0 <= time - blockTime <= the largest offset. Fullness
    // is not looked at. (Writer side: this machine's byte order.)
    bool canContainTime(int64_t time, unsigned timeOffsetSize = 0) const;
    // 1 + the index of the most significant non-zero byte of time -
    // blockTime as an unsigned number (1 for 0; 8 for a time before
    // blockTime). The unknown bit is not reserved.
    unsigned getMinimalTimeOffsetSizeToRepresentTime(int64_t time) const;
    // Stores an event in slot eventCount (blockTime := `time` in an empty
    // block): the offset, then the value's bytes reversed, or the unknown
    // mark and zeros for a null value. The caller has checked room and time
    // range. The new event count.
    uint64_t addEvent(int64_t time, const void* value);

    unsigned char dataBytes[kSize - DbBlockHeader::kSize];
};

// One component of a cycle: a time offset within the repetition and the
// value's bytes in memory order (null: unknown). Both borrowed.
struct DbCycleComponent {
    int64_t timeOffset;
    const void* value;
};

// A cycle block: a pattern of components repeated at a fixed period.
class DbCycleBlockHeader : public DbBlockHeader {
  public:
    static constexpr unsigned kSize = 64;
    static constexpr unsigned kCycleLengthOffset = 40;
    static constexpr unsigned kRepeatCountOffset = 48;
    static constexpr unsigned kComponentCountOffset = 56;
    static constexpr unsigned kComponentsOffset = 64;

    // Bytes of a block of `componentCount` components of `dataSize`-byte
    // values.
    static uint64_t getBlockSize(uint32_t dataSize, uint32_t componentCount) {
        return kComponentsOffset + uint64_t(componentCount) * (8 + uint64_t(dataSize));
    }
    // Allocates and fills a block (links 0, blockTime `start`, eventCount
    // repeatCount × componentCount, kind 1; each value stored reversed, a
    // null value as the unknown mark and zeros). Null when the file has no
    // room.
    static FileDbPointer<DbCycleBlockHeader> create(FileDbFileMapping* mapping, uint32_t dataSize,
                                                    int64_t start, int64_t cycleLength,
                                                    uint64_t repeatCount,
                                                    const DbCycleComponent* components,
                                                    uint32_t componentCount);
    // The same into getBlockSize bytes the caller provides.
    void setup(uint32_t dataSize, int64_t start, int64_t cycleLength, uint64_t repeatCount,
               const DbCycleComponent* components, uint32_t componentCount);

    int64_t getCycleLength(bool reverted) const {
        return int64_t(load64(this, kCycleLengthOffset, reverted));
    }
    uint64_t getRepeatCount(bool reverted) const {
        return load64(this, kRepeatCountOffset, reverted);
    }
    uint32_t getComponentCount(bool reverted) const {
        return load32(this, kComponentCountOffset, reverted);
    }

    unsigned char cycleBytes[kSize - DbBlockHeader::kSize];
};

// A counter block: values that grow by fixed steps at a fixed period.
class DbCounterBlockHeader : public DbBlockHeader {
  public:
    static constexpr unsigned kSize = 80;
    static constexpr unsigned kInitialValueOffset = 40;
    static constexpr unsigned kCycleLengthOffset = 48;
    static constexpr unsigned kValuePeriodOffset = 56;
    static constexpr unsigned kRepeatCountOffset = 64;
    static constexpr unsigned kInternalEventCountOffset = 72;
    static constexpr unsigned kShiftsOffset = 80;

    static uint64_t getBlockSize(uint32_t internalEventCount) {
        return 16 * (uint64_t(internalEventCount) + 5);
    }
    // Allocates and fills a block (links 0, blockTime `start`, eventCount
    // repeatCount × (count + 1), kind 2, the shifts in order). Null when the
    // file has no room.
    static FileDbPointer<DbCounterBlockHeader> create(FileDbFileMapping* mapping, int64_t start,
                                                      uint32_t dataSize, int64_t initialValue,
                                                      int64_t cycleLength, int64_t valuePeriod,
                                                      uint64_t repeatCount,
                                                      const int64_t* timeShifts,
                                                      const int64_t* valueShifts, uint32_t count);
    // The same into getBlockSize bytes the caller provides.
    void setup(int64_t start, uint32_t dataSize, int64_t initialValue, int64_t cycleLength,
               int64_t valuePeriod, uint64_t repeatCount, const int64_t* timeShifts,
               const int64_t* valueShifts, uint32_t count);

    int64_t getInitialValue(bool reverted) const {
        return int64_t(load64(this, kInitialValueOffset, reverted));
    }
    int64_t getCycleLength(bool reverted) const {
        return int64_t(load64(this, kCycleLengthOffset, reverted));
    }
    int64_t getValuePeriod(bool reverted) const {
        return int64_t(load64(this, kValuePeriodOffset, reverted));
    }
    uint64_t getRepeatCount(bool reverted) const {
        return load64(this, kRepeatCountOffset, reverted);
    }
    uint32_t getInternalEventCount(bool reverted) const {
        return load32(this, kInternalEventCountOffset, reverted);
    }

    unsigned char counterBytes[kSize - DbBlockHeader::kSize];
};

// A run of events described by a rule, made by the writer's run recognizers
// (wave_db/DbOutIterator.h): either replayed event by event into a consumer
// or stored as one cycle or counter block.
class DbAlgorithmicEvent {
  public:
    // The number of events described.
    virtual uint64_t getEventCount() const = 0;
    // Whether the run is too short or too irregular to become a block.
    virtual bool mustBeExpanded() const = 0;
    // Replays the events in time order into `consumer`'s append (values in
    // memory order).
    virtual void getConsumed(DbEventConsumer& consumer) const = 0;
    // Creates the matching block in `mapping`; null when the file has no
    // room.
    virtual FileDbPointer<DbBlockHeader> createBlock(FileDbFileMapping* mapping,
                                                     uint32_t dataSize) const = 0;
    // One line describing the event, ending with its newline.
    virtual void printForDebug(_jyx_telva_utl::OutputStream& out) const = 0;
    virtual ~DbAlgorithmicEvent() {}
};

// `repeatCount` repetitions, `cycleLength` apart from `start` on, of the
// components (borrowed, as their values).
class DbCycleEvent : public DbAlgorithmicEvent {
  public:
    DbCycleEvent(int64_t start, int64_t cycleLength, uint64_t repeatCount,
                 const DbCycleComponent* components, uint32_t componentCount)
        : start(start),
          cycleLength(cycleLength),
          repeatCount(repeatCount),
          components(components),
          componentCount(componentCount) {}

    // componentCount × repeatCount.
    uint64_t getEventCount() const override;
    // True for a zero cycle length, at most 19 events, or a component after
    // the first at offset 0.
    bool mustBeExpanded() const override;
    void getConsumed(DbEventConsumer& consumer) const override;
    FileDbPointer<DbBlockHeader> createBlock(FileDbFileMapping* mapping,
                                             uint32_t dataSize) const override;
    void printForDebug(_jyx_telva_utl::OutputStream& out) const override;

    int64_t start;
    int64_t cycleLength;
    uint64_t repeatCount;
    const DbCycleComponent* components;
    uint32_t componentCount;
};

// `repeatCount` repetitions, `cycleLength` apart from `initialTime` on, of
// a first event (value initialValue + r × valuePeriod) and `componentCount`
// events shifted from it (shift arrays borrowed).
class DbCounterEvent : public DbAlgorithmicEvent {
  public:
    DbCounterEvent(uint32_t dataSize, int64_t initialTime, int64_t initialValue,
                   int64_t cycleLength, int64_t valuePeriod, uint64_t repeatCount,
                   const int64_t* timeShifts, const int64_t* valueShifts, uint32_t componentCount)
        : dataSize(dataSize),
          initialTime(initialTime),
          initialValue(initialValue),
          cycleLength(cycleLength),
          valuePeriod(valuePeriod),
          repeatCount(repeatCount),
          timeShifts(timeShifts),
          valueShifts(valueShifts),
          componentCount(componentCount) {}

    // (componentCount + 1) × repeatCount.
    uint64_t getEventCount() const override;
    // True for at most 19 events.
    bool mustBeExpanded() const override;
    // Values are passed as a pointer to a 64-bit number in memory order; the
    // consumer uses its low dataSize bytes.
    void getConsumed(DbEventConsumer& consumer) const override;
    FileDbPointer<DbBlockHeader> createBlock(FileDbFileMapping* mapping,
                                             uint32_t dataSize) const override;
    void printForDebug(_jyx_telva_utl::OutputStream& out) const override;

    uint32_t dataSize;
    int64_t initialTime;
    int64_t initialValue;
    int64_t cycleLength;
    int64_t valuePeriod;
    uint64_t repeatCount;
    const int64_t* timeShifts;
    const int64_t* valueShifts;
    uint32_t componentCount;
};

// A block of a file as a reader sees it: loaded only after its fields were
// checked against the file, its header decoded into this machine's order, its
// page pinned while the view holds it. The block-level lookups (getEvent,
// getEventTime, getEventIndex) work on a loaded view only.
class DbBlockView {
  public:
    // Why a block was refused.
    enum Problem {
        kSound = 0,
        kUnreachable,        // no block header at the address
        kUnknownKind,        // kind not 0, 1 or 2
        kWrongDataSize,      // not the track's data size
        kBadTimeOffsetSize,  // data block: not 1 to 8
        kBadEventCount,      // above the capacity, or not what repetitions make
        kOutsideFile,        // the block's extent runs past the readable file
    };
    // A text for a problem ("sound" for kSound).
    static const char* describe(Problem problem);

    DbBlockView() { clear(); }
    DbBlockView(const DbBlockView& other) = default;
    DbBlockView& operator=(const DbBlockView& other) = default;
    DbBlockView(DbBlockView&& other) = default;
    DbBlockView& operator=(DbBlockView&& other) = default;

    // Loads the block at `address` of `mapping`, which belongs to a track of
    // `dataSize`-byte values in a file read with `reverted`. On a problem the
    // view is left empty and the problem returned. Never throws.
    Problem load(FileDbFileMapping* mapping, uint64_t address, uint32_t dataSize, bool reverted);
    // Empties the view (dropping its pin).
    void clear();
    bool isLoaded() const { return address != 0; }

    uint64_t getAddress() const { return address; }
    // The next block when the link lies above this block, else 0 (the chain
    // ends here).
    uint64_t getNextAddress() const { return next > address ? next : 0; }
    // The previous block when the link lies below this block, else 0.
    uint64_t getPrevAddress() const { return prev < address ? prev : 0; }
    uint64_t getStoredNextBlock() const { return next; }
    uint64_t getStoredPrevBlock() const { return prev; }
    int64_t getBlockTime() const { return blockTime; }
    uint64_t getEventCount() const { return eventCount; }
    uint16_t getKind() const { return kind; }
    uint32_t getDataSize() const { return dataSize; }
    // Free slots of a data block, 0 for the others.
    uint64_t getFreeEventCount() const {
        return kind == DbBlockHeader::kDataBlock ? capacity - eventCount : 0;
    }
    const DbBlockHeader* getHeader() const {
        return static_cast<const DbBlockHeader*>(pointer.getMemory());
    }
    bool isReverted() const { return reverted; }
    // The pinned pointer to the block (null when empty).
    const FileDbPointer<void>& getPointer() const { return pointer; }

    // Reads a data block's event count again (a writer may be filling it);
    // a count above the capacity is ignored.
    void refreshEventCount();

    // Hands event `index` to `consumer`: its time and a pointer to its value
    // in database format (null when unknown). Data and cycle values point
    // into the block, or (file of the other byte order) into a buffer of the
    // view; counter values into a temporary. Nothing for an index at or
    // beyond the event count.
    void getEvent(uint64_t index, DbEventConsumer& consumer) const;
    // The time of event `index` (0 beyond the event count).
    int64_t getEventTime(uint64_t index) const;
    // The index `position` selects for `time`, or -1 (data blocks: no event
    // at or before the time with kFirstAtOrLastBefore, none at or after it
    // with kLastAtOrFirstAfter). Cycle and counter blocks answer by
    // arithmetic: 0 for a time before the block, eventCount - 1 past it.
    // Data blocks search by halving, starting around `hint` when it is an
    // event's index (a lookup near the previous one touches few events).
    int64_t getEventIndex(int64_t time, DbBlockHeader::IndexPosition position,
                          uint64_t hint = ~uint64_t(0)) const;

  private:
    // Events per repetition (cycle and counter blocks) and the time offset
    // of the one at `k` within its repetition (with its unknown mark).
    uint64_t getComponentOffset(uint64_t k) const;
    int64_t getRepeatedEventIndex(int64_t time, DbBlockHeader::IndexPosition position) const;
    // The first event of a data block whose time is at or after `time`
    // (`after`: after it); eventCount when there is none. Gallops from
    // `hint` when it is an event's index.
    uint64_t findBoundary(int64_t time, bool after, uint64_t hint) const;
    const unsigned char* getBase() const {
        return static_cast<const unsigned char*>(pointer.getMemory());
    }

    FileDbPointer<void> pointer;
    uint64_t address;
    uint64_t prev;
    uint64_t next;
    int64_t blockTime;
    uint64_t eventCount;
    uint32_t dataSize;
    uint16_t kind;
    bool reverted;
    // Data blocks.
    uint32_t capacity;
    unsigned timeOffsetSize;
    uint64_t timeOffsetMask;  // the offset bits below the unknown bit
    uint32_t slotSize;
    // Cycle and counter blocks.
    int64_t cycleLength;
    uint64_t repeatCount;
    uint64_t eventsPerRepetition;  // componentCount, or internalEventCount + 1
    int64_t initialValue;
    int64_t valuePeriod;
    // Value bytes turned around for a file of the other byte order.
    mutable std::vector<unsigned char> scratch;
};

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBBLOCKS_H
