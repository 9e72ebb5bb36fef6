// The Tcl value wrapper's costs: building a list element by element with
// `<<` (amortised linear, like Tcl_ListObjAppendElement itself), and a call
// of a command registered with createCommand against the same command made
// with a raw Tcl_CreateObjCommand.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"

namespace {

using _jyx_telva_tcl::utl::TclObject;

// One interpreter for the whole run, made the current one.
Tcl_Interp* interpreter() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) abort();
    return interp;
}

void BM_ListAppendWithShift(benchmark::State& state) {
    interpreter();
    const int n = int(state.range(0));
    for (auto _ : state) {
        TclObject list;
        for (int i = 0; i < n; ++i) list << i;
        benchmark::DoNotOptimize(list.getTclObj());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ListAppendWithShift)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void BM_ListAppendRaw(benchmark::State& state) {
    interpreter();
    const int n = int(state.range(0));
    for (auto _ : state) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(list);
        for (int i = 0; i < n; ++i) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(i));
        benchmark::DoNotOptimize(list);
        Tcl_DecrRefCount(list);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ListAppendRaw)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Runs `name 1 2` through Tcl_EvalObjv: the cost of one command call.
void callCommand(benchmark::State& state, const char* name) {
    Tcl_Interp* interp = interpreter();
    Tcl_Obj* words[] = {Tcl_NewStringObj(name, -1), Tcl_NewIntObj(1), Tcl_NewIntObj(2)};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    for (auto _ : state) {
        if (Tcl_EvalObjv(interp, 3, words, 0) != TCL_OK) state.SkipWithError("call failed");
    }
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    state.SetItemsProcessed(state.iterations());
}

int rawCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_SetObjResult(interp, objv[objc - 1]);
    return TCL_OK;
}

void BM_CallRawObjCommand(benchmark::State& state) {
    interpreter();
    static Tcl_Command token =
        Tcl_CreateObjCommand(interpreter(), "rawCommand", rawCommand, nullptr, nullptr);
    benchmark::DoNotOptimize(token);
    callCommand(state, "rawCommand");
}
BENCHMARK(BM_CallRawObjCommand);

void BM_CallCreateCommand(benchmark::State& state) {
    interpreter();
    static Tcl_Command token = TclObject::createCommand(
        "wrappedCommand", [](const TclObject& args) { return args.getElementFromEnd(0); });
    benchmark::DoNotOptimize(token);
    callCommand(state, "wrappedCommand");
}
BENCHMARK(BM_CallCreateCommand);

}  // namespace
