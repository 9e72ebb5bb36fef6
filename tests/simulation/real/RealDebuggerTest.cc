// A simulation session over the real debugger side: v2home/bin/telva_gdb
// started through the installation's gdb shell (the program's runner), the
// counting program of the debugger tests run natively. One debugger, the phases of one scenario:
// the public aliases follow the debugger's connection, the public commands and the users' scripts
// print on the debugger side, and the Tcl interface sends what the public interpreter does not know
// to gdb.
#include <gtest/gtest.h>

#include <fstream>

#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"
#include "tcl/Interpreter.h"

namespace simulation_test {
namespace {

const int kWait = 30000;

class RealDebuggerTest : public SimulationTest {
  protected:
    // The target and arguments of an alias of the public interpreter.
    std::string aliasOf(SimulationSession* session, const char* alias) {
        TclObject query = listOf(
            {"interp", "alias", session->getPublicInterpreter()->getInterpreterPath(), alias});
        return text(query.eval());
    }
};

TEST_F(RealDebuggerTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb.log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    SimulationSession* session = sessionOf(document);
    GdbSession* gdb = gdbOf(document);
    const std::string own = session->getUniqueIdentifier().c_str();
    const char* showFile = "::v2::simulation::public::impl::show_file";
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    {
        SCOPED_TRACE("the aliases name the session's own connection until the debugger opens");
        EXPECT_EQ(aliasOf(session, showFile),
                  "::v2::simulation::public::show_file -overrideconnection " + own);
        EXPECT_EQ(session->getTclConnectionName().c_str(), own);
    }
    std::string connection;
    {
        SCOPED_TRACE("opened on the counting program, stopped in step");
        TclObject breakpoints = listOf({gdb_test::breakpointRecord("step")});
        gdb->open(gdb_test::startRequest(V2_COUNTING_NATIVE, "0", listOf({}), breakpoints));
        ASSERT_TRUE(gdb->isAlive());
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return gdb->isTargetAlive() && !gdb->isBusy(); }, kWait))
            << log();
        connection = gdb->getTclConnectionName().c_str();
        EXPECT_EQ(parentOf(gdb->getGdbPid()), runner->getShellPid()) << "gdb is the shell's child";
        EXPECT_EQ(session->getTclConnectionName().c_str(), connection);
        EXPECT_EQ(aliasOf(session, showFile),
                  "::v2::simulation::public::show_file -overrideconnection " + connection);
        EXPECT_EQ(aliasOf(session, "trace"),
                  "::v2::simulation::public::trace -overrideconnection " + connection);
    }
    {
        SCOPED_TRACE("remote_puts prints on the debugger side as its puts does");
        TclObject script = listOf({"::v2::simulation::public::impl::remote_puts", "remote hello"});
        SessionScripts::of(session)->publicEval(listOf({script}));
        TclObject toError =
            listOf({"::v2::simulation::public::impl::remote_puts", "stderr", "remote error"});
        SessionScripts::of(session)->publicEval(listOf({toError}));
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                return log().find("remote hello\n") != std::string::npos &&
                       log().find("remote error\n") != std::string::npos;
            },
            kWait))
            << log();
    }
    {
        SCOPED_TRACE("a user script's error goes to the debugger side's standard error");
        std::string script = dir.path("broken.tcl");
        std::ofstream(script) << "set fine 1\nerror {broken on purpose}\n";
        SessionScripts::of(session)->eval_user_script(String(script.c_str()));
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] {
                return log().find("\nError executing user script:\nbroken on purpose\n\n") !=
                       std::string::npos;
            },
            kWait))
            << log();
        EXPECT_EQ(text(SessionScripts::of(session)->publicEval(listOf({"set fine"}))), "1")
            << "the script ran";
    }
    {
        SCOPED_TRACE("the Tcl interface: Tcl in the public interpreter, gdb's words to gdb");
        _jyx_telva_v2::simulation::initTclAPI();
        std::string id = std::to_string(session->getSessionNumber());
        EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " expr {6 * 7}").c_str()), "42");
        std::string expected = text(gdb->gdb_cmd_ex("info line step", true));
        ASSERT_NE(expected.find("Line "), std::string::npos) << expected;
        EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " {info line step}").c_str()),
                  expected);
        // info is gdb's at a console, as one word or as several.
        EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " info line step").c_str()),
                  expected);
    }
    {
        SCOPED_TRACE("closed: the aliases name the session again, nothing is left");
        long gdbPid = gdb->getGdbPid();
        gdb->close(GdbSession::KillGdb);
        EXPECT_EQ(aliasOf(session, showFile),
                  "::v2::simulation::public::show_file -overrideconnection " + own);
        EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait));
    }
    {
        SCOPED_TRACE("the document gone, its runner's shell ends");
        long shell = runner->getShellPid();
        ASSERT_GT(shell, 0);
        EXPECT_TRUE(gdb_test::processExists(shell)) << "the shell stays across runs";
        // The deferred queue holds the documents of its pending commands
        // (the enable links of the run-control commands, after the
        // debugger's last status change) until it is discharged.
        discharge();
        documents.clear();
        runner = nullptr;
        _jyx_telva_object::Finalizer::run();
        EXPECT_TRUE(gdb_test::waitGone(shell, kWait));
    }
}

}  // namespace
}  // namespace simulation_test
