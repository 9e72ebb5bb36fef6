// The trace manager of a simulation session: N design handles traced in one
// turn, then the deferred queue's discharge that flushes the batch to the
// debugger as one conversation (and stores the trace lists). The session is
// a simulation document made by the one routine, its debugger session open
// on the companion of the debugger tests (tests/gdb/companion, "Gdb",
// answering at once; it counts the conversations it receives) and reporting
// a live, stopped target.
//
//   BM_TraceOneTurn/N     N traces and the discharge; N = 100, 1 000 and
//                         10 000 modules under the top. Counter
//                         "conversations": those the companion received per
//                         turn (a run that sends other than one per turn
//                         fails)
//   BM_TraceRequests/N    the N traces alone (the batch taken between turns,
//                         untimed). Counter "per_trace": the time of one
//
// The goals: under 200 ms for the turn of 10 000, one conversation per turn,
// and per_trace at 10 000 within twice that at 100 (no list or set of the
// manager grows quadratically; the turn's fixed cost, the round trip, would
// hide that in the whole turn at 100).
//
//   build/bench/simulation_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CompanionSimulationSupport.h"
#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbTestSupport.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationDocument.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using gdb_test::listOf;
using gdb_test::TclObject;

// A design of `count` modules under the top, its namespace and the handles.
struct Design {
    explicit Design(long count) {
        description = "design D separator .\nmodule top top\n";
        char line[96];
        for (long m = 0; m < count; ++m) {
            std::snprintf(line, sizeof line, "module top.m%ld m%ld parent top\n", m, m);
            description += line;
        }
        FILE* file = fmemopen(&description[0], description.size(), "r");
        _jyx_telva_utl::LineReader lines(file);
        memory = design_tool::readDescription(lines, nullptr);
        memory->setTypesData(types()->data());
        introspection = systemc::Introspection::createIntrospection(memory);
        for (long m = 0; m < count; ++m) {
            std::snprintf(line, sizeof line, "top.m%ld", m);
            handles.push_back(
                introspection->getDesignNodeBySystemCPath(_jyx_telva_utl::String(line)));
        }
    }

    static types::build::TypesBuilder* types() {
        static types::build::TypesBuilder* made = [] {
            auto* builder = new types::build::TypesBuilder;
            builder->objectFile("/build/a.out");
            builder->builtin(types::build::Type::kInt, "i", 4);
            new types::SetCurrentTypesData(builder->data());
            return builder;
        }();
        return made;
    }

    std::string description;
    ObjRef<design::DesignMemory> memory;
    ObjRef<systemc::Introspection> introspection;
    std::vector<const systemc::Handle*> handles;
};

// The simulation document, its debugger session open on the companion and
// stopped with a live target; made once for the process.
struct Simulation {
    Simulation() { companion.stopCountingConversations(); }

    // The conversations the companion has received so far.
    long conversations() const { return companion.conversations(); }

    testsupport::TempDir directory;
    bench::CompanionSimulation companion{directory.path("run")};
    ObjRef<Document> document = companion.document;
    simulation::SimulationSession* session = companion.session;
    GdbSession* gdb = companion.gdb;
};

Simulation& simulationOnce() {
    static Simulation* made = new Simulation;
    return *made;
}

// The design of `count` modules, made once per count.
Design& designOf(long count) {
    static std::map<long, std::unique_ptr<Design>> designs;
    std::unique_ptr<Design>& design = designs[count];
    if (design == nullptr) design.reset(new Design(count));
    return *design;
}

bool ready(benchmark::State& state, Simulation& simulation) {
    if (simulation.gdb->isAlive() && simulation.gdb->isTargetAlive()) return true;
    state.SkipWithError("the debugger session is not open on a live target");
    return false;
}

void BM_TraceOneTurn(benchmark::State& state) {
    Simulation& simulation = simulationOnce();
    if (!ready(state, simulation)) return;
    Design& design = designOf(state.range(0));
    simulation::MasterTraceManager* manager = simulation.session->getTraceManager();
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    long before = simulation.conversations();
    for (auto _ : state) {
        for (const systemc::Handle* handle : design.handles) manager->trace(handle);
        queue->discharge();
    }
    long sent = simulation.conversations() - before;
    if (sent != long(state.iterations())) {
        state.SkipWithError(("sent " + std::to_string(sent) + " conversations in " +
                             std::to_string(state.iterations()) + " turns")
                                .c_str());
        return;
    }
    state.counters["conversations"] = double(sent) / double(state.iterations());
}
BENCHMARK(BM_TraceOneTurn)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The requests alone, without the flush: what grows with N.
void BM_TraceRequests(benchmark::State& state) {
    Simulation& simulation = simulationOnce();
    if (!ready(state, simulation)) return;
    Design& design = designOf(state.range(0));
    simulation::MasterTraceManager* manager = simulation.session->getTraceManager();
    for (auto _ : state) {
        for (const systemc::Handle* handle : design.handles) manager->trace(handle);
        state.PauseTiming();
        benchmark::DoNotOptimize(manager->flushScript());
        state.ResumeTiming();
    }
    state.counters["per_trace"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TraceRequests)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
