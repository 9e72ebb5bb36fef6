// Inflation of stored summary-tree blocks into their in-memory form.
//
// The layouts are described in analog_db/format/BlockLayout.h. An inflator copies
// the head of a decompressed stored block, rebuilds the left-subtree time
// length of every active internal node, computes every slot's summary and
// merges the summaries bottom-up, so that each internal node ends up holding
// its left subtree's sums, the losers of its maximum and minimum contests and
// the from-left bits; internal blocks also get their child references. Slots
// are taken in increasing order: a left child stores itself into its parent
// and stops while its right sibling is still to come; a right child merges
// with what its parent holds and carries the parent's whole summary upward.
// The root's own summary is not kept (it comes from the level above).
//
// Inflators are stateless; one instance of each registered class serves every
// thread. They write only the head, the nodes that the item count makes
// active and the child references; the rest of the buffer is left as it is.
//
// Stored blocks come from files and are untrusted: `inflateStoredBlock`
// refuses (as a null block) data that does not decompress completely, an item
// count above 256, stored or inflated lengths other than the inflator's own
// layouts, and kinds it cannot serve. Nothing is ever read or written outside
// the two buffers.
#ifndef ANALOG_DB_FORMAT_BLOCKINFLATOR_H
#define ANALOG_DB_FORMAT_BLOCKINFLATOR_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/Details.h"
#include "flavor/Flavor.h"
#include "flavor/FlavorRegistry.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// The base inflator: the head and the time lengths of every kind.
class BlockInflator : public _jyx_telva_flavor::Inflator, public Details {
  public:
    // Copies the block class and the item count n into the in-memory head and
    // fills the left length of every active internal node from the stored
    // slot lengths (unsigned 64-bit sums). False, with nothing written past
    // the head, when n is above 256.
    bool inflate(const void* stored, void* inflated) const override;
    // Any stored block that holds the head, into at least the in-memory head
    // and at most 64 KiB (no layout of the format comes near it).
    bool fits(uint32_t storedLength, uint32_t dataSize) const override;

    // Records that the subtree at position p of an inflated block of n items
    // has the total time length `length`, and carries it upward: a left
    // child becomes its parent's left length and goes on only when its right
    // sibling is inactive; a right child adds its parent's left length and
    // goes on with the sum; the walk stops at the root.
    static void restoreNodeTimeLength(unsigned char* block, unsigned n, unsigned p,
                                      uint64_t length);

    // The decompressed form of `compressed` (a stored block of kind `s` of
    // `registry`), inflated by the kind's inflator into a new byte block of
    // the kind's data size. Null when the data does not decompress
    // completely or to more than 64 KiB (no stored block of the format comes
    // near it), the kind is unknown or has data size 0, the stored item
    // count is above 256, or the inflator does not fit the stored length and
    // the data size. A kind with a data size but no inflator of this process
    // yields the stored bytes themselves when their length is the data size
    // and holds at least an in-memory block head, else null.
    // The inflated block is made in `room` when given (ByteBlockStorage).
    static _jyx_telva_utl::ByteBlock inflateStoredBlock(
        const _jyx_telva_flavor::FlavorRegistry& registry, _jyx_telva_flavor::SpiceIndex s,
        const void* compressed, uint32_t length, _jyx_telva_utl::ByteBlockStorage* room = nullptr);
    // The two steps of inflateStoredBlock, for readers that look at the
    // stored form too (the dump tool). The decompressed stored block of
    // `compressed` into `stored` (kLargestStoredBlock + 1 bytes, allocated
    // here) and its length; false when the data does not decompress
    // completely or to more than kLargestStoredBlock bytes.
    static bool decompressStoredBlock(const void* compressed, uint32_t length,
                                      std::unique_ptr<unsigned char[]>& stored,
                                      uint32_t& storedLength);
    // The inflated form of the decompressed stored block (kind `s` of
    // `registry`); null as for inflateStoredBlock.
    static _jyx_telva_utl::ByteBlock inflateDecompressedBlock(
        const _jyx_telva_flavor::FlavorRegistry& registry, _jyx_telva_flavor::SpiceIndex s,
        const unsigned char* stored, uint32_t storedLength,
        _jyx_telva_utl::ByteBlockStorage* room = nullptr);

    // The largest decompressed stored block taken: the format's largest has
    // 18,444 bytes, and a damaged record cannot make us decompress gigabytes.
    static constexpr uint32_t kLargestStoredBlock = 65536;

    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db13BlockInflatorE";
    }
};

// The inflator of one block kind: the stored form P, the in-memory form BD
// and the summary item I.
//   P:  kSize; static I readSlot(const unsigned char* stored, unsigned j)
//   BD: kSize; static void restoreLeftChild(unsigned char*, unsigned p, const I&);
//       static I restoreRightChild(unsigned char*, unsigned p, const I&)
template <class P, class BD, class I>
class GenericBlockInflator : public BlockInflator {
  public:
    typedef P PrimaryData;
    typedef BD BlockDataType;
    typedef I InternalDataItem;

    bool inflate(const void* stored, void* inflated) const override {
        if (!BlockInflator::inflate(stored, inflated)) return false;
        const unsigned char* s = static_cast<const unsigned char*>(stored);
        unsigned char* b = static_cast<unsigned char*>(inflated);
        unsigned n = StoredBlockHead::getItemCount(s);
        // One item is its own root: no node to fill.
        if (n < 2) return true;
        for (unsigned j = 0; j < n; ++j) restore(b, n, kFirstSlot + j, P::readSlot(s, j));
        return true;
    }
    bool fits(uint32_t storedLength, uint32_t dataSize) const override {
        return storedLength == P::kSize && dataSize == BD::kSize;
    }

    // Merges the summary `item` of node c (a slot or an internal node) of a
    // block of n items upward as far as the slots seen so far allow: a left
    // child is stored into its parent and the walk stops while its right
    // sibling is still to come; a right child is merged with its parent's
    // left side and the walk goes on with the parent's whole summary.
    static void restore(unsigned char* block, unsigned n, unsigned c, I item) {
        unsigned root = ROOT_NODE_POSITIONS[n];
        while (c != root) {
            unsigned p = c / 2;
            if (c & 1) {
                item = BD::restoreRightChild(block, p, item);
            } else {
                BD::restoreLeftChild(block, p, item);
                if (isActivePosition(c + 1, n)) return;
            }
            c = p;
        }
    }

    static _jyx_telva_utl::String getStoredName() { return P::getInflatorStoredName(); }
};

// The inflator of an internal block kind: G's inflation, then the child
// references (stored 2056 to 4107) copied after the leaf form.
template <class G>
class GenericInternalBlockInflator : public G {
  public:
    bool inflate(const void* stored, void* inflated) const override {
        if (!G::inflate(stored, inflated)) return false;
        std::memcpy(
            static_cast<unsigned char*>(inflated) + G::BlockDataType::kInternalBlockDataOffset,
            static_cast<const unsigned char*>(stored) + StoredInternalFrame::kChildAddressOffset,
            InternalBlockData::kSize);
        return true;
    }

    static _jyx_telva_utl::String getStoredName() {
        return G::PrimaryData::getInflatorStoredName();
    }
};

// The two inflators of the attribute tracks of value type T and of sockets.
template <class T>
struct AttributeInflators {
    typedef AttributeTrack<AttributeTreeParams<T>> Track;
    typedef GenericBlockInflator<typename Track::AttributePrimaryData,
                                 typename Track::AttributeBlockData,
                                 typename Track::AttributeInternalDataItem>
        Leaf;
    typedef GenericInternalBlockInflator<
        GenericBlockInflator<typename Track::AttributeInternalPrimaryData,
                             GenericInternalBlockData<typename Track::AttributeBlockData>,
                             typename Track::AttributeInternalDataItem>>
        Internal;
};

struct SocketInflators {
    typedef GenericBlockInflator<SocketTrack::SocketPrimaryData, SocketTrack::SocketBlockData,
                                 SocketTrack::SocketInternalDataItem>
        Leaf;
    typedef GenericInternalBlockInflator<
        GenericBlockInflator<SocketTrack::SocketInternalPrimaryData,
                             GenericInternalBlockData<SocketTrack::SocketBlockData>,
                             SocketTrack::SocketInternalDataItem>>
        Internal;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_BLOCKINFLATOR_H
