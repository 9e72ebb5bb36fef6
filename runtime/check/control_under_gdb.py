# The run-time's control under gdb, on control_check stopped by qemu-i386's
# gdbstub (run by control-under-gdb.sh): the debugger's one breakpoint on
# telva_v2_control_stop, the state block read at each stop, the request
# block written between stops. Prints "control_under_gdb: ok" when every
# check holds, else one line per failed check and the state.
#
# Environment: CONTROL_SOCKET, the gdbstub's socket.
import os

import gdb

failures = []
RESOLUTION_PS = 1  # SystemC's default time resolution: 1 ps per tick


def check(what, got, expected):
    if got != expected:
        failures.append("%s: %r, expected %r" % (what, got, expected))


def value(expression):
    return int(gdb.parse_and_eval(expression))


def state():
    return {
        "reason": value("telva_v2_control_state.reason"),
        "time": value("telva_v2_control_state.time"),
        "delta": value("telva_v2_control_state.delta"),
        "stops": value("telva_v2_control_state.stops"),
        "process": value("(unsigned long)telva_v2_control_state.actual_process"),
    }


def resume():
    gdb.execute("continue", to_string=True)


def ns(n):
    return n * 1000 // RESOLUTION_PS


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)

# Elaborated: time 0, no process running.
resume()
s = state()
check("elaboration stop reason", s["reason"], 1)
check("elaboration stop time", s["time"], 0)
check("elaboration stop process", s["process"], 0)

# Two time breakpoints, 10 ns and 40 ns: the first stops at 10 ns, no stop
# per time step before it.
gdb.execute("set var telva_v2_control_request.break_times[0] = %d" % ns(10))
gdb.execute("set var telva_v2_control_request.break_times[1] = %d" % ns(40))
gdb.execute("set var telva_v2_control_request.break_count = 2")
resume()
s = state()
check("time breakpoint reason", s["reason"], 2)
check("time breakpoint time", s["time"], ns(10))
check("stops so far", s["stops"], 2)
ticks = value("control_check_ticks")
check("clock ticks by 10 ns", ticks in (10, 11), True)

# The next delta: the same time, one delta later.
delta = s["delta"]
gdb.execute("set var telva_v2_control_request.step = 1")
resume()
s = state()
check("delta step reason", s["reason"], 3)
check("delta step time", s["time"], ns(10))
check("delta step delta", s["delta"], delta + 1)

# The next time step: the clock's next edge, 0.5 ns later at most 1 ns.
gdb.execute("set var telva_v2_control_request.step = 2")
resume()
s = state()
check("time step reason", s["reason"], 4)
check("time step time (ticks %d)" % s["time"], ns(10) < s["time"] <= ns(11), True)

# AT from now on: the initiator's next transactions go through
# nb_transport_fw; then the 40 ns breakpoint.
lt = value("control_check_lt")
gdb.execute("set var telva_v2_control_request.timing_model = 1")
resume()
s = state()
check("second breakpoint time", s["time"], ns(40))
check("AT transactions by 40 ns", value("control_check_at") >= 2, True)
check("no LT transaction after the switch", value("control_check_lt"), lt)

# The software step: the processor's next instruction stops, inside its
# thread (the actual process is the processor's).
gdb.execute("set var telva_v2_control_request.software_step = 1")
resume()
s = state()
check("software step reason", s["reason"], 6)
check("software step in a process", s["process"] != 0, True)
if s["process"] != 0:
    name = gdb.parse_and_eval("telva_v2_control_state.actual_process").string()
    check("software step process", name, "cpu.run")
check("software step disarmed", value("telva_v2_control_request.software_step"), 0)

# To the end: no further stop (the breakpoints are behind).
gdb.execute("delete", to_string=True)
resume()

if failures:
    for failure in failures:
        print("control_under_gdb: " + failure)
else:
    print("control_under_gdb: ok")
