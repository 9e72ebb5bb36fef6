// A track record of a wave database file (layout in wave_db/DbLayout.h)
// copied into this machine's byte order: what a reader needs to walk the
// track and to name it.
#ifndef WAVE_DB_DBTRACK_H
#define WAVE_DB_DBTRACK_H

#include <cstdint>

#include "storage/filedb/FileDb.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace wave_db {

namespace impl {
class DbDatabaseMapping;
class DbHandle;
}  // namespace impl

using _jyx_telva_utl::filedb::FileDbDatabaseReadingFlags;

// A plain value: copying it copies the record; it owns nothing.
class DbTrack {
  public:
    // How a track's transactions are kept (getTransactionKind).
    enum TransactionKind {
        kNoTransactions = 0,
        kTransactionTrack = 1,  // csc value kind 24
        kTlmKind6Or8 = 2,       // TLM kind 6 or 8
        kTlmKind0 = 3,          // TLM kind 0
    };

    // Every field 0, the flag clear.
    DbTrack();
    // The host-order copy of the record `record` (null: as the default) of a
    // file read with `flags`: the addresses, dataSize, cscValueKind and
    // tlmKind are reversed when the file was written in the other byte order;
    // mustBeTracedWithParent is 1 for any non-zero word; trackNumber and the
    // reserved word are copied as stored.
    DbTrack(const impl::DbHandle* record, FileDbDatabaseReadingFlags flags);

    // The names stored in the file of `mapping` (null: the null String).
    _jyx_telva_utl::String getDescriptorString(impl::DbDatabaseMapping* mapping) const;
    _jyx_telva_utl::String getName(impl::DbDatabaseMapping* mapping) const;
    _jyx_telva_utl::String getSimpleName(impl::DbDatabaseMapping* mapping) const;
    _jyx_telva_utl::String getTypeName(impl::DbDatabaseMapping* mapping) const;

    // 1 for cscValueKind 24; else 2 for tlmKind 6 or 8; else 3 for tlmKind 0;
    // else 0.
    int getTransactionKind() const;
    // True for a track of cscValueKind 24 whose descriptor holds no '@'.
    bool canHavePipelinedTransactions(impl::DbDatabaseMapping* mapping) const;

    uint64_t firstBlock;
    uint64_t descriptorString;
    uint64_t visibleName;
    uint64_t simpleVisibleName;
    uint64_t typeVisibleName;
    uint32_t dataSize;
    uint32_t mustBeTracedWithParent;
    uint32_t cscValueKind;
    uint32_t tlmKind;
    uint32_t trackNumber;
    uint32_t reserved;
    FileDbDatabaseReadingFlags readingFlags;
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBTRACK_H
