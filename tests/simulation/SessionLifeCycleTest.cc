// The life-cycle model's callbacks (LifeCycleModel.h) over the logging
// companion: quit, resimulate and the deferred restart, reset started and
// finished, a Borq front end's restart answered by the new run, the SystemC
// version check, and the attaching and detaching of external controls.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "companions/external/BorqSimulationControl.h"
#include "companions/external/VizedudedSimulationControl.h"
#include "document/RecordReplay.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/StartCommands.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::BorqSimulationControl;
using _jyx_telva_v2::simulation::LifeCycleModel;
using _jyx_telva_v2::simulation::SimulationSessionListener;
using _jyx_telva_v2::simulation::VizedudedSimulationControl;

// Counts the ElaborationDone events it is told of. Built with true it also throws, so a test can
// place it ahead of a normal listener and see whether the second one is still told.
class ElaborationListener : public SimulationSessionListener {
  public:
    explicit ElaborationListener(bool throws) : throws(throws) {}
    void fire(const ElaborationDone&) override {
        // Counted before the throw, so heard also tells that a throwing listener was reached.
        ++heard;
        if (throws) _jyx_telva_utl::Exception::throwException("listener broke");
    }
    using SimulationSessionListener::fire;
    bool throws;
    int heard = 0;
};

// Drives the debugger side's callbacks by connection name. The name belongs to one debugger: a
// test that goes on with callbacks after a restart must take the new one first.
class SessionLifeCycleTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        // The flag begins at 1, so a test that later reads 0 knows that the simulation code wrote
        // it.
        run("namespace eval ::v2 {}; set ::v2_batch_simulation_running 1");
    }

    // A simulation over the companion, opened, its executable /bin/true.
    Document* openSimulation() {
        Document* document = makeOpenSimulation(dir.path("log"));
        set(document, SimInterfaces::Executable, "/bin/true");
        name = gdbOf(document)->getTclConnectionName().c_str();
        return document;
    }

    // Puts the current connection name between the command and its arguments. The arguments are
    // Tcl text, so "x {y z}" is two words. The result is empty on success and starts with "error:
    // " when the callback refuses.
    std::string call(const std::string& command, const std::string& arguments = "") {
        return callback("::v2::simulation::" + command, name, arguments);
    }

    // The start requests the current companion logged.
    std::vector<TclObject> startRequests() {
        // Reads each log line as a Tcl list whose element 1 is the request. Element 0 of that
        // request is its command word, and the rest are its arguments.
        std::vector<TclObject> found;
        for (const std::string& line : gdb_test::readLines(companion->log)) {
            TclObject expression = TclObject(line.c_str()).getElement(1);
            if (text(expression.getElement(0)) == "pelmar_start_simulation")
                found.push_back(expression);
        }
        return found;
    }

    // Connection name of the debugger that call() addresses. Nothing updates it on a restart, so
    // the tests assign it again themselves.
    std::string name;
};

TEST_F(SessionLifeCycleTest, QuitRunsTheQuitCommandOnlyForOne) {
    Document* document = openSimulation();
    // A zero, nothing, a word that is no number, and one argument holding the list 1 2: none of
    // them counts as 1, so the debugger lives on and the variable goes from 0 to 5.
    for (const char* argument : {"0", "", "abc", "{1 2}"}) {
        set(document, SimInterfaces::BatchCommandCalled, "0");
        EXPECT_EQ(call("quit", argument), "") << argument;
        EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "5") << argument;
        EXPECT_TRUE(gdbOf(document)->isAlive()) << argument;
    }
    set(document, SimInterfaces::BatchCommandCalled, "0");
    // This has to come after the loop, because it ends the debugger the other cases need. The
    // variable keeps the 0 set just before, so this path does not write the 5.
    EXPECT_EQ(call("quit", "1"), "");
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "0");
    EXPECT_FALSE(gdbOf(document)->isAlive());
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "quit");
}

TEST_F(SessionLifeCycleTest, ResimulateAndRestartStoreTheCommandLine) {
    Document* document = openSimulation();
    EXPECT_EQ(call("resimulate", "x {y z}"), "");
    // Each argument is followed by one space and the Tcl grouping is dropped: the words x and "y
    // z" become "x y z " with a space at the end.
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "x y z ");
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "1");
    EXPECT_EQ(companion->runs, 1) << "resimulate starts nothing";

    // Restart: the start waits for the callback to return to the debugger.
    long pid = gdbOf(document)->getGdbPid();
    EXPECT_EQ(call("restart", "a b"), "");
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "a b ");
    EXPECT_EQ(companion->runs, 1);
    EXPECT_EQ(gdbOf(document)->getGdbPid(), pid);
    // Runs the deferred start. Before this call runs is still 1, afterwards it is 2 and the
    // process id has changed.
    discharge();
    EXPECT_EQ(companion->runs, 2);
    EXPECT_NE(gdbOf(document)->getGdbPid(), pid);
    std::vector<TclObject> sent = startRequests();
    // An assertion that ends the test, since the next line reads the first request. That request
    // carries the stored command line as its element 3.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].getElement(3)), "a b ");

    // A line the debugger side cannot split: refused, kept as it was, and
    // the running program left alone; likewise a start with such a line.
    pid = gdbOf(document)->getGdbPid();
    // The restart above brought a new debugger with its own connection, so the following callbacks
    // need its name.
    name = gdbOf(document)->getTclConnectionName().c_str();
    // The braces only keep the word whole for Tcl. The stored form would be "it's ", whose quote
    // is never closed, and the message shows that form with its trailing space.
    EXPECT_EQ(call("restart", "{it's}"),
              "error: The program's arguments cannot be read (No closing quotation): it's \n");
    EXPECT_EQ(call("resimulate", "{'x}"),
              "error: The program's arguments cannot be read (No closing quotation): 'x \n");
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "a b ");
    // Gives a start deferred by the refused restart its chance to run. Without this the unchanged
    // run count below would prove little.
    discharge();
    set(document, SimInterfaces::CommandLineArgs, "a\\");
    // The value is a and one backslash with nothing after it to escape. It was set on the variable
    // directly, past the callbacks, so here it is the start command itself that has to refuse it.
    EXPECT_EQ(runCommand(document, "ResimulateCommand"),
              "error: The program's arguments cannot be read (No escaped character): a\\");
    EXPECT_EQ(companion->runs, 2);
    EXPECT_EQ(gdbOf(document)->getGdbPid(), pid);
    EXPECT_TRUE(gdbOf(document)->isAlive());
}

TEST_F(SessionLifeCycleTest, AResetKeepsTheDebuggerAndTellsTheListeners) {
    Document* document = openSimulation();
    SimulationSession* session = sessionOf(document);
    ObjRef<ElaborationListener> throwing(new ElaborationListener(true));
    ObjRef<ElaborationListener> listener(new ElaborationListener(false));
    // The throwing listener is added first, so that the other one stands behind it when the event
    // is sent.
    session->addListener(throwing);
    session->addListener(listener);
    set(document, SimInterfaces::BreakpointList, "B");
    set(document, SimInterfaces::CurrentTime, "7 1");
    std::string history = getHistoryFileName(session).c_str();
    // The file must exist for its removal to mean anything. The temporary stream is closed at the
    // end of this statement, so the text is on disk before the reset.
    std::ofstream(history) << "the run before the reset";
    long pid = gdbOf(document)->getGdbPid();
    EXPECT_EQ(call("reset_started"), "");
    EXPECT_TRUE(gdbOf(document)->isAlive());
    EXPECT_EQ(gdbOf(document)->getGdbPid(), pid);
    EXPECT_EQ(companion->runs, 1);
    // The time was "7 1" before the reset and goes back to zero, while the breakpoint list below
    // is kept.
    EXPECT_EQ(var(document, SimInterfaces::CurrentTime), "0 0 0");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    EXPECT_FALSE(std::ifstream(history).good());
    EXPECT_EQ(run("set ::v2_batch_simulation_running"), "0");
    // The first half of the reset tells nobody. The listeners hear of the elaboration from
    // reset_finished.
    EXPECT_EQ(listener->heard, 0);
    // The empty result also shows that the exception of the throwing listener does not reach the
    // debugger side as an error.
    EXPECT_EQ(call("reset_finished"), "");
    EXPECT_EQ(throwing->heard, 1);
    EXPECT_EQ(listener->heard, 1) << "after the one that threw";

    // The end of the transaction, the program's exit, an attached simulator.
    set(document, SimInterfaces::RestBreakpointList, "R");
    set(document, SimInterfaces::InResimulateTransaction, "1");
    // Called directly and not through a callback. It empties the list of remaining breakpoints and
    // closes the transaction, both of which were set just above.
    LifeCycleModel::finishResimulateTransaction(document);
    EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), "");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "0");
    EXPECT_FALSE(session->getIsAtExit());
    EXPECT_EQ(call("at_exit_callback"), "");
    EXPECT_TRUE(session->getIsAtExit());
    EXPECT_EQ(var(document, SimInterfaces::CanContinueWhenGdbBusyFlag), "0");
    EXPECT_EQ(call("external_simulator_attached"), "");
    EXPECT_EQ(var(document, SimInterfaces::CanContinueWhenGdbBusyFlag), "1");
}

// The program's end, as the debugger side reports it, lasts until the next
// program: a reset's and a start's alike.
TEST_F(SessionLifeCycleTest, TheProgramsEndLastsUntilTheNextProgram) {
    Document* document = openSimulation();
    SimulationSession* session = sessionOf(document);
    EXPECT_EQ(call("at_exit_callback", "exited 3"), "");
    EXPECT_TRUE(session->getIsAtExit());
    // The two words sent by the debugger side are kept together as one report.
    EXPECT_EQ(text(session->getAtExitReport()), "exited 3");
    EXPECT_EQ(call("reset_started"), "");
    EXPECT_FALSE(session->getIsAtExit());
    // A null object and not an empty text: after the reset there is no report at all.
    EXPECT_TRUE(session->getAtExitReport().isNull());
    EXPECT_EQ(call("at_exit_callback", "signalled SIGSEGV"), "");
    EXPECT_EQ(text(session->getAtExitReport()), "signalled SIGSEGV");
    EXPECT_EQ(call("restart"), "");
    // The restart only defers the start, so the end of the old program is checked as forgotten
    // after this call and not before it.
    discharge();
    EXPECT_EQ(companion->runs, 2);
    EXPECT_FALSE(session->getIsAtExit());
    EXPECT_TRUE(session->getAtExitReport().isNull());
}

TEST_F(SessionLifeCycleTest, TheSystemCVersionTable) {
    Document* document = openSimulation();
    SimulationSession* session = sessionOf(document);
    const char* const kWrong = "Wrong SystemC version: ";
    // clang-format off
    const struct {
        const char* running;   // null: V2_SYSTEMC_VERSION unset
        const char* required;
        // True expects no exception, false the message built below. In these rows a pair is
        // refused when nc heads just one of the two names, whichever side it is on, and accepted
        // when it heads both or neither.
        bool fits;
    } cases[] = {
        {nullptr,  "",       true},
        {"nc-9",   "nc-9",   true},
        {"nc-8",   "nc-9",   true},    // one family
        {"hqo-6",  "nc-9",   false},
        {"osci",   "osci-2", true},    // no family names either
        {nullptr,  "nc-9",   false},
        {"socd-1", "socd-2", true},
        {"nc-1",   "socd-1", false},   // nc names only the running one
        {"NC-1",   "nc-1",   false},   // case counts
        {"xnc",    "osci",   true},    // a family is a prefix
    };
    // clang-format on
    for (const auto& c : cases) {
        testsupport::ScopedEnv version("V2_SYSTEMC_VERSION", c.running);
        set(document, SimInterfaces::SystemCVersion, c.required);
        // An unset variable prints as nothing. The row with null against nc-9 expects "Wrong
        // SystemC version: ." and then the line asking for nc-9.
        std::string expected = c.fits ? ""
                                      : std::string(kWrong) + (c.running ? c.running : "") +
                                            ".\nPlease invoke Telva with " + c.required + ".\n";
        // The text is empty when nothing was thrown, which is what the fitting rows compare with.
        EXPECT_EQ(testsupport::thrownText(
                      [&] { LifeCycleModel::check_SystemC_compatibility(session->getDocument()); }),
                  expected)
            << (c.running ? c.running : "<unset>") << " against " << c.required;
    }
    // The check stops a start before anything but the trigger changed.
    testsupport::ScopedEnv version("V2_SYSTEMC_VERSION", "hqo-6");
    set(document, SimInterfaces::SystemCVersion, "nc-9");
    set(document, SimInterfaces::BreakpointList, "B");
    set(document, SimInterfaces::ResimulateTrigger, "");
    // The command is run directly, so its exception arrives here as it is and not as the text of a
    // Tcl error.
    EXPECT_EQ(testsupport::thrownText(
                  [&] { _jyx_telva_v2::simulation::ResimulateCommand::singleton()->run(session); }),
              "Wrong SystemC version: hqo-6.\nPlease invoke Telva with nc-9.\n");
    // The trigger was emptied just above, so the "ok" comes from the refused start.
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "ok");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    EXPECT_EQ(companion->runs, 1);
    EXPECT_EQ(run("set ::v2_batch_simulation_running"), "0");
}

TEST_F(SessionLifeCycleTest, AttachingAndDetachingControls) {
    Document* first = openSimulation();
    SimulationSession* session = sessionOf(first);
    EXPECT_EQ(call("external_simulation_control_detached", "Vizeduded"), "");
    // The cast gives null both for no control and for one of another kind, so the assertion below
    // covers both. The pointer is kept to compare identity later.
    auto* vizeduded =
        dynamic_cast<VizedudedSimulationControl*>(session->getExternalSimulationControl());
    ASSERT_NE(vizeduded, nullptr) << "made though detached";
    EXPECT_FALSE(vizeduded->isEnabled());
    EXPECT_EQ(call("external_simulation_control_attached", "Borq"), "");
    // The kind named in the callback matters only while the session holds no control. Here "Borq"
    // switches on the Vizeduded control that is already held.
    EXPECT_EQ(session->getExternalSimulationControl(), vizeduded) << "the held one stays";
    EXPECT_TRUE(vizeduded->isEnabled());

    // Another session: an unknown kind makes nothing; Borq its control.
    Document* second = makeSimulation(dir.path("run2"));
    SimulationSession* other = sessionOf(second);
    // call() would address the first session, so the second one's name is passed to callback()
    // directly.
    std::string otherName = other->getTclConnectionName().c_str();
    callback("::v2::simulation::external_simulation_control_attached", otherName, "Other");
    EXPECT_EQ(other->getExternalSimulationControl(), nullptr);
    callback("::v2::simulation::external_simulation_control_attached", otherName, "Borq");
    auto* borq = dynamic_cast<BorqSimulationControl*>(other->getExternalSimulationControl());
    ASSERT_NE(borq, nullptr);
    EXPECT_TRUE(borq->isEnabled());
    callback("::v2::simulation::external_simulation_control_detached", otherName, "Borq");
    // Detaching switches the control off but does not drop it: the session still returns the same
    // object.
    EXPECT_EQ(other->getExternalSimulationControl(), borq);
    EXPECT_FALSE(borq->isEnabled());
    EXPECT_EQ(session->getExternalSimulationControl(), vizeduded) << "the first one untouched";
}

// Counts the variable writes that reach the hub while recording is on.
class RecordedWrites : public _jyx_telva_document::RecordReplayListener {
  public:
    void fire(const _jyx_telva_document::VariableSetEvent& event) override {
        // The flag is read at the moment of the write, so a write made while recording is off
        // leaves no entry.
        if (_jyx_telva_document::RecordReplay::recordEnabledFlag)
            names.push_back(event.variableName);
    }
    using RecordReplayListener::fire;
    // Variable names in the order they were written, with repeats kept.
    std::vector<std::string> names;
};

// What the debugger side's reset, restart and quit write is no user's action.
TEST_F(SessionLifeCycleTest, TheCallbacksWritesAreNotRecorded) {
    Document* document = openSimulation();
    // Work left over from the opening is run before the recorder listens, so that its writes
    // cannot be taken for the callbacks' own.
    discharge();
    ObjRef<RecordedWrites> recorder(new RecordedWrites);
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(recorder);
    set(document, SimInterfaces::BreakpointList, "B");
    // Proves that the recorder hears an ordinary write. Without it the empty list at the end could
    // just mean that nothing is ever recorded.
    ASSERT_EQ(recorder->names.size(), 1u) << "a write of the test's own is recorded";
    recorder->names.clear();
    EXPECT_EQ(call("reset_started"), "");
    EXPECT_EQ(call("restart", "a"), "");
    discharge();
    EXPECT_EQ(companion->runs, 2) << "the deferred start ran";
    // The deferred start has replaced the debugger, so quit needs the new name.
    name = gdbOf(document)->getTclConnectionName().c_str();
    EXPECT_EQ(call("quit", "0"), "");
    EXPECT_EQ(call("quit", "1"), "");
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(recorder->names.empty()) << recorder->names.front();
}

// A start with an attached HDL simulator shell: the shell restarts the run
// (its stand-in resets the program through the debugger side, whose reset
// runs the start command in reset mode and so writes "ok"), and the start
// ends there, Handled, without a new debugger.
TEST_F(SessionLifeCycleTest, ABorqRestartEndsWhenTheNewRunBegins) {
    Document* document = openSimulation();
    setDebuggerState(gdbOf(document), false, true);
    SimulationSession* session = sessionOf(document);
    EXPECT_EQ(call("external_simulation_control_attached", "Borq"), "");
    // The name of the Tcl variable behind the trigger. It is spliced into the script below, so
    // that a Tcl trace can watch the start command's writes.
    std::string trigger = session->getResimulateTrigger()->getVariableName().c_str();
    // Both procedures only note their calls. OnTrigger ignores writes that leave a value. At the
    // first one that empties the variable it removes itself, so it acts once, and asks for a reset
    // 20 milliseconds later. The delay lets the write finish and has the reset arrive from the
    // event loop, while the start is waiting for the new run.
    run(("namespace eval ::v2::main::Net { variable calls {} }\n"
         "proc ::v2::main::Net::start_external_resimulating {connection} {\n"
         "    lappend ::v2::main::Net::calls [list start $connection]\n"
         "}\n"
         "proc ::v2::main::Net::break_external_resimulating {connection} {\n"
         "    lappend ::v2::main::Net::calls [list break $connection]\n"
         "}\n"
         "proc ::OnTrigger {args} {\n"
         "    if {[set " +
         trigger +
         "] ne \"\"} return\n"
         "    trace remove variable " +
         trigger +
         " write ::OnTrigger\n"
         "    after 20 [list ::v2::simulation::reset_started -overrideconnection " +
         name +
         "]\n"
         "}\n"
         "trace add variable " +
         trigger + " write ::OnTrigger")
            .c_str());
    set(document, SimInterfaces::BreakpointList, "B");
    // Set as late as possible, so that the 0 read afterwards comes from this start and not from
    // the opening or the attaching.
    run("set ::v2_batch_simulation_running 1");
    long pid = gdbOf(document)->getGdbPid();
    EXPECT_EQ(testsupport::thrownText(
                  [&] { _jyx_telva_v2::simulation::ResimulateCommand::singleton()->run(session); }),
              "");
    // A list with one entry: the shell was asked to start exactly once, and the break procedure
    // was not called.
    EXPECT_EQ(run("set ::v2::main::Net::calls"), "{start " + name + "}");
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "ok");
    EXPECT_EQ(run("set ::v2_batch_simulation_running"), "0");
    EXPECT_EQ(companion->runs, 1) << "no new debugger";
    EXPECT_EQ(gdbOf(document)->getGdbPid(), pid);
    EXPECT_TRUE(gdbOf(document)->isAlive());
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B") << "the reset keeps the lists";
}

}  // namespace
}  // namespace simulation_test
