// View-option lookups: N options against N distinct paths, the first pass
// (every answer found by walking the options, each pattern test a Tcl
// evaluation of `string match`) against the second (every answer from the
// cache, which holds 1000). Two option sets: each path matched by one option
// somewhere in the list ("match"), and no path matched at all ("miss",
// every option tested for every path).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "object/Object.h"
#include "tcl/StandaloneInterpreter.h"
#include "view_options/ViewOptionsManager.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::view_options::ViewOptionsManager;

void interpreter() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) std::abort();
}

std::vector<std::string> paths(int n) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back("top.blk" + std::to_string(i) + ".reg");
    return list;
}

// N options "top.blkI.* radix h" (match) or "top.netI.* radix h" (miss).
ObjRef<ViewOptionsManager> manager(int n, bool match) {
    ObjRef<ViewOptionsManager> m = new ViewOptionsManager(nullptr);
    for (int i = 0; i < n; ++i) {
        std::string pattern = (match ? "top.blk" : "top.net") + std::to_string(i) + ".*";
        m->addOption(pattern.c_str(), "radix", "h", nullptr, nullptr);
    }
    return m;
}

char pass(const ViewOptionsManager& m, const std::vector<std::string>& list) {
    char sum = 0;
    for (const std::string& path : list) sum = char(sum + m.getRadix(path.c_str(), "int"));
    return sum;
}

void firstPass(benchmark::State& state, bool match) {
    interpreter();
    const int n = int(state.range(0));
    std::vector<std::string> list = paths(n);
    for (auto _ : state) {
        state.PauseTiming();
        ObjRef<ViewOptionsManager> m = manager(n, match);
        state.ResumeTiming();
        benchmark::DoNotOptimize(pass(*m, list));
        state.PauseTiming();
        m = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void cachedPass(benchmark::State& state, bool match) {
    interpreter();
    const int n = int(state.range(0));
    std::vector<std::string> list = paths(n);
    ObjRef<ViewOptionsManager> m = manager(n, match);
    pass(*m, list);
    if (m->getCacheSize() != size_t(n)) state.SkipWithError("the cache does not hold every path");
    for (auto _ : state) benchmark::DoNotOptimize(pass(*m, list));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FirstPassMatch(benchmark::State& state) { firstPass(state, true); }
void BM_FirstPassMiss(benchmark::State& state) { firstPass(state, false); }
void BM_CachedPassMatch(benchmark::State& state) { cachedPass(state, true); }
void BM_CachedPassMiss(benchmark::State& state) { cachedPass(state, false); }

BENCHMARK(BM_FirstPassMatch)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPassMiss)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedPassMatch)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedPassMiss)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
