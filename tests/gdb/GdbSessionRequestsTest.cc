// The requests of the debugger session, exactly as the debugger receives
// them (the lines of the logging companion's log: each request's text, its
// backslashes doubled), and the refusals of every operation.
#include <gtest/gtest.h>

#include <functional>

#include "gdb/GdbTestSupport.h"
#include "support/ThrownText.h"

namespace gdb_test {
namespace {

using _jyx_telva_gdb::GdbStatus;
using _jyx_telva_gdb::RootVarObj;
using _jyx_telva_utl::String;

class GdbSessionRequestsTest : public CompanionSessionTest {};

TEST_F(GdbSessionRequestsTest, OpenSendsTheStartRequestWithTheVariableObjects) {
    _jyx_telva_object::ObjRef<RootVarObj> root(
        new RootVarObj(session, RootVarObj::Permanent, "a.b", "natural"));
    session->addRootVarObj(root);  // closed: only kept, pending
    EXPECT_TRUE(root->isRequestPending());
    TclObject reply = openSession();
    EXPECT_EQ(text(reply), "{} 7777");
    EXPECT_EQ(session->getTargetId(), 4321);
    EXPECT_FALSE(root->isRequestPending()) << "sent with the start request";
    std::string name = root->getName().c_str();
    EXPECT_EQ(newRequests(), std::vector<std::string>{
                                 "::v2::gdb::gui_tcl_call {pelmar_start_simulation 0 /bin/true {} "
                                 "{} {} {{" +
                                 name + " a.b natural {}}}} 1"});
    // Open on an alive session: an empty list, nothing sent.
    EXPECT_EQ(text(session->open(startRequest("/bin/true", "", listOf({}), listOf({})))), "");
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(runner->runs, 1);
}

TEST_F(GdbSessionRequestsTest, EveryOperationSendsItsRequest) {
    openSession();
    newRequests();
    _jyx_telva_object::ObjRef<RootVarObj> root(
        new RootVarObj(session, RootVarObj::Permanent, "gRecord", "natural"));
    const std::string rootName = root->getName().c_str();
    TclObject record(R"(3 /a.c f 12 0x10 breakpoint 1 0 {} 0 0 -1 0 {a b} {a b} -1)");
    // clang-format off
    const struct {
        const char* name;
        GdbStatus status;  // alive, busy, targetAlive
        std::function<void()> operation;
        std::vector<std::string> expected;
    } cases[] = {
        {"run without arguments", {true, false, false}, [&] { session->run(String()); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {run }} 0)"}},
        {"run with empty arguments", {true, false, false}, [&] { session->run(""); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {run }} 0)"}},
        {"runAndWait", {true, false, false}, [&] { session->runAndWait("a \"b c\""); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {run a "b c"}} 1)"}},
        {"cont", {true, false, true}, [&] { session->cont(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate cont} 0)"}},
        {"step", {true, false, true}, [&] { session->step(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate step} 0)"}},
        {"next", {true, false, true}, [&] { session->next(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate next} 0)"}},
        {"finish", {true, false, true}, [&] { session->finish(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate finish} 0)"}},
        {"stepi", {true, false, true}, [&] { session->stepi(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate stepi} 0)"}},
        {"up", {true, false, true}, [&] { session->up(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate up} 1)"}},
        {"up 0", {true, false, true}, [&] { session->up(0); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {up 0}} 1)"}},
        {"down", {true, false, true}, [&] { session->down(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate down} 1)"}},
        {"down 3", {true, false, true}, [&] { session->down(3); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {down 3}} 1)"}},
        {"frame", {true, false, true}, [&] { session->frame(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate frame} 1)"}},
        {"frame at the current level", {true, false, true}, [&] { session->frame(-1); }, {}},
        {"frame 2", {true, true, true}, [&] { session->frame(2); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::v2_entry::select_frame 2}} 1} 0)"}},
        {"until", {true, true, true}, [&] { session->until("main", 2); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::v2_entry::until main 2} 1)"}},
        {"next software instruction", {true, true, true},
            [&] { session->gotoNextSoftwareInstructionCommand(); },
            {R"(::v2::gdb::gui_tcl_call ::v2::gdb::next_software_instruction_cmd 1)"}},
        {"stop", {true, true, true}, [&] { session->stop(); },
            {R"(::v2::gdb::gui_tcl_call pelmar_gdb_stop 0)"}},
        {"sendSIGINT", {true, true, true}, [&] { session->sendSIGINT(); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::continue_and_eval ::v2::gdb::sendSIGINT} 1} 0)"}},
        {"share", {true, false, true}, [&] { session->share(); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate share}} 1} 0)"}},
        {"share a library", {true, false, true}, [&] { session->share("libx.so"); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {share libx.so}}} 1} 0)"}},
        {"kill", {true, false, true}, [&] { session->kill(); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate kill} 1)"}},
        {"the debugger's command forms", {true, false, true},
            [&] {
                session->gdb_cmd("info a", false);
                session->weak_gdb_cmd("info b", true);
                session->gdb_cmd_ex("info c", true);
                session->weak_gdb_cmd_ex("info d", false);
            },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {info a}} 0)",
             R"(::v2::gdb::gui_tcl_call {::gdb_immediate {info b}} 1)",
             R"(::v2::gdb::gui_tcl_call {::gdb_immediate {info c}} 1)",
             R"(::v2::gdb::gui_tcl_call {::gdb_immediate {info d}} 0)"}},
        {"setBreakpoint", {true, true, true}, [&] { session->setBreakpoint(record); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::set_breakpoint {3 /a.c f 12 0x10 breakpoint 1 0 {} 0 0 -1 0 {a b} {a b} -1}}} 1} 0)"}},
        {"setBreakpoints, none", {false, false, false},
            [&] { session->setBreakpoints(listOf({})); }, {}},
        {"setBreakpoints", {true, true, true},
            [&] { session->setBreakpoints(listOf({record, record})); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::set_breakpoints {{3 /a.c f 12 0x10 breakpoint 1 0 {} 0 0 -1 0 {a b} {a b} -1} {3 /a.c f 12 0x10 breakpoint 1 0 {} 0 0 -1 0 {a b} {a b} -1}}}} 1} 0)"}},
        {"setBreakpointOnFunction, temporary", {true, false, true},
            [&] { session->setBreakpointOnFunction("Initiator::run", true); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {tbreak Initiator::run}} 1)"}},
        {"setBreakpointOnFunction", {true, false, true},
            [&] { session->setBreakpointOnFunction("main", false); },
            {R"(::v2::gdb::gui_tcl_call {::gdb_immediate {break main}} 1)"}},
        // A blank stays, a double quote and a backslash are escaped.
        {"setBreakpointOnLine, a file with a blank and a quote", {true, true, true},
            [&] { session->setBreakpointOnLine("my file\"x\\.c", 12, false); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {break "my file\\"x\\\\.c:12"}}} 1} 0)"}},
        {"setBreakpointOnLine, temporary", {true, false, true},
            [&] { session->setBreakpointOnLine("/a/b.cc", 7, true); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {tbreak "/a/b.cc:7"}}} 1} 0)"}},
        {"setBreakpointAtAddress", {true, false, true},
            [&] {
                session->setBreakpointAtAddress("0x8048000", true);
                session->setBreakpointAtAddress("0x10", false);
            },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {gdb_set_bp_addr 0x8048000 temp}} 1} 0)",
             R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {gdb_set_bp_addr 0x10 normal}} 1} 0)"}},
        {"setUserDefinedBreakpoint", {true, false, true},
            [&] {
                session->setUserDefinedBreakpoint(
                    "10 ns", "::v2::gdb::user_defined::time_breakpoint", "10000");
            },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {user_defined_break @10 ns@::v2::gdb::user_defined::time_breakpoint@10000}}} 1} 0)"}},
        {"setUserDefinedBreakpoint, empty texts", {true, false, true},
            [&] { session->setUserDefinedBreakpoint("", "", ""); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {user_defined_break @@@}}} 1} 0)"}},
        // A row's breakpoint: the record and what the program compares in
        // one deferred script (the target list one word of it).
        {"setUserDefinedBreakpoint with its target", {true, true, true},
            [&] {
                EXPECT_TRUE(session->setUserDefinedBreakpoint(
                    "top.run", "::v2::gdb::user_defined::process_breakpoint", "{a top} {a run}",
                    listOf({"process", listOf({"268439552"}), listOf({})})));
                EXPECT_TRUE(session->setUserDefinedBreakpoint(
                    "top.late", "::v2::gdb::user_defined::process_breakpoint", "",
                    listOf({"process", listOf({}), listOf({"top.late"})})));
            },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::user_defined_break {@top.run@::v2::gdb::user_defined::process_breakpoint@{a top} {a run}} process 268439552 {}}} 1} 0)",
             R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::user_defined_break @top.late@::v2::gdb::user_defined::process_breakpoint@ process {} top.late}} 1} 0)"}},
        {"modifyBreakpoints, none", {false, false, false},
            [&] { session->modifyBreakpoints(listOf({}), "delete"); }, {}},
        {"modifyBreakpoints", {true, true, true},
            [&] { session->modifyBreakpoints(listOf({1, 22}), "disable"); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate {disable 1 22}}} 1} 0)"}},
        {"modifyAllBreakpoints", {true, false, true},
            [&] { session->modifyAllBreakpoints("delete"); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state {::gdb_immediate delete}} 1} 0)"}},
        {"procedeRestoringBreakpoints", {true, false, true},
            [&] { session->procedeRestoringBreakpoints(); },
            {R"(::v2::gdb::gui_tcl_call ::v2::gdb::procede_restoring_breakpoints 1)"}},
        {"the deferred forms", {false, false, false},
            [&] {
                session->continue_and_eval(TclObject("puts {a b}"));
                session->stop_and_eval_and_keep_state(TclObject("x"));
            },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::continue_and_eval {puts {a b}}} 1} 0)",
             R"(::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state x} 1} 0)"}},
        {"a debuggee script", {true, false, true},
            [&] { session->makeConversationWithDebuggee(TclObject("set x {1 2}\nexpr 1")); },
            {R"(::v2::gdb::gui_tcl_call {::v2::Conversation::schedule_debuggee_script {set x {1 2})" "\\n"
             R"(expr 1}} 1)"}},
        {"a simulator command", {true, false, true},
            [&] { session->callSimulatorGuiCommand(listOf({"run", "10 ns"})); },
            {R"(::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::do_on_current_simulator {run {10 ns}}} 0)"}},
        {"killTarget", {true, false, true}, [&] { session->killTarget(); },
            {R"(::v2::gdb::gui_tcl_call ::v2::gdb::v2_entry::kill_target 1)"}},
        {"killTarget without a target", {true, false, true}, [&] { session->killTarget(); }, {}},
        {"addRootVarObj", {true, false, true}, [&] { session->addRootVarObj(root); },
            {"::v2::gdb::gui_tcl_call {::v2::gdb::v2_entry::add_varobj_request {" + rootName +
             " gRecord natural {}}} 1"}},
        {"removeRootVarObj", {true, false, true}, [&] { session->removeRootVarObj(root); },
            {"::v2::gdb::gui_tcl_call {::v2::gdb::delete_varobjs " + rootName + "} 1"}},
        {"removeAllRootVarObjs, none", {true, false, true},
            [&] { session->removeAllRootVarObjs(GdbSession::RemoveAll); },
            {R"(::v2::gdb::gui_tcl_call {::v2::gdb::delete_varobjs {}} 1)"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        session->setStatus(c.status);
        c.operation();
        EXPECT_EQ(newRequests(), c.expected) << c.name;
    }
}

TEST_F(GdbSessionRequestsTest, Refusals) {
    openSession();
    newRequests();
    // clang-format off
    const struct {
        const char* name;
        GdbStatus status;
        std::function<void()> operation;
    } refused[] = {
        // Not alive: every guard fails.
        {"run",                     {false, false, false}, [&] { session->run("x"); }},
        {"cont",                    {false, false, false}, [&] { session->cont(); }},
        {"frame",                   {false, false, false}, [&] { session->frame(); }},
        {"until",                   {false, false, false}, [&] { session->until("main", 1); }},
        {"next software instruction", {false, false, false},
            [&] { session->gotoNextSoftwareInstructionCommand(); }},
        {"setBreakpoint",           {false, false, false},
            [&] { session->setBreakpoint(listOf({1})); }},
        {"setBreakpointOnLine",     {false, false, false},
            [&] { session->setBreakpointOnLine("a.c", 1, false); }},
        {"modifyAllBreakpoints",    {false, false, false},
            [&] { session->modifyAllBreakpoints("enable"); }},
        {"setUserDefinedBreakpoint with its target", {false, false, false},
            [&] { session->setUserDefinedBreakpoint("e", "p", "d", listOf({"event"})); }},
        // Running: what needs a stopped program.
        {"runAndWait",              {true, true, true},   [&] { session->runAndWait(""); }},
        {"step",                    {true, true, true},   [&] { session->step(); }},
        {"up",                      {true, true, true},   [&] { session->up(1); }},
        {"share",                   {true, true, true},   [&] { session->share(); }},
        {"setBreakpointOnFunction", {true, true, true},
            [&] { session->setBreakpointOnFunction("main", false); }},
        {"procedeRestoringBreakpoints", {true, true, true},
            [&] { session->procedeRestoringBreakpoints(); }},
        // Stopped: stop needs a running program.
        {"stop",                    {true, false, true},  [&] { session->stop(); }},
    };
    // clang-format on
    for (const auto& c : refused) {
        session->setStatus(c.status);
        EXPECT_EQ(testsupport::thrownText(c.operation), "Command is disabled\n") << c.name;
        EXPECT_TRUE(newRequests().empty()) << c.name;
    }

    // Accepted while the program runs: until, the next software
    // instruction, a breakpoint on a line.
    session->setStatus(GdbStatus{true, true, true});
    session->until("main", 1);
    session->gotoNextSoftwareInstructionCommand();
    session->setBreakpointOnLine("a.c", 3, false);
    EXPECT_EQ(newRequests().size(), 3u);

    // While ipcBusy: the throwing senders refuse, the others send nothing.
    callback("::gdb::ipc_busy_callback", "");
    ASSERT_TRUE(session->isIpcBusy());
    session->setStatus(GdbStatus{true, false, true});
    EXPECT_EQ(testsupport::thrownText([&] { session->cont(); }), "Command is disabled\n");
    EXPECT_EQ(testsupport::thrownText([&] { session->weak_call_ex(listOf({"x"}), true); }),
              "Command is disabled\n");
    EXPECT_TRUE(session->call(listOf({"x"}), true).isNull());
    EXPECT_TRUE(session->weak_call(listOf({"x"}), true).isNull());
    session->setBreakpointOnLine("a.c", 4, false);
    // A row's breakpoint says it was not handed over.
    EXPECT_FALSE(session->setUserDefinedBreakpoint("e", "p", "d", listOf({"event"})));
    session->sendSIGINT();
    session->makeConversationWithDebuggee(TclObject("x"));
    EXPECT_TRUE(session->getOutStringsCache().cacheOutString("text") == 0);
    EXPECT_TRUE(newRequests().empty());
    callback("::gdb::ipc_idle_callback", "");
    EXPECT_FALSE(session->isIpcBusy());
    EXPECT_GT(session->getOutStringsCache().cacheOutString("text"), 0);
    newRequests();

    // A connection that is no longer valid: call_ex says so before it looks
    // at ipcBusy; call and weak_call send nothing and do not reconnect.
    callback("::gdb::ipc_busy_callback", "");
    session->getConnection()->call(listOf({"companion::exitNow"}));
    ASSERT_TRUE(waitUntil([&] { return !session->getConnection()->isValid(); }, 10000));
    EXPECT_EQ(testsupport::thrownText([&] { session->call_ex(listOf({"x"}), true); }),
              "Connection with gdb is not valid\n");
    EXPECT_TRUE(session->call(listOf({"x"}), true).isNull());
    EXPECT_TRUE(session->weak_call(listOf({"x"}), true).isNull());
    EXPECT_EQ(runner->runs, 1) << "nothing reconnects";
    // Closed on its own: the frame request at a new level is dropped too.
    session->frame(5);
    EXPECT_EQ(runner->runs, 1);
}

TEST_F(GdbSessionRequestsTest, ClosedSessionSendsNothingAndDoesNotThrowForTheUnguarded) {
    // frame with the current level (-1), sendSIGINT and the deferred forms
    // on a session that was never opened.
    session->frame(-1);
    session->sendSIGINT();
    session->stop_and_eval_and_keep_state(TclObject("x"));
    session->setBreakpoints(listOf({}));
    session->modifyBreakpoints(listOf({}), "delete");
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(testsupport::thrownText([&] { session->call_ex(listOf({"x"}), true); }),
              "Connection with gdb is not valid\n");
}

}  // namespace
}  // namespace gdb_test
