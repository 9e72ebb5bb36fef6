# Driven by ControlGdbBench.cc: the run-time's check program stopped by
# qemu's gdbstub (socket CONTROL_SOCKET), then one run timed:
#   CONTROL_BREAK set: one break time at that many ticks, the run to it;
#   prints "elapsed SECONDS stops N time T reason R" (R the reason number
#   of the last stop: 2 for the break time). With CONTROL_PROCESS as well,
#   a process breakpoint on that process is armed first (the run-time's
#   process block, as the debugger side writes it).
#   CONTROL_PROCESS set: a process breakpoint on that process (the process
#   block: the name key of its SystemC name), the run to it; prints
#   "elapsed SECONDS process NAME time T". With CONTROL_STOPS N as well: N
#   runs to it, each a "continue" of plain gdb; prints "elapsed SECONDS
#   stops N process NAME time T" (T the last stop's time in ticks).
#   CONTROL_FUNCTION and CONTROL_STOPS set: a plain gdb breakpoint on that
#   function, N continues to it; prints "elapsed SECONDS stops N".
import os
import time

import gdb

gdb.execute("set pagination off")
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)
gdb.execute("continue", to_string=True)  # the stop after elaboration


def value(expression):
    return int(gdb.parse_and_eval(expression))


def arm_process(name):
    """The name in the process block as the debugger side writes it: its bytes
    and a NUL at the block's names (the run-time keys it)."""
    block = "telva_v2_control_process_breaks"
    address = value("(unsigned long)&%s.names" % block)
    gdb.selected_inferior().write_memory(address, name.encode("utf-8") + b"\0")
    gdb.execute("set var %s.name_count = 1" % block)
    gdb.execute("set var %s.changes = %s.changes + 1" % (block, block))


def stopped_process():
    address = value("(long)telva_v2_control_state.actual_process")
    if value("telva_v2_control_state.reason") != 9 or address == 0:
        return "none"
    return gdb.parse_and_eval("telva_v2_control_state.actual_process").string()


stops = int(os.environ.get("CONTROL_STOPS", "0"))
function = os.environ.get("CONTROL_FUNCTION")
process = os.environ.get("CONTROL_PROCESS")
if os.environ.get("CONTROL_BREAK"):
    if process:
        arm_process(process)
    gdb.execute("set var telva_v2_control_request.break_times[0] = " + os.environ["CONTROL_BREAK"])
    gdb.execute("set var telva_v2_control_request.break_count = 1")
    start = time.monotonic()
    gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    print("elapsed %.6f stops %d time %d reason %d" % (
        elapsed, value("telva_v2_control_state.stops"), value("telva_v2_control_state.time"),
        value("telva_v2_control_state.reason")))
elif process:
    arm_process(process)
    start = time.monotonic()
    for _ in range(max(stops, 1)):
        gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    if stops:
        print("elapsed %.6f stops %d process %s time %d" % (
            elapsed, value("telva_v2_control_state.stops") - 1, stopped_process(),
            value("telva_v2_control_state.time")))
    else:
        print("elapsed %.6f process %s time %d" % (elapsed, stopped_process(),
                                                   value("telva_v2_control_state.time")))
elif function and stops:
    gdb.execute("break " + function, to_string=True)
    start = time.monotonic()
    for _ in range(stops):
        gdb.execute("continue", to_string=True)
    elapsed = time.monotonic() - start
    print("elapsed %.6f stops %d" % (elapsed, stops))
gdb.execute("kill", to_string=True)
