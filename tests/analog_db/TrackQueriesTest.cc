/*
 * Writes a small design through the output interface, opens the same file again for reading and
 * checks what the queries answer about it: the kind of a descriptor, the instances below another,
 * the monitors of a socket and the tracks behind a line. The fixture builds a new file for each
 * test, so no test depends on what another left behind. Expected answers stand in tables of cases,
 * and the trace names the row that failed. Some tests use only static text functions, and the one
 * on line families needs neither the fixture nor a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/read/LineKind.h"
#include "analog_db/read/LineQueries.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using Strings = std::vector<std::string>;

// A design: top with a cpu (power attribute, initiator socket s with its
// monitors, an arbitration and a contention folder) and a memory (target
// socket t), a cache with hit and miss ratios, and a private PV part.
class TrackQueriesTest : public tcl_test::TclTest {
  protected:
    // Descriptors are lists of elements from the top of the design down. The writing database is
    // freed before the file is opened for reading, so that the tests see what reached the file and
    // not the state of a writer still at work.
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        file = dir.path("design.analog");
        // A failed assertion here ends SetUp, and gtest then skips the test body, so the tests may
        // use db without checking it.
        AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
        ASSERT_NE(nullptr, out);
        out->addReadWriteAttributeTrack("top cpu power", 6);
        out->addReadWriteAttributeTrack("top cpu core power", 6);
        // Ties the initiator socket to the target socket. The directions of "top cpu s" become
        // links, and the tests see them end at the memory: "top cpu s READ" leads to "top mem t
        // READ @".
        out->addSocketInfo("top cpu s", "top mem t", NodeKindInitiatorSocket);
        out->initializeDatabaseTrack(TreeDescription("top mem t", 1, NodeKindTargetSocket));
        // The first seven names belong to socket s. The last two must not be reported for it:
        // "other->mem" names another socket, and "s2->mem" begins with the same letter, so a
        // comparison of prefixes alone would take it for a monitor of s.
        for (const char* monitor : {"s->mem", "s<-mem", "s->x(unused)", "arbitrationForward:s->bus",
                                    "arbitrationBackward:s<-bus", "contentionAddress_Phase:s->bus",
                                    "contentionData_Phase:s<-bus", "s2->mem", "other->mem"}) {
            // Monitors sit below an element "T" of the instance that has the socket. "top cpu T"
            // gets an entry of its own by this, which has the kind of an instance but must stay
            // out of the lists of instances.
            std::string d = std::string("top cpu T ") + monitor;
            out->addReadWriteAttributeTrack(d.c_str(), 5);
        }
        // One call makes both ratios, and each of them is later found with its BOTH, READ and
        // WRITE tracks.
        out->addHitMissAttributeTrack("top cache hit_ratio", "top cache miss_ratio");
        // Initialized as an instance on purpose: the "PV" element alone has to keep it out of the
        // lists of instances.
        out->initializeDatabaseTrack(TreeDescription("top PV private", 1, NodeKindInstance));
        // Given a record of its own, unlike "top", which exists only because longer descriptors
        // begin with it. The track kinds below tell them apart: 1 for this one, 0 for "top".
        out->initializeDatabaseTrack(TreeDescription("top cpu core", 1, NodeKindInstance));
        FileTable::freeAnalogDatabase(out);
        db = FileTable::createAnalogInDatabase(file.c_str());
        ASSERT_NE(nullptr, db);
    }
    // The database is closed before the base class tears down. The directory is a member and goes
    // later, with the fixture object, so the file outlives its reader.
    void TearDown() override {
        FileTable::freeAnalogDatabase(db);
        tcl_test::TclTest::TearDown();
    }

    testsupport::TempDir dir;
    std::string file;
    // Owned by the fixture and null until SetUp has written and reopened the file; given back
    // through FileTable, where it came from.
    AnalogDatabase* db = nullptr;
};

TEST_F(TrackQueriesTest, Classifications) {
    // In these rows the node kind decides the three flags: 6 is an instance, 4 an attribute, 1 to
    // 3 are sockets, and 0 belongs to a descriptor that does not exist. The track kind is
    // separate: "top cpu s" and "top cpu s READ" are both of kind 1 but have the track kinds 1 and
    // 4.
    struct Case {
        const char* descriptor;
        int32_t kind;
        bool instance, attribute, socket, exists;
        int32_t track;
    } cases[] = {
        {"top", 6, true, false, false, true, 0},
        {"top cpu core", 6, true, false, false, true, 1},
        {"top cpu power", 4, false, true, false, true, 3},
        {"top cpu power READ", 4, false, true, false, true, 3},
        {"top cpu s", 1, false, false, true, true, 1},
        {"top mem t", 2, false, false, true, true, 1},
        {"top mem t READ @", 3, false, false, true, true, 4},
        // A link to a socket pair has the link's kind; its track is the pair.
        {"top cpu s READ", 1, false, false, true, true, 4},
        {"top cpu T", 6, true, false, false, true, 0},
        {"", 0, false, false, false, false, 0},
        {"nowhere", 0, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        TclObject d(c.descriptor);
        EXPECT_EQ(c.kind, db->getDescriptorNodeKind(d));
        EXPECT_EQ(c.instance, db->isInstanceDescriptor(d));
        EXPECT_EQ(c.attribute, db->isAttributeDescriptor(d));
        EXPECT_EQ(c.socket, db->isSocketDescriptor(d));
        EXPECT_EQ(c.exists, db->descriptorExists(d));
        EXPECT_EQ(c.track, db->getTrackKind(c.descriptor));
        // Only the track kinds 3 and 4 stand for recorded tracks. "top cpu s" has the track kind
        // 1, so it exists and is a socket but is no actual track.
        EXPECT_EQ(c.track == 3 || c.track == 4, db->isActualTrackDescriptor(c.descriptor));
    }
    // An object that was never given a text has to be answered like the empty descriptor in the
    // table.
    EXPECT_FALSE(db->descriptorExists(TclObject()));
}

TEST_F(TrackQueriesTest, InstancesAndSubInstances) {
    // Kind-6 entries without a "T" or "PV" element.
    EXPECT_EQ(Strings({"top", "top cache", "top cpu", "top cpu core", "top mem"}),
              sorted(db->getAllInstances()));
    // One level only: "top cpu core" is missing because it lies below the cpu, and "top PV"
    // because of its element.
    EXPECT_EQ(Strings({"top cache", "top cpu", "top mem"}), sorted(db->getAllSubInstances("top")));
    EXPECT_EQ(Strings({"top cpu core"}), sorted(db->getAllSubInstances("top cpu")));
    // An attribute, a "T" folder, a "PV" folder, an instance without children, an unknown name and
    // the empty text all give an empty list and no error.
    for (const char* none : {"top cpu power", "top cpu T", "top PV", "top cpu core", "nowhere", ""})
        EXPECT_TRUE(db->getAllSubInstances(none).isEmpty()) << none;
    // Two ratios, each as itself and in three directions, make eight descriptors.
    EXPECT_EQ(
        Strings({"top cache hit_ratio", "top cache hit_ratio BOTH", "top cache hit_ratio READ",
                 "top cache hit_ratio WRITE", "top cache miss_ratio", "top cache miss_ratio BOTH",
                 "top cache miss_ratio READ", "top cache miss_ratio WRITE"}),
        sorted(db->getAllHitMissDescriptors()));
}

TEST_F(TrackQueriesTest, SocketMonitors) {
    EXPECT_EQ(
        Strings({"top cpu T arbitrationBackward:s<-bus", "top cpu T arbitrationForward:s->bus",
                 "top cpu T contentionAddress_Phase:s->bus",
                 "top cpu T contentionData_Phase:s<-bus", "top cpu T s->mem",
                 "top cpu T s->x(unused)", "top cpu T s<-mem"}),
        sorted(db->getAllSocketMonitors("top cpu s")));
    // A last element "Arbitration" or "Contention" names a folder of the socket and narrows the
    // answer to the monitors of that sort.
    EXPECT_EQ(
        Strings({"top cpu T arbitrationBackward:s<-bus", "top cpu T arbitrationForward:s->bus"}),
        sorted(db->getAllSocketMonitors("top cpu s Arbitration")));
    EXPECT_EQ(Strings({"top cpu T contentionAddress_Phase:s->bus",
                       "top cpu T contentionData_Phase:s<-bus"}),
              sorted(db->getAllSocketMonitors("top cpu s Contention")));
    // A direction of the socket: the same direction of its monitors.
    EXPECT_EQ(Strings({"top cpu T arbitrationBackward:s<-bus READ",
                       "top cpu T arbitrationForward:s->bus READ", "top cpu T s->mem READ",
                       "top cpu T s->x(unused) READ", "top cpu T s<-mem READ"}),
              sorted(db->getAllSocketMonitors("top cpu s READ")));
    // This socket exists but no monitor was written for it; the answer is the same empty list as
    // for an unknown or empty descriptor.
    EXPECT_TRUE(db->getAllSocketMonitors("top mem t").isEmpty());
    EXPECT_TRUE(db->getAllSocketMonitors("nowhere").isEmpty());
    EXPECT_TRUE(db->getAllSocketMonitors("").isEmpty());
}

TEST_F(TrackQueriesTest, UnusedMonitorConversions) {
    // The mark goes on the monitor element and not on the end of the text, so "s<-mem READ"
    // becomes "s<-mem(unused) READ".
    struct Case {
        const char* regular;
        const char* unused;
        bool changes;
    } cases[] = {
        {"top cpu T s->mem", "top cpu T s->mem(unused)", true},
        {"top cpu T s<-mem READ", "top cpu T s<-mem(unused) READ", true},
        // Arbitration and contention elements are skipped; the first other
        // element with an arrow is the monitor element.
        {"a arbitrationForward:s->b c->d", "a arbitrationForward:s->b c->d(unused)", true},
        {"a contentionData_Phase:s<-b", "a contentionData_Phase:s<-b", false},
        {"top cpu power", "top cpu power", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regular);
        // Starts as the opposite of the expected answer, so the call must write the flag in both
        // cases; a function that left it alone would fail here.
        bool changed = !c.changes;
        TclObject unused = AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(
            TclObject(c.regular), changed);
        EXPECT_EQ(c.unused, std::string(unused.getString()));
        EXPECT_EQ(c.changes, changed);
        // Twice appends once; back gives the regular descriptor.
        TclObject twice =
            AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(unused, changed);
        EXPECT_FALSE(changed);
        EXPECT_EQ(c.unused, std::string(twice.getString()));
        // For rows that change, this takes the mark off again. For the others there is no mark to
        // take off, so the flag must come back false and the text as it was.
        TclObject back =
            AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(unused, changed);
        EXPECT_EQ(c.changes, changed);
        EXPECT_EQ(c.regular, std::string(back.getString()));
    }
    // The argument itself is never changed.
    TclObject d("x s->y");
    AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(d);
    EXPECT_EQ("x s->y", std::string(d.getString()));
}

TEST_F(TrackQueriesTest, TextTests) {
    // A hit or miss track needs the ratio as its last element, or with a direction after it; the
    // ratio match accepts it anywhere, which is why "top cache hit_ratio x" passes only the
    // second. The ratio may also be part of a longer element, as in "l1_miss_ratio". Monitors are
    // told from folders by their element: "contentionAddress_Phase:s->b" is a monitor,
    // "Contention" a folder, and a bare "contention" neither.
    struct Case {
        const char* text;
        bool hitMissTrack, hitMissRatio, contention, arbitration, unused, contentionFolder,
            arbitrationFolder;
    } cases[] = {
        {"top cache hit_ratio", true, true, false, false, false, false, false},
        {"top cache hit_ratio READ", true, true, false, false, false, false, false},
        {"top cache miss_ratio", true, true, false, false, false, false, false},
        {"top l1_miss_ratio", true, true, false, false, false, false, false},
        {"top cache hit_ratio x", false, true, false, false, false, false, false},
        {"top cache READ", false, false, false, false, false, false, false},
        {"a contentionAddress_Phase:s->b", false, false, true, false, false, false, false},
        {"a contention", false, false, false, false, false, false, false},
        {"a arbitrationBackward:s<-b", false, false, false, true, false, false, false},
        {"a s->b(unused)", false, false, false, false, true, false, false},
        {"a s Contention", false, false, false, false, false, true, false},
        {"a s Arbitration", false, false, false, false, false, false, true},
        {"", false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TclObject d(c.text);
        EXPECT_EQ(c.hitMissTrack, AnalogDatabase::isHitMissAttributeTrack(c.text));
        EXPECT_EQ(c.hitMissRatio, AnalogDatabase::matchHitMissRatioDescriptor(d));
        EXPECT_EQ(c.contention, AnalogDatabase::matchContentionAttributeDescriptor(d));
        EXPECT_EQ(c.arbitration, AnalogDatabase::matchArbitrationMonitorDescriptor(d));
        EXPECT_EQ(c.unused, AnalogDatabase::matchUnusedMonitorDescriptor(d));
        EXPECT_EQ(c.contentionFolder, AnalogDatabase::isContentionFolderDescriptor(d));
        EXPECT_EQ(c.arbitrationFolder, AnalogDatabase::isArbitrationFolderDescriptor(d));
    }
    // A String that was never given a text must be refused as well, not only the empty text of the
    // last row.
    EXPECT_FALSE(AnalogDatabase::isHitMissAttributeTrack(String()));
}

TEST_F(TrackQueriesTest, PowerAttributesAndTracksBelowAnInstance) {
    const AnalogDatabase::TreeHeaderTable* table = db->getTreeHeaderTable();
    // Only the power attribute of the cpu itself is found; that of "top cpu core" is one level
    // further down.
    EXPECT_EQ(Strings({"top cpu power"}),
              elements(table->getFirstLevelPowerAttributesByName_impl("top cpu", "power", db)));
    // Searches the whole subtree, so starting at "top" finds the power attributes two and three
    // levels below.
    EXPECT_EQ(Strings({"top cpu core power", "top cpu power"}),
              sorted(table->getAllPowerAttributesByName_impl("top", "power", db)));
    Strings tracks = sorted(table->getAllDescendantLeaves_impl("top cpu s", db));
    // The socket's links lead to its three socket pairs.
    EXPECT_EQ(Strings({"top cpu s BOTH", "top cpu s READ", "top cpu s WRITE"}), tracks);
    db->markDatabaseTrackAsTraced("top cpu s READ");  // changes nothing
    // The leaves are collected a second time to show that the mark left the table as it was.
    EXPECT_EQ(tracks, sorted(table->getAllDescendantLeaves_impl("top cpu s", db)));
}

// A line's tracks are found once: the power prefix gives the target, and
// every track comes back resolved through links (the socket's direction
// links lead to the memory's socket pairs).
TEST_F(TrackQueriesTest, LineTracks) {
    // Which tracks a line needs depends on its kind as well as its descriptor: the maximum of "top
    // cpu power" takes the track and its three directions, while the ratio in percent takes only
    // BOTH.
    struct Case {
        const char* descriptor;
        AnalogDatabaseLineKind kind;
        const char* target;
        // Names the tracks as they were asked for, before links are followed, each in braces: the
        // key says "{top cpu s BOTH}" where the track found is "top mem t BOTH @".
        const char* key;
        Strings tracks;
    } cases[] = {
        {"top cpu s", LineDataThroughput, "top cpu s", "{top cpu s BOTH}", {"top mem t BOTH @"}},
        {"top cpu s READ", LineLatency, "top cpu s READ", "{top cpu s READ}", {"top mem t READ @"}},
        {"top cpu power BOTH",
         LineAttributeAverage,
         "top cpu power BOTH",
         "{top cpu power BOTH}",
         {"top cpu power BOTH"}},
        {"top cpu power",
         LineAttributeMaximum,
         "top cpu power",
         "{top cpu power BOTH} {top cpu power READ} {top cpu power WRITE} {top cpu power}",
         {"top cpu power BOTH", "top cpu power READ", "top cpu power WRITE", "top cpu power"}},
        {"top cache hit_ratio",
         LineRatioPercent,
         "top cache hit_ratio",
         "{top cache hit_ratio BOTH}",
         {"top cache hit_ratio BOTH"}},
        {"power_power:top cpu", LinePowerAverage, "top cpu", "", {}},
        {"top cpu", LinePowerAverage, "top cpu", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        LineTracks line = findLineTracks(*db, c.descriptor, c.kind);
        EXPECT_EQ(c.target, std::string(line.target.c_str()));
        // A null key counts as an empty one here, so the two power rows, which have no tracks,
        // accept either.
        EXPECT_EQ(c.key, std::string(line.key.isNull() ? "" : line.key.c_str()));
        Strings tracks;
        for (const String& t : line.tracks) tracks.push_back(t.c_str());
        // Compared without sorting, so the order of the tracks is part of what is checked.
        EXPECT_EQ(c.tracks, tracks);
    }
    // The empty descriptor is every track of the database.
    LineTracks all = findLineTracks(*db, "", LineAttributeAverage);
    EXPECT_EQ("", std::string(all.target.c_str()));
    // Only a lower bound, so that another track in SetUp does not break the test.
    EXPECT_LT(10u, all.tracks.size());
}

// The families derived from the per-kind table: every kind read by exactly
// one (LineNone by none), the same kinds as stored lines have always been
// read with, and numbers that are no kind by none.
TEST(LineKindFamilies, EachKindInOneFamily) {
    // Taken as one bit per kind number, the first mask holds 1 to 8 and 19 to 22, the second 9 to
    // 18. Together they cover 1 to 22 without overlap, and bit 0 is in neither.
    EXPECT_EQ(0x7801feu, lineFamilyMask(LineFamily::Attribute));
    EXPECT_EQ(0x7fe00u, lineFamilyMask(LineFamily::Socket));
    // Runs past both ends of the table, so a negative number and numbers above the last kind are
    // tried too.
    for (int32_t kind = -1; kind <= kLastLineKind + 10; ++kind) {
        SCOPED_TRACE(kind);
        bool isKind = kind > LineNone && kind <= kLastLineKind;
        // The sum of the two answers catches both mistakes at once: 0 would be a kind that no
        // family reads, 2 a kind that both read.
        EXPECT_EQ(isKind ? 1 : 0, int(isAttributeLineKind(kind)) + int(isSocketLineKind(kind)));
        if (isKind) {
            // The table is indexed only for real kinds; -1 or a number after the last one would
            // read outside it.
            EXPECT_EQ(kLineKinds[kind].family == LineFamily::Socket, isSocketLineKind(kind));
        }
    }
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
