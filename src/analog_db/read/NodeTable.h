// The form in which tree walkers keep the internal blocks they read: node
// by node instead of field by field.
//
// An inflated internal block (analog_db/format/BlockLayout.h) holds each field
// of its nodes in an array of its own, 255 entries long: the left lengths,
// then the sums and extremes of the reader's kind, each array kilobytes from
// the next. A walk that splits a node's summary reads one entry of each, so a
// node costs a cache line per field. A node table holds, per node, its left
// length and the fields a reader names (its Layout) one after the other in
// one record, and the block's child references; it is made once from the
// inflated block when a walker reads the block, and the inflated block is
// dropped. It is smaller than the inflated block (18.4 against 27.7 KB for
// an int track), so a walk that reads many blocks also maps less memory.
//
// Layout (machine byte order; in memory only, never stored):
//   offset  size        meaning
//   0       2           item count n (1 to 256)
//   2       2           record size R (a multiple of 16)
//   4       4           child class (SpiceIndex of every child block)
//   8       8           the block's address
//   16      4           the block's node class (its stored blockClass: the
//                       tree's node kind in a sound tree)
//   20      4           0
//   24      2048        childAddress[256] u64 (entries at and after n are
//                       not meaningful)
//   2072    up to 63    padding up to the first address that is a multiple
//                       of 64 (records start on a cache line)
//   then    255 * R     the records of nodes 1 to 255, node k at (k - 1) * R
// A record: 0 leftLength u64 (as the inflated block's BlockData has it),
// then each field of the layout in order, `width` bytes each, copied from
// the inflated block's array entry of the node; then the node's bit of each
// bit set of the layout, bit i of byte (i / 8) for bit set i; the rest 0.
// Every field keeps the inflated block's bytes, so a value read from a
// record has the same bits as one read from the inflated block.
//
// Damage: make() answers null for an inflated block too short for its head,
// an item count of 0 or above 256, a kind or node kind that names no block
// or node class (the views of such blocks could not be made either), no
// child references, or a layout whose arrays do not lie within the block.
#ifndef ANALOG_DB_READ_NODETABLE_H
#define ANALOG_DB_READ_NODETABLE_H

#include <cstdint>
#include <cstring>

#include "analog_db/format/Details.h"
#include "flavor/Flavor.h"
#include "flavor/FlavorRegistry.h"
#include "utl/FixedWidth.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class NodeTable {
  public:
    // An array of the inflated block: node k's entry at offset + stride *
    // (k - 1), of which the record keeps the first `width` bytes.
    struct Field {
        uint32_t offset;
        uint32_t width;
        uint32_t stride;
    };
    // What a reader keeps of each node: fields, then bit sets (the node
    // bits of impl::NodeBits at each offset).
    struct Layout {
        const Field* fields;
        unsigned fieldCount;
        const uint32_t* bitSets;
        unsigned bitSetCount;
    };

    static constexpr uint32_t kItemCountOffset = 0;
    static constexpr uint32_t kRecordSizeOffset = 2;
    static constexpr uint32_t kChildClassOffset = 4;
    static constexpr uint32_t kAddressOffset = 8;
    static constexpr uint32_t kNodeClassOffset = 16;
    static constexpr uint32_t kChildAddressOffset = 24;
    static constexpr uint32_t kHeadSize = kChildAddressOffset + 8 * 256;
    static constexpr uint32_t kRecordAlignment = 64;
    // Where a record's fields start.
    static constexpr uint32_t kFieldsOffset = 8;

    // The offset within a record of field i of `fields`, and of the first
    // byte of bits after n fields.
    static constexpr uint32_t fieldOffset(const Field* fields, unsigned i) {
        uint32_t offset = kFieldsOffset;
        for (unsigned f = 0; f < i; ++f) offset += fields[f].width;
        return offset;
    }
    // The record size of `layout`.
    static uint32_t recordSize(const Layout& layout);

    // The node table of the inflated internal block `inflated` (`length`
    // bytes, of kind `kind` of `registry`) stored at `address`, with the
    // fields of `layout`, made in `room` when given; null when the block is
    // damaged (file comment).
    static _jyx_telva_utl::ByteBlock make(const _jyx_telva_flavor::FlavorRegistry& registry,
                                          _jyx_telva_flavor::SpiceIndex kind, uint64_t address,
                                          const unsigned char* inflated, uint32_t length,
                                          const Layout& layout,
                                          _jyx_telva_utl::ByteBlockStorage* room = nullptr);

    static unsigned getItemCount(const unsigned char* table) {
        return _jyx_telva_utl::fixed_width::load<uint16_t>(table + kItemCountOffset);
    }
    static uint32_t getChildClass(const unsigned char* table) {
        return _jyx_telva_utl::fixed_width::load<uint32_t>(table + kChildClassOffset);
    }
    static uint64_t getAddress(const unsigned char* table) {
        return _jyx_telva_utl::fixed_width::load<uint64_t>(table + kAddressOffset);
    }
    static uint32_t getNodeClass(const unsigned char* table) {
        return _jyx_telva_utl::fixed_width::load<uint32_t>(table + kNodeClassOffset);
    }
    static uint64_t getChildAddress(const unsigned char* table, unsigned j) {
        return _jyx_telva_utl::fixed_width::load<uint64_t>(table + kChildAddressOffset + 8 * j);
    }
    // The record of node k (1 to 255).
    static const unsigned char* getRecord(const unsigned char* table, unsigned k) {
        uintptr_t first = (reinterpret_cast<uintptr_t>(table) + kHeadSize + kRecordAlignment - 1) &
                          ~uintptr_t(kRecordAlignment - 1);
        uint32_t size = _jyx_telva_utl::fixed_width::load<uint16_t>(table + kRecordSizeOffset);
        return reinterpret_cast<const unsigned char*>(first) + size_t(size) * (k - 1);
    }
    static uint64_t getLeftLength(const unsigned char* table, unsigned k) {
        return _jyx_telva_utl::fixed_width::load<uint64_t>(getRecord(table, k));
    }
    // Bit set i of a record whose layout has `fieldBytes` bytes of fields
    // (fieldOffset of its field count).
    static bool getBit(const unsigned char* record, uint32_t fieldBytes, unsigned i) {
        return (record[fieldBytes + i / 8] >> (i % 8)) & 1;
    }
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_NODETABLE_H
