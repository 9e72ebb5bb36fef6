// A heap whose blocks are named by 32-bit handles instead of addresses, and
// its image.
//
// Records kept in the heap refer to each other only by handles, so the whole
// heap is written to a stream as one image and read back into a fresh heap in
// which every handle names the same bytes again. The types and design
// databases each live in one heap; their files embed its image.
//
// Pools and handles. The heap has 40 pools, one per size class; pool i holds
// slots of getFixedMemoryChunkSize(i) bytes (4, 8, 16, then alternately powers
// of two and one and a half times powers of two, up to 6,291,456). A handle
// packs the pool and the slot:
//
//   bits 31..26  pool number + 1 (1..40)      bits 25..0  slot number
//
// 0 is the null handle and every other handle is at least 0x04000000, so users
// may store a small number (below 0x04000000) in a word that otherwise holds a
// handle. A pool holds at most 2^25 slots (the segmented vector's reach).
//
// Records inside slots are sequences of 32-bit little-endian words (handles,
// counts, hash codes), possibly followed by raw bytes; never a native address.
// Slots never move while the heap lives. A slot handed out again after a free
// keeps its old bytes except for the first word (the stale free-list link);
// a slot never used before is zero-filled.
//
// Image format, written by IndexedMemory::write, read by IndexedMemory::read.
// Integers little-endian (machine order; no conversion). No magic, version or
// checksum: the embedding file carries its own.
//
//   field                  width            content
//   pool mask              8                bit i set when pool i exists
//                                           (i = 0..39); bits 40..63 zero
//   pool images            variable         one per set bit, ascending
//   string-set handle      4                0 if none
//   byte-block-set handle  4                0 if none
//
//   pool image:
//   element count          4                slots ever handed out (free ones
//                                           included)
//   element size           4                the class size of the pool
//   elements               count * size     slots 0, 1, 2 ... raw, free slots
//                                           with their free-list links
//   first free             4                first free slot, 0xFFFFFFFF if none
//
// The element count and size with the elements are the segmented-vector image
// (storage/indexed_memory/SegmentedVector.h).
//
// An image is untrusted input. Reading refuses a wrong element size, an
// element count above 2^25, a first free slot or a set handle that does not
// name a slot of its pool, and a cut-off image, with an exception and nothing
// left allocated. Memory for the slots grows with the bytes that arrive.
// Handles met later are checked by `deref` (pool exists, slot below the
// pool's count). Each pool keeps one bit per slot telling whether it is free
// (not part of the image): a damaged free-list link is refused when `alloc`
// reaches it, a list that comes back to a slot in use stops there, and a slot
// freed twice stays on the list once, so no slot is handed out twice. Nothing
// is ever written outside a slot.
//
// The current indexed memory, IndexedMemory::current, says which heap the
// handles met inside records belong to. Operations that build or destroy
// records bind it for their own duration.
//
// Not synchronised: one thread uses a heap at a time, and `current` is one
// process-wide setting.
#ifndef STORAGE_INDEXED_MEMORY_INDEXEDMEMORY_H
#define STORAGE_INDEXED_MEMORY_INDEXEDMEMORY_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "storage/indexed_memory/SegmentedVector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_utl {

class InputStream;
class OutputStream;

namespace indexed_memory {
namespace impl {
class PoolImageStream;
}
}  // namespace indexed_memory

// A 32-bit handle into an indexed memory; T only types it. 0 is null.
template <class T>
class MemoryIndexType {
  public:
    MemoryIndexType() : index(0) {}
    explicit MemoryIndexType(uint32_t index) : index(index) {}

    uint32_t getIndex() const { return index; }
    bool isNull() const { return index == 0; }
    bool operator==(MemoryIndexType other) const { return index == other.index; }
    bool operator!=(MemoryIndexType other) const { return index != other.index; }

  private:
    uint32_t index;
};

namespace indexed_memory {

// Tags of the handles of counted strings and counted byte blocks.
struct CountedStringMemoryIndexTag {};
struct CountedBinaryDataMemoryIndexTag {};

// Counted-string record (a slot of length + 9 bytes), words little-endian:
//
//   offset  size     field
//   0       4        hash code of the text (StringHasher)
//   4       4        reference count
//   8       n + 1    the text and a zero byte
struct CountedStringRecord {
    uint32_t hashCode;
    uint32_t referenceCount;

    char* getText() { return reinterpret_cast<char*>(this + 1); }
    const char* getText() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(CountedStringRecord) == 8, "counted-string header is two words");

// Counted byte-block record (a slot of length + 12 bytes):
//
//   offset  size  field
//   0       4     length n
//   4       4     hash code of the bytes (ByteBlock::getHashCode)
//   8       4     reference count
//   12      n     the bytes
struct CountedBinaryDataRecord {
    uint32_t length;
    uint32_t hashCode;
    uint32_t referenceCount;

    unsigned char* getBytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* getBytes() const {
        return reinterpret_cast<const unsigned char*>(this + 1);
    }
};
static_assert(sizeof(CountedBinaryDataRecord) == 12, "counted byte-block header is three words");

// One pool: equal-sized slots with a free list threaded through the free
// slots (a free slot's first word is the next free slot, 0xFFFFFFFF at the
// end).
//
// Invariants:
//   1. firstFree is kNoSlot or below elements.getSize().
//   2. Every link written by `free` is kNoSlot or below elements.getSize().
//   3. elements.getSize() <= SegmentedVectorBase::kMaxElements.
//   4. freeSlots has one entry per slot; it is set exactly for the slots on
//      the free list that `alloc` may hand out: for a list built by `free`,
//      all of them; for one read from an image, those up to a link that
//      leaves the pool or comes back to a slot met before (damage). So no
//      slot is handed out while in use, and none is put on the list twice.
//   5. Followed from firstFree, the list meets each free slot once and ends
//      at kNoSlot, unless the image it was read from cut it by damage
//      (listCut); then it ends where the free slots end.
class FixedSizeIndexedMemory {
  public:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    // An empty pool of `elementSize`-byte slots.
    explicit FixedSizeIndexedMemory(unsigned elementSize);
    // Reads one pool image (format in the file comment) whose slots must be
    // `elementSize` bytes; throws as `read` does.
    FixedSizeIndexedMemory(InputStream& in, unsigned elementSize);
    // A copy holding the same slots (all in one segment) and free list.
    FixedSizeIndexedMemory(const FixedSizeIndexedMemory& other) = default;
    FixedSizeIndexedMemory& operator=(const FixedSizeIndexedMemory&) = delete;

    // A new pool read from one pool image, owned by the caller. Throws
    // "chunkSize inconsistent." when the element count or size is missing or
    // the size differs, "Element count N exceeds the limit of 33554432",
    // "Not enough data in file" when elements are missing, "Read failed" when
    // the first free slot is missing, "First free slot N lies outside the pool
    // of M slots", and "Memory allocation failed"; nothing is leaked.
    static FixedSizeIndexedMemory* read(InputStream& in, unsigned elementSize);
    // Writes the pool image under the context "Writing
    // FixedSizeIndexedMemory"; "Write failed" when `out` refuses bytes.
    void write(OutputStream& out) const;

    // A slot number: the first free slot, or else a new slot past the last
    // (zero-filled). Throws "Pool of N-byte slots is full (33554432 slots)",
    // "Memory allocation failed", and for a damaged image "Damaged free list
    // in pool of N-byte slots: slot S links to L" when the link of the slot
    // taken does not name a slot of the pool, or "...: slot S is in use
    // already" when the list comes back to a slot it handed out.
    uint32_t alloc();
    // Puts `slot` (< getElementCount()) on the free list. Nothing is
    // cleared. A slot that is free already is left as it is (records of a
    // damaged image may name a slot twice).
    void free(uint32_t slot);
    // Whether `slot` (< getElementCount()) is free: on the free list as far
    // as it can be handed out again.
    bool isFree(uint32_t slot) const { return freeSlots[slot]; }
    // The address of `slot`. No check: slot < getElementCount().
    void* deref(uint32_t slot) const { return elements.deref(slot); }

    unsigned getElementSize() const { return elements.getElementSize(); }
    // Slots ever handed out, free ones included.
    unsigned getElementCount() const { return elements.getSize(); }
    uint32_t getFirstFree() const { return firstFree; }

    // Whether the invariants hold (for tests, fuzz targets and debugging):
    // walks the free list.
    bool checkInvariants() const;

  private:
    // Reads the elements through `image`, which has checked the header
    // already, then the first free slot.
    FixedSizeIndexedMemory(impl::PoolImageStream&& image, unsigned elementSize);

    SegmentedVectorBase elements;
    uint32_t firstFree;
    // One bit per slot: free (invariant 4); not part of the image.
    std::vector<bool> freeSlots;
    // The list read from the image stopped at damage (invariant 5).
    bool listCut;
};

class IndexedMemory {
  public:
    static constexpr unsigned kPoolCount = 40;
    static constexpr unsigned kSlotBits = 26;
    static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
    // The largest request that has a pool (pool 39).
    static constexpr std::size_t kMaxAllocation = 6291456;

    // 40 absent pools, no sets.
    IndexedMemory();
    // Releases every pool's storage at once. No record destructor runs.
    ~IndexedMemory();
    IndexedMemory(const IndexedMemory&) = delete;
    IndexedMemory& operator=(const IndexedMemory&) = delete;

    // The heap the handles inside records belong to; null at start.
    static LocalVariable<IndexedMemory*> current;

    // The slot size of pool `pool` (0..39).
    static unsigned getFixedMemoryChunkSize(unsigned pool);
    // The smallest pool whose slots hold `bytes` bytes; kPoolCount (no pool)
    // above kMaxAllocation. 0 and 4 give pool 0.
    static unsigned getFixedMemoryIndex(std::size_t bytes);

    // A handle of a slot of at least `bytes` bytes, creating the pool on first
    // use. Throws "Cannot allocate N bytes in indexed memory: the largest
    // slot holds 6291456 bytes" above kMaxAllocation, and what the pool's
    // alloc throws.
    uint32_t alloc(std::size_t bytes);
    // Gives a slot back to its pool; 0 and a slot that is free already do
    // nothing. No destructor runs. Throws "Invalid handle 0x..." for a handle
    // that names no slot of this heap.
    void free(uint32_t handle);

    // The address of the slot, null for 0. Throws "Invalid handle 0x..." when
    // the handle names no slot of this heap (no such pool, or a slot past the
    // pool's count), so a damaged handle never becomes a wild pointer.
    void* deref(uint32_t handle) const {
        if (handle == 0) return nullptr;
        const FixedSizeIndexedMemory* pool = poolOf(handle);
        return pool->deref(handle & kSlotMask);
    }
    // As deref, and also throws "Invalid handle 0x... for a record of N
    // bytes" when the slot is smaller than `bytes`.
    void* deref(uint32_t handle, std::size_t bytes) const {
        if (handle == 0) return nullptr;
        const FixedSizeIndexedMemory* pool = poolOf(handle);
        if (pool->getElementSize() < bytes) invalidRecord(handle, bytes);
        return pool->deref(handle & kSlotMask);
    }
    template <class T>
    T* deref(MemoryIndexType<T> handle) const {
        return static_cast<T*>(deref(handle.getIndex(), sizeof(T)));
    }
    // Whether `handle` names a slot of this heap of at least `bytes` bytes
    // (0 does not).
    bool isValidHandle(uint32_t handle, std::size_t bytes = 0) const;
    // The same, and the slot is in use (not free).
    bool isLiveHandle(uint32_t handle, std::size_t bytes = 0) const {
        return isValidHandle(handle, bytes) &&
               !pools[getPoolNumber(handle)]->isFree(handle & kSlotMask);
    }
    // The slot size of the pool of a valid, non-null handle.
    unsigned getSlotSize(uint32_t handle) const { return poolOf(handle)->getElementSize(); }
    // The pool (0..39) that a non-null handle names.
    static unsigned getPoolNumber(uint32_t handle) { return (handle >> kSlotBits) - 1; }

    // Binds `current` to this heap, allocates a slot of sizeof(T) bytes and
    // constructs a T in it from `args`. The slot is freed when the
    // constructor throws.
    template <class T, class... A>
    MemoryIndexType<T> create(A&&... args);
    // Binds `current` to this heap; runs T's destructor on the record in place
    // and frees the slot. A null handle does nothing.
    template <class T>
    void release(MemoryIndexType<T> handle);

    // A bare copy of `text` with its zero byte in a slot of length + 1 bytes;
    // not interned, not counted. A null text gives 0.
    uint32_t addString(const char* text);

    // A counted-string record of `text` (hash code, reference count 0, the
    // text and its zero byte), outside the string set. A null text gives 0.
    MemoryIndexType<CountedStringMemoryIndexTag> createCountedString(const char* text);
    // A counted byte-block record of `length` bytes at `data` (length, hash
    // code, reference count 0, the bytes), outside the byte-block set. Null
    // data gives 0.
    MemoryIndexType<CountedBinaryDataMemoryIndexTag> createCountedBinaryData(const void* data,
                                                                             unsigned length);
    // Creates the string set and the byte-block set where missing (32-byte
    // table records of 13 buckets). Binds `current` to this heap.
    void initSetsIfNeeded();
    uint32_t getStringSet() const { return stringSet; }
    uint32_t getByteBlockSet() const { return byteBlockSet; }

    // Writes the image (format in the file comment) under the context
    // "Writing IndexedMemory"; "Write failed" when `out` refuses bytes. The
    // heap is not changed.
    void write(OutputStream& out) const;
    // A new heap read from an image, owned by the caller, under the context
    // "Reading IndexedMemory". Throws "Read failed" when the mask or a set
    // handle is missing, what FixedSizeIndexedMemory::read throws (under
    // "Reading FixedSizeIndexedMemory"), and "String set handle 0x... names no
    // table record" / "Byte block set handle 0x... names no table record" for
    // a set handle outside its pool. A failed read leaves nothing allocated.
    static IndexedMemory* read(InputStream& in);

    // Writes "STR TABLE\n", the string-set listing, "BYTE BLOCKS\n" and the
    // byte-block-set listing (storage/indexed_memory/CountedString.h). Creates the sets where
    // missing; binds `current` to this heap.
    void print(OutputStream& out);

    // The pool of class `pool`, null until its first allocation.
    const FixedSizeIndexedMemory* getPool(unsigned pool) const { return pools[pool]; }

    // Whether the invariants of every pool hold (for tests, fuzz targets
    // and debugging).
    bool checkInvariants() const;

  private:
    // The pool a non-null handle names, after checking that the slot exists.
    const FixedSizeIndexedMemory* poolOf(uint32_t handle) const {
        unsigned pool = getPoolNumber(handle);
        if (pool >= kPoolCount || pools[pool] == nullptr ||
            (handle & kSlotMask) >= pools[pool]->getElementCount()) {
            invalidHandle(handle);
        }
        return pools[pool];
    }
    [[noreturn]] static void invalidHandle(uint32_t handle);
    [[noreturn]] static void invalidRecord(uint32_t handle, std::size_t bytes);

    FixedSizeIndexedMemory* pools[kPoolCount];
    uint32_t stringSet;
    uint32_t byteBlockSet;
};

template <class T, class... A>
MemoryIndexType<T> IndexedMemory::create(A&&... args) {
    Local<IndexedMemory*> bind(current, this);
    uint32_t handle = alloc(sizeof(T));
    try {
        new (deref(handle)) T(static_cast<A&&>(args)...);
    } catch (...) {
        free(handle);
        throw;
    }
    return MemoryIndexType<T>(handle);
}

template <class T>
void IndexedMemory::release(MemoryIndexType<T> handle) {
    Local<IndexedMemory*> bind(current, this);
    T* record = deref(handle);
    if (record == nullptr) return;
    record->~T();
    free(handle.getIndex());
}

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl

#endif  // STORAGE_INDEXED_MEMORY_INDEXEDMEMORY_H
