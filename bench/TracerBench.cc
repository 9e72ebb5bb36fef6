// Recording transactions through a TLM tracer (target/runtime/recording/
// TlmTracer.h) in a real program under qemu: the run-time's check program
// (target/runtime/check/ControlCheck.cc: its initiator sends one transaction every
// 10 ns through a tracer) run for N nanoseconds untraced, then the same run
// with the tracer marked traced, which declares its track, starts
// v2_recorder and writes two records a transaction into its pipe; the
// recorder writes the binary script. Each run is timed whole, qemu's start
// included, into a simulation directory of its own; the types database the
// recorder reads is imported once, untimed.
//
//   BM_RecordTransactions/N   N = 10^3 (the smoke run) and 10^6 ns (10^5
//                             transactions). Counters "untraced" and
//                             "traced" (seconds of each run), "ratio"
//                             (traced / untraced) and "transactions" (in
//                             the traced run's binary script). A run whose
//                             program does not end with its summary, whose
//                             script does not hold N / 10 transactions, or
//                             (for 10^6 ns) whose ratio is above 3, fails.
//                             Goal: ratio <= 3
//
//   build/bench/tracer_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The output of a fixed shell command (its paths reach it through the
// environment, never spliced into it).
std::string shell(const char* command) {
    std::string out;
    if (FILE* pipe = ::popen(command, "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// A folder made here for the whole program, removed at its end (only it).
struct Work {
    std::string path;
    Work() {
        char name[] = "/tmp/tracer_bench.XXXXXX";
        if (::mkdtemp(name) != nullptr) path = name;
    }
    ~Work() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

// The check program's types database, imported once; false when it cannot
// be.
bool importTypes(const Work& work) {
    static const bool imported = [&] {
        ::setenv("BENCH_PROGRAM", V2_CONTROL_CHECK, 1);
        ::setenv("BENCH_TYPES_TOOL", V2_TYPES_DB_TOOL, 1);
        ::setenv("V2_TYPES_DATABASE", (work.path + "/types.db").c_str(), 1);
        return shell(
                   "\"$BENCH_TYPES_TOOL\" import \"$BENCH_PROGRAM\" \"$V2_TYPES_DATABASE\" "
                   ">/dev/null 2>&1 && echo ok") == "ok\n";
    }();
    return imported;
}

// Runs the check program for `nanoseconds` (traced when `traced`) with its
// simulation directory `directory`; its seconds, or -1 when it did not
// print its summary.
double timedRun(long nanoseconds, bool traced, const std::string& directory) {
    std::filesystem::create_directories(directory);
    ::setenv("BENCH_NANOSECONDS", std::to_string(nanoseconds).c_str(), 1);
    ::setenv("BENCH_TRACE", traced ? "1" : "0", 1);
    ::setenv("V2_SIMULATION_DIRECTORY", directory.c_str(), 1);
    ::setenv("V2_RECORDER", V2_RECORDER, 1);
    const auto start = std::chrono::steady_clock::now();
    const std::string out = shell(
        "timeout -k 5 300 qemu-i386 -L / \"$BENCH_PROGRAM\" \"$BENCH_NANOSECONDS\" -1 "
        "\"$BENCH_TRACE\" 2>&1 | grep -c '^control_check: ticks'");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out == "1\n" ? seconds : -1;
}

// The transactions that the binary script in `directory` starts.
long recordedTransactions(const std::string& directory) {
    ::setenv("BENCH_SCRIPT_TOOL", V2_BINARY_SCRIPT_TOOL, 1);
    ::setenv("BENCH_SCRIPT", (directory + "/JYX_TELVA_SIM_history.data").c_str(), 1);
    return std::atol(shell("\"$BENCH_SCRIPT_TOOL\" dump \"$BENCH_SCRIPT\" 2>/dev/null | "
                           "grep -c '^::v2::wave_db::start_transaction '")
                         .c_str());
}

void BM_RecordTransactions(benchmark::State& state) {
    static const Work work;
    if (work.path.empty() || !importTypes(work)) {
        state.SkipWithError("no work folder, or the check program's types cannot be imported");
        return;
    }
    const long nanoseconds = state.range(0);
    double untraced = 0;
    double traced = 0;
    long transactions = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string directory = work.path + "/run" + std::to_string(++run);
        const double plain = timedRun(nanoseconds, false, directory + "/untraced");
        const double recorded = timedRun(nanoseconds, true, directory + "/traced");
        if (plain <= 0 || recorded <= 0) {
            state.SkipWithError("the check program did not end with its summary");
            return;
        }
        untraced += plain;
        traced += recorded;
        transactions = recordedTransactions(directory + "/traced");
        std::filesystem::remove_all(directory);
    }
    const double runs = double(state.iterations());
    state.counters["untraced"] = untraced / runs;
    state.counters["traced"] = traced / runs;
    state.counters["ratio"] = traced / untraced;
    state.counters["transactions"] = double(transactions);
    if (transactions != nanoseconds / 10)
        state.SkipWithError("the binary script does not hold every transaction");
    // A short run is mostly qemu's start and the recorder's.
    else if (nanoseconds >= 1000000 && traced > 3 * untraced)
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
