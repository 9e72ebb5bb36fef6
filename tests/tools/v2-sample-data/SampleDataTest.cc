// The sample-data tool: a small description written and read back against
// values worked out by hand, description errors with their line numbers,
// hostile descriptions and command lines, the same bytes from the same
// input, the synthetic mode, the command line and the program itself: a
// description from a pipe, signals, the progress line and a full file
// system.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <regex>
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

// The names in `directory`, hidden ones too.
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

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
    std::vector<std::string> entries() { return namesIn(dir.path()); }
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

// Descriptions written to break the reader: each gives one short line
// naming its file, line and problem (or is read as it should be), and leaves
// nothing behind.
TEST_F(SampleDataTest, HostileDescriptionsGiveOneClearLineAndLeaveNothing) {
    const std::string longWord(5000, 'y'), shownWord = std::string(64, 'y') + "...";
    struct Case {
        std::string text;
        std::string error;  // after "<file>:", "" when the description is sound
    } cases[] = {
        // Lines that split into no words are blank, also after a long word.
        {"instance top\n\v\n\f\n\r\r\n \t\v\f\r\n", ""},
        {"attribute {top " + longWord + "} int\n0 1\n\v\n1 2\n", ""},
        // A line ending in a carriage return is read without it.
        {"attribute {top a} int\r\n0 7\r\n", ""},
        // NUL bytes anywhere in a line.
        {std::string("\0instance top\n", 14), "1: a NUL byte in the line"},
        {std::string("instance top\nattribute {top a} int\n0 5\0 junk\n", 44),
         "3: a NUL byte in the line"},
        {"instance top\n" + std::string(70000, 'x') + "\n",
         "2: the line is longer than 65536 bytes"},
        // Overlong words and control characters are quoted short, on one line.
        {longWord + "\n", "1: unknown directive \"" + shownWord + "\""},
        {"attribute {top a} int\n0 " + longWord + "\n",
         "2: bad value \"" + shownWord + "\" for the track's type"},
        {"instance {" + longWord + " {}\n", "1: not a Tcl list of words"},
        {"\"a\\nb\\x01\" 4\n", "1: unknown directive \"a\\nb\\x01\""},
        // Huge and negative numbers.
        {"attribute {top a} int\n99999999999999999999999 1\n",
         "2: bad time \"99999999999999999999999\""},
        {"attribute {top a} int\n-5 1\n", "2: bad time \"-5\""},
        {"attribute {top a} unsigned\n0 -1\n", "2: bad value \"-1\" for the track's type"},
        {"attribute {top a} double\n0 1e999\n", "2: bad value \"1e999\" for the track's type"},
        {"attribute {top a} int\n0 nan\n", "2: bad value \"nan\" for the track's type"},
        {"resolution -1000\n", "1: \"resolution\" takes one unsigned integer"},
        {"socket {top s} initiator\n0 1 4294967296 1 read\n",
         "2: a socket call is: START DURATION BYTES COUNT read|write"},
        // Times going backwards.
        {"socket {top s} initiator\n10 1 2 1 read\n9 1 2 1 read\n",
         "3: the time 9 is before the track's previous event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error = runText(c.text, path("out.sim"));
        if (c.error.empty()) {
            EXPECT_EQ("", error);
            EXPECT_EQ((std::vector<std::string>{"desc.txt", "out.sim"}), entries());
            testsupport::removeTree(path("out.sim"));
            continue;
        }
        EXPECT_EQ(path("desc.txt") + ":" + c.error, error);
        EXPECT_EQ(std::string::npos, error.find('\n'));
        EXPECT_EQ((std::vector<std::string>{"desc.txt"}), entries());
    }
    // A carriage return inside a line is a separator of its words.
    ASSERT_EQ("", runText("attribute {top a} int\n0\r7\n", path("cr.sim")));
    AnalogDatabase* db = FileTable::createAnalogInDatabase(database(path("cr.sim")).c_str());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ((std::vector<long double>{7}), values(readAttributeTree<int>(db, "top a")));
    FileTable::freeAnalogDatabase(db);

    Options options;
    options.description = path("");
    options.output = path("dir.sim");
    std::string error;
    EXPECT_EQ(1, sample_data::run(options, error));
    EXPECT_EQ("Cannot read the description \"" + path("") + "\": Is a directory.", error);
}

// The summary time is the run time in the run's own ticks, whatever the
// resolution: a long run at a coarse resolution is written exactly, never
// scaled to another unit where it could wrap around.
TEST_F(SampleDataTest, TheSummaryTimeIsTheRunTimeInItsOwnTicks) {
    struct Case {
        const char* settings;
        const char* expected;
    } cases[] = {
        {"resolution 1\nruntime 50\n", "50\n"},
        {"resolution 1000000\nruntime 18446744073709551615\n", "18446744073709551615\n"},
        {"resolution 1001\nruntime 18446744073709551615\n", "18446744073709551615\n"},
        // Without a run time, the latest event.
        {"resolution 1000000000\n", "40\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string sim = path("ticks" + std::to_string(n++) + ".sim");
        ASSERT_EQ("", runText(std::string(c.settings) +
                                  "instance top\nattribute {top a} int\n0 5\n40 -3\n",
                              sim));
        EXPECT_EQ(c.expected, testsupport::readFile(sim + "/JYX_TELVA_SIM_LastSummaryTime"));
    }
}

// One thread builds the trees in the order of the events: a description, or
// a seed, always gives the same bytes (more threads give the same values).
TEST_F(SampleDataTest, TheSameInputGivesTheSameBytes) {
    auto bytes = [&](const std::string& simulation) {
        return testsupport::readFile(database(simulation));
    };
    ASSERT_EQ("", runText(kSmall, path("small1.sim")));
    ASSERT_EQ("", runText(kSmall, path("small2.sim")));
    EXPECT_EQ(bytes(path("small1.sim")), bytes(path("small2.sim")));

    Options options;
    options.synthetic = true;
    options.tracks = 4;
    options.events = 3000;
    options.seed = 7;
    std::string error;
    for (const char* name : {"seven1", "seven2"}) {
        options.output = path(name);
        ASSERT_EQ(0, sample_data::run(options, error)) << error;
    }
    EXPECT_EQ(bytes(path("seven1")), bytes(path("seven2")));
    options.threads = 4;
    options.output = path("threads");
    ASSERT_EQ(0, sample_data::run(options, error)) << error;
    EXPECT_EQ(testsupport::readFile(path("seven1/JYX_TELVA_SIM_summary.tcl")),
              testsupport::readFile(path("threads/JYX_TELVA_SIM_summary.tcl")));
    options.threads = 1;
    options.seed = 8;
    options.output = path("eight");
    ASSERT_EQ(0, sample_data::run(options, error)) << error;
    EXPECT_NE(bytes(path("seven1")), bytes(path("eight")));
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
        {{"--synthetic", "--threads", "0", "d"}, "--threads takes 1 to 16."},
        {{"--synthetic", "--threads", "17", "d"}, "--threads takes 1 to 16."},
        {{"--threads", "4", "d.txt", "out"}, ""},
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

// A description read from a pipe is read once: its events are written.
TEST(SampleDataProgram, ADescriptionFromAPipeIsReadOnce) {
    testsupport::TempDir dir;
    int status = -1;
    std::string file = dir.path("file.sim"), pipe = dir.path("pipe.sim");
    std::string out =
        command(std::string(V2_SAMPLE_DATA_TOOL " " V2_SAMPLE_DATA_EXAMPLE " ") + file, status);
    ASSERT_EQ(0, status) << out;
    out = command(
        std::string("cat " V2_SAMPLE_DATA_EXAMPLE " | " V2_SAMPLE_DATA_TOOL " /dev/stdin ") + pipe,
        status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ(testsupport::readFile(file + "/JYX_TELVA_SIM_summary.tcl"),
              testsupport::readFile(pipe + "/JYX_TELVA_SIM_summary.tcl"));
    std::string db = "/JYX_TELVA_SIM_history.data.analysis.analog";
    EXPECT_EQ(testsupport::readFile(file + db), testsupport::readFile(pipe + db));
}

// Hostile command lines: a status of 1 and one line naming the problem (a
// wrong command line adds the hint), nothing left in the directory.
TEST(SampleDataProgram, CommandLinesGiveOneClearLine) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path("d.txt"), "instance top\n");
    std::string tool = V2_SAMPLE_DATA_TOOL, d = dir.path("d.txt"), out = dir.path("out.sim");
    const std::string hint = "\nTry \"v2_sample_data --help\".\n";
    std::string longType(300, 't');
    struct Case {
        std::string arguments;
        std::string error;  // after "v2_sample_data: "
    } cases[] = {
        {"--synthetic --threads 0 " + out, "--threads takes 1 to 16." + hint},
        {"--synthetic --tracks 100001 " + out, "--tracks takes 1 to 100000." + hint},
        {"--synthetic --events 99999999999999999999999 " + out,
         "--events takes an unsigned integer." + hint},
        {"--synthetic --seed -1 " + out, "--seed takes an unsigned integer." + hint},
        {"--" + longType + " " + d + " " + out,
         "Unknown option \"--" + std::string(62, 't') + "...\"." + hint},
        {"--synthetic --type " + longType + " " + out,
         "Unknown track type \"" + std::string(64, 't') + "...\".\n"},
        {dir.path("missing.txt") + " " + out, "Cannot read the description \"" +
                                                  dir.path("missing.txt") +
                                                  "\": No such file or directory.\n"},
        {d + " " + dir.path("no/such/parent.sim"), "Cannot make a directory in \"" +
                                                       dir.path("no/such") +
                                                       "\": No such file or directory.\n"},
        {d + " ''", "\"\" does not name a new directory.\n"},
        {d + " " + dir.path("d.txt"), "\"" + d + "\" exists already; it is not replaced.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 80));
        testsupport::ProgramRun run = testsupport::runProgram(tool + " " + c.arguments);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ("v2_sample_data: " + c.error, run.err);
        EXPECT_EQ(std::vector<std::string>{"d.txt"}, namesIn(dir.path()));
    }
}

// The sample-data program running in the background, its standard output
// and error on a pipe or on a pseudo-terminal, with the default actions of
// the signals that end it.
class RunningTool {
  public:
    RunningTool(const std::vector<std::string>& arguments, bool terminal) {
        std::vector<char*> argv;
        std::string tool = V2_SAMPLE_DATA_TOOL;
        argv.push_back(&tool[0]);
        std::vector<std::string> copies = arguments;
        for (std::string& a : copies) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int pipeEnds[2] = {-1, -1};
        if (terminal) {
            pid = forkpty(&fd, nullptr, nullptr, nullptr);
        } else {
            if (pipe(pipeEnds) != 0) return;
            pid = fork();
            fd = pipeEnds[0];
        }
        if (pid == 0) {
            if (!terminal) {
                dup2(pipeEnds[1], 1);
                dup2(pipeEnds[1], 2);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (!terminal && pipeEnds[1] >= 0) close(pipeEnds[1]);
    }
    ~RunningTool() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0) close(fd);
    }

    // Reads what the program writes for up to `seconds`, until `until`
    // (when not empty) has been written; whether that came.
    bool read(double seconds, const std::string& until = "") {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!until.empty() && output.find(until) != std::string::npos) return true;
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, size_t(n));
        }
        return !until.empty() && output.find(until) != std::string::npos;
    }
    // Sends `sig` and waits for the end (killing the program after 30 s);
    // the wait status.
    int stop(int sig) {
        kill(pid, sig);
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) kill(pid, SIGKILL);
            read(0.05);
        }
        pid = -1;
        return status;
    }

    pid_t pid = -1;
    int fd = -1;
    std::string output;
};

// Waits until the hidden directory of `name` holds a database of some size.
bool waitForTheDatabase(const std::string& directory, const std::string& name) {
    for (int i = 0; i < 600; ++i) {
        for (const std::string& n : namesIn(directory))
            if (n.compare(0, name.size() + 6, "." + name + ".part") == 0 &&
                testsupport::fileSize(directory + "/" + n +
                                      "/JYX_TELVA_SIM_history.data.analysis.analog") > 0)
                return true;
        usleep(50000);
    }
    return false;
}

// SIGINT, SIGTERM and SIGHUP end a run as they would have, and remove the
// hidden directory it was writing.
TEST(SampleDataProgram, SignalsRemoveTheHiddenDirectory) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        testsupport::TempDir dir;
        RunningTool tool(
            {"--synthetic", "--tracks", "4", "--events", "1000000000", dir.path("big.sim")}, false);
        ASSERT_GT(tool.pid, 0);
        ASSERT_TRUE(waitForTheDatabase(dir.path(), "big.sim")) << tool.output;
        usleep(200000);
        int status = tool.stop(sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status << tool.output;
        EXPECT_EQ(std::vector<std::string>{}, namesIn(dir.path()));
    }
}

// A long run shows its progress on a terminal (events, rate, time left) and
// nothing when its output is not a terminal.
TEST(SampleDataProgram, ProgressOnlyOnATerminal) {
    testsupport::TempDir dir;
    std::vector<std::string> arguments = {"--synthetic", "--events", "1000000000",
                                          dir.path("long.sim")};
    {
        RunningTool tool(arguments, true);
        ASSERT_GT(tool.pid, 0);
        EXPECT_TRUE(tool.read(60, " left")) << tool.output;
        tool.stop(SIGINT);
        std::regex line("\r[0-9]+ events written, [0-9.e+]+ events/s, [0-9]+:[0-9][0-9] left");
        EXPECT_TRUE(std::regex_search(tool.output, line)) << tool.output;
    }
    RunningTool tool(arguments, false);
    ASSERT_GT(tool.pid, 0);
    ASSERT_TRUE(waitForTheDatabase(dir.path(), "long.sim"));
    tool.read(3);
    tool.stop(SIGTERM);
    EXPECT_EQ("", tool.output);
    EXPECT_EQ(std::vector<std::string>{}, namesIn(dir.path()));
}

// A full file system (a small one of our own, where this process may mount
// one): one line naming the file and the reason, status 1, and no directory
// left, whether the first page or a later one finds no room.
TEST(SampleDataProgram, AFullFileSystemIsReportedAndLeavesNothing) {
    testsupport::TempDir dir;
    std::string mount = dir.path("small");
    ASSERT_EQ(0, ::mkdir(mount.c_str(), 0700));
    // A private mount namespace (and user namespace, where needed) keeps the
    // file system from anyone else and takes it away at the end.
    std::string unshare;
    for (const char* how : {"unshare -m", "unshare -rm"}) {
        std::string probe = std::string(how) + " sh -c 'mount -t tmpfs -o size=64k tmpfs " + mount +
                            " && echo mounted' 2>/dev/null";
        if (testsupport::runProgram(probe).out == "mounted\n") {
            unshare = how;
            break;
        }
    }
    if (unshare.empty()) GTEST_SKIP() << "no private file system can be mounted here";
    for (const char* size : {"64k", "3m"}) {
        SCOPED_TRACE(size);
        std::string script = "mount -t tmpfs -o size=" + std::string(size) + " tmpfs " + mount +
                             " && { " V2_SAMPLE_DATA_TOOL
                             " --synthetic --tracks 8 --events "
                             "400000 " +
                             mount + "/out.sim; echo status $?; ls -A " + mount + "; }";
        testsupport::ProgramRun run = testsupport::runProgram(unshare + " sh -c '" + script + "'");
        EXPECT_EQ("status 1\n", run.out);
        std::regex message("v2_sample_data: The file \"" + mount +
                           "/\\.out\\.sim\\.part[A-Za-z0-9]{6}/"
                           "JYX_TELVA_SIM_history\\.data\\.analysis\\.analog\" cannot grow: "
                           "No space left on device\\.\n");
        EXPECT_TRUE(std::regex_match(run.err, message)) << run.err;
    }
}

}  // namespace
}  // namespace sample_data
}  // namespace _jyx_telva_v2
