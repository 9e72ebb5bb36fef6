/*
 * Checks the map of kinds that AnalogDatabaseConstructor fills. Each of the 16 positions, the
 * socket first and then the value types, takes four entries in a row: tree, leaf block, internal
 * block and node. An entry gives the class, the size and offsets of its data and the inflator for
 * it, and build() also records the indices in the constructor of each kind. The second test shows
 * that those indices count from the entries the map already had.
 */
#include <gtest/gtest.h>

#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeConstructor.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorDataRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::InflatorID;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::SpiceData;
using _jyx_telva_flavor::SpiceIndex;
using _jyx_telva_flavor::SpiceMap;

TEST(TreeConstructors, AFreshMapHoldsEveryKindWithItsSize) {
    AnalogDatabaseConstructor constructors;
    // The indices are unset until build() has run, so a constructor cannot be used before that.
    EXPECT_TRUE(constructors.getSocketTreeConstructor().treeSpiceIndex.isNone());
    SpiceMap map;
    constructors.build(map);
    // 16 positions with 4 entries each.
    ASSERT_EQ(64u, map.size());

    auto treeBinding = FlavorImplementationRegistry::getClassID<Tree::Binding>();
    auto blockBinding = FlavorImplementationRegistry::getClassID<Block::Binding>();
    auto nodeBinding = FlavorImplementationRegistry::getClassID<Node::Binding>();
    auto treeData = FlavorDataRegistry::getClassID<TreeData>();
    auto blockData = FlavorDataRegistry::getClassID<BlockData>();
    auto internalData = FlavorDataRegistry::getClassID<InternalBlockData>();

    // Leaf block sizes by position: sockets, then char ... bool.
    const uint32_t leafSizes[16] = {23596, 24104, 24104, 24104, 24616, 24616, 25636, 25636,
                                    25636, 25636, 27676, 27676, 25636, 27676, 29716, 24104};
    for (uint32_t p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        // Position p starts at entry 4 * p; int, at position 7, therefore has the entries 28 to
        // 31, as checked further down.
        const SpiceData& tree = map[4 * p];
        EXPECT_EQ(FlavorClassRegistry::getClassID<Tree>(), tree.getFlavorClass(treeBinding));
        EXPECT_EQ(0, tree.getDataOffset(treeData));
        // A tree entry carries no block data, and asking for data that an entry lacks gives
        // kNoOffset and not 0, which is a valid offset.
        EXPECT_EQ(SpiceData::kNoOffset, tree.getDataOffset(blockData));
        EXPECT_EQ(92u, tree.dataSize);
        EXPECT_TRUE(tree.inflator.isNone());

        const SpiceData& leaf = map[4 * p + 1];
        EXPECT_EQ(FlavorClassRegistry::getClassID<Block>(), leaf.getFlavorClass(blockBinding));
        EXPECT_EQ(0, leaf.getDataOffset(blockData));
        EXPECT_EQ(SpiceData::kNoOffset, leaf.getDataOffset(internalData));
        EXPECT_EQ(leafSizes[p], leaf.dataSize);
        // Inflators: the socket pair is 31 and 32, value type k has 1 + 2k.
        EXPECT_EQ(p == 0 ? 31u : 2 * p - 1, leaf.inflator.getValue());

        const SpiceData& internal = map[4 * p + 2];
        EXPECT_EQ(FlavorClassRegistry::getClassID<Block>(), internal.getFlavorClass(blockBinding));
        EXPECT_EQ(0, internal.getDataOffset(blockData));
        // An internal block is a leaf block with its own data appended: that data begins where the
        // leaf block would end and adds 2052 bytes. For the socket this makes 23596 + 2052 =
        // 25648.
        EXPECT_EQ(int32_t(leafSizes[p]), internal.getDataOffset(internalData));
        EXPECT_EQ(leafSizes[p] + 2052, internal.dataSize);
        // Value type k is at position p = k + 1, so 1 + 2k becomes 2p - 1 for the leaf and 2p for
        // the internal block. Bool, at position 15, has 29 and 30.
        EXPECT_EQ(p == 0 ? 32u : 2 * p, internal.inflator.getValue());
        // The inflators accept exactly these sizes.
        const auto* leafInflator = InflatorRegistry::getInflator(leaf.inflator);
        const auto* internalInflator = InflatorRegistry::getInflator(internal.inflator);
        ASSERT_NE(nullptr, leafInflator);
        ASSERT_NE(nullptr, internalInflator);
        // One byte too many and one too few must both be refused; exact sizes that are accepted
        // follow after the loop.
        EXPECT_FALSE(leafInflator->fits(2568, leaf.dataSize + 1));
        EXPECT_FALSE(internalInflator->fits(16396, internal.dataSize - 1));

        const SpiceData& node = map[4 * p + 3];
        EXPECT_EQ(FlavorClassRegistry::getClassID<Node>(), node.getFlavorClass(nodeBinding));
        // A node has a class but no data, hence no offsets, size 0 and no inflator.
        EXPECT_TRUE(node.dataOffsets.empty());
        EXPECT_EQ(0u, node.dataSize);
        EXPECT_TRUE(node.inflator.isNone());
    }

    // Entry 58 is 4 * 14 + 2, the internal block of the largest kind: 29716 + 2052 = 31768.
    EXPECT_EQ(31768u, map[58].dataSize);
    EXPECT_EQ(29716, map[58].getDataOffset(internalData));
    EXPECT_EQ(InflatorRegistry::getClassID<SocketInflators::Leaf>(), map[1].inflator);
    // Entry 61 is 4 * 15 + 1, the leaf block of the last position.
    EXPECT_EQ(InflatorRegistry::getClassID<AttributeInflators<bool>::Leaf>(), map[61].inflator);
    EXPECT_EQ(24104u, map[61].dataSize);
    EXPECT_TRUE(InflatorRegistry::getInflator(map[1].inflator)->fits(8200, 23596));
    EXPECT_TRUE(InflatorRegistry::getInflator(map[2].inflator)->fits(16396, 25648));
    EXPECT_TRUE(InflatorRegistry::getInflator(map[30].inflator)->fits(17420, 27688));

    TreeConstructor& ints = constructors.getAttributeTreeConstructor<int>();
    EXPECT_EQ(28u, ints.treeSpiceIndex.getValue());
    EXPECT_EQ(29u, ints.leafBlockSpiceIndex.getValue());
    EXPECT_EQ(30u, ints.internalBlockSpiceIndex.getValue());
    EXPECT_EQ(31u, ints.nodeSpiceIndex.getValue());
    TreeConstructor& longs = constructors.getAttributeTreeConstructor<StoredLong>();
    EXPECT_NE(&ints, &longs);
    EXPECT_EQ(36u, longs.treeSpiceIndex.getValue());
    // Int and StoredLong have entries of equal size but still need inflators of their own, 13 and
    // 17 for the leaves, so a size does not identify a kind.
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(map[28 + j].dataSize, map[36 + j].dataSize);
    EXPECT_NE(map[29].inflator, map[37].inflator);
}

// With two entries already in the map the indices move up by two: the socket tree from 0 to 2, the
// node of bool from 63 to 65.
TEST(TreeConstructors, BuildingAppendsAfterExistingKinds) {
    AnalogDatabaseConstructor constructors;
    SpiceMap map;
    map.append();
    map.append();
    constructors.build(map);
    ASSERT_EQ(66u, map.size());
    EXPECT_EQ(2u, constructors.getSocketTreeConstructor().treeSpiceIndex.getValue());
    EXPECT_EQ(65u, constructors.getAttributeTreeConstructor<bool>().nodeSpiceIndex.getValue());
    EXPECT_EQ(92u, map[2].dataSize);
    // The entry that was there before must still be as empty as it was appended.
    EXPECT_TRUE(map[0] == SpiceData());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
