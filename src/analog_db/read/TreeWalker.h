// The walk of one stored summary tree over the segments of a Segmenter.
//
// A TreeWalker maps the segments of a segmenter (analog_db/read/Segmenter.h) onto
// the nodes of a tree (analog_db/format/SummaryViews.h): a node that lies wholly
// inside the rest of the current segment is taken whole from its summary,
// and only the nodes that a segment boundary cuts are descended into, down
// to the items. A walk therefore costs about the number of segments times the
// tree's height. The walker computes nothing itself: it calls the hooks
// below at each step, and the readers of attribute and socket tracks
// (analog_db/read/AttributeReader.h, analog_db/read/SocketReader.h) override them to
// accumulate their values.
//
// Geometry. The tree covers [first, end) of its TreeData (the first item's
// time and the end time); a node of time length L starting at s covers
// [s, s + L); an internal node k of a block splits its length into its left
// child's `leftLength` (BlockData) and the rest, the right child's; a node
// whose right child holds no item gives its whole length to its left child.
// A slot of an internal block stands for its child block (one-item child
// blocks are passed through to the first block whose root is a node or an
// item). An item is a slot of a leaf block (level 0).
//
// How blocks are read. Internal blocks are inflated (analog_db/format/
// BlockInflator.h) and kept as node tables (analog_db/read/NodeTable.h: each
// node's left length and the fields its reader names, getNodeLayout, in one
// record), through a cache that belongs to the walker, or to the walkers
// that share their blocks (shareBlocksOf) (kBlockMemory blocks, least
// recently used first out), so that the blocks on the boundary paths of one
// walk are there for the next one over the same tree. A child block that the
// walk takes whole is not read at all (its summary comes from its parent). A
// leaf block that a boundary cuts is read in its stored form: decompressed
// (and kept, as the internal blocks are, with the notes its reader makes of
// it once: noteLeafBlock) and its items taken one after the other, each
// item's summary from its stored slot (beforePushItem): a boundary needs a
// few items of one leaf block, and inflating 256 items into 25 KiB for them
// costs several times more than reading them. Where a slot cannot hold its
// item's value exactly, the reader makes the items add up to the block's
// summary (beforeReadLeafBlock) as the inflated block's nodes would.
//
// Which segment an item belongs to. Every item counts (whole: its sums,
// count and extremes) in the segment that holds its start; an item of
// positive length cut by a boundary is reported part by part
// (onPartialConsumeCurrentNode with the covered offset and length), each
// part in its segment; an item of zero length counts whole in the segment
// holding its time, also when that time is a segment's end (then the next
// segment holds it) or the tree's end. An internal node is taken whole only
// when it ends strictly before the segment does, so that items of zero
// length at its end still fall into the right segment; an item exactly as
// long as the rest of the segment is taken whole. Time before the first item
// and after the tree's end is consumed as empty: its segments are reported
// done with nothing in them.
//
// Damaged trees. Blocks come from the file and are checked on the way down:
// every block must have between 1 and 256 items, the node kind the tree
// data names in its head (as every block of the tree has), the kind the
// tree data names for its level (the leaf kind at level 0, the internal
// kind above,
// root level at most kMaxLevels), the internal form exactly above level 0
// (with the fields its reader reads: NodeTable::make), and a leaf block the
// stored size of the tree's leaf blocks; a stored left
// length larger than its node, items of a leaf block longer together than
// the block, an end time before the first time, or a block that cannot be
// read marks the tree damaged: the walk stops at once and reports
// WalkDamaged, and its owner discards what it gathered (the tree reads as
// empty). Levels fall by one per child block, so no walk recurses deeper
// than about 9 frames per level.
//
// Hooks, in the order a walk calls them:
//   onStart(tree)              once, before the first segment is fetched;
//                              false ends the walk at once
//   beforePushNode(node, L, left)  when a node is entered (a position of a
//                              node table), before its frame
//                              becomes current: the current frame is then
//                              the node's parent (none for the root); left is
//                              true for a left child and for the root
//   beforeReadLeafBlock(block, notes, n, first, lengths, left)  when the
//                              walk enters a leaf block in stored form (its
//                              notes made by noteLeafBlock): the current
//                              frame is then the block's parent node (none
//                              when the block is the tree's root); left as
//                              for beforePushNode. The items before `first`
//                              lie behind the position; the walk then takes
//                              the items from `first` on, each once and in
//                              order (beforePushItem or onConsumeItems),
//                              until it ends or leaves the block
//   beforePushItem(block, j, L)  when item j of a leaf block is entered (the
//                              stored block, decompressed), before its frame
//                              (with a null node) becomes current
//   onConsumeItems(block, first, last, lengths)  items first to last - 1 of
//                              a leaf block, one after the other from the
//                              position on, lie wholly in the segment and are
//                              taken whole (lengths[j]: item j's length); the
//                              base enters each and takes it whole
//   onConsumeCurrentNode()     the current node is taken whole
//   onPartialConsumeCurrentNode(offset, length)  a part of the current item
//                              (offset and length in ticks from its start,
//                              length > 0) lies in the segment
//   onSegmentDone()            the current segment is complete; the base
//                              asks the segmenter's segmentDone
//   afterPopNode(node, L, left)  when a node's frame is left; the current
//                              frame is then the parent again
//   afterPopItem()             when an item's frame is left
// A hook answering false ends the walk (WalkStopped).
//
// Threads: a walker and its segmenter belong to one thread for a walk (a
// reader's walks run one at a time, on any pool thread). Walkers that share their blocks may
// walk at the same time: their caches take lookups from several threads.
//
// PROBLEM: the walker keeps up to kBlockMemory node tables (about 18 to 27
// KiB each) and as many stored leaf blocks (2 to 8 KiB) for its
// life, so a reader of a very large track queried over a wide range holds up
// to ~150 MiB.
#ifndef ANALOG_DB_READ_TREEWALKER_H
#define ANALOG_DB_READ_TREEWALKER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "analog_db/format/Details.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/read/NodeTable.h"
#include "analog_db/read/Segmenter.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

// The summaries on a walk's path, the whole tree's at the bottom, then one
// per node or item being walked: what readers that take nodes whole read
// their values from. The bottom one stays until the next reset.
template <class Item>
class SummaryStack {
  public:
    void reset(const Item& whole) {
        items.clear();
        items.push_back(whole);
    }
    void push(const Item& summary) { items.push_back(summary); }
    void pop() {
        if (items.size() > 1) items.pop_back();
    }
    // The innermost summary; only after a reset.
    const Item& top() const { return items.back(); }

  private:
    std::vector<Item> items;
};

class TreeWalker : public Details {
  public:
    // Block levels of a tree at most (a tree of 2^64 items has 8).
    static constexpr unsigned kMaxLevels = 8;
    // Inflated internal blocks a walker keeps: the boundary paths of a few
    // thousand segments in a tree of any size.
    static constexpr int kBlockMemory = 4096;
    // The largest stored block that is read (no kind comes near it), the
    // largest compressed record taken for one, and the bytes read at once
    // for a record at first (most compressed blocks fit) and at least.
    static constexpr uint32_t kLargestStoredBlock = 65536;
    static constexpr uint32_t kLargestRecord = 2 * kLargestStoredBlock;
    static constexpr uint32_t kRecordGuess = 8192;
    static constexpr uint32_t kLeastRecordGuess = 512;

    // How a walk ended.
    enum WalkStatus {
        WalkEnded,    // the segments or the tree ran out
        WalkStopped,  // a hook answered false
        WalkDamaged,  // the tree is damaged (file comment)
    };

    // A node of an internal block as walks see it: the block's node table
    // (held by the walk while the node is on its path) and the node's heap
    // position (1 to 255, or 256 + j for child block j taken whole, which is
    // not read). No table for an item of a leaf block.
    struct NodeRef {
        const unsigned char* table = nullptr;
        unsigned position = 0;
        explicit operator bool() const { return table != nullptr; }
    };

    // The time lengths of the items of the leaf block being walked: item j's
    // stored length, the last item's what the others leave of the block's
    // length (the block does not hold it).
    class ItemLengths {
      public:
        ItemLengths(const unsigned char* block, unsigned lastItem, uint64_t lastLength)
            : block(block), lastItem(lastItem), lastLength(lastLength) {}
        uint64_t operator[](unsigned j) const {
            return j == lastItem ? lastLength : StoredBlockHead::getTimeLength(block, j);
        }

      private:
        const unsigned char* block;
        unsigned lastItem;
        uint64_t lastLength;
    };

    // The frame of one node being walked, on the walk's call stack. Making
    // it makes it the walker's current frame; destroying it restores the
    // previous one and then calls afterPopNode with the node.
    class NodeData {
      public:
        NodeData(TreeWalker& walker, const NodeRef& node, uint64_t length, bool leftOrRoot);
        ~NodeData();
        NodeData(const NodeData&) = delete;
        NodeData& operator=(const NodeData&) = delete;

        // No table for an item of a leaf block read in stored form.
        NodeRef node;
        // The node's time length.
        uint64_t length;
        bool leftOrRoot;
        TreeWalker* walker;
        NodeData* previous;
        // An item frame: afterPopItem is called when it goes.
        bool item = false;
    };

    TreeWalker();
    virtual ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // ---- Hooks (file comment) ---------------------------------------------------

    virtual bool onStart(const FlavorRef<Tree>& tree);
    virtual void beforePushNode(const NodeRef& node, uint64_t length, bool leftOrRoot);
    virtual void afterPopNode(const NodeRef& node, uint64_t length, bool leftOrRoot);
    // The fields of internal nodes the reader reads, kept in the node
    // tables (none in the base); the same for every walk of a walker and of
    // the walkers that share its blocks.
    virtual const NodeTable::Layout& getNodeLayout() const;
    // The bytes of notes a reader keeps after each stored leaf block (0 in
    // the base, none); the same for every walk of a walker and of the
    // walkers that share its blocks.
    virtual uint32_t getLeafNotesSize() const;
    // Writes the notes of the stored leaf `block` of `n` items (1 to 256)
    // into `notes` (getLeafNotesSize bytes), once, when the block is read:
    // what the reader needs of the whole block whichever items a walk then
    // takes. Any thread (walkers that share blocks); the block is not yet
    // checked beyond its size and item count.
    virtual void noteLeafBlock(const unsigned char* block, unsigned n, unsigned char* notes) const;
    // `block` the decompressed stored leaf block of `n` items, `notes` its
    // notes, `first` the first item the walk takes (n when none),
    // `lengths[j]` item j's length, `leftOrRoot` as for beforePushNode.
    virtual void beforeReadLeafBlock(const unsigned char* block, const unsigned char* notes,
                                     unsigned n, unsigned first, const ItemLengths& lengths,
                                     bool leftOrRoot);
    // `block` is the decompressed stored leaf block (its kind's layout, of
    // the tree's leaf block size), j below its item count, `length` the
    // item's time length.
    virtual void beforePushItem(const unsigned char* block, unsigned j, uint64_t length);
    virtual void afterPopItem();
    virtual bool onConsumeItems(const unsigned char* block, unsigned first, unsigned last,
                                const ItemLengths& lengths);
    virtual bool onConsumeCurrentNode();
    virtual bool onPartialConsumeCurrentNode(uint64_t offset, uint64_t length);
    virtual bool onSegmentDone();

    // ---- Walks ----------------------------------------------------------------------

    // Walks the tree of `descriptor` (looked up as given in the database's
    // tree header table) over the segments of `segmenter`. False, walking
    // nothing, when the database is null, the descriptor unknown, its record
    // has no tree data or no tree view can be made; true otherwise. Main
    // thread (the lookup reads the record).
    bool walkTree(Segmenter& segmenter, AnalogDatabase* database,
                  const _jyx_telva_utl::String& descriptor);
    // Walks `tree` over the segments of `segmenter` (file comment). An
    // unbound tree, or one without items or root block, is not walked past
    // onStart and the first segment fetch: no segment is reported.
    WalkStatus walkTree(Segmenter& segmenter, const FlavorRef<Tree>& tree);

    // Makes this walker keep its blocks of `database` with those of `other`
    // (walkers of one tree on several threads share what they read; each
    // walk still on its own thread). Main thread, while neither walks.
    void shareBlocksOf(TreeWalker& other, AnalogDatabase* database);

    // The innermost frame; null outside nodes.
    NodeData* getCurrentNodeData() const { return currentNodeData; }
    // After a walk that ended WalkDamaged: the address of the block found
    // damaged (the root block when no block below was), 0 when the damage
    // is not in a block (sizes, the whole-tree summary, the time span).
    uint64_t getDamageOffset() const { return damageOffset; }
    Segmenter* getSegmenter() const { return segmenter; }

  protected:
    // Hooks that find the tree damaged (a block of the wrong size for the
    // track's type) call this; the walk then ends with WalkDamaged.
    void markDamaged() { damaged = true; }
    // For beforePushNode: sets `record` to the node table record
    // (NodeTable::getRecord) of the node the walk descends from; null at the
    // root (no parent node). False, the tree marked damaged, when that node
    // is not an internal node.
    bool getParentNodeRecord(const unsigned char*& record);
    // For beforePushNode of a reader that keeps a SummaryStack: when the walk
    // descends from a node (not at the root), pushes the summary of the
    // child being entered, which `split(record, parent)` computes from the
    // parent node's record and the parent's summary. False, nothing pushed,
    // when getParentNodeRecord finds the tree damaged.
    template <class Item, class Split>
    bool pushChildSummary(SummaryStack<Item>& summaries, Split split) {
        const unsigned char* record = nullptr;
        if (!getParentNodeRecord(record)) return false;
        if (record != nullptr) summaries.push(split(record, summaries.top()));
        return true;
    }
    // For beforeReadLeafBlock: sets `child` to the summary of the leaf block
    // being entered, as pushChildSummary computes it, or to the innermost
    // summary (the whole tree's) when the block is the tree's root. Nothing
    // is pushed. False as for pushChildSummary.
    template <class Item, class Split>
    bool getChildSummary(const SummaryStack<Item>& summaries, Split split, Item& child) {
        const unsigned char* record = nullptr;
        if (!getParentNodeRecord(record)) return false;
        child = record != nullptr ? split(record, summaries.top()) : summaries.top();
        return true;
    }
    // For onStart: checks that the tree's stored sizes are those of the
    // reader's kind (Item::kSize for its internal items, and the sizes of
    // its leaf and internal primary data), then reads the whole tree's
    // summary, its stored parent item, into `whole` (left as it is for a
    // tree without items). False, the tree marked damaged, when a size
    // differs or the summary cannot be read.
    template <class Item>
    bool readTreeSummary(const FlavorRef<Tree>& tree, uint32_t leafPrimarySize,
                         uint32_t internalPrimarySize, Item& whole);

  private:
    enum Result {
        Continue,    // the node is consumed up to its end
        Stop,        // a hook said no, or the segments ran out
        Damaged,     // the tree is damaged
        Reposition,  // the next segment did not start where the last ended
    };
    // A node with the level of its block. A slot of an internal block that
    // the walk takes whole stays a slot (`whole`): its child block is not
    // read, its summary comes from the parent's block. A leaf block to read
    // in stored form has no node but its address (`leaf`). The place that
    // enters a block holds its node table (`held`); the places of the nodes
    // below it in the same block lie deeper on the call stack and share it.
    struct Place {
        NodeRef node;
        unsigned level = 0;
        bool whole = false;
        uint64_t leaf = 0;
        _jyx_telva_utl::ByteBlock held;
    };
    class BlockMemory;
    class Blocks;

    // Fetches the current segment, reporting empty ones done.
    bool update();
    // Reports the current segment done and fetches the next one.
    Result finishSegment();
    // Consumes `t` ticks of empty time (t at most the rest of the segment).
    Result consumeEmptyTime(uint64_t t);
    // Walks the node covering [start, start + length) from the current
    // position (start <= position <= start + length) to its end.
    Result walkNodeSubtree(const Place& place, uint64_t start, uint64_t length, bool leftOrRoot);
    Result walkItem(uint64_t start, uint64_t length);
    // Walks the items of the leaf block at `address` that covers
    // [start, start + length), from the current position to its end.
    Result walkLeafBlock(uint64_t address, uint64_t start, uint64_t length, bool leftOrRoot);
    // What the walker keeps after each stored leaf block, before its
    // reader's notes (in memory only, copied as bytes): the summed lengths
    // of each chunk of kLengthChunk items and of all items, the last item
    // left out (its length is not in the block); sums saturate at 2^64 - 1,
    // `overflow` set when the sum of all is larger. A walk then reads the
    // lengths of the chunks that a position falls in only.
    static constexpr unsigned kLengthChunk = 32;
    struct LengthNotes {
        uint64_t chunks[kMaxItems / kLengthChunk];
        uint64_t total;
        uint64_t overflow;
    };
    // The bytes of notes kept after each stored leaf block: the walker's,
    // then the reader's.
    uint32_t getNotesSize() const { return sizeof(LengthNotes) + getLeafNotesSize(); }
    // Writes the walker's and the reader's notes after the stored leaf
    // block of `size` bytes at `block` (which has room for them), when its
    // item count can be read.
    void noteStoredBlock(unsigned char* block, uint32_t size) const;
    // The decompressed stored block at `address` into `out` (`capacity`
    // bytes); its length, 0 when it cannot be read or is longer.
    uint32_t readStoredBlock(uint64_t address, unsigned char* out, uint32_t capacity);
    // The bytes of the byte-block record at `address` (in `recordBuffer`);
    // false when it cannot be read whole. Reads `guess` bytes at first (at
    // least kLeastRecordGuess, at most kRecordGuess) and sets it for the
    // next record of the same kind from this one's length.
    bool readRecord(uint64_t address, const unsigned char*& bytes, uint32_t& length,
                    uint32_t& guess);
    // The node table of the internal block at `address`; null when it
    // cannot be read or is damaged.
    _jyx_telva_utl::ByteBlock getNodeTable(uint64_t address);
    // Sets `out` to the root node of the block at `address` (an internal
    // block when `level` is above 0, a leaf block otherwise), through
    // one-item blocks; false for a damaged block.
    bool enterBlock(uint64_t address, unsigned level, Place& out);
    // The root node of child block j of the node table `table` (at
    // `level`), through one-item blocks; false for a damaged child.
    bool makeChildRoot(const unsigned char* table, unsigned level, unsigned j, Place& out);
    // Walks child c of `parent`, covering [start, start + length): a node
    // of the same block, a child block taken whole, or a child block's root.
    Result walkChild(const Place& parent, unsigned c, uint64_t start, uint64_t length,
                     bool leftOrRoot);
    // Damaged, in the block at `address`.
    Result damagedAt(uint64_t address) {
        damageOffset = address;
        return Damaged;
    }

    Segmenter* segmenter;
    // The walker's caches of blocks, for the current tree's database.
    std::unique_ptr<Blocks> blocks;
    _jyx_telva_utl::filedb::FileDbFileMapping* mapping;
    // The record being read.
    std::vector<unsigned char> recordBuffer;
    uint32_t leafSize;
    // The bytes read at first for the next leaf and internal record.
    uint32_t leafRecordGuess = kRecordGuess;
    uint32_t internalRecordGuess = kRecordGuess;
    NodeData* currentNodeData;
    // Position up to which the walk has consumed, and the time left in the
    // current segment.
    uint64_t position;
    uint64_t remaining;
    // The tree's block kinds and the node kind every block's head names,
    // for the checks.
    uint32_t leafKind;
    uint32_t internalKind;
    uint32_t nodeKind = 0;
    bool damaged;
    uint64_t damageOffset;
};

template <class Item>
bool TreeWalker::readTreeSummary(const FlavorRef<Tree>& tree, uint32_t leafPrimarySize,
                                 uint32_t internalPrimarySize, Item& whole) {
    const TreeData* data = tree->getTreeData();
    if (data == nullptr || data->getInternalItemSize() != Item::kSize ||
        data->getLeafPrimarySize() != leafPrimarySize ||
        data->getInternalPrimarySize() != internalPrimarySize) {
        markDamaged();
        return false;
    }
    if (data->getItemCount() == 0) return true;
    _jyx_telva_utl::filedb::FileDbPointer<void> stored =
        tree->implementationData.mapping->access(data->getParentItem());
    if (!stored || stored.getAvailable() < Item::kSize) {
        markDamaged();
        return false;
    }
    whole = Item::load(static_cast<const unsigned char*>(stored.get()));
    // The whole tree's summary counts the items the tree data counts: a
    // completion that lost items, or either count damaged, shows here.
    if (!(whole.itemCount == static_cast<long double>(data->getItemCount()))) {
        markDamaged();
        return false;
    }
    return true;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_TREEWALKER_H
