# The run-time's control under gdb, on control_check stopped by qemu-i386's
# gdbstub (run by control-under-gdb.sh): the debugger's one breakpoint on
# telva_v2_control_stop, the state block read at each stop, the request
# block written between stops, the run-state records read through the
# description's running-data addresses against gdb's view of SystemC's
# members. Prints "control_under_gdb: ok" when every
# check holds, else one line per failed check and the state.
#
# Environment: CONTROL_SOCKET, the gdbstub's socket; CONTROL_DESCRIPTION,
# the design description the program writes.
import os
import shlex
import struct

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


def member_offset(type_name, member):
    for field in gdb.lookup_type(type_name).fields():
        if field.name == member:
            return field.bitpos // 8
    return None


# The SystemC members the run-time reads at fixed offsets, in the order of
# telva_v2_systemc_offsets (control/RunState.h).
SYSTEMC_MEMBERS = [
    ("sc_core::sc_process_b", "m_event_p"),
    ("sc_core::sc_process_b", "m_event_count"),
    ("sc_core::sc_process_b", "m_event_list_p"),
    ("sc_core::sc_process_b", "m_runnable_p"),
    ("sc_core::sc_process_b", "m_static_events"),
    ("sc_core::sc_process_b", "m_timeout_event_p"),
    ("sc_core::sc_process_b", "m_trigger_type"),
    ("sc_core::sc_event", "m_trigger_stamp"),
    ("sc_core::sc_event", "m_notify_type"),
    ("sc_core::sc_event", "m_timed"),
    ("sc_core::sc_event_timed", "m_notify_time"),
    ("sc_core::sc_event_list", "m_events"),
    ("sc_core::sc_process_b", "m_state"),
]


def described():
    """The description's process and event lines: name -> (kind, options)."""
    elements = {}
    with open(os.environ["CONTROL_DESCRIPTION"]) as description:
        for line in description:
            words = shlex.split(line)
            if words and words[0] in ("process", "event"):
                options = {}
                i = 3
                while i < len(words):
                    if words[i] == "rundata":
                        count = 9 if words[0] == "process" else 3
                        options["rundata"] = [int(w, 0) for w in words[i + 1:i + 1 + count]]
                        i += 1 + count
                    else:
                        options[words[i]] = words[i + 1]
                        i += 2
                elements[words[1]] = (words[0], options)
    return elements


def memory(address, size):
    return bytes(gdb.selected_inferior().read_memory(address, size))


def u8(address):
    return memory(address, 1)[0]


def u32(address):
    return struct.unpack("<I", memory(address, 4))[0]


def i32(address):
    return struct.unpack("<i", memory(address, 4))[0]


def u64(address):
    return struct.unpack("<Q", memory(address, 8))[0]


def systemc_object(address, type_name):
    return gdb.Value(address).cast(gdb.lookup_type(type_name).pointer()).dereference()


def check_run_states(where, current):
    """Every record read at its description address holds the
    description's words; the process and event records agree with gdb's
    view of SystemC's members."""
    elements = described()
    check(where + ": processes described", len([e for e in elements.values() if e[0] == "process"]) >= 3, True)
    delta = value("telva_v2_control_state.delta")
    now = value("telva_v2_control_state.time")
    current_address = 0
    if current is not None:
        current_address = int(elements[current][1]["addr"], 0)
    for name, (kind, options) in sorted(elements.items()):
        record = int(options.get("rdaddr", "0"), 0)
        words = options.get("rundata")
        check(where + ": %s has a record" % name, record != 0 and words is not None, True)
        if record == 0 or words is None:
            continue
        size = 4 * len(words)
        check(where + ": %s's record at its address" % name,
              list(struct.unpack("<%dI" % len(words), memory(record, size))), words)
        address = int(options["addr"], 0)
        if kind == "process":
            process = systemc_object(address, "sc_core::sc_process_b")
            check(where + ": %s's runnable word" % name, words[5],
                  int(process["m_runnable_p"].address))
            runnable = int(process["m_runnable_p"]) != 0
            terminated = u8(words[6])
            check(where + ": %s not terminated" % name, terminated, 0)
            scheduled = u8(words[0])
            if name == current:
                check(where + ": %s scheduled" % name, scheduled, 1)
                check(where + ": %s active in this delta" % name, u64(words[4]), delta)
            if runnable:
                check(where + ": %s (runnable) active in this delta" % name, u64(words[4]), delta)
            # The words through which the process watch reads the wait live.
            check(where + ": %s's process word" % name, words[1], address)
            check(where + ": %s's offsets word" % name, words[2],
                  int(gdb.parse_and_eval("(unsigned long)&telva_v2_systemc_offsets")))
            check(where + ": %s's time word holds the time" % name, u64(words[3]), now)
            check(where + ": %s's current-process word" % name, u32(words[7]), current_address)
        else:
            event = systemc_object(address, "sc_core::sc_event")
            notify = int(event["m_notify_type"])
            event_kind = i32(words[0])
            if notify == 1:
                check(where + ": %s's kind (delta pending)" % name, event_kind, 2)
            elif notify == 2:
                check(where + ": %s's kind (timed pending)" % name, event_kind, 3)
                check(where + ": %s's time" % name, u64(words[1]),
                      int(event["m_timed"].dereference()["m_notify_time"]["m_value"]))
            else:
                check(where + ": %s's kind (nothing pending)" % name, event_kind in (0, 1, 4), True)
            check(where + ": %s's trigger stamp word" % name, words[2],
                  int(event["m_trigger_stamp"].address))


def resume():
    gdb.execute("continue", to_string=True)


def ns(n):
    return n * 1000 // RESOLUTION_PS


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("target remote " + os.environ["CONTROL_SOCKET"], to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)

# The run-time's offsets of SystemC's members are those of the library's
# debug information.
for index, (type_name, member) in enumerate(SYSTEMC_MEMBERS):
    check("offset of %s::%s" % (type_name, member),
          value("telva_v2_systemc_offsets[%d]" % index), member_offset(type_name, member))

# Elaborated: time 0, no process running.
resume()
s = state()
check("elaboration stop reason", s["reason"], 1)
check("elaboration stop time", s["time"], 0)
check("elaboration stop process", s["process"], 0)
# The state block's layout (target/runtime/README.md), and the run's settings the
# run-time read from its environment as it started (control-under-gdb.sh
# sets them).
state_offsets = {field.name: field.bitpos // 8
                 for field in gdb.parse_and_eval("telva_v2_control_state").type.fields()}
for member, offset in [("version", 0), ("reason", 4), ("time", 8), ("delta", 16),
                       ("actual_process", 24), ("stops", 28), ("event", 32),
                       ("in_slice", 36), ("simulation_directory", 40),
                       ("invocation_id", 44), ("switches", 48), ("time_resolution", 52),
                       ("default_time_unit", 60),
                       ("recording_position", 68)]:
    check("offset of telva_v2_control_state." + member, state_offsets.get(member), offset)
check("simulation directory",
      gdb.parse_and_eval("telva_v2_control_state.simulation_directory").string(),
      os.environ["CONTROL_DIRECTORY"])
check("invocation id", gdb.parse_and_eval("telva_v2_control_state.invocation_id").string(), "12")
# V2_HAS_COUNTERS and V2_HAS_STACK_LOG "1", V2_HAS_DELTAS "yes": bits 1 and 4.
check("switches", value("telva_v2_control_state.switches"), (1 << 1) | (1 << 4))
# The time base at the elaboration stop: 1 ps (1000 fs) per tick, the
# default unit 1 ns.
check("time resolution", float(gdb.parse_and_eval("telva_v2_control_state.time_resolution")),
      1000.0)
check("default time unit", value("telva_v2_control_state.default_time_unit"), 1000)

# Nothing has run yet: every record there, none scheduled.
check_run_states("elaboration", None)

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

# Delta steps until none is pending at 10 ns: that step runs nothing and
# says so (reason 11, the time and delta where they stood); SystemC's
# sc_start of no time would have warned into the program's output (W571,
# which the test refuses).
for _ in range(50):
    before = s
    gdb.execute("set var telva_v2_control_request.step = 1")
    resume()
    s = state()
    if s["reason"] != 3:
        break
    check("a pending delta cycle's step", s["delta"], before["delta"] + 1)
check("delta step with none pending: reason", s["reason"], 11)
check("delta step with none pending: time", s["time"], ns(10))
check("delta step with none pending: delta", s["delta"], before["delta"])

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
check_run_states("40 ns", None)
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
# The run-state records at this stop: the processor's thread is the current
# process; the initiator waits for its 10 ns.
check_run_states("software step", "cpu.run")

# To the end: no further stop of the run (the breakpoints are behind); as
# the program ends, the exit stop tells the time and delta at which its
# simulation ended (the program's own sc_start ran 100 ns).
gdb.execute("delete", to_string=True)
gdb.execute("break telva_v2_control_stop", to_string=True)
before = state()
resume()
s = state()
check("exit stop reason", s["reason"], 10)
check("exit stop time", s["time"], ns(100))
check("exit stop delta after the last stop", s["delta"] > before["delta"], True)
check("exit stop counted", s["stops"], before["stops"] + 1)
check("exit stop process", s["process"], 0)
gdb.execute("delete", to_string=True)
resume()

if failures:
    for failure in failures:
        print("control_under_gdb: " + failure)
else:
    print("control_under_gdb: ok")
