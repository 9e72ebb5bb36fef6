#!/usr/bin/env bash
# Times the analysis viewer (not run by the tests): launch to an idle window
# with every line drawn, its database part (opening both runs and the first
# computation), and zooms to a redrawn window, on two synthetic runs of
# EVENTS events on each of TRACKS tracks, in the optimised build (./run
# build first).
#   scripts/bench-viewer.sh [EVENTS [TRACKS [REPEATS]]]   (10000000 8 3)
# The runs are written under TMPDIR (about 1.5 GB for the defaults) and
# removed at the end. One virtual display serves every start. V2_BUILD_DIR
# names another build to time (the test suite's smoke test runs it on
# build-asan with 1000 events on 2 tracks, once). To compare versions on the
# same runs and load, V2_VARIANTS lists them as NAME=BUILD_DIR:V2_HOME words
# (a build and a script library each); every repeat then starts each of them
# in turn ("--- start N NAME"), the runs written by the first one's build:
#   V2_VARIANTS="before=/tmp/old/build:/tmp/old/v2home after=build:v2home" \
#     scripts/bench-viewer.sh 10000000 8 5
set -euo pipefail
cd "$(dirname "$0")/.."
build=${V2_BUILD_DIR:-build}
events=${1:-10000000}
tracks=${2:-8}
repeats=${3:-3}
variants=${V2_VARIANTS:-"=$build:$PWD/v2home"}
first=${variants%% *}
first=${first#*=}
work=$(mktemp -d "${TMPDIR:-/tmp}/v2-viewer-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for side in a b; do
  seed=$([ $side = a ] && echo 1 || echo 2)
  "${first%%:*}/tools/v2_sample_data" --synthetic --tracks "$tracks" --events "$events" \
    --seed "$seed" "$work/$side.sim"
done
uptime
export TELVA_GENERIC_DIR=/nonexistent/generic
tests/support/virtual-display.sh -s "-screen 0 1280x900x24" bash -c '
  for i in $(seq 1 '"$repeats"'); do
    for variant in $3; do
      name=${variant%%=*}
      pair=${variant#*=}
      echo "--- start $i${name:+ $name}"
      V2_HOME=$(cd "${pair#*:}" && pwd) "${pair%%:*}/bench/viewer_bench" bench/viewer.tcl \
        "$0" "$1" "$2" "$(date +%s%6N)"
    done
  done' "$work/a.sim" "$work/b.sim" "$tracks" "$variants"
