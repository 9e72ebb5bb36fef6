// A live batch of watches on the sample virtual prototype (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build): a simulation
// document starts it through the installation's gdb shell and telva_gdb
// under qemu-i386, stopped after elaboration (the debugger side writes the
// run's design and types databases there and sets the evaluator's layout),
// the program's side loads the same two; then each turn asks the watch
// model for 100 values (the memories' counters and the design's other
// watchable members, round robin) and waits until every one is answered:
// the batch serialised, sent, evaluated by V2watch inside gdb over the live
// program and answered through the callback. The start is made once,
// outside the timing.
//
//   BM_LiveWatchBatch/100   one batch of 100 watches round trip; bound 1 s
//                           (an optimised build fails the run above it,
//                           except the suite's smoke run)
//
//   build/bench/watch_live_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "RunnerBenchSupport.h"
#include "SampleBenchSupport.h"
#include "SmokeRun.h"
#include "afs/Handle.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "support/TempDir.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "types/TypesData.h"
#include "types/TypesDataLoader.h"

namespace {

using namespace bench::runner_names;

// A reader that notes that it was answered.
class AnsweredRequest : public simulation::WatcherModel::WatchRequest {
  public:
    void valueReady() override { answered = true; }
    void valueMissing() override { answered = true; }
    bool answered = false;
};

// The sample, started once and stopped after elaboration, with its design
// on both sides (the session's own databases, written by the debugger side
// and loaded by the session's post-elaboration); `problem` says why not.
struct LiveSample {
    LiveSample() {
        problem = bench::sampleMissing(V2_SAMPLE_BUILD "/build/one_initiator");
        if (!problem.empty()) return;
        bench::setUpRunnerInterpreter();
        ::setenv("V2_DESIGN_TOOL", V2_DESIGN_TOOL, 1);
        ::setenv("V2_TYPES_DB", V2_TYPES_DB_TOOL, 1);
        runner = new simulation::InstallationGdbRunner(kWait);
        simulation::SimulationDocumentSettings settings;
        settings.directory = String(dir.path("run").c_str());
        settings.gdbRunner = static_cast<simulation::GdbRunner*>(runner);
        document = simulation::createSimulationDocument(nullptr, settings);
        session = simulation::SimulationSession::getSimulationSession(document);
        gdb = session->getGdbSession();
        simulation::Interfaces::setStringToModel(document, simulation::Interfaces::Executable,
                                                 V2_SAMPLE_BUILD "/build/one_initiator");
        const std::string design = getDesignMemoryFileName(session).c_str();
        const std::string types = getSimulationTypesDataFilePath(session).c_str();
        try {
            gdb->open(gdb_test::startRequest(
                V2_SAMPLE_BUILD "/build/one_initiator", "",
                gdb_test::listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2SimulationDesignFile",
                                  design.c_str(), "V2SimulationTypesDataFile", types.c_str()}),
                gdb_test::listOf({})));
        } catch (_jyx_telva_utl::Exception* e) {
            problem = e->toString().c_str();
            return;
        }
        if (!gdb_test::waitUntil(
                [this] { return gdb->isTargetAlive() && !gdb->isBusy() && !gdb->isIpcBusy(); },
                kWait)) {
            problem = "the sample did not stop after elaboration";
            return;
        }
        auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        if (!gdb_test::waitUntil(
                [this, queue] {
                    queue->discharge();
                    return session->getIsElaborated() && session->getIntrospection() != nullptr &&
                           session->getTypesDataHolder() != nullptr &&
                           session->getTypesDataHolder()->getTypesData() != nullptr;
                },
                kWait)) {
            problem = "the session did not load the run's design";
            return;
        }
        _jyx_telva_v2::systemc::Introspection* introspection = session->getIntrospection();
        typesData = session->getTypesDataHolder()->getTypesData();
        if (introspection->getDesignMemory()->getTypesData() != typesData) {
            problem = "the run's design is not typed by its types database";
            return;
        }
        for (const char* name : {"ram0.count", "ram1.count", "cpu.stride"}) {
            const auto* handle = introspection->getHandleByVisibleName(String(name));
            if (handle != nullptr) descriptors.push_back(handle->getDescriptor().getString(""));
        }
        if (descriptors.empty()) problem = "no watchable object in the design";
        model = document->getModel(simulation::WatcherModel::ID);
        if (model == nullptr) problem = "the document has no watch model";
    }
    ~LiveSample() {
        if (gdb != nullptr) gdb->close(GdbSession::KillGdb);
    }

    testsupport::TempDir dir;
    ObjRef<simulation::InstallationGdbRunner> runner;
    ObjRef<Document> document;
    ObjRef<_jyx_telva_v2::types::TypesData> typesData;
    simulation::SimulationSession* session = nullptr;
    GdbSession* gdb = nullptr;
    simulation::WatcherModel* model = nullptr;
    std::vector<std::string> descriptors;
    std::string problem;
};

void BM_LiveWatchBatch(benchmark::State& state) {
    static LiveSample* sample = new LiveSample;
    if (!sample->problem.empty()) {
        state.SkipWithError(sample->problem.c_str());
        return;
    }
    const long count = state.range(0);
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    int unanswered = 0;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ObjRef<AnsweredRequest>> requests;
        for (long i = 0; i < count; ++i) {
            requests.emplace_back(new AnsweredRequest);
            requests.back()->radix = 'd';
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i)
            sample->model->addRequest(
                sample->descriptors[size_t(i) % sample->descriptors.size()].c_str(),
                requests[size_t(i)]);
        gdb_test::waitUntil(
            [&] {
                queue->discharge();
                for (const auto& request : requests)
                    if (!request->answered) return false;
                return true;
            },
            kWait);
        state.PauseTiming();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > slowest) slowest = seconds;
        for (const auto& request : requests)
            if (!request->answered || request->result.isNull()) ++unanswered;
        requests.clear();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
        if (unanswered != 0) break;
    }
    if (unanswered != 0) {
        state.SkipWithError((std::to_string(unanswered) + " watches got no value").c_str());
        return;
    }
    state.counters["slowest_s"] = slowest;
#ifdef NDEBUG
    if (!bench::isSmokeRun() && slowest > 1.0)
        state.SkipWithError("a batch took longer than its bound of 1 s");
#endif
}
BENCHMARK(BM_LiveWatchBatch)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
