// The report tools as the reports dialog runs them: telva_dump_events and
// telva_summary_report on directories of the sample-data tool (its example
// run, and long tracks whose trees have several levels of blocks, finished
// or left to be completed at the open), line by line; damaged, truncated
// and missing input and wrong command lines: one line on standard error and
// a non-zero status; the launchers of v2home/bin.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TempDir.h"
#include "telva-reports/ReportTools.h"

namespace {

using testsupport::lines;
using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

const char* const kDatabase = "JYX_TELVA_SIM_history.data.analysis.analog";

std::string dumpTool() { return V2_DUMP_EVENTS_TOOL; }
std::string summaryTool() { return V2_SUMMARY_REPORT_TOOL; }

// The events of the long tracks: an int attribute and a socket pair, enough
// items for three levels of blocks (256 items a block).
constexpr int kLongItems = 70000;
uint64_t attributeTime(int i) { return uint64_t(i) * 3 + uint64_t(i % 2); }
int attributeValue(int i) { return (i * 37) % 1000 - 500; }  // exact in compact codes
uint64_t callStart(int i) { return uint64_t(i) * 10; }
uint64_t callDuration(int i) { return uint64_t(i % 9) + 1; }
unsigned callBytes(int i) { return unsigned(i % 5) * 16; }
bool callWrites(int i) { return i % 3 == 0; }

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes a directory with the sample-data tool; `options` go before the
// description.
void makeRun(const std::string& description, const std::string& directory,
             const std::string& options = "") {
    ProgramRun made = runProgram(std::string(V2_SAMPLE_DATA_TOOL) + " " + options + " " +
                                 quote(description) + " " + quote(directory));
    ASSERT_EQ(0, made.status) << made.err;
}

// The directories every test reads, made once.
class ReportToolsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir();
        example = dir->path("example.sim");
        makeRun(V2_SAMPLE_DATA_EXAMPLE, example);

        std::string text = "resolution 1000\nunit ps\ninstance top\n";
        text += "attribute {top big} int\n";
        for (int i = 0; i < kLongItems; ++i)
            text +=
                std::to_string(attributeTime(i)) + " " + std::to_string(attributeValue(i)) + "\n";
        text += "socket {top bus} initiator\n";
        for (int i = 0; i < kLongItems; ++i)
            text += std::to_string(callStart(i)) + " " + std::to_string(callDuration(i)) + " " +
                    std::to_string(callBytes(i)) + " 1 " + (callWrites(i) ? "write" : "read") +
                    "\n";
        std::string description = dir->path("long.txt");
        writeFile(description, text);
        longRun = dir->path("long.sim");
        makeRun(description, longRun);
        partialRun = dir->path("partial.sim");
        makeRun(description, partialRun, "--partial");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static ProgramRun dump(const std::string& directory, const std::string& arguments) {
        return runProgram(dumpTool() + " " + quote(directory) + " " + arguments);
    }
    static ProgramRun summary(const std::string& directory, const std::string& arguments = "") {
        return runProgram(summaryTool() + " " + quote(directory) + " " + arguments);
    }

    static testsupport::TempDir* dir;
    static std::string example, longRun, partialRun;
};

testsupport::TempDir* ReportToolsTest::dir = nullptr;
std::string ReportToolsTest::example, ReportToolsTest::longRun, ReportToolsTest::partialRun;

// The lines after the first (the report's head, checked on its own).
std::string body(const std::string& out) {
    size_t end = out.find('\n');
    return end == std::string::npos ? std::string() : out.substr(end + 1);
}

const char* const kSocketTitle =
    "top.cpu_mem.%s.@ (top.cpu.T.isock->mem.tsock.%s, top.cpu.isock.%s, top.mem.tsock.%s)";
std::string socketTitle(const char* direction) {
    char text[256];
    std::snprintf(text, sizeof text, kSocketTitle, direction, direction, direction, direction);
    return std::string("socket ") + text + "\n";
}

// Kinds, names, ranges and units select and print what the example run
// holds, to the line.
TEST_F(ReportToolsTest, DumpSelectsByKindNameRangeAndUnit) {
    struct Case {
        std::string arguments;
        std::string head;  // the first line
        std::string body;  // the rest
    } cases[] = {
        {"-name top.cpu.load -units ns",
         "# events of " + example + ", times in ns, from 0 ns to the end of the run (1000 ns)",
         "attribute int top.cpu.load\n0 0\n100 40\n400 75\n800 10\n"},
        // Both ends are included; times are exact decimals of the unit.
        {"-name top.cpu.load -units ps -from 100000 -to 400000",
         "# events of " + example + ", times in ps, from 100000 ps to 400000 ps",
         "attribute int top.cpu.load\n100000 40\n400000 75\n"},
        {"-name top.cpu.busy -units us", "", "attribute bool top.cpu.busy\n0 0\n0.1 1\n0.9 0\n"},
        {"-name top.cpu.busy -units ms -to 1", "",
         "attribute bool top.cpu.busy\n0 0\n0.0001 1\n0.0009 0\n"},
        // Ranges beyond 2^31 and 2^32 in small units.
        {"-name top.cpu.load -units fs -from 100000000 -to 10000000000", "",
         "attribute int top.cpu.load\n100000000 40\n400000000 75\n800000000 10\n"},
        {"-name top.cpu.load -units fs -from 4294967296", "", "attribute int top.cpu.load\n"},
        // A range between two ticks selects no item.
        {"-name top.cpu.load -units fs -from 1 -to 999999", "", "attribute int top.cpu.load\n"},
        // An empty unit is the run's own, and so is no unit.
        {"-name top.mem.level -units ''", "",
         "attribute longdouble top.mem.level\n0 0.5\n300 0.75\n"},
        {"-name top.cpu.load",
         "# events of " + example + ", times in ns, from 0 ns to the end of the run (1000 ns)",
         "attribute int top.cpu.load\n0 0\n100 40\n400 75\n800 10\n"},
        {"-name top.cpu.load -from 100 -to 400",
         "# events of " + example + ", times in ns, from 100 ns to 400 ns",
         "attribute int top.cpu.load\n100 40\n400 75\n"},
        {"-name 'top.mem.b*' -units ns", "",
         "attribute longlong top.mem.balance\n0 -5\n600 12\n"
         "attribute ulonglong top.mem.bytes\n0 0\n250 192\n750 384\n"},
        {"-name 'top.cache.hit_ratio.[RW]*' -units ns", "",
         "attribute bool top.cache.hit_ratio.READ\n10 1\n30 1\n"
         "attribute bool top.cache.hit_ratio.WRITE\n20 0\n40 1\n"},
        // Sockets: start, duration and bytes; a pair is selected through
        // the sockets that show it.
        {"-kind socket -name 'top.cpu*' -units ns -from 20 -to 30", "",
         socketTitle("BOTH") + "20 15 64\n30 50 128\n" + socketTitle("READ") + "30 50 128\n" +
             socketTitle("WRITE") + "20 15 64\n"},
        {"-kind socket -name top.mem.tsock.WRITE -units us", "",
         socketTitle("WRITE") + "0.02 0.015 64\n0.6 0.02 64\n"},
        {"-kind attribute -name top.mem.tsock.WRITE -units ns", "",
         "# no attribute track matches \"top.mem.tsock.WRITE\"\n"},
        {"-name 'top.cpu_mem.READ.@' -units ns", "",
         socketTitle("READ") + "0 10 64\n30 50 128\n100 10 0\n"},
        {"-name 'no*thing' -units ns", "", "# no track matches \"no*thing\"\n"},
    };
    for (const Case& c : cases) {
        ProgramRun r = dump(example, c.arguments);
        EXPECT_EQ(0, r.status) << c.arguments << ": " << r.err;
        EXPECT_EQ("", r.err) << c.arguments;
        if (!c.head.empty()) {
            EXPECT_EQ(c.head, lines(r.out).at(0)) << c.arguments;
        }
        EXPECT_EQ(c.body, body(r.out)) << c.arguments;
    }
}

// The kinds split the tracks; together they are every track, each item once.
TEST_F(ReportToolsTest, DumpKindsSplitTheTracks) {
    ProgramRun all = dump(example, "-units ns");
    ProgramRun sockets = dump(example, "-kind socket -units ns");
    ProgramRun attributes = dump(example, "-kind attribute -units ns");
    ASSERT_EQ(0, all.status) << all.err;
    auto count = [](const std::string& out, const std::string& start) {
        size_t n = 0;
        for (const std::string& line : lines(out))
            if (line.compare(0, start.size(), start) == 0) ++n;
        return n;
    };
    EXPECT_EQ(3u, count(sockets.out, "socket "));
    EXPECT_EQ(0u, count(sockets.out, "attribute "));
    EXPECT_EQ(20u, count(attributes.out, "attribute "));
    EXPECT_EQ(0u, count(attributes.out, "socket "));
    EXPECT_EQ(lines(all.out).size(), lines(sockets.out).size() + lines(attributes.out).size() - 1);
    // The three socket trees' lines and their 5 + 3 + 2 calls.
    EXPECT_EQ(10u + 3u, lines(sockets.out).size() - 1);
}

// The expected lines of the long int track in [from, to] (ps = ticks).
std::string longAttributeLines(uint64_t from, uint64_t to) {
    std::string text = "attribute int top.big\n";
    for (int i = 0; i < kLongItems; ++i)
        if (attributeTime(i) >= from && attributeTime(i) <= to)
            text +=
                std::to_string(attributeTime(i)) + " " + std::to_string(attributeValue(i)) + "\n";
    return text;
}

std::string longSocketLines(const char* direction, uint64_t from, uint64_t to) {
    std::string text =
        std::string("socket top.bus.") + direction + ".@ (top.bus." + direction + ")\n";
    std::string which = direction;
    for (int i = 0; i < kLongItems; ++i) {
        if (which == "READ" && callWrites(i)) continue;
        if (which == "WRITE" && !callWrites(i)) continue;
        if (callStart(i) >= from && callStart(i) <= to)
            text += std::to_string(callStart(i)) + " " + std::to_string(callDuration(i)) + " " +
                    std::to_string(callBytes(i)) + "\n";
    }
    return text;
}

// Trees of several levels give every item once, in order, whole or in a
// range that cuts blocks anywhere; trees completed at the open (a run that
// stopped) give the same.
TEST_F(ReportToolsTest, DumpReadsEveryItemOfDeepTrees) {
    const uint64_t end = UINT64_MAX;
    struct Case {
        uint64_t from, to;
    } ranges[] = {{0, end}, {1, 2}, {76800, 153600}, {123457, 170001}, {209990, end}};
    for (const std::string& run : {longRun, partialRun}) {
        for (const Case& c : ranges) {
            std::string range = " -from " + std::to_string(c.from);
            if (c.to != end) range += " -to " + std::to_string(c.to);
            ProgramRun r = dump(run, "-kind attribute -units ps" + range);
            ASSERT_EQ(0, r.status) << run << range << ": " << r.err;
            EXPECT_EQ(longAttributeLines(c.from, c.to), body(r.out)) << run << range;
            r = dump(run, "-kind socket -name top.bus.* -units ps" + range);
            ASSERT_EQ(0, r.status) << run << range << ": " << r.err;
            EXPECT_EQ(longSocketLines("BOTH", c.from, c.to) +
                          longSocketLines("READ", c.from, c.to) +
                          longSocketLines("WRITE", c.from, c.to),
                      body(r.out))
                << run << range;
        }
    }
}

// The summary: the run, each track's kind, count, span and whole-run
// values, then the summary data; a pattern selects both.
TEST_F(ReportToolsTest, SummaryGivesTracksAndSummaryData) {
    ProgramRun r = summary(example);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::vector<std::string> all = lines(r.out);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ("# summary of " + example, all[0]);
    EXPECT_EQ("run time 1000 ns (1000 ticks of 1000000 fs), default unit ns, 23 tracks", all[1]);
    auto has = [&](const std::vector<std::string>& in, const std::string& line) {
        for (const std::string& l : in)
            if (l == line) return true;
        return false;
    };
    for (const char* line : {
             "attribute bool top.cache.hit_ratio: no items",
             "attribute int top.cpu.load: 4 items from 0 to 1000 ns",
             "  whole run: average 44, minimum 0, maximum 75, deviation 28.53068524",
             "attribute double top.cpu.temperature: 2 items from 0 to 1000 ns",
             "  whole run: average 28.375, minimum 25.5, maximum 31.25, deviation 2.875",
             "socket top.cpu_mem.WRITE.@ (top.cpu.T.isock->mem.tsock.WRITE, top.cpu.isock.WRITE, "
             "top.mem.tsock.WRITE): 2 items from 20 to 1000 ns",
             "  whole run: transactions 2, latency 17.5 ns, maximum latency 20 ns, data "
             "throughput 128 bytes/us, transaction throughput 2 /us, utilization 3.5 %",
             "# summary data (JYX_TELVA_SIM_summary.tcl), values in ns",
             "top.cpu: overall_power 2; dynamic_power 1.5; clock_power 0.25; leakage_power 0.25",
             "top.cpu.load: attribute 0 44 75",
             "top.mem.tsock: latency 21; data 0.32; throughput 0.005; utilization 10",
         })
        EXPECT_TRUE(has(all, line)) << line << "\n" << r.out;

    r = summary(example, "-name 'top.cpu.l*'");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(
        "run time 1000 ns (1000 ticks of 1000000 fs), default unit ns, 2 tracks matching "
        "\"top.cpu.l*\"\n"
        "attribute double top.cpu.leakage_power: 1 item from 0 to 1000 ns\n"
        "  whole run: average 0.25, minimum 0.25, maximum 0.25, deviation 0\n"
        "attribute int top.cpu.load: 4 items from 0 to 1000 ns\n"
        "  whole run: average 44, minimum 0, maximum 75, deviation 28.53068524\n"
        "# summary data (JYX_TELVA_SIM_summary.tcl), values in ns\n"
        "top.cpu.leakage_power: attribute 0.25 0.25 0.25\n"
        "top.cpu.load: attribute 0 44 75\n",
        body(r.out));

    // The long run: counts and spans of deep trees.
    r = summary(longRun, "-name top.big");
    ASSERT_EQ(0, r.status) << r.err;
    std::vector<std::string> big = lines(r.out);
    ASSERT_GE(big.size(), 4u) << r.out;
    EXPECT_EQ(0u, big[2].find("attribute int top.big: 70000 items from 0 to ")) << r.out;
    EXPECT_EQ(0u, big[3].find("  whole run: average ")) << r.out;
}

// A run without summary file says so and is no failure.
TEST_F(ReportToolsTest, SummaryWithoutSummaryFile) {
    testsupport::TempDir here;
    std::string run = here.path("run.sim");
    ASSERT_EQ(0, runProgram("cp -R " + quote(example) + " " + quote(run)).status);
    ASSERT_EQ(0, unlink((run + "/JYX_TELVA_SIM_summary.tcl").c_str()));
    ProgramRun r = summary(run);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("# no summary data (no file \"JYX_TELVA_SIM_summary.tcl\")", lines(r.out).back());
}

// Damaged, truncated and missing input: one line on standard error naming
// what is wrong, status 1; what could be read before the damage is printed.
TEST_F(ReportToolsTest, DamagedInputIsOneLineAndStatusOne) {
    testsupport::TempDir here;
    auto copyOf = [&](const std::string& from, const std::string& name) {
        std::string run = here.path(name);
        EXPECT_EQ(0, runProgram("cp -R " + quote(from) + " " + quote(run)).status);
        return run;
    };
    // Leaf blocks of the int track overwritten (its blocks lie after the
    // header, the registry and the tree header records, about 20 KiB, and
    // before the socket's; the file's pages after its used size are
    // unused). The summary takes whole blocks from the summaries above them
    // and reads no leaf block: only the dump meets this damage.
    std::string overwritten = copyOf(longRun, "overwritten.sim");
    {
        std::string file = overwritten + "/" + kDatabase;
        std::string bytes = readFile(file);
        ASSERT_GT(bytes.size(), 154096u);
        for (size_t i = 150000; i < 154096; ++i) bytes[i] = char(0x5a);
        writeFile(file, bytes);
    }
    // The file cut short.
    std::string cut = copyOf(longRun, "cut.sim");
    ASSERT_EQ(0, truncate((cut + "/" + kDatabase).c_str(), 60000));
    // No analysis database at all.
    std::string garbage = copyOf(example, "garbage.sim");
    writeFile(garbage + "/" + kDatabase, std::string(4000, 'x'));
    std::string empty = here.path("empty.sim");
    ASSERT_EQ(0, mkdir(empty.c_str(), 0700));
    std::string notFile = copyOf(example, "notfile.sim");
    ASSERT_EQ(0, unlink((notFile + "/" + kDatabase).c_str()));
    ASSERT_EQ(0, mkdir((notFile + "/" + kDatabase).c_str(), 0700));
    // A summary file that is not the summary format.
    std::string badSummary = copyOf(example, "badsummary.sim");
    writeFile(badSummary + "/JYX_TELVA_SIM_summary.tcl", "summary top.cpu {{latency oops}}\n");

    struct Case {
        std::string tool;
        std::string directory;
        std::string arguments;
        std::string names;  // what the line names
    } cases[] = {
        {dumpTool(), overwritten, "-units ns", kDatabase},
        {dumpTool(), cut, "-units ns", kDatabase},
        {summaryTool(), cut, "", kDatabase},
        {dumpTool(), garbage, "-units ns", kDatabase},
        {summaryTool(), garbage, "", kDatabase},
        {dumpTool(), empty, "-units ns", "no analysis database in"},
        {summaryTool(), empty, "", "no analysis database in"},
        {dumpTool(), notFile, "-units ns", "is not a regular file"},
        {dumpTool(), here.path("missing"), "-units ns",
         "no such directory: \"" + here.path("missing")},
        {summaryTool(), here.path("missing"), "", "no such directory: \"" + here.path("missing")},
        {summaryTool(), badSummary, "", "JYX_TELVA_SIM_summary.tcl:1:"},
    };
    for (const Case& c : cases) {
        ProgramRun r = runProgram(c.tool + " " + quote(c.directory) + " " + c.arguments);
        std::string what = c.tool + " " + c.directory;
        EXPECT_EQ(1, r.status) << what << "\n" << r.err;
        ASSERT_EQ(1u, lines(r.err).size()) << what << "\n" << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.names)) << what << "\n" << r.err;
        std::string tool = c.tool.substr(c.tool.rfind('/') + 1);
        EXPECT_EQ(0u, r.err.find(tool + ": ")) << r.err;
    }
    // The items before the damage are printed.
    ProgramRun r = dump(overwritten, "-kind attribute -units ps");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, body(r.out).find("attribute int top.big\n0 -500\n")) << r.out.substr(0, 200);
    // The summary's other lines are printed before its failing file.
    r = summary(badSummary);
    EXPECT_NE(std::string::npos, r.out.find("attribute int top.cpu.load: 4 items")) << r.out;
}

// Trees whose stored head disagrees with their blocks: each is damage of
// that track, found by the dump whatever its range, one line naming the
// file and the track, status 1; nothing read twice or past the blocks.
TEST_F(ReportToolsTest, DumpFindsTreesThatDisagreeWithTheirBlocks) {
    // Where the int track's tree data lies (TreeData.h: its fields).
    ProgramRun listing =
        runProgram(std::string(V2_ANALOG_DB_TOOL) + " dump " + quote(longRun + "/" + kDatabase));
    ASSERT_EQ(0, listing.status) << listing.err;
    size_t at = listing.out.find("attribute tree {top big}");
    ASSERT_NE(std::string::npos, at) << listing.out;
    at = listing.out.find("tree data at ", at);
    ASSERT_NE(std::string::npos, at);
    const size_t treeData = std::stoul(listing.out.substr(at + 13));

    testsupport::TempDir here;
    struct Case {
        size_t offset;  // in the tree data
        int width;      // bytes, little-endian
        uint64_t value;
        std::string reason;
        bool inAnyRange;  // found by a dump of a small range too
    } cases[] = {
        {32, 1, 3, "its block's children are of kind", true},  // root level one too high
        {32, 1, 1, "its block's children are of kind", true},  // one too low
        {36, 8, 100, "its blocks hold more items than the tree", true},
        // Only a walk through every block sees the items missing.
        {36, 8, 80000, "its blocks hold 70000 items, not the tree's 80000", false},
        {56, 4, 9999, "its leaf blocks have 9999 bytes", true},
        {4, 8, 20632, "at byte offset 20632", true},  // the root: the tree header list
        {4, 8, uint64_t(1) << 40, "past the end of the file", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string run = here.path("patched" + std::to_string(n++) + ".sim");
        ASSERT_EQ(0, runProgram("cp -R " + quote(longRun) + " " + quote(run)).status);
        std::string file = run + "/" + kDatabase;
        std::string bytes = readFile(file);
        for (int i = 0; i < c.width; ++i) bytes[treeData + c.offset + i] = char(c.value >> (8 * i));
        writeFile(file, bytes);
        for (const char* range : {"", " -from 100000 -to 100010"}) {
            ProgramRun r = dump(run, std::string("-kind attribute -units ps") + range);
            std::string what = std::to_string(c.offset) + "=" + std::to_string(c.value) + range;
            if (range[0] != '\0' && !c.inAnyRange) {
                EXPECT_EQ(0, r.status) << what << "\n" << r.err;
                continue;
            }
            EXPECT_EQ(1, r.status) << what << "\n" << r.err;
            ASSERT_EQ(1u, lines(r.err).size()) << what << "\n" << r.err;
            EXPECT_EQ(0u, r.err.find("telva_dump_events: \"" + file + "\": track {top big}"))
                << what << "\n"
                << r.err;
            if (range[0] == '\0') {
                EXPECT_NE(std::string::npos, r.err.find(c.reason)) << what << "\n" << r.err;
            }
            EXPECT_LE(lines(r.out).size(), size_t(kLongItems) + 2) << what;
        }
    }
}

// Damage of every kind the two reports read, in the example run (trees
// finished) and the run whose builders sleep (completed when it is opened):
// each report comes out as the undamaged database's does, or ends with
// status 1 and one line naming the file and the damage. Neither reads
// damage as other data or as no data.
TEST_F(ReportToolsTest, DamageIsReadAsTheUndamagedReportOrAsDamageByBothReports) {
    const std::string kSame;             // the report is the undamaged one
    const std::string kAnyDamage = "*";  // one line naming the file, whatever its reason
    // Where the structures lie (the listing of the database tool; the
    // builder states' fields: TreeData.h).
    auto listing = [](const std::string& run) {
        ProgramRun r =
            runProgram(std::string(V2_ANALOG_DB_TOOL) + " dump " + quote(run + "/" + kDatabase));
        EXPECT_EQ(0, r.status) << r.err;
        return r.out;
    };
    auto numberAfter = [](const std::string& text, const std::string& anchor,
                          const std::string& label) -> size_t {
        size_t at = text.find(anchor);
        EXPECT_NE(std::string::npos, at) << anchor;
        at = text.find(label, at);
        EXPECT_NE(std::string::npos, at) << label;
        return at == std::string::npos ? 0 : std::stoul(text.substr(at + label.size()));
    };
    const std::string exampleList = listing(example);
    const std::string partialList = listing(partialRun);
    const std::string exampleBytes = readFile(example + "/" + kDatabase);
    const std::string partialBytes = readFile(partialRun + "/" + kDatabase);
    auto u64 = [](const std::string& bytes, size_t at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(bytes.at(at + size_t(i)));
        return size_t(v);
    };
    const size_t loadData = numberAfter(exampleList, "{top cpu load}", "tree data at ");
    const size_t hitWriteData =
        numberAfter(exampleList, "{top cache hit_ratio WRITE}", "tree data at ");
    const size_t powerName = exampleBytes.find(std::string("top mem overall_power") + '\0');
    ASSERT_NE(std::string::npos, powerName);
    const size_t leafState = numberAfter(partialList, "{top big}", "leaf state at ");
    const size_t levelOne = u64(partialBytes, leafState + 16);
    const size_t leafBlock = u64(partialBytes, leafState + 40);
    const size_t pendingChild = u64(partialBytes, levelOne + 48);
    const size_t used = numberAfter(partialList, "file database:", "size ");
    ASSERT_NE(0u, levelOne);

    struct Case {
        const char* what;
        bool partial;               // the run whose builders sleep
        size_t offset;              // where the damage starts
        std::string bytes;          // written there; empty: a 4 KiB block zeroed
        std::string dumpReason;     // kSame, or what the one line says
        std::string summaryReason;  // the same for the summary
    };
    auto flip = [](const std::string& bytes, size_t at, size_t n) {
        std::string out = bytes.substr(at, n);
        for (char& c : out) c = char(~c);
        return out;
    };
    auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const std::vector<Case> cases = {
        {"the registry's classes zeroed", false, 4096, "", kSame,
         "is not in the database's registry"},
        {"a tree data record zeroed", false, hitWriteData / 4096 * 4096, "",
         "its tree data names sizes of no track kind",
         "its tree data names sizes of no track kind"},
        {"the default time unit's first byte flipped", false, 8 + 528,
         flip(exampleBytes, 8 + 528, 1), "its default time unit", "its default time unit"},
        {"a descriptor's end flipped", false, powerName + 21, flip(exampleBytes, powerName + 21, 1),
         "a tree header record has no usable descriptor",
         "a tree header record has no usable descriptor"},
        {"the tree's node kind another kind's", false, loadData + 72, le32(7),
         "its block has the node kind 31, not the tree's 7", "its tree is damaged"},
        {"the tree's item count one more", false, loadData + 36, le32(5),
         "its blocks hold 4 items, not the tree's 5", "its tree is damaged"},
        {"16 bytes of a leaf level's builder state flipped", true, leafState + 24,
         flip(partialBytes, leafState + 24, 16), "its builder state is damaged",
         "its builder state is damaged"},
        {"the time lengths of the block a leaf level fills zeroed", true, leafBlock + 8,
         std::string(1000, '\0'), "disagrees with its summary", "disagrees with its summary"},
        {"the values of the block a leaf level fills zeroed", true, leafBlock + 2100,
         std::string(200, '\0'), "disagrees with its summary", "disagrees with its summary"},
        {"the child summary a level holds back zeroed", true, pendingChild / 4096 * 4096, "",
         "its block record has 0 bytes", "its tree is damaged"},
        {"the file cut in the middle", true, used / 2, "cut", kAnyDamage, kAnyDamage},
    };
    // The undamaged reports without their head (which names the directory):
    // [partial][dump].
    auto tail = [](const std::string& out) { return out.substr(out.find('\n')); };
    std::string undamaged[2][2];
    for (bool partial : {false, true}) {
        const std::string& run = partial ? partialRun : example;
        undamaged[partial][true] = tail(dump(run, "-units ns").out);
        undamaged[partial][false] = tail(summary(run).out);
    }
    testsupport::TempDir here;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string from = c.partial ? partialRun : example;
        const std::string run = here.path("damaged" + std::to_string(n++) + ".sim");
        ASSERT_EQ(0, runProgram("cp -R " + quote(from) + " " + quote(run)).status);
        std::string bytes = c.partial ? partialBytes : exampleBytes;
        if (c.bytes == "cut")
            bytes.resize(c.offset);
        else if (c.bytes.empty())
            std::memset(&bytes[c.offset], 0, std::min<size_t>(4096, bytes.size() - c.offset));
        else
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
        const std::string file = run + "/" + kDatabase;
        writeFile(file, bytes);
        for (bool isDump : {true, false}) {
            ProgramRun r = isDump ? dump(run, "-units ns") : summary(run);
            const std::string& reason = isDump ? c.dumpReason : c.summaryReason;
            const std::string tool = isDump ? "telva_dump_events" : "telva_summary_report";
            if (reason.empty()) {
                EXPECT_EQ(0, r.status) << tool << ": " << r.err;
                EXPECT_EQ(undamaged[c.partial][isDump], tail(r.out)) << tool;
                continue;
            }
            EXPECT_EQ(1, r.status) << tool << ": " << r.out;
            EXPECT_EQ(1u, lines(r.err).size()) << tool << ": " << r.err;
            EXPECT_EQ(0u, r.err.find(tool + ": \"" + file + "\"")) << r.err;
            if (reason != kAnyDamage) {
                EXPECT_NE(std::string::npos, r.err.find(reason)) << tool << ": " << r.err;
            }
        }
    }
}

// Wrong command lines: one line on standard error, status 2.
TEST_F(ReportToolsTest, WrongCommandLinesAreStatusTwo) {
    struct Case {
        std::string tool;
        std::string arguments;
        std::string message;
    } cases[] = {
        {dumpTool(), "", "a simulation directory is needed"},
        {dumpTool(), quote(example) + " -units", "-units needs a value"},
        {dumpTool(), quote(example) + " -units cycles", "unknown time unit \"cycles\""},
        {dumpTool(), quote(example) + " -units ns -kind all",
         "-kind takes socket or attribute, not \"all\""},
        {dumpTool(), quote(example) + " -units ns -from -5",
         "-from takes an integer from 0 to 18446744073709551615, not \"-5\""},
        {dumpTool(), quote(example) + " -units ns -to abc",
         "-to takes an integer from 0 to 18446744073709551615, not \"abc\""},
        {dumpTool(), quote(example) + " -units ns -to 18446744073709551616",
         "-to takes an integer from 0 to 18446744073709551615"},
        {dumpTool(), quote(example) + " -units ns -from 20 -to 10",
         "the range ends (-to 10) before it starts (-from 20)"},
        {dumpTool(), quote(example) + " -units ns -name", "-name needs a value"},
        {dumpTool(), quote(example) + " -units ns -verbose", "unknown option \"-verbose\""},
        {dumpTool(), quote(example) + " " + quote(example) + " -units ns",
         "one simulation directory only"},
        {summaryTool(), "", "a simulation directory is needed"},
        {summaryTool(), quote(example) + " -name", "-name needs a value"},
        {summaryTool(), quote(example) + " -units ns", "unknown option \"-units\""},
        {summaryTool(), quote(example) + " other", "one simulation directory only"},
    };
    for (const Case& c : cases) {
        ProgramRun r = runProgram(c.tool + " " + c.arguments);
        EXPECT_EQ(2, r.status) << c.arguments << "\n" << r.err;
        EXPECT_EQ("", r.out) << c.arguments;
        ASSERT_EQ(1u, lines(r.err).size()) << c.arguments << "\n" << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
    for (const std::string& tool : {dumpTool(), summaryTool()}) {
        ProgramRun r = runProgram(tool + " --help");
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(0u, r.out.find("Usage: " + tool.substr(tool.rfind('/') + 1) + " SIMDIR"))
            << r.out;
        EXPECT_NE(std::string::npos, r.out.find("Exit status 0")) << r.out;
    }
}

// A report that cannot be written is a failure, not a short report.
TEST_F(ReportToolsTest, FailingWriteIsReported) {
    for (const std::string& command :
         {dumpTool() + " " + quote(longRun) + " -units ns", summaryTool() + " " + quote(example)}) {
        ProgramRun r = runProgram(command + " >/dev/full");
        EXPECT_EQ(1, r.status) << command;
        EXPECT_NE(std::string::npos, r.err.find("cannot write the report")) << r.err;
        EXPECT_EQ(1u, lines(r.err).size()) << r.err;
    }
}

// The launchers run the program they are given (or find) with the words
// as they are: nothing in a name or path reaches a shell as syntax.
TEST_F(ReportToolsTest, LaunchersPassTheWordsUnchanged) {
    const std::string launchers = std::string(V2_TEST_SOURCE_DIR) + "/v2home/bin/";
    testsupport::TempDir here;
    const std::string witness = here.path("ran");
    const std::string hostile =
        "top;touch " + witness + " `touch " + witness + "` $(touch " + witness + ") & | \" ' *";
    std::string env = "TELVA_DUMP_EVENTS_PROGRAM=" + quote(dumpTool()) +
                      " TELVA_SUMMARY_REPORT_PROGRAM=" + quote(summaryTool()) + " ";
    ProgramRun r = runProgram(env + quote(launchers + "telva_dump_events") + " " + quote(example) +
                              " -name " + quote(hostile) + " -units ns");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("# no track matches " + _jyx_telva_v2::report_tools::quoted(hostile) + "\n",
              body(r.out));
    r = runProgram(env + quote(launchers + "telva_summary_report") + " " + quote(example) +
                   " -name " + quote(hostile));
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("0 tracks matching")) << r.out;
    struct stat info;
    EXPECT_NE(0, stat(witness.c_str(), &info)) << "a word ran as a command";

    // Found through PATH, the launcher itself skipped: a copy of the
    // launchers in an installation of their own (no build tree beside it).
    std::string installed = here.path("inst/bin");
    ASSERT_EQ(0, runProgram("mkdir -p " + quote(installed) + " && cp " +
                            quote(launchers + "telva_dump_events") + " " +
                            quote(launchers + "telva_summary_report") + " " + quote(installed))
                     .status);
    std::string bin = here.path("bin");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
    ASSERT_EQ(0, symlink(dumpTool().c_str(), (bin + "/telva_dump_events").c_str()));
    r = runProgram("PATH=" + quote(installed) + ":" + quote(bin) + ":/usr/bin:/bin " +
                   "telva_dump_events " + quote(example) + " -name top.cpu.load -units ns");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("attribute int top.cpu.load\n0 0\n100 40\n400 75\n800 10\n", body(r.out));
    // Not found: one line, status 1 (never the launcher running itself).
    r = runProgram("PATH=" + quote(installed) + ":/usr/bin:/bin telva_summary_report " +
                   quote(example));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1u, lines(r.err).size()) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("the program telva_summary_report is not found"));
}

}  // namespace
