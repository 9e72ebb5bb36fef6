// File descriptors for the paged file database, and their mappings.
#include "storage/filedb/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "utl/FileUtilities.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// Keeps one descriptor and does all file work through it. Both opens pass through one helper,
// which leaves either a usable descriptor or the closed value that the other methods test for.
// Sizes are found by seeking to the end, while reads and writes carry their own offsets and so do
// not depend on those seeks. Growth ends in a single zero byte written at the new last position,
// so callers first compare the present size; reserve asks for real disk space and falls back to
// that growth.
void reportSizeFailure() { std::perror("Failed to get file size"); }

// System calls take a signed off_t, so an offset with its top bit set would reach them as a
// negative number.
bool isNegative(uint64_t offset) { return int64_t(offset) < 0; }

}  // namespace
}  // namespace impl

MappedFile::MappedFile(const String& path)
    : path(path), writable(false), notRegular(false), fd(invalidHandle()), cut(false) {}

MappedFile::~MappedFile() { closeFile(); }

int MappedFile::openWith(int flags) {
    if (fd != invalidHandle()) closeFile();
    // Reset before the empty-path return, so the flag tells of the latest open only.
    notRegular = false;
    if (path.isEmpty()) return fd = invalidHandle();
    // Anything but a regular file is refused without waiting on it (a FIFO
    // without a writer would block the open).
    int opened = FileUtilities::openRegularFile(path, flags | O_LARGEFILE, &notRegular);
    // A symbolic link where a file is written (O_NOFOLLOW) is no regular
    // file either.
    if (opened < 0 && (flags & O_NOFOLLOW) != 0 && errno == ELOOP) notRegular = true;
    if (opened < 0) return fd = invalidHandle();
    return fd = opened;
}

// Never written through a link standing at the file's name: the write
// would land where the link points.
int MappedFile::openWritableFile() { return openWith(O_RDWR | O_CREAT | O_NOFOLLOW); }

int MappedFile::openReadOnlyFile() { return openWith(O_RDONLY); }

int MappedFile::closeFile() {
    if (fd == invalidHandle()) return -1;
    int result = ::close(fd);
    // Noted at once, before another call can change errno.
    if (result != 0) noteWriteError(errno);
    // Cleared even after a failed close: Linux has released the descriptor by then, and closing
    // the number again could hit a file opened since.
    fd = invalidHandle();
    return result;
}

bool MappedFile::gotoEndOfFile(uint64_t* end) const {
    if (fd == invalidHandle()) return false;
    off_t offset = ::lseek(fd, 0, SEEK_END);
    if (offset < 0) return false;
    if (end != nullptr) *end = uint64_t(offset);
    return true;
}

uint64_t MappedFile::getFileSize() const {
    uint64_t size = 0;
    if (!gotoEndOfFile(&size)) {
        // No system call was made for a closed file, so errno is set here to give perror a fitting
        // reason.
        if (fd == invalidHandle()) errno = EBADF;
        impl::reportSizeFailure();
        return 0;
    }
    return size;
}

bool MappedFile::setFilePosition(uint64_t offset) const {
    if (impl::isNegative(offset) || fd == invalidHandle()) return false;
    return ::lseek(fd, off_t(offset), SEEK_SET) >= 0;
}

int64_t MappedFile::readRawData(uint64_t offset, void* buffer, unsigned length) {
    if (length == 0 || impl::isNegative(offset) || fd == invalidHandle()) return 0;
    char* bytes = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        // Each round asks for the rest only: if 4096 of 10000 bytes arrive, the next call wants
        // 5904 at `offset` + 4096.
        ssize_t n = ::pread(fd, bytes + done, length - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already read are reported in place of the error, so callers must compare the
            // result with `length`.
            return done == 0 ? -1 : int64_t(done);
        }
        if (n == 0) break;  // end of file
        done += uint64_t(n);
    }
    return int64_t(done);
}

int64_t MappedFile::writeRawData(uint64_t offset, const void* data, unsigned length) {
    if (length == 0 || impl::isNegative(offset) || fd == invalidHandle()) return 0;
    const char* bytes = static_cast<const char*>(data);
    uint64_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd, bytes + done, length - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Only errors about space or size limits count as failed growth here; growTo records
            // other errors for its own write.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                growthError.store(errno, std::memory_order_release);
            return done == 0 ? -1 : int64_t(done);
        }
        if (n == 0) break;  // nothing accepted (should not happen for files)
        done += uint64_t(n);
    }
    return int64_t(done);
}

void* MappedFile::mapSharedMemory(uint64_t offset, unsigned length) const {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(offset));
}

void* MappedFile::mapPrivateMemory(uint64_t offset, unsigned length) const {
    uint64_t size = 0;
    if (!gotoEndOfFile(&size)) {
        if (fd == invalidHandle()) errno = EBADF;
        impl::reportSizeFailure();
        return nullptr;
    }
    // Touching a mapped page wholly past the end of the file raises SIGBUS, so such a window is
    // refused and a longer one is cut. With a size of 10000, offset 8192 and length 4096 become
    // 1808 bytes.
    if (offset >= size) return nullptr;
    if (offset + length > size) length = unsigned(size - offset);
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, off_t(offset));
}

long long MappedFile::getFreeSpaceOnDevice() const {
    if (fd == invalidHandle()) return 0;
    struct statvfs info;
    if (::fstatvfs(fd, &info) != 0) return 0;
    // Block counts are in units of f_frsize; both factors are widened before the product.
    return (long long)info.f_frsize * (long long)info.f_bavail;
}

bool MappedFile::growTo(uint64_t size) {
    // Zero is refused before `size - 1` is used as an offset, where it would wrap around.
    if (fd == invalidHandle() || size == 0 || impl::isNegative(size - 1)) return false;
    const char zero = 0;
    // The caller must know the file is shorter than `size`, or this would overwrite a live byte.
    // Growing from 4096 to 8192 writes byte 8191 and leaves a hole before it.
    if (writeRawData(size - 1, &zero, 1) == 1) return true;
    growthError.store(errno != 0 ? errno : EIO, std::memory_order_release);
    return false;
}

bool MappedFile::reserve(uint64_t offset, uint64_t length) {
    if (fd == invalidHandle()) {
        errno = EBADF;
        return false;
    }
    uint64_t end = offset + length;
    // Checked before any call, since the sum may wrap or pass the largest signed offset.
    if (impl::isNegative(offset) || impl::isNegative(end) || end < offset) {
        errno = EFBIG;
        growthError.store(EFBIG, std::memory_order_release);
        return false;
    }
    // fallocate rejects a length of 0 with EINVAL, so an empty range succeeds here.
    if (length == 0) return true;
    int result;
    do {
        result = ::fallocate(fd, 0, off_t(offset), off_t(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    // No reservation on this file system (glibc's emulation in
    // posix_fallocate would rewrite bytes other threads may be writing):
    // grow it as before.
    if (errno == EOPNOTSUPP || errno == ENOSYS) return ensureSize(end);
    growthError.store(errno, std::memory_order_release);
    return false;
}

bool MappedFile::setSize(uint64_t size) {
    uint64_t present = getFileSize();
    if (size <= present) {
        // getFileSize gives 0 for a closed file, so a request for size 0 gets this far and needs
        // its own check.
        if (fd == invalidHandle() || impl::isNegative(size)) return false;
        return ::ftruncate(fd, off_t(size)) == 0;
    }
    return growTo(size);
}

bool MappedFile::ensureSize(uint64_t size) {
    uint64_t present = getFileSize();
    if (present >= size) return true;
    return growTo(size);
}

bool MappedFile::ensureExpansion(uint64_t extra) {
    if (extra == 0) return true;
    // With `extra` above 0 the target lies past the present end, so setSize grows the file.
    return setSize(getFileSize() + extra);
}

bool MappedFile::setExpandedSize(uint64_t size) {
    if (size == 0 || fd == invalidHandle()) return false;
    uint64_t present = 0;
    // Seeks directly instead of calling getFileSize, so a failed seek prints no message.
    if (gotoEndOfFile(&present) && present >= size) return true;
    return growTo(size);
}

// ---------------------------------------------------------------- MappedFileUtilities

bool MappedFileUtilities::isMappedPointerValid(const void* pointer) {
    // Covers both failure values: mmap returns MAP_FAILED, and mapPrivateMemory may also return
    // null.
    return pointer != nullptr && pointer != MAP_FAILED;
}

bool MappedFileUtilities::syncMemory(void* pointer, unsigned length) {
    // With no valid mapping there is nothing to write back, which counts as success.
    return !isMappedPointerValid(pointer) || ::msync(pointer, length, MS_SYNC) == 0;
}

void MappedFileUtilities::unmapMemory(void* pointer, unsigned length) {
    if (isMappedPointerValid(pointer)) ::munmap(pointer, length);
}

}  // namespace _jyx_telva_utl
