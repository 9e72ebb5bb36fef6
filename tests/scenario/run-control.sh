#!/bin/sh
# The run control through the main window on programs of a user's own
# (the tests' spawner program, tests/tools/v2-simulate/own/programs/
# spawner.cc: a thread calling into another module's blocking transport,
# processes spawned of each kind and 100 000 short-lived ones; and the
# approximately-timed model, atm.cc beside it) in projects made by
# `v2_project create` (on PATH), driven by tests/scenario/run-control.tcl
# under the display given (a virtual one in the suite), each stop compared
# with plain gdb's on the same binary.
#   run-control.sh OUTDIR
# A second project (OUTDIR/atm/atm.v2p, as V2_ATM_PROJECT) holds the tests'
# approximately-timed model (atm.cc: a payload event queue, a clocked
# thread, spawned methods and threads), opened beside the first.
# OUTDIR (made anew) holds the project (OUTDIR/spawner/spawner.v2p, given to
# the script as V2_OWN_PROJECT), plain gdb's files (OUTDIR/gdb, as
# V2_PLAIN_GDB_DIR), the program's TMPDIR and its output. After the program
# nothing may be left in its TMPDIR. Status 0 when every step passed (and
# telva ended by itself: an abort is a failure).
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
script=$here/run-control.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/spawner" "$out/atm" "$out/gdb"
for name in spawner atm; do
    project=$(v2_project create $name "$out/$name")
    [ "$project" = "$out/$name/$name.v2p" ] || { echo "run-control: create printed $project" >&2; exit 1; }
    cp -- "$here/../tools/v2-simulate/own/programs/$name.cc" "$out/$name/$name.cc"
    sed -i "s|^Files {}\$|Files {Sources {{\$PRJDIR/$name.cc}}}|" "$project"
    grep -q '^Files {Sources' "$project" || { echo "run-control: no Files record in $project" >&2; exit 1; }
done
project=$out/spawner/spawner.v2p
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_OWN_PROJECT=$project \
    V2_ATM_PROJECT=$out/atm/atm.v2p V2_PLAIN_GDB_DIR=$out/gdb V2_TCL_STARTUP_FILE=$script \
    "$here/../../v2home/bin/telva" "$project" "$out/atm/atm.v2p" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "run-control: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "run-control: left in TMPDIR: $left" >&2
    exit 1
fi
