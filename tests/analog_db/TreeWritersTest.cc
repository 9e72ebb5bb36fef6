// The track writers: events of every value type and of sockets written,
// flushed, reopened read-only and inflated; large tracks; flushing; writers
// continuing stored trees; failed builds; the hit/miss writer and the write
// dispatcher.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BuilderTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/format/BlockInflator.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;

// The databases are created and freed through FileTable rather than held by the fixture. Each test
// therefore frees the writing database before it opens the file for reading, and frees the reader
// at its end.
class TreeWritersTest : public tcl_test::TclTest {
  protected:
    std::string path(const char* name) { return dir.path(name); }
    // Also opens a file that exists already, in which case writers continue its stored trees. On
    // failure it reports the error and returns null, so callers assert on the result before using
    // it.
    AnalogOutDatabase* create(const std::string& file) {
        String error;
        AnalogOutDatabase* db = FileTable::createAnalogOutDatabase(file.c_str(), &error);
        EXPECT_NE(nullptr, db) << str(error);
        return db;
    }
    AnalogDatabase* open(const std::string& file) {
        String error;
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str(), &error);
        EXPECT_NE(nullptr, db) << str(error);
        return db;
    }
    testsupport::TempDir dir;
};

// The events of one attribute track of the test below, and their brute-force
// sums over slots [from, to).
template <class T>
struct Events {
    // Times must not decrease. An event lasts until the next one, and the last until the end, so
    // two events at the same time give a slot of length 0.
    std::vector<uint64_t> times;
    std::vector<T> values;
    uint64_t end;

    // For times 10, 20, 20, 45, 90 and end 1000 the lengths are 10, 0, 25, 45 and 910.
    long double length(size_t i) const {
        return (long double)((i + 1 < times.size() ? times[i + 1] : end) - times[i]);
    }
    // Each value is widened before it is added, so adding INT_MIN to other ints cannot overflow.
    long double sum(size_t from, size_t to) const {
        long double s = 0;
        for (size_t i = from; i < to; ++i) s += (long double)values[i];
        return s;
    }
    // Weights each value by its slot's length. The bool events 1, 0, 1, 1, 0 give 10 + 25 + 45 =
    // 80, while their plain sum is 3.
    long double integral(size_t from, size_t to) const {
        long double s = 0;
        for (size_t i = from; i < to; ++i) s += (long double)values[i] * length(i);
        return s;
    }
    // The range must not be empty, since the value at its start is read first.
    T maximum(size_t from, size_t to) const {
        T m = values[from];
        for (size_t i = from; i < to; ++i) m = values[i] > m ? values[i] : m;
        return m;
    }
};

// Writes the events, then (after the database was closed and reopened
// read-only) checks the stored slots, the tree summary and the nodes of the
// inflated root block of five items (root node 32; node 32 holds slots 0 to
// 3 on its left, node 64 slots 0 and 1, node 128 slot 0).
template <class T>
void writeEvents(AnalogOutDatabase* out, const char* descriptor, const Events<T>& events) {
    TreeWriterBase* writer = out->createAttributeWriter(descriptor, valueKindOf<T>());
    ASSERT_NE(nullptr, writer) << descriptor;
    for (size_t i = 0; i < events.times.size(); ++i) {
        // The writer takes the value by address, and a vector of bool has no addressable elements,
        // so a copy of type T is needed.
        T v = events.values[i];
        writer->addAttributeEvent(events.times[i], &v);
    }
}

// Compares three views of one track with the brute-force sums: the stored slots, the summary of
// the whole tree, and the inflated root block with the partial sums of its inner nodes.
template <class T>
void checkEvents(AnalogDatabase* ro, const char* descriptor, const Events<T>& events) {
    SCOPED_TRACE(descriptor);
    typedef AttributeTrack<AttributeTreeParams<T>> Track;
    typedef typename Track::AttributeInternalDataItem Item;
    typedef typename Track::AttributeBlockData Inflated;
    StoredTree t = readAttributeTree<T>(ro, descriptor);
    ASSERT_TRUE(t.ok()) << t.problem;
    ASSERT_EQ(5u, t.slots.size());
    // Five events fit into one leaf block, so that block is the root and there is no internal
    // level.
    EXPECT_EQ(0, t.rootLevel);
    // The end is the run time set before the flush, 1000, and not the time of the last event, 90.
    EXPECT_EQ(events.end, t.endTime);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events.times[i], t.slots[i].time);
        EXPECT_EQ((long double)events.values[i], t.slots[i].value);
        EXPECT_EQ(events.length(i), (long double)t.slots[i].length);
    }
    auto tree = treeDataOf(ro, descriptor);
    ASSERT_TRUE(tree);
    // The tree data gives the place of the item that sums up the whole tree. It has to be reached
    // through the database and decoded from its bytes.
    auto parent = ro->access(tree->getParentItem());
    ASSERT_TRUE(parent);
    Item whole = Item::load(static_cast<const unsigned char*>(parent.get()));
    EXPECT_EQ(events.sum(0, 5), whole.valueSum);
    EXPECT_EQ(events.integral(0, 5), whole.integral);
    EXPECT_EQ(5, whole.itemCount);
    EXPECT_EQ(events.maximum(0, 5), whole.maximum);

    ByteBlock block = ro->getInflatedBlock(tree->getRootAddress(),
                                           _jyx_telva_flavor::SpiceIndex(tree->getRootKind()));
    ASSERT_EQ(Inflated::kSize, block.getLength());
    const unsigned char* b = block.getData();
    // A node sums only its left subtree. Node 65 is the right child of 32 and covers slots from 4
    // on, of which only slot 4 exists.
    struct Node {
        unsigned k;
        size_t from, to;  // the slots of the node's left subtree
    } nodes[] = {{32, 0, 4}, {64, 0, 2}, {128, 0, 1}, {65, 4, 5}};
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.k);
        EXPECT_EQ(events.sum(n.from, n.to), Inflated::getValueSum(b, n.k));
        EXPECT_EQ(events.integral(n.from, n.to), Inflated::getIntegral(b, n.k));
        EXPECT_EQ((long double)(n.to - n.from), Inflated::getItemCount(b, n.k));
    }
    // Node 32's maximum contest: the left side (slots 0-3) against slot 4.
    T left = events.maximum(0, 4), right = events.values[4];
    // A node keeps the value that lost and the side that won, and a tie goes to the right. For the
    // int events the left side wins with 100, so the loser is INT_MIN from slot 4.
    EXPECT_EQ(right >= left ? left : right, Inflated::getMaximumLoser(b, 32));
    EXPECT_EQ(!(right >= left), Inflated::isMaximumFromLeft(b, 32));
    // Slots 0 and 1 have lengths 10 and 0, so the left length is 10.
    EXPECT_EQ(uint64_t(events.length(0) + events.length(1)), BlockData::getLeftLength(b, 64));
}

TEST_F(TreeWritersTest, EveryValueTypeAndSocketsWrittenFlushedReopenedAndInflated) {
    std::string file = path("types.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    // The repeated 20 gives the second event length 0: it counts in the sums and the maximum but
    // adds nothing to the integral.
    std::vector<uint64_t> times = {10, 20, 20, 45, 90};
    Events<bool> b{times, {true, false, true, true, false}, 1000};
    // INT_MIN is held for 910 time units, so the integral goes far beyond the range of an int.
    Events<int> i{times, {3, -7, 100, 42, INT_MIN}, 1000};
    Events<unsigned int> u{times, {3, 7, 100, 511, 0}, 1000};
    // LLONG_MIN sits in the slot of length 0, so it dominates the value sum while the integral
    // stays small.
    Events<long long> ll{times, {-5, LLONG_MIN, 255, 1, 0}, 1000};
    Events<unsigned long long> ull{times, {5, 0, 255, 1ull << 40, 9}, 1000};
    // These values are exact in binary, which is why the sums can be compared for equality and not
    // just within a tolerance.
    Events<double> d{times, {0.5, -1.25, 3.0, 1e3, 0.0}, 1000};
    Events<long double> e{times, {0.5L, -1.25L, 3.0L, 1e3L, 0.0L}, 1000};
    writeEvents(out, "top b", b);
    writeEvents(out, "top i", i);
    writeEvents(out, "top u", u);
    writeEvents(out, "top ll", ll);
    writeEvents(out, "top ull", ull);
    writeEvents(out, "top d", d);
    writeEvents(out, "top e", e);
    // One socket writer feeds three tracks: every call goes to BOTH, and also to READ or WRITE
    // according to its flag.
    SocketTrack::SocketWriter* socket = out->createSocketWriter("top mem");
    ASSERT_NE(nullptr, socket);
    // The fields are time, duration, bytes and count. The call at 20 lasts until 50 and so
    // overlaps the one at 25, which makes busy time differ from duration.
    std::vector<Call> calls = {
        {10, 5, 64, 1}, {20, 30, 32, 2}, {25, 5, 0, 1}, {60, 10, 8, 1}, {70, 4, 16, 1}};
    std::vector<bool> reads = {true, false, true, true, false};
    for (size_t k = 0; k < calls.size(); ++k)
        socket->addSocketEvent(calls[k].time, calls[k].duration, calls[k].bytes, calls[k].count,
                               reads[k]);
    // The run time has to be set before the flush, as it closes the last slot of each track at
    // 1000.
    out->setRuntime(1000);
    out->flush();
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    ro->checkInvariants();
    checkEvents(ro, "top b", b);
    checkEvents(ro, "top i", i);
    checkEvents(ro, "top u", u);
    checkEvents(ro, "top ll", ll);
    checkEvents(ro, "top ull", ull);
    checkEvents(ro, "top d", d);
    checkEvents(ro, "top e", e);

    StoredTree both = readSocketTree(ro, "top mem BOTH @");
    ASSERT_TRUE(both.ok()) << both.problem;
    ASSERT_EQ(5u, both.slots.size());
    // Busy: up to the next call or the latest end (the call at 20 ends at 50).
    const uint64_t busy[] = {5, 5, 25, 10, 4};
    // Call 1 is cut at the next call: 25 - 20 = 5. Call 2 lasts only 5 itself, but call 1 is still
    // running until 50, so its busy time is 50 - 25 = 25.
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(calls[k].duration, both.slots[k].duration);
        EXPECT_EQ(calls[k].bytes, both.slots[k].bytes);
        EXPECT_EQ(busy[k], both.slots[k].busy) << k;
    }
    StoredTree read = readSocketTree(ro, "top mem READ @");
    StoredTree write = readSocketTree(ro, "top mem WRITE @");
    ASSERT_TRUE(read.ok() && write.ok()) << read.problem << write.problem;
    // Calls 0, 2 and 3 are reads; calls 1 and 4, at times 20 and 70, are writes.
    EXPECT_EQ(3u, read.slots.size());
    EXPECT_EQ(2u, write.slots.size());
    EXPECT_EQ(20u, write.slots[0].time);
    EXPECT_EQ(70u, write.slots[1].time);

    auto tree = treeDataOf(ro, "top mem BOTH @");
    ASSERT_TRUE(tree);
    ByteBlock block = ro->getInflatedBlock(tree->getRootAddress(),
                                           _jyx_telva_flavor::SpiceIndex(tree->getRootKind()));
    typedef SocketTrack::SocketBlockData Inflated;
    ASSERT_EQ(Inflated::kSize, block.getLength());
    // Node 32 holds calls 0 to 3 on its left.
    EXPECT_EQ(5 + 30 + 5 + 10, Inflated::getDurationSum(block.getData(), 32));
    EXPECT_EQ(64 + 32 + 0 + 8, Inflated::getByteSum(block.getData(), 32));
    // Items are slots here, not the counts given with the calls, which would add up to 5 because
    // call 1 has count 2.
    EXPECT_EQ(4, Inflated::getItemCount(block.getData(), 32));
    EXPECT_EQ(5 + 5 + 25 + 10, Inflated::getBusySum(block.getData(), 32));
    FileTable::freeAnalogDatabase(ro);
}

TEST_F(TreeWritersTest, AMillionEventsMakeThreeLevels) {
    std::string file = path("million.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    TreeWriterBase* writer = out->createAttributeWriter("top big", 5);
    ASSERT_NE(nullptr, writer);
    const int n = 1000000;
    for (int k = 0; k < n; ++k) {
        // The values run from -254 to 254 and repeat only after 509 events, so they do not line up
        // with blocks of 256 slots. The product stays near 7 million and fits an int.
        int v = (k * 7) % 509 - 254;
        writer->addAttributeEvent(uint64_t(3) * k, &v);
    }
    // Ends the last slot three units after its start, so it is as long as the others.
    out->setRuntime(uint64_t(3) * n);
    out->flush();
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    StoredTree t = readAttributeTree<int>(ro, "top big");
    ASSERT_TRUE(t.ok()) << t.problem;
    // 1,000,000 items: 3907 leaf blocks (the last of 64 items), 16 blocks of
    // level 1 (the last of 67 children), one root of 16 children.
    EXPECT_EQ(2, t.rootLevel);
    EXPECT_EQ((std::vector<size_t>{3907, 16, 1}), t.blocksPerLevel);
    EXPECT_EQ(uint64_t(n), t.itemCount);
    ASSERT_EQ(size_t(n), t.slots.size());
    // Mismatches are counted and checked once, so a broken tree does not print up to a million
    // failures.
    int wrong = 0;
    for (int k = 0; k < n; ++k)
        if (t.slots[k].value != (k * 7) % 509 - 254 || t.slots[k].time != uint64_t(3) * k) ++wrong;
    EXPECT_EQ(0, wrong);
    // The level-1 children of the root: 15 of 65536 items and one of 16960.
    size_t topChildren = 0;
    // The children of all internal blocks are in one list. A leaf block holds at most 256 slots,
    // so more leaves than that mark a child of the root.
    for (const StoredChild& c : t.children)
        if (c.leaves > 256) {
            EXPECT_EQ((long double)c.leaves, c.itemCount);
            ++topChildren;
        }
    EXPECT_EQ(16u, topChildren);
    FileTable::freeAnalogDatabase(ro);
}

// Every stored block of a tree, from the root down: each record one zlib
// stream at the default level that zlib and the readers' inflation (through
// libdeflate) turn into the same bytes; the number of blocks found.
size_t checkBlockStreams(AnalogDatabase* db, uint64_t address, int level) {
    _jyx_telva_utl::filedb::FileDbByteBlockPointer record(db, address);
    EXPECT_TRUE(record) << address;
    // The function returns a count, so it cannot use the fatal assertions, which need a void
    // function. It returns by hand where going on would read through a null record.
    if (!record) return 0;
    // The two header bytes are read next and must exist.
    EXPECT_GE(record.getLength(), 2u);
    EXPECT_EQ(0x78, record.getBytes()[0]);
    EXPECT_EQ(0x9C, record.getBytes()[1]) << "the header names the default level";
    _jyx_telva_pure_zlib::DecompressionStatus status;
    ByteBlock byZlib = _jyx_telva_pure_zlib::Compress::decompressData(record.getBytes(),
                                                                      record.getLength(), status);
    EXPECT_EQ(_jyx_telva_pure_zlib::DecompressionStatus::Ok, status);
    std::unique_ptr<unsigned char[]> stored;
    uint32_t length = 0;
    EXPECT_TRUE(BlockInflator::decompressStoredBlock(record.getBytes(), record.getLength(), stored,
                                                     length));
    EXPECT_EQ(byZlib.getLength(), length);
    // The item count is a 16-bit number at 2052, so a block shorter than 2054 bytes cannot be read
    // any further.
    if (byZlib.getLength() != length || length < 2054) return 0;
    EXPECT_EQ(0, std::memcmp(byZlib.getData(), stored.get(), length)) << address;
    size_t blocks = 1;
    unsigned n = at<uint16_t>(byZlib.getData(), 2052);
    // The level comes from the caller and falls by one per step. At 0 the block is a leaf and has
    // no child addresses to follow; above that, they start at 2056 with 8 bytes each.
    if (level > 0)
        for (unsigned j = 0; j < n; ++j)
            blocks +=
                checkBlockStreams(db, at<uint64_t>(byZlib.getData(), 2056 + 8 * j), level - 1);
    return blocks;
}

TEST_F(TreeWritersTest, BlocksAreDefaultLevelStreamsThatZlibAndTheReadersInflateAlike) {
    std::string file = path("level.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    TreeWriterBase* ints = out->createAttributeWriter("top ints", 5);
    TreeWriterBase* doubles = out->createAttributeWriter("top doubles", 6);
    SocketTrack::SocketWriter* socket = out->createSocketWriter("top isock");
    ASSERT_TRUE(ints && doubles && socket);
    const int n = 70000;  // two blocks of level 1 under a root
    int level = 0;
    for (int k = 0; k < n; ++k) {
        // The steps run from -4 to 4 and add up to 0 over nine events, so the level moves between
        // -10 and 0 and never drifts away.
        level += (k * 37) % 9 - 4;
        double d = level * 0.37;
        ints->addAttributeEvent(uint64_t(5) * k, &level);
        doubles->addAttributeEvent(uint64_t(5) * k, &d);
        // Durations run from 2 to 8 while calls are 5 apart, so some calls overlap the next. Every
        // third one is a read.
        socket->addSocketEvent(uint64_t(5) * k, 2 + k % 7, 64, 1, k % 3 == 0);
    }
    out->setRuntime(uint64_t(5) * n);
    out->flush();
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    for (const char* track : {"top ints", "top doubles", "top isock BOTH @"}) {
        SCOPED_TRACE(track);
        auto tree = treeDataOf(ro, track);
        ASSERT_TRUE(tree);
        EXPECT_EQ(2, tree->getRootLevel());
        // 70000 events need 274 leaf blocks, since 273 * 256 is only 69888. These take two blocks
        // of level 1, and the root joins the two.
        EXPECT_EQ(274u + 2 + 1, checkBlockStreams(ro, tree->getRootAddress(), 2));
    }
    FileTable::freeAnalogDatabase(ro);
}

TEST_F(TreeWritersTest, FlushingHandsOverBatchesAndRaisesTheRunTime) {
    std::string file = path("flush.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    TreeWriterBase* writer = out->createAttributeWriter("top a", 5);
    ASSERT_NE(nullptr, writer);
    // Flushing a writer without events hands over an empty marked batch.
    out->flush();
    out->flush();
    out->setRuntime(5);
    // 255 events stay in the active batch; the 256th hands the batch over,
    // which raises the run time to its time.
    for (int k = 0; k < 255; ++k) writer->addAttributeEvent(10 * k, &k);
    // The batch is not full yet, so the run time stays at 5 although events up to time 2540 were
    // added.
    EXPECT_EQ(5u, out->getRuntime());
    int last = 255;
    writer->addAttributeEvent(2550, &last);
    EXPECT_EQ(2550u, out->getRuntime());
    // An earlier event is taken at the latest time.
    int early = -1;
    // Time 100 lies before the latest time, 2550, so the event is stored at 2550. The slot before
    // it then has length 0, and this one lasts until the end.
    writer->addAttributeEvent(100, &early);
    out->flush();
    EXPECT_EQ(2550u, out->getRuntime());
    // The run time never decreases on flush.
    out->setRuntime(9000);
    out->flush();
    EXPECT_EQ(9000u, out->getRuntime());
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    StoredTree t = readAttributeTree<int>(ro, "top a");
    ASSERT_TRUE(t.ok()) << t.problem;
    // The 255 events of the first loop, the one that filled the batch, and the early one.
    ASSERT_EQ(257u, t.slots.size());
    EXPECT_EQ(2550u, t.slots[256].time);
    EXPECT_EQ(0u, t.slots[255].length);
    EXPECT_EQ(-1, t.slots[256].value);
    EXPECT_EQ(9000u, t.endTime);
    FileTable::freeAnalogDatabase(ro);
}

TEST_F(TreeWritersTest, AWriterContinuesTheStoredTree) {
    std::string file = path("continue.analog");
    // Each run opens the same file again and adds 300 events. As 300 is no multiple of 256, the
    // second run starts inside a leaf block holding 300 - 256 = 44 items, which it has to
    // continue.
    for (int run = 0; run < 3; ++run) {
        AnalogOutDatabase* out = create(file);
        ASSERT_NE(nullptr, out);
        TreeWriterBase* writer = out->createAttributeWriter("top a", 11);
        ASSERT_NE(nullptr, writer);
        for (long long k = 300 * run; k < 300 * (run + 1); ++k) {
            long long v = k % 500;  // below 512: stored exactly
            writer->addAttributeEvent(k, &v);
        }
        // The run time equals the time of the next run's first event, so the last slot of a run
        // keeps length 1 across the seam.
        out->setRuntime(300 * (run + 1));
        FileTable::freeAnalogDatabase(out);  // flushes
    }
    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    StoredTree t = readAttributeTree<long long>(ro, "top a");
    ASSERT_TRUE(t.ok()) << t.problem;
    ASSERT_EQ(900u, t.slots.size());
    // 900 slots take four leaf blocks, which need one internal block above them.
    EXPECT_EQ(1, t.rootLevel);
    for (int k = 0; k < 900; ++k) {
        EXPECT_EQ((long double)(k % 500), t.slots[k].value);
        EXPECT_EQ(1u, t.slots[k].length);
    }
    EXPECT_EQ(1u, ro->getTreeHeaderTable()->getEntries().count("top a"));
    FileTable::freeAnalogDatabase(ro);
}

TEST_F(TreeWritersTest, ManyTracksFlushedManyTimes) {
    std::string file = path("many.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    // The writers take turns event by event, so the batches of all eight tracks fill at the same
    // pace and are handed over close together.
    const int tracks = 8, events = 5000;
    std::vector<TreeWriterBase*> writers;
    for (int t = 0; t < tracks; ++t)
        writers.push_back(out->createAttributeWriter(("top t" + std::to_string(t)).c_str(), 5));
    for (int k = 0; k < events; ++k) {
        for (int t = 0; t < tracks; ++t) {
            int v = k % 200 + t;
            writers[t]->addAttributeEvent(k, &v);
        }
        // Flushes at k = 0, 1234, 2468, 3702 and 4936. None of these falls on a full batch of 256,
        // so partly filled batches are handed over each time.
        if (k % 1234 == 0) out->flush();
    }
    // The writers are known here only by their base class. The cast reaches the int writer, whose
    // qualified call then picks the check of its Writer base.
    for (TreeWriterBase* w : writers)
        dynamic_cast<DefaultAttributeTrack<int>::AttributeWriter*>(w)->Writer::checkInvariants();
    out->setRuntime(events);
    FileTable::freeAnalogDatabase(out);
    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    for (int t = 0; t < tracks; ++t) {
        StoredTree tree = readAttributeTree<int>(ro, "top t" + std::to_string(t));
        ASSERT_TRUE(tree.ok()) << tree.problem;
        ASSERT_EQ(size_t(events), tree.slots.size());
        for (int k = 0; k < events; ++k)
            ASSERT_EQ(k % 200 + t, tree.slots[k].value) << t << " " << k;
    }
    FileTable::freeAnalogDatabase(ro);
}

// A build that fails still counts its flush mark down: the flush returns and
// reports the error; the other writers go on.
TEST_F(TreeWritersTest, AFailedBuildIsReportedAfterTheFlush) {
    std::string file = path("failed.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    TreeWriterBase* broken = out->createAttributeWriter("top broken", 5);
    TreeWriterBase* healthy = out->createAttributeWriter("top healthy", 5);
    ASSERT_TRUE(broken != nullptr && healthy != nullptr);
    int v = 1;
    broken->addAttributeEvent(1, &v);
    out->flush();
    // The sleeping builder loses its state.
    auto tree = treeDataOf(out, "top broken");
    // The first flush has created the tree data, so the pointer must be valid before the state
    // offset in it is overwritten with 0.
    ASSERT_TRUE(tree);
    tree->set<uint64_t>(TreeData::kLeafStateOffset, 0);
    // Lets go of the tree data before the builders work on the file again.
    tree.reset();
    // 598 events per track, more than two full batches, so the broken builder may already fail
    // before the flush below asks for its result.
    for (int k = 2; k < 600; ++k) {
        broken->addAttributeEvent(k, &k);
        healthy->addAttributeEvent(k, &k);
    }
    bool thrown = false;
    // The exception is thrown as a pointer, so the handler has to catch a pointer too.
    try {
        out->flush();
    } catch (_jyx_telva_utl::Exception* e) {
        thrown = true;
        EXPECT_NE(std::string::npos, str(e->back()).find("without a builder state"))
            << str(e->back());
    }
    EXPECT_TRUE(thrown);
    // The failure outlasts the report: the writer stays marked, which is why later flushes can
    // pass it over.
    EXPECT_TRUE(static_cast<TreeWriterBase2*>(
                    dynamic_cast<DefaultAttributeTrack<int>::AttributeWriter*>(broken))
                    ->hasFailed());
    // Later flushes neither hang nor report it again.
    broken->addAttributeEvent(700, &v);
    out->flush();
    out->setRuntime(1000);
    FileTable::freeAnalogDatabase(out);
    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    StoredTree t = readAttributeTree<int>(ro, "top healthy");
    ASSERT_TRUE(t.ok()) << t.problem;
    // Exactly the events from 2 to 599: the failure of the other writer lost none of them.
    EXPECT_EQ(598u, t.slots.size());
    // The first event was flushed, but the track never got a root block, so the reader finds tree
    // data with root address 0.
    EXPECT_EQ("no root", readAttributeTree<int>(ro, "top broken").problem);
    FileTable::freeAnalogDatabase(ro);
}

// The writer depends on both the value kind and the descriptor, and it is kept for its track.
// Asking again gives the same pointer, while asking for another kind gives null.
TEST_F(TreeWritersTest, TheDispatcherHandsOutOneWriterPerTrackByKind) {
    std::string file = path("dispatch.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    WriteDispatcher* dispatcher = out->getWriteDispatcher();
    TreeWriterBase* hitMiss = out->createAttributeWriter("top cache hit_ratio", 2);
    ASSERT_NE(nullptr, hitMiss);
    EXPECT_NE(nullptr, dynamic_cast<HitMissAttributeTrack::HitMissAttributeWriter*>(hitMiss));
    // Each of the hit ratio and the miss ratio has a BOTH, a READ and a WRITE track, and a flush
    // has to wait for all six.
    EXPECT_EQ(6u, hitMiss->getFlushMutexCounter());
    // The same track again: the same writer, no new tree.
    uint32_t records = out->getDatabaseHeader()->getTreeHeaderList().getCount();
    EXPECT_EQ(hitMiss, out->createAttributeWriter("top cache hit_ratio", 2));
    // The unchanged record count shows that asking again appended nothing to the file.
    EXPECT_EQ(records, out->getDatabaseHeader()->getTreeHeaderList().getCount());
    // An int track of a hit-ratio name is a plain int track.
    TreeWriterBase* plain = out->createAttributeWriter("top other hit_ratio", 5);
    EXPECT_NE(nullptr, dynamic_cast<DefaultAttributeTrack<int>::AttributeWriter*>(plain));
    EXPECT_EQ(1u, plain->getFlushMutexCounter());
    // Kinds without attribute writer.
    EXPECT_EQ(nullptr, dispatcher->getAttributeTrackWriter(
                           TreeDescription("top s", TreeDescription::kSocketTree, 0)));
    EXPECT_EQ(nullptr, dispatcher->getAttributeTrackWriter(
                           TreeDescription("top n", TreeDescription::kNodeRecord, 6)));
    EXPECT_EQ(nullptr, out->createAttributeWriter("top c", 1));  // char: read only
    EXPECT_EQ(nullptr, out->createAttributeWriter("top f", 7));  // float: read only
    // A socket writer counts three marks; asking it as a socket again gives
    // it back, asking an attribute's descriptor as a socket gives none.
    SocketTrack::SocketWriter* socket = out->createSocketWriter("top mem");
    ASSERT_NE(nullptr, socket);
    EXPECT_EQ(3u, socket->getFlushMutexCounter());
    EXPECT_EQ(socket, out->createSocketWriter("top mem"));
    // This track already belongs to a plain attribute writer, so it cannot be had as a socket.
    EXPECT_EQ(nullptr, out->createSocketWriter("top other hit_ratio"));
    // A track stored as another kind gets no writer.
    out->addReadWriteAttributeTrack("top stored", 6);
    EXPECT_EQ(nullptr, out->createAttributeWriter("top stored", 5));

    // A read hit, then a write miss; the plain events of the other kind are
    // ignored.
    bool hit = true, miss = false;
    hitMiss->addHitMissAttributeEvent(10, &hit, true);
    // The hit ratio tracks store the flag and the miss ratio tracks its opposite. This write miss
    // therefore gives 0 in the hit tracks BOTH and WRITE and 1 in the miss tracks BOTH and WRITE.
    hitMiss->addHitMissAttributeEvent(20, &miss, false);
    int ignored = 5;
    hitMiss->addAttributeEvent(30, &hit);
    plain->addHitMissAttributeEvent(30, &hit, true);
    // The only event the plain writer keeps, so its track must hold just the value 5.
    plain->addAttributeEvent(40, &ignored);
    out->setRuntime(100);
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    // A database that is only read gives no writers.
    EXPECT_EQ(nullptr, ro->createAttributeWriter("top new", 5));
    EXPECT_EQ(nullptr, ro->createSocketWriter("top new"));
    struct Case {
        const char* descriptor;
        std::vector<long double> values;
    } cases[] = {
        {"top cache hit_ratio BOTH", {1, 0}}, {"top cache hit_ratio READ", {1}},
        {"top cache hit_ratio WRITE", {0}},   {"top cache miss_ratio BOTH", {0, 1}},
        {"top cache miss_ratio READ", {0}},   {"top cache miss_ratio WRITE", {1}},
        {"top other hit_ratio", {5}},
    };
    // The ratio tracks hold bool values and the plain track ints. The reader has to be picked to
    // match, because the type decides how the blocks are decoded.
    for (const Case& c : cases) {
        StoredTree t = c.values.size() == 1 && std::string(c.descriptor) == "top other hit_ratio"
                           ? readAttributeTree<int>(ro, c.descriptor)
                           : readAttributeTree<bool>(ro, c.descriptor);
        ASSERT_TRUE(t.ok()) << c.descriptor << ": " << t.problem;
        std::vector<long double> values;
        for (const StoredSlot& s : t.slots) values.push_back(s.value);
        // Comparing whole lists also catches events that were ignored by contract but stored all
        // the same, since they would add a value.
        EXPECT_EQ(c.values, values) << c.descriptor;
    }
    FileTable::freeAnalogDatabase(ro);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
