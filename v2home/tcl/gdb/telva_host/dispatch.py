# Where the stopped program's simulation stands, read in the debugger
# (package gdb:control asks with the host's Tcl command gdb_dispatch).
#
# Process breakpoints and the step to the next process are compared inside
# the program (target/runtime/control/ProcessBreaks.cc); here only the
# simulation context is read, at any stop: its time, its delta count and the
# process running (m_curr_proc_info.process_handle).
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
#   gdb_dispatch forget
#       a new program: what was read of the old one goes
#   gdb_dispatch now
#       {TIME DELTA NAME} of the stopped program: the simulation's time and
#       delta count and the process running ({0 0 {}} before SystemC made
#       its simulation); an error when they cannot be read
import gdb

from .elf import C_STRING_LIMIT, read_word

DEFAULT_OFFSETS = {
    "process_handle": 32,
    "curr_time": 132,
    "delta_count": 160,
    "name": 32,
}

# The longest process name read.
MAX_NAME = C_STRING_LIMIT

STATE = {
    "offsets": None,
    "context": None,
    "pointer": None,
    "named": {},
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


class DispatchError(Exception):
    pass


def forget():
    """A new program: what was read of the old one goes."""
    STATE["offsets"] = None
    STATE["context"] = None
    STATE["pointer"] = None
    STATE["named"] = {}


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
