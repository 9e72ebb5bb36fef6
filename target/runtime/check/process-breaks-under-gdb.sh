#!/bin/bash
# Process breakpoints checked inside the program, against gdb's own
# breakpoints on the same program (control_check, 200 ns, under qemu-i386's
# gdbstub and gdb with process_breaks_under_gdb.py):
#   the method clocked.tick: its process stops come at the simulated time
#   and delta count of gdb's stops in Clocked::tick;
#   the thread initiator.run: its process stops (its first run, then each
#   return from its wait) at those of gdb's stops at the first line of its
#   loop;
#   a breakpoint armed on late.run, which never runs: the run ends as the
#   run without it does, with the same output (the program's counts and
#   end time);
#   a block whose names run past their area (no NUL, a count of 256): no
#   name is read, the run ends as the plain one.
# Prints "process_breaks_under_gdb: ok", or what differs. Each run is
# bounded by LIMIT seconds (the second argument, 120 by default).
#
#   process-breaks-under-gdb.sh PROGRAM [LIMIT]
set -uo pipefail
program=$1
limit=${2:-120}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stops=15

# run NAME MODE WHERE: one run, its gdb lines in $work/NAME.gdb and the
# program's output in $work/NAME.out.
run() {
  local socket=$work/$1.sock
  V2_RUNNING_UNDER_GDB=1 V2_STOP_AFTER_ELABORATION=1 \
    timeout -k 5 "$limit" qemu-i386 -L / -g "$socket" "$program" 200 >"$work/$1.out" 2>&1 &
  local qemu=$!
  for _ in $(seq 500); do
    [ -S "$socket" ] && break
    kill -0 "$qemu" 2>/dev/null || break
    sleep 0.01
  done
  CONTROL_SOCKET=$socket BREAKS_MODE=$2 BREAKS_WHERE=$3 BREAKS_STOPS=$stops DEBUGINFOD_URLS= \
    timeout -k 5 "$limit" gdb -batch -nx -iex "set debuginfod enabled off" \
      -iex "set auto-load off" -iex "set sysroot /" -ex "file $program" \
      -x "$here/process_breaks_under_gdb.py" 2>&1 |
    grep -E '^(stop |ended$|process_breaks_under_gdb: )' >"$work/$1.gdb"
  wait "$qemu" 2>/dev/null
}

failed=0
differ() {
  echo "process_breaks_under_gdb: $1"
  failed=1
}

# The first line of the initiator's loop, where each of its runs begins.
loop=$(grep -n 'tlm::tlm_generic_payload payload;' "$here/ControlCheck.cc" | head -1 | cut -d: -f1)
run method_gdb function Clocked::tick
run method_process process clocked.tick
run thread_gdb function "ControlCheck.cc:$loop"
run thread_process process initiator.run
run armed armed late.run
run damaged damaged ""
run plain plain ""
for name in method_gdb method_process thread_gdb thread_process armed damaged plain; do
  if grep -q '^process_breaks_under_gdb: ' "$work/$name.gdb"; then
    differ "$name: $(grep '^process_breaks_under_gdb: ' "$work/$name.gdb" | cut -d' ' -f2-)"
  elif ! grep -qx ended "$work/$name.gdb"; then
    differ "$name: the program did not end ($(tr '\n' ' ' <"$work/$name.gdb"))"
  fi
done
for kind in method thread; do
  count=$(grep -c '^stop ' "$work/${kind}_gdb.gdb")
  [ "$count" = "$stops" ] || differ "$kind: gdb stopped $count times, not $stops"
  cmp -s "$work/${kind}_gdb.gdb" "$work/${kind}_process.gdb" ||
    differ "$kind: the process stops ($(grep '^stop ' "$work/${kind}_process.gdb" | tr '\n' ' '))\
 are not gdb's ($(grep '^stop ' "$work/${kind}_gdb.gdb" | tr '\n' ' '))"
done
grep -q '^control_check: .* time 200 ns' "$work/plain.out" ||
  differ "the plain run printed: $(cat "$work/plain.out")"
cmp -s "$work/armed.out" "$work/plain.out" ||
  differ "armed on late.run the program printed $(cat "$work/armed.out"), without $(cat "$work/plain.out")"
cmp -s "$work/damaged.out" "$work/plain.out" ||
  differ "with damaged names the program printed $(cat "$work/damaged.out"), without $(cat "$work/plain.out")"
[ "$failed" = 0 ] && echo "process_breaks_under_gdb: ok"
cat "$work/plain.out"
