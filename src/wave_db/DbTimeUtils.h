// The time axes of a wave database and the conversions between them.
//
// A wave database relates simulation time, the running count of delta cycles
// ("deltas") and the event counter through up to six internal tracks of
// 8-byte values, which the writer keeps (wave_db/DbOutDatabase.h): an event at
// key k carries the other axis's value from k on.
//
//   descriptor  visible name         type name        maps
//   "<DT>"      "__deltaToTime__"    "deltaToTime"    deltas to time
//   "<TD>"      "__timeToDelta__"    "timeToDelta"    time to deltas
//   "<CD>"      "__counterToDelta__" "counterToDelta" counter to deltas
//   "<DC>"      "__deltaToCounter__" "deltaToCounter" deltas to counter
//   "<CT>"      "__counterToTime__"  "counterToTime"  counter to time
//   "<TC>"      "__timeToCounter__"  "timeToCounter"  time to counter
//
// Keys and results are signed 64-bit; -1 means that no conversion exists.
// A conversion is the value of the track's last event at or before the key
// (a track's initial event at time -10 therefore answers -1).
//
// CACHES. Three conversions (deltas to time, counter to time, counter to
// deltas) can be answered from process-wide caches, each bounded at 100000
// entries by dropping it whole. The caches hold the results of one database
// at a time, named by a cache id: a call with another id empties all three.
// The caches and the descriptor set are shared without locks: one thread at a
// time.
#ifndef WAVE_DB_DBTIMEUTILS_H
#define WAVE_DB_DBTIMEUTILS_H

#include <cstdint>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "utl/HashMap.h"
#include "utl/String.h"
#include "wave_db/DbEventConsumer.h"

namespace _jyx_telva_v2 {
namespace wave_db {

class DbInputIterator;

class DbTimeUtils {
  public:
    static const char* const deltaToTimeTrackDescriptor;     // "<DT>"
    static const char* const timeToDeltaTrackDescriptor;     // "<TD>"
    static const char* const counterToDeltaTrackDescriptor;  // "<CD>"
    static const char* const deltaToCounterTrackDescriptor;  // "<DC>"
    static const char* const counterToTimeTrackDescriptor;   // "<CT>"
    static const char* const timeToCounterTrackDescriptor;   // "<TC>"

    // The cached conversions.
    enum TimeConversionKind {
        deltasToTime = 1,
        counterToTime = 2,
        counterToDeltas = 3,
    };
    static constexpr size_t kCacheLimit = 100000;
    typedef _jyx_telva_utl::HashMap<int64_t, int64_t> TimesCache;

    // Receives one event of a conversion track: its key and its value turned
    // back into memory order. No event received stands for no event.
    class TimeConverter : public DbEventConsumer {
      public:
        TimeConverter() : value(0), eventTime(0), received(false), known(false) {}
        void append(int64_t time, const void* data) override;

        int64_t value;
        int64_t eventTime;
        bool received;
        bool known;  // the value was not unknown
    };

    // Whether `text` is one of the six descriptors (exact comparison); false
    // for null.
    static bool isTimeTrackDescriptor(const _jyx_telva_utl::String& text);

    // The value of the iterator's track at `key`: -1 for a negative key; the
    // key itself without an iterator; -1 when the track has no event at or
    // before the key (or the event is not a known 8-byte value).
    static int64_t convertTime(DbInputIterator* iterator, int64_t key);
    // The same; the name says which track the caller passes.
    static int64_t convertDeltasToTime(DbInputIterator* iterator, int64_t key);
    static int64_t convertTimeToDeltas(DbInputIterator* iterator, int64_t key);
    static int64_t convertTimeToCounter(DbInputIterator* iterator, int64_t key);
    static int64_t convertCounterToTime(DbInputIterator* iterator, int64_t key);
    static int64_t convertDeltasToCounter(DbInputIterator* iterator, int64_t key);
    static int64_t convertCounterToDeltas(DbInputIterator* iterator, int64_t key);
    // Two lookups in a row: the key on the first track, its result on the
    // second. The key itself when either iterator is missing.
    static int64_t convertDeltasToTime(DbInputIterator* first, DbInputIterator* second,
                                       int64_t key);
    static int64_t convertTimeToDeltas(DbInputIterator* first, DbInputIterator* second,
                                       int64_t key);

    // The deltas elapsed within the current time step at delta `key`: the key
    // minus the key of the "<DT>" event at or before it; -1 when there is
    // none.
    static int64_t convertDeltasToCurrentTimeDeltas(DbInputIterator* iterator, int64_t key);
    // The same through three tracks: the time t of the key on the first, the
    // key e of the second's event at or before t, the deltas d0 of e on the
    // third; key - d0.
    static int64_t convertDeltasToCurrentTimeDeltas(DbInputIterator* first, DbInputIterator* second,
                                                    DbInputIterator* third, int64_t key);
    // For a counter value: the time t of the key on the second track minus the
    // value w of the second's event at the key of the first's event.
    static int64_t convertCounterToCurrentTimeDeltas(DbInputIterator* first,
                                                     DbInputIterator* second, int64_t key);

    // convertTime through the cache of `kind` (1 to 3; other kinds are not
    // cached). Another `cacheId` than the caches hold empties all three
    // first. Failed lookups are not stored; a full cache is emptied whole
    // before a new entry.
    static int64_t convertTimeFast(DbInputIterator* iterator, int64_t key, int kind,
                                   int64_t cacheId);
    // The cache of `kind` after the cache-id rule; null for another kind.
    static TimesCache* getTimesCache(int kind, int64_t cacheId);
    // Empties the three caches; the cache id becomes 0.
    static void clearTimesCache();

    static TimesCache deltaToTimeCache;
    static TimesCache counterToTimeCache;
    static TimesCache counterToDeltaCache;
    static int64_t timesCacheID;

  private:
    static void useCacheId(int64_t cacheId);
};

namespace impl {

// The specification of a time-conversion track: csc value kind 7, TLM kind
// 4, never traced with a parent, the visible name also the simple one.
class DbTimeTrackSpecification : public DbTrackSpecification {
  public:
    DbTimeTrackSpecification(const _jyx_telva_utl::String& descriptor,
                             const _jyx_telva_utl::String& visibleName,
                             const _jyx_telva_utl::String& typeVisibleName)
        : descriptor(descriptor), visibleName(visibleName), typeVisibleName(typeVisibleName) {}

    _jyx_telva_utl::String getDescriptorString() const override { return descriptor; }
    _jyx_telva_utl::String getVisibleName() const override { return visibleName; }
    _jyx_telva_utl::String getSimpleVisibleName() const override { return visibleName; }
    _jyx_telva_utl::String getTypeVisibleName() const override { return typeVisibleName; }
    uint32_t getCscValueKind() const override { return 7; }
    uint32_t getTlmKind() const override { return 4; }
    bool mustBeTracedWithParent() const override { return false; }
    _jyx_telva_utl::String getVisibleNameDescriptorString() const override {
        return visibleNameDescriptor;
    }

  private:
    _jyx_telva_utl::String descriptor;
    _jyx_telva_utl::String visibleName;
    _jyx_telva_utl::String typeVisibleName;
    _jyx_telva_utl::String visibleNameDescriptor;  // null for the time tracks
};

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBTIMEUTILS_H
