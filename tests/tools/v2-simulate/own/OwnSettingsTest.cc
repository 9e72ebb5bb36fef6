// gdb's own settings and commands typed at the console, on the
// approximately-timed program of a user's own (programs/atm.cc), through
// v2_simulate: the run control's own expressions are read as it wrote them
// whatever the user set (the stops come where they were asked for, at the
// time gdb itself reads there), while the user's lines are read with the
// user's settings, as plain gdb reads them on the same binary under
// qemu-i386; gdb's enable and disable of other things than breakpoints are
// gdb's; a hook on gdb's resumption cannot give the run control's trap to
// the program; a console's line goes where its first word says, whatever
// procedures a user made; a stopped debugger ends the tool after its bound.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The lines, each ended by a line end.
std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Whether `done` holds within two minutes (looked at every 100 ms).
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 1200 && !done(); ++i) ::usleep(100000);
    return done();
}

class OwnSettingsTest : public OwnProgramTest {
  protected:
    OwnSettingsTest() { binary = V2_ATM_PROGRAM; }

    // The tool's lines after the line "case NAME" (an eval of "concat case
    // NAME") up to the next such line.
    static std::vector<std::string> caseLines(const std::string& out, const std::string& name) {
        std::vector<std::string> found;
        bool in = false;
        for (const std::string& line : testsupport::lines(out)) {
            if (line.compare(0, 5, "case ") == 0) {
                in = line == "case " + name;
                continue;
            }
            if (in) found.push_back(line);
        }
        return found;
    }
};

// clang-format off
// A setting the user types, and what it makes of the user's own "print 20"
// (plain gdb's answer is the reference).
const struct {
    const char* name;
    const char* setting;
} kSettings[] = {
    {"radix16",   "set input-radix 16"},
    {"pascal",    "set language pascal"},
    {"fortran",   "set language fortran"},
    {"output16",  "set output-radix 16"},
    {"both16",    "set radix 16"},
};
// clang-format on

// gdb's own read of the simulation's time at a stop, whatever the user set.
const char kGdbTime[] =
    "eval {with language c++ -- with input-radix 10. -- with output-radix 10. -- output "
    "sc_core::sc_curr_simcontext->m_curr_time.m_value}\n";
// The settings back to gdb's defaults (a radix with a dot is decimal in
// any radix).
const char kDefaults[] =
    "eval {set language auto}\neval {set input-radix 10.}\neval {set output-radix 10.}\n";

TEST_F(OwnSettingsTest, SettingsTypedAtTheConsoleLeaveTheRunControlAlone) {
    // Each case: the setting, a run for 20 ns, a break time 30 ns later and
    // a continue to it, the user's print; then the defaults again. Each
    // case begins 50 ns after the last.
    std::string commands;
    std::string plain;
    unsigned long long begin = 0;
    for (const auto& c : kSettings) {
        commands += std::string("eval concat case ") + c.name + "\neval {" + c.setting +
                    "}\nrun-for 20 ns\n" + kGdbTime + "break-time " +
                    std::to_string(begin / 1000 + 50) + " ns\ncontinue\n" + kGdbTime +
                    "eval {print 20}\n" + kDefaults;
        plain += std::string(c.setting) +
                 "\nprint 20\nset language auto\nset input-radix 10.\n"
                 "set output-radix 10.\n";
        begin += 50000;
    }
    commands += "eval concat case end\nquit\n";
    const ProgramRun tool = simulate(commands);
    ASSERT_EQ(tool.status, 0) << tool.out << tool.err;
    const ProgramRun gdb = plainGdb(plain);
    const std::vector<std::string> gdbAnswers = gdbValues(gdb.out);
    ASSERT_EQ(gdbAnswers.size(), sizeof kSettings / sizeof kSettings[0]) << gdb.out << gdb.err;
    begin = 0;
    for (size_t i = 0; i < sizeof kSettings / sizeof kSettings[0]; ++i) {
        SCOPED_TRACE(kSettings[i].setting);
        const std::vector<std::string> lines = caseLines(tool.out, kSettings[i].name);
        const std::vector<std::string> stops = linesWith(linesText(lines), "stop ");
        ASSERT_EQ(stops.size(), 2u) << linesText(lines);
        const std::string runFor = std::to_string(begin + 20000);
        const std::string breakTime = std::to_string(begin + 50000);
        EXPECT_EQ(stops[0].find("stop time time " + runFor + " delta "), 0u) << stops[0];
        EXPECT_EQ(stops[1].find("stop time time " + breakTime + " delta "), 0u) << stops[1];
        // gdb's own read of the time at each stop, and the user's print as
        // plain gdb answers it.
        std::vector<std::string> times;
        std::string printed;
        for (const std::string& line : lines) {
            if (std::regex_match(line, std::regex("[0-9]+"))) times.push_back(line);
            if (line.rfind("$", 0) == 0 && line.find(" = ") != std::string::npos)
                printed = line.substr(line.find(" = ") + 3);
        }
        EXPECT_EQ(times, (std::vector<std::string>{runFor, breakTime}));
        EXPECT_EQ(printed, gdbAnswers[i]);
        begin += 50000;
    }
}

TEST_F(OwnSettingsTest, GdbsOwnCommandsHooksAndAUsersProcedures) {
    const int tick = lineOf("on tick", V2_ATM_SOURCE);
    ASSERT_GT(tick, 0);
    const std::string file = "atm.cc:" + std::to_string(tick);
    std::string commands =
        // The start's breakpoint is out of the program at the elaboration
        // stop.
        "eval concat case start\neval {info breakpoints}\n"
        // gdb's own enable and disable.
        "eval concat case filters\neval {bt}\neval {disable frame-filter global telva-runtime}\n"
        "eval {info frame-filter}\neval {bt}\neval {enable frame-filter global telva-runtime}\n"
        "eval {enable pretty-printer}\n"
        // A hook that gives SIGTRAP to the program as it is set going.
        "eval concat case hook\n"
        "eval {python gdb.events.cont.connect(lambda e: gdb.execute(\"handle SIGTRAP nostop "
        "noprint pass\"))}\n"
        "run-for 20 ns\nrun-for 20 ns\neval {info signals SIGTRAP}\n"
        // A user's procedures named like the debugger's words take none
        // of its lines.
        "eval concat case procedures\n"
        "eval proc break {args} {return taken}\n"
        "eval proc user_defined_break {args} {return taken}\n";
    commands += "eval break " + file + "\n";
    commands +=
        "eval user_defined_break @45.0 ns@::v2::gdb::user_defined::time_breakpoint@45000\n"
        "continue\neval expr {6 * 7}\n"
        "eval concat case end\nquit\n";
    const ProgramRun tool = simulate(commands);
    ASSERT_EQ(tool.status, 0) << tool.out << tool.err;
    const ProgramRun gdb = plainGdb("break " + file + "\nenable pretty-printer\n");
    {
        SCOPED_TRACE("the start's breakpoint");
        const std::string lines = linesText(caseLines(tool.out, "start"));
        EXPECT_TRUE(std::regex_search(lines, std::regex("\n1 +breakpoint +keep n +0x[0-9a-f]+ in "
                                                        "sc_main")))
            << lines;
    }
    {
        SCOPED_TRACE("gdb's enable and disable of other things than breakpoints");
        const std::vector<std::string> lines = caseLines(tool.out, "filters");
        const std::string all = linesText(lines);
        EXPECT_TRUE(std::regex_search(all, std::regex("100 +No +telva-runtime"))) << all;
        // Two backtraces, the run-time's stop function in the second only:
        // once the filter that leaves it out is disabled.
        size_t traces = 0, runtime = 0;
        for (const std::string& line : lines) {
            if (line.rfind("#", 0) != 0) continue;
            if (line.find(" in sc_main (") != std::string::npos) ++traces;
            if (line.find("telva_v2_control_stop") != std::string::npos) ++runtime;
        }
        EXPECT_EQ(traces, 2u) << all;
        EXPECT_EQ(runtime, 1u) << all;
        // gdb's answer to enable pretty-printer, in plain gdb's form.
        const std::regex enabled("[0-9]+ of [0-9]+ printers enabled");
        EXPECT_TRUE(std::regex_search(gdb.out, enabled)) << gdb.out;
        EXPECT_TRUE(std::regex_search(all, enabled)) << all;
        EXPECT_EQ(all.find("not a breakpoint number"), std::string::npos) << all;
    }
    {
        SCOPED_TRACE("a hook at gdb's resumption");
        const std::string lines = linesText(caseLines(tool.out, "hook"));
        EXPECT_NE(lines.find("stop time time 20000 delta "), std::string::npos) << lines;
        EXPECT_NE(lines.find("stop time time 40000 delta "), std::string::npos) << lines;
        EXPECT_TRUE(std::regex_search(lines, std::regex("SIGTRAP +Yes\tYes\tNo"))) << lines;
        EXPECT_EQ(tool.out.find("end signal"), std::string::npos) << tool.out;
    }
    {
        SCOPED_TRACE("a user's procedures named like the debugger's words");
        const std::string lines = linesText(caseLines(tool.out, "procedures"));
        EXPECT_EQ(lines.find("taken"), std::string::npos) << lines;
        // gdb made the breakpoint where plain gdb makes it.
        std::smatch made;
        ASSERT_TRUE(std::regex_search(gdb.out, made, std::regex("Breakpoint 1 (at 0x[^\n]*)")))
            << gdb.out;
        EXPECT_NE(lines.find("Breakpoint 2 " + made[1].str()), std::string::npos) << lines;
        // The debugger side's time breakpoint stops at its time.
        EXPECT_NE(lines.find("stop time time 45000 delta "), std::string::npos) << lines;
        EXPECT_NE(lines.find("\n42\n"), std::string::npos) << lines;
    }
}

// A debugger stopped by SIGSTOP (here by itself, in the middle of a line of
// the commands) does not hold the tool: past its bound (set short here),
// the command fails saying so, and nothing of the run is left.
TEST_F(OwnSettingsTest, AStoppedDebuggerEndsTheToolAfterItsBound) {
    const std::string file = dir.path("commands.txt");
    ASSERT_TRUE(
        testsupport::writeFile(file, "eval {tcl exec kill -STOP [pid]}\nrun-for 20 ns\nquit\n"));
    ::mkdir(dir.path("tmp").c_str(), 0700);
    const ProgramRun tool = runProgram(
        "env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE V2_SIMULATE_DEBUGGER_BOUND=3000 TMPDIR=" +
        quote(dir.path("tmp")) + " timeout -k 10 600 " + V2_SIMULATE + " run " + quote(binary) +
        " " + quote(file));
    EXPECT_EQ(tool.status, 1) << tool.out << tool.err;
    EXPECT_NE(tool.err.find("v2_simulate: " + file +
                            ":1: the debugger did not answer for 3 s (stopped, or stuck): it "
                            "was ended\n"),
              std::string::npos)
        << tool.err;
    EXPECT_EQ(tool.out.find("\nquit\n"), std::string::npos);
    // The scratch directory's watcher removes it once every process of the
    // run is gone.
    EXPECT_TRUE(eventually([&] { return testsupport::namesIn(dir.path("tmp")).empty(); }))
        << linesText(testsupport::namesIn(dir.path("tmp")));
}

}  // namespace
