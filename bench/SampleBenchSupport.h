// The benchmarks on the sample virtual prototype (samples/router) run its
// build of tests/gdb/build-sample.sh, which the CTest fixture
// gdb.sample_build makes. Run by hand before that fixture, they say what is
// missing and skip rather than fail on the way.
#ifndef BENCH_SAMPLEBENCHSUPPORT_H
#define BENCH_SAMPLEBENCHSUPPORT_H

#include <unistd.h>

#include <string>

namespace bench {

// Why the sample's `program` (a path under its build) cannot run; empty
// when it can.
inline std::string sampleMissing(const std::string& program) {
    if (::access(program.c_str(), X_OK) == 0) return "";
    return "the sample is not built (" + program +
           " is missing): ctest --test-dir BUILD -R gdb.sample_build builds it";
}

}  // namespace bench

#endif  // BENCH_SAMPLEBENCHSUPPORT_H
