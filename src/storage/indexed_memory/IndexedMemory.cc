// Indexed memory: pools, handles and the image (format in the header).
#include "storage/indexed_memory/IndexedMemory.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "utl/Exception.h"
#include "utl/FixedWidth.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {
namespace indexed_memory {

// Hands out fixed-size slots named by 32-bit handles and saves or restores them all as one binary
// image. A request is rounded up to a size class, that class's pool supplies a slot from its free
// list or by growing, and pool and slot numbers are packed into the handle. Freeing unpacks the
// handle and threads the slot onto its pool's list. Writing and reading must visit the pools in
// the same ascending order, because the image identifies them just by mask bits. Reading rebuilds
// the free bits by walking each stored list.
LocalVariable<IndexedMemory*> IndexedMemory::current(nullptr);

namespace impl {

// The rest of a pool image after its 8-byte header (element count and size)
// was read and checked: replays the header, then reads on from the image, so
// the segmented vector reads the whole image as its own.
class PoolImageStream : public InputStream {
  public:
    // Reads and checks the header; throws "chunkSize inconsistent." when it is
    // cut short or the element size is not `elementSize`.
    PoolImageStream(InputStream& in, unsigned elementSize) : in(in), replayed(0) {
        uint32_t count = 0;
        uint32_t size = 0;
        // The tests short-circuit, so the size is compared after both words have arrived. The
        // count is passed on unchecked here.
        if (!in.readRawUINT32(count) || !in.readRawUINT32(size) || size != elementSize) {
            Exception::throwException("chunkSize inconsistent.");
        }
        fixed_width::store<uint32_t>(header, count);
        fixed_width::store<uint32_t>(header + 4, size);
    }

    // Serves the rest of the header first, then the underlying stream, possibly within one call: a
    // first request of 12 bytes takes 8 from the header and 4 from `in`. A short read from `in`
    // shows up as a result below `n`.
    unsigned read(void* dest, unsigned n) override {
        unsigned done = 0;
        if (replayed < sizeof header) {
            done = unsigned(sizeof header) - replayed;
            if (done > n) done = n;
            std::memcpy(dest, header + replayed, done);
            replayed += done;
        }
        if (done < n) done += in.readBuffer(static_cast<char*>(dest) + done, n - done);
        return done;
    }

  private:
    // Held by reference, so the source must outlive this object.
    InputStream& in;
    unsigned char header[8];
    unsigned replayed;
};

}  // namespace impl

// ------------------------------------------------------------------ pools

FixedSizeIndexedMemory::FixedSizeIndexedMemory(unsigned elementSize)
    : elements(elementSize), firstFree(kNoSlot), listCut(false) {}

// The temporary stream lives until the delegated constructor has finished, so that constructor can
// go on reading from it.
FixedSizeIndexedMemory::FixedSizeIndexedMemory(InputStream& in, unsigned elementSize)
    : FixedSizeIndexedMemory(impl::PoolImageStream(in, elementSize), elementSize) {}

FixedSizeIndexedMemory::FixedSizeIndexedMemory(impl::PoolImageStream&& image, unsigned elementSize)
    : elements(image, elementSize), firstFree(kNoSlot), listCut(false) {
    // The segmented vector frees its own storage if this throws.
    uint32_t head;
    // The first free slot follows the elements in the image, so this read has to come after
    // `elements` has consumed its part.
    image.checkedReadRawUINT32(head);
    // With an empty pool, kNoSlot is the one value that passes.
    if (head != kNoSlot && head >= elements.getSize()) {
        Exception::throwExceptionFormat("First free slot %u lies outside the pool of %u slots",
                                        unsigned(head), elements.getSize());
    }
    firstFree = head;
    // The free slots: the list as far as it can be followed, up to a link
    // that leaves the pool or comes back (one bit per slot, an eighth of a
    // byte per slot read).
    try {
        freeSlots.assign(elements.getSize(), false);
    } catch (const std::bad_alloc&) {
        Exception::throwException("Memory allocation failed");
    }
    uint32_t slot = head;
    // The free bit doubles as the visited mark, which bounds the walk by the slot count. For links
    // 3 -> 1 -> 3, slots 3 and 1 are marked, the walk stops on meeting 3 again, and listCut
    // becomes true.
    while (slot != kNoSlot && slot < freeSlots.size() && !freeSlots[slot]) {
        freeSlots[slot] = true;
        slot = fixed_width::load<uint32_t>(elements.deref(slot));
    }
    listCut = slot != kNoSlot;
}

FixedSizeIndexedMemory* FixedSizeIndexedMemory::read(InputStream& in, unsigned elementSize) {
    return new FixedSizeIndexedMemory(in, elementSize);
}

void FixedSizeIndexedMemory::write(OutputStream& out) const {
    ExceptionLevel level("Writing FixedSizeIndexedMemory");
    elements.write(out);
    out.checkedWriteRawUINT32(firstFree);
}

uint32_t FixedSizeIndexedMemory::alloc() {
    // An empty list means growing by one slot, whose number is the old element count.
    if (firstFree == kNoSlot) {
        uint32_t slot = elements.getSize();
        if (slot >= SegmentedVectorBase::kMaxElements) {
            Exception::throwExceptionFormat("Pool of %u-byte slots is full (%u slots)",
                                            getElementSize(), SegmentedVectorBase::kMaxElements);
        }
        // The bit is added before the slot and removed again if growing fails, so both containers
        // keep the same length whatever throws.
        try {
            freeSlots.push_back(false);
        } catch (const std::bad_alloc&) {
            Exception::throwException("Memory allocation failed");
        }
        try {
            elements.ensureIndexAllocated(slot);
        } catch (...) {
            freeSlots.pop_back();
            throw;
        }
        return slot;
    }
    uint32_t slot = firstFree;
    if (!freeSlots[slot]) {
        Exception::throwExceptionFormat(
            "Damaged free list in pool of %u-byte slots: slot %u is in use already",
            getElementSize(), unsigned(slot));
    }
    uint32_t next = fixed_width::load<uint32_t>(elements.deref(slot));
    // Links written by `free` are always in range; only a damaged image has
    // others, and following one would hand out memory outside the pool.
    if (next != kNoSlot && next >= elements.getSize()) {
        Exception::throwExceptionFormat(
            "Damaged free list in pool of %u-byte slots: slot %u links to %u", getElementSize(),
            unsigned(slot), unsigned(next));
    }
    // Nothing is changed until both checks have passed, so a refused allocation leaves the pool as
    // it was.
    firstFree = next;
    freeSlots[slot] = false;
    return slot;
}

// The list is last in, first out: after freeing 2 and then 5, firstFree is 5, slot 5 links to 2,
// and the next `alloc` returns 5. The link overwrites the slot's first word, so a record's
// contents must not be used after this call.
void FixedSizeIndexedMemory::free(uint32_t slot) {
    assert(slot < elements.getSize() && "freeing a slot the pool never handed out");
    // Without this test, freeing the head slot again would link it to itself and lose the rest of
    // the list.
    if (freeSlots[slot]) return;
    fixed_width::store<uint32_t>(elements.deref(slot), firstFree);
    firstFree = slot;
    freeSlots[slot] = true;
}

bool FixedSizeIndexedMemory::checkInvariants() const {
    if (!elements.checkInvariants()) return false;
    const uint32_t size = elements.getSize();
    if (freeSlots.size() != size) return false;
    if (firstFree != kNoSlot && firstFree >= size) return false;
    // Invariants 4 and 5: the list, up to where it may end, holds exactly
    // the free slots, each once.
    std::vector<bool> met(size, false);
    size_t onList = 0;
    uint32_t slot = firstFree;
    // The `met` bits end the walk on a loop, and the range test precedes both bit lookups.
    while (slot != kNoSlot && slot < size && freeSlots[slot] && !met[slot]) {
        met[slot] = true;
        ++onList;
        slot = fixed_width::load<uint32_t>(elements.deref(slot));
    }
    if (slot != kNoSlot && !listCut) return false;
    size_t free = 0;
    for (bool f : freeSlots) free += f ? 1 : 0;
    // Each slot met had its free bit set, so equal counts mean that no free slot is missing from
    // the list.
    return onList == free;
}

// ------------------------------------------------------------------- heap

IndexedMemory::IndexedMemory() : pools(), stringSet(0), byteBlockSet(0) {}

// Absent pools are null pointers, which `delete` accepts.
IndexedMemory::~IndexedMemory() {
    for (FixedSizeIndexedMemory* pool : pools) delete pool;
}

// From pool 3 on, odd pools hold one and a half times a power of two and even pools a power of
// two: pool 3 gives 3 << 3 = 24, pool 4 gives 1 << 5 = 32, pool 5 gives 3 << 4 = 48.
unsigned IndexedMemory::getFixedMemoryChunkSize(unsigned pool) {
    assert(pool < kPoolCount && "no such pool");
    if (pool < 3) return 4u << pool;
    unsigned a = (pool + 5) / 2;
    return (pool & 1) != 0 ? 3u << (a - 1) : 1u << (a + 1);
}

// Inverse of getFixedMemoryChunkSize, rounding up. For 25 bytes, b is 4 and the pool starts at 3;
// 25 exceeds that pool's 24 bytes, so the result is 4.
unsigned IndexedMemory::getFixedMemoryIndex(std::size_t bytes) {
    if (bytes <= 4) return 0;
    if (bytes <= 8) return 1;
    if (bytes <= 16) return 2;
    if (bytes > kMaxAllocation) return kPoolCount;
    // Taking `bytes - 1` keeps an exact power of two in its own class: 32 gives b = 4 and pool 4,
    // while 33 gives b = 5 and pool 5. The size test above keeps the narrowing to unsigned
    // lossless.
    unsigned b = 31u - unsigned(__builtin_clz(unsigned(bytes - 1)));
    unsigned pool = 2 * b - 5;
    if (bytes > (std::size_t(3) << (b - 1))) ++pool;
    return pool;
}

uint32_t IndexedMemory::alloc(std::size_t bytes) {
    unsigned pool = getFixedMemoryIndex(bytes);
    if (pool >= kPoolCount) {
        Exception::throwExceptionFormat(
            "Cannot allocate %zu bytes in indexed memory: the largest slot holds %zu bytes", bytes,
            kMaxAllocation);
    }
    // The pool is stored before its first slot is taken, so if that allocation throws, the pool
    // stays behind for later use.
    if (pools[pool] == nullptr)
        pools[pool] = new FixedSizeIndexedMemory(getFixedMemoryChunkSize(pool));
    uint32_t slot = pools[pool]->alloc();
    // Adding 1 to the pool number keeps handles nonzero even for slot 0 of pool 0. Slot 5 of pool
    // 4 becomes 0x14000005.
    return ((pool + 1) << kSlotBits) | (slot & kSlotMask);
}

void IndexedMemory::free(uint32_t handle) {
    if (handle == 0) return;
    poolOf(handle);  // checks the handle
    // `poolOf` returns a pointer to const, so the pool is looked up again here to modify it.
    pools[getPoolNumber(handle)]->free(handle & kSlotMask);
}

bool IndexedMemory::isValidHandle(uint32_t handle, std::size_t bytes) const {
    if (handle == 0) return false;
    // A handle below 0x04000000 makes the pool number wrap round to the largest unsigned value,
    // which the range test rejects before `pools` is indexed.
    unsigned pool = getPoolNumber(handle);
    return pool < kPoolCount && pools[pool] != nullptr &&
           (handle & kSlotMask) < pools[pool]->getElementCount() &&
           pools[pool]->getElementSize() >= bytes;
}

void IndexedMemory::invalidHandle(uint32_t handle) {
    Exception::throwExceptionFormat("Invalid handle 0x%08X", unsigned(handle));
}

void IndexedMemory::invalidRecord(uint32_t handle, std::size_t bytes) {
    Exception::throwExceptionFormat("Invalid handle 0x%08X for a record of %zu bytes",
                                    unsigned(handle), bytes);
}

// The zero byte counts towards the size: "abc" fits a 4-byte slot and "abcd" needs an 8-byte one.
// An empty text still gets a slot, so its handle differs from that of a null text.
uint32_t IndexedMemory::addString(const char* text) {
    if (text == nullptr) return 0;
    std::size_t length = std::strlen(text);
    uint32_t handle = alloc(length + 1);
    std::memcpy(deref(handle), text, length + 1);
    return handle;
}

void IndexedMemory::write(OutputStream& out) const {
    ExceptionLevel level("Writing IndexedMemory");
    uint64_t mask = 0;
    for (unsigned i = 0; i < kPoolCount; ++i) {
        // The shift is done in 64 bits because pool numbers go beyond 31. Pools 0 and 4 alone give
        // the mask 0x11.
        if (pools[i] != nullptr) mask |= uint64_t(1) << i;
    }
    out.checkedWriteRawUINT64(mask);
    for (const FixedSizeIndexedMemory* pool : pools) {
        if (pool != nullptr) pool->write(out);
    }
    out.checkedWriteRawUINT32(stringSet);
    out.checkedWriteRawUINT32(byteBlockSet);
}

IndexedMemory* IndexedMemory::read(InputStream& in) {
    ExceptionLevel level("Reading IndexedMemory");
    // Each pool is stored in the heap as soon as it is read, so an exception later on releases the
    // pools read so far through this pointer.
    std::unique_ptr<IndexedMemory> heap(new IndexedMemory());
    uint64_t mask;
    in.checkedReadRawUINT64(mask);
    for (unsigned i = 0; i < kPoolCount; ++i) {
        if ((mask & (uint64_t(1) << i)) == 0) continue;
        ExceptionLevel poolLevel("Reading FixedSizeIndexedMemory");
        heap->pools[i] = FixedSizeIndexedMemory::read(in, getFixedMemoryChunkSize(i));
    }
    in.checkedReadRawUINT32(heap->stringSet);
    in.checkedReadRawUINT32(heap->byteBlockSet);
    // A set's table record is a 32-byte slot; anything else would make the
    // first interning read and write outside the pools.
    const unsigned setPool = getFixedMemoryIndex(32);
    const struct {
        uint32_t handle;
        const char* what;
    } sets[] = {{heap->stringSet, "String set"}, {heap->byteBlockSet, "Byte block set"}};
    for (const auto& set : sets) {
        if (set.handle != 0 &&
            (getPoolNumber(set.handle) != setPool || !heap->isValidHandle(set.handle))) {
            Exception::throwExceptionFormat("%s handle 0x%08X names no table record", set.what,
                                            unsigned(set.handle));
        }
    }
    return heap.release();
}

bool IndexedMemory::checkInvariants() const {
    for (unsigned i = 0; i < kPoolCount; ++i) {
        if (pools[i] == nullptr) continue;
        // Handles carry no size, so bounds checks on records rely on each pool having the slot
        // size of its class.
        if (pools[i]->getElementSize() != getFixedMemoryChunkSize(i)) return false;
        if (!pools[i]->checkInvariants()) return false;
    }
    return true;
}

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
