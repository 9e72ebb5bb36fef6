/*
 * Builds a tree of time-ordered items inside the database, one block at a time. The caller fills
 * the buffer from getCurrentLeafDataItem and calls currentDataItemReady; each level holds the
 * newest item back until the next one fixes its length. A full block is compressed and written,
 * and its summary becomes an item of the level above, which is created on first need. finish
 * pushes the pending items up, and the topmost level records the root. The working state lives in
 * database memory, so sleep drops the mappings and wakeup resumes from stored addresses.
 */
#include "analog_db/build/TreeBuilder.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/TreeConstructor.h"
#include "storage/zlib/WholeBufferZlib.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::filedb::ByteBlockData;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

// Throws why the file could not grow when that is what failed (a full file
// system: `The file "F" cannot grow: No space left on device.`).
void failForSpace(AnalogDatabase* database) {
    String why = database->getGrowthError();
    // Without a growth error this returns, and the caller goes on to throw its own message.
    if (!why.isNull()) Exception::throwException(why);
}

// Throws "<what> at byte offset <address> of the analysis database "<file>"."
// (a record of a read-only database's in-memory copy has no file offset), or
// the failed growth that caused it.
[[noreturn]] void failAt(AnalogDatabase* database, const char* what, uint64_t address) {
    // A failed growth is the cause behind many later failures, so it is reported ahead of the
    // general message.
    failForSpace(database);
    StringBuffer text(80);
    text << what;
    if (address & _jyx_telva_utl::filedb::FileDbFileMapping::kMemoryBit)
        text << " in the in-memory copy";
    else
        text << " at byte offset " << (unsigned long long)address;
    text << " of the analysis database \"" << database->getFileName() << "\".";
    Exception::throwException(text.makeString());
}

[[noreturn]] void failTrack(AnalogDatabase* database, const TreeDescription& description,
                            const char* what) {
    StringBuffer text(80);
    text << "The track {" << description.descriptor << "} of the analysis database \""
         << database->getFileName() << "\" " << what;
    Exception::throwException(text.makeString());
}

// `size` new bytes of the database, zeroed (fresh file space reads as zero,
// memory allocations of a read-only database do not); their address.
uint64_t allocate(AnalogDatabase* database, uint32_t size) {
    uint64_t address = database->expandPermanentAllocation(size);
    FileDbPointer<void> bytes = address != 0 ? database->access(address) : FileDbPointer<void>();
    // An address alone is not enough: the mapping must also reach over all `size` bytes, because
    // the memset below and later users write that far.
    if (!bytes || bytes.getAvailable() < size) {
        failForSpace(database);
        StringBuffer text(80);
        text << "The analysis database \"" << database->getFileName() << "\" has no room for "
             << size << " more bytes.";
        Exception::throwException(text.makeString());
    }
    std::memset(bytes.get(), 0, size);
    return address;
}

// The `size` bytes at `address`, pinned; throws when they cannot be had.
FileDbPointer<void> mapBuffer(AnalogDatabase* database, uint64_t address, uint32_t size,
                              const char* what) {
    FileDbPointer<void> bytes = address != 0 ? database->access(address) : FileDbPointer<void>();
    if (!bytes || bytes.getAvailable() < size) failAt(database, what, address);
    return bytes;
}

}  // namespace

// On failure `length` is left unset, so callers must test the result before using either output.
bool compressBlock(const unsigned char* data, uint32_t size, const unsigned char*& out,
                   uint32_t& length) {
    size_t n = 0;
    if (!_jyx_telva_pure_zlib::deflateStream(data, size, kBlockCompressionLevel, out, n))
        return false;
    length = uint32_t(n);
    return true;
}

// ---------------------------------------------------------------------------
// TreeBuilder

TreeBuilder::TreeBuilder(const TreeDescription& description, TreeConstructor& constructor,
                         AnalogDatabase* database)
    : description(description),
      constructor(constructor),
      database(database),
      leaf(nullptr),
      treeDataAddress(0),
      parentItemBytes(nullptr) {}

// Nothing is finished or written here: the state stays in the database, and another builder can
// wake it. Deleting the leaf level deletes the levels above it too, as each level owns the next.
TreeBuilder::~TreeBuilder() {
    sleep();
    delete leaf;
}

void TreeBuilder::setTreeDataAddress(uint64_t address) {
    // wakeup returns at once on an awake builder, so a new address would go unused while the old
    // tree stayed mapped.
    assert(!isAwake() && "the tree of an awake builder changed");
    treeDataAddress = address;
}

// Takes the first of three ways that applies: wake the tree at an address already set, wake the
// tree that the track's record points to, or create a new one. A record whose tree offset is 0 has
// no complete tree, so it also leads to initBuilder.
void TreeBuilder::initialize() {
    if (treeDataAddress != 0) {
        wakeup();
        return;
    }
    uint64_t record = database->getOffsetByDescriptor(description.descriptor);
    if (record != 0) {
        FileDbPointer<TreeHeader> header = database->getData<TreeHeader>(record);
        if (header && header->getType() == description.type) {
            uint64_t address = header->getTreeDataOffset();
            if (address != 0) {
                treeDataAddress = address;
                wakeup();
                return;
            }
        }
    }
    initBuilder();
}

void TreeBuilder::initBuilder() {
    sleep();
    FileDbPointer<TreeHeader> record = database->initializeDatabaseTrack(description);
    if (!record) failTrack(database, description, "cannot be entered in its track table.");
    int32_t storedKind = stored::load<int32_t>(record->bytes + TreeHeader::kKindOffset);
    // The kind is compared for attribute trees alone; for other types a matching type is enough.
    if (record->getType() != description.type ||
        (description.type == TreeDescription::kAttributeTree && storedKind != description.kind))
        failTrack(database, description, "is stored as a track of another kind.");
    // Going on would replace the record's pointer and lose the existing tree.
    if (record->getTreeDataOffset() != 0) failTrack(database, description, "has a tree already.");

    uint64_t address = allocate(database, TreeData::kSize);
    FileDbPointer<TreeData> tree = database->getData<TreeData>(address);
    if (!tree) failAt(database, "Cannot reach the new tree data", address);
    tree->set<uint32_t>(TreeData::kTreeKindOffset, constructor.treeSpiceIndex.getValue());
    // The root kind stays -1 until finish writes a root, so a tree that has received no items
    // keeps it.
    tree->set<int32_t>(TreeData::kRootKindOffset, -1);
    // wakeup compares these five sizes with the builder's own before it maps a buffer with them.
    tree->set<uint32_t>(TreeData::kStateSizeOffset, BlockBuilderData::kSize);
    tree->set<uint32_t>(TreeData::kLeafItemSizeOffset, getLeafDataItemSize());
    tree->set<uint32_t>(TreeData::kInternalItemSizeOffset, getInternalDataItemSize());
    tree->set<uint32_t>(TreeData::kLeafPrimarySizeOffset, getLeafPrimaryDataSize());
    tree->set<uint32_t>(TreeData::kInternalPrimarySizeOffset, getInternalPrimaryDataSize());
    tree->set<uint32_t>(TreeData::kLeafBlockKindOffset, constructor.leafBlockSpiceIndex.getValue());
    tree->set<uint32_t>(TreeData::kInternalBlockKindOffset,
                        constructor.internalBlockSpiceIndex.getValue());
    tree->set<uint32_t>(TreeData::kNodeKindOffset, constructor.nodeSpiceIndex.getValue());
    // This buffer receives a copy of the root block's summary when the tree is finished.
    uint64_t parent = allocate(database, getInternalDataItemSize());
    tree->set<uint64_t>(TreeData::kParentItemOffset, parent);

    treeDataAddress = address;
    // The tree data must be in place before the leaf level is created below, because its
    // initPrimaryData reads the block kinds through the owner.
    treeData = std::move(tree);
    parentItem =
        mapBuffer(database, parent, getInternalDataItemSize(), "Cannot reach the new tree");
    parentItemBytes = static_cast<unsigned char*>(parentItem.get());
    if (leaf == nullptr) leaf = createLeafBlockBuilder();
    leaf->initBuilder();
    treeData->set<uint64_t>(TreeData::kLeafStateOffset, leaf->getStateAddress());
    // The track points to its tree only once the tree is whole.
    record->setTreeDataOffset(address);
}

// Everything is checked and mapped into locals first, and the members are set last, so a throw
// does not leave this builder half awake.
void TreeBuilder::wakeup() {
    if (isAwake()) return;
    FileDbPointer<TreeData> tree = treeDataAddress != 0
                                       ? database->getData<TreeData>(treeDataAddress)
                                       : FileDbPointer<TreeData>();
    if (!tree) failAt(database, "Cannot read the tree data", treeDataAddress);
    // The item and block layouts follow from these sizes. A builder of another track kind would
    // read fields at the wrong offsets or run past the stored buffers.
    if (tree->getStateSize() != BlockBuilderData::kSize ||
        tree->getLeafItemSize() != getLeafDataItemSize() ||
        tree->getInternalItemSize() != getInternalDataItemSize() ||
        tree->getLeafPrimarySize() != getLeafPrimaryDataSize() ||
        tree->getInternalPrimarySize() != getInternalPrimaryDataSize())
        failAt(database, "Tree data with the sizes of another track kind", treeDataAddress);
    if (tree->getLeafState() == 0)
        failAt(database, "Tree data without a builder state", treeDataAddress);
    FileDbPointer<void> parent = mapBuffer(
        database, tree->getParentItem(), getInternalDataItemSize(), "Cannot read the tree summary");
    if (leaf == nullptr) leaf = createLeafBlockBuilder();
    leaf->wakeup(tree->getLeafState());
    treeData = std::move(tree);
    parentItem = std::move(parent);
    parentItemBytes = static_cast<unsigned char*>(parentItem.get());
}

// Nothing needs saving, since all progress is written straight into the mapped records. The level
// objects stay allocated, and wakeup uses them again.
void TreeBuilder::sleep() {
    if (leaf != nullptr) leaf->sleep();
    treeData.reset();
    parentItem.reset();
    parentItemBytes = nullptr;
}

// The caller writes one whole leaf item here, starting with its time, and then calls
// currentDataItemReady. The two item buffers swap on each call, so the pointer must be fetched
// anew for every item.
unsigned char* TreeBuilder::getCurrentLeafDataItem() {
    assert(isAwake() && "items given to a sleeping tree builder");
    return leaf->getCurrentDataItem();
}

void TreeBuilder::copyLeafDataItem(const void* source, void* target) const {
    std::memcpy(target, source, getLeafDataItemSize());
}

void TreeBuilder::copyInternalDataItem(const void* source, void* target) const {
    std::memcpy(target, source, getInternalDataItemSize());
}

// The count includes the item just given, although the leaf level still holds it as pending.
void TreeBuilder::currentDataItemReady() {
    assert(isAwake() && "items given to a sleeping tree builder");
    uint64_t time = stored::load<uint64_t>(leaf->getCurrentDataItem());
    uint64_t count = treeData->getItemCount();
    if (count == 0) treeData->set<uint64_t>(TreeData::kFirstTimeOffset, time);
    treeData->set<uint64_t>(TreeData::kItemCountOffset, count + 1);
    // The newest item's length is not known yet, so its start time stands in as the end until
    // finish stores the real one.
    treeData->set<uint64_t>(TreeData::kEndTimeOffset, time);
    leaf->currentDataItemReady();
}

void TreeBuilder::finish(uint64_t end) {
    assert(isAwake() && "a sleeping tree builder finished");
    // An empty tree gets no root block, and its end time is not set.
    if (treeData->getItemCount() == 0) return;
    treeData->set<uint64_t>(TreeData::kEndTimeOffset, end);
    leaf->finish(end);
}

// Checks the tree's own mappings and then walks up the levels from the leaf. With NDEBUG defined
// it does nothing.
void TreeBuilder::checkInvariants() const {
#ifndef NDEBUG
    if (isAwake()) {
        assert(parentItemBytes != nullptr && leaf != nullptr && leaf->isAwake() &&
               "an awake tree builder maps its tree and its leaf level");
        assert(treeData->getLeafState() == leaf->getStateAddress() &&
               "the tree data names the leaf level");
    } else {
        assert(!parentItem && parentItemBytes == nullptr && "a sleeping tree builder maps nothing");
        assert((leaf == nullptr || !leaf->isAwake()) && "a sleeping tree has no awake level");
    }
    if (leaf != nullptr) leaf->checkInvariants();
#endif
}

// ---------------------------------------------------------------------------
// BlockBuilder

BlockBuilder::BlockBuilder(TreeBuilder* owner, BlockBuilder* below)
    : owner(owner),
      above(nullptr),
      below(below),
      stateAddress(0),
      level(0),
      stateBytes(nullptr),
      summaryBytes(nullptr),
      secondSummaryBytes(nullptr),
      primaryBytes(nullptr),
      items{nullptr, nullptr} {}

// Ownership runs upwards: a level deletes the one above it, while `below` is a borrowed pointer.
BlockBuilder::~BlockBuilder() {
    sleep();
    delete above;
}

uint32_t BlockBuilder::getItemSize() const {
    return isLeafLevel() ? owner->getLeafDataItemSize() : owner->getInternalDataItemSize();
}

uint32_t BlockBuilder::getPrimarySize() const {
    return isLeafLevel() ? owner->getLeafPrimaryDataSize() : owner->getInternalPrimaryDataSize();
}

// Only the count drops to 0. The old slots keep their bytes until new items overwrite them, so the
// contents of a slot at or beyond the count mean nothing.
void BlockBuilder::resetPrimaryData() { setItemCount(0); }

// Runs once per new state. Resets leave these kinds in place, so each later block written from the
// same buffer carries them too.
void BlockBuilder::initPrimaryData() {
    const TreeData* tree = owner->getTreeData();
    stored::store<uint32_t>(primaryBytes + kNodeKindOffset, tree->getNodeKind());
    if (!isLeafLevel()) {
        // The first level above the leaves has leaf blocks as children; higher levels have
        // internal blocks.
        uint32_t childKind =
            below->isLeafLevel() ? tree->getLeafBlockKind() : tree->getInternalBlockKind();
        stored::store<uint32_t>(primaryBytes + kChildKindOffset, childKind);
    }
}

// `time` is the start of the following item, or the end of the track, and so closes the pending
// one. Items starting at 100, 130 and 130 with an end of 200 get the lengths 30, 0 and 70. The
// count is left to the caller, so overrides can still use it as the slot number after calling
// this.
void BlockBuilder::commitPreviousDataItem(uint64_t time) {
    uint16_t i = getItemCount();
    stored::store<uint64_t>(primaryBytes + kTimeLengthOffset + 8 * i, time - getPreviousTime());
    // This has to follow the subtraction above, which needs the old previous time.
    stored::store<uint64_t>(stateBytes + BlockBuilderData::kPreviousTimeOffset, time);
    if (!isLeafLevel()) {
        uint64_t child = stored::load<uint64_t>(getPreviousDataItem() + kItemBlockAddressOffset);
        stored::store<uint64_t>(primaryBytes + kChildAddressOffset + 8 * i, child);
    }
}

// allocate returns zeroed bytes, so a new record starts out as not started, with item buffer 0
// current and no level above. On the leaf level the zero level number and zero `below` address are
// already right.
void BlockBuilder::initBuilder() {
    sleep();
    AnalogDatabase* database = getAnalogDatabase();
    uint64_t address = allocate(database, BlockBuilderData::kSize);
    FileDbPointer<BlockBuilderData> record = database->getData<BlockBuilderData>(address);
    if (!record) failAt(database, "Cannot reach a new block builder state", address);
    if (below != nullptr) {
        record->set<uint64_t>(BlockBuilderData::kBelowOffset, below->getStateAddress());
        record->bytes[BlockBuilderData::kLevelOffset] = uint8_t(below->getLevel() + 1);
    }
    uint32_t internalItem = owner->getInternalDataItemSize();
    // The two arrays run in parallel, and wakeup maps the buffers in this same order. The second
    // summary has the size of an internal item on every level, the leaf level included.
    const uint32_t sizes[5] = {internalItem, internalItem, getPrimarySize(), getItemSize(),
                               getItemSize()};
    const uint32_t offsets[5] = {BlockBuilderData::kSummaryOffset,
                                 BlockBuilderData::kSecondSummaryOffset,
                                 BlockBuilderData::kPrimaryOffset, BlockBuilderData::kItem0Offset,
                                 BlockBuilderData::kItem1Offset};
    for (int b = 0; b < 5; ++b) record->set<uint64_t>(offsets[b], allocate(database, sizes[b]));
    // wakeup sets the pointers through which initPrimaryData writes, so it has to come first. The
    // record must already hold its level, its `below` address and all five buffer addresses, since
    // wakeup checks or maps each of them.
    wakeup(address);
    initPrimaryData();
}

// Maps an existing state and its five buffers. The level below must have its state address set
// already, because the record is checked against it.
void BlockBuilder::wakeup(uint64_t address) {
    if (isAwake()) return;
    AnalogDatabase* database = getAnalogDatabase();
    FileDbPointer<BlockBuilderData> record = address != 0
                                                 ? database->getData<BlockBuilderData>(address)
                                                 : FileDbPointer<BlockBuilderData>();
    if (!record) failAt(database, "Cannot read a block builder state", address);
    unsigned expectedLevel = below != nullptr ? below->getLevel() + 1u : 0u;
    uint64_t expectedBelow = below != nullptr ? below->getStateAddress() : 0;
    // The level and the `below` address tie the record to its place in the chain, so a state from
    // another level or tree is refused. The two single-byte fields must be 0 or 1: one chooses
    // between the two item buffers, the other is a flag.
    if (record->bytes[BlockBuilderData::kLevelOffset] != expectedLevel ||
        expectedLevel > TreeBuilder::kMostLevels ||
        record->get<uint64_t>(BlockBuilderData::kBelowOffset) != expectedBelow ||
        record->bytes[BlockBuilderData::kCurrentItemOffset] > 1 ||
        record->bytes[BlockBuilderData::kStartedOffset] > 1)
        failAt(database, "Damaged block builder state", address);

    uint32_t internalItem = owner->getInternalDataItemSize();
    const uint32_t sizes[5] = {internalItem, internalItem, getPrimarySize(), getItemSize(),
                               getItemSize()};
    const uint32_t offsets[5] = {BlockBuilderData::kSummaryOffset,
                                 BlockBuilderData::kSecondSummaryOffset,
                                 BlockBuilderData::kPrimaryOffset, BlockBuilderData::kItem0Offset,
                                 BlockBuilderData::kItem1Offset};
    FileDbPointer<void> mapped[5];
    // The buffers are pinned in locals, so a failure on any of them releases the others and leaves
    // the members untouched.
    for (int b = 0; b < 5; ++b)
        mapped[b] = mapBuffer(database, record->get<uint64_t>(offsets[b]), sizes[b],
                              "Cannot read a buffer of the block builder state");
    unsigned char* primary = static_cast<unsigned char*>(mapped[2].get());
    // A full block is always written at once: a count of 256 or more is
    // damage (and would index past the block).
    if (stored::load<uint16_t>(primary + kItemCountOffset) >= kMaxItems)
        failAt(database, "Damaged block item count in the block builder state", address);

    stateAddress = address;
    level = uint8_t(expectedLevel);
    state = std::move(record);
    for (int b = 0; b < 5; ++b) buffers[b] = std::move(mapped[b]);
    stateBytes = state->bytes;
    summaryBytes = static_cast<unsigned char*>(buffers[0].get());
    secondSummaryBytes = static_cast<unsigned char*>(buffers[1].get());
    primaryBytes = primary;
    items[0] = static_cast<unsigned char*>(buffers[3].get());
    items[1] = static_cast<unsigned char*>(buffers[4].get());
    // The check reads through the member pointers, so it can run only after they are set; on a
    // mismatch sleep undoes that before the throw.
    if (!blockAgreesWithBuilder()) {
        sleep();
        failAt(database, "Block builder state whose block disagrees with its summary", address);
    }
}

bool BlockBuilder::blockAgreesWithBuilder() const {
    // Before the first item the summary and the previous time hold nothing that could be compared.
    if (stateBytes[BlockBuilderData::kStartedOffset] == 0) return true;
    // The block's items run from the summary's time to the previous time,
    // one after the other (lengths add up modulo 2^64, as they were made).
    uint16_t n = getItemCount();
    uint64_t lengths = 0;
    for (unsigned i = 0; i < n; ++i) {
        // The lengths telescope: items at 100 and 130 with a pending item at 200 give 30 + 70,
        // which equals 200 - 100. The pending item itself has no slot yet.
        lengths += stored::load<uint64_t>(primaryBytes + kTimeLengthOffset + 8 * i);
        if (!isLeafLevel() &&
            stored::load<uint64_t>(primaryBytes + kChildAddressOffset + 8 * i) == 0)
            return false;
    }
    if (lengths != getPreviousTime() - stored::load<uint64_t>(summaryBytes + kItemTimeOffset))
        return false;
    return blockAgreesWithSummary();
}

// Sleeps the levels above first, then unmaps this one. Calling it on a sleeping level does no
// harm, and initBuilder relies on that.
void BlockBuilder::sleep() {
    if (above != nullptr) above->sleep();
    state.reset();
    for (auto& buffer : buffers) buffer.reset();
    stateBytes = summaryBytes = secondSummaryBytes = primaryBytes = nullptr;
    items[0] = items[1] = nullptr;
}

// The two item buffers take turns, one being filled and the other pending. The first item only
// becomes pending and sets the start time; each later one commits its predecessor. The 257th item
// therefore commits the 256th, which fills the block and has it written, and itself becomes the
// first item of the next block.
void BlockBuilder::currentDataItemReady() {
    assert(isAwake() && "items given to a sleeping level");
    unsigned char* item = getCurrentDataItem();
    uint8_t index = currentIndex();
    if (stateBytes[BlockBuilderData::kStartedOffset] != 0) {
        // The commit must run before the index flips, while getPreviousDataItem still yields the
        // older item.
        commitPreviousDataItem(itemTime(item));
        uint16_t count = uint16_t(getItemCount() + 1);
        setItemCount(count);
        // From here on the new item is the previous one, which commit relies on when it takes the
        // next block's start time from it.
        stateBytes[BlockBuilderData::kCurrentItemOffset] = index ^ 1;
        if (count == kMaxItems) commit();
    } else {
        stateBytes[BlockBuilderData::kStartedOffset] = 1;
        resetPrimaryData();
        stateBytes[BlockBuilderData::kCurrentItemOffset] = index ^ 1;
        uint64_t time = itemTime(item);
        stored::store<uint64_t>(summaryBytes + kItemTimeOffset, time);
        stored::store<uint64_t>(stateBytes + BlockBuilderData::kPreviousTimeOffset, time);
    }
}

// The level above comes into being at the first hand-over, so a tree of up to 256 items stays a
// single leaf block. Later calls wake it from the address kept in this level's state.
BlockBuilder* BlockBuilder::getParentForHandOver() {
    uint64_t address = state->get<uint64_t>(BlockBuilderData::kAboveOffset);
    if (above == nullptr) above = owner->createInternalBlockBuilder(this);
    if (above->isAwake()) return above;
    if (address != 0) {
        above->wakeup(address);
    } else {
        above->initBuilder();
        // finish reads this address to decide whether this level is the root, so it is set once
        // the new level is complete.
        state->set<uint64_t>(BlockBuilderData::kAboveOffset, above->getStateAddress());
    }
    return above;
}

// The level above must be awake, and the summary must already hold the written block's address,
// because the whole item is copied here. If the copy fills the block above, that level commits in
// turn, and so on upwards.
void BlockBuilder::fillCurrentDataItemForParent() {
    owner->copyInternalDataItem(summaryBytes, above->getCurrentDataItem());
    above->currentDataItemReady();
}

uint64_t BlockBuilder::writeToDatabase() {
    AnalogDatabase* database = getAnalogDatabase();
    const unsigned char* compressed = nullptr;
    uint32_t length = 0;
    uint64_t address = 0;
    // The whole fixed-size block is compressed, unused slots included. If compression fails the
    // address stays 0, so both kinds of failure end in the same error, and a returned address is
    // nonzero.
    if (compressBlock(primaryBytes, getPrimarySize(), compressed, length))
        address = database->writeByteBlockData(ByteBlockData(length, compressed));
    if (address == 0)
        failAt(database, "Cannot write the block of the block builder state", stateAddress);
    return address;
}

void BlockBuilder::commit() {
    BlockBuilder* parent = getParentForHandOver();
    stored::store<uint64_t>(summaryBytes + kItemBlockAddressOffset, writeToDatabase());
    fillCurrentDataItemForParent();
    // The upper levels stay mapped only during a hand-over. Putting the parent to sleep also
    // releases the levels it woke above itself.
    parent->sleep();
    // The pending item opens the next block.
    stored::store<uint64_t>(summaryBytes + kItemTimeOffset, itemTime(getPreviousDataItem()));
    // The summary could not be cleared any earlier, as the parent's copy was taken from it. The
    // start time set above equals the previous time, so the empty block already satisfies the
    // length check in blockAgreesWithBuilder.
    resetPrimaryData();
}

// Called on the topmost level, whose last block covers the whole tree. Its address goes into the
// summary before the copy, so the tree's own summary item also points to the root.
void BlockBuilder::fillStandardTreeDataFieldsAsRoot() {
    uint64_t address = writeToDatabase();
    stored::store<uint64_t>(summaryBytes + kItemBlockAddressOffset, address);
    TreeData* tree = owner->getTreeData();
    tree->set<uint64_t>(TreeData::kRootAddressOffset, address);
    tree->bytes[TreeData::kRootLevelOffset] = level;
    tree->set<int32_t>(TreeData::kRootKindOffset, int32_t(level > 0 ? tree->getInternalBlockKind()
                                                                    : tree->getLeafBlockKind()));
    owner->copyInternalDataItem(summaryBytes, owner->getParentItem());
}

// Closes the pending item with `end`, writes the last block and repeats this on the level above.
// With 300 items the leaf level has already written 256, writes the other 44 here, and the level
// above becomes a root with two children.
void BlockBuilder::finish(uint64_t end) {
    assert(isAwake() && "a sleeping level finished");
    if (stateBytes[BlockBuilderData::kStartedOffset] == 0) return;
    // The pending item starts at the previous time; an end before it is a
    // damaged state (the callers finish at the tree's end time at the
    // earliest), and would make a huge length.
    if (end < getPreviousTime())
        failAt(getAnalogDatabase(), "Block builder state later than the tree's end", stateAddress);
    commitPreviousDataItem(end);
    // The count may reach 256 here without a call to commit, since no further item is waiting to
    // open another block.
    setItemCount(uint16_t(getItemCount() + 1));
    // No address means no block was ever handed up, so this level's block is the only one and
    // becomes the root.
    if (state->get<uint64_t>(BlockBuilderData::kAboveOffset) == 0) {
        fillStandardTreeDataFieldsAsRoot();
        return;
    }
    BlockBuilder* parent = getParentForHandOver();
    stored::store<uint64_t>(summaryBytes + kItemBlockAddressOffset, writeToDatabase());
    fillCurrentDataItemForParent();
    // The summary just handed over is still pending in the parent, and the parent's own finish
    // commits it.
    parent->finish(end);
    parent->sleep();
}

void BlockBuilder::checkInvariants() const {
#ifndef NDEBUG
    if (isAwake()) {
        assert(stateBytes != nullptr && summaryBytes != nullptr && secondSummaryBytes != nullptr &&
               primaryBytes != nullptr && items[0] != nullptr && items[1] != nullptr &&
               "an awake level maps its state and its five buffers");
        assert(getItemCount() < kMaxItems && "a full block is written at once");
        // The levels are compared only while the one below is awake.
        if (below != nullptr && below->isAwake())
            assert(getLevel() == below->getLevel() + 1 && "levels rise one by one");
    } else {
        assert(stateBytes == nullptr && primaryBytes == nullptr && "a sleeping level maps nothing");
    }
    if (above != nullptr) {
        assert(above->below == this && "the level above points back");
        above->checkInvariants();
    }
#endif
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
