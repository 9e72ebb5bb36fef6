// The registry of open simulations and its Tcl interface: registration and
// its announcements, the look-ups, the six commands, the delivery to the
// listener scripts, and where a console's line goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::SimulationMap;

class SimulationMapTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        _jyx_telva_v2::simulation::initTclAPI();
        // A listener that records its calls, one element per call.
        run("set ::calls {}\n"
            "proc ::record {args} {lappend ::calls $args}");
    }
    // Evaluates `script`; "error: " and the message when it fails.
    std::string attempt(const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
            return std::string("error: ") + Tcl_GetStringResult(interp);
        return Tcl_GetStringResult(interp);
    }
    SimulationMap* map() { return SimulationMap::singleton(); }
};

TEST_F(SimulationMapTest, RegistrationAnnouncesToTheListeners) {
    run("jyx_telva_add_simulation_listener ::record fixed");
    run("jyx_telva_add_simulation_listener ::record fixed");  // kept once
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    std::string id = std::to_string(session->getSessionNumber());
    std::string parameters = text(session->getSimulationParameters().getAsTclObject());
    std::string opened = text(listOf(
        {"fixed", id.c_str(),
         listOf({"simulation_opened", listOf({listOf({"parameters", parameters.c_str()})})})}));
    EXPECT_EQ(run("set ::calls"), text(listOf({TclObject(opened.c_str())})));
    // A second registration lists the session once and announces again.
    run("set ::calls {}");
    map()->registerSimulation(session);
    EXPECT_EQ(run("llength $::calls"), "1");
    EXPECT_EQ(run("jyx_telva_get_active_simulations"), id);
    // Closing: the session's end unregisters it.
    run("set ::calls {}");
    documents.clear();
    discharge();
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(run("set ::calls"), "{fixed " + id + " {simulation_closed {}}}");
    EXPECT_EQ(run("jyx_telva_get_active_simulations"), "");
    // Unregistering a session never registered still announces.
    SimulationSession* other = sessionOf(makeSimulation(dir.path("other")));
    map()->unRegisterSimulation(other);
    run("set ::calls {}");
    map()->unRegisterSimulation(other);
    EXPECT_EQ(run("set ::calls"),
              "{fixed " + std::to_string(other->getSessionNumber()) + " {simulation_closed {}}}");
    // Removed once, it is gone.
    run("jyx_telva_remove_simulation_listener ::record fixed");
    run("set ::calls {}");
    map()->registerSimulation(other);
    EXPECT_EQ(run("set ::calls"), "");
}

TEST_F(SimulationMapTest, LookUps) {
    SimulationSession* a = sessionOf(makeSimulation(dir.path("a")));
    SimulationSession* b = sessionOf(makeSimulation(dir.path("b")));
    EXPECT_EQ(map()->getSimulationBySessionId(a->getSessionNumber()), a);
    EXPECT_EQ(map()->getSimulationBySessionId(b->getSessionNumber()), b);
    EXPECT_EQ(map()->getSimulationBySessionId(7777), nullptr);
    EXPECT_EQ(testsupport::thrownText([&] { map()->getSimulationBySessionId_ex(7777); }),
              "Simulation(7777) not found\n");
    // By directory: the same file, also through a link, or the same text.
    ASSERT_EQ(::mkdir(dir.path("a").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(dir.path("a").c_str(), dir.path("link").c_str()), 0);
    EXPECT_EQ(map()->getSimulationByDirectory(String(dir.path("link").c_str())), a);
    EXPECT_EQ(map()->getSimulationByDirectory(String(dir.path("a").c_str())), a);
    EXPECT_EQ(map()->getSimulationByDirectory(String(dir.path("b").c_str())), b);
    EXPECT_EQ(map()->getSimulationByDirectory(String(dir.path("b/").c_str())), nullptr)
        << "another text of a directory that does not exist names no file";
    // Two sessions of one directory: the one listed first.
    SimulationSession* again = sessionOf(makeSimulation(dir.path("link")));
    EXPECT_EQ(map()->getSimulationByDirectory(String(dir.path("link").c_str())), a);
    (void)again;
    // The list order.
    EXPECT_EQ(run("jyx_telva_get_active_simulations"),
              std::to_string(a->getSessionNumber()) + " " + std::to_string(b->getSessionNumber()) +
                  " " + std::to_string(again->getSessionNumber()));
}

TEST_F(SimulationMapTest, ADeadSessionIsNeverFound) {
    ObjRef<SimulationSession> session(sessionOf(makeSimulation()));
    int32_t id = session->getSessionNumber();
    documents.clear();
    discharge();
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(map()->getSimulationBySessionId(id), session) << "held here, still listed";
    session = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(map()->getSimulationBySessionId(id), nullptr);
    EXPECT_EQ(run("jyx_telva_get_active_simulations"), "");
}

TEST_F(SimulationMapTest, TheCommands) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    std::string id = std::to_string(session->getSessionNumber());
    EXPECT_EQ(run(("jyx_telva_get_simulation_parameters " + id).c_str()),
              text(session->getSimulationParameters().getAsTclObject()));
    EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " expr {1 + 2}").c_str()), "3");
    EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " incr x 4").c_str()), "4");
    // gdb's set: a debugger command; this session's debugger is not
    // running, and the weak call sends nothing.
    EXPECT_EQ(attempt("jyx_telva_eval_on_simulation " + id + " {set x 5}"), "");
    run(("jyx_telva_set_breakpoints_to_restore " + id + " {{1 a} {2 b}}").c_str());
    EXPECT_EQ(var(document, SimInterfaces::OverrideRestBreakpointList), "{1 a} {2 b}");
    // The Breakpoints tab's text of a record (the decoder's own cases are
    // GdbBreakpointTest's): the record is one word, taken as data.
    EXPECT_EQ(run("jyx_telva_breakpoint_text {4 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 "
                  "{@cpu.run@::v2::gdb::user_defined::process_breakpoint@{a [exit]}} {} -1}"),
              "process cpu.run");
    // clang-format off
    const struct {
        const char* script;
        const char* error;
    } refusals[] = {
        {"jyx_telva_eval_on_simulation 7777 {set y 1}",   "Simulation(7777) not found\n"},
        {"jyx_telva_get_simulation_parameters 7777",      "Simulation(7777) not found\n"},
        {"jyx_telva_set_breakpoints_to_restore 7777 {}",  "Simulation(7777) not found\n"},
        {"jyx_telva_get_simulation_parameters x",         "expected integer but got \"x\"\n"},
        {"jyx_telva_breakpoint_text",                     "usage: jyx_telva_breakpoint_text RECORD\n"},
    };
    // clang-format on
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.script);
        EXPECT_EQ(attempt(r.script), std::string("error: ") + r.error);
    }
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(listOf({"info exists y"}))), "0")
        << "nothing evaluated";
    // initTclAPI again changes nothing.
    _jyx_telva_v2::simulation::initTclAPI();
    EXPECT_EQ(run(("jyx_telva_eval_on_simulation " + id + " incr x 0").c_str()), "4");
}

// Where a console's line goes is decided by its first word, from the
// session's own words, once: its public commands and its interpreter's
// language go to the public interpreter, but the words of gdb's command
// line, which a user's procedure of the same name never takes; every other
// line goes to the debugger without an evaluation in the public
// interpreter. A console's line is one word (the window's), v2_simulate's
// eval gives the words.
TEST_F(SimulationMapTest, ALineGoesWhereItsFirstWordSays) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    const std::string id = std::to_string(session->getSessionNumber());
    // A user's procedures named like debugger words, one of their own, and
    // an unknown that counts what the public interpreter did not know.
    SessionScripts::of(session)->publicEval(
        listOf({"proc break {args} {return mine}\n"
                "proc user_defined_break {args} {return mine}\n"
                "proc mine {} {return mine}\n"
                "proc unknown {args} {incr ::unknowns; return mine}"}));
    newRequests();
    const std::string gdbAnswers = "4321 {} 7777";
    // clang-format off
    const struct {
        std::string words;
        std::string answer;
        std::string sent;  // the line sent to the debugger; empty: none
    } cases[] = {
        {"break atm.cc:172",          gdbAnswers,        "break atm.cc:172"},
        {"{break atm.cc:172}",        gdbAnswers,        "break atm.cc:172"},
        {"user_defined_break @a@b@c", gdbAnswers,        "user_defined_break @a@b@c"},
        {"mine",                      gdbAnswers,        "mine"},
        {"{info frame}",              gdbAnswers,        "info frame"},
        {"info frame",                gdbAnswers,        "info frame"},
        {"{set x 5}",                 gdbAnswers,        "set x 5"},
        {"{continue}",                gdbAnswers,        "continue"},
        {"{print $pc}",               gdbAnswers,        "print $pc"},
        {"no_such_command 1",         gdbAnswers,        "no_such_command 1"},
        {"expr {1 + 2}",              "3",               ""},
        {"{expr {1 + 2}}",            "3",               ""},
        {"{  expr {2 + 2}  }",        "4",               ""},
        {"{llength [list a b]}",      "2",               ""},
        {"new_wave_name",             "wave1",           ""},
        {"::v2::simulation::public::impl::current_wave", "", ""},
        {"error {it said TRYGDB}",    "error: it said TRYGDB\n", ""},
        {"{}",                        "",                ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(attempt("jyx_telva_eval_on_simulation " + id + " " + c.words), c.answer);
        const std::vector<std::string> requests = newRequests();
        if (c.sent.empty()) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0], "::v2::gdb::gui_tcl_call " +
                                       text(listOf({listOf({"::gdb_immediate", c.sent.c_str()})})) +
                                       " 1");
        }
    }
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(listOf({"info exists ::unknowns"}))),
              "0")
        << "no line for the debugger was evaluated in the public interpreter";
    // A session without a debugger refuses a debugger's line and sends
    // nothing.
    Document* alone = makeSimulation(dir.path("alone"));
    alone->removeModel(GdbSession::ID);
    std::string other = std::to_string(sessionOf(alone)->getSessionNumber());
    EXPECT_EQ(attempt("jyx_telva_eval_on_simulation " + other + " no_such"),
              "error: Simulation(" + other + ") has no debugger\n");
    EXPECT_TRUE(newRequests().empty());
}

// A debugger's line typed while the debugger answers a request of the
// window's own (a stop's values) waits for that answer, then goes: it is
// not refused as "Command is disabled".
TEST_F(SimulationMapTest, ALineWaitsWhileTheDebuggerAnswersTheWindow) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    const std::string id = std::to_string(session->getSessionNumber());
    GdbSession* gdb = session->getGdbSession();
    ASSERT_NE(gdb, nullptr);
    newRequests();
    gdb->ipcBusyCallback(TclObject());
    Tcl_TimerToken idle = Tcl_CreateTimerHandler(
        50, [](ClientData data) { static_cast<GdbSession*>(data)->ipcIdleCallback(TclObject()); },
        gdb);
    EXPECT_EQ(attempt("jyx_telva_eval_on_simulation " + id + " {info frame}"), "4321 {} 7777");
    Tcl_DeleteTimerHandler(idle);
    EXPECT_FALSE(gdb->isIpcBusy());
    const std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "::v2::gdb::gui_tcl_call " +
                               text(listOf({listOf({"::gdb_immediate", "info frame"})})) + " 1");
}

// gdb's "set args" typed at a console (the window's line is one word,
// v2_simulate's eval gives the words) sets the run's arguments, from the
// program's next restart, and sends nothing; a line that only begins so
// goes to the debugger as before.
TEST_F(SimulationMapTest, SetArgsAtAConsoleSetsTheRunsArguments) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    const std::string id = std::to_string(session->getSessionNumber());
    newRequests();
    const std::string gdbAnswers = "4321 {} 7777";
    // clang-format off
    const struct {
        std::string words;
        std::string answer;
        std::string arguments;
    } cases[] = {
        {"{set args 50000000}",   "The program's arguments from its next restart: 50000000",
                                  "50000000"},
        {"set args {a 'b c'} d",  "The program's arguments from its next restart: a 'b c' d",
                                  "a 'b c' d"},
        {"{  set\targs   x y  }", "The program's arguments from its next restart: x y", "x y"},
        {"{set args}",            "The program has no arguments from its next restart.", ""},
        {"{set args it's}",       "error: The program's arguments cannot be read (No closing "
                                  "quotation): it's; the program's arguments are unchanged\n", "kept"},
        {"{set argsx 5}",         gdbAnswers,                                            "kept"},
        {"{set arguments 7}",     gdbAnswers,                                            "kept"},
        {"{setargs 7}",           gdbAnswers,                                            "kept"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        set(document, SimInterfaces::CommandLineArgs, "kept");
        EXPECT_EQ(attempt("jyx_telva_eval_on_simulation " + id + " " + c.words), c.answer);
        EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), c.arguments);
        EXPECT_EQ(newRequests().size(), c.answer == gdbAnswers ? 1u : 0u);
    }
}

TEST_F(SimulationMapTest, DeliveryAndListenersThatChangeTheList) {
    // The first listener removes itself and adds a third during a delivery:
    // both take effect from the next delivery.
    run("proc ::selfRemoving {args} {\n"
        "    lappend ::calls [list first {*}$args]\n"
        "    jyx_telva_remove_simulation_listener ::selfRemoving\n"
        "    jyx_telva_add_simulation_listener ::record third\n"
        "}");
    run("jyx_telva_add_simulation_listener ::selfRemoving");
    run("jyx_telva_add_simulation_listener ::record second");
    TclObject notifications = listOf({listOf({"n", listOf({})})});
    _jyx_telva_v2::simulation::notify_simulation_listeners(3, notifications);
    EXPECT_EQ(run("set ::calls"), "{first 3 {n {}}} {second 3 {n {}}}");
    run("set ::calls {}");
    _jyx_telva_v2::simulation::notify_simulation_listeners(3, notifications);
    EXPECT_EQ(run("set ::calls"), "{second 3 {n {}}} {third 3 {n {}}}");
}

TEST_F(SimulationMapTest, FailingListeners) {
    run("proc ::failing {word args} {lappend ::calls $word; error \"failed $word\"}");
    TclObject notifications = listOf({listOf({"elaboration_done", listOf({})})});
    // Without any listener: nothing.
    _jyx_telva_v2::simulation::notify_simulation_listeners_ex(1, notifications);
    run("jyx_telva_add_simulation_listener ::failing one");
    run("jyx_telva_add_simulation_listener ::record middle");
    run("jyx_telva_add_simulation_listener ::failing two");
    _jyx_telva_v2::simulation::notify_simulation_listeners(1, notifications);
    EXPECT_EQ(run("set ::calls"), "one {middle 1 {elaboration_done {}}} two");
    run("set ::calls {}");
    EXPECT_EQ(testsupport::thrownText([&] {
                  _jyx_telva_v2::simulation::notify_simulation_listeners_ex(1, notifications);
              }),
              "failed two\n");
    EXPECT_EQ(run("llength $::calls"), "3") << "every listener ran";
}

}  // namespace
}  // namespace simulation_test
