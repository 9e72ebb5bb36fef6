// What v2_simulate shows at the stops of a system on a chip of a user's own
// (programs/soc.cc), against plain gdb on the same binary under qemu-i386:
// the stack without the run-time's frames, from the first frame of the
// program or SystemC on (the function a process is about to enter first);
// the program's globals; arrays of 256 and 300 elements; an sc_mutex's
// owner and an sc_semaphore's count, and a breakpoint on a mutex refused
// saying what the verb takes; the console naming an event's and a
// channel's stop by the breakpoint's kind and object. One run of the tool
// and one of plain gdb serve every table.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace soc_stops {

using namespace own_program;

// The system on a chip (programs/soc.cc) and its source.
inline const std::string& socProgram() {
    static const std::string path = V2_SOC_PROGRAM;
    return path;
}

inline const std::string& socSource() {
    static const std::string path = V2_SOC_SOURCE;
    return path;
}

// A frame line of the tool: "frame I FUNCTION FILE:LINE" (the function may
// hold blanks; the file none).
struct Frame {
    int index = -1;
    std::string function;
    std::string file;
    int line = 0;
};

// One stop of the tool: its "stop ..." line, its frames, and what the tool
// and the debugger's console printed up to the next stop.
struct SocStop {
    std::string line;
    std::string reason;
    unsigned long long time = 0;
    unsigned long long delta = 0;
    std::vector<Frame> frames;
    std::vector<std::string> printed;
};

Frame frameOf(const std::string& line) {
    Frame frame;
    const size_t first = line.find(' ', 6);
    const size_t last = line.rfind(' ');
    frame.index = std::atoi(line.substr(6, first - 6).c_str());
    frame.function = line.substr(first + 1, last - first - 1);
    const std::string where = line.substr(last + 1);
    const size_t colon = where.rfind(':');
    frame.file = where.substr(0, colon);
    frame.line = std::atoi(where.substr(colon + 1).c_str());
    return frame;
}

std::vector<SocStop> socStopsOf(const std::string& out) {
    std::vector<SocStop> stops;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.rfind("stop ", 0) == 0) {
            SocStop stop;
            stop.line = line;
            std::istringstream words(line.substr(5));
            std::string word;
            words >> stop.reason >> word >> stop.time >> word >> stop.delta;
            stops.push_back(stop);
        } else if (stops.empty()) {
            continue;
        } else if (line.rfind("frame ", 0) == 0) {
            stops.back().frames.push_back(frameOf(line));
        } else if (!line.empty()) {
            stops.back().printed.push_back(line);
        }
    }
    return stops;
}

// gdb's backtrace lines ("#N  [0xADDRESS in ]FUNCTION (ARGS) at FILE:LINE")
// as frames: the function without its arguments, the file and line.
std::vector<Frame> gdbFrames(const std::string& out) {
    std::vector<Frame> frames;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.rfind("#", 0) != 0) continue;
        Frame frame;
        frame.index = std::atoi(line.c_str() + 1);
        size_t start = line.find_first_not_of(' ', line.find(' '));
        const size_t in = line.find(" in ", start);
        if (line.compare(start, 2, "0x") == 0 && in != std::string::npos) start = in + 4;
        frame.function = line.substr(start, line.find(" (", start) - start);
        const size_t at = line.rfind(" at ");
        if (at != std::string::npos) {
            const std::string where = line.substr(at + 4);
            frame.file = where.substr(0, where.rfind(':'));
            frame.line = std::atoi(where.substr(where.rfind(':') + 1).c_str());
        }
        frames.push_back(frame);
    }
    return frames;
}

// Whether a frame runs the run-time library's code: its names, or its
// sources (target/runtime/).
bool runtimeFrame(const Frame& frame) {
    return frame.function.rfind("telva_v2_", 0) == 0 ||
           frame.function.rfind("_jyx_telva_v2::", 0) == 0 ||
           frame.file.find("target/runtime/") != std::string::npos;
}

// Whether a frame runs SystemC's code (a thunk of one of its classes too).
bool systemCFrame(const Frame& frame) {
    for (const char* prefix : {"sc_core::", "non-virtual thunk to sc_core::"})
        if (frame.function.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string frameText(const std::vector<Frame>& frames) {
    std::string text;
    for (const Frame& frame : frames)
        text += std::to_string(frame.index) + " " + frame.function + " " + frame.file + ":" +
                std::to_string(frame.line) + "\n";
    return text;
}

// A time in the console's words: ticks of 1 ps as the largest unit that
// counts it whole ("14 ns").
std::string timeText(unsigned long long ticks) {
    if (ticks % 1000 == 0) return std::to_string(ticks / 1000) + " ns";
    return std::to_string(ticks) + " ps";
}

class SocStopsTest : public OwnProgramTest {
  protected:
    SocStopsTest() { binary = socProgram(); }
};

TEST_F(SocStopsTest, EachStopShowsTheProgramAsPlainGdbReadsIt) {
    const std::string soc = socSource();
    const std::string unlock = std::to_string(lineOf("a unlock", soc));
    const std::string start = std::to_string(lineOf("start", soc));
    const int waitLine = lineOf("a wait", soc);
    ASSERT_GT(waitLine, 0);
    // g_seen: an array of a struct of an anonymous namespace.
    const char* const globals[] = {"g_ticks",       "g_totals", "g_table", "g_limits",
                                   "soc::g_cycles", "g_hidden", "g_seen"};
    // Arrays: an sc_vector element's bytes of 256 (the upper bound 255 is one
    // byte with its top bit set in the debug information), 300 words
    // (gdb's element limit), as gdb prints them.
    const struct {
        const char* path;
        const char* radix;
        const char* gdb;
    } arrays[] = {
        {"top.fabric.mem_0.data", "x",
         "/x ((Memory*)$top->fabric.mem.vec_._M_impl._M_start[0])->data"},
        {"top.fabric.mem_1.data", "x",
         "/x ((Memory*)$top->fabric.mem.vec_._M_impl._M_start[1])->data"},
        {"top.fabric.mem_0.record", "d",
         " ((Memory*)$top->fabric.mem.vec_._M_impl._M_start[0])->record"},
    };

    std::string commands;
    for (const char* global : globals) commands += std::string("watch ") + global + " d\n";
    commands += "watch top.fabric.router.mtx d\nwatch top.cluster.slots d\n";
    // router.a's first run, then back from its wait holding the mutex.
    commands += "break-process top.fabric.router.a\ncontinue\neval frame\ncontinue\neval frame\n";
    for (const char* global : globals) commands += std::string("watch ") + global + " d\n";
    commands += "watch top.fabric.router.mtx d\nwatch top.cluster.slots d\n";
    for (const auto& array : arrays)
        commands += std::string("watch ") + array.path + " " + array.radix + "\n";
    commands += "eval {bt -no-filters}\n";
    commands +=
        "delete-breakpoints\nbreak-process top.mon.react\ncontinue\n"
        "delete-breakpoints\nbreak top.mon.done\nbreak top.flag\ncontinue\ncontinue\n"
        "delete-breakpoints\nrun-for 1 ns\n"
        // Refused: the run ends there.
        "break top.fabric.router.mtx\n";
    const ProgramRun run = simulate(commands);
    EXPECT_EQ(run.status, 1) << run.out << run.err;

    std::string script = "break soc.cc:" + start + "\ncontinue\nset $top = &top\n";
    for (const char* global : globals) script += std::string("print ") + global + "\n";
    script += "print $top->fabric.router.mtx.m_owner\nprint $top->cluster.slots.m_value\n";
    script +=
        "break Router::a\ncontinue\nbt 1\ndelete\nbreak soc.cc:" + unlock + "\ncontinue\nbt 2\n";
    for (const char* global : globals) script += std::string("print ") + global + "\n";
    script +=
        "print $top->fabric.router.mtx.m_owner->m_name\n"
        "print $top->cluster.slots.m_value\n";
    for (const auto& array : arrays) script += std::string("print") + array.gdb + "\n";
    script += "delete\nbreak Monitor::react\ncontinue\nbt 1\n";
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> values = gdbValues(gdb.out);
    const size_t globalCount = std::size(globals);
    ASSERT_EQ(values.size(), 2 * globalCount + 4 + std::size(arrays)) << gdb.out << gdb.err;
    const std::vector<Frame> gdbStack = gdbFrames(gdb.out);
    ASSERT_EQ(gdbStack.size(), 4u) << gdb.out;

    const std::vector<SocStop> stops = socStopsOf(run.out);
    // elaborated, two of router.a, react, done, flag, the time.
    ASSERT_EQ(stops.size(), 7u) << run.out;
    const SocStop& elaborated = stops[0];
    const SocStop& firstRun = stops[1];
    const SocStop& back = stops[2];
    const SocStop& method = stops[3];

    // The stack: from the program's or SystemC's first frame on, numbered
    // from 0; at a process stop before its function, that function first,
    // at the line where plain gdb's breakpoint on it stops.
    for (const SocStop& stop : stops) {
        SCOPED_TRACE(stop.line + "\n" + frameText(stop.frames));
        ASSERT_FALSE(stop.frames.empty());
        for (size_t i = 0; i < stop.frames.size(); ++i) {
            EXPECT_EQ(stop.frames[i].index, int(i));
            EXPECT_FALSE(runtimeFrame(stop.frames[i]));
        }
    }
    auto hasFrame = [](const SocStop& stop, const std::string& function, int line) {
        for (const Frame& frame : stop.frames)
            if (frame.function == function && (line == 0 || frame.line == line)) return true;
        return false;
    };
    const struct {
        const char* what;
        const SocStop& stop;
        std::string first;  // frame 0's function ("sc_core::": any of SystemC's)
        int firstLine;      // its line (0: any)
        std::string below;  // a frame further out
        int belowLine;
    } stacks[] = {
        {"the elaboration", elaborated, "sc_core::", 0, "sc_main", 0},
        {"a thread's first run", firstRun, gdbStack[0].function, gdbStack[0].line,
         "sc_core::sc_thread_cor_fn(void*)", 0},
        {"a thread back from its wait", back, "sc_core::wait", 0, gdbStack[1].function, waitLine},
        {"a method", method, gdbStack[3].function, gdbStack[3].line, "sc_main", 0},
        {"an event", stops[4], "sc_core::", 0, "Monitor::react", 0},
        {"a channel", stops[5], "sc_core::", 0, "sc_main", 0},
        {"a time", stops[6], "sc_core::", 0, "sc_main", 0},
    };
    for (const auto& c : stacks) {
        SCOPED_TRACE(std::string(c.what) + "\n" + frameText(c.stop.frames));
        EXPECT_TRUE(c.first == "sc_core::" ? systemCFrame(c.stop.frames[0])
                                           : c.stop.frames[0].function.rfind(c.first, 0) == 0)
            << c.first;
        if (c.firstLine != 0) {
            EXPECT_EQ(c.stop.frames[0].line, c.firstLine);
            EXPECT_EQ(c.stop.frames[0].file, soc);
        }
        EXPECT_TRUE(hasFrame(c.stop, c.below, c.belowLine)) << c.below << ":" << c.belowLine;
    }
    EXPECT_EQ(gdbStack[1].function, "Router::a") << gdb.out;
    // gdb selects the first frame it has of those shown: the thread's
    // start below the function it enters, SystemC's wait.
    auto selected = [](const SocStop& stop) {
        for (const std::string& line : stop.printed)
            if (line.rfind("#", 0) == 0) return line;
        return std::string();
    };
    EXPECT_NE(selected(firstRun).find("sc_core::sc_thread_cor_fn"), std::string::npos)
        << frameText(firstRun.frames) << run.out;
    EXPECT_NE(selected(back).find(back.frames[0].function), std::string::npos)
        << frameText(back.frames) << run.out;
    // Every frame is still gdb's at its console.
    bool whole = false;
    for (const std::string& line : back.printed)
        whole = whole || (line.rfind("#0", 0) == 0 &&
                          line.find("telva_v2_control_stop") != std::string::npos);
    EXPECT_TRUE(whole) << run.out;

    // The program's globals, the arrays, the mutex's owner and the
    // semaphore's count, as plain gdb prints them: at the elaboration (gdb:
    // before sc_start) and back from router.a's wait (gdb: at the next
    // line).
    auto watched = [](const SocStop& stop) {
        std::vector<std::string> found;
        for (const std::string& line : stop.printed)
            if (line.rfind("#", 0) != 0 && line.rfind("Process ", 0) != 0 &&
                line.rfind("Breakpoint ", 0) != 0 && line.find('\t') == std::string::npos &&
                line.rfind("warning: ", 0) != 0 && line.rfind("breakpoint", 0) != 0 &&
                line.rfind("qemu-i386", 0) != 0)
                found.push_back(line);
        return found;
    };
    const std::vector<std::string> atElaboration = watched(elaborated);
    const std::vector<std::string> atBack = watched(back);
    ASSERT_GE(atElaboration.size(), globalCount + 2) << run.out;
    ASSERT_GE(atBack.size(), globalCount + 2 + std::size(arrays)) << run.out;
    for (size_t i = 0; i < globalCount; ++i) {
        SCOPED_TRACE(globals[i]);
        EXPECT_EQ(atElaboration[i], values[i]);
        EXPECT_EQ(atBack[i], values[globalCount + 2 + i]);
    }
    const std::string owner = values[2 * globalCount + 2];
    ASSERT_EQ(owner.front(), '"') << owner;
    const struct {
        const char* what;
        std::string tool;
        std::string gdb;
    } held[] = {
        {"a free mutex", atElaboration[globalCount],
         values[globalCount].find(" 0x0") != std::string::npos ? "free" : values[globalCount]},
        {"a semaphore", atElaboration[globalCount + 1], values[globalCount + 1]},
        {"a mutex taken", atBack[globalCount], owner.substr(1, owner.size() - 2)},
        {"a semaphore taken", atBack[globalCount + 1], values[2 * globalCount + 3]},
    };
    for (const auto& c : held) EXPECT_EQ(c.tool, c.gdb) << c.what;
    EXPECT_EQ(held[2].gdb, "top.fabric.router.a");
    for (size_t i = 0; i < std::size(arrays); ++i)
        EXPECT_EQ(atBack[globalCount + 2 + i], values[2 * globalCount + 4 + i]) << arrays[i].path;
    EXPECT_NE(values[2 * globalCount + 4].find("<repeats 140 times>, 0x4, 0x5, 0x6, 0x7"),
              std::string::npos)
        << values[2 * globalCount + 4];
    EXPECT_EQ(values[2 * globalCount + 6].substr(values[2 * globalCount + 6].size() - 4), "...}");

    // The console names an event's and a channel's stop as the breakpoint
    // is named, with the stop's time and delta cycle.
    const struct {
        const SocStop& stop;
        std::string label;
    } named[] = {
        {stops[4], "Event breakpoint top.mon.done"},
        {stops[5], "Channel breakpoint top.flag"},
    };
    for (const auto& c : named) {
        const std::string expected =
            c.label + ", time " + timeText(c.stop.time) + ", delta " + std::to_string(c.stop.delta);
        EXPECT_NE(run.out.find("\n" + expected + "\n"), std::string::npos) << expected << run.out;
    }
    EXPECT_EQ(stops[4].reason, "event");
    EXPECT_EQ(stops[5].reason, "event");

    // A mutex has no stop of the program's: its breakpoint is refused.
    EXPECT_NE(run.err.find("top.fabric.router.mtx is a mutex: break stops at processes, events "
                           "and channels that update"),
              std::string::npos)
        << run.err;
}

}  // namespace soc_stops
