/*
 * Opens an analysis database over a mapped file, checks its header and registry, and serves header
 * fields, inflated tree blocks and track creation. Loading makes the helper parts first, then
 * settles where the header lives: a read-only database works on a deep copy whose trees may be
 * completed, a writable one on the pinned header in the file. Opening problems are kept as one
 * error text, while damage found in records is collected under a lock. Writers are flushed
 * together before the parts are torn down, and that must happen while the file is still mapped.
 */
#include "analog_db/AnalogDatabase.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "analog_db/Dispatchers.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/format/BlockInflator.h"
#include "storage/zlib/CompressedStream.h"
#include "threads/ThreadSupport.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::SpiceIndex;
using _jyx_telva_flavor::SpiceMap;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::ByteBlockData;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbByteBlockPointer;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

// Read-only databases complete their trees with the builders unless a caller
// chose otherwise.
std::atomic<AnalogDatabase::TreeCompletion> treeCompletion{&completeTrees};

// Whether `unit` is one of the time units the writers write.
bool isTimeUnitName(const String& unit) {
    // The match is exact and case-sensitive, so "ns" passes while "NS" does not. load_self, the
    // caller, lets a null unit pass before it gets here.
    for (const char* name : {"fs", "ps", "ns", "us", "ms", "s"})
        if (std::strcmp(unit.c_str(), name) == 0) return true;
    return false;
}

// `text` between double quotes, bytes outside printable ASCII as \xNN.
std::string quotedText(const String& text) {
    std::string quoted = "\"";
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        // Without the cast, a byte such as 0xe9 would be negative where char is signed and print
        // as ffffffe9. As unsigned it becomes \xe9, four characters and the terminator, which fits
        // the buffer of eight.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            quoted += escaped;
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

// The message `before` + the file name in quotes + `after`.
String message(const char* before, const String& file, const char* after) {
    _jyx_telva_utl::StringBuffer text(80);
    text << before << "\"" << file << "\"" << after;
    return String(text.makeString());
}

}  // namespace

// load_self reads the setting each time it runs, so a change reaches databases loaded afterwards
// and leaves loaded ones as they are. A null completion turns the step off, and the trees then
// stay as stored.
void AnalogDatabase::setTreeCompletion(TreeCompletion completion) {
    treeCompletion.store(completion, std::memory_order_release);
}

AnalogDatabase::TreeCompletion AnalogDatabase::getTreeCompletion() {
    return treeCompletion.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Block caches

ByteBlock AnalogDatabase::CompressedTreeBlockCreator::createData(const BlockKey& key) {
    // Address 0 stands for "no block", the same value writeCompressedByteBlockData returns for
    // empty data. An absent registry, an unreadable record and a record of length 0 give the same
    // empty block, so a caller cannot tell these cases apart by the result.
    if (key.address == 0) return ByteBlock();
    const FlavorRegistry* r = database->getRegistry();
    if (r == nullptr) return ByteBlock();
    FileDbByteBlockPointer record(database, key.address);
    if (!record || record.getLength() == 0) return ByteBlock();
    return BlockInflator::inflateStoredBlock(*r, key.kind, record.getBytes(), record.getLength());
}

AnalogDatabase::BlockCache* AnalogDatabase::CacheCreator::createData(const uint32_t&) {
    // The capacity holds for one thread's cache, not for the database as a whole: the key ignored
    // here is the thread id that getCompressedTreeBlockCache passes to acquire.
    return new BlockCache(kBlockCacheCapacity, nullptr);
}

void AnalogDatabase::CacheDeleter::deleteData(BlockCache*& cache) {
    delete cache;
    cache = nullptr;
}

// Needs a loaded database. The assert vanishes in release builds, so a caller has to test
// blockCaches itself first, as getInflatedBlock does.
AnalogDatabase::BlockCacheLease AnalogDatabase::getCompressedTreeBlockCache() {
    assert(blockCaches != nullptr && "block caches used while unloaded");
    return blockCaches->acquire(_jyx_telva_utl::threads::getCurrentThreadId(), cacheCreator);
}

ByteBlock AnalogDatabase::getInflatedBlock(uint64_t address, SpiceIndex s) {
    // registry is null after a failed opening and in a new file before setupHeader, blockCaches
    // while the database is unloaded. Either way the answer is an empty block, not an error.
    if (address == 0 || registry == nullptr || blockCaches == nullptr) return ByteBlock();
    // The lease is a named local so that it lasts until get has returned the block. The key joins
    // address and index because the creator needs both: the address finds the record, the index
    // tells how to inflate it.
    BlockCacheLease cache = getCompressedTreeBlockCache();
    return cache.get()->get(BlockKey{address, s}, *blockCreator);
}

// ---------------------------------------------------------------------------
// Construction, loading, unloading

AnalogDatabase::AnalogDatabase(const String& path) : AnalogDatabase(path, FileDbAccess::ReadOnly) {}

// The pointers must be null before load_self runs, since it takes a non-null treeHeaderTable as
// the sign of a loaded database and would unload it. A failed opening does not throw from here: it
// is left in openError for isValid and getOpenError.
AnalogDatabase::AnalogDatabase(const String& path, FileDbAccess access)
    : FileDbFileMapping(path, access),
      treeHeaderTable(nullptr),
      registry(nullptr),
      blockCreator(nullptr),
      blockCaches(nullptr),
      readDispatcher(nullptr),
      writeDispatcher(nullptr),
      headerReady(false) {
    load_self();
}

// Unloading happens in this body because the base class, and the mapping with it, is still alive
// here. The writers' last flush and the pinned header both depend on that.
AnalogDatabase::~AnalogDatabase() {
    unload_self();
    headerCopy.reset();
}

// The parts of the old load go before the base loads again, as headerPin points into the old
// mapping. load_self has to come last because it reads the header from the new one.
void AnalogDatabase::load() {
    if (treeHeaderTable != nullptr) unload_self();
    FileDbFileMapping::load();
    load_self();
}

void AnalogDatabase::unload() {
    unload_self();
    FileDbFileMapping::unload();
}

// The file is synced even when a writer failed, so what the others wrote still goes out. If both
// the writers and the file report an error, the writers' one is thrown.
void AnalogDatabase::flush() {
    String error = flush_self();
    sync();
    if (error.isNull()) error = getWriteError();
    if (!error.isNull()) Exception::throwException(error);
}

// Both halves are needed: a file can be mapped without trouble and still have wrong magic words or
// a damaged registry, which shows only in openError.
bool AnalogDatabase::isValid() { return FileDbFileMapping::isValid() && openError.isNull(); }

String AnalogDatabase::getOpenError() const {
    if (!openError.isNull()) return openError;
    return getLoadError();
}

void AnalogDatabase::checkInvariants() const {
#ifndef NDEBUG
    // treeHeaderTable stands for the whole set of five parts, which load_self makes and
    // unload_self deletes together. A database that failed to open counts as loaded too.
    bool loaded = treeHeaderTable != nullptr;
    assert(loaded == (blockCreator != nullptr) && loaded == (blockCaches != nullptr) &&
           loaded == (readDispatcher != nullptr) && loaded == (writeDispatcher != nullptr) &&
           "a database is loaded with all its parts or with none");
    assert((!headerReady || registry != nullptr) && "a usable header comes with its registry");
    bool readOnly = getAccess() == FileDbAccess::ReadOnly;
    // At most one of headerCopy and headerPin is set, according to the access mode. Both are null
    // while headerReady is false, for example in a new writable file before setupHeader.
    assert(bool(headerCopy) == (readOnly && headerReady) &&
           "a read-only database reads its header from the copy, a writable one from the file");
    assert(bool(headerPin) == (!readOnly && headerReady) &&
           "a writable database keeps its header pinned");
    if (loaded) treeHeaderTable->checkInvariants();
    if (blockCaches != nullptr) blockCaches->checkInvariants();
    (void)loaded;
    (void)readOnly;
#endif
}

// ---------------------------------------------------------------------------
// Damage

std::string AnalogDatabase::Damage::describe(const String& file) const {
    // Offset 0 means that no position is known and is left out. For the file a.db, the descriptor
    // top.x, offset 584 and a null reason the line reads "a.db": track {top.x} at byte offset 584:
    // damaged.
    std::string line = "\"";
    line += file.isNull() ? "" : file.c_str();
    line += "\"";
    if (!descriptor.isNull()) {
        line += ": track {";
        line += descriptor.c_str();
        line += "}";
    }
    if (offset != 0) line += " at byte offset " + std::to_string(offset);
    line += ": ";
    line += reason.isNull() ? "damaged" : reason.c_str();
    return line;
}

void AnalogDatabase::reportDamage(const String& descriptor, uint64_t offset, const String& reason) {
    Damage damage;
    damage.descriptor = descriptor;
    // An offset with either of these bits set is stored as 0, so describe prints no byte offset
    // for it.
    damage.offset = (offset & (kMemoryBit | kImmediateBit)) != 0 ? 0 : offset;
    damage.reason = reason;
    std::lock_guard<std::mutex> guard(damageLock);
    if (descriptor.isNull()) {
        // A hostile file may hold any number of damaged records: the first
        // ones tell enough.
        if (databaseDamage.size() >= kMostDatabaseDamage) return;
        // Two reports are the same when offset and reason text agree: one reason at offsets 8 and
        // 576 makes two entries, twice at 8 makes one. The linear search stays short because the
        // list is capped above.
        for (const Damage& d : databaseDamage)
            if (d.offset == damage.offset && std::string(d.reason.c_str()) == reason.c_str())
                return;
        databaseDamage.push_back(damage);
        return;
    }
    // emplace leaves an existing entry alone, so a track keeps its first report and later ones for
    // the same descriptor are dropped.
    trackDamage.emplace(descriptor.c_str(), damage);
}

bool AnalogDatabase::getTrackDamage(const String& descriptor, Damage* damage) const {
    if (descriptor.isNull()) return false;
    std::lock_guard<std::mutex> guard(damageLock);
    auto found = trackDamage.find(descriptor.c_str());
    if (found == trackDamage.end()) return false;
    // The entry is copied out under the lock, so the caller's copy outlives a later clearDamage. A
    // null `damage` just asks whether the track is damaged.
    if (damage != nullptr) *damage = found->second;
    return true;
}

std::vector<AnalogDatabase::Damage> AnalogDatabase::getDamages() const {
    std::vector<Damage> all;
    // This entry is made afresh on each call and not stored, so clearDamage does not remove it. It
    // comes first and carries neither descriptor nor offset.
    if (wasCutWhileMapped()) {
        Damage cut;
        cut.reason = "the file was cut while it was read";
        all.push_back(cut);
    }
    std::lock_guard<std::mutex> guard(damageLock);
    all.insert(all.end(), databaseDamage.begin(), databaseDamage.end());
    for (const auto& entry : trackDamage) all.push_back(entry.second);
    return all;
}

void AnalogDatabase::clearDamage() {
    std::lock_guard<std::mutex> guard(damageLock);
    databaseDamage.clear();
    trackDamage.clear();
}

// The first error wins, since later ones tend to follow from it. load_self resets openError before
// it starts, so an old error does not hide a new one.
void AnalogDatabase::setOpenError(const String& message) {
    if (openError.isNull()) openError = message;
}

// A null result means the header is usable. The length comes first: 600 bytes from offset 8 need a
// file of at least 608 bytes, and isValid reads magic words inside that range.
String AnalogDatabase::checkHeader() {
    FileDbPointer<AnalogDatabaseHeader> header =
        getData<AnalogDatabaseHeader>(AnalogDatabaseHeader::kAddress);
    if (!header) {
        return message("The analysis database ", getFileName(),
                       " is truncated: it is too short for its 600-byte header at byte offset 8.");
    }
    if (!header->isValid()) {
        return message("", getFileName(),
                       " is not an analysis database: its magic words at byte offset 576 are "
                       "wrong.");
    }
    return String();
}

void AnalogDatabase::load_self() {
    // Loading what is loaded first unloads it: nothing is kept twice.
    if (treeHeaderTable != nullptr) unload_self();
    openError = String();
    headerReady = false;
    clearDamage();
    // All five parts are made before the first early return. A database that fails to open, or an
    // empty file awaiting its writer, thus still meets checkInvariants and is torn down like any
    // other.
    treeHeaderTable = new TreeHeaderTable();
    blockCreator = new CompressedTreeBlockCreator(this);
    blockCaches = new ThreadBlockCaches(kThreadCacheCapacity, new CacheDeleter());
    readDispatcher = new ReadDispatcher(this);
    writeDispatcher = new WriteDispatcher(this);

    if (!FileDbFileMapping::isValid()) {
        String reason = getLoadError();
        setOpenError(reason.isNull()
                         ? message("The analysis database ", getFileName(), " cannot be opened.")
                         : reason);
        return;
    }
    bool writable = getAccess() == FileDbAccess::ReadWrite;
    // A new or empty file: a writer sets it up.
    if (writable && getDatabaseSize() == 0) return;

    String problem = checkHeader();
    if (!problem.isNull()) {
        setOpenError(problem);
        return;
    }
    FileDbPointer<AnalogDatabaseHeader> mapped =
        getData<AnalogDatabaseHeader>(AnalogDatabaseHeader::kAddress);
    // The registry is read before the header is pinned or copied, because a header without its
    // registry is not usable. On failure registry stays null, headerReady stays false, and the
    // header getters answer 0 or null.
    try {
        registry = mapped->readRegistry(this);
    } catch (Exception* e) {
        setOpenError(e->empty() ? message("The registry of the analysis database ", getFileName(),
                                          " is damaged.")
                                : e->back());
        return;
    }

    if (writable) {
        // The registry has been read through `mapped` by now, so the pointer can be moved on. A
        // writable database returns from this branch: it gets neither the time unit check nor tree
        // completion.
        headerPin = std::move(mapped);
        headerReady = true;
        fillTreeHeaderTable();
        return;
    }

    // The callback sorts the damage found while copying: with a tree record it is filed under that
    // track's descriptor, without one the null descriptor makes it damage of the database. Damage
    // to single records therefore need not fail the opening.
    headerCopy = mapped->deepCopy(
        this, [this](const TreeHeader* record, uint64_t offset, const String& reason) {
            reportDamage(record != nullptr ? record->getDescription(this).descriptor : String(),
                         offset, reason);
        });
    mapped.reset();
    if (!headerCopy) {
        // Dropping the registry makes getInflatedBlock answer empty blocks for a database whose
        // header could not be copied.
        delete registry;
        registry = nullptr;
        setOpenError(
            message("The header of the analysis database ", getFileName(), " cannot be copied."));
        return;
    }
    // getDefaultTimeUnit below goes through getDatabaseHeader, which answers null until this flag
    // is set. Set any later, the unit check would see a null unit and pass it.
    headerReady = true;
    fillTreeHeaderTable();
    // The writers write none but these units: another is a damaged header
    // (the readers would fall back to ns unseen).
    String unit = getDefaultTimeUnit();
    // A null unit is accepted as "none set". A wrong one is reported as damage and does not make
    // the database invalid, unlike the errors kept by setOpenError.
    if (!unit.isNull() && !isTimeUnitName(unit))
        reportDamage(String(), AnalogDatabaseHeader::kAddress,
                     String(("its default time unit " + quotedText(unit) +
                             " is none of fs, ps, ns, us, ms and s")
                                .c_str()));
    TreeCompletion complete = getTreeCompletion();
    if (complete != nullptr) {
        // A failed completion makes isValid false, yet headerReady and the copy remain, so the
        // header getters still answer.
        try {
            complete(*this, *headerCopy);
        } catch (Exception* e) {
            setOpenError(e->empty() ? message("The trees of the analysis database ", getFileName(),
                                              " cannot be completed.")
                                    : e->back());
        }
    }
}

String AnalogDatabase::flush_self() {
    if (writeDispatcher == nullptr) return String();
    uint32_t pending = 0;
    // The total is taken over all writers before any is told to flush. Counters of 1 and 3, for
    // example, set flushMutex to 4.
    for (TreeWriterBase* writer : writeDispatcher->writerOrder) {
        if (writer != nullptr) pending += writer->getFlushMutexCounter();
    }
    if (pending != 0) {
        // The count has to be in place before the first flush call, or a writer finishing early
        // would not be accounted for and wait could not match the total. Both loops must cover the
        // same writers for the same reason.
        writeDispatcher->flushMutex.set(pending);
        for (TreeWriterBase* writer : writeDispatcher->writerOrder) {
            if (writer != nullptr) writer->flush();
        }
        writeDispatcher->flushMutex.wait();
    }
    return writeDispatcher->takeError();
}

void AnalogDatabase::unload_self() {
    // An error goes to the debug stream instead of being thrown, because the destructor comes
    // through here and an exception leaving it would end the program. A caller that needs the
    // error calls flush before unloading.
    String error = flush_self();
    if (!error.isNull()) V2_DEBUG(analogDb) << error << "\n";
    // The writer side goes first, while header and registry still exist. Each pointer is nulled
    // after its delete, which makes a second call harmless, as when the destructor follows unload.
    // openError and the damage lists stay readable until the next load_self.
    delete writeDispatcher;
    writeDispatcher = nullptr;
    delete readDispatcher;
    readDispatcher = nullptr;
    headerCopy.reset();
    headerPin.reset();
    headerReady = false;
    delete registry;
    registry = nullptr;
    delete blockCreator;
    blockCreator = nullptr;
    delete blockCaches;
    blockCaches = nullptr;
    delete treeHeaderTable;
    treeHeaderTable = nullptr;
}

// ---------------------------------------------------------------------------
// AnalogOutDatabase

AnalogOutDatabase::AnalogOutDatabase(const String& path)
    : AnalogDatabase(path, FileDbAccess::ReadWrite) {
    // The base constructor has already run load_self, which leaves an empty file without registry
    // or header. The map has to be filled before setupHeader, which builds the registry from it;
    // for a file that already holds a database setupHeader changes nothing.
    databaseConstructor.build(spiceMap);
    setupHeader(spiceMap);
}

AnalogOutDatabase::~AnalogOutDatabase() {}

// ---------------------------------------------------------------------------
// Header fields

FileDbPointer<AnalogDatabaseHeader> AnalogDatabase::getDatabaseHeader() {
    // The flag comes first because a failed or unfinished load must look like "no header" to the
    // getters and setters below. They all rely on the null pointer given here.
    if (!headerReady) return FileDbPointer<AnalogDatabaseHeader>();
    if (headerCopy) return headerCopy;
    if (headerPin) return headerPin;
    return getData<AnalogDatabaseHeader>(AnalogDatabaseHeader::kAddress);
}

uint64_t AnalogDatabase::getRuntime() {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    return h ? h->getRunTime() : 0;
}

// In a read-only database the header is the copy, so a new value is seen by later getters but does
// not reach the file.
void AnalogDatabase::setRuntime(uint64_t time) {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    if (h) h->setRunTime(time);
}

void AnalogDatabase::updateLastEventTime(uint64_t time) { setRuntime(time); }

// Raises the run time and does not lower it, whereas updateLastEventTime stores what it is given.
// Several threads may report times in any order.
void AnalogDatabase::updateTime(uint64_t time) {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    if (!h) return;
    unsigned char* field =
        reinterpret_cast<unsigned char*>(h.get()) + AnalogDatabaseHeader::kRunTimeOffset;
    // The atomic operations below need a word aligned to 8 bytes. A header placed otherwise gets a
    // plain compare and store instead.
    if (reinterpret_cast<uintptr_t>(field) % 8 != 0) {
        if (time > h->getRunTime()) h->setRunTime(time);
        return;
    }
    uint64_t* word = reinterpret_cast<uint64_t*>(field);
    uint64_t stored = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    // A failed exchange reloads `stored`, so the loop ends once another thread has put in a time
    // as late. With 50 stored and threads bringing 70 and 80, the 70 either goes in first and is
    // replaced or finds 80 and stops. The weak form may fail without cause, which the loop
    // absorbs.
    while (time > stored && !__atomic_compare_exchange_n(word, &stored, time, true,
                                                         __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    }
}

// Without a usable header the result is 0, so a caller that divides by the resolution has to check
// for it.
long double AnalogDatabase::getTimeResolution() {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    return h ? static_cast<long double>(h->getTimeResolution()) : 0;
}

void AnalogDatabase::setTimeResolution(uint64_t femtoseconds) {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    if (h) h->setTimeResolution(femtoseconds);
}

String AnalogDatabase::getDefaultTimeUnit() {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    return h ? getString(int64_t(h->getTimeUnitAddress())) : String();
}

void AnalogDatabase::setDefaultTimeUnit(const String& unit) {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    // The string is written first and its address stored afterwards, so the header does not point
    // at text that is not there yet. Without a header no string is written.
    if (h) h->setTimeUnitAddress(writeString(unit));
}

uint64_t AnalogDatabase::getFastestSystemClockInPS() {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    return h ? h->getFastestClock() : 0;
}

void AnalogDatabase::setFastestSystemClockInPS(uint64_t picoseconds) {
    FileDbPointer<AnalogDatabaseHeader> h = getDatabaseHeader();
    if (h) h->setFastestClock(picoseconds);
}

// ---------------------------------------------------------------------------
// Writer side

void AnalogDatabase::setupHeader(const SpiceMap& map) {
    // Only an empty, writable, valid file gets a header. Anything else returns silently, which
    // lets AnalogOutDatabase call this for existing databases as well.
    if (registry != nullptr || headerReady) return;
    if (getAccess() != FileDbAccess::ReadWrite || !FileDbFileMapping::isValid() ||
        getDatabaseSize() != 0)
        return;
    // These 8 bytes push the header to offset 8, where checkHeader looks for it. They also keep
    // address 0 free of records, so that 0 can mean "none" throughout.
    expandPermanentAllocation(8);
    uint64_t address = expandPermanentAllocation(AnalogDatabaseHeader::kSize);
    FileDbPointer<AnalogDatabaseHeader> header = getData<AnalogDatabaseHeader>(address);
    if (!header || address != AnalogDatabaseHeader::kAddress) {
        String why = getGrowthError();
        setOpenError(why.isNull() ? message("The header of the analysis database ", getFileName(),
                                            " cannot be written.")
                                  : why);
        return;
    }
    // setup takes the registry, so it must exist first. headerReady is set last, once registry and
    // pin are both in place, as checkInvariants demands.
    registry = new FlavorRegistry(map);
    header->setup(this, *registry);
    headerPin = std::move(header);
    headerReady = true;
}

uint64_t AnalogDatabase::writeCompressedByteBlock(const ByteBlock& block) {
    return writeCompressedByteBlockData(ByteBlockData(block.getLength(), block.getData()));
}

uint64_t AnalogDatabase::writeCompressedByteBlockData(const ByteBlockData& data) {
    // Empty input writes no record and returns 0, which createData turns back into an empty block.
    // A failed compression also returns 0, so a caller with non-empty data must treat 0 as an
    // error.
    if (data.data == nullptr || data.length == 0) return 0;
    ByteBlock compressed = _jyx_telva_pure_zlib::Compress::compressData(data.data, data.length);
    if (compressed.isNull() || compressed.getLength() == 0) return 0;
    return writeByteBlock(compressed);
}

FileDbPointer<TreeHeader> AnalogDatabase::initializeDatabaseTrack(
    const TreeDescription& description) {
    if (treeHeaderTable == nullptr ||
        !TreeHeaderTable::isAcceptableDescriptor(description.descriptor))
        return FileDbPointer<TreeHeader>();
    // A known descriptor gives back its existing track, and the kinds in `description` are then
    // ignored. This makes the add functions below repeatable without doubling tracks.
    uint64_t address = treeHeaderTable->getOffsetByDescriptor(description.descriptor);
    if (address != 0) return getData<TreeHeader>(address);
    FileDbPointer<AnalogDatabaseHeader> header = getDatabaseHeader();
    if (!header) return FileDbPointer<TreeHeader>();
    address = TreeHeader::create(header.get(), this, description);
    if (address == 0) return FileDbPointer<TreeHeader>();
    // Entering the new address in the table is what lets the next call with this descriptor find
    // the track instead of creating it again.
    cacheTreeHeader(address);
    return getData<TreeHeader>(address);
}

namespace {
const char* const kDirections[] = {"BOTH", "READ", "WRITE"};

String child(const String& descriptor, const char* name) {
    using _jyx_telva_tcl::utl::TclObject;
    return String(
        DescriptorDetails::getChildDescriptor(TclObject(descriptor), TclObject(name)).getString());
}
}  // namespace

// Makes up to four tracks of one value kind: the attribute itself and its children BOTH, READ and
// WRITE.
void AnalogDatabase::addReadWriteAttributeTrack(const String& descriptor, int32_t valueKind) {
    initializeDatabaseTrack(
        TreeDescription(descriptor, TreeDescription::kAttributeTree, valueKind));
    for (const char* x : kDirections) {
        initializeDatabaseTrack(
            TreeDescription(child(descriptor, x), TreeDescription::kAttributeTree, valueKind));
    }
}

void AnalogDatabase::addHitMissAttributeTrack(const String& hit, const String& miss) {
    addReadWriteAttributeTrack(hit, 2);
    addReadWriteAttributeTrack(miss, 2);
}

void AnalogDatabase::addSocketPairTrack(const String& socket) {
    for (const char* x : kDirections) {
        // The direction is attached to the socket before the pair descriptor is made, so each
        // direction has a pair of its own. The socket itself gets no tree here.
        initializeDatabaseTrack(TreeDescription(makeSocketPairDescriptor(child(socket, x)),
                                                TreeDescription::kSocketTree, 0));
    }
}

void AnalogDatabase::addSocketMethodInfo(const String& link, const String& target,
                                         int32_t nodeKind) {
    // The pair's tree comes before the link because the link's description names the pair, which
    // should exist by then.
    String pair = makeSocketPairDescriptor(target);
    initializeDatabaseTrack(TreeDescription(pair, TreeDescription::kSocketTree, 0));
    initializeDatabaseTrack(TreeDescription(link, TreeDescription::kLinkRecord, nodeKind, pair));
}

// Makes up to seven tracks: one node record for the socket, then a pair tree and a link for each
// of the three directions.
void AnalogDatabase::addSocketInfo(const String& socket, const String& target, int32_t nodeKind) {
    initializeDatabaseTrack(TreeDescription(socket, TreeDescription::kNodeRecord, nodeKind));
    for (const char* x : kDirections)
        addSocketMethodInfo(child(socket, x), child(target, x), nodeKind);
}

void AnalogDatabase::markDatabaseTrackAsTraced(const String& descriptor) {
    if (treeHeaderTable != nullptr) treeHeaderTable->resolveDescriptorString(descriptor, this);
}

void AnalogDatabase::addAttributeEvent(TreeWriterBase* writer, const void* value, uint64_t time) {
    // A null writer is accepted here and in the two functions below, so the null that
    // createAttributeWriter gives for a read-only database can be passed on unchecked.
    if (writer != nullptr) writer->addAttributeEvent(time, value);
}

void AnalogDatabase::addReadWriteAttributeEvent(TreeWriterBase* writer, const void* value,
                                                uint64_t time, bool isRead) {
    if (writer != nullptr) writer->addReadWriteAttributeEvent(time, value, isRead);
}

void AnalogDatabase::addHitMissAttributeEvent(TreeWriterBase* writer, const void* value,
                                              uint64_t time, bool isRead) {
    if (writer != nullptr) writer->addHitMissAttributeEvent(time, value, isRead);
}

// ---------------------------------------------------------------------------
// The database's writer side

TreeWriterBase* AnalogDatabase::createAttributeWriter(const String& descriptor, int32_t valueKind) {
    // A database that is only read has no writers.
    if (writeDispatcher == nullptr ||
        getAccess() != _jyx_telva_utl::filedb::FileDbAccess::ReadWrite)
        return nullptr;
    // The access test above is needed besides the null test, since load_self makes a write
    // dispatcher for read-only databases too.
    return writeDispatcher->getAttributeTrackWriter(
        TreeDescription(descriptor, TreeDescription::kAttributeTree, valueKind));
}

SocketTrack::SocketWriter* AnalogDatabase::createSocketWriter(const String& descriptor) {
    if (writeDispatcher == nullptr ||
        getAccess() != _jyx_telva_utl::filedb::FileDbAccess::ReadWrite)
        return nullptr;
    // The tree kind and value kind 0 match what addSocketPairTrack uses, so both describe a socket
    // track alike.
    return writeDispatcher->getWriter(TreeDescription(descriptor, TreeDescription::kSocketTree, 0));
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
