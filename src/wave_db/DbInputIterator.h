// The reader of one track of a wave database (layout in wave_db/DbLayout.h):
// walks its events forwards and backwards, positions itself by time and hands
// each event to a DbEventConsumer as (time, value in database format or null
// for unknown). It decodes all three block kinds and reads files of either
// byte order.
//
// POSITION. A block and an index in it; the iterator is "at an event" when
// the block exists and the index is below its event count. The current block
// is held as a checked view (wave_db/DbBlocks.h): the iterator never reads a
// block that failed the checks, and a track reads as ending at the first such
// block (or at a link that points the wrong way).
//
// VALIDITY. An iterator may share a ValidityHook with its owner. Once the
// owner invalidates the hook, every operation that checks validity (goToFirst,
// goToLast, goToTime, canGet, getEvent, and goNext and goPrev with a
// consumer) does nothing and answers false; goNext, goPrev and the block
// moves without a consumer do not look at it. The hook lives until its owner
// invalidated it and no iterator holds it any more.
//
// Positioning never allocates. One thread at a time.
#ifndef WAVE_DB_DBINPUTITERATOR_H
#define WAVE_DB_DBINPUTITERATOR_H

#include <cstdint>
#include <vector>

#include "utl/BitSet.h"
#include "utl/String.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbDatabaseMapping.h"
#include "wave_db/DbEventConsumer.h"
#include "wave_db/DbTrack.h"

namespace _jyx_telva_v2 {
namespace wave_db {

class DbInputIterator {
  public:
    // Shared between an owner and its iterators (see the file comment).
    class ValidityHook {
      public:
        ValidityHook() : valid(true), referenceCount(0) {}
        ValidityHook(const ValidityHook&) = delete;
        ValidityHook& operator=(const ValidityHook&) = delete;

        // The owner lets go: the data the iterators read is no longer usable.
        // Deletes the hook at once when no iterator holds it.
        void invalidate();
        // An iterator takes or gives back its reference; the last one given
        // back after the owner invalidated the hook deletes it.
        void addRef() { ++referenceCount; }
        void removeRef();
        bool isValid() const { return valid; }
        int getReferenceCount() const { return referenceCount; }

      private:
        ~ValidityHook() {}
        bool valid;
        int referenceCount;
    };

    // Decides what happens to a released iterator; the base does nothing.
    class ReleaseMethod {
      public:
        virtual void release(DbInputIterator* iterator);
        virtual ~ReleaseMethod() {}
        // Deletes `iterator` completely (hook reference, release method, the
        // iterator); null is ignored.
        static void destroy(DbInputIterator* iterator);
    };

    // An iterator over `track` of the file of `database` (which must outlive
    // it), at the track's first event. Takes ownership of `releaseMethod`
    // (may be null) and one reference to `hook` (may be null).
    DbInputIterator(impl::DbDatabaseMapping* database, const DbTrack& track,
                    ReleaseMethod* releaseMethod = nullptr, ValidityHook* hook = nullptr);
    // Gives the hook reference back and deletes the release method.
    ~DbInputIterator();
    DbInputIterator(const DbInputIterator&) = delete;
    DbInputIterator& operator=(const DbInputIterator&) = delete;

    // With a release method: its release(this) decides; without one the
    // iterator is destroyed.
    void release();
    // Takes the other's database, track, reading flag, block and index; keeps
    // its own release method and hook.
    void copyBrainFrom(const DbInputIterator& other);
    // The hook's flag, or true without a hook.
    bool isValid() const { return validityHook == nullptr || validityHook->isValid(); }

    // When valid: the first event of the track.
    void goToFirst();
    // The first block; the index stays.
    void goToFirstBlock();
    // Follows the chain to the last block; the index stays.
    void goToLastBlock();
    // The previous or next block when there is one; the index stays.
    void goToPrevBlock();
    void goToNextBlock();
    // When valid: the last event of the last block.
    void goToLast();
    // When valid and the current block holds an event: the first event at
    // `time`, else the last event before it, else the track's first event.
    // Walks the blocks from the current one, so nearby lookups are cheap; a
    // lookup that would walk past more than a few blocks jumps by the
    // track's block index (DbDatabaseMapping::getBlockIndex), which the first
    // such lookup makes and every later one uses.
    void goToTime(int64_t time);
    // When valid and the current block holds an event: the last event at
    // `time`, else the last event before it, else the track's first event.
    void goToLastAtOrBefore(int64_t time);

    // Steps to the next (previous) event, across blocks; false, with the
    // position unchanged, at the end (start) of the track.
    bool goNext();
    bool goPrev();
    // False when invalid; otherwise steps and, when the step succeeded and
    // the iterator is still valid, hands the new event to `consumer`.
    bool goNext(DbEventConsumer& consumer);
    bool goPrev(DbEventConsumer& consumer);

    // Valid and at an event.
    bool canGet() const;
    // When valid and at an event, hands it to `consumer`; nothing otherwise.
    void getEvent(DbEventConsumer& consumer) const;
    // The events from `from`'s position (included) to `to`'s (excluded); 0
    // when either is invalid or not at an event, or `to` lies before `from`.
    static uint64_t getEventCountInRange(const DbInputIterator& from, const DbInputIterator& to);

    // The value stored in the file at a reference (an event value of a track
    // of strings or sets turned back into memory order).
    _jyx_telva_utl::String getString(int64_t reference);
    _jyx_telva_utl::BitSet getBitSet(int64_t reference);
    _jyx_telva_utl::ScLogicSet getScLogicSet(int64_t reference);

    const DbTrack& getTrack() const { return track; }
    impl::DbDatabaseMapping* getDatabase() const { return database; }
    uint64_t getCurrentBlock() const { return currentBlock; }
    uint64_t getCurrentIndex() const { return currentIndex; }
    // The loaded current block (empty when there is none).
    const impl::DbBlockView& getBlock() const { return block; }

  private:
    // Loads the block at `address` into `view`: false when it is missing or
    // fails the checks.
    bool load(impl::DbBlockView& view, uint64_t address) const;
    // Makes `address` the current block (0 or a failing block: none).
    void setCurrentBlock(uint64_t address);
    // Moves to the block at `address` when it loads; false (staying) for 0
    // or a failing block.
    bool moveTo(uint64_t address);
    // Walks from the current block towards `time` (forwards while the next
    // block starts at or before it; when that moved nothing, backwards while
    // the current block starts after it). False when it stopped after
    // `limit` moves without arriving.
    bool walkBlocks(int64_t time, uint64_t limit);
    // Moves to the last block of `index` that starts at or before `time`
    // (the first block when none does); false when it stays.
    bool jumpByIndex(int64_t time, const impl::DbBlockIndex& index);
    bool isAtEvent() const { return block.isLoaded() && currentIndex < block.getEventCount(); }

    impl::DbDatabaseMapping* database;
    DbTrack track;
    FileDbDatabaseReadingFlags readingFlags;
    uint64_t currentBlock;
    uint64_t currentIndex;
    ReleaseMethod* releaseMethod;
    ValidityHook* validityHook;
    impl::DbBlockView block;
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBINPUTITERATOR_H
