// The trace family over a design of N traceable handles: N / 100 modules
// under the top module, each of a class of 100 int members (a types
// database made in memory). `trace -tree -unlimited` from the root on a
// namespace whose tree is made during the walk, and `untrace -tree
// -unlimited` from the root after it, through the command pipeline and the
// marking trace manager. Bar: each walk under 2 s on one core for N =
// 10^5.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "afs/AFSSession.h"
#include "object/Finalizer.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/TraceCommands.h"
#include "tcl/StandaloneInterpreter.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/LineReader.h"
#include "utl/StringBuffer.h"
#include "v2-design/Description.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;

const int kFieldsPerModule = 100;

// The types (made once, current for the process) and the description of
// a design of `handles` int members.
struct Design {
    std::unique_ptr<types::build::TypesBuilder> types;
    std::unique_ptr<types::SetCurrentTypesData> bind;
    std::string description;
};

const Design& design(long handles) {
    static long made = -1;
    static Design d;
    if (made == handles) return d;
    if (d.types == nullptr) {
        if (_jyx_telva_tcl::utl::newStandaloneInterpreter() == nullptr) abort();
        d.types.reset(new types::build::TypesBuilder);
        d.types->objectFile("/build/a.out");
        d.types->builtin(types::build::Type::kInt, "i", 4);
        types::build::CompoundBuilder unit =
            d.types->compound(types::build::Type::kClass, "4Unit", "Unit", 4 * kFieldsPerModule);
        for (int i = 0; i < kFieldsPerModule; ++i)
            unit.field(("f" + std::to_string(i)).c_str(), "i", 4 * i);
        unit.done();
        d.bind.reset(new types::SetCurrentTypesData(d.types->data()));
    }
    d.description = "design D separator .\nmodule top top\n";
    char line[128];
    for (long m = 0; m < handles / kFieldsPerModule; ++m) {
        std::snprintf(line, sizeof line, "module top.m%ld m%ld parent top type 4Unit addr 0x%lx\n",
                      m, m, 0x10000000ul + 0x1000ul * m);
        d.description += line;
    }
    made = handles;
    return d;
}

// A new namespace over the design (its handles made on demand).
ObjRef<systemc::Introspection> freshNamespace(const Design& d) {
    FILE* file = fmemopen(const_cast<char*>(d.description.data()), d.description.size(), "r");
    _jyx_telva_utl::LineReader lines(file);
    ObjRef<design::DesignMemory> memory(design_tool::readDescription(lines, nullptr));
    memory->setTypesData(d.types->data());
    return systemc::Introspection::createIntrospection(memory);
}

template <class Command>
void run(const systemc::Introspection* introspection, systemc::TraceManager* manager) {
    _jyx_telva_utl::StringBuffer out;
    ConstObjRef<afs::AFSSession> session(afs::getDefaultAFSSession(introspection));
    Command command(session, &out, manager);
    TclObject words;
    words << "-tree"
          << "-unlimited";
    command.doit(words);
}

// range(0): the handles; range(1): 0 trace, 1 untrace after a trace.
void BM_TraceTree(benchmark::State& state) {
    const Design& d = design(state.range(0));
    const bool untrace = state.range(1) != 0;
    ObjRef<systemc::MarkingTraceManager> manager(new systemc::MarkingTraceManager);
    size_t traced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ObjRef<systemc::Introspection> introspection = freshNamespace(d);
        if (untrace) run<systemc::TraceTclCommand>(introspection, manager);
        state.ResumeTiming();
        if (untrace)
            run<systemc::UntraceTclCommand>(introspection, manager);
        else
            run<systemc::TraceTclCommand>(introspection, manager);
        state.PauseTiming();
        traced = untrace ? introspection->getUntracedHandles().size()
                         : introspection->getTracedHandles().size();
        introspection = nullptr;
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
    state.counters["marks"] = double(traced);
}
BENCHMARK(BM_TraceTree)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
