// Completion: a database whose writers flushed but whose trees were never
// finished reads complete up to its run time when it is opened read-only,
// everything being written in memory; the final finish does the same in the
// file; damaged builder states leave only their own track empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BuilderTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/build/TreeWriters.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_utl::String;

// What a tree reads as: its slots (time, length, value or socket fields)
// and its item count and end time.
std::vector<std::string> describe(const StoredTree& t) {
    std::vector<std::string> lines;
    // The problem text leads, so a tree that could not be read still gives a line, and comparing
    // two descriptions also compares why they failed.
    lines.push_back(t.problem + " items " + std::to_string(t.itemCount) + " end " +
                    std::to_string(t.endTime) + " level " + std::to_string(t.rootLevel));
    // Values pass through double so that int, bool and socket slots print in one form and can
    // share a list.
    for (const StoredSlot& s : t.slots)
        lines.push_back(std::to_string(s.time) + " " + std::to_string(s.length) + " " +
                        std::to_string((double)s.value) + " " + std::to_string(s.busy));
    return lines;
}

class TreeCompletionTest : public tcl_test::TclTest {
  protected:
    // The completion function is static state of the class and outlives a test. A test that set it
    // to null and then stopped at a failed assertion would otherwise leave the tests after it
    // without completion.
    void TearDown() override {
        AnalogDatabase::setTreeCompletion(&completeTrees);
        tcl_test::TclTest::TearDown();
    }
    std::string path(const char* name) { return dir.path(name); }

    // A database of an int track of 1000 events (two levels sleeping), a
    // bool track of 3 events and a socket track, flushed with run time
    // 5000 but never finished.
    void write(const std::string& file) {
        AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
        ASSERT_NE(nullptr, out);
        // The kinds 5 and 2 are the ones read back below as int and bool.
        TreeWriterBase* a = out->createAttributeWriter("top a", 5);
        TreeWriterBase* b = out->createAttributeWriter("top b", 2);
        SocketTrack::SocketWriter* s = out->createSocketWriter("top mem");
        ASSERT_TRUE(a != nullptr && b != nullptr && s != nullptr);
        // Events lie at 0, 2 and so on up to 1998, with values that run from 0 to 99 again and
        // again. The socket gets one for k = 0, 3 up to 999, which makes 334, split between the
        // two directions by whether k is even.
        for (int k = 0; k < 1000; ++k) {
            int v = k % 100;
            a->addAttributeEvent(2 * k, &v);
            if (k % 3 == 0) s->addSocketEvent(2 * k, 5, 32, 1, k % 2 == 0);
        }
        // Gives true, false, true at the times 0, 100 and 200.
        for (int k = 0; k < 3; ++k) {
            bool v = k != 1;
            b->addAttributeEvent(100 * k, &v);
        }
        out->flush();
        // Later than the last event at 1998, so that completing the trees has to stretch their
        // last items up to the run time. Nothing here finishes the trees, which is the state the
        // tests need.
        out->setRuntime(5000);
        out->flush();
        FileTable::freeAnalogDatabase(out);
    }

    // Reads the five trees that write() makes in a fixed order and joins their lines, so that one
    // comparison covers the whole database.
    std::vector<std::string> readAll(AnalogDatabase* db) {
        std::vector<std::string> all;
        for (const char* d : {"top a"}) {
            auto lines = describe(readAttributeTree<int>(db, d));
            all.insert(all.end(), lines.begin(), lines.end());
        }
        auto lines = describe(readAttributeTree<bool>(db, "top b"));
        all.insert(all.end(), lines.begin(), lines.end());
        for (const char* d : {"top mem BOTH @", "top mem READ @", "top mem WRITE @"}) {
            lines = describe(readSocketTree(db, d));
            all.insert(all.end(), lines.begin(), lines.end());
        }
        return all;
    }

    testsupport::TempDir dir;
};

TEST_F(TreeCompletionTest, APartlyWrittenDatabaseReadsCompleteAndItsFileStaysUnchanged) {
    std::string file = path("partial.analog");
    write(file);
    // Taken after the writer is gone; both the check for an unchanged file and the finished copy
    // start from these bytes.
    std::string bytes = testsupport::readFile(file);

    // Read as stored: no tree has a root yet.
    AnalogDatabase::setTreeCompletion(nullptr);
    AnalogDatabase* stored = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ("no root", readAttributeTree<int>(stored, "top a").problem);
    EXPECT_EQ("no root", readSocketTree(stored, "top mem BOTH @").problem);
    FileTable::freeAnalogDatabase(stored);
    // Has to be set before the next open, because the trees are completed while the database is
    // being opened.
    AnalogDatabase::setTreeCompletion(&completeTrees);

    AnalogDatabase* ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_TRUE(ro->isValid());
    StoredTree a = readAttributeTree<int>(ro, "top a");
    ASSERT_TRUE(a.ok()) << a.problem;
    // Here 1000 items need more than one leaf, so the root lies a level above the leaves.
    EXPECT_EQ(1, a.rootLevel);
    EXPECT_EQ(5000u, a.endTime);
    ASSERT_EQ(1000u, a.slots.size());
    for (int k = 0; k < 1000; ++k) {
        EXPECT_EQ(uint64_t(2 * k), a.slots[k].time);
        EXPECT_EQ(k % 100, a.slots[k].value);
    }
    // The last event starts at 2 * 999 = 1998 and has no successor, so it lasts until the run
    // time: 3002.
    EXPECT_EQ(5000u - 1998u, a.slots.back().length);
    StoredTree b = readAttributeTree<bool>(ro, "top b");
    ASSERT_TRUE(b.ok()) << b.problem;
    // The first two items end where the next one starts; the third runs from 200 to 5000.
    EXPECT_EQ((std::vector<uint64_t>{100, 100, 4800}),
              (std::vector<uint64_t>{b.slots[0].length, b.slots[1].length, b.slots[2].length}));
    StoredTree both = readSocketTree(ro, "top mem BOTH @");
    ASSERT_TRUE(both.ok()) << both.problem;
    EXPECT_EQ(334u, both.slots.size());
    EXPECT_EQ(5000u, both.endTime);
    std::vector<std::string> completed = readAll(ro);
    FileTable::freeAnalogDatabase(ro);
    // Compared after the database is closed, so a write made while closing would be noticed too.
    EXPECT_TRUE(bytes == testsupport::readFile(file)) << "the file was changed";

    // Completing again gives the same trees.
    ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(completed, readAll(ro));
    FileTable::freeAnalogDatabase(ro);

    // The final finish writes the same trees into a copy of the file; read
    // as stored or completed, the copy gives them again (finished trees are
    // not finished twice).
    std::string copy = path("finished.analog");
    testsupport::writeFile(copy, bytes);
    AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(copy.c_str());
    ASSERT_NE(nullptr, out);
    // Five trees are finished: "top a", "top b" and the BOTH, READ and WRITE trees of the socket.
    // The second call finds nothing left to do and returns 0.
    EXPECT_EQ(5u, finishTrees(*out, out->getRuntime()));
    EXPECT_EQ(0u, finishTrees(*out, out->getRuntime()));
    FileTable::freeAnalogDatabase(out);
    // Without completion the roots must come from the file itself; with it, trees that already
    // have a root must be left as they are.
    for (AnalogDatabase::TreeCompletion completion :
         {AnalogDatabase::TreeCompletion(nullptr), &completeTrees}) {
        AnalogDatabase::setTreeCompletion(completion);
        AnalogDatabase* finished = FileTable::createAnalogInDatabase(copy.c_str());
        ASSERT_NE(nullptr, finished);
        EXPECT_EQ(completed, readAll(finished));
        FileTable::freeAnalogDatabase(finished);
    }
}

TEST_F(TreeCompletionTest, ARunTimeBeforeTheLastItemFinishesAtTheTreesEnd) {
    std::string file = path("early.analog");
    write(file);
    {
        // Writers never lower the run time; a file can still say so.
        AnalogOutDatabase out(file.c_str());
        out.setRuntime(100);
    }
    AnalogDatabase* ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(100u, ro->getRuntime());
    StoredTree a = readAttributeTree<int>(ro, "top a");
    ASSERT_TRUE(a.ok()) << a.problem;
    // The tree ends at the later of the run time and its last item, here 1998 and not 100. The
    // last item then has the length 0; with the end at 100, the unsigned difference 100 - 1998
    // would wrap to a huge length.
    EXPECT_EQ(1998u, a.endTime);
    EXPECT_EQ(0u, a.slots.back().length);
    FileTable::freeAnalogDatabase(ro);
}

// Each row damages the stored state of "top a" in its own copy of the file;
// the database stays valid, "top a" reads as empty, everything else as
// written.
TEST_F(TreeCompletionTest, ADamagedBuilderStateLeavesOnlyItsTrackEmpty) {
    std::string clean = path("clean.analog");
    write(clean);
    std::string bytes = testsupport::readFile(clean);
    AnalogDatabase* ro = FileTable::createAnalogInDatabase(clean.c_str());
    ASSERT_NE(nullptr, ro);
    // The bool tree of the undamaged file is the measure for each damaged copy.
    std::vector<std::string> expected = describe(readAttributeTree<bool>(ro, "top b"));
    FileTable::freeAnalogDatabase(ro);

    // A damage gets the copy opened for writing and the tree data of "top a", and changes stored
    // bytes in place.
    typedef std::function<void(AnalogDatabase*, TreeData&)> Damage;
    // Follows the offset kept in the tree data to the builder state of the leaf level, where most
    // of the rows below do their damage.
    auto leafState = [](AnalogDatabase* db, TreeData& tree) {
        return db->getData<BlockBuilderData>(tree.getLeafState());
    };
    struct Case {
        const char* name;
        Damage damage;
    } cases[] = {
        {"sizes of another kind",
         [](AnalogDatabase*, TreeData& tree) {
             tree.set<uint32_t>(TreeData::kLeafItemSizeOffset, 16);
         }},
        {"block item count of 300",
         [&](AnalogDatabase* db, TreeData& tree) {
             // The state holds only the file offset of its block, so the block has to be accessed
             // through the database before its item count can be overwritten.
             auto primary =
                 db->access(leafState(db, tree)->get<uint64_t>(BlockBuilderData::kPrimaryOffset));
             stored::store<uint16_t>(static_cast<unsigned char*>(primary.get()) + 2052, 300);
         }},
        {"item buffer index 7",
         [&](AnalogDatabase* db, TreeData& tree) {
             leafState(db, tree)->bytes[BlockBuilderData::kCurrentItemOffset] = 7;
         }},
        {"levels that do not rise",
         [&](AnalogDatabase* db, TreeData& tree) {
             // The lowest builder state now claims level 3, above the root level of 1 that an
             // undamaged file gives.
             leafState(db, tree)->bytes[BlockBuilderData::kLevelOffset] = 3;
         }},
        {"a pending item after every end",
         [&](AnalogDatabase* db, TreeData& tree) {
             // Six below 2^64, so neither the run time nor any stored event lies after the start
             // of this item.
             leafState(db, tree)->set<uint64_t>(BlockBuilderData::kPreviousTimeOffset, ~0ull - 5);
         }},
        {"a buffer out of the file",
         [&](AnalogDatabase* db, TreeData& tree) {
             // An offset of 2^40 bytes lies far past the end of this small file; following it has
             // to be refused, not read.
             leafState(db, tree)->set<uint64_t>(BlockBuilderData::kItem1Offset, 1ull << 40);
         }},
        {"a value kind without builder",
         [](AnalogDatabase* db, TreeData&) {
             // The one row that leaves the tree data alone: it changes the value kind in the
             // header record, which is found by the descriptor.
             auto record = db->getData<TreeHeader>(db->getOffsetByDescriptor("top a"));
             stored::store<int32_t>(record->bytes + TreeHeader::kKindOffset, 1);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path(("damaged" + std::to_string(n++) + ".analog").c_str());
        // Each copy starts from the clean bytes, so the damages do not add up from row to row.
        testsupport::writeFile(file, bytes);
        {
            AnalogOutDatabase out(file.c_str());
            auto tree = treeDataOf(&out, "top a");
            ASSERT_TRUE(tree);
            c.damage(&out, *tree);
            // The handle into the file's data is released before the flush, and before the
            // database it belongs to goes out of scope.
            tree.reset();
            out.flush();
        }
        // Read after the writer is closed, so the last check compares with the damaged file as it
        // was before the read-only open.
        std::string damaged = testsupport::readFile(file);
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
        ASSERT_NE(nullptr, db);
        EXPECT_TRUE(db->isValid());
        StoredTree a = readAttributeTree<int>(db, "top a");
        // Which of the two problems is reported may differ with the place of the damage; both mean
        // that the track reads as empty.
        EXPECT_TRUE(a.problem == "no root" || a.problem == "no tree data") << a.problem;
        EXPECT_EQ(expected, describe(readAttributeTree<bool>(db, "top b")));
        EXPECT_TRUE(readSocketTree(db, "top mem BOTH @").ok());
        FileTable::freeAnalogDatabase(db);
        EXPECT_TRUE(damaged == testsupport::readFile(file)) << "the file was changed";
    }
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
