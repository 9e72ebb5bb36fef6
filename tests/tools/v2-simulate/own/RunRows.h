// Tables of run commands on a user's own program, each row's last stop in
// the tool against plain gdb's on the same binary (SpawnerProgramTest.cc,
// AtmStopsTest.cc): each table runs the tool once and plain gdb once, row
// after row; a row's commands move each from where the row before left it,
// and the row's last stop is compared.
#ifndef TESTS_TOOLS_V2_SIMULATE_OWN_RUNROWS_H
#define TESTS_TOOLS_V2_SIMULATE_OWN_RUNROWS_H

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace own_program {

// Where a run command left the program: the tool's stop line ("stop REASON
// time T delta D process P") and its innermost frame ("frame 0 FUNCTION
// FILE:LINE"), or plain gdb's stop as the test's script prints it.
struct Landing {
    std::string reason;  // the tool's; "" for gdb's
    unsigned long long time = 0;
    unsigned long long delta = 0;
    std::string process;  // the tool's
    std::string function;
    int line = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Landing& l) {
    return out << "{" << l.reason << " " << l.time << "/" << l.delta << " " << l.process << " "
               << l.function << ":" << l.line << "}";
}

// The tool's stops in its output, in order (the elaboration stop first).
inline std::vector<Landing> toolLandings(const std::string& out) {
    std::vector<Landing> found;
    bool framed = true;
    for (const std::string& text : testsupport::lines(out)) {
        if (text.compare(0, 5, "stop ") == 0) {
            Landing landing;
            char reason[64] = {}, process[512] = {};
            if (std::sscanf(text.c_str(), "stop %63s time %llu delta %llu process %511s", reason,
                            &landing.time, &landing.delta, process) == 4) {
                landing.reason = reason;
                landing.process = process;
            }
            found.push_back(landing);
            framed = false;
        } else if (text.compare(0, 8, "frame 0 ") == 0 && !framed) {
            // The function may hold blanks ("std::__invoke_impl<void, ...>"):
            // the place is the last word.
            const size_t last = text.rfind(' ');
            found.back().function = text.substr(8, last - 8);
            found.back().line = std::atoi(text.substr(text.rfind(':') + 1).c_str());
            framed = true;
        }
    }
    return found;
}

// gdb's stops as the script's stop handler prints them ("@@stop T D
// FUNCTION LINE"), the rows' marks ("@@row N") between them: the last stop
// before each mark after the first, and the last one.
inline std::vector<Landing> gdbRowLandings(const std::string& out) {
    std::vector<Landing> rows;
    Landing last;
    bool started = false;
    for (const std::string& text : testsupport::lines(out)) {
        if (text.compare(0, 6, "@@row ") == 0) {
            if (started) rows.push_back(last);
            started = true;
        } else if (text.compare(0, 7, "@@stop ") == 0) {
            Landing landing;
            // The function is the words between the numbers and the line.
            const size_t end = text.rfind(' ');
            if (std::sscanf(text.c_str(), "@@stop %llu %llu", &landing.time, &landing.delta) == 2) {
                const size_t from = text.find(' ', text.find(' ', 7) + 1) + 1;
                landing.function = text.substr(from, end - from);
                landing.line = std::atoi(text.c_str() + end + 1);
            }
            last = landing;
        }
    }
    rows.push_back(last);
    return rows;
}

// A row: the tool's commands and plain gdb's ("": gdb stays where the row
// before left it), and what of the tool's last stop must agree with gdb's.
enum class Match {
    // A stop of gdb's own (a step, a finish): gdb's function, line, time
    // and delta cycle.
    Place,
    // The process breakpoint of `process` (its activation): gdb's time and
    // delta cycle at its breakpoint on the process's function.
    Activation,
    // The same, and the console shows the stop at gdb's function and line
    // (the process's first run).
    ActivationShown,
    // An event or channel breakpoint: gdb's time and delta cycle at its
    // breakpoint on what the channel's update or the event's notification
    // runs.
    Event,
};

struct Row {
    const char* what;
    std::string tool;
    std::string plain;
    Match match;
    const char* process;
};

// The words that set the program going in the tool's commands: each prints
// one stop.
inline int runCommands(const std::string& commands) {
    int count = 0;
    for (const std::string& text : testsupport::lines(commands)) {
        const std::string word = text.substr(0, text.find(' '));
        for (const char* run :
             {"continue", "step", "next", "finish", "until", "run-for", "step-delta", "step-time"})
            if (word == run) ++count;
    }
    return count;
}

// gdb's stop handler: each stop prints the simulation's time and delta
// count and the innermost frame's function and line.
const char* const kStopMarks =
    "python\n"
    "def telva_test_mark(event):\n"
    "    frame = gdb.newest_frame()\n"
    "    context = gdb.parse_and_eval('sc_core::sc_curr_simcontext')\n"
    "    gdb.write('@@stop %d %d %s %d\\n' % (int(context['m_curr_time']['m_value']),\n"
    "              int(context['m_delta_count']), frame.name(), frame.find_sal().line))\n"
    "gdb.events.stop.connect(telva_test_mark)\n"
    "end\n";

// A test running tables of rows on `binary`, whose source is `rowsSource`.
class RunRowsTest : public OwnProgramTest {
  protected:
    // Runs the rows' commands through the tool and through plain gdb, once
    // each, and compares each row's last stop as the row says. The tool's
    // run and plain gdb's, for more checks.
    void runRows(const std::vector<Row>& rows) {
        std::string tool, plain = kStopMarks;
        for (size_t i = 0; i < rows.size(); ++i) {
            tool += rows[i].tool;
            plain += "echo @@row " + std::to_string(i) + "\\n\n" + rows[i].plain;
        }
        toolRun = simulate(tool + "quit\n");
        EXPECT_EQ(toolRun.status, 0) << toolRun.out << toolRun.err;
        gdbRun = plainGdb(plain);
        const std::vector<Landing> stops = toolLandings(toolRun.out);
        const std::vector<Landing> expected = gdbRowLandings(gdbRun.out);
        ASSERT_EQ(expected.size(), rows.size()) << gdbRun.out << gdbRun.err;
        size_t stop = 0;  // the elaboration stop
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(row.what);
            stop += size_t(runCommands(row.tool));
            ASSERT_LT(stop, stops.size()) << toolRun.out;
            const Landing& got = stops[stop];
            const Landing& want = expected[i];
            EXPECT_EQ(got.time, want.time) << got << " plain gdb: " << want;
            EXPECT_EQ(got.delta, want.delta) << got << " plain gdb: " << want;
            if (row.match == Match::Place) {
                EXPECT_EQ(got.reason, "debugger") << got;
                EXPECT_EQ(got.function, want.function) << got << " plain gdb: " << want;
                EXPECT_EQ(got.line, want.line) << got << " plain gdb: " << want;
                continue;
            }
            if (row.match == Match::Event) {
                EXPECT_EQ(got.reason, "event") << got;
                continue;
            }
            EXPECT_EQ(got.reason, "process") << got;
            EXPECT_EQ(got.process, row.process) << got;
            if (row.match == Match::ActivationShown) {
                const std::string shown = "\nProcess " + std::string(row.process) + ", " +
                                          want.function + "() at " + rowsSource + ":" +
                                          std::to_string(want.line) + "\n" +
                                          std::to_string(want.line) + "\t";
                EXPECT_NE(toolRun.out.find(shown), std::string::npos) << shown << "\n"
                                                                      << toolRun.out;
            }
        }
        // The run-time's own code is never where a step lands.
        for (const Landing& landing : stops)
            for (const char* never : {"stopForDebugger", "processStarts", "FirstRun"})
                EXPECT_EQ(landing.function.find(never), std::string::npos) << landing;
    }

    // The line of `rowsSource` that holds "line-mark: MARK", as a word.
    std::string line(const std::string& mark) const {
        return std::to_string(lineOf(mark, rowsSource));
    }

    std::string rowsSource = source();
    ProgramRun toolRun;
    ProgramRun gdbRun;
};

}  // namespace own_program

#endif  // TESTS_TOOLS_V2_SIMULATE_OWN_RUNROWS_H
