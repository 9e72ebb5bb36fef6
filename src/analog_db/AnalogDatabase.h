// One open analysis database file ("JYX_TELVA_SIM_history.data.analysis.analog";
// header and records in analog_db/format/AnalogDatabaseHeader.h).
//
// The analysis database's library, stage by stage (a header includes headers
// of its own and earlier stages only; the `layers` test checks it):
//   flavor/            the stored-class framework: registries, views, the
//                      registry stored in a file
//   analog_db/format/  the on-disk format and its views: stored numbers,
//                      block layouts, tree data, the file header and its
//                      records, descriptors, the tree header table, summary
//                      views, inflation, the stored-class registrations
//   analog_db/         this database object, the file table that shares
//                      open databases (FileTable.h) and the dispatchers with
//                      their pools (Dispatchers.h); this header only
//                      forward-declares the dispatchers
//   analog_db/build/   building and writing: tree builders, track writers,
//                      the completion of partly written trees
//   analog_db/read/    reading and walking: segmenters, the tree walker,
//                      track readers, line queries and the query facade
//                      (AnalogInDatabaseWrapper.h)
//
// An AnalogDatabase is a paged file database mapping that, once loaded, also
// holds the file's registry of stored classes, the tree header table
// (analog_db/format/TreeHeaderTable.h), one cache of inflated blocks per reading
// thread, and the read and write dispatchers with their thread pools
// (analog_db/Dispatchers.h). The viewer opens databases read-only through
// the file table (analog_db/FileTable.h); AnalogOutDatabase is the writable
// form a writer creates.
//
// Read-only: the file is untrusted (a damaged file, or one a simulation is
// still writing). A file shorter than its header, without the magic words of
// an analysis database, or with a damaged registry loads without registry
// and tree header table: `isValid` is false and `getOpenError` says why in
// one line naming the file. A valid file's header and tree header records
// are copied into memory, the table is filled from the copy, and the tree
// completion (setTreeCompletion) completes every partly written tree there up
// to the run time; from then on every header access goes to the copy, and
// the file is never written.
//
// Damage. What the open and the line walks find damaged in a read-only
// database is kept for the callers (reportDamage, getDamages): a tree header
// list that ends early, a record without readable or acceptable descriptor,
// a default time unit other than fs to s (damage of the database as a
// whole), a tree whose tree data or builder state cannot
// be copied, a tree holding both a root block and a sleeping builder (sound
// files never do; such a tree is not completed), a tree whose completion
// fails, a tree that a walk finds damaged (a block past the end of a file
// cut while it is read among them: reads of the file never reach past its
// end, and reads of its mapped pages past the end read zeros), and the file
// being cut while it is read. A damaged tree reads as
// empty from then on (or, for a walk, from the damage on); "no data" is for
// sound trees only.
//
// Writable: a new (empty) file is set up by `setupHeader`; an existing one
// must be an analysis database and keeps its header and registry.
//
// States: constructed = loaded (with or without registry); `unload` flushes
// the writers (a failed build is then reported on the debug stream), ends
// both pools, drops the registry, the header copy, the
// block caches and the table, and closes the mapping; `load` maps the file
// again and loads everything anew.
//
// Block caches. Inflated blocks are cached per reading thread: an outer
// least-recently-used cache keyed by thread identifier (16 entries) holds
// each thread's inner cache of 50 blocks keyed by (block address, kind). A
// thread uses its inner cache under a lease of the outer cache, so an inner
// cache evicted while its thread looks a block up is deleted only when that
// lookup is done, never under it.
//
// Invariants (checkInvariants):
//  1. Loaded (between load and unload): the table, the block creator, the
//     block caches and both dispatchers exist; unloaded: none of them.
//  2. A usable header (getDatabaseHeader not null) implies a registry.
//  3. A read-only database has a header copy exactly while its header is
//     usable; a writable one never has one.
//
// Threads: loading, unloading, flushing, the writer-side set-up and every
// query that takes descriptors apart run on the thread that owns the object
// (the main thread in the viewer; Tcl lists). Block lookups
// (getInflatedBlock, getCompressedTreeBlockCache), record lookups by
// descriptor text (getOffsetByDescriptor) and the header's time fields may be
// used by the pools' workers at the same time.
#ifndef ANALOG_DB_ANALOGDATABASE_H
#define ANALOG_DB_ANALOGDATABASE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/format/Details.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeConstructor.h"
#include "analog_db/format/TreeDescription.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "flavor/FlavorRegistry.h"
#include "storage/filedb/Cache.h"
#include "storage/filedb/FileDb.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// Whether a descriptor element holds an arrow ("->" or "<-"), as the
// elements naming a monitor's or a socket pair's direction do; false for
// null.
bool hasArrow(const char* text);

// The dispatchers and the writers' interface (analog_db/Dispatchers.h).
class ReadDispatcher;
class TreeWriterBase;
class WriteDispatcher;

class AnalogDatabase : public _jyx_telva_utl::filedb::FileDbFileMapping,
                       public Details,
                       public DescriptorDetails,
                       public BlockSource {
  public:
    typedef analog_db::TreeHeaderTable TreeHeaderTable;
    typedef analog_db::DescriptorEntry DescriptorEntry;

    // Blocks per thread cache and thread caches kept.
    static constexpr int kBlockCacheCapacity = 50;
    static constexpr int kThreadCacheCapacity = 16;

    // The key of an inflated block: its stored block's address and kind.
    struct BlockKey {
        uint64_t address;
        _jyx_telva_flavor::SpiceIndex kind;

        unsigned getHashCode() const {
            return unsigned(address) * 31u + unsigned(address >> 32) + kind.getValue() * 7u;
        }
        bool operator==(const BlockKey& other) const {
            return address == other.address && kind == other.kind;
        }
    };
    // One thread's inflated blocks.
    typedef _jyx_telva_utl::Cache<BlockKey, _jyx_telva_utl::ByteBlock> BlockCache;
    // The thread caches by thread identifier.
    typedef _jyx_telva_utl::Cache<uint32_t, BlockCache*> ThreadBlockCaches;
    // The calling thread's block cache, kept alive while the lease lives.
    typedef ThreadBlockCaches::Lease BlockCacheLease;

    // Makes the inflated block of a key: the stored byte block at the
    // address, decompressed and inflated for the kind (null when anything
    // is missing or damaged).
    class CompressedTreeBlockCreator : public BlockCache::DataCreator {
      public:
        explicit CompressedTreeBlockCreator(AnalogDatabase* database) : database(database) {}
        _jyx_telva_utl::ByteBlock createData(const BlockKey& key) override;

      private:
        AnalogDatabase* database;
    };
    // Makes an empty block cache for a thread.
    class CacheCreator : public ThreadBlockCaches::DataCreator {
      public:
        BlockCache* createData(const uint32_t& thread) override;
    };
    // Deletes a thread's block cache that left the outer cache.
    class CacheDeleter : public ThreadBlockCaches::DataDeleter {
      public:
        void deleteData(BlockCache*& cache) override;
    };
    // Enters each record address pushed into the tree header table.
    class FillTreeHeaderTable : public _jyx_telva_utl::OutIterator<unsigned long long> {
      public:
        explicit FillTreeHeaderTable(AnalogDatabase* database) : database(database) {}
        void push(unsigned long long address) override { database->cacheTreeHeader(address); }

      private:
        AnalogDatabase* database;
    };

    // Completes the partly written trees of a read-only database's header
    // copy up to its run time (the tree builders provide it). Exceptions it
    // throws make the database invalid.
    typedef void (*TreeCompletion)(AnalogDatabase& database, AnalogDatabaseHeader& copy);
    // Sets the completion used by every later read-only load; null: trees
    // read as they are stored. Set before databases are opened. The default
    // is the builders' completeTrees (analog_db/build/TreeCompletion.h).
    static void setTreeCompletion(TreeCompletion completion);
    static TreeCompletion getTreeCompletion();

    // ---- Construction and life -------------------------------------------------

    // Maps the file at `path` read-only and loads it.
    explicit AnalogDatabase(const _jyx_telva_utl::String& path);
    // Maps the file with the given access and loads it.
    AnalogDatabase(const _jyx_telva_utl::String& path, _jyx_telva_utl::filedb::FileDbAccess access);
    // Unloads (flushing writers first) and closes the file.
    ~AnalogDatabase() override;

    // Flushes the writers (waiting until the pool has built every flushed
    // batch), then writes the mapped pages back. Throws an Exception, after
    // the wait and the write-back, when a build of a writer failed since the
    // last flush (analog_db/build/TreeWriters.h).
    void flush() override;
    // The mapping is valid and (read-only, or an existing writable file)
    // the file is an analysis database whose registry could be read; a new
    // writable file is valid.
    bool isValid() override;
    // Unloads everything (file comment), then the mapping.
    void unload() override;
    // Loads the mapping, then the database.
    void load() override;
    // Why the last load left the database invalid, one line naming the
    // file; the null String while valid.
    _jyx_telva_utl::String getOpenError() const;
    // Asserts the invariants of the file comment (debug builds; on the
    // owning thread).
    void checkInvariants() const;

    // ---- Damage (file comment) ---------------------------------------------------

    // One damage found: of the track `descriptor` (as the tree header table
    // holds it), or of the database as a whole (null descriptor).
    struct Damage {
        _jyx_telva_utl::String descriptor;
        // The byte offset in the file where the damage was found; 0 when it
        // is not known.
        uint64_t offset = 0;
        // What is damaged, one line without the track and the offset.
        _jyx_telva_utl::String reason;

        // One line naming the file, the track (its descriptor between braces)
        // and the offset where known, then the reason.
        std::string describe(const _jyx_telva_utl::String& file) const;
    };
    // Damage of the database as a whole kept at most.
    static constexpr size_t kMostDatabaseDamage = 64;
    // Records damage of the track `descriptor` (null: of the database); a
    // track keeps its first report, the database every different one up to
    // kMostDatabaseDamage. An offset with the memory bit (an in-memory copy)
    // counts as unknown. Any thread.
    void reportDamage(const _jyx_telva_utl::String& descriptor, uint64_t offset,
                      const _jyx_telva_utl::String& reason);
    // Whether the track `descriptor` was found damaged; its damage in
    // `damage` when not null. Any thread.
    bool getTrackDamage(const _jyx_telva_utl::String& descriptor, Damage* damage = nullptr) const;
    // Every damage found since the load: the database's first (a file cut
    // while it is read first of all, storage/filedb/FileDb.h), then the
    // tracks' by descriptor. Any thread.
    std::vector<Damage> getDamages() const;

    // ---- Header ------------------------------------------------------------------

    // The header: the in-memory copy of a read-only database, else the
    // record at address 8 of the file; null while the database has none (a
    // new file before setupHeader, an invalid file).
    _jyx_telva_utl::filedb::FileDbPointer<AnalogDatabaseHeader> getDatabaseHeader();
    // The run time in ticks; 0 without header.
    uint64_t getRuntime();
    // Store the run time as given.
    void setRuntime(uint64_t time);
    void updateLastEventTime(uint64_t time);
    // Raises the run time to `time` when it is later (atomically, so
    // concurrent writers never lower it).
    void updateTime(uint64_t time);
    // Femtoseconds per tick; 0 without header.
    long double getTimeResolution();
    void setTimeResolution(uint64_t femtoseconds);
    // The default time unit ("ns" for a new file); null without header.
    _jyx_telva_utl::String getDefaultTimeUnit();
    // Stores the unit as a new string record.
    void setDefaultTimeUnit(const _jyx_telva_utl::String& unit);
    // The fastest system clock's period in picoseconds; 0 when none.
    uint64_t getFastestSystemClockInPS();
    void setFastestSystemClockInPS(uint64_t picoseconds);

    // ---- Units of line values (r: getTimeResolution, femtoseconds per tick) ----

    // Ticks to microseconds: t * (r / 1e9); t itself when r is 0.
    long double convertTimeToUS(long double t);
    // Ticks to nanoseconds: t * (r / 1e6); t itself when r is 0.
    long double convertTimeToNS(long double t);
    // A rate per tick to a rate per microsecond: x / (r / 1e9); x itself
    // when r is 0.
    long double convertThroughputPerTimeToThroughputPerUS(long double x);

    // ---- Stored classes and blocks ----------------------------------------------

    // The registry of stored classes; null while the database has none.
    const _jyx_telva_flavor::FlavorRegistry* getRegistry() const { return registry; }
    // The tree constructors of every value type (built into the registry of
    // a new writable database).
    AnalogDatabaseConstructor& getDatabaseConstructor() { return databaseConstructor; }
    // The calling thread's cache of inflated blocks, made on its first call;
    // look blocks up in it with getCompressedTreeBlockCreator.
    BlockCacheLease getCompressedTreeBlockCache();
    CompressedTreeBlockCreator* getCompressedTreeBlockCreator() { return blockCreator; }
    // The inflated block of kind `s` at `address` through the calling
    // thread's cache: shared; null for address 0, for a database without
    // registry and for a block that cannot be read.
    _jyx_telva_utl::ByteBlock getInflatedBlock(uint64_t address,
                                               _jyx_telva_flavor::SpiceIndex s) override;
    // Read-only tree view of the tree data at `address` (the tree kind's
    // class for binding C); null when it cannot be made.
    template <class C>
    FlavorRef<C> makeTreeView(uint64_t treeDataAddress);

    ReadDispatcher* getReadDispatcher() { return readDispatcher; }
    WriteDispatcher* getWriteDispatcher() { return writeDispatcher; }

    // ---- Writer side ---------------------------------------------------------------

    // A new file: makes the registry from `map`, reserves the first 8 bytes
    // and the 600-byte header at address 8 and sets the header up. Nothing
    // when the database has a registry or its file is not new.
    void setupHeader(const _jyx_telva_flavor::SpiceMap& map);
    // The address of a new byte-block record holding the zlib-compressed
    // bytes; 0 for a null or empty block (nothing written) or when it
    // cannot be stored.
    uint64_t writeCompressedByteBlock(const _jyx_telva_utl::ByteBlock& block);
    uint64_t writeCompressedByteBlockData(const _jyx_telva_utl::filedb::ByteBlockData& data);
    // The tree header record of the description's descriptor: the one the
    // table knows, or a new one appended and entered. Null when the
    // descriptor is refused or no record can be made.
    _jyx_telva_utl::filedb::FileDbPointer<TreeHeader> initializeDatabaseTrack(
        const TreeDescription& description);
    // Track set-ups (X: "BOTH", "READ", "WRITE" in this order):
    //   addReadWriteAttributeTrack(d, k): attribute trees d and {d X}, kind k
    //   addHitMissAttributeTrack(h, m): the same with kind 2 for h, then m
    //   addSocketPairTrack(s): socket trees {s X @}
    //   addSocketMethodInfo(l, t, k): socket tree {t @}, then link l (node
    //     kind k) to it
    //   addSocketInfo(s, t, k): node s (kind k), then
    //     addSocketMethodInfo({s X}, {t X}, k) for each X
    void addReadWriteAttributeTrack(const _jyx_telva_utl::String& descriptor, int32_t valueKind);
    void addHitMissAttributeTrack(const _jyx_telva_utl::String& hit,
                                  const _jyx_telva_utl::String& miss);
    void addSocketPairTrack(const _jyx_telva_utl::String& socket);
    void addSocketInfo(const _jyx_telva_utl::String& socket, const _jyx_telva_utl::String& target,
                       int32_t nodeKind);
    void addSocketMethodInfo(const _jyx_telva_utl::String& link,
                             const _jyx_telva_utl::String& target, int32_t nodeKind);
    // Resolves the descriptor through links; changes nothing.
    void markDatabaseTrackAsTraced(const _jyx_telva_utl::String& descriptor);
    // The writer of the attribute track `descriptor` of value kind
    // `valueKind` (a description of type 3 given to
    // WriteDispatcher::getAttributeTrackWriter): made on the first request,
    // owned by the dispatcher; null for a kind without writer, for a
    // read-only database, while unloaded, or when the track cannot be
    // written (analog_db/build/TreeWriters.h).
    TreeWriterBase* createAttributeWriter(const _jyx_telva_utl::String& descriptor,
                                          int32_t valueKind);
    // The writer of the socket track `descriptor` (a description of type 4
    // given to WriteDispatcher::getWriter): its trees are {descriptor X @}
    // for X "BOTH", "READ" and "WRITE". Null as above.
    SocketTrack::SocketWriter* createSocketWriter(const _jyx_telva_utl::String& descriptor);
    // Forward one event to the writer; a null writer does nothing.
    static void addAttributeEvent(TreeWriterBase* writer, const void* value, uint64_t time);
    static void addReadWriteAttributeEvent(TreeWriterBase* writer, const void* value, uint64_t time,
                                           bool isRead);
    static void addHitMissAttributeEvent(TreeWriterBase* writer, const void* value, uint64_t time,
                                         bool isRead);

    // ---- Tree header table and track queries -----------------------------------------

    // The table; null while unloaded.
    const TreeHeaderTable* getTreeHeaderTable() const { return treeHeaderTable; }
    // Enters every record of the header's list (the copy's for a read-only
    // database) into the table.
    void fillTreeHeaderTable();
    // Enters the record at `address`; one the table refuses (file comment of
    // analog_db/format/TreeHeaderTable.h) is damage of the database.
    void cacheTreeHeader(uint64_t address);
    // The record address of a descriptor, 0 when unknown (any thread).
    uint64_t getOffsetByDescriptor(const _jyx_telva_utl::String& descriptor) const;

    // The kind of the descriptor's entry (0 when missing) and its tests.
    int32_t getDescriptorNodeKind(const _jyx_telva_tcl::utl::TclObject& descriptor) const;
    bool isInstanceDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor) const;
    bool isAttributeDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor) const;
    // Kinds 1, 2 and 3.
    bool isSocketDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor) const;
    // Any kind but 0 (the root is no descriptor).
    bool descriptorExists(const _jyx_telva_tcl::utl::TclObject& descriptor) const;
    // The record type (1 to 4) of the record the descriptor resolves to
    // through links; 0 when none.
    int32_t getTrackKind(const _jyx_telva_utl::String& descriptor);
    // Track kind 3 or 4.
    bool isActualTrackDescriptor(const _jyx_telva_utl::String& descriptor);
    // The instances (kind 6) with no element "T" or "PV".
    _jyx_telva_tcl::utl::TclObject getAllInstances() const;
    // The entries that isHitMissAttributeTrack accepts.
    _jyx_telva_tcl::utl::TclObject getAllHitMissDescriptors() const;
    // The instance children of an instance, except "T" and "PV" children;
    // empty for anything else and for a descriptor named "T" or "PV".
    _jyx_telva_tcl::utl::TclObject getAllSubInstances(
        const _jyx_telva_utl::String& descriptor) const;
    // The monitors of a socket (forward, backward, arbitration and
    // contention monitors in its T folder), of a socket's "Arbitration" or
    // "Contention" folder (only those), and, for a direction ("READ",
    // "WRITE"), the direction sub-tracks of its monitors that exist.
    _jyx_telva_tcl::utl::TclObject getAllSocketMonitors(
        const _jyx_telva_utl::String& descriptor) const;

    // The descriptor with "(unused)" appended to its monitor element (the
    // first element with an arrow "->" or "<-" that names neither
    // arbitration nor contention), unless it ends so already; `changed`
    // tells whether it was appended.
    static _jyx_telva_tcl::utl::TclObject convertRegularMonitorToUnusedMonitorDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor, bool& changed);
    static _jyx_telva_tcl::utl::TclObject convertRegularMonitorToUnusedMonitorDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor);
    // The descriptor with a trailing "(unused)" removed from its monitor
    // element.
    static _jyx_telva_tcl::utl::TclObject convertUnusedMonitorToRegularMonitorDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor, bool& changed);
    static _jyx_telva_tcl::utl::TclObject convertUnusedMonitorToRegularMonitorDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor);

    // Tests of a descriptor's whole text.
    static bool isContentionFolderDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor);
    static bool isArbitrationFolderDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor);
    // Ends with "READ", "WRITE" or "BOTH" and contains "hit_ratio" or
    // "miss_ratio"; or ends with "hit_ratio" or "miss_ratio".
    static bool isHitMissAttributeTrack(const _jyx_telva_utl::String& descriptor);
    static bool matchHitMissRatioDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor);
    static bool matchContentionAttributeDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor);
    static bool matchArbitrationMonitorDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor);
    static bool matchUnusedMonitorDescriptor(const _jyx_telva_tcl::utl::TclObject& descriptor);

  protected:
    // Makes the table, the block creator, the block caches and both
    // dispatchers, then (for a file with data) checks the header, reads the
    // registry and fills the table; a read-only database copies its header
    // and completes its trees.
    void load_self();
    // Flushes, ends both dispatchers, drops the header copy, registry, block
    // creator, block caches and table.
    void unload_self();
    // Flushes every writer of the write dispatcher and waits for the pool;
    // the error of a failed build since the last flush, or null.
    _jyx_telva_utl::String flush_self();

  private:
    // Checks the header of a file with data; the error line, or null.
    _jyx_telva_utl::String checkHeader();
    void setOpenError(const _jyx_telva_utl::String& message);
    void clearDamage();

    TreeHeaderTable* treeHeaderTable;
    _jyx_telva_flavor::FlavorRegistry* registry;
    CompressedTreeBlockCreator* blockCreator;
    ThreadBlockCaches* blockCaches;
    CacheCreator cacheCreator;
    ReadDispatcher* readDispatcher;
    WriteDispatcher* writeDispatcher;
    _jyx_telva_flavor::SpiceMap spiceMap;
    AnalogDatabaseConstructor databaseConstructor;
    // The in-memory header of a read-only database (null otherwise).
    _jyx_telva_utl::filedb::FileDbPointer<AnalogDatabaseHeader> headerCopy;
    // The mapped header of a writable database, pinned while it is loaded:
    // every batch a writer hands over updates the run time there, and an
    // unpinned first page would be unmapped and mapped again between the
    // pages of the trees being built (null otherwise).
    _jyx_telva_utl::filedb::FileDbPointer<AnalogDatabaseHeader> headerPin;
    // Whether the database has a usable header (copy or mapped).
    bool headerReady;
    _jyx_telva_utl::String openError;
    // The damage found since the load (file comment), under damageLock.
    mutable std::mutex damageLock;
    std::vector<Damage> databaseDamage;
    std::map<std::string, Damage> trackDamage;

    friend class AnalogOutDatabase;
};

// A database opened for writing: a new file is set up with the kinds of every
// track kind.
class AnalogOutDatabase : public AnalogDatabase {
  public:
    // Maps the file writable (creating it when missing) and loads it; a new
    // file gets its registry built from the tree constructors and its header
    // set up.
    explicit AnalogOutDatabase(const _jyx_telva_utl::String& path);
    ~AnalogOutDatabase() override;
};

template <class C>
FlavorRef<C> AnalogDatabase::makeTreeView(uint64_t treeDataAddress) {
    typedef typename C::ImplementationData Data;
    if (registry == nullptr || treeDataAddress == 0) return FlavorRef<C>();
    Data data(this, treeDataAddress);
    if (data.getPointer() == nullptr) return FlavorRef<C>();
    _jyx_telva_flavor::SpiceIndex kind(data.getPointer()->getTreeKind());
    return _jyx_telva_flavor::makeFlavor<C>(registry, kind, data);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_ANALOGDATABASE_H
