// What v2_simulate reads of the user's own program at its stops, against
// plain gdb on the same binary and the program's own record: a signal at
// the stop of its breakpoint; whole structures, vectors, arrays and FIFOs
// and their elements in both spellings.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The tool's stops after its start ("stop REASON time T ...", the
// elaboration stop left out) and, after each, the lines it
// printed for the commands up to the next stop or change of the
// breakpoints (the watches' values; frames and the debugger's lines left
// out).
struct Stop {
    std::string reason;
    unsigned long long time = 0;
    std::vector<std::string> printed;
};

std::vector<Stop> stopsOf(const std::string& out) {
    std::vector<Stop> stops;
    bool open = false;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.rfind("stop ", 0) == 0) {
            Stop stop;
            std::istringstream words(line.substr(5));
            std::string word;
            words >> stop.reason >> word >> stop.time;
            // The start's stop comes before the commands.
            open = stop.reason != "elaborated";
            if (open) stops.push_back(stop);
            continue;
        }
        // A change of the breakpoints ends what the stop's commands print.
        if (line.rfind("breakpoints ", 0) == 0) open = false;
        // gdb's own report of the run-time's trap and the source line it
        // shows are the debugger's, not the commands'.
        static const char* const noise[] = {
            "frame ", "breakpoint", "warning: ", "quit", "end", "[Inferior", "converted ",
            "Program received signal", "telva_v2_control_stop",
            // The console's report of the stop.
            "Process ", "Elaboration done, ", "Time breakpoint, ", "Delta cycle step, ",
            "Time step, ", "Simulation ended, ", "Software instruction, ", "Event breakpoint, ",
            "Start, ", "Stopped, "};
        bool skip = !open || line.empty() ||
                    (line[0] >= '0' && line[0] <= '9' && line.find('\t') != std::string::npos);
        for (const char* prefix : noise) skip = skip || line.rfind(prefix, 0) == 0;
        if (!skip) stops.back().printed.push_back(line);
    }
    return stops;
}

// Plain gdb's script up to sc_main, where it keeps the address of `top` in
// $top: gdb unwinds no further than the SystemC library's frames, which it
// has no symbols of, so a process's stop never reaches sc_main's frame.
const std::string kTopInGdb = "break sc_main\ncontinue\nset $top = &top\n";

// At the stops of a breakpoint on top.flag the program is in the flag's
// update: SystemC has told the change and not yet copied the new value
// into the current one. Every reader of the signal reads the value the
// update wrote: the signal itself and the ports bound to it, as plain gdb
// reads the signal once the update is done (in the method the change
// wakes) and as the program recorded its changes.
TEST_F(OwnProgramTest, ASignalStopShowsTheValueItsUpdateWrote) {
    const int stops = 3;
    const char* const readers[] = {"top.flag", "top.tog.flag", "top.mon.flag"};
    std::string commands = "break top.flag\n";
    for (int i = 0; i < stops; ++i) {
        commands += "continue\n";
        for (const char* reader : readers) commands += std::string("watch ") + reader + " d\n";
    }
    // To the end, where the program prints its record.
    commands += "delete-breakpoints\ncontinue\nquit\n";
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<Change> flag = changesOf(run.out, "flag");
    ASSERT_GE(flag.size(), size_t(stops)) << run.out;

    std::string script = kTopInGdb + "break Monitor::react\n";
    for (int i = 0; i < stops; ++i) script += "continue\nprint $top->flag.m_cur_val\n";
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> gdbFlag = gdbValues(gdb.out);
    ASSERT_EQ(gdbFlag.size(), size_t(stops)) << gdb.out << gdb.err;

    const std::vector<Stop> seen = stopsOf(run.out);
    ASSERT_GE(seen.size(), size_t(stops)) << run.out;
    for (int i = 0; i < stops; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        const Stop& stop = seen[size_t(i)];
        EXPECT_EQ(stop.time, flag[size_t(i)].time) << run.out;
        const std::string value = std::to_string(flag[size_t(i)].value);
        EXPECT_EQ(gdbFlag[size_t(i)], value == "1" ? "true" : "false");
        ASSERT_EQ(stop.printed.size(), std::size(readers)) << run.out;
        for (size_t r = 0; r < std::size(readers); ++r)
            EXPECT_EQ(stop.printed[r], value) << readers[r];
    }
}

// At the same activation of top.mon.react, each whole value reads as gdb's
// print shows it, and an element reads the same in both spellings
// (X[N] and X.element[N]) for a vector and a FIFO.
TEST_F(OwnProgramTest, WholeValuesReadAsGdbPrintsThem) {
    const int activation = 3;
    const struct {
        const char* path;
        const char* gdb;  // gdb's expression of the same value
    } cases[] = {
        {"top.stage.stats", "$top->stage.stats"},
        {"top.stage.history", "$top->stage.history"},
        {"top.mem.words", "$top->mem.words"},
        {"top.stage.history[1]", "$top->stage.history._M_impl._M_start[1]"},
        {"top.stage.history.element[1]", "$top->stage.history._M_impl._M_start[1]"},
        {"top.stage.count", "$top->stage.count"},
        // The FIFO's values, oldest first: two at least at this time.
        {"top.f2.element[0]", "$top->f2.m_buf[$top->f2.m_ri]"},
        {"top.f2[1]", "$top->f2.m_buf[($top->f2.m_ri + 1) % $top->f2.m_size]"},
        {"top.f2.num_available", "$top->f2.m_num_readable - $top->f2.m_num_read"},
    };
    std::string commands = "break-process top.mon.react\n";
    std::string script = kTopInGdb + "break Monitor::react\n";
    for (int i = 0; i < activation; ++i) {
        commands += "continue\n";
        script += "continue\n";
    }
    for (const auto& c : cases) {
        commands += std::string("watch ") + c.path + " d\n";
        script += std::string("print ") + c.gdb + "\n";
    }
    commands += "watch top.f2 d\nquit\n";
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> expected = gdbValues(gdb.out);
    ASSERT_EQ(expected.size(), std::size(cases)) << gdb.out << gdb.err;

    const std::vector<Stop> seen = stopsOf(run.out);
    ASSERT_EQ(seen.size(), size_t(activation)) << run.out;
    const std::vector<std::string>& printed = seen.back().printed;
    ASSERT_EQ(printed.size(), std::size(cases) + 1) << run.out;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(printed[i], expected[i]) << cases[i].path;
    EXPECT_NE(expected[0].find("min = "), std::string::npos) << expected[0];
    EXPECT_EQ(expected[1].find("std::vector of length "), 0u) << expected[1];

    // The FIFO's own value: the values it holds, oldest first.
    const long held = std::strtol(expected[8].c_str(), nullptr, 10);
    ASSERT_GE(held, 2) << gdb.out;
    std::istringstream values(printed.back());
    std::vector<std::string> words;
    for (std::string word; values >> word;) words.push_back(word);
    ASSERT_EQ(words.size(), size_t(held)) << printed.back();
    EXPECT_EQ(words[0], expected[6]);
    EXPECT_EQ(words[1], expected[7]);
}

}  // namespace
