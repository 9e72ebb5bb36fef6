// The status notifier of a simulation: N changes of watched variables of a
// simulation document in one turn, then the deferred queue's discharge that
// sends them to the Tcl listeners of the simulation interface. The document
// is made by the builder of simulation documents (no debugger); one Tcl
// listener counts the deliveries and the notifications they carry.
//
//   BM_WatchedChangesOneTurn/N   N changes, spread over four watched lists
//                                (CurrentTime, BreakpointList,
//                                RestBreakpointList, WaveInfoList), and the
//                                discharge. Counters "deliveries" and
//                                "notifications" per turn: one delivery of
//                                the four notifications (a run that sends
//                                other than that fails)
//
// The goals: one delivery per turn whatever N (a change costs a flag and a
// queue look-up, never a delivery), and the turn of 10 000 changes within
// 100 times the turn of 100 (nothing grows with the changes pending). The
// change itself is mostly the variable's write: its Tcl trace, its
// validation and its other listeners (the store links of the stored lists).
//
//   build/bench/notifier_bench
#include <benchmark/benchmark.h>

#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/VariableModels.h"
#include "gdb/GdbTestSupport.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using gdb_test::TclObject;

// Counts the deliveries and their notifications in the interpreter.
const char kListener[] =
    "set ::deliveries 0\n"
    "set ::notifications 0\n"
    "proc ::bench_listener {id args} {\n"
    "    incr ::deliveries\n"
    "    incr ::notifications [llength $args]\n"
    "}\n"
    "jyx_telva_add_simulation_listener ::bench_listener\n";

struct Simulation {
    Simulation() {
        gdb_test::sharedInterpreter();
        _jyx_telva_document::tcl::createCommands();
        simulation::initTclAPI();
        simulation::SimulationDocumentSettings settings;
        settings.directory = _jyx_telva_utl::String(directory.path("run").c_str());
        document = simulation::createSimulationDocument(nullptr, settings);
        for (int i = 0; i < 4; ++i)
            lists[i] = simulation::Interfaces::findModel<simulation::Interfaces::ListVariableModel>(
                document, *kWatched[i]);
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        TclObject::evalString(kListener);
    }

    long counted(const char* variable) const {
        return TclObject::evalString((std::string("set ") + variable).c_str()).getLong(-1);
    }

    static const _jyx_telva_object::InterfaceID* const kWatched[4];

    testsupport::TempDir directory;
    ObjRef<Document> document;
    _jyx_telva_document::tcl::ListVariableModel* lists[4] = {};
};

const _jyx_telva_object::InterfaceID* const Simulation::kWatched[4] = {
    &simulation::Interfaces::CurrentTime, &simulation::Interfaces::BreakpointList,
    &simulation::Interfaces::RestBreakpointList, &simulation::Interfaces::WaveInfoList};

Simulation& simulationOnce() {
    static Simulation* made = new Simulation;
    return *made;
}

void BM_WatchedChangesOneTurn(benchmark::State& state) {
    Simulation& simulation = simulationOnce();
    for (auto* list : simulation.lists) {
        if (list == nullptr) {
            state.SkipWithError("the document lacks a watched list");
            return;
        }
    }
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    long deliveriesBefore = simulation.counted("::deliveries");
    long notificationsBefore = simulation.counted("::notifications");
    long long value = 0;
    for (auto _ : state) {
        for (long i = 0; i < state.range(0); ++i) {
            TclObject time;
            time.makeEmptyList();
            time << ++value << 0LL << 0LL;
            simulation.lists[i % 4]->setValue(time);
        }
        queue->discharge();
    }
    long deliveries = simulation.counted("::deliveries") - deliveriesBefore;
    long notifications = simulation.counted("::notifications") - notificationsBefore;
    long turns = long(state.iterations());
    if (deliveries != turns || notifications != 4 * turns) {
        state.SkipWithError((std::to_string(deliveries) + " deliveries of " +
                             std::to_string(notifications) + " notifications in " +
                             std::to_string(turns) + " turns")
                                .c_str());
        return;
    }
    state.counters["deliveries"] = double(deliveries) / double(turns);
    state.counters["notifications"] = double(notifications) / double(turns);
}
BENCHMARK(BM_WatchedChangesOneTurn)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
