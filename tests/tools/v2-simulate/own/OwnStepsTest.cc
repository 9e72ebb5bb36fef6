// The steps, the console and the program's end on the user's own program,
// against plain gdb on the same binary: a Step, Next or Finish from a
// process stop (a thread's first run, a method, a thread back from its
// wait, the spawned helper) lands where plain gdb lands with a breakpoint
// on the process's function, a Next over a wait with the process
// breakpoint still armed where plain gdb's Next over that wait lands, and
// never in the run-time's source; the console shows the control's stops as
// gdb shows a breakpoint, without the run-time's trap; a value asked for
// after the program's end is refused, saying so.
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// What gdb's console says in the tool's output: all but the tool's own
// lines of the stops and their frames.
std::string consoleText(const std::string& out) {
    std::string text;
    for (const std::string& line : testsupport::lines(out))
        if (line.compare(0, 5, "stop ") != 0 && line.compare(0, 6, "frame ") != 0)
            text += line + "\n";
    return text;
}

// The tool's stops in its output: the "stop ..." line and its innermost
// frame ("frame 0 FUNCTION FILE:LINE").
struct ToolStop {
    std::string stop;
    std::string function;
    int line = 0;
};

std::vector<ToolStop> toolStops(const std::string& out) {
    std::vector<ToolStop> stops;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.compare(0, 5, "stop ") == 0) stops.push_back({line, "", 0});
        if (line.compare(0, 8, "frame 0 ") == 0 && !stops.empty() && stops.back().line == 0) {
            const size_t space = line.find(' ', 8);
            stops.back().function = line.substr(8, space - 8);
            stops.back().line = std::atoi(line.substr(line.rfind(':') + 1).c_str());
        }
    }
    return stops;
}

// The line plain gdb's last stop names: "... at FILE:LINE" of a
// breakpoint's report, or the "LINE\t" of the source line it shows last.
int lastGdbLine(const std::string& out) {
    int found = 0;
    for (const std::string& line : testsupport::lines(out)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0 && line.find_first_not_of("0123456789") == tab)
            found = std::atoi(line.c_str());
    }
    return found;
}

// From each kind of the product's stop, the step lands where plain gdb's
// same step lands from a breakpoint on the process's function (or, back
// from a wait, from a breakpoint on the line of the wait: the line the
// stop shows), in the program's own code: the first step goes on from the
// line the stop showed, not to it.
TEST_F(OwnProgramTest, StepsFromProcessStopsLandWherePlainGdbLands) {
    const std::string src = source();
    const std::string waitLine = std::to_string(lineOf("stage wait"));
    const std::string helperWait = std::to_string(lineOf("helper") - 1);
    struct Case {
        const char* what;
        std::string tool;   // the tool's commands after the elaboration stop
        std::string plain;  // plain gdb's script
        const char* function;
    };
    const Case cases[] = {
        // The stage's first line reads its FIFO: the step goes into the
        // read, as gdb's.
        {"step at a thread's first run", "break-process top.stage.run\ncontinue\nstep\n",
         "break Stage::run\ncontinue\nstep\n", "sc_core::sc_fifo_in<int>::read"},
        {"next at a thread's first run", "break-process top.src.run\ncontinue\nnext\n",
         "break Source::run\ncontinue\nnext\n", "Source::run"},
        {"next at a method's stop", "break-process top.tog.tick\ncontinue\nnext\n",
         "break Toggler::tick\ncontinue\nnext\n", "Toggler::tick"},
        {"step at a method's stop", "break-process top.mon.react\ncontinue\nstep\n",
         "break Monitor::react\ncontinue\nstep\n", "Monitor::react"},
        // The stage's breakpoint stops it again as the wait returns, within
        // the next: the next goes on to where plain gdb's ends.
        {"next over a wait with the breakpoint armed",
         "break-line " + src + " " + waitLine + "\ncontinue\nbreak-process top.stage.run\nnext\n",
         "break pipeline.cc:" + waitLine + "\ncontinue\nnext\n", "Stage::run"},
        // The initiator comes back from the wait in its access: the finish
        // ends in the caller, on the line of the call.
        {"finish at a thread back from its wait",
         "break-process top.init.run\ncontinue\ncontinue\nfinish\n",
         "break Initiator::access\ncontinue\nfinish\n", "Initiator::run"},
        // The spawned helper (a child of the process that spawns it) ran
        // first at 0 ns: its breakpoint stops it back from its wait, and
        // the first next goes to the line after the wait.
        {"next at the spawned thread back from its wait",
         "run-for 1 ns\nbreak-process top.ctrl.run.helper\ncontinue\nnext\n",
         "break pipeline.cc:" + helperWait + "\ncontinue\nnext\n", "Control::help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = simulate(c.tool + "quit\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::vector<ToolStop> stops = toolStops(run.out);
        ASSERT_GE(stops.size(), 3u) << run.out;
        const ToolStop& landed = stops.back();
        const ProgramRun gdb = plainGdb(c.plain);
        const int expected = lastGdbLine(gdb.out);
        ASSERT_GT(expected, 0) << gdb.out << gdb.err;
        EXPECT_EQ(landed.function, c.function) << run.out;
        EXPECT_EQ(landed.line, expected) << run.out << "\nplain gdb:\n" << gdb.out;
        const std::string console = consoleText(run.out);
        for (const char* never : {"Control.cc", "stopForDebugger", "Program received signal"})
            EXPECT_EQ(console.find(never), std::string::npos) << never << "\n" << console;
    }
}

// The console shows a process stop as gdb shows a breakpoint (the
// process's function, file and line), a time stop with its time and delta
// cycle, and gdb's until as gdb's: none of the run-time's trap.
TEST_F(OwnProgramTest, TheConsoleShowsStopsAsGdbShowsABreakpoint) {
    const std::string src = source();
    const int tick = lineOf("tick");
    const int sinkRead = lineOf("sink read");
    const ProgramRun run = simulate(
        "break-process top.tog.tick\ncontinue\ndelete-breakpoints\nbreak-time 20 ns\n"
        "continue\nstep-delta\nbreak-process top.sink.run\ncontinue\nnext\n"
        "delete-breakpoints\nuntil " +
        src + " " + std::to_string(sinkRead) + "\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string tickAt =
        "Process top.tog.tick, Toggler::tick() at " + src + ":" + std::to_string(tick);
    EXPECT_NE(run.out.find(tickAt + "\n" + std::to_string(tick) + "\t"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nTime breakpoint, time 20 ns, delta "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nDelta cycle step, time 20 ns, delta "), std::string::npos) << run.out;
    // The sink comes back from its wait of 20 ns: its own frame.
    EXPECT_NE(run.out.find("\nProcess top.sink.run, Sink::run (this="), std::string::npos)
        << run.out;
    // gdb's until, as plain gdb prints it.
    const ProgramRun gdb =
        plainGdb("break Sink::run\ncontinue\nuntil " + std::to_string(sinkRead) + "\n");
    const std::string untilAt = "Sink::run (this=";
    EXPECT_NE(gdb.out.find(untilAt), std::string::npos) << gdb.out;
    EXPECT_NE(run.out.find(std::to_string(sinkRead) + "\t"), std::string::npos) << run.out;
    const std::string console = consoleText(run.out);
    for (const char* never : {"Program received signal SIGTRAP", "telva_v2_control_stop ()",
                              "Control.cc:", "Temporary breakpoint"})
        EXPECT_EQ(console.find(never), std::string::npos) << never << "\n" << console;
}

// After the program's end a value is not read from what is left of it:
// the tool says that the program has ended.
TEST_F(OwnProgramTest, AValueAfterTheProgramsEndIsRefusedSayingSo) {
    const ProgramRun run = simulate("continue\neval {print changes}\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\nend status 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("The program has ended: it has no values to read."), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Cannot access memory"), std::string::npos) << run.err;
}

}  // namespace
