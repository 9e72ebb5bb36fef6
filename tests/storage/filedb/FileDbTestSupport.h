// What the file database tests share: a database set up as its clients set
// it up, and the bytes of a stored word.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/filedb/FileDb.h"
#include "utl/ShellUtilities.h"

namespace filedb_test {

// What every client does first: reserve addresses 0 to 7 and put an
// initialised header at address 8 (followed by `extra` bytes of the
// client's own header).
inline void initDatabase(_jyx_telva_utl::filedb::FileDbFileMapping& db, uint32_t extra = 0) {
    using namespace _jyx_telva_utl::filedb;
    db.expandPermanentAllocation(8);
    uint64_t header = db.expandPermanentAllocation(FileDbHeader::kSize + extra);
    FileDbPointer<FileDbHeader> h = db.getData<FileDbHeader>(header);
    if (h) h->initWriting();
}

inline std::string u64Bytes(uint64_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 8);
}

}  // namespace filedb_test
