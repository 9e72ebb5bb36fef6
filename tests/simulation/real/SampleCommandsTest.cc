// Every command of the simulation document run on the sample virtual
// prototype (samples/router's one_initiator, built by the CTest fixture
// gdb.sample_build) as the windows run it, through ::Document::runCommand,
// under the installation's gdb shell, the real debugger side and qemu-i386:
// one run, the commands in the order of a session, each row of the table
// with the stop or the state it must give (the program's stop and frames,
// the debugger's breakpoint list, the program's trace marks, the files it
// writes). The table names each of the document's commands at least once,
// and each runs enabled.
//
// Then the lines a console sends to the run's gdb (step, next, finish,
// until, advance) answer once the program stopped again, with what gdb says
// of the stop, so that the next line finds the program stopped.
//
// A second run, of the run-time's check program that loops for ever in one
// delta cycle (target/runtime/check/SpinCheck.cc): the window's Stop stops it where
// it loops, shows its frames, and the run goes on after.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "companions/wave/WaveConnection.h"
#include "document/tcl/DocumentBuilder.h"
#include "gdb/GdbStack.h"
#include "simulation/SimulationCommands.h"
#include "simulation/SimulationMap.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"

namespace simulation_test {
namespace {

// The debugger's status changes heard (idle callbacks among them).
class StatusCount : public _jyx_telva_gdb::GdbSessionListener {
  public:
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) override { ++changes; }
    int changes = 0;
};

class SampleCommandsTest : public LiveWatchTest {
  protected:
    // One row: the command, its arguments (key value ...), what to do
    // before it, and the stop or state it must give.
    struct Row {
        const char* command;
        std::string arguments;
        std::function<void()> check;
        std::function<void()> before = nullptr;
    };

    // The innermost frame the session shows: "FUNCTION FILE:LINE".
    std::string frame(int index = 0) {
        const _jyx_telva_gdb::GdbStack& stack = gdb->getCurrentStack();
        if (index >= stack.getFrameCount()) return "";
        _jyx_telva_gdb::GdbFrame f = stack.getFrame(index);
        return std::string(f.function.c_str()) + " " + (f.file.isNull() ? "" : f.file.c_str()) +
               ":" + std::to_string(f.line);
    }
    long line() { return gdb->getCurrentStack().getFrame(0).line; }
    // Waits until the program stopped again and the document heard of it.
    void settle(int wait = kWait) {
        ASSERT_TRUE(waitStopped(gdb, wait)) << log();
        ASSERT_TRUE(gdb->isTargetAlive()) << log();
        discharge();
    }
    // Waits until the program runs (and stays running a while).
    bool running() {
        return gdb_test::waitUntil([&] { return gdb->isBusy(); }, kWait) &&
               !gdb_test::waitUntil([&] { return !gdb->isBusy(); }, 500);
    }
    // The records of the document's BreakpointList: "SPECIFICATION=ENABLED"
    // each, and the number of the first whose specification has `part`.
    std::string breakpoints() {
        TclObject list(var(document, SimInterfaces::BreakpointList).c_str());
        std::string found;
        for (int i = 0; i < list.getElementCount(); ++i)
            found += text(list.getElement(i).getElement(13)) + "=" +
                     text(list.getElement(i).getElement(6)) + ";";
        return found;
    }
    std::string numberOf(const std::string& part) {
        TclObject list(var(document, SimInterfaces::BreakpointList).c_str());
        for (int i = 0; i < list.getElementCount(); ++i)
            if (text(list.getElement(i).getElement(13)).find(part) != std::string::npos)
                return text(list.getElement(i).getElement(0));
        return "none";
    }
    bool listed(const std::function<bool(const std::string&)>& holds) {
        return gdb_test::waitUntil(
            [&] {
                discharge();
                return holds(breakpoints());
            },
            kWait);
    }
    // The control's last stop without its delta: "REASON TIME PROCESS".
    std::string stop() {
        TclObject last(stopOf(gdb).c_str());
        return text(last.getElement(0)) + " " + text(last.getElement(1)) + " " +
               text(last.getElement(3));
    }
    // How the debugger side heard gdb's last stop: "REASON DETAIL".
    std::string stopReason() {
        return call(gdb, listOf({"set", "::gdb::session::lastStopReason"}));
    }
    // The count of the program's traced marks.
    std::string marks() { return output(gdb, "telva_v2_trace_marks.count"); }
    // Whether the document's command `name` is enabled now (an always
    // enabled one has no variable).
    bool enabled(const char* name) {
        discharge();
        const std::string variable =
            _jyx_telva_document::tcl::DocumentBuilder(document).getEnableVariableName(name).c_str();
        return run(("expr {![info exists " + variable + "] || $" + variable + "}").c_str()) == "1";
    }
    // The line of `memory.cpp` that holds `text`.
    static long sourceLine(const std::string& text) {
        std::ifstream in(V2_SAMPLE_BUILD "/models/src/memory.cpp");
        std::string content;
        for (long number = 1; std::getline(in, content); ++number)
            if (content.find(text) != std::string::npos) return number;
        return -1;
    }
    std::string log() { return gdb_test::readFile(gdbLog); }
    // A command line to the run's gdb as a console sends it.
    std::string console(const std::string& line) {
        const std::string script =
            text(listOf({"jyx_telva_eval_on_simulation", sessionOf(document)->getSessionNumber(),
                         line.c_str()}));
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
            return std::string("error: ") + Tcl_GetStringResult(interp);
        return Tcl_GetStringResult(interp);
    }

    Document* document = nullptr;
    GdbSession* gdb = nullptr;
    std::string gdbLog;
};

TEST_F(SampleCommandsTest, EveryCommandThenTheStopOfALoop) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    gdbLog = dir.path("gdb log");
    gdb_test::Watchdog watchdog(gdbLog, 900);
    document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    _jyx_telva_v2::simulation::initTclAPI();
    gdb = gdbOf(document);
    ObjRef<StatusCount> status(new StatusCount);
    gdb->addListener(status);
    // The run's databases written at the elaboration stop; the recorder of
    // traced objects; the stand-in viewer and converter.
    RecordingTools tools(V2_DESIGN_TOOL, V2_TYPES_DB_TOOL, V2_RECORDER, V2_CONVERTER);
    const std::string viewerLog = dir.path("viewer.log");
    testsupport::ScopedEnv viewerLogEnv("V2_WAVE_VIEWER_LOG", viewerLog.c_str());
    testsupport::ScopedEnv converterLog("V2_CONVERTER_LOG", dir.path("converter.log").c_str());
    const std::string run1 = dir.path("run1");
    const std::string breakpointFile = dir.path("saved breakpoints");
    const std::string namesFile = dir.path("names.wave");
    const std::string memory = V2_SAMPLE_BUILD "/models/src/memory.cpp";
    const long delayLine = sourceLine("delay += sc_core::sc_time(MEMORY_LATENCY_NS");
    ASSERT_GT(delayLine, 0);
    set(document, SimInterfaces::Executable, V2_SAMPLE_BUILD "/build/one_initiator");
    set(document, SimInterfaces::StopAfterElaboration, "1");
    set(document, SimInterfaces::EnvironmentList,
        text(listOf({"V2SimulationDesignDescription", dir.path("design.txt").c_str()})).c_str());
    std::string progress;  // cpu.progress's descriptor, once the design is loaded
    std::string follow;    // cpu.follow's
    std::string wave;      // the wave OpenNewWaveCommand opened
    int statusBefore = 0;
    long lineBefore = 0;
    long qemu = 0;
    long gdbPid = 0;

    // The lines a console sends to the run's gdb, with the program stopped
    // in the memory: each answers once the program stopped again, with
    // what gdb says of the stop, and the line after it finds the program
    // stopped there (gdb's "bt").
    auto consoleLines = [&] {
        const std::string at = "memory.cpp:";
        const std::string ifLine = std::to_string(sourceLine("if (address >= bytes.size()"));
        const std::string delay = std::to_string(delayLine);
        // clang-format off
        const struct {
            std::string line;
            std::string says;     // in the answer
            std::string stopped;  // in the innermost frame of "bt 1" after it
        } lines[] = {
            // The public interpreter's own next (the window's step over).
            {"next",              "",                 "Memory::b_transport"},
            {"step",              "get_address",      "get_address"},
            {"finish",            "Value returned",   "Memory::b_transport"},
            {"until " + ifLine,   at + ifLine,        at + ifLine},
            {"advance " + delay,  at + delay,         at + delay},
        };
        // clang-format on
        for (const auto& l : lines) {
            SCOPED_TRACE(l.line);
            const std::string answer = console(l.line);
            EXPECT_EQ(answer.find("error: "), std::string::npos) << answer << log();
            EXPECT_NE(answer.find(l.says), std::string::npos) << answer;
            EXPECT_FALSE(gdb->isBusy()) << "the program heard of the stop before the answer";
            const std::string bt = console("bt 1");
            EXPECT_EQ(bt.find("#0 "), 0u) << bt;
            EXPECT_NE(bt.substr(0, bt.find('\n')).find(l.stopped), std::string::npos) << bt;
        }
        settle();
    };

    // clang-format off
    const std::vector<Row> rows = {
        {"ResimulateCommand", "", [&] {
            gdbPid = gdb->getGdbPid();
            qemu = gdb->getTargetId();
            ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, 3 * kWait)) << log();
            settle();
            EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
            ASSERT_TRUE(sessionLoadedDesign(document)) << log();
            progress = descriptorOf(document, "cpu.progress");
            follow = descriptorOf(document, "cpu.follow");
            ASSERT_NE(progress, "");
            ASSERT_NE(follow, "");
            // The initiator works for as long as the commands need: the
            // program ends only when quit.
            call(gdb, listOf({"gdb_execute", "frame function sc_main"}));
            EXPECT_EQ(call(gdb, listOf({"gdb_execute", "set var cpu.words = 1000000"})), "");
            call(gdb, listOf({"gdb_execute", "frame 0"}));
        }},
        {"SaveSimulationCommand", "", [&] {
            EXPECT_NE(gdb_test::readFile(run1 + "/JYX_TELVA_SIM_Executable"), "");
        }, [&] { std::remove((run1 + "/JYX_TELVA_SIM_Executable").c_str()); }},
        {"UpdateSimulationCommand", "", [&] {
            // The program's state told again (an idle callback), the
            // program still stopped where it was.
            EXPECT_TRUE(gdb_test::waitUntil([&] { return status->changes > statusBefore; }, kWait));
            settle();
            EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
            EXPECT_EQ(log().find("invalid command name"), std::string::npos) << log();
        }, [&] { statusBefore = status->changes; }},
        {"SwitchToATModeCommand", "", [&] {
            EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "AT");
            EXPECT_EQ(output(gdb, "telva_v2_control_request.timing_model"), "1");
        }},
        {"SwitchToLTModeCommand", "", [&] {
            EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "LT");
            EXPECT_EQ(output(gdb, "telva_v2_control_request.timing_model"), "0");
        }},
        {"AddBreakOnTimeCommand", "Magnitude 20 TimeUnit ns IsRelative 0", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b == "@20.0 ns@::v2::gdb::user_defined::time_breakpoint@20000=1;";
            })) << breakpoints();
        }},
        {"ContinueCommand", "", [&] { settle(); EXPECT_EQ(stop(), "time 20000 "); }},
        {"RunForCommand", "Magnitude 10 TimeUnit ns", [&] { settle(); EXPECT_EQ(stop(), "time 30000 "); }},
        {"StepToNextDeltaCycleCommand", "", [&] { settle(); EXPECT_EQ(stop(), "delta 30000 "); }},
        {"StepToNextTimeCommand", "", [&] {
            settle();
            EXPECT_EQ(stop().substr(0, 9), "timestep ") << stop();
            EXPECT_NE(stop(), "timestep 30000 ");
        }},
        {"StepToNextProcessCommand", "", [&] {
            settle();
            EXPECT_EQ(stop().substr(0, 8), "process ") << stop();
            EXPECT_NE(stop().back(), ' ') << "a process of the design: " << stop();
        }},
        {"AddProcessMethodEventBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("@cpu.follow@::v2::gdb::user_defined::process_breakpoint@") !=
                       std::string::npos;
            })) << breakpoints();
            settle();
        }},
        {"ContinueCommand", "", [&] {
            settle();
            EXPECT_EQ(stop().substr(0, 8), "process ") << stop();
            EXPECT_EQ(stop().substr(stop().size() - 11), " cpu.follow") << stop();
        }},
        {"DisableGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("process_breakpoint@") != std::string::npos &&
                       b.find("=0;") != std::string::npos;
            })) << breakpoints();
        }},
        {"EnableGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("process_breakpoint@") != std::string::npos &&
                       b.find("=0;") == std::string::npos;
            })) << breakpoints();
        }},
        {"DeleteGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b == "@20.0 ns@::v2::gdb::user_defined::time_breakpoint@20000=1;";
            })) << breakpoints();
        }},
        {"AddGdbBreakpointCommand", "FunctionName Memory::b_transport", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("Memory::b_transport=1;") != std::string::npos;
            })) << breakpoints();
        }},
        {"ContinueCommand", "", [&] {
            settle();
            EXPECT_EQ(frame().find("Memory::b_transport "), 0u) << frame();
            EXPECT_EQ(stopReason().substr(0, 11), "breakpoint ") << stopReason();
            lineBefore = line();
        }},
        {"NextCommand", "", [&] {
            settle();
            EXPECT_EQ(frame().find("Memory::b_transport "), 0u) << frame();
            EXPECT_EQ(line(), lineBefore + 1) << frame();
            lineBefore = line();
        }},
        {"StepCommand", "", [&] {
            // Into the payload's accessor the line calls.
            settle();
            EXPECT_NE(frame().find("get_address"), std::string::npos) << frame();
            EXPECT_EQ(frame(1).find("Memory::b_transport "), 0u) << frame(1);
        }},
        {"FinishCommand", "", [&] {
            settle();
            EXPECT_EQ(frame().find("Memory::b_transport "), 0u) << frame();
            EXPECT_EQ(line(), lineBefore) << frame();
        }},
        {"UntilCommand", "FileName {" + memory + "} LineNumber " + std::to_string(delayLine), [&] {
            settle();
            EXPECT_EQ(frame().find("Memory::b_transport "), 0u) << frame();
            EXPECT_EQ(line(), delayLine) << frame();
        }},
        {"SetStackLevelCommand", "NewStackLevel 1", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] {
                discharge();
                return call(gdb, listOf({"gdb_execute", "frame"})).rfind("#1 ", 0) == 0;
            }, kWait)) << call(gdb, listOf({"gdb_execute", "frame"}));
            call(gdb, listOf({"gdb_execute", "frame 0"}));
        }},
        {"SetCurrentProcessCommand", "ProcessHierarchicalPath cpu.follow", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] {
                discharge();
                return call(gdb, listOf({"set", "::gdb::session::logicalProcess"})) == "cpu.follow";
            }, kWait)) << call(gdb, listOf({"set", "::gdb::session::logicalProcess"}));
        }},
        {"GoToNextSoftwareInstructionCommand", "", [&] {
            // The sample has no processor model: the program runs to its
            // next stop, the breakpoint in the memory.
            settle();
            EXPECT_EQ(frame().find("Memory::b_transport "), 0u) << frame();
        }, [&] { set(document, SimInterfaces::EnableGoToNextSoftwareInstruction, "1"); }},
        {"DisableAllGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("=1;") == std::string::npos && b.find("=0;") != std::string::npos;
            })) << breakpoints();
        }, [&] { consoleLines(); }},
        {"EnableAllGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("=0;") == std::string::npos && b.find("=1;") != std::string::npos;
            })) << breakpoints();
        }},
        {"SaveBreakpointsCommand", "File {" + breakpointFile + "}", [&] {
            TclObject saved(gdb_test::readFile(breakpointFile).c_str());
            ASSERT_EQ(saved.getElementCount(), 1) << text(saved);
            EXPECT_EQ(text(saved.getElement(0).getElement(0)), "gdb");
            EXPECT_EQ(saved.getElement(0).getElement(1).getElementCount(), 2) << text(saved);
        }},
        {"DeleteAllGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) { return b.empty(); })) << breakpoints();
        }},
        {"LoadBreakpointsCommand", "File {" + breakpointFile + "}", [&] {
            EXPECT_TRUE(listed([](const std::string& b) {
                return b.find("Memory::b_transport=1;") != std::string::npos &&
                       b.find("time_breakpoint@20000=1;") != std::string::npos;
            })) << breakpoints();
        }},
        {"DeleteAllGdbBreakpointsCommand", "", [&] {
            EXPECT_TRUE(listed([](const std::string& b) { return b.empty(); })) << breakpoints();
        }},
        {"ContinueCommand", "", [&] { EXPECT_TRUE(running()) << log(); }},
        {"PauseCommand", "", [&] {
            settle();
            EXPECT_EQ(stopReason(), "signal SIGINT");
            EXPECT_NE(frame(), "");
        }},
        {"SendSIGINTCommand", "", [&] {
            // On a stopped program the Stop changes nothing.
            settle();
            EXPECT_FALSE(gdb_test::waitUntil([&] { return gdb->isBusy(); }, 1000));
        }},
        {"ContinueCommand", "", [&] { EXPECT_TRUE(running()) << log(); }},
        {"SendSIGINTCommand", "", [&] {
            settle();
            EXPECT_EQ(stopReason(), "signal SIGINT");
            EXPECT_NE(frame(), "");
        }},
        {"AddTraceCommand", "", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "1"; }, kWait)) << marks();
        }},
        {"DeleteTraceCommand", "", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "0"; }, kWait)) << marks();
        }},
        {"TraceFileCommand", "NamesFilePath {" + namesFile + "}", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "1"; }, kWait)) << marks();
        }},
        {"UntraceFileCommand", "NamesFilePath {" + namesFile + "}", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "0"; }, kWait)) << marks();
        }},
        {"AddTlmTraceCommand", "PortList cpu.socket", [&] {
            const std::string transcript = gdb_test::readFile(run1 + "/JYX_TELVA_SIM_transcript.tcl");
            EXPECT_NE(transcript.find("trace_transactions (module)cpu.(initiator_socket)socket"), std::string::npos) << transcript;
        }, [&] { set(document, SimInterfaces::SaveEventsCounter, "1"); }},
        {"DeleteTlmTraceCommand", "PortList cpu.socket", [&] {
            const std::string transcript = gdb_test::readFile(run1 + "/JYX_TELVA_SIM_transcript.tcl");
            EXPECT_NE(transcript.find("untrace_transactions (module)cpu.(initiator_socket)socket"), std::string::npos) << transcript;
        }},
        {"AddTraceCommand", "", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "1"; }, kWait)) << marks();
        }},
        {"UntraceAllCommand", "", [&] {
            EXPECT_TRUE(gdb_test::waitUntil([&] { discharge(); return marks() == "0"; }, kWait)) << marks();
        }},
        {"OpenNewWaveCommand", "", [&] {
            TclObject waves(var(document, SimInterfaces::WaveInfoList).c_str());
            ASSERT_EQ(waves.getElementCount(), 1) << text(waves);
            wave = text(waves.getElement(0).getElement(0));
            EXPECT_NE(_jyx_telva_wave::WaveConnection::get(true), nullptr) << "the viewer was started";
        }},
        {"AcquireFileCommand", "", [&] {
            // The viewer's wave received cpu.progress's description.
            EXPECT_TRUE(gdb_test::waitUntil([&] {
                discharge();
                const std::string seen = gdb_test::readFile(viewerLog);
                return seen.find(" acquire ") != std::string::npos &&
                       seen.find("cpu.progress") != std::string::npos;
            }, kWait)) << gdb_test::readFile(viewerLog);
        }},
        {"NotifyWaveEventCommand", "", [&] {
            TclObject waves(var(document, SimInterfaces::WaveInfoList).c_str());
            EXPECT_EQ(waves.getElementCount(), 1) << text(waves);
        }},
        {"QuitCommand", "", [&] {
            EXPECT_FALSE(gdb->isAlive());
            EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "gdb " << gdbPid;
            EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "qemu " << qemu;
        }},
    };
    // clang-format on

    // Every command of the document appears in the table.
    std::set<std::string> inTable;
    for (const Row& row : rows) inTable.insert(row.command);
    struct Names : _jyx_telva_utl::OutIterator<String> {
        void push(String name) override { names.push_back(name.c_str()); }
        std::vector<std::string> names;
    } known;
    document->getKnownInterfaceNames_WithRepetitions(known);
    std::set<std::string> registered;
    for (const std::string& name : known.names) {
        const Document* where = nullptr;
        if (document->getCommand(name.c_str(), &where) != nullptr && where == document)
            registered.insert(name);
    }
    EXPECT_EQ(registered.size(), _jyx_telva_v2::simulation::kSimulationCommandCount);
    EXPECT_EQ(inTable, registered);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        if (row.before) row.before();
        std::string arguments = row.arguments;
        // The arguments that name design objects, known once the design is.
        const std::string command = row.command;
        if (command == "AddProcessMethodEventBreakpointsCommand")
            arguments = text(listOf({"Descriptors", listOf({follow.c_str()})}));
        if (command == "DisableGdbBreakpointsCommand" || command == "EnableGdbBreakpointsCommand" ||
            command == "DeleteGdbBreakpointsCommand")
            arguments = text(listOf(
                {"SelectedBreakpointList", listOf({numberOf("process_breakpoint").c_str()})}));
        if (command == "AddTraceCommand" || command == "DeleteTraceCommand")
            arguments = text(listOf({"HandleList", listOf({progress.c_str()})}));
        if (command == "TraceFileCommand") {
            ASSERT_TRUE(
                testsupport::writeFile(namesFile, text(listOf({listOf({progress.c_str()})}))));
        }
        if (command == "AcquireFileCommand")
            arguments =
                text(listOf({"TargetWaveObj", wave.c_str(), "NamesFilePath", namesFile.c_str()}));
        ASSERT_TRUE(enabled(row.command)) << "the command is not enabled here";
        ASSERT_EQ(runCommand(document, row.command, arguments), "") << log();
        row.check();
        if (::testing::Test::HasFatalFailure()) break;
    }
    gdb->removeListener(status);
    // The stand-in viewer, ended with the test.
    auto endViewer = [] {
        if (_jyx_telva_wave::WaveConnection::get(false) == nullptr) return;
        long viewer = _jyx_telva_wave::WaveConnection::get(false)->getPid();
        if (viewer > 0) ::kill(pid_t(viewer), SIGTERM);
    };
    if (::testing::Test::HasFatalFailure()) {
        endViewer();
        closeLive(gdb, runner, gdbPid, qemu);
        return;
    }

    // A second run, of a program that loops for ever in one delta cycle,
    // through the same shell: only the window's Stop stops it.
    SCOPED_TRACE("the Stop of a loop that never advances time");
    set(document, SimInterfaces::Executable, V2_SPIN_CHECK);
    set(document, SimInterfaces::StopAfterElaboration, "0");
    ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
    gdbPid = gdb->getGdbPid();
    qemu = gdb->getTargetId();
    // The run's design written at the elaboration stop, the program gone on
    // unseen into its loop.
    ASSERT_TRUE(gdb_test::waitUntil(
        [&] { return call(gdb, listOf({"::gdb::intro::report"})) != ""; }, 3 * kWait))
        << log();
    unsigned long turns = 0;
    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE("Stop " + std::to_string(stop));
        ASSERT_TRUE(running()) << log();
        EXPECT_FALSE(gdb_test::waitUntil([&] { return !gdb->isBusy(); }, 1000)) << "it loops";
        ASSERT_TRUE(enabled("SendSIGINTCommand"));
        ASSERT_EQ(runCommand(document, "SendSIGINTCommand"), "") << log();
        settle();
        EXPECT_EQ(stopReason(), "signal SIGINT");
        EXPECT_EQ(frame().find("Spinner::spin "), 0u) << frame();
        EXPECT_EQ(frame(1).find("Spinner::run "), 0u) << frame(1);
        // Where the simulation stands: 20 ns, in the looping thread.
        TclObject now = ask(gdb, listOf({"::gdb::control::now"}));
        EXPECT_EQ(text(now.getElement(0)), "20000") << text(now);
        EXPECT_EQ(text(now.getElement(2)), "spin.run") << text(now);
        const unsigned long counted =
            std::strtoul(output(gdb, "spin_check_turns").c_str(), nullptr, 10);
        EXPECT_GT(counted, turns) << "the loop went on since the last stop";
        turns = counted;
        ASSERT_TRUE(enabled("ContinueCommand"));
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "") << log();
    }
    EXPECT_EQ(runCommand(document, "QuitCommand"), "");
    EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "gdb " << gdbPid;
    EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "qemu " << qemu;
    endViewer();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
