/*
 * Registers the stored-object kinds of the track kinds in a SpiceMap. TreeConstructor::build fixes
 * the sequence, and virtual hooks supply what differs per track kind. AnalogDatabaseConstructor
 * owns one constructor per track kind and runs them in array order, so that order decides the kind
 * indexes. Later lookups rely on the indexes each constructor stored while building.
 */
#include "analog_db/format/TreeConstructor.h"

#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeData.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorDataRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::SpiceData;
using _jyx_telva_flavor::SpiceMap;

namespace {

// Serves binding of view class C with C itself in `kind`.
template <class C>
void setClass(SpiceData& kind) {
    // The binding id comes from C's nested Binding type, so a view class without one does not
    // compile.
    kind.setFlavorClass(FlavorImplementationRegistry::getClassID<typename C::Binding>(),
                        FlavorClassRegistry::getClassID<C>());
}

}  // namespace

// Each hook finds its kind again through the index member, so the index must be assigned before
// the hook runs; setInflators needs both block indexes. For sockets, the internal block starts
// with 2048 bytes, then its hook places InternalBlockData at 23596 and raises the size to 23596 +
// 2052 = 25648. A second call would append four more kinds and overwrite the indexes.
void TreeConstructor::build(SpiceMap& map) {
    treeSpiceIndex = map.append();
    SpiceData& tree = map.expand_and_get(treeSpiceIndex);
    setClass<Tree>(tree);
    tree.setDataOffset(FlavorDataRegistry::getClassID<TreeData>(), 0);
    tree.raiseDataSize(TreeData::kSize);
    addTreeInfo(map);

    leafBlockSpiceIndex = map.append();
    SpiceData& leaf = map.expand_and_get(leafBlockSpiceIndex);
    setClass<Block>(leaf);
    leaf.setDataOffset(FlavorDataRegistry::getClassID<BlockData>(), 0);
    leaf.raiseDataSize(2048);
    addLeafBlockInfo(map);

    internalBlockSpiceIndex = map.append();
    SpiceData& internal = map.expand_and_get(internalBlockSpiceIndex);
    setClass<Block>(internal);
    internal.setDataOffset(FlavorDataRegistry::getClassID<BlockData>(), 0);
    internal.raiseDataSize(2048);
    addInternalBlockInfo(map);

    nodeSpiceIndex = map.append();
    setClass<Node>(map.expand_and_get(nodeSpiceIndex));
    addNodeInfo(map);
    setInflators(map);
}

namespace {

template <class T>
std::unique_ptr<TreeConstructor> attributeConstructor() {
    return std::unique_ptr<TreeConstructor>(
        new typename AttributeTrack<AttributeTreeParams<T>>::AttributeTreeConstructor());
}

}  // namespace

// The order must match ValueType<T>::kPosition, because getAttributeTreeConstructor reads element
// 1 + kPosition: bool, in element 15, needs position 14. A missing entry would still compile and
// leave a null pointer at the end, which build would dereference.
AnalogDatabaseConstructor::AnalogDatabaseConstructor()
    : constructors{std::unique_ptr<TreeConstructor>(new SocketTrack::SocketTreeConstructor()),
                   attributeConstructor<char>(),
                   attributeConstructor<signed char>(),
                   attributeConstructor<unsigned char>(),
                   attributeConstructor<unsigned short>(),
                   attributeConstructor<short>(),
                   attributeConstructor<unsigned int>(),
                   attributeConstructor<int>(),
                   attributeConstructor<StoredUnsignedLong>(),
                   attributeConstructor<StoredLong>(),
                   attributeConstructor<unsigned long long>(),
                   attributeConstructor<long long>(),
                   attributeConstructor<float>(),
                   attributeConstructor<double>(),
                   attributeConstructor<long double>(),
                   attributeConstructor<bool>()} {}

AnalogDatabaseConstructor::~AnalogDatabaseConstructor() {}

// On an empty map the bool internal block, for example, becomes kind 4 * 15 + 2 = 62.
void AnalogDatabaseConstructor::build(SpiceMap& map) {
    for (std::unique_ptr<TreeConstructor>& constructor : constructors) constructor->build(map);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
