/*
 * Turns one inflated internal block, which keeps each field in its own array, into a table with
 * one compact record per node. All checks run before the table is allocated, so a refused block
 * costs no allocation and yields an empty ByteBlock. The head is written next, and the records
 * last, because getRecord finds them through the record size stored in the head.
 */
#include "analog_db/read/NodeTable.h"

#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/SummaryViews.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::FlavorClassID;
using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::FlavorInterface;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::SpiceIndex;
using _jyx_telva_utl::ByteBlock;

namespace {

// Whether kind `s` has a view class of C's binding, as makeFlavor asks.
template <class C>
bool namesViewClass(const FlavorRegistry& registry, SpiceIndex s) {
    // The none test comes first, so a shape tag is only asked of a class that was found; a found
    // class with another interface's shape still counts as no match.
    FlavorClassID k = registry.findFlavorClass(
        FlavorImplementationRegistry::getClassID<typename C::Binding>(), s);
    return !k.isNone() && FlavorClassRegistry::getShapeTag(k) ==
                              FlavorInterface<typename C::Interface>::getShapeTag();
}

}  // namespace

// Two 8-byte fields and 9 bit sets take 8 + 16 + 2 = 26 bytes, rounded up to 32. The result must
// fit the 16 bits in which make stores it.
uint32_t NodeTable::recordSize(const Layout& layout) {
    uint32_t size = fieldOffset(layout.fields, layout.fieldCount) + (layout.bitSetCount + 7) / 8;
    return (size + 15) / 16 * 16;
}

ByteBlock NodeTable::make(const FlavorRegistry& registry, SpiceIndex kind, uint64_t address,
                          const unsigned char* inflated, uint32_t length, const Layout& layout,
                          _jyx_telva_utl::ByteBlockStorage* room) {
    // The length test must precede the head reads below.
    if (inflated == nullptr || length < BlockData::kSize) return ByteBlock();
    unsigned n = BlockData::getItemCount(inflated);
    if (n == 0 || n > Details::kMaxItems) return ByteBlock();
    if (!namesViewClass<Block>(registry, kind) ||
        !namesViewClass<Node>(registry, SpiceIndex(BlockData::getBlockClass(inflated))))
        return ByteBlock();
    const unsigned char* children = registry.findDataRecord(
        _jyx_telva_flavor::FlavorDataRegistry::getClassID<InternalBlockData>(), kind, inflated,
        InternalBlockData::kSize, length);
    if (children == nullptr) return ByteBlock();
    for (unsigned f = 0; f < layout.fieldCount; ++f) {
        const Field& field = layout.fields[f];
        // Entry 254 belongs to node 255. The whole array must fit even when n is small, since the
        // copy loop ignores n; the 64-bit sum cannot wrap past the test.
        if (uint64_t(field.offset) + uint64_t(field.stride) * 254 + field.width > length)
            return ByteBlock();
    }
    for (unsigned b = 0; b < layout.bitSetCount; ++b)
        if (uint64_t(layout.bitSets[b]) + impl::NodeBits::kSize > length) return ByteBlock();

    uint32_t size = recordSize(layout);
    // The spare 63 bytes let getRecord round the first record up to a multiple of 64, wherever the
    // buffer starts. Record positions thus depend on the table's address, so its bytes cannot
    // simply be copied to a differently aligned place.
    ByteBlock table = ByteBlock::zeroFilled(kHeadSize + kRecordAlignment - 1 + 255 * size, room);
    unsigned char* t = table.getWritableData();
    _jyx_telva_utl::fixed_width::store(t + kItemCountOffset, uint16_t(n));
    _jyx_telva_utl::fixed_width::store(t + kRecordSizeOffset, uint16_t(size));
    _jyx_telva_utl::fixed_width::store(t + kChildClassOffset,
                                       InternalBlockData::getChildClass(children));
    _jyx_telva_utl::fixed_width::store(t + kAddressOffset, address);
    _jyx_telva_utl::fixed_width::store(t + kNodeClassOffset, BlockData::getBlockClass(inflated));
    std::memcpy(t + kChildAddressOffset, children + InternalBlockData::kChildAddressOffset,
                8 * 256);
    uint32_t bitsOffset = fieldOffset(layout.fields, layout.fieldCount);
    for (unsigned k = 1; k < Details::kFirstSlot; ++k) {
        unsigned char* record = const_cast<unsigned char*>(getRecord(t, k));
        _jyx_telva_utl::fixed_width::store(record, BlockData::getLeftLength(inflated, k));
        unsigned char* to = record + kFieldsOffset;
        for (unsigned f = 0; f < layout.fieldCount; ++f) {
            const Field& field = layout.fields[f];
            // Fields are packed without padding: widths 4 and 8 put the second at record offset
            // 12, so it may be unaligned.
            std::memcpy(to, inflated + field.offset + field.stride * (k - 1), field.width);
            to += field.width;
        }
        // Bit set 10, for example, lands in bit 2 of byte 1.
        unsigned char* bits = record + bitsOffset;
        for (unsigned b = 0; b < layout.bitSetCount; ++b)
            if (impl::NodeBits::get(inflated + layout.bitSets[b], k))
                bits[b / 8] |= uint8_t(1u << (b % 8));
            else
                bits[b / 8] &= uint8_t(~(1u << (b % 8)));
    }
    return table;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
