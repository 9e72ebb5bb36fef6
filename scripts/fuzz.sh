#!/usr/bin/env bash
# Builds and runs the libFuzzer targets (docs/building-and-testing.md, "Fuzzing").
#
#   scripts/fuzz.sh build                  configure build-fuzz/ with clang 14
#                                          and -DV2_FUZZ=ON, build the fuzzers
#   scripts/fuzz.sh seeds                  write each target's seed corpus to
#                                          build-fuzz/seeds/<target>/
#   scripts/fuzz.sh run TARGET [SECONDS] [libFuzzer options...]
#                                          fuzz TARGET (default 600 s); new
#                                          inputs go to build-fuzz/corpus/TARGET/,
#                                          faults to build-fuzz/artifacts/TARGET/
#   scripts/fuzz.sh list                   the targets
#
# Environment: FUZZ_JOBS (default 1) parallel fuzzing processes of one target.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
dir=$top/build-fuzz
targets=$(sed -n 's/^v2_fuzz_target(NAME \([a-z_0-9]*\).*/\1/p' tests/fuzz/CMakeLists.txt)

build() {
  CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$top" -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DV2_FUZZ=ON -DV2_BUILD_BENCHMARKS=OFF >/dev/null
  local names=()
  for t in $targets; do names+=("fuzz_$t" "fuzz_${t}_replay"); done
  cmake --build "$dir" -j "${FUZZ_BUILD_JOBS:-4}" --target "${names[@]}"
}

seeds() {
  for t in $targets; do
    rm -rf "$dir/seeds/$t"
    mkdir -p "$dir/seeds"
    "$dir/tests/fuzz/fuzz_${t}_replay" --write-seeds "$dir/seeds/$t"
  done
}

run() {
  local t=$1 seconds=${2:-600}
  shift $(( $# >= 2 ? 2 : 1 ))
  [ -x "$dir/tests/fuzz/fuzz_$t" ] || { echo "no fuzzer fuzz_$t: run '$0 build'" >&2; exit 2; }
  [ -d "$dir/seeds/$t" ] || seeds
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"
  # Inputs up to 64 KiB; an analysis database with a few socket tracks
  # already takes about 70 KiB (its registry alone some 20 KiB).
  local maxlen=65536
  case $t in analogdb) maxlen=131072 ;; esac
  local parallel=()
  # Several jobs log to fuzz-<n>.log in the current directory.
  if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
    parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
    cd "$dir/artifacts/$t"
  fi
  # Memory: a reader may allocate what its input justifies, not what a count
  # in it claims; the limits turn an unjustified allocation into a finding.
  "$dir/tests/fuzz/fuzz_$t" "$dir/corpus/$t" "$dir/seeds/$t" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -max_len="$maxlen" -artifact_prefix="$dir/artifacts/$t/" -print_final_stats=1 \
    "${parallel[@]}" "$@"
}

case "${1:-}" in
  build) build ;;
  seeds) seeds ;;
  run) shift; [ $# -ge 1 ] || { echo "usage: $0 run TARGET [SECONDS] [options]" >&2; exit 2; }; run "$@" ;;
  list) echo "$targets" ;;
  *) sed -n '2,15p' "$0" >&2; exit 2 ;;
esac
