// The sample-data tool: a small description written and read back against
// values worked out by hand, description errors with their line numbers,
// the synthetic mode, the command line and the program itself.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/build/TreeCompletion.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "v2-sample-data/SampleData.h"

namespace _jyx_telva_v2 {
namespace sample_data {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclObject;
using analog_db::AnalogDatabase;
using analog_db::FileTable;

class SampleDataTest : public tcl_test::TclTest {
  protected:
    void TearDown() override {
        AnalogDatabase::setTreeCompletion(&analog_db::completeTrees);
        tcl_test::TclTest::TearDown();
    }
    std::string path(const std::string& name) { return dir.path(name); }
    std::string database(const std::string& simulation) {
        return simulation + "/JYX_TELVA_SIM_history.data.analysis.analog";
    }
    // Writes the description and runs the tool on it; the error or "".
    std::string runText(const std::string& text, const std::string& output, bool partial = false) {
        std::string description = path("desc.txt");
        testsupport::writeFile(description, text);
        Options options;
        options.description = description;
        options.output = output;
        options.partial = partial;
        std::string error;
        int status = sample_data::run(options, error);
        EXPECT_EQ(status == 0, error.empty()) << error;
        return error;
    }
    // The names in the test directory.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        DIR* d = opendir(path("").c_str());
        if (d == nullptr) return names;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::TempDir dir;
};

std::vector<long double> values(const StoredTree& t) {
    std::vector<long double> v;
    for (const StoredSlot& s : t.slots) v.push_back(s.value);
    return v;
}

const char kSmall[] =
    "# worked out by hand\n"
    "resolution 1000000\n"
    "unit ns\n"
    "runtime 100\n"
    "instance top\n"
    "attribute {top a} int\n"
    "0 5\n"
    "40 -3\n"
    "hitmiss {top c hit_ratio}\n"
    "10 hit read\n"
    "20 miss read\n"
    "30 hit write\n"
    "socket {top s} initiator\n"
    "0 10 100 1 read\n"
    "5 20 50 2 write\n"
    "60 0 8 1 read\n"
    "\n"
    "power top overall\n"
    "0 2\n"
    "50 4\n";

TEST_F(SampleDataTest, ASmallDescriptionGivesTheValuesWorkedOutByHand) {
    std::string sim = path("small.sim");
    ASSERT_EQ("", runText(kSmall, sim));
    // {top a}: 5 for 40 ticks, -3 for 60: average 0.2. Hits 2 of 3. The
    // calls: 30 ticks of duration, 158 bytes, busy 5 + 20 + 0 ticks (the
    // first call until the second starts, the second to its end, the third
    // has none). Power: 2 for 50 ticks, 4 for 50.
    EXPECT_EQ(
        "# Summary of the simulation run, data only (written by v2_sample_data).\n"
        "# time_units UNIT: the unit of the values; summary KEY PAIRS: the {name value}\n"
        "# pairs of the design object KEY.\n"
        "time_units ns\n"
        "summary top {{overall_power 3}}\n"
        "summary top.a {{attribute {-3 0.2 5}}}\n"
        "summary top.c.hit_ratio {{attribute 66.66666667}}\n"
        "summary top.c.miss_ratio {{attribute 33.33333333}}\n"
        "summary top.overall_power {{attribute {2 3 4}}}\n"
        "summary top.s {{latency 10} {data 1.58} {throughput 0.03} {utilization 25}}\n",
        testsupport::readFile(sim + "/JYX_TELVA_SIM_summary.tcl"));
    // The run time in the run's own ticks.
    EXPECT_EQ("100\n", testsupport::readFile(sim + "/JYX_TELVA_SIM_LastSummaryTime"));

    // The trees are finished in the file: they read whole without completion.
    AnalogDatabase::setTreeCompletion(nullptr);
    AnalogDatabase* db = FileTable::createAnalogInDatabase(database(sim).c_str());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(100u, db->getRuntime());
    EXPECT_EQ(1000000.0L, db->getTimeResolution());
    EXPECT_EQ("ns", str(db->getDefaultTimeUnit()));
    StoredTree a = readAttributeTree<int>(db, "top a");
    ASSERT_TRUE(a.ok()) << a.problem;
    EXPECT_EQ((std::vector<long double>{5, -3}), values(a));
    EXPECT_EQ(60u, a.slots[1].length);
    struct Bools {
        const char* descriptor;
        std::vector<long double> values;
    } bools[] = {{"top c hit_ratio BOTH", {1, 0, 1}}, {"top c hit_ratio READ", {1, 0}},
                 {"top c hit_ratio WRITE", {1}},      {"top c miss_ratio BOTH", {0, 1, 0}},
                 {"top c miss_ratio READ", {0, 1}},   {"top c miss_ratio WRITE", {0}}};
    for (const Bools& b : bools) {
        StoredTree t = readAttributeTree<bool>(db, b.descriptor);
        ASSERT_TRUE(t.ok()) << b.descriptor << ": " << t.problem;
        EXPECT_EQ(b.values, values(t)) << b.descriptor;
    }
    StoredTree both = readSocketTree(db, "top s BOTH @");
    ASSERT_TRUE(both.ok()) << both.problem;
    ASSERT_EQ(3u, both.slots.size());
    EXPECT_EQ(5u, both.slots[0].busy);
    EXPECT_EQ(20u, both.slots[1].busy);
    EXPECT_EQ(0u, both.slots[2].busy);
    EXPECT_EQ(2u, readSocketTree(db, "top s READ @").slots.size());
    EXPECT_EQ(1u, readSocketTree(db, "top s WRITE @").slots.size());
    EXPECT_EQ(4, db->getTrackKind("top s BOTH"));  // the link leads to the socket tree
    EXPECT_TRUE(db->isInstanceDescriptor(TclObject("top")));
    EXPECT_TRUE(db->isSocketDescriptor(TclObject("top s")));
    EXPECT_TRUE(db->isAttributeDescriptor(TclObject("top overall_power")));
    FileTable::freeAnalogDatabase(db);

    // Partly written: the same trees once completed, and none without.
    std::string partial = path("partial.sim");
    ASSERT_EQ("", runText(kSmall, partial, true));
    db = FileTable::createAnalogInDatabase(database(partial).c_str());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ("no root", readAttributeTree<int>(db, "top a").problem);
    FileTable::freeAnalogDatabase(db);
    AnalogDatabase::setTreeCompletion(&analog_db::completeTrees);
    db = FileTable::createAnalogInDatabase(database(partial).c_str());
    ASSERT_NE(nullptr, db);
    StoredTree completed = readAttributeTree<int>(db, "top a");
    EXPECT_EQ(values(a), values(completed));
    EXPECT_EQ(100u, completed.endTime);
    FileTable::freeAnalogDatabase(db);
    EXPECT_EQ(testsupport::readFile(sim + "/JYX_TELVA_SIM_summary.tcl"),
              testsupport::readFile(partial + "/JYX_TELVA_SIM_summary.tcl"));
}

TEST_F(SampleDataTest, DescriptionErrorsNameTheirLineAndLeaveNothingBehind) {
    struct Case {
        const char* text;
        const char* error;  // after "<file>:"
    } cases[] = {
        {"resolution 0\n", "1: the resolution must not be 0"},
        {"# units\n\nunit minutes\n", "3: \"unit\" takes one of fs, ps, ns, us, ms and s"},
        {"attribute {top a} float\n", "1: unknown type \"float\""},
        {"attribute {top a} int\n0 1\n5 x\n", "3: bad value \"x\" for the track's type"},
        {"attribute {top a} int\n0 3000000000\n", "2: bad value \"3000000000\""},
        {"attribute {top a} int\n10 1\n5 2\n",
         "3: the time 5 is before the track's previous event"},
        {"0 5\n", "1: an event before any track"},
        {"instance top\ninstance top\n", "2: {top} is made by line 1 already"},
        {"hitmiss {top c hit_ratio}\nattribute {top c miss_ratio READ} bool\n",
         "2: {top c miss_ratio READ} is made by line 1 already"},
        {"hitmiss {top c ratio}\n", "1: a hit/miss descriptor ends in \"hit_ratio\""},
        {"socket {top s} initiator p\n0 1 2 3 read\nsocket {top t} target p\n5 1 2 3 read\n",
         "4: the calls of {p} belong under line 1"},
        {"socket {top s} initiator\n0 1 2 3 sideways\n",
         "2: a socket call is: START DURATION BYTES COUNT read|write"},
        {"attribute {top a} int\n10 1\nruntime 5\n",
         "3: the run time 5 is before the event of line 2"},
        {"frobnicate x\n", "1: unknown directive \"frobnicate\""},
        {"attribute {top {a} int\n", "1: not a Tcl list of words"},
        {"instance {}\n", "1: bad descriptor {}"},
        {"instance top\n0 1\n", "2: an instance has no events"},
    };
    for (const Case& c : cases) {
        std::string error = runText(c.text, path("out.sim"));
        EXPECT_EQ(path("desc.txt") + ":" + c.error,
                  error.substr(0, path("desc.txt").size() + 1 + std::strlen(c.error)))
            << c.text;
        EXPECT_EQ((std::vector<std::string>{"desc.txt"}), entries()) << c.text;
    }
    // An existing directory is never replaced.
    ASSERT_EQ("", runText("instance top\n", path("out.sim")));
    EXPECT_EQ("\"" + path("out.sim") + "\" exists already; it is not replaced.",
              runText("instance top\n", path("out.sim")));
}

TEST_F(SampleDataTest, SyntheticTracksAreStreamedFromTheSeed) {
    struct Case {
        const char* type;
        const char* descriptor;
        uint64_t slots;
    } cases[] = {{"int", "top track2", 2000},
                 {"double", "top track2", 2000},
                 {"ulonglong", "top track0", 2000},
                 {"bool", "top track1", 2000},
                 {"hitmiss", "top cache1 hit_ratio BOTH", 2000},
                 {"socket", "top socket2 BOTH @", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Options options;
        options.synthetic = true;
        options.tracks = 3;
        options.events = 2000;
        options.seed = 7;
        options.type = c.type;
        options.output = path(std::string("synthetic-") + c.type);
        std::string error;
        ASSERT_EQ(0, sample_data::run(options, error)) << error;
        AnalogDatabase* db = FileTable::createAnalogInDatabase(database(options.output).c_str());
        ASSERT_NE(nullptr, db);
        auto tree = treeDataOf(db, c.descriptor);
        ASSERT_TRUE(tree);
        EXPECT_EQ(c.slots, tree->getItemCount());
        EXPECT_NE(0u, tree->getRootAddress());
        EXPECT_EQ(1, tree->getRootLevel());
        FileTable::freeAnalogDatabase(db);
    }
    // The same seed gives the same run; another seed another.
    Options options;
    options.synthetic = true;
    options.seed = 7;
    options.output = path("again");
    std::string error;
    ASSERT_EQ(0, sample_data::run(options, error)) << error;
    options.tracks = 3;
    options.events = 2000;
    options.output = path("same");
    ASSERT_EQ(0, sample_data::run(options, error)) << error;
    options.seed = 8;
    options.output = path("other");
    ASSERT_EQ(0, sample_data::run(options, error)) << error;
    std::string first = testsupport::readFile(path("synthetic-int/JYX_TELVA_SIM_summary.tcl"));
    EXPECT_EQ(first, testsupport::readFile(path("same/JYX_TELVA_SIM_summary.tcl")));
    EXPECT_NE(first, testsupport::readFile(path("other/JYX_TELVA_SIM_summary.tcl")));
    options.type = "complex";
    options.output = path("complex");
    EXPECT_EQ(1, sample_data::run(options, error));
    EXPECT_EQ("Unknown track type \"complex\".", error);
}

TEST(SampleDataArguments, CommandLines) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error;  // "" when accepted
    } cases[] = {
        {{}, "A description and a directory are wanted."},
        {{"d.txt"}, "A description and a directory are wanted."},
        {{"--synthetic"}, "--synthetic takes one directory."},
        {{"--synthetic", "a", "b"}, "--synthetic takes one directory."},
        {{"--tracks"}, "--tracks takes an unsigned integer."},
        {{"--events", "-3"}, "--events takes an unsigned integer."},
        {{"--synthetic", "--tracks", "0", "d"}, "--tracks takes 1 to 100000."},
        {{"--bogus", "a", "b"}, "Unknown option \"--bogus\"."},
        {{"--partial", "d.txt", "out"}, ""},
        {{"--synthetic", "--type", "socket", "--seed", "3", "out"}, ""},
    };
    for (const Case& c : cases) {
        Options options;
        bool help = true;
        std::string error;
        bool ok = parseArguments(int(c.arguments.size()), c.arguments.data(), options, help, error);
        EXPECT_EQ(std::string(c.error), error);
        EXPECT_EQ(*c.error == 0, ok);
        EXPECT_FALSE(help);
    }
    Options options;
    bool help = false;
    std::string error;
    const char* helpArguments[] = {"--help"};
    EXPECT_TRUE(parseArguments(1, helpArguments, options, help, error));
    EXPECT_TRUE(help);
}

// The program: status, messages, and the shipped example.
std::string command(const std::string& line, int& status) {
    testsupport::ProgramRun run = testsupport::runProgram(line + " 2>&1");
    status = run.status;
    return run.out;
}

TEST(SampleDataProgram, RunsTheExampleAndReportsErrors) {
    testsupport::TempDir dir;
    int status = -1;
    std::string out = command(V2_SAMPLE_DATA_TOOL " --help", status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, out.find("Usage: v2_sample_data"));
    out = command(V2_SAMPLE_DATA_TOOL, status);
    EXPECT_EQ(1, status);
    EXPECT_EQ(
        "v2_sample_data: A description and a directory are wanted.\n"
        "Try \"v2_sample_data --help\".\n",
        out);
    std::string sim = dir.path("example.sim");
    out = command(std::string(V2_SAMPLE_DATA_TOOL " " V2_SAMPLE_DATA_EXAMPLE " ") + sim, status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("", out);
    EXPECT_EQ("1000\n", testsupport::readFile(sim + "/JYX_TELVA_SIM_LastSummaryTime"));
    EXPECT_NE(std::string::npos,
              testsupport::readFile(sim + "/JYX_TELVA_SIM_summary.tcl")
                  .find("summary top.cpu.isock {{latency 21} {data 0.32} {throughput 0.005} "
                        "{utilization 10}}"));
    testsupport::writeFile(dir.path("bad.txt"), "instance top\nattribute {top x} int\n7 seven\n");
    out = command(
        std::string(V2_SAMPLE_DATA_TOOL " ") + dir.path("bad.txt") + " " + dir.path("bad.sim"),
        status);
    EXPECT_EQ(1, status);
    EXPECT_EQ(
        "v2_sample_data: " + dir.path("bad.txt") + ":3: bad value \"seven\" for the track's type\n",
        out);
}

}  // namespace
}  // namespace sample_data
}  // namespace _jyx_telva_v2
