// The debugger side of a run's life on the sample virtual prototype
// (samples/router's one_initiator, built by the CTest fixture
// gdb.sample_build) under the real debugger side and qemu-i386, one gdb for
// the phases: a start that stops before elaboration (in sc_main, no module
// of the user's made) and then after it, qemu's environment exactly the
// start request's plus the debugger's own variable, the run-time's settings
// read back from its state block, the start's breakpoint records set (what
// cannot be set reported pending); a reset in the same gdb (reset_started,
// a new qemu, time 0, reset_finished); a new run in the same gdb
// (reuse_gdb_for_simulation) with other settings and the same breakpoints,
// not doubled; an attach to qemu refused; an attach to a native program;
// the quit leaving no gdb and no qemu.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "simulation/real/LiveControlSupport.h"
#include "support/ScopedEnv.h"

extern char** environ;

namespace simulation_test {
namespace {

typedef std::map<std::string, std::string> Environment;

class StartLifeTest : public LiveControlTest {
  protected:
    // The environment of process `pid` (/proc/PID/environ).
    static Environment environmentOf(long pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Environment found;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            std::string entry = all.substr(start, end - start);
            size_t equal = entry.find('=');
            found[entry.substr(0, equal)] =
                equal == std::string::npos ? "" : entry.substr(equal + 1);
            start = end + 1;
        }
        return found;
    }
    // A Tcl list of names and values, from `environment`.
    static TclObject flat(const Environment& environment) {
        TclObject list = listOf({});
        for (const auto& entry : environment) {
            list << entry.first.c_str() << entry.second.c_str();
        }
        return list;
    }
    // The answer of the debugger's `request`, or "error: " and its message.
    static std::string call(GdbSession* gdb, const TclObject& request) {
        std::string answer;
        std::string thrown =
            testsupport::thrownText([&] { answer = text(gdb->call_ex(request, true)); });
        return thrown.empty() ? answer : "error: " + thrown;
    }
    // The answer of the debugger's `request`; a failure (reported) gives
    // the empty list.
    static TclObject ask(GdbSession* gdb, const TclObject& request) {
        TclObject answer = listOf({});
        std::string thrown = testsupport::thrownText([&] { answer = gdb->call_ex(request, true); });
        if (!thrown.empty()) ADD_FAILURE() << text(request) << ": " << thrown;
        return answer;
    }
    // The run-time control's last stop, {REASON TIME DELTA PROCESS}.
    static std::string stopOf(GdbSession* gdb) {
        return text(ask(gdb, listOf({"::gdb::control::last_stop"})));
    }
    // What gdb's `output EXPRESSION` prints, or "error: " and the message.
    static std::string output(GdbSession* gdb, const std::string& expression) {
        std::string found;
        std::string thrown = testsupport::thrownText([&] { found = printed(gdb, expression); });
        return thrown.empty() ? found : "error: " + thrown;
    }
    // Waits until gdb has the program stopped (made and not running).
    static bool waitProgramStopped(GdbSession* gdb) {
        return gdb_test::waitUntil(
            [&] {
                return call(gdb, listOf({"expr",
                                         "[gdb_program alive] && ![gdb_program running]"})) == "1";
            },
            kWait);
    }
    // How many top-level objects (modules) the program has made: the length
    // of SystemC's table of them, read without calling into the program.
    static std::string moduleCount(GdbSession* gdb) {
        return output(gdb,
                      "(*(sc_core::sc_simcontext**)&sc_core::sc_curr_simcontext)->"
                      "m_child_objects._M_impl._M_finish - "
                      "(*(sc_core::sc_simcontext**)&sc_core::sc_curr_simcontext)->"
                      "m_child_objects._M_impl._M_start");
    }
    // How many of gdb's breakpoint records are set on `location`.
    static int recordsOn(GdbSession* gdb, const std::string& location) {
        TclObject records = ask(gdb, listOf({"::gdb::breakpoints::records"}));
        int count = 0;
        for (int i = 0; i < records.getElementCount(); ++i)
            if (text(records.getElement(i).getElement(13)) == location) ++count;
        return count;
    }
};

TEST_F(StartLifeTest, Scenario) {
    const std::string executable = V2_SAMPLE_BUILD "/build/one_initiator";
    // In gdb's environment (the runner starts it from ours), never in the
    // program's.
    testsupport::ScopedEnv leak("TELVA_GDB_SIDE_ONLY", "gdb's own");
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    // What the program hears of a reset, in order.
    run("set ::resetHeard {}\n"
        "foreach name {reset_started reset_finished} {\n"
        "    set command ::v2::simulation::$name\n"
        "    if {[info commands $command] eq {}} { proc $command args {} }\n"
        "    trace add execution $command enter [list apply {{name args} {\n"
        "        lappend ::resetHeard $name}} $name]\n"
        "}");
    const std::string description = dir.path("run design.txt");
    const Environment started = {
        {"V2_STOP_BEFORE_ELABORATION", "1"},
        {"V2_STOP_AFTER_ELABORATION", "1"},
        {"V2_SIMULATION_DIRECTORY", dir.path("run 1")},
        {"V2SimulationInvocationId", "7"},
        {"V2_HAS_DELTAS", "1"},
        {"V2_HAS_COUNTERS", "0"},
        {"V2_HAS_LITTLE_ENDIAN", "1"},
        {"V2_HAS_REMOVE_LEADING_ZEROES", "yes"},
        {"V2SimulationDesignDescription", description},
        {"PATH", "/usr/bin:/bin"},
        {"USER_TEXT", "a b; $(c) \"d\""},
    };
    Environment expected = started;
    expected["V2_RUNNING_UNDER_GDB"] = "1";
    // A watchpoint on what the program does not have cannot be set.
    const TclObject unset = listOf(
        {-1, "", "", 0, "", "watchpoint", 1, 0, "", 0, 0, -1, 0, "telva_no_such_variable", "", -1});
    TclObject breakpoints = listOf({gdb_test::breakpointRecord("Memory::b_transport"),
                                    gdb_test::breakpointRecord("telva_no_such_function"), unset});
    long qemu = -1;
    TclObject reply;
    const long gdbPid = [&] {
        SCOPED_TRACE("started: stopped in sc_main, before elaboration");
        std::string thrown = testsupport::thrownText([&] {
            reply = gdb->open(gdb_test::startRequest(executable, "", flat(started), breakpoints));
        });
        EXPECT_EQ(thrown, "") << log();
        return gdb->getGdbPid();
    }();
    ASSERT_GT(gdbPid, 0) << log();
    qemu = gdb->getTargetId();
    {
        SCOPED_TRACE("stopped before elaboration");
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        TclObject stack = ask(gdb, listOf({"gdb_stack"}));
        EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "sc_main") << text(stack);
        EXPECT_EQ(stopOf(gdb), "") << "no stop of the run-time's yet";
        // Only the run-time's own module (made before sc_main).
        EXPECT_EQ(moduleCount(gdb), "1") << log();
        EXPECT_FALSE(std::ifstream(description).good()) << "no description before elaboration";
        EXPECT_EQ(environmentOf(qemu), expected) << "qemu " << qemu;
        // The run-time's settings, read back from its state block.
        EXPECT_EQ(call(gdb, listOf({"::gdb::control::run_settings"})),
                  text(listOf({"V2_SIMULATION_DIRECTORY", dir.path("run 1").c_str(),
                               "V2SimulationInvocationId", "7", "V2_HAS_DELTAS", "1",
                               "V2_HAS_COUNTERS", "0", "V2_HAS_MEM_PROFILING", "0",
                               "V2_HAS_EVENT_DEBUG", "0", "V2_HAS_STACK_LOG", "0",
                               "V2_HAS_LITTLE_ENDIAN", "1", "V2_HAS_REMOVE_LEADING_ZEROES", "0"})));
        // The records: one set, one gdb's pending one (no location yet),
        // one that cannot be set at all now, answered and kept for a later
        // try.
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1);
        EXPECT_EQ(recordsOn(gdb, "telva_no_such_function"), 1);
        TclObject records = ask(gdb, listOf({"::gdb::breakpoints::records"}));
        for (int i = 0; i < records.getElementCount(); ++i)
            EXPECT_EQ(
                text(records.getElement(i).getElement(12)),
                text(records.getElement(i).getElement(13)) == "telva_no_such_function" ? "1" : "0");
        ASSERT_EQ(reply.getElementCount(), 2) << text(reply);
        EXPECT_EQ(text(reply.getElement(0)), text(listOf({unset})));
        TclObject pending = ask(gdb, listOf({"set", "::gdb::breakpoints::pending"}));
        EXPECT_EQ(text(pending), text(listOf({unset})));
    }
    {
        SCOPED_TRACE("continued: the run-time's elaboration stop");
        EXPECT_EQ(call(gdb, listOf({"::v2::gdb::continue_and_eval", ""})), "");
        ASSERT_TRUE(waitStopped(gdb) && waitProgramStopped(gdb)) << log();
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait));
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << log();
        EXPECT_EQ(moduleCount(gdb), "5") << "cpu, bus, ram0, ram1 and the run-time's";
        EXPECT_TRUE(std::ifstream(description).good());
    }
    {
        SCOPED_TRACE("reset: a new qemu under the same gdb, between reset_started and _finished");
        run("set ::resetHeard {}");
        std::string answer = call(gdb, listOf({"::v2::gdb::reset_simulation"}));
        const long fresh = std::atol(answer.c_str());
        EXPECT_GT(fresh, 0) << answer << log();
        EXPECT_NE(fresh, qemu);
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] { return run("set ::resetHeard") == "reset_started reset_finished"; }, kWait))
            << run("set ::resetHeard");
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the old qemu " << qemu;
        EXPECT_TRUE(gdb_test::processExists(gdbPid));
        EXPECT_EQ(gdb->getGdbPid(), gdbPid);
        qemu = fresh;
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        // Before elaboration again, at time 0, no stop of the run-time's.
        TclObject stack = ask(gdb, listOf({"gdb_stack"}));
        EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "sc_main");
        EXPECT_EQ(output(gdb, "telva_v2_control_state.time"), "0");
        EXPECT_EQ(output(gdb, "telva_v2_control_state.stops"), "0");
        EXPECT_EQ(environmentOf(qemu), expected);
        // gdb's breakpoints stay for the new process.
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1);
        EXPECT_EQ(call(gdb, listOf({"::v2::gdb::continue_and_eval", ""})), "");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
    }
    {
        SCOPED_TRACE("reuse_gdb_for_simulation: a new run, other settings, the same records");
        const Environment reused = {{"V2_STOP_AFTER_ELABORATION", "1"},
                                    {"V2SimulationInvocationId", "8"},
                                    {"V2_HAS_STACK_LOG", "1"}};
        Environment reusedExpected = reused;
        reusedExpected["V2_RUNNING_UNDER_GDB"] = "1";
        // As the program sends them: the pending records, then gdb's.
        TclObject records = ask(gdb, listOf({"::gdb::breakpoints::records"}));
        TclObject again = listOf({unset});
        for (int i = 0; i < records.getElementCount(); ++i) again << records.getElement(i);
        TclObject reply =
            ask(gdb, listOf({"::v2::gdb::reuse_gdb_for_simulation", flat(reused), again}));
        ASSERT_EQ(reply.getElementCount(), 2) << text(reply);
        const long fresh = std::atol(text(reply.getElement(0)).c_str());
        EXPECT_NE(fresh, qemu);
        EXPECT_GT(fresh, 0);
        EXPECT_EQ(text(reply.getElement(1)), text(listOf({unset})));
        EXPECT_EQ(recordsOn(gdb, "telva_no_such_function"), 1) << "not doubled";
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the old qemu " << qemu;
        EXPECT_EQ(gdb->getGdbPid(), gdbPid);
        qemu = fresh;
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << "no stop before elaboration now";
        EXPECT_EQ(environmentOf(qemu), reusedExpected);
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1) << "set again, not doubled";
        TclObject settings = ask(gdb, listOf({"::gdb::control::run_settings"}));
        EXPECT_EQ(text(settings),
                  text(listOf({"V2_SIMULATION_DIRECTORY", "", "V2SimulationInvocationId", "8",
                               "V2_HAS_DELTAS", "0", "V2_HAS_COUNTERS", "0", "V2_HAS_MEM_PROFILING",
                               "0", "V2_HAS_EVENT_DEBUG", "0", "V2_HAS_STACK_LOG", "1",
                               "V2_HAS_LITTLE_ENDIAN", "0", "V2_HAS_REMOVE_LEADING_ZEROES", "0"})));
    }
    {
        SCOPED_TRACE("an attach to the program under qemu is refused; the run goes on");
        std::string answer = call(gdb, listOf({"pelmar_start_simulation", qemu, executable.c_str(),
                                               "", listOf({}), listOf({})}));
        EXPECT_EQ(answer, "error: Cannot attach to process " + std::to_string(qemu) +
                              ": it runs under qemu-i386, and qemu-user cannot be attached to "
                              "(its gdbstub exists only when qemu is started with it); start "
                              "the program from the debugger instead.\n");
        EXPECT_TRUE(gdb_test::processExists(qemu));
        EXPECT_EQ(call(gdb, listOf({"gdb_program", "alive"})), "1");
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
    }
    pid_t native = -1;
    {
        SCOPED_TRACE("an attach to a native program");
        // The sample's breakpoints mean nothing to it.
        EXPECT_EQ(call(gdb, listOf({"::gdb::breakpoints::modify", "delete", ""})), "");
        const char* argv[] = {V2_COUNTING_NATIVE, "0", nullptr};
        ASSERT_EQ(posix_spawn(&native, V2_COUNTING_NATIVE, nullptr, nullptr,
                              const_cast<char**>(argv), environ),
                  0);
        std::string answer =
            call(gdb, listOf({"pelmar_start_simulation", long(native), V2_COUNTING_NATIVE, "",
                              listOf({}), listOf({gdb_test::breakpointRecord("add")})}));
        EXPECT_EQ(answer.substr(0, answer.find(' ')), std::to_string(native)) << answer << log();
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the sample's qemu " << qemu;
        // The running program reaches the breakpoint.
        EXPECT_TRUE(waitProgramStopped(gdb)) << log();
        TclObject stack = ask(gdb, listOf({"gdb_stack"}));
        EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "add") << text(stack);
        EXPECT_EQ(call(gdb, listOf({"gdb_program", "kill"})), "");
        int status = 0;
        EXPECT_TRUE(gdb_test::waitUntil([&] { return waitpid(native, &status, WNOHANG) == native; },
                                        kWait));
    }
    {
        SCOPED_TRACE("quit: no gdb, no qemu left");
        closeLive(gdb, runner, gdbPid, qemu);
    }
    if (native > 0 && waitpid(native, nullptr, WNOHANG) == 0) {
        kill(native, SIGKILL);
        waitpid(native, nullptr, 0);
    }
}

}  // namespace
}  // namespace simulation_test
