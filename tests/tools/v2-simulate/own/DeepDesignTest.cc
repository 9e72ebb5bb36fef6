// A design 10,000 modules deep (programs/deep.cc) under v2_simulate: the
// run-time's walks of it (the design's description at the elaboration, the
// look for spawned processes at each stop) and the tool's (the design
// database, its handles) hold it. The program runs to its end with the
// output it has alone, and the objects at its bottom are reached as plain
// gdb reaches them: a process breakpoint and its stops named by the
// process, the values of a signal and a member, and a trace, which records
// what the program records itself. The tree's rows reach the bottom of a
// design 300 levels deep (each row there is named by its whole path, so the
// rows of 10,000 levels opened one below the other take the square of the
// depth: minutes).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The program's levels of modules when it is given none.
const int kLevels = 10000;

class DeepDesignTest : public OwnProgramTest {
  protected:
    DeepDesignTest() { binary = V2_DEEP_PROGRAM; }
};

// The SystemC path of the module at the bottom of a chain of `levels`.
std::string leafPath(int levels = kLevels) {
    std::string path = "top";
    for (int level = 1; level < levels; ++level) path += ".l";
    return path + ".leaf";
}

// The lines the program printed itself ("count ...", "levels ...", "leaf
// ...", "ticks ...", "beats ...", "END ..."), in order.
std::vector<std::string> programLines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(out))
        for (const char* prefix : {"count ", "levels ", "leaf ", "ticks ", "beats ", "END "})
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// A stop of the tool: "stop REASON time T delta D process NAME".
struct DeepStop {
    std::string reason;
    unsigned long long time = 0;
    std::string process;
};

std::vector<DeepStop> deepStopsOf(const std::string& out) {
    std::vector<DeepStop> stops;
    for (const std::string& line : linesWith(out, "stop ")) {
        std::istringstream words(line.substr(5));
        DeepStop stop;
        std::string word, delta;
        words >> stop.reason >> word >> stop.time >> word >> delta >> word >> stop.process;
        stops.push_back(stop);
    }
    return stops;
}

TEST_F(DeepDesignTest, ItRunsAsAloneAndItsDeepestObjectsAreReached) {
    const ProgramRun ran = alone();
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> own = programLines(ran.out);
    ASSERT_NE(std::find(own.begin(), own.end(), "levels " + std::to_string(kLevels)), own.end())
        << ran.out;

    const std::string leaf = leafPath();
    // The thread's stops: its first run, then back from its wait at 10, 20
    // and 30 ns, each before it writes; there the values, the rows, and the
    // trace from then on.
    std::string commands = "break-process " + leaf + ".run\n";
    for (int stop = 0; stop < 4; ++stop) commands += "continue\n";
    commands += "watch " + leaf + ".count d\nwatch " + leaf + ".ticks d\n";
    commands += "trace " + leaf + ".count\ndelete-breakpoints\ncontinue\n";
    const ProgramRun run = simulateKept(commands);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    EXPECT_EQ(linesWith(run.out, "end status 0").size(), 1u);
    EXPECT_EQ(programLines(run.out), own);
    EXPECT_EQ(run.err.find("telva_gdb: "), std::string::npos) << run.err.substr(0, 4000);

    // Plain gdb at the same activation (the leaf's write of 3).
    const std::string write = std::to_string(lineOf("leaf write", V2_DEEP_SOURCE));
    const ProgramRun gdb = plainGdb("break deep.cc:" + write +
                                    "\ncontinue\ncontinue\ncontinue\n"
                                    "print g_leaf->count.m_cur_val\nprint g_leaf->ticks\n");
    const std::vector<std::string> gdbSays = gdbValues(gdb.out);
    ASSERT_EQ(gdbSays.size(), 2u) << gdb.out << gdb.err;

    // The process breakpoint's stops, named by the process's SystemC name.
    const std::vector<DeepStop> stops = deepStopsOf(run.out);
    ASSERT_EQ(stops.size(), 5u) << run.out.substr(0, 4000);  // the elaboration's first
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        EXPECT_EQ(stops[size_t(i)].reason, "process");
        EXPECT_EQ(stops[size_t(i)].time, 10000ull * unsigned(i - 1));
        EXPECT_TRUE(stops[size_t(i)].process == leaf + ".run") << stops[size_t(i)].process.size();
    }

    // After the last stop's frames: the two values.
    std::vector<std::string> printed;
    for (const std::string& line : testsupport::lines(run.out.substr(run.out.rfind("\nstop "))))
        if (line.rfind("frame ", 0) != 0 && line.rfind("stop ", 0) != 0 && !line.empty())
            printed.push_back(line);
    ASSERT_GE(printed.size(), 2u) << run.out.substr(run.out.rfind("\nstop "), 4000);
    EXPECT_EQ(printed[0], gdbSays[0]) << "the signal";
    EXPECT_EQ(printed[1], gdbSays[1]) << "the member";
    EXPECT_EQ(gdbSays[0], "2");
    EXPECT_EQ(gdbSays[1], "3");

    // The trace from the stop at 30 ns on: the program's own writes.
    std::map<long long, long long> recorded;
    for (const Event& event : trackEvents(leaf + ".count"))
        if (event.time >= 30000)
            recorded[event.time] = std::strtoll(event.value.c_str(), nullptr, 16);
    std::map<long long, long long> written;
    for (const Change& change : changesOf(ran.out, "count"))
        if (change.time >= 30000) written[(long long)change.time] = change.value;
    EXPECT_GE(written.size(), 7u) << ran.out;
    EXPECT_EQ(recorded, written);
}

// The tree's row of the leaf 300 levels down, the rows of its signal and
// thread below it (the tool's tree went at most 64 rows deep).
TEST_F(DeepDesignTest, TheTreeReachesTheBottomOfADeepDesign) {
    const int levels = 300;
    const std::string leaf = leafPath(levels);
    const ProgramRun run = simulateArguments("tree " + leaf + "\n", std::to_string(levels) + " 30");
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    const size_t at = run.out.find("\ntree " + leaf + "\n");
    ASSERT_NE(at, std::string::npos) << run.out.substr(0, 4000);
    const std::vector<std::string> rows = testsupport::lines(run.out.substr(at + leaf.size() + 7));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "leaf (module, Leaf)");
    // The leaf's rows: indented below it, its signal's and its thread's
    // among them.
    bool count = false, thread = false;
    for (size_t i = 1; i < rows.size() && rows[i].rfind("  ", 0) == 0; ++i) {
        count = count || rows[i].find(" count") != std::string::npos;
        thread = thread || rows[i].find(" run (process") != std::string::npos;
    }
    EXPECT_TRUE(count && thread) << run.out.substr(at, 2000);
}

}  // namespace
