// v2_simulate on the sample virtual prototype (samples/router, built by the
// CTest fixture gdb.sample_build) under the real debugger side and qemu,
// against gdb's own answers at the same stop: the waits of its three
// processes (a thread in a timed wait, a method on its static sensitivity,
// the checker spawned at time 0 waiting for an event) as the process
// watches read them and the browser's rows show them; a run's simulation
// directory sharing the build's types database, and gdb's own watch
// refused as plain gdb cannot insert it; then two acquires into one wave
// in batch mode.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

// One run of the sample in a simulation directory of the test's, its
// socket traced: the run's types database is the build's own file under a
// second name (no copy of its tens of MB), beside a few MB of the run's
// own. gdb's own watch of the running program is then refused, saying
// what to use instead: plain gdb under qemu-i386 on the same program makes
// a hardware watchpoint that qemu's gdbstub cannot insert, and the program
// does not go on.
TEST_F(SampleValuesTest, ARunSharesTheBuildsTypesAndGdbsWatchSaysWhatToUse) {
    const std::string run = dir.path("run");
    const std::string file = commands(
        "set AccelerateAnalysis 1\ntrace cpu.socket\nrun-for 55 ns\n"
        "eval {watch telva_v2_control_state.time}\nquit\n");
    ProgramRun result = testsupport::runProgram(
        "env -u DISPLAY TMPDIR=" + quote(tmp()) + " V2_SIMULATE_DIRECTORY=" + quote(run) +
        " timeout 900 " + V2_SIMULATE + " run " + quote(kSample) + " " + quote(file));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("stop time time 55000 "), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(
                  "v2_simulate: " + file +
                  ":4: gdb's watchpoints cannot be used under qemu-i386: its gdbstub inserts no "
                  "hardware watchpoint, and a software one single-steps the whole simulation. "
                  "Watch the object instead (Watch in its row's menu, the Watches tab; \"watch "
                  "PATH RADIX\" in v2_simulate), or stop where it changes (Break on It in its "
                  "row's menu; \"break PATH\" in v2_simulate). \"set can-use-hw-watchpoints 0\" "
                  "first makes gdb's software watchpoints, some thousands of instructions a "
                  "second.\n"),
              std::string::npos)
        << result.err;

    // The types database: the build's file (router.tdb), a second name of it.
    struct stat built, types;
    ASSERT_EQ(::stat(V2_SAMPLE_BUILD "/build/router.tdb", &built), 0);
    ASSERT_EQ(::stat((run + "/one_initiator.db").c_str(), &types), 0);
    EXPECT_EQ(types.st_dev, built.st_dev);
    EXPECT_EQ(types.st_ino, built.st_ino);
    EXPECT_GT(built.st_size, 16 << 20);
    // The run's own files: the recording and its conversions, the design
    // database, the stored variables; a few MB.
    long long own = 0;
    std::vector<std::string> names;
    DIR* folder = ::opendir(run.c_str());
    ASSERT_NE(folder, nullptr);
    while (struct dirent* entry = ::readdir(folder)) {
        struct stat each;
        const std::string name = entry->d_name;
        if (::lstat((run + "/" + name).c_str(), &each) != 0 || !S_ISREG(each.st_mode)) continue;
        names.push_back(name);
        if (each.st_ino != built.st_ino) own += each.st_size;
    }
    ::closedir(folder);
    EXPECT_NE(std::find(names.begin(), names.end(), "JYX_TELVA_SIM_history.data"), names.end());
    EXPECT_LT(own, 4ll << 20);

    // Plain gdb: the watchpoint is set, and cannot be inserted at the next
    // resumption.
    const std::string socket = dir.path("gdbstub");
    const std::string script = dir.path("plain.gdb");
    ASSERT_TRUE(testsupport::writeFile(
        script, "set sysroot /\nset pagination off\nset confirm off\ntarget remote " + socket +
                    "\nbreak sc_main\ncontinue\nwatch telva_v2_control_state.time\n"
                    "continue\nkill\nquit\n"));
    ProgramRun plain = testsupport::runProgram(
        "SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 300 qemu-i386 -L / -g " + quote(socket) + " " +
        quote(kSample) + " & while [ ! -S " + quote(socket) +
        " ]; do sleep 0.01; done; timeout -k 10 300 gdb -batch -nx -iex 'set debuginfod enabled "
        "off' " +
        quote(kSample) + " -x " + quote(script) + "; wait");
    const std::string said = plain.out + plain.err;
    EXPECT_NE(said.find("Hardware watchpoint 2: telva_v2_control_state.time"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Could not insert hardware watchpoint 2."), std::string::npos) << said;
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
