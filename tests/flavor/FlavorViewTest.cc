/*
 * Tests how reference-counted views are taken from pools, bound to data and handed back. A
 * registry maps a kind number plus a binding class to a view class, makeFlavor asks it which view
 * to produce, and the end of the last FlavorRef clears the object and pools it on the thread that
 * dropped it. Tree views are bound to records of a mapped database file and checked through page
 * pin counts; block views are bound to a source that counts its requests. Pools outlive a single
 * test, so identity checks run right after a release, and instances acquired by hand are given
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeConstructor.h"
#include "flavor/Flavor.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_flavor::FlavorBase;
using _jyx_telva_flavor::FlavorClassID;
using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::makeFlavor;
using _jyx_telva_flavor::SpiceMap;
using _jyx_telva_flavor::file_db::DiskPointerImplementationData;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbFileMapping;

// The kinds of a new database: socket tree 0, leaf block 1, internal block 2,
// node 3, and so on.
FlavorRegistry newFlavorRegistry() {
    // The map has to be filled before the registry is made from it. The tests then use the
    // resulting positions as literal SpiceIndex values, so a change in the order of the kinds
    // breaks them.
    AnalogDatabaseConstructor constructors;
    SpiceMap map;
    constructors.build(map);
    return FlavorRegistry(map);
}

// Hands out one prepared inflated block and counts the requests.
struct TestSource : BlockSource {
    // Ignores both arguments, so the tests can pass made-up addresses such as 4096 and receive
    // whatever block is set at that moment.
    ByteBlock getInflatedBlock(uint64_t, SpiceIndex) override {
        ++calls;
        return block;
    }
    int calls = 0;
    ByteBlock block;
};

// An id without a class yields null instead of an error, so callers of acquireInstance have to
// test the result.
TEST(FlavorPools, AcquireReleaseAndUnknownClasses) {
    EXPECT_EQ(nullptr, FlavorClassRegistry::acquireInstance(FlavorClassID()));
    EXPECT_EQ(nullptr, FlavorClassRegistry::acquireInstance(FlavorClassID(54)));

    FlavorClassID tree = FlavorClassRegistry::getClassID<Tree>();
    FlavorBase* first = FlavorClassRegistry::acquireInstance(tree);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(tree, first->classID);
    // New or recycled, a pooled object holds no reference.
    EXPECT_EQ(0, first->useCount);
    EXPECT_NE(nullptr, dynamic_cast<Tree*>(first));
    FlavorClassRegistry::releaseInstance(first, tree);
    // The acquire inside this check takes the object out of the pool again, which is why a second
    // release follows.
    EXPECT_EQ(first, FlavorClassRegistry::acquireInstance(tree));
    FlavorClassRegistry::releaseInstance(first, tree);
    FlavorClassRegistry::releaseInstance(nullptr, tree);  // ignored
    FlavorClassRegistry::checkInvariants();
}

TEST(FlavorPools, EveryThreadHasItsOwnPoolsAndReleasesJoinTheReleasingThread) {
    FlavorClassID node = FlavorClassRegistry::getClassID<Node>();
    FlavorBase* mine = FlavorClassRegistry::acquireInstance(node);
    ASSERT_NE(nullptr, mine);

    FlavorBase* reacquired = nullptr;
    bool madeNew = false;
    std::thread other([&] {
        // The first request of a thread makes its table and a new object.
        FlavorBase* fresh = FlavorClassRegistry::acquireInstance(node);
        madeNew = fresh != nullptr && fresh != mine;
        FlavorClassRegistry::releaseInstance(fresh, node);
        // A view released here joins this thread's pool...
        FlavorClassRegistry::releaseInstance(mine, node);
        // The fresh object was pooled before this one, so getting mine back shows that a pool
        // serves the latest release first.
        reacquired = FlavorClassRegistry::acquireInstance(node);
        // ...and the other pooled object is deleted with the thread's pools.
    });
    // The join orders the thread's writes to madeNew and reacquired before the reads below, so
    // they need no lock. The object in reacquired outlives the thread because it was checked out
    // when that thread's pools were deleted.
    other.join();
    EXPECT_TRUE(madeNew);
    EXPECT_EQ(mine, reacquired);
    // The object came back with the thread and goes into this thread's pool.
    FlavorClassRegistry::releaseInstance(reacquired, node);
    EXPECT_EQ(mine, FlavorClassRegistry::acquireInstance(node));
    FlavorClassRegistry::releaseInstance(mine, node);
    FlavorClassRegistry::checkInvariants();
}

class FlavorViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mapping.reset(new FileDbFileMapping(dir.path("views.db").c_str(), FileDbAccess::ReadWrite));
        // A fatal failure here leaves SetUp before initDatabase can touch an invalid mapping, and
        // gtest then skips the test body.
        ASSERT_TRUE(mapping->isValid());
        filedb_test::initDatabase(*mapping);
    }
    // A new tree data record; its address.
    uint64_t newTreeData() {
        uint64_t address = mapping->expandPermanentAllocation(TreeData::kSize);
        auto record = mapping->getData<TreeData>(address);
        std::memset(record->bytes, 0, TreeData::kSize);
        return address;
    }
    // The count belongs to the whole page, so records that share a page share it. Most checks
    // therefore compare with a baseline instead of a fixed number.
    int pins(uint64_t address) {
        return mapping->getPage(FileDbFileMapping::whatPage(address)).getPinCount();
    }

    // Members are destroyed in reverse order, so being declared first keeps the directory until
    // the mapping of views.db is gone.
    testsupport::TempDir dir;
    std::unique_ptr<FileDbFileMapping> mapping;
    // Views keep the address of this registry, so they must end before the fixture does. The tests
    // hold them in locals of the body, which are gone by then.
    FlavorRegistry registry = newFlavorRegistry();
};

TEST_F(FlavorViewTest, TheLastOfManyReferencesReturnsTheViewOnce) {
    uint64_t address = newTreeData();
    int before = pins(address);
    // Read again after the last reference has ended, which works because a release pools the
    // object and does not delete it.
    Tree* object = nullptr;
    {
        FlavorRef<Tree> ref =
            makeFlavor<Tree>(&registry, SpiceIndex(0),
                             DiskPointerImplementationData<TreeData>(mapping.get(), address));
        ASSERT_TRUE(ref);
        object = ref.getAs<Tree>();
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(&registry, ref->registry);
        EXPECT_EQ(0u, ref->spiceIndex.getValue());
        EXPECT_EQ(address, ref->implementationData.getAddress());
        EXPECT_NE(nullptr, ref->getTreeData());
        EXPECT_EQ(before + 1, pins(address));

        // The original and three copies make a useCount of 4. The pin belongs to the one shared
        // object, so the page is still at before + 1 once the copies are gone.
        std::vector<FlavorRef<Tree>> copies(3, ref);
        EXPECT_EQ(4, object->useCount);
        copies.clear();
        EXPECT_EQ(1, object->useCount);
        EXPECT_EQ(before + 1, pins(address));
    }
    // Cleared, unpinned and back in this thread's pool.
    EXPECT_EQ(before, pins(address));
    EXPECT_EQ(0, object->useCount);
    EXPECT_EQ(nullptr, object->getTreeData());
    FlavorClassID tree = FlavorClassRegistry::getClassID<Tree>();
    FlavorBase* pooled = FlavorClassRegistry::acquireInstance(tree);
    EXPECT_EQ(object, pooled);
    FlavorClassRegistry::releaseInstance(pooled, tree);
}

TEST_F(FlavorViewTest, RebindingMovesThePinOnlyBetweenPages) {
    uint64_t first = newTreeData();
    uint64_t samePage = newTreeData();
    // Each filler takes 614,400 bytes. The two small records must be allocated before them to
    // share page 0; the asserts below confirm the layout, since the pin arithmetic depends on it.
    mapping->expandPermanentAllocation(600 << 10);
    mapping->expandPermanentAllocation(600 << 10);  // does not fit page 0: page 1
    uint64_t otherPage = newTreeData();
    ASSERT_EQ(FileDbFileMapping::whatPage(first), FileDbFileMapping::whatPage(samePage));
    ASSERT_NE(FileDbFileMapping::whatPage(first), FileDbFileMapping::whatPage(otherPage));

    FlavorRef<Tree> ref = makeFlavor<Tree>(
        &registry, SpiceIndex(0), DiskPointerImplementationData<TreeData>(mapping.get(), first));
    ASSERT_TRUE(ref);
    // Taken after binding, so page0 already includes the view's pin while page1 does not. If that
    // is the only pin, the pair goes from 1 and 0 to 0 and 1 on the move to the other page, and
    // page 1 returns to 0 after the reset.
    int page0 = pins(first);
    int page1 = pins(otherPage);
    ref->setImplementationData(DiskPointerImplementationData<TreeData>(mapping.get(), samePage));
    EXPECT_EQ(page0, pins(first));
    EXPECT_EQ(samePage, ref->implementationData.getAddress());
    ref->setImplementationData(DiskPointerImplementationData<TreeData>(mapping.get(), otherPage));
    EXPECT_EQ(page0 - 1, pins(first));
    EXPECT_EQ(page1 + 1, pins(otherPage));
    ref.reset();
    EXPECT_EQ(page1, pins(otherPage));

    // Address 0 binds to nothing.
    FlavorRef<Tree> none = makeFlavor<Tree>(
        &registry, SpiceIndex(0), DiskPointerImplementationData<TreeData>(mapping.get(), 0));
    // The view exists even though it has no record, so a true reference alone does not promise
    // data; getTreeData has to be checked as well.
    ASSERT_TRUE(none);
    EXPECT_EQ(nullptr, none->getTreeData());
    EXPECT_EQ(nullptr, none->implementationData.getPage());
}

TEST_F(FlavorViewTest, AViewReleasedOnAnotherThreadJoinsThatThreadsPool) {
    uint64_t address = newTreeData();
    FlavorRef<Tree> ref = makeFlavor<Tree>(
        &registry, SpiceIndex(0), DiskPointerImplementationData<TreeData>(mapping.get(), address));
    ASSERT_TRUE(ref);
    TreeView* object = ref.get();
    bool reused = false;
    std::thread reader([&] {
        // The move carries the only reference into this thread, so the reset brings the count to
        // zero here. With a copy, ref would still hold the view and the next makeFlavor could not
        // reuse it.
        FlavorRef<Tree> moved = std::move(ref);
        moved.reset();
        FlavorRef<Tree> again =
            makeFlavor<Tree>(&registry, SpiceIndex(0),
                             DiskPointerImplementationData<TreeData>(mapping.get(), address));
        reused = again.get() == object;
    });
    reader.join();
    EXPECT_TRUE(reused);
    // The second view ended with the lambda, so its pin is gone too by the time the thread is
    // joined.
    EXPECT_EQ(0, pins(address));
}

TEST_F(FlavorViewTest, ANodeHoldsItsBlockUntilItIsReleased) {
    TestSource source;
    std::vector<unsigned char> bytes(SocketTrack::SocketBlockData::kSize, 0);
    source.block = ByteBlock(bytes.data(), unsigned(bytes.size()));

    FlavorRef<Block> block =
        makeFlavor<Block>(&registry, SpiceIndex(1), BlockImplementationData(&source, 4096));
    ASSERT_TRUE(block);
    BlockView* blockObject = block.get();
    FlavorRef<Node> node =
        makeFlavor<Node>(&registry, SpiceIndex(3), NodeImplementationData<Block>(block, 256));
    ASSERT_TRUE(node);
    EXPECT_EQ(blockObject, node->getBlock());
    EXPECT_EQ(256, node->getPosition());
    // One reference is the local block, the other is held by the node's binding. The temporary
    // NodeImplementationData has already ended and no longer counts.
    EXPECT_EQ(2, blockObject->useCount);

    block.reset();
    EXPECT_EQ(1, blockObject->useCount);
    EXPECT_NE(nullptr, blockObject->getBytes());
    node.reset();
    // The node was the last holder: the block view is back in its pool.
    EXPECT_EQ(0, blockObject->useCount);
    EXPECT_EQ(nullptr, blockObject->getBytes());
    EXPECT_TRUE(blockObject->implementationData.block.isNull());
    FlavorClassID blockClass = FlavorClassRegistry::getClassID<Block>();
    FlavorClassRegistry::checkInvariants();
    FlavorBase* pooled = FlavorClassRegistry::acquireInstance(blockClass);
    EXPECT_EQ(blockObject, pooled);
    FlavorClassRegistry::releaseInstance(pooled, blockClass);
}

TEST_F(FlavorViewTest, BlocksLoadTheirBytesOnceAndFindTheirChildReferences) {
    TestSource source;
    std::vector<unsigned char> bytes(GenericInternalBlockData<SocketTrack::SocketBlockData>::kSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    source.block = ByteBlock(bytes.data(), unsigned(bytes.size()));

    FlavorRef<Block> internal =
        makeFlavor<Block>(&registry, SpiceIndex(2), BlockImplementationData(&source, 4096));
    ASSERT_TRUE(internal);
    EXPECT_EQ(1, source.calls);
    ASSERT_NE(nullptr, internal->getBytes());
    // The child references follow directly after the head, which has the size of a leaf block's
    // data.
    EXPECT_EQ(internal->getBytes() + SocketTrack::SocketBlockData::kSize, internal->getPart());
    // Dereferencing again returns the bytes already loaded; the unchanged call count below shows
    // that the source was not asked twice.
    EXPECT_EQ(internal->getBytes(), internal->implementationData.deref(SpiceIndex(2)));
    EXPECT_EQ(1, source.calls);

    // A leaf kind has no child references.
    FlavorRef<Block> leaf =
        makeFlavor<Block>(&registry, SpiceIndex(1), BlockImplementationData(&source, 8192));
    ASSERT_TRUE(leaf);
    EXPECT_NE(nullptr, leaf->getBytes());
    // The source still hands out the full internal-size block here, so it is the kind and not the
    // length that rules out child references.
    EXPECT_EQ(nullptr, leaf->getPart());

    // A block too short for its references does not pretend to have them.
    source.block = ByteBlock(bytes.data(), SocketTrack::SocketBlockData::kSize + 100);
    FlavorRef<Block> cut =
        makeFlavor<Block>(&registry, SpiceIndex(2), BlockImplementationData(&source, 12288));
    ASSERT_TRUE(cut);
    EXPECT_EQ(nullptr, cut->getPart());

    // A block too short for the in-memory head is no block.
    source.block = ByteBlock(bytes.data(), 100);
    FlavorRef<Block> tiny =
        makeFlavor<Block>(&registry, SpiceIndex(1), BlockImplementationData(&source, 16384));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(nullptr, tiny->getBytes());
    // The count falls back to 0 when there are no bytes, so callers may ask for it without
    // checking getBytes first.
    EXPECT_EQ(0, tiny->getItemCount());

    // Address 0 is no block, and the source is not asked.
    int calls = source.calls;
    FlavorRef<Block> none =
        makeFlavor<Block>(&registry, SpiceIndex(2), BlockImplementationData(&source, 0));
    ASSERT_TRUE(none);
    EXPECT_EQ(nullptr, none->getBytes());
    EXPECT_EQ(calls, source.calls);
}

TEST_F(FlavorViewTest, TheKindDecidesTheClassWithinTheShape) {
    FlavorRegistry foreign;
    // Must be a reference: the entries have to land in the registry's own map. Each append adds
    // the next index, and an index is appended before its class is set.
    SpiceMap& map = foreign.getSpiceMap();
    auto treeBinding = FlavorImplementationRegistry::getClassID<Tree::Binding>();
    map.append();
    map[0].setFlavorClass(treeBinding,
                          FlavorClassRegistry::getClassID<maximum::MaximumTree<int>>());
    map.append();
    map[1].setFlavorClass(treeBinding, FlavorClassRegistry::getClassID<Node>());
    map.append();  // no class for the binding

    uint64_t address = newTreeData();
    DiskPointerImplementationData<TreeData> data(mapping.get(), address);
    FlavorRef<Tree> maximumTree = makeFlavor<Tree>(&foreign, SpiceIndex(0), data);
    ASSERT_TRUE(maximumTree);
    EXPECT_NE(nullptr, maximumTree.getAs<maximum::MaximumTree<int>>());
    // FlavorRef<Tree> fixes only the shape of the view, while getAs tests the concrete class. Code
    // holding such a reference cannot assume that the object is a Tree.
    EXPECT_EQ(nullptr, maximumTree.getAs<Tree>());
    EXPECT_NE(nullptr, maximumTree->getTreeData());
    EXPECT_EQ(nullptr, maximumTree->getPart());  // no kind holds maximum records

    // A node class named for the tree binding is not served as a tree.
    EXPECT_FALSE(makeFlavor<Tree>(&foreign, SpiceIndex(1), data));
    // The remaining refusals are a kind with no class for this binding, an index past the last
    // entry (the map ends at 2) and a null registry. Each gives an empty reference.
    EXPECT_FALSE(makeFlavor<Tree>(&foreign, SpiceIndex(2), data));
    EXPECT_FALSE(makeFlavor<Tree>(&foreign, SpiceIndex(3), data));
    EXPECT_FALSE(makeFlavor<Tree>(nullptr, SpiceIndex(0), data));
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
