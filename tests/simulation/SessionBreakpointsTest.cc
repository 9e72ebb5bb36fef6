// The breakpoint model (BreakpointModel.h): the debugger's whole breakpoint
// list sorted into the elaboration flags and the kind lists, the differences
// sent to the simulated program, the handles' breakpoint marks and their
// preservation, the tree rows redrawn for changed marks; a resimulate
// transaction, lists equal to the stored ones,
// processes the program has not made yet, descriptors that no longer
// resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dynamic_tree/support/TestTree.h"
#include "simulation/BreakpointModel.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::simulation::BreakpointModel;
using _jyx_telva_v2::systemc::HandleWithBreakpoint;
using _jyx_telva_v2::systemc::Introspection;

// Addresses above 2^31 are sent unsigned for every kind; top.late has no
// address: the program has not made it.
const char kBreakpointDesign[] =
    "design D separator .\n"
    "module top top addr 0x10000000\n"
    "process top.run run parent top ptype 3 addr 0x10001000\n"
    "process top.late late parent top ptype 3\n"
    "event top.ev ev parent top addr 0x90000010\n"
    "prim top.sig sig parent top sub 1 addr 0x10004000 chan 0x90000020 iface 0x10004004\n";

const char kTime[] = "::v2::gdb::user_defined::time_breakpoint";
const char kProcess[] = "::v2::gdb::user_defined::process_breakpoint";
const char kEvent[] = "::v2::gdb::user_defined::event_breakpoint";
const char kChannel[] = "::v2::gdb::user_defined::primitive_channel_breakpoint";
const char kBefore[] = "::v2::gdb::user_defined::before_elaboration_breakpoint";
const char kAfter[] = "::v2::gdb::user_defined::after_elaboration_breakpoint";

class SessionBreakpointsTest : public SimulationTest {
  protected:
    // An open document over the companion, with the design loaded when
    // `design`.
    Document* open(bool design) {
        Document* document = makeOpenSimulation(dir.path("log"));
        if (design) load(document, kBreakpointDesign, "design.dgn");
        newRequests();
        return document;
    }
    // Has the document's introspection read the design `description`
    // (written to `name`).
    void load(Document* document, const char* description, const char* name) {
        std::string file = dir.path(name);
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(description);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        EXPECT_NE(sessionOf(document)->getIntrospection(), nullptr);
    }
    // A user-defined record of `kind` with `data`, enabled or not, shown
    // as `shown`.
    static TclObject special(int id, const char* kind, const std::string& data, bool enabled,
                             const char* shown = "shown") {
        std::string specification = "@" + std::string(shown) + "@" + kind + "@" + data;
        return listOf({id, "", "", 0, "", "user defined", enabled ? 1 : 0, "", "", "", "", "", "",
                       specification.c_str(), "", -1});
    }
    static TclObject ordinary(int id, const char* where, const char* again) {
        return listOf(
            {id, "", "", 0, "", "breakpoint", 1, "", "", "", "", "", "", where, again, -1});
    }
    // The debugger reports `records` as its whole list (the document's
    // breakpoint-list link passes it on and then publishes it).
    static void report(Document* document, const std::vector<TclObject>& records) {
        TclObject list;
        list.makeEmptyList();
        for (const TclObject& record : records) list << record;
        gdbOf(document)->updateBreakpointsCallback(listOf({list}));
        EXPECT_EQ(var(document, SimInterfaces::BreakpointList), text(list));
    }
    // The request that hands `message` to the simulated program.
    static std::string conversation(const TclObject& message) {
        return text(listOf(
            {"::v2::gdb::gui_tcl_call",
             text(listOf({"::v2::Conversation::schedule_debuggee_script", message})).c_str(), 1}));
    }
    static const _jyx_telva_v2::systemc::Handle* handle(Document* document, const char* path) {
        return sessionOf(document)->getIntrospection()->getHandleByVisibleName(String(path));
    }
    static const HandleWithBreakpoint* mark(Document* document, const char* path) {
        return dynamic_cast<const HandleWithBreakpoint*>(handle(document, path));
    }
    static std::string descriptor(Document* document, const char* path) {
        return handle(document, path)->getDescriptorString().c_str();
    }
    // Reports the debugger idle with a live target.
    void stop(Document* document) {
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
        discharge();
        newRequests();
    }
    // Calls the session's callback `command` with `arguments`; its result,
    // or "error: " and the message without its trailing line ends.
    std::string invoke(Document* document, const char* command, const std::string& arguments) {
        std::string answer =
            callback(command, sessionOf(document)->getTclConnectionName().c_str(), arguments);
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    static std::string flags(Document* document) {
        return var(document, SimInterfaces::StopBeforeElaboration) + " " +
               var(document, SimInterfaces::StopAfterElaboration);
    }
};

// In order, each list reported after the one before (the debugger's last
// list tells which records were deleted).
TEST_F(SessionBreakpointsTest, ElaborationFlagsFollowTheirRecords) {
    struct Case {
        const char* name;
        const char* before;  // the flags as the document holds them first
        const char* after;
        std::vector<TclObject> records;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"no record ever: the settings stay", "1", "1", {ordinary(9, "main", "main")}, "1 1"},
        {"enabled records set them",
         "0",
         "0",
         {special(1, kBefore, "", true), special(2, kAfter, "", true)},
         "1 1"},
        {"a disabled record clears",
         "1",
         "1",
         {special(1, kBefore, "", false), special(2, kAfter, "", true)},
         "0 1"},
        {"a deleted record clears", "1", "1", {special(2, kAfter, "", true)}, "0 1"},
        {"only the deleted one", "1", "1", {ordinary(9, "main", "main")}, "1 0"},
    };
    Document* document = open(false);
    for (const Case& c : cases) {
        set(document, SimInterfaces::StopBeforeElaboration, c.before);
        set(document, SimInterfaces::StopAfterElaboration, c.after);
        report(document, c.records);
        EXPECT_EQ(flags(document), c.expected) << c.name;
    }
    EXPECT_TRUE(newRequests().empty()) << "the flags send nothing";
}

TEST_F(SessionBreakpointsTest, TimeBreakpointsSendTheirDifferences) {
    Document* document = open(false);
    TclObject ten = special(1, kTime, "10000", true);
    TclObject function = ordinary(3, "main", "main");
    TclObject line = ordinary(4, "a.cc:3", "a.cc:3x");
    report(document, {ten, function, line});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_time", listOf({}),
                                         listOf({"10000"}), listOf({})}))});
    EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), text(listOf({ten})));
    EXPECT_EQ(var(document, SimInterfaces::FunctionBreakpointList), text(listOf({function})));
    // The same list again: nothing.
    report(document, {ten, function, line});
    EXPECT_TRUE(newRequests().empty());
    // Disabled: a change only.
    TclObject tenOff = special(1, kTime, "10000", false);
    report(document, {tenOff});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_time", listOf({}),
                                         listOf({}), listOf({"10000", "0"})}))});
    // A record changed elsewhere than its flag and key: nothing sent,
    // nothing stored.
    TclObject renumbered = special(7, kTime, "10000", false);
    report(document, {renumbered});
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), text(listOf({tenOff})));
    // A new disabled one is added and changed; a key that is no number is
    // all bits set; the old one removed.
    report(document, {special(2, kTime, "20000", false), special(5, kTime, "soon", true)});
    EXPECT_EQ(newRequests(),
              Lines{conversation(
                  listOf({"::pelmar_sc::update_breakpoints_on_time", listOf({"10000"}),
                          listOf({"20000", "18446744073709551615"}), listOf({"20000", "0"})}))});
}

TEST_F(SessionBreakpointsTest, HandleBreakpointsMarkAndPreserveTheirHandles) {
    Document* document = open(true);
    const Introspection* introspection = sessionOf(document)->getIntrospection();
    const std::string run = descriptor(document, "top.run");
    const std::string late = descriptor(document, "top.late");
    const std::string ev = descriptor(document, "top.ev");
    const std::string sig = descriptor(document, "top.sig");
    TclObject onRun = special(1, kProcess, run, true);
    TclObject onLate = special(2, kProcess, late, true);
    TclObject onEvent = special(3, kEvent, ev, false);
    TclObject onChannel = special(4, kChannel, sig, true);
    TclObject onNothing = special(5, kEvent, "{a nowhere}", true);
    report(document, {onRun, onLate, onEvent, onChannel, onNothing});
    EXPECT_EQ(
        newRequests(),
        (Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                    listOf({"268439552"}), listOf({}), listOf({"top.late"})})),
               conversation(listOf({"::pelmar_sc::update_breakpoints_on_event", listOf({}),
                                    listOf({"2415919120"}), listOf({"2415919120", "0"})})),
               conversation(listOf({"::pelmar_sc::update_breakpoints_on_primitive_channel",
                                    listOf({}), listOf({"2415919136"}), listOf({})}))}));
    // The process the program has not made is not stored; the event that
    // resolves to nothing is dropped.
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), text(listOf({onRun})));
    EXPECT_EQ(var(document, SimInterfaces::EventBreakpointList), text(listOf({onEvent})));
    EXPECT_EQ(var(document, SimInterfaces::PrimitiveChannelBreakpointList),
              text(listOf({onChannel})));
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 2);
    EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.late")->getBreakpointState(), 0);
    EXPECT_EQ(introspection->getPreservedProcesses().contains(handle(document, "top.run")), true);

    // The process breakpoint disabled, the event one removed.
    TclObject onRunOff = special(1, kProcess, run, false);
    report(document, {onRunOff, onChannel});
    EXPECT_EQ(newRequests(),
              (Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                          listOf({}), listOf({"268439552", "0"}), listOf({})})),
                     conversation(listOf({"::pelmar_sc::update_breakpoints_on_event",
                                          listOf({"2415919120"}), listOf({}), listOf({})}))}));
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 2);
    EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 0);
    EXPECT_EQ(var(document, SimInterfaces::EventBreakpointList), "");

    // All gone: the marks cleared, the process no longer preserved.
    report(document, {});
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 0);
    EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 0);
    EXPECT_EQ(introspection->getPreservedProcesses().contains(handle(document, "top.run")), false);
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), "");
}

TEST_F(SessionBreakpointsTest, ChangedMarksRedrawTheirRowsAndChangedFunctionsEveryRow) {
    Document* document = open(true);
    ASSERT_EQ(Blt_Init(interp), TCL_OK);
    run("proc winfo {option path} { return 0 }");
    std::vector<std::pair<std::string, TclObject>> keys;
    for (const char* path : {"top.run", "top.ev", "top.sig", "top"})
        keys.emplace_back(path, TclObject(descriptor(document, path).c_str()));
    keys.emplace_back("free", TclObject());
    tree_test::KeyedRows rows(keys);
    const std::string run = descriptor(document, "top.run");
    const std::string ev = descriptor(document, "top.ev");
    const std::string sig = descriptor(document, "top.sig");
    TclObject onFunction = ordinary(9, "f", "f");
    // clang-format off
    const struct { std::vector<TclObject> records; Lines drawn; } reports[] = {
        {{special(1, kProcess, run, true), special(3, kEvent, ev, false)}, {"top.ev", "top.run"}},
        {{special(1, kProcess, run, true), special(3, kEvent, ev, false)}, {}},  // the same
        {{special(1, kProcess, run, false), special(3, kEvent, ev, false),
          special(4, kChannel, sig, true)},                                 {"top.run", "top.sig"}},
        {{special(3, kEvent, ev, false), special(4, kChannel, sig, true)},  {"top.run"}},
        // A function breakpoint: every registered row.
        {{special(3, kEvent, ev, false), special(4, kChannel, sig, true), onFunction},
                                                     {"top", "top.ev", "top.run", "top.sig"}},
        {{special(3, kEvent, ev, false), special(4, kChannel, sig, true), onFunction}, {}},
        {{},                                         {"top", "top.ev", "top.run", "top.sig"}},
    };
    // clang-format on
    int step = 0;
    for (const auto& reported : reports) {
        report(document, reported.records);
        discharge();
        // Each conversation with the program discharges the deferred
        // queue: a row marked before one and again after it is drawn twice.
        Lines drawn = rows.takeDrawn();
        drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        EXPECT_EQ(drawn, reported.drawn) << "report " << step;
        ++step;
    }
}

// A process the program had not made is named until a design shows it
// with an address; then the same list adds it, by that design's address.
TEST_F(SessionBreakpointsTest, AProcessMadeLaterIsAddedOnceItHasAnAddress) {
    Document* document = open(true);
    TclObject onRun = special(1, kProcess, descriptor(document, "top.run"), true);
    TclObject onLate = special(2, kProcess, descriptor(document, "top.late"), true);
    report(document, {onRun, onLate});
    EXPECT_EQ(
        newRequests(),
        Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                   listOf({"268439552"}), listOf({}), listOf({"top.late"})}))});
    // The same list again names it again (it is not stored).
    report(document, {onRun, onLate});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                         listOf({}), listOf({}), listOf({"top.late"})}))});
    // Deleted while it waits: the list equals the stored one, and the name
    // is taken back all the same, once.
    report(document, {onRun});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                         listOf({}), listOf({}), listOf({})}))});
    report(document, {onRun});
    EXPECT_TRUE(newRequests().empty());
    report(document, {onRun, onLate});
    newRequests();
    std::string made = kBreakpointDesign;
    made.replace(made.find("process top.late late parent top ptype 3"),
                 std::string("process top.late late parent top ptype 3").size(),
                 "process top.late late parent top ptype 3 addr 0xA0002000");
    load(document, made.c_str(), "made.dgn");
    report(document, {onRun, onLate});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                         listOf({"2684362752"}), listOf({}), listOf({})}))});
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), text(listOf({onRun, onLate})));
    EXPECT_EQ(mark(document, "top.late")->getBreakpointState(), 1);
}

// A row's breakpoint goes to the debugger in one request with what the
// program compares; the list the debugger then reports stores it and sends
// nothing more, except the names of processes not made yet, which go again
// with the others. A process record whose descriptor the design does not
// show waits under its shown name.
TEST_F(SessionBreakpointsTest, ARowsBreakpointIsSentWithItsRequestAlone) {
    Document* document = open(true);
    stop(document);
    const std::string run = descriptor(document, "top.run");
    const std::string late = descriptor(document, "top.late");
    const std::string ev = descriptor(document, "top.ev");
    const std::string sig = descriptor(document, "top.sig");
    auto row = [](const std::string& specification, const char* set, const TclObject& addresses,
                  const TclObject& names) {
        TclObject script(text(listOf({"::v2::gdb::user_defined_break", specification.c_str(), set,
                                      addresses, names}))
                             .c_str());
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    listOf({"::v2::gdb::do_when_not_busy",
                            listOf({"::v2::gdb::stop_and_eval_and_keep_state", script}), 1}),
                    0}));
    };
    EXPECT_EQ(runCommand(
                  document, "AddProcessMethodEventBreakpointsCommand",
                  "Descriptors " +
                      text(listOf({listOf({run.c_str(), late.c_str(), ev.c_str(), sig.c_str()})}))),
              "");
    EXPECT_EQ(newRequests(), (Lines{row("@top.run@" + std::string(kProcess) + "@" + run, "process",
                                        listOf({"268439552"}), listOf({})),
                                    row("@top.late@" + std::string(kProcess) + "@" + late,
                                        "process", listOf({}), listOf({"top.late"})),
                                    row("@top.ev@" + std::string(kEvent) + "@" + ev, "event",
                                        listOf({"2415919120"}), listOf({})),
                                    row("@top.sig@" + std::string(kChannel) + "@" + sig, "channel",
                                        listOf({"2415919136"}), listOf({}))}));
    // Marked and kept alive at once; the process not made yet is not.
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.late")->getBreakpointState(), 0);
    const Introspection* introspection = sessionOf(document)->getIntrospection();
    EXPECT_TRUE(introspection->getPreservedProcesses().contains(handle(document, "top.run")));

    // The debugger's list with the four records and one on a process the
    // design does not show: stored, and only the names sent.
    TclObject onRun = special(1, kProcess, run, true);
    TclObject onLate = special(2, kProcess, late, true);
    TclObject onEvent = special(3, kEvent, ev, true);
    TclObject onChannel = special(4, kChannel, sig, true);
    TclObject onHelper = special(5, kProcess, "{a nowhere}", true);
    report(document, {onRun, onLate, onEvent, onChannel, onHelper});
    EXPECT_EQ(newRequests(),
              Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                         listOf({}), listOf({}), listOf({"top.late", "shown"})}))});
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), text(listOf({onRun, onHelper})));
    EXPECT_EQ(var(document, SimInterfaces::EventBreakpointList), text(listOf({onEvent})));
    EXPECT_EQ(var(document, SimInterfaces::PrimitiveChannelBreakpointList),
              text(listOf({onChannel})));

    // From then on as any other record: disabled, deleted.
    TclObject onRunOff = special(1, kProcess, run, false);
    report(document, {onRunOff, onLate, onChannel, onHelper});
    EXPECT_EQ(newRequests(),
              (Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                          listOf({}), listOf({"268439552", "0"}),
                                          listOf({"top.late", "shown"})})),
                     conversation(listOf({"::pelmar_sc::update_breakpoints_on_event",
                                          listOf({"2415919120"}), listOf({}), listOf({})}))}));
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 2);
    EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 0);
}

// A record typed at the debugger's console with its SystemC path and no
// data names its object by that path, of every kind, as a row's record
// names it by its descriptor; records without data on different objects
// are different breakpoints.
TEST_F(SessionBreakpointsTest, ARecordWithoutDataNamesItsObjectByItsPath) {
    Document* document = open(true);
    TclObject onRun = special(1, kProcess, "", true, "top.run");
    TclObject onLate = special(2, kProcess, "", true, "top.late");
    TclObject onEvent = special(3, kEvent, "", true, "top.ev");
    TclObject onChannel = special(4, kChannel, "", false, "top.sig");
    TclObject onNothing = special(5, kChannel, "", true, "top.nowhere");
    TclObject onTheProcess = special(6, kChannel, "", true, "top.run");
    report(document, {onRun, onLate, onEvent, onChannel, onNothing, onTheProcess});
    EXPECT_EQ(
        newRequests(),
        (Lines{
            conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                                 listOf({"268439552"}), listOf({}), listOf({"top.late"})})),
            conversation(listOf({"::pelmar_sc::update_breakpoints_on_event", listOf({}),
                                 listOf({"2415919120"}), listOf({})})),
            conversation(listOf({"::pelmar_sc::update_breakpoints_on_primitive_channel", listOf({}),
                                 listOf({"2415919136"}), listOf({"2415919136", "0"})}))}));
    // A path that names nothing, or an object of another kind, is dropped.
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), text(listOf({onRun})));
    EXPECT_EQ(var(document, SimInterfaces::EventBreakpointList), text(listOf({onEvent})));
    EXPECT_EQ(var(document, SimInterfaces::PrimitiveChannelBreakpointList),
              text(listOf({onChannel})));
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 1);
    EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 2);

    // Enabled again, and the process's record deleted: each record is its
    // own breakpoint.
    TclObject onChannelOn = special(4, kChannel, "", true, "top.sig");
    report(document, {onLate, onEvent, onChannelOn});
    EXPECT_EQ(newRequests(),
              (Lines{conversation(listOf({"::pelmar_sc::update_breakpoints_on_process",
                                          listOf({"268439552"}), listOf({}), listOf({}),
                                          listOf({"top.late"})})),
                     conversation(listOf({"::pelmar_sc::update_breakpoints_on_primitive_channel",
                                          listOf({}), listOf({}), listOf({"2415919136", "1"})}))}));
    EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 0);
    EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 1);
}

// Each program made (a reset, a restart, gdb's run) starts with none of
// the session's breakpoints: once the session forgets what it told the
// one before, the same list tells the new program every enabled record,
// those a row's request sent and marked included, and a disabled one as
// disabled.
TEST_F(SessionBreakpointsTest, ANewProgramIsToldEveryBreakpoint) {
    Document* document = open(true);
    stop(document);
    const std::string sig = descriptor(document, "top.sig");
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                         "Descriptors " + text(listOf({listOf({sig.c_str()})}))),
              "");
    newRequests();
    TclObject onRun = special(1, kProcess, descriptor(document, "top.run"), true);
    TclObject onLate = special(2, kProcess, "", true, "top.late");
    TclObject onEvent = special(3, kEvent, "", false, "top.ev");
    TclObject onChannel = special(4, kChannel, sig, true);
    TclObject ten = special(5, kTime, "10000", true);
    const std::vector<TclObject> records = {onRun, onLate, onEvent, onChannel, ten};
    const Lines everything = {
        conversation(listOf({"::pelmar_sc::update_breakpoints_on_time", listOf({}),
                             listOf({"10000"}), listOf({})})),
        conversation(listOf({"::pelmar_sc::update_breakpoints_on_process", listOf({}),
                             listOf({"268439552"}), listOf({}), listOf({"top.late"})})),
        conversation(listOf({"::pelmar_sc::update_breakpoints_on_event", listOf({}),
                             listOf({"2415919120"}), listOf({"2415919120", "0"})}))};
    report(document, records);
    // The channel went with the row's request.
    EXPECT_EQ(newRequests(), everything);
    BreakpointModel* model = BreakpointModel::of(sessionOf(document));
    ASSERT_NE(model, nullptr);
    for (int program = 0; program < 2; ++program) {
        model->forgetProgram();
        for (const char* path : {"top.run", "top.ev", "top.sig"})
            EXPECT_EQ(mark(document, path)->getBreakpointState(), 0) << path;
        EXPECT_FALSE(sessionOf(document)->getIntrospection()->getPreservedProcesses().contains(
            handle(document, "top.run")));
        EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), "");
        report(document, records);
        Lines told = everything;
        told.push_back(conversation(listOf({"::pelmar_sc::update_breakpoints_on_primitive_channel",
                                            listOf({}), listOf({"2415919136"}), listOf({})})));
        EXPECT_EQ(newRequests(), told) << "program " << program;
        EXPECT_EQ(mark(document, "top.run")->getBreakpointState(), 1);
        EXPECT_EQ(mark(document, "top.ev")->getBreakpointState(), 2);
        EXPECT_EQ(mark(document, "top.sig")->getBreakpointState(), 1);
    }
}

TEST_F(SessionBreakpointsTest, ATransactionOrNoDesignLeavesTheKindListsAlone) {
    Document* document = open(false);
    TclObject onProcess = special(1, kProcess, "{a top} {a run}", true);
    TclObject ten = special(2, kTime, "10000", true);
    TclObject function = ordinary(3, "main", "main");
    // Without a design: the time list is refreshed, the process list not.
    report(document, {onProcess, ten, special(6, kAfter, "", true)});
    EXPECT_EQ(newRequests().size(), 1u) << "the time breakpoint only";
    EXPECT_EQ(var(document, SimInterfaces::ProcessBreakpointList), "");
    // In a resimulate transaction only the flags (the after-elaboration
    // record deleted) and the function list.
    set(document, SimInterfaces::InResimulateTransaction, "1");
    report(document, {special(4, kBefore, "", true), function});
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(flags(document), "1 0");
    EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), text(listOf({ten})));
    EXPECT_EQ(var(document, SimInterfaces::FunctionBreakpointList), text(listOf({function})));
}

// The callbacks run the document commands with their words bound, as the
// window's commands would with the same arguments; failures carry the
// callback's prefix.
TEST_F(SessionBreakpointsTest, CallbacksRunTheCommandsWithTheirWords) {
    Document* document = open(true);
    stop(document);
    set(document, SimInterfaces::CurrentTime, "5000 0");
    // clang-format off
    const struct {
        const char* words;
        const char* arguments;  // of AddBreakOnTimeCommand, run directly
    } times[] = {
        {"10 ns 0",    "Magnitude 10 TimeUnit ns IsRelative 0"},
        {"2.5 us 1",   "Magnitude 2.5 TimeUnit us IsRelative 1"},
        // Words that are no numbers count 0.
        {"soon ns 0",  "Magnitude 0 TimeUnit ns IsRelative 0"},
        {"3 ns maybe", "Magnitude 3 TimeUnit ns IsRelative 0"},
        {"4 {} 0",     "Magnitude 4 IsRelative 0"},
    };
    // clang-format on
    for (const auto& c : times) {
        EXPECT_EQ(invoke(document, "::v2::simulation::break_on_time", c.words), "") << c.words;
        Lines requests = newRequests();
        EXPECT_EQ(requests.size(), 1u) << c.words;
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", c.arguments), "") << c.words;
        EXPECT_EQ(newRequests(), requests) << c.words;
    }
    EXPECT_EQ(invoke(document, "::v2::simulation::break_on_time", "1 parsec 0"),
              "error: Set breakpoint on time failed: Invalid time unit");
    EXPECT_TRUE(newRequests().empty());

    // Paths become descriptors of the design.
    EXPECT_EQ(invoke(document, "::v2::simulation::break_on_process", "top.run top.late"), "");
    Lines requests = newRequests();
    EXPECT_EQ(requests.size(), 2u);
    // The process the request marked, as if its record were deleted again.
    mark(document, "top.run")->setBreakpointState(0);
    TclObject descriptors =
        listOf({descriptor(document, "top.run").c_str(), descriptor(document, "top.late").c_str()});
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                         "Descriptors " + text(listOf({descriptors}))),
              "");
    EXPECT_EQ(newRequests(), requests);

    // Unknown paths: nothing is asked for, each path on a line of its own
    // (a path under a known module may name a process made later).
    EXPECT_EQ(invoke(document, "::v2::simulation::break_on_process", "nowhere.p top.run ghost"),
              "error: Set breakpoint failed: Cannot find hierarchical path:\nnowhere.p\nghost");
    EXPECT_TRUE(newRequests().empty());

    // Files: saved and loaded through the commands; a failure prefixed.
    const std::string file = dir.path("saved.bp");
    TclObject time = special(1, kTime, "10000", true);
    report(document, {time});
    newRequests();
    EXPECT_EQ(invoke(document, "::v2::simulation::save_breakpoints", text(listOf({file.c_str()}))),
              "");
    EXPECT_EQ(gdb_test::readFile(file), text(listOf({listOf({"gdb", listOf({time})})})));
    EXPECT_EQ(invoke(document, "::v2::simulation::load_breakpoints", text(listOf({file.c_str()}))),
              "");
    EXPECT_EQ(newRequests().size(), 1u) << "the records handed to the debugger";
    // A file where a folder is expected: no machine can have that folder.
    const std::string underFile = file + "/saved.bp";
    EXPECT_EQ(
        invoke(document, "::v2::simulation::save_breakpoints", text(listOf({underFile.c_str()})))
            .rfind("error: Save breakpoints failed: fopen\nCould not open file", 0),
        0u);

    // The pending list is stored as it comes.
    EXPECT_EQ(invoke(document, "::v2::simulation::update_pending_breakpoints",
                     text(listOf({listOf({time})}))),
              "");
    EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), text(listOf({time})));
}

TEST_F(SessionBreakpointsTest, CallbacksThatCannotRun) {
    // Without a design no path is known, and none is asked for.
    Document* document = open(false);
    stop(document);
    EXPECT_EQ(BreakpointModel::of(sessionOf(document))
                  ->defineProcessesHierachicalPathsDescriptors(listOf({"top.run"}))
                  .getElementCount(),
              0);
    EXPECT_EQ(invoke(document, "::v2::simulation::break_on_process", "top.run"), "");
    EXPECT_TRUE(newRequests().empty());
    // A command that is not enabled (the target gone) is skipped quietly;
    // one that runs and fails carries the prefix.
    gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 0}));
    discharge();
    newRequests();
    EXPECT_EQ(invoke(document, "::v2::simulation::break_on_time", "10 ns 0"), "");
    EXPECT_EQ(invoke(document, "::v2::simulation::load_breakpoints", dir.path("none.bp")),
              "error: Load breakpoints failed: Cannot read file " + dir.path("none.bp"));
    EXPECT_TRUE(newRequests().empty());
}

// The run-for time break restored after elaboration (resolution 1 ps,
// default unit 1 ns).
TEST_F(SessionBreakpointsTest, TheRunForTimeIsRestoredAsTicks) {
    Document* document = open(false);
    // clang-format off
    const struct {
        const char* time;
        const char* unit;
        const char* ticks;  // "" when nothing is sent
    } cases[] = {
        {"10",    "ns",    "10000"},
        {"2.5",   "us",    "2500000"},
        {" 7 ",   "ps",    "7"},
        {"10",    "",      "10000"},
        {"3",     "parsec", "3000"},
        {"0",     "ns",    "0"},
        {"",      "ns",    ""},
        {"-1",    "ns",    ""},
        {"-0.5",  "ns",    ""},
        {"soon",  "ns",    ""},
        {"10 ns", "ns",    ""},
        {"nan",   "ns",    ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        set(document, SimInterfaces::BreakTime, c.time);
        set(document, SimInterfaces::BreakTimeUnit, c.unit);
        BreakpointModel::of(sessionOf(document))->restoreTimeBreakpoints();
        Lines expected;
        if (*c.ticks != '\0')
            expected.push_back(
                conversation(listOf({"::pelmar_sc::add_breakpoint_on_time", c.ticks})));
        EXPECT_EQ(newRequests(), expected) << "'" << c.time << "' " << c.unit;
    }
}

}  // namespace
}  // namespace simulation_test
