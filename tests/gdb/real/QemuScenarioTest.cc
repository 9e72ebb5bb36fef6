// The real debugger on i386 programs under qemu-i386: the SystemC fixture
// (tests/debuggee/sc_fixture.cc), whose libraries gdb learns from its link
// map, then the counting program built for i386, through one session; then
// close(KillGdb) leaves no gdb, qemu or program behind.
#include <gtest/gtest.h>

#include "gdb/real/RealDebugger.h"

namespace gdb_test {
namespace {

// One session drives two programs in turn. The fixture is opened first, run to a marked line and
// left to end, and countingScenario then sends its own request to the session that is still open.
// The closing check comes last because it waits for gdb and for the process ids that both starts
// recorded. An ASSERT that fails inside countingScenario returns from that function alone, so the
// close still runs.
TEST(QemuDebuggerTest, Scenario) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    RealDebugger debugger;
    GdbSession* session = debugger.session;
    const std::string fixture = sourceDirectory() + "/tests/debuggee/sc_fixture.cc";
    {
        SCOPED_TRACE("the SystemC fixture stopped in its thread, through its libraries");
        TclObject breakpoints = listOf({breakpointRecord("Initiator::run")});
        long id = debugger.start(startRequest(V2_SC_FIXTURE, "", listOf({}), breakpoints));
        ASSERT_GT(id, 0);
        ASSERT_TRUE(debugger.waitStopped()) << debugger.listener->events << "\n" << debugger.log();
        EXPECT_EQ(debugger.innermostFunction(), "Initiator::run");
        const auto& stack = session->getCurrentStack();
        bool coroutine = false;
        // The coroutine frame may sit at any depth, so one match anywhere in the stack is enough.
        for (int i = 0; i < stack.getFrameCount(); ++i) {
            coroutine =
                coroutine || stack.getFrame(i).function == "sc_core::sc_thread_cor_fn(void*)";
        }
        EXPECT_TRUE(coroutine) << "a frame in libsystemc, named from its minimal symbols";
        debugger.expectFramesAreBacktrace();
        EXPECT_STREQ(session->getActualCurrentProcessPath().c_str(), "top.initiator.run");
        EXPECT_STREQ(session->getLogicalCurrentProcessPath().c_str(), "top.initiator.run");
    }
    {
        SCOPED_TRACE("until the fixture's stop, then to its end");
        int line = lineOf(fixture, "harness-stop: thread");
        ASSERT_GT(line, 0);
        session->until((fixture + ":" + std::to_string(line)).c_str(), 1);
        ASSERT_TRUE(debugger.waitStopped());
        EXPECT_EQ(debugger.innermostLine(), line);
        // A breakpoint left on Initiator::run could stop the program again, and waitEnded would
        // then run into its bound.
        session->modifyAllBreakpoints("delete");
        session->cont();
        ASSERT_TRUE(debugger.waitEnded());
        // The log is polled, so output that arrives after the end was seen still counts.
        EXPECT_TRUE(waitUntil(
            [&] { return debugger.log().find("done ticks") != std::string::npos; }, kWait))
            << debugger.log();
    }
    countingScenario(debugger, V2_COUNTING_I386,
                     sourceDirectory() + "/tests/gdb/programs/counting.cc");
    closeAndCheckNothingLeft(debugger);
}

}  // namespace
}  // namespace gdb_test
