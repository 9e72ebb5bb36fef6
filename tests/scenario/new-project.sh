#!/bin/sh
# A scenario on a project made the tool's own way: `v2_project create` (on
# PATH), one SystemC source listed in its Files and no design yet, opened
# by telva through a relative path with "..", "//" and a link, and driven
# by tests/scenario/new-project.tcl under the display given (a virtual one
# in the suite).
#   new-project.sh OUTDIR
# OUTDIR (made anew) holds the project (OUTDIR/fresh/fresh.v2p, given to the
# script as V2_NEW_PROJECT), the program's TMPDIR and its output. The script
# ends the program by SIGKILL while its last run's program runs: then no
# process of that run may live and nothing may be left in TMPDIR. Status 0
# when every step passed.
set -eu
out=$1
script=$(dirname "$0")/new-project.tcl
rm -rf -- "$out"
mkdir -p -- "$out/tmp" "$out/fresh"
project=$(v2_project create fresh "$out/fresh")
[ "$project" = "$out/fresh/fresh.v2p" ] || { echo "new-project: create printed $project" >&2; exit 1; }
# The lines the script breaks at are marked "// line:NAME".
cat >"$out/fresh/top.cpp" <<'SOURCE'
#include <cstdio>
#include <systemc>

// Set through the debugger: the spinner then loops at its time, in one
// delta cycle, until it is cleared again.
volatile int spin = 0;
volatile unsigned long turns = 0;

struct Counter : sc_core::sc_module {
    int count = 0;
    SC_HAS_PROCESS(Counter);
    explicit Counter(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_THREAD(run);
        SC_THREAD(spinner);
    }
    void run() {
        for (;;) {
            ++count;  // line:count
            wait(10, sc_core::SC_NS);
            count += 2;  // line:after
        }
    }
    void spinner() {
        for (;;) {
            wait(10, sc_core::SC_NS);
            while (spin) ++turns;
        }
    }
};

int sc_main(int, char*[]) {
    Counter counter("counter");
    sc_core::sc_start(200, sc_core::SC_NS);
    std::printf("counted %d\n", counter.count);
    return 0;
}
SOURCE
sed -i 's|^Files {}$|Files {Sources {{$PRJDIR/top.cpp}}}|' "$project"
grep -q '^Files {Sources' "$project" || { echo "new-project: no Files record in $project" >&2; exit 1; }
# The project is opened as a user may type it, from OUTDIR: a relative
# path with "..", "//" and a link to its folder (the same project as its
# absolute path: its sources show at a stop).
ln -s fresh "$out/alias"
telva=$(cd -- "$(dirname "$0")/../.." && pwd)/v2home/bin/telva
script=$(cd -- "$(dirname "$script")" && pwd)/$(basename -- "$script")
status=0
(cd -- "$out" && TMPDIR=$out/tmp TELVA_WORKSPACE_DIRECTORY=$out/workspace \
    V2_NEW_PROJECT=$project V2_TCL_STARTUP_FILE=$script V2_RUN_PROCESSES=$out/run-processes \
    exec "$telva" fresh/../alias//fresh.v2p) >"$out/output.txt" 2>&1 || status=$?
cat -- "$out/output.txt"
# Every step passed, and telva was then killed (SIGKILL) while its last
# run's program ran.
if [ "$status" -ne 137 ] || ! grep -qx killed "$out/output.txt"; then
    echo "new-project: telva ended with status $status" >&2
    exit 1
fi
# Once the run's processes (the gdb shell, gdb, qemu) are gone, and with
# them telva's scratch directory (its watcher's work), TMPDIR holds nothing.
# Each wait is for that event, bounded.
gone() {
    for pid in $(cat -- "$out/run-processes"); do
        # Ended: no such process, or one that waits to be collected.
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)
        [ -n "$state" ] && [ "$state" != Z ] && return 1
    done
    [ -z "$(ls -A -- "$out/tmp")" ]
}
waited=0
while ! gone; do
    waited=$((waited + 1))
    if [ "$waited" -gt 1200 ]; then
        echo "new-project: left running: $(cat -- "$out/run-processes");" \
            "left in TMPDIR: $(ls -A -- "$out/tmp")" >&2
        exit 1
    fi
    sleep 0.1
done
