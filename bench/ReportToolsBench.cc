// The report tools on synthetic runs written by the sample-data library
// (int tracks under "top", an event every 1 to 16 ticks):
//   DumpEvents/N        telva_dump_events of one track of N events to
//                       /dev/null, the database opened in each iteration;
//                       lines_per_second counts the item lines
//   SummaryReport/T/N   telva_summary_report of T tracks of N events each
//                       (whole-run values of every track, the summary file
//                       read through the script library) to /dev/null
// The directories are written under $V2_BENCH_DIR (default a folder of this
// process under $TMPDIR, else /tmp) on first use and removed at the end
// unless V2_BENCH_KEEP is set; 20 tracks of 10^7 events take about 700 MB
// and a minute or two to write.
//
//   build/bench/report_tools_bench --benchmark_filter='DumpEvents/10000000'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "telva-reports/Commands.h"
#include "utl/ShellUtilities.h"
#include "v2-sample-data/SampleData.h"

namespace {

using namespace _jyx_telva_v2;

std::string benchDirectory() {
    const char* d = getenv("V2_BENCH_DIR");
    if (d != nullptr && *d) return d;
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/v2-report-bench-" +
           std::to_string(getpid());
}

// The simulation directory of `tracks` int tracks of `events` events, made
// on first use.
std::string runOf(uint64_t tracks, uint64_t events) {
    std::string base = benchDirectory();
    mkdir(base.c_str(), 0700);
    std::string directory =
        base + "/run-" + std::to_string(tracks) + "x" + std::to_string(events) + ".sim";
    struct stat info;
    if (stat(directory.c_str(), &info) == 0) return directory;
    sample_data::Options options;
    options.synthetic = true;
    options.tracks = tracks;
    options.events = events;
    options.type = "int";
    options.output = directory;
    options.threads = tracks > 1 ? 4 : 1;
    std::string error;
    if (sample_data::run(options, error) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", directory.c_str(), error.c_str());
        std::exit(1);
    }
    return directory;
}

int openNull() {
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("/dev/null");
        std::exit(1);
    }
    return fd;
}

void DumpEvents(benchmark::State& state) {
    const uint64_t events = uint64_t(state.range(0));
    report_tools::DumpOptions options;
    options.directory = runOf(1, events);
    options.units = "ns";
    int fd = openNull();
    for (auto _ : state) {
        report_tools::Output out(fd);
        std::string problem;
        if (report_tools::dumpEvents(options, out, problem) != 0) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    close(fd);
    state.counters["lines_per_second"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsIterationInvariantRate);
}

void SummaryReport(benchmark::State& state) {
    report_tools::SummaryOptions options;
    options.directory = runOf(uint64_t(state.range(0)), uint64_t(state.range(1)));
    const std::string home = std::string(V2_SOURCE_DIR) + "/v2home";
    int fd = openNull();
    for (auto _ : state) {
        report_tools::Output out(fd);
        std::string problem;
        if (report_tools::summaryReport(options, home, out, problem) != 0) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    close(fd);
}

BENCHMARK(DumpEvents)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SummaryReport)
    ->Args({2, 100000})
    ->Args({20, 10000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter(argv[0]);
    if (interp == nullptr) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (getenv("V2_BENCH_KEEP") == nullptr)
        _jyx_telva_utl::ShellUtilities::rm_rf(benchDirectory().c_str());
    _jyx_telva_tcl::utl::TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
    return 0;
}
