/*
 * Renders tree and block views as text, and steps from one node view to another, within a block or
 * down into child blocks. A step first turns a heap position into an internal node or a slot. A
 * slot of an internal block stands for a child block, which is loaded through the parent's
 * database and bound with the parent's registry. Item counts and positions come from stored bytes,
 * so they are checked before they index a table, and navigation answers with a null reference when
 * a check fails.
 */
#include "analog_db/format/SummaryViews.h"

#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// uint64_t is unsigned long on some 64-bit platforms, so values are cast to match %llu.
typedef unsigned long long ull;

String TreeView::debugString() const {
    const TreeData* d = typedData;
    if (d == nullptr) return String("no tree data");
    StringBuffer text(320);
    text.printf("kind %u, ", d->getTreeKind());
    if (d->getRootAddress() == 0)
        text << "no root block";
    else
        text.printf("root block at %llu (kind %d, level %u)", ull(d->getRootAddress()),
                    int(d->getRootKind()), unsigned(d->getRootLevel()));
    text.printf(", %llu items", ull(d->getItemCount()));
    if (d->getItemCount() != 0)
        text.printf(" from %llu to %llu", ull(d->getFirstTime()), ull(d->getEndTime()));
    text.printf(
        "; sizes: state %u, leaf item %u, internal item %u, leaf block %u, internal block %u; "
        "kinds: leaf block %u, internal block %u, node %u; leaf state at %llu, summary item at "
        "%llu",
        d->getStateSize(), d->getLeafItemSize(), d->getInternalItemSize(), d->getLeafPrimarySize(),
        d->getInternalPrimarySize(), d->getLeafBlockKind(), d->getInternalBlockKind(),
        d->getNodeKind(), ull(d->getLeafState()), ull(d->getParentItem()));
    return String(text.makeString());
}

String BlockView::debugString() const {
    StringBuffer text(4096);
    // Also taken when the block was loaded but is shorter than its head, since binding then leaves
    // bytes null.
    if (bytes == nullptr) {
        text.printf("no block at %llu", ull(implementationData.address));
        return String(text.makeString());
    }
    unsigned n = getItemCount();
    text.printf("kind %u, %u items", spiceIndex.getValue(), n);
    // Must come before ROOT_NODE_POSITIONS[n] and isBlockNode below: n is a stored 16-bit count
    // and could index past the table.
    if (n > Details::kMaxItems) {
        text << " (more than a block holds)";
        return String(text.makeString());
    }
    text.printf(", root position %u, %u bytes inflated\n",
                unsigned(Details::ROOT_NODE_POSITIONS[n]), getLength());
    for (unsigned k = 1; k < Details::kFirstSlot; ++k)
        if (Details::isBlockNode(k, n))
            text.printf("node %u: left length %llu\n", k, ull(BlockData::getLeftLength(bytes, k)));
    if (const unsigned char* children = getInternalBlockData()) {
        text.printf("children of kind %u:\n", InternalBlockData::getChildClass(children));
        for (unsigned j = 0; j < n; ++j)
            text.printf("child %u at %llu\n", j,
                        ull(InternalBlockData::getChildAddress(children, j)));
    }
    return String(text.makeString());
}

// The position is not compared with the item count here. For a slot of an internal block this
// gives a node on the slot itself, not the child's root.
FlavorRef<NodeView> NodeView::makeSameBlockNodeRef(uint16_t position) const {
    if (!implementationData.block) return FlavorRef<NodeView>();
    return makeNodeOfBinding(implementationData.block, position);
}

FlavorRef<NodeView> NodeView::makeNodeRef(uint16_t position) const {
    const BlockView* block = implementationData.block.get();
    if (position == 0 || block == nullptr) return FlavorRef<NodeView>();
    if (position < Details::kFirstSlot) return makeSameBlockNodeRef(position);
    // With slots starting at 256, position 259 gives j = 3: item 3 of a leaf block, or the root of
    // child block 3 of an internal one.
    unsigned j = position - Details::kFirstSlot;
    if (j >= block->getItemCount()) return FlavorRef<NodeView>();
    if (block->getInternalBlockData() == nullptr) return makeSameBlockNodeRef(position);
    return makeChildRootRef(implementationData.block, j);
}

FlavorRef<NodeView> NodeView::getRightChild() const {
    unsigned k = implementationData.position;
    const BlockView* block = implementationData.block.get();
    if (k == 0 || k >= Details::kFirstSlot || block == nullptr) return FlavorRef<NodeView>();
    unsigned n = block->getItemCount();
    // Node 5 leads to 11 in the same block, while node 128 leads to 257, which is slot 1 and may
    // lie in a child block. As k is at most 255, c is at most 511 and fits 16 bits.
    unsigned c = 2 * k + 1;
    if (n > Details::kMaxItems || !Details::isActivePosition(c, n)) return FlavorRef<NodeView>();
    return makeNodeRef(uint16_t(c));
}

// The caller must have checked j against the parent's item count.
FlavorRef<NodeView> NodeView::makeChildRootRef(FlavorRef<BlockView> parent, unsigned j) const {
    for (unsigned depth = 0; depth < kMaxChildChain; ++depth) {
        const unsigned char* children = parent->getInternalBlockData();
        if (children == nullptr) return FlavorRef<NodeView>();
        uint64_t address = InternalBlockData::getChildAddress(children, j);
        if (address == 0) return FlavorRef<NodeView>();
        SpiceIndex kind(InternalBlockData::getChildClass(children));
        FlavorRef<BlockView> child = makeBlockOfBinding(
            parent->registry, kind,
            BlockImplementationData(parent->implementationData.database, address));
        if (!child || child->getBytes() == nullptr) return FlavorRef<NodeView>();
        unsigned n = child->getItemCount();
        if (n > Details::kMaxItems) return FlavorRef<NodeView>();
        uint16_t root = Details::ROOT_NODE_POSITIONS[n];
        if (root == 0) return FlavorRef<NodeView>();
        // A one-item internal block: its root is its only child's root.
        if (root >= Details::kFirstSlot && child->getInternalBlockData() != nullptr) {
            // The next turn reads the child references afresh from this block, as the old pointer
            // belongs to the former parent.
            parent = child;
            j = root - Details::kFirstSlot;
            continue;
        }
        return makeNodeOfBinding(child, root);
    }
    // Reached only when kMaxChildChain blocks in a row each led on to another, which also ends a
    // cycle of addresses.
    return FlavorRef<NodeView>();
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
