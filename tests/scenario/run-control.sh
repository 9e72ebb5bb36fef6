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
# OUTDIR (made anew) holds the projects (OUTDIR/spawner/spawner.v2p and
# OUTDIR/atm/atm.v2p, given to the script as V2_OWN_PROJECT and
# V2_ATM_PROJECT), plain gdb's files (OUTDIR/gdb, as V2_PLAIN_GDB_DIR), the
# program's TMPDIR and its output. After the program nothing may be left in
# its TMPDIR. Status 0 when every step passed.
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
script=$here/run-control.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/spawner" "$out/atm" "$out/gdb"
project=$(v2_project create spawner "$out/spawner")
[ "$project" = "$out/spawner/spawner.v2p" ] || { echo "run-control: create printed $project" >&2; exit 1; }
cp -- "$here/../tools/v2-simulate/own/programs/spawner.cc" "$out/spawner/spawner.cc"
sed -i 's|^Files {}$|Files {Sources {{$PRJDIR/spawner.cc}}}|' "$project"
grep -q '^Files {Sources' "$project" || { echo "run-control: no Files record in $project" >&2; exit 1; }
atm=$(v2_project create atm "$out/atm")
[ "$atm" = "$out/atm/atm.v2p" ] || { echo "run-control: create printed $atm" >&2; exit 1; }
cp -- "$here/../tools/v2-simulate/own/programs/atm.cc" "$out/atm/atm.cc"
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_OWN_PROJECT=$project \
    V2_ATM_PROJECT=$atm V2_PLAIN_GDB_DIR=$out/gdb V2_TCL_STARTUP_FILE=$script \
    "$here/../../v2home/bin/telva" "$project" "$atm" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "run-control: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "run-control: left in TMPDIR: $left" >&2
    exit 1
fi
