// Run control of a real program under gdb and qemu: the run-time's check
// program (target/runtime/check/ControlCheck.cc: a 1 ns clock, two edges a
// nanosecond) stopped after elaboration, given one break time N
// nanoseconds ahead, and run to it. Only that run is timed (by gdb's
// Python, control_gdb_bench.py); gdb's start and qemu's are not.
//
//   BM_RunToBreakTime/N   N = 1000 and 100000 ns (2 * 10^5 clock edges, each
//                         a time step). Counter "stops": the control's stops
//                         in all, elaboration included; a run with other
//                         than 2 fails (no stop per delta cycle or time
//                         step). Goal: the run of 100 000 ns under 2 s
//   BM_ArmedRun/ns:N/armed:A
//                         N = 10000 ns (2 * 10^4 clock edges and about
//                         33 000 activations of processes) run to a break
//                         time, A 0 with nothing else, A 1 with a process
//                         breakpoint armed on "late.run", which never runs
//                         (the run-time's process block, as the debugger
//                         side writes it: each activation is compared in
//                         the program). Goal: A 1 within 1.5 times A 0
//   BM_ProcessBreakpoint/N
//                         a process breakpoint on "late.run", which runs
//                         once after about N activations of the others
//                         (the clock's two methods and clocked.tick each
//                         nanosecond, cpu.run every 5, initiator.run every
//                         10); timed from the continue to the stop there.
//                         Goal: 1000 activations under 5 s
//   BM_ProcessStops/stops:N/mode:M
//                         N stops at a process breakpoint on
//                         "clocked.tick" (run every nanosecond): M 0
//                         through the session as the windows make them (a
//                         simulation document, the installation's gdb
//                         shell, the debugger side; the document's
//                         ContinueCommand and the wait until it heard of the
//                         stop), M 1 plain gdb with the same breakpoint
//                         (the run-time's process block written by the
//                         script, each stop one in its hook), M 2 plain gdb
//                         with a breakpoint on Clocked::tick, as a user
//                         would stop there. Counter "ms_per_stop". Goal: M 0
//                         within 2 times M 2
//   BM_ManyProcessStops/stops:N/mode:M
//                         the same on the many-process program
//                         (ManyProcesses.cc: 100 clocked methods and 100
//                         threads beside the stopped "watched.tick"), M 0 and
//                         2 (plain gdb on Watched::tick)
//   BM_GdbCommands/calls:N
//                         in one run stopped after elaboration, N times
//                         `print 1`, `x/16xb ADDRESS` and a 16-byte memory
//                         read through the session (gdb_cmd_ex, call_ex of
//                         gdb_read_mem), then the same inside gdb timed by
//                         gdb. Counters in microseconds a call. Goal: the
//                         session's read within 2 times gdb's own
//
//   build/bench/control_gdb_bench
//   build/bench/control_gdb_bench --benchmark_filter=BM_ProcessStops/stops:1000
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunnerBenchSupport.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocument.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"

namespace {

using namespace bench::runner_names;

// Runs the program (the check program unless another is named) under
// qemu's gdbstub (with ARGUMENTS, numbers) and gdb
// with the script (its environment SETTINGS, "NAME=VALUE" each); the
// script's line, or "" when it printed none. The wait for qemu's socket ends
// when the socket is there or qemu is gone; its minute only ends a qemu that
// never opens it (a busy machine can take seconds to start one). Paths reach the fixed shell
// text through the environment, never spliced into it; the work folder is
// made here and only that folder is removed.
std::string runScript(const std::string& arguments, const std::vector<std::string>& settings,
                      const char* program = V2_CONTROL_CHECK) {
    char work[] = "/tmp/control_gdb_bench.XXXXXX";
    if (::mkdtemp(work) == nullptr) return "";
    ::setenv("BENCH_WORK", work, 1);
    ::setenv("BENCH_PROGRAM", program, 1);
    ::setenv("BENCH_ARGUMENTS", arguments.c_str(), 1);
    ::setenv("V2_SOURCE_DIR", V2_SOURCE_DIR, 1);
    for (const std::string& setting : settings) {
        const std::string name = setting.substr(0, setting.find('='));
        ::setenv(name.c_str(), setting.substr(name.size() + 1).c_str(), 1);
    }
    const char* command =
        "V2_RUNNING_UNDER_GDB=1 V2_STOP_AFTER_ELABORATION=1 timeout -k 5 120 qemu-i386 -L / "
        "-g \"$BENCH_WORK/s\" \"$BENCH_PROGRAM\" $BENCH_ARGUMENTS "
        ">\"$BENCH_WORK/program.log\" 2>&1 & qemu=$!; "
        "for i in $(seq 6000); do [ -S \"$BENCH_WORK/s\" ] && break; "
        "kill -0 $qemu 2>/dev/null || break; sleep 0.01; done; "
        "CONTROL_SOCKET=\"$BENCH_WORK/s\" timeout -k 5 120 gdb -batch -nx "
        "-iex 'set debuginfod enabled off' -iex 'set auto-load off' -iex 'set sysroot /' "
        "-ex \"file $BENCH_PROGRAM\" -x \"$V2_SOURCE_DIR/bench/control_gdb_bench.py\" 2>&1 "
        "| grep '^elapsed ' || true; "
        "kill $qemu 2>/dev/null || true; wait $qemu 2>/dev/null || true";
    std::string out;
    if (FILE* pipe = ::popen(command, "r")) {
        char line[256] = {};
        while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
        ::pclose(pipe);
    }
    for (const std::string& setting : settings)
        ::unsetenv(setting.substr(0, setting.find('=')).c_str());
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return out;
}

std::string runOnce(long nanoseconds) {
    return runScript(std::to_string(nanoseconds * 2),
                     {"CONTROL_BREAK=" + std::to_string(nanoseconds * 1000)});
}

void BM_RunToBreakTime(benchmark::State& state) {
    double stops = 0;
    for (auto _ : state) {
        std::string line = runOnce(state.range(0));
        double elapsed = 0;
        int count = 0;
        unsigned long long time = 0;
        if (std::sscanf(line.c_str(), "elapsed %lf stops %d time %llu", &elapsed, &count, &time) !=
            3) {
            state.SkipWithError(("no answer from gdb: " + line).c_str());
            return;
        }
        if (count != 2 || time != (unsigned long long)state.range(0) * 1000) {
            state.SkipWithError(
                ("stops " + std::to_string(count) + " at " + std::to_string(time) + " ticks")
                    .c_str());
            return;
        }
        stops = count;
        state.SetIterationTime(elapsed);
    }
    state.counters["stops"] = stops;
}
BENCHMARK(BM_RunToBreakTime)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A run to a break time N ns ahead, with a process breakpoint armed on a
// process that never runs (armed 1) or without (0).
void BM_ArmedRun(benchmark::State& state) {
    const long nanoseconds = state.range(0);
    std::vector<std::string> settings = {"CONTROL_BREAK=" + std::to_string(nanoseconds * 1000)};
    if (state.range(1) != 0) settings.push_back("CONTROL_PROCESS=late.run");
    for (auto _ : state) {
        std::string line = runScript(std::to_string(nanoseconds * 2), settings);
        double elapsed = 0;
        int count = 0;
        int reason = 0;
        unsigned long long time = 0;
        if (std::sscanf(line.c_str(), "elapsed %lf stops %d time %llu reason %d", &elapsed, &count,
                        &time, &reason) != 4) {
            state.SkipWithError(("no answer from gdb: " + line).c_str());
            return;
        }
        // The break time's stop (reason 2) and no other after elaboration.
        if (count != 2 || reason != 2 || time != (unsigned long long)nanoseconds * 1000) {
            state.SkipWithError(("stops " + std::to_string(count) + ", the last of reason " +
                                 std::to_string(reason) + " at " + std::to_string(time) + " ticks")
                                    .c_str());
            return;
        }
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_ArmedRun)
    ->ArgNames({"ns", "armed"})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The others run about 3.3 times a nanosecond.
void BM_ProcessBreakpoint(benchmark::State& state) {
    const long late = state.range(0) * 10 / 33;
    for (auto _ : state) {
        std::string line = runScript(std::to_string(late * 4) + " " + std::to_string(late),
                                     {"CONTROL_PROCESS=late.run"});
        double elapsed = 0;
        char name[64] = {};
        unsigned long long time = 0;
        if (std::sscanf(line.c_str(), "elapsed %lf process %63s time %llu", &elapsed, name,
                        &time) != 3) {
            state.SkipWithError(("no answer from gdb: " + line).c_str());
            return;
        }
        if (std::string(name) != "late.run" || time != (unsigned long long)late * 1000) {
            state.SkipWithError(
                ("stopped at " + std::string(name) + " at " + std::to_string(time)).c_str());
            return;
        }
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_ProcessBreakpoint)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// ---- Stops at a process breakpoint: through the session against plain gdb ---------

// The stops the debugger session reports (its idle callbacks).
class StopCount : public _jyx_telva_gdb::GdbSessionListener {
  public:
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) override {
        if (gdb != nullptr && !gdb->isBusy()) ++stops;
    }
    GdbSession* gdb = nullptr;
    long stops = 0;
};

// A program run through the session as the windows make it: a simulation
// document starts it through the installation's gdb shell, stopped after
// elaboration with the run's design loaded. `problem` says why it is not
// there; close ends the gdb shell.
class SessionRun {
  public:
    SessionRun(const char* program, const std::string& arguments) {
        bench::setUpRunnerInterpreter();
        ::setenv("V2_DESIGN_TOOL", V2_DESIGN_TOOL, 1);
        ::setenv("V2_TYPES_DB", V2_TYPES_DB_TOOL, 1);
#ifdef V2_WATCH_MODULE
        ::setenv("V2_WATCH_LIBRARY", V2_WATCH_MODULE, 0);
#endif
        runner = new simulation::InstallationGdbRunner(kWait);
        document = bench::makeRunnerDocument(dir.path("run"), runner);
        gdb = dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID));
        simulation::Interfaces::setStringToModel(document, simulation::Interfaces::Executable,
                                                 program);
        session = simulation::SimulationSession::getSimulationSession(document);
        heard = new StopCount;
        heard->gdb = gdb;
        gdb->addListener(heard);
        try {
            gdb->open(gdb_test::startRequest(
                program, arguments,
                gdb_test::listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2SimulationDesignFile",
                                  getDesignMemoryFileName(session).c_str(),
                                  "V2SimulationTypesDataFile",
                                  getSimulationTypesDataFilePath(session).c_str()}),
                gdb_test::listOf({})));
            auto elaborated = [&] {
                return gdb->isTargetAlive() && !gdb->isBusy() &&
                       session->getIntrospection() != nullptr;
            };
            // Ends on the stop, or on the debugger's end; the bound only ends a
            // run that never stops.
            gdb_test::waitUntil([&] { return elaborated() || !gdb->isAlive(); }, kElaborationWait);
            if (!elaborated())
                problem =
                    "the program did not stop after elaboration with its design loaded (" +
                    std::string(gdb->isTargetAlive() ? "stopped" : "no program") + ", " +
                    gdb_test::text(gdb->call_ex(gdb_test::listOf({"::gdb::intro::status"}), true)) +
                    ")";
        } catch (_jyx_telva_utl::Exception* e) {
            problem = e->toString().c_str();
        }
    }

    // Ends the gdb shell; `problem` says so when it did not end.
    void close() {
        gdb->removeListener(heard);
        if (!bench::closeRun(gdb, document, runner, kWait) && problem.empty())
            problem = "the gdb shell did not end with its connection";
    }

    // Runs the document's command `name` with `arguments`.
    void command(const char* name, const TclObject& arguments) {
        TclObject call = gdb_test::listOf({"::Document::runCommand", document->getID(), name});
        for (int i = 0; i < arguments.getElementCount(); ++i) call << arguments.getElement(i);
        call.eval_ex();
    }

    // The stop the document heard of after `before` stops.
    bool heardStop(long before) {
        return gdb_test::waitUntil(
            [&] { return heard->stops > before && !gdb->isBusy() && !gdb->isIpcBusy(); }, kWait);
    }

    testsupport::TempDir dir;
    ObjRef<simulation::InstallationGdbRunner> runner;
    ObjRef<Document> document;
    GdbSession* gdb = nullptr;
    simulation::SimulationSession* session = nullptr;
    ObjRef<StopCount> heard;
    std::string problem;
};

// N stops at the process breakpoint on `process` of `program` through the
// session, as the windows make them: the breakpoint set by the document's
// AddProcessMethodEventBreakpointsCommand, then N times the document's
// ContinueCommand and the wait until the document has heard of the stop.
// The seconds of the N continues; `problem` says why there are none.
double sessionStops(const char* program, const std::string& arguments, const char* process,
                    long count, std::string& problem) {
    SessionRun run(program, arguments);
    double seconds = 0;
    try {
        const auto* handle =
            run.problem.empty()
                ? run.session->getIntrospection()->getHandleByVisibleName(String(process))
                : nullptr;
        if (run.problem.empty() && handle == nullptr)
            run.problem = "the design has no " + std::string(process);
        if (run.problem.empty()) {
            run.command(
                "AddProcessMethodEventBreakpointsCommand",
                gdb_test::listOf({"Descriptors", gdb_test::listOf({handle->getDescriptor()})}));
            gdb_test::waitUntil([&] { return !run.gdb->isBusy() && !run.gdb->isIpcBusy(); }, kWait);
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < count && run.problem.empty(); ++i) {
                const long before = run.heard->stops;
                run.command("ContinueCommand", gdb_test::listOf({}));
                if (!run.heardStop(before)) run.problem = "a continue did not stop";
            }
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string last = gdb_test::text(
                run.gdb->call_ex(gdb_test::listOf({"::gdb::control::last_stop"}), true));
            if (run.problem.empty() && last.find("process ") != 0)
                run.problem = "the last stop was no process's: " + last;
            else if (run.problem.empty() &&
                     last.find(" " + std::string(process)) == std::string::npos)
                run.problem = "the last stop was not " + std::string(process) + "'s: " + last;
            // The idle callback names the process the program runs.
            else if (run.problem.empty() &&
                     run.gdb->getActualCurrentProcessPath() != String(process))
                run.problem = "the stop's current process is not " + std::string(process);
        }
    } catch (_jyx_telva_utl::Exception* e) {
        run.problem = e->toString().c_str();
    }
    run.close();
    problem = run.problem;
    return seconds;
}

// The same stops under plain gdb (gdb -batch on qemu's gdbstub): with the
// same breakpoint (the run-time's process block, mode 1), or with a
// breakpoint on the method's own function (mode 2). Timed inside gdb.
double plainStops(const char* program, const std::string& arguments, const char* process,
                  const char* function, long count, int mode, std::string& problem) {
    std::vector<std::string> settings = {"CONTROL_STOPS=" + std::to_string(count)};
    settings.push_back(mode == 1 ? std::string("CONTROL_PROCESS=") + process
                                 : std::string("CONTROL_FUNCTION=") + function);
    const std::string line = runScript(arguments, settings, program);
    double elapsed = 0;
    long stops = 0;
    if (std::sscanf(line.c_str(), "elapsed %lf stops %ld", &elapsed, &stops) != 2 || stops != count)
        problem = "no answer from gdb: " + line;
    return elapsed;
}

// Runs N stops of one program through the session (mode 0) or plain gdb
// (modes 1 and 2) and reports them.
void processStops(benchmark::State& state, const char* program, const std::string& arguments,
                  const char* process, const char* function) {
    const long count = state.range(0);
    const int mode = int(state.range(1));
    double perStop = 0;
    for (auto _ : state) {
        std::string problem;
        const double seconds =
            mode == 0 ? sessionStops(program, arguments, process, count, problem)
                      : plainStops(program, arguments, process, function, count, mode, problem);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        perStop = seconds * 1000.0 / double(count);
    }
    state.counters["ms_per_stop"] = perStop;
}

// BM_ProcessStops/N/MODE: N stops at the process breakpoint on
// clocked.tick (a method the 1 ns clock runs every nanosecond) of the
// run-time's check program: MODE 0 through the session, 1 plain gdb with
// the same breakpoint, 2 plain gdb on the method's function. Counter
// "ms_per_stop". Goal: through the session within 2 times plain gdb on the
// method's function.
void BM_ProcessStops(benchmark::State& state) {
    processStops(state, V2_CONTROL_CHECK, std::to_string(2 * state.range(0) + 10), "clocked.tick",
                 "Clocked::tick");
}
BENCHMARK(BM_ProcessStops)
    ->ArgNames({"stops", "mode"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// BM_ManyProcessStops/N/MODE: the same on the many-process program
// (ManyProcesses.cc: 100 units, each a clocked method and a thread, 201
// processes that run every nanosecond): N stops at watched.tick, MODE 0
// through the session, 2 plain gdb on Watched::tick. Goal: MODE 0 within 2
// times MODE 2.
void BM_ManyProcessStops(benchmark::State& state) {
    processStops(state, V2_MANY_PROCESSES, std::to_string(2 * state.range(0) + 10) + " 100",
                 "watched.tick", "Watched::tick");
}
BENCHMARK(BM_ManyProcessStops)
    ->ArgNames({"stops", "mode"})
    ->Args({10, 0})
    ->Args({300, 0})
    ->Args({300, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// ---- One gdb command: through the session against gdb's own ----------------------

// The microseconds of `calls` evaluations of the Python expression
// `statement` in gdb (gdb's command: gdb.execute), timed by gdb itself (a
// loop in the debugger's Python, reached through the session but timed
// inside gdb); -1 when it did not answer.
double gdbOwnMicroseconds(GdbSession* gdb, const std::string& statement, long calls) {
    const std::string python = "python import time as t; s = t.perf_counter(); [" + statement +
                               " for _ in range(" + std::to_string(calls) +
                               ")]; print('%.3f' % ((t.perf_counter() - s) * 1e6 / " +
                               std::to_string(calls) + "))";
    const std::string answer =
        gdb_test::text(gdb->call_ex(gdb_test::listOf({"gdb_execute", python.c_str()}), true));
    double microseconds = -1;
    if (std::sscanf(answer.c_str(), "%lf", &microseconds) != 1) return -1;
    return microseconds;
}

// BM_GdbCommands/calls:N: in one run of the check program stopped after
// elaboration through the session, N times each of three requests through
// the session as the program sends them, each waiting for its answer:
// gdb's `print 1` and `x/16xb ADDRESS` (a memory read as a user types it;
// ADDRESS the run-time's state block) with GdbSession::gdb_cmd_ex, and the
// host's memory read of those 16 bytes (call_ex of gdb_read_mem, as the
// windows read); then the same N times inside gdb, timed by gdb: the two
// commands, and gdb's own read of the bytes (Inferior.read_memory).
// Counters in microseconds a call: print_session, print_gdb, x_session,
// x_gdb, read_session, read_gdb; the iteration's time is the session's x
// commands. Goal: a memory read through the session within 2 times gdb's
// own.
void BM_GdbCommands(benchmark::State& state) {
    const long calls = state.range(0);
    double printSession = 0, printGdb = 0, xSession = 0, xGdb = 0, readSession = 0, readGdb = 0;
    for (auto _ : state) {
        SessionRun run(V2_CONTROL_CHECK, "100");
        try {
            const std::string address =
                run.problem.empty()
                    ? gdb_test::text(run.gdb->call_ex(
                          gdb_test::listOf(
                              {"gdb_eval_silent", "(unsigned long)&telva_v2_control_state"}),
                          true))
                    : "";
            if (run.problem.empty() && address.empty())
                run.problem = "the program has no state block";
            if (run.problem.empty()) {
                auto session = [&](auto&& call) {
                    const auto start = std::chrono::steady_clock::now();
                    for (long i = 0; i < calls; ++i) call();
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                               .count() *
                           1e6 / double(calls);
                };
                const TclObject read = gdb_test::listOf({"gdb_read_mem", address.c_str(), "16"});
                const String x = String(("x/16xb " + address).c_str());
                printSession = session([&] {
                    TclObject answer = run.gdb->gdb_cmd_ex(String("print 1"), true);
                    benchmark::DoNotOptimize(answer);
                });
                xSession = session([&] {
                    TclObject answer = run.gdb->gdb_cmd_ex(x, true);
                    benchmark::DoNotOptimize(answer);
                });
                readSession = session([&] {
                    TclObject answer = run.gdb->call_ex(read, true);
                    benchmark::DoNotOptimize(answer);
                });
                printGdb =
                    gdbOwnMicroseconds(run.gdb, "gdb.execute('print 1', to_string=True)", calls);
                xGdb = gdbOwnMicroseconds(
                    run.gdb, "gdb.execute('x/16xb " + address + "', to_string=True)", calls);
                readGdb = gdbOwnMicroseconds(
                    run.gdb, "gdb.selected_inferior().read_memory(" + address + ", 16)", calls);
                if (printGdb < 0 || xGdb < 0 || readGdb < 0)
                    run.problem = "gdb did not time its own commands";
            }
        } catch (_jyx_telva_utl::Exception* e) {
            run.problem = e->toString().c_str();
        }
        run.close();
        if (!run.problem.empty()) {
            state.SkipWithError(run.problem.c_str());
            return;
        }
        state.SetIterationTime(xSession * double(calls) / 1e6);
    }
    state.counters["print_session_us"] = printSession;
    state.counters["print_gdb_us"] = printGdb;
    state.counters["x_session_us"] = xSession;
    state.counters["x_gdb_us"] = xGdb;
    state.counters["read_session_us"] = readSession;
    state.counters["read_gdb_us"] = readGdb;
}
BENCHMARK(BM_GdbCommands)
    ->ArgNames({"calls"})
    ->Arg(100)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
