# Process breakpoints and the step to the next process, in the debugger
# (package gdb:control loads it into gdb's Python once, and drives it with
# the functions below).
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
# Functions (for the Tcl side, through "python ..."):
#   telva_dispatch_set(NAMES, STEP, ADDRESSES)  the processes with a
#       breakpoint, by SystemC name (NAMES, a list) and by the address of
#       the process object (ADDRESSES, a list of numbers; the design's
#       address: SystemC's process classes have sc_process_b first, so it is
#       the scheduler's process pointer), and whether the next process
#       stops; arms the breakpoints when any asks for them, else removes
#       them. Prints
#       "armed", "disarmed", or "error: MESSAGE" (the library's symbols are
#       not known)
#   telva_dispatch_last()  prints "STOPS NAME-LENGTH TIME DELTA NAME" of the
#       last stop made here ("0" before one): TELVA_DISPATCH["stops"]
#       counts them
#   telva_dispatch_now()  prints "TIME DELTA NAME-LENGTH NAME" of the
#       stopped program: the simulation's time and delta count and the
#       process running ("0 0 0 " before SystemC made its simulation), or
#       "error: MESSAGE" when they cannot be read
import gdb

TELVA_DISPATCH_FUNCTIONS = (
    "sc_core::sc_method_process::run_process()",
    "sc_core::sc_cor_pkg_qt::yield(sc_core::sc_cor*)",
)

TELVA_DISPATCH_DEFAULT_OFFSETS = {
    "process_handle": 32,
    "curr_time": 132,
    "delta_count": 160,
    "name": 32,
}

# The longest process name read.
TELVA_DISPATCH_MAX_NAME = 4096

TELVA_DISPATCH = {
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


def telva_dispatch_offsets():
    """The offsets above, from the program's debug information where it
    has them."""
    if TELVA_DISPATCH["offsets"] is not None:
        return TELVA_DISPATCH["offsets"]
    offsets = dict(TELVA_DISPATCH_DEFAULT_OFFSETS)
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
    TELVA_DISPATCH["offsets"] = offsets
    return offsets


def telva_dispatch_word(address, size):
    data = gdb.selected_inferior().read_memory(address, size).tobytes()
    return int.from_bytes(data, "little")


def telva_dispatch_pointer_size():
    if TELVA_DISPATCH["pointer"] is None:
        TELVA_DISPATCH["pointer"] = gdb.lookup_type("void").pointer().sizeof
    return TELVA_DISPATCH["pointer"]


def telva_dispatch_context():
    """The simulation context (SystemC makes one and keeps it), 0 when there
    is none yet."""
    context = TELVA_DISPATCH["context"]
    if context is None or context[1] == 0:
        address = int(gdb.parse_and_eval("(unsigned long)&'sc_core::sc_curr_simcontext'"))
        context = (address, telva_dispatch_word(address, telva_dispatch_pointer_size()))
        TELVA_DISPATCH["context"] = context
    return context[1]


def telva_dispatch_process_name(process):
    """Its name; a name's text is read once for a process whose string
    (its pointer and length, read each time) stayed the same."""
    offsets = telva_dispatch_offsets()
    size = telva_dispatch_pointer_size()
    header = gdb.selected_inferior().read_memory(process + offsets["name"], 2 * size).tobytes()
    text = int.from_bytes(header[:size], "little")
    length = int.from_bytes(header[size:], "little")
    if text == 0 or length > TELVA_DISPATCH_MAX_NAME:
        return ""
    key = (process, text, length)
    name = TELVA_DISPATCH["named"].get(key)
    if name is None:
        name = gdb.selected_inferior().read_memory(text, length).tobytes().decode(
            "utf-8", "replace")
        if len(TELVA_DISPATCH["named"]) > 100000:
            TELVA_DISPATCH["named"].clear()
        TELVA_DISPATCH["named"][key] = name
    return name


def telva_dispatch_stop():
    """Whether the process about to run stops the program."""
    try:
        context = telva_dispatch_context()
        if context == 0:
            return False
        offsets = telva_dispatch_offsets()
        process = telva_dispatch_word(context + offsets["process_handle"],
                                      telva_dispatch_pointer_size())
        if process == 0:
            return False
        TELVA_DISPATCH["dispatched"] += 1
        by_address = process in TELVA_DISPATCH["addresses"]
        if not TELVA_DISPATCH["step"] and not TELVA_DISPATCH["names"] and not by_address:
            return False
        name = telva_dispatch_process_name(process)
        if name.startswith("telva_v2_"):
            # The run-time's own processes (its event watches).
            return False
        if (not TELVA_DISPATCH["step"] and not by_address
                and name not in TELVA_DISPATCH["names"]):
            return False
        TELVA_DISPATCH["step"] = False
        TELVA_DISPATCH["stops"] += 1
        TELVA_DISPATCH["last"] = (telva_dispatch_word(context + offsets["curr_time"], 8),
                                  telva_dispatch_word(context + offsets["delta_count"], 8), name)
        return True
    except (gdb.error, gdb.MemoryError, RuntimeError) as problem:
        gdb.write("telva_gdb: the process dispatch cannot be read: %s\n" % problem, gdb.STDERR)
        return False


class TelvaDispatchBreakpoint(gdb.Breakpoint):
    def stop(self):
        return telva_dispatch_stop()


def telva_dispatch_arm():
    if TELVA_DISPATCH["breakpoints"]:
        return
    made = []
    try:
        for function in TELVA_DISPATCH_FUNCTIONS:
            # Without the library's symbols gdb would leave it pending.
            gdb.parse_and_eval("(unsigned long)&'%s'" % function)
            made.append(TelvaDispatchBreakpoint("'%s'" % function, internal=True))
    except gdb.error:
        for breakpoint in made:
            breakpoint.delete()
        raise
    TELVA_DISPATCH["breakpoints"] = made
    # A hit that goes on costs fewer exchanges with the program when gdb
    # leaves the breakpoints in it between stops (a quarter less time under
    # qemu); gdb's own setting again once disarmed.
    TELVA_DISPATCH["inserted"] = gdb.parameter("breakpoint always-inserted")
    gdb.execute("set breakpoint always-inserted on", to_string=True)


def telva_dispatch_disarm():
    if not TELVA_DISPATCH["breakpoints"]:
        return
    for breakpoint in TELVA_DISPATCH["breakpoints"]:
        if breakpoint.is_valid():
            breakpoint.delete()
    TELVA_DISPATCH["breakpoints"] = []
    if not TELVA_DISPATCH.get("inserted"):
        gdb.execute("set breakpoint always-inserted off", to_string=True)


def telva_dispatch_set(names, step, addresses=()):
    TELVA_DISPATCH["names"] = frozenset(names)
    TELVA_DISPATCH["addresses"] = frozenset(int(address) for address in addresses)
    TELVA_DISPATCH["step"] = bool(step)
    if not names and not step and not addresses:
        telva_dispatch_disarm()
        print("disarmed")
        return
    try:
        telva_dispatch_arm()
        print("armed")
    except gdb.error as problem:
        print("error: %s" % problem)


def telva_dispatch_forget():
    """A new program: its breakpoints went with the old one's symbols."""
    telva_dispatch_disarm()
    TELVA_DISPATCH["addresses"] = frozenset()
    TELVA_DISPATCH["offsets"] = None
    TELVA_DISPATCH["context"] = None
    TELVA_DISPATCH["pointer"] = None
    TELVA_DISPATCH["named"] = {}
    TELVA_DISPATCH["step"] = False
    TELVA_DISPATCH["stops"] = 0
    TELVA_DISPATCH["last"] = None


def telva_dispatch_last():
    last = TELVA_DISPATCH["last"]
    if last is None:
        print("0")
        return
    time, delta, name = last
    print("%d %d %d %d %s" % (TELVA_DISPATCH["stops"], len(name), time, delta, name))


def telva_dispatch_now():
    try:
        context = telva_dispatch_context()
        if context == 0:
            print("0 0 0 ")
            return
        offsets = telva_dispatch_offsets()
        process = telva_dispatch_word(context + offsets["process_handle"],
                                      telva_dispatch_pointer_size())
        name = telva_dispatch_process_name(process) if process else ""
        print("%d %d %d %s" % (telva_dispatch_word(context + offsets["curr_time"], 8),
                               telva_dispatch_word(context + offsets["delta_count"], 8),
                               len(name), name))
    except (gdb.error, gdb.MemoryError, RuntimeError) as problem:
        print("error: %s" % problem)
