// Recomputing the lines of an analysis window after a zoom: 15 attribute
// lines of 2000 points (the argument; also 16000, to see that the work
// outside the query grows with the points and no faster) over synthetic int
// tracks of 10^6 events each, the view alternating between two zoomed
// ranges so that every iteration recomputes.
//   QueryOnly            the query facade into plain in-memory vectors: the
//                        database query alone
//   DatabaseSet          the window's database set: the same query into the
//                        lines' BLT vectors, the y vectors (each value
//                        twice) and the x vector
//   DatabaseSetAndPlots  the set, then two plot documents drawing the 15
//                        lines: an overview and a stacked detailed graph
//                        (updateShowList; no widget, so nothing is drawn)
// The last two measure the same query alone beside each iteration and
// report `query_ms`, its wall time, `outside_ms`, the main thread's CPU time
// of the iteration less that of the query alone (everything after the query:
// the readers fill the vectors on the main thread once they are done), and
// `outside_query`, that time's share of the iteration's wall time; with the
// plots also `plots_ms`, the wall time of the two updateShowList. BLT's
// Tcl-only commands run in a plain Tcl interpreter.
// The run is written under $V2_BENCH_DIR (default a folder of this process
// under $TMPDIR, else /tmp) on first use and removed at the end unless V2_BENCH_KEEP is set.
// The suite's smoke run (bench/SmokeRun.h) writes tracks of 70 000 events
// instead (trees of three levels still): writing 15 * 10^6 events under the
// sanitizers is more than a minute, and it times nothing.
//
//   build/bench/plot_lines_bench
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SmokeRun.h"
#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/AnalogLineDescriptor.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/AnalogWave.h"
#include "v2-sample-data/SampleData.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::analog_db::AnalogInDatabaseWrapper;
using _jyx_telva_v2::analog_db::AnalogLineDescriptor;
using _jyx_telva_v2::analog_db::DefaultComputeInterface;
using _jyx_telva_v2::analog_db::LineAttributeAverage;
using _jyx_telva_v2::ui::analog_wave::AnalogDatabaseSet;
using _jyx_telva_v2::ui::analog_wave::AnalogWave;

const int kLines = 15;
const uint64_t kEvents = 1000000;
const uint64_t kSmokeEvents = 70000;

std::string benchDirectory() {
    const char* d = getenv("V2_BENCH_DIR");
    if (d != nullptr && *d) return d;
    // One folder per process: two runs at once never share their files.
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/v2-plot-bench-" +
           std::to_string(getpid());
}

// The run, its lines and the two zoomed views, made once.
struct Fixture {
    std::string run;
    std::vector<AnalogLineDescriptor> lines;
    long long views[2][2];
    double resolution;
};

Fixture& fixture() {
    static Fixture* made = nullptr;
    if (made != nullptr) return *made;
    Tcl_Interp* interp =
        _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr, _jyx_telva_tcl::utl::TclInit::Run);
    if (interp == nullptr || Blt_Init(interp) != TCL_OK) {
        std::fprintf(stderr, "no Tcl interpreter with BLT\n");
        std::exit(1);
    }
    made = new Fixture();
    std::string directory = benchDirectory();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    std::filesystem::create_directories(directory, ignored);
    made->run = directory + "/run";
    _jyx_telva_v2::sample_data::Options options;
    options.synthetic = true;
    options.tracks = kLines;
    options.events = bench::isSmokeRun() ? kSmokeEvents : kEvents;
    options.output = made->run;
    std::string error;
    if (_jyx_telva_v2::sample_data::run(options, error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    for (int i = 0; i < kLines; ++i) {
        made->lines.emplace_back(String(made->run.c_str()),
                                 TclObject(("top track" + std::to_string(i)).c_str()),
                                 LineAttributeAverage);
    }
    AnalogInDatabaseWrapper probe(made->run.c_str());
    uint64_t runtime = probe.database->getRuntime();
    made->resolution = double(probe.database->getTimeResolution());
    _jyx_telva_v2::analog_db::FileTable::freeAnalogDatabase(probe.database);
    // Two views of a quarter of the run each, one after the other.
    made->views[0][0] = (long long)(runtime / 4);
    made->views[0][1] = (long long)(runtime / 2);
    made->views[1][0] = (long long)(runtime / 2);
    made->views[1][1] = (long long)(3 * runtime / 4);
    return *made;
}

// Wall and main-thread CPU milliseconds.
struct Times {
    double wall = 0;
    double cpu = 0;
};

double threadCpuMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Adds the times of `work` to `sum`.
template <class Work>
void measure(Times& sum, Work work) {
    double cpu = threadCpuMilliseconds();
    auto start = std::chrono::steady_clock::now();
    work();
    sum.wall +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sum.cpu += threadCpuMilliseconds() - cpu;
}

void QueryOnly(benchmark::State& state) {
    Fixture& f = fixture();
    AnalogInDatabaseWrapper wrapper(f.run.c_str());
    DefaultComputeInterface compute;
    for (const AnalogLineDescriptor& line : f.lines)
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
    int points = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const long long* view = f.views[i++ & 1];
        wrapper.computeValues(compute, view[0], view[1], points, 0, f.resolution);
    }
    _jyx_telva_v2::analog_db::FileTable::freeAnalogDatabase(wrapper.database);
}
BENCHMARK(QueryOnly)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(16000);

// The set (and, with `plots`, two plots) recomputed per iteration.
void recompute(benchmark::State& state, bool plots) {
    Fixture& f = fixture();
    AnalogDatabaseSet set;
    set.addRun(String(f.run.c_str()));
    for (const AnalogLineDescriptor& line : f.lines) set.addAnalogLineDescriptor(line);
    static _jyx_telva_object::InterfaceID plotType;
    _jyx_telva_object::ObjRef<AnalogWave> overview;
    _jyx_telva_object::ObjRef<AnalogWave> detailed;
    if (plots) {
        overview = new AnalogWave(plotType, "Overview", nullptr, AnalogWave::WithoutSource);
        detailed = new AnalogWave(plotType, "Detailed", nullptr, AnalogWave::WithSource);
        for (AnalogWave* plot :
             {static_cast<AnalogWave*>(overview), static_cast<AnalogWave*>(detailed)}) {
            plot->doBuild(nullptr);
            for (const AnalogLineDescriptor& line : f.lines)
                plot->addLine(set, line, _jyx_telva_tcl::utl::TclList());
        }
    }
    AnalogInDatabaseWrapper query(f.run.c_str());
    DefaultComputeInterface compute;
    for (const AnalogLineDescriptor& line : f.lines)
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
    int points = int(state.range(0));
    Times alone;
    Times whole;
    Times drawing;
    int i = 0;
    for (auto _ : state) {
        const long long* view = f.views[i++ & 1];
        state.PauseTiming();
        measure(alone,
                [&] { query.computeValues(compute, view[0], view[1], points, 0, f.resolution); });
        state.ResumeTiming();
        measure(whole, [&] {
            set.computeValues(view[0], view[1], points, 0);
            if (plots) {
                measure(drawing, [&] {
                    overview->updateShowList(set);
                    detailed->updateShowList(set);
                });
            }
        });
    }
    _jyx_telva_v2::analog_db::FileTable::freeAnalogDatabase(query.database);
    double n = double(state.iterations());
    double outside = (whole.cpu - alone.cpu) / n;
    state.counters["query_ms"] = alone.wall / n;
    state.counters["outside_ms"] = outside;
    state.counters["outside_query"] = whole.wall > 0 ? outside / (whole.wall / n) : 0;
    if (plots) state.counters["plots_ms"] = drawing.wall / n;
}

void DatabaseSet(benchmark::State& state) { recompute(state, false); }
BENCHMARK(DatabaseSet)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(16000);

void DatabaseSetAndPlots(benchmark::State& state) { recompute(state, true); }
BENCHMARK(DatabaseSetAndPlots)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(16000);

// Removes the run unless V2_BENCH_KEEP is set.
struct Cleanup {
    ~Cleanup() {
        const char* keep = getenv("V2_BENCH_KEEP");
        if (keep == nullptr || *keep == '\0') {
            std::error_code ignored;
            std::filesystem::remove_all(benchDirectory(), ignored);
        }
    }
} cleanup;

}  // namespace
