// Recording transactions through a TLM tracer (runtime/recording/
// TlmTracer.h) in a real program under qemu: the run-time's check program
// (runtime/check/ControlCheck.cc: its initiator sends one transaction every
// 10 ns through a tracer) run for N nanoseconds untraced, then the same run
// with the tracer marked traced, which declares its track, starts the
// recorder and writes two records a transaction into its pipe. Each run is
// timed whole, qemu's start included, into a simulation directory of its
// own.
//
//   BM_RecordTransactions/N   N = 10^3 (the smoke run) and 10^6 ns (10^5 transactions). Counters
//                             "untraced" and "traced" (seconds of each
//                             run) and "ratio" (traced / untraced); a run
//                             of 10^6 ns whose ratio is above 3, or one
//                             whose program did not end as expected or
//                             recorded nothing when traced (something
//                             when not), fails. Goal: ratio <= 3
//
//   build/bench/tracer_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs the check program for `nanoseconds` (traced when `traced`) with its
// simulation directory in a folder made here (and only that folder
// removed); its seconds, or -1 when it did not print its summary or, traced,
// left nothing recorded in its simulation directory. Paths
// reach the fixed shell text through the environment, never spliced into
// it.
double timedRun(long nanoseconds, bool traced) {
    char work[] = "/tmp/tracer_bench.XXXXXX";
    if (::mkdtemp(work) == nullptr) return -1;
    ::setenv("BENCH_PROGRAM", V2_CONTROL_CHECK, 1);
    ::setenv("BENCH_NANOSECONDS", std::to_string(nanoseconds).c_str(), 1);
    ::setenv("BENCH_TRACE", traced ? "1" : "0", 1);
    ::setenv("V2_SIMULATION_DIRECTORY", work, 1);
    const char* command =
        "timeout -k 5 300 qemu-i386 -L / \"$BENCH_PROGRAM\" \"$BENCH_NANOSECONDS\" -1 "
        "\"$BENCH_TRACE\" 2>&1 | grep -c '^control_check: ticks'";
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    if (FILE* pipe = ::popen(command, "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uintmax_t recorded = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work, error))
        if (entry.is_regular_file()) recorded += entry.file_size();
    std::filesystem::remove_all(work);
    return out == "1\n" && (recorded > 0) == traced ? seconds : -1;
}

void BM_RecordTransactions(benchmark::State& state) {
    double untraced = 0;
    double traced = 0;
    for (auto _ : state) {
        const double plain = timedRun(state.range(0), false);
        const double recorded = timedRun(state.range(0), true);
        if (plain <= 0 || recorded <= 0) {
            state.SkipWithError("the check program did not end with its summary");
            return;
        }
        untraced += plain;
        traced += recorded;
    }
    const double runs = double(state.iterations());
    state.counters["untraced"] = untraced / runs;
    state.counters["traced"] = traced / runs;
    state.counters["ratio"] = traced / untraced;
    // A short run is mostly qemu's start and the recorder's.
    if (state.range(0) >= 1000000 && traced > 3 * untraced)
        state.SkipWithError("recording more than triples the run's time");
}
BENCHMARK(BM_RecordTransactions)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
