#!/bin/sh
# A scenario on a program of a user's own (the tests' pipeline.cc: FIFOs
# between threads, a clocked method and its signal, a method on that signal,
# events and an event queue; or kinds.cc: every kind of object a trace
# takes), in a project made by `v2_project create` (on PATH), driven by a
# start-up script (tests/scenario/own-program-traces.tcl unless SCRIPT is
# given) through the main window under the display given (a virtual one in
# the suite).
#   own-program-traces.sh SOURCE OUTDIR [SCRIPT]
# OUTDIR (made anew) holds the project (OUTDIR/own/own.v2p, given to the
# script as V2_OWN_PROJECT) with SOURCE under its own name among its
# sources, the program's TMPDIR and its output. After the program: nothing
# may be left in its TMPDIR. Status 0 when every step passed.
set -eu
source=$1 out=$2
script=${3:-$(dirname "$0")/own-program-traces.tcl}
name=$(basename -- "$source")
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/own"
project=$(v2_project create own "$out/own")
[ "$project" = "$out/own/own.v2p" ] || { echo "own-program-traces: create printed $project" >&2; exit 1; }
cp -- "$source" "$out/own/$name"
sed -i "s|^Files {}\$|Files {Sources {{\$PRJDIR/$name}}}|" "$project"
grep -q '^Files {Sources' "$project" || { echo "own-program-traces: no Files record in $project" >&2; exit 1; }
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_OWN_PROJECT=$project \
    V2_TCL_STARTUP_FILE=$script \
    "$(dirname "$0")/../../v2home/bin/telva" "$project" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "own-program-traces: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "own-program-traces: left in TMPDIR: $left" >&2
    exit 1
fi
