#!/bin/sh
# A scenario that runs the program live through the main window: telva on a
# copy of the sample workspace's project, driven by a start-up script
# (tests/scenario/live-simulate.tcl unless SCRIPT is given) under the
# display given (a virtual one in the suite).
#   live-simulate.sh WORKSPACE OUTDIR [SCRIPT]
# OUTDIR (made anew) holds the project's copy (OUTDIR/router, given to the
# script as V2_LIVE_PROJECT, its project file, and V2_DEMO_WORKSPACE,
# OUTDIR), the program's TMPDIR and its output. After the program: nothing
# may be left in its TMPDIR (the debugger side's folders included), and no
# process of the run may live.
# Status 0 when every step passed.
set -eu
workspace=$1 out=$2
script=${3:-$(dirname "$0")/live-simulate.tcl}
rm -rf -- "$out"
mkdir -p -- "$out/tmp"
# The project with its build (times kept: make finds it up to date) and its
# finished runs; the live run writes into this copy only.
cp -a -- "$workspace/router" "$out/router"
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_LIVE_PROJECT=$out/router/router.v2p \
    V2_DEMO_WORKSPACE=$out V2_TCL_STARTUP_FILE=$script \
    "$(dirname "$0")/../../v2home/bin/telva" "$out/router/router.v2p" \
    >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "live-simulate: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "live-simulate: left in TMPDIR: $left" >&2
    exit 1
fi
