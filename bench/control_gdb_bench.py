# Driven by ControlGdbBench.cc: the run-time's check program stopped by
# qemu's gdbstub (socket CONTROL_SOCKET), then one run timed:
#   CONTROL_BREAK set: one break time at that many ticks, the run to it;
#   prints "elapsed SECONDS stops N time T".
#   CONTROL_PROCESS set: a process breakpoint on that process through the
#   debugger side's dispatch (the host's telva_host/dispatch.py; the host,
#   tcl_host.py, for the program's libraries), the run to it; prints
#   "elapsed SECONDS process NAME activations A" (A: the dispatches of the
#   other processes before it, the clock's own methods among them). With
#   CONTROL_STOPS N as well: N runs to it, each a "continue" of plain gdb;
#   prints "elapsed SECONDS stops N process NAME time T" (T the last stop's
#   time in ticks).
#   CONTROL_FUNCTION and CONTROL_STOPS set: a plain gdb breakpoint on that
#   function, N continues to it; prints "elapsed SECONDS stops N".
import os
import time

import gdb

gdb.execute("set pagination off")
process = os.environ.get("CONTROL_PROCESS")
if process:
    home = os.path.join(os.environ["V2_SOURCE_DIR"], "v2home")
    gdb.execute("source " + os.path.join(home, "tcl", "gdb", "tcl_host.py"))
    from telva_host import dispatch
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)
gdb.execute("continue", to_string=True)  # the stop after elaboration


def value(expression):
    return int(gdb.parse_and_eval(expression))


stops = int(os.environ.get("CONTROL_STOPS", "0"))
function = os.environ.get("CONTROL_FUNCTION")
if process and stops:
    gdb.execute("load-link-map", to_string=True)
    dispatch.set_processes([process], False)
    start = time.monotonic()
    for _ in range(stops):
        gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    last = dispatch.STATE["last"]
    print("elapsed %.6f stops %d process %s time %d" % (
        elapsed, dispatch.STATE["stops"], last[2] if last else "none", last[0] if last else 0))
elif function and stops:
    gdb.execute("break " + function, to_string=True)
    start = time.monotonic()
    for _ in range(stops):
        gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    print("elapsed %.6f stops %d" % (elapsed, stops))
elif process:
    gdb.execute("load-link-map", to_string=True)
    dispatch.set_processes([process], False)
    start = time.monotonic()
    gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    name = dispatch.STATE["last"][2] if dispatch.STATE["last"] else "none"
    print("elapsed %.6f process %s activations %d" % (elapsed, name,
                                                       dispatch.STATE["dispatched"] - 1))
else:
    gdb.execute("set var telva_v2_control_request.break_times[0] = " + os.environ["CONTROL_BREAK"])
    gdb.execute("set var telva_v2_control_request.break_count = 1")
    start = time.monotonic()
    gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    print("elapsed %.6f stops %d time %d" % (elapsed, value("telva_v2_control_state.stops"),
                                             value("telva_v2_control_state.time")))
gdb.execute("kill", to_string=True)
