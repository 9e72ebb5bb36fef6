// Conversions between the time axes of a wave database
// (wave_db/DbTimeUtils.h).
#include "wave_db/DbTimeUtils.h"

#include "wave_db/DbBlocks.h"
#include "wave_db/DbInputIterator.h"

namespace _jyx_telva_v2 {
namespace wave_db {

// The writer records its time tracks under these same texts, so a changed text would no longer
// match the tracks of existing files.
const char* const DbTimeUtils::deltaToTimeTrackDescriptor = "<DT>";
const char* const DbTimeUtils::timeToDeltaTrackDescriptor = "<TD>";
const char* const DbTimeUtils::counterToDeltaTrackDescriptor = "<CD>";
const char* const DbTimeUtils::deltaToCounterTrackDescriptor = "<DC>";
const char* const DbTimeUtils::counterToTimeTrackDescriptor = "<CT>";
const char* const DbTimeUtils::timeToCounterTrackDescriptor = "<TC>";

// The three caches are shared by all callers and hold results for one cache id at a time, the one
// in timesCacheID.
DbTimeUtils::TimesCache DbTimeUtils::deltaToTimeCache;
DbTimeUtils::TimesCache DbTimeUtils::counterToTimeCache;
DbTimeUtils::TimesCache DbTimeUtils::counterToDeltaCache;
int64_t DbTimeUtils::timesCacheID = 0;

void DbTimeUtils::TimeConverter::append(int64_t time, const void* data) {
    // Kept apart from `known` so that a caller can tell an event with an unknown value from no
    // event at all.
    received = true;
    eventTime = time;
    known = data != nullptr;
    value = 0;
    if (data == nullptr) return;
    uint64_t v;
    // Turns the value from memory order into a number. It reads 8 bytes whatever the track holds,
    // which is why lookUp first refuses other data sizes.
    impl::DbUtils::copyReversed(reinterpret_cast<unsigned char*>(&v), data, 8);
    value = int64_t(v);
}

bool DbTimeUtils::isTimeTrackDescriptor(const _jyx_telva_utl::String& text) {
    static const _jyx_telva_utl::StringHashSet descriptors = [] {
        _jyx_telva_utl::StringHashSet set;
        for (const char* d : {deltaToTimeTrackDescriptor, timeToDeltaTrackDescriptor,
                              counterToDeltaTrackDescriptor, deltaToCounterTrackDescriptor,
                              counterToTimeTrackDescriptor, timeToCounterTrackDescriptor})
            set.insert(_jyx_telva_utl::String(d));
        return set;
    }();
    return !text.isNull() && descriptors.count(text) != 0;
}

namespace {

// Positions `iterator` at its track's last event at or before `key` and takes
// that event into `converter`; false when there is none (or the track does
// not hold 8-byte values).
bool lookUp(DbInputIterator* iterator, int64_t key, DbTimeUtils::TimeConverter& converter) {
    if (iterator->getTrack().dataSize != 8) return false;
    iterator->goToLastAtOrBefore(key);
    iterator->getEvent(converter);
    // The event is checked again because the iterator may deliver one outside the range, such as
    // the initial event at time -10 that opens a new track.
    return converter.received && converter.eventTime >= 0 && converter.eventTime <= key;
}

}  // namespace

// Reads the track as a step function, since entries are written only on a change: with entries 0 →
// 0 and 5 → 100, key 7 gives 100. A null iterator means no conversion and returns the key; -1
// stands for every failure.
int64_t DbTimeUtils::convertTime(DbInputIterator* iterator, int64_t key) {
    if (key < 0) return -1;
    if (iterator == nullptr) return key;
    TimeConverter converter;
    if (!lookUp(iterator, key, converter) || !converter.known) return -1;
    return converter.value;
}

// This and the next five functions do the same lookup; the direction of the conversion depends
// only on the track the iterator was opened on.
int64_t DbTimeUtils::convertDeltasToTime(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}
int64_t DbTimeUtils::convertTimeToDeltas(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}
int64_t DbTimeUtils::convertTimeToCounter(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}
int64_t DbTimeUtils::convertCounterToTime(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}
int64_t DbTimeUtils::convertDeltasToCounter(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}
int64_t DbTimeUtils::convertCounterToDeltas(DbInputIterator* iterator, int64_t key) {
    return convertTime(iterator, key);
}

namespace {
int64_t convertTwice(DbInputIterator* first, DbInputIterator* second, int64_t key) {
    if (key < 0) return -1;
    // If either iterator is missing the key comes back unchanged, without the half conversion the
    // other one could do.
    if (first == nullptr || second == nullptr) return key;
    int64_t middle = DbTimeUtils::convertTime(first, key);
    if (middle < 0) return -1;
    return DbTimeUtils::convertTime(second, middle);
}
}  // namespace

int64_t DbTimeUtils::convertDeltasToTime(DbInputIterator* first, DbInputIterator* second,
                                         int64_t key) {
    return convertTwice(first, second, key);
}

int64_t DbTimeUtils::convertTimeToDeltas(DbInputIterator* first, DbInputIterator* second,
                                         int64_t key) {
    return convertTwice(first, second, key);
}

int64_t DbTimeUtils::convertDeltasToCurrentTimeDeltas(DbInputIterator* iterator, int64_t key) {
    if (key < 0) return -1;
    if (iterator == nullptr) return key;
    TimeConverter converter;
    if (!lookUp(iterator, key, converter)) return -1;
    // The entry's own position, not its value, is the delta at which the current time began, so an
    // unknown value does no harm. With entries at deltas 0 and 5, key 7 gives 2.
    return key - converter.eventTime;
}

int64_t DbTimeUtils::convertDeltasToCurrentTimeDeltas(DbInputIterator* first,
                                                      DbInputIterator* second,
                                                      DbInputIterator* third, int64_t key) {
    if (key < 0) return -1;
    if (first == nullptr || second == nullptr || third == nullptr) return key;
    // Goes to the time axis and back: the key's time, then the time of the last step at or before
    // it, then the position where that step began. If key 12 has time 100 and the step at 100
    // began at 9, the result is 3.
    int64_t time = convertTime(first, key);
    if (time < 0) return -1;
    TimeConverter step;
    if (!lookUp(second, time, step)) return -1;
    int64_t start = convertTime(third, step.eventTime);
    if (start < 0 || start > key) return -1;
    return key - start;
}

int64_t DbTimeUtils::convertCounterToCurrentTimeDeltas(DbInputIterator* first,
                                                       DbInputIterator* second, int64_t key) {
    if (key < 0) return -1;
    if (first == nullptr || second == nullptr) return key;
    TimeConverter counter;
    // The position of this entry is the counter value at which the current step began. The second
    // track is then read there and at the key: for a step begun at counter 20, with values 7 at 20
    // and 9 at key 26, the result is 2.
    if (!lookUp(first, key, counter)) return -1;
    TimeConverter step;
    // Times are never negative; a damaged track's may be (and the difference
    // would not fit).
    if (!lookUp(second, counter.eventTime, step) || !step.known || step.value < 0) return -1;
    int64_t time = convertTime(second, key);
    if (time < 0) return -1;
    return time - step.value;
}

void DbTimeUtils::useCacheId(int64_t cacheId) {
    // A new id empties all three caches, so calls that alternate between two ids gain nothing from
    // them.
    if (cacheId == timesCacheID) return;
    deltaToTimeCache.clear();
    counterToTimeCache.clear();
    counterToDeltaCache.clear();
    timesCacheID = cacheId;
}

DbTimeUtils::TimesCache* DbTimeUtils::getTimesCache(int kind, int64_t cacheId) {
    useCacheId(cacheId);
    switch (kind) {
        case deltasToTime:
            return &deltaToTimeCache;
        case counterToTime:
            return &counterToTimeCache;
        case counterToDeltas:
            return &counterToDeltaCache;
        default:
            return nullptr;
    }
}

void DbTimeUtils::clearTimesCache() {
    deltaToTimeCache.clear();
    counterToTimeCache.clear();
    counterToDeltaCache.clear();
    timesCacheID = 0;
}

int64_t DbTimeUtils::convertTimeFast(DbInputIterator* iterator, int64_t key, int kind,
                                     int64_t cacheId) {
    if (key < 0) return -1;
    if (iterator == nullptr) return key;
    // Results are found by kind and key alone, not by iterator, so iterators over different tracks
    // of one kind must come with different cache ids.
    TimesCache* cache = getTimesCache(kind, cacheId);
    if (cache == nullptr) return convertTime(iterator, key);
    auto it = cache->find(key);
    if (it != cache->end() && it->second != -1) return it->second;
    int64_t result = convertTime(iterator, key);
    // Failures are not stored, so a later call with the same key searches the track again.
    if (result == -1) return result;
    // A full cache is emptied as a whole before the new result goes in, which keeps its size at
    // kCacheLimit or below.
    if (cache->size() >= kCacheLimit) cache->clear();
    (*cache)[key] = result;
    return result;
}

}  // namespace wave_db
}  // namespace _jyx_telva_v2
