// Tree constructors: the kinds of stored objects of every track kind.
//
// A tree constructor describes the four kinds of one track kind (the tree
// records, the leaf blocks, the internal blocks and the nodes inside blocks)
// in a database's SpiceMap (flavor/FlavorRegistry.h): which view class serves
// each binding, where the data records lie, how large the inflated data is
// and which inflator expands the blocks. When a new database is set up, each
// constructor appends its four kinds and remembers their indexes, which the
// tree builders write into every tree record they create. A database that is
// read takes its kinds from the file instead; its constructors stay unbuilt.
//
// Kinds of a track kind whose inflated leaf block is L bytes:
//   tree kind      Tree for the tree binding, TreeData at 0, size 92
//   leaf block     Block for the block binding, BlockData at 0, size L,
//                  the track kind's leaf-block inflator
//   internal block as the leaf block, InternalBlockData at L, size L + 2052,
//                  the track kind's internal-block inflator
//   node kind      Node for the node binding; no data, size 0, no inflator
// L: socket 23596; bool and the chars 24104; the shorts 24616; int, unsigned
// int, long, unsigned long and float 25636; the long longs and double 27676;
// long double 29716.
#ifndef ANALOG_DB_FORMAT_TREECONSTRUCTOR_H
#define ANALOG_DB_FORMAT_TREECONSTRUCTOR_H

#include <array>
#include <memory>

#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/Details.h"
#include "flavor/FlavorRegistry.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class TreeConstructor : public Details {
  public:
    // All four indexes none until `build`.
    TreeConstructor() {}
    virtual ~TreeConstructor() {}
    TreeConstructor(const TreeConstructor&) = delete;
    TreeConstructor& operator=(const TreeConstructor&) = delete;

    // Appends this track kind's four kinds to `map` (after any kinds already
    // there), fills them and records their indexes.
    void build(_jyx_telva_flavor::SpiceMap& map);

    _jyx_telva_flavor::SpiceIndex treeSpiceIndex;
    _jyx_telva_flavor::SpiceIndex leafBlockSpiceIndex;
    _jyx_telva_flavor::SpiceIndex internalBlockSpiceIndex;
    _jyx_telva_flavor::SpiceIndex nodeSpiceIndex;

  protected:
    // The steps of `build` that differ per track kind.
    virtual void addTreeInfo(_jyx_telva_flavor::SpiceMap&) {}
    virtual void addLeafBlockInfo(_jyx_telva_flavor::SpiceMap&) {}
    virtual void addInternalBlockInfo(_jyx_telva_flavor::SpiceMap& map) = 0;
    virtual void addNodeInfo(_jyx_telva_flavor::SpiceMap&) {}
    virtual void setInflators(_jyx_telva_flavor::SpiceMap&) {}
};

namespace impl {

// The constructor of a track kind inflated by the pair (Leaf, Internal).
template <class Leaf, class Internal>
class TrackTreeConstructor : public TreeConstructor {
  public:
    // The inflated size of a leaf block.
    static constexpr uint32_t kLeafDataSize = Leaf::BlockDataType::kSize;
    static_assert(Internal::BlockDataType::kInternalBlockDataOffset == kLeafDataSize,
                  "the child references follow the leaf form");

  protected:
    void addLeafBlockInfo(_jyx_telva_flavor::SpiceMap& map) override {
        map.expand_and_get(leafBlockSpiceIndex).raiseDataSize(kLeafDataSize);
    }
    void addInternalBlockInfo(_jyx_telva_flavor::SpiceMap& map) override {
        _jyx_telva_flavor::SpiceData& kind = map.expand_and_get(internalBlockSpiceIndex);
        kind.setDataOffset(_jyx_telva_flavor::FlavorDataRegistry::getClassID<InternalBlockData>(),
                           int32_t(kLeafDataSize));
        kind.raiseDataSize(kLeafDataSize + InternalBlockData::kSize);
    }
    void setInflators(_jyx_telva_flavor::SpiceMap& map) override {
        map.expand_and_get(leafBlockSpiceIndex).inflator =
            _jyx_telva_flavor::InflatorRegistry::getClassID<Leaf>();
        map.expand_and_get(internalBlockSpiceIndex).inflator =
            _jyx_telva_flavor::InflatorRegistry::getClassID<Internal>();
    }
};

}  // namespace impl

class SocketTrack::SocketTreeConstructor
    : public impl::TrackTreeConstructor<SocketInflators::Leaf, SocketInflators::Internal> {};

template <class P>
class AttributeTrack<P>::AttributeTreeConstructor
    : public impl::TrackTreeConstructor<typename AttributeInflators<typename P::Type>::Leaf,
                                        typename AttributeInflators<typename P::Type>::Internal> {};

// One tree constructor per track kind, owned by its database.
class AnalogDatabaseConstructor {
  public:
    static constexpr unsigned kCount = 16;

    // The sixteen constructors, all unbuilt: position 0 sockets, then the
    // attribute value types in the order of their registrations (char first,
    // bool last).
    AnalogDatabaseConstructor();
    ~AnalogDatabaseConstructor();
    AnalogDatabaseConstructor(const AnalogDatabaseConstructor&) = delete;
    AnalogDatabaseConstructor& operator=(const AnalogDatabaseConstructor&) = delete;

    // Builds every constructor into `map`, positions 0 to 15 in order: on an
    // empty map, kind 4p + j is constructor p's tree (j = 0), leaf block
    // (1), internal block (2) and node (3) kind.
    void build(_jyx_telva_flavor::SpiceMap& map);

    TreeConstructor& getSocketTreeConstructor() { return *constructors[0]; }
    // The constructor of attribute tracks of value type T.
    template <class T>
    TreeConstructor& getAttributeTreeConstructor() {
        return *constructors[1 + ValueType<T>::kPosition];
    }

  private:
    std::array<std::unique_ptr<TreeConstructor>, kCount> constructors;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_TREECONSTRUCTOR_H
