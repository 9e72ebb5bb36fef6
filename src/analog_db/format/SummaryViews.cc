#include "analog_db/format/SummaryViews.h"

namespace _jyx_telva_v2 {
namespace analog_db {

FlavorRef<NodeView> NodeView::makeSameBlockNodeRef(uint16_t position) const {
    if (!implementationData.block) return FlavorRef<NodeView>();
    return makeNodeOfBinding(implementationData.block, position);
}

FlavorRef<NodeView> NodeView::makeNodeRef(uint16_t position) const {
    const BlockView* block = implementationData.block.get();
    if (position == 0 || block == nullptr) return FlavorRef<NodeView>();
    if (position < Details::kFirstSlot) return makeSameBlockNodeRef(position);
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
    unsigned c = 2 * k + 1;
    if (n > Details::kMaxItems || !Details::isActivePosition(c, n)) return FlavorRef<NodeView>();
    return makeNodeRef(uint16_t(c));
}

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
            parent = child;
            j = root - Details::kFirstSlot;
            continue;
        }
        return makeNodeOfBinding(child, root);
    }
    return FlavorRef<NodeView>();
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
