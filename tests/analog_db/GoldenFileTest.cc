// A small analysis database whose bytes this test lays out itself from the
// format's tables (file-database header, analysis header, serialized registry
// listed in another order than this process registers, tree header chunk,
// tree data and one compressed int leaf block), read back through the
// header, the registry, the views and the inflators. A fault shared by the
// writing and the reading code cannot hide here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "analog_db/BlockTestSupport.h"
#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "flavor/FlavorRegistry.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/CompressedStream.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorDataRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::makeFlavor;
using _jyx_telva_flavor::SpiceData;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbByteBlockPointer;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

// The file as a growing byte string with little-endian stores.
struct GoldenImage {
    std::string bytes;

    // Appends n zero bytes and returns their offset. The size is rounded up to a multiple of 8, so
    // the next record starts aligned: at size 608, 13 more bytes give (608 + 13 + 7) / 8 * 8 =
    // 624. Addresses are offsets and not pointers, because the string may move as it grows.
    uint64_t allocate(size_t n) {
        uint64_t address = bytes.size();
        bytes.resize((bytes.size() + n + 7) / 8 * 8, '\0');
        return address;
    }
    // Stores sizeof(V) bytes, so the type named at the call sets the width of the field. The bytes
    // must be allocated already; the address need not be aligned, since memcpy does the store.
    template <class V>
    void put(uint64_t address, V v) {
        std::memcpy(&bytes[address], &v, sizeof v);
    }
    // Copies the terminating NUL too, unlike raw, which stores just the bytes given and may hold
    // zeros among them.
    void text(uint64_t address, const char* s) {
        std::memcpy(&bytes[address], s, std::strlen(s) + 1);
    }
    void raw(uint64_t address, const std::string& s) {
        std::memcpy(&bytes[address], s.data(), s.size());
    }
};

// A string value of up to 6 characters held in the address word itself:
// the characters, NUL padding, and 0xFF in byte 7.
uint64_t immediateString(const char* s) {
    // For "ns" the bytes are 6E 73 00 00 00 00 00 FF. On a little-endian host the 0xFF is the top
    // byte, so the word is negative as an int64_t and far beyond any offset in this small file.
    unsigned char b[8] = {0};
    std::memcpy(b, s, std::strlen(s));
    b[7] = 0xFF;
    uint64_t v;
    std::memcpy(&v, b, 8);
    return v;
}

// The registry encodings: 7-bit groups, most significant first, bit 7 on
// every byte but the last; strings as length and bytes, null as 0x80.
void varint(std::string& out, uint32_t v) {
    // Five groups of 7 bits hold 35 bits, enough for any 32-bit value.
    char groups[5];
    int n = 0;
    // Collects the groups from the low end, and the loop below writes them in reverse. 25636
    // splits into 0x24, 0x48, 0x01 and is written as 81 C8 24. The do-while form makes 0 come out
    // as one byte 00 rather than nothing.
    do {
        groups[n++] = char(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out += char(0x80 | groups[--n]);
    out += groups[0];
}
// Zigzag coding moves the sign to bit 0, so small negative numbers stay short: 0, -1, 1 become 0,
// 1, 2, and 25636 becomes 51272.
void signedVarint(std::string& out, int32_t v) {
    varint(out, (uint32_t(v) << 1) ^ uint32_t(v >> 31));
}
void name(std::string& out, const std::string& s) {
    varint(out, uint32_t(s.size()));
    out += s;
}

// Stands where a kind has no class or no inflator. As a varint it takes all five bytes: 8F FF FF
// FF 7F.
const uint32_t kNone = 0xFFFFFFFFu;
// Stands in the offset list where a kind does not contain that record.
const int32_t kNoOffset = 2147483647;

// Writes one kind. Entry i of `classes` belongs to binding i of the block and holds an index into
// its class list; entry i of `offsets` belongs to record kind i and holds that record's place in
// the data. `inflator` is an index into the inflator list. Either list may stop before the last
// name, as the tree kind does with two entries for three bindings.
void kind(std::string& out, std::initializer_list<uint32_t> classes,
          std::initializer_list<int32_t> offsets, uint32_t inflator, uint32_t size) {
    varint(out, uint32_t(classes.size()));
    for (uint32_t c : classes) varint(out, c);
    varint(out, uint32_t(offsets.size()));
    for (int32_t o : offsets) signedVarint(out, o);
    varint(out, inflator);
    varint(out, size);
}

// Builds the registry's content without its length prefix. The names use the Itanium C++ mangling,
// where a number gives the length of the identifier after it (4Tree, 8TreeData) and S2_ or S6_
// refers back to an earlier part of the same name. Such references depend on everything before
// them, so a name cannot be altered piecemeal. The order of the lists matters too: the kinds at
// the end refer to names by position.
std::string registryBlock() {
    const std::string ns = "N13_jyx_telva_v29analog_db";
    const std::string flavor = "N17_jyx_telva_flavor6FlavorI" + ns;
    std::string r;
    // Bindings, classes, record kinds and inflators, each listed in another
    // order than this process registers them.
    varint(r, 3);
    name(r, flavor + "5BlockENS2_23BlockImplementationDataEEE");
    name(r, flavor + "4TreeENS_7file_db29DiskPointerImplementationDataINS2_8TreeDataEEEEE");
    name(r, flavor + "4NodeENS2_22NodeImplementationDataINS2_5BlockEEEEE");
    varint(r, 3);
    name(r, ns + "4NodeE");
    name(r, ns + "4TreeE");
    name(r, ns + "5BlockE");
    varint(r, 3);
    name(r, ns + "17InternalBlockDataE");
    name(r, ns + "8TreeDataE");
    name(r, ns + "9BlockDataE");
    varint(r, 2);
    name(r, ns + "28GenericInternalBlockInflatorINS0_20GenericBlockInflatorINS0_"
                 "14AttributeTrackINS0_19AttributeTreeParamsIiEEE28AttributeInternalPrimaryData"
                 "ENS0_24GenericInternalBlockDataINS6_18AttributeBlockDataEEENS6_"
                 "25AttributeInternalDataItemEEEEE");
    name(r,
         ns + "20GenericBlockInflatorINS0_14AttributeTrackINS0_19AttributeTreeParamsIiEEE"
              "20AttributePrimaryDataENS5_18AttributeBlockDataENS5_25AttributeInternalDataItemEEE");
    // The four kinds of an int attribute track.
    varint(r, 4);
    // Binding 1 is the tree binding and class 1 is Tree, while the block binding at 0 has none.
    // Offset entry 1 places TreeData at 0.
    kind(r, {kNone, 1}, {kNoOffset, 0}, kNone, 92);     // tree
    // Binding 0 gives class 2, Block, and inflator 1 is the GenericBlockInflator named second.
    // BlockData is the third record kind, hence the two absent offsets before its 0.
    kind(r, {2}, {kNoOffset, kNoOffset, 0}, 1, 25636);  // leaf block
    // An internal block starts with the same BlockData at 0 and adds InternalBlockData behind it,
    // at the size of a leaf block: 25636 + 2052 = 27688.
    kind(r, {2}, {25636, kNoOffset, 0}, 0, 27688);      // internal block
    // A node holds no stored data, so its offset list is empty and its size 0; binding 2 leads to
    // class 0, Node.
    kind(r, {kNone, kNone, 0}, {}, kNone, 0);           // node
    return r;
}

// The finished file with the addresses that the test compares against what the readers find.
struct Golden {
    std::string file;
    uint64_t registry, chunk, treeData, block;
};

// Lays out the records one after another. A field that points to a later record is filled in once
// that record has its address.
Golden buildGolden() {
    Golden g;
    GoldenImage image;
    // Takes up offsets 0 to 7, so the header lands at 8, where the test opens it.
    image.allocate(8);
    uint64_t header = image.allocate(600);
    // The file database's header.
    image.text(header + 0, "jyx/telva/utl/filedb");
    image.text(header + 32, "2.3.0");
    image.put<uint64_t>(header + 64, 0xA97650E9771FE1F0ull);
    image.put<uint64_t>(header + 72, 600);
    // The analysis database's own fields.
    image.text(header + 448, "jyx/telva/v2/analog_db");
    image.text(header + 480, "3.5.0");
    // The run time, equal to the end of the three leaf items: 10 + 20 + 30.
    image.put<uint64_t>(header + 520, 60);
    // The time unit is short enough to sit in the address field, so the file needs no separate
    // string record for it.
    image.put<uint64_t>(header + 528, immediateString("ns"));
    image.put<uint64_t>(header + 536, 1000);
    image.put<uint64_t>(header + 544, 2500);
    image.put<uint32_t>(header + 568, 0x22032012);
    image.put<uint32_t>(header + 572, 0x1854);

    std::string registry = registryBlock();
    // A 4-byte length goes before the registry bytes; the compressed block below is stored in the
    // same way.
    g.registry = image.allocate(4 + registry.size());
    image.put<uint32_t>(g.registry, uint32_t(registry.size()));
    image.raw(g.registry + 4, registry);
    image.put<uint64_t>(header + 512, g.registry);

    // One chunk of two records: a node and an int attribute tree.
    g.chunk = image.allocate(2064);
    image.put<uint64_t>(g.chunk, 0);
    image.put<uint32_t>(g.chunk + 8, 64);
    image.put<uint32_t>(g.chunk + 12, 2);
    uint64_t node = g.chunk + 16, attribute = g.chunk + 48;
    image.put<uint64_t>(node + 0, immediateString("T"));
    image.put<int32_t>(node + 8, 1);
    image.put<int32_t>(node + 20, 5);
    // At six characters this is the longest text that fits the address word.
    image.put<uint64_t>(attribute + 0, immediateString("T attr"));
    image.put<int32_t>(attribute + 8, 3);
    image.put<int32_t>(attribute + 20, 5);
    image.bytes[attribute + 24] = 1;
    // With one chunk in the list, both header fields hold the same address.
    image.put<uint64_t>(header + 576, g.chunk);
    image.put<uint64_t>(header + 584, g.chunk);
    image.put<uint32_t>(header + 592, 2);

    // The stored leaf block: values 5, 9, 9 for 10, 20, 30 ticks.
    Bytes stored = storedBlock(2568, 3, 3, {10, 20, 30});
    // Each value code has its magnitude in the high byte: 5 becomes 0x0500 and 9 becomes 0x0900.
    for (unsigned j = 0; j < 3; ++j)
        analog_db_test::put<uint16_t>(stored, 2054 + 2 * j, (j ? 9 : 5) << 8);
    ByteBlock z =
        _jyx_telva_pure_zlib::Compress::compressData(stored.data(), unsigned(stored.size()));
    g.block = image.allocate(4 + z.getLength());
    image.put<uint32_t>(g.block, z.getLength());
    image.raw(g.block + 4, std::string(reinterpret_cast<const char*>(z.getData()), z.getLength()));

    g.treeData = image.allocate(92);
    image.put<uint32_t>(g.treeData + 0, 0);
    image.put<uint64_t>(g.treeData + 4, g.block);
    image.put<uint64_t>(g.treeData + 12, 0);
    image.put<uint64_t>(g.treeData + 20, 60);
    // The root is the leaf block itself, so the root kind is 1, the leaf's position in the
    // registry, and the height byte below is 0.
    image.put<int32_t>(g.treeData + 28, 1);
    image.bytes[g.treeData + 32] = 0;
    image.put<uint64_t>(g.treeData + 36, 3);
    image.put<uint32_t>(g.treeData + 44, 68);
    image.put<uint32_t>(g.treeData + 48, 12);
    image.put<uint32_t>(g.treeData + 52, 72);
    image.put<uint32_t>(g.treeData + 56, 2568);
    image.put<uint32_t>(g.treeData + 60, 17420);
    // Leaf, internal and node kinds, as positions in the file's own registry list.
    image.put<uint32_t>(g.treeData + 64, 1);
    image.put<uint32_t>(g.treeData + 68, 2);
    image.put<uint32_t>(g.treeData + 72, 3);
    // The tree record has its address only now. `attribute` is an offset, so it still holds after
    // the image has grown.
    image.put<uint64_t>(attribute + 12, g.treeData);
    g.file = image.bytes;
    return g;
}

// Blocks straight from the file, inflated by the kind's inflator.
struct FileBlocks : BlockSource {
    FileBlocks(FileDbFileMapping* m, const FlavorRegistry* r) : mapping(m), registry(r) {}
    ByteBlock getInflatedBlock(uint64_t address, SpiceIndex s) override {
        FileDbByteBlockPointer record(mapping, address);
        // An address without a usable record gives an empty block.
        if (!record) return ByteBlock();
        return BlockInflator::inflateStoredBlock(*registry, s, record.getBytes(),
                                                 record.getLength());
    }
    FileDbFileMapping* mapping;
    const FlavorRegistry* registry;
};

TEST(GoldenFile, ReadThroughHeaderRegistryViewsAndInflators) {
    Golden g = buildGolden();
    testsupport::TempDir dir;
    std::string path = dir.path("JYX_TELVA_SIM_history.data.analysis.analog");
    testsupport::writeFile(path, g.file);

    FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(ro.isValid()) << ro.getLoadError().c_str();
    // 8 is the header's address, right after the reserved first bytes.
    FileDbPointer<AnalogDatabaseHeader> header = ro.getData<AnalogDatabaseHeader>(8);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isValid());
    EXPECT_EQ(60u, header->getRunTime());
    EXPECT_EQ(1000u, header->getTimeResolution());
    EXPECT_EQ(2500u, header->getFastestClock());
    EXPECT_STREQ("ns", ro.getString(int64_t(header->getTimeUnitAddress())).c_str());
    EXPECT_EQ(g.registry, header->getRegistryAddress());

    // The test owns the registry, and the views made below use it, so it stays alive to the end of
    // the test.
    std::unique_ptr<FlavorRegistry> registry(header->readRegistry(&ro));
    const auto& map = registry->getSpiceMap();
    ASSERT_EQ(4u, map.size());
    // These are the ids of this process, not the numbers in the file. Because the file lists its
    // names in another order, the checks pass only if the reader translates by name.
    auto treeBinding = FlavorImplementationRegistry::getClassID<Tree::Binding>();
    auto blockBinding = FlavorImplementationRegistry::getClassID<Block::Binding>();
    auto nodeBinding = FlavorImplementationRegistry::getClassID<Node::Binding>();
    EXPECT_EQ(FlavorClassRegistry::getClassID<Tree>(), map[0].getFlavorClass(treeBinding));
    EXPECT_TRUE(map[0].getFlavorClass(blockBinding).isNone());
    EXPECT_EQ(0, map[0].getDataOffset(FlavorDataRegistry::getClassID<TreeData>()));
    EXPECT_EQ(92u, map[0].dataSize);
    EXPECT_EQ(FlavorClassRegistry::getClassID<Block>(), map[1].getFlavorClass(blockBinding));
    EXPECT_EQ(0, map[1].getDataOffset(FlavorDataRegistry::getClassID<BlockData>()));
    EXPECT_EQ(InflatorRegistry::getClassID<AttributeInflators<int>::Leaf>(), map[1].inflator);
    EXPECT_EQ(25636, map[2].getDataOffset(FlavorDataRegistry::getClassID<InternalBlockData>()));
    EXPECT_EQ(InflatorRegistry::getClassID<AttributeInflators<int>::Internal>(), map[2].inflator);
    EXPECT_EQ(27688u, map[2].dataSize);
    EXPECT_EQ(FlavorClassRegistry::getClassID<Node>(), map[3].getFlavorClass(nodeBinding));
    EXPECT_EQ(0u, map[3].dataSize);

    // Keeps pointers to the records themselves; they are used after the walk, while the mapping is
    // still open.
    std::vector<TreeHeader*> all;
    header->forEachTreeHeader(&ro, [&](TreeHeader& r) { all.push_back(&r); });
    ASSERT_EQ(2u, all.size());
    TreeDescription node = all[0]->getDescription(&ro);
    EXPECT_STREQ("T", node.descriptor.c_str());
    EXPECT_EQ(1, node.type);
    EXPECT_EQ(5, node.getNodeKind());
    TreeDescription attribute = all[1]->getDescription(&ro);
    EXPECT_STREQ("T attr", attribute.descriptor.c_str());
    EXPECT_EQ(3, attribute.type);
    EXPECT_EQ(5, attribute.getAttributeTypeKind());
    EXPECT_TRUE(all[1]->isTraced());
    EXPECT_EQ(g.treeData, all[1]->getTreeDataOffset());

    // The tree through its view, then its root block and the root node.
    FlavorRef<Tree> tree = makeFlavor<Tree>(
        registry.get(), SpiceIndex(0),
        _jyx_telva_flavor::file_db::DiskPointerImplementationData<TreeData>(&ro, g.treeData));
    ASSERT_TRUE(tree);
    const TreeData* data = tree->getTreeData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(g.block, data->getRootAddress());
    EXPECT_EQ(60u, data->getEndTime());
    EXPECT_EQ(1, data->getRootKind());
    EXPECT_EQ(3u, data->getItemCount());
    EXPECT_EQ(3u, data->getNodeKind());

    FileBlocks blocks(&ro, registry.get());
    // The file's root kind selects both the view class and the inflator, so the 2568 stored bytes
    // come back as a 25636-byte block.
    FlavorRef<Block> root =
        makeFlavor<Block>(registry.get(), SpiceIndex(uint32_t(data->getRootKind())),
                          BlockImplementationData(&blocks, data->getRootAddress()));
    ASSERT_TRUE(root);
    ASSERT_NE(nullptr, root->getBytes());
    ASSERT_EQ(25636u, root->getLength());
    EXPECT_EQ(nullptr, root->getPart());  // a leaf block has no child references
    EXPECT_EQ(3, root->getItemCount());
    Bytes inflated(root->getBytes(), root->getBytes() + root->getLength());
    EXPECT_EQ(3u, at<uint32_t>(inflated, 2040));
    // Position 64 is the root for three items. Items one and two lie to its left: 10 + 20 = 30
    // ticks.
    EXPECT_EQ(30u, leftLength(inflated, 64));
    AttributeNode n64 = attributeNode<int32_t>(inflated, attributeOffsets(4), 64);
    // The left side has maximum 9 and so has the right. The node keeps the loser, also 9, and the
    // tie goes to the right. For the minimum the left's 5 wins, which leaves the right's 9 as
    // loser.
    EXPECT_EQ(9, n64.maxLoser);
    EXPECT_FALSE(n64.maxFromLeft);
    EXPECT_EQ(9, n64.minLoser);
    EXPECT_TRUE(n64.minFromLeft);
    // The sums cover the left side, items 5 and 9 lasting 10 and 20 ticks: 5 + 9 = 14, 5*10 + 9*20
    // = 230, and 25*10 + 81*20 = 1870.
    EXPECT_EQ(14, n64.valueSum);
    EXPECT_EQ(230, n64.integral);
    EXPECT_EQ(1870, n64.square);
    EXPECT_EQ(2, n64.count);
    FlavorRef<Node> rootNode = makeFlavor<Node>(
        registry.get(), SpiceIndex(data->getNodeKind()),
        NodeImplementationData<Block>(root, Details::ROOT_NODE_POSITIONS[root->getItemCount()]));
    ASSERT_TRUE(rootNode);
    EXPECT_EQ(64, rootNode->getPosition());
    EXPECT_EQ(root.get(), rootNode->getBlock());

    // The in-memory copy of a read-only open holds the same records.
    FileDbPointer<AnalogDatabaseHeader> copy = header->deepCopy(&ro);
    ASSERT_TRUE(copy);
    std::vector<TreeHeader*> copied;
    copy->forEachTreeHeader(&ro, [&](TreeHeader& r) { copied.push_back(&r); });
    ASSERT_EQ(2u, copied.size());
    FileDbPointer<TreeData> copiedTree = copied[1]->getTreeData(&ro);
    ASSERT_TRUE(copiedTree);
    // The copied track must point to its own tree record, not to the one in the file.
    EXPECT_NE(g.treeData, copied[1]->getTreeDataOffset());
    // Compares just the bytes before kLeafStateOffset; the remaining ones are not checked.
    EXPECT_EQ(0, std::memcmp(copiedTree->bytes, data->bytes, TreeData::kLeafStateOffset));
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
