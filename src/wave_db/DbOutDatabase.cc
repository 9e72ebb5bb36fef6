// The wave database writer (wave_db/DbOutDatabase.h).
#include "wave_db/DbOutDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "utl/Exception.h"
#include "wave_db/DbOutIterator.h"
#include "wave_db/DbTimeUtils.h"
#include "wave_db/FileTable.h"

namespace _jyx_telva_v2 {
namespace wave_db {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using impl::DbDatabaseHeader;
using impl::DbHandle;
using impl::DbHandleChunk;
using impl::FileDbPointer;

namespace {

// File offsets of what a reopening checks (the header lies at address 8).
constexpr uint64_t kFileDbMagicPosition = 8 + _jyx_telva_utl::filedb::FileDbHeader::kMagicOffset;
constexpr uint64_t kMagicTextPosition = 8 + DbDatabaseHeader::kMagicTextOffset;
constexpr uint64_t kVersionPosition = 8 + DbDatabaseHeader::kVersionTextOffset;
constexpr uint64_t kModePosition = 8 + DbDatabaseHeader::kDeltaModeOffset;
// A file must hold at least this many bytes before its header can be judged. It is also the size
// of the buffer that checkExistingFile fills.
constexpr uint64_t kHeaderEnd = 8 + DbDatabaseHeader::kSize;

// What is wrong with a header for appending in the given mode, and its file
// position; null when nothing is.
const char* checkHeader(const DbDatabaseHeader* header, bool deltaMode, bool counterMode,
                        uint64_t& position) {
    // The magic is loaded as it stands in the file, so the swapped comparison below can tell a
    // file of the other byte order from one of another kind.
    uint64_t magic =
        impl::load64(header->bytes, _jyx_telva_utl::filedb::FileDbHeader::kMagicOffset, false);
    // The position is set ahead of each test, so on a refusal it names the field that failed.
    // After a null result it has no use to the caller.
    position = kFileDbMagicPosition;
    // This test must precede the plain one: a swapped magic also differs from the expected value
    // and would otherwise get the general message.
    if (__builtin_bswap64(magic) == _jyx_telva_utl::filedb::FileDbHeader::kMagic &&
        magic != _jyx_telva_utl::filedb::FileDbHeader::kMagic)
        return "written in the reverse byte order";
    if (magic != _jyx_telva_utl::filedb::FileDbHeader::kMagic)
        return "not a wave database (no file-database magic)";
    position = kMagicTextPosition;
    if (!header->hasMagicText()) return "not a wave database (no wave-database magic text)";
    position = kVersionPosition;
    if (!header->hasVersionText()) return "not a wave database of version 2.3.0";
    position = kModePosition;
    // Both flags must match, because they decide whether events are keyed by time, delta count or
    // event counter. Appending in another mode would mix two kinds of key in one track.
    if (header->getDeltaMode() != deltaMode || header->getCounterMode() != counterMode)
        return "its event times are kept in another mode";
    return nullptr;
}

[[noreturn]] void refuse(const String& path, const char* why, uint64_t position) {
    Exception::throwExceptionFormat("Cannot append to \"%s\": %s (byte offset %llu)", path.c_str(),
                                    why, (unsigned long long)position);
}

// Refuses an existing file that must not be appended to. It is read with
// plain reads, so that nothing is written into it (mapping a page of a file
// for writing grows the file) before it is accepted. A missing file is left
// to the mapping, which creates it or says why it cannot.
void checkExistingFile(const String& path, bool deltaMode, bool counterMode) {
    // Nothing waits on it (a FIFO without a writer) and no link is followed
    // (the file is written next).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    // With O_NOFOLLOW, open reports a symbolic link in the last path component as ELOOP. It gets
    // its own message here, since the other open errors return without a verdict.
    if (fd < 0 && errno == ELOOP)
        Exception::throwExceptionFormat(
            "Cannot append to \"%s\": a symbolic link, not a regular file", path.c_str());
    if (fd < 0) return;
    struct stat st;
    // The file type is looked at only if fstat succeeded, as st is unset otherwise. A failed fstat
    // therefore counts as not regular.
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    unsigned char bytes[kHeaderEnd];
    // The result is kept and judged only after the close, so none of the throws below leaves the
    // descriptor open.
    ssize_t n = regular && st.st_size > 0 ? pread(fd, bytes, sizeof bytes, 0) : 0;
    ::close(fd);
    if (!regular)
        Exception::throwExceptionFormat("Cannot append to \"%s\": not a regular file",
                                        path.c_str());
    // An empty file is accepted here; the constructor then goes by the mapping's size and writes a
    // header into it if that is 0.
    if (st.st_size == 0) return;
    // The cast keeps the comparison signed. A failed pread gives -1, which as an unsigned number
    // would be huge and would pass as long enough.
    if (n < ssize_t(kHeaderEnd))
        Exception::throwExceptionFormat(
            "Cannot append to \"%s\": %lld bytes are too short for a wave database header "
            "(byte offset 8)",
            path.c_str(), (long long)st.st_size);
    uint64_t position;
    // The header starts 8 bytes into the file, so the view starts 8 bytes into the buffer.
    const DbDatabaseHeader* header = reinterpret_cast<const DbDatabaseHeader*>(bytes + 8);
    if (const char* why = checkHeader(header, deltaMode, counterMode, position))
        refuse(path, why, position);
}

// Collects the addresses of a walk of the track records.
class AddressCollector : public _jyx_telva_utl::OutIterator<unsigned long long> {
  public:
    void push(unsigned long long address) override { addresses.push_back(address); }
    std::vector<uint64_t> addresses;
};

}  // namespace

// ---------------------------------------------------------------- life cycle

DbOutDatabase::DbOutDatabase(const String& path, const uint64_t& currentTime,
                             const uint64_t& deltaCount, const uint64_t& currentDelta,
                             bool deltaMode, bool counterMode, bool optionFlag3, bool optionFlag4)
    : path(path),
      mapping(nullptr),
      currentTime(&currentTime),
      deltaCount(&deltaCount),
      currentDelta(&currentDelta),
      largestDeltaStep(1),
      eventCounter(0),
      lastTime(kNone),
      lastDelta(kNone),
      rereadLastTime(0),
      rereadLastDelta(0),
      rereadLargestDeltaStep(1),
      timeTracks(),
      deltaMode(deltaMode),
      counterMode(counterMode),
      fresh(false) {
    // The object keeps the addresses of the caller's time, delta count and current delta, not
    // their values. Those variables must outlive it and are read afresh at each event.
    if (path.isNull()) Exception::throwException("Cannot open a wave database without a file name");
    FileTable* table = FileTable::getWritableFilesTable();
    // The plain check runs only when the table has no mapping for this path yet, and it must come
    // before the mapping is created. With a mapping already there, the header check in reopenFile
    // does the work.
    if (table->getDbDatabaseMapping(path) == nullptr)
        checkExistingFile(path, deltaMode, counterMode);
    mapping = table->createDbDatabaseMapping(path);
    // A throw from a constructor's body does not run the destructor, so from here on the catch
    // block has to delete the consumers and give the mapping back to the table.
    try {
        mapping->checkValid_ex();
        // Size 0 means there is no header yet. Otherwise the stored state has to be loaded before
        // the flush below, which writes lastTime, lastDelta and eventCounter into the header and
        // would overwrite it with the initial values.
        if (mapping->getDatabaseSize() != 0)
            reopenFile(deltaMode, counterMode);
        else
            setUpFile(deltaMode, counterMode, optionFlag3, optionFlag4);
        // The throwing flush brings a write error to light before any time track is set up.
        flush();
        createTimeTracks();
    } catch (...) {
        for (auto& entry : consumers) delete entry.second;
        consumers.clear();
        table->freeDbDatabaseMapping(path);
        throw;
    }
}

// This calls flushPages and not flush, because an exception leaving a destructor ends the program.
// A caller that must learn of a write error has to call flush() beforehand. The consumers go
// before the mapping, since their iterators were built on it.
DbOutDatabase::~DbOutDatabase() {
    flushPages();
    for (auto& entry : consumers) delete entry.second;
    consumers.clear();
    FileTable::getWritableFilesTable()->freeDbDatabaseMapping(path);
}

void DbOutDatabase::setUpFile(bool delta, bool counter, bool flag3, bool flag4) {
    // The first 8 bytes are set aside so that no record can lie at address 0, which the chunk
    // chain and the track lookup use for "none".
    uint64_t reserved = mapping->expandPermanentAllocation(8);
    uint64_t at = mapping->expandPermanentAllocation(DbDatabaseHeader::kSize);
    FileDbPointer<DbDatabaseHeader> header = mapping->getDatabaseHeader();
    // Both allocations must land exactly where a reader expects them. Any other address means that
    // the file was not empty or could not grow.
    if (reserved != 0 || at != DbDatabaseHeader::kAddress || !header)
        Exception::throwExceptionFormat("Cannot write the header of wave database \"%s\"",
                                        path.c_str());
    header->setup(delta, counter, flag3, flag4);
    // This makes createTimeTracks create the records instead of looking for them.
    fresh = true;
}

// Takes up the state that flushPages stored last and finds the end of the chunk chain. Nothing in
// the file is changed until the header has passed checkHeader.
void DbOutDatabase::reopenFile(bool delta, bool counter) {
    FileDbPointer<DbDatabaseHeader> header = mapping->getDatabaseHeader();
    if (!header)
        Exception::throwExceptionFormat(
            "Cannot append to \"%s\": too short for a wave database header (byte offset 8)",
            path.c_str());
    uint64_t position;
    if (const char* why = checkHeader(header.get(), delta, counter, position))
        refuse(path, why, position);
    // A file closed before its first event still holds kNone and counter 0, so the starting
    // entries are written on the first event as in a new file. The largest delta step is not
    // stored and begins at 1 again.
    lastTime = header->getLastTime(false);
    lastDelta = header->getLastDelta(false);
    eventCounter = header->getEventCounter(false);
    // New records go after the last chunk a reader reaches.
    uint64_t first = header->getFirstHandleChunk(false);
    uint64_t last = 0;
    // Follows the chain from its head and remembers the last chunk that could be mapped. Chunk 100
    // leading to 300, which leads to 200, gives 300 as the last one.
    for (uint64_t chunk = first; chunk != 0;) {
        FileDbPointer<DbHandleChunk> c = mapping->getData<DbHandleChunk>(chunk);
        if (!c) break;
        last = chunk;
        uint64_t next = c->getNextChunk(false);
        // Chunk addresses have to rise. Stopping at one that does not keeps a damaged chain from
        // looping forever.
        if (next != 0 && next <= chunk) break;
        chunk = next;
    }
    // Nothing was reachable, so the head is cleared too; head and tail then agree that the chain
    // is empty.
    if (last == 0) header->setFirstHandleChunk(0);
    header->setLastHandleChunk(last);
    fresh = false;
}

void DbOutDatabase::createTimeTracks() {
    struct Names {
        TimeTrack track;
        const char* descriptor;
        const char* visibleName;
        const char* typeName;
    };
    // The order of the rows matters, as the ranges below select neighbouring rows. The track
    // member, not the row number, gives the index into timeTracks.
    static const Names kTracks[kTimeTrackCount] = {
        {kCD, DbTimeUtils::counterToDeltaTrackDescriptor, "__counterToDelta__", "counterToDelta"},
        {kDC, DbTimeUtils::deltaToCounterTrackDescriptor, "__deltaToCounter__", "deltaToCounter"},
        {kCT, DbTimeUtils::counterToTimeTrackDescriptor, "__counterToTime__", "counterToTime"},
        {kTC, DbTimeUtils::timeToCounterTrackDescriptor, "__timeToCounter__", "timeToCounter"},
        {kDT, DbTimeUtils::deltaToTimeTrackDescriptor, "__deltaToTime__", "deltaToTime"},
        {kTD, DbTimeUtils::timeToDeltaTrackDescriptor, "__timeToDelta__", "timeToDelta"},
    };
    // Both flags: the first four; counterMode only: CT and TC; deltaMode
    // only: DT and TD.
    unsigned from = 0, to = 0;
    // With counterMode alone the range is 2 to 4, which takes rows 2 and 3, kCT and kTC. With both
    // flags it is 0 to 4.
    if (counterMode) {
        from = deltaMode ? 0 : 2;
        to = 4;
    } else if (deltaMode) {
        from = 4;
        to = 6;
    }
    // With neither flag the range is empty and all entries stay null, which appendTime accepts. An
    // entry can also be null in a reopened file that lacks the track.
    for (unsigned i = from; i < to; ++i)
        timeTracks[kTracks[i].track] = initializeTimeTrack(
            kTracks[i].descriptor, kTracks[i].visibleName, kTracks[i].typeName, fresh);
}

// ---------------------------------------------------------------- tracks

DbEventConsumer* DbOutDatabase::initializeDatabaseTrack(const DbTrackSpecification& specification,
                                                        uint32_t dataSize) {
    String descriptor = specification.getDescriptorString();
    auto it = consumers.find(descriptor);
    // A descriptor that already has a consumer gets the same one back, and the dataSize passed in
    // is not compared with it.
    if (it != consumers.end()) return it->second;
    // The size is tested before the record is created, so a refused track leaves nothing in the
    // file.
    if (dataSize > kLargestDataSize) return nullptr;
    uint64_t record;
    {
        FileDbPointer<DbDatabaseHeader> header = mapping->getDatabaseHeader();
        if (!header) return nullptr;
        record = DbHandle::create(*header, mapping, specification, dataSize);
    }
    if (record == 0) return nullptr;
    return createEventConsumer(record, descriptor);
}

// Opens a track only if the file already has a record for it and never creates one. The result is
// null when there is none or its data size is too large.
DbEventConsumer* DbOutDatabase::accessDatabaseTrack(const String& descriptor) {
    auto it = consumers.find(descriptor);
    if (it != consumers.end()) return it->second;
    FileDbPointer<DbHandle> record = lookupExistingTrack(descriptor);
    if (!record) return nullptr;
    // The address is taken before the reset, after which the pointer no longer refers to the
    // record.
    uint64_t address = record.getAddress();
    record.reset();
    return createEventConsumer(address, descriptor);
}

// Reads the descriptor of each record in the file, so the cost grows with the number of tracks.
// Callers look in the consumer map first.
FileDbPointer<DbHandle> DbOutDatabase::lookupExistingTrack(const String& descriptor) {
    AddressCollector walk;
    mapping->walkHandles(walk);
    uint64_t found = 0;
    for (uint64_t address : walk.addresses) {
        FileDbPointer<DbHandle> record = mapping->getData<DbHandle>(address);
        // A record whose first block is 0 has no event data to continue and is passed over, as if
        // the track did not exist.
        if (!record || record->getFirstBlock(false) == 0) continue;
        if (mapping->getString(int64_t(record->getDescriptorString(false))) == descriptor)
            found = address;
    }
    return found != 0 ? mapping->getData<DbHandle>(found) : FileDbPointer<DbHandle>();
}

// Builds the chain that takes a track's events: a recognizer chosen by data size, feeding an
// iterator that writes to the record. There is at most one per descriptor, since a second would
// replace the first in the map and leave it undeleted.
DbEventConsumer* DbOutDatabase::createEventConsumer(uint64_t record, const String& descriptor) {
    auto it = consumers.find(descriptor);
    if (it != consumers.end()) return it->second;
    uint32_t dataSize;
    {
        FileDbPointer<DbHandle> handle = mapping->getData<DbHandle>(record);
        if (!handle) return nullptr;
        dataSize = handle->getDataSize(false);
    }
    // The size comes from the record, which in a reopened file was not checked by
    // initializeDatabaseTrack.
    if (dataSize > kLargestDataSize) return nullptr;
    DbEventConsumer* consumer;
    // Size 0 carries no value and needs no iterator. Sizes 1 to 8, which include the 8-byte time
    // tracks, go to the counter recognizer, and larger ones to the cycle recognizer.
    if (dataSize == 0)
        consumer = new DbNullEventConsumer();
    else if (dataSize <= 8)
        consumer = new impl::DbSimpleCounterRecognizer(
            dataSize, new impl::DbOutIterator(mapping, dataSize, record));
    else
        consumer = new impl::DbSimpleCycleRecognizer(
            dataSize, new impl::DbOutIterator(mapping, dataSize, record));
    // The map owns the consumer. Callers hold a borrowed pointer that is valid until this database
    // is destroyed.
    consumers[descriptor] = consumer;
    return consumer;
}

DbEventConsumer* DbOutDatabase::initializeTimeTrack(const String& descriptor,
                                                    const String& visibleName,
                                                    const String& typeVisibleName, bool isFresh) {
    // In a reopened file a missing time track is not added. It stays null and its entries are
    // skipped.
    if (!isFresh) return accessDatabaseTrack(descriptor);
    impl::DbTimeTrackSpecification specification(descriptor, visibleName, typeVisibleName);
    // Keys map to uint64_t values, hence 8 bytes for each entry.
    return initializeDatabaseTrack(specification, 8);
}

// ---------------------------------------------------------------- events

void DbOutDatabase::appendTime(TimeTrack track, uint64_t key, uint64_t value) {
    if (timeTracks[track] != nullptr) timeTracks[track]->append(int64_t(key), &value);
}

// Writes the pair time 0, delta 0 before the first real entry. Since lastTime is then 0, a first
// event at time 0 adds no second pair.
void DbOutDatabase::startDeltaMode() {
    appendTime(kDT, 0, 0);
    appendTime(kTD, 0, 0);
    lastTime = 0;
    lastDelta = 0;
}

// Writes the zero entries of the counter tracks and leaves the counter at 1, the key of the first
// event. A counter of 0 thus means that this has not run yet.
void DbOutDatabase::startCounterMode() {
    // Counter value 0 belongs to the time tracks alone.
    if (deltaMode) {
        lastDelta = 0;
        appendTime(kCD, 0, 0);
        appendTime(kDC, 0, 0);
    }
    lastTime = 0;
    appendTime(kCT, 0, 0);
    appendTime(kTC, 0, 0);
    eventCounter = 1;
}

// Chooses the key by mode: the current time with neither flag, the delta count with deltaMode
// alone, and the event counter whenever counterMode is set. The time tracks are brought up to date
// before the value is appended.
void DbOutDatabase::addEvent(DbEventConsumer* consumer, const void* value) {
    if (consumer == nullptr) return;
    if (!deltaMode && !counterMode) {
        consumer->append(int64_t(*currentTime), value);
        return;
    }
    if (!counterMode) {
        if (lastTime == kNone) startDeltaMode();
        uint64_t t = *currentTime;
        if (t != lastTime) {
            lastTime = t;
            // This is the delta count at which the current time step began. With a count of 12 and
            // a current delta of 2, the time is tied to delta 10, while the event itself is stored
            // under 12.
            uint64_t first = *deltaCount - *currentDelta;
            appendTime(kDT, first, t);
            appendTime(kTD, t, first);
            // The steps addInternalTracksEvent records come after this one.
            if (first > lastDelta) lastDelta = first;
        }
        consumer->append(int64_t(*deltaCount), value);
        return;
    }
    if (eventCounter == 0) startCounterMode();
    bool timeMayMove = true;
    if (deltaMode) {
        uint64_t d = *deltaCount;
        // An unchanged delta count is taken to mean unchanged time as well, so the time comparison
        // below is skipped.
        if (d == lastDelta) {
            timeMayMove = false;
        } else {
            lastDelta = d;
            appendTime(kCD, eventCounter, d);
            appendTime(kDC, d, eventCounter);
        }
    }
    uint64_t t = *currentTime;
    if (timeMayMove && t != lastTime) {
        lastTime = t;
        // For a first event at delta 5 and time 100 with both flags, the tracks get counter 1 to
        // delta 5 and counter 1 to time 100, with their inverses. The event is stored under 1 and
        // the counter becomes 2.
        appendTime(kCT, eventCounter, t);
        appendTime(kTC, t, eventCounter);
    }
    consumer->append(int64_t(eventCounter), value);
    ++eventCounter;
}

// An event for a descriptor without a consumer is dropped silently; no track is opened or created
// for it.
void DbOutDatabase::addEvent(const String& descriptor, const void* value) {
    auto it = consumers.find(descriptor);
    if (it != consumers.end()) addEvent(it->second, value);
}

// Bypasses the time tracks and the counter. The caller has to pass a key in the unit this
// database's mode uses, which is a time only when neither flag is set.
void DbOutDatabase::addEventAt(DbEventConsumer* consumer, int64_t time, const void* value) {
    if (consumer != nullptr) consumer->append(time, value);
}

// Records that time has reached t without storing a value for any signal. With neither flag there
// are no time tracks, so there is nothing to do.
void DbOutDatabase::addInternalTracksEvent(uint64_t t) {
    if (!deltaMode && !counterMode) return;
    if (!counterMode) {
        if (lastTime == kNone) startDeltaMode();
        if (t == lastTime) return;
        lastTime = t;
        // The largest step seen so far serves as the distance to move on by when the simulator's
        // count gives no higher first delta.
        if (*currentDelta > largestDeltaStep) largestDeltaStep = *currentDelta;
        // The first delta of successive time steps strictly increases, also
        // when the simulator's count does not.
        uint64_t first = *deltaCount - *currentDelta;
        // With lastDelta 10, a count of 12 and a current delta of 4, the computed first delta is
        // 8, which is too low. If 4 is the largest step, 14 is recorded for t instead.
        if (first > lastDelta) {
            lastDelta = first;
        } else {
            lastDelta += largestDeltaStep;
            first = lastDelta;
        }
        appendTime(kDT, first, t);
        appendTime(kTD, t, first);
        return;
    }
    if (eventCounter == 0) startCounterMode();
    bool deltaChanged = false;
    if (deltaMode) {
        uint64_t d = *deltaCount;
        if (d != lastDelta) {
            lastDelta = d;
            appendTime(kCD, eventCounter, d);
            appendTime(kDC, d, eventCounter);
            deltaChanged = true;
        }
    }
    if (t != lastTime) {
        // Time moved while the delta count stood still. The next delta number is made up, so 7
        // becomes 8, and the new time gets a delta of its own.
        if (deltaMode && !deltaChanged) {
            ++lastDelta;
            appendTime(kCD, eventCounter, lastDelta);
            appendTime(kDC, lastDelta, eventCounter);
        }
        lastTime = t;
        appendTime(kCT, eventCounter, t);
        appendTime(kTC, t, eventCounter);
    }
    // The counter value is used up even if neither time nor delta changed, so counter values
    // without an event are normal.
    ++eventCounter;
}

// Puts the reread state at the values delta mode starts from: time 0, delta 0 and a step of 1.
// Call it before each pass of addDummyInternalTracksEventForReread.
void DbOutDatabase::initializeReread() {
    rereadLastTime = 0;
    rereadLastDelta = 0;
    rereadLargestDeltaStep = 1;
}

// Repeats the first-delta arithmetic of addInternalTracksEvent for delta mode without counters,
// but on the reread fields and without writing to the file. A change to the rule in one must be
// made in the other, or the two will number time steps differently.
void DbOutDatabase::addDummyInternalTracksEventForReread(uint64_t t) {
    if (!deltaMode || counterMode || t == rereadLastTime) return;
    rereadLastTime = t;
    if (*currentDelta > rereadLargestDeltaStep) rereadLargestDeltaStep = *currentDelta;
    uint64_t first = *deltaCount - *currentDelta;
    if (first > rereadLastDelta)
        rereadLastDelta = first;
    else
        rereadLastDelta += rereadLargestDeltaStep;
}

// With NDEBUG defined the body is empty, so nothing here may have a side effect the program relies
// on.
void DbOutDatabase::checkInvariants() const {
#ifndef NDEBUG
    // Indexed by the TimeTrack value, so the order must follow that enumeration and not the rows
    // of kTracks.
    static const char* const kDescriptors[kTimeTrackCount] = {
        DbTimeUtils::timeToDeltaTrackDescriptor,    DbTimeUtils::deltaToTimeTrackDescriptor,
        DbTimeUtils::timeToCounterTrackDescriptor,  DbTimeUtils::counterToTimeTrackDescriptor,
        DbTimeUtils::deltaToCounterTrackDescriptor, DbTimeUtils::counterToDeltaTrackDescriptor};
    for (const auto& entry : consumers) {
        assert(entry.second != nullptr && "null consumer in the map");
        // Consumers that are not run recognizers, such as the one for data size 0, have no
        // iterator to check and are skipped.
        if (auto* run = dynamic_cast<const impl::DbRunRecognizer*>(entry.second))
            if (auto* out = dynamic_cast<const impl::DbOutIterator*>(run->getTarget()))
                out->checkInvariants();
    }
    for (int t = 0; t < kTimeTrackCount; ++t) {
        bool wanted = counterMode ? (t == kCT || t == kTC || (deltaMode && (t == kCD || t == kDC)))
                                  : deltaMode && (t == kDT || t == kTD);
        assert((wanted || timeTracks[t] == nullptr) && "time track of another mode");
        // A wanted track may be missing only in a reopened file, as initializeTimeTrack does not
        // create it there.
        assert((!wanted || !fresh || timeTracks[t] != nullptr) && "time track missing");
        if (timeTracks[t] != nullptr) {
            auto it = consumers.find(kDescriptors[t]);
            assert(it != consumers.end() && it->second == timeTracks[t] &&
                   "time track not kept under its descriptor");
            (void)it;
        }
    }
    // A reopened file brings its own (possibly damaged) state.
    assert((!fresh || !counterMode || eventCounter != 0 || lastTime == kNone) &&
           "counter mode restarted its counter");
    assert((!fresh || !deltaMode || counterMode || lastTime == kNone || lastDelta != kNone) &&
           "delta mode without a last delta");
    // With a step of 0, addInternalTracksEvent could not raise lastDelta, and two time steps would
    // share one first delta.
    assert(largestDeltaStep >= 1 && "no delta step");
#endif
}

// ---------------------------------------------------------------- values and links

uint64_t DbOutDatabase::writeString(const String& text) { return mapping->writeString(text); }

uint64_t DbOutDatabase::writeBitSet(const _jyx_telva_utl::BitSet& set) {
    return mapping->writeBitSet(set);
}

uint64_t DbOutDatabase::writeScLogicSet(const _jyx_telva_utl::ScLogicSet& set) {
    return mapping->writeScLogicSet(set);
}

void DbOutDatabase::createLink(const String& link, const String& target) {
    if (mapping != nullptr) mapping->createLink(link, target);
}

void DbOutDatabase::createAdditionalLink(const String& descriptor, const String& target,
                                         unsigned index) {
    if (mapping != nullptr) mapping->createAdditionalLink(descriptor, target, index);
}

std::vector<String> DbOutDatabase::getDescriptorsByActual(const String& descriptor) {
    if (mapping == nullptr) return std::vector<String>();
    return mapping->getDescriptorsByActual(descriptor);
}

// ---------------------------------------------------------------- flush

void DbOutDatabase::flush() {
    // The pages are written first, so that an error from this very flush is already known when the
    // mapping is asked. A null string means that there was none.
    flushPages();
    String error = mapping->getWriteError();
    if (!error.isNull()) Exception::throwException(error);
}

// Stores the state that reopenFile reads back, then lets the consumers pass on what they hold, and
// flushes the mapping last so that it covers both. Errors are not thrown, which lets the
// destructor use it.
void DbOutDatabase::flushPages() {
    {
        FileDbPointer<DbDatabaseHeader> header = mapping->getDatabaseHeader();
        if (header) {
            header->setLastTime(lastTime);
            header->setLastDelta(lastDelta);
            header->setEventCounter(eventCounter);
        }
    }
    for (auto& entry : consumers) entry.second->flush();
    mapping->flush();
}

uint64_t DbOutDatabase::getDatabaseSize() const { return mapping->getDatabaseSize(); }

}  // namespace wave_db
}  // namespace _jyx_telva_v2
