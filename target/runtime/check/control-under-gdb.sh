#!/bin/bash
# Runs control_check under qemu-i386's gdbstub with the run-time's control
# on and its design description written, and gdb with control_under_gdb.py
# on it; prints gdb's verdict and the
# program's own last line. Bounded: gdb and the program are given LIMIT
# seconds (the second argument, 120 by default), and the program is killed
# by its process id when gdb is done.
#
#   control-under-gdb.sh PROGRAM [LIMIT]
set -euo pipefail
program=$1
limit=${2:-120}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
socket=$work/gdbstub.sock
V2_RUNNING_UNDER_GDB=1 V2_STOP_AFTER_ELABORATION=1 V2_IO_DEBUG_ENABLED=1 \
  V2SimulationDesignDescription=$work/design.txt V2_SIMULATION_DIRECTORY="$work/run dir" \
  V2SimulationInvocationId=12 V2_HAS_COUNTERS=1 V2_HAS_STACK_LOG=1 V2_HAS_DELTAS=yes \
  timeout -k 5 "$limit" qemu-i386 -L / -g "$socket" "$program" 100 >"$work/program.log" 2>&1 &
qemu=$!
for _ in $(seq 500); do
  [ -S "$socket" ] && break
  kill -0 "$qemu" 2>/dev/null || break
  sleep 0.01
done
status=0
CONTROL_SOCKET=$socket CONTROL_DESCRIPTION=$work/design.txt CONTROL_DIRECTORY="$work/run dir" \
  DEBUGINFOD_URLS= timeout -k 5 "$limit" \
  gdb -batch -nx -iex "set debuginfod enabled off" -iex "set auto-load off" \
      -iex "set sysroot /" -ex "file $program" -x "$here/control_under_gdb.py" \
      >"$work/gdb.log" 2>&1 || status=$?
kill "$qemu" 2>/dev/null || true
wait "$qemu" 2>/dev/null || true
grep '^control_under_gdb: ' "$work/gdb.log" || { echo "gdb gave no verdict (status $status):"; cat "$work/gdb.log"; }
cat "$work/program.log"
