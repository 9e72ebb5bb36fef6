// The sample virtual prototype (samples/router, built by v2_project build
// as its users build it: the CTest fixture gdb.sample_build) under the real
// debugger and qemu: it stops in Initiator::run, above SystemC's thread
// function in libsystemc, and runs to its end time.
#include <gtest/gtest.h>

#include "gdb/real/RealDebugger.h"

namespace gdb_test {
namespace {

TEST(SampleDebuggerTest, StopsInTheInitiatorAndRunsToTheEnd) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    RealDebugger debugger;
    GdbSession* session = debugger.session;
    TclObject breakpoints = listOf({breakpointRecord("Initiator::run")});
    long id = debugger.start(
        startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "", listOf({}), breakpoints));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(debugger.waitStopped()) << debugger.listener->events << "\n" << debugger.log();
    EXPECT_EQ(debugger.innermostFunction(), "Initiator::run");
    const auto& stack = session->getCurrentStack();
    int coroutine = -1;
    for (int i = 0; i < stack.getFrameCount(); ++i) {
        if (stack.getFrame(i).function == "sc_core::sc_thread_cor_fn(void*)") coroutine = i;
    }
    EXPECT_GT(coroutine, 0) << "SystemC's thread function above the initiator";
    EXPECT_STREQ(session->getActualCurrentProcessPath().c_str(), "cpu.run");
    session->modifyAllBreakpoints("delete");
    session->cont();
    ASSERT_TRUE(debugger.waitEnded()) << debugger.log();
    EXPECT_TRUE(waitUntil(
        [&] { return debugger.log().find("end time 160 ns") != std::string::npos; }, kWait))
        << debugger.log();
    closeAndCheckNothingLeft(debugger);
}

}  // namespace
}  // namespace gdb_test
