// The session's special breakpoints: the debugger's whole breakpoint list
// sorted into the elaboration flags and the kind lists, the differences
// sent to the simulated program, the handles' breakpoint marks and their
// preservation; a resimulate transaction, lists equal to the stored ones,
// processes the program has not made yet, descriptors that no longer
// resolve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SimulationTestSupport.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::systemc::HandleWithBreakpoint;
using _jyx_telva_v2::systemc::Introspection;

// Addresses above 2^31 show the signed (processes, events) and unsigned
// (channels) forms; top.later has no address: the program has not made it.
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
        if (design) {
            std::string file = dir.path("design.dgn");
            ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
                systemc_test::fromDescription(kBreakpointDesign);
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
    // A user-defined record of `kind` with `data`, enabled or not.
    static TclObject special(int id, const char* kind, const std::string& data, bool enabled) {
        std::string specification = "@shown@" + std::string(kind) + "@" + data;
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
                                    listOf({"-1879048176"}), listOf({"-1879048176", "0"})})),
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
                                          listOf({"-1879048176"}), listOf({}), listOf({})}))}));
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

}  // namespace
}  // namespace simulation_test
