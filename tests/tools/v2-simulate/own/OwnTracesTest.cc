// The user's own program under v2_simulate: what a trace records and where
// a breakpoint on a channel stops, against the program's own record of its
// changes ("flag T V", "level T V", "f2 T N"), and what cannot be recorded
// or stopped at refused.
#include <cstdlib>
#include <map>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The value of each time after its last change: a record of changes as
// the value from each time on, a time whose value equals the one before
// left out (a wave shows no change there).
typedef std::map<unsigned long long, long long> Wave;

Wave waveOf(const std::vector<Change>& changes) {
    Wave wave;
    for (const Change& change : changes) wave[change.time] = change.value;
    Wave kept;
    bool first = true;
    long long last = 0;
    for (const auto& entry : wave) {
        if (first || entry.second != last) kept[entry.first] = entry.second;
        first = false;
        last = entry.second;
    }
    return kept;
}

// `wave` from `from` on: its value at `from` (the last change at or before
// it) and its later changes.
Wave from(const Wave& wave, unsigned long long time) {
    Wave kept;
    for (const auto& entry : wave) {
        if (entry.first <= time)
            kept[time] = entry.second;
        else
            kept[entry.first] = entry.second;
    }
    return waveOf(std::vector<Change>([&] {
        std::vector<Change> changes;
        for (const auto& entry : kept) changes.push_back({entry.first, entry.second});
        return changes;
    }()));
}

std::string text(const Wave& wave) {
    std::string out;
    for (const auto& entry : wave)
        out += std::to_string(entry.first) + ":" + std::to_string(entry.second) + " ";
    return out;
}

// The hexadecimal bytes `hex` (most significant first) as a signed number
// of their width.
long long valueOfHex(const std::string& hex) {
    const unsigned long long raw = std::strtoull(hex.c_str(), nullptr, 16);
    const size_t bits = hex.size() * 4;
    if (bits == 0 || bits >= 64) return static_cast<long long>(raw);
    const unsigned long long sign = 1ULL << (bits - 1);
    return static_cast<long long>((raw ^ sign) - sign);
}

// The time of the last stop the tool printed in `out` ("stop ... time
// TICKS ..."); -1 when none.
long long lastStopTime(const std::string& out) {
    long long time = -1;
    for (const std::string& line : linesWith(out, "stop ")) {
        const size_t at = line.rfind(" time ");
        if (at != std::string::npos) time = std::atoll(line.c_str() + at + 6);
    }
    return time;
}

// The times of every stop the tool printed in `out`.
std::vector<unsigned long long> stopTimes(const std::string& out) {
    std::vector<unsigned long long> times;
    for (const std::string& line : linesWith(out, "stop ")) {
        const size_t at = line.rfind(" time ");
        if (at != std::string::npos) times.push_back(std::strtoull(line.c_str() + at + 6, 0, 10));
    }
    return times;
}

class OwnTracesTest : public OwnProgramTest {
  protected:
    // The events of the wave database's track named `name` (its SystemC
    // path), as numbers: the value after the last event of each time.
    Wave track(const std::string& name) {
        std::vector<Change> events;
        for (const Event& event : trackEvents(name))
            events.push_back(
                {static_cast<unsigned long long>(event.time), valueOfHex(event.value)});
        return waveOf(events);
    }
};

// A trace started at a stop of any kind records the value the object holds
// after that stop (the update a signal's stop stopped in included) and each
// later change at its own time: the program's own record from the stop on.
TEST_F(OwnTracesTest, ATraceStartedAtAnyStopRecordsWhatTheProgramRecords) {
    // clang-format off
    const struct {
        const char* kind;
        const char* toStop;
    } cases[] = {
        {"time",    "break-time 40 ns\ncontinue\n"},
        {"delta",   "break-time 40 ns\ncontinue\nstep-delta\nstep-delta\n"},
        {"step",    "break-time 40 ns\ncontinue\nstep-time\n"},
        {"process", "break-process top.mon.react\ncontinue\ncontinue\n"},
        {"event",   "break top.ctrl.ping\ncontinue\ncontinue\n"},
        // The flag's second change (1 to 0 at 26 ns): the stop comes in
        // its update.
        {"signal",  "break top.flag\ncontinue\ncontinue\n"},
    };
    // clang-format on
    const ProgramRun alone = this->alone();
    ASSERT_EQ(alone.status, 0) << alone.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A directory of its own: a run in the last one's would start with
        // its traces restored.
        runName = std::string("run-") + c.kind;
        const ProgramRun simulated = simulateKept(std::string(c.toStop) +
                                                  "trace top.flag\n"
                                                  "trace top.mon.level\n"
                                                  "trace top.f2\n"
                                                  "delete-breakpoints\n"
                                                  "continue\n");
        ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
        ASSERT_EQ(linesWith(simulated.out, "end status 0").size(), 1u) << simulated.out;
        // Neither the stops nor the traces change the program's run.
        EXPECT_EQ(linesWith(simulated.out, "END "), linesWith(alone.out, "END "));
        EXPECT_EQ(linesWith(simulated.out, "f2 "), linesWith(alone.out, "f2 "));
        const long long stopped =
            lastStopTime(simulated.out.substr(0, simulated.out.find("traced top.flag")));
        ASSERT_GT(stopped, 0) << simulated.out;
        for (const char* what : {"flag", "level", "f2"}) {
            SCOPED_TRACE(what);
            const Wave expected = from(waveOf(changesOf(simulated.out, what)), stopped);
            const std::string name =
                std::string(what) == "level" ? "top.mon.level" : std::string("top.") + what;
            const Wave recorded = track(name);
            ASSERT_GT(expected.size(), 2u) << simulated.out;
            EXPECT_EQ(text(recorded), text(expected));
        }
    }
}

// A FIFO's breakpoint stops after each of its updates, a read or a write
// (one stop where both come in one delta cycle): at the times of the
// program's own record of its fill, which its method takes in the delta
// cycle after each update, and of plain gdb's breakpoint on the FIFO's
// update. The run's output is the one without it.
TEST_F(OwnTracesTest, AFifosBreakpointStopsAtEachOfItsUpdates) {
    const ProgramRun alone = this->alone();
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::vector<Change> fills = changesOf(alone.out, "f2");
    const int stops = 12;
    ASSERT_GT(fills.size(), size_t(stops));
    std::string commands = "break top.f2\n";
    for (int i = 0; i < stops; ++i) commands += "continue\n";
    // A second delete finds none left and goes on at once.
    commands += "delete-breakpoints\ndelete-breakpoints\ncontinue\n";
    const ProgramRun simulated = simulateKept(commands);
    ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
    // Beside the breakpoint on sc_main the run restores.
    EXPECT_EQ(linesWith(simulated.out, "breakpoints 2").size(), 1u) << simulated.out;
    EXPECT_EQ(linesWith(simulated.out, "breakpoints 0").size(), 2u) << simulated.out;
    std::vector<unsigned long long> times = stopTimes(simulated.out);
    // The elaboration stop comes first.
    ASSERT_EQ(times.size(), size_t(stops + 1)) << simulated.out;
    times.erase(times.begin());
    std::vector<unsigned long long> expected;
    for (int i = 0; i < stops; ++i) expected.push_back(fills[i].time);
    EXPECT_EQ(times, expected) << simulated.out;
    // Plain gdb's breakpoint on the FIFO's update, for top.f2 alone: the
    // same times.
    const ProgramRun gdb = plainGdb(
        "break sc_core::sc_fifo<int>::update if $_streq(this->m_name._M_dataplus._M_p, "
        "\"top.f2\")\ncommands\nsilent\n"
        "printf \"fifo update %llu\\n\", this->m_simc->m_curr_time.m_value\ncontinue\nend\n"
        "continue\n");
    std::vector<unsigned long long> updates;
    for (const std::string& line : linesWith(gdb.out, "fifo update "))
        updates.push_back(std::strtoull(line.c_str() + 12, nullptr, 10));
    ASSERT_GE(updates.size(), size_t(stops)) << gdb.out << gdb.err;
    updates.resize(stops);
    EXPECT_EQ(times, updates);
    // Both FIFOs fill and drain as they do alone, and the run ends where
    // it does alone.
    EXPECT_EQ(linesWith(simulated.out, "f2 "), linesWith(alone.out, "f2 "));
    EXPECT_EQ(linesWith(simulated.out, "END "), linesWith(alone.out, "END "));
}

// What cannot be stopped at or recorded is refused with a message, and the
// commands end there: a module and an event queue have nothing to stop at;
// a module's plain member has nothing the run-time records it at.
TEST_F(OwnTracesTest, WhatCannotStopOrBeRecordedIsRefused) {
    // clang-format off
    const struct {
        std::string command;
        std::string err;
    } cases[] = {
        {"break top.ctrl",        "top.ctrl is no process (a module)"},
        {"break top.ctrl.evq",    "top.ctrl.evq is no process (a "},
        {"trace top.stage.count", "top.stage.count cannot be recorded: the run-time library "
                                  "records signals, FIFOs and the transactions of TLM sockets"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramRun simulated = simulate(c.command + "\ncontinue\n");
        EXPECT_EQ(simulated.status, 1) << simulated.out << simulated.err;
        EXPECT_NE(simulated.err.find(":1: " + c.err), std::string::npos) << simulated.err;
        EXPECT_EQ(simulated.out.find("breakpoints "), std::string::npos) << simulated.out;
        EXPECT_EQ(simulated.out.find("traced "), std::string::npos) << simulated.out;
    }
}

}  // namespace
