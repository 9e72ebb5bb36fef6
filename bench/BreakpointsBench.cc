// The session's process breakpoints: the debugger's whole breakpoint list
// of N process breakpoints compared with the stored one, the differences
// sent to the simulated program as one conversation and the list stored
// (SimulationSession::updateSpecialBreakpoints). The session is a
// simulation document made by the one routine over a design of N
// processes, its debugger session open on the companion of the debugger
// tests (tests/gdb/companion, "Gdb", answering at once) and reporting a
// live, stopped target.
//
//   BM_ProcessBreakpointsToggle/N   every other breakpoint disabled, then
//                                   enabled again: N/2 changes per list
//   BM_ProcessBreakpointsAddRemove/N  all N added, then all removed
//
// Counter "conversations": those the companion received per list (one,
// or the run fails). The goal: under 100 ms per list of 2 000.
//
//   build/bench/breakpoints_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CompanionSimulationSupport.h"
#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "gdb/GdbTestSupport.h"
#include "simulation/BreakpointModel.h"
#include "simulation/SimulationDocument.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using gdb_test::listOf;
using gdb_test::TclObject;

const char kProcessProcedure[] = "::v2::gdb::user_defined::process_breakpoint";

// A simulation document over a design of `count` processes, its debugger
// session open on the companion and stopped with a live target.
struct Simulation {
    explicit Simulation(long count) {
        companion.stopCountingConversations();
        loadDesign(count);
    }

    // Writes the design database of `count` processes (addresses from 2^31
    // up) and has the document's introspection read it.
    void loadDesign(long count) {
        std::string description = "design D separator .\nmodule top top addr 0x10000000\n";
        char line[128];
        for (long p = 0; p < count; ++p) {
            std::snprintf(line, sizeof line,
                          "process top.p%ld p%ld parent top ptype 3 addr 0x%lx\n", p, p,
                          0x80000000ul + 64ul * static_cast<unsigned long>(p));
            description += line;
        }
        FILE* file = fmemopen(&description[0], description.size(), "r");
        _jyx_telva_utl::LineReader lines(file);
        ObjRef<design::DesignMemory> memory = design_tool::readDescription(lines, nullptr);
        std::string path = directory.path("design.dgn");
        memory->write(path.c_str());
        auto* holder = dynamic_cast<systemc::IntrospectionHolder*>(
            document->getModel(systemc::IntrospectionHolder::ID));
        if (holder != nullptr) holder->setDesignFile(_jyx_telva_utl::String(path.c_str()));
        systemc::Introspection* introspection = session->getIntrospection();
        if (introspection == nullptr) return;
        for (long p = 0; p < count; ++p) {
            std::snprintf(line, sizeof line, "top.p%ld", p);
            const systemc::Handle* handle =
                introspection->getHandleByVisibleName(_jyx_telva_utl::String(line));
            if (handle != nullptr) descriptors.push_back(handle->getDescriptorString().c_str());
        }
    }

    // The debugger's list: one process breakpoint per process, those at odd
    // places disabled when `halfDisabled`.
    TclObject records(bool halfDisabled) const {
        TclObject list;
        list.makeEmptyList();
        for (size_t i = 0; i < descriptors.size(); ++i) {
            std::string specification =
                "@top.p" + std::to_string(i) + "@" + kProcessProcedure + "@" + descriptors[i];
            const bool enabled = !(halfDisabled && i % 2 == 1);
            list << listOf({long(100001 + i), "", "", 0, "", "user defined", enabled ? 1 : 0, 0, "",
                            0, 0, -1, 0, specification.c_str(), "", -1});
        }
        return list;
    }

    long conversations() const { return companion.conversations(); }

    testsupport::TempDir directory;
    bench::CompanionSimulation companion{directory.path("run")};
    ObjRef<Document> document = companion.document;
    simulation::SimulationSession* session = companion.session;
    GdbSession* gdb = companion.gdb;
    std::vector<std::string> descriptors;
};

Simulation& simulationOf(long count) {
    static std::map<long, std::unique_ptr<Simulation>> made;
    std::unique_ptr<Simulation>& simulation = made[count];
    if (simulation == nullptr) simulation.reset(new Simulation(count));
    return *simulation;
}

bool ready(benchmark::State& state, Simulation& simulation) {
    if (!simulation.gdb->isAlive() || !simulation.gdb->isTargetAlive()) {
        state.SkipWithError("the debugger session is not open on a live target");
        return false;
    }
    if (long(simulation.descriptors.size()) != state.range(0)) {
        state.SkipWithError("the design's processes were not read");
        return false;
    }
    return true;
}

// Alternates between the lists `first` and `second`, one per iteration.
void alternate(benchmark::State& state, Simulation& simulation, const TclObject& first,
               const TclObject& second) {
    _jyx_telva_v2::simulation::BreakpointModel::of(simulation.session)
        ->updateSpecialBreakpoints(second);
    long before = simulation.conversations();
    bool odd = false;
    for (auto _ : state) {
        _jyx_telva_v2::simulation::BreakpointModel::of(simulation.session)
            ->updateSpecialBreakpoints(odd ? second : first);
        odd = !odd;
    }
    long sent = simulation.conversations() - before;
    if (sent != long(state.iterations())) {
        state.SkipWithError(("sent " + std::to_string(sent) + " conversations for " +
                             std::to_string(state.iterations()) + " lists")
                                .c_str());
        return;
    }
    state.counters["conversations"] = double(sent) / double(state.iterations());
}

void BM_ProcessBreakpointsToggle(benchmark::State& state) {
    Simulation& simulation = simulationOf(state.range(0));
    if (!ready(state, simulation)) return;
    alternate(state, simulation, simulation.records(true), simulation.records(false));
}
BENCHMARK(BM_ProcessBreakpointsToggle)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ProcessBreakpointsAddRemove(benchmark::State& state) {
    Simulation& simulation = simulationOf(state.range(0));
    if (!ready(state, simulation)) return;
    TclObject none;
    none.makeEmptyList();
    alternate(state, simulation, simulation.records(false), none);
}
BENCHMARK(BM_ProcessBreakpointsAddRemove)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
