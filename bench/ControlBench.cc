// Run control without a live program: the typed times users give, and the
// enable flags of a simulation document's commands under a burst of
// debugger status changes.
//
//   BM_ExtractTimespec    10 000 typed times read into time specifications
//                         (a mix of the grammar's forms). Goal: under 50 ms
//   BM_StatusBurst/N      N status changes of the debugger session of a
//                         simulation document (made by the one routine, so
//                         with all its commands and links), then one
//                         discharge of the deferred queue. Counter
//                         "evaluations": how often a counting command's
//                         enable link (one like every command's) evaluated
//                         its rule per discharge; a run where it is not 1
//                         fails
//
//   build/bench/control_bench
#include <benchmark/benchmark.h>

#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "simulation/SessionTime.h"
#include "simulation/SimulationCommand.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using gdb_test::TclObject;

const char* const kTimes[][2] = {
    {"1,000 ns", nullptr}, {"10", "ns"},   {"5k", nullptr},   {"1.5us", nullptr}, {"5ms", nullptr},
    {"7", "cycles"},       {"k", nullptr}, {"250_000", "ps"}, {"3s", nullptr},    {"-4", nullptr},
};

void BM_ExtractTimespec(benchmark::State& state) {
    gdb_test::sharedInterpreter();
    // The words made once: reading them is the work, not making them.
    std::vector<std::pair<TclObject, TclObject>> words;
    for (const auto& time : kTimes)
        words.emplace_back(TclObject(time[0]),
                           time[1] != nullptr ? TclObject(time[1]) : TclObject());
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const auto& word = words[size_t(i) % words.size()];
            // A fresh copy each time: a word keeps what Tcl read of it.
            TclObject text(word.first.getString());
            benchmark::DoNotOptimize(simulation::extractTimespec(text, word.second));
        }
    }
}
BENCHMARK(BM_ExtractTimespec)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A command of the continue rule that counts the evaluations of its rule.
class CountingCommand : public simulation::SimulationCommand::EnabledWhenTargetCanContinue {
  public:
    using ObjectCommand<simulation::SimulationSession>::isEnabled;
    bool isEnabled(simulation::SimulationSession* session) override {
        ++evaluations;
        return EnabledWhenTargetCanContinue::isEnabled(session);
    }
    long evaluations = 0;
};

struct Simulation {
    Simulation() {
        gdb_test::sharedInterpreter();
        _jyx_telva_document::tcl::createCommands();
        simulation::SimulationDocumentSettings settings;
        settings.directory = _jyx_telva_utl::String(directory.path("run").c_str());
        document = simulation::createSimulationDocument(nullptr, settings);
        gdb = simulation::SimulationSession::getSimulationSession(document)->getGdbSession();
        counting = new CountingCommand;
        static _jyx_telva_object::InterfaceID countingId;
        _jyx_telva_document::tcl::DocumentBuilder(document).addTclCommand(counting, countingId,
                                                                          "CountingCommand");
    }
    testsupport::TempDir directory;
    ObjRef<Document> document;
    GdbSession* gdb = nullptr;
    ObjRef<CountingCommand> counting;
};

void BM_StatusBurst(benchmark::State& state) {
    static Simulation* simulation = new Simulation;
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    queue->discharge();
    long before = simulation->counting->evaluations;
    for (auto _ : state) {
        for (long i = 0; i < state.range(0); ++i)
            simulation->gdb->setStatus(_jyx_telva_gdb::GdbStatus{true, (i & 1) != 0, true});
        queue->discharge();
    }
    long evaluations = simulation->counting->evaluations - before;
    if (evaluations != long(state.iterations())) {
        state.SkipWithError(("the link evaluated " + std::to_string(evaluations) + " times in " +
                             std::to_string(state.iterations()) + " discharges")
                                .c_str());
        return;
    }
    state.counters["evaluations"] = double(evaluations) / double(state.iterations());
}
BENCHMARK(BM_StatusBurst)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
