#include "analog_db/format/TreeData.h"

#include <iterator>

#include "storage/filedb/FileDb.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

// Bounds on the sizes a tree data record may name: every track kind of the
// format stays far below them (items of at most 108 bytes, stored blocks of
// at most 18,444), so a damaged record cannot ask for huge copies.
constexpr uint32_t kLargestItem = 4096;
constexpr uint32_t kLargestBlock = 65536;
// Levels above the leaf level: 256-item blocks reach 2^64 items in 8 levels.
constexpr unsigned kMostLevels = 64;

// A copy of the `size` bytes at `address` in a new permanent allocation; its
// address, 0 when the source or the copy cannot be had or the source
// overlaps bytes copied before. Address 0 copies to 0.
bool copyBuffer(FileDbFileMapping* mapping, uint64_t address, uint32_t size, uint64_t& copy,
                CopiedRegions& taken) {
    copy = 0;
    if (address == 0) return true;
    FileDbPointer<void> source = mapping->access(address);
    if (!source || source.getAvailable() < size || !taken.take(address, size)) return false;
    uint64_t target = mapping->expandPermanentAllocation(size);
    FileDbPointer<void> destination = mapping->access(target);
    if (!destination || destination.getAvailable() < size) return false;
    std::memcpy(destination.get(), source.get(), size);
    copy = target;
    return true;
}

// Copies the chain of level states that starts at the leaf level's record
// `address`; the copy's leaf level address goes to `copy`.
bool copyLevels(FileDbFileMapping* mapping, const TreeData& tree, uint64_t address, uint64_t& copy,
                CopiedRegions& taken) {
    copy = 0;
    uint64_t below = 0;
    FileDbPointer<BlockBuilderData> previous;
    for (unsigned level = 0; address != 0; ++level) {
        if (level > kMostLevels) return false;
        FileDbPointer<BlockBuilderData> source = mapping->getData<BlockBuilderData>(address);
        if (!source || source->get<uint8_t>(BlockBuilderData::kLevelOffset) != level ||
            !taken.take(address, BlockBuilderData::kSize))
            return false;
        uint64_t target = mapping->expandPermanentAllocation(BlockBuilderData::kSize);
        FileDbPointer<BlockBuilderData> state = mapping->getData<BlockBuilderData>(target);
        if (!state) return false;
        std::memset(state->bytes, 0, BlockBuilderData::kSize);
        state->set(BlockBuilderData::kPreviousTimeOffset,
                   source->get<uint64_t>(BlockBuilderData::kPreviousTimeOffset));
        state->set(BlockBuilderData::kBelowOffset, below);

        // A level with a level below holds internal blocks.
        uint32_t itemSize = level == 0 ? tree.getLeafItemSize() : tree.getInternalItemSize();
        uint32_t primarySize =
            level == 0 ? tree.getLeafPrimarySize() : tree.getInternalPrimarySize();
        struct Buffer {
            uint32_t offset;
            uint32_t size;
        } buffers[] = {
            {BlockBuilderData::kSummaryOffset, tree.getInternalItemSize()},
            {BlockBuilderData::kSecondSummaryOffset, tree.getInternalItemSize()},
            {BlockBuilderData::kPrimaryOffset, primarySize},
            {BlockBuilderData::kItem0Offset, itemSize},
            {BlockBuilderData::kItem1Offset, itemSize},
        };
        for (const Buffer& buffer : buffers) {
            uint64_t bufferCopy;
            if (!copyBuffer(mapping, source->get<uint64_t>(buffer.offset), buffer.size, bufferCopy,
                            taken))
                return false;
            state->set(buffer.offset, bufferCopy);
        }
        for (uint32_t offset :
             {BlockBuilderData::kStartedOffset, BlockBuilderData::kCurrentItemOffset,
              BlockBuilderData::kLevelOffset})
            state->bytes[offset] = source->bytes[offset];

        if (previous)
            previous->set(BlockBuilderData::kAboveOffset, target);
        else
            copy = target;
        below = target;
        address = source->get<uint64_t>(BlockBuilderData::kAboveOffset);
        previous = std::move(state);
    }
    return true;
}

}  // namespace

bool CopiedRegions::take(uint64_t address, uint64_t size) {
    if (size == 0) return true;
    uint64_t end = address + size;
    if (end < address) return false;
    auto next = taken.lower_bound(address);
    if (next != taken.end() && next->first < end) return false;
    if (next != taken.begin() && std::prev(next)->second > address) return false;
    taken.emplace_hint(next, address, end);
    return true;
}

uint64_t TreeData::deepCopy(FileDbFileMapping* mapping, CopiedRegions& taken,
                            const char** why) const {
    const char* unused;
    if (why == nullptr) why = &unused;
    if (getStateSize() != BlockBuilderData::kSize || getLeafItemSize() > kLargestItem ||
        getInternalItemSize() > kLargestItem || getLeafPrimarySize() > kLargestBlock ||
        getInternalPrimarySize() > kLargestBlock) {
        *why = "its tree data names sizes of no track kind";
        return 0;
    }
    // A builder puts its tree to sleep before the root is made, and the
    // final finish detaches it: a tree with both would be finished twice.
    if (getRootAddress() != 0 && getLeafState() != 0) {
        *why = "it has both a root block and a sleeping builder";
        return 0;
    }
    *why = "its tree data cannot be copied";
    uint64_t target = mapping->expandPermanentAllocation(kSize);
    FileDbPointer<TreeData> copy = mapping->getData<TreeData>(target);
    if (!copy) return 0;
    std::memcpy(copy->bytes, bytes, kLeafStateOffset);
    uint64_t levels;
    uint64_t parentItem;
    if (!copyLevels(mapping, *this, getLeafState(), levels, taken)) {
        *why = "its builder state is damaged";
        return 0;
    }
    if (!copyBuffer(mapping, getParentItem(), getInternalItemSize(), parentItem, taken)) {
        *why = "its whole-tree summary cannot be read";
        return 0;
    }
    copy->set(kLeafStateOffset, levels);
    copy->set(kParentItemOffset, parentItem);
    *why = nullptr;
    return target;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
