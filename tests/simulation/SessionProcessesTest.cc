// The processes of a running simulation: dynamic processes reported by the
// simulated program (made, reset when reported again, the report ended by
// an unknown parent, MB processes and their names), the process list and
// its text around the current process, the switch of the current process,
// the steps users' scripts ask for (deferred), the names of the design's
// events and the two relays of the debugger side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ThrownText.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::simulation::SessionProcesses;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::systemc::ProcessHandle;

// A thread and a method under top, an event, and a signal with its default
// and positive-edge events (no negative-edge one).
const char kProcessDesign[] =
    "design D separator .\n"
    "module top top addr 0x10000000\n"
    "process top.run run parent top ptype 3 addr 0x10001000\n"
    "process top.tick tick parent top ptype 1 addr 0x10002000\n"
    "event top.ev ev parent top addr 0x10000010\n"
    "prim top.sig sig parent top sub 1 addr 0x10004000 chan 0x10004000 iface 0x10004004"
    " event 0x10004020 posedge 0x10004024\n";

// The same with a process the thread spawns that the program has not made
// yet (made in advance: no address).
const std::string kLateDesign =
    std::string(kProcessDesign) + "process top.run.late late parent top.run ptype 3 pid 1\n";

class SessionProcessesTest : public SimulationTest {
  protected:
    // An open document over the companion, stopped with its target alive,
    // with the design `description` loaded when `design`.
    Document* open(bool design = true, const std::string& description = kProcessDesign) {
        Document* document = makeOpenSimulation(dir.path("log"));
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
        if (design) {
            std::string file = dir.path("design.dgn");
            ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
                systemc_test::fromDescription(description);
            memory->write(file.c_str());
            auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
                document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
            EXPECT_NE(holder, nullptr);
            if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
            EXPECT_NE(sessionOf(document)->getIntrospection(), nullptr);
        }
        newRequests();
        return document;
    }
    // A dynamic-process record: NAME spawned under PARENT at ADDRESS, a
    // thread, identifier ID; MB when `mb`.
    static TclObject record(const char* name, const char* parent, long address, int id,
                            bool mb = false) {
        return listOf({name, "sc_thread_process", address, 3, 5, 4, 10, 11, 12, 13, 14, 15, 0x20,
                       parent, id, mb ? 1 : 0});
    }
    static TclObject report(std::initializer_list<TclObject> records) {
        return listOf({listOf(records)});
    }
    static const _jyx_telva_v2::systemc::Handle* handle(Document* document, const char* path) {
        return sessionOf(document)->getIntrospection()->getHandleByVisibleName(String(path));
    }
    static const ProcessHandle* process(Document* document, const char* path) {
        return dynamic_cast<const ProcessHandle*>(handle(document, path));
    }
    static DesignElementPointer element(Document* document, const char* path) {
        return sessionOf(document)->getDesignMemory()->getElement(path);
    }
    // The process children of the handle at `path`, by name.
    static std::vector<std::string> processChildren(Document* document, const char* path) {
        struct Names : _jyx_telva_v2::afs::AFSNodeCollector {
            std::vector<std::string> list;
            bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
                const auto* p = dynamic_cast<const ProcessHandle*>(node->getAFSHandle());
                if (p != nullptr) list.push_back(p->getSimpleVisibleName().c_str());
                return true;
            }
        } names;
        handle(document, path)->getAFSChildren(names);
        return names.list;
    }
    // The actual and logical process the debugger reports with a stop.
    static void stopIn(Document* document, const char* systemcPath) {
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1, systemcPath, systemcPath}));
    }
    static SessionProcesses* processesOf(Document* document) {
        return SessionProcesses::of(sessionOf(document));
    }
    static std::string printed(Document* document) {
        return text(processesOf(document)->printProcesses(listOf({})));
    }
};

TEST_F(SessionProcessesTest, ASpawnedProcessIsMadeOnceAndResetWhenReportedAgain) {
    Document* document = open();
    SessionProcesses* processes = processesOf(document);
    processes->updateDynamicProcessesCallback(report({record("worker", "top.run", 0x10005000, 7)}));
    const ProcessHandle* worker = process(document, "top.run.worker");
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->isThread());
    DesignElementPointer created = worker->getDesignElement();
    EXPECT_EQ(created.getDesignElementActualPointer(), 0x10005000u);
    EXPECT_EQ(created.getProcessId(), 7u);
    EXPECT_EQ(created.getPointerToProcessRunningData(), 0x20u);
    // Positions 4 and 5 are the stack words 1 and 0; 6 to 11 the running
    // data words 0, 6, 1, 4, 5, 8, the others 0.
    EXPECT_EQ(created.getProcessCurrentStackInfo().word[0], 4u);
    EXPECT_EQ(created.getProcessCurrentStackInfo().word[1], 5u);
    const uint32_t expected[9] = {10, 12, 0, 0, 13, 14, 11, 0, 15};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(created.getProcessRunningData().word[i], expected[i]) << "word " << i;
    EXPECT_EQ(processChildren(document, "top.run"), std::vector<std::string>{"worker"});
    // A stop in it makes it the current process.
    stopIn(document, "top.run.worker");
    EXPECT_EQ(printed(document),
              "\nStopped in:\ntop.run.worker\nThreads:\n  top.run\n  top.run.worker\n");

    // The next run spawns it again, elsewhere: the same element and handle.
    processes->updateDynamicProcessesCallback(report({record("worker", "top.run", 0x10006000, 8)}));
    EXPECT_EQ(processChildren(document, "top.run"), std::vector<std::string>{"worker"});
    EXPECT_EQ(process(document, "top.run.worker"), worker);
    EXPECT_EQ(worker->getDesignElement().getDesignElementActualPointer(), 0x10006000u);
    EXPECT_EQ(worker->getDesignElement().getProcessId(), 8u);

    // Under a module, and unreadable numbers as the 32-bit program's -1.
    processes->updateDynamicProcessesCallback(report(
        {listOf({"late", "t", "no", "no", "", "", "", "", "", "", "", "", "", "top", 9, "no"})}));
    const ProcessHandle* late = process(document, "top.late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getDesignElement().getDesignElementActualPointer(), 0xffffffffu);
    EXPECT_EQ(late->getDesignElement().getProcessType(), 0u);
    EXPECT_FALSE(late->isThread());
}

TEST_F(SessionProcessesTest, ABreakpointWaitingForTheProcessIsSentWhenItIsReported) {
    Document* document = open(true, kLateDesign);
    std::string late = handle(document, "top.run.late")->getDescriptorString().c_str();
    std::string specification = "@top.run.late@::v2::gdb::user_defined::process_breakpoint@" + late;
    TclObject breakpoint = listOf({1, "", "", 0, "", "user defined", 1, "", "", "", "", "", "",
                                   specification.c_str(), "", -1});
    gdbOf(document)->updateBreakpointsCallback(listOf({listOf({breakpoint})}));
    auto update = [](const char* added, const char* names) {
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    text(listOf({"::v2::Conversation::schedule_debuggee_script",
                                 listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                         TclObject(added), listOf({}), TclObject(names)})}))
                        .c_str(),
                    1}));
    };
    // Not in the program yet: named only.
    EXPECT_EQ(newRequests(), Lines{update("", "top.run.late")});
    // Reported with its address (0x10008000): sent by address.
    processesOf(document)->updateDynamicProcessesCallback(
        report({record("late", "top.run", 0x10008000, 9)}));
    EXPECT_EQ(newRequests(), Lines{update("268468224", "")});
    EXPECT_EQ(processChildren(document, "top.run"), std::vector<std::string>{"late"});
}

TEST_F(SessionProcessesTest, AnUnknownParentEndsTheReport) {
    Document* document = open();
    processesOf(document)->updateDynamicProcessesCallback(
        report({record("first", "top", 0x10005000, 1), record("lost", "top.nowhere", 0x10005100, 2),
                record("after", "top", 0x10005200, 3)}));
    EXPECT_NE(process(document, "top.first"), nullptr);
    EXPECT_FALSE(element(document, "top.lost").isValidDesignElementPointer());
    EXPECT_FALSE(element(document, "top.after").isValidDesignElementPointer());
    EXPECT_EQ(process(document, "top.after"), nullptr);
}

TEST_F(SessionProcessesTest, WithoutADesignReportsChangeNothing) {
    Document* document = open(false);
    SessionProcesses* processes = processesOf(document);
    processes->updateDynamicProcessesCallback(report({record("worker", "top.run", 0x10005000, 7)}));
    processes->updateMBDynamicProcNamesCallback(listOf({listOf({listOf({"a", "b"})})}));
    EXPECT_EQ(printed(document), "<null>");
    processes->extractScEvents();
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(reinterpret_cast<const void*>(0x10))),
              "");
}

TEST_F(SessionProcessesTest, MBProcessesGoUnderThePoolAndKeepTheirNames) {
    Document* document = open();
    SimulationSession* session = sessionOf(document);
    SessionProcesses* processes = processesOf(document);
    Introspection* introspection = session->getIntrospection();
    processes->updateDynamicProcessesCallback(report({record("mb_7", "", 0x10007000, 4, true)}));
    const _jyx_telva_v2::systemc::Handle* pooled =
        introspection->findMBDynamicProcessHandle(String("mb_7"));
    ASSERT_NE(pooled, nullptr);
    EXPECT_NE(dynamic_cast<const _jyx_telva_v2::systemc::MBDynamicProcessHandle*>(pooled), nullptr);
    // Reported again: reset, not a second pool member.
    processes->updateDynamicProcessesCallback(report({record("mb_7", "", 0x10007100, 5, true)}));
    EXPECT_EQ(introspection->findMBDynamicProcessHandle(String("mb_7")), pooled);

    _jyx_telva_v2::design::DesignMemory* memory = session->getDesignMemory();
    processes->updateMBDynamicProcNamesCallback(
        listOf({listOf({listOf({"mb_7", "top.cpu.fetch"}), listOf({"mb_8", "top.cpu.exec"})})}));
    // The pool process's own name (its path under the design top) shows as
    // the hierarchical name, which finds it again.
    auto shown = [&](const char* actual) {
        String name = memory->findMBDynamicProcessNameByPath(actual);
        return std::string(name.isNull() ? "(null)" : name.c_str());
    };
    EXPECT_EQ(shown("mb_7"), "top.cpu.fetch");
    EXPECT_EQ(shown("mb_8"), "top.cpu.exec");
    EXPECT_STREQ(memory->findMBDynamicProcessNameByActual("top.cpu.exec").c_str(), "mb_8");
    // A new mapping replaces the old one; an empty one changes nothing.
    processes->updateMBDynamicProcNamesCallback(listOf({listOf({listOf({"mb_9", "top.dsp"})})}));
    EXPECT_EQ(shown("mb_7"), "(null)");
    processes->updateMBDynamicProcNamesCallback(listOf({listOf({})}));
    EXPECT_EQ(shown("mb_9"), "top.dsp");
}

TEST_F(SessionProcessesTest, TheProcessListPutsAStoppedMethodFirst) {
    Document* document = open();
    SessionProcesses* processes = processesOf(document);
    const struct {
        const char* stoppedIn;  // SystemC path of the actual process; "" none
        const char* list;
        const char* text;
    } cases[] = {
        {"", "top.run", "\n\nThreads:\n  top.run\n"},
        {"top.run", "top.run", "\nStopped in:\ntop.run\nThreads:\n  top.run\n"},
        {"top.tick", "top.tick top.run",
         "\nStopped in:\ntop.tick\nThreads:\n  top.tick\n  top.run\n"},
    };
    for (const auto& c : cases) {
        stopIn(document, c.stoppedIn);
        TclObject list;
        list.makeEmptyList();
        processes->collectProcessList(list);
        EXPECT_EQ(text(list), c.list) << c.stoppedIn;
        EXPECT_EQ(printed(document), c.text) << c.stoppedIn;
    }
    // Appended to what the list holds.
    TclObject list = listOf({"first"});
    processes->collectProcessList(list);
    EXPECT_EQ(text(list), "first top.tick top.run");
    // An empty list prints nothing at all, not even the heading.
    TclObject none;
    none.makeEmptyList();
    EXPECT_TRUE(processes->createProcessListText(none).isNull());
}

TEST_F(SessionProcessesTest, ASpawnedThreadJoinsTheList) {
    Document* document = open();
    SessionProcesses* processes = processesOf(document);
    processes->updateDynamicProcessesCallback(report({record("worker", "top", 0x10005000, 7)}));
    TclObject list;
    list.makeEmptyList();
    processes->collectProcessList(list);
    EXPECT_EQ(text(list), "top.run top.worker");
    // The program stops in it: the current process is its handle.
    stopIn(document, "top.worker");
    auto* current = dynamic_cast<_jyx_telva_v2::simulation::CurrentProcessModelInterface*>(
        document->getModel(SimInterfaces::CurrentProcess));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(text(current->getActualCurrentProcessHierarchicalPath()), "top.worker");
    EXPECT_EQ(printed(document), "\nStopped in:\ntop.worker\nThreads:\n  top.run\n  top.worker\n");
}

TEST_F(SessionProcessesTest, SwitchingAsksTheDebuggerForTheProcess) {
    Document* document = open();
    processesOf(document)->switchToProcess(listOf({"top.run"}));
    Lines requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    // top.run's address, 0x10001000, and no running data.
    EXPECT_NE(requests[0].find("::v2::gdb::switch_to_process 268439552 0"), std::string::npos)
        << requests[0];
}

// A user's next runs its step at once and returns once the program stopped
// again; inside a request of the debugger (which waits for its answer) the
// step is queued for the deferred queue instead.
TEST_F(SessionProcessesTest, NextRunsAsAConsoleRunsIt) {
    Document* document = open(false);
    SessionProcesses* processes = processesOf(document);
    auto word = [](const char* w) {
        return std::string(
                   "::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::do_on_current_simulator ") +
               w + "} 0";
    };
    const struct {
        std::vector<const char*> words;
        const char* request;
    } cases[] = {
        {{}, "next_command"},
        {{"time"}, "step_to_next_time_command"},
        {{"t"}, "step_to_next_time_command"},
        {{"delta"}, "step_to_next_delta_command"},
        {{"d"}, "step_to_next_delta_command"},
        {{"process"}, "step_to_next_process_command"},
        {{"proc"}, "step_to_next_process_command"},
        {{"p"}, "step_to_next_process_command"},
    };
    for (const auto& c : cases) {
        TclObject words;
        words.makeEmptyList();
        for (const char* w : c.words) words << TclObject(w);
        processes->public_command_next(words);
        EXPECT_EQ(newRequests(), Lines{word(c.request)}) << c.request;
    }

    GdbSession* gdb = gdbOf(document);
    {
        SCOPED_TRACE("the call returns once the program stopped again");
        // The stand-in debugger sets the program going with its answer and
        // reports its stop 300 ms later, as the debugger side does.
        gdb->getConnection()->call_ex(
            listOf({"proc", "::v2::gdb::gui_tcl_call", "expression wait",
                    "set c $::companion::connection\n"
                    "$c callWhenPossible {::gdb::busy_callback 1}\n"
                    "after 300 [list $c callWhenPossible {::gdb::idle_callback 1 {} 0 0 1}]\n"}));
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(testsupport::thrownText([&] { processes->public_command_next(listOf({})); }), "");
        auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, std::chrono::milliseconds(250));
        EXPECT_FALSE(gdb->isBusy());
        EXPECT_TRUE(gdb->isTargetAlive());
        // While the program runs, the step is not allowed: nothing is sent
        // and nothing is waited for.
        gdb->busyCallback(listOf({1}));
        newRequests();
        processes->public_command_next(listOf({}));
        discharge();
        EXPECT_TRUE(newRequests().empty());
        gdb->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
    }
    {
        SCOPED_TRACE("inside a callback of the debugger: queued");
        newRequests();
        gdb->getConnection()->call_ex(
            listOf({"proc", "::v2::gdb::gui_tcl_call", "expression wait", "return {}"}));
        {
            // Held: the queue's timer would fire while the test still waits
            // for the companion's answer and send the step before the check
            // below. A step sent inside the callback would be a call the
            // companion logs and answers before the callback ends.
            _jyx_telva_document::tcl::DisableFlipFlop hold;
            gdb->getConnection()->call_ex(
                listOf({"companion::callback", "::v2::simulation::public_eval", "next d"}));
            // (the companion logs the test's own requests too)
            const Lines before = newRequests();
            EXPECT_EQ(std::count(before.begin(), before.end(), word("step_to_next_delta_command")),
                      0)
                << "not before the discharge";
        }
        discharge();
        EXPECT_EQ(newRequests(), Lines{word("step_to_next_delta_command")});
    }

    const struct {
        TclObject words;
        const char* error;
    } refusals[] = {
        {listOf({"tim"}), "wrong option: should be \"next ?time | delta | process?\""},
        {listOf({"Delta"}), "wrong option: should be \"next ?time | delta | process?\""},
        {listOf({"d", "t"}), "wrong # args: should be \"next ?time | delta | process?\""},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(testsupport::thrownText([&] { processes->public_command_next(r.words); }),
                  std::string(r.error) + "\n");
        discharge();
        EXPECT_TRUE(newRequests().empty()) << text(r.words);
    }
}

TEST_F(SessionProcessesTest, EventNamesAreKeptByAddress) {
    Document* document = open();
    SessionProcesses* processes = processesOf(document);
    auto at = [](uintptr_t address) { return reinterpret_cast<const void*>(address); };
    // Before the collection nothing is known; asking keeps the empty name.
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0x10000010))), "");
    processes->extractScEvents();
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0x10000010))), "ev");
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0x10004020))), "sig");
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0x10004024))), "sig");
    // The missing negative-edge event is no entry at 0.
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0))), "");
    EXPECT_EQ(text(processes->getScEventNameByActualPointer(at(0x12345678))), "");
}

TEST_F(SessionProcessesTest, RelaysOfTheDebuggerSide) {
    Document* document = open(false);
    SessionProcesses* processes = processesOf(document);
    set(document, SimInterfaces::RefreshStateEvent, "41");
    processes->refreshCurrentFrame(listOf({}));
    EXPECT_EQ(var(document, SimInterfaces::RefreshStateEvent), "42");
    processes->goToCodeResultsReceivedCallback(listOf({"/src/a b.cc", 12}));
    EXPECT_EQ(var(document, SimInterfaces::GoToCodeFileAndLine), "{/src/a b.cc} 12");
}

// Through the main interpreter's callbacks and the public alias, as the
// debugger side and users' scripts call them (a process of its own: the
// callbacks live in the first interpreter of a process).
TEST_F(SessionProcessesTest, ScriptsReachTheCallbacks) {
    Document* document = open();
    SimulationSession* session = sessionOf(document);
    std::string name = session->getTclConnectionName().c_str();
    EXPECT_EQ(callback("::v2::simulation::print_processes", name, ""), "\n\nThreads:\n  top.run\n");
    EXPECT_EQ(callback("::v2::simulation::update_dynamic_processes_callback", name,
                       "{{worker t 268455936 3 0 0 0 0 0 0 0 0 0 top 7 0}}"),
              "");
    EXPECT_NE(process(document, "top.worker"), nullptr);
    EXPECT_EQ(callback("::v2::simulation::set_cmd", name, "enable-tsr off"), "");
    EXPECT_EQ(callback("::v2::simulation::show_cmd", name, "enable-tsr"), "off");
    EXPECT_EQ(callback("::v2::simulation::set_cmd", name, "enable-tsr perhaps"),
              "error: Invalid value for enable-tsr: perhaps\n");
    EXPECT_EQ(callback("::v2::simulation::refresh_current_frame", name, ""), "");

    newRequests();
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(listOf({"next d"}))), "");
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call {eval "
                                       "::v2::gdb::Simulator::do_on_current_simulator "
                                       "step_to_next_delta_command} 0"});
    EXPECT_EQ(testsupport::thrownText(
                  [&] { SessionScripts::of(session)->publicEval(listOf({"next tim"})); }),
              "wrong option: should be \"next ?time | delta | process?\"\n\n");
}

}  // namespace
}  // namespace simulation_test
