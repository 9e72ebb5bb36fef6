// The session: its numbers, finding it, the visible names, its accessors
// once the document is gone, the public interpreter with its commands,
// environment and init script, and the external control.
#include <gtest/gtest.h>

#include "simulation/LifeCycleModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TimeParamsHolder.h"
#include "support/ScopedEnv.h"
#include "tcl/Interpreter.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TimeParamsHolder;

// Adds to the shared fixture one way into the session's public interpreter. The cases keep raw
// session pointers, which they may use only while the fixture's list still holds the documents
// they came from; the one case that clears the list takes an ObjRef to its session first.
class SimulationSessionTest : public SimulationTest {
  protected:
    // Evaluates `script` in the session's public interpreter; its result,
    // or "error: " and the message.
    static std::string inPublic(SimulationSession* session, const char* script) {
        try {
            return text(SessionScripts::of(session)->publicEval(listOf({script})));
        } catch (_jyx_telva_utl::Exception* e) {
            // The message is kept as it comes, a trailing newline included, so an expected text
            // has to spell the newline out, as the one for no_such_command does. The fixture's
            // runCommand differs here: it strips them.
            return std::string("error: ") + e->toString().c_str();
        }
    }
};

TEST_F(SimulationSessionTest, SessionsAreNumberedFromTheStartAndFoundByTheirRun) {
    // As a fresh process counts them.
    int32_t saved = SimulationSession::simulation_session_number;
    // New sessions draw their numbers from this one counter: from 0 the first gets 1 and the
    // second 2. Without the reset the expected numbers would depend on how many sessions the
    // process had made before.
    SimulationSession::simulation_session_number = 0;
    SimulationSession* first = sessionOf(makeSimulation(dir.path("a")));
    SimulationSession* second = sessionOf(makeSimulation(dir.path("b")));
    EXPECT_EQ(first->getSessionNumber(), 1);
    EXPECT_EQ(first->getInvocationId(), 1);
    EXPECT_EQ(second->getSessionNumber(), 2);
    EXPECT_EQ(second->getInvocationId(), 2);
    EXPECT_EQ(SimulationSession::findSimulationSessionByInvocationId(2), second);
    // A start through an external control renews the run's number only.
    second->renewInvocationId();
    // Renewal draws from the same counter as new sessions do: 2 was the last number given, so the
    // run becomes 3. The lookup follows the run's number, which is why 2 now finds nothing
    // although it is still this session's number.
    EXPECT_EQ(second->getInvocationId(), 3);
    EXPECT_EQ(second->getSessionNumber(), 2);
    EXPECT_EQ(SimulationSession::findSimulationSessionByInvocationId(2), nullptr);
    EXPECT_EQ(SimulationSession::findSimulationSessionByInvocationId(3), second);
    EXPECT_NE(first->getUniqueIdentifier(), second->getUniqueIdentifier());
    // The counter must not fall below 3, the highest number handed out here, or a later session
    // could repeat a number already used. A saved 0 becomes 3; a saved 5 stays 5.
    SimulationSession::simulation_session_number = std::max(saved, int32_t(3));
}

TEST_F(SimulationSessionTest, VisibleNames) {
    Document* project = createProject("p");
    ASSERT_NE(project, nullptr);
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    // clang-format off
    const struct {
        // With an existing project the name is the project, a colon and the executable's file name
        // without its extension; otherwise it is the file name whole. The last part of the
        // directory follows in parentheses, which stay when it is empty. So "/w/top.x" on
        // "/w/run1" gives "p:top(run1)" or "top.x(run1)".
        const char* project;
        const char* executable;
        const char* directory;
        bool prefix;
        const char* name;
    } cases[] = {
        {"p",     "/w/top.x", "/w/run1", true,  "Simulation: p:top(run1)"},
        {"p",     "/w/top.x", "/w/run1", false, "p:top(run1)"},
        {"",      "/w/top.x", "/w/run1", true,  "Simulation: top.x(run1)"},
        {"",      "/w/top.x", "",        false, "top.x()"},
        {"other", "/w/top.x", "/w/run1", false, "top.x(run1)"},  // no such project
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(document, SimInterfaces::SimulatingProjectName, c.project);
        set(document, SimInterfaces::Executable, c.executable);
        set(document, SimInterfaces::SimulationDirectory, c.directory);
        // One document serves every row. Each row sets all three variables, the empty ones too, so
        // nothing carries over from the row before.
        EXPECT_STREQ(session->getSimulationVisibleName(c.prefix).c_str(), c.name);
    }
}

TEST_F(SimulationSessionTest, AccessorsOnceTheDocumentIsGone) {
    Document* document = makeSimulation();
    // The reference keeps the session alive past its document; a raw pointer would not be enough
    // for the calls that follow the clearing of the list.
    ObjRef<SimulationSession> session(sessionOf(document));
    set(document, SimInterfaces::Executable, "/w/top.x");
    EXPECT_STREQ(session->getExecutable().c_str(), "/w/top.x");
    // Dropping the fixture's reference is only the first of three steps: the discharge and the
    // finalizer's run follow. The assertion after them makes sure the document really went, since
    // otherwise the accessors would be tried on a live one.
    documents.clear();
    discharge();
    _jyx_telva_object::Finalizer::run();
    ASSERT_EQ(session->getDocument(), nullptr);
    EXPECT_EQ(SimulationSession::getDocument(session), nullptr);
    EXPECT_EQ(session->getGdbSession(), nullptr);
    EXPECT_EQ(session->getTop(), nullptr);
    EXPECT_EQ(session->getIntrospection(), nullptr);
    EXPECT_EQ(session->getTypesDataHolder(), nullptr);
    // The same accessor gave "/w/top.x" above, so the empty text shows that the value is read
    // through the document and not remembered by the session.
    EXPECT_STREQ(session->getExecutable().c_str(), "");
    EXPECT_STREQ(session->getSimulationDirectory().c_str(), "");
    EXPECT_STREQ(session->getCurrentTimingModel().c_str(), "");
    SimulationSession::GdbStatusFlags flags = session->getGdbStatus();
    EXPECT_FALSE(flags.alive || flags.busy || flags.targetAlive || flags.ipcBusy);
    EXPECT_EQ(session->getTclConnectionName(), session->getUniqueIdentifier());
    EXPECT_TRUE(session->getSimulationParameters().executable.isNull());
    EXPECT_STREQ(session->getSimulationVisibleName(true).c_str(), "Simulation: ()");
    // With no document to take time parameters from, the holder still answers, with 1000 ticks per
    // default unit, so callers need no null check here.
    EXPECT_EQ(TimeParamsHolder::timeParamsOf(session).ticksPerDefaultUnit, 1000u);
    // Nothing is compared after the save: the case asks only that it returns without a document to
    // store.
    session->save();
    EXPECT_EQ(SessionScripts::of(session), nullptr);
    EXPECT_EQ(_jyx_telva_v2::simulation::LifeCycleModel::of(session), nullptr);
    session->getTraceManager()->trace(nullptr);
    EXPECT_EQ(session->getTraceManager()->getPendingCount(), 0);
}

TEST_F(SimulationSessionTest, WithoutADebuggerSessionTheFlagsAreFalse) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    // Here the document stays and only its debugger model goes, a second way for getGdbSession to
    // answer null. The flags and the connection name must fall back just as they do once the
    // document is gone.
    document->removeModel(GdbSession::ID);
    EXPECT_EQ(session->getGdbSession(), nullptr);
    SimulationSession::GdbStatusFlags flags = session->getGdbStatus();
    EXPECT_FALSE(flags.alive || flags.busy || flags.targetAlive || flags.ipcBusy);
    EXPECT_EQ(session->getTclConnectionName(), session->getUniqueIdentifier());
}

TEST_F(SimulationSessionTest, ThePublicInterpreterIsSafeWithItsCommandsGivenBack) {
    // The marker is put both into the process's environment and into the main interpreter's env
    // array, and before the session is made, so that the public interpreter can find it whichever
    // of the two its own env is filled from.
    testsupport::ScopedEnv marker("SIMULATION_TEST_MARKER", "a value");
    run("set ::env(SIMULATION_TEST_MARKER) {a value}");
    SimulationSession* session = sessionOf(makeSimulation());
    EXPECT_EQ(inPublic(session, "interp issafe"), "1");
    for (const char* command : {"source", "file", "socket", "open", "pwd", "glob", "exec",
                                "encoding", "load", "fconfigure", "puts"}) {
        // "info commands NAME" answers the name itself when such a command is visible and an empty
        // text when it is not. The loop over "cd" and "exit" below uses the same test the other
        // way round.
        EXPECT_EQ(inPublic(session, (std::string("info commands ") + command).c_str()), command);
    }
    // What stays hidden.
    for (const char* command : {"cd", "exit"}) {
        EXPECT_EQ(inPublic(session, (std::string("info commands ") + command).c_str()), "")
            << command;
    }
    EXPECT_EQ(inPublic(session, "set ::env(SIMULATION_TEST_MARKER)"), "a value");
    EXPECT_EQ(inPublic(session, "exec echo run"), "run") << "no sandbox: exec runs programs";
    // The init script: its variable and procedures; a command nobody
    // defined is Tcl's error (no debugger hears of it).
    EXPECT_EQ(inPublic(session, "set ::v2::simulation::public::impl::dontWriteTranscript"), "0");
    EXPECT_EQ(inPublic(session, "info commands ::v2::simulation::public::impl::hidden_trace"), "");
    inPublic(session, "::v2::simulation::public::impl::set_current_wave w1");
    EXPECT_EQ(inPublic(session, "::v2::simulation::public::impl::current_wave"), "w1");
    EXPECT_EQ(inPublic(session, "no_such_command a b"),
              "error: invalid command name \"no_such_command\"\n");
    // Its language's words are those it was made with: Tcl's and the ones
    // given back, not init.tcl's procedures nor a user's.
    inPublic(session, "proc users_own {} {}");
    for (const char* word : {"expr", "puts", "exec", "break", "set"})
        EXPECT_TRUE(session->isLanguageWord(word)) << word;
    // The procedure users_own exists by now and is still no language word, so the answer cannot
    // come from asking the interpreter for its present commands. The empty word is refused as
    // well.
    for (const char* word : {"schedule", "users_own", "cd", "print", ""})
        EXPECT_FALSE(session->isLanguageWord(word)) << word;
    // The eighteen aliases, beside those every safe interpreter has.
    run("set plain [interp create -safe]\n"
        "set ::tclOwn [interp aliases $plain]\n"
        "interp delete $plain");
    TclObject aliases =
        listOf({"interp", "aliases", session->getPublicInterpreter()->getInterpreterPath()});
    TclObject own = aliases.eval();
    // Takes away the aliases a plain safe interpreter has, leaving in ::ours those the session
    // added. The plain one is made and deleted just above, so the comparison follows the Tcl in
    // use and needs no fixed list.
    run(("set ::ours {}\n"
         "foreach a {" +
         text(own) + "} {if {$a ni $::tclOwn} {lappend ::ours $a}}")
            .c_str());
    size_t aliased = 0;
    for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable())
        if (row.alias != SimulationSession::AliasPlace::NONE) ++aliased;
    // The number is checked twice: the callback table must have 18 rows with an alias place, and
    // the interpreter must really hold that many extra aliases. A new aliased callback changes
    // both, and this constant with them.
    EXPECT_EQ(aliased, 18u);
    EXPECT_EQ(run("llength $::ours"), std::to_string(aliased)) << run("set ::ours");
}

TEST_F(SimulationSessionTest, AMissingInitScriptIsIgnored) {
    for (const std::string& home : {std::string(), dir.path("never-made-home")}) {
        SCOPED_TRACE(home);
        // The variable has to be in place before the session is made and lasts for one round. The
        // empty home is handed on as a null pointer, the other as a directory that does not exist.
        testsupport::ScopedEnv v2home("V2_HOME", !home.empty() ? home.c_str() : nullptr);
        SimulationSession* session = sessionOf(makeSimulation());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(inPublic(session, "expr {6 * 7}"), "42");
        // This "0" is the answer of "info exists", so the variable is not there and the script did
        // not run. In the case before, "0" was the variable's own value.
        EXPECT_EQ(
            inPublic(session, "info exists ::v2::simulation::public::impl::dontWriteTranscript"),
            "0");
    }
}

TEST_F(SimulationSessionTest, TheExternalControl) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    EXPECT_FALSE(SimulationSession::hasExternalSimulationControl(document));
    ObjRef<CountingControl> control(new CountingControl);
    struct Listener
        : _jyx_telva_v2::external_simulation_control::ExternalSimulationControlListener {
        void fire(const Event&) override { ++heard; }
        int heard = 0;
    };
    ObjRef<Listener> listener(new Listener);
    control->addListener(listener);
    EXPECT_TRUE(control->isEnabled()) << "enabled when made";
    session->useExternalSimulationControl(control);
    EXPECT_EQ(session->getExternalSimulationControl(), control);
    EXPECT_TRUE(SimulationSession::hasExternalSimulationControl(document));
    // Each call tells the listeners, changed or not.
    control->on_disabled();
    control->on_disabled();
    EXPECT_FALSE(SimulationSession::hasExternalSimulationControl(document));
    control->on_enabled();
    // Two disablings and one enabling make three events. The listener was added before the session
    // took the control, so the count also shows that taking it fires nothing.
    EXPECT_EQ(listener->heard, 3);
    EXPECT_TRUE(SimulationSession::hasExternalSimulationControl(document));
    // The result record carries what the control answers.
    auto result = control->resimulate(String("x"), String("a b"), listOf({listOf({"N", "v"})}));
    EXPECT_EQ(result.status, ExternalSimulationControl::ResimulateResult::NotHandled);
    EXPECT_STREQ(result.arguments.c_str(), "a b");
    EXPECT_EQ(text(result.environment), "{N v}");
    EXPECT_EQ(control->resimulateCalls, 1);
    // A null control takes the present one away. It was enabled until now, so the false answer
    // below comes from its absence and not from its state.
    session->useExternalSimulationControl(nullptr);
    EXPECT_FALSE(SimulationSession::hasExternalSimulationControl(document));
}

}  // namespace
}  // namespace simulation_test
