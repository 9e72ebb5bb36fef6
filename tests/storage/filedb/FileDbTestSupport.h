// Throw-away directories and whole-file reads and writes for the file
// database tests.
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

// A fresh directory under TMPDIR (or /tmp), removed with its contents.
class TempDir {
  public:
    TempDir() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/filedbXXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) root = pattern;
    }
    ~TempDir() {
        if (!root.empty()) _jyx_telva_utl::ShellUtilities::rm_rf(root.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return root + "/" + name; }

  private:
    std::string root;
};

inline std::string readBytes(const std::string& path) {
    std::string content;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return content;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    fclose(f);
    return content;
}

inline void writeBytes(const std::string& path, const std::string& content) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

inline long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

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
