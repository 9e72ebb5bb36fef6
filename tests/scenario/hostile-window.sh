#!/bin/sh
# A scenario on the tests' hostile program (tests/tools/v2-simulate/hostile/
# programs/hostile.cc, built with HOSTILE_WINDOW defined: its window mode,
# as a run from the main window gives it no argument) in a project made by
# `v2_project create` (on PATH), opened by telva and driven by
# tests/scenario/hostile-window.tcl under the display given (a virtual one
# in the suite).
#   hostile-window.sh OUTDIR
# OUTDIR (made anew) holds the project (OUTDIR/hostile/hostile.v2p, given
# to the script as V2_HOSTILE_PROJECT; its run's log, 70 MiB of the
# program's output, removed at the end), the program's TMPDIR and its
# output. After the program nothing may be left in its TMPDIR. Status 0
# when every step passed.
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
script=$here/hostile-window.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/hostile"
project=$(v2_project create hostile "$out/hostile")
[ "$project" = "$out/hostile/hostile.v2p" ] || { echo "hostile-window: create printed $project" >&2; exit 1; }
cp -- "$here/../tools/v2-simulate/hostile/programs/hostile.cc" "$out/hostile/top.cpp"
# The program includes the run-time's headers (control/Control.h).
sed -i -e 's|^Files {}$|Files {Sources {{$PRJDIR/top.cpp}}}|' \
    -e 's|^IncludePaths {}$|IncludePaths {{$V2_RUNTIME_INCLUDE}}|' \
    -e 's|^GeneralCompilationOptions {}$|GeneralCompilationOptions -DHOSTILE_WINDOW|' "$project"
grep -q '^Files {Sources' "$project" || { echo "hostile-window: no Files record in $project" >&2; exit 1; }
grep -q '^GeneralCompilationOptions -DHOSTILE_WINDOW$' "$project" &&
    grep -q '^IncludePaths {{$V2_RUNTIME_INCLUDE}}$' "$project" ||
    { echo "hostile-window: no records of its options in $project" >&2; exit 1; }
status=0
# The script reads telva's peak of memory: under the address sanitizer,
# memory freed would be held back for a while (its quarantine) and counted.
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_HOSTILE_PROJECT=$project \
    V2_TCL_STARTUP_FILE=$script ASAN_OPTIONS="${ASAN_OPTIONS:-}:quarantine_size_mb=0" \
    "$here/../../v2home/bin/telva" "$project" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
# The run's log holds the program's 70 MiB of output: not kept.
find "$out/hostile" -name gdb.log -size +1M -exec rm -f -- {} +
[ "$status" -eq 0 ] || { echo "hostile-window: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "hostile-window: left in TMPDIR: $left" >&2
    exit 1
fi
