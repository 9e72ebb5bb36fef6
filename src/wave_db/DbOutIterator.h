// The chain of two consumers behind every track the wave database writer
// opens: a run recognizer that watches the incoming (time, value) events for
// regular patterns, and an output iterator that appends events to the
// track's blocks (wave_db/DbBlocks.h).
//
// A run is a sequence of events whose times and values repeat with two
// alternating steps: event 2j lies at t0 + j × T with value v0 + j × V,
// event 2j + 1 at t0 + j × T + dt1 with value v0 + j × V + dv1 (the cycle
// recognizer compares values byte for byte instead: event 2j carries value A,
// event 2j + 1 value B). The first two events of a run fix dt1 and dv1, the
// third fixes T and V (so it always matches). An event that does not match,
// an unknown value, or a flush ends the run: it leaves as one algorithmic
// event (a counter or cycle event of n div 2 repetitions) followed, for an
// odd length, by its last event. A run becomes a single cycle or counter
// block only when it describes at least 20 events and does not fit into the
// free slots of the current data block; otherwise it is replayed event by
// event. Values up to 8 bytes go through the counter recognizer (read as
// 64-bit numbers, wrapping), longer values through the cycle recognizer.
//
// A run never goes back in time: an event before the previous one of the run
// ends the run, so that stored time shifts and offsets are never negative
// (their top bit would read as an unknown value).
//
// STATE. A recognizer holds at most one pending run; flush (called by the
// writer's flush and by the destructor) always empties it. The output
// iterator keeps its track's last block (pinned while it writes into it)
// and two growth parameters, event capacity and time offset size, which start
// at 5 and 2 for every iterator, also one that continues an existing track,
// and only grow.
//
// INVARIANTS of an output iterator (checkInvariants):
//  1. 2 <= time offset size <= 8 and the next capacity is at least 1.
//  2. Once it has a current block (from construction on, unless the file had
//     no room), the track record's firstBlock is not 0 and the current
//     block's nextBlock is 0: it is the last block of the chain.
//  3. `data` is the current block exactly when that is a data block; then
//     the cached count, capacity and blockTime are its header's, and the
//     count is at most the capacity.
#ifndef WAVE_DB_DBOUTITERATOR_H
#define WAVE_DB_DBOUTITERATOR_H

#include <cstdint>
#include <vector>

#include "storage/filedb/FileDb.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbEventConsumer.h"

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

// A consumer that also takes runs described by a rule.
class DbCycleEventConsumer : public DbEventConsumer {
  public:
    virtual void appendCycle(const DbAlgorithmicEvent& event) = 0;
};

class DbOutIterator : public DbCycleEventConsumer {
  public:
    static constexpr uint32_t kFirstCapacity = 5;
    static constexpr uint16_t kFirstTimeOffsetSize = 2;
    static constexpr int64_t kInitialEventTime = -10;

    // The iterator of the track whose record is at `trackRecord` in the file
    // of `mapping` (read-write), with `dataSize`-byte values. A track with
    // blocks continues after its last sound block; a track without one gets
    // its first block with the initial event: time -10, a value of zero
    // bytes.
    DbOutIterator(FileDbFileMapping* mapping, uint32_t dataSize, uint64_t trackRecord);

    // Applies the allocation rules for `time`, then adds the event (value in
    // memory order, or null for unknown) to the current block. An event for
    // which no block can be made (the file is full) is dropped.
    void append(int64_t time, const void* value) override;
    // Replays the run when it fits the current data block's free slots or
    // must be expanded; otherwise stores it as its own block, after which
    // the next event opens a new data block.
    void appendCycle(const DbAlgorithmicEvent& event) override;

    // Links `block` after the current block (or makes it the first block and
    // enters it in the track record); it becomes current. Its address.
    uint64_t linkBlock(FileDbPointer<DbBlockHeader> block);
    // Makes sure the current block is a data block that can take an event at
    // `time` (the allocation rules); false when no block could be made.
    bool checkDataBlock(int64_t time);
    // min(capacity, 1048528 div (timeOffsetSize + data size)), at least 1.
    uint32_t computeEventCapacity(uint32_t capacity, unsigned timeOffsetSize) const;

    // Asserts the invariants of the file comment (debug builds only).
    void checkInvariants() const;

    uint32_t getNextCapacity() const { return nextCapacity; }
    uint16_t getTimeOffsetSize() const { return timeOffsetSize; }
    uint64_t getCurrentBlock() const { return currentBlock; }

  private:
    // Makes `block` (non-null) current and takes over its fields.
    void adopt(FileDbPointer<DbBlockHeader> block);
    bool createDataBlock(uint32_t capacity, uint16_t offsetSize);
    // Whether the current data block takes an event at `time` as it is.
    bool fits(int64_t time) const {
        if (data == nullptr || count >= capacity) return false;
        if (count == 0) return true;
        return time >= blockTime && uint64_t(time) - uint64_t(blockTime) <= largestOffset;
    }

    FileDbFileMapping* mapping;
    uint32_t dataSize;
    uint32_t nextCapacity;
    uint16_t timeOffsetSize;
    uint64_t trackRecord;
    uint64_t currentBlock;
    FileDbDatabaseReadingFlags readingFlags;  // always clear: the writer's own order

    // The current block, pinned; `data` is it when it is a data block.
    FileDbPointer<DbBlockHeader> current;
    DbDataBlockHeader* data;
    // The data block's fields as last written (only this iterator writes).
    uint64_t count;
    uint64_t capacity;
    int64_t blockTime;
    uint64_t largestOffset;
};

// The rhythm of a run, shared by the two recognizers: event 2j at t0 + j T,
// event 2j + 1 at t0 + j T + dt1 (file comment). What the values must do is
// the subclass's.
class DbRunRecognizer : public DbEventConsumer {
  public:
    // Deletes the target; a subclass's destructor flushes first (a pending run
    // needs the subclass's values).
    ~DbRunRecognizer() override;

    void append(int64_t time, const void* value) override;
    // Hands the pending run, if any, to the target and starts afresh.
    void flush() override;

    DbCycleEventConsumer* getTarget() const { return target; }

  protected:
    // Takes ownership of `target`.
    DbRunRecognizer(uint32_t dataSize, DbCycleEventConsumer* target);

    // The value of the run's first and second event.
    virtual void takeFirstValue(const void* value) = 0;
    virtual void takeSecondValue(const void* value) = 0;
    // Whether the value of event `index` (2 or more) continues the run; the
    // third event may fix what later ones are compared with.
    virtual bool continuesRun(const void* value, uint64_t index) = 0;
    // Passes a run of `repetitions` pairs, and its last event when `odd`, to
    // the target.
    virtual void emitRun(uint64_t repetitions, bool odd) = 0;

    uint32_t dataSize;
    DbCycleEventConsumer* target;
    uint64_t n;  // events in the pending run
    int64_t t0;
    int64_t dt1;
    int64_t period;  // T
};

// Recognizes runs of values of 1 to 8 bytes, read as 64-bit numbers: event 2j
// carries v0 + j V, event 2j + 1 v0 + j V + dv1.
class DbSimpleCounterRecognizer : public DbRunRecognizer {
  public:
    DbSimpleCounterRecognizer(uint32_t dataSize, DbCycleEventConsumer* target)
        : DbRunRecognizer(dataSize, target), v0(0), dv1(0), valuePeriod(0) {}
    ~DbSimpleCounterRecognizer() override { flush(); }

  private:
    void takeFirstValue(const void* value) override;
    void takeSecondValue(const void* value) override;
    bool continuesRun(const void* value, uint64_t index) override;
    void emitRun(uint64_t repetitions, bool odd) override;

    uint64_t v0;
    uint64_t dv1;
    uint64_t valuePeriod;  // V
};

// Recognizes two values A and B alternating at a fixed rhythm, of any size.
class DbSimpleCycleRecognizer : public DbRunRecognizer {
  public:
    DbSimpleCycleRecognizer(uint32_t dataSize, DbCycleEventConsumer* target)
        : DbRunRecognizer(dataSize, target), a(dataSize), b(dataSize) {}
    ~DbSimpleCycleRecognizer() override { flush(); }

  private:
    void takeFirstValue(const void* value) override;
    void takeSecondValue(const void* value) override;
    bool continuesRun(const void* value, uint64_t index) override;
    void emitRun(uint64_t repetitions, bool odd) override;

    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
};

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBOUTITERATOR_H
