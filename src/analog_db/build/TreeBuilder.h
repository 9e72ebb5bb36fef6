// The builders of summary trees: a tree builder and its chain of block
// builders, one per level, which take a track's items one by one, fill the
// blocks bottom up, write each full block compressed and hand its summary
// item to the level above.
//
// Everything a builder needs between two batches lives in the database (the
// tree data record and one 68-byte state record per level, laid out in
// analog_db/format/TreeData.h, with the five buffers each state names); the builder
// objects only map it while they are awake. So a builder can sleep (drop
// every handle, keeping only addresses) and wake again, and a database whose
// writer stopped still holds everything needed to finish its trees.
//
// Items. A leaf item is one event of the track; an internal item summarises
// one block for the level above. Every item starts with its u64 time; an
// internal item then holds the u64 address of the block it summarises, then
// the kind's summary (analog_db/format/BlockLayout.h).
//
// States of a tree builder:
//   new     constructed: no tree data address, nothing mapped;
//   asleep  the tree data address is known, nothing is mapped;
//   awake   the tree data, its parent-item buffer and the leaf level's state
//           and buffers are mapped (`wakeup`, `initBuilder`).
// A level above the leaf level is awake only while it takes an item handed
// up from below (`commit`, `finish`), and asleep otherwise.
//
// Invariants (checkInvariants, debug builds):
//  1. Awake: the tree data and the parent-item buffer are mapped, the leaf
//     level exists and is awake. Asleep or new: nothing is mapped.
//  2. An awake level holds its state record and its five buffers; a level
//     asleep holds none of them.
//  3. Level k (k > 0) has the level k - 1 below it, and the state records
//     link both ways.
//
// Untrusted state. The states of a database that is read come from its file:
// waking a level checks its state record against the tree data (level,
// buffer index, item count below 256, every buffer reachable at its size,
// the block being filled against the running summary: the time lengths of
// its items add up to the time since the block's first item, its children
// have addresses, and the kind's exact sums agree: blockAgreesWithSummary),
// levels are bounded by kMostLevels, and every failure throws an Exception
// naming the file and the byte offset of the record; nothing is read or
// written outside the buffers.
//
// Threads: a tree builder and its levels are used by one thread at a time
// (the writer serialises its builds; completion runs on the opening thread).
#ifndef ANALOG_DB_BUILD_TREEBUILDER_H
#define ANALOG_DB_BUILD_TREEBUILDER_H

#include <cstdint>

#include "analog_db/format/Details.h"
#include "analog_db/format/StoredValues.h"
#include "analog_db/format/TreeData.h"
#include "analog_db/format/TreeDescription.h"
#include "storage/filedb/FileDbPointer.h"
#include "storage/zlib/WholeBufferZlib.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;
class AnalogDatabaseHeader;
class BlockBuilder;
class TreeConstructor;

// The frame of every tree builder. A track kind supplies its item and block
// sizes and its level classes through GenericTreeBuilder.
class TreeBuilder : public Details {
  public:
    // The highest level a tree may have: 256-item blocks reach 2^64 items
    // with levels 0 to 7.
    static constexpr unsigned kMostLevels = 8;

    // A new builder of the track `description` (copied) of `database`,
    // whose new trees get the kinds of `constructor` (both must outlive the
    // builder). Nothing is mapped and no tree is known yet.
    TreeBuilder(const TreeDescription& description, TreeConstructor& constructor,
                AnalogDatabase* database);
    // Drops every handle and deletes the level chain; changes nothing in
    // the database.
    virtual ~TreeBuilder();
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    // A new level above `below` (not yet initialised or woken), owned by
    // `below`.
    virtual BlockBuilder* createInternalBlockBuilder(BlockBuilder* below) = 0;
    virtual uint32_t getLeafDataItemSize() const = 0;
    virtual uint32_t getInternalDataItemSize() const = 0;
    virtual uint32_t getLeafPrimaryDataSize() const = 0;
    virtual uint32_t getInternalPrimaryDataSize() const = 0;
    // A new leaf level (not yet initialised or woken), owned by this builder.
    virtual BlockBuilder* createLeafBlockBuilder() = 0;

    // Prepares the builder for its track, leaving it awake: wakes it from
    // the tree data address it knows, else from the tree data the track's
    // record in the tree header table names, else makes a new tree
    // (`initBuilder`). Throws an Exception when the stored state cannot be
    // used or the database has no room.
    void initialize();
    // Makes a new tree: the tree data record (sizes from the virtual
    // operations, kinds from the tree constructor), its parent-item buffer,
    // the leaf level, and the track's tree header record pointing to it
    // (AnalogDatabase::initializeDatabaseTrack). Throws as `initialize`;
    // also when the track's record is of another type or value kind.
    void initBuilder();
    // Maps the tree data (whose recorded sizes must be this builder's own),
    // its parent-item buffer and the leaf level. Throws as `initialize`; the
    // builder is then asleep again.
    void wakeup();
    // Drops every handle (the levels above the leaf level are asleep
    // already); keeps the tree data address. Never throws.
    void sleep();
    bool isAwake() const { return bool(treeData); }

    // The leaf level's buffer that receives the next item (awake only).
    unsigned char* getCurrentLeafDataItem();
    // Copies one leaf item (leaf item size bytes) from `source` to `target`.
    void copyLeafDataItem(const void* source, void* target) const;
    // Copies one internal item.
    void copyInternalDataItem(const void* source, void* target) const;
    // The caller has filled the current leaf item: counts it in the tree data
    // (item count, first and end time) and passes it to the leaf level.
    // Awake only. Throws when a block cannot be written.
    void currentDataItemReady();
    // Closes the tree at `end`: nothing when it has no items; otherwise the
    // end time becomes `end` and every level commits its pending item at
    // `end`, writes its block and hands it up; the top level's block becomes
    // the root. Awake only. Throws as `initialize`.
    void finish(uint64_t end);

    // The tree data's address; 0 while no tree is known.
    uint64_t getTreeDataAddress() const { return treeDataAddress; }
    // Makes the builder use the tree data at `address` (for a builder that
    // is not awake).
    void setTreeDataAddress(uint64_t address);
    TreeData* getTreeData() const { return treeData.get(); }
    AnalogDatabase* getAnalogDatabase() const { return database; }
    const TreeDescription& getDescription() const { return description; }
    TreeConstructor& getTreeConstructor() const { return constructor; }
    // The buffer of the whole tree's summary (internal item size; awake).
    unsigned char* getParentItem() const { return parentItemBytes; }

    // Asserts the invariants of the file comment (debug builds).
    void checkInvariants() const;

  protected:
    TreeDescription description;
    TreeConstructor& constructor;
    AnalogDatabase* database;
    // The leaf level; owns the chain above it.
    BlockBuilder* leaf;
    uint64_t treeDataAddress;
    _jyx_telva_utl::filedb::FileDbPointer<TreeData> treeData;
    _jyx_telva_utl::filedb::FileDbPointer<void> parentItem;
    unsigned char* parentItemBytes;

    friend class BlockBuilder;
};

// One level of a tree builder: fills the block of its level and keeps its
// summary. The base does what every kind shares; a kind's level class adds
// the three operations that fill its slots and summaries.
class BlockBuilder : public Details {
  public:
    typedef analog_db::BlockBuilderData BlockBuilderData;

    // Offsets in every block the builders fill (analog_db/format/BlockLayout.h).
    static constexpr uint32_t kTimeLengthOffset = 0;
    static constexpr uint32_t kNodeKindOffset = 2048;
    static constexpr uint32_t kItemCountOffset = 2052;
    static constexpr uint32_t kChildAddressOffset = 2056;
    static constexpr uint32_t kChildKindOffset = 4104;
    // Offsets in every item.
    static constexpr uint32_t kItemTimeOffset = 0;
    static constexpr uint32_t kItemBlockAddressOffset = 8;

    // A level of `owner`'s tree above `below` (null: the leaf level).
    BlockBuilder(TreeBuilder* owner, BlockBuilder* below);
    // Deletes the chain above; changes nothing in the database.
    virtual ~BlockBuilder();
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;

    // Starts the block afresh: the base sets the item count to 0.
    virtual void resetPrimaryData();
    // Sets a new level's block up: the base writes the tree's node kind at
    // 2048 and, above the leaf level, the kind of the level below at 4104.
    virtual void initPrimaryData();
    // Commits the previous item (the one that is not current), whose time
    // length ends at `time`, into slot [count] (the caller counts it): the
    // base stores the length and makes `time` the previous time; above the
    // leaf level it also stores the item's block address as child [count].
    virtual void commitPreviousDataItem(uint64_t time);
    // Whether the running summary agrees with the items committed into the
    // block being filled, where the kind keeps both exactly (its count and
    // sums; the base: nothing to compare). Awake only.
    virtual bool blockAgreesWithSummary() const { return true; }

    // A new level in the database: its state record and buffers, linked to
    // the level below; leaves it awake. Throws when there is no room.
    void initBuilder();
    // Maps the state record at `address` and its five buffers, checking them
    // (file comment). Throws an Exception; the level is then asleep.
    void wakeup(uint64_t address);
    // Drops every handle. Never throws.
    void sleep();
    bool isAwake() const { return bool(state); }

    // The current item has been filled: takes it (the first item starts the
    // level; later ones commit the previous item; a full block is written).
    void currentDataItemReady();
    // Writes the full block and hands its summary to the level above, which
    // is made when there is none; the pending item opens the next block.
    void commit();
    // Closes the level at `end` (see TreeBuilder::finish). A level that
    // never started is left as it is.
    void finish(uint64_t end);
    // Writes the block being filled, compressed; its address.
    uint64_t writeToDatabase();
    // Writes the block as the tree's root: root address, level and kind in
    // the tree data, the summary into the tree's parent-item buffer.
    void fillStandardTreeDataFieldsAsRoot();

    // The buffer that receives the next item, and the one holding the
    // previous item (awake only).
    unsigned char* getCurrentDataItem() const { return items[currentIndex()]; }
    unsigned char* getPreviousDataItem() const { return items[currentIndex() ^ 1]; }
    // The level above, woken (made and initialised when there is none).
    BlockBuilder* getParentForHandOver();
    // Hands this level's summary up: copied into the current item of the
    // awake level above, which then takes it.
    void fillCurrentDataItemForParent();
    AnalogDatabase* getAnalogDatabase() const { return owner->database; }
    TreeBuilder* getTreeBuilder() const { return owner; }
    BlockBuilder* getLevelBelow() const { return below; }
    BlockBuilder* getLevelAbove() const { return above; }
    uint64_t getStateAddress() const { return stateAddress; }
    // The level (0 for leaf blocks); known once the level was first woken.
    uint8_t getLevel() const { return level; }
    uint16_t getItemCount() const {
        return stored::load<uint16_t>(primaryBytes + kItemCountOffset);
    }

    // Asserts invariants 2 and 3 of the file comment for this level and the
    // chain above (debug builds).
    void checkInvariants() const;

  protected:
    // The checks of a level woken from a stored state (file comment).
    bool blockAgreesWithBuilder() const;
    bool isLeafLevel() const { return below == nullptr; }
    uint32_t getItemSize() const;
    uint32_t getPrimarySize() const;
    uint8_t currentIndex() const { return stateBytes[BlockBuilderData::kCurrentItemOffset]; }
    uint64_t getPreviousTime() const {
        return stored::load<uint64_t>(stateBytes + BlockBuilderData::kPreviousTimeOffset);
    }
    void setItemCount(uint16_t n) { stored::store(primaryBytes + kItemCountOffset, n); }
    static uint64_t itemTime(const unsigned char* item) {
        return stored::load<uint64_t>(item + kItemTimeOffset);
    }

    TreeBuilder* owner;
    // Owned; made when this level first hands a block up.
    BlockBuilder* above;
    BlockBuilder* below;
    uint64_t stateAddress;
    uint8_t level;
    _jyx_telva_utl::filedb::FileDbPointer<BlockBuilderData> state;
    _jyx_telva_utl::filedb::FileDbPointer<void> buffers[5];
    // The mapped bytes of the state and the buffers while awake.
    unsigned char* stateBytes;
    unsigned char* summaryBytes;        // the running summary of the block
    unsigned char* secondSummaryBytes;  // the second internal-item buffer
    unsigned char* primaryBytes;        // the block being filled
    unsigned char* items[2];
};

// A tree builder of one track kind: its level classes Leaf and Internal give
// the sizes (kItemSize, kPrimaryDataSize) and fill the slots.
template <class Leaf, class Internal>
class GenericTreeBuilder : public TreeBuilder {
  public:
    typedef Leaf LeafBlockBuilder;
    typedef Internal InternalBlockBuilder;

    using TreeBuilder::TreeBuilder;
    ~GenericTreeBuilder() override {}

    BlockBuilder* createInternalBlockBuilder(BlockBuilder* below) override {
        return new Internal(below->getTreeBuilder(), below);
    }
    uint32_t getLeafDataItemSize() const override { return Leaf::kItemSize; }
    uint32_t getInternalDataItemSize() const override { return Internal::kItemSize; }
    uint32_t getLeafPrimaryDataSize() const override { return Leaf::kPrimaryDataSize; }
    uint32_t getInternalPrimaryDataSize() const override { return Internal::kPrimaryDataSize; }
    BlockBuilder* createLeafBlockBuilder() override { return new Leaf(this, nullptr); }
};

// The zlib level of the blocks the builders write: the default level, which
// the format's writers use. Any level gives the same stored format (one zlib
// stream per block); libdeflate (storage/zlib/WholeBufferZlib.h) compresses
// these small blocks at this level about a third faster than zlib does.
constexpr int kBlockCompressionLevel = _jyx_telva_pure_zlib::kDefaultLevel;

// Compresses `size` bytes into one zlib stream held by the calling thread
// until its next call: `out` and `length` receive it. False when the
// compressor cannot be had (out of memory).
bool compressBlock(const unsigned char* data, uint32_t size, const unsigned char*& out,
                   uint32_t& length);

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BUILD_TREEBUILDER_H
