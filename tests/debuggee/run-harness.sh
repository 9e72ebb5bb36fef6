#!/usr/bin/env bash
# Runs the fixture program under qemu-i386 with gdb attached to its gdbstub
# on a Unix socket, once per build, and leaves gdb's answers and the memory
# dumps in OUTDIR/<mode>/ (see harness.py).
#   run-harness.sh OUTDIR SOURCE HARNESS MODE=PROGRAM...
# No network: the stub listens on a socket file, debuginfod is off. Every
# program run is bounded in time; qemu is ended when gdb is done.
#
# The bound: each gdb run (and each tool harness.py starts) may take
# V2_HARNESS_TIMEOUT seconds (default 300); a run takes well under a minute
# on an idle machine, several times that on one busy with other builds, so
# only a hang reaches the bound. qemu's own bound is a little longer: it
# only ends a program whose gdb was killed with this script. CTest's
# TIMEOUT of these tests allows every run its bound
# (tests/debuggee/CMakeLists.txt).
set -euo pipefail
out=$1 source=$2 harness=$3
shift 3

limit=${V2_HARNESS_TIMEOUT:-300}
case $limit in
  '' | *[!0-9]* | 0*)
    echo "run-harness.sh: V2_HARNESS_TIMEOUT must be a positive number of seconds, not \"$limit\"" >&2
    exit 2 ;;
esac
export V2_HARNESS_TIMEOUT=$limit

# gdb reads nothing of the user's set-up and asks no server for debug files.
export HOME=$out DEBUGINFOD_URLS=

for run in "$@"; do
  mode=${run%%=*} program=${run#*=}
  dir=$out/$mode
  rm -rf "$dir"
  mkdir -p "$dir"
  socket=$dir/gdbstub.sock
  # The guest's whole address space below 2 GiB: the tests map the dumps at
  # their original addresses, which must lie in the low half of the host's
  # address space even under AddressSanitizer. The O2 run gets a larger
  # stack, which moves its frames away from the O0 run's: one test process
  # may map the stack dumps of both.
  # The SystemC runs (modes SC, TCL, WATCH: one stop, the same memory) have
  # a stack size of their own as well, and their program is linked at a
  # base of its own (CMakeLists.txt).
  options=(-R 0x80000000)
  [ "$mode" = O2 ] && options+=(-s 0x1000000)
  # They also have the run-time library describe their design (its
  # elaboration writer, target/runtime/design) in design.txt: all three, so that
  # their memory stays the same.
  description=
  case $mode in SC | TCL | WATCH)
    options+=(-s 0x2000000)
    description=$dir/design.txt ;;
  esac
  V2SimulationDesignDescription=$description \
    timeout -k 10 $((limit + 60)) qemu-i386 "${options[@]}" -g "$socket" "$program" \
      >"$dir/program.log" 2>&1 &
  qemu=$!
  for _ in $(seq 500); do
    [ -S "$socket" ] && break
    kill -0 "$qemu" 2>/dev/null || break
    sleep 0.01
  done
  status=0
  FIXTURE_PROGRAM=$program FIXTURE_SOURCE=$source FIXTURE_SOCKET=$socket \
  FIXTURE_TCL_HOST=${FIXTURE_TCL_HOST:-} \
  FIXTURE_OUT=$dir FIXTURE_MODE=$mode \
    timeout -k 10 "$limit" gdb -batch -nx -iex "set debuginfod enabled off" \
      -iex "set auto-load off" -x "$harness" >"$dir/gdb.log" 2>&1 || status=$?
  kill "$qemu" 2>/dev/null || true
  wait "$qemu" 2>/dev/null || true
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "harness failed for $mode ($program): gdb did not finish within $limit s" \
      "(V2_HARNESS_TIMEOUT); its output so far:" >&2
    cat "$dir/gdb.log" >&2
    exit 1
  fi
  if [ $status -ne 0 ] || [ ! -s "$dir/facts.txt" ]; then
    echo "harness failed for $mode ($program), status $status:" >&2
    cat "$dir/gdb.log" >&2
    exit 1
  fi
  rm -f "$socket"
done
