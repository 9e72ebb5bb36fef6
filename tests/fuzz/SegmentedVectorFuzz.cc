// Fuzz target: the segmented-vector image and the indexed-memory pool image
// read on their own (storage/indexed_memory/SegmentedVector.h,
// storage/indexed_memory/IndexedMemory.h).
//
// Input: byte 0 chooses the element size the reader expects (a pool's class
// size, storage/indexed_memory/IndexedMemory.h: 4 for 0, 8 for 1, ...; byte 0 modulo 40);
// the rest is a segmented-vector image (or, when byte 0 is 40 or more, a
// pool image). An accepted image must write back to the same bytes it was
// read from, its elements must all be reachable, and the vector must grow
// and copy correctly.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "storage/indexed_memory/SegmentedVector.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::SegmentedVectorBase;
using _jyx_telva_utl::indexed_memory::FixedSizeIndexedMemory;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

namespace {

void checkVector(const SegmentedVectorBase& v, const uint8_t* image, size_t consumed) {
    V2_FUZZ_CHECK(v.checkInvariants());
    ByteBlockBuffer out;
    v.write(out);
    V2_FUZZ_CHECK(out.getSize() == consumed && std::memcmp(out.getData(), image, consumed) == 0);
    for (unsigned i = 0; i < v.getSize(); ++i) {
        const unsigned char* e = static_cast<const unsigned char*>(v.deref(i));
        V2_FUZZ_CHECK(
            std::memcmp(e, image + 8 + size_t(i) * v.getElementSize(), v.getElementSize()) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool pool = data[0] >= IndexedMemory::kPoolCount;
    const unsigned elementSize = IndexedMemory::getFixedMemoryChunkSize(data[0] % 40);
    const uint8_t* image = data + 1;
    ByteBlockInputStream in(image, unsigned(size - 1));
    try {
        if (pool) {
            std::unique_ptr<FixedSizeIndexedMemory> p(
                FixedSizeIndexedMemory::read(in, elementSize));
            V2_FUZZ_CHECK(p->checkInvariants());
            // Taking every free slot follows the free list, which must stay
            // inside the pool or be refused.
            for (unsigned n = 0; n < 64; ++n) V2_FUZZ_CHECK(p->alloc() < p->getElementCount());
            return 0;
        }
        std::unique_ptr<SegmentedVectorBase> v(SegmentedVectorBase::read(in, elementSize));
        checkVector(*v, image, 8 + size_t(v->getSize()) * elementSize);
        SegmentedVectorBase copy(*v);
        V2_FUZZ_CHECK(copy.getSize() == v->getSize());
        for (unsigned i = 0; i < v->getSize(); ++i)
            V2_FUZZ_CHECK(std::memcmp(copy.deref(i), v->deref(i), elementSize) == 0);
        // Growth the caller asks for: a few elements, about a megabyte.
        unsigned more = std::max(1u, std::min(70u, (1u << 20) / elementSize));
        unsigned grown = v->getSize() + more - 1;
        v->ensureIndexAllocated(grown);
        V2_FUZZ_CHECK(v->checkInvariants() && v->getSize() == grown + 1);
        std::memset(v->deref(grown), 0x33, elementSize);
    } catch (Exception* e) {
        V2_FUZZ_CHECK(!e->empty());
    }
    return 0;
}

// ---------------------------------------------------------------- seeds

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    for (unsigned poolIndex : {0u, 3u, 9u}) {
        unsigned elementSize = IndexedMemory::getFixedMemoryChunkSize(poolIndex);
        SegmentedVectorBase v(elementSize);
        v.ensureIndexAllocated(40);
        for (unsigned i = 0; i <= 40; ++i) std::memset(v.deref(i), int(i), elementSize);
        ByteBlockBuffer out;
        v.write(out);
        std::string bytes(1, char(poolIndex));
        bytes.append(reinterpret_cast<const char*>(out.getData()), out.getSize());
        seeds.push_back({"vector-" + std::to_string(elementSize), bytes});
    }
    {
        FixedSizeIndexedMemory p(8);
        for (int i = 0; i < 10; ++i) p.alloc();
        p.free(3);
        p.free(7);
        ByteBlockBuffer out;
        p.write(out);
        std::string bytes(1, char(40 + 1));
        bytes.append(reinterpret_cast<const char*>(out.getData()), out.getSize());
        seeds.push_back({"pool-8", bytes});
    }
    return seeds;
}
