#!/usr/bin/env bash
# Builds the test suite with ThreadSanitizer and runs it
# (docs/building-and-testing.md, "Fuzzing"): the reader pool, the writer pool
# and the file database's pages are used by many threads at once, which the
# other sanitizer builds do not watch.
#
#   scripts/tsan.sh build                  configure build-tsan/ (-DV2_TSAN=ON,
#                                          a debug build) and build everything
#   scripts/tsan.sh test [ctest options]   run the suite there, as CI runs it
#                                          (e.g. -R analog_db to run a part)
#
# Not part of CI: the build takes long, and the suite runs several times
# slower than in the other builds. Races that TSan reports inside system
# libraries built without it (Tcl, Tk, BLT, Xvfb's clients) are suppressed
# by tests/tsan.supp; what it reports in our code fails the test that
# caused it (halt_on_error). TSan needs the address space laid out without
# the kernel's high randomisation: the runs go through `setarch -R`.
#
# Environment: TSAN_BUILD_JOBS (default 4) build jobs, TSAN_TEST_JOBS
# (default 4) parallel tests.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
dir=$top/build-tsan

build() {
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DV2_TSAN=ON \
    -DV2_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j "${TSAN_BUILD_JOBS:-4}"
}

run_tests() {
  [ -d "$dir" ] || { echo "no build-tsan/: run '$0 build'" >&2; exit 2; }
  export TSAN_OPTIONS="suppressions=$top/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
  setarch "$(uname -m)" -R ctest --test-dir "$dir" -j "${TSAN_TEST_JOBS:-4}" \
    --output-on-failure --timeout 1800 "$@"
}

case "${1:-}" in
  build) build ;;
  test) shift; run_tests "$@" ;;
  *) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
