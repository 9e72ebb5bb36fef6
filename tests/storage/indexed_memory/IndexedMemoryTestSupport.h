// Helpers shared by the indexed-memory tests: image bytes and a count of the
// slots in use (and the text of a thrown exception, from the test support).
#ifndef TESTS_STORAGE_INDEXEDMEMORYTESTSUPPORT_H
#define TESTS_STORAGE_INDEXEDMEMORYTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/indexed_memory/IndexedMemory.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
namespace test {

using testsupport::thrownText;

using Bytes = std::vector<unsigned char>;

inline void putWord(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void putMask(Bytes& bytes, uint64_t mask) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(mask >> (8 * i)));
}

// The image of `heap`.
inline Bytes imageOf(const IndexedMemory& heap) {
    ByteBlockBuffer buffer;
    heap.write(buffer);
    return Bytes(buffer.getData(), buffer.getData() + buffer.getSize());
}

// A heap read from `bytes`.
inline std::unique_ptr<IndexedMemory> readImage(const Bytes& bytes) {
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    return std::unique_ptr<IndexedMemory>(IndexedMemory::read(in));
}

// Slots handed out and not free, over all pools (walks the free lists).
inline unsigned liveSlots(const IndexedMemory& heap) {
    unsigned live = 0;
    for (unsigned i = 0; i < IndexedMemory::kPoolCount; ++i) {
        const FixedSizeIndexedMemory* pool = heap.getPool(i);
        if (pool == nullptr) continue;
        live += pool->getElementCount();
        for (uint32_t slot = pool->getFirstFree(); slot != FixedSizeIndexedMemory::kNoSlot;) {
            --live;
            std::memcpy(&slot, pool->deref(slot), sizeof slot);
        }
    }
    return live;
}

// Binds IndexedMemory::current to a heap of its own for a test's duration.
class HeapFixtureBase {
  protected:
    HeapFixtureBase() : heap(new IndexedMemory()), bind(IndexedMemory::current, heap.get()) {}

    std::unique_ptr<IndexedMemory> heap;
    Local<IndexedMemory*> bind;
};

}  // namespace test
}  // namespace indexed_memory
}  // namespace _jyx_telva_utl

#endif  // TESTS_STORAGE_INDEXEDMEMORYTESTSUPPORT_H
