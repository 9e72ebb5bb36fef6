// A live run from telva's main window (the program itself, through the
// launcher v2home/bin/telva, under a virtual display) on a copy of the
// sample project (samples/router, built by the CTest fixture
// gdb.sample_build; the copy keeps its files' times, so its build is up to
// date), driven by its start-up script bench/live_run.tcl:
//
//   BM_MainWindowRun/0      Run > Simulate of one_initiator to the run's
//                           elaboration stop (the build's check, the gdb
//                           shell, gdb, qemu-i386, the design shown):
//                           counter "elaboration_stop_s" (aim: 3 s); the
//                           work window's tab closed to every process of
//                           the run gone: "close_s" (aim: 2 s)
//   BM_MainWindowRun/10000  the same with the project's memories made of
//                           10 000 bytes (its build redone once, before the
//                           timing): ram0.bytes opened in the design tree,
//                           every group, 10 000 element rows ("rows"); then a
//                           run of 100 ns: from the debugger's stop report
//                           to the tree redrawn with the stop's values
//                           (bytes[60] showing what the program wrote):
//                           "stop_update_ms" (aim: 50 ms); of it, the
//                           debugger's answer of the values' batch:
//                           "values_answered_ms"
//
// Each iteration is one start of telva; the figures are counters, the aims
// are no limits (a loaded machine is not a failure). The time of an
// iteration is the elaboration stop's.
//
//   build/bench/live_run_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

// Runs `arguments` (no shell) with `environment` added; its standard output
// and error joined, line by line, into `lines`. Its exit status, or -1.
int runProgram(const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment,
               std::vector<std::string>& lines) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        for (const auto& variable : environment)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[8192];
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    if (in != nullptr) std::fclose(in);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The numbers after `key` on the first line that starts with it, in
// `values`, or false.
bool figure(const std::vector<std::string>& lines, const std::string& key,
            std::vector<double*> values) {
    for (const std::string& line : lines) {
        if (line.compare(0, key.size() + 1, key + " ") != 0) continue;
        std::istringstream in(line.substr(key.size() + 1));
        for (double* value : values)
            if (!(in >> *value)) return false;
        return true;
    }
    return false;
}

// Sets MEMORY_SIZE of the project file `project` to `bytes`.
bool setMemorySize(const std::string& project, long bytes) {
    std::ifstream in(project);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::string from = "PreProcessorDefinitions {MEMORY_SIZE 256}";
    const auto at = content.find(from);
    if (at == std::string::npos) return false;
    content.replace(at, from.size(),
                    "PreProcessorDefinitions {MEMORY_SIZE " + std::to_string(bytes) + "}");
    std::ofstream(project) << content;
    return true;
}

std::string lastLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

void BM_MainWindowRun(benchmark::State& state) {
    const long rows = state.range(0);
    const std::string sample = V2_SAMPLE_BUILD;
    if (access((sample + "/router.v2p").c_str(), R_OK) != 0 ||
        access((sample + "/build/one_initiator").c_str(), X_OK) != 0) {
        state.SkipWithError("no built sample (run the CTest fixture gdb.sample_build)");
        return;
    }
    double elaboration = 0, update = 0, closing = 0, shown = 0, answered = 0;
    for (auto _ : state) {
        testsupport::TempDir dir;
        const std::string project = dir.path("router/router.v2p");
        std::vector<std::string> lines;
        if (runProgram({"cp", "-a", "--", sample, dir.path("router")}, {}, lines) != 0) {
            state.SkipWithError(("the sample cannot be copied: " + lastLines(lines)).c_str());
            break;
        }
        if (rows > 0 && !setMemorySize(project, rows)) {
            state.SkipWithError("the sample's project names no MEMORY_SIZE 256");
            break;
        }
        // The memory's object made again with the new size.
        if (rows > 0) std::remove(dir.path("router/build/memory.o").c_str());
        if (runProgram({"mkdir", "--", dir.path("tmp")}, {}, lines) != 0) {
            state.SkipWithError("no TMPDIR");
            break;
        }
        lines.clear();
        const std::string source = V2_SOURCE_DIR;
        const char* path = std::getenv("PATH");
        const int status =
            runProgram({source + "/tests/support/virtual-display.sh", "-s",
                        "-screen 0 1600x1000x24", source + "/v2home/bin/telva", project},
                       {{"PATH", std::string(V2_TOOLS_DIR) + ":" + (path != nullptr ? path : "")},
                        {"V2_HOME", source + "/v2home"},
                        {"TELVA_PROGRAM", V2_TELVA},
                        {"TMPDIR", dir.path("tmp")},
                        {"TELVA_WORKSPACE_DIRECTORY", dir.path("workspace")},
                        {"V2_TOP_LEVEL_SCRIPT", source + "/tests/support/top-level.tcl"},
                        {"V2_TCL_STARTUP_FILE", source + "/bench/live_run.tcl"},
                        {"V2_BENCH_ROWS", std::to_string(rows)}},
                       lines);
        if (status != 0 || !figure(lines, "elaboration_stop", {&elaboration}) ||
            !figure(lines, "close", {&closing}) ||
            (rows > 0 && !figure(lines, "stop_update", {&update, &shown, &answered}))) {
            state.SkipWithError(
                ("telva ended with status " + std::to_string(status) + ":\n" + lastLines(lines))
                    .c_str());
            break;
        }
        state.SetIterationTime(elaboration);
    }
    state.counters["elaboration_stop_s"] = elaboration;
    state.counters["close_s"] = closing;
    if (rows > 0) {
        state.counters["stop_update_ms"] = update * 1000;
        state.counters["rows"] = shown;
        state.counters["values_answered_ms"] = answered * 1000;
    }
}
BENCHMARK(BM_MainWindowRun)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
