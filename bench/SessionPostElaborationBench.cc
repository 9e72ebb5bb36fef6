// A simulation session's work after an elaboration, without a debugger:
//   BM_PostElaboration/N   post_elaboration_callback on a run whose design
//                          database of N elements (one module of N - 1 int
//                          attributes) was written anew (outside the
//                          timing), with the last run's 1000 traces to
//                          restore (RestoreLastTracing, TraceList and
//                          HistoricTraceList): the types and design
//                          databases read, the time base set, the traces
//                          marked and queued, the socket pairs, the
//                          listeners and the end of the restart
//                          transaction.
// Bar: N = 10^4 under 2 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RunnerBenchSupport.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/PostElaborationModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"
#include "systemc/Introspection.h"
#include "types/build/TypesBuilder.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace {

using namespace bench::runner_names;

const long kTraces = 1000;

// One module "top" with `elements` - 1 int attributes "a0", "a1", ...
ObjRef<_jyx_telva_v2::design::DesignMemory> designOf(long elements) {
    std::string text = "design D separator .\nmodule top top\n";
    for (long i = 0; i + 1 < elements; ++i) {
        std::string name = "a" + std::to_string(i);
        text += "attribute top." + name + " " + name + " parent top dtype i data " +
                std::to_string(0x1000 + 4 * i) + "\n";
    }
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    _jyx_telva_utl::LineReader lines(file);  // closes the file
    return _jyx_telva_v2::design_tool::readDescription(lines, nullptr);
}

void BM_PostElaboration(benchmark::State& state) {
    bench::setUpRunnerInterpreter();
    testsupport::TempDir dir;
    const long elements = state.range(0);
    _jyx_telva_v2::types::build::TypesBuilder types;
    types.objectFile("/build/a.out");
    types.builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
    ObjRef<_jyx_telva_v2::design::DesignMemory> memory = designOf(elements);

    simulation::SimulationDocumentSettings settings;
    settings.directory = String(dir.path("run").c_str());
    gdb_test::listOf({"file", "mkdir", settings.directory}).eval_ex();
    ObjRef<Document> document(simulation::createSimulationDocument(nullptr, settings));
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(document);
    simulation::Interfaces::setStringToModel(document, simulation::Interfaces::Executable,
                                             "/w/bin/top.x");
    simulation::Interfaces::setBooleanToModel(document, simulation::Interfaces::RestoreLastTracing,
                                              true);
    const std::string designFile = getDesignMemoryFileName(session).c_str();
    types.data()->write(getSimulationTypesDataFilePath(session).c_str());
    memory->write(designFile.c_str());
    const long traces = elements - 1 < kTraces ? elements - 1 : kTraces;
    for (long i = 0; i < traces; ++i) {
        TclObject descriptor =
            gdb_test::listOf({gdb_test::listOf({"a", "Design"}), gdb_test::listOf({"a", "top"}),
                              gdb_test::listOf({"a", ("a" + std::to_string(i)).c_str()})});
        document->getModel(simulation::Interfaces::TraceList)->insert(descriptor);
        document->getModel(simulation::Interfaces::HistoricTraceList)->insert(descriptor);
    }
    const TclObject arguments = gdb_test::listOf({gdb_test::listOf({"1000.0", "1000", "0"}), ""});

    for (auto _ : state) {
        state.PauseTiming();
        // The next run's design: a file the session has not read.
        memory->write(designFile.c_str());
        state.ResumeTiming();
        try {
            simulation::PostElaborationModel::of(session)->postElaboration(arguments);
        } catch (_jyx_telva_utl::Exception* e) {
            state.SkipWithError(e->toOneLine().c_str());
            break;
        }
        state.PauseTiming();
        // The trace requests go nowhere: no debugger.
        session->getTraceManager()->flushScript();
        state.ResumeTiming();
    }
    _jyx_telva_v2::systemc::Introspection* introspection = session->getIntrospection();
    if (introspection != nullptr && long(introspection->getTracedHandles().size()) != traces)
        state.SkipWithError("not every trace was restored");
    state.counters["elements"] = benchmark::Counter(double(elements));
    state.counters["traces"] = benchmark::Counter(double(traces));
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
}
BENCHMARK(BM_PostElaboration)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
