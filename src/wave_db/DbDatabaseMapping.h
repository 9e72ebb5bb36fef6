// One opened wave database file (layout in wave_db/DbLayout.h): the paged
// file database mapping with the tables that find tracks by descriptor and
// the links between descriptors.
//
// TABLES. The handle table (descriptor to track-record address) is a cache:
// empty after construction and after every unload, filled whole by the first
// lookup that misses. The link table (link descriptor to target) and its
// reverse (target to link descriptors) live in memory only; nothing of them
// is written to the file. The block indexes (the sound blocks of a track's
// chain with their first times, 16 bytes a block) are made by one walk of
// the chain when a reader's lookup by time would walk far, and kept until the
// next unload; blocks a writer of this process links later are not in them.
//
// The file is untrusted: walks of the chunk chain count at most
// min(capacity, 64) records of a chunk (and go on to the next chunk) and end
// at a chunk that cannot be read whole or at a link that does not lie above
// its chunk; the first damage met is reported to the caller of walkHandles.
//
// PAGES. A read-only mapping keeps every page a reader has loaded a block
// from mapped until unload (keepMapped), where the file database alone would
// unmap a page's neighbours whenever it maps a page: lookups by time that
// jump around a large file then find the blocks' memory mapped already.
// PROBLEM: in a 32-bit process a file of several gigabytes would take the
// whole address space this way.
//
// One thread at a time; the tables are not locked.
#ifndef WAVE_DB_DBDATABASEMAPPING_H
#define WAVE_DB_DBDATABASEMAPPING_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "storage/filedb/FileDb.h"
#include "utl/BitSet.h"
#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/String.h"
#include "wave_db/DbLayout.h"

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

// Where a walk of a file met damage: the byte position and what is wrong
// there. Nothing found: position 0 and a null text.
struct DbDamage {
    DbDamage() : position(0), what(nullptr) {}
    DbDamage(uint64_t position, const char* what) : position(position), what(what) {}
    bool found() const { return what != nullptr; }
    uint64_t position;
    const char* what;
};

// A block of a track's chain that holds events, and the time of its first
// event.
struct DbBlockIndexEntry {
    int64_t blockTime;
    uint64_t address;
};
typedef std::vector<DbBlockIndexEntry> DbBlockIndex;

class DbDatabaseMapping : public FileDbFileMapping {
  public:
    // Receives the addresses of the track records of a walk and enters each
    // in the handle table.
    class FillHandleTable : public _jyx_telva_utl::OutIterator<unsigned long long> {
      public:
        explicit FillHandleTable(DbDatabaseMapping* mapping) : mapping(mapping) {}
        void push(unsigned long long address) override { mapping->cacheHandle(address); }

      private:
        DbDatabaseMapping* mapping;
    };

    // Opens (read-write: creates when missing) and loads the file; the
    // tables start empty. A file that cannot be opened gives an invalid
    // mapping (isValid false, getLoadError tells why).
    DbDatabaseMapping(const String& path, FileDbAccess access);
    ~DbDatabaseMapping() override;

    // Loads the base mapping again.
    void load() override;
    // Empties the handle table, then unloads the base mapping.
    void unload() override;

    // A pointer to the database header at address 8; null when the file
    // does not hold all of its 604 bytes.
    FileDbPointer<DbDatabaseHeader> getDatabaseHeader();

    // Enters the record at `address` in the handle table under its
    // descriptor (a later record of one descriptor replaces an earlier one).
    // Nothing for an address that holds no record.
    void cacheHandle(uint64_t address);
    // Walks every track record into the handle table.
    void fillHandleTable();
    // Pushes the address of every track record into `out` in creation order
    // (chunks from firstHandleChunk, slots in order); the first damage met
    // (nothing found: DbDamage()). An invalid mapping (no file-database
    // magic) lists nothing.
    DbDamage walkHandles(_jyx_telva_utl::OutIterator<unsigned long long>& out);
    // The record of the track with this descriptor (the table first, then one
    // walk of the file on a miss); null when the file has no such track.
    FileDbPointer<DbHandle> getHandleByDescriptor(const String& descriptor);

    // link table[link] := target (replacing an earlier target) and (target,
    // link) added to the reverse table.
    void createLink(const String& link, const String& target);
    // The link descriptors whose target is `descriptor`, each once, in the
    // reverse table's order; empty when none.
    std::vector<String> getDescriptorsByActual(const String& descriptor);
    // For each descriptor D linked to `descriptor`, the link D + " {@ " + N
    // + "}" to `target`.
    void createAdditionalLink(const String& descriptor, const String& target, unsigned index);
    // Follows the links from `descriptor` to a descriptor that is no link;
    // stops at the first descriptor met twice (a cycle) and returns it.
    String resolveDescriptor(const String& descriptor);

    // The bit set or logic-value set at a value word of this file; unlike the
    // base's getBitSet and getScLogicSet, a stored record's count is read in
    // the file's byte order.
    _jyx_telva_utl::BitSet fetchBitSet(int64_t word);
    _jyx_telva_utl::ScLogicSet fetchScLogicSet(int64_t word);

    // The index of the chain that starts at `firstBlock` (a track of
    // `dataSize`-byte values): its sound blocks up to the first that fails
    // the checks, in chain order. Made on first use; valid until the next
    // call of unload (or of this operation for another chain, which may add
    // to the table).
    const DbBlockIndex& getBlockIndex(uint64_t firstBlock, uint32_t dataSize);

    // The index of that chain when it was made, else null.
    const DbBlockIndex* findBlockIndex(uint64_t firstBlock, uint32_t dataSize) const;
    // Keeps the page of `pointer` mapped until unload (read-only mappings;
    // nothing for memory records and read-write mappings).
    void keepMapped(const FileDbPointer<void>& pointer);

    // Entries of the handle table, for inspection.
    size_t getHandleTableSize() const { return handleTable.size(); }
    bool isReverted() const { return readingFlags.byteSwapped; }

  private:
    _jyx_telva_utl::StringHashMap<uint64_t> handleTable;
    _jyx_telva_utl::StringHashMap<String> linkTable;
    _jyx_telva_utl::HashMultiMap<String, String> reverseLinkTable;
    std::map<std::pair<uint64_t, uint32_t>, DbBlockIndex> blockIndexes;
    std::vector<FileDbPointer<void>> keptPages;  // by page number
};

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBDATABASEMAPPING_H
