// A file descriptor for the paged file database: opening, sizing and growing
// the file, raw reads and writes at 64-bit offsets, and mapping windows of it
// into memory, shared or private.
//
// Nothing here throws. A failed size query is reported on standard error
// with perror("Failed to get file size") (so the line reads "Failed to get
// file size: " and the system's text); every other failure shows only in the
// result (-1, 0, false or null as stated), a failed growth also in
// getGrowthError.
//
// Size queries move the descriptor's file offset (they seek to the end); raw
// reads and writes use pread/pwrite and do not. No locks: the file database
// serialises its use of one MappedFile.
#ifndef STORAGE_FILEDB_MAPPEDFILE_H
#define STORAGE_FILEDB_MAPPEDFILE_H

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_utl {

class MappedFile {
  public:
    // Closed (descriptor invalidHandle()) on `path`.
    explicit MappedFile(const String& path);
    // Closes the file when open.
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The descriptor value of a closed file: -1.
    static int invalidHandle() { return -1; }

    // Opens `path` read-write, creating it with permissions 0644; returns and
    // keeps the descriptor (-1 on failure or for an empty path). A file that
    // is already open is closed first.
    int openWritableFile();
    // Opens `path` read-only; returns and keeps the descriptor (-1 on failure
    // or for an empty path). A file that is already open is closed first.
    int openReadOnlyFile();
    // Both opens refuse anything but a regular file (a FIFO, a directory, a
    // device): -1, and isNotRegular() true until the next open. The open
    // itself never waits (a FIFO without writer would block it).
    bool isNotRegular() const { return notRegular; }
    // close and its result; -1 when already closed. The file is closed after;
    // a close that fails is noted (getWriteError).
    int closeFile();

    // The size (offset of the end); 0 with the perror line when closed or
    // when the seek fails.
    uint64_t getFileSize() const;
    // Seeks to the end and stores the offset in `*end` (when not null);
    // false when closed or the seek fails.
    bool gotoEndOfFile(uint64_t* end) const;
    // Seeks to `offset`; false for an offset that is negative as a signed
    // number, a closed file or a failed seek.
    bool setFilePosition(uint64_t offset) const;

    // Reads `length` bytes at `offset` into `buffer`, retrying interrupted
    // and short reads. Returns the bytes read (fewer only at the end of the
    // file), 0 for length 0, a negative offset or a closed file, and -1 when
    // the first read fails.
    int64_t readRawData(uint64_t offset, void* buffer, unsigned length);
    // Writes `length` bytes of `data` at `offset`, retrying interrupted and
    // short writes. Returns the bytes written, 0 for length 0, a negative
    // offset or a closed file, and -1 when the first write fails. A write
    // refused for want of space or past the size limit sets getGrowthError.
    int64_t writeRawData(uint64_t offset, const void* data, unsigned length);

    // mmap of the window read-write and shared (changes reach the file).
    // Returns what mmap returns: MAP_FAILED on failure (see
    // MappedFileUtilities::isMappedPointerValid). The offset must be a
    // multiple of the page size.
    void* mapSharedMemory(uint64_t offset, unsigned length) const;
    // A private copy-on-write view of the window, cut at the end of the file.
    // Null when the size cannot be taken (perror line) or `offset` is at or
    // past the end; otherwise what mmap returns.
    void* mapPrivateMemory(uint64_t offset, unsigned length) const;
    // Bytes available to unprivileged users on the file's device; 0 when
    // closed or on failure.
    long long getFreeSpaceOnDevice() const;

    // Makes the file exactly `size` bytes: truncates, or grows with a hole
    // ending in one zero byte. A failed size query (perror line) counts as 0.
    bool setSize(uint64_t size);
    // Grows the file to at least `size` bytes; never shrinks.
    bool ensureSize(uint64_t size);
    // Grows the file by `extra` bytes (true at once for 0).
    bool ensureExpansion(uint64_t extra);
    // Makes the file at least `size` bytes by writing one zero byte at
    // size - 1 when it is shorter; existing bytes are never overwritten.
    // False for size 0, a closed file or a failed write.
    bool setExpandedSize(uint64_t size);
    // Gives the bytes `offset` to `offset + length` disk space (fallocate),
    // growing the file to their end when it is shorter; existing bytes are
    // never changed. Writing through a shared mapping of reserved bytes
    // cannot fault for want of space, where a write into a hole of a full
    // file system raises SIGBUS. On a file system that cannot reserve, the
    // file is only grown (as ensureSize). False for a closed file, a range
    // past the largest offset or a failed reservation (errno and
    // getGrowthError tell why).
    bool reserve(uint64_t offset, uint64_t length);
    // The errno of the last growth or reservation that failed (ENOSPC for a
    // full file system, EFBIG past the size limit); 0 when none failed.
    int getGrowthError() const { return growthError.load(std::memory_order_acquire); }
    // The errno of the first write-back (msync) or close of the file that
    // failed: bytes written through the mapping may not have reached the
    // file. 0 while none failed. noteWriteError records one (the first is
    // kept).
    int getWriteError() const { return writeError.load(std::memory_order_acquire); }
    void noteWriteError(int error) {
        int none = 0;
        writeError.compare_exchange_strong(none, error != 0 ? error : EIO);
    }

    // Whether a private mapping of the file was found cut under it (a read
    // past the file's new end, turned into zeros by
    // storage/filedb/ShrinkGuard.h); the flag the guard sets.
    bool wasCut() const { return cut.load(std::memory_order_acquire); }
    std::atomic<bool>* getCutFlag() { return &cut; }

    const String& getPath() const { return path; }
    int getFileDescriptor() const { return fd; }
    // How the owner opened the file; kept for the file database.
    bool isWritable() const { return writable; }
    void setWritable(bool value) { writable = value; }

  private:
    int openWith(int flags);
    // Writes one zero byte at size - 1.
    bool growTo(uint64_t size);

    String path;
    bool writable;
    bool notRegular;
    int fd;
    std::atomic<bool> cut;
    std::atomic<int> growthError{0};
    std::atomic<int> writeError{0};
};

class MappedFileUtilities {
  public:
    // Neither null nor MAP_FAILED.
    static bool isMappedPointerValid(const void* pointer);
    // msync(MS_SYNC) of a valid mapping; nothing otherwise. False when the
    // msync failed (errno tells why).
    static bool syncMemory(void* pointer, unsigned length);
    // munmap of a valid mapping; nothing otherwise.
    static void unmapMemory(void* pointer, unsigned length);
};

}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_MAPPEDFILE_H
