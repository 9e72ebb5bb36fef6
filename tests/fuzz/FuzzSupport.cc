// Helpers shared by the fuzz targets (see FuzzTarget.h).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FuzzTarget.h"

namespace v2fuzz {

namespace {

// One pwrite may store fewer bytes than asked, so the loop advances pointer, size and offset
// together until nothing is left; a return of 0 counts as failure, which keeps the loop from
// spinning.
void writeAll(int fd, const void* data, size_t size, uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::perror("fuzz scratch file");
            abort();
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
}

}  // namespace

void checkFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::fflush(stderr);
    abort();
}

ScratchFile& ScratchFile::get() {
    static ScratchFile file;
    return file;
}

ScratchFile::ScratchFile() : fd(-1) {
    fd = memfd_create("v2fuzz", MFD_CLOEXEC);
    if (fd >= 0) {
        name = "/proc/self/fd/" + std::to_string(fd);
        // The descriptor stays open, since the /proc name resolves only while it does; without a
        // usable /proc the code falls through to a temporary file.
        if (access(name.c_str(), R_OK) == 0) return;
        close(fd);
        fd = -1;
    }
    std::string pattern = testsupport::temporaryRoot() + "/jyxtelvafuzzXXXXXX";
    fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        std::perror("fuzz scratch file");
        abort();
    }
    // Unlinked at once would make it unreachable by name: it is removed at
    // exit instead.
    name = pattern;
    // A captureless lambda can reach only a static, and building the string before registering the
    // handler keeps it alive until the handler has run.
    static std::string removeAtExit;
    removeAtExit = name;
    atexit([] { unlink(removeAtExit.c_str()); });
}

void ScratchFile::write(const void* data, size_t size) {
    if (ftruncate(fd, 0) != 0) abort();
    if (size > 0) writeAll(fd, data, size, 0);
}

void ScratchFile::write(const std::vector<Piece>& pieces, uint64_t length) {
    // Cutting to 0 first discards the previous input, so growing to `length` gives zeros wherever
    // no piece lands; resizing directly would leave old bytes in the gaps.
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(length)) != 0) abort();
    for (const Piece& piece : pieces) {
        if (piece.size > 0) writeAll(fd, piece.data, piece.size, piece.offset);
    }
}

}  // namespace v2fuzz
