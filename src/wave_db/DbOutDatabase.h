// The direct writer of a wave database file (layout in wave_db/DbLayout.h):
// creates or reopens the file, creates a track record and an event consumer
// (a run recognizer over an output iterator, wave_db/DbOutIterator.h) for
// every traced value, stamps every value event with a time by the file's
// mode, keeps the time-conversion tracks (wave_db/DbTimeUtils.h) up to date,
// and stores strings, bit sets and logic vectors for the traces.
//
// MODES. The time an event carries in the file: with neither flag the
// simulation time; with deltaMode only the delta count; with counterMode
// (either setting of deltaMode) the event counter, which rises by 1 for every
// event, so every value event has a time of its own (counter value 0 belongs
// to the time tracks alone). Time tracks by mode: deltaMode only "<DT>" and
// "<TD>"; counterMode only "<CT>" and "<TC>"; both "<CD>", "<DC>", "<CT>"
// and "<TC>"; neither none. They are ordinary tracks of 8-byte values (in
// memory order) that pass through the counter recognizer, so regular time
// steps become counter blocks; entries are written only when the time (or
// delta) changes.
//
// STATES. Constructed (fresh or reopened) -> tracks initialised and events
// added in any interleaving -> flushed any number of times -> destroyed. The
// flush saves lastTime, lastDelta and eventCounter in the header and ends
// the recognizers' pending runs (a run across a flush is stored as two). A
// reopened file continues its time stamping from the saved state and each
// reopened track appends after its last block; the largest delta step and
// pending runs are not saved.
//
// INVARIANTS (checkInvariants):
//  1. Every consumer of the map exists; the time-track consumers are those of
//     the mode (none may be missing in a fresh file; a reopened file may lack
//     some) and each is the map's consumer of its descriptor.
//  2. In counter mode the event counter of a fresh file is 0 only before the
//     first event.
//  3. In delta mode (alone) the last delta of a fresh file is set once the
//     last time is.
//  4. The largest delta step is at least 1.
//
// ERRORS. Only construction reports one: a file that cannot be opened, or an
// existing file that is not a wave database of this machine's byte order
// (magic, version and file-database magic checked before anything is written)
// or that records times in another mode, is refused with an Exception naming
// the file. Afterwards nothing is reported: events for a null consumer or an
// undeclared descriptor are dropped, a track whose values exceed 1048520
// bytes is refused (null consumer, no record), and events for which the file
// has no room are lost.
//
// One thread at a time. The caller's three counters are read at each call
// and must outlive the writer.
#ifndef WAVE_DB_DBOUTDATABASE_H
#define WAVE_DB_DBOUTDATABASE_H

#include <cstdint>
#include <vector>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "utl/BitSet.h"
#include "utl/HashMap.h"
#include "utl/String.h"
#include "wave_db/DbDatabaseMapping.h"
#include "wave_db/DbEventConsumer.h"

namespace _jyx_telva_v2 {
namespace wave_db {

class DbOutDatabase {
  public:
    // The largest value a track can hold: a data block of one event with an
    // 8-byte time offset fills 1 MiB.
    static constexpr uint32_t kLargestDataSize = 1048520;
    static constexpr uint64_t kNone = ~uint64_t(0);

    // Opens `path` through the writable file table: a new or empty file is
    // set up (8 reserved bytes, the header with the four flags), an existing
    // wave database is reopened for appending (after the checks of the file
    // comment). Then flushes and creates or finds the time tracks of the
    // mode. Throws an Exception naming the file when the file is refused.
    DbOutDatabase(const _jyx_telva_utl::String& path, const uint64_t& currentTime,
                  const uint64_t& deltaCount, const uint64_t& currentDelta, bool deltaMode,
                  bool counterMode, bool optionFlag3 = false, bool optionFlag4 = false);
    // Flushes, deletes every consumer (ending pending runs) and gives the
    // mapping back to the file table.
    ~DbOutDatabase();
    DbOutDatabase(const DbOutDatabase&) = delete;
    DbOutDatabase& operator=(const DbOutDatabase&) = delete;

    // The consumer of the track with `specification`'s descriptor: the one
    // this writer already has (the data size is then ignored), else a new
    // track record and its consumer (the file is not searched). Null for a
    // data size above kLargestDataSize or when the file has no room. Owned by
    // the writer.
    DbEventConsumer* initializeDatabaseTrack(const DbTrackSpecification& specification,
                                             uint32_t dataSize);
    // The consumer of `descriptor`: this writer's, else one for the file's
    // last record of that descriptor that holds blocks; null when there is
    // none.
    DbEventConsumer* accessDatabaseTrack(const _jyx_telva_utl::String& descriptor);
    // The last record of `descriptor` whose firstBlock is not 0, in creation
    // order; null when there is none.
    impl::FileDbPointer<impl::DbHandle> lookupExistingTrack(
        const _jyx_telva_utl::String& descriptor);
    // Makes and keeps under `descriptor` the consumer of the record at
    // `record`: a null consumer for data size 0, a counter recognizer for 1 to
    // 8 bytes, a cycle recognizer above. Null for a data size above
    // kLargestDataSize.
    DbEventConsumer* createEventConsumer(uint64_t record, const _jyx_telva_utl::String& descriptor);
    // A time track: initializeDatabaseTrack with 8-byte values for a fresh
    // file, accessDatabaseTrack for a reopened one.
    DbEventConsumer* initializeTimeTrack(const _jyx_telva_utl::String& descriptor,
                                         const _jyx_telva_utl::String& visibleName,
                                         const _jyx_telva_utl::String& typeVisibleName, bool fresh);

    // Stamps a value event (value in memory order, null: unknown) with the
    // mode's time, updates the time tracks and passes it to `consumer`.
    // Nothing for a null consumer.
    void addEvent(DbEventConsumer* consumer, const void* value);
    // The same for the track of `descriptor` declared in this writer; events
    // for another descriptor are dropped.
    void addEvent(const _jyx_telva_utl::String& descriptor, const void* value);
    // Passes (time, value) to `consumer` unchanged; no time track, no
    // counter. Nothing for a null consumer.
    void addEventAt(DbEventConsumer* consumer, int64_t time, const void* value);
    // Records a time step in the time tracks without a value event.
    void addInternalTracksEvent(uint64_t time);

    // The re-read pass (delta mode only): follows the time steps as
    // addInternalTracksEvent would, in its own state, and appends nothing.
    void initializeReread();
    void addDummyInternalTracksEventForReread(uint64_t time);

    // Stores the value in the file and returns its 64-bit reference (the
    // value a trace of it records as an 8-byte event).
    uint64_t writeString(const _jyx_telva_utl::String& text);
    uint64_t writeBitSet(const _jyx_telva_utl::BitSet& set);
    uint64_t writeScLogicSet(const _jyx_telva_utl::ScLogicSet& set);

    // Links between descriptors, kept by the mapping (in memory only).
    void createLink(const _jyx_telva_utl::String& link, const _jyx_telva_utl::String& target);
    void createAdditionalLink(const _jyx_telva_utl::String& descriptor,
                              const _jyx_telva_utl::String& target, unsigned index);
    std::vector<_jyx_telva_utl::String> getDescriptorsByActual(
        const _jyx_telva_utl::String& descriptor);

    // Saves the state in the header, flushes every consumer, writes the
    // mapped pages back. Throws an Exception naming the file when a page
    // could not be written back (the file then lacks what was recorded).
    void flush();
    // The end of the file's permanent space (0 for an empty file).
    uint64_t getDatabaseSize() const;

    // Asserts the invariants of the file comment, and those of every output
    // iterator (debug builds only).
    void checkInvariants() const;

    // State, for inspection.
    impl::DbDatabaseMapping* getMapping() const { return mapping; }
    const _jyx_telva_utl::String& getPath() const { return path; }
    bool isFresh() const { return fresh; }
    uint64_t getEventCounter() const { return eventCounter; }
    uint64_t getLastTime() const { return lastTime; }
    uint64_t getLastDelta() const { return lastDelta; }
    uint64_t getLargestDeltaStep() const { return largestDeltaStep; }
    uint64_t getRereadLastTime() const { return rereadLastTime; }
    uint64_t getRereadLastDelta() const { return rereadLastDelta; }
    uint64_t getRereadLargestDeltaStep() const { return rereadLargestDeltaStep; }

  private:
    // flush without the check of the write-back (the destructor's).
    void flushPages();

    enum TimeTrack { kTD, kDT, kTC, kCT, kDC, kCD, kTimeTrackCount };

    void setUpFile(bool deltaMode, bool counterMode, bool optionFlag3, bool optionFlag4);
    void reopenFile(bool deltaMode, bool counterMode);
    void createTimeTracks();
    // Appends (key, value as an 8-byte number) to a time track that exists.
    void appendTime(TimeTrack track, uint64_t key, uint64_t value);
    // The first entries of the time tracks (delta mode alone, counter mode).
    void startDeltaMode();
    void startCounterMode();

    _jyx_telva_utl::String path;
    impl::DbDatabaseMapping* mapping;
    _jyx_telva_utl::StringHashMap<DbEventConsumer*> consumers;
    const uint64_t* currentTime;
    const uint64_t* deltaCount;
    const uint64_t* currentDelta;
    uint64_t largestDeltaStep;
    uint64_t eventCounter;
    uint64_t lastTime;
    uint64_t lastDelta;
    uint64_t rereadLastTime;
    uint64_t rereadLastDelta;
    uint64_t rereadLargestDeltaStep;
    DbEventConsumer* timeTracks[kTimeTrackCount];
    bool deltaMode;
    bool counterMode;  // (option flags 3 and 4 are kept in the header only)
    bool fresh;
    FileDbDatabaseReadingFlags readingFlags;  // always clear
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBOUTDATABASE_H
