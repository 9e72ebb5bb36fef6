// The paged file database: one file seen as a 64-bit address space of
// records that are appended and never move, mapped into memory one page at a
// time. The analysis database, the wave database and the random-access
// compressed file derive from FileDbFileMapping.
//
// ADDRESSES (u64). 0 is null. Below 2^62: a file offset. Bit 62 set (bit 63
// clear): a record in process memory, made by a read-only mapping's
// allocation; the address with bit 62 cleared is the pointer to it. Bit 63
// set: an immediate value (see FileDbRecords below), never an address.
// Permanent allocations are rounded up to multiples of 8, so records start at
// multiples of 8 (raw data excepted).
//
// FILE LAYOUT. Every client first allocates 8 bytes (addresses 0 to 7, so no
// record has the null address), then its header at address 8, which begins
// with the 448-byte FileDbHeader; the client's own fields follow at 456.
//
// FileDbHeader, 448 bytes at file offset 8 (offsets from its start). Every
// multi-byte field of the file is in the writer's byte order; this code never
// converts anything and only tells clients (readingFlags.byteSwapped) that a
// file was written in the reverse order.
//
//   offset size  content
//   0      21    "jyx/telva/utl/filedb" and a NUL; 21..31 not written
//   32     6     "2.3.0" and a NUL; 38..63 not written
//   64     8     byte-order magic 0xA97650E9771FE1F0 in the writer's order
//                (little-endian: F0 E1 1F 77 E9 50 76 A9); the magic is
//                this format's own constant, the tag and version are
//                written but never checked
//   72     8     databaseSize: 448 when initialised; every flush and unload
//                of a read-write mapping stores the database size
//   80     48    zero
//   128    320   40 u64 free-list heads, size class 0 first (0: empty)
//
// PAGES. 4096 pages follow each other in the file: pages 0 to 5 are 1, 1, 2,
// 4, 8 and 16 MiB long, pages 6 to 4095 32 MiB each (page p >= 6 starts at
// (p - 5) * 32 MiB). The address space ends at 4091 * 32 MiB; `whatPage`
// answers kNoPage beyond it. Permanent allocations never cross a page end:
// one that does not fit the rest of the current page moves on to the next
// page, and the tail of the page is lost (with 100 bytes used in page 0, a
// 2 MiB request lands at 2 MiB, the start of page 2). A request above 32 MiB,
// or past the last page, fails with address 0.
//
// Size classes (`getFixedMemoryIndex`) of the free lists: class 0 for sizes
// up to 8, 1 for 9 to 16, then every power of two is split at one and a half
// times the one below (17-24, 25-32, 33-48, 49-64, ...) up to class 39
// (6,291,457 to 8,388,608). `alloc` makes every new block as large as its
// class's upper bound, so a recycled block is never smaller than a request.
//
// ACCESS MODES. Both modes refuse a path that is not a regular file (a FIFO,
// a directory, a device: "<path> is not a regular file") without waiting on
// it; read-write refuses a symbolic link too (never written through). Read-write: the file is
// created when missing, pages are mapped shared and mapping a page first reserves the page's disk
// space, growing the file to the page's end (so a full file system fails the mapping instead of
// faulting a later write into it); an existing file of at least 456 bytes whose header does not
// carry the magic in this machine's order is refused (the mapping stays invalid and the file is
// left alone). Read-only: the file is untrusted input. Pages are mapped as private copies only as
// far as the file reaches; reads are bounded by the readable length of their page; permanent
// allocations are made in process memory (and so are `alloc`s: the file's free lists are not used);
// the header is checked when the file holds at least 448 bytes.
//
// INVARIANTS (checkInvariants; at quiescent points):
//  1. currentPage < kPageCount; pages below it are full (used >= size) in a
//     read-write mapping.
//  2. Every page's layout follows the geometry above.
//  3. A mapped page's length is its size (shared) or at most its size
//     (private); no pin counts are negative.
//  4. Every memory allocation is on the liveMemory list and in the range
//     table, and nothing else is.
//  5. The string table and its creator exist exactly while loaded.
//
// STATES. Constructed = loaded. `unload` closes the file, frees the string
// table and the memory allocations (their addresses are dead afterwards) and
// unmaps every unpinned page; `load` opens the file again and lays the pages
// out anew from its size. After a read-write reopen allocation resumes at the
// end of the file (for a file last written through mapped pages, at the start
// of the page after the highest one mapped).
//
// CONCURRENCY. Any number of threads may call access, getData,
// expandPermanentAllocation, the string, set and block operations, and copy
// or drop pointers at once. `alloc` and `free` lock against each other. Raw
// expansion, sync, load, unload and destruction are ordered by the clients.
//
// FILES CUT UNDER THE READER. A read-only mapping's pages are guarded
// (storage/filedb/ShrinkGuard.h): when another program cuts the file, reads
// past its new end read zeros instead of raising SIGBUS, and
// wasCutWhileMapped() tells. Raw reads come short there.
//
// PROBLEM: a shared (read-write) mapping assumes the file keeps its size
// while it is mapped: a file truncated by another process under it raises
// SIGBUS on access.
#ifndef STORAGE_FILEDB_FILEDB_H
#define STORAGE_FILEDB_FILEDB_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "storage/filedb/Cache.h"
#include "storage/filedb/FileDbPointer.h"
#include "storage/filedb/MappedFile.h"
#include "utl/BitSet.h"
#include "utl/FixedWidth.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace filedb {

enum class FileDbAccess : int {
    ReadWrite = 0,
    ReadOnly = 1,
};

struct FileDbDatabaseReadingFlags {
    FileDbDatabaseReadingFlags() : byteSwapped(false) {}
    bool byteSwapped;  // the file was written in the reverse byte order
};

// The 448-byte header at address 8 (layout in the file comment). Fields are
// loaded and stored at their offsets (utl/FixedWidth.h), so a header may sit
// at any address.
class FileDbHeader {
  public:
    static constexpr uint64_t kMagic = 0xA97650E9771FE1F0ull;
    static constexpr unsigned kSize = 448;
    static constexpr unsigned kFreeListCount = 40;
    static constexpr unsigned kTagOffset = 0;
    static constexpr unsigned kVersionOffset = 32;
    static constexpr unsigned kMagicOffset = 64;
    static constexpr unsigned kDatabaseSizeOffset = 72;
    static constexpr unsigned kFreeListOffset = 128;

    // Writes the tag, version, magic, databaseSize 448, zeros in bytes 76 to
    // 127 and 40 empty free lists. Bytes 21-31 and 38-63 are not written.
    void initWriting();
    // Whether `header` (may be null) carries the magic: in this machine's
    // order (byteSwapped false) or byte-reversed (byteSwapped true). On
    // false the flags are left as they were.
    static bool initReading(const FileDbHeader* header, FileDbDatabaseReadingFlags& flags);

    uint64_t getMagic() const { return fixed_width::load<uint64_t>(bytes + kMagicOffset); }
    uint64_t getDatabaseSize() const {
        return fixed_width::load<uint64_t>(bytes + kDatabaseSizeOffset);
    }
    void setDatabaseSize(uint64_t size) {
        fixed_width::store<uint64_t>(bytes + kDatabaseSizeOffset, size);
    }
    uint64_t getFreeListHead(unsigned sizeClass) const {
        return fixed_width::load<uint64_t>(bytes + kFreeListOffset + 8 * sizeClass);
    }
    void setFreeListHead(unsigned sizeClass, uint64_t address) {
        fixed_width::store<uint64_t>(bytes + kFreeListOffset + 8 * sizeClass, address);
    }

    unsigned char bytes[kSize];
};
static_assert(sizeof(FileDbHeader) == 448, "file-database header is 448 bytes");

// A length and a pointer to bytes that belong to the caller.
struct ByteBlockData {
    ByteBlockData() : length(0), data(nullptr) {}
    ByteBlockData(unsigned length, const void* data) : length(length), data(data) {}
    unsigned length;
    const void* data;
};

class FileDbFileMapping {
  public:
    static constexpr unsigned kPageCount = 4096;
    // What `whatPage` answers for an address beyond the address space.
    static constexpr unsigned kNoPage = kPageCount;
    static constexpr uint64_t kMemoryBit = uint64_t(1) << 62;
    static constexpr uint64_t kImmediateBit = uint64_t(1) << 63;
    static constexpr uint32_t kLargestPage = 32u << 20;
    static constexpr unsigned kFreeListCount = FileDbHeader::kFreeListCount;
    static constexpr unsigned kStringTableCapacity = 10000;

    class StringCacher;
    // Text to the address of its stored copy; bounded, so a text written
    // again after falling out of it is stored again.
    class StringTable : public StringCache<uint64_t> {
      public:
        StringTable() : StringCache<uint64_t>(kStringTableCapacity, nullptr) {}
    };
    // Stores a text as a string record of the mapping.
    class StringCacher : public StringTable::DataCreator {
      public:
        explicit StringCacher(FileDbFileMapping* mapping) : mapping(mapping) {}
        // Allocates length + 1 bytes permanently (in memory for a read-only
        // mapping), copies the characters and the NUL; the address, or 0 for
        // a null text or when the record cannot be reached.
        uint64_t createData(const String& text) override;

      private:
        FileDbFileMapping* mapping;
    };

    // The 8 bytes in front of each memory allocation of a read-only mapping.
    struct LivePointerHead {
        LivePointerHead* previous;
    };
    static_assert(sizeof(LivePointerHead) == 8, "live pointer heads are 8 bytes");

    // Keeps the name and the access mode, then loads (see `load`). Throws
    // only when memory runs out; a file that cannot be opened or is refused
    // gives an invalid mapping (isValid false, getLoadError tells why).
    FileDbFileMapping(const String& fileName, FileDbAccess access);
    // Unloads and closes the file. No pointer into the mapping may be live.
    virtual ~FileDbFileMapping();
    FileDbFileMapping(const FileDbFileMapping&) = delete;
    FileDbFileMapping& operator=(const FileDbFileMapping&) = delete;

    // Writes the mapped pages back (sync).
    virtual void flush();
    // The file is open and, read-only, its header was accepted.
    virtual bool isValid();
    // Closes the database (unload_self).
    virtual void unload();
    // Opens it again (load_self).
    virtual void load();

    // Read-write: stores the database size in the header's databaseSize
    // (when the header can be reached); then writes every mapped page from
    // 0 to currentPage back to the file.
    void sync();

    // A pinned pointer to the record at `address`. Null for address 0, for an
    // address with bit 63 set, in a read-write mapping for an address at or
    // beyond the database size, for an address beyond the address space or
    // beyond the readable part of its page, and for a memory address that is
    // not inside one of this mapping's memory allocations. A newly mapped
    // page unmaps the nearest unpinned mapped page above and below it.
    FileDbPointer<void> access(uint64_t address);
    // The same, typed: also null when a T does not fit in the readable bytes
    // or would be misaligned.
    template <class T>
    FileDbPointer<T> getData(uint64_t address) {
        return FileDbPointer<T>(access(address));
    }

    // The address of `size` new bytes, rounded up to a multiple of 8, in the
    // current page or the next one they fit in (read-only: in process
    // memory). The bytes are not cleared (fresh file space reads as zero).
    // 0 when the request exceeds the largest page, would pass the last
    // page, or (read-only) memory is exhausted. Lock-free.
    uint64_t expandPermanentAllocation(uint32_t size);
    // The address of `size` contiguous, unaligned bytes at the end of the
    // database, which may run over page ends (read and written through
    // rawRead and rawWrite). 0 for read-only mappings and when the bytes
    // would pass the last page. One writer at a time.
    uint64_t expandPermanentAllocationForRawData(uint32_t size);
    // The database size, where raw data would go next; 0 for read-only.
    uint64_t beginRawExpansion();
    // Rounds the current page's used bytes up to a multiple of 8, so that
    // permanent allocations are aligned again after raw data.
    void endRawExpansion();
    // File reads and writes at `address`, bypassing the pages. The bytes
    // transferred; 0 on failure and for writes of a read-only mapping.
    uint32_t rawRead(uint64_t address, void* buffer, uint32_t size);
    uint32_t rawWrite(uint64_t address, const void* data, uint32_t size);

    // A block of at least `size` bytes: the latest block freed in its size
    // class, or a new permanent allocation as large as the class's upper
    // bound (sizes above 8 MiB have no class: exactly the size rounded to
    // 8). Read-only mappings always allocate in memory. 0 on failure.
    uint64_t alloc(uint32_t size);
    // Puts a block obtained from `alloc` with the same `size` on its class's
    // free list (last in, first out). Nothing for read-only mappings, for
    // sizes above 8 MiB and for blocks that cannot be reached.
    void free(uint64_t address, uint32_t size);

    // The size class of `size` (classes above 39 have no free list).
    static unsigned getFixedMemoryIndex(uint32_t size);
    // The largest size of class `sizeClass`.
    static uint32_t getFixedMemorySize(unsigned sizeClass);
    // The page of `address`; kNoPage beyond the address space.
    static unsigned whatPage(uint64_t address);
    // The length of page `page` (< kPageCount).
    static uint32_t getPageSize(unsigned page);
    // The address of the first byte of page `page` (< kPageCount).
    static uint64_t getPageStart(unsigned page);

    // The end of the allocated address space: the current page's offset plus
    // its used bytes. Read-only: the end of the page after the last complete
    // one of the file.
    uint64_t getDatabaseSize() const;

    // Stored values (FileDbRecords.cc). Value words: 0 is
    // null; bit 63 set is an immediate; anything else an address.
    //
    // Immediate string, length 0 to 6: bytes 0-6 the characters and NUL
    // padding, byte 7 0xFF (the empty string is 0xFF00000000000000).
    // Stored string: the characters and a NUL, length + 1 rounded to 8.
    // Byte block: u32 length, then the bytes; an empty block is never stored.
    // Bit set of at most 56 bits (7 bytes): bytes 0-6 the set's bytes, byte 7
    // 0x80 | bit count; larger: u32 bit count, then the (count + 7) / 8
    // bytes. Logic-value set of at most 28 values: the same with the value
    // count and (2 count + 7) / 8 bytes.
    // Byte 0 of an immediate is the lowest-addressed byte of the word as
    // stored (the least significant on this machine).

    // 0 for the null String; the immediate for up to 6 characters; else the
    // address of its string record, shared while the text stays among the
    // string table's 10,000 most recently written texts.
    uint64_t writeString(const String& text);
    // The null String for 0 and for a record that cannot be reached or has
    // no NUL within its page; else the text. Readers that must tell no
    // string from a damaged one use readString.
    String getString(int64_t word);
    // The string of `word` into `text` (the null String for 0); false when
    // the word names a record that cannot be reached or has no NUL within
    // its page: the file is damaged there, `text` is then null.
    bool readString(int64_t word, String& text);
    // The address of a new byte-block record; 0 for a null or empty block.
    uint64_t writeByteBlock(const ByteBlock& block);
    uint64_t writeByteBlockData(const ByteBlockData& data);
    // 0 for a set without bytes; an immediate or a new record's address.
    uint64_t writeBitSet(const BitSet& set);
    uint64_t writeScLogicSet(const ScLogicSet& set);
    // 0 and records that cannot be read whole give an empty set.
    BitSet getBitSet(int64_t word);
    ScLogicSet getScLogicSet(int64_t word);

    const String& getFileName() const { return fileName; }
    FileDbAccess getAccess() const { return accessMode; }
    // Why the last load left the mapping invalid (one line naming the file);
    // the null String while valid.
    const String& getLoadError() const { return loadError; }
    // Throws the load error as an Exception when the mapping is not valid.
    void checkValid_ex();
    // Whether a read of a read-only page found the file cut under it (file
    // comment). Any thread.
    bool wasCutWhileMapped() const { return mappedFile->wasCut(); }
    // Why the file could not grow for a page or a raw expansion, as one line
    // naming the file and the system's reason (`The file "F" cannot grow: No
    // space left on device.`); the null String while every growth worked.
    // Accesses and allocations that fail for want of space answer null or 0;
    // this tells their callers why.
    String getGrowthError() const;
    // Whether the bytes written through the mapping reached the file: the
    // null String, or the reason they may not have, naming the file: a
    // write-back (msync) or the close that failed (`The file "F" cannot be
    // written: Input/output error.`). Writers check it (with the growth
    // error) after their final flush, and after unloading, when the last
    // pages went back and the file was closed.
    String getWriteError() const;
    // Page records, for inspection.
    const FileDbPage& getPage(unsigned page) const { return pages[page]; }
    unsigned getCurrentPage() const { return currentPage.load(std::memory_order_acquire); }
    // Asserts the invariants of the file comment (debug builds only; call
    // when no other thread uses the mapping).
    void checkInvariants() const;

    // Set by load: whether the file's multi-byte fields are reversed.
    FileDbDatabaseReadingFlags readingFlags;

  protected:
    // Creates the string table, opens the file (keeping one already open on
    // the same file in the same mode), lays the pages out from the file's
    // size and decides validity.
    void load_self();
    // Stores the database size (read-write), writes back and unmaps every
    // unpinned page, closes the file, deletes the string table and frees the
    // memory allocations.
    void unload_self();

  private:
    bool isReadOnly() const { return accessMode == FileDbAccess::ReadOnly; }
    void layOutPages(uint64_t fileSize);
    void checkHeaderForWriting(uint64_t fileSize);
    void closeFile();
    uint64_t allocateMemory(uint64_t size);
    void freeMemoryAllocations();
    FileDbPointer<void> accessMemory(uint64_t address);
    void unmapNeighbours(unsigned page);

    String fileName;
    FileDbAccess accessMode;
    std::unique_ptr<FileDbPage[]> pages;
    std::atomic<uint32_t> currentPage;
    std::unique_ptr<MappedFile> mappedFile;
    bool valid;
    StringTable* stringTable;
    StringCacher* stringCacher;
    std::atomic<LivePointerHead*> liveMemory;
    String loadError;

    // Memory allocations by their data's first byte, to their end; lets
    // `access` refuse memory addresses that are not this mapping's own.
    mutable std::shared_mutex memoryRangesLock;
    std::map<uintptr_t, uintptr_t> memoryRanges;
    std::mutex growthLock;  // growing the file for a shared page
    std::mutex freeListLock;
};

// A pinned pointer to a byte-block record (u32 length, then the bytes). A
// record whose length runs past the readable bytes reads as null.
class FileDbByteBlockRecord {
  public:
    uint32_t getLength() const { return fixed_width::load<uint32_t>(header); }
    void setLength(uint32_t n) { fixed_width::store<uint32_t>(header, n); }
    unsigned char* getBytes() { return header + 4; }
    const unsigned char* getBytes() const { return header + 4; }

  private:
    unsigned char header[4];
};

class FileDbByteBlockPointer : public FileDbPointer<FileDbByteBlockRecord> {
  public:
    FileDbByteBlockPointer() {}
    // The record at `address` of `mapping`, checked against its length.
    FileDbByteBlockPointer(FileDbFileMapping* mapping, uint64_t address);

    // Stores the block as a new permanent record and returns the pointer to
    // it; the null pointer for a null or empty block or when the record
    // cannot be allocated or reached.
    static FileDbByteBlockPointer allocatePermanent(FileDbFileMapping* mapping,
                                                    const ByteBlock& block);
    static FileDbByteBlockPointer allocatePermanent(FileDbFileMapping* mapping,
                                                    const ByteBlockData& data);

    // The block's length and bytes (0 and null for the null pointer).
    uint32_t getLength() const { return get() ? get()->getLength() : 0; }
    const unsigned char* getBytes() const { return get() ? get()->getBytes() : nullptr; }
    // A copy of the bytes; the null block for the null pointer.
    ByteBlock getByteBlock() const;

  private:
    explicit FileDbByteBlockPointer(FileDbPointer<void>&& record);
};

}  // namespace filedb
}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_FILEDB_H
