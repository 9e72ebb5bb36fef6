#!/usr/bin/env bash
# Times the tool's main window (not run by the tests): telva from launch,
# through the launcher v2home/bin/telva, to an idle main window (mapped,
# every pending update done) on the sample project, in the optimised build
# (./run build first).
#   scripts/bench-telva.sh [REPEATS] [PROJECT.v2p]   (5, a copy of samples/router)
# V2_BUILD_DIR names another build to time (the test suite's smoke test runs
# it on build-asan, once). One virtual display serves every start; each
# start prints "--- start N" and "idle SECONDS".
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${V2_BUILD_DIR:-build}" && pwd)
repeats=${1:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/v2-telva-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ $# -ge 2 ]; then
  project=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
else
  cp -r samples/router "$work/router"
  project=$work/router/router.v2p
fi
cat > "$work/idle.tcl" <<'TCL'
# Once the window is mapped, the start-up waits for no companion and
# nothing is pending: the time since launch.
source $::env(V2_TOP_LEVEL_SCRIPT)
proc ::bench_idle {} {
    set window [set [::Document::getModelVariableName [::Document::getMainDocument] \
                         CurrentTopWindowWidgetName]]
    if {$window eq "" || ![winfo ismapped $window] || [insideNestedWait]} {
        after 5 ::bench_idle
        return
    }
    update
    after idle {
        puts [format "idle %.3f" [expr {([clock microseconds] - $::env(TELVA_BENCH_START)) / 1e6}]]
        exit 0
    }
}
::bench_idle
TCL
uptime
export V2_TOP_LEVEL_SCRIPT=$PWD/tests/support/top-level.tcl
export V2_TCL_STARTUP_FILE=$work/idle.tcl TELVA_PROGRAM=$build/bin/telva TMPDIR=$work
tests/support/virtual-display.sh -s "-screen 0 1280x900x24" bash -c '
  for i in $(seq 1 '"$repeats"'); do
    echo "--- start $i"
    TELVA_BENCH_START=$(date +%s%6N) v2home/bin/telva "$0"
  done' "$project"
