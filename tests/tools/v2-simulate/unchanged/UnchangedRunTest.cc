// v2_simulate leaves the program's run as it is: every kind of breakpoint,
// step, watch and trace, each armed, taken a few times and removed, then
// the run to the program's end, under the real debugger side and qemu. The
// program's own output, its end time and sc_delta_count() at its end must
// be those of the program run alone.
// - programs/writer.cc: a signal written every cycle that no process waits
//   on (a watch that made SystemC's value-changed event would add a delta
//   cycle per write), an event, a thread and methods; it prints its counts,
//   end time and delta count itself. Its channel stops come where plain gdb
//   stops at the signal's sc_signal_t<int>::update, at the same time and
//   delta.
// - the sample (after gdb.sample_build): its output against the program run
//   alone; its delta count at the end (the line after its sc_start, read by
//   gdb) against the run with no other breakpoint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

const std::string kSample = std::string(V2_SAMPLE_BUILD) + "/build/one_initiator";

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> linesWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text))
        if (startsWith(line, prefix)) found.push_back(line);
    return found;
}

// The line of a source file that holds `mark`, 0 when none does.
int lineOf(const std::string& file, const std::string& mark) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find(mark) != std::string::npos) return number;
    return 0;
}

// The sample's own lines: its errors and end time.
std::vector<std::string> sampleLines(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text))
        if (startsWith(line, "errors ") || startsWith(line, "end time ")) found.push_back(line);
    return found;
}

// The values gdb printed ("$N = VALUE").
std::vector<std::string> printedValues(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text)) {
        const size_t equals = line.find(" = ");
        if (startsWith(line, "$") && equals != std::string::npos)
            found.push_back(line.substr(equals + 3));
    }
    return found;
}

// {TIME DELTA} of a stop line "stop REASON time T delta D process P".
std::string timeAndDelta(const std::string& stop) {
    const size_t time = stop.find(" time ");
    const size_t process = stop.find(" process ");
    if (time == std::string::npos || process == std::string::npos) return stop;
    return stop.substr(time + 6, process - time - 6);
}

// One kind: the commands that arm it and take its stops (the tool's run
// control), and how many "stop " lines they print.
struct Kind {
    const char* name;
    std::string commands;
    size_t stops;
};

class UnchangedRunTest : public ::testing::Test {
  protected:
    // The tool's run of `program` with the commands `text`.
    ProgramRun simulate(const std::string& program, const std::string& text) {
        const std::string file = dir.path("commands.txt");
        EXPECT_TRUE(testsupport::writeFile(file, text));
        ::mkdir(dir.path("tmp").c_str(), 0700);
        return runProgram(
            "env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" + quote(dir.path("tmp")) +
            " timeout -k 10 400 " + V2_SIMULATE + " run " + quote(program) + " " + quote(file));
    }
    // The program run alone under qemu-i386.
    ProgramRun alone(const std::string& program) {
        return runProgram("SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 120 qemu-i386 -L / " +
                          quote(program));
    }
    testsupport::TempDir dir;
};

TEST_F(UnchangedRunTest, EveryKindLeavesTheWritersRunAsItIs) {
    const ProgramRun plain = alone(V2_WRITER);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> expected = linesWith(plain.out, "writer: ");
    ASSERT_EQ(expected.size(), 2u) << plain.out;
    ASSERT_EQ(expected[1].find("writer: end time 2 us deltas "), 0u) << expected[1];
    const int tickLine = lineOf(V2_WRITER_SOURCE, "line-mark: tick");
    ASSERT_GT(tickLine, 0);
    // clang-format off
    const Kind kinds[] = {
        {"time",         "break-time 500 ns\ncontinue\ndelete-breakpoints\n", 1},
        {"process",      "break-process top.run\ncontinue\ncontinue\ncontinue\n"
                         "delete-breakpoints\n", 3},
        {"event",        "break top.pulse\ncontinue\ncontinue\ncontinue\ndelete-breakpoints\n", 3},
        {"channel",      "break top.level\ncontinue\ncontinue\ncontinue\ndelete-breakpoints\n", 3},
        {"source line",  "break-line writer.cc " + std::to_string(tickLine) +
                         "\ncontinue\ncontinue\ncontinue\ndelete-breakpoints\n", 3},
        {"function",     "break-function Top::note\ncontinue\ncontinue\ncontinue\n"
                         "delete-breakpoints\n", 3},
        {"step delta",   "step-delta\nstep-delta\nstep-delta\n", 3},
        {"step time",    "step-time\nstep-time\nstep-time\n", 3},
        {"watch",        "run-for 105 ns\nwatch top.level d\nrun-for 100 ns\nwatch top.level d\n", 2},
        {"trace",        "trace top.level\nrun-for 105 ns\n", 1},
    };
    // clang-format on
    std::vector<std::string> channelStops;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const ProgramRun run = simulate(V2_WRITER, kind.commands + "continue\nquit\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> stops = linesWith(run.out, "stop ");
        // The elaboration stop first, the end after the kind's.
        EXPECT_EQ(stops.size(), 1 + kind.stops) << run.out;
        EXPECT_EQ(linesWith(run.out, "end status 0").size(), 1u) << run.out;
        EXPECT_EQ(linesWith(run.out, "writer: "), expected) << run.out;
        if (std::string(kind.name) == "channel")
            for (size_t i = 1; i < stops.size(); ++i)
                channelStops.push_back(timeAndDelta(stops[i]));
    }
    {
        SCOPED_TRACE("plain gdb's stops at the signal's update");
        const std::string socket = dir.path("gdbstub");
        const std::string script = dir.path("plain.gdb");
        std::string text = "set sysroot /\nset pagination off\ntarget remote " + socket +
                           "\nbreak sc_core::sc_signal_t<int, (sc_core::sc_writer_policy)0>::update"
                           "\n";
        for (int i = 0; i < 3; ++i)
            text +=
                "continue\nprintf \"update %llu delta %llu\\n\", "
                "this->m_simc->m_curr_time.m_value, this->m_simc->m_delta_count\n";
        text += "kill\nquit\n";
        ASSERT_TRUE(testsupport::writeFile(script, text));
        // qemu waits for gdb on its socket: gdb starts once the socket is there.
        const ProgramRun gdb =
            runProgram("SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 200 qemu-i386 -L / -g " +
                       quote(socket) + " " + quote(V2_WRITER) + " & while [ ! -S " + quote(socket) +
                       " ]; do sleep 0.01; done; timeout -k 10 200 gdb -batch -nx -iex "
                       "'set debuginfod enabled off' " +
                       quote(V2_WRITER) + " -x " + quote(script) + "; wait");
        std::vector<std::string> updates;
        for (const std::string& line : linesWith(gdb.out, "update "))
            updates.push_back(line.substr(7));
        ASSERT_EQ(updates.size(), 3u) << gdb.out << gdb.err;
        EXPECT_EQ(channelStops, updates);
    }
}

TEST_F(UnchangedRunTest, EveryKindLeavesTheSamplesRunAsItIs) {
    const ProgramRun plain = alone(kSample);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> expected = {"errors 0 accesses 10 6", "end time 160 ns"};
    ASSERT_EQ(sampleLines(plain.out), expected) << plain.out;
    const std::string designs = std::string(V2_SAMPLE_SOURCE) + "/designs/one_initiator.cpp";
    const std::string memory = std::string(V2_SAMPLE_SOURCE) + "/models/src/memory.cpp";
    const int endLine = lineOf(designs, "std::printf(\"errors");
    const int transportLine = lineOf(memory, "void Memory::b_transport");
    ASSERT_GT(endLine, 0);
    ASSERT_GT(transportLine, 0);
    // After the kind's stops: the line after sc_start, where gdb reads the
    // delta count, then the program's end. sc_delta_count() is inline and
    // the sample has no copy of its own: gdb reads the library's context.
    const std::string atEnd = "break-line one_initiator.cpp " + std::to_string(endLine) +
                              "\ncontinue\neval {print (unsigned long long)"
                              "sc_core::sc_curr_simcontext->m_delta_count}\ncontinue\nquit\n";
    const ProgramRun base = simulate(kSample, atEnd);
    ASSERT_EQ(base.status, 0) << base.out << base.err;
    const std::vector<std::string> deltas = printedValues(base.out);
    ASSERT_EQ(deltas.size(), 1u) << base.out;
    EXPECT_EQ(sampleLines(base.out), expected) << base.out;
    // clang-format off
    const Kind kinds[] = {
        {"time",        "break-time 50 ns\ncontinue\ndelete-breakpoints\n", 1},
        {"process",     "break-process cpu.run\ncontinue\ncontinue\ncontinue\ndelete-breakpoints\n", 3},
        {"event",       "break cpu.written\ncontinue\ndelete-breakpoints\n", 1},
        {"channel",     "break cpu.progress\ncontinue\ncontinue\ncontinue\ndelete-breakpoints\n", 3},
        {"source line", "break-line memory.cpp " + std::to_string(transportLine + 1) +
                        "\ncontinue\ncontinue\ndelete-breakpoints\n", 2},
        {"function",    "break-function Memory::b_transport\ncontinue\ncontinue\ncontinue\n"
                        "delete-breakpoints\n", 3},
        {"step delta",  "step-delta\nstep-delta\nstep-delta\n", 3},
        {"step time",   "step-time\nstep-time\nstep-time\n", 3},
        {"watch",       "run-for 55 ns\nwatch ram0.count d\nwatch cpu.progress d\n", 1},
        {"trace",       "trace cpu.progress\nrun-for 55 ns\n", 1},
    };
    // clang-format on
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const ProgramRun run = simulate(kSample, kind.commands + atEnd);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // The elaboration stop, the kind's, the one at the end line.
        EXPECT_EQ(linesWith(run.out, "stop ").size(), 2 + kind.stops) << run.out;
        EXPECT_EQ(printedValues(run.out), deltas) << run.out;
        EXPECT_EQ(sampleLines(run.out), expected) << run.out;
        EXPECT_EQ(linesWith(run.out, "end status 0").size(), 1u) << run.out;
    }
}

}  // namespace
