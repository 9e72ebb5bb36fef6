#!/bin/sh
# A live run of the sample workspace's one_initiator through the
# installation's runner (gdb shell, telva_gdb, qemu-i386), as the windows
# start one, with the design browser open on it (v2_simulate browse): the
# row of ram0.count opened, 105 ns run, and the row then shows the count
# the program reached (8 accesses: "count=8", as gdb prints it). Needs a
# display.
#   live-run.sh V2_SIMULATE WORKSPACE OUTDIR
# OUTDIR (made anew) is the run's simulation directory; it starts with the
# program's types database of the workspace's run, so that the debugger
# side finds it made. Status 0 when the label was shown.
set -eu
tool=$1 workspace=$2 out=$3
rm -rf -- "$out"
mkdir -p -- "$out"
cp -p -- "$workspace/router/runs/one_initiator/one_initiator.db" "$out/"
status=0
V2_SIMULATE_DIRECTORY=$out "$tool" browse "$workspace/router/build/one_initiator" \
    "$(dirname "$0")/live-run.cmds" >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
[ "$status" -eq 0 ] || { echo "live-run: v2_simulate ended with status $status" >&2; exit 1; }
if ! grep -qx 'label ram0.count: count=8' "$out/output.txt"; then
    echo "live-run: the browser did not show ram0.count's value 8" >&2
    exit 1
fi
