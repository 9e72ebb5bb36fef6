// The pages of the paged file database and the pinned pointers into them.
//
// A FileDbPage is one window of the database file, mapped into memory while
// it is used (storage/filedb/FileDb.h lays the pages out and describes the address
// space). A FileDbPointer holds one pin on the page of its record: a pinned
// page is never unmapped, so the record stays where `get()` says for as long
// as the pointer (or a copy of it) lives. Pointers must not outlive their
// mapping.
//
// Reads are bounded: a pointer knows how many bytes of its page (or of its
// memory allocation) can be read from its record on (`getAvailable`), and a
// typed pointer is null when its record type does not fit in them or would be
// misaligned. Code that reads variable-length records (strings, byte blocks,
// bit sets) stays within `getAvailable()` bytes, so a damaged file reads as
// null or empty records, never past the mapping.
#ifndef STORAGE_FILEDB_FILEDBPOINTER_H
#define STORAGE_FILEDB_FILEDBPOINTER_H

#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

namespace _jyx_telva_utl {

class MappedFile;

namespace filedb {

// One page of the address space.
//
// Layout fields (`isPrivate` to `growthLock`) are set while the mapping is
// loaded and only read afterwards. `memory` is published and cleared under
// `spinLock` (after `mappedLength` is set); a thread that holds a pin and
// then reads `memory` non-null may use `mappedLength` bytes of it until it
// unpins, without taking the lock: an unmap clears `memory`, looks at the
// pins again and puts the mapping back when it finds one.
class FileDbPage {
  public:
    FileDbPage();
    FileDbPage(const FileDbPage&) = delete;
    FileDbPage& operator=(const FileDbPage&) = delete;

    // Takes one pin and maps the page when it is not mapped (a private copy
    // cut at the end of the file for a private page, guarded against the
    // file being cut later by storage/filedb/ShrinkGuard.h; for a shared page
    // the file is first grown to the page's end). The pin is held on return
    // whatever happened; the caller releases it with `unpin`. `newlyMapped`
    // tells whether this call published the mapping. Returns the mapping the
    // pin holds, null when mapping or growth failed. Callers use what it
    // returns rather than `getMemory`: an unmap that began before the pin
    // clears `memory` for a moment before it sees the pin and puts it back.
    // Never throws.
    char* map(bool& newlyMapped);
    // Unmaps the page when it is mapped and not pinned, writing a shared
    // page back first. `unmapped` tells whether it happened.
    void unmap(bool& unmapped);
    // Unmaps whatever the pins say (for the destruction of the mapping).
    void forceUnmap();
    // Writes a mapped shared page back to the file (msync, synchronous);
    // nothing while unmapped. Pins the page meanwhile.
    void sync();

    // Sequentially consistent: `map` and `unmap` rely on it (see map).
    void pin() { pinCount.fetch_add(1); }
    void unpin() {
        int before = pinCount.fetch_sub(1, std::memory_order_acq_rel);
        assert(before > 0 && "file database page unpinned more often than pinned");
        (void)before;
    }
    int getPinCount() const { return pinCount.load(std::memory_order_acquire); }

    // The mapped memory, null while unmapped. Only meaningful under a pin.
    char* getMemory() const { return memory.load(std::memory_order_acquire); }
    uint32_t getMappedLength() const { return mappedLength.load(std::memory_order_acquire); }
    // Bytes given out by allocations; may exceed `size` after a failed
    // attempt to fit an allocation (the page then counts as full).
    uint64_t getUsed() const { return used.load(std::memory_order_acquire); }
    // Bytes of the page that hold records and can be read under a pin: the
    // least of `used`, `size` and the mapped length (0 while unmapped).
    uint32_t getReadableLength() const;
    // The same for a mapping held under a pin, whatever `memory` says.
    uint32_t getReadableLengthOfMapping() const;

    // Layout.
    bool isPrivate;          // mapped as a private copy (read-only mappings)
    MappedFile* file;        // the mapping's file; null while not loaded
    uint32_t size;           // the page's length in bytes
    uint64_t fileOffset;     // offset of the first byte, equal to its address
    std::mutex* growthLock;  // serialises growing the shared file

    // State.
    std::atomic<char*> memory;
    std::atomic<uint32_t> mappedLength;  // bytes mapped at `memory`
    std::atomic<int> pinCount;           // live pins; a pinned page stays mapped
    std::atomic<int> spinLock;           // 0 free, 1 held; guards `memory`
    std::atomic<uint64_t> used;
    // The guard slot of a private mapping (storage/filedb/ShrinkGuard.h).
    std::atomic<int> guardSlot;

  private:
    void lock();
    void unlock() { spinLock.store(0, std::memory_order_release); }
};

namespace impl {
template <class T>
struct RecordSize {
    static constexpr uint32_t value = uint32_t(sizeof(T));
    static constexpr uintptr_t alignment = alignof(T);
};
template <>
struct RecordSize<void> {
    static constexpr uint32_t value = 0;
    static constexpr uintptr_t alignment = 1;
};
template <>
struct RecordSize<const void> : RecordSize<void> {};
}  // namespace impl

// The untyped state of a pinned pointer: the record's memory, its address,
// the page it pins (null for memory allocations and null results) and the
// bytes readable from the record on.
class FileDbPointerBase {
  public:
    FileDbPointerBase() : memory(nullptr), address(0), page(nullptr), available(0) {}
    // Takes over one pin the caller holds on `page` (which may be null).
    FileDbPointerBase(void* memory, uint64_t address, FileDbPage* page, uint32_t available)
        : memory(memory), address(address), page(page), available(memory ? available : 0) {}
    FileDbPointerBase(const FileDbPointerBase& other)
        : memory(other.memory),
          address(other.address),
          page(other.page),
          available(other.available) {
        if (page != nullptr) page->pin();
    }
    FileDbPointerBase(FileDbPointerBase&& other) noexcept
        : memory(other.memory),
          address(other.address),
          page(other.page),
          available(other.available) {
        other.clearFields();
    }
    FileDbPointerBase& operator=(const FileDbPointerBase& other) {
        if (other.page != nullptr) other.page->pin();
        release();
        memory = other.memory;
        address = other.address;
        page = other.page;
        available = other.available;
        return *this;
    }
    FileDbPointerBase& operator=(FileDbPointerBase&& other) noexcept {
        if (this != &other) {
            release();
            memory = other.memory;
            address = other.address;
            page = other.page;
            available = other.available;
            other.clearFields();
        }
        return *this;
    }
    ~FileDbPointerBase() { release(); }

    // Drops the pin; the pointer becomes null.
    void reset() {
        release();
        clearFields();
    }

    // The address asked for (also when the record could not be reached).
    uint64_t getAddress() const { return address; }
    // The pinned page; null for memory allocations and null results.
    FileDbPage* getPage() const { return page; }
    // Bytes that can be read from the record's start; 0 when null.
    uint32_t getAvailable() const { return available; }
    void* getMemory() const { return memory; }
    bool isNull() const { return memory == nullptr; }

  protected:
    void release() {
        if (page != nullptr) page->unpin();
    }
    void clearFields() {
        memory = nullptr;
        address = 0;
        page = nullptr;
        available = 0;
    }
    // Nulls the memory (keeps the pin and address) when a record of `size`
    // bytes and `alignment` does not fit or is misaligned.
    void restrictTo(uint32_t size, uintptr_t alignment) {
        if (memory == nullptr) return;
        if (available < size || reinterpret_cast<uintptr_t>(memory) % alignment != 0) {
            memory = nullptr;
            available = 0;
        }
    }

    void* memory;
    uint64_t address;
    FileDbPage* page;
    uint32_t available;
};

// A pinned pointer to a record of type T (void: untyped). Null (`get()`
// null) when the address is 0, cannot be reached, or the record does not fit
// within the readable bytes of its page or allocation.
template <class T>
class FileDbPointer : public FileDbPointerBase {
  public:
    FileDbPointer() {}
    // Takes over one pin on `page`; see FileDbPointerBase.
    FileDbPointer(void* memory, uint64_t address, FileDbPage* page, uint32_t available)
        : FileDbPointerBase(memory, address, page, available) {
        restrictTo(impl::RecordSize<T>::value, impl::RecordSize<T>::alignment);
    }
    // The same record seen as T (taking over the other's pin); null when a T
    // does not fit there.
    template <class U>
    explicit FileDbPointer(FileDbPointer<U>&& other) : FileDbPointerBase(std::move(other)) {
        restrictTo(impl::RecordSize<T>::value, impl::RecordSize<T>::alignment);
    }
    template <class U>
    explicit FileDbPointer(const FileDbPointer<U>& other) : FileDbPointerBase(other) {
        restrictTo(impl::RecordSize<T>::value, impl::RecordSize<T>::alignment);
    }

    T* get() const { return static_cast<T*>(memory); }
    T* operator->() const { return get(); }
    template <class U = T>
    typename std::enable_if<!std::is_void<U>::value, U&>::type operator*() const {
        return *get();
    }
    explicit operator bool() const { return memory != nullptr; }
};

}  // namespace filedb
}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_FILEDBPOINTER_H
