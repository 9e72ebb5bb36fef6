// Acquiring a module whose class has N int members (each a traced scalar of
// the module): the value tree built by the acquire manager through the trace
// walk, and the tree with its word list (bar for N = 10^4: under 200 ms for
// both). "Cold" makes a fresh namespace before each acquisition (outside the
// timing), so the member handles are made during it; the other forms reuse
// the handles the first acquisition made.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "object/Finalizer.h"
#include "systemc/Introspection.h"
#include "systemc/acquire/AcquireManager.h"
#include "tcl/StandaloneInterpreter.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;
using types::build::Type;

Tcl_Interp* interpreter() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) abort();
    return interp;
}

// The types of a class "5Large" with `members` int members, and a design of
// one module "top" of that class.
struct LargeModule {
    std::unique_ptr<types::build::TypesBuilder> types;
    ObjRef<design::DesignMemory> memory;

    explicit LargeModule(long members) : types(new types::build::TypesBuilder) {
        interpreter();
        types->objectFile("/build/a.out");
        types->builtin(Type::kInt, "i", 4);
        types::build::CompoundBuilder large =
            types->compound(Type::kClass, "5Large", "Large", uint32_t(4 * members));
        for (long i = 0; i < members; ++i)
            large.field(("m" + std::to_string(i)).c_str(), "i", uint32_t(4 * i));
        large.done();
        static const char description[] = "design D\nmodule top top type 5Large addr 0x1000\n";
        FILE* file = fmemopen(const_cast<char*>(description), sizeof description - 1, "r");
        _jyx_telva_utl::LineReader lines(file);  // closes the file
        memory = design_tool::readDescription(lines, types->data());
        memory->setTypesData(types->data());
    }
    ObjRef<systemc::Introspection> space() const {
        return systemc::Introspection::createIntrospection(memory);
    }
};

// The module of `members` members, made once per size.
const LargeModule& largeModule(long members) {
    static std::unique_ptr<LargeModule> made;
    static long size = -1;
    if (size != members) {
        made.reset();
        made.reset(new LargeModule(members));
        size = members;
    }
    return *made;
}

// One acquisition of "top": its tree, and its word list when `words`; the
// number of components of the top value.
size_t acquire(const systemc::Introspection& space, bool words) {
    ObjRef<systemc::AcquireManager> manager(new systemc::AcquireManager);
    const systemc::Handle* top = space.getHandleByVisibleName(String("top"));
    std::unique_ptr<csc::CscObjectValue> value(manager->getCscObjectValue(top));
    if (value == nullptr) abort();
    if (words) benchmark::DoNotOptimize(value->serialize().getTclObj());
    return static_cast<csc::CscCompoundValue*>(value.get())->size();
}

void run(benchmark::State& state, bool words, bool cold) {
    const LargeModule& module = largeModule(state.range(0));
    types::SetCurrentTypesData bind(module.types->data());
    ObjRef<systemc::Introspection> space = module.space();
    acquire(*space, false);  // makes the member handles
    size_t components = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            space = nullptr;
            _jyx_telva_object::Finalizer::run();
            space = module.space();
            state.ResumeTiming();
        }
        components = acquire(*space, words);
    }
    if (components != size_t(state.range(0))) state.SkipWithError("members missing");
    state.counters["members"] = double(components);
}

void BM_AcquireTree(benchmark::State& state) { run(state, false, false); }
void BM_AcquireTreeAndWords(benchmark::State& state) { run(state, true, false); }
void BM_AcquireCold(benchmark::State& state) { run(state, true, true); }

BENCHMARK(BM_AcquireTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcquireTreeAndWords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcquireCold)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
