// The process-wide tables of opened wave database files, and the string
// databases through which a value stored in a wave database (a string, a bit
// set, a logic-value set) is fetched by its reference.
//
// TABLES. One for writing (mappings opened read-write) and one for reading
// (read-only), each made on first use and kept until the process ends. A
// table shares one DbDatabaseMapping among all users of a path and counts
// them: the mapping is opened by the first createDbDatabaseMapping of its
// path and deleted (unmapped and closed) by the freeDbDatabaseMapping that
// brings the count to 0. The tables are for one thread at a time.
#ifndef WAVE_DB_FILETABLE_H
#define WAVE_DB_FILETABLE_H

#include <cstdint>

#include "storage/filedb/FileDb.h"
#include "utl/BitSet.h"
#include "utl/HashMap.h"
#include "utl/String.h"
#include "wave_db/DbDatabaseMapping.h"

namespace _jyx_telva_v2 {
namespace wave_db {

// A counted object; the count starts at 0 and is kept by its holders, who
// delete the object when they let go of the last count.
class ObjectWithReferenceCounter {
  public:
    ObjectWithReferenceCounter() : referenceCount(0) {}
    virtual ~ObjectWithReferenceCounter() {}

    int referenceCount;
};

// Fetches the values stored in one wave database by their 64-bit references.
class WaveStringDb : public ObjectWithReferenceCounter {
  public:
    virtual _jyx_telva_utl::String fetchString(uint64_t reference) = 0;
    virtual _jyx_telva_utl::BitSet fetchBitSet(uint64_t reference) = 0;
    virtual _jyx_telva_utl::ScLogicSet fetchScLogicSet(uint64_t reference) = 0;
};

class FileTable {
  public:
    // Finds its file by path in the read-only table at every fetch (it keeps
    // no file open): a file that is not open there, or open only in the
    // writable table, gives empty results (the null String, a set of no
    // bits, a logic set of no values).
    class IndirectWaveStringDb : public WaveStringDb {
      public:
        explicit IndirectWaveStringDb(const _jyx_telva_utl::String& path) : path(path) {}
        _jyx_telva_utl::String fetchString(uint64_t reference) override;
        _jyx_telva_utl::BitSet fetchBitSet(uint64_t reference) override;
        _jyx_telva_utl::ScLogicSet fetchScLogicSet(uint64_t reference) override;

      private:
        impl::DbDatabaseMapping* findMapping() const;
        _jyx_telva_utl::String path;
    };

    // The process-wide tables, made on first use (read-write and read-only).
    static FileTable* getWritableFilesTable();
    static FileTable* getReadonlyFilesTable();

    // The shared mapping of `path`: one more user of an open path, else a new
    // mapping (which opens the file, possibly invalid: see isValid) with one
    // user. Null for a null path. Owned by the table.
    impl::DbDatabaseMapping* createDbDatabaseMapping(const _jyx_telva_utl::String& path);
    // The mapping of an open path, or null; the count is not touched.
    impl::DbDatabaseMapping* getDbDatabaseMapping(const _jyx_telva_utl::String& path);
    // Gives one use of `path` back; the last one deletes the mapping. Nothing
    // for a null path or a path that is not open.
    void freeDbDatabaseMapping(const _jyx_telva_utl::String& path);
    // A new string database for `path`, count 0, owned by the caller.
    static WaveStringDb* getWaveStringDb(const _jyx_telva_utl::String& path);

    // The users of `path` (0 when it is not open), for inspection.
    uint32_t getUserCount(const _jyx_telva_utl::String& path) const;

  private:
    explicit FileTable(_jyx_telva_utl::filedb::FileDbAccess access) : access(access) {}

    struct Entry {
        impl::DbDatabaseMapping* mapping;
        uint32_t users;
    };
    _jyx_telva_utl::StringHashMap<Entry> files;
    _jyx_telva_utl::filedb::FileDbAccess access;

    static FileTable* writableFilesTable;
    static FileTable* readonlyFilesTable;
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_FILETABLE_H
