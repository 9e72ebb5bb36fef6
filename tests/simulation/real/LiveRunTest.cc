// A run of the sample virtual prototype end to end (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build) as the
// windows drive it: the simulation document's ResimulateCommand, run
// control, breakpoint commands and QuitCommand through ::Document::runCommand,
// the installation's gdb shell, the real debugger side, qemu-i386 and the
// stand-in converter. One run shared by the phases, then a second run and a
// third:
//   - the elaboration stop: the debugger side writes the session's design
//     and types databases (the simulation directory's one_initiator.dgn and
//     .db), the session's post-elaboration loads them and the simulation's
//     Tcl listener hears "elaboration_done"; the socket, the processes, the
//     signal and the event under their SystemC names, where gdb has them;
//   - a run for 50 ns stops at 50 ns; the checker the thread spawned is a
//     process handle (cpu.run.check); the listener heard the start, the
//     elaboration, then the time, in that order;
//   - the signal `cpu.progress` and the process `cpu.run` watched, as gdb
//     reads them;
//   - a process breakpoint on cpu.run (the document's command, sent to the
//     run by the design's address) stops in cpu.run, which becomes the
//     current process;
//   - the quit leaves no gdb or qemu (and the gdb shell, which serves the
//     document's runs, ends with the document);
//   - a second run with SC_COPYRIGHT_MESSAGE set (a larger environment, so
//     the modules of sc_main's frame move) stops after elaboration with
//     its own design at its own addresses, and still stops in cpu.run;
//   - a third run whose design description cannot be written: the debugger
//     side's report is refused with "Introspection not found", the design
//     is not opened and the run goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "simulation/SessionFiles.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"
#include "systemc/ProcessHandle.h"

namespace simulation_test {
namespace {

class LiveRunTest : public LiveWatchTest {
  protected:
    // The objects of `kinds` described in `description` (the run-time's
    // description file): their names and addresses.
    static std::map<std::string, std::string> describedAddresses(const std::string& description) {
        std::map<std::string, std::string> found;
        std::ifstream in(description);
        std::string line;
        const std::regex object("^(?:prim|event|isocket) (cpu\\.\\S+) .* addr (0x[0-9a-f]+)");
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, object)) found[match[1]] = match[2];
        }
        return found;
    }
    // The addresses gdb gives the objects of `described` (members of
    // sc_main's locals), in sc_main's frame.
    static std::map<std::string, std::string> gdbAddresses(
        GdbSession* gdb, const std::map<std::string, std::string>& described) {
        std::map<std::string, std::string> found;
        call(gdb, listOf({"gdb_execute", "frame function sc_main"}));
        for (const auto& entry : described)
            found[entry.first] = output(gdb, "/x (long)&" + entry.first);
        call(gdb, listOf({"gdb_execute", "frame 0"}));
        return found;
    }
    // The address the description gives the process `name`.
    static std::string processAddress(const std::string& description, const std::string& name) {
        std::ifstream in(description);
        std::string line;
        const std::regex process("^process (\\S+) .* addr (0x[0-9a-f]+)");
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, process) && match[1] == name) return match[2];
        }
        return "0";
    }
    // The processes still alive of `pids`, as a text.
    static std::string alive(const std::vector<long>& pids) {
        std::string found;
        for (long pid : pids)
            if (pid > 0 && gdb_test::processExists(pid)) found += std::to_string(pid) + " ";
        return found;
    }
};

TEST_F(LiveRunTest, Scenario) {
    const std::string executable = V2_SAMPLE_BUILD "/build/one_initiator";
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    gdb_test::Watchdog watchdog(gdbLog, gdb_test::kLiveWatchdogSeconds);
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    _jyx_telva_v2::simulation::initTclAPI();
    run("namespace eval ::v2 {}; set ::v2_batch_simulation_running 1");
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    // The tools the debugger side runs at the elaboration stop (gdb's
    // environment, as the runner starts it).
    testsupport::ScopedEnv designTool("V2_DESIGN_TOOL", V2_DESIGN_TOOL);
    testsupport::ScopedEnv typesTool("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    // Each stop tells the converter how far the run got: the installation's
    // is the source tree's stand-in.
    testsupport::ScopedEnv root("V2_INSTALLATION_ROOT",
                                (project_test::sourceDir() + "/v2home").c_str());
    testsupport::ScopedEnv converter("V2_CONVERTER_PROGRAM", V2_CONVERTER);
    testsupport::ScopedEnv converterLog("V2_CONVERTER_LOG", dir.path("converter.log").c_str());
    // What the simulation's Tcl listeners hear, the names in order.
    run("set ::heard {}\n"
        "proc ::heardSimulation {id args} {\n"
        "    foreach notification $args { lappend ::heard [lindex $notification 0] }\n"
        "}\n"
        "jyx_telva_add_simulation_listener ::heardSimulation");
    auto heard = [&](const std::string& name) {
        return run(("expr {[lsearch -exact $::heard " + name + "] >= 0}").c_str()) == "1";
    };
    const std::string description = dir.path("run design.txt");
    set(document, SimInterfaces::Executable, executable.c_str());
    set(document, SimInterfaces::StopAfterElaboration, "1");
    set(document, SimInterfaces::EnvironmentList,
        text(listOf({"V2SimulationDesignDescription", description.c_str()})).c_str());
    std::map<std::string, std::string> firstAddresses;
    long gdbPid = 0;
    long qemu = 0;
    long shell = 0;
    {
        SCOPED_TRACE("elaboration: the run's databases written and loaded");
        ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
        gdbPid = gdb->getGdbPid();
        qemu = gdb->getTargetId();
        shell = runner->getShellPid();
        ASSERT_GT(gdbPid, 0) << log();
        ASSERT_GT(qemu, 0) << log();
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, 3 * kWait)) << log();
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << log();
        // The session's databases, written by the debugger side and loaded
        // by the session's post-elaboration, which the listeners heard of.
        auto* session = sessionOf(document);
        const std::string design = getDesignMemoryFileName(session).c_str();
        const std::string types = getSimulationTypesDataFilePath(session).c_str();
        EXPECT_EQ(design, dir.path("run1") + "/one_initiator.dgn");
        EXPECT_EQ(types, dir.path("run1") + "/one_initiator.db");
        EXPECT_EQ(call(gdb, listOf({"::gdb::intro::status"})),
                  text(listOf({"open", design.c_str()})))
            << log();
        ASSERT_TRUE(gdb_test::waitUntil(
            [&] {
                discharge();
                return heard("elaboration_done");
            },
            kWait))
            << run("set ::heard") << log();
        EXPECT_EQ(call(gdb, listOf({"::gdb::intro::report"})), "1 {}");
        EXPECT_TRUE(session->getIsElaborated());
        for (const char* name :
             {"cpu.socket", "cpu.run", "cpu.follow", "cpu.progress", "cpu.written", "ram0.count"})
            EXPECT_NE(descriptorOf(document, name), "") << name;
        firstAddresses = describedAddresses(description);
        ASSERT_EQ(firstAddresses.size(), 3u) << "cpu.socket, cpu.progress and cpu.written";
        EXPECT_EQ(gdbAddresses(gdb, firstAddresses), firstAddresses);
    }
    {
        SCOPED_TRACE("a run for 50 ns");
        setAll(document, {{"CurrentTime", "0 0"}});
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 50 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        const std::string stop = stopOf(gdb);
        EXPECT_EQ(stop.substr(0, 11), "time 50000 ") << stop;
        // The checker the thread spawned at time 0, a child of the thread,
        // reported at this stop.
        EXPECT_EQ(descriptorOf(document, "cpu.run.check"), "{a Design} {a cpu} {a run} {a check}");
        const auto* checker = sessionOf(document)->getIntrospection()->getHandleByVisibleName(
            String("cpu.run.check"));
        EXPECT_NE(dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(checker), nullptr);
        // The deliveries so far, in order: the start, the elaboration, then
        // the time of this stop.
        ASSERT_TRUE(gdb_test::waitUntil(
            [&] {
                discharge();
                return run("lindex $::heard end") != "elaboration_done";
            },
            kWait));
        const std::string names = run("set ::heard");
        const size_t started = names.find("resimulate_called");
        const size_t elaborated = names.find("elaboration_done");
        EXPECT_EQ(started, 0u) << names;
        EXPECT_NE(elaborated, std::string::npos) << names;
        EXPECT_NE(names.find("current_time", elaborated), std::string::npos) << names;
        EXPECT_EQ(names.find("elaboration_done", elaborated + 1), std::string::npos) << names;
    }
    {
        SCOPED_TRACE("the signal and the process watched");
        const std::string progress = descriptorOf(document, "cpu.progress");
        const std::string thread = descriptorOf(document, "cpu.run");
        std::vector<ObjRef<KeptWatch>> watches = watchAll(document, {progress, thread}, 'd');
        ASSERT_EQ(watches.size(), 2u);
        EXPECT_EQ(watches[0]->ready, 1) << log();
        EXPECT_EQ(watches[1]->ready, 1) << log();
        call(gdb, listOf({"gdb_execute", "frame function sc_main"}));
        // The signal's current value: the words written before 50 ns.
        EXPECT_EQ(watches[0]->value(), output(gdb, "cpu.progress.m_cur_val"));
        EXPECT_EQ(watches[0]->value(), "4");
        call(gdb, listOf({"gdb_execute", "frame 0"}));
        // The thread's run state: its flags, the fourth whether it is
        // runnable, as SystemC's own member says (woken at 50 ns, the
        // thread has not run yet).
        const std::string state = watches[1]->value();
        ASSERT_GE(state.size(), 5u) << state;
        EXPECT_EQ(state.find('<'), std::string::npos) << state;
        std::string runnable =
            output(gdb, "/d (int)(((sc_core::sc_process_b*)" +
                            processAddress(description, "cpu.run") + ")->m_runnable_p != 0)");
        // (after gdb's warnings on the library's classes, if any)
        runnable = runnable.substr(runnable.rfind('\n') + 1);
        EXPECT_EQ(state.substr(3, 1), runnable) << state;
        EXPECT_EQ(state.substr(0, 5), "10110") << state;
    }
    {
        SCOPED_TRACE("a process breakpoint by the design's address: the stop in cpu.run");
        const std::string thread = descriptorOf(document, "cpu.run");
        ASSERT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                             text(listOf({"Descriptors", listOf({thread.c_str()})}))),
                  "")
            << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "") << log();
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return stopOf(gdb).rfind("process ", 0) == 0; }, kWait))
            << stopOf(gdb) << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(3)), "cpu.run") << text(stop);
        EXPECT_EQ(text(stop.getElement(1)), "50000") << text(stop);
        // The current process follows the stop.
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                discharge();
                return std::string(gdb->getActualCurrentProcessPath().c_str()) == "cpu.run";
            },
            kWait))
            << gdb->getActualCurrentProcessPath().c_str();
    }
    {
        SCOPED_TRACE("quit: no gdb or qemu left");
        EXPECT_EQ(runCommand(document, "QuitCommand"), "");
        EXPECT_FALSE(gdb->isAlive());
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                return alive({gdbPid, qemu}) == "";
            },
            kWait))
            << alive({gdbPid, qemu});
    }
    {
        SCOPED_TRACE("a second run with SC_COPYRIGHT_MESSAGE set: its own design, moved");
        set(document, SimInterfaces::EnvironmentList,
            text(listOf({"V2SimulationDesignDescription", description.c_str(),
                         "SC_COPYRIGHT_MESSAGE", "DISABLE"}))
                .c_str());
        run("set ::heard {}");
        ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
        gdbPid = gdb->getGdbPid();
        qemu = gdb->getTargetId();
        shell = runner->getShellPid();
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, 3 * kWait)) << log();
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << log();
        ASSERT_TRUE(gdb_test::waitUntil(
            [&] {
                discharge();
                return heard("elaboration_done");
            },
            kWait))
            << run("set ::heard") << log();
        EXPECT_EQ(call(gdb, listOf({"::gdb::intro::report"})), "1 {}");
        std::map<std::string, std::string> moved = describedAddresses(description);
        EXPECT_EQ(gdbAddresses(gdb, moved), moved);
        EXPECT_NE(moved.at("cpu.progress"), firstAddresses.at("cpu.progress"))
            << "the environment moved sc_main's frame";
        // The process breakpoint, sent by this run's address of cpu.run,
        // stops its first dispatch.
        discharge();
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "") << log();
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return stopOf(gdb).rfind("process ", 0) == 0; }, kWait))
            << stopOf(gdb) << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(3)), "cpu.run") << text(stop);
        EXPECT_EQ(text(stop.getElement(1)), "0") << text(stop);
        EXPECT_EQ(runCommand(document, "QuitCommand"), "");
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                return alive({gdbPid, qemu}) == "";
            },
            kWait))
            << alive({gdbPid, qemu});
    }
    {
        SCOPED_TRACE("a third run whose description cannot be written: no design, the run goes on");
        const std::string unwritable = dir.path("no such folder") + "/design.txt";
        set(document, SimInterfaces::EnvironmentList,
            text(listOf({"V2SimulationDesignDescription", unwritable.c_str()})).c_str());
        ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
        gdbPid = gdb->getGdbPid();
        qemu = gdb->getTargetId();
        shell = runner->getShellPid();
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, 3 * kWait)) << log();
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        const std::string status = call(gdb, listOf({"::gdb::intro::status"}));
        EXPECT_EQ(status.substr(0, 7), "failed ") << status;
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                discharge();
                return call(gdb, listOf({"::gdb::intro::report"})) != "";
            },
            kWait));
        EXPECT_EQ(call(gdb, listOf({"::gdb::intro::report"})), "0 {Introspection not found}");
        EXPECT_TRUE(gdb->isTargetAlive());
    }
    closeLive(gdb, runner, gdbPid, qemu);
    EXPECT_TRUE(gdb_test::waitGone(shell, kWait)) << "gdb shell " << shell;
}

}  // namespace
}  // namespace simulation_test
