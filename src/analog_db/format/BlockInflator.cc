/*
 * Turns a compressed summary-tree block into its in-memory form in two steps: decompression under
 * a fixed size limit, then a run of the inflator registered for the block's kind. The kind's entry
 * in the registry supplies both the size of the result and the inflator. The inflator is asked
 * whether the two lengths suit it before it touches the buffers. The base inflation here copies
 * the head and sums slot time lengths up the implicit binary tree, where node i has parent i / 2.
 * Failures come back as a null block or false.
 */
#include "analog_db/format/BlockInflator.h"

#include <memory>
#include <new>

#include "storage/zlib/WholeBufferZlib.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::Inflator;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::SpiceData;
using _jyx_telva_utl::ByteBlock;

namespace {
// The largest in-memory form the base inflator is given: far above every
// layout of the format (at most 31,768 bytes), so that a damaged kind size
// cannot ask for a huge buffer.
constexpr uint32_t kLargestBaseDataSize = 65536;
}  // namespace

// Only loose bounds, since the base class serves no single layout; GenericBlockInflator overrides
// this with exact sizes.
bool BlockInflator::fits(uint32_t storedLength, uint32_t dataSize) const {
    return storedLength >= StoredBlockHead::kSize && dataSize >= BlockData::kSize &&
           dataSize <= kLargestBaseDataSize;
}

bool BlockInflator::inflate(const void* stored, void* inflated) const {
    const unsigned char* s = static_cast<const unsigned char*>(stored);
    unsigned char* b = static_cast<unsigned char*>(inflated);
    unsigned n = StoredBlockHead::getItemCount(s);
    // Must come before the head is written and before n indexes ROOT_NODE_POSITIONS further down.
    if (n > kMaxItems) return false;
    stored::store(b + BlockData::kBlockClassOffset, StoredBlockHead::getBlockClass(s));
    stored::store(b + BlockData::kItemCountOffset, uint16_t(n));
    // No item, or one item that is its own root: no node has a length.
    if (n < 2) return true;
    // Increasing order matters: an odd slot adds the left length its even neighbour has just
    // stored in their parent.
    for (unsigned i = kFirstSlot; i < kFirstSlot + n; ++i) {
        uint64_t length = StoredBlockHead::getTimeLength(s, i - kFirstSlot);
        unsigned p = i / 2;
        if (i & 1) {
            restoreNodeTimeLength(b, n, p, BlockData::getLeftLength(b, p) + length);
        } else {
            BlockData::setLeftLength(b, p, length);
            // The last slot has no right sibling, so its length alone is the total of p and must
            // be carried up now.
            if (i + 1 - kFirstSlot >= n) restoreNodeTimeLength(b, n, p, length);
        }
    }
    return true;
}

// With three slots of lengths 5, 7 and 4, slot 1 calls this with 12, which becomes the root's left
// length; slot 2 then calls it with 4 and stops, as a root's total is stored nowhere.
void BlockInflator::restoreNodeTimeLength(unsigned char* block, unsigned n, unsigned p,
                                          uint64_t length) {
    unsigned root = ROOT_NODE_POSITIONS[n];
    while (p != root) {
        unsigned q = p / 2;
        if (p & 1) {
            if (q == root) return;
            // The left side of q is already complete, because its slots came earlier.
            length += BlockData::getLeftLength(block, q);
        } else {
            BlockData::setLeftLength(block, q, length);
            // The right sibling completes q when its own length arrives.
            if (isActivePosition(p + 1, n) || q == root) return;
        }
        p = q;
    }
}

ByteBlock BlockInflator::inflateStoredBlock(const _jyx_telva_flavor::FlavorRegistry& registry,
                                            _jyx_telva_flavor::SpiceIndex s, const void* compressed,
                                            uint32_t length,
                                            _jyx_telva_utl::ByteBlockStorage* room) {
    if (compressed == nullptr || length == 0) return ByteBlock();
    const SpiceData* kind = registry.getSpiceMap().find(s);
    if (kind == nullptr || kind->dataSize == 0) return ByteBlock();
    // The stored form goes through the calling thread's buffer, the
    // inflated form straight into its block.
    thread_local std::unique_ptr<unsigned char[]> stored;
    // Allocated once per thread and overwritten by that thread's next call.
    if (!stored) stored.reset(new unsigned char[kLargestStoredBlock]);
    size_t storedLength = 0;
    if (!_jyx_telva_pure_zlib::inflateStreams(compressed, length, stored.get(), kLargestStoredBlock,
                                              storedLength))
        return ByteBlock();
    return inflateDecompressedBlock(registry, s, stored.get(), uint32_t(storedLength), room);
}

bool BlockInflator::decompressStoredBlock(const void* compressed, uint32_t length,
                                          std::unique_ptr<unsigned char[]>& stored,
                                          uint32_t& storedLength) {
    stored.reset(new unsigned char[kLargestStoredBlock + 1]);
    size_t produced = 0;
    bool complete = _jyx_telva_pure_zlib::inflateStreams(compressed, length, stored.get(),
                                                         kLargestStoredBlock, produced);
    // Set on failure too, so the result has to be checked before the length is used.
    storedLength = uint32_t(produced);
    return complete;
}

ByteBlock BlockInflator::inflateDecompressedBlock(const _jyx_telva_flavor::FlavorRegistry& registry,
                                                  _jyx_telva_flavor::SpiceIndex s,
                                                  const unsigned char* stored,
                                                  uint32_t storedLength,
                                                  _jyx_telva_utl::ByteBlockStorage* room) {
    const SpiceData* kind = registry.getSpiceMap().find(s);
    if (kind == nullptr || kind->dataSize == 0) return ByteBlock();
    const Inflator* inflator = InflatorRegistry::getInflator(kind->inflator);
    if (inflator == nullptr) {
        if (storedLength != kind->dataSize || storedLength < BlockData::kSize) return ByteBlock();
        return ByteBlock(stored, storedLength);
    }
    // inflate() is given no lengths, so this is the only size check before it reads and writes.
    if (!inflator->fits(storedLength, kind->dataSize)) return ByteBlock();
    // Zero-filled because inflators leave inactive nodes unwritten.
    ByteBlock block = ByteBlock::zeroFilled(kind->dataSize, room);
    if (!inflator->inflate(stored, block.getWritableData())) return ByteBlock();
    return block;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
