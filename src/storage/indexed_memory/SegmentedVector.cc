// Segmented vector: growth, copying, and its image (format in the header).
#include "storage/indexed_memory/SegmentedVector.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// Stream reads and writes take 32-bit lengths; larger runs go in pieces.
constexpr std::size_t kIoPiece = std::size_t(1) << 30;
// The first block of elements read from an image; it doubles as more come.
constexpr std::size_t kFirstReadBlock = std::size_t(1) << 16;
// Images of up to this many bytes are read into one zeroed block of their
// whole size (the larger ones grow from kFirstReadBlock).
constexpr std::size_t kWholeReadBlock = std::size_t(1) << 25;

[[noreturn]] void allocationFailed() { Exception::throwException("Memory allocation failed"); }
[[noreturn]] void notEnoughData() { Exception::throwException("Not enough data in file"); }

void checkedWriteFully(OutputStream& out, const char* p, std::size_t n) {
    while (n > 0) {
        unsigned piece = unsigned(n < kIoPiece ? n : kIoPiece);
        out.checkedWriteBuffer(p, piece);
        p += piece;
        n -= piece;
    }
}

}  // namespace
}  // namespace impl

unsigned SegmentedVectorBase::computeMinAllocationSizeLog(unsigned elementSize) {
    if (elementSize <= 1) return 6;
    int log = 7 - int(floorLog2(elementSize - 1));
    if (log < 1) return 1;
    if (log > 6) return 6;
    return unsigned(log);
}

unsigned SegmentedVectorBase::computeMinAllocationSizeLog(unsigned elementSize, unsigned count) {
    unsigned base = computeMinAllocationSizeLog(elementSize);
    if (count < 2) return base;
    unsigned needed = floorLog2(count - 1) + 1;
    return needed > base ? needed : base;
}

SegmentedVectorBase::SegmentedVectorBase(unsigned elementSize)
    : elementSize(elementSize),
      size(0),
      minLog(computeMinAllocationSizeLog(elementSize)),
      segments(nullptr) {
    assert(elementSize > 0 && "a segmented vector needs a non-zero element size");
    allocateData();
}

SegmentedVectorBase::SegmentedVectorBase(const SegmentedVectorBase& other)
    : elementSize(other.elementSize),
      size(other.size),
      minLog(computeMinAllocationSizeLog(other.elementSize, other.size)),
      segments(nullptr) {
    segments =
        reinterpret_cast<char**>(allocateMemoryInConstructor(segmentCount() * sizeof(char*)));
    if (size == 0) return;
    std::size_t capacity = std::size_t(1) << minLog;
    segments[0] = allocateMemoryInConstructor(capacity * elementSize);
    // Copy whole source segments in order until segment 0 is full or the
    // source's allocated segments end.
    std::size_t copied = 0;
    for (unsigned k = 0; k < other.segmentCount() && other.segments[k] != nullptr; ++k) {
        std::size_t count = other.segmentElements(k);
        if (count > capacity - copied) count = capacity - copied;
        std::memcpy(segments[0] + copied * elementSize, other.segments[k], count * elementSize);
        copied += count;
        if (copied == capacity) break;
    }
}

SegmentedVectorBase::SegmentedVectorBase(InputStream& in, unsigned expectedElementSize)
    : elementSize(expectedElementSize), size(0), minLog(0), segments(nullptr) {
    size_t storedSize = 0;
    size_t storedElementSize = 0;
    if (!in.readRawSIZE_T(storedSize) || !in.readRawSIZE_T(storedElementSize))
        impl::notEnoughData();
    if (storedElementSize != expectedElementSize) {
        Exception::throwException("chunkSize inconsistent.");
    }
    if (storedSize > kMaxElements) {
        Exception::throwExceptionFormat("Element count %zu exceeds the limit of %u", storedSize,
                                        kMaxElements);
    }
    minLog = computeMinAllocationSizeLog(elementSize, unsigned(storedSize));
    segments =
        reinterpret_cast<char**>(allocateMemoryInConstructor(segmentCount() * sizeof(char*)));
    if (storedSize == 0) return;
    // At most 2^25 elements of at most 2^32 - 1 bytes: fits 64 bits.
    std::size_t bytes = std::size_t(storedSize) * elementSize;
    segments[0] = readElements(in, bytes, (std::size_t(1) << minLog) * elementSize);
    size = unsigned(storedSize);
}

char* SegmentedVectorBase::readElements(InputStream& in, std::size_t bytes, std::size_t capacity) {
    // The count is untrusted: a count that a short image cannot back costs
    // no more memory than the image holds. A block of up to kWholeReadBlock
    // is allocated zeroed and whole: the allocator maps it without touching
    // it, so only the pages the image fills cost memory, and nothing is
    // copied or zeroed again. A larger block grows with the bytes that
    // really arrive (doubling from kFirstReadBlock).
    const bool whole = capacity <= impl::kWholeReadBlock;
    std::size_t allocated = whole ? capacity : impl::kFirstReadBlock;
    char* block = static_cast<char*>(whole ? std::calloc(1, allocated) : std::malloc(allocated));
    std::size_t have = 0;
    while (block != nullptr && have < bytes) {
        if (have == allocated) {
            std::size_t grown = allocated * 2 < capacity ? allocated * 2 : capacity;
            char* larger = static_cast<char*>(std::realloc(block, grown));
            if (larger == nullptr) break;
            block = larger;
            allocated = grown;
        }
        std::size_t want = bytes - have;
        if (want > allocated - have) want = allocated - have;
        if (want > impl::kIoPiece) want = impl::kIoPiece;
        unsigned got = in.readBuffer(block + have, unsigned(want));
        if (got == 0) {
            std::free(block);
            deallocateData();
            impl::notEnoughData();
        }
        have += got;
    }
    if (block != nullptr && allocated < capacity) {
        char* whole = static_cast<char*>(std::realloc(block, capacity));
        if (whole == nullptr) std::free(block);
        block = whole;
    }
    if (block == nullptr) {
        deallocateData();
        impl::allocationFailed();
    }
    // Segments are zero-filled past the elements.
    if (!whole) std::memset(block + bytes, 0, capacity - bytes);
    return block;
}

SegmentedVectorBase::~SegmentedVectorBase() { deallocateData(); }

SegmentedVectorBase* SegmentedVectorBase::read(InputStream& in, unsigned elementSize) {
    return new SegmentedVectorBase(in, elementSize);
}

void SegmentedVectorBase::write(OutputStream& out) const {
    ExceptionLevel level("Writing SegmentedVectorBase");
    out.checkedWriteRawSIZE_T(size);
    out.checkedWriteRawSIZE_T(elementSize);
    std::size_t remaining = size;
    for (unsigned k = 0; remaining > 0; ++k) {
        assert(k < segmentCount() && segments[k] != nullptr && "elements below size are allocated");
        std::size_t count = segmentElements(k);
        if (count > remaining) count = remaining;
        impl::checkedWriteFully(out, segments[k], count * elementSize);
        remaining -= count;
    }
}

void SegmentedVectorBase::ensureIndexAllocated(unsigned index) {
    if (index < size) return;
    if (index >= kMaxElements) {
        Exception::throwExceptionFormat("Vector index %u is beyond the limit of %u", index,
                                        kMaxElements - 1);
    }
    assert(segments != nullptr && "ensureIndexAllocated after deallocateData");
    unsigned last = segmentOf(index);
    for (unsigned k = size == 0 ? 0 : segmentOf(size); k <= last; ++k) {
        if (segments[k] != nullptr) continue;
        void* block = std::calloc(segmentElements(k), elementSize);
        if (block == nullptr) impl::allocationFailed();
        segments[k] = static_cast<char*>(block);
    }
    size = index + 1;
}

void SegmentedVectorBase::freeSegments() {
    if (segments == nullptr) return;
    for (unsigned k = 0; k < segmentCount() && segments[k] != nullptr; ++k) {
        std::free(segments[k]);
        segments[k] = nullptr;
    }
}

void SegmentedVectorBase::clear() {
    freeSegments();
    size = 0;
}

void SegmentedVectorBase::deallocateData() {
    freeSegments();
    std::free(segments);
    segments = nullptr;
    size = 0;
}

void SegmentedVectorBase::allocateData() {
    assert(segments == nullptr && "allocateData over a live table");
    void* table = std::calloc(segmentCount(), sizeof(char*));
    if (table == nullptr) impl::allocationFailed();
    segments = static_cast<char**>(table);
}

bool SegmentedVectorBase::checkInvariants() const {
    if (size > kMaxElements || minLog >= kMaxSegmentLog) return false;
    if (segments == nullptr) return size == 0;
    unsigned k = 0;
    while (k < segmentCount() && segments[k] != nullptr) ++k;
    for (unsigned j = k; j < segmentCount(); ++j) {
        if (segments[j] != nullptr) return false;  // a hole in the prefix
    }
    return size == 0 || segmentOf(size - 1) < k;
}

char* SegmentedVectorBase::allocateMemoryInConstructor(std::size_t bytes) {
    void* block = std::calloc(1, bytes);
    if (block == nullptr) {
        deallocateData();
        impl::allocationFailed();
    }
    return static_cast<char*>(block);
}

}  // namespace _jyx_telva_utl
