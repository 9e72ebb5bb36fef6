// What the run-time library's hooks cost each activation and delta cycle of
// a program, under qemu-i386 as the debugger runs it. The run-time takes
// over SystemC's method runs, threads' waits and returns, event triggers and
// signal updates (target/runtime/control/ProcessBreaks.cc, WaitStarts.cc,
// Watches.cc, Spawned.cc): without the debugger they only call the
// library's own, under it (V2_RUNNING_UNDER_GDB "1") they compare each
// activation with the process breakpoints, note each wait, look at each
// trigger, and report the run's progress. The program is the run-time's
// hooks check (target/runtime/check/HooksCheck.cc: FIFO pairs of threads,
// clocked methods, a signal's method, a thread of delta notifications),
// which counts its activations and delta cycles, run three ways:
//
//   plain     built without the run-time library
//   linked    with the library linked whole, not under the debugger: the
//             hooks only call SystemC's own
//   hooks     the same with V2_RUNNING_UNDER_GDB "1" (no debugger: nothing
//             stops it), the hooks at work
//
//   BM_HookCost/ns:N      each way run for N ns and for 0 ns, the processor
//                         time of the run (qemu's user and system time, its
//                         start and the elaboration taken out by the 0 ns
//                         run). Counters "activations" and "deltas" (the
//                         program's), "linked_ns_per_activation" and
//                         "hooks_ns_per_activation" (the time each way adds
//                         to the plain program's, per activation; "..._per_delta"
//                         the same per delta cycle), "ratio" (hooks / linked:
//                         the run under the debugger's hooks against the
//                         program alone, as users run it) and "linked_ratio"
//                         (linked / plain). A run whose counts differ between
//                         the ways fails. Goal: ratio 1.2 or less
//
// The debugger adds a cost of its own where it keeps a breakpoint in the
// program (qemu-i386 runs the code of that breakpoint's page one instruction
// at a time): bench/PaceBench.cc's BM_RunToEndPace measures the whole run
// through v2_simulate. No bound on time is judged here: the smoke run
// (ns:10000) shows that the benchmark runs.
//
//   build/bench/runtime_hooks_bench --benchmark_filter=BM_HookCost/ns:1000000
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One run of the program: its processor time in seconds and its counts;
// seconds -1 when it did not end with its line.
struct Run {
    double seconds = -1;
    unsigned long activations = 0;
    unsigned long long deltas = 0;
};

Run runOnce(const char* program, long nanoseconds, bool hooks) {
    Run run;
    int pipe[2];
    if (::pipe(pipe) != 0) return run;
    const std::string length = std::to_string(nanoseconds);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::close(pipe[1]);
        if (hooks)
            ::setenv("V2_RUNNING_UNDER_GDB", "1", 1);
        else
            ::unsetenv("V2_RUNNING_UNDER_GDB");
        ::unsetenv("V2_STOP_AFTER_ELABORATION");
        ::unsetenv("V2_SIMULATION_DIRECTORY");
        ::setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);
        ::execlp("qemu-i386", "qemu-i386", "-L", "/", program, length.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    const size_t line = out.find("hooks_check: activations ");
    if (line == std::string::npos ||
        std::sscanf(out.c_str() + line, "hooks_check: activations %lu deltas %llu",
                    &run.activations, &run.deltas) != 2)
        return run;
    run.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// The run of `nanoseconds` less the run of none: the simulation's own
// processor time, and the counts of the longer run.
Run simulated(const char* program, long nanoseconds, bool hooks) {
    Run whole = runOnce(program, nanoseconds, hooks);
    const Run start = runOnce(program, 0, hooks);
    if (whole.seconds < 0 || start.seconds < 0) return Run();
    whole.seconds -= start.seconds;
    return whole;
}

void BM_HookCost(benchmark::State& state) {
    const long nanoseconds = state.range(0);
    Run plain, linked, hooks;
    for (auto _ : state) {
        plain = simulated(V2_HOOKS_CHECK_PLAIN, nanoseconds, false);
        linked = simulated(V2_HOOKS_CHECK, nanoseconds, false);
        hooks = simulated(V2_HOOKS_CHECK, nanoseconds, true);
        if (plain.seconds < 0 || linked.seconds < 0 || hooks.seconds < 0) {
            state.SkipWithError("the hooks check did not end with its counts");
            return;
        }
        if (linked.activations != plain.activations || hooks.activations != plain.activations ||
            linked.deltas != plain.deltas || hooks.deltas != plain.deltas) {
            state.SkipWithError("the run-time library changed the program's run");
            return;
        }
        state.SetIterationTime(hooks.seconds);
    }
    const double activations = double(plain.activations);
    const double deltas = double(plain.deltas);
    state.counters["activations"] = activations;
    state.counters["deltas"] = deltas;
    state.counters["linked_ns_per_activation"] =
        (linked.seconds - plain.seconds) * 1e9 / activations;
    state.counters["hooks_ns_per_activation"] = (hooks.seconds - plain.seconds) * 1e9 / activations;
    state.counters["linked_ns_per_delta"] = (linked.seconds - plain.seconds) * 1e9 / deltas;
    state.counters["hooks_ns_per_delta"] = (hooks.seconds - plain.seconds) * 1e9 / deltas;
    state.counters["ratio"] = linked.seconds > 0 ? hooks.seconds / linked.seconds : 0;
    state.counters["linked_ratio"] = plain.seconds > 0 ? linked.seconds / plain.seconds : 0;
}
BENCHMARK(BM_HookCost)
    ->ArgName("ns")
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
