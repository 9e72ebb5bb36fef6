// A fresh start of the sample virtual prototype (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build) as a simulation
// document makes it: the installation's gdb shell and telva_gdb started
// through the document's runner, the program under qemu-i386 stopped by the
// run-time after elaboration, and the debugger side's databases written at
// that stop (the types database imported from the program, the design
// database from the run-time's description) and the design opened. Timed
// from the start request to that stop; the closing is outside the timing.
//
//   BM_FreshStartToElaboration   counter "seconds"; bound 5 s (an optimised
//                                build fails the run above it, except the
//                                suite's smoke run: SmokeRun.h). The figure:
//                                --benchmark_repetitions=3, the median
//
//   build/bench/start_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "RunnerBenchSupport.h"
#include "SampleBenchSupport.h"
#include "SmokeRun.h"
#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocument.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"

namespace {

using namespace bench::runner_names;

const double kBoundSeconds = 5.0;

bool nonEmptyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in.good() && in.tellg() > 0;
}

void BM_FreshStartToElaboration(benchmark::State& state) {
    const std::string missing = bench::sampleMissing(V2_SAMPLE_BUILD "/build/one_initiator");
    if (!missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    bench::setUpRunnerInterpreter();
    testsupport::TempDir dir;
    // The tools the debugger side runs for the session's databases, in
    // gdb's environment (the runner starts gdb with ours).
    ::setenv("V2_DESIGN_TOOL", V2_DESIGN_TOOL, 1);
    ::setenv("V2_TYPES_DB", V2_TYPES_DB_TOOL, 1);
    int run = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++run;
        ObjRef<simulation::InstallationGdbRunner> runner(
            new simulation::InstallationGdbRunner(kWait));
        // A directory of its own for each run: its databases are written
        // afresh, the types imported from the program.
        ObjRef<Document> document =
            bench::makeRunnerDocument(dir.path("run " + std::to_string(run)), runner);
        auto* gdb = dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID));
        // The session's own databases, named as its start names them.
        const char* executable = V2_SAMPLE_BUILD "/build/one_initiator";
        simulation::Interfaces::setStringToModel(document, simulation::Interfaces::Executable,
                                                 executable);
        auto* session = simulation::SimulationSession::getSimulationSession(document);
        const std::string design = getDesignMemoryFileName(session).c_str();
        const std::string types = getSimulationTypesDataFilePath(session).c_str();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        bool stopped = false;
        std::string problem;
        try {
            gdb->open(gdb_test::startRequest(
                executable, "",
                gdb_test::listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2SimulationDesignFile",
                                  design.c_str(), "V2SimulationTypesDataFile", types.c_str()}),
                gdb_test::listOf({})));
            // The stop is reported once the databases are written.
            stopped = gdb_test::waitUntil([gdb] { return gdb->isTargetAlive() && !gdb->isBusy(); },
                                          kWait);
        } catch (_jyx_telva_utl::Exception* e) {
            problem = e->toString().c_str();
        }
        state.PauseTiming();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (problem.empty() && !stopped) problem = "the sample did not stop after elaboration";
        if (problem.empty()) {
            std::string status;
            try {
                status =
                    gdb_test::text(gdb->call_ex(gdb_test::listOf({"::gdb::intro::status"}), true));
            } catch (_jyx_telva_utl::Exception* e) {
                status = e->toString().c_str();
            }
            if (status.compare(0, 5, "open ") != 0)
                problem = "the design is not open: " + status;
            else if (!nonEmptyFile(design) || !nonEmptyFile(types))
                problem = "a database was not written";
        }
        if (!bench::closeRun(gdb, document, runner, kWait) && problem.empty())
            problem = "the gdb shell did not end with its connection";
        state.ResumeTiming();
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
#ifdef NDEBUG
        if (!bench::isSmokeRun() && seconds > kBoundSeconds) {
            state.SkipWithError("the start took longer than its bound of 5 s");
            break;
        }
#endif
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_FreshStartToElaboration)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
