// The session's status and events on open and close, its listeners, the
// routing of the callbacks, and callbacks with hostile arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>

#include "gdb/GdbTestSupport.h"
#include "support/Deadline.h"
#include "support/ThrownText.h"

namespace gdb_test {
namespace {

using _jyx_telva_gdb::GdbStatus;
using _jyx_telva_object::ObjRef;

class GdbSessionEventsTest : public CompanionSessionTest {};

// A listener that throws from the status event.
class ThrowingListener : public _jyx_telva_gdb::GdbSessionListener {
  public:
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) override {
        ++calls;
        _jyx_telva_utl::Exception::throwException("listener failure");
    }
    int calls = 0;
};

// Records whether the session was alive when it opened.
class OpenWatcher : public _jyx_telva_gdb::GdbSessionListener {
  public:
    explicit OpenWatcher(GdbSession* session) : session(session) {}
    void fire(const _jyx_telva_gdb::GdbConnectionOpenEvent&) override {
        aliveAtOpen = session->isAlive() ? 1 : 0;
    }
    GdbSession* session;
    int aliveAtOpen = -1;
};

TEST_F(GdbSessionEventsTest, ConstructionFiresNothing) {
    EXPECT_EQ(listener->events, "");
    EXPECT_FALSE(session->isAlive());
    EXPECT_FALSE(session->isBusy());
    EXPECT_FALSE(session->isTargetAlive());
    EXPECT_FALSE(session->isIpcBusy());
    EXPECT_EQ(session->getCurrentStackLevel(), -1);
    EXPECT_EQ(session->getCurrentTID(), 0);
    EXPECT_EQ(session->getGdbPid(), -1);
    EXPECT_EQ(session->getTargetId(), -1);
    EXPECT_TRUE(session->getTclConnectionName().isNull());
    // The status mutex starts idle: the wait returns at once.
    session->waitForIdle();
    // KillGdb without a debugger's pid sends no kill.
    session->close(GdbSession::KillGdb);
    EXPECT_EQ(runner->runs, 0);
}

TEST_F(GdbSessionEventsTest, OpenAndCloseNotifyInOrder) {
    ObjRef<OpenWatcher> watcher(new OpenWatcher(session));
    session->addListener(watcher);
    openSession();
    EXPECT_EQ(listener->events, "open before status");
    EXPECT_EQ(listener->statuses, std::vector<std::string>{"Abt"});
    EXPECT_EQ(watcher->aliveAtOpen, 0) << "the flags change after the open event";
    EXPECT_FALSE(session->getTclConnectionName().isNull());
    long companion = session->getGdbPid();
    EXPECT_TRUE(processExists(companion));
    session->checkInvariants();

    // KeepGdb: the target id stays, no kill is sent; the connection
    // layer's report and close itself each tell the listeners.
    listener->clear();
    session->close(GdbSession::KeepGdb);
    EXPECT_EQ(listener->events, "closed before status closed before status");
    EXPECT_EQ(session->getTargetId(), 4321);
    EXPECT_FALSE(session->isAlive());
    EXPECT_TRUE(session->getTclConnectionName().isNull());
    EXPECT_EQ(newRequests().size(), 1u) << "the start request only";
    // The companion ends with its connection (it is no debugger that stays).
    EXPECT_TRUE(waitGone(companion, 10000));
}

TEST_F(GdbSessionEventsTest, CloseKillGdbKillsTheDebuggerByItsPid) {
    openSession();
    long companion = session->getGdbPid();
    ASSERT_GT(companion, 0);
    newRequests();
    session->close(GdbSession::KillGdb);
    EXPECT_EQ(newRequests(), std::vector<std::string>{
                                 "::v2::gdb::gui_tcl_call ::v2::gdb::v2_entry::kill_target 1"});
    EXPECT_EQ(session->getTargetId(), -1);
    EXPECT_EQ(session->getGdbPid(), -1);
    EXPECT_TRUE(waitGone(companion, 10000));
}

TEST_F(GdbSessionEventsTest, CloseKillGdbKillsTheTargetWhenTheDebuggerIsStuck) {
    // The target: a process of ours the debugger never kills, because it
    // does not answer the kill request (it sleeps through it).
    const pid_t target = ::fork();
    ASSERT_GE(target, 0);
    if (target == 0) {
        ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    {
        _jyx_telva_tcl::utl::TclLocal answer(
            "::env(V2_GDB_TEST_ANSWER)", TclObject((std::to_string(target) + " {} 7777").c_str()));
        openSession();
    }
    ASSERT_EQ(session->getTargetId(), long(target));
    const long companion = session->getGdbPid();
    // The debugger never answers the kill within the test: the close ends
    // only by its own bound (the watchdog turns a close that waits for the
    // answer into a failure instead of a hang).
    inCompanion(
        "proc ::v2::gdb::gui_tcl_call {expression wait} {\n"
        "    if {[string match *kill_target* $expression]} {after 600000}\n"
        "    return $::v2::gdb::answer\n"
        "}");
    const auto start = std::chrono::steady_clock::now();
    testsupport::withinSeconds(300, "the close of a stuck debugger",
                               [&] { session->close(GdbSession::KillGdb); });
    const auto waited = std::chrono::steady_clock::now() - start;
    // Load only lengthens the wait.
    EXPECT_GE(waited, std::chrono::seconds(10)) << "the debugger has its time to answer";
    int status = 0;
    const bool ended =
        waitUntil([&] { return ::waitpid(target, &status, WNOHANG) == target; }, 60000);
    if (!ended) {
        ::kill(target, SIGKILL);
        ::waitpid(target, &status, 0);
    }
    EXPECT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "closing the session killed its target";
    EXPECT_EQ(session->getTargetId(), -1);
    EXPECT_TRUE(waitGone(companion, 60000));
}

TEST_F(GdbSessionEventsTest, ThrowingAndDyingListenersDoNotStopTheOthers) {
    ObjRef<ThrowingListener> thrower(new ThrowingListener);
    session->removeListener(listener);
    session->addListener(thrower);
    session->addListener(listener);
    ObjRef<RecordingListener> dying(new RecordingListener(session));
    session->addListener(dying);
    dying = nullptr;
    _jyx_telva_object::Finalizer::run();
    session->setStatus(GdbStatus{true, true, false});
    EXPECT_EQ(thrower->calls, 1);
    EXPECT_EQ(listener->events, "before status");
    EXPECT_EQ(listener->statuses, std::vector<std::string>{"ABt"});
    session->setStatus(GdbStatus{true, false, false});
    session->waitForIdle();
}

TEST_F(GdbSessionEventsTest, IpcBusyOutlivesClearStateAndOpenClearsIt) {
    openSession();
    callback("::gdb::ipc_busy_callback", "");
    EXPECT_TRUE(session->isIpcBusy());
    session->clearState();
    EXPECT_TRUE(session->isIpcBusy());
    session->close(GdbSession::KeepGdb);
    EXPECT_TRUE(session->isIpcBusy());
    listener->clear();
    openSession();
    EXPECT_FALSE(session->isIpcBusy());
    EXPECT_EQ(runner->runs, 2);
}

TEST_F(GdbSessionEventsTest, WaitForIdleWaitsForTheMutex) {
    openSession();
    callback("::gdb::busy_callback", "1");
    ASSERT_TRUE(session->isBusy());
    // The idle callback arrives from the companion while the wait runs.
    inCompanion("after 100 [list companion::postBack ::gdb::idle_callback 0 {} 0 0 1]");
    session->waitForIdle();
    EXPECT_FALSE(session->isBusy());
    EXPECT_TRUE(session->isTargetAlive());
}

TEST_F(GdbSessionEventsTest, CallbacksFindTheirSession) {
    openSession();
    // From the companion: the session of the connection it called on.
    inCompanion("companion::callback ::gdb::busy_callback 1");
    EXPECT_TRUE(session->isBusy());
    EXPECT_TRUE(session->isTargetAlive());
    inCompanion("companion::callback ::gdb::idle_callback 7 {{7 0x10 f /a.c 3}} 0 0 1 top.p top.q");
    EXPECT_FALSE(session->isBusy());
    EXPECT_EQ(session->getCurrentTID(), 7);
    EXPECT_STREQ(session->getActualCurrentProcessPath().c_str(), "top.p");
    EXPECT_STREQ(session->getLogicalCurrentProcessPath().c_str(), "top.q");
    // An empty override name falls back to the connection, and the session
    // gets the two words as its first arguments.
    inCompanion("companion::callback ::gdb::update_breakpoints_callback -overrideconnection {} x");
    EXPECT_EQ(text(session->getBreakpointList()), "-overrideconnection");
    // Named: found without a client call; another name finds nothing.
    EXPECT_EQ(callback("::gdb::stack_level_callback", "2"), "");
    EXPECT_EQ(session->getCurrentStackLevel(), 2);
    EXPECT_EQ(runError("::gdb::stack_level_callback -overrideconnection nosuch 3"),
              "Unable to find Connection Object");
    EXPECT_EQ(session->getCurrentStackLevel(), 2);
    // Outside a client call nothing names a connection.
    EXPECT_EQ(runError("::gdb::busy_callback"), "Unable to find Connection Object");
    // A closed session is no longer found.
    std::string name = session->getTclConnectionName().c_str();
    session->close(GdbSession::KeepGdb);
    EXPECT_EQ(runError("::gdb::busy_callback -overrideconnection " + name),
              "Unable to find Connection Object");
    EXPECT_FALSE(session->isAlive());
}

TEST_F(GdbSessionEventsTest, CallbackEffects) {
    openSession();
    listener->clear();
    // clang-format off
    const struct {
        const char* command;
        const char* arguments;
        const char* events;
    } cases[] = {
        {"::gdb::busy_callback",               "",          "before status"},
        {"::gdb::idle_callback",               "0 {} 0 4",  "before status"},
        {"::gdb::stack_level_callback",        "3",         "level"},
        {"::gdb::ipc_busy_callback",           "",          "ipc"},
        {"::gdb::ipc_idle_callback",           "",          "ipc"},
        {"::gdb::update_breakpoints_callback", "{{1 a}}",   "breakpoints"},
        {"::gdb::post_elaboration_callback",   "1",         "elaborated"},
        {"::gdb::post_elaboration_callback",   "",          "failed"},
        {"::gdb::update_varobjs",              "{nosuch 1}", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        listener->clear();
        EXPECT_EQ(callback(c.command, c.arguments), "") << c.command;
        EXPECT_EQ(listener->events, c.events) << c.command << " " << c.arguments;
    }
    // A busy callback without arguments: the target is not alive.
    callback("::gdb::busy_callback", "");
    EXPECT_FALSE(session->isTargetAlive());
    EXPECT_EQ(session->getCurrentStackLevel(), 3);
}

TEST_F(GdbSessionEventsTest, HostileCallbacks) {
    openSession();
    callback("::gdb::busy_callback", "1");
    callback("::gdb::idle_callback", "5 {{5 0x1 a f.c 1} {5 0x2 b f.c 2}} 0 1 1 p q");
    ASSERT_EQ(session->getCurrentStack().getFrameCount(), 2);
    callback("::gdb::busy_callback", "1");
    // A huge stack: 10^6 frames of one callback.
    std::string huge = "7 [lrepeat 1000000 {7 0x10 f /a.c 3}] 0 0 1";
    // clang-format off
    const struct {
        const char* command;
        std::string arguments;
        std::string result;  // "" or the error
        bool busy;           // afterwards
        int frames;
        int level;
    } cases[] = {
        // A level that is not an integer, or none: the error, nothing changed.
        {"::gdb::idle_callback", "9 {{9 0x3 c g.c 3}} 0 x 1",
            "error: expected integer but got \"x\"\n", true, 2, 1},
        {"::gdb::idle_callback", "9 {{9 0x3 c g.c 3}} 0",
            "error: The idle callback has no stack level\n", true, 2, 1},
        // Frames that are not a list.
        {"::gdb::idle_callback", "9 \"{a} {b\" 0 2 1",
            "error: unmatched open brace in list\n", true, 2, 1},
        // Kept frames beyond the stack: the new ones go in front.
        {"::gdb::idle_callback", "9 {{9 0x3 c g.c 3}} 7 2 1", "", false, 3, 2},
        {"::gdb::busy_callback", "maybe", "", true, 3, 2},
        {"::gdb::idle_callback", huge, "", false, 1000000, 0},
        {"::gdb::stack_level_callback", "y", "", false, 1000000, -1},
        {"::gdb::update_breakpoints_callback", "[list x \\{ {7 2}]", "", false, 1000000, -1},
        {"::gdb::update_varobjs", "{{a b} c} {\\{}", "", false, 1000000, -1},
        {"::gdb::post_elaboration_callback", "notaboolean", "", false, 1000000, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string result = callback(c.command, c.arguments);
        EXPECT_EQ(result, c.result) << c.command << " " << c.arguments.substr(0, 40);
        EXPECT_EQ(session->isBusy(), c.busy) << c.command;
        EXPECT_EQ(session->getCurrentStack().getFrameCount(), c.frames) << c.command;
        EXPECT_EQ(session->getCurrentStackLevel(), c.level) << c.command;
        session->checkInvariants();
    }
    // Garbage in the breakpoint list reads as numbers -1.
    EXPECT_EQ(session->findBreakpointIndexById(1), -1);
    EXPECT_TRUE(session->getBreakpointById(1).isNull());
    // Every record there has no readable master.
    EXPECT_EQ(session->getSlaveBreakpointList(-1).getElementCount(), 3);
    EXPECT_EQ(session->findBreakpointIndexById(7), 2);
    // A list that is no list: nothing is found in it.
    EXPECT_EQ(callback("::gdb::update_breakpoints_callback", "\\{"), "");
    EXPECT_EQ(session->findBreakpointIndexById(7), -1);
    EXPECT_EQ(session->getSlaveBreakpointList(-1).getElementCount(), 0);
}

TEST_F(GdbSessionEventsTest, StartReplies) {
    // clang-format off
    const struct {
        const char* answer;
        long targetId;
        const char* reply;
    } cases[] = {
        {"4321 {} 7777",   4321, "{} 7777"},
        {"12 {{a b}} 9",   12,   "{{a b}} 9"},
        {"abc",            -1,   ""},
        {"",               -1,   ""},
        {"{1 2",           -1,   ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        _jyx_telva_tcl::utl::TclLocal answer("::env(V2_GDB_TEST_ANSWER)", TclObject(c.answer));
        TclObject reply = openSession();
        EXPECT_EQ(session->getTargetId(), c.targetId) << c.answer;
        EXPECT_EQ(text(reply), c.reply) << c.answer;
        session->close(GdbSession::KeepGdb);
    }
}

}  // namespace
}  // namespace gdb_test
