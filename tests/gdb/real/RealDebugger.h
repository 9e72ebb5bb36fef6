// A real debugger for the tests: v2home/bin/telva_gdb started through a
// session (GdbSession) of this process, with the waits the tests need, and
// the scenario that every kind of program goes through (the counting program
// of tests/gdb/programs, natively and under qemu).
//
// One debugger per test program: its cases are the phases of one scenario,
// in order, on one program run where they can.
#ifndef TESTS_GDB_REAL_REALDEBUGGER_H
#define TESTS_GDB_REAL_REALDEBUGGER_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "gdb/VarObj.h"
#include "object/Finalizer.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"

namespace gdb_test {

using _jyx_telva_gdb::GdbBreakpoint;
using _jyx_telva_gdb::GdbFrame;
using _jyx_telva_gdb::RootVarObj;
using _jyx_telva_gdb::VarObj;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;

// The bound of the waits for the program, in milliseconds (qemu is slow to
// start on a loaded machine).
const int kWait = 30000;

// Collects the children of a variable object.
struct ChildCollector : _jyx_telva_utl::OutIterator<VarObj*> {
    void push(VarObj* node) override { nodes.push_back(node); }
    // Gives the first node whose expression matches, or null when there is none, so callers assert
    // the result before they use it.
    VarObj* find(const char* expression) const {
        for (VarObj* node : nodes) {
            if (node->getExpression() == expression) return node;
        }
        return nullptr;
    }
    // Plain pointers that the collector never frees. After a step the root fetches its children
    // again, so the scenario fills a new collector rather than reading old nodes.
    std::vector<VarObj*> nodes;
};

// Joins a gdb runner, the session that uses it and a listener that records the session's events.
// The waits poll the session's state, and the accessors read what the session holds at that
// moment, so a caller waits first and looks afterwards. start() notes the process ids that
// closeAndCheckNothingLeft needs once the session is closed.
class RealDebugger {
  public:
    RealDebugger()
        : runner(new GdbRunner(directory.path("gdb.log"))),
          session(new GdbSession(runner, kWait)),
          listener(new RecordingListener(session)) {
        session->addListener(listener);
    }

    // Opens the session with `request` the first time; later sends it
    // again (as open would, with an empty list of variable objects).
    // Returns the target id; -1 when none came.
    long start(const TclObject& request) {
        // The session's state picks the path: a session not yet alive is opened, a live one gets
        // the request through call_ex. The two replies are laid out differently, so each branch
        // reads its own positions. The checks here are EXPECTs because an ASSERT cannot be used in
        // a function that returns a value.
        TclObject reply;
        if (!session->isAlive()) {
            reply = session->open(request);
            // The reply to open holds the pending records first and the server port second. The
            // target id is not in it and is asked of the session.
            lastPending = reply.getElement(0);
            gdbPid = session->getGdbPid();
            long id = session->getTargetId();
            programPids.push_back(id);
            EXPECT_EQ(reply.getElementCount(), 2) << text(reply);
            EXPECT_GT(reply.getElement(1).getInteger(0), 0) << "the debugger's server port";
            return id;
        }
        // The caller's request is const, so the extra empty list is appended to a separate object,
        // which is made unshared first.
        TclObject again(request);
        again.makeNotSharedList();
        TclObject none;
        none.makeEmptyList();
        again << none;
        reply = session->call_ex(again, true);
        lastPending = reply.getElement(1);
        // Here the target id comes first and the pending records second. The default of -1 stands
        // for a reply without a usable id.
        long id = reply.getElement(0).getLong(-1);
        programPids.push_back(id);
        return id;
    }

    // Waits until the program stopped with a live target.
    bool waitStopped(int milliseconds = kWait) {
        // Being idle is not enough: the target must be alive too, so a program that has ended does
        // not pass as a stopped one.
        return waitUntil([this] { return session->isTargetAlive() && !session->isBusy(); },
                         milliseconds);
    }
    bool waitRunning() {
        return waitUntil([this] { return session->isBusy(); }, kWait);
    }
    bool waitEnded() {
        // The session itself must still be alive, so a debugger that went away together with its
        // program does not pass as a normal end.
        return waitUntil([this] { return session->isAlive() && !session->isTargetAlive(); }, kWait);
    }

    std::string innermostFunction() const {
        const auto& stack = session->getCurrentStack();
        return stack.getFrameCount() == 0 ? "<none>" : stack.getFrame(0).function.c_str();
    }
    // The -1 for an empty stack cannot equal an expected line, since the tests first assert that
    // those are above 0.
    long innermostLine() const {
        const auto& stack = session->getCurrentStack();
        return stack.getFrameCount() == 0 ? -1 : stack.getFrame(0).line;
    }

    // Counts the records the session holds now. The scenario polls this after each change instead
    // of reading it once.
    int breakpointCount() const { return session->getBreakpointList().getElementCount(); }

    // The function names of gdb's own bt against the session's stack.
    void expectFramesAreBacktrace() {
        std::string bt = session->gdb_cmd_ex("bt", true).getString();
        std::vector<std::string> names = backtraceFunctions(bt);
        const auto& stack = session->getCurrentStack();
        // Equal sizes are asserted before the loop because it indexes both lists with the same
        // number. A failure returns from this method only, and the calling phase goes on.
        ASSERT_EQ(int(names.size()), stack.getFrameCount()) << bt;
        for (int i = 0; i < stack.getFrameCount(); ++i) {
            EXPECT_EQ(names[size_t(i)], stack.getFrame(i).function.c_str()) << "frame " << i;
        }
    }

    // The debugger's output so far.
    std::string log() const { return readFile(runner->log); }

    // Declared first because the watchdog and the runner build their log path from it. Members are
    // initialised in the order of declaration and destroyed in reverse, so the directory goes
    // last.
    testsupport::TempDir directory;
    // Below ctest's 300 s.
    Watchdog watchdog{directory.path("gdb.log"), kLiveWatchdogSeconds};
    // The order of these three matters as well: the session is built from the runner, and the
    // listener from the session.
    ObjRef<GdbRunner> runner;
    ObjRef<GdbSession> session;
    ObjRef<RecordingListener> listener;
    // Set when start() opens the session, and kept here because it is needed after the close.
    long gdbPid = -1;
    // Filled by start(). A phase that launches a long-lived program with session->run() has to add
    // the id itself, as the kill_target phase does.
    std::vector<long> programPids;
    // The records the last start could not set.
    TclObject lastPending;
};

// The threads of process `pid` other than its main one that do not block
// SIGCHLD ("TID NAME" each). gdb waits for its program's stops in
// sigsuspend on its main thread; a SIGCHLD taken by another thread leaves
// it waiting for ever.
inline std::vector<std::string> threadsTakingSigchld(long pid) {
    std::vector<std::string> found;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    // The failure is returned as an entry, so a caller that expects an empty list fails with the
    // path in its message instead of passing.
    if (directory == nullptr) return {"no " + tasks};
    while (dirent* entry = readdir(directory)) {
        const std::string tid = entry->d_name;
        // The main thread's id equals the process id, which is how it is left out.
        if (tid == "." || tid == ".." || tid == std::to_string(pid)) continue;
        const std::string status = readFile(tasks + "/" + tid + "/status");
        const size_t at = status.find("SigBlk:");
        const std::string name = status.substr(6, status.find('\n') - 6);
        if (at == std::string::npos) continue;  // gone meanwhile
        // The mask follows the 7 characters of "SigBlk:". stoull skips the white space before the
        // digits and stops at the end of the line.
        const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
        // Signal n is bit n - 1 of the mask. SIGCHLD is 17 on x86 Linux, so its bit is 0x10000: a
        // mask of 0000000000010000 blocks it, and one of 0 puts the thread on the list.
        if (!(blocked & (1ULL << (SIGCHLD - 1)))) found.push_back(tid + " " + name);
    }
    closedir(directory);
    return found;
}

// The counting program (tests/gdb/programs/counting.cc, built as `program`)
// through the session: every kind of request on a real program.
inline void countingScenario(RealDebugger& d, const std::string& program,
                             const std::string& source) {
    GdbSession* session = d.session;
    const std::string file = source;
    const int stepLine = lineOf(file, "line-mark: step-first");
    const int addLine = lineOf(file, "line-mark: add");
    const int countLine = lineOf(file, "line-mark: count");
    const int endLine = lineOf(file, "line-mark: end");
    ASSERT_GT(stepLine * addLine * countLine * endLine, 0);

    {
        SCOPED_TRACE("a breakpoint on a function, from the start request");
        // A catchpoint's record cannot be made again: it stays pending.
        TclObject catchpoint = breakpointRecord("");
        // Element 5 holds the kind of the record, which the table of positions below expects to be
        // "breakpoint" for an ordinary one.
        catchpoint.replaceElement(5, TclObject("catchpoint"));
        TclObject breakpoints = listOf({breakpointRecord("step"), catchpoint});
        TclObject environment = listOf({"COUNTING_GREETING", "hello there"});
        // The argument "0" makes the program count for ever, so it stays alive for the phases up
        // to the interrupt.
        long id = d.start(startRequest(program, "0", environment, breakpoints));
        ASSERT_GT(id, 0);
        EXPECT_EQ(text(d.lastPending), text(listOf({catchpoint})));
        ASSERT_TRUE(d.waitStopped()) << d.listener->events << "\n" << d.log();
        EXPECT_EQ(d.innermostFunction(), "step");
        EXPECT_EQ(d.innermostLine(), stepLine);
        EXPECT_EQ(session->getCurrentStack().getFrame(0).file, file.c_str());
        EXPECT_EQ(session->getCurrentStackLevel(), 0);
        EXPECT_NE(session->getCurrentTID(), 0);
        d.expectFramesAreBacktrace();
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 1; }, kWait));
        // Trying again changes nothing for the catchpoint: the same record comes back as still
        // pending.
        EXPECT_EQ(text(session->procedeRestoringBreakpoints()), text(listOf({catchpoint})));
        // The pump's thread and Tcl's notifier thread among them.
        EXPECT_EQ(threadsTakingSigchld(d.gdbPid), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a script for the debuggee, between the IPC callbacks");
        // Cleared so that the events compared below come from this one call.
        d.listener->clear();
        TclObject answer =
            session->call_ex(listOf({"::v2::Conversation::schedule_debuggee_script",
                                     "set x 5; list [::pelmar_sc::interpreter] [expr {$x * 2}]"}),
                             true);
        EXPECT_EQ(text(answer), "debuggee 10");
        EXPECT_EQ(d.listener->events, "ipc ipc");
        EXPECT_FALSE(session->isIpcBusy());
        // The script set x in the debuggee, while this command asks gdb's interpreter, where x
        // must not exist.
        EXPECT_EQ(text(session->gdb_cmd_ex("tcl info exists ::x", true)), "0\n")
            << "the debuggee's own interpreter";
        EXPECT_EQ(testsupport::thrownText([&] {
                      session->call_ex(listOf({"::v2::Conversation::schedule_debuggee_script",
                                               "error {no such thing}"}),
                                       true);
                  }),
                  "no such thing\n");
        // The failed script must end the IPC state too, or the session would stay busy after an
        // error.
        EXPECT_FALSE(session->isIpcBusy());
    }
    {
        SCOPED_TRACE("a user-defined breakpoint");
        session->setUserDefinedBreakpoint("10 ns", "::v2::gdb::user_defined::time_breakpoint",
                                          "10000");
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 2; }, kWait));
        TclObject list = session->getBreakpointList();
        // The record can be found by its data ("10000") or by its visible text ("10 ns"). Both
        // searches give index 1, behind the breakpoint on step at 0.
        int index = GdbBreakpoint::findUserDefinedBreakpointByData(list, TclObject("10000"));
        ASSERT_EQ(index, 1) << text(list);
        GdbBreakpoint record(list.getElement(index));
        EXPECT_TRUE(record.isSpecialUserDefined());
        EXPECT_EQ(record.getUserDefinedBreakpointType(), _jyx_telva_gdb::TimeBreakpoint);
        EXPECT_STREQ(record.getShownText().c_str(), "time 10 ns") << text(list);
        EXPECT_EQ(GdbBreakpoint::findUserDefinedBreakpointByVisibleData(list, TclObject("10 ns")),
                  1);
        session->modifyBreakpoints(listOf({record.getId()}), "delete");
        // The next phase waits for a count of 2 and expects its own record at index 1, so the list
        // has to be back to the one on step.
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 1; }, kWait));
    }
    {
        SCOPED_TRACE("a breakpoint on a file and line, and the records' positions");
        session->setBreakpointOnLine(file.c_str(), addLine, false);
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 2; }, kWait));
        TclObject list = session->getBreakpointList();
        TclObject onFunction = GdbBreakpoint::findGdbBreakpointByFunctionName(list, "step");
        // The full length is asserted first because the table below reads positions up to 15.
        ASSERT_EQ(onFunction.getElementCount(), 16) << text(list);
        TclObject onLine =
            GdbBreakpoint::findGdbBreakpointByFileAndLine(list, file.c_str(), addLine);
        ASSERT_EQ(onLine.getElementCount(), 16) << text(list);
        // clang-format off
        const struct {
            // Each row is a record, an index into it and the text expected there. Position 14
            // keeps the place as it was asked for: "step" for the function, file and line for the
            // other.
            TclObject record;
            int position;
            std::string expected;
        } positions[] = {
            {onFunction, 1,  file},
            {onFunction, 3,  std::to_string(stepLine)},
            {onFunction, 5,  "breakpoint"},
            {onFunction, 6,  "1"},
            {onFunction, 13, "step"},
            {onFunction, 14, "step"},
            {onFunction, 15, "-1"},
            {onLine,     1,  file},
            {onLine,     3,  std::to_string(addLine)},
            {onLine,     5,  "breakpoint"},
            {onLine,     14, file + ":" + std::to_string(addLine)},
        };
        // clang-format on
        for (const auto& p : positions) {
            EXPECT_EQ(text(p.record.getElement(p.position)), p.expected)
                << "position " << p.position << " of " << text(p.record);
        }
        // What the run's window lists of them.
        std::string tail = file.substr(file.rfind('/') + 1);
        // Both kinds are shown as file name and line without the directory, even the one that was
        // set by function name.
        EXPECT_EQ(std::string(GdbBreakpoint(onFunction).getShownText().c_str()),
                  tail + ":" + std::to_string(stepLine));
        EXPECT_EQ(std::string(GdbBreakpoint(onLine).getShownText().c_str()),
                  tail + ":" + std::to_string(addLine));
        int number = GdbBreakpoint(onLine).getId();
        EXPECT_GT(number, 0);
        EXPECT_EQ(session->findBreakpointIndexById(number), 1);
        session->modifyBreakpoints(listOf({number}), "disable");
        // Element 6 is the enabled flag, "1" in the table above. The default of -1 keeps an
        // unreadable element from passing as disabled.
        ASSERT_TRUE(waitUntil(
            [&] { return session->getBreakpointById(number).getElement(6).getInteger(-1) == 0; },
            kWait));
        session->modifyBreakpoints(listOf({number}), "delete");
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 1; }, kWait));
    }
    {
        SCOPED_TRACE("a structure's variable object, then a step");
        ObjRef<RootVarObj> root(
            new RootVarObj(session, RootVarObj::Permanent, "gRecord", "natural"));
        session->addRootVarObj(root);
        // The values arrive some time after the object is added, so nothing is read from it before
        // this holds.
        ASSERT_TRUE(waitUntil([&] { return root->areValuesMeaningful(); }, kWait));
        EXPECT_NE(std::string(root->getData().position3Text.c_str()).find("id = 7"),
                  std::string::npos)
            << root->getData().position3Text.c_str();
        EXPECT_EQ(root->getData().position4Flag, 0) << "readable";
        EXPECT_EQ(root->getData().position6Integer, 4) << "id, pair, values, self";
        ChildCollector children;
        root->getChildren(children);
        ASSERT_EQ(children.nodes.size(), 4u);
        VarObj* pair = children.find("pair");
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->getName(), String(root->getName()) + ".pair");
        ChildCollector members;
        pair->getChildren(members);
        ASSERT_EQ(members.nodes.size(), 2u);
        VarObj* first = members.find("first");
        ASSERT_NE(first, nullptr);
        // The program has stood at the first line of step since the start request, before the
        // assignment, so pair.first still has its initial 1.
        EXPECT_STREQ(first->getData().position3Text.c_str(), "1");
        EXPECT_STREQ(first->getData().position8Text.c_str(), "int");
        // The step assigns 0 to pair.first: the root's record changes, and
        // its children are fetched again.
        session->next();
        ASSERT_TRUE(d.waitStopped());
        // This relies on the first two statements of step being on adjacent lines of the program.
        EXPECT_EQ(d.innermostLine(), stepLine + 1);
        // Once the children are dropped, the nodes collected above must not be used any more. The
        // new value is read through fresh collectors.
        ASSERT_TRUE(waitUntil([&] { return !root->areChildrenFetched(); }, kWait))
            << root->getData().position3Text.c_str();
        ChildCollector again;
        root->getChildren(again);
        ASSERT_NE(again.find("pair"), nullptr);
        ChildCollector newMembers;
        again.find("pair")->getChildren(newMembers);
        ASSERT_NE(newMembers.find("first"), nullptr);
        EXPECT_STREQ(newMembers.find("first")->getData().position3Text.c_str(), "0");
        session->removeRootVarObj(root);
    }
    {
        SCOPED_TRACE("until a line");
        // The count line follows the return from step in the same round, so the breakpoint on step
        // is not met on the way.
        session->until((file + ":" + std::to_string(countLine)).c_str(), 1);
        ASSERT_TRUE(d.waitStopped());
        EXPECT_EQ(d.innermostFunction(), "main");
        EXPECT_EQ(d.innermostLine(), countLine);
    }
    {
        SCOPED_TRACE("a deferred stop leaves the program running");
        // With the breakpoint on step left in place, the next round would stop the program at
        // once.
        session->modifyAllBreakpoints("delete");
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 0; }, kWait));
        session->cont();
        ASSERT_TRUE(d.waitRunning());
        // Cleared after the program is seen running, so the status of that change is not taken for
        // one caused by the new breakpoint.
        d.listener->clear();
        // The end of the program is never reached while it counts for ever.
        session->setBreakpointOnLine(file.c_str(), endLine, false);
        ASSERT_TRUE(waitUntil([&] { return d.breakpointCount() == 1; }, kWait));
        // The checks below expect that nothing happened, so a late stop first gets some time to
        // show itself.
        pump(200);
        EXPECT_TRUE(session->isBusy());
        EXPECT_TRUE(d.listener->statuses.empty()) << d.listener->events;
    }
    {
        SCOPED_TRACE("an interrupt while running");
        // The program counts for ever: only the interrupt stops it.
        session->stop();
        ASSERT_TRUE(d.waitStopped()) << d.listener->events;
        EXPECT_TRUE(session->isTargetAlive());
        // The interrupt can land anywhere, in the program or in a library call, so no function or
        // line is expected.
        EXPECT_GT(session->getCurrentStack().getFrameCount(), 0);
    }
    {
        SCOPED_TRACE("run again with other arguments, to the end");
        // With 5 rounds the loop ends, and the breakpoint set on the end line while the program
        // counted for ever is now reached.
        session->run("5");
        ASSERT_TRUE(d.waitStopped());
        EXPECT_EQ(d.innermostLine(), endLine);
        session->cont();
        ASSERT_TRUE(d.waitEnded()) << d.listener->events << "\n" << d.log();
        EXPECT_EQ(session->getCurrentStack().getFrameCount(), 0);
        // gCount starts at 0 in the new process and grows by one a round, which gives 5. The
        // earlier run never got to this printf, so the text must come from this one.
        ASSERT_TRUE(
            waitUntil([&] { return d.log().find("counted 5") != std::string::npos; }, kWait))
            << d.log();
        EXPECT_NE(d.log().find("greeting hello there"), std::string::npos) << d.log();
    }
    {
        SCOPED_TRACE("kill_target");
        session->run("0");
        ASSERT_TRUE(d.waitRunning());
        // The id is asked for while the program runs, because after the kill the session answers
        // -1.
        long pid = session->gdb_cmd_ex("tcl gdb_program id", true).getLong(-1);
        ASSERT_GT(pid, 0);
        d.programPids.push_back(pid);
        session->killTarget();
        // Checked without a wait: the session must have dropped the target when killTarget
        // returns. The end of the process itself is awaited below.
        EXPECT_EQ(session->getTargetId(), -1);
        ASSERT_TRUE(d.waitEnded()) << d.listener->events << "\n" << d.log();
        EXPECT_TRUE(waitGone(pid, kWait));
    }
}

// Closes with KillGdb: no debugger and no program is left.
inline void closeAndCheckNothingLeft(RealDebugger& d) {
    SCOPED_TRACE("close(KillGdb)");
    long gdb = d.gdbPid;
    // Without a successful open there is no process id to check, and the function returns before
    // the close.
    ASSERT_GT(gdb, 0);
    d.session->close(GdbSession::KillGdb);
    EXPECT_FALSE(d.session->isAlive());
    EXPECT_TRUE(waitGone(gdb, kWait)) << "gdb " << gdb;
    // Programs that ended in earlier phases are checked again here. The waits allow for processes
    // that disappear a little after close returns.
    for (long pid : d.programPids) EXPECT_TRUE(waitGone(pid, kWait)) << "program " << pid;
}

}  // namespace gdb_test

#endif  // TESTS_GDB_REAL_REALDEBUGGER_H
