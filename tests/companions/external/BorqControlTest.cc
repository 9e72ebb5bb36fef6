// The HDL simulator shell's control over the logging companion as the
// debugger side: the steps of a restart and a quit, what each sends, how the
// ResimulateTrigger exchange ends them, and the bounded waits with their
// boxes (answered by the tests; the step periods shortened tenfold but for
// one case at the real period).
#include <gtest/gtest.h>

#include "companions/external/BorqSimulationControl.h"
#include "companions/external/ExternalControlTestSupport.h"

namespace companions_test {
namespace {

using _jyx_telva_v2::simulation::BorqSimulationControl;

class BorqControlTest : public ExternalControlTest {
  protected:
    // A run started: its trigger reads "ok".
    void startWithControl() {
        startSimulation();
        run("set " + trigger + " ok");
        control = new BorqSimulationControl(session);
        session->useExternalSimulationControl(control);
        listener = new CountingControlListener;
        control->addListener(listener);
    }

    ResimulateResult restart() {
        return control->resimulate("/bin/sim", "-a b", listOf({listOf({"PATH", "/x"})}));
    }

    // The debugger request of a word list sent waiting.
    static std::string debuggerRequest(const TclObject& words) {
        return text(listOf({"::v2::gdb::gui_tcl_call", words, 1}));
    }

    ObjRef<BorqSimulationControl> control;
    ObjRef<CountingControlListener> listener;
};

TEST_F(BorqControlTest, ATargetNotAliveIsNotHandledAtOnce) {
    startWithControl();
    setDebuggerState(gdb, false, false);
    // The document's own link wrote "quit" when the debugger went; the
    // control leaves the trigger as it finds it.
    const std::string before = triggerValue();
    EXPECT_EQ(before, "quit");
    newRequests();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    EXPECT_EQ(text(result.environment), "{PATH /x}") << "the environment is never changed";
    EXPECT_EQ(netCalls(), "");
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(triggerValue(), before) << "untouched";
}

TEST_F(BorqControlTest, TheNewRunsOkIsHandled) {
    startWithControl();
    answerTrigger("ok", 50);
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::Handled);
    EXPECT_EQ(text(result.executable), "/bin/sim");
    EXPECT_EQ(text(result.arguments), "-a b");
    EXPECT_EQ(text(result.environment), "{PATH /x}");
    EXPECT_EQ(netCalls(),
              text(listOf({listOf({"start_external_resimulating", connection.c_str()})})));
    EXPECT_EQ(newRequests(), std::vector<std::string>{debuggerRequest(
                                 listOf({"::v2::gdb::HqoSimulator::resimulate", "-a b"}))});
    EXPECT_EQ(triggerValue(), "ok");
    EXPECT_EQ(listener->events, 0);
}

// Each failure gives NotHandled with the caller's values.
TEST_F(BorqControlTest, FailuresAreNotHandled) {
    startWithControl();
    struct Row {
        const char* what;
        std::function<void()> arrange;
        int requests;  // sent to the debugger
    };
    std::vector<Row> rows = {
        {"the trigger says failed",
         [&] {
             run("set " + trigger + " ok");
             answerTrigger("failed", 20);
         },
         1},
        {"the script library's procedure fails", [&] { netScript("error {no shell}"); }, 0},
        {"the debugger side fails",
         [&] { companionAnswers("*HqoSimulator*", "error {shell gone}"); }, 1},
        {"the debugger's connection is busy",
         [&] { callback("::gdb::ipc_busy_callback", connection, ""); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        ResimulateResult result = restart();
        EXPECT_EQ(result.status, ResimulateResult::NotHandled);
        EXPECT_EQ(text(result.environment), "{PATH /x}");
        EXPECT_EQ(int(newRequests().size()), row.requests);
        netScript("");
        run("set ::v2::main::Net::calls {}");
    }
    EXPECT_TRUE(gdb->isAlive()) << "no wait expired: the debugger lives";
    EXPECT_EQ(listener->events, 0);
}

TEST_F(BorqControlTest, QuitRunsItsStepsThenTells) {
    startWithControl();
    answerTrigger("quit", 50);
    control->quit();
    EXPECT_EQ(netCalls(), text(listOf({listOf({"start_external_quiting", connection.c_str()})})));
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{debuggerRequest(listOf({"::v2::gdb::HqoSimulator::quit"}))});
    EXPECT_EQ(listener->events, 1);
}

TEST_F(BorqControlTest, QuitEndsAtOnceWhenTheRunEndedMeanwhile) {
    startWithControl();
    // The debugger side's quit: the program hears the run is quit before
    // the answer.
    companionAnswers("*HqoSimulator::quit*", "companion::callback set " + trigger + " quit");
    control->quit();
    EXPECT_EQ(triggerValue(), "quit");
    EXPECT_EQ(listener->events, 0) << "nothing waited for, nobody told";
}

TEST_F(BorqControlTest, AControlWithoutItsSession) {
    ObjRef<BorqSimulationControl> lone(new BorqSimulationControl(nullptr));
    ObjRef<CountingControlListener> counting(new CountingControlListener);
    lone->addListener(counting);
    EXPECT_EQ(lone->resimulate("e", "a", listOf({})).status, ResimulateResult::NotHandled);
    lone->quit();
    EXPECT_EQ(counting->events, 0);
    EXPECT_TRUE(lone->isEnabled());
}

// ---- Bounded waits ----------------------------------------------------------------

const std::string kRestartBox =
    "Timeout expired during the execution of Drup Restart command.\nDo you want to restart "
    "Drup?\nPress <Yes> to restart Drup.\nPress <No> to continue waiting.\n";
const std::string kQuitBox =
    "Timeout expired during the execution of Drup Quit command.\nDo you want to stop waiting "
    "?\nPress <Yes> to stop waiting.\nPress <No> to continue waiting.\n";

TEST_F(BorqControlTest, NoThreeTimesThenYes) {
    requireTk();
    startWithControl();
    long gdbPid = gdb->getGdbPid();
    netScript("$connection call {companion::sleep 100000}");
    expectBoxes({"no", "no", "no", "yes"});
    long long start = now();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    long long previous = start;
    for (const SeenBox& box : boxes) {
        EXPECT_EQ(box.message, kRestartBox);
        EXPECT_GE(box.seenAt - previous, 95) << "a box a period after the step or the answer";
        previous = box.seenAt;
    }
    EXPECT_EQ(netCalls(),
              text(listOf({listOf({"start_external_resimulating", connection.c_str()}),
                           listOf({"break_external_resimulating", connection.c_str()})})));
    EXPECT_FALSE(gdb->isAlive()) << "the debugger was killed";
    EXPECT_TRUE(gdb_test::waitGone(gdbPid, 10000));
    // R1 ended the call without emptying the trigger; the debugger's end
    // then wrote "quit" through the document's link.
    EXPECT_EQ(triggerValue(), "quit");
}

// The awaited answer closes the open box; the later steps then break their
// waits at the first expiry, without a box.
TEST_F(BorqControlTest, AnAnswerClosesTheOpenBox) {
    requireTk();
    startWithControl();
    netScript("$connection call {companion::sleep 400}");
    companionAnswers("*HqoSimulator*", "companion::sleep 400");
    expectBoxes({"leave"});
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "R1's box, closed by its answer; R2 without a box";
    EXPECT_EQ(boxes[0].message, kRestartBox);
    EXPECT_EQ(run("winfo exists .__tk__messagebox"), "0");
    EXPECT_EQ(netCalls(),
              text(listOf({listOf({"start_external_resimulating", connection.c_str()}),
                           listOf({"break_external_resimulating", connection.c_str()})})));
    EXPECT_FALSE(gdb->isAlive());
}

// A box closed by an answer that does not end its wait: the wait is broken
// at the next expiry.
TEST_F(BorqControlTest, AnAbortedBoxBreaksTheNextExpiry) {
    requireTk();
    startWithControl();
    netScript(
        "$connection call {companion::sleep 150}\n$connection call {companion::sleep 100000}");
    expectBoxes({"leave"});
    long long start = now();
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::NotHandled);
    EXPECT_EQ(seenBoxes().size(), 1u);
    EXPECT_LT(now() - start, 20000) << "bounded";
    EXPECT_FALSE(gdb->isAlive());
}

TEST_F(BorqControlTest, AWriteOfTheTriggerClosesTheBox) {
    requireTk();
    startWithControl();
    answerTrigger("ok", 2500);
    expectBoxes({"leave"});
    ResimulateResult result = restart();
    EXPECT_EQ(result.status, ResimulateResult::Handled);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, kRestartBox);
    EXPECT_EQ(run("winfo exists .__tk__messagebox"), "0");
    EXPECT_TRUE(gdb->isAlive());
}

// "Yes" in Q1: no later box; Q3's wait is failed at its first expiry.
TEST_F(BorqControlTest, YesInTheFirstQuitStepSilencesTheOthers) {
    requireTk();
    startWithControl();
    netScript("catch {$connection call {companion::sleep 100000}}");
    expectBoxes({"yes", "yes", "yes"});
    control->quit();
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, kQuitBox);
    EXPECT_FALSE(gdb->isAlive());
    EXPECT_EQ(triggerValue(), "failed");
    EXPECT_EQ(listener->events, 1);
}

TEST_F(BorqControlTest, TheFirstBoxComesAfterTheRealPeriod) {
    requireTk();
    _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(1);
    startWithControl();
    netScript("$connection call {companion::sleep 100000}");
    expectBoxes({"yes"});
    long long start = now();
    EXPECT_EQ(restart().status, ResimulateResult::NotHandled);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].seenAt - start, 1000);
}

}  // namespace
}  // namespace companions_test
