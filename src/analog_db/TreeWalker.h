// The walk of one stored summary tree over the segments of a Segmenter.
//
// A TreeWalker maps the segments of a segmenter (analog_db/Segmenter.h) onto
// the nodes of a tree (analog_db/SummaryViews.h): a node that lies wholly
// inside the rest of the current segment is taken whole from its summary,
// and only the nodes that a segment boundary cuts are descended into, down
// to the items. A walk therefore costs about the number of segments times the
// tree's height. The walker computes nothing itself: it calls the hooks
// below at each step, and the readers of attribute and socket tracks
// (analog_db/AttributeReader.h, analog_db/SocketReader.h) override them to
// accumulate their values.
//
// Geometry. The tree covers [first, end) of its TreeData (the first item's
// time and the end time); a node of time length L starting at s covers
// [s, s + L); an internal node k of a block splits its length into its left
// child's `leftLength` (BlockData) and the rest, the right child's; a node
// whose right child holds no item gives its whole length to its left child.
// A slot of an internal block stands for the root of its child block (one-
// item child blocks are passed through to the first block whose root is a
// node or an item). An item is a slot of a leaf block (level 0).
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
// every block must have between 1 and 256 items, the kind the tree data
// names for its level (the leaf kind at level 0, the internal kind above,
// root level at most kMaxLevels) and the internal form exactly above level
// 0; a stored left length larger than its node, an end time before the first
// time, or a block that cannot be read marks the tree damaged: the walk
// stops at once and reports WalkDamaged, and its owner discards what it
// gathered (the tree reads as empty). Levels fall by one per child block, so
// no walk recurses deeper than about 9 frames per level.
//
// Hooks, in the order a walk calls them:
//   onStart(tree)              once, before the first segment is fetched;
//                              false ends the walk at once
//   beforePushNode(node, L, left)  when a node is entered, before its frame
//                              becomes current: the current frame is then
//                              the node's parent (none for the root); left is
//                              true for a left child and for the root
//   onConsumeCurrentNode()     the current node is taken whole
//   onPartialConsumeCurrentNode(offset, length)  a part of the current item
//                              (offset and length in ticks from its start,
//                              length > 0) lies in the segment
//   onSegmentDone()            the current segment is complete; the base
//                              asks the segmenter's segmentDone
//   afterPopNode(node, L, left)  when a node's frame is left; the current
//                              frame is then the parent again
// A hook answering false ends the walk (WalkStopped).
//
// Threads: a walker and its segmenter belong to one thread for a walk; node
// and block views come from that thread's pools and blocks through its
// block cache.
#ifndef ANALOG_DB_TREEWALKER_H
#define ANALOG_DB_TREEWALKER_H

#include <cstdint>

#include "analog_db/Details.h"
#include "analog_db/Segmenter.h"
#include "analog_db/SummaryViews.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

class TreeWalker : public Details {
  public:
    // Block levels of a tree at most (a tree of 2^64 items has 8).
    static constexpr unsigned kMaxLevels = 8;

    // How a walk ended.
    enum WalkStatus {
        WalkEnded,    // the segments or the tree ran out
        WalkStopped,  // a hook answered false
        WalkDamaged,  // the tree is damaged (file comment)
    };

    // The frame of one node being walked, on the walk's call stack. Making
    // it makes it the walker's current frame; destroying it restores the
    // previous one and then calls afterPopNode with the node.
    class NodeData {
      public:
        NodeData(TreeWalker& walker, const FlavorRef<Node>& node, uint64_t length, bool leftOrRoot);
        ~NodeData();
        NodeData(const NodeData&) = delete;
        NodeData& operator=(const NodeData&) = delete;

        FlavorRef<Node> node;
        // The node's time length.
        uint64_t length;
        bool leftOrRoot;
        TreeWalker* walker;
        NodeData* previous;
    };

    TreeWalker();
    virtual ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // ---- Hooks (file comment) ---------------------------------------------------

    virtual bool onStart(const FlavorRef<Tree>& tree);
    virtual void beforePushNode(const FlavorRef<Node>& node, uint64_t length, bool leftOrRoot);
    virtual void afterPopNode(const FlavorRef<Node>& node, uint64_t length, bool leftOrRoot);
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

    // The innermost frame; null outside nodes.
    NodeData* getCurrentNodeData() const { return currentNodeData; }
    Segmenter* getSegmenter() const { return segmenter; }

  protected:
    // Hooks that find the tree damaged (a block of the wrong size for the
    // track's type) call this; the walk then ends with WalkDamaged.
    void markDamaged() { damaged = true; }

  private:
    enum Result {
        Continue,    // the node is consumed up to its end
        Stop,        // a hook said no, or the segments ran out
        Damaged,     // the tree is damaged
        Reposition,  // the next segment did not start where the last ended
    };
    // A node with the level of its block.
    struct Place {
        FlavorRef<Node> node;
        unsigned level = 0;
    };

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
    // The root node of child block j of `block` (at `level`), through
    // one-item blocks; false for a damaged child.
    bool makeChildRoot(FlavorRef<BlockView> block, unsigned level, unsigned j, Place& out);
    // The node at position c below `parent` (same block, a leaf block's
    // item, or a child block's root); false for a damaged child.
    bool makeChild(const Place& parent, unsigned c, Place& out);
    // Whether `block` can be a block of `level` of this tree.
    bool isBlockOfLevel(const BlockView* block, unsigned level) const;

    Segmenter* segmenter;
    BlockSource* source;
    NodeData* currentNodeData;
    // Position up to which the walk has consumed, and the time left in the
    // current segment.
    uint64_t position;
    uint64_t remaining;
    // The tree's block kinds and root level, for the checks.
    uint32_t leafKind;
    uint32_t internalKind;
    bool damaged;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREEWALKER_H
