# Process breakpoints and the step to the next process, in the debugger
# (package gdb:control drives it with the host's Tcl command gdb_dispatch).
#
# SystemC 2.3.4 hands the processor to a process in two places: a method
# runs through sc_core::sc_method_process::run_process() (called by the
# scheduler), a thread through sc_core::sc_cor_pkg_qt::yield(sc_core::sc_cor*)
# (the switch to its coroutine, called by the scheduler or by the thread
# that waits). At both the simulation context already names the process
# about to run (m_curr_proc_info.process_handle). While a process breakpoint
# or a process step needs them, two internal gdb breakpoints sit there;
# their condition (evaluated here, without a stop reaching the debugger's
# Tcl) reads the process's name and stops only for a process asked for, or
# for any process when a step is armed. A thread's stop lies in the switch,
# on the stack of what gave the processor up, before the thread's own code
# goes on.
#
# The offsets come from the program's debug information when it describes
# SystemC's classes (-femit-class-debug-always), else are SystemC 2.3.4's
# on i386 (the only place they are written down):
#   sc_simcontext::m_curr_proc_info.process_handle  32
#   sc_simcontext::m_curr_time                      132 (its m_value, 8 bytes)
#   sc_simcontext::m_delta_count                    160 (8 bytes)
#   sc_object::m_name                               32 (a std::string: its
#                                                   pointer, then its length)
#
# The Tcl command (commands.py), whose answers are Tcl lists:
#   gdb_dispatch set NAMES STEP ADDRESSES
#       the processes with a breakpoint, by SystemC name (NAMES) and by the
#       address of the process object (ADDRESSES, unsigned numbers; the
#       design's address: SystemC's process classes have sc_process_b
#       first, so it is the scheduler's process pointer), and whether the
#       next process stops (STEP); arms the breakpoints when any asks for
#       them, else removes them. Answers "armed" or "disarmed"; an error
#       when they cannot be armed (the library's symbols are not known)
#   gdb_dispatch forget
#       a new program: its breakpoints went with the old one's symbols
#   gdb_dispatch last
#       {STOPS TIME DELTA NAME} of the last stop made here (empty before
#       one): STOPS counts them, TIME and DELTA the simulation's time in
#       ticks and delta count there, NAME the process's SystemC name
#   gdb_dispatch now
#       {TIME DELTA NAME} of the stopped program: the simulation's time and
#       delta count and the process running ({0 0 {}} before SystemC made
#       its simulation); an error when they cannot be read
import gdb

from .elf import read_word

FUNCTIONS = (
    "sc_core::sc_method_process::run_process()",
    "sc_core::sc_cor_pkg_qt::yield(sc_core::sc_cor*)",
)

DEFAULT_OFFSETS = {
    "process_handle": 32,
    "curr_time": 132,
    "delta_count": 160,
    "name": 32,
}

# The longest process name read.
MAX_NAME = 4096

STATE = {
    "names": frozenset(),
    "addresses": frozenset(),
    "step": False,
    "breakpoints": [],
    "offsets": None,
    "context": None,
    "pointer": None,
    "named": {},
    "stops": 0,
    "last": None,
    # How many times a process was dispatched while armed (its stops too).
    "dispatched": 0,
}


def layout_offsets():
    """The offsets above, from the program's debug information where it
    has them."""
    if STATE["offsets"] is not None:
        return STATE["offsets"]
    offsets = dict(DEFAULT_OFFSETS)
    expressions = {
        "process_handle": "&((sc_core::sc_simcontext*)0)->m_curr_proc_info.process_handle",
        "curr_time": "&((sc_core::sc_simcontext*)0)->m_curr_time",
        "delta_count": "&((sc_core::sc_simcontext*)0)->m_delta_count",
        "name": "&((sc_core::sc_object*)0)->m_name",
    }
    for key, expression in expressions.items():
        try:
            offsets[key] = int(gdb.parse_and_eval("(unsigned long)" + expression))
        except gdb.error:
            pass
    STATE["offsets"] = offsets
    return offsets


def pointer_size():
    if STATE["pointer"] is None:
        STATE["pointer"] = gdb.lookup_type("void").pointer().sizeof
    return STATE["pointer"]


def simulation_context():
    """The simulation context (SystemC makes one and keeps it), 0 when there
    is none yet."""
    context = STATE["context"]
    if context is None or context[1] == 0:
        address = int(gdb.parse_and_eval("(unsigned long)&'sc_core::sc_curr_simcontext'"))
        context = (address, read_word(address, pointer_size()))
        STATE["context"] = context
    return context[1]


def process_name(process):
    """Its name; a name's text is read once for a process whose string
    (its pointer and length, read each time) stayed the same."""
    offsets = layout_offsets()
    size = pointer_size()
    header = gdb.selected_inferior().read_memory(process + offsets["name"], 2 * size).tobytes()
    text = int.from_bytes(header[:size], "little")
    length = int.from_bytes(header[size:], "little")
    if text == 0 or length > MAX_NAME:
        return ""
    key = (process, text, length)
    name = STATE["named"].get(key)
    if name is None:
        name = gdb.selected_inferior().read_memory(text, length).tobytes().decode(
            "utf-8", "replace")
        if len(STATE["named"]) > 100000:
            STATE["named"].clear()
        STATE["named"][key] = name
    return name


def stops_here():
    """Whether the process about to run stops the program."""
    try:
        context = simulation_context()
        if context == 0:
            return False
        offsets = layout_offsets()
        process = read_word(context + offsets["process_handle"], pointer_size())
        if process == 0:
            return False
        STATE["dispatched"] += 1
        by_address = process in STATE["addresses"]
        if not STATE["step"] and not STATE["names"] and not by_address:
            return False
        name = process_name(process)
        if name.startswith("telva_v2_"):
            # The run-time's own processes (its event watches).
            return False
        if not STATE["step"] and not by_address and name not in STATE["names"]:
            return False
        STATE["step"] = False
        STATE["stops"] += 1
        STATE["last"] = (read_word(context + offsets["curr_time"], 8),
                         read_word(context + offsets["delta_count"], 8), name)
        return True
    except (gdb.error, gdb.MemoryError, RuntimeError) as problem:
        gdb.write("telva_gdb: the process dispatch cannot be read: %s\n" % problem, gdb.STDERR)
        return False


class DispatchBreakpoint(gdb.Breakpoint):
    def stop(self):
        return stops_here()


def arm():
    if STATE["breakpoints"]:
        return
    made = []
    try:
        for function in FUNCTIONS:
            # Without the library's symbols gdb would leave it pending.
            gdb.parse_and_eval("(unsigned long)&'%s'" % function)
            made.append(DispatchBreakpoint("'%s'" % function, internal=True))
    except gdb.error:
        for breakpoint in made:
            breakpoint.delete()
        raise
    STATE["breakpoints"] = made
    # A hit that goes on costs fewer exchanges with the program when gdb
    # leaves the breakpoints in it between stops (a quarter less time under
    # qemu); gdb's own setting again once disarmed.
    STATE["inserted"] = gdb.parameter("breakpoint always-inserted")
    gdb.execute("set breakpoint always-inserted on", to_string=True)


def disarm():
    if not STATE["breakpoints"]:
        return
    for breakpoint in STATE["breakpoints"]:
        if breakpoint.is_valid():
            breakpoint.delete()
    STATE["breakpoints"] = []
    if not STATE.get("inserted"):
        gdb.execute("set breakpoint always-inserted off", to_string=True)


class DispatchError(Exception):
    pass


def set_processes(names, step, addresses=()):
    """gdb_dispatch set: "armed" or "disarmed"; DispatchError when the
    breakpoints cannot be armed."""
    STATE["names"] = frozenset(names)
    STATE["addresses"] = frozenset(int(address) for address in addresses)
    STATE["step"] = bool(step)
    if not names and not step and not addresses:
        disarm()
        return "disarmed"
    try:
        arm()
    except gdb.error as problem:
        raise DispatchError(str(problem))
    return "armed"


def forget():
    """A new program: its breakpoints went with the old one's symbols."""
    disarm()
    STATE["addresses"] = frozenset()
    STATE["offsets"] = None
    STATE["context"] = None
    STATE["pointer"] = None
    STATE["named"] = {}
    STATE["step"] = False
    STATE["stops"] = 0
    STATE["last"] = None


def last():
    """gdb_dispatch last: [STOPS, TIME, DELTA, NAME], [] before a stop."""
    if STATE["last"] is None:
        return []
    time, delta, name = STATE["last"]
    return [STATE["stops"], time, delta, name]


def now():
    """gdb_dispatch now: [TIME, DELTA, NAME] of the stopped program;
    DispatchError when they cannot be read."""
    try:
        context = simulation_context()
        if context == 0:
            return [0, 0, ""]
        offsets = layout_offsets()
        process = read_word(context + offsets["process_handle"], pointer_size())
        name = process_name(process) if process else ""
        return [read_word(context + offsets["curr_time"], 8),
                read_word(context + offsets["delta_count"], 8), name]
    except (gdb.error, gdb.MemoryError, RuntimeError) as problem:
        raise DispatchError(str(problem))
