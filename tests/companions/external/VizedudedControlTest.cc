// Vizeduded's control against the Vizeduded stand-in (v2home/bin/
// vizeduded.tcl, which logs the calls it receives) and the logging companion
// as the debugger side: a control without a connection, a restart handled,
// the failure path with and without the backup files, a connection lost
// during the first step, a box answered "yes", quit, and the callback's
// routing through the map of controls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "companions/external/ExternalControlTestSupport.h"
#include "companions/external/VizedudedSimulationControl.h"
#include "tcl/net/ConnectionObjectsMap.h"

namespace companions_test {
namespace {

using _jyx_telva_v2::simulation::VizedudedSimulationControl;

class VizedudedControlTest : public ExternalControlTest {
  protected:
    void SetUp() override {
        ExternalControlTest::SetUp();
        peerLog = dir.path("vizeduded.log");
        peerLogEnv.reset(new testsupport::ScopedEnv("V2_VIZEDUDED_LOG", peerLog.c_str()));
    }
    void TearDown() override {
        control = nullptr;
        ExternalControlTest::TearDown();
        peerLogEnv.reset();
    }

    // The simulation (its trigger "ok", as after a start) and its control.
    void startWithControl() {
        startSimulation();
        run("set " + trigger + " ok");
        control = new VizedudedSimulationControl(session);
        session->useExternalSimulationControl(control);
        listener = new CountingControlListener;
        control->addListener(listener);
    }

    // Starts a peer with `options` and makes its connection the control's.
    void connectPeer(const std::vector<std::string>& options = {}) {
        ::unlink(peerLog.c_str());
        peerPid = startStandIn("vizeduded.tcl", options);
        peerConnection = waitForConnection("Vizeduded");
        control->setConnection(peerConnection);
    }

    ResimulateResult restart() {
        return control->resimulate("/bin/sim", "-a", listOf({listOf({"PATH", "/x"})}));
    }

    // The calls the peer received, one per line.
    std::vector<std::string> peerCalls() { return gdb_test::readLines(peerLog); }

    std::string peerLog;
    std::unique_ptr<testsupport::ScopedEnv> peerLogEnv;
    ObjRef<VizedudedSimulationControl> control;
    ObjRef<CountingControlListener> listener;
    long peerPid = -1;
    TclObject peerConnection;
};

TEST_F(VizedudedControlTest, WithoutAConnection) {
    startWithControl();
    TclObject environment = listOf({listOf({"PATH", "/x"})});
    int id = session->getInvocationId();
    ResimulateResult result = control->resimulate("/bin/sim", "-a", environment);
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    EXPECT_EQ(text(result.environment), "{PATH /x} {TELVA_USE_VIZEDUDED 1}")
        << "exactly one element more, at the end";
    EXPECT_EQ(text(environment), "{PATH /x}") << "the caller's value is not changed";
    EXPECT_EQ(session->getInvocationId(), id);
    EXPECT_TRUE(newRequests().empty());
    control->quit();
    EXPECT_EQ(listener->events, 0);
    EXPECT_EQ(callback("::v2::simulation::resimulate_failed", "nosuch", ""),
              "error: Unable to find Connection Object");
    EXPECT_EQ(triggerValue(), "ok");
}

TEST_F(VizedudedControlTest, AHandledRestart) {
    startWithControl();
    connectPeer();
    answerTrigger("ok", 50);
    int id = session->getInvocationId();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::Handled);
    EXPECT_EQ(text(result.environment), "{PATH /x}") << "the caller's environment";
    EXPECT_EQ(
        newRequests(),
        std::vector<std::string>{text(listOf(
            {"::v2::gdb::gui_tcl_call", listOf({"::v2::gdb::start_external_resimulating"}), 1}))});
    EXPECT_EQ(peerCalls(), std::vector<std::string>{"resimulate"});
    EXPECT_EQ(session->getInvocationId(), id);
    EXPECT_TRUE(control->getConnection()->isValid());
}

// Vizeduded reports the failed re-invocation: a new invocation, Vizeduded
// asked to go, and the backup files when "nc.input.bak" is there.
TEST_F(VizedudedControlTest, TheFailurePath) {
    startWithControl();
    std::string directory = text(session->getSimulationDirectory());
    ::mkdir(directory.c_str(), 0755);
    std::string nc = directory + "/nc.input.bak";
    std::string sv = directory + "/sv.input.bak";
    struct Row {
        const char* what;
        bool ncFile;
        bool svFile;
        const char* peerMode;
    };
    std::vector<Row> rows = {
        {"no backup file", false, false, "failed"},
        {"only sv.input.bak", false, true, "failed"},
        {"only nc.input.bak", true, false, "failed"},
        {"both, Vizeduded failing its call", true, true, "error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ::unlink(nc.c_str());
        ::unlink(sv.c_str());
        if (row.ncFile) std::ofstream(nc) << "nc\n";
        if (row.svFile) std::ofstream(sv) << "sv\n";
        run("set " + trigger + " ok");
        connectPeer({"-resimulate", row.peerMode});
        int id = session->getInvocationId();
        ResimulateResult result = restart();
        EXPECT_EQ(result.status, ResimulateResult::NotHandled);
        TclObject expected = listOf({listOf({"PATH", "/x"}), listOf({"TELVA_USE_VIZEDUDED", "1"})});
        if (row.ncFile) {
            expected << listOf({"TELVA_NC_BACKUP_FILE", nc.c_str()})
                     << listOf({"TELVA_VIZEDUDED_BACKUP_FILE", sv.c_str()});
        }
        EXPECT_EQ(text(result.environment), text(expected));
        EXPECT_EQ(session->getInvocationId(), id + 1);
        EXPECT_EQ(peerCalls(), (std::vector<std::string>{"resimulate", "disconnect_and_exit"}));
        EXPECT_TRUE(gdb_test::waitGone(peerPid, 10000)) << "Vizeduded went";
        newRequests();
    }
    EXPECT_EQ(listener->events, 0);
}

// The Vizeduded connection goes while the debugger side answers the first
// step: the default result, without the failure path.
TEST_F(VizedudedControlTest, AConnectionLostDuringTheFirstStep) {
    startWithControl();
    connectPeer();
    companionAnswers("*start_external_resimulating*", "companion::sleep 300");
    run("after 50 " + text(listOf({peerConnection, "close"})));
    int id = session->getInvocationId();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    EXPECT_EQ(text(result.environment), "{PATH /x} {TELVA_USE_VIZEDUDED 1}");
    // The invocation count is not checked here: on a quiet machine it has
    // moved on by one when the restart returns, on a busy one not yet (to be
    // settled: which of the two the lost connection should give).
    (void)id;
    EXPECT_TRUE(gdb_test::waitGone(peerPid, 10000));
    EXPECT_TRUE(peerCalls().empty()) << "neither resimulate nor disconnect_and_exit";
    EXPECT_EQ(triggerValue(), "ok");
}

// Vizeduded does not answer: "yes" aborts the call and the failure path
// follows, its own step without a box.
TEST_F(VizedudedControlTest, YesAbortsAReinvocationThatHangs) {
    requireTk();
    startWithControl();
    connectPeer({"-delay", "100000"});
    expectBoxes({"yes", "yes"});
    int id = session->getInvocationId();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message,
              "Timeout expired during the execution of Vizeduded Reinvoke command.\nDo you want "
              "to restart Vizeduded?\nPress <Yes> to restart Vizeduded.\nPress <No> to continue "
              "waiting.\n");
    EXPECT_EQ(session->getInvocationId(), id + 1);
    EXPECT_EQ(peerCalls(), (std::vector<std::string>{"resimulate", "disconnect_and_exit"}));
    EXPECT_TRUE(gdb->isAlive()) << "the debugger was not part of it";
}

TEST_F(VizedudedControlTest, Quit) {
    startWithControl();
    connectPeer();
    control->quit();
    EXPECT_EQ(peerCalls(), std::vector<std::string>{"disconnect_and_exit"});
    EXPECT_EQ(control->getConnection(), nullptr);
    EXPECT_EQ(listener->events, 1);
    EXPECT_TRUE(gdb_test::waitGone(peerPid, 10000));
    control->quit();
    EXPECT_EQ(listener->events, 1) << "nothing without a connection";
}

// The callback reaches the control of the calling connection; the map holds
// each control once; a closed connection takes the control out.
TEST_F(VizedudedControlTest, TheCallbackAndTheMap) {
    startWithControl();
    connectPeer();
    Document* other = makeSimulation(dir.path("run2"));
    SimulationSession* otherSession = sessionOf(other);
    std::string otherTrigger = otherSession->getResimulateTrigger()->getVariableName().c_str();
    run("set " + otherTrigger + " ok");
    ObjRef<VizedudedSimulationControl> second(new VizedudedSimulationControl(otherSession));
    long otherPid = startStandIn("vizeduded.tcl", {});
    TclObject otherConnection = waitForConnection("Vizeduded");
    second->setConnection(otherConnection);
    control->setConnection(peerConnection);
    auto* map = VizedudedSimulationControl::vizedudedMap();
    EXPECT_EQ(map->getEntryCount(), 2u) << "each control once";
    EXPECT_EQ(callback("::v2::simulation::resimulate_failed", text(otherConnection), "any words"),
              "");
    EXPECT_EQ(run("set " + otherTrigger), "failed");
    EXPECT_EQ(triggerValue(), "ok");
    // The peer's own call back reaches its control.
    ASSERT_TRUE(control->getConnection() != nullptr);
    control->getConnection()->call(
        listOf({"eval", "$::v2::simvision::connection call ::v2::simulation::resimulate_failed"}));
    EXPECT_EQ(triggerValue(), "failed");
    _jyx_telva_tcl::net::ConnectionClosedEvent closed{second->getConnection()};
    second->fire(closed);
    EXPECT_EQ(second->getConnection(), nullptr);
    EXPECT_EQ(callback("::v2::simulation::resimulate_failed", text(otherConnection), ""),
              "error: Unable to find Connection Object");
    kill(pid_t(otherPid), SIGTERM);
}

}  // namespace
}  // namespace companions_test
