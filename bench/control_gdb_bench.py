# Driven by ControlGdbBench.cc: the run-time's check program stopped by
# qemu's gdbstub (socket CONTROL_SOCKET); one break time at CONTROL_BREAK
# ticks, then the run to it timed. Prints "elapsed SECONDS stops N time T".
import os
import time

import gdb

gdb.execute("set pagination off")
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)
gdb.execute("continue", to_string=True)  # the stop after elaboration
gdb.execute("set var telva_v2_control_request.break_times[0] = " + os.environ["CONTROL_BREAK"])
gdb.execute("set var telva_v2_control_request.break_count = 1")
start = time.monotonic()
gdb.execute("continue", to_string=True)
elapsed = time.monotonic() - start
print("elapsed %.6f stops %d time %d" % (
    elapsed, int(gdb.parse_and_eval("telva_v2_control_state.stops")),
    int(gdb.parse_and_eval("telva_v2_control_state.time"))))
gdb.execute("kill", to_string=True)
