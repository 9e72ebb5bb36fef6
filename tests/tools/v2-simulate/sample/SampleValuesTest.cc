// v2_simulate on the sample virtual prototype (samples/router, built by the
// CTest fixture gdb.sample_build) under the real debugger side and qemu,
// against gdb's own answers at the same stop: the waits of its three
// processes (a thread in a timed wait, a method on its static sensitivity,
// the checker spawned at time 0 waiting for an event) as the process
// watches read them and the browser's rows show them; then two acquires
// into one wave in batch mode.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "tools/v2-simulate/SimulateRuns.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;

const char kSample[] = V2_SAMPLE_BUILD "/build/one_initiator";

class SampleValuesTest : public simulate_test::SimulateRunTest {};

// `ticks` (1 ps each) as the rows print a time of the sample's run.
std::string ns(unsigned long long ticks) {
    std::ostringstream text;
    text << ticks / 1000 << "." << (ticks % 1000) / 100 << (ticks % 100) / 10 << ticks % 10
         << " ns";
    return text.str();
}

TEST_F(SampleValuesTest, ProcessWaitsAsGdbSeesThem) {
    // gdb's view: the processes found among their parents' SystemC children
    // in gdb's own Python, their trigger kinds, the timeout's time, the
    // event waited for.
    const std::string file = commands(
        "run-for 55 ns\n"
        "watch cpu.run d\nlabel cpu.run\n"
        "watch cpu.follow d\nlabel cpu.follow\n"
        "watch cpu.run.check d\nlabel cpu.run.check\n"
        "eval {frame function sc_main}\n"
        "eval {python exec(\"def telva_child(parent, name):\\n"
        " children = parent['m_child_objects']['_M_impl']\\n"
        " for i in range(int(children['_M_finish'] - children['_M_start'])):\\n"
        "  child = children['_M_start'][i]\\n"
        "  if child['m_name']['_M_dataplus']['_M_p'].string() == name:\\n"
        "   return child.cast(gdb.lookup_type('sc_core::sc_process_b').pointer()).dereference()\\n"
        "\")}\n"
        "eval {python run = telva_child(gdb.parse_and_eval('cpu'), 'cpu.run'); "
        "print(int(run['m_trigger_type']), "
        "int(run['m_timeout_event_p']['m_timed']['m_notify_time']['m_value']))}\n"
        "eval {python follow = telva_child(gdb.parse_and_eval('cpu'), 'cpu.follow'); "
        "print(int(follow['m_trigger_type']))}\n"
        "eval {python check = telva_child(run, 'cpu.run.check'); "
        "print(int(check['m_trigger_type']), int(check['m_event_p']))}\n"
        "eval {output (unsigned)&cpu.written}\n"
        "eval {output (unsigned)cpu.progress.m_change_event_p}\n"
        "eval {output telva_v2_control_state.time}\n"
        "close\n");
    ProgramRun run = simulate_test::browseRun(tmp(), kSample, file, "-event-debugging");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    simulate_test::Printed at55 = simulate_test::printedAfter(run.out, "stop time time 55000 ");
    ASSERT_EQ(at55.values.size(), 9u) << run.out;
    const std::string& runText = at55.values[0];
    const std::string& followText = at55.values[1];
    const std::string& checkText = at55.values[2];
    unsigned long long runTimeout = 0, written = 0, now = 0, checkEvent = 0;
    int runTrigger = -1, followTrigger = -1, checkTrigger = -1;
    std::istringstream(at55.values[3]) >> runTrigger >> runTimeout;
    std::istringstream(at55.values[4]) >> followTrigger;
    std::istringstream(at55.values[5]) >> checkTrigger >> checkEvent;
    written = std::stoull(at55.values[6]);
    const std::string progressChanged = at55.values[7];
    now = std::stoull(at55.values[8]);
    EXPECT_EQ(now, 55000u);

    // cpu.run: in the timed wait of a memory access (10 ns, SystemC's
    // TIMEOUT), begun 10 ns before its timeout.
    EXPECT_EQ(runTrigger, 4);
    ASSERT_GT(runTimeout, now);
    const unsigned long long since = runTimeout - 10000;
    EXPECT_EQ(runText,
              "10000{7 " + std::to_string(runTimeout - now) + " " + std::to_string(since) + "}");
    EXPECT_EQ(at55.labels["cpu.run"],
              "run waits for " + ns(runTimeout - now) + " (since " + ns(since) + ")");

    // cpu.follow: a method on its static sensitivity to cpu.progress (the
    // signal's change event), which has changed: it has run.
    EXPECT_EQ(followTrigger, 0);
    EXPECT_EQ(followText, "10000{3 0 0 " + progressChanged + "}");
    EXPECT_EQ(at55.labels["cpu.follow"], "follow waits for * or progress");

    // cpu.run.check: spawned at time 0, waiting for cpu.written.
    EXPECT_EQ(checkTrigger, 1);
    EXPECT_EQ(checkEvent, written);
    EXPECT_EQ(checkText, "10000{4 0 0 " + std::to_string(written) + "}");
    EXPECT_EQ(at55.labels["cpu.run.check"], "check waits for written");
}

// In batch mode no wave opens: each acquire adds to the wave's names file.
TEST_F(SampleValuesTest, AcquiresIntoOneWaveInBatchModeKeepEachOther) {
    const std::string run = dir.path("run");
    const std::string file =
        commands("run-for 10 ns\nacquire cpu.progress w1\nacquire cpu.socket w1\nquit\n");
    ProgramRun result = testsupport::runProgram(
        "env -u DISPLAY TMPDIR=" + quote(tmp()) + " V2_BATCH_MODE=1 V2_SIMULATE_DIRECTORY=" +
        quote(run) + " timeout 900 " + V2_SIMULATE + " run " + quote(kSample) + " " + quote(file));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string names = testsupport::readFile(run + "/w1.wave");
    const std::vector<std::string> lines = testsupport::lines(names);
    ASSERT_EQ(lines.size(), 2u) << names;
    EXPECT_NE(lines[0].find("progress"), std::string::npos) << names;
    EXPECT_NE(lines[1].find("socket"), std::string::npos) << names;
}

}  // namespace
