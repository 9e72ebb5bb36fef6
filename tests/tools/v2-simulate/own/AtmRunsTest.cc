// The approximately-timed program of a user's own (programs/atm.cc) under
// v2_simulate, run after run in one kept simulation directory: the last
// run's traces traced again in the next, nothing of an earlier run's
// recording read as a later run's, and what a breakpoint set at a stop
// cannot do said; each against the program's own record of its status
// writes ("status T BITS"), its transactions and its processes' ends
// ("ended T NAME").
#include <sys/stat.h>

#include <cstdlib>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

const std::string kStatus = "top.sys.sub.wrap.bank.status";

// The program's record of its status writes, as the wave database's events
// of the signal read: "T logic BITS", in its order.
std::vector<std::string> statusWritten(const std::string& out) {
    std::vector<std::string> written;
    for (const std::string& line : linesWith(out, "status ")) {
        const size_t blank = line.find(' ', 7);
        if (blank != std::string::npos)
            written.push_back(line.substr(7, blank - 7) + " logic " + line.substr(blank + 1));
    }
    return written;
}

// The time (ps) of the program's record "ended T NAME" of `name`; -1 when
// it has none.
long long endedAt(const std::string& out, const std::string& name) {
    for (const std::string& line : linesWith(out, "ended ")) {
        const size_t blank = line.find(' ', 6);
        if (blank != std::string::npos && line.substr(blank + 1) == name)
            return std::atoll(line.c_str() + 6);
    }
    return -1;
}

// The program's count of its transactions ("transactions DONE SEEN").
int transactionsOf(const std::string& out) {
    const std::vector<std::string> found = linesWith(out, "transactions ");
    return found.size() == 1 ? std::atoi(found[0].c_str() + 13) : -1;
}

class AtmRunsTest : public OwnProgramTest {
  protected:
    AtmRunsTest() { binary = V2_ATM_PROGRAM; }

    // The status track of the kept run's wave database after time 0, each
    // event "T VALUE".
    std::vector<std::string> statusTrack() {
        std::vector<std::string> events;
        for (const Event& event : trackEvents(kStatus))
            if (event.time > 0) events.push_back(std::to_string(event.time) + " " + event.value);
        return events;
    }

    // Whether the kept run's directory holds an entry `name`.
    bool holds(const std::string& name) {
        struct stat status;
        return ::lstat((run() + "/" + name).c_str(), &status) == 0;
    }

    // The analysis database's tracks of the kept run (v2_analog_db query
    // tracks).
    ProgramRun analysisTracks() {
        return runProgram(std::string(V2_ANALOG_DB_TOOL) + " query tracks " + quote(run()));
    }
};

// A signal traced in one run of a directory is traced again from the next
// run's elaboration on, whether the tool ended the run or it was quit; one
// untraced before the run ended is not. The next run's track is the
// program's whole record of that run.
TEST_F(AtmRunsTest, TheLastRunsTracesAreTracedAgainInTheNextRun) {
    // clang-format off
    const struct {
        const char* name;
        std::string first;
        bool restored;
    } cases[] = {
        {"ended by the tool", "trace " + kStatus + "\nrun-for 300 ns\n",                          true},
        {"quit",              "trace " + kStatus + "\nrun-for 300 ns\nquit\n",                    true},
        {"untraced",          "trace " + kStatus + "\nrun-for 300 ns\neval untrace " + kStatus +
                              "\n",                                                               false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runName = std::string("run-") + c.name;
        const ProgramRun first = simulateKept(c.first);
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        ASSERT_EQ(linesWith(first.out, "traced " + kStatus).size(), 1u) << first.out;
        // The next run's commands trace nothing.
        const ProgramRun next = simulateKept("continue\n");
        ASSERT_EQ(next.status, 0) << next.out << next.err;
        ASSERT_EQ(linesWith(next.out, "end status 0").size(), 1u) << next.out;
        const std::vector<std::string> written = statusWritten(next.out);
        ASSERT_EQ(int(written.size()), transactionsOf(next.out)) << next.out;
        if (c.restored) {
            EXPECT_EQ(statusTrack(), written);
        } else {
            EXPECT_EQ(statusTrack(), std::vector<std::string>{});
            EXPECT_FALSE(holds("JYX_TELVA_SIM_history.data.wave_db"));
        }
        // The transcript keeps the directory's history: the trace made in
        // the first run, none for the restoring.
        const std::string transcript =
            testsupport::readFile(run() + "/JYX_TELVA_SIM_transcript.tcl");
        EXPECT_EQ(linesWith(transcript, "trace ").size(), 1u) << transcript;
    }
}

// Each run records anew: what an earlier run of the directory recorded (its
// recording, wave and analysis databases and summary) is gone at the next
// run's start, so a run that records nothing leaves nothing to read as its
// own, and one that records a signal only has no analysis database. Runs
// in order in one directory, each against the program's own record.
TEST_F(AtmRunsTest, AnEarlierRunsRecordingIsNeverReadAsALaterRunsOwn) {
    // A simulation script that traces nothing: the run restores none of the
    // last run's traces either.
    const std::string quiet = dir.path("quiet.tcl");
    ASSERT_TRUE(testsupport::writeFile(quiet, "# nothing traced\n"));
    const std::vector<std::string> recording = {
        "JYX_TELVA_SIM_history.data", "JYX_TELVA_SIM_history.data.wave_db",
        "JYX_TELVA_SIM_history.data.analysis.analog", "JYX_TELVA_SIM_LastSummaryTime",
        "JYX_TELVA_SIM_summary.tcl"};
    // clang-format off
    const struct {
        const char* name;
        std::string commands;
        std::string options;
        bool signal;    // the status track recorded
        bool analysis;  // an analysis database made
    } runs[] = {
        {"the socket and the signal", "set AccelerateAnalysis 1\ntrace top.sys.cpu.socket\n"
                                      "trace " + kStatus + "\ncontinue\n",
                                      "",                                               true,  true},
        {"nothing",                   "continue\n",
                                      "-simulation-script " + quote(quiet),             false, false},
        {"the signal, 300 ns",        "trace " + kStatus + "\ncontinue\n",
                                      "-arguments 300",                                 true,  false},
    };
    // clang-format on
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const ProgramRun simulated = simulateKept(r.commands, r.options);
        ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
        ASSERT_EQ(linesWith(simulated.out, "end status 0").size(), 1u) << simulated.out;
        const std::vector<std::string> written = statusWritten(simulated.out);
        ASSERT_EQ(int(written.size()), transactionsOf(simulated.out)) << simulated.out;
        EXPECT_EQ(statusTrack(), r.signal ? written : std::vector<std::string>{});
        const ProgramRun tracks = analysisTracks();
        if (r.analysis) {
            ASSERT_EQ(tracks.status, 0) << tracks.out << tracks.err;
            // The tracer's calls, as many as the program ran.
            const std::string calls = "top.sys.tracer=> BOTH @\tsocket\t" +
                                      std::to_string(transactionsOf(simulated.out)) + " items";
            EXPECT_NE(tracks.out.find(calls), std::string::npos) << calls << " in\n" << tracks.out;
        } else {
            EXPECT_NE(tracks.status, 0) << tracks.out;
            for (size_t i = 2; i < recording.size(); ++i)
                EXPECT_FALSE(holds(recording[i])) << recording[i];
        }
        if (!r.signal) {
            for (const std::string& file : recording) EXPECT_FALSE(holds(file)) << file;
        }
    }
}

// At a stop at 305 ns, each breakpoint set says what it cannot do: a time
// the run has passed, a process that has ended (a thread of the design, and
// a spawned one the run saw alive at 301 ns; the program records both
// ended), a process the program has not made yet (it stops at its first
// run); a live process and a later time say nothing. The run then stops
// only where a breakpoint can stop, and ends as it does alone.
TEST_F(AtmRunsTest, WhatABreakpointCannotStopAtIsSaid) {
    const std::string ended = " has ended: its breakpoint cannot stop in this run";
    // clang-format off
    const struct {
        std::string command;
        std::string note;  // what the tool says after the breakpoint; "" for nothing
    } cases[] = {
        {"break-time 100 ns",                 "The breakpoint at 100.000 ns is not later than the "
                                              "run's time (305.000 ns): it cannot stop in this run"},
        {"break-time 400 ns",                 ""},
        {"break top.reset",                   "top.reset" + ended},
        {"break-process top.pool.boot.t_20",  "top.pool.boot.t_20" + ended},
        {"break top.sys.cpu.run",             ""},
        {"break-process top.pool.boot.t_30",  "top.pool.boot.t_30 names no process of the run yet: "
                                              "it stops at the first run of a process the program "
                                              "makes under that name"},
    };
    // clang-format on
    const ProgramRun alone = this->alone();
    ASSERT_EQ(alone.status, 0) << alone.err;
    // The program's record: the two ended before 305 ns (t_20 after 301
    // ns), the others not.
    EXPECT_EQ(endedAt(alone.out, "top.reset"), 25000);
    EXPECT_EQ(endedAt(alone.out, "top.pool.boot.t_20"), 302000);
    EXPECT_GT(endedAt(alone.out, "top.pool.boot.t_30"), 400000);
    EXPECT_EQ(endedAt(alone.out, "top.sys.cpu.run"), -1);
    std::string commands = "break-time 301 ns\ncontinue\nbreak-time 305 ns\ncontinue\n";
    for (const auto& c : cases) commands += c.command + "\n";
    // Through 400 ns: cpu.run's three stops per transaction (at 330, 360
    // and 390 ns), then the time's and t_30's.
    for (int i = 0; i < 11; ++i) commands += "continue\n";
    commands += "delete-breakpoints\ncontinue\n";
    const ProgramRun simulated = simulate(commands);
    ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
    // The notes, in the order of their breakpoints, and no other.
    std::vector<std::string> notes, expectedNotes;
    for (const std::string& line : testsupport::lines(simulated.out))
        if (line.find("cannot stop in this run") != std::string::npos ||
            line.find(" names no process of the run yet") != std::string::npos)
            notes.push_back(line);
    for (const auto& c : cases)
        if (!c.note.empty()) expectedNotes.push_back(c.note);
    EXPECT_EQ(notes, expectedNotes) << simulated.out;
    // The stops after 305 ns: cpu.run's, and at 400 ns the time's and
    // t_30's first run; never a stop of what cannot stop.
    std::vector<std::string> stops = linesWith(simulated.out, "stop ");
    ASSERT_EQ(stops.size(), 14u) << simulated.out;
    stops.erase(stops.begin(), stops.begin() + 3);
    int cpu = 0;
    bool atTime = false, atThread = false;
    for (const std::string& stop : stops) {
        if (stop.rfind("stop process time ", 0) == 0 &&
            stop.find(" process top.sys.cpu.run") != std::string::npos)
            ++cpu;
        else if (stop.rfind("stop time time 400000 ", 0) == 0)
            atTime = true;
        else if (stop.rfind("stop process time 400000 ", 0) == 0 &&
                 stop.find(" process top.pool.boot.t_30") != std::string::npos)
            atThread = true;
        else
            ADD_FAILURE() << "a stop no breakpoint asks for: " << stop;
    }
    EXPECT_EQ(cpu, 9) << simulated.out;
    EXPECT_TRUE(atTime) << simulated.out;
    EXPECT_TRUE(atThread) << simulated.out;
    EXPECT_EQ(linesWith(simulated.out, "END "), linesWith(alone.out, "END "));
}

}  // namespace
