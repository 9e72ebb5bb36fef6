#!/bin/sh
# A scenario on a system on a chip of a user's own (the tests' soc.cc:
# globals of the program's own, an sc_vector of memories with arrays of 256
# and 300 elements, a mutex and a semaphore shared by threads, methods on a
# clock and on a signal), in a project made by `v2_project create` (on PATH),
# driven by tests/scenario/own-soc.tcl through the main window under the
# display given (a virtual one in the suite).
#   own-soc.sh SOURCE OUTDIR
# OUTDIR (made anew) holds the project (OUTDIR/own/own.v2p, given to the
# script as V2_OWN_PROJECT), the program's TMPDIR and its output. After the
# program: nothing may be left in its TMPDIR. Status 0 when every step
# passed.
set -eu
source=$1 out=$2
script=$(dirname "$0")/own-soc.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/own"
project=$(v2_project create own "$out/own")
[ "$project" = "$out/own/own.v2p" ] || { echo "own-soc: create printed $project" >&2; exit 1; }
cp -- "$source" "$out/own/soc.cpp"
sed -i 's|^Files {}$|Files {Sources {{$PRJDIR/soc.cpp}}}|' "$project"
grep -q '^Files {Sources' "$project" || { echo "own-soc: no Files record in $project" >&2; exit 1; }
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_OWN_PROJECT=$project \
    V2_TCL_STARTUP_FILE=$script \
    "$(dirname "$0")/../../v2home/bin/telva" "$project" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "own-soc: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "own-soc: left in TMPDIR: $left" >&2
    exit 1
fi
