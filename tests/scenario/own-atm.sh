#!/bin/sh
# A scenario on two programs of a user's own, the designs of one project
# made by `v2_project create` (on PATH): the tests' first.cc, a new user's
# first project (a producer's clocked thread writing through the run-time's
# tracer to a consumer, the clock, a signal and the tracer held by sc_main
# itself), and atm.cc, an approximately-timed model (a FIFO of a struct read
# through a port, a payload event queue, simple target sockets, a
# logic-vector signal); driven by tests/scenario/own-atm.tcl through the
# main window under the display given (a virtual one in the suite).
#   own-atm.sh FIRST ATM OUTDIR
# OUTDIR (made anew) holds the project (OUTDIR/own/own.v2p, given to the
# script as V2_OWN_PROJECT) with the two sources as its designs first.cpp
# and atm.cpp, the program's TMPDIR and its output. After the program:
# nothing may be left in its TMPDIR. Status 0 when every step passed.
set -eu
first=$1 atm=$2 out=$3
script=$(dirname "$0")/own-atm.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/own"
project=$(v2_project create own "$out/own")
[ "$project" = "$out/own/own.v2p" ] || { echo "own-atm: create printed $project" >&2; exit 1; }
cp -- "$first" "$out/own/first.cpp"
cp -- "$atm" "$out/own/atm.cpp"
sed -i 's|^Designs {}$|Designs {{$PRJDIR/first.cpp} {$PRJDIR/atm.cpp}}|' "$project"
grep -q '^Designs {{' "$project" || { echo "own-atm: no Designs record in $project" >&2; exit 1; }
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_OWN_PROJECT=$project \
    V2_TCL_STARTUP_FILE=$script \
    "$(dirname "$0")/../../v2home/bin/telva" "$project" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "own-atm: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "own-atm: left in TMPDIR: $left" >&2
    exit 1
fi
