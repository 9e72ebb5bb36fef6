// Run control of a real program under gdb and qemu: the run-time's check
// program (runtime/check/ControlCheck.cc: a 1 ns clock, two edges a
// nanosecond) stopped after elaboration, given one break time N
// nanoseconds ahead, and run to it. Only that run is timed (by gdb's
// Python, control_gdb_bench.py); gdb's start and qemu's are not.
//
//   BM_RunToBreakTime/N   N = 1000 and 100000 ns (2 * 10^5 clock edges, each
//                         a time step). Counter "stops": the control's stops
//                         in all, elaboration included; a run with other
//                         than 2 fails (no stop per delta cycle or time
//                         step). Goal: the run of 100 000 ns under 2 s
//   BM_ProcessBreakpoint/N
//                         a process breakpoint on "late.run", which runs
//                         once after about N activations of the others
//                         (the clock's two methods and clocked.tick each
//                         nanosecond, cpu.run every 5, initiator.run every
//                         10), each a hit of gdb's dispatch breakpoints that
//                         goes on at once (v2home/tcl/gdb/dispatch.py; a
//                         thread's return to the scheduler is one more);
//                         timed from the continue to the stop there.
//                         Counter "activations": the dispatches of the
//                         others before it. Goal: 1000 activations under 5 s
//
//   build/bench/control_gdb_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs the program under qemu's gdbstub (with ARGUMENTS, numbers) and gdb
// with the script (its environment SETTING, "NAME=VALUE"); the script's
// line, or "" when it printed none. Paths reach the fixed shell text through
// the environment, never spliced into it; the work folder is made here and
// only that folder is removed.
std::string runScript(const std::string& arguments, const std::string& setting) {
    char work[] = "/tmp/control_gdb_bench.XXXXXX";
    if (::mkdtemp(work) == nullptr) return "";
    const std::string name = setting.substr(0, setting.find('='));
    ::setenv("BENCH_WORK", work, 1);
    ::setenv("BENCH_PROGRAM", V2_CONTROL_CHECK, 1);
    ::setenv("BENCH_ARGUMENTS", arguments.c_str(), 1);
    ::setenv("V2_SOURCE_DIR", V2_SOURCE_DIR, 1);
    ::setenv(name.c_str(), setting.substr(name.size() + 1).c_str(), 1);
    const char* command =
        "V2_RUNNING_UNDER_GDB=1 V2_STOP_AFTER_ELABORATION=1 timeout -k 5 120 qemu-i386 -L / "
        "-g \"$BENCH_WORK/s\" \"$BENCH_PROGRAM\" $BENCH_ARGUMENTS "
        ">\"$BENCH_WORK/program.log\" 2>&1 & qemu=$!; "
        "for i in $(seq 500); do [ -S \"$BENCH_WORK/s\" ] && break; sleep 0.01; done; "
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
    ::unsetenv(name.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return out;
}

std::string runOnce(long nanoseconds) {
    return runScript(std::to_string(nanoseconds * 2),
                     "CONTROL_BREAK=" + std::to_string(nanoseconds * 1000));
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

// The others run about 3.3 times a nanosecond.
void BM_ProcessBreakpoint(benchmark::State& state) {
    const long late = state.range(0) * 10 / 33;
    double activations = 0;
    for (auto _ : state) {
        std::string line = runScript(std::to_string(late * 4) + " " + std::to_string(late),
                                     "CONTROL_PROCESS=late.run");
        double elapsed = 0;
        char name[64] = {};
        int count = 0;
        if (std::sscanf(line.c_str(), "elapsed %lf process %63s activations %d", &elapsed, name,
                        &count) != 3) {
            state.SkipWithError(("no answer from gdb: " + line).c_str());
            return;
        }
        if (std::string(name) != "late.run") {
            state.SkipWithError(("stopped at " + std::string(name)).c_str());
            return;
        }
        activations = count;
        state.SetIterationTime(elapsed);
    }
    state.counters["activations"] = activations;
}
BENCHMARK(BM_ProcessBreakpoint)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
