# Driven by process-breaks-under-gdb.sh: control_check stopped after
# elaboration by qemu's gdbstub (socket CONTROL_SOCKET), then one way of
# stopping (BREAKS_MODE):
#   function: gdb's own breakpoint on BREAKS_WHERE (a function or a
#   FILE:LINE), BREAKS_STOPS stops, each printed as "stop TIME DELTA" (the
#   simulation context as gdb reads it)
#   process: a process breakpoint on the process named BREAKS_WHERE, in the
#   run-time's process block as the debugger side writes it (the name),
#   BREAKS_STOPS stops in the run-time's hook, each printed the same way
#   after checking that the run-time's state says a process stop of that
#   process at gdb's time and delta
#   armed: the same breakpoint armed, no stop expected
#   damaged: the names' whole area without a NUL and a count of 256 (a
#   debugger that wrote the block wrong), no stop expected
#   plain: nothing armed
# then the breakpoints are taken away and the program runs to its end;
# "ended" is printed when it exited by itself with no other stop than the
# run-time's own as it ends. A broken
# expectation prints "process_breaks_under_gdb: MESSAGE" and ends gdb.
import os

import gdb

MODE = os.environ["BREAKS_MODE"]
WHERE = os.environ.get("BREAKS_WHERE", "")
STOPS = int(os.environ.get("BREAKS_STOPS", "0"))
BLOCK = "telva_v2_control_process_breaks"


def fail(message):
    print("process_breaks_under_gdb: " + message)
    gdb.execute("kill", to_string=True)
    gdb.execute("quit")


def value(expression):
    return int(gdb.parse_and_eval(expression))


def now():
    context = "sc_core::sc_curr_simcontext"
    return (value("%s->m_curr_time.m_value" % context), value("%s->m_delta_count" % context))


def arm(names):
    """The names in the process block as the debugger side writes them: their
    bytes, each ended by a NUL, at the block's names (the run-time keys
    them)."""
    data = b"".join(name.encode("utf-8") + b"\0" for name in names)
    if data:
        address = value("(unsigned long)&%s.names" % BLOCK)
        gdb.selected_inferior().write_memory(address, data)
    gdb.execute("set var %s.name_count = %d" % (BLOCK, len(names)))
    gdb.execute("set var %s.changes = %s.changes + 1" % (BLOCK, BLOCK))


def exited():
    return not gdb.selected_inferior().is_valid() or gdb.selected_inferior().pid == 0


gdb.execute("set pagination off")
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
hook = gdb.Breakpoint("telva_v2_control_stop", internal=True)
gdb.execute("continue", to_string=True)
if value("telva_v2_control_state.reason") != 1:
    fail("no stop after elaboration")
stops_before = value("telva_v2_control_state.stops")

if MODE == "function":
    own = gdb.Breakpoint(WHERE)
    for _ in range(STOPS):
        gdb.execute("continue", to_string=True)
        print("stop %d %d" % now())
    own.delete()
elif MODE == "process":
    arm([WHERE])
    for _ in range(STOPS):
        gdb.execute("continue", to_string=True)
        state = gdb.parse_and_eval("telva_v2_control_state")
        if int(state["reason"]) != 9:
            fail("a stop of reason %d, not a process stop" % int(state["reason"]))
        name = state["actual_process"].string() if int(state["actual_process"]) else ""
        if name != WHERE:
            fail("a stop at process %r, not %s" % (name, WHERE))
        if (int(state["time"]), int(state["delta"])) != now():
            fail("the stop says %d %d, gdb reads %d %d" % (
                (int(state["time"]), int(state["delta"])) + now()))
        print("stop %d %d" % now())
    arm([])
elif MODE == "armed":
    arm([WHERE])
elif MODE == "damaged":
    address = value("(unsigned long)&%s.names" % BLOCK)
    gdb.selected_inferior().write_memory(address, b"x" * value("sizeof(%s.names)" % BLOCK))
    gdb.execute("set var %s.name_count = 256" % BLOCK)
    gdb.execute("set var %s.changes = %s.changes + 1" % (BLOCK, BLOCK))
elif MODE != "plain":
    fail("unknown mode " + MODE)
stops_before = value("telva_v2_control_state.stops")
gdb.execute("continue", to_string=True)
# The run-time's stop as the program ends (reason 10, the time its
# simulation ended at) belongs to the end.
if not exited() and value("telva_v2_control_state.reason") == 10:
    gdb.execute("continue", to_string=True)
if not exited():
    fail("a stop at %d %d (reason %d) where the program should end" % (
        now() + (value("telva_v2_control_state.reason"),)))
print("ended")
