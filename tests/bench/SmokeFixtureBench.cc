// The benchmark program on which BenchmarkSmokeTest.cmake tries the smoke
// check (cmake/BenchmarkSmoke.cmake): one benchmark that runs, one that gives
// up with an error, one that ends the program with status 3.
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_Runs(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(++n);
}
BENCHMARK(BM_Runs);

void BM_ReportsAnError(benchmark::State& state) {
    state.SkipWithError("planted error");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_ReportsAnError);

void BM_Exits(benchmark::State& state) {
    for (auto _ : state) std::exit(3);
}
BENCHMARK(BM_Exits);

}  // namespace
