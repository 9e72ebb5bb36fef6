// The callbacks of a run of the sample virtual prototype (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build), each sent
// by the real debugger side where its event happens, through the
// installation's gdb shell, gdb and qemu-i386 as a user's run makes them:
// the start, the console of the simulated program ("telva REQUEST ...",
// typed into the simulation's console: jyx_telva_eval_on_simulation, whose
// public interpreter hands the line to gdb), a timed action, a traced run,
// the program's exit, a restart, a reset and the quit. Each step is a row
// of a table: the callback, what triggers it, and what the session shows
// once it arrived. One run for the steps up to the program's exit, then the
// restarted run.
//
// Not here: the three callbacks of an HDL simulator's front end attaching
// to the debugger (no front end attaches to this debugger side) and the
// model-builder processes' names (no program here has a model-builder
// process).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "document/tcl/StorableModels.h"
#include "gdb/VarObj.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/PostElaborationModel.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/ThrownText.h"
#include "systemc/ProcessHandle.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::ElaborationTimeBase;
using _jyx_telva_v2::simulation::TimeParamsHolder;

// What the session's listeners hear of the elaborations (post-elaboration
// and a reset's end).
class Elaborations : public _jyx_telva_v2::simulation::SimulationSessionListener {
  public:
    // The rows compare this count exactly: 1 after the first elaboration, one more after the
    // reset. An elaboration announced twice would therefore fail them.
    void fire(const ElaborationDone&) override { ++count; }
    int count = 0;
};

// One row: the callback, what triggers it, and the wait for what the
// session shows once it arrived (false when that never comes), bounded by
// `wait` ms (LiveControlTest::kWait when 0).
struct Row {
    // Serves the trace and the printed timing only. A name may stand in several rows, as "trace"
    // and "quit" do, because nothing looks a row up by it.
    const char* callback;
    const char* trigger;
    // Called once, before the first look at `shows`. A fatal assertion in it leaves only this
    // function, so the row's wait and the rows after it still run.
    std::function<void()> act;
    // Polled until it holds or the time is up, so it must bear being called many times and should
    // only look, leaving every change to `act`.
    std::function<bool()> shows;
    int wait = 0;
};

// Ties a row's two halves together: `act` leaves what the console said in `answer`, and `shows`
// judges it or the document's variables. `sessionNumber` has to be filled in before the first
// console() call, since the session is addressed by it.
class LiveCallbacksTest : public LiveWatchTest {
  protected:
    // The line typed into the simulation's console (Tcl words): its result,
    // or "error: " and the message without its line ends.
    std::string console(const std::string& line) {
        // The line is appended without quoting, so Tcl splits it into words itself: "telva set
        // enable-tsr 0" arrives as four words, "{telva eval expr {6 * 7}}" as one. A caller who
        // needs a blank kept inside a word has to brace it.
        std::string script =
            "jyx_telva_eval_on_simulation " + std::to_string(sessionNumber) + " " + line;
        // The length -1 makes Tcl read up to the terminating NUL, and the global flag evaluates
        // the line outside any procedure's local variables.
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            // Copied into a string at once, because the interpreter's result is replaced by its
            // next evaluation.
            std::string message = Tcl_GetStringResult(interp);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            // The prefix keeps a refusal apart from a command that succeeds with an empty answer;
            // the rows that expect "" rely on this.
            return "error: " + message;
        }
        // Line ends are cut here too, so that rows can compare whole answers such as "42" or
        // "off".
        std::string result = Tcl_GetStringResult(interp);
        while (!result.empty() && result.back() == '\n') result.pop_back();
        return result;
    }
    // Runs the rows in order, each until its session shows it, and prints
    // how long each took (its trigger and the wait), the figure to hold
    // against the wait's bound on a busy machine.
    void runRows(const std::vector<Row>& rows, const std::function<std::string()>& log) {
        // The rows are not independent: each starts from the state the one before left, so moving
        // or removing one can change what a later one proves.
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.callback) + " <- " + row.trigger);
            // Without this, a row could be satisfied by the answer of the row before it.
            answer.clear();
            const auto begin = std::chrono::steady_clock::now();
            row.act();
            // A non-fatal check, so a row that never shows its result is reported and the next
            // ones still run. The log is read only when the check fails, and thus holds what was
            // written up to then.
            EXPECT_TRUE(gdb_test::waitUntil(
                [&] {
                    // Comes before each look, inside the poll, so that what is queued for the
                    // session is handled before its variables are judged.
                    discharge();
                    return row.shows();
                },
                row.wait != 0 ? row.wait : kWait))
                << "the console answered: " << answer << "\n"
                << log();
            // Covers `act` as well as the polling, so a row whose `act` waits by itself, as
            // load_breakpoints does, shows a larger figure than its wait alone.
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - begin);
            // The count's integer type is left to the library, hence the cast to match the format.
            std::printf("row %s: %lld ms\n", row.callback, static_cast<long long>(took.count()));
        }
    }
    // Whether the list variable `id` holds `element`.
    static bool holds(Document* document, const _jyx_telva_object::InterfaceID& id,
                      const std::string& element) {
        // The variable's text is parsed as a Tcl list and compared element by element, so a
        // descriptor that is merely part of a longer one does not count.
        TclObject list(var(document, id).c_str());
        for (int i = 0; i < list.getElementCount(); ++i)
            if (text(list.getElement(i)) == element) return true;
        return false;
    }
    // Whether the trace set `id` (TraceList, TraceBindingsList) holds
    // `descriptor`; how many it holds (-1 without the set).
    static bool traced(
        Document* document,
        const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id,
        const std::string& descriptor) {
        auto* set = document->getModel(id);
        // A missing set gives false, the same as a set without the descriptor. A row that checks
        // `!traced` therefore cannot tell the two apart; tracedCount can.
        return set != nullptr && set->contains(TclObject(descriptor.c_str()));
    }
    static int tracedCount(
        Document* document,
        const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
        auto* set = document->getModel(id);
        // With -1 for a missing set, the rows that ask for a count of 0 pass only when the set
        // exists and is empty.
        return set != nullptr ? set->getSize() : -1;
    }
    // How many breakpoint records of the list variable `id` have a
    // specification (position 13) ending in `data`.
    static int recordsWithData(Document* document, const _jyx_telva_object::InterfaceID& id,
                               const std::string& data) {
        TclObject list(var(document, id).c_str());
        int count = 0;
        for (int i = 0; i < list.getElementCount(); ++i) {
            const std::string spec = text(list.getElement(i).getElement(13));
            // The size is compared first because the subtraction is unsigned: for a specification
            // shorter than `data` it would wrap to a huge position, and compare() would throw.
            // Matching the end with its "@" keeps times apart: "@2000000" is not the end of a text
            // that closes with "@12000000".
            if (spec.size() >= data.size() &&
                spec.compare(spec.size() - data.size(), data.size(), data) == 0)
                ++count;
        }
        return count;
    }
    // The document's variable `id` as an integer.
    static int number(Document* document, const _jyx_telva_object::InterfaceID& id) {
        // Empty or non-numeric text reads as 0, so a counter that was never set starts at 0.
        return std::atoi(var(document, id).c_str());
    }

    int sessionNumber = 0;
    // The last answer of the simulation's console (or of a row's request).
    std::string answer;
};

// Goes through four tables on one document: the start up to the elaboration stop, console commands
// while the program stands there, timed runs up to the exit, then restart, reset and quit. Locals
// such as `gdbPid`, `qemu`, `refreshes` and `marks` carry a value from one row or table to a later
// one, so they are declared outside the tables and captured by reference.
TEST_F(LiveCallbacksTest, EachCallbackArrivesWhereItsEventHappens) {
    const std::string executable = V2_SAMPLE_BUILD "/build/one_initiator";
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    gdb_test::Watchdog watchdog(gdbLog, gdb_test::kLiveWatchdogSeconds);
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    _jyx_telva_v2::simulation::initTclAPI();
    // The empty namespace body creates ::v2 if it is missing and changes nothing if it exists.
    run("namespace eval ::v2 {}; set ::v2_batch_simulation_running 1");
    GdbSession* gdb = gdbOf(document);
    SimulationSession* session = sessionOf(document);
    sessionNumber = session->getSessionNumber();
    // Reads the file anew at each call, so every failure message shows the log as it stands at
    // that moment.
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    // The tools of the elaboration stop, the program's recorder, the
    // installation and its converter (gdb's environment, as the runner
    // starts it).
    RecordingTools tools(V2_DESIGN_TOOL, V2_TYPES_DB_TOOL, V2_RECORDER, V2_CONVERTER);
    // Held by the test for its whole length, since the rows read `count` from it long after it was
    // handed to the session.
    ObjRef<Elaborations> elaborations(new Elaborations);
    {
        _jyx_telva_v2::simulation::SimulationSessionListener* listener = elaborations;
        session->addListener(listener);
    }
    set(document, SimInterfaces::Executable, executable.c_str());
    set(document, SimInterfaces::StopBeforeElaboration, "1");
    set(document, SimInterfaces::StopAfterElaboration, "1");
    // A breakpoint in SystemC's library, restored at the start: gdb cannot
    // set it before the program's libraries are loaded.
    const char* const kLibraryBreakpoint = "*'sc_core::sc_stop()'";
    // Sixteen elements, with the specification at position 13, the place where recordsWithData
    // looks. The variable then gets a list holding this one record, which is why the first row
    // expects a count of exactly 1.
    const TclObject libraryRecord = listOf({"0", "", "", "0", "", "breakpoint", "1", "0", "", "0",
                                            "0", "-1", "0", kLibraryBreakpoint, "", "-1"});
    set(document, SimInterfaces::RestBreakpointList, text(listOf({libraryRecord})).c_str());
    // The process numbers of the current run. The last table needs the old ones to see that the
    // restart brought a new gdb and that the first run's processes ended.
    long gdbPid = 0, qemu = 0;
    // Noted inside the row's `act`, directly after the start command returns. By the time `shows`
    // holds, the pending list is empty, and that the record was ever pending could no longer be
    // seen.
    bool pendingAtStart = false;
    runRows(
        {
            {"update_pending_breakpoints",
             "the start leaves the library's breakpoint pending; the stop in sc_main sets it",
             [&] {
                 ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
                 gdbPid = gdb->getGdbPid();
                 qemu = gdb->getTargetId();
                 pendingAtStart = recordsWithData(document, SimInterfaces::RestBreakpointList,
                                                  kLibraryBreakpoint) == 1;
             },
             [&] {
                 // The record has to have moved, not just vanished: the pending list is empty and
                 // the ordinary list holds it exactly once. That the design is not yet elaborated
                 // places this at the earlier of the two stops.
                 return var(document, SimInterfaces::RestBreakpointList).empty() &&
                        !session->getIsElaborated() &&
                        recordsWithData(document, SimInterfaces::BreakpointList,
                                        kLibraryBreakpoint) == 1;
             }},
            {"post_elaboration_callback", "continued to the run-time's elaboration stop",
             [&] {
                 // The program must stand still before it is continued. The breakpoint's move,
                 // which the row before waited for, does not by itself tell that.
                 ASSERT_TRUE(waitStopped(gdb)) << log();
                 ASSERT_EQ(runCommand(document, "ContinueCommand"), "") << log();
             },
             [&] { return session->getIsElaborated() && elaborations->count == 1; },
             kElaborationWait},
        },
        log);
    EXPECT_TRUE(pendingAtStart) << "the start's reply kept the record";
    // Fatal, unlike the check above it, because the tables below look up objects of the design by
    // name.
    ASSERT_TRUE(sessionLoadedDesign(document)) << log();
    ASSERT_TRUE(waitStopped(gdb)) << log();
    {
        SCOPED_TRACE(
            "the time base post_elaboration_callback carried, as the debugger side "
            "writes it (::gdb::intro::TimeBase) and the session reads it");
        // Asks the debugger side afresh at each call, so the same lambda reads the block before,
        // during and after the change below.
        auto timeBase = [&] { return gdb->call_ex(listOf({"::gdb::intro::TimeBase"}), true); };
        auto gdbCommand = [&](const std::string& line) {
            gdb->call_ex(listOf({"gdb_execute", line.c_str()}), true);
        };
        const TclObject atStop = timeBase();
        // Fatal because the elements are decoded and later picked by index to restore the block.
        ASSERT_EQ(atStop.getElementCount(), 3) << text(atStop);
        const ElaborationTimeBase read = ElaborationTimeBase::decode(atStop);
        const TimeParamsHolder* holder = TimeParamsHolder::of(session);
        // `holder` has what the callback delivered to the session, `read` what the debugger side
        // says now; their agreement shows that the values survived the way through the callback.
        EXPECT_EQ(holder->getResolution(), read.resolution);
        EXPECT_EQ(holder->getTicksPerUnit(), read.ticksPerUnit);
        EXPECT_EQ(holder->isCycles(), read.cycles);
        // Other values of the run-time's state block come through each in
        // its place (the sample's are the defaults).
        gdbCommand("set var telva_v2_control_state.time_resolution = 1000000");
        // The two written values differ from each other, so a reader that swapped the fields would
        // fail below on both.
        gdbCommand("set var telva_v2_control_state.default_time_unit = 7");
        const ElaborationTimeBase other = ElaborationTimeBase::decode(timeBase());
        // The original values must return before the tables run, since their times count in this
        // resolution: 50 ns is expected as 50000 and 2 us as 2000000, one tick being a picosecond.
        gdbCommand("set var telva_v2_control_state.time_resolution = " +
                   text(atStop.getElement(0)));
        gdbCommand("set var telva_v2_control_state.default_time_unit = " +
                   text(atStop.getElement(1)));
        EXPECT_EQ(other.resolution, 1e6);
        EXPECT_EQ(other.ticksPerUnit, 7u);
        EXPECT_FALSE(other.cycles);
        EXPECT_EQ(text(timeBase()), text(atStop)) << "the state block put back";
    }
    // Trace sets and watch lists are searched by descriptor, not by path. An empty descriptor
    // means the path was not found, and the rows using it would then prove nothing, hence the
    // fatal checks.
    const std::string socket = descriptorOf(document, "cpu.socket");
    const std::string progress = descriptorOf(document, "cpu.progress");
    ASSERT_NE(socket, "");
    ASSERT_NE(progress, "");
    const std::string breakpoints = dir.path("saved.bp");
    int refreshes = 0;
    auto logicalProcess = [&] {
        // The cast gives null both for a missing model and for one of another type. Either case
        // yields the empty string, which equals no process name, so the row simply goes on
        // waiting.
        auto* model = dynamic_cast<_jyx_telva_v2::simulation::CurrentProcessModelInterface*>(
            document->getModel(SimInterfaces::CurrentProcess));
        if (model == nullptr) return std::string();
        const String path = model->getLogicalCurrentProcessHierarchicalPath();
        // The null test comes first because a std::string must not be built from a null pointer.
        return path.isNull() ? std::string() : std::string(path.c_str());
    };
    // Renders each root object gdb knows as "expression/format " in one string, so a row can
    // search for an expression together with its format, as in "1+2/natural".
    auto rootExpressions = [&] {
        struct Roots : _jyx_telva_utl::OutIterator<_jyx_telva_gdb::RootVarObj*> {
            void push(_jyx_telva_gdb::RootVarObj* root) override {
                found += text(TclObject(root->getExpression())) + "/" +
                         text(TclObject(root->getFormat())) + " ";
            }
            std::string found;
        } roots;
        gdb->getRootVarObjs(roots);
        return roots.found;
    };
    // `line` is captured by copy because the parameter is gone once typed() returns, while the row
    // calls the lambda later. The rest is captured by reference and outlives the tables.
    auto typed = [&](const std::string& line) { return [&, line] { answer = console(line); }; };
    // All these commands run while the program stands at the elaboration stop. Several leave state
    // on purpose: the last trace of cpu.socket gives the timed runs something to record.
    runRows(
        {
            {"set_cmd", "telva set enable-tsr 0", typed("telva set enable-tsr 0"),
             [&] {
                 return answer == "" && var(document, SimInterfaces::SaveEventsCounter) == "0";
             }},
            {"show_cmd", "telva show enable-tsr", typed("telva show enable-tsr"),
             [&] { return answer == "off"; }},
            {"set_cmd", "telva set zqresults (a path with a blank: the line one word, kept whole)",
             typed("{telva set zqresults {/tmp/zq results.txt}}"),
             [&] {
                 // Of the two pairs of braces, the outer one makes the line a single word for
                 // console() and the inner one keeps the blank within the path. Neither may end up
                 // in the variable.
                 return var(document, SimInterfaces::ZQResultsFilePath) == "/tmp/zq results.txt";
             }},
            {"add_to_watch", "telva watch cpu.progress 1+2", typed("telva watch cpu.progress 1+2"),
             [&] {
                 // The two arguments take different ways: cpu.progress, an object of the design,
                 // is handed over as a descriptor, whereas 1+2 becomes a root expression in gdb.
                 // Both are checked.
                 return var(document, SimInterfaces::BatchCommandCalled) == "2" &&
                        holds(document, SimInterfaces::BatchDescriptorsList, progress) &&
                        rootExpressions().find("1+2/natural") != std::string::npos;
             }},
            {"add_to_inspect", "telva inspect ram0.count + 1",
             typed("telva inspect ram0.count + 1"),
             [&] {
                 // The expression was typed as three words and has to come back as one text with
                 // its blanks.
                 return var(document, SimInterfaces::BatchCommandCalled) == "4" &&
                        var(document, SimInterfaces::BatchInspectExpression) == "ram0.count + 1";
             }},
            {"delete_watch", "telva delete_watch all",
             [&] {
                 set(document, SimInterfaces::WatchRoots, text(listOf({progress.c_str()})).c_str());
                 // WatchRoots is filled just before, as an empty list would otherwise satisfy the
                 // row even if the command did nothing.
                 answer = console("telva delete_watch all");
             },
             [&] { return var(document, SimInterfaces::WatchRoots).empty(); }},
            {"trace_bindings_methods", "telva trace_bindings_methods cpu.socket",
             typed("telva trace_bindings_methods cpu.socket"),
             [&] { return traced(document, SimInterfaces::TraceBindingsList, socket); }},
            {"untrace_bindings_methods", "telva untrace_bindings_methods cpu.socket",
             typed("telva untrace_bindings_methods cpu.socket"),
             [&] { return !traced(document, SimInterfaces::TraceBindingsList, socket); }},
            {"trace_transactions", "telva trace_transactions cpu.socket",
             typed("telva trace_transactions cpu.socket"),
             [&] { return traced(document, SimInterfaces::TraceBindingsList, socket); }},
            {"untrace_transactions", "telva untrace_transactions cpu.socket",
             typed("telva untrace_transactions cpu.socket"),
             [&] {
                 // The answer is checked as well, so that an untraced socket together with an
                 // error message does not pass.
                 return answer.rfind("error: ", 0) != 0 &&
                        !traced(document, SimInterfaces::TraceBindingsList, socket);
             }},
            {"untrace_all_bindings_methods",
             "telva untrace_all_bindings_methods (cpu.socket's traced again first)",
             [&] {
                 // The row before left the socket untraced, so without this trace the expected
                 // count of 0 would already hold before the command.
                 console("telva trace_bindings_methods cpu.socket");
                 answer = console("telva untrace_all_bindings_methods");
             },
             [&] { return tracedCount(document, SimInterfaces::TraceBindingsList) == 0; }},
            {"trace", "telva trace cpu.progress", typed("telva trace cpu.progress"),
             [&] { return traced(document, SimInterfaces::TraceList, progress); }},
            {"untrace_all_handles", "telva untrace_all_handles", typed("telva untrace_all_handles"),
             [&] { return tracedCount(document, SimInterfaces::TraceList) == 0; }},
            {"untrace", "telva untrace cpu.progress (traced again first)",
             [&] {
                 // Needed again because untrace_all_handles has just emptied the set.
                 console("telva trace cpu.progress");
                 answer = console("telva untrace cpu.progress");
             },
             [&] { return answer == "" && !traced(document, SimInterfaces::TraceList, progress); }},
            {"trace", "telva trace cpu.socket (recorded in the run below)",
             typed("telva trace cpu.socket"),
             [&] { return traced(document, SimInterfaces::TraceList, socket); }},
            {"log_data", "telva log_data", typed("telva log_data"),
             [&] { return answer.find("cpu") != std::string::npos; }},
            {"break_on_time", "telva break_on_time 2 us", typed("telva break_on_time 2 us"),
             [&] {
                 // 2 us in picosecond ticks is 2000000. Exactly one record is asked for, so a
                 // breakpoint set twice fails.
                 return recordsWithData(document, SimInterfaces::TimeBreakpointList, "@2000000") ==
                        1;
             }},
            {"break_on_process", "telva break_on_process cpu.run",
             typed("telva break_on_process cpu.run"),
             [&] { return var(document, SimInterfaces::ProcessBreakpointList) != ""; }},
            {"break_on_process", "telva break_on_process nowhere: the session's refusal comes back",
             typed("telva break_on_process nowhere"),
             [&] {
                 // Both the reason and the offending name are looked for, which shows that the
                 // message comes from the session and belongs to this request.
                 return answer.find("Set breakpoint failed: ") != std::string::npos &&
                        answer.find("nowhere") != std::string::npos;
             }},
            {"save_breakpoints", "telva save_breakpoints FILE",
             typed("telva save_breakpoints {" + breakpoints + "}"),
             [&] { return gdb_test::readFile(breakpoints).find("@2000000") != std::string::npos; }},
            {"load_breakpoints", "telva load_breakpoints FILE, after every breakpoint was deleted",
             [&] {
                 ASSERT_EQ(runCommand(document, "DeleteAllGdbBreakpointsCommand"), "") << log();
                 // The deletion has to be visible before the file is loaded; otherwise the record
                 // found afterwards could still be the old one.
                 ASSERT_TRUE(gdb_test::waitUntil(
                     [&] {
                         discharge();
                         return var(document, SimInterfaces::TimeBreakpointList).empty();
                     },
                     kWait));
                 answer = console("telva load_breakpoints {" + breakpoints + "}");
             },
             [&] {
                 return recordsWithData(document, SimInterfaces::TimeBreakpointList, "@2000000") ==
                            1 &&
                        var(document, SimInterfaces::ProcessBreakpointList) != "";
             }},
            {"print_processes", "telva print_processes",
             [&] {
                 // The run below goes without the loaded breakpoints.
                 runCommand(document, "DeleteAllGdbBreakpointsCommand");
                 answer = console("telva print_processes");
             },
             [&] {
                 // The two blanks before the name match its indentation under the heading.
                 return answer.find("Threads:") != std::string::npos &&
                        answer.find("  cpu.run") != std::string::npos;
             }},
            {"switch_to_process", "telva switch_to_process cpu.run (the debugger side's choice)",
             typed("telva switch_to_process cpu.run"),
             [&] {
                 // `set` with a name alone reads the variable in the debugger's own interpreter.
                 // What the session reports as its logical process is checked in the next table,
                 // at a stop after a run.
                 return call(gdb, listOf({"set", "::gdb::session::logicalProcess"})) == "cpu.run";
             }},
            {"convert_time_value", "telva convert_time_value 3 us",
             typed("telva convert_time_value 3 us"), [&] { return answer == "3000000"; }},
            {"public_eval", "telva eval expr {6 * 7}", typed("{telva eval expr {6 * 7}}"),
             [&] { return answer == "42"; }},
            {"go_to_code_results_received_callback", "telva go_to_code Initiator::run",
             typed("telva go_to_code Initiator::run"),
             [&] {
                 // The place is a pair of file and line. The console's answer must be the same
                 // pair joined by a colon, so the variable and the typed command cannot disagree
                 // unnoticed.
                 TclObject place(var(document, SimInterfaces::GoToCodeFileAndLine).c_str());
                 return place.getElementCount() == 2 &&
                        answer == text(place.getElement(0)) + ":" + text(place.getElement(1)) &&
                        answer.find("initiator.cpp:") != std::string::npos;
             }},
            {"refresh_current_frame", "a register written in gdb (print $eax = $eax)",
             [&] {
                 // The count is taken right before the write, and `shows` asks for exactly one
                 // more, so a second refresh for one write would fail.
                 refreshes = number(document, SimInterfaces::RefreshStateEvent);
                 answer = console("print {$eax = $eax}");
             },
             [&] { return number(document, SimInterfaces::RefreshStateEvent) == refreshes + 1; }},
            {"resimulate", "telva resimulate -a b", typed("telva resimulate -a b"),
             [&] {
                 // Only the request noted in the document's variables is checked here; the tables
                 // below go on with the same run. The arguments are stored with a blank after
                 // each, hence the one at the end.
                 return var(document, SimInterfaces::BatchCommandCalled) == "1" &&
                        var(document, SimInterfaces::CommandLineArgs) == "-a b ";
             }},
            {"quit", "telva quit 0: the simulation's window is asked to quit",
             typed("telva quit 0"),
             [&] { return var(document, SimInterfaces::BatchCommandCalled) == "5"; }},
        },
        log);
    // Taken again after the register write above. The at_exit row compares with it, so none of the
    // runs in between may raise the counter.
    refreshes = number(document, SimInterfaces::RefreshStateEvent);
    int marks = 0;
    runRows(
        {
            {"update_dynamic_processes_callback",
             "a run for 50 ns: its stop after cpu.run spawned its checker",
             [&] {
                 // The run command needs a stopped program, and discharge() then lets the session
                 // take in that stop before the command is given.
                 ASSERT_TRUE(waitStopped(gdb)) << log();
                 discharge();
                 ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 50 TimeUnit ns"), "")
                     << log();
             },
             [&] {
                 const auto* checker =
                     session->getIntrospection()->getHandleByVisibleName(String("cpu.run.check"));
                 // The blank after the number matters: "time 50000 " does not match a stop at
                 // 500000. The cast below is false both for an unknown name and for an object that
                 // is no process, so the checker must exist and be one.
                 return stopOf(gdb).rfind("time 50000 ", 0) == 0 &&
                        dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(checker) !=
                            nullptr;
             }},
            {"switch_to_process", "the same stop: the logical process reported", [] {},
             [&] { return logicalProcess() == "cpu.run"; }},
            {"public_eval_and_return_action",
             "schedule 100 ns {trace cpu.progress}, then a run to 150 ns",
             [&] {
                 // The program's own counter before the action. The row needs it to grow, because
                 // the session's list alone would not show that the mark reached the program.
                 marks = std::atoi(output(gdb, "telva_v2_trace_marks.count").c_str());
                 answer = console("schedule 100 ns {trace cpu.progress}");
                 EXPECT_EQ(answer, "timed_action1");
                 ASSERT_TRUE(waitStopped(gdb)) << log();
                 discharge();
                 // The magnitude counts from the present stop: 50 ns and another 100 ns give the
                 // 150000 that `shows` expects.
                 ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 100 TimeUnit ns"), "")
                     << log();
             },
             [&] {
                 // In the session's list, and marked in the program.
                 return traced(document, SimInterfaces::TraceList, progress) &&
                        stopOf(gdb).rfind("time 150000 ", 0) == 0 &&
                        std::atoi(output(gdb, "telva_v2_trace_marks.count").c_str()) > marks;
             }},
            {"update_callback", "the stop at 150 ns", [] {},
             [&] { return var(document, SimInterfaces::CurrentTime).rfind("150000 ", 0) == 0; }},
            {"update_last_event_time_callback", "the stop at 150 ns of a recorded run", [] {},
             [&] {
                 // The session's pair is compared with the variables the program's recorder keeps.
                 // The bounds add that an event was really recorded (above 0) and that it does not
                 // lie after the stop at 150000.
                 TclObject last(var(document, SimInterfaces::LastEventTime).c_str());
                 return last.getElementCount() == 2 &&
                        text(last.getElement(0)) == output(gdb, "telva_v2_last_event.time") &&
                        text(last.getElement(1)) == output(gdb, "telva_v2_last_event.delta") &&
                        last.getElement(0).getLongLong(0) > 0 &&
                        last.getElement(0).getLongLong(0) <= 150000;
             }},
            {"watch_results_received_callback", "the watch model asks for cpu.progress",
             [&] {
                 std::vector<ObjRef<KeptWatch>> watches = watchAll(document, {progress}, 'd');
                 // The size is tested before the index is used. The value is copied into `answer`
                 // because `watches` ends with this function, before `shows` looks.
                 answer = watches.size() == 1 && watches[0]->ready == 1 ? watches[0]->value() : "";
             },
             [&] { return !answer.empty() && answer.find('<') == std::string::npos; }},
            {"at_exit_callback", "the program runs to its end",
             [&] {
                 EXPECT_EQ(number(document, SimInterfaces::RefreshStateEvent), refreshes)
                     << "the debugger side's own writes into the program are no user's change";
                 // Checked before the program continues, so that the flag seen afterwards is known
                 // to come from this exit.
                 EXPECT_FALSE(session->getIsAtExit());
                 ASSERT_EQ(runCommand(document, "ContinueCommand"), "") << log();
             },
             [&] { return session->getIsAtExit(); }},
        },
        log);
    std::printf("after the run: CurrentTime {%s}, LastEventTime {%s}\n",
                var(document, SimInterfaces::CurrentTime).c_str(),
                var(document, SimInterfaces::LastEventTime).c_str());
    // Read after the first run, so that the reset row can ask for exactly one further elaboration
    // whatever the count is by now.
    const int elaborationsBefore = elaborations->count;
    runRows(
        {
            {"restart", "telva restart -r: a new run of the same document",
             [&] { answer = console("telva restart -r"); },
             [&] {
                 // Several signs together tell a new run from the old one: another gdb process, a
                 // design not yet elaborated, and a program that is alive but not running, that
                 // is, stopped and ready for the reset.
                 return var(document, SimInterfaces::CommandLineArgs) == "-r " &&
                        gdb->isTargetAlive() && gdb->getGdbPid() != gdbPid &&
                        !session->getIsElaborated() &&
                        call(gdb, listOf({"expr",
                                          "[gdb_program alive] && ![gdb_program running]"})) == "1";
             }},
            {"reset_started, reset_finished",
             "the debugger side resets the run (::v2::gdb::reset_simulation)",
             [&] {
                 // The old numbers are waited for here, before the two assignments below replace
                 // them with those of the restarted run.
                 EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "the first run's gdb";
                 EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the first run's qemu";
                 gdbPid = gdb->getGdbPid();
                 qemu = gdb->getTargetId();
                 set(document, SimInterfaces::CurrentTime, "5 1 0");
                 // CurrentTime was just set to "5 1 0", a value the reset has to overwrite; the "0
                 // 0 0" expected below can then not be a leftover.
                 answer = call(gdb, listOf({"::v2::gdb::reset_simulation"}));
             },
             [&] {
                 // The answer must read as a positive number. An error text would be read as 0 and
                 // fail the row.
                 return var(document, SimInterfaces::CurrentTime) == "0 0 0" &&
                        elaborations->count == elaborationsBefore + 1 &&
                        std::atol(answer.c_str()) > 0;
             }},
            {"quit", "telva quit: the simulation quits",
             [&] {
                 ASSERT_TRUE(waitProgramStopped(gdb)) << log();
                 // Read again after the reset, so that the process checked for its end is the one
                 // running when the quit is typed.
                 qemu = gdb->getTargetId();
                 answer = console("telva quit");
             },
             [&] {
                 // The process numbers are checked besides the session's own view, so a gdb or
                 // qemu left behind would fail the row.
                 return !gdb->isAlive() && !gdb_test::processExists(gdbPid) &&
                        !gdb_test::processExists(qemu);
             }},
        },
        log);
    // The order counts: what is still queued is handled while the documents exist, then the
    // documents and the runner's reference are given up, and the finalizer comes last, when the
    // test holds neither any longer.
    discharge();
    documents.clear();
    runner = nullptr;
    _jyx_telva_object::Finalizer::run();
}

}  // namespace
}  // namespace simulation_test
