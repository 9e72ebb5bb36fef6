// The view classes of summary trees: trees, blocks and nodes, plain and of
// the integral and maximum families.
//
// Three shapes (flavor/Flavor.h): TreeView (bound to a tree data record of
// the paged file), BlockView (bound to one inflated block) and NodeView
// (bound to a position inside a block view). Every view class derives from
// its shape through TreeBase, BlockBase or NodeBase over itself; references
// over any class of a shape hold any object of that shape.
//
// A tree or block class may locate a data part of its own inside the viewed
// data, found through its kind's data offsets (flavor/FlavorRegistry.h): the
// plain Block finds its InternalBlockData, the maximum and integral classes
// their summary records. The tree constructors of this system place only
// TreeData, BlockData and InternalBlockData in stored classes, so the
// maximum and integral views find no part: they exist, are registered, bind,
// locate and release, and nothing reads them.
//
// Where blocks come from: a block view asks its BlockSource (the database,
// through the calling thread's block cache) for the inflated bytes of its
// (address, kind). Views never outlive their database. A view holds its
// inflated block by reference count, so a block evicted from the cache stays
// readable through the views that hold it.
//
// Nodes navigate within their block and down into child blocks (NodeBase).
#ifndef ANALOG_DB_FORMAT_SUMMARYVIEWS_H
#define ANALOG_DB_FORMAT_SUMMARYVIEWS_H

#include <cstdint>
#include <type_traits>

#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/Details.h"
#include "analog_db/format/TreeData.h"
#include "flavor/DiskPointerFlavor.h"
#include "flavor/Flavor.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::Flavor;
using _jyx_telva_flavor::FlavorRef;
using _jyx_telva_flavor::SpiceIndex;

// What gives block views their inflated bytes.
class BlockSource {
  public:
    // The inflated block of kind `s` stored at `address` (not 0): shared,
    // null when it cannot be had. May throw; the view is then left unbound.
    virtual _jyx_telva_utl::ByteBlock getInflatedBlock(uint64_t address, SpiceIndex s) = 0;

  protected:
    ~BlockSource() {}
};

// Where a block's bytes are.
struct BlockImplementationData {
    BlockImplementationData() : database(nullptr), address(0) {}
    BlockImplementationData(BlockSource* database, uint64_t address)
        : database(database), address(address) {}

    // Drops the held inflated block; database and address stay.
    void clear() { block = _jyx_telva_utl::ByteBlock(); }
    // The inflated bytes of the block for kind `s`: null for address 0; the
    // bytes already held; else loaded through the database and held.
    const unsigned char* deref(SpiceIndex s) {
        if (address == 0) return nullptr;
        if (block.isNull() && database != nullptr) block = database->getInflatedBlock(address, s);
        return block.getData();
    }

    // The open database that owns the block.
    BlockSource* database;
    // The stored (compressed) block's address; 0: no block.
    uint64_t address;
    // The inflated block once dereferenced; shared with the block cache.
    _jyx_telva_utl::ByteBlock block;
};

// ---------------------------------------------------------------------------
// Shapes

// Views of a tree data record.
class TreeView : public _jyx_telva_flavor::file_db::DiskPointerFlavorBase<TreeView, TreeData> {
  public:
    TreeView() : part(nullptr) {}

    void clearImplementationData() override {
        DiskPointerFlavorBase::clearImplementationData();
        part = nullptr;
    }

    // The tree data record; null while unbound or unreachable.
    TreeData* getTreeData() const { return typedData; }
    // The view class's own data part; null when the kind has none.
    const unsigned char* getPart() const { return part; }

    // The tree data record as one line of text (for the dump tool and
    // debugging): the tree's kind, root block, item count and time span, the
    // recorded sizes and block kinds, and the addresses of the builder's
    // leaf state and of the whole tree's summary item; "no tree data" while
    // unbound.
    _jyx_telva_utl::String debugString() const;

  protected:
    const unsigned char* part;
};

// Views of an inflated block.
class BlockView : public _jyx_telva_flavor::FlavorInterface<BlockView> {
  public:
    typedef BlockImplementationData ImplementationData;

    BlockView() : bytes(nullptr), part(nullptr) {}

    // Binds the view (sharing the other's inflated block) and loads the
    // block's inflated bytes for the view's kind; a block too short for the
    // in-memory head counts as none.
    virtual void setImplementationData(const BlockImplementationData& data) {
        implementationData = data;
        bytes = implementationData.deref(spiceIndex);
        if (implementationData.block.getLength() < BlockData::kSize) bytes = nullptr;
        part = nullptr;
    }
    // Releases the inflated block.
    void clearImplementationData() override {
        implementationData.clear();
        bytes = nullptr;
        part = nullptr;
    }

    // The inflated bytes (their BlockData head); null while unbound or when
    // the block could not be had.
    const unsigned char* getBytes() const { return bytes; }
    uint32_t getLength() const { return implementationData.block.getLength(); }
    // The view class's own data part; null when the kind has none.
    const unsigned char* getPart() const { return part; }
    uint16_t getItemCount() const { return bytes ? BlockData::getItemCount(bytes) : 0; }
    // The child references of an internal block (InternalBlockData, found
    // through the kind's data offsets); null for a leaf block and while
    // unbound.
    const unsigned char* getInternalBlockData() const {
        if (bytes == nullptr || registry == nullptr) return nullptr;
        return registry->findDataRecord(
            _jyx_telva_flavor::FlavorDataRegistry::getClassID<InternalBlockData>(), spiceIndex,
            bytes, InternalBlockData::kSize, getLength());
    }

    // The inflated block as text, one line each (for the dump tool and
    // debugging): its kind, item count, root position and length; the left
    // length of every internal node of the block (Details::isBlockNode); for
    // an internal block the kind of its children and the address of each. "no block at A" when the
    // block could not be had, and the item count alone when it is above 256.
    _jyx_telva_utl::String debugString() const;

    BlockImplementationData implementationData;

  protected:
    const unsigned char* bytes;
    const unsigned char* part;
};

// Where a node is: its block view and its heap position (1 to 255 internal,
// 256 + j slot j).
struct NodeImplementationDataBase {
    NodeImplementationDataBase() : position(0) {}
    NodeImplementationDataBase(const FlavorRef<BlockView>& block, uint16_t position)
        : block(block), position(position) {}

    FlavorRef<BlockView> block;
    uint16_t position;
};

// The same, naming the block class B of the node's family (the binding of a
// node class is registered with it).
template <class B>
struct NodeImplementationData : NodeImplementationDataBase {
    NodeImplementationData() {}
    NodeImplementationData(const FlavorRef<B>& block, uint16_t position)
        : NodeImplementationDataBase(block, position) {}
};

// Views of one node of a block.
class NodeView : public _jyx_telva_flavor::FlavorInterface<NodeView> {
  public:
    typedef NodeImplementationDataBase ImplementationData;

    // Holds the new block view (its use count plus one), releases the one
    // held before, then takes the position.
    virtual void setImplementationData(const NodeImplementationDataBase& data) {
        implementationData.block = data.block;
        implementationData.position = data.position;
    }
    // Sets the block reference to null, then releases the block view.
    void clearImplementationData() override { implementationData.block.reset(); }

    BlockView* getBlock() const { return implementationData.block.get(); }
    uint16_t getPosition() const { return implementationData.position; }

    // ---- Navigation (described at NodeBase) --------------------------------

    // One-item internal blocks followed down at most (a tree of 2^64 items
    // has at most 8 block levels).
    static constexpr unsigned kMaxChildChain = 16;

    // A node of this node's class family at `position` of the same block;
    // null for 0.
    FlavorRef<NodeView> makeSameBlockNodeRef(uint16_t position) const;
    // The node at `position` seen from this node's block: 0 null; 1 to 255
    // a node of the same block; slot j of a leaf block that item (null at or
    // beyond the item count); slot j of an internal block the root of child
    // block j, following children of one item down until the root is an
    // internal node or an item.
    FlavorRef<NodeView> makeNodeRef(uint16_t position) const;
    // The right child 2k + 1 of this internal node k when it is active for
    // the block's item count; otherwise (and for items) null.
    FlavorRef<NodeView> getRightChild() const;

    NodeImplementationDataBase implementationData;

  protected:
    // A node of this node's binding at `position` of `block`.
    virtual FlavorRef<NodeView> makeNodeOfBinding(const FlavorRef<BlockView>& block,
                                                  uint16_t position) const = 0;
    // A block view of this node's block binding.
    virtual FlavorRef<BlockView> makeBlockOfBinding(
        const _jyx_telva_flavor::FlavorRegistry* registry, SpiceIndex kind,
        const BlockImplementationData& data) const = 0;

  private:
    // The root node of child block j of the internal block `parent`.
    FlavorRef<NodeView> makeChildRootRef(FlavorRef<BlockView> parent, unsigned j) const;
};

// ---------------------------------------------------------------------------
// Class templates of the shapes. C names its binding and its data part
// (`PartData`, void for none).

template <class C>
class TreeBase : public TreeView, public Details {
  public:
    typedef _jyx_telva_flavor::file_db::DiskPointerImplementationData<TreeData> ImplementationData;
    typedef Flavor<C, ImplementationData> Binding;

    void setImplementationData(const ImplementationData& data) override {
        TreeView::setImplementationData(data);
        part = nullptr;
        typedef typename C::PartData Part;
        if constexpr (!std::is_void<Part>::value) {
            if (registry != nullptr)
                part = registry->findDataRecord(
                    _jyx_telva_flavor::FlavorDataRegistry::getClassID<Part>(), spiceIndex,
                    typedData, Part::kSize, implementationData.record.getAvailable());
        }
    }
};

template <class C>
class BlockBase : public BlockView, public Details {
  public:
    typedef BlockImplementationData ImplementationData;
    typedef Flavor<C, ImplementationData> Binding;

    void setImplementationData(const BlockImplementationData& data) override {
        BlockView::setImplementationData(data);
        typedef typename C::PartData Part;
        if constexpr (!std::is_void<Part>::value) {
            if (registry != nullptr)
                part = registry->findDataRecord(
                    _jyx_telva_flavor::FlavorDataRegistry::getClassID<Part>(), spiceIndex, bytes,
                    Part::kSize, getLength());
        }
    }
};

// Navigation. Positions are those of the block heap (analog_db/format/Details.h):
// 0 none, 1 to 255 internal nodes, 256 + j slot j. In a leaf block slot j is
// item j; in an internal block it stands for the root of child block j,
// whose address and kind the block's InternalBlockData gives. A node view is
// of the class that the block's node kind (its spice index at in-memory
// offset 2040) names for the node class's binding; child blocks are made for
// the binding of the family's block class B.
//
// Blocks come from the file: a child that cannot be made, a kind that names
// no class, an item count above 256 or a chain of one-item blocks deeper than
// kMaxChildChain give a null view.
template <class C, class B>
class NodeBase : public NodeView, public Details {
  public:
    typedef NodeImplementationData<B> ImplementationData;
    typedef Flavor<C, ImplementationData> Binding;

    // A node of class C's binding at `position` of `block`; null for
    // position 0 or beyond the slots, an unbound or empty block, or a node
    // kind without a class for the binding.
    static FlavorRef<C> makeBlockNodeRef(const FlavorRef<BlockView>& block, uint16_t position) {
        if (position == 0 || position >= 2 * kFirstSlot || !block || block->getBytes() == nullptr)
            return FlavorRef<C>();
        SpiceIndex nodeKind(BlockData::getBlockClass(block->getBytes()));
        return _jyx_telva_flavor::makeFlavor<C>(block->registry, nodeKind,
                                                ImplementationData(FlavorRef<B>(block), position));
    }

  protected:
    FlavorRef<NodeView> makeNodeOfBinding(const FlavorRef<BlockView>& block,
                                          uint16_t position) const override {
        return makeBlockNodeRef(block, position);
    }
    FlavorRef<BlockView> makeBlockOfBinding(const _jyx_telva_flavor::FlavorRegistry* registry,
                                            SpiceIndex kind,
                                            const BlockImplementationData& data) const override {
        return _jyx_telva_flavor::makeFlavor<B>(registry, kind, data);
    }
};

// ---------------------------------------------------------------------------
// The plain classes

class Tree : public TreeBase<Tree> {
  public:
    typedef void PartData;
    static _jyx_telva_utl::String getStoredName() { return "N13_jyx_telva_v29analog_db4TreeE"; }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db4TreeENS_7file_db"
               "29DiskPointerImplementationDataINS2_8TreeDataEEEEE";
    }
};

class Block : public BlockBase<Block> {
  public:
    typedef InternalBlockData PartData;
    static _jyx_telva_utl::String getStoredName() { return "N13_jyx_telva_v29analog_db5BlockE"; }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db5BlockENS2_"
               "23BlockImplementationDataEEE";
    }
};

class Node : public NodeBase<Node, Block> {
  public:
    static _jyx_telva_utl::String getStoredName() { return "N13_jyx_telva_v29analog_db4NodeE"; }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db4NodeENS2_"
               "22NodeImplementationDataINS2_5BlockEEEEE";
    }
};

// ---------------------------------------------------------------------------
// The integral family. Its data parts are registered kinds of records that
// no stored class of this system contains; their fields are not part of the
// format, only their names.

namespace integral {

class IntegralTreeData {
  public:
    static constexpr uint32_t kSize = 0;
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral16IntegralTreeDataE";
    }
};
class IntegralBlockData {
  public:
    static constexpr uint32_t kSize = 0;
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral17IntegralBlockDataE";
    }
};
class WeightedIntegralTreeData : public IntegralTreeData {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral24WeightedIntegralTreeDataE";
    }
};
class WeightedIntegralBlockData : public IntegralBlockData {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral25WeightedIntegralBlockDataE";
    }
};

template <class C, class D>
class IntegralTreeBase : public TreeBase<C> {
  public:
    typedef D PartData;
};
template <class C, class D>
class IntegralBlockBase : public BlockBase<C> {
  public:
    typedef D PartData;
};
template <class C, class B>
class IntegralNodeBase : public NodeBase<C, B> {};

class IntegralTree : public IntegralTreeBase<IntegralTree, IntegralTreeData> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral12IntegralTreeE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral12IntegralTreeENS_"
               "7file_db29DiskPointerImplementationDataINS2_8TreeDataEEEEE";
    }
};
class IntegralBlock : public IntegralBlockBase<IntegralBlock, IntegralBlockData> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral13IntegralBlockE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral13IntegralBlockENS2_"
               "23BlockImplementationDataEEE";
    }
};
class IntegralNode : public IntegralNodeBase<IntegralNode, IntegralBlock> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral12IntegralNodeE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral12IntegralNodeENS2_"
               "22NodeImplementationDataINS3_13IntegralBlockEEEEE";
    }
};

class WeightedIntegralTree
    : public IntegralTreeBase<WeightedIntegralTree, WeightedIntegralTreeData> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral20WeightedIntegralTreeE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral"
               "20WeightedIntegralTreeENS_7file_db29DiskPointerImplementationDataINS2_"
               "8TreeDataEEEEE";
    }
};
class WeightedIntegralBlock
    : public IntegralBlockBase<WeightedIntegralBlock, WeightedIntegralBlockData> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral21WeightedIntegralBlockE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral"
               "21WeightedIntegralBlockENS2_23BlockImplementationDataEEE";
    }
};
class WeightedIntegralNode : public IntegralNodeBase<WeightedIntegralNode, WeightedIntegralBlock> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db8integral20WeightedIntegralNodeE";
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral"
               "20WeightedIntegralNodeENS2_22NodeImplementationDataINS3_"
               "21WeightedIntegralBlockEEEEE";
    }
};

}  // namespace integral

// ---------------------------------------------------------------------------
// The maximum family, one per value type T (analog_db/format/StoredValues.h). Its
// data parts, like the integral ones, are names only.

namespace maximum {

template <class T>
class MaximumTreeData {
  public:
    static constexpr uint32_t kSize = 0;
    static _jyx_telva_utl::String getStoredName() {
        return makeStoredName("N13_jyx_telva_v29analog_db7maximum15MaximumTreeDataI",
                              ValueType<T>::kCode, "EE");
    }
};
template <class T>
class MaximumBlockData {
  public:
    static constexpr uint32_t kSize = 0;
    static _jyx_telva_utl::String getStoredName() {
        return makeStoredName("N13_jyx_telva_v29analog_db7maximum16MaximumBlockDataI",
                              ValueType<T>::kCode, "EE");
    }
};

template <class T>
class MaximumTree : public TreeBase<MaximumTree<T>> {
  public:
    typedef MaximumTreeData<T> PartData;
    static _jyx_telva_utl::String getStoredName() {
        return makeStoredName("N13_jyx_telva_v29analog_db7maximum11MaximumTreeI",
                              ValueType<T>::kCode, "EE");
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return makeStoredName(
            "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum11MaximumTreeI",
            ValueType<T>::kCode, "EENS_7file_db29DiskPointerImplementationDataINS2_8TreeDataEEEEE");
    }
};

template <class T>
class MaximumBlock : public BlockBase<MaximumBlock<T>> {
  public:
    typedef MaximumBlockData<T> PartData;
    static _jyx_telva_utl::String getStoredName() {
        return makeStoredName("N13_jyx_telva_v29analog_db7maximum12MaximumBlockI",
                              ValueType<T>::kCode, "EE");
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return makeStoredName(
            "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum12MaximumBlockI",
            ValueType<T>::kCode, "EENS2_23BlockImplementationDataEEE");
    }
};

template <class T>
class MaximumNode : public NodeBase<MaximumNode<T>, MaximumBlock<T>> {
  public:
    static _jyx_telva_utl::String getStoredName() {
        return makeStoredName("N13_jyx_telva_v29analog_db7maximum11MaximumNodeI",
                              ValueType<T>::kCode, "EE");
    }
    static _jyx_telva_utl::String getBindingStoredName() {
        return makeStoredName(
            "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum11MaximumNodeI",
            ValueType<T>::kCode, "EENS2_22NodeImplementationDataINS3_12MaximumBlockI",
            ValueType<T>::kCode, "EEEEEE");
    }
};

}  // namespace maximum

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_SUMMARYVIEWS_H
