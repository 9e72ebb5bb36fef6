// The stored head of one summary tree, and the state record of one level of
// a sleeping tree builder.
//
// TREE DATA (TreeData, 92 bytes, referenced from offset 12 of an attribute
// or socket tree header record; analog_db/format/AnalogDatabaseHeader.h). Byte order
// and alignment as in analog_db/format/StoredValues.h.
//
//   offset width type meaning
//   0      4     u32  spice index of the tree's kind
//   4      8     u64  address of the compressed root block, 0 while none
//   12     8     u64  time of the first item
//   20     8     u64  end time: the last item's time, raised to the finish time
//   28     4     s32  spice index of the root block's kind; -1 while none
//   32     1     u8   level of the root block (0 for a leaf block)
//   33     3          padding
//   36     8     u64  number of items in the tree
//   44     4     u32  size of a block builder state record: 68
//   48     4     u32  size of a leaf data item
//   52     4     u32  size of an internal data item
//   56     4     u32  size of a stored leaf block
//   60     4     u32  size of a stored internal block
//   64     4     u32  spice index of the leaf block kind
//   68     4     u32  spice index of the internal block kind
//   72     4     u32  spice index of the node kind (offset 2048 of every block)
//   76     8     u64  address of the leaf level's state record, 0 when none
//   84     8     u64  address of one internal item: once the tree is finished,
//                     the summary of its root block (the whole tree)
//
// BLOCK BUILDER STATE (BlockBuilderData, 68 bytes, one per level):
//
//   0   8  u64  time of the last item received at this level
//   8   8  u64  address of the state record of the level below; 0 at level 0
//   16  8  u64  address of the state record of the level above; 0 while none
//   24  8  u64  summary buffer (one internal item)
//   32  8  u64  second internal-item buffer
//   40  8  u64  primary data buffer: the block being filled (stored leaf or
//               internal block size)
//   48  8  u64  item buffer 0 (leaf or internal item size)
//   56  8  u64  item buffer 1
//   64  1  u8   started: an item has been received since the level was made
//   65  1  u8   index (0 or 1) of the item buffer that receives the next item
//   66  1  u8   level: 0 for leaf blocks, one more than the level below
//   67  1       padding
#ifndef ANALOG_DB_FORMAT_TREEDATA_H
#define ANALOG_DB_FORMAT_TREEDATA_H

#include <cstdint>
#include <cstring>
#include <map>

#include "analog_db/format/StoredValues.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace filedb {
class FileDbFileMapping;
}
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace analog_db {

// The file bytes the deep copies of one read-only open have taken. Records
// of a sound file never overlap, so no byte of it is copied twice; a damaged
// file whose records share bytes (many tree header records naming one tree
// data record, builder levels naming one buffer) would otherwise make the
// open copy the same bytes again and again, far beyond the file's size.
class CopiedRegions {
  public:
    // Takes the `size` bytes at `address` when they overlap none taken
    // before (and do not wrap around); false, taking nothing, when they do.
    bool take(uint64_t address, uint64_t size);

  private:
    std::map<uint64_t, uint64_t> taken;  // start to end
};

class alignas(4) TreeData {
  public:
    static constexpr uint32_t kSize = 92;
    static constexpr uint32_t kTreeKindOffset = 0;
    static constexpr uint32_t kRootAddressOffset = 4;
    static constexpr uint32_t kFirstTimeOffset = 12;
    static constexpr uint32_t kEndTimeOffset = 20;
    static constexpr uint32_t kRootKindOffset = 28;
    static constexpr uint32_t kRootLevelOffset = 32;
    static constexpr uint32_t kItemCountOffset = 36;
    static constexpr uint32_t kStateSizeOffset = 44;
    static constexpr uint32_t kLeafItemSizeOffset = 48;
    static constexpr uint32_t kInternalItemSizeOffset = 52;
    static constexpr uint32_t kLeafPrimarySizeOffset = 56;
    static constexpr uint32_t kInternalPrimarySizeOffset = 60;
    static constexpr uint32_t kLeafBlockKindOffset = 64;
    static constexpr uint32_t kInternalBlockKindOffset = 68;
    static constexpr uint32_t kNodeKindOffset = 72;
    static constexpr uint32_t kLeafStateOffset = 76;
    static constexpr uint32_t kParentItemOffset = 84;

    uint32_t getTreeKind() const { return get<uint32_t>(kTreeKindOffset); }
    uint64_t getRootAddress() const { return get<uint64_t>(kRootAddressOffset); }
    uint64_t getFirstTime() const { return get<uint64_t>(kFirstTimeOffset); }
    uint64_t getEndTime() const { return get<uint64_t>(kEndTimeOffset); }
    int32_t getRootKind() const { return get<int32_t>(kRootKindOffset); }
    uint8_t getRootLevel() const { return bytes[kRootLevelOffset]; }
    uint64_t getItemCount() const { return get<uint64_t>(kItemCountOffset); }
    uint32_t getStateSize() const { return get<uint32_t>(kStateSizeOffset); }
    uint32_t getLeafItemSize() const { return get<uint32_t>(kLeafItemSizeOffset); }
    uint32_t getInternalItemSize() const { return get<uint32_t>(kInternalItemSizeOffset); }
    uint32_t getLeafPrimarySize() const { return get<uint32_t>(kLeafPrimarySizeOffset); }
    uint32_t getInternalPrimarySize() const { return get<uint32_t>(kInternalPrimarySizeOffset); }
    uint32_t getLeafBlockKind() const { return get<uint32_t>(kLeafBlockKindOffset); }
    uint32_t getInternalBlockKind() const { return get<uint32_t>(kInternalBlockKindOffset); }
    uint32_t getNodeKind() const { return get<uint32_t>(kNodeKindOffset); }
    uint64_t getLeafState() const { return get<uint64_t>(kLeafStateOffset); }
    uint64_t getParentItem() const { return get<uint64_t>(kParentItemOffset); }

    // Stores `v` at `offset`.
    template <class V>
    void set(uint32_t offset, V v) {
        stored::store(bytes + offset, v);
    }
    template <class V>
    V get(uint32_t offset) const {
        return stored::load<V>(bytes + offset);
    }

    // Copies this record, its builder levels and their buffers into new
    // permanent allocations of `mapping` (in memory for a read-only
    // mapping): offsets 0 to 75 as they stand, the level chain from the leaf
    // level up (the leaf level getting no link down), and the parent-item
    // buffer. Returns the copy's address, or 0 when the record cannot be
    // copied: its recorded sizes are not those of any track kind (the state
    // record size must be 68, items at most 4 KiB, blocks at most 64 KiB), it
    // has both a root block and a leaf level (no sound file holds both), a
    // level or buffer cannot be reached or allocated, or the levels do not
    // rise one by one from 0. Every state record and buffer is taken from
    // `taken` first: one that overlaps bytes copied before also refuses the
    // copy. Why a copy was refused goes to `why` (a phrase about the tree)
    // when it is not null.
    uint64_t deepCopy(_jyx_telva_utl::filedb::FileDbFileMapping* mapping, CopiedRegions& taken,
                      const char** why = nullptr) const;

    static _jyx_telva_utl::String getStoredName() { return "N13_jyx_telva_v29analog_db8TreeDataE"; }

    unsigned char bytes[kSize];
};
static_assert(sizeof(TreeData) == 92, "tree data records are 92 bytes");
static_assert(alignof(TreeData) == 4, "tree data records are 4-byte aligned");

// The state record of one level of a block builder (layout above).
class alignas(4) BlockBuilderData {
  public:
    static constexpr uint32_t kSize = 68;
    static constexpr uint32_t kPreviousTimeOffset = 0;
    static constexpr uint32_t kBelowOffset = 8;
    static constexpr uint32_t kAboveOffset = 16;
    static constexpr uint32_t kSummaryOffset = 24;
    static constexpr uint32_t kSecondSummaryOffset = 32;
    static constexpr uint32_t kPrimaryOffset = 40;
    static constexpr uint32_t kItem0Offset = 48;
    static constexpr uint32_t kItem1Offset = 56;
    static constexpr uint32_t kStartedOffset = 64;
    static constexpr uint32_t kCurrentItemOffset = 65;
    static constexpr uint32_t kLevelOffset = 66;

    template <class V>
    void set(uint32_t offset, V v) {
        stored::store(bytes + offset, v);
    }
    template <class V>
    V get(uint32_t offset) const {
        return stored::load<V>(bytes + offset);
    }

    unsigned char bytes[kSize];
};
static_assert(sizeof(BlockBuilderData) == 68, "block builder states are 68 bytes");

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_TREEDATA_H
