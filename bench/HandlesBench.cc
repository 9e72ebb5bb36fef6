// Typed access paths and function handles:
//   - accessField by name through a three-level hierarchy of the fixture
//     program (tests/debuggee, imported with the types-database tool): the
//     expression is built, not evaluated. Target's "id" is declared two
//     levels up (Target -> MemoryDevice -> Device), past Target's own fields
//     and MemoryDevice's; Diamond's "vb" is in a virtual base (Diamond ->
//     Left -> VBase). The new paths are finalized as the main loop would,
//     every 1,000 accesses, inside the timing. Goal: 100,000 per second.
//   - the function at an address in a database of 100,000 functions made by
//     the test builder (the first function in the function table's chain
//     order whose range holds it), for the function the chain lists last,
//     the first, and an address no function holds. Goal: under 5 ms. The
//     lookups are answered by the database's index of function addresses;
//     the first lookup after a change builds it, timed on its own.
//
//   build/bench/handles_bench
#include <benchmark/benchmark.h>

#include <string>

#include "DebuggeeFacts.h"
#include "ImportedFixture.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "types/FunctionPointer.h"
#include "types/LambdaAndType.h"
#include "types/TypesData.h"
#include "types/TypesDataOnDisk.h"
#include "types/VariablePointer.h"
#include "types/build/TypesBuilder.h"

namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;
using _jyx_telva_v2::lambda::DwarfExprLambda;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::VariablePointer;
using namespace _jyx_telva_v2::types::ondisk;

// The imported fixture.
TypesData* fixture() {
    static TypesData* data = [] {
        static Tcl_Interp* interp = debuggee::newInterpreter();
        (void)interp;
        static ObjRef<TypesData> held = bench::readImportedProgram(V2_FIXTURE_O0);
        return static_cast<TypesData*>(held);
    }();
    return data;
}

void accessField(benchmark::State& state, const char* global, const char* field) {
    const VariablePointer variable(fixture(), String(global));
    const ConstObjRef<LambdaAndType> path(
        new LambdaAndType(new DwarfExprLambda(nullptr, variable.getVariableLocationExpr()),
                          variable.getVariableTypePointer()));
    if (path->accessField(field) == nullptr) {
        state.SkipWithError("the field is not found");
        return;
    }
    unsigned made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path->accessField(field));
        if (++made == 1000) {
            _jyx_telva_object::Finalizer::run();
            made = 0;
        }
    }
    _jyx_telva_object::Finalizer::run();
    state.SetItemsProcessed(state.iterations());
}

void BM_AccessFieldTwoLevelsUp(benchmark::State& state) { accessField(state, "gTarget", "id"); }
BENCHMARK(BM_AccessFieldTwoLevelsUp);

void BM_AccessFieldInAVirtualBase(benchmark::State& state) { accessField(state, "gDiamond", "vb"); }
BENCHMARK(BM_AccessFieldInAVirtualBase);

void BM_AccessOwnField(benchmark::State& state) { accessField(state, "gTarget", "memory"); }
BENCHMARK(BM_AccessOwnField);

constexpr int kFunctions = 100000;

// 100,000 functions of 64 bytes each, in two object files (the second one
// shifted), with the start addresses of the first and the last function
// the table's chains list.
struct Functions {
    _jyx_telva_v2::types::build::TypesBuilder builder;
    uint32_t firstInTable = 0;
    uint32_t lastInTable = 0;

    Functions() {
        builder.objectFile("/model/bin/model.x", "DWARF", 0x8048000, 0x8048000);
        for (int i = 0; i < kFunctions; ++i) {
            if (i == kFunctions / 2)
                builder.objectFile("/model/lib/libparts.so", "DWARF", 0x40000000, 0);
            const std::string name = "_ZN5model4stepEv" + std::to_string(i);
            const uint32_t start = i < kFunctions / 2 ? 0x8050000 + 64 * i : 0x1000 + 64 * i;
            builder.function(name.c_str(), name.c_str(), "v", "/model/src/step.cc", 10, start,
                             start + 60);
        }
        auto root = builder.data()->getTypesDataOnDisk();
        root->functions.forEach([this](Function* f, MemoryIndexType<Function>) {
            if (firstInTable == 0) firstInTable = f->getLoadedStart();
            lastInTable = f->getLoadedStart();
            return true;
        });
    }
};

Functions& functions() {
    static Functions* made = new Functions;
    return *made;
}

void lookUp(benchmark::State& state, uint32_t address, bool found) {
    TypesData* data = functions().builder.data();
    if ((data->getFunctionPointerByAddress(address).getFunction() != nullptr) != found) {
        state.SkipWithError("unexpected answer");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(data->getFunctionPointerByAddress(address));
}

void BM_FunctionByAddressLastInTable(benchmark::State& state) {
    lookUp(state, functions().lastInTable + 8, true);
}
BENCHMARK(BM_FunctionByAddressLastInTable)->Unit(benchmark::kMicrosecond);

void BM_FunctionByAddressFirstInTable(benchmark::State& state) {
    lookUp(state, functions().firstInTable + 8, true);
}
BENCHMARK(BM_FunctionByAddressFirstInTable)->Unit(benchmark::kMicrosecond);

void BM_FunctionByAddressNone(benchmark::State& state) { lookUp(state, 0xF0000000u, false); }
BENCHMARK(BM_FunctionByAddressNone)->Unit(benchmark::kMicrosecond);

// The first lookup after the database was marked changed: the index is
// built anew from the table.
void BM_FunctionByAddressFirstAfterAChange(benchmark::State& state) {
    TypesData* data = functions().builder.data();
    const uint32_t address = functions().lastInTable + 8;
    for (auto _ : state) {
        data->rebuildSourcesInfo();
        benchmark::DoNotOptimize(data->getFunctionPointerByAddress(address));
    }
}
BENCHMARK(BM_FunctionByAddressFirstAfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace
