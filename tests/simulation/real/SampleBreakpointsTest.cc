// Breakpoint commands and files on the sample virtual prototype
// (samples/router, built by v2_project build: the CTest fixture
// gdb.sample_build) under qemu and the real debugger side through the gdb
// shell, stopped after elaboration: a breakpoint on a function and one on a
// simulated time, added by the document's commands, listed by the
// debugger in BreakpointList; the list saved to a file, every breakpoint
// deleted, the file loaded back and the same breakpoints listed again; the
// run continued stops at the time breakpoint. One run for the phases.
#include <gtest/gtest.h>

#include <string>

#include "simulation/real/LiveControlSupport.h"

namespace simulation_test {
namespace {

class SampleBreakpointsTest : public LiveControlTest {
  protected:
    // The user specifications (position 13) of the records of
    // BreakpointList, in order.
    static std::string specifications(Document* document) {
        TclObject list(var(document, SimInterfaces::BreakpointList).c_str());
        std::string found;
        for (int i = 0; i < list.getElementCount(); ++i)
            found += std::string(list.getElement(i).getElement(13).getString("")) + ";";
        return found;
    }
    // Waits until BreakpointList's specifications read `expected`.
    bool waitListed(Document* document, const std::string& expected) {
        return gdb_test::waitUntil([&] { return specifications(document) == expected; }, kWait);
    }
};

TEST_F(SampleBreakpointsTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    {
        SCOPED_TRACE("stopped after elaboration");
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "",
                                             listOf({"V2_STOP_AFTER_ELABORATION", "1"}),
                                             listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(gdb->isTargetAlive()) << log();
        discharge();
    }
    const std::string time = "@20.0 ns@::v2::gdb::user_defined::time_breakpoint@20000;";
    const std::string both = "sc_main;" + time;
    {
        SCOPED_TRACE("a function and a time breakpoint added and listed");
        set(document, SimInterfaces::CurrentTime, "0 0");
        EXPECT_EQ(runCommand(document, "AddGdbBreakpointCommand", "FunctionName sc_main"), "");
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 20 TimeUnit ns"), "");
        ASSERT_TRUE(waitListed(document, both)) << specifications(document) << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 20 TimeUnit ns")
                      .rfind("error: Breakpoint on time already exists: 20.0 ns, breakpoint ", 0),
                  0u);
    }
    const std::string file = dir.path("saved breakpoints");
    {
        SCOPED_TRACE("saved, deleted, loaded back");
        EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File {" + file + "}"), "");
        TclObject saved(gdb_test::readFile(file).c_str());
        ASSERT_EQ(saved.getElementCount(), 1) << text(saved);
        EXPECT_EQ(text(saved.getElement(0).getElement(0)), "gdb");
        EXPECT_EQ(saved.getElement(0).getElement(1).getElementCount(), 2) << text(saved);
        EXPECT_EQ(runCommand(document, "DeleteAllGdbBreakpointsCommand"), "");
        ASSERT_TRUE(waitListed(document, "")) << specifications(document) << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File {" + file + "}"), "");
        ASSERT_TRUE(waitListed(document, both)) << specifications(document) << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
    }
    {
        SCOPED_TRACE("the run stops at the time breakpoint");
        EXPECT_EQ(runCommand(document, "ContinueCommand"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "time") << text(stop) << log();
        EXPECT_EQ(text(stop.getElement(1)), "20000") << text(stop);
    }
    long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
