/*
 * Advances one cursor, `position` with the `remaining` ticks of the current segment, across a
 * stored tree and reports what it passes through virtual hooks. The tree overload of `walkTree`
 * checks the header data and finds the root, then loops between consuming empty time and
 * descending with `walkNodeSubtree`. Whenever `remaining` reaches zero, `finishSegment` closes the
 * segment and loads the next; if that one starts elsewhere, the recursion unwinds and the descent
 * restarts at the root. Child blocks are opened through `makeChild` and `makeChildRoot`, which
 * check each block's kind and form before it is used.
 */
#include "analog_db/TreeWalker.h"

#include "analog_db/AnalogDatabase.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::makeFlavor;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// Frames

TreeWalker::NodeData::NodeData(TreeWalker& walker, const FlavorRef<Node>& node, uint64_t length,
                               bool leftOrRoot)
    : node(node),
      length(length),
      leftOrRoot(leftOrRoot),
      walker(&walker),
      previous(walker.currentNodeData) {
    walker.currentNodeData = this;
}

// The parent frame is restored before the hook runs, so `afterPopNode` can add the finished node's
// result to its parent. As a destructor it also runs on early returns, which unwind the frames
// from the innermost outward.
TreeWalker::NodeData::~NodeData() {
    walker->currentNodeData = previous;
    if (node) walker->afterPopNode(node, length, leftOrRoot);
}

// ---------------------------------------------------------------------------
// Hooks of the base

TreeWalker::TreeWalker()
    : segmenter(nullptr),
      source(nullptr),
      currentNodeData(nullptr),
      position(0),
      remaining(0),
      leafKind(0),
      internalKind(0),
      damaged(false) {}

TreeWalker::~TreeWalker() {}

bool TreeWalker::onStart(const FlavorRef<Tree>&) { return true; }
void TreeWalker::beforePushNode(const FlavorRef<Node>&, uint64_t, bool) {}
void TreeWalker::afterPopNode(const FlavorRef<Node>&, uint64_t, bool) {}
bool TreeWalker::onConsumeCurrentNode() { return true; }
bool TreeWalker::onPartialConsumeCurrentNode(uint64_t, uint64_t) { return true; }
// An override that does not call this version must tell the segmenter itself.
bool TreeWalker::onSegmentDone() { return segmenter->segmentDone(); }

// ---------------------------------------------------------------------------
// Walks

bool TreeWalker::walkTree(Segmenter& s, AnalogDatabase* database, const String& descriptor) {
    if (database == nullptr) return false;
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return false;
    auto record = table->getRecord(descriptor, database);
    if (!record) return false;
    auto data = record->getTreeData(database);
    if (!data) return false;
    FlavorRef<Tree> tree = database->makeTreeView<Tree>(data.getAddress());
    if (!tree || tree->getTreeData() == nullptr) return false;
    // The status is dropped, so a walk that a hook stopped or that met damage still gives true
    // here.
    walkTree(s, tree);
    return true;
}

TreeWalker::WalkStatus TreeWalker::walkTree(Segmenter& s, const FlavorRef<Tree>& tree) {
    if (!tree || tree->getTreeData() == nullptr) return WalkEnded;
    segmenter = &s;
    currentNodeData = nullptr;
    damaged = false;
    // The cast gives null when the mapping is not a `BlockSource`; this counts as damage below,
    // but only once the tree is known to hold items.
    source = dynamic_cast<BlockSource*>(tree->implementationData.mapping);
    if (!onStart(tree)) return damaged ? WalkDamaged : WalkStopped;
    if (!s.hasSegment() || !update()) return WalkEnded;

    const TreeData* data = tree->getTreeData();
    uint64_t first = data->getFirstTime();
    uint64_t end = data->getEndTime();
    uint64_t rootAddress = data->getRootAddress();
    if (rootAddress == 0 || data->getItemCount() == 0) return WalkEnded;
    if (end < first || source == nullptr) return WalkDamaged;
    leafKind = data->getLeafBlockKind();
    internalKind = data->getInternalBlockKind();
    unsigned rootLevel = data->getRootLevel();
    if (rootLevel > kMaxLevels) return WalkDamaged;
    uint32_t rootKind = uint32_t(data->getRootKind());
    if (rootKind != (rootLevel == 0 ? leafKind : internalKind)) return WalkDamaged;

    Place root;
    {
        FlavorRef<BlockView> block = makeFlavor<Block>(
            tree->registry, SpiceIndex(rootKind), BlockImplementationData(source, rootAddress));
        if (!block || !isBlockOfLevel(block.get(), rootLevel)) return WalkDamaged;
        // `isBlockOfLevel` has to come first: it bounds the item count that indexes this table.
        uint16_t position = ROOT_NODE_POSITIONS[block->getItemCount()];
        if (position >= kFirstSlot && rootLevel > 0) {
            // A root block of one child: the tree starts in the child.
            if (!makeChildRoot(block, rootLevel, position - kFirstSlot, root)) return WalkDamaged;
        } else {
            root.node = Node::makeBlockNodeRef(block, position);
            root.level = rootLevel;
            if (!root.node) return WalkDamaged;
        }
    }

    bool treeDone = false;
    for (;;) {
        Result r;
        // `end` is included so that zero-length items at the tree's end are still reached.
        if (!treeDone && position >= first && position <= end) {
            r = walkNodeSubtree(root, first, end - first, true);
            // Without this flag a position resting exactly on `end` would enter the tree again and
            // count its zero-length items twice.
            if (r == Continue) treeDone = true;
        } else if (position < first) {
            // With `first` = 100 and a segment covering 0 to 250, 100 ticks are consumed as empty
            // and the descent starts with 150 remaining. A segment that ends at or before `first`
            // is used up entirely.
            uint64_t gap = first - position;
            r = consumeEmptyTime(gap < remaining ? gap : remaining);
        } else {
            r = consumeEmptyTime(remaining);
        }
        if (r == Stop) return WalkStopped;
        if (r == Damaged || damaged) return WalkDamaged;
        // The new segment may start inside or before the tree, even after the tree was finished,
        // so the descent is allowed again.
        if (r == Reposition) treeDone = false;
        if (segmenter->hasSegment() == false) return WalkEnded;
    }
}

// On success `remaining` is above zero, which the consuming code relies on to make progress.
bool TreeWalker::update() {
    for (;;) {
        uint64_t length = segmenter->getSegmentLength();
        if (length != 0) {
            remaining = length;
            position = segmenter->getSegmentTime();
            return true;
        }
        if (!onSegmentDone() || !segmenter->procede()) return false;
    }
}

TreeWalker::Result TreeWalker::finishSegment() {
    // Saved first because `update` overwrites `position` with the new segment's start.
    uint64_t expected = position;
    if (!onSegmentDone() || !segmenter->procede() || !update()) return Stop;
    return position == expected ? Continue : Reposition;
}

TreeWalker::Result TreeWalker::consumeEmptyTime(uint64_t t) {
    position += t;
    remaining -= t;
    if (remaining != 0) return Continue;
    return finishSegment();
}

TreeWalker::Result TreeWalker::walkItem(uint64_t start, uint64_t length) {
    // Takes no time, so `position` and `remaining` stay as they are and no segment can end here.
    if (length == 0) return onConsumeCurrentNode() ? Continue : Stop;
    uint64_t end = start + length;
    while (position < end) {
        uint64_t offset = position - start;
        uint64_t rest = end - position;
        uint64_t take = rest < remaining ? rest : remaining;
        // An item at 100 of length 50, with segments ending at 120 and 200, is reported as (0, 20)
        // and then (20, 30). The second part fits its segment but is still partial, because its
        // offset is not 0.
        bool go = offset == 0 && take == length ? onConsumeCurrentNode()
                                                : onPartialConsumeCurrentNode(offset, take);
        if (!go) return Stop;
        position += take;
        remaining -= take;
        if (remaining == 0) {
            Result r = finishSegment();
            if (r != Continue) return r;
        }
    }
    return Continue;
}

TreeWalker::Result TreeWalker::walkNodeSubtree(const Place& place, uint64_t start, uint64_t length,
                                               bool leftOrRoot) {
    beforePushNode(place.node, length, leftOrRoot);
    NodeData frame(*this, place.node, length, leftOrRoot);
    // Tested only after the frame exists, so that a `beforePushNode` that marks damage is still
    // matched by `afterPopNode`.
    if (damaged) return Damaged;
    unsigned k = place.node->getPosition();
    if (k >= kFirstSlot) return walkItem(start, length);

    // An internal node: whole when it ends before the segment does.
    if (position == start && length < remaining) {
        if (!onConsumeCurrentNode()) return Stop;
        // The node was strictly shorter than `remaining`, so some of the segment is left and
        // `finishSegment` is not needed.
        position += length;
        remaining -= length;
        return Continue;
    }
    const BlockView* block = place.node->getBlock();
    unsigned right = 2 * k + 1;
    bool hasRight = isActivePosition(right, block->getItemCount());
    uint64_t leftLength = length;
    if (hasRight) {
        leftLength = BlockData::getLeftLength(block->getBytes(), k);
        // Otherwise `length - leftLength` below would wrap around to a huge unsigned value.
        if (leftLength > length) return Damaged;
    }
    // Equality matters after a jump: with `start` 0 and `leftLength` 40, position 40 still enters
    // the left child to find zero-length items at its end, while longer items ending there report
    // nothing. Position 41 skips it.
    if (position <= start + leftLength) {
        Place child;
        if (!makeChild(place, 2 * k, child)) return Damaged;
        Result r = walkNodeSubtree(child, start, leftLength, true);
        if (r != Continue) return r;
    }
    if (hasRight) {
        Place child;
        if (!makeChild(place, right, child)) return Damaged;
        // `position` may already lie past this child's start when the left child was skipped.
        return walkNodeSubtree(child, start + leftLength, length - leftLength, false);
    }
    return Continue;
}

// ---------------------------------------------------------------------------
// Navigation with checks

bool TreeWalker::isBlockOfLevel(const BlockView* block, unsigned level) const {
    if (block == nullptr || block->getBytes() == nullptr) return false;
    unsigned n = block->getItemCount();
    if (n == 0 || n > kMaxItems) return false;
    if (block->spiceIndex.getValue() != (level == 0 ? leafKind : internalKind)) return false;
    return (block->getInternalBlockData() != nullptr) == (level > 0);
}

// Follows one-item blocks in a loop instead of recursing. If the child of a level 3 block has a
// single item, the search continues from that level 2 block into its level 1 child. The level
// drops each round and level 0 is refused, so damaged addresses that form a cycle cannot keep it
// running.
bool TreeWalker::makeChildRoot(FlavorRef<BlockView> block, unsigned level, unsigned j, Place& out) {
    for (;;) {
        if (level == 0 || j >= block->getItemCount()) return false;
        const unsigned char* children = block->getInternalBlockData();
        if (children == nullptr) return false;
        uint64_t address = InternalBlockData::getChildAddress(children, j);
        uint32_t kind = InternalBlockData::getChildClass(children);
        unsigned childLevel = level - 1;
        if (address == 0 || kind != (childLevel == 0 ? leafKind : internalKind)) return false;
        FlavorRef<BlockView> child = makeFlavor<Block>(block->registry, SpiceIndex(kind),
                                                       BlockImplementationData(source, address));
        if (!child || !isBlockOfLevel(child.get(), childLevel)) return false;
        uint16_t root = ROOT_NODE_POSITIONS[child->getItemCount()];
        if (root >= kFirstSlot && childLevel > 0) {
            block = child;
            level = childLevel;
            j = root - kFirstSlot;
            continue;
        }
        out.node = Node::makeBlockNodeRef(child, root);
        out.level = childLevel;
        return bool(out.node);
    }
}

// Positions below `kFirstSlot` are internal nodes of the same block, and slots at level 0 are
// items; both keep the parent's block and level. Only a slot above level 0 opens another block.
bool TreeWalker::makeChild(const Place& parent, unsigned c, Place& out) {
    FlavorRef<BlockView> block = parent.node->implementationData.block;
    if (c >= kFirstSlot && parent.level > 0)
        return makeChildRoot(block, parent.level, c - kFirstSlot, out);
    out.node = Node::makeBlockNodeRef(block, uint16_t(c));
    out.level = parent.level;
    return bool(out.node);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
