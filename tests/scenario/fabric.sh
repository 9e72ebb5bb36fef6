#!/bin/sh
# A scenario on an interconnect of a user's own (the tests' fabric.cc:
# sc_vectors of modules, tracers, signals, sockets and ports, the
# run-time's tracers between each pair of sockets) in a project made by
# `v2_project create` (on PATH), its include paths given the run-time's
# headers as a user gives them, driven by tests/scenario/fabric.tcl through
# the main window under the display given (a virtual one of 1280x900 in the
# suite).
#   fabric.sh SOURCE OUTDIR
# OUTDIR (made anew) holds the project (OUTDIR/fabric/fabric.v2p, given to
# the script as V2_FABRIC_PROJECT), the program's TMPDIR and its output.
# After the program nothing may be left in its TMPDIR. Status 0 when every
# step passed.
set -eu
source=$1 out=$2
script=$(dirname "$0")/fabric.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/fabric"
project=$(v2_project create fabric "$out/fabric")
[ "$project" = "$out/fabric/fabric.v2p" ] || { echo "fabric: create printed $project" >&2; exit 1; }
cp -- "$source" "$out/fabric/top.cpp"
sed -i -e 's|^Files {}$|Files {Sources {{$PRJDIR/top.cpp}}}|' \
    -e 's|^IncludePaths {}$|IncludePaths {{$V2_RUNTIME_INCLUDE}}|' "$project"
grep -q '^Files {Sources' "$project" || { echo "fabric: no Files record in $project" >&2; exit 1; }
grep -q '^IncludePaths {{' "$project" || { echo "fabric: no IncludePaths in $project" >&2; exit 1; }
status=0
TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace V2_FABRIC_PROJECT=$project \
    V2_TCL_STARTUP_FILE=$script \
    "$(dirname "$0")/../../v2home/bin/telva" "$project" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "fabric: telva ended with status $status" >&2; exit 1; }
left=$(ls -A -- "$out/tmp")
if [ -n "$left" ]; then
    echo "fabric: left in TMPDIR: $left" >&2
    exit 1
fi
