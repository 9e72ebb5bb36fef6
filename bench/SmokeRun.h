// Whether this run of a benchmark program is the suite's smoke run
// (cmake/BenchmarkSmoke.cmake sets V2_BENCHMARK_SMOKE=1): it shows that the
// benchmark runs and that its outcome is right, and judges no time against
// a bound, which a machine busy with the rest of the suite could pass. The
// bounds are judged in a benchmark run of its own.
#ifndef BENCH_SMOKERUN_H
#define BENCH_SMOKERUN_H

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool isSmokeRun() {
    const char* value = std::getenv("V2_BENCHMARK_SMOKE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace bench

#endif  // BENCH_SMOKERUN_H
