// The processes of the tests' fifth program of a user's own
// (programs/atm.cc: an approximately-timed model with a payload event
// queue, a clocked thread, spawned methods and threads) against plain gdb
// on the same binary under qemu-i386: Make Current Process shows the
// chosen process's stack, as the typed bt does, and leaves the program as
// it was whatever command runs it next; each Step Process stops at the
// next process SystemC runs, with no warning of gdb's on the console; a
// method that a library's class template spawned (the queue's fec) stops
// and steps in its own code, as plain gdb's breakpoint on it does.
//
// One tool run serves each test's table, row after row; plain gdb runs the
// few scripts that answer for the rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// A frame as the tool's lines and gdb's backtraces show it: the function
// as gdb names the frame, its source file ("" for none) and line.
struct StackFrame {
    std::string function;
    std::string file;
    int line = 0;
    bool operator==(const StackFrame& other) const {
        return function == other.function && file == other.file && line == other.line;
    }
};

void PrintTo(const StackFrame& frame, std::ostream* out) {
    *out << frame.function << " " << frame.file << ":" << frame.line;
}

// A block of the tool's output: a "stop ..." or "current ..." line, the
// frames after it, and what gdb's console printed between it and the
// block before (the console's report of a stop comes before its line).
struct Block {
    std::string head;
    std::vector<StackFrame> frames;
    std::string before;
    std::string process;  // a stop's process ("-" for none)
    unsigned long long time = 0, delta = 0;
};

std::vector<Block> blocks(const std::string& out) {
    std::vector<Block> found;
    std::string before;
    static const std::regex frame(R"(^frame \d+ (.*) (\S*):(\d+)$)");
    for (const std::string& text : testsupport::lines(out)) {
        std::smatch match;
        if (text.compare(0, 5, "stop ") == 0 || text.compare(0, 8, "current ") == 0) {
            Block block;
            block.head = text;
            block.before = before;
            before.clear();
            char process[512] = {};
            std::sscanf(text.c_str(), "stop %*s time %llu delta %llu process %511s", &block.time,
                        &block.delta, process);
            block.process = process;
            found.push_back(block);
        } else if (!found.empty() && std::regex_match(text, match, frame) && before.empty()) {
            found.back().frames.push_back(
                {match[1].str(), match[2].str(), std::atoi(match[3].str().c_str())});
        } else {
            before += text + "\n";
        }
    }
    return found;
}

// The frames of gdb's backtrace in `text` ("#N  0x... in FUNCTION (ARGS)
// at FILE:LINE"), named as gdb names a frame.
std::vector<StackFrame> backtraceFrames(const std::string& text) {
    static const std::regex line(
        R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(.+?) \(.*\)(?: at (\S+):(\d+))?$)");
    std::vector<StackFrame> frames;
    for (const std::string& text : testsupport::lines(text)) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            frames.push_back({match[1].str(), match[2].str(),
                              match[3].matched ? std::atoi(match[3].str().c_str()) : 0});
    }
    return frames;
}

// The frames that have source lines.
std::vector<StackFrame> withSource(const std::vector<StackFrame>& frames) {
    std::vector<StackFrame> found;
    for (const StackFrame& frame : frames)
        if (!frame.file.empty()) found.push_back(frame);
    return found;
}

// gdb's stop handler of the plain scripts: "@@stop TIME DELTA PROCESS" at
// each stop (the process SystemC runs, "-" for none), then its frames with
// source lines, "@@frame FUNCTION FILE:LINE" each, innermost first.
const char* const kStopReport =
    "python\n"
    "def telva_test_report(event):\n"
    "    context = gdb.parse_and_eval('sc_core::sc_curr_simcontext')\n"
    "    process = context['m_curr_proc_info']['process_handle']\n"
    "    name = process.dereference()['m_name']['_M_dataplus']['_M_p'].string() "
    "if int(process) else '-'\n"
    "    gdb.write('@@stop %d %d %s\\n' % (int(context['m_curr_time']['m_value']),\n"
    "              int(context['m_delta_count']), name))\n"
    "    frame = gdb.newest_frame()\n"
    "    while frame is not None:\n"
    "        where = frame.find_sal()\n"
    "        if where.symtab is not None:\n"
    "            gdb.write('@@frame %s %s:%d\\n' % (frame.name(), where.symtab.fullname(),\n"
    "                      where.line))\n"
    "        frame = frame.older()\n"
    "gdb.events.stop.connect(telva_test_report)\n"
    "end\n";

// Plain gdb's reports: each "@@stop" line with the "@@frame" lines after it.
std::vector<Block> plainStops(const std::string& out) {
    std::vector<Block> found;
    static const std::regex frame(R"(^@@frame (.*) (\S+):(\d+)$)");
    for (const std::string& text : testsupport::lines(out)) {
        std::smatch match;
        if (text.compare(0, 7, "@@stop ") == 0) {
            Block block;
            block.head = text;
            char process[512] = {};
            std::sscanf(text.c_str(), "@@stop %llu %llu %511s", &block.time, &block.delta, process);
            block.process = process;
            found.push_back(block);
        } else if (!found.empty() && std::regex_match(text, match, frame)) {
            found.back().frames.push_back(
                {match[1].str(), match[2].str(), std::atoi(match[3].str().c_str())});
        }
    }
    return found;
}

// An expression true while SystemC runs the process named `name` (its
// object's SystemC name, read as a C string).
std::string whileRunning(const std::string& name) {
    return "$_streq(sc_core::sc_curr_simcontext->m_curr_proc_info.process_handle->m_name._M_"
           "dataplus._M_p, \"" +
           name + "\")";
}

const char* const kNow = "sc_core::sc_curr_simcontext->m_curr_time.m_value";

// Plain gdb goes on from stop to stop until the program ends.
const char* const kToTheEnd =
    "python\n"
    "try:\n"
    "    while gdb.selected_inferior().threads():\n"
    "        gdb.execute('continue')\n"
    "except gdb.error:\n"
    "    pass\n"
    "end\n";

// The program's own lines at its end, as it prints them.
std::vector<std::string> endLines(const std::string& out) {
    std::vector<std::string> found;
    for (const char* what :
         {"transactions ", "probes ", "ticks ", "pulses ", "spawned ", "cycles ", "END time "})
        for (const std::string& line : linesWith(out, what)) found.push_back(line);
    return found;
}

// The line of the run-time's source (target/runtime/, by its path below
// there) that holds `text`; 0 when none does.
int runtimeLine(const std::string& file, const std::string& text) {
    const char* root = std::getenv("V2_TEST_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/target/runtime/" + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find(text) != std::string::npos) return number;
    return 0;
}

// The place gdb's console gave a stop in `text` ("..., FUNCTION (ARGS) at
// FILE:LINE"): FILE:LINE; "" for none.
std::string placeShown(const std::string& text) {
    static const std::regex place(R"( at (\S+):(\d+)\n)");
    std::smatch match;
    if (!std::regex_search(text, match, place)) return "";
    return match[1].str() + ":" + match[2].str();
}

class AtmProcessesTest : public OwnProgramTest {
  protected:
    AtmProcessesTest() { binary = V2_ATM_PROGRAM; }

    // Plain gdb's activations from `from` on (ticks): at SystemC's
    // hand-over to each process (a method's run_process, a thread back in
    // suspend_me, a spawned thread's first run, the program's definitions
    // that SystemC's scheduler calls), `count` of them, reached from the
    // last short-lived thread's first run before (at `from` - 5 ns); then
    // the program runs to its end (its output in `out`).
    std::vector<Block> activations(unsigned long long from, size_t count, std::string& out) {
        const int back = runtimeLine("control/ProcessBreaks.cc",
                                     "if (runningUnderDebugger()) processStarts(thread);");
        EXPECT_GT(back, 0);
        std::string script = kStopReport;
        script += "tbreak Pool::shortLived if " + std::string(kNow) +
                  " == " + std::to_string(from - 5000) +
                  "\ncontinue\nbreak sc_core::sc_method_process::run_process\n"
                  "break ProcessBreaks.cc:" +
                  std::to_string(back) + "\nbreak Pool::shortLived\n";
        for (size_t i = 0; i < count + 4; ++i) script += "continue\n";
        const ProgramRun run = plainGdb(script + "delete\ncontinue\n");
        out = run.out;
        std::vector<Block> found;
        for (const Block& stop : plainStops(run.out))
            if (stop.time >= from && found.size() < count) found.push_back(stop);
        EXPECT_EQ(found.size(), count) << run.out << run.err;
        return found;
    }
};

// The stop everything starts from: a time breakpoint at 555 ns, where the
// threads wait (cpu.run in its FIFO's read, pool.boot in a timed wait,
// ctl.step for the clock) and the clock's falling edge is the next
// activation.
const unsigned long long kStart = 555000;

// Make Current Process at the time stop, each row's process in turn: the
// stack the tool shows (the window's Stack tab) is the typed bt's, a
// thread's frames with source lines are plain gdb's where that thread
// waited last, and a method says it has none. Then each run command after
// a switch lands where it lands without one: the next activations as
// plain gdb's, the Next and Step of the process that runs as plain gdb's
// from its wait, a delta step, a run for a time, a continue to a time
// breakpoint and a reset; the program ends as under plain gdb, its output
// and status the same.
TEST_F(AtmProcessesTest, MakeCurrentProcessShowsItsStackAndChangesNothing) {
    struct View {
        const char* process;
        const char* function;  // the thread's own; null for a method
    };
    const View views[] = {
        {"top.sys.cpu.run", "AtCpu::run"},
        {"top.pool.boot", "Pool::boot"},
        {"top.sys.ctl.step", "Ctl::step"},
        {"top.seq.watch", nullptr},
    };
    const size_t kViews = sizeof views / sizeof views[0];
    // The run commands, each after Make Current Process on `chosen`: six
    // steps to the next activation (the last the clocked thread's), its
    // Next and Step, then the rest.
    struct Run {
        const char* chosen;
        const char* command;
        const char* lands;  // the stop's reason
    };
    const Run rows[] = {
        {"top.sys.cpu.run", "step-process", "process"},
        {"top.pool.boot", "step-process", "process"},
        {"top.seq.watch", "step-process", "process"},
        {"top.sys.ctl.step", "step-process", "process"},
        {"top.sys.cpu.run", "step-process", "process"},
        {"top.pool.boot", "step-process", "process"},
        {"top.sys.cpu.run", "next", "debugger"},
        {"top.pool.boot", "step", "debugger"},
        {"top.sys.cpu.run", "step-delta", "delta"},
        {"top.sys.ctl.step", "run-for 20 ns", "time"},
        {"top.pool.boot", "continue", "time"},
        {"top.sys.cpu.run", "reset", "elaborated"},
    };
    const size_t kRows = sizeof rows / sizeof rows[0], kSteps = 6;
    std::string commands = "break-time 555 ns\ncontinue\n";
    for (const View& view : views)
        commands += "current-process " + std::string(view.process) + "\neval bt\n";
    commands += "delete-breakpoints\n";
    for (const Run& row : rows) {
        if (std::string(row.command) == "continue") commands += "break-time 700 ns\n";
        commands += "current-process " + std::string(row.chosen) + "\n" + row.command + "\n";
    }
    // After the reset, the time breakpoint kept, then the end.
    const ProgramRun run = simulate(commands + "continue\ncontinue\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<Block> tool = blocks(run.out);
    ASSERT_EQ(tool.size(), 2 + kViews + 2 * kRows + 1) << run.out;
    ASSERT_EQ(tool[1].time, kStart) << tool[1].head;

    // The views: the tab's stack and the typed bt's (the text after it),
    // a thread's own function on it.
    std::string waits = kStopReport;
    for (size_t i = 0; i < kViews; ++i) {
        SCOPED_TRACE(views[i].process);
        const Block& shown = tool[2 + i];
        // The typed bt's answer is the text before the next block.
        const std::string typed = tool[3 + i].before;
        ASSERT_EQ(shown.head, "current " + std::string(views[i].process));
        if (views[i].function == nullptr) {
            const std::string text = std::string(views[i].process) +
                                     " is a method process that is not running: it has no stack.";
            ASSERT_EQ(shown.frames.size(), 1u) << run.out;
            EXPECT_EQ(shown.frames[0].function, text);
            EXPECT_NE(typed.find(text), std::string::npos) << typed;
            continue;
        }
        const std::vector<StackFrame> said = backtraceFrames(typed);
        ASSERT_EQ(said.size(), shown.frames.size()) << typed << run.out;
        bool own = false;
        for (size_t k = 0; k < said.size(); ++k) {
            EXPECT_EQ(said[k].function, shown.frames[k].function) << k;
            EXPECT_EQ(said[k].line, shown.frames[k].line) << k;
            own = own || shown.frames[k].function == views[i].function;
        }
        EXPECT_TRUE(own) << "no frame of " << views[i].function << ": " << run.out;
        const std::vector<StackFrame> source = withSource(shown.frames);
        ASSERT_FALSE(source.empty()) << run.out;
        waits += "break " + source[0].file + ":" + std::to_string(source[0].line) + " if " + kNow +
                 " < " + std::to_string(kStart) + " && " + whileRunning(views[i].process) + "\n";
    }
    // Plain gdb: each thread's frames with source lines where it waited
    // last before the start (a breakpoint at the innermost of the tool's,
    // for that thread).
    const ProgramRun waited = plainGdb(waits + kToTheEnd);
    const std::vector<Block> waitStops = plainStops(waited.out);
    for (size_t i = 0; i < kViews; ++i) {
        if (views[i].function == nullptr) continue;
        SCOPED_TRACE(views[i].process);
        const Block* last = nullptr;
        for (const Block& stop : waitStops)
            if (stop.process == views[i].process) last = &stop;
        ASSERT_NE(last, nullptr) << waited.out << waited.err;
        EXPECT_EQ(withSource(tool[2 + i].frames), last->frames);
    }

    std::string plainEnd;
    const std::vector<Block> expected = activations(kStart, kSteps, plainEnd);
    ASSERT_EQ(expected.size(), kSteps);
    // The sixth is the clocked thread back from its wait for the clock: its
    // Next and Step, from its wait 10 ns before, in plain gdb.
    ASSERT_EQ(expected[kSteps - 1].process, "top.sys.ctl.step");
    const Block& waiting = tool[2 + kViews + 2 * kSteps - 1];
    const std::string place = placeShown(waiting.before);
    ASSERT_NE(place, "") << waiting.before;
    const ProgramRun steps =
        plainGdb(kStopReport + std::string("break ") + place + " if " + kNow +
                 " == " + std::to_string(waiting.time - 10000) + " && " +
                 whileRunning("top.sys.ctl.step") + "\ncontinue\ndelete\nnext\nstep\n");
    const std::vector<Block> stepped = plainStops(steps.out);
    ASSERT_EQ(stepped.size(), 3u) << steps.out << steps.err;

    for (size_t i = 0; i < kRows; ++i) {
        const Run& row = rows[i];
        SCOPED_TRACE(std::string(row.command) + " after Make Current Process on " + row.chosen);
        const Block& chosen = tool[2 + kViews + 2 * i];
        const Block& stop = tool[3 + kViews + 2 * i];
        const Block& before = tool[1 + kViews + 2 * i];
        EXPECT_EQ(chosen.head, "current " + std::string(row.chosen));
        EXPECT_EQ(stop.head.compare(0, 6 + std::strlen(row.lands),
                                    "stop " + std::string(row.lands) + " "),
                  0)
            << stop.head;
        if (i < kSteps) {
            EXPECT_EQ(stop.process, expected[i].process) << stop.head;
            EXPECT_EQ(stop.time, expected[i].time) << stop.head;
            EXPECT_EQ(stop.delta, expected[i].delta) << stop.head;
        } else if (i < kSteps + 2) {
            const Block& gdb = stepped[i - kSteps + 1];
            ASSERT_FALSE(stop.frames.empty()) << run.out;
            ASSERT_FALSE(gdb.frames.empty()) << steps.out;
            EXPECT_EQ(stop.frames[0], gdb.frames[0]);
            EXPECT_EQ(stop.time, gdb.time);
            EXPECT_EQ(stop.delta, gdb.delta);
        } else if (std::string(row.command) == "step-delta") {
            EXPECT_EQ(stop.time, before.time);
            EXPECT_EQ(stop.delta, before.delta + 1);
        } else if (std::string(row.command) == "run-for 20 ns") {
            EXPECT_EQ(stop.time, before.time + 20000);
        } else if (std::string(row.command) == "continue") {
            EXPECT_EQ(stop.time, 700000u);
        }
    }
    EXPECT_EQ(tool.back().head.compare(0, 15, "stop time time "), 0) << tool.back().head;
    EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("warning:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("stop signal"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nend status 0\n"), std::string::npos) << run.out;
    const std::vector<std::string> ends = endLines(run.out);
    EXPECT_EQ(ends, endLines(plainEnd)) << run.out;
    EXPECT_EQ(ends.size(), 7u) << plainEnd;
}

// Plain gdb's last stop before each "@@row N" mark after the first, and
// its last stop (plainStops' blocks).
std::vector<Block> plainRows(const std::string& out) {
    std::vector<Block> rows;
    std::string text;
    bool started = false;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.compare(0, 6, "@@row ") == 0) {
            if (started) rows.push_back(plainStops(text).back());
            started = true;
            text.clear();
        } else if (line.compare(0, 2, "@@") == 0) {
            text += line + "\n";
        }
    }
    rows.push_back(plainStops(text).back());
    return rows;
}

// Processes spawned with sc_bind of a member function: the payload event
// queue's method (a member of a library's class template, fec) and one of
// the program's own methods (Pool::method). A process breakpoint stops each
// at gdb's time and delta cycle of its breakpoint on the function, the
// console showing gdb's function and line and the Stack its frame; Step,
// Next and Finish from there land where gdb's do, never in the run-time.
TEST_F(AtmProcessesTest, ASpawnedMethodOfALibrarysTemplateStopsAndStepsInItsCode) {
    struct Row {
        const char* what;
        std::string tool;
        std::string plain;
        const char* process;  // the process stop's; null for a step's stop
    };
    const char* const fec = "top.sys.sub.wrap.bank.mem.fec_0";
    const Row rows[] = {
        {"the queue's method at its first activation", "break " + std::string(fec) + "\ncontinue\n",
         "break tlm_utils::peq_with_cb_and_phase<AtMem, tlm::tlm_base_protocol_types>::fec\n"
         "continue\n",
         fec},
        {"its first step", "step\n", "step\n", nullptr},
        {"a next", "next\n", "next\n", nullptr},
        {"its next activation", "continue\n", "continue\n", fec},
        {"its finish", "finish\n", "finish\n", nullptr},
        {"a method of the program's own bound with sc_bind",
         "delete-breakpoints\nbreak-process top.pool.boot.m_5\ncontinue\n",
         "delete\nbreak Pool::method if n == 5\ncontinue\n", "top.pool.boot.m_5"},
        {"its first step", "step\n", "step\n", nullptr},
    };
    std::string tool, plain = kStopReport;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        tool += rows[i].tool;
        plain += "echo @@row " + std::to_string(i) + "\\n\n" + rows[i].plain;
    }
    const ProgramRun run = simulate(tool + "quit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(plain);
    const std::vector<Block> expected = plainRows(gdb.out);
    ASSERT_EQ(expected.size(), sizeof rows / sizeof rows[0]) << gdb.out << gdb.err;
    // The tool's stops, the elaboration stop first.
    std::vector<Block> stops;
    for (const Block& block : blocks(run.out))
        if (block.head.compare(0, 5, "stop ") == 0) stops.push_back(block);
    ASSERT_EQ(stops.size(), 1 + sizeof rows / sizeof rows[0]) << run.out;
    static const std::regex shown(R"(\nProcess (\S+), (.+?) ?\([^()]*\) at (\S+):(\d+)\n(\d+)\t)");
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const Block& got = stops[1 + i];
        const Block& want = expected[i];
        EXPECT_EQ(got.time, want.time) << got.head;
        EXPECT_EQ(got.delta, want.delta) << got.head;
        const std::vector<StackFrame> frames = withSource(got.frames);
        ASSERT_FALSE(frames.empty()) << run.out;
        ASSERT_FALSE(want.frames.empty()) << gdb.out;
        EXPECT_EQ(frames[0], want.frames[0]);
        for (const StackFrame& frame : got.frames)
            for (const char* never : {"stopForDebugger", "processStarts", "telva_v2_"})
                EXPECT_EQ(frame.function.find(never), std::string::npos) << got.head;
        if (row.process == nullptr) {
            EXPECT_EQ(got.head.compare(0, 14, "stop debugger "), 0) << got.head;
            continue;
        }
        EXPECT_EQ(got.head.compare(0, 13, "stop process "), 0) << got.head;
        EXPECT_EQ(got.process, row.process);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(got.before, match, shown)) << got.before;
        EXPECT_EQ(match[1].str(), row.process);
        EXPECT_EQ(match[2].str(), want.frames[0].function);
        EXPECT_EQ(match[3].str(), want.frames[0].file);
        EXPECT_EQ(std::atoi(match[4].str().c_str()), want.frames[0].line);
        EXPECT_EQ(match[5].str(), match[4].str());
    }
    EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("warning:"), std::string::npos) << run.err;
}

}  // namespace
