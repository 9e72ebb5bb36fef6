// Views over blocks stored in a real database: the per-thread block caches
// behind them, and navigation between nodes and into child blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/FileTable.h"
#include "storage/zlib/CompressedStream.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_flavor::makeFlavor;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;

typedef AttributeTrack<AttributeTreeParams<int>> IntTrack;
// The kinds of int attribute tracks in a new database (constructor 7).
const SpiceIndex kIntTree(28);
const SpiceIndex kIntLeaf(29);
const SpiceIndex kIntInternal(30);
const uint32_t kIntNode = 31;

Bytes leafBlock(const std::vector<uint64_t>& lengths) {
    return storedBlock(IntTrack::AttributePrimaryData::kSize, kIntNode, uint16_t(lengths.size()),
                       lengths);
}
Bytes internalBlock(const std::vector<uint64_t>& children, SpiceIndex childKind) {
    Bytes b = storedBlock(IntTrack::AttributeInternalPrimaryData::kSize, kIntNode,
                          uint16_t(children.size()), std::vector<uint64_t>(children.size(), 100));
    for (size_t j = 0; j < children.size(); ++j) put<uint64_t>(b, 2056 + 8 * j, children[j]);
    put<uint32_t>(b, 4104, childKind.getValue());
    return b;
}

class SummaryViewsTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        file = dir.path("blocks.analog");
        AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
        ASSERT_NE(nullptr, out);
        leaf3 = write(out, leafBlock({10, 20, 30}));
        leaf1 = write(out, leafBlock({7}));
        pair = write(out, internalBlock({leaf3, leaf1}, kIntLeaf));
        single = write(out, internalBlock({pair}, kIntInternal));
        top = write(out, internalBlock({single, single, 0}, kIntInternal));
        // A one-item internal block that names itself as its child.
        Bytes loop = internalBlock({0}, kIntInternal);
        uint64_t next = (out->getDatabaseSize() + 7) / 8 * 8;
        put<uint64_t>(loop, 2056, next);
        selfLoop = write(out, loop);
        EXPECT_EQ(next, selfLoop);
        for (int i = 0; i < 60; ++i) others.push_back(write(out, leafBlock({uint64_t(i + 1)})));
        // A tree data record naming the int tree kind and the top block.
        treeData = out->expandPermanentAllocation(TreeData::kSize);
        auto tree = out->getData<TreeData>(treeData);
        ASSERT_TRUE(tree);
        tree->set<uint32_t>(TreeData::kTreeKindOffset, kIntTree.getValue());
        tree->set<uint64_t>(TreeData::kRootAddressOffset, top);
        tree.reset();
        out->flush();
        FileTable::freeAnalogDatabase(out);
        db = FileTable::createAnalogInDatabase(file.c_str());
        ASSERT_NE(nullptr, db);
    }
    void TearDown() override {
        FileTable::freeAnalogDatabase(db);
        tcl_test::TclTest::TearDown();
    }

    static uint64_t write(AnalogDatabase* out, const Bytes& b) {
        uint64_t address = out->writeCompressedByteBlock(ByteBlock(b.data(), unsigned(b.size())));
        EXPECT_NE(0u, address);
        return address;
    }
    FlavorRef<Block> block(uint64_t address, SpiceIndex kind) {
        return makeFlavor<Block>(db->getRegistry(), kind, BlockImplementationData(db, address));
    }
    FlavorRef<Node> node(const FlavorRef<Block>& b, uint16_t position) {
        return Node::makeBlockNodeRef(b, position);
    }
    // "position@address" of a node, or "null".
    std::string where(const FlavorRef<Node>& n) {
        if (!n) return "null";
        return std::to_string(n->getPosition()) + "@" +
               std::to_string(n->getBlock()->implementationData.address);
    }
    std::string at(uint16_t position, uint64_t address) {
        return std::to_string(position) + "@" + std::to_string(address);
    }

    testsupport::TempDir dir;
    std::string file;
    AnalogDatabase* db = nullptr;
    uint64_t leaf3 = 0, leaf1 = 0, pair = 0, single = 0, top = 0, selfLoop = 0, treeData = 0;
    std::vector<uint64_t> others;
};

TEST_F(SummaryViewsTest, NodesWithinALeafBlock) {
    FlavorRef<Block> b = block(leaf3, kIntLeaf);
    ASSERT_TRUE(b);
    ASSERT_NE(nullptr, b->getBytes());
    EXPECT_EQ(3, b->getItemCount());
    EXPECT_EQ(nullptr, b->getInternalBlockData());
    // Three items: root 64 over the slots 256 to 259, slot 259 unused.
    FlavorRef<Node> root = node(b, Details::ROOT_NODE_POSITIONS[3]);
    ASSERT_TRUE(root);
    EXPECT_EQ(64, root->getPosition());
    EXPECT_EQ(b.get(), root->getBlock());
    EXPECT_EQ(at(129, leaf3), where(root->getRightChild()));
    EXPECT_EQ(at(128, leaf3), where(root->makeNodeRef(128)));
    FlavorRef<Node> right = root->getRightChild();
    EXPECT_EQ(at(258, leaf3), where(right->makeNodeRef(258)));
    EXPECT_EQ("null", where(right->getRightChild()));  // slot 3 holds no item
    EXPECT_EQ("null", where(right->makeNodeRef(259)));
    EXPECT_EQ(at(257, leaf3), where(root->makeNodeRef(128)->getRightChild()));
    EXPECT_EQ("null", where(root->makeNodeRef(0)));
    EXPECT_EQ("null", where(root->makeNodeRef(512)));
    // Items have no children.
    EXPECT_EQ("null", where(root->makeNodeRef(256)->getRightChild()));
    EXPECT_EQ("null", where(node(b, 0)));
    EXPECT_EQ("null", where(node(FlavorRef<Block>(), 1)));
}

TEST_F(SummaryViewsTest, DescendingIntoChildBlocks) {
    FlavorRef<Block> p = block(pair, kIntInternal);
    ASSERT_TRUE(p);
    ASSERT_NE(nullptr, p->getInternalBlockData());
    FlavorRef<Node> root = node(p, Details::ROOT_NODE_POSITIONS[2]);
    ASSERT_TRUE(root);
    EXPECT_EQ(128, root->getPosition());
    // Slot 0 stands for the root of the three-item leaf block, slot 1 for
    // the one-item leaf block, whose root is its item.
    EXPECT_EQ(at(64, leaf3), where(root->makeNodeRef(256)));
    EXPECT_EQ(at(256, leaf1), where(root->getRightChild()));

    // One-item internal blocks are passed through to the first block whose
    // root is an internal node or an item.
    FlavorRef<Block> t = block(top, kIntInternal);
    FlavorRef<Node> topRoot = node(t, Details::ROOT_NODE_POSITIONS[3]);
    ASSERT_TRUE(topRoot);
    EXPECT_EQ(at(128, pair), where(topRoot->makeNodeRef(256)));
    EXPECT_EQ(at(128, pair), where(topRoot->makeNodeRef(257)));
    // A child address of 0 gives nothing.
    EXPECT_EQ("null", where(topRoot->makeNodeRef(258)));
    // A chain that loops back to its own block ends.
    FlavorRef<Block> loop = block(selfLoop, kIntInternal);
    EXPECT_EQ("null", where(node(loop, 256)->makeNodeRef(256)));
    // A child kind that names no block class gives nothing either.
    FlavorRef<Block> wrongKind = block(pair, SpiceIndex(31));
    EXPECT_FALSE(wrongKind);
}

TEST_F(SummaryViewsTest, TreeViewsFindTheirRecord) {
    FlavorRef<Tree> tree = db->makeTreeView<Tree>(treeData);
    ASSERT_TRUE(tree);
    ASSERT_NE(nullptr, tree->getTreeData());
    EXPECT_EQ(top, tree->getTreeData()->getRootAddress());
    EXPECT_EQ(nullptr, tree->getPart());
    EXPECT_FALSE(db->makeTreeView<Tree>(0));
    EXPECT_FALSE(db->makeTreeView<Tree>(uint64_t(1) << 40));
}

TEST_F(SummaryViewsTest, BlocksComeThroughTheThreadsCache) {
    AnalogDatabase::BlockCacheLease cache = db->getCompressedTreeBlockCache();
    uint64_t hits = cache.get()->getHits();
    uint64_t misses = cache.get()->getMisses();
    // Address 0 is no block and does not touch the cache.
    EXPECT_TRUE(db->getInflatedBlock(0, kIntLeaf).isNull());
    EXPECT_FALSE(block(0, kIntLeaf)->getBytes());
    EXPECT_EQ(hits, cache.get()->getHits());
    EXPECT_EQ(misses, cache.get()->getMisses());

    FlavorRef<Block> first = block(leaf3, kIntLeaf);
    EXPECT_EQ(misses + 1, cache.get()->getMisses());
    const unsigned char* bytes = first->getBytes();
    ASSERT_NE(nullptr, bytes);
    // Dereferencing again asks nobody; a second view is a hit sharing the
    // same inflated block.
    EXPECT_EQ(bytes, first->implementationData.deref(kIntLeaf));
    EXPECT_EQ(misses + 1, cache.get()->getMisses());
    FlavorRef<Block> second = block(leaf3, kIntLeaf);
    EXPECT_EQ(hits + 1, cache.get()->getHits());
    EXPECT_EQ(bytes, second->getBytes());

    // Fifty other blocks evict it; the views keep it readable.
    for (int i = 0; i < 55; ++i) EXPECT_FALSE(db->getInflatedBlock(others[i], kIntLeaf).isNull());
    EXPECT_EQ(AnalogDatabase::kBlockCacheCapacity, cache.get()->getCount());
    EXPECT_FALSE(cache.get()->contains(AnalogDatabase::BlockKey{leaf3, kIntLeaf}));
    EXPECT_EQ(3, first->getItemCount());
    EXPECT_EQ(10u, BlockData::getLeftLength(bytes, 128));
    EXPECT_EQ(30u, BlockData::getLeftLength(bytes, 64));
    FlavorRef<Block> again = block(leaf3, kIntLeaf);
    EXPECT_NE(bytes, again->getBytes());
    EXPECT_EQ(3, again->getItemCount());

    // A block read for another kind is another entry; garbage reads as none.
    EXPECT_TRUE(db->getInflatedBlock(leaf3, kIntInternal).isNull());
    EXPECT_TRUE(db->getInflatedBlock(leaf3 + 8, kIntLeaf).isNull());
    EXPECT_TRUE(db->getInflatedBlock(uint64_t(1) << 40, kIntLeaf).isNull());
    EXPECT_TRUE(db->getInflatedBlock(leaf3, SpiceIndex(5000)).isNull());
}

TEST_F(SummaryViewsTest, AThreadsCacheOutlivesItsEvictionWhileInUse) {
    // The main thread holds its cache while sixteen other threads take the
    // sixteen places of the outer cache.
    AnalogDatabase::BlockCacheLease mine = db->getCompressedTreeBlockCache();
    AnalogDatabase::BlockCache* cache = mine.get();
    ByteBlock before =
        cache->get(AnalogDatabase::BlockKey{leaf3, kIntLeaf}, *db->getCompressedTreeBlockCreator());
    std::vector<std::thread> threads;
    for (int t = 0; t < AnalogDatabase::kThreadCacheCapacity; ++t) {
        threads.emplace_back(
            [this, t] { EXPECT_FALSE(db->getInflatedBlock(others[t], kIntLeaf).isNull()); });
    }
    for (std::thread& t : threads) t.join();
    // Still usable: a hit on the block read before.
    ByteBlock after =
        cache->get(AnalogDatabase::BlockKey{leaf3, kIntLeaf}, *db->getCompressedTreeBlockCreator());
    EXPECT_EQ(before.getData(), after.getData());
    EXPECT_EQ(1u, cache->getHits());
    mine.release();
    // Now it is gone: the next request makes the thread a new cache.
    AnalogDatabase::BlockCacheLease fresh = db->getCompressedTreeBlockCache();
    EXPECT_EQ(0, fresh.get()->getCount());
}

TEST_F(SummaryViewsTest, ThreadsNavigateAtOnce) {
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 20; ++t) {
        threads.emplace_back([this, &found, t] {
            for (int i = 0; i < 200; ++i) {
                FlavorRef<Block> b = block(top, kIntInternal);
                FlavorRef<Node> down = Node::makeBlockNodeRef(b, 64)->makeNodeRef(256);
                if (down && down->makeNodeRef(256) && down->getRightChild()) ++found;
                EXPECT_FALSE(db->getInflatedBlock(others[(t * 7 + i) % 60], kIntLeaf).isNull());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(20 * 200, found.load());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
