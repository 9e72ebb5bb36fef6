// The watch model of a simulation document: N watch requests made in one
// turn, the deferred discharge that sends them to the debugger as one
// message, and the answer applied to every request through the session's
// callback. The session is a simulation document made by the one routine
// over a typed design of N modules (a field "count" each), its debugger
// session open on the companion of the debugger tests (tests/gdb/companion,
// "Gdb", answering at once; it counts the watch messages it receives) and
// reporting a live, stopped target. The evaluation inside the debugger is
// not part of this (the evaluator's own benchmark, WatchBench.cc, has it).
//
//   BM_WatchOneTurn/N/G  N = 100 and 1 000 requests, one per module, sent
//                        and answered; the modules all under the top
//                        (G = 0) or in groups of G = 32 under modules of
//                        the top. Counter "messages": the watch messages
//                        the companion received per turn (a run that sends
//                        other than one per turn fails)
//
// The goal: under 100 ms for the turn of 1 000, one message per turn.
// Resolving a descriptor finds each child through the index of its
// parent's children list (afs/AFS.h), so 1 000 siblings (G = 0) cost about
// what groups of 32 do.
//
//   build/bench/watcher_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CompanionSimulationSupport.h"
#include "afs/Handle.h"
#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "project/DesignTop.h"
#include "simulation/SimulationDocument.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "support/TempDir.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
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

// Counts, in the companion, the requests that carry a watch batch.
const char kCountWatchMessages[] =
    "rename ::v2::gdb::gui_tcl_call ::bench_gui_tcl_call\n"
    "set ::watches 0\n"
    "proc ::v2::gdb::gui_tcl_call {expression wait} {\n"
    "    if {[string first {::v2::watch } $expression] >= 0} {\n"
    "        incr ::watches\n"
    "    }\n"
    "    return [::bench_gui_tcl_call $expression $wait]\n"
    "}\n";

// A reader that counts the values it is told.
class CountingRequest : public simulation::WatcherModel::WatchRequest {
  public:
    void valueReady() override { ++ready; }
    int ready = 0;
};

// The document over the companion, stopped with a live target, with a
// typed design of `modules` modules (in groups of `group` under the top's
// modules, or all under the top for 0) loaded; made once per shape.
struct Simulation {
    Simulation(long modules, long group) {
        types.objectFile("/build/a.out");
        types.builtin(types::build::Type::kInt, "i", 4);
        types.compound(types::build::Type::kClass, "3Mod", "Mod", 8).field("count", "i", 0).done();
        std::string description = "design D separator .\nmodule top top\n";
        char line[128];
        for (long m = 0; m < modules; ++m) {
            const unsigned long address = 0x10000000ul + 8ul * static_cast<unsigned long>(m);
            if (group > 0 && m % group == 0) {
                std::snprintf(line, sizeof line, "module top.g%ld g%ld parent top\n", m / group,
                              m / group);
                description += line;
            }
            if (group > 0)
                std::snprintf(line, sizeof line,
                              "module top.g%ld.m%ld m%ld parent top.g%ld type 3Mod addr 0x%lx\n",
                              m / group, m, m, m / group, address);
            else
                std::snprintf(line, sizeof line,
                              "module top.m%ld m%ld parent top type 3Mod addr 0x%lx\n", m, m,
                              address);
            description += line;
        }
        FILE* file = fmemopen(&description[0], description.size(), "r");
        _jyx_telva_utl::LineReader lines(file);
        ObjRef<design::DesignMemory> memory = design_tool::readDescription(lines, nullptr);
        const std::string designFile = directory.path("design.dgn");
        memory->write(designFile.c_str());

        session->getTop()->setDesignFile(_jyx_telva_utl::String(designFile.c_str()));
        systemc::Introspection* introspection = session->getIntrospection();
        if (introspection != nullptr) {
            introspection->getDesignMemory()->setTypesData(types.data());
            for (long m = 0; m < modules; ++m) {
                if (group > 0)
                    std::snprintf(line, sizeof line, "top.g%ld.m%ld.count", m / group, m);
                else
                    std::snprintf(line, sizeof line, "top.m%ld.count", m);
                const systemc::Handle* handle =
                    introspection->getHandleByVisibleName(_jyx_telva_utl::String(line));
                if (handle == nullptr) break;
                descriptors.push_back(handle->getDescriptor().getString(""));
            }
        }
        model = document->getModel(simulation::WatcherModel::ID);
        TclObject idle = listOf({"::gdb::idle_callback", "-overrideconnection",
                                 gdb->getTclConnectionName(), 1, listOf({}), 0, 0, 1});
        idle.eval_ex();
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        gdb->getConnection()->call(listOf({"eval", kCountWatchMessages}));
        answerValues = listOf({});
        for (long m = 0; m < modules; ++m) answerValues << TclObject(int(m));
    }

    long messages() const {
        return gdb->getConnection()->call(listOf({"set", "::watches"})).getLong(-1);
    }

    testsupport::TempDir directory;
    types::build::TypesBuilder types;
    bench::CompanionSimulation companion{directory.path("run")};
    ObjRef<Document> document = companion.document;
    simulation::SimulationSession* session = companion.session;
    GdbSession* gdb = companion.gdb;
    simulation::WatcherModel* model = nullptr;
    std::vector<std::string> descriptors;
    TclObject answerValues;  // one value per module
};

Simulation& simulationOf(long modules, long group) {
    static std::map<std::pair<long, long>, std::unique_ptr<Simulation>> made;
    std::unique_ptr<Simulation>& simulation = made[std::make_pair(modules, group)];
    if (simulation == nullptr) simulation.reset(new Simulation(modules, group));
    return *simulation;
}

void BM_WatchOneTurn(benchmark::State& state) {
    const long count = state.range(0);
    Simulation& simulation = simulationOf(count, state.range(1));
    if (!simulation.gdb->isAlive() || !simulation.gdb->isTargetAlive() ||
        simulation.model == nullptr || long(simulation.descriptors.size()) != count) {
        state.SkipWithError("the session is not open on a stopped target with its design");
        return;
    }
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    const long before = simulation.messages();
    bool allAnswered = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ObjRef<CountingRequest>> requests;
        requests.reserve(size_t(count));
        for (long i = 0; i < count; ++i) requests.emplace_back(new CountingRequest);
        // Each turn's batch number is the next one.
        TclObject answer =
            listOf({"::v2::simulation::watch_results_received_callback", "-overrideconnection",
                    simulation.gdb->getTclConnectionName(),
                    simulation.model->getLastRequestId() + 1, simulation.answerValues});
        state.ResumeTiming();
        for (long i = 0; i < count; ++i)
            simulation.model->addRequest(simulation.descriptors[size_t(i)].c_str(),
                                         requests[size_t(i)]);
        queue->discharge();
        answer.eval_ex();
        state.PauseTiming();
        for (const auto& request : requests) allAnswered = allAnswered && request->ready == 1;
        requests.clear();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
    const long sent = simulation.messages() - before;
    if (!allAnswered) {
        state.SkipWithError("a request was not answered");
        return;
    }
    if (sent != long(state.iterations())) {
        state.SkipWithError(("sent " + std::to_string(sent) + " messages in " +
                             std::to_string(state.iterations()) + " turns")
                                .c_str());
        return;
    }
    state.counters["messages"] = double(sent) / double(state.iterations());
}
BENCHMARK(BM_WatchOneTurn)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 32})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
