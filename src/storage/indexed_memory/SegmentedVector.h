// An untyped array of fixed-size elements that grows without moving them.
//
// Elements live in segments of doubling size. Segment 0 holds 2^minLog
// elements (indices 0 .. 2^minLog - 1); segment k >= 1 holds 2^(minLog+k-1)
// elements, indices 2^(minLog+k-1) .. 2^(minLog+k) - 1. The segment table has
// 26 - minLog entries, so the largest usable index is 2^25 - 1 and a vector
// holds at most 2^25 elements (kMaxElements).
//
// Invariants:
//   1. Segments are allocated whole, zero-filled, and in order: the allocated
//      ones form a prefix of the table that covers indices 0 .. size - 1
//      (a failed growth may leave one more allocated segment).
//   2. size <= kMaxElements.
//   3. An element's address never changes until clear(), deallocateData() or
//      destruction.
//
// Image format (written by `write`, read by the reading constructor / `read`),
// little-endian, the counts 4 bytes wide whatever the platform:
//
//   offset  size                 field
//   0       4                    size: element count (unsigned)
//   4       4                    elementSize: bytes per element (unsigned)
//   8       size * elementSize   the elements in index order, raw
//
// A vector read from an image, or copied, keeps all its elements in segment 0.
// An image is untrusted input: counts above kMaxElements are refused before
// anything is allocated, sizes are computed in 64 bits, and the memory for
// the elements grows with the bytes that arrive, so a count the image cannot
// back never allocates more than about twice what the image holds.
//
// Not synchronised: the owner serialises access.
#ifndef STORAGE_INDEXED_MEMORY_SEGMENTEDVECTOR_H
#define STORAGE_INDEXED_MEMORY_SEGMENTEDVECTOR_H

#include <cstddef>
#include <cstdint>

namespace _jyx_telva_utl {

class InputStream;
class OutputStream;

class SegmentedVectorBase {
  public:
    // Segment-table length for minLog 0; the table has kMaxSegmentLog - minLog
    // entries.
    static constexpr unsigned kMaxSegmentLog = 26;
    // The most elements a vector holds: indices 0 .. 2^25 - 1.
    static constexpr unsigned kMaxElements = 1u << (kMaxSegmentLog - 1);

    // log2 of segment 0's element count for elements of `elementSize` bytes,
    // so that segment 0 takes about 128 bytes: 6 for sizes up to 4, then one
    // less per doubling, never below 1.
    static unsigned computeMinAllocationSizeLog(unsigned elementSize);
    // As above, but large enough that segment 0 alone holds `count` elements
    // (for count >= 2).
    static unsigned computeMinAllocationSizeLog(unsigned elementSize, unsigned count);

    // An empty vector of elements of `elementSize` (> 0) bytes, with a zeroed
    // segment table. Throws "Memory allocation failed".
    explicit SegmentedVectorBase(unsigned elementSize);
    // A copy holding all of `other`'s elements in one segment 0 (nothing is
    // allocated for an empty source). Throws "Memory allocation failed".
    SegmentedVectorBase(const SegmentedVectorBase& other);
    // Reads an image (format above) whose elements must be `elementSize`
    // bytes. Throws "chunkSize inconsistent." when the stored element size
    // differs, "Element count N exceeds the limit of 33554432" for a count
    // above kMaxElements, "Not enough data in file" when the image is cut
    // short, and "Memory allocation failed"; nothing is leaked.
    SegmentedVectorBase(InputStream& in, unsigned elementSize);
    SegmentedVectorBase& operator=(const SegmentedVectorBase&) = delete;
    // Frees every segment and the table.
    ~SegmentedVectorBase();

    // A new vector read as the reading constructor does; owned by the caller.
    static SegmentedVectorBase* read(InputStream& in, unsigned elementSize);

    // Writes the image (format above) under the context "Writing
    // SegmentedVectorBase"; throws "Write failed" when `out` refuses bytes.
    void write(OutputStream& out) const;

    // The address of element `index`. No bounds check: the caller keeps
    // index < getSize().
    void* deref(unsigned index) const {
        if (index < (1u << minLog)) return segments[0] + std::size_t(index) * elementSize;
        unsigned log = floorLog2(index);
        unsigned k = log + 1 - minLog;
        return segments[k] + std::size_t(index - (1u << log)) * elementSize;
    }

    // Makes `index` usable: allocates the missing segments up to the one
    // holding it (zero-filled) and raises the size to index + 1. Nothing when
    // index < getSize(). Throws "Vector index N is beyond the limit of
    // 33554431" for larger indices and "Memory allocation failed".
    void ensureIndexAllocated(unsigned index);

    // Frees every segment and keeps the (cleared) table; size 0.
    void clear();
    // As clear(), and frees the table too; only allocateData() or destruction
    // may follow.
    void deallocateData();
    // A new zeroed table of kMaxSegmentLog - minLog entries (after
    // deallocateData()). Throws "Memory allocation failed".
    void allocateData();

    unsigned getElementSize() const { return elementSize; }
    // One more than the highest index made available.
    unsigned getSize() const { return size; }
    unsigned getMinLog() const { return minLog; }
    // The segment that holds `index`.
    unsigned segmentOf(unsigned index) const {
        return index < (1u << minLog) ? 0 : floorLog2(index) + 1 - minLog;
    }
    // Whether segment `k` is allocated.
    bool isSegmentAllocated(unsigned k) const {
        return segments != nullptr && k < segmentCount() && segments[k] != nullptr;
    }
    unsigned segmentCount() const { return kMaxSegmentLog - minLog; }

    // Whether the invariants above hold (for tests and debugging).
    bool checkInvariants() const;

  private:
    static unsigned floorLog2(unsigned x) { return 31u - unsigned(__builtin_clz(x)); }
    // Elements in segment k.
    std::size_t segmentElements(unsigned k) const {
        return k == 0 ? std::size_t(1) << minLog : std::size_t(1) << (minLog + k - 1);
    }
    // A zero-filled block; on failure frees everything, size 0, throws.
    char* allocateMemoryInConstructor(std::size_t bytes);
    // A block of `capacity` bytes holding the next `bytes` (<= capacity)
    // bytes of `in`, zeros after them; on a short image or no memory frees
    // everything, size 0, throws.
    char* readElements(InputStream& in, std::size_t bytes, std::size_t capacity);
    void freeSegments();

    unsigned elementSize;
    unsigned size;
    unsigned minLog;
    char** segments;
};

}  // namespace _jyx_telva_utl

#endif  // STORAGE_INDEXED_MEMORY_SEGMENTEDVECTOR_H
