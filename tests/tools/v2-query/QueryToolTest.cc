// The query tool run as a program on simulation directories written by the
// sample-data tool: the worked examples of every line kind, the track list,
// and its error lines and statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "storage/filedb/FileDbTestSupport.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using Outcome = testsupport::ProgramRun;

// Runs the query tool with `arguments` (already quoted for the shell).
Outcome query(const std::string& arguments) {
    return testsupport::runProgram(std::string(V2_QUERY_TOOL) + " " + arguments);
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
    std::vector<double> line(const std::string& sim, const std::string& kind, uint64_t from,
                             uint64_t to, int segments, const std::string& descriptor) {
        Outcome r =
            query("lines " + sim + " " + kind + " " + std::to_string(from) + " " +
                  std::to_string(to) + " " + std::to_string(segments) + " '" + descriptor + "'");
        EXPECT_EQ(0, r.status) << r.err;
        return values(r.out);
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
    "socket {top s} initiator\n"
    "0 10 100 1 read\n"
    "10 2500 50 1 write\n"
    "60 4 40 1 read\n"
    "64 4 40 1 read\n";

TEST_F(QueryToolTest, WorkedExamplesOfTheLineKinds) {
    std::string sim = simulation("examples", kExamples);
    // Samples 1, 0, 1, 1 in one segment: 75 percent.
    EXPECT_EQ((std::vector<double>{75}), line(sim, "ratio-percent", 40, 79, 1, "top flag"));
    // A segment before the first sample: 0 for the averages, deviations and
    // power maximum; the starting extremes for the attribute extremes.
    for (const char* kind : {"1", "2", "3", "4", "6", "7", "19"})
        EXPECT_EQ((std::vector<double>{0, 0}), line(sim, kind, 0, 19, 2, "top load")) << kind;
    EXPECT_EQ(-2147483648.0, line(sim, "attribute-maximum", 0, 19, 1, "top load")[0]);
    EXPECT_EQ(2147483647.0, line(sim, "attribute-minimum", 0, 19, 1, "top load")[0]);
    EXPECT_EQ(0.0, line(sim, "attribute-maximum", 0, 19, 1, "top count")[0]);
    EXPECT_EQ(4294967295.0, line(sim, "attribute-minimum", 0, 19, 1, "top count")[0]);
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
    // A segment without calls gives 0 for every socket kind.
    for (int kind = 9; kind <= 18; ++kind)
        EXPECT_EQ(0.0, line(sim, std::to_string(kind), 80, 99, 1, "top s READ")[0]) << kind;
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
    };
    for (const Case& c : cases) {
        Outcome r = query(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.arguments;
        EXPECT_EQ(0u, r.err.find(c.message)) << c.arguments << ": " << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    Outcome help = query("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("Usage: v2_query"));
}

}  // namespace
