// The query tool run as a program on simulation directories written by the
// sample-data tool: the worked examples of every line kind, the track list,
// and its error lines and statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "storage/filedb/FileDbTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using Outcome = testsupport::ProgramRun;

// Runs the query tool with `arguments` (already quoted for the shell).
Outcome query(const std::string& arguments) {
    return testsupport::runProgram(std::string(V2_QUERY_TOOL) + " " + arguments);
}

// The value column of the tool's lines ("start end value") as written.
std::vector<std::string> texts(const std::string& out) {
    std::vector<std::string> all;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        all.push_back(line.substr(line.rfind(' ') + 1));
    }
    return all;
}

// The values column of the tool's lines ("start end value").
std::vector<double> values(const std::string& out) {
    std::vector<double> all;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned long long start, end;
        double value;
        if (sscanf(line.c_str(), "%llu %llu %lf", &start, &end, &value) == 3) all.push_back(value);
    }
    return all;
}

class QueryToolTest : public ::testing::Test {
  protected:
    // A simulation directory written from `description` by the sample-data
    // tool.
    std::string simulation(const std::string& name, const std::string& description) {
        std::string file = dir.path(name + ".txt");
        std::ofstream(file) << description;
        std::string target = dir.path(name);
        std::string command = std::string(V2_SAMPLE_DATA_TOOL) + " " + file + " " + target;
        EXPECT_EQ(0, system(command.c_str())) << command;
        return target;
    }
    Outcome run(const std::string& sim, const std::string& kind, uint64_t from, uint64_t to,
                int segments, const std::string& descriptor) {
        Outcome r =
            query("lines " + sim + " " + kind + " " + std::to_string(from) + " " +
                  std::to_string(to) + " " + std::to_string(segments) + " '" + descriptor + "'");
        EXPECT_EQ(0, r.status) << r.err;
        return r;
    }
    std::vector<double> line(const std::string& sim, const std::string& kind, uint64_t from,
                             uint64_t to, int segments, const std::string& descriptor) {
        return values(run(sim, kind, from, to, segments, descriptor).out);
    }
    // The value column as written ("-" for a segment without data).
    std::vector<std::string> text(const std::string& sim, const std::string& kind, uint64_t from,
                                  uint64_t to, int segments, const std::string& descriptor) {
        return texts(run(sim, kind, from, to, segments, descriptor).out);
    }

    testsupport::TempDir dir;
};

const char* const kExamples =
    "resolution 1000\n"
    "unit ns\n"
    "runtime 3000\n"
    "instance top\n"
    "attribute {top flag} bool\n"
    "40 1\n50 0\n60 1\n70 1\n"
    "attribute {top load} int\n"
    "20 10\n30 -20\n"
    "attribute {top count} unsigned\n"
    "20 5\n"
    "attribute {top low} int\n"
    "10 -2147483648\n"
    "20 5\n"
    "socket {top s} initiator\n"
    "0 10 100 1 read\n"
    "10 2500 50 1 write\n"
    "60 4 40 1 read\n"
    "64 4 40 1 read\n";

TEST_F(QueryToolTest, WorkedExamplesOfTheLineKinds) {
    std::string sim = simulation("examples", kExamples);
    // Samples 1, 0, 1, 1 in one segment: 75 percent.
    EXPECT_EQ((std::vector<double>{75}), line(sim, "ratio-percent", 40, 79, 1, "top flag"));
    // A segment before the first sample has no value for any attribute kind
    // (not the starting extremes the readers keep for the viewer); the
    // extremes of the type are values where a sample holds them.
    for (const char* kind : {"1", "2", "3", "4", "6", "7", "8", "19", "21"}) {
        EXPECT_EQ((std::vector<std::string>{"-", "-"}), text(sim, kind, 0, 19, 2, "top load"))
            << kind;
        EXPECT_EQ((std::vector<std::string>{"-"}), text(sim, kind, 0, 19, 1, "top count")) << kind;
    }
    EXPECT_EQ((std::vector<std::string>{"-", "-2147483648", "5"}),
              text(sim, "attribute-minimum", 0, 29, 3, "top low"));
    EXPECT_EQ((std::vector<std::string>{"-", "-2147483648", "5"}),
              text(sim, "attribute-maximum", 0, 29, 3, "top low"));
    // A sample cut by a boundary: its value counts where it starts, its
    // integral in proportion; the sign of a negative track is kept.
    // (the second segment holds 10 of the 2970 ticks of the sample -20)
    EXPECT_EQ((std::vector<double>{10, -5940}), line(sim, "sample-average", 20, 39, 2, "top load"));
    EXPECT_EQ((std::vector<double>{10, -20}),
              line(sim, "attribute-average", 20, 39, 2, "top load"));
    EXPECT_EQ((std::vector<double>{-5}), line(sim, "attribute-average", 20, 39, 1, "top load"));
    EXPECT_EQ((std::vector<double>{0}), line(sim, "power-average", 30, 39, 1, "top load"));
    // A call of 10 ticks over an item of 10 ticks, cut 4 ticks in: 0.4 of it
    // in the first segment, 0.6 in the second.
    std::vector<double> cut = line(sim, "transaction-count", 0, 9, 2, "top s");
    ASSERT_EQ(2u, cut.size());
    EXPECT_NEAR(0.5, cut[0], 1e-9);  // 5 ticks of 10
    cut = line(sim, "transaction-count", 0, 9, 1, "top s");
    EXPECT_NEAR(1.0, cut[0], 1e-9);
    // One call in a segment: throughput over its own duration (100 bytes in
    // 10 ticks of 1 ps); two calls: over the segment (80 bytes in 10 ps).
    EXPECT_NEAR(1e7, line(sim, "data-throughput", 0, 9, 1, "top s READ")[0], 1e-3);
    EXPECT_NEAR(8e6, line(sim, "data-throughput", 60, 69, 1, "top s READ")[0], 1e-3);
    // A segment without calls: no transactions, no throughput, no busy time;
    // and no latency or peak, which have no value.
    for (int kind = 9; kind <= 18; ++kind) {
        bool perCall = kind == 12 || kind == 13 || kind >= 15;
        EXPECT_EQ((std::vector<std::string>{perCall ? "-" : "0"}),
                  text(sim, std::to_string(kind), 80, 99, 1, "top s READ"))
            << kind;
    }
    // 2500 ticks of 1000 fs: a maximum latency of 2.5 ns.
    EXPECT_NEAR(2.5, line(sim, "maximum-latency", 10, 19, 1, "top s WRITE")[0], 1e-9);
    // Both directions: every call, the peak rate of 10 bytes a tick.
    EXPECT_NEAR(4, line(sim, "transaction-count", 0, 99, 1, "top s")[0], 1e-9);
    EXPECT_NEAR(1e7, line(sim, "peak-data-throughput", 0, 99, 1, "top s")[0], 1e-3);
}

TEST_F(QueryToolTest, ListsTracks) {
    std::string sim = simulation("list", kExamples);
    Outcome r = query("tracks " + sim);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("# run time 3000 ticks, 1000 fs per tick, default unit ns"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("top load\tattribute int\t2 items\t20..3000")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("top flag\tattribute bool")) << r.out;
}

// A FIFO, a directory or a device in the database's place is refused at
// once: a FIFO made the tool wait for ever.
TEST_F(QueryToolTest, ADatabaseThatIsNotARegularFileIsRefused) {
    const std::string name = "JYX_TELVA_SIM_history.data.analysis.analog";
    std::string fifo = dir.path("fifo"), directory = dir.path("directory"),
                device = dir.path("device");
    for (const std::string& d : {fifo, directory, device}) mkdir(d.c_str(), 0755);
    ASSERT_EQ(0, mkfifo((fifo + "/" + name).c_str(), 0644));
    ASSERT_EQ(0, mkdir((directory + "/" + name).c_str(), 0755));
    ASSERT_EQ(0, symlink("/dev/null", (device + "/" + name).c_str()));
    for (const std::string& d : {fifo, directory, device}) {
        for (const std::string& command : {"tracks " + d, "lines " + d + " 6 0 10 2 'top load'"}) {
            Outcome r = testsupport::runProgram("timeout 120 " + std::string(V2_QUERY_TOOL) + " " +
                                                command + " 2>&1; echo status $?");
            EXPECT_EQ("v2_query: " + d + "/" + name + " is not a regular file\nstatus 1\n", r.out)
                << command;
        }
    }
}

// A damaged database is listed as far as it reads, its damaged tracks named
// as damaged with the byte offset of the damage, and the status is 1; a
// damaged track's line says so instead of "no data".
TEST_F(QueryToolTest, DamagedDatabasesAreReportedAsDamaged) {
    std::string sim = simulation("damaged", kExamples);
    Outcome sound = query("tracks " + sim);
    ASSERT_EQ(0, sound.status) << sound.err;
    ASSERT_EQ(std::string::npos, sound.out.find("damaged")) << sound.out;

    // Cut where the written data is half done (the file-database header's
    // size field, at byte offset 8 + 72, tells where it ends).
    std::string file = sim + "/JYX_TELVA_SIM_history.data.analysis.analog";
    std::string bytes = testsupport::readFile(file);
    uint64_t used = 0;
    std::memcpy(&used, bytes.data() + 80, 8);
    ASSERT_LT(used, bytes.size());
    ASSERT_TRUE(testsupport::writeFile(file, bytes.substr(0, used / 2)));

    // The listing: what is not damaged reads as in the whole file, damage
    // found at the open is named, and the status is 1.
    Outcome cut = query("tracks " + sim);
    EXPECT_EQ(1, cut.status) << cut.err;
    std::istringstream listed(cut.out);
    std::string entry;
    while (std::getline(listed, entry)) {
        if (entry.find("\tdamaged") == std::string::npos) {
            EXPECT_NE(std::string::npos, sound.out.find(entry + "\n")) << entry;
        }
    }
    std::istringstream errors(cut.err);
    std::string error;
    int damageLines = 0;
    while (std::getline(errors, error)) {
        EXPECT_EQ(0u, error.find("v2_query: damaged: \"" + file + "\"")) << error;
        ++damageLines;
    }
    EXPECT_GT(damageLines, 0);

    // The writers put every tree's blocks after its tree data: a walk finds
    // each track cut off at its root block, and its line says so.
    for (const char* track : {"top flag", "top load", "top count"}) {
        Outcome r = query("lines " + sim + " 6 0 2999 3 '" + track + "'");
        EXPECT_EQ(1, r.status) << track << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find("v2_query: damaged: \"" + file + "\": track {" +
                                                track + "} at byte offset "))
            << track << ": " << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("no data")) << track << ": " << r.err;
    }
}

TEST_F(QueryToolTest, ErrorsAreOneLineAndAStatus) {
    std::string sim = simulation("errors", kExamples);
    std::string empty = dir.path("empty");
    mkdir(empty.c_str(), 0755);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"tracks " + dir.path("none"), 1, "v2_query: no such directory: " + dir.path("none")},
        {"tracks " + empty, 1, "v2_query: no analysis database in " + empty},
        {"lines " + sim + " 6 0 10 2 'top nothing'", 1, "v2_query: unknown track: top nothing"},
        {"lines " + sim + " 6 10 0 2 'top load'", 1, "v2_query: bad range: 10 is after 0"},
        {"lines " + sim + " 6 5000 6000 2 'top load'", 1,
         "v2_query: bad range: 5000 is after the run time 3000"},
        {"lines " + sim + " 6 -1 10 2 'top load'", 1, "v2_query: bad range"},
        {"lines " + sim + " 6 0 10 0 'top load'", 1, "v2_query: bad segment count: 0"},
        {"lines " + sim + " nonsense 0 10 2 'top load'", 2, "v2_query: unknown line kind"},
        {"frob " + sim, 2, "v2_query: unknown command: frob"},
        {"", 2, "v2_query: a command and a directory are needed"},
        // Numbers that name no line kind are refused with the list of kinds.
        {"lines " + sim + " 0 0 10 2 'top load'", 2, "v2_query: unknown line kind: 0 (the kinds:"},
        {"lines " + sim + " 5 0 10 2 'top load'", 2, "v2_query: unknown line kind: 5 (the kinds:"},
        {"lines " + sim + " 20 0 10 2 'top load'", 2, "v2_query: unknown line kind: 20"},
        {"lines " + sim + " 22 0 10 2 'top load'", 2, "v2_query: unknown line kind: 22"},
        {"lines " + sim + " 23 0 10 2 'top load'", 2, "v2_query: unknown line kind: 23"},
        // Power descriptors name an instance that has the attribute.
        {"lines " + sim + " 1 0 10 2 'x_power:top nothing'", 1,
         "v2_query: unknown track: x_power:top nothing (top nothing is no instance)"},
        {"lines " + sim + " 1 0 10 2 'x_power:top load'", 1,
         "v2_query: unknown track: x_power:top load (top load is no instance)"},
        {"lines " + sim + " 1 0 10 2 'x_power:top'", 1,
         "v2_query: unknown track: x_power:top (no such attribute at or below top)"},
        // An overlong or multi-line argument is quoted by a short prefix.
        {"lines " + sim + " 6 0 10 2 '" + std::string(5000, 'q') + "'", 1,
         "v2_query: unknown track: " + std::string(160, 'q') + "... (5000 characters)"},
        {"lines " + sim + " 6 0 10 2 'top" + std::string(1, '\n') + "load'", 1,
         "v2_query: unknown track: top\\x0aload"},
        {"lines " + sim + " " + std::string(300, '7') + " 0 10 2 'top load'", 2,
         "v2_query: unknown line kind: " + std::string(160, '7') + "... (300 characters)"},
        {"--" + std::string(400, 'o') + " tracks " + sim, 2,
         "v2_query: unknown option: --" + std::string(158, 'o') + "... (402 characters)"},
        // The memory of the values is bounded before anything is read.
        {"lines " + sim +
             " 6 0 2999 10000000 'top load' 'top load' 'top load' 'top load' 'top load'",
         1,
         "v2_query: too many segments: 10000000 segments of 5 lines would take about 1192 MiB, "
         "more than the 1024 MiB a query may take"},
    };
    for (const Case& c : cases) {
        Outcome r = query(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.arguments.substr(0, 200);
        EXPECT_EQ(0u, r.err.find(c.message)) << c.arguments.substr(0, 200) << ": " << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_LT(r.err.size(), 1000u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    Outcome help = query("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("Usage: v2_query"));
}

}  // namespace
