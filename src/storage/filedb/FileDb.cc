// The paged file database: pages, loading, access and allocation (the layout
// is described in storage/filedb/FileDb.h). The stored values (strings, blocks and
// sets) are in FileDbRecords.cc.
#include "storage/filedb/FileDb.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "storage/filedb/ShrinkGuard.h"
#include "utl/Exception.h"
#include "utl/FixedWidth.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_utl {
namespace filedb {

namespace impl {
namespace {

// Pages 0 to 5 grow from 1 MiB to 16 MiB and end at 32 MiB; each start below is the sum of the
// sizes before it. Sizes, starts and kFirstPages describe one layout, which decides where stored
// addresses lie, so they can only change together.
constexpr uint32_t kMiB = 1u << 20;
constexpr uint32_t kSmallPageSizes[6] = {kMiB, kMiB, 2 * kMiB, 4 * kMiB, 8 * kMiB, 16 * kMiB};
constexpr uint64_t kSmallPageStarts[6] = {0, kMiB, 2 * kMiB, 4 * kMiB, 8 * kMiB, 16 * kMiB};
// The page of each of the first 32 MiB.
constexpr uint8_t kFirstPages[32] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                     5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
// The magic sits at file offset 8 + 64.
constexpr uint64_t kMagicAddress = 8 + FileDbHeader::kMagicOffset;
// A read-write file this long holds a whole header that must be ours.
constexpr uint64_t kHeaderEnd = 8 + FileDbHeader::kSize;

// Rounds up to a multiple of 8: 13 + 7 = 20, and clearing the low three bits gives 16; 16 itself
// stays 16.
uint64_t roundUp8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

String format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: a first pass with no buffer measures the text, a second one writes it. The first
// pass uses up its argument list, hence the va_copy. A formatting error or an empty result gives
// an empty string.
String format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&text[0], size_t(n) + 1, fmt, args);
    va_end(args);
    return String(text.c_str(), unsigned(text.size()));
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- header

void FileDbHeader::initWriting() {
    static const char tag[] = "jyx/telva/utl/filedb";
    static const char version[] = "2.3.0";
    // Both widths count the terminating zero, which is copied too, so a changed tag or version has
    // to be checked against the field offsets.
    static_assert(sizeof(tag) == 21 && sizeof(version) == 6, "tag and version widths");
    std::memcpy(bytes + kTagOffset, tag, sizeof(tag));
    std::memcpy(bytes + kVersionOffset, version, sizeof(version));
    fixed_width::store<uint64_t>(bytes + kMagicOffset, kMagic);
    fixed_width::store<uint64_t>(bytes + kDatabaseSizeOffset, kSize);
    std::memset(bytes + 80, 0, kFreeListOffset - 80);
    // A zero head means an empty free list, which is how alloc reads it.
    std::memset(bytes + kFreeListOffset, 0, 8 * kFreeListCount);
}

// Accepts the magic in either byte order and records in `flags` which one was found. On a null
// header or a foreign magic the flags stay as they were.
bool FileDbHeader::initReading(const FileDbHeader* header, FileDbDatabaseReadingFlags& flags) {
    if (header == nullptr) return false;
    uint64_t magic = header->getMagic();
    if (magic == kMagic) {
        flags.byteSwapped = false;
        return true;
    }
    if (__builtin_bswap64(magic) == kMagic) {
        flags.byteSwapped = true;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- pages

FileDbPage::FileDbPage()
    : isPrivate(false),
      file(nullptr),
      size(0),
      fileOffset(0),
      growthLock(nullptr),
      memory(nullptr),
      mappedLength(0),
      pinCount(0),
      spinLock(0),
      used(0),
      guardSlot(ShrinkGuard::kNoSlot) {}

void FileDbPage::lock() { _jyx_telva_utl::impl::acquireSpinLock(spinLock); }

// Zero while nothing is mapped; otherwise the smallest of the allocated bytes, the page size and
// the mapped length.
uint32_t FileDbPage::getReadableLength() const {
    return getMemory() == nullptr ? 0 : getReadableLengthOfMapping();
}

uint32_t FileDbPage::getReadableLengthOfMapping() const {
    uint64_t n = getUsed();
    // `used` can run past the page size, because expandPermanentAllocation adds to it before
    // checking whether the block fits.
    if (n > size) n = size;
    uint32_t mapped = getMappedLength();
    return n < mapped ? uint32_t(n) : mapped;
}

// Returns the page's memory and maps it on first use. The pin taken here is kept on every return,
// null included, so the caller has to unpin even after a failure. `newlyMapped` is set only for
// the thread whose mapping was published.
char* FileDbPage::map(bool& newlyMapped) {
    pin();
    newlyMapped = false;
    // No lock on this path: an unmap clears `memory` and then looks at the
    // pins again, restoring the mapping when it finds one. Pin, load,
    // clear and second look are sequentially consistent, so either that
    // look sees our pin or our load sees the cleared value. A mapping seen
    // here stays mapped under the pin even while `memory` is cleared.
    if (char* seen = memory.load()) return seen;
    if (file == nullptr || file->getFileDescriptor() == MappedFile::invalidHandle()) return nullptr;

    uint32_t length = size;
    void* mapped;
    if (isPrivate) {
        // A private mapping covers only what the file holds, since touching whole pages past its
        // end faults. For a 1.5 MiB file, page 1 starts at 1 MiB and is mapped with a length of
        // 0.5 MiB.
        uint64_t end = 0;
        if (!file->gotoEndOfFile(&end) || fileOffset >= end) return nullptr;
        if (end - fileOffset < length) length = uint32_t(end - fileOffset);
        mapped = file->mapPrivateMemory(fileOffset, length);
    } else {
        // Reserve first: touching a shared mapping past the end of the file
        // faults, and so does writing into a hole of a full file system.
        // Reserving never shrinks or changes bytes, so racing mappers are
        // harmless; the lock only keeps them from reserving at once.
        bool grown;
        {
            std::lock_guard<std::mutex> guard(*growthLock);
            grown = file->reserve(fileOffset, size);
        }
        if (!grown) return nullptr;
        mapped = file->mapSharedMemory(fileOffset, size);
    }
    if (!MappedFileUtilities::isMappedPointerValid(mapped)) return nullptr;
    // Guarded before it is published: a fault in it always finds its slot.
    int slot =
        isPrivate ? ShrinkGuard::add(mapped, length, file->getCutFlag()) : ShrinkGuard::kNoSlot;

    // Several threads may get this far with a mapping of their own. The first to take the lock
    // publishes; the others drop theirs and use the published one.
    lock();
    if (char* faster = memory.load()) {
        unlock();
        ShrinkGuard::remove(slot);
        MappedFileUtilities::unmapMemory(mapped, length);  // another thread was faster
        return faster;
    }
    // Length and guard slot are stored before `memory`, because the path without the lock reads
    // the length as soon as it sees a pointer.
    mappedLength.store(length);
    guardSlot.store(slot);
    memory.store(static_cast<char*>(mapped));
    newlyMapped = true;
    unlock();
    return static_cast<char*>(mapped);
}

// Unmaps the page unless it is pinned or not mapped, and reports through `unmapped` whether it
// did. The first test is a cheap way out without the lock; it is repeated under the lock because
// both values may have changed in between.
void FileDbPage::unmap(bool& unmapped) {
    unmapped = false;
    if (pinCount.load() != 0 || memory.load() == nullptr) return;
    lock();
    char* mapped = memory.load();
    if (pinCount.load() != 0 || mapped == nullptr) {
        unlock();
        return;
    }
    memory.store(nullptr);
    if (pinCount.load() != 0) {
        memory.store(mapped);  // pinned meanwhile: the new holder may be using it
        unlock();
        return;
    }
    // Length and slot are taken while the lock is held: once it is released, another thread may
    // map the page again and overwrite both.
    uint32_t length = mappedLength.load();
    int slot = guardSlot.exchange(ShrinkGuard::kNoSlot);
    unlock();
    unmapped = true;
    // The slow write-back and the unmapping run outside the spin lock. This thread alone still
    // knows the old mapping, as `memory` was cleared. A failed write-back is noted in the file,
    // from where getWriteError reports it.
    if (!isPrivate && !MappedFileUtilities::syncMemory(mapped, length)) file->noteWriteError(errno);
    // The guard goes before the mapping does, since the system may hand out the same address range
    // again right after the unmap.
    ShrinkGuard::remove(slot);
    MappedFileUtilities::unmapMemory(mapped, length);
}

// Unlike unmap, this looks at no pins and takes no lock, so it is only fit for a time when nobody
// else uses the page, as in the destructor of the mapping.
void FileDbPage::forceUnmap() {
    char* mapped = memory.exchange(nullptr);
    if (mapped == nullptr) return;
    uint32_t length = mappedLength.load();
    if (!isPrivate) MappedFileUtilities::syncMemory(mapped, length);
    ShrinkGuard::remove(guardSlot.exchange(ShrinkGuard::kNoSlot));
    MappedFileUtilities::unmapMemory(mapped, length);
}

void FileDbPage::sync() {
    if (isPrivate) return;  // private copies are never written back
    // The pin keeps an unmap from removing the memory while it is being written back.
    pin();
    // Under the lock: an unmap that began before the pin may have cleared
    // `memory` for a moment (see map); it stays mapped under the pin.
    lock();
    char* mapped = memory.load();
    unlock();
    if (mapped != nullptr && !MappedFileUtilities::syncMemory(mapped, mappedLength.load()))
        file->noteWriteError(errno);
    unpin();
}

// ---------------------------------------------------------------- geometry

unsigned FileDbFileMapping::whatPage(uint64_t address) {
    uint64_t m = address >> 20;
    if (m <= 31) return impl::kFirstPages[m];
    uint64_t page = (m >> 5) + 5;
    return page < kPageCount ? unsigned(page) : kNoPage;
}

uint32_t FileDbFileMapping::getPageSize(unsigned page) {
    assert(page < kPageCount && "page beyond the table");
    return page <= 5 ? impl::kSmallPageSizes[page] : kLargestPage;
}

uint64_t FileDbFileMapping::getPageStart(unsigned page) {
    assert(page < kPageCount && "page beyond the table");
    return page <= 5 ? impl::kSmallPageStarts[page] : uint64_t(page - 5) * kLargestPage;
}

// Picks the smallest class that holds `size`. Above 16 there are two classes per power of two, one
// at 1.5 times the power and one at twice the power. For 100, b is floor(log2(99)) = 6 and the
// split is 32 + 64 = 96, so the class is 2 * 6 - 5 = 7. Large sizes give classes at or above
// kFreeListCount, which callers have to check.
unsigned FileDbFileMapping::getFixedMemoryIndex(uint32_t size) {
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    unsigned b = 31 - unsigned(__builtin_clz(size - 1));  // floor(log2(size - 1))
    uint64_t split = (uint64_t(1) << (b - 1)) + (uint64_t(1) << b);
    return size <= split ? 2 * b - 6 : 2 * b - 5;
}

// The inverse of getFixedMemoryIndex: the full block size of a class. Class 6 has b = 6 and gives
// 3 << 5 = 96; class 7 also has b = 6 and gives 1 << 7 = 128.
uint32_t FileDbFileMapping::getFixedMemorySize(unsigned sizeClass) {
    assert(sizeClass < kFreeListCount && "size class without a free list");
    if (sizeClass == 0) return 8;
    if (sizeClass == 1) return 16;
    if (sizeClass % 2 == 0) {
        unsigned b = (sizeClass + 6) / 2;
        return 3u << (b - 1);
    }
    unsigned b = (sizeClass + 5) / 2;
    return 1u << (b + 1);
}

// ---------------------------------------------------------------- lifecycle

FileDbFileMapping::FileDbFileMapping(const String& fileName, FileDbAccess access)
    : fileName(fileName),
      accessMode(access),
      pages(new FileDbPage[kPageCount]),
      currentPage(0),
      mappedFile(new MappedFile(String(""))),
      valid(false),
      stringTable(nullptr),
      stringCacher(nullptr),
      liveMemory(nullptr) {
    // The destructor does not run when a constructor throws, so whatever load_self had already
    // built is released here before the exception goes on.
    try {
        load_self();
    } catch (...) {
        unload_self();
        throw;
    }
}

FileDbFileMapping::~FileDbFileMapping() {
    unload_self();
    // unload_self leaves pinned pages mapped. A pin at this point means that a pointer outlives
    // the database: debug builds stop, others unmap the page under it.
    for (unsigned p = 0; p < kPageCount; ++p) {
        assert(pages[p].getPinCount() == 0 && "file database destroyed under a live pointer");
        pages[p].forceUnmap();
    }
}

void FileDbFileMapping::flush() { sync(); }

bool FileDbFileMapping::isValid() {
    return valid && mappedFile->getFileDescriptor() != MappedFile::invalidHandle();
}

void FileDbFileMapping::load() { load_self(); }

void FileDbFileMapping::unload() { unload_self(); }

// Opens the file, or keeps the open one, lays out the pages and checks the header. Failures to
// open or to recognise the file do not throw: they leave `valid` false and a text in `loadError`,
// which checkValid_ex throws later.
void FileDbFileMapping::load_self() {
    // Each pointer is cleared right after its delete, so that if one of the allocations below
    // throws, unload_self does not delete the old object a second time.
    delete stringCacher;
    stringCacher = nullptr;
    delete stringTable;
    stringTable = nullptr;
    stringTable = new StringTable();
    stringCacher = new StringCacher(this);
    loadError = String();
    valid = false;

    bool writable = !isReadOnly();
    // An open descriptor is reused only if it has the right access and its path still leads to the
    // same file as `fileName`.
    bool keep = mappedFile->getFileDescriptor() != MappedFile::invalidHandle() &&
                mappedFile->isWritable() == writable &&
                ShellUtilities::areFilesSame(mappedFile->getPath(), fileName);
    if (!keep) {
        closeFile();
        mappedFile.reset(new MappedFile(fileName));
        // Cleared so that a value of zero after a failed open shows that no system call reported
        // an error, which selects the "no file name" text.
        errno = 0;
        int fd = writable ? mappedFile->openWritableFile() : mappedFile->openReadOnlyFile();
        mappedFile->setWritable(writable);
        if (mappedFile->isNotRegular()) {
            loadError = impl::format("%s is not a regular file", fileName.c_str());
        } else if (fd == MappedFile::invalidHandle()) {
            loadError = impl::format("Cannot open file database \"%s\": %s", fileName.c_str(),
                                     errno != 0 ? std::strerror(errno) : "no file name");
        }
    }
    bool open = mappedFile->getFileDescriptor() != MappedFile::invalidHandle();
    uint64_t fileSize = open ? mappedFile->getFileSize() : 0;
    // Done even when the open failed, with a size of 0, so that the page table has its geometry
    // and points to the current MappedFile.
    layOutPages(fileSize);

    if (!open) return;
    if (writable) {
        checkHeaderForWriting(fileSize);
        return;
    }
    if (fileSize < FileDbHeader::kSize) {
        loadError = impl::format(
            "File database \"%s\" is truncated: %llu bytes, too short for its header at byte "
            "offset 8",
            fileName.c_str(), (unsigned long long)fileSize);
        return;
    }
    // Only the magic is read: a file of 448 bytes holds it but not the whole
    // header.
    FileDbPointer<void> header = access(8);
    if (header.getAvailable() >= FileDbHeader::kMagicOffset + 8) {
        valid = FileDbHeader::initReading(static_cast<const FileDbHeader*>(header.getMemory()),
                                          readingFlags);
    }
    if (!valid) {
        loadError =
            impl::format("File database \"%s\" has no file-database magic at byte offset %llu",
                         fileName.c_str(), (unsigned long long)impl::kMagicAddress);
    }
}

// Decides whether an existing file may be written. The magic is read with a plain read, because
// access would map the page as shared and first reserve its full size, which could grow a foreign
// file. A file too short for a whole header passes without a check.
void FileDbFileMapping::checkHeaderForWriting(uint64_t fileSize) {
    valid = true;
    if (fileSize < impl::kHeaderEnd) return;  // new, or too short to hold a header yet
    uint64_t magic = 0;
    bool read = mappedFile->readRawData(impl::kMagicAddress, &magic, 8) == 8;
    if (read && magic == FileDbHeader::kMagic) return;
    valid = false;
    if (read && __builtin_bswap64(magic) == FileDbHeader::kMagic) {
        loadError = impl::format(
            "File database \"%s\" was written in the reverse byte order (magic at byte offset "
            "%llu) and can only be opened read-only",
            fileName.c_str(), (unsigned long long)impl::kMagicAddress);
    } else {
        loadError = impl::format(
            "File database \"%s\" has no file-database magic at byte offset %llu; not opened for "
            "writing",
            fileName.c_str(), (unsigned long long)impl::kMagicAddress);
    }
    // Nothing may be written into a file that is not ours.
    closeFile();
}

// Gives each page its geometry and sets the fill levels from the file size. In a writable file of
// 3,000,001 bytes, pages 0 and 1 are full and page 2, which starts at 2,097,152, becomes current
// with 902,849 bytes, rounded up to 902,856.
void FileDbFileMapping::layOutPages(uint64_t fileSize) {
    bool readOnly = isReadOnly();
    unsigned first = kPageCount - 1;  // the first page that ends beyond the file
    bool found = false;
    for (unsigned p = 0; p < kPageCount; ++p) {
        FileDbPage& page = pages[p];
        page.isPrivate = readOnly;
        // Set again on every load, since load_self may have replaced the MappedFile.
        page.file = mappedFile.get();
        page.size = getPageSize(p);
        page.fileOffset = getPageStart(p);
        page.growthLock = &growthLock;
        uint64_t end = page.fileOffset + page.size;
        bool beyond = end > fileSize;
        if (beyond && !found) {
            first = p;
            found = true;
        }
        // With read-only access every page counts as full; the mapped length, cut at the end of
        // the file, is what limits reading.
        if (readOnly) {
            page.used.store(page.size);
        } else if (!found || p < first) {
            page.used.store(page.size);
        } else if (p == first) {
            // Raw data may have left the end unaligned; records start at
            // multiples of 8.
            page.used.store(impl::roundUp8(fileSize - page.fileOffset));
        }
    }
    currentPage.store(first);
}

// The order matters: the size goes into the header while page 0 can still be mapped, then the
// pages are written back and unmapped, and only then is the file closed. Pinned pages stay mapped.
// Memory allocations are freed as well, so pointers into them end here.
void FileDbFileMapping::unload_self() {
    bool open = mappedFile->getFileDescriptor() != MappedFile::invalidHandle();
    if (!isReadOnly() && open) {
        // Held only within this block, so that the header's own pin does not keep page 0 from
        // being unmapped in the loop below.
        FileDbPointer<FileDbHeader> header = getData<FileDbHeader>(8);
        if (header) header->setDatabaseSize(getDatabaseSize());
    }
    for (unsigned p = 0; p < kPageCount; ++p) {
        bool unmapped;
        pages[p].unmap(unmapped);  // writes shared pages back first
    }
    valid = false;
    closeFile();
    delete stringCacher;
    stringCacher = nullptr;
    delete stringTable;
    stringTable = nullptr;
    freeMemoryAllocations();
}

void FileDbFileMapping::closeFile() {
    if (mappedFile->getFileDescriptor() != MappedFile::invalidHandle()) mappedFile->closeFile();
}

// An empty string means that no write error was noted; the same holds for getGrowthError.
String FileDbFileMapping::getWriteError() const {
    int error = mappedFile->getWriteError();
    if (error == 0) return String();
    return impl::format("The file \"%s\" cannot be written: %s.", fileName.c_str(),
                        std::strerror(error));
}

String FileDbFileMapping::getGrowthError() const {
    int error = mappedFile->getGrowthError();
    if (error == 0) return String();
    return impl::format("The file \"%s\" cannot grow: %s.", fileName.c_str(), std::strerror(error));
}

// Throws the reason kept by load_self if there is one, and a general "not open" text otherwise,
// for instance after an unload.
void FileDbFileMapping::checkValid_ex() {
    if (isValid()) return;
    if (!loadError.isNull()) Exception::throwException(loadError);
    Exception::throwException(impl::format("File database \"%s\" is not open", fileName.c_str()));
}

void FileDbFileMapping::sync() {
    if (!isReadOnly() && mappedFile->getFileDescriptor() != MappedFile::invalidHandle()) {
        FileDbPointer<FileDbHeader> header = getData<FileDbHeader>(8);
        if (header) header->setDatabaseSize(getDatabaseSize());
    }
    // Pages above the current one hold no allocated data yet.
    unsigned last = getCurrentPage();
    for (unsigned p = 0; p <= last; ++p) pages[p].sync();
}

// ---------------------------------------------------------------- access

uint64_t FileDbFileMapping::getDatabaseSize() const {
    const FileDbPage& page = pages[currentPage.load()];
    uint64_t used = page.getUsed();
    return page.fileOffset + (used < page.size ? used : page.size);
}

// Turns an address into a pinned pointer together with the number of bytes readable from there to
// the end of its page or memory block. Zero, immediate values, and addresses outside the data or
// impossible to map give an empty pointer, so callers have to test the result or its available
// length.
FileDbPointer<void> FileDbFileMapping::access(uint64_t address) {
    if (address == 0 || (address & kImmediateBit) != 0) return FileDbPointer<void>();
    if ((address & kMemoryBit) != 0) return accessMemory(address);
    // A writable file is reserved in whole pages and may be longer than its data, so the allocated
    // end is the limit. With read-only access the mapped length takes that role further down.
    if (!isReadOnly() && address >= getDatabaseSize()) return FileDbPointer<void>();
    unsigned p = whatPage(address);
    if (p == kNoPage) return FileDbPointer<void>();
    FileDbPage& page = pages[p];
    bool newlyMapped;
    char* memory = page.map(newlyMapped);  // holds a pin from here on
    if (memory == nullptr) {
        // map keeps its pin even when it returns null.
        page.unpin();
        return FileDbPointer<void>();
    }
    if (newlyMapped) unmapNeighbours(p);
    uint64_t offset = address - page.fileOffset;
    uint32_t readable = page.getReadableLengthOfMapping();
    if (offset >= readable) {
        page.unpin();
        return FileDbPointer<void>();
    }
    return FileDbPointer<void>(memory + offset, address, &page, uint32_t(readable - offset));
}

// Called after a new mapping to limit how many pages stay mapped. It walks up and then down from
// `page` and unmaps at most one page in each direction, passing over those that are pinned or not
// mapped.
void FileDbFileMapping::unmapNeighbours(unsigned page) {
    unsigned last = getCurrentPage();
    bool unmapped = false;
    for (unsigned q = page + 1; q <= last && !unmapped; ++q) pages[q].unmap(unmapped);
    unmapped = false;
    for (unsigned q = page; q > 0 && !unmapped; --q) pages[q - 1].unmap(unmapped);
}

// Looks up memory made by allocateMemory; addresses inside a block work too. With a block from
// 1000 to 1064 and a start of 1040, upper_bound yields the next block, the step back finds this
// one, and 24 bytes are available.
FileDbPointer<void> FileDbFileMapping::accessMemory(uint64_t address) {
    uintptr_t start = uintptr_t(address & ~kMemoryBit);
    std::shared_lock<std::shared_mutex> guard(memoryRangesLock);
    auto it = memoryRanges.upper_bound(start);
    if (it == memoryRanges.begin()) return FileDbPointer<void>();
    --it;
    if (start >= it->second) return FileDbPointer<void>();
    uint64_t available = it->second - start;
    if (available > UINT32_MAX) available = UINT32_MAX;
    return FileDbPointer<void>(reinterpret_cast<void*>(start), address, nullptr,
                               uint32_t(available));
}

// ---------------------------------------------------------------- allocation

uint64_t FileDbFileMapping::expandPermanentAllocation(uint32_t size) {
    uint64_t n = impl::roundUp8(size);
    if (isReadOnly()) return allocateMemory(n);
    if (n > kLargestPage) return 0;
    unsigned p = currentPage.load();
    for (;;) {
        FileDbPage& page = pages[p];
        uint64_t end = page.used.fetch_add(n) + n;
        if (end <= page.size) return page.fileOffset + end - n;
        // Does not fit: the page counts as full from now on.
        if (p + 1 >= kPageCount) return 0;
        // Several threads may find the page full at once. Only one moves currentPage on; the
        // others fail the exchange and go on with the value it has by then, so no page is skipped.
        uint32_t expected = p;
        currentPage.compare_exchange_strong(expected, p + 1);  // fails when moved on already
        p = currentPage.load();
    }
}

// Serves allocations under read-only access from zeroed heap memory. A head in front of the data
// links the block into the live list, and the range is registered so that accessMemory can find
// it. The returned address carries kMemoryBit to tell it from a file address.
uint64_t FileDbFileMapping::allocateMemory(uint64_t n) {
    void* block = std::calloc(1, size_t(n) + sizeof(LivePointerHead));
    if (block == nullptr) return 0;
    LivePointerHead* head = static_cast<LivePointerHead*>(block);
    head->previous = liveMemory.load();
    // A failed exchange writes the current list head into head->previous, so the loop needs no
    // body.
    while (!liveMemory.compare_exchange_weak(head->previous, head)) {
    }
    uintptr_t data = reinterpret_cast<uintptr_t>(block) + sizeof(LivePointerHead);
    try {
        std::unique_lock<std::shared_mutex> guard(memoryRangesLock);
        memoryRanges[data] = data + uintptr_t(n);
    } catch (const std::bad_alloc&) {
        return 0;  // the block stays on the live list and is freed by unload
    }
    return uint64_t(data) | kMemoryBit;
}

// Detaches the whole live list in one step, then frees it. `previous` is read before the free
// because it lies inside the block being freed.
void FileDbFileMapping::freeMemoryAllocations() {
    LivePointerHead* head = liveMemory.exchange(nullptr);
    while (head != nullptr) {
        LivePointerHead* previous = head->previous;
        std::free(head);
        head = previous;
    }
    std::unique_lock<std::shared_mutex> guard(memoryRangesLock);
    memoryRanges.clear();
}

// Reserves one contiguous file range that, unlike a record, may cross page borders. `used` is read
// and then stored in separate steps, so the caller has to keep other allocations out meanwhile.
// The size is not rounded; endRawExpansion restores the alignment.
uint64_t FileDbFileMapping::expandPermanentAllocationForRawData(uint32_t size) {
    if (isReadOnly()) return 0;
    unsigned p = currentPage.load();
    FileDbPage& page = pages[p];
    uint64_t used = page.getUsed();
    if (used > page.size) used = page.size;
    uint64_t start = page.fileOffset + used;
    if (used + size <= page.size) {
        page.used.store(used + size);
        return start;
    }
    // Find the page where the data ends before changing anything.
    uint64_t remaining = used + size - page.size;
    // Example: with 1,048,000 bytes used in page 0 and 3 MiB to add, 3,145,152 bytes remain. Page
    // 1 takes 1,048,576 of them, and the last 2,096,576 fit into page 2, which becomes current.
    unsigned q = p + 1;
    for (; q < kPageCount && remaining > getPageSize(q); ++q) remaining -= getPageSize(q);
    if (q >= kPageCount) return 0;
    page.used.store(page.size);
    for (unsigned r = p + 1; r < q; ++r) pages[r].used.store(pages[r].size);
    pages[q].used.store(remaining);
    // Last, so that a thread that sees the new current page also finds the fill levels of the
    // pages up to it.
    currentPage.store(q);
    return start;
}

// Returns the address where the next raw data will start, or 0 with read-only access, when nothing
// can be appended.
uint64_t FileDbFileMapping::beginRawExpansion() { return isReadOnly() ? 0 : getDatabaseSize(); }

void FileDbFileMapping::endRawExpansion() {
    if (isReadOnly()) return;
    FileDbPage& page = pages[currentPage.load()];
    uint64_t used = page.getUsed();
    if (used > page.size) used = page.size;
    // Records start at multiples of 8, and raw data may have ended anywhere.
    page.used.store(impl::roundUp8(used));
}

// Reads through the file, not through a mapping, so only file addresses are accepted. The result
// may be less than `size`; errors count as 0 bytes. rawWrite follows the same rules.
uint32_t FileDbFileMapping::rawRead(uint64_t address, void* buffer, uint32_t size) {
    if ((address & (kMemoryBit | kImmediateBit)) != 0) return 0;
    int64_t n = mappedFile->readRawData(address, buffer, size);
    return n > 0 ? uint32_t(n) : 0;
}

uint32_t FileDbFileMapping::rawWrite(uint64_t address, const void* data, uint32_t size) {
    if (isReadOnly() || (address & (kMemoryBit | kImmediateBit)) != 0) return 0;
    int64_t n = mappedFile->writeRawData(address, data, size);
    return n > 0 ? uint32_t(n) : 0;
}

// Rounds the size up to its class, so that a freed block fits every later request of that class:
// 100 bytes take 128. A reused block is not cleared: it still holds old bytes, with the former
// list link in its first 8. Sizes beyond the classes go straight to the end of the data.
uint64_t FileDbFileMapping::alloc(uint32_t size) {
    unsigned sizeClass = getFixedMemoryIndex(size);
    if (sizeClass >= kFreeListCount) return expandPermanentAllocation(size);
    uint32_t blockSize = getFixedMemorySize(sizeClass);
    // A read-only mapping's file pages are private copies that an eviction
    // discards: blocks from its free lists could lose what is written into
    // them.
    if (isReadOnly()) return expandPermanentAllocation(blockSize);
    // Taking a block means reading the head, following its link and storing the new head; two
    // threads doing so at once could get the same block.
    std::lock_guard<std::mutex> guard(freeListLock);
    FileDbPointer<FileDbHeader> header = getData<FileDbHeader>(8);
    if (header) {
        uint64_t head = header->getFreeListHead(sizeClass);
        if (head != 0) {
            FileDbPointer<void> block = access(head);
            // The head comes from the file, so it is checked for length and alignment before its
            // link is followed.
            if (block.getAvailable() >= blockSize && head % 8 == 0) {
                uint64_t next = fixed_width::load<uint64_t>(block.getMemory());
                header->setFreeListHead(sizeClass, next);
                return head;
            }
            header->setFreeListHead(sizeClass, 0);  // a damaged list is dropped
        }
    }
    return expandPermanentAllocation(blockSize);
}

// Puts a block at the front of its class list, with the link to the former head in its first 8
// bytes. `size` must fall into the same class as the size given to alloc, or the block would be
// handed out with a wrong length. Memory blocks are left for unload to free, and blocks beyond the
// largest class are not reused.
void FileDbFileMapping::free(uint64_t address, uint32_t size) {
    if (isReadOnly() || address == 0 || (address & (kMemoryBit | kImmediateBit)) != 0) return;
    unsigned sizeClass = getFixedMemoryIndex(size);
    if (sizeClass >= kFreeListCount) return;
    std::lock_guard<std::mutex> guard(freeListLock);
    FileDbPointer<FileDbHeader> header = getData<FileDbHeader>(8);
    if (!header) return;
    FileDbPointer<void> block = access(address);
    if (block.getAvailable() < 8) return;
    uint64_t next = header->getFreeListHead(sizeClass);
    fixed_width::store<uint64_t>(block.getMemory(), next);
    header->setFreeListHead(sizeClass, address);
}

// ---------------------------------------------------------------- checks

void FileDbFileMapping::checkInvariants() const {
#ifndef NDEBUG
    unsigned current = currentPage.load();
    assert(current < kPageCount && "current page beyond the table");
    for (unsigned p = 0; p < kPageCount; ++p) {
        const FileDbPage& page = pages[p];
        assert(page.size == getPageSize(p) && page.fileOffset == getPageStart(p) &&
               "page geometry broken");
        assert(page.isPrivate == isReadOnly() && "page sharing does not match the access");
        assert(page.getPinCount() >= 0 && "negative pin count");
        // Allocation moves on only from a page it has filled or overrun, and getDatabaseSize
        // relies on this by looking at the current page alone.
        if (!isReadOnly() && p < current)
            assert(page.getUsed() >= page.size && "page below current not full");
        if (page.getMemory() != nullptr) {
            assert(page.getMappedLength() <= page.size && "mapping longer than its page");
            assert((page.isPrivate || page.getMappedLength() == page.size) &&
                   "shared page mapped partly");
        }
    }
    // Each memory allocation is recorded twice, in the live list for freeing and in memoryRanges
    // for lookup; equal counts and the lookups below show that both name the same blocks.
    size_t allocations = 0;
    for (LivePointerHead* h = liveMemory.load(); h != nullptr; h = h->previous) ++allocations;
    {
        std::shared_lock<std::shared_mutex> guard(memoryRangesLock);
        assert(allocations == memoryRanges.size() && "memory allocations out of step");
        for (LivePointerHead* h = liveMemory.load(); h != nullptr; h = h->previous) {
            uintptr_t data = reinterpret_cast<uintptr_t>(h) + sizeof(LivePointerHead);
            assert(memoryRanges.count(data) == 1 && "memory allocation not registered");
        }
    }
    assert((stringTable != nullptr) == (stringCacher != nullptr) && "string table half built");
    if (stringTable != nullptr) stringTable->checkInvariants();
#endif
}

}  // namespace filedb
}  // namespace _jyx_telva_utl
