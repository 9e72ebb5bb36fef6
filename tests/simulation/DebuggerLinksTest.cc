// The debugger-state links of a simulation document, driven through the
// debugger session's own callbacks: a new document's values, the stack and
// its level, the file and line (deferred, once per pass), the frame asked
// of the debugger, the breakpoint lists, the resimulate trigger; and the
// current-process model's reset and switch request without a design.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tcl/Variables.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/DebuggerLinks.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::simulation::CurrentProcessListener;
using _jyx_telva_v2::simulation::CurrentProcessModel;

class DebuggerLinksTest : public SimulationTest {
  protected:
    // The idle callback of a stop: frames, level, target alive, processes.
    static void stop(GdbSession* gdb, const TclObject& frames, int level, const char* actual = "",
                     const char* logical = "") {
        gdb->idleCallback(listOf({1, frames, 0, level, 1, actual, logical}));
    }
    static TclObject frame(const char* address, const char* function, const char* file,
                           const char* line) {
        return listOf({1, address, function, file, line});
    }
    // What the links show while no debugger is alive.
    void expectDeadDebugger(Document* document) {
        EXPECT_EQ(var(document, SimInterfaces::GdbStatusModel), "0 0 0 0");
        EXPECT_EQ(var(document, SimInterfaces::CurrentStack), "");
        EXPECT_EQ(var(document, SimInterfaces::CurrentStackLevel), "-1");
        EXPECT_EQ(var(document, SimInterfaces::CurrentFileAndLine), "-1");
        EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "quit");
    }
};

TEST_F(DebuggerLinksTest, ANewDocumentShowsADeadDebugger) {
    Document* document = makeSimulation();
    discharge();
    expectDeadDebugger(document);
    EXPECT_EQ(var(document, SimInterfaces::WaveInfoList), "");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "");
}

TEST_F(DebuggerLinksTest, StackLevelAndFileAndLineFollowTheStops) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    EXPECT_EQ(var(document, SimInterfaces::GdbStatusModel), "1 0 0 0");
    TclObject frames = listOf({frame("0x10", "f", "main.cpp", "42"), frame("0x20", "g", "", "7"),
                               frame("0x30", "h", "a.cc", "x")});
    stop(gdb, frames, 0);
    EXPECT_EQ(var(document, SimInterfaces::GdbStatusModel), "1 0 1 0");
    EXPECT_EQ(var(document, SimInterfaces::CurrentStack), text(frames));
    EXPECT_EQ(var(document, SimInterfaces::CurrentStackLevel), "0");
    discharge();
    EXPECT_EQ(var(document, SimInterfaces::CurrentFileAndLine), "main.cpp 42");
    // clang-format off
    const struct { int level; const char* fileAndLine; } cases[] = {
        {1, "7"}, {2, "a.cc 0"}, {5, "0"}, {-1, "-1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        gdb->stackLevelCallback(listOf({c.level}));
        EXPECT_EQ(var(document, SimInterfaces::CurrentStackLevel), std::to_string(c.level));
        discharge();
        EXPECT_EQ(var(document, SimInterfaces::CurrentFileAndLine), c.fileAndLine) << c.level;
    }
    // IPC busy shows in the status.
    gdb->ipcBusyCallback(TclObject());
    EXPECT_EQ(var(document, SimInterfaces::GdbStatusModel), "1 0 1 1");
    gdb->ipcIdleCallback(TclObject());
    // The program runs: the trigger stays; the debugger goes: everything
    // resets, the breakpoint list stays.
    set(document, SimInterfaces::ResimulateTrigger, "ok");
    setDebuggerState(gdb, true, true);
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "ok");
    gdb->updateBreakpointsCallback(listOf({listOf({listOf({3, "a.cc", "", 5})})}));
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "{3 a.cc {} 5}");
    gdb->clearState();
    discharge();
    expectDeadDebugger(document);
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "{3 a.cc {} 5}");
}

TEST_F(DebuggerLinksTest, FileAndLineRunsOncePerPassWithTheFinalValues) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    stop(gdb, listOf({frame("0x10", "f", "a.cc", "1"), frame("0x20", "g", "b.cc", "2")}), 0);
    discharge();
    int writes = 0;
    std::string name = std::string(
        _jyx_telva_document::tcl::Variables::getModelVariableName(document, "CurrentFileAndLine")
            .c_str());
    run(("trace add variable " + name + " write {incr ::fileAndLineWrites ;#}").c_str());
    run("set ::fileAndLineWrites 0");
    // Several changes in one pass: one run, with the last level and stack.
    gdb->stackLevelCallback(listOf({1}));
    gdb->stackLevelCallback(listOf({0}));
    stop(gdb, listOf({frame("0x30", "h", "c.cc", "3"), frame("0x40", "i", "d.cc", "4")}), 1);
    discharge();
    writes = std::stoi(run("set ::fileAndLineWrites"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(var(document, SimInterfaces::CurrentFileAndLine), "d.cc 4");
}

TEST_F(DebuggerLinksTest, ANewLevelFromTheWindowSelectsTheFrame) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    // Not alive target: nothing is asked, the file and line still follow.
    gdb->setStatus(_jyx_telva_gdb::GdbStatus{true, false, false});
    newRequests();
    set(document, SimInterfaces::CurrentStackLevel, "2");
    EXPECT_TRUE(newRequests().empty());
    stop(gdb, listOf({frame("0x10", "f", "a.cc", "1"), frame("0x20", "g", "b.cc", "2")}), 0);
    newRequests();
    // Past the end of the stack: still asked.
    set(document, SimInterfaces::CurrentStackLevel, "5");
    EXPECT_EQ(newRequests(), Lines{"::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy "
                                   "{::v2::gdb::stop_and_eval_and_keep_state "
                                   "{::v2::gdb::v2_entry::select_frame 5}} 1} 0"});
    discharge();
    EXPECT_EQ(var(document, SimInterfaces::CurrentFileAndLine), "0");
    // The same value again starts nothing; the debugger's own level is not
    // asked for again.
    set(document, SimInterfaces::CurrentStackLevel, "5");
    gdb->stackLevelCallback(listOf({1}));
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(DebuggerLinksTest, BreakpointReportsFillTheSpecialListsFirst) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    // Records: a time breakpoint, a process breakpoint, one on a function,
    // one on a line.
    auto record = [](int id, const char* type, const char* spec, const char* second) {
        return listOf({id, "", "", 0, "", type, 1, "", "", "", "", "", "", spec, second, -1});
    };
    TclObject time =
        record(1, "user defined", "@10 ns@::v2::gdb::user_defined::time_breakpoint@10000", "");
    TclObject process = record(2, "user defined", "@top.p@x::process_breakpoint@top.p", "");
    TclObject function = record(3, "breakpoint", "main", "main");
    TclObject line = record(4, "breakpoint", "a.cc:3", "a.cc:3x");
    // When BreakpointList changes, the special lists are already written.
    std::string listName = std::string(
        _jyx_telva_document::tcl::Variables::getModelVariableName(document, "BreakpointList")
            .c_str());
    std::string timeName = std::string(
        _jyx_telva_document::tcl::Variables::getModelVariableName(document, "TimeBreakpointList")
            .c_str());
    run(("trace add variable " + listName + " write {apply {args {set ::seen [llength $" +
         timeName + "]}}}")
            .c_str());
    gdb->updateBreakpointsCallback(listOf({listOf({time, process, function, line})}));
    EXPECT_EQ(run("set ::seen"), "1");
    EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), text(listOf({time})));
    // Without a design the process list is left as it was.
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), "");
    EXPECT_EQ(var(document, SimInterfaces::FunctionBreakpointList), text(listOf({function})));
    EXPECT_EQ(var(document, SimInterfaces::EventBreakpointList), "");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList),
              text(listOf({time, process, function, line})));
}

// The update of the special lists talks to the debugger, so a newer list
// can be reported while it runs (here from inside its first write): the
// newer list is the one left, in BreakpointList and in the special lists.
TEST_F(DebuggerLinksTest, AListReportedDuringAnUpdateIsTheOneLeft) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    auto timeRecord = [](int id, const char* shown, const char* ticks) {
        std::string spec =
            std::string("@") + shown + "@::v2::gdb::user_defined::time_breakpoint@" + ticks;
        return listOf(
            {id, "", "", 0, "", "user defined", 1, "", "", "", "", "", "", spec.c_str(), "", -1});
    };
    TclObject older = listOf({timeRecord(1, "10 ns", "10000")});
    TclObject newer = listOf({timeRecord(1, "10 ns", "10000"), timeRecord(2, "20 ns", "20000")});
    std::string timeName = std::string(
        _jyx_telva_document::tcl::Variables::getModelVariableName(document, "TimeBreakpointList")
            .c_str());
    TclObject::createCommand("test::reportNewer", [&](const TclObject&) {
        gdb->updateBreakpointsCallback(listOf({newer}));
        return TclObject();
    });
    run(("trace add variable " + timeName +
         " write {apply {args {if {![info exists ::reported]} {set ::reported 1; "
         "test::reportNewer}}}}")
            .c_str());
    gdb->updateBreakpointsCallback(listOf({older}));
    EXPECT_EQ(run("set ::reported"), "1");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), text(newer));
    EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), text(newer));
    run("rename test::reportNewer {}");
}

TEST_F(DebuggerLinksTest, CurrentProcessResetAndSwitchWithoutADesign) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    auto* model =
        dynamic_cast<CurrentProcessModel*>(document->getModel(SimInterfaces::CurrentProcess));
    ASSERT_NE(model, nullptr);
    ObjRef<CountingProcessListener> listener(new CountingProcessListener);
    CurrentProcessListener* asListener = listener;
    model->addListener(asListener);
    // Reports without a design resolve nothing and tell nothing.
    stop(gdb, listOf({}), 0, "top.p", "top.p");
    stop(gdb, listOf({}), 0, "top.p", "top.p");
    EXPECT_EQ(listener->count, 0);
    EXPECT_TRUE(model->getActualCurrentProcessHierarchicalPath().isNull());
    // reset tells the listeners even when nothing was set.
    model->reset();
    EXPECT_EQ(listener->count, 1);
    // A path that names no process: two zeros, in unsigned decimal; the next
    // report tells the listeners although nothing changed.
    newRequests();
    model->setLogicalCurrentProcessHierarchicalPath(String("top.m"));
    EXPECT_EQ(newRequests(),
              Lines{"::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy "
                    "{::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::switch_to_process 0 "
                    "0}} 1} 0"});
    stop(gdb, listOf({}), 0);
    EXPECT_EQ(listener->count, 2);
    stop(gdb, listOf({}), 0);
    EXPECT_EQ(listener->count, 2);
}

}  // namespace
}  // namespace simulation_test
