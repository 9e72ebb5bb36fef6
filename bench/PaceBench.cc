// The pace of a run through the tool against plain gdb on the same binary
// under qemu-i386, each figure of the tool beside plain gdb's from the same
// benchmark run. The program is the run-time's check program
// (target/runtime/check/ControlCheck.cc: a 1 ns clock, the clocked method
// Clocked::tick, "clocked.tick", run at each rising edge, an initiator, a
// processor stand-in, and "late.run", which never runs), started with its
// simulated time in nanoseconds. The tool is v2_simulate run PROGRAM
// COMMANDS -arguments NS, plain gdb is `gdb -batch` on qemu's stub with a
// command file, as a user runs them; the times are read here, from the
// start of each program to the lines it prints (the tool flushes its output
// after each command; gdb's `echo` marks the places in its script).
//
//   BM_ProcessStopPace/stops:N
//                         N stops at a process breakpoint on clocked.tick
//                         through the tool: from its line "breakpoint
//                         process clocked.tick" through N times "continue"
//                         to its line "quit", minus the same from the line
//                         of a breakpoint on late.run straight to "quit",
//                         per stop; against plain gdb, stopped at the line
//                         of sc_main that calls sc_start: from `break
//                         Clocked::tick` through N times `continue`. Counters
//                         "tool_ms" and "gdb_ms" a stop, "ratio" tool / gdb.
//                         Goal: ratio 1.5 or less
//   BM_RunToEndPace/ns:N  the run to the program's end without a
//                         breakpoint: a run of N ns minus one of 0 ns (the
//                         difference is the simulation's own time): the
//                         tool from its elaboration stop ("continue") to its
//                         line "end ...", plain gdb from its stop at the line
//                         that calls sc_start (`continue`) to the end, and
//                         qemu-i386 alone, its whole run. Counters "tool_s",
//                         "gdb_s", "qemu_s" and "ratio" tool / qemu alone.
//                         Goal: ratio 1.2 or less
//   BM_StartPace          from the start to the elaboration stop: the tool
//                         to the line "stop elaborated ..." it prints there
//                         (the design database written and both loaded, in
//                         a new simulation directory), plain gdb to its stop
//                         at the line of sc_main that calls sc_start (the
//                         first line after elaboration). The tool's first
//                         run imports the program's types (counter
//                         "tool_first_s") and keeps them (V2_TYPES_CACHE);
//                         the second takes them as kept ("tool_s"), as a
//                         run of the windows takes the database its build
//                         made. Counters "tool_s", "tool_first_s", "gdb_s"
//                         and "ratio" (tool_s / gdb_s). Goal: ratio 1.3 or
//                         less
//
// Each run's outcome is checked (the tool's stops at clocked.tick, gdb's
// hits, the program's line of ticks at its end); a run that goes wrong ends
// the benchmark with an error. No bound on time is judged here: the smoke
// run (stops:10, ns:1000) shows that the benchmarks run.
//
//   build/bench/pace_bench --benchmark_repetitions=3
//   build/bench/pace_bench --benchmark_filter=BM_ProcessStopPace/stops:300
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/TempDir.h"

namespace {

// A program's run: its exit status (-1 when it could not be started or did
// not exit), its standard output, its seconds from its start to its end and
// to the first line that begins with each marker (-1 when none did).
struct Run {
    int status = -1;
    std::string out;
    double seconds = 0;
    std::vector<double> marked;
    // The seconds from the first line of marker `from` to the first of
    // marker `to`; -1 when either is missing.
    double between(size_t from, size_t to) const {
        if (marked.size() <= std::max(from, to) || marked[from] < 0 || marked[to] < 0) return -1;
        return marked[to] - marked[from];
    }
};

// Runs `arguments` (no shell) with `settings` ("NAME=VALUE") added to its
// environment, its standard error left to this program's.
Run runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
               const std::vector<std::string>& markers = {}) {
    Run run;
    run.marked.assign(markers.size(), -1);
    int out[2];
    if (pipe(out) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (FILE* in = fdopen(out[0], "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, in) != nullptr) {
            for (size_t i = 0; i < markers.size(); ++i)
                if (run.marked[i] < 0 &&
                    std::string(line).compare(0, markers[i].size(), markers[i]) == 0)
                    run.marked[i] = since();
            run.out += line;
        }
        std::fclose(in);
    } else {
        close(out[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.seconds = since();
    return run;
}

// The lines of `text` that begin with `prefix`.
int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++count;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

// The line of the check program's source that calls sc_start; 0 when none.
int startLine() {
    std::ifstream in(V2_CONTROL_CHECK_SOURCE);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find("sc_core::sc_start(") != std::string::npos) return number;
    return 0;
}

const std::vector<std::string> kQuiet = {"SC_COPYRIGHT_MESSAGE=DISABLE"};

// The check program of `nanoseconds` under the tool with the commands
// `text` (its temporary files in `dir`, its kept types databases in
// `dir`'s "kept").
Run tool(testsupport::TempDir& dir, long nanoseconds, const std::string& text,
         const std::vector<std::string>& markers = {}) {
    const std::string commands = dir.path("commands");
    std::ofstream(commands) << text;
    return runProgram(
        {V2_SIMULATE, "run", V2_CONTROL_CHECK, commands, "-arguments", std::to_string(nanoseconds)},
        {"SC_COPYRIGHT_MESSAGE=DISABLE", "TMPDIR=" + dir.path(),
         "V2_TYPES_CACHE=" + dir.path("kept")},
        markers);
}

// The check program of `nanoseconds` under plain gdb attached to qemu's
// stub, reading the commands `script` (gdb -batch ends after them). The
// paths reach the fixed shell text through the environment only.
Run plainGdb(testsupport::TempDir& dir, long nanoseconds, const std::string& script,
             const std::vector<std::string>& markers = {}) {
    const std::string file = dir.path("plain.gdb");
    const std::string socket = dir.path("stub");
    std::ofstream(file) << "set pagination off\nset confirm off\ntarget remote " << socket << "\n"
                        << script << "\nkill\nquit\n";
    const char* shell =
        "qemu-i386 -L / -g \"$PACE_SOCKET\" \"$PACE_PROGRAM\" \"$PACE_NS\" & qemu=$!; "
        "for i in $(seq 6000); do [ -S \"$PACE_SOCKET\" ] && break; "
        "kill -0 $qemu 2>/dev/null || break; sleep 0.005; done; "
        "gdb -batch -nx -iex 'set debuginfod enabled off' -iex 'set auto-load off' "
        "-iex 'set sysroot /' \"$PACE_PROGRAM\" -x \"$PACE_SCRIPT\" 2>&1; wait $qemu";
    return runProgram(
        {"/bin/sh", "-c", shell},
        {"SC_COPYRIGHT_MESSAGE=DISABLE", "PACE_SOCKET=" + socket, "PACE_PROGRAM=" V2_CONTROL_CHECK,
         "PACE_NS=" + std::to_string(nanoseconds), "PACE_SCRIPT=" + file},
        markers);
}

// The check program of `nanoseconds` under qemu-i386 alone.
Run qemuAlone(long nanoseconds) {
    return runProgram(
        {"/usr/bin/qemu-i386", "-L", "/", V2_CONTROL_CHECK, std::to_string(nanoseconds)}, kQuiet);
}

// Why `run` is not the program's whole run to `nanoseconds` (its line of
// ticks at the end); empty when it is.
std::string notToEnd(const Run& run, long nanoseconds, const char* what) {
    // A tick each nanosecond.
    const std::string end = "control_check: ticks " + std::to_string(nanoseconds) + " ";
    if (run.out.find(end) == std::string::npos)
        return std::string(what) + " did not run the program to " + std::to_string(nanoseconds) +
               " ns: " + run.out.substr(0, 2000);
    return "";
}

void BM_ProcessStopPace(benchmark::State& state) {
    const int stops = int(state.range(0));
    const long nanoseconds = 2L * stops + 100;
    const int line = startLine();
    if (line == 0) {
        state.SkipWithError("no call of sc_start in the check program's source");
        return;
    }
    const std::string toStart = "break ControlCheck.cc:" + std::to_string(line) + "\ncontinue\n";
    std::string continues;
    for (int i = 0; i < stops; ++i) continues += "continue\n";
    // The tool: from the breakpoint's line to the end of the quit, which
    // the run without stops has too (its breakpoint on late.run, which
    // never runs).
    const std::vector<std::string> toolMarks = {"breakpoint process ", "quit"};
    const std::vector<std::string> gdbMarks = {"armed", "done"};
    double toolStop = 0;
    double gdbStop = 0;
    for (auto _ : state) {
        testsupport::TempDir dir;
        const Run with = tool(dir, nanoseconds,
                              "break-process clocked.tick\n" + continues + "quit\n", toolMarks);
        const Run without = tool(dir, nanoseconds, "break-process late.run\nquit\n", toolMarks);
        const Run gdbWith = plainGdb(
            dir, nanoseconds,
            toStart + "break Clocked::tick\necho armed\\n\n" + continues + "echo done\\n\n",
            gdbMarks);
        const int heard = countLines(with.out, "stop process ");
        if (with.status != 0 || without.status != 0 || heard != stops || with.between(0, 1) < 0 ||
            without.between(0, 1) < 0) {
            state.SkipWithError(("the tool's runs ended " + std::to_string(with.status) + " and " +
                                 std::to_string(without.status) + " with " + std::to_string(heard) +
                                 " process stops: " + with.out.substr(0, 2000))
                                    .c_str());
            return;
        }
        const int hits = countLines(gdbWith.out, "Breakpoint 2, Clocked::tick");
        if (hits != stops || gdbWith.between(0, 1) < 0) {
            state.SkipWithError(("plain gdb stopped " + std::to_string(hits) +
                                 " times at Clocked::tick: " + gdbWith.out.substr(0, 2000))
                                    .c_str());
            return;
        }
        toolStop = (with.between(0, 1) - without.between(0, 1)) / stops;
        gdbStop = gdbWith.between(0, 1) / stops;
        state.SetIterationTime(toolStop * stops > 0 ? toolStop * stops : 0);
    }
    state.counters["tool_ms"] = toolStop * 1000;
    state.counters["gdb_ms"] = gdbStop * 1000;
    state.counters["ratio"] = gdbStop > 0 ? toolStop / gdbStop : 0;
}
BENCHMARK(BM_ProcessStopPace)
    ->ArgNames({"stops"})
    ->Arg(10)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_RunToEndPace(benchmark::State& state) {
    const long nanoseconds = state.range(0);
    const int line = startLine();
    if (line == 0) {
        state.SkipWithError("no call of sc_start in the check program's source");
        return;
    }
    // The tool and gdb: from the elaboration stop (gdb's at the line that
    // calls sc_start) to the program's end; qemu alone: its whole run.
    const std::vector<std::string> toolMarks = {"stop elaborated ", "end "};
    const std::vector<std::string> gdbMarks = {"elaborated", "ended"};
    const std::string gdbScript = "break ControlCheck.cc:" + std::to_string(line) +
                                  "\ncontinue\necho elaborated\\n\ncontinue\necho ended\\n\n";
    double toolRun = 0;
    double gdbRun = 0;
    double qemuRun = 0;
    for (auto _ : state) {
        testsupport::TempDir dir;
        const Run toolLong = tool(dir, nanoseconds, "continue\n", toolMarks);
        const Run toolShort = tool(dir, 0, "continue\n", toolMarks);
        const Run gdbLong = plainGdb(dir, nanoseconds, gdbScript, gdbMarks);
        const Run gdbShort = plainGdb(dir, 0, gdbScript, gdbMarks);
        const Run qemuLong = qemuAlone(nanoseconds);
        const Run qemuShort = qemuAlone(0);
        for (const auto& [run, ns, what] : {std::make_tuple(&toolLong, nanoseconds, "the tool"),
                                            std::make_tuple(&toolShort, 0L, "the tool"),
                                            std::make_tuple(&gdbLong, nanoseconds, "plain gdb"),
                                            std::make_tuple(&gdbShort, 0L, "plain gdb"),
                                            std::make_tuple(&qemuLong, nanoseconds, "qemu-i386"),
                                            std::make_tuple(&qemuShort, 0L, "qemu-i386")}) {
            std::string problem = notToEnd(*run, ns, what);
            if (problem.empty() && run->status != 0)
                problem = std::string(what) + " ended with status " + std::to_string(run->status);
            if (problem.empty() && run->marked.size() == 2 && run->between(0, 1) < 0)
                problem = std::string(what) +
                          " did not show the elaboration and the end: " + run->out.substr(0, 2000);
            if (!problem.empty()) {
                state.SkipWithError(problem.c_str());
                return;
            }
        }
        if (countLines(toolLong.out, "end status 0") != 1) {
            state.SkipWithError(
                ("the tool did not report the program's end: " + toolLong.out.substr(0, 2000))
                    .c_str());
            return;
        }
        toolRun = toolLong.between(0, 1) - toolShort.between(0, 1);
        gdbRun = gdbLong.between(0, 1) - gdbShort.between(0, 1);
        qemuRun = qemuLong.seconds - qemuShort.seconds;
        state.SetIterationTime(toolRun > 0 ? toolRun : 0);
    }
    state.counters["tool_s"] = toolRun;
    state.counters["gdb_s"] = gdbRun;
    state.counters["qemu_s"] = qemuRun;
    state.counters["ratio"] = qemuRun > 0 ? toolRun / qemuRun : 0;
}
BENCHMARK(BM_RunToEndPace)
    ->ArgNames({"ns"})
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_StartPace(benchmark::State& state) {
    const int line = startLine();
    if (line == 0) {
        state.SkipWithError("no call of sc_start in the check program's source");
        return;
    }
    double toolStart = 0;
    double toolFirst = 0;
    double gdbStart = 0;
    for (auto _ : state) {
        testsupport::TempDir dir;
        // The first run imports the program's types and keeps them, the
        // second takes them as kept.
        const Run toolFirstRun = tool(dir, 10, "quit\n", {"stop elaborated "});
        const Run toolRun = tool(dir, 10, "quit\n", {"stop elaborated "});
        const Run gdbRun = plainGdb(
            dir, 10,
            "break ControlCheck.cc:" + std::to_string(line) + "\ncontinue\necho reached\\n",
            {"reached"});
        for (const Run* run : {&toolFirstRun, &toolRun}) {
            if (run->status != 0 || run->marked[0] < 0) {
                state.SkipWithError(
                    ("the tool printed no elaboration stop: " + run->out.substr(0, 2000)).c_str());
                return;
            }
        }
        if (gdbRun.marked[0] < 0 || gdbRun.out.find("Breakpoint 1, sc_main") == std::string::npos) {
            state.SkipWithError(
                ("plain gdb did not stop in sc_main: " + gdbRun.out.substr(0, 2000)).c_str());
            return;
        }
        toolStart = toolRun.marked[0];
        toolFirst = toolFirstRun.marked[0];
        gdbStart = gdbRun.marked[0];
        state.SetIterationTime(toolStart);
    }
    state.counters["tool_s"] = toolStart;
    state.counters["tool_first_s"] = toolFirst;
    state.counters["gdb_s"] = gdbStart;
    state.counters["ratio"] = gdbStart > 0 ? toolStart / gdbStart : 0;
}
BENCHMARK(BM_StartPace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
