// The demo tool v2_simulate on the sample virtual prototype (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build), from its
// start to the run's elaboration stop: the tool's interpreter and documents,
// the simulation document, the gdb shell, telva_gdb, the program under
// qemu-i386 stopped in sc_main and continued to the run-time's elaboration
// stop, which the tool prints ("stop elaborated ..."). Timed from the
// tool's start to that line; its quit and end are outside the timing (the
// tool must still end with status 0).
//
//   BM_SimulateToElaborationStop   counter "seconds"; bound 3 s (an optimised
//                                  build fails the run above it, except
//                                  the suite's smoke run). The
//                                  figure: --benchmark_repetitions=5, the
//                                  median
//
//   build/bench/simulate_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SampleBenchSupport.h"
#include "SmokeRun.h"
#include "support/TempDir.h"

namespace {

const double kBoundSeconds = 3.0;

// Runs `arguments` (no shell) with TMPDIR set to `tmp`; reads its standard
// output line by line and sets `seconds` when a line begins with `marker`.
// Its exit status, or -1 when it could not be started.
int runUntil(const std::vector<std::string>& arguments, const std::string& tmp,
             const std::string& marker, double& seconds) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("TMPDIR", tmp.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[4096];
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr)
        if (seconds < 0 && std::string(line).compare(0, marker.size(), marker) == 0)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (in != nullptr) std::fclose(in);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SimulateToElaborationStop(benchmark::State& state) {
    const std::string missing = bench::sampleMissing(V2_SAMPLE_BUILD "/build/one_initiator");
    if (!missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    testsupport::TempDir dir;
    const std::string commands = dir.path("commands");
    std::ofstream(commands) << "quit\n";
    const std::vector<std::string> arguments = {V2_SIMULATE,
                                                "run",
                                                V2_SAMPLE_BUILD "/build/one_initiator",
                                                commands,
                                                "-stop-after-elaboration",
                                                "1"};
    double seconds = 0;
    for (auto _ : state) {
        double stopped = -1;
        const int status = runUntil(arguments, dir.path(), "stop elaborated ", stopped);
        state.SetIterationTime(stopped < 0 ? 0 : stopped);
        if (stopped < 0) {
            state.SkipWithError("v2_simulate printed no elaboration stop");
            break;
        }
        if (status != 0) {
            state.SkipWithError("v2_simulate did not end with status 0");
            break;
        }
        seconds = stopped;
#ifdef NDEBUG
        if (!bench::isSmokeRun() && seconds > kBoundSeconds) {
            state.SkipWithError("the elaboration stop took longer than its bound of 3 s");
            break;
        }
#endif
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_SimulateToElaborationStop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
