// The rows of the summary trees made from runs of the sample-data tool: the
// design hierarchy with its sockets, monitors, folders and attributes, the
// three flat lists, rows of two databases merged in compare mode, and rows
// filled again.
#include <gtest/gtest.h>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/tree/SummaryTreeSupport.h"
#include "dynamic_tree/UpdateTreeCommand.h"

namespace summary_tree_test {
namespace {

using _jyx_telva_v2::analog_db::tree::TreeModeAttributes;
using _jyx_telva_v2::analog_db::tree::TreeModeHierarchy;
using _jyx_telva_v2::analog_db::tree::TreeModeModules;
using _jyx_telva_v2::analog_db::tree::TreeModeSockets;

// A CPU and a memory joined by a socket pair, the CPU socket's monitors
// (forward, an unused backward one, two arbitration monitors and a
// contention attribute), power, an attribute, a cache's hit/miss tracks,
// and an instance below "PV" with a socket.
const char* const kDesign = R"(resolution 1000000
unit ns
runtime 1000
instance top
instance {top cpu}
instance {top mem}
instance {top PV core}
attribute {top cpu load} int
0 10
power {top cpu} overall
0 2
power {top mem} overall
0 1
hitmiss {top cache hit_ratio}
10 hit read
socket {top cpu isock} initiator {top cpu_mem}
0 10 64 1 read
socket {top mem tsock} target {top cpu_mem}
monitor {top cpu isock} forward mem.tsock {top cpu_mem}
monitor {top cpu isock} backward mem.tsock(unused)
monitor {top cpu isock} arbitration-forward bus
monitor {top cpu isock} arbitration-backward bus
attribute {top cpu T contentionAddress_Phase:isock->bus} double
0 5
socket {top PV core psock} initiator
)";

// The same design with another memory and without the CPU's monitors but
// the forward one and one arbitration monitor.
const char* const kOther = R"(resolution 1000000
unit ns
runtime 500
instance top
instance {top cpu}
instance {top rom}
socket {top cpu isock} initiator {top cpu_rom}
0 10 64 1 read
socket {top rom tsock} target {top cpu_rom}
monitor {top cpu isock} forward mem.tsock {top cpu_rom}
monitor {top cpu isock} arbitration-forward bus
)";

class SummaryRowsTest : public SummaryTreeTest {
  protected:
    void SetUp() override {
        SummaryTreeTest::SetUp();
        design = makeRun("design", kDesign);
    }

    // Opens every row of `paths` in order.
    void openAll(Document* table, std::initializer_list<const char*> paths) {
        for (const char* path : paths) open(table, path);
    }

    std::string design;
};

TEST_F(SummaryRowsTest, TheHierarchyOfOneRun) {
    Document* table = makeTable(makeRoot(TreeModeHierarchy, design));
    openAll(table, {"", "top", "top/cpu", "top/cpu/isock", "top/cpu/isock/Arbitration",
                    "top/cpu/isock/Contention", "top/cache", "top/PV", "top/PV/core", "top/mem"});
    // No power attributes, "BOTH", "T", socket pairs or unused monitors;
    // nothing but instances below "PV".
    EXPECT_EQ(rows(table),
              "top{PV{core} cache{hit_ratio miss_ratio} "
              "cpu{isock{Arbitration{arbitrationBackward:isock<-bus arbitrationForward:isock->bus} "
              "Contention{contentionAddress_Phase:isock->bus} READ WRITE isock->mem.tsock} load} "
              "mem{tsock}}");
    // Labels drop the monitor prefixes; kinds and icons.
    EXPECT_EQ(label(table, "top/cpu/isock/Arbitration/arbitrationForward:isock->bus"),
              "Forward:isock->bus");
    EXPECT_EQ(label(table, "top/cpu/isock/Contention/contentionAddress_Phase:isock->bus"),
              "Address_Phase:isock->bus");
    const struct {
        const char* path;
        const char* kind;
    } kinds[] = {
        {"top", "module"},
        {"top/cpu/load", "attr"},
        {"top/cpu/isock", "initiator"},
        {"top/mem/tsock", "target"},
        {"top/cpu/isock/isock->mem.tsock", "initiator"},
        {"top/cpu/isock/Arbitration", "arbitration_folder"},
        {"top/cpu/isock/Contention", "contention_folder"},
    };
    for (const auto& k : kinds) EXPECT_EQ(cell(table, k.path, "Kind"), k.kind) << k.path;
    std::string log = takeWidgetLog();
    EXPECT_NE(log.find("img(open_normal_folder)"), std::string::npos);
    EXPECT_NE(log.find("img(initiator_socket)"), std::string::npos);
}

TEST_F(SummaryRowsTest, TheFlatListsOfOneRun) {
    const struct {
        TreeMode mode;
        const char* rows;
    } cases[] = {
        // Every instance, by its visible path (the ancestors the table made
        // as well, the monitors' folder "T" among them).
        {TreeModeModules, "top top.PV top.PV.core top.cache top.cpu top.cpu.T top.mem"},
        // Targets and initiators, none below "PV" and no monitor (below
        // "T") nor direction.
        {TreeModeSockets, "top.cpu.isock top.mem.tsock"},
        // Attribute tracks but the power ones and the directions; the
        // contention attribute lives below "T".
        {TreeModeAttributes, "top.cache.hit_ratio top.cache.miss_ratio top.cpu.load"},
    };
    for (const auto& c : cases) {
        Document* table = makeTable(makeRoot(c.mode, design));
        open(table, "");
        EXPECT_EQ(rows(table), c.rows) << c.mode;
        // A flat module row has no children.
        if (c.mode == TreeModeModules) {
            open(table, "top.cpu");
            EXPECT_EQ(rows(table), c.rows);
        }
    }
}

TEST_F(SummaryRowsTest, RowsOfTwoRunsMergeInCompareMode) {
    std::string other = makeRun("other", kOther);
    Document* table = makeTable(makeRoot(TreeModeHierarchy, design, other));
    openAll(table, {"", "top", "top/cpu", "top/cpu/isock"});
    EXPECT_EQ(rows(table),
              "top{PV cache cpu{isock{Arbitration Contention READ WRITE isock->mem.tsock} load} "
              "mem rom}");
    // A row of both runs: one line per letter; of one run: its letter.
    EXPECT_EQ(label(table, "top/cpu"), "(A) cpu\n(B) cpu");
    EXPECT_EQ(label(table, "top/mem"), "(A) mem");
    EXPECT_EQ(label(table, "top/rom"), "(B) rom");
    // A monitor of both runs: one row with a line for each run.
    EXPECT_EQ(label(table, "top/cpu/isock/isock->mem.tsock"),
              "(A) isock->mem.tsock\n(B) isock->mem.tsock");
    // A folder holds the runs whose monitors asked for it, and lists the
    // monitors of each.
    EXPECT_EQ(label(table, "top/cpu/isock/Arbitration"), "(A) Arbitration\n(B) Arbitration");
    EXPECT_EQ(label(table, "top/cpu/isock/Contention"), "(A) Contention");
    open(table, "top/cpu/isock/Arbitration");
    EXPECT_EQ(label(table, "top/cpu/isock/Arbitration/arbitrationForward:isock->bus"),
              "(A) Forward:isock->bus\n(B) Forward:isock->bus");
    EXPECT_EQ(label(table, "top/cpu/isock/Arbitration/arbitrationBackward:isock<-bus"),
              "(A) Backward:isock<-bus");

    Document* sockets = makeTable(makeRoot(TreeModeSockets, design, other));
    open(sockets, "");
    EXPECT_EQ(rows(sockets), "top.cpu.isock top.mem.tsock top.rom.tsock");
    EXPECT_EQ(label(sockets, "top.cpu.isock"), "(A) top.cpu.isock\n(B) top.cpu.isock");
    EXPECT_EQ(label(sockets, "top.rom.tsock"), "(B) top.rom.tsock");
}

TEST_F(SummaryRowsTest, ARootWithoutRunsHasNoRows) {
    std::string missing = directory + "/missing";
    for (TreeMode mode :
         {TreeModeHierarchy, TreeModeModules, TreeModeSockets, TreeModeAttributes, TreeMode(7)}) {
        ObjRef<AnalogDatabaseRootNodeObject> empty(makeRoot(mode, ""));
        EXPECT_FALSE(empty->hasChildren()) << mode;
        // A run that did not open keeps its letter and gives nothing.
        ObjRef<AnalogDatabaseRootNodeObject> failed(makeRoot(mode, missing));
        EXPECT_FALSE(failed->hasChildren()) << mode;
        ObjRef<AnalogDatabaseRootNodeObject> full(makeRoot(mode, design));
        EXPECT_EQ(full->hasChildren(), mode != TreeMode(7)) << mode;
    }
}

TEST_F(SummaryRowsTest, ASocketWithOnlyUnusedMonitorsHasChildrenButNoRows) {
    std::string run = makeRun("unused", R"(runtime 100
instance {top cpu}
socket {top cpu isock} initiator
monitor {top cpu isock} forward mem(unused)
)");
    ObjRef<AnalogDatabaseRootNodeObject> root(makeRoot(TreeModeHierarchy, run));
    ObjRef<AnalogDatabaseNodeObject> socket(new AnalogDatabaseNodeObject(
        "top cpu isock", _jyx_telva_v2::analog_db::NodeKindInitiatorSocket, false, root));
    socket->databases = root->databases;
    socket->letters = root->letters;
    EXPECT_TRUE(socket->hasChildren());
    Document* table = makeTable(root);
    openAll(table, {"", "top", "top/cpu", "top/cpu/isock"});
    EXPECT_EQ(rows(table), "top{cpu{isock{READ WRITE}}}");
}

// A socket row filled again keeps its folders (and never reaches a folder
// whose row went).
TEST_F(SummaryRowsTest, FoldersSurviveFillsOfTheirRow) {
    Document* table = makeTable(makeRoot(TreeModeHierarchy, design));
    openAll(table, {"", "top", "top/cpu", "top/cpu/isock", "top/cpu/isock/Arbitration"});
    std::string before = rows(table);
    int folder = serial(table, "top/cpu/isock/Arbitration");
    for (int fill = 0; fill < 3; ++fill) {
        update(table, "top/cpu/isock");
        Finalizer::run();
        EXPECT_EQ(rows(table), before) << fill;
        EXPECT_EQ(serial(table, "top/cpu/isock/Arbitration"), folder);
    }
    // The folder's own fill lists its monitors again.
    update(table, "top/cpu/isock/Arbitration");
    EXPECT_EQ(rows(table), before);
}

// Links: a row whose entry has no children shows those of the entry its
// link leads to; a cycle of links ends the search.
TEST_F(SummaryRowsTest, LinksAreFollowedAndCyclesEnd) {
    std::string file = directory + "/links.analog";
    using _jyx_telva_v2::analog_db::TreeDescription;
    auto* database = _jyx_telva_v2::analog_db::FileTable::createAnalogOutDatabase(file.c_str());
    ASSERT_NE(database, nullptr);
    database->initializeDatabaseTrack(TreeDescription("top cpu", TreeDescription::kNodeRecord, 6));
    database->addReadWriteAttributeTrack("top cpu load", 5);
    database->initializeDatabaseTrack(
        TreeDescription("top alias", TreeDescription::kLinkRecord, 6, "top cpu"));
    database->initializeDatabaseTrack(
        TreeDescription("top loop", TreeDescription::kLinkRecord, 6, "top ring"));
    database->initializeDatabaseTrack(
        TreeDescription("top ring", TreeDescription::kLinkRecord, 6, "top loop"));
    database->setRuntime(100);
    database->flush();
    _jyx_telva_v2::analog_db::FileTable::freeAnalogDatabase(database);

    Document* table = makeTable(makeRoot(TreeModeHierarchy, file));
    openAll(table, {"", "top", "top/alias", "top/loop", "top/ring"});
    EXPECT_EQ(rows(table), "top{alias{load} cpu loop ring}");
}

}  // namespace
}  // namespace summary_tree_test
