# The stack of the SystemC process the user looks at (the logical current
# process, gdb_process_view), and where a process that is about to run
# enters its own code (gdb_process_entry).
#
# A thread process that is not running keeps its stack in its coroutine.
# The library's coroutines are QuickThreads on i386 (sc_cor_qt): the
# coroutine object holds the stack pointer saved when the thread last
# yielded, and under it qt_block pushed, from that address upwards:
#
#   offset  content
#   0       ebx
#   4       edi
#   8       esi
#   12      ebp
#   16      the return address into the package's yield
#   20      the stack pointer after that return
#
# The library ships neither debug information nor the headers of these
# classes, so two offsets of SystemC 2.3.4 on i386 are fixed here, read off
# the library's code: the thread's coroutine, sc_thread_process::m_cor_p,
# at 212, right after its base sc_process_b (212 bytes: checked against the
# program's debug information before use), where prepare_for_simulation
# stores the coroutine it creates; and the saved stack pointer,
# sc_cor_qt::m_sp, at 12, where the package's yield helper stores it. The
# live scenario (tests/scenario/live-simulate.tcl) reads a waiting
# thread's stack through them. The view shows
# that stack by putting those registers into gdb's for the length of one
# read or one command, and the real ones back before anything else runs:
# the program never resumes with the view's registers, and the register
# writes are no change of the user's (events.py leaves them out). They are
# the innermost frame's registers, whatever frame gdb has selected: gdb
# writes an outer frame's register where its callee saved it, into the
# program's stack.
#
# A method process that is not running has no stack, nor has a thread that
# has not started; a process that runs has the program's own stack. Other
# targets (a native x86-64 program) have no readable saved context: the
# view says so.
#
# PROBLEM: a frame chosen in the view lasts for the command that chose it;
# the next command starts from the innermost frame again.
import re

import gdb

from .elf import read_word
from . import process as process_module
from .settings import SETTINGS

# The kinds of sc_curr_proc_kind.
METHOD_KIND = 1
# The offsets above, and the size of sc_process_b they go with.
PROCESS_B_SIZE = 212
THREAD_COROUTINE_OFFSET = 212
COROUTINE_SP_OFFSET = 12
SAVED_REGISTERS = (("ebx", 0), ("edi", 4), ("esi", 8), ("ebp", 12), ("eip", 16))
BACKTRACE = re.compile(r"^\s*(bt|backtrace|where|info\s+stack|info\s+s)\b")


class ProcessView:
    """The process the user looks at: its object's address (0: the one
    that runs) and its SystemC name."""

    def __init__(self):
        self.address = 0
        self.name = ""
        # True while the view's registers are in gdb's (events.py).
        self.switching = False

    def choose(self, address, name):
        self.address = address
        self.name = name

    def forget(self, event=None):
        """The program's own stack again (a program started or ended)."""
        self.choose(0, "")

    def state(self):
        """("actual", None) when the view is the program's own stack, else
        saved_context of the viewed process."""
        thread = gdb.selected_thread()
        if (self.address == 0 or thread is None or not thread.is_valid() or thread.is_running()
                or self.address == running_process()):
            return ("actual", None)
        return saved_context(self.address)

    def no_stack_text(self, kind):
        """What a stack command says of a process without one."""
        if kind == "method":
            return "%s is a method process that is not running: it has no stack." % self.name
        if kind == "unstarted":
            return "%s is a thread process that has not started: it has no stack yet." % self.name
        return "The stack of %s cannot be read." % self.name

    def run(self, function, registers):
        """function() with `registers` in gdb's registers; the real ones
        back afterwards, whatever function does, and the frame gdb had
        selected selected again."""
        level = selected_level()
        frame = gdb.newest_frame()
        saved = {name: int(frame.read_register(name)) & 0xFFFFFFFF for name in registers}
        self.switching = True
        try:
            write_registers(registers)
            return function()
        finally:
            try:
                write_registers(saved)
                select_level(level)
            finally:
                self.switching = False


def write_registers(values):
    """Writes `values` (register name -> value) into the innermost frame's
    registers, each of them even when one fails (the first failure raised
    after). gdb writes a register of the selected frame: an outer frame's
    is the slot in the program's stack where its callee saved it (its
    return address, its caller's frame pointer), so a write there would
    change the program's memory. The innermost frame is selected for each
    write, as gdb selects it anew after a write that changed the frames."""
    failure = None
    for name, value in values.items():
        try:
            gdb.newest_frame().select()
            gdb.execute("set $%s = %d" % (name, value), to_string=True)
        except gdb.error as error:
            failure = failure or error
    if failure is not None:
        raise failure


def selected_level():
    """The level of the frame gdb has selected; 0 when none is."""
    try:
        return gdb.selected_frame().level()
    except gdb.error:
        return 0


def select_level(level):
    """Selects the frame at `level` (counted from the innermost), or the
    outermost one when the stack is shorter."""
    try:
        frame = gdb.newest_frame()
        while level > 0 and frame.older() is not None:
            frame = frame.older()
            level -= 1
        frame.select()
    except gdb.error:
        pass


VIEW = ProcessView()


def choose(address):
    """The view on the process object at `address` (0: the one that runs);
    answers its SystemC name, read at its offsets (evaluating an expression
    on the object has gdb look for its dynamic type, with a warning on the
    console), "" when it cannot be read."""
    name = ""
    if address != 0:
        try:
            name = process_module.process_name(address) or ""
        except (gdb.error, gdb.MemoryError, RuntimeError, UnicodeDecodeError):
            name = ""
    VIEW.choose(address, name)
    return name


def running_process():
    """The address of the process object that runs; 0 when none or when it
    cannot be read."""
    layout = process_module.PROCESS_LAYOUT
    if layout is None:
        process_module.read_process_name()
        layout = process_module.PROCESS_LAYOUT
    if not layout:
        return 0
    context_at, context_size, handle_at, handle_size = layout[:4]
    try:
        context = read_word(context_at, context_size)
        return read_word(context + handle_at, handle_size) if context else 0
    except gdb.MemoryError:
        return 0


def viewed(function, default):
    """function() in the view: under the viewed thread's registers, as it
    is for the program's own stack; `default(kind)` for a process without
    a stack."""
    kind, registers = VIEW.state()
    if kind == "actual":
        return function()
    if kind != "thread":
        return default(kind)
    return VIEW.run(function, registers)


def execute(line):
    """The user's gdb command line `line` (one that does not set the program
    going) in the view, with the user's settings (settings.py); a backtrace
    of a process without a stack says why."""

    def users_line():
        with SETTINGS.users():
            return gdb.execute(line, to_string=True)

    def refused(kind):
        if BACKTRACE.match(line):
            return VIEW.no_stack_text(kind) + "\n"
        return users_line()

    return viewed(users_line, refused)


# The run-time's names: its code is never a process's.
RUNTIME_NAMES = ("_jyx_telva_v2::", "telva_v2_")
# The namespaces of code that is not the program's own even where its
# sources are at hand: SystemC's and TLM's (the run-time replaces a few of
# their functions), the C++ library's and the run-time's.
FOREIGN_NAMES = ("sc_core::", "sc_dt::", "tlm::", "tlm_utils::", "std::",
                 "__gnu_cxx::") + RUNTIME_NAMES


def own_frame(frame):
    """Whether a frame runs the program's own code: it has source lines, not
    those of a system header, and its function is none of FOREIGN_NAMES'."""
    symtab = frame.find_sal().symtab
    if symtab is None or symtab.fullname().startswith(("/usr/include/", "/usr/lib/")):
        return False
    return not (frame.name() or "").startswith(FOREIGN_NAMES)


def entry():
    """Where the process that is about to run (the running one at a stop
    before its activation) enters its own code: [LOCATION, PROCESS,
    CONDITION], LOCATION a gdb location ("*0x..." where a thread goes on
    after its wait, else its function's name), PROCESS its object's address
    and CONDITION an expression true exactly while that process runs;
    empty when it cannot be told."""
    address = running_process()
    condition = running_condition(address)
    if condition is None:
        return []
    location = resume_location(address)
    if location is None:
        return []
    return [location, address, condition]


def running_condition(address):
    """An expression true exactly while the process object at `address`
    runs (read through the simulation context, as running_process reads
    it); None when it cannot be told."""
    layout = process_module.PROCESS_LAYOUT
    if address == 0 or not layout:
        return None
    context_at, context_size, handle_at, handle_size = layout[:4]
    kinds = {1: "char", 2: "short", 4: "int", 8: "long long"}
    return "*(unsigned %s*)(*(unsigned %s*)%d + %d) == %d" % (
        kinds.get(handle_size, "int"), kinds.get(context_size, "int"), context_at, handle_at,
        address)


# The frame a user's step began in (begin_step), while the step runs: gdb
# finds it again by its frame id, at any later stop that still has it.
STEP_FRAME = [None]


def begin_step():
    """A user's step begins: its frame (the innermost: gdb's step and next
    step the innermost frame) is kept."""
    try:
        STEP_FRAME[0] = gdb.newest_frame()
    except gdb.error:
        STEP_FRAME[0] = None


def step_frame_return():
    """["*0x...", CONDITION] where the frame the step began in goes on, as
    the process that runs now stands below it (the process's wait, in a
    call that the step steps over, returned): the return into that frame,
    CONDITION true there only for this process, at that frame's depth.
    None when the step's frame is not on the stack below the innermost
    (the step began in another process, or its frame returned)."""
    frame = STEP_FRAME[0]
    try:
        if frame is None or not frame.is_valid() or frame == gdb.newest_frame():
            return None
        condition = running_condition(running_process())
        if condition is None:
            return None
        # An outer frame's pc is where it goes on once the callee returns,
        # and its stack pointer the lowest it has there: a callee that pops
        # its arguments leaves it higher (one returning a struct pops the
        # hidden pointer to it, "ret $4" on i386). The frame's own stack
        # lies below its caller's stack pointer: a deeper or an outer call
        # of the same function, returning to the same place, stands
        # outside that range.
        low = int(frame.read_register("sp")) & 0xFFFFFFFF
        bound = ""
        caller = frame.older()
        if caller is not None:
            bound = " && $sp < %d" % (int(caller.read_register("sp")) & 0xFFFFFFFF)
        return ["*0x%x" % frame.pc(), "(%s) && $sp >= %d%s" % (condition, low, bound)]
    except (gdb.error, RuntimeError):
        return None


# The internal temporary breakpoints of break_at_entry not hit yet.
ENTRY_BREAKPOINTS = []


class EntryBreakpoint(gdb.Breakpoint):
    """The breakpoint of break_at_entry. Silent: gdb would report its hit
    as "Temporary breakpoint -N, ...", a number the user never set;
    report_entry_stop says where the program stopped instead (nothing for
    a quiet one: a step goes on from there)."""

    def __init__(self, location, quiet=False):
        super().__init__(location, internal=True, temporary=True)
        self.silent = True
        self.quiet = quiet


# Whether the program's last stop was at a breakpoint of break_at_entry.
ENTRY_HIT = [False]


def report_entry_stop(event):
    """A stop at a breakpoint of break_at_entry: where the program stopped
    goes to gdb's output as gdb reports the end of a step there ("FUNCTION
    (ARGS) at FILE:LINE", then the line)."""
    hit = [breakpoint for breakpoint in getattr(event, "breakpoints", [])
           if isinstance(breakpoint, EntryBreakpoint)]
    ENTRY_HIT[0] = bool(hit)
    if not hit or all(breakpoint.quiet for breakpoint in hit):
        return
    try:
        where = gdb.execute("frame", to_string=True)
    except gdb.error:
        return
    gdb.write(re.sub(r"^#0\s+", "", where))


# Connected once, as the module is loaded (before the stop goes to Tcl:
# the report comes first on the console).
gdb.events.stop.connect(report_entry_stop)


def break_at_entry(quiet=False, step=False):
    """An internal temporary breakpoint where the process about to run
    enters its own code (entry), for that process alone; answers its
    location, "" when none can be told. With `step`, where the frame the
    step began in goes on when the process stands below it
    (step_frame_return), else its entry. The program's next stop removes it
    when it was not hit (forget_entry). A quiet one reports nothing of its
    hit."""
    found = step_frame_return() if step else None
    if found is None:
        found = entry()
        if not found:
            return ""
        found = [found[0], found[2]]
    location, condition = found
    try:
        breakpoint = EntryBreakpoint(location, quiet)
    except (gdb.error, RuntimeError):
        return ""
    try:
        breakpoint.condition = condition
    except (gdb.error, RuntimeError):
        breakpoint.delete()
        return ""
    ENTRY_BREAKPOINTS.append(breakpoint)
    return location


def forget_entry(event=None):
    """Removes the breakpoints of break_at_entry that are left."""
    while ENTRY_BREAKPOINTS:
        breakpoint = ENTRY_BREAKPOINTS.pop()
        if breakpoint.is_valid():
            breakpoint.delete()


def place():
    """Where the process about to run stands in its own code, as gdb shows a
    stop there ("FUNCTION (ARGS) at FILE:LINE", then the line): for a
    thread that goes on after its wait, its innermost frame in its own
    code; for a method, or a thread that starts, its function's first line
    (where a breakpoint on the function stops). "" when it cannot be
    told."""
    address = running_process()
    if address == 0:
        return ""
    location = resume_location(address)
    if location is None:
        return ""
    if location.startswith("*"):
        frame = gdb.newest_frame()
        depth = 0
        while frame is not None and depth < 256 and not (depth > 0 and own_frame(frame)):
            frame = frame.older()
            depth += 1
        if frame is None or depth >= 256:
            return ""
        selected = gdb.selected_frame()
        try:
            frame.select()
            shown = gdb.execute("frame", to_string=True)
        except gdb.error:
            return ""
        finally:
            selected.select()
        return re.sub(r"^#[0-9]+\s+(0x[0-9a-fA-F]+ in )?", "", shown)
    found = function_place(location)
    return found[0] if found else ""


def entry_frame():
    """The function the process about to run enters, when it has not
    entered it yet (a method, or a thread's first run), as a frame's
    [FUNCTION, FILE, LINE] (the name as gdb names a frame's function, the
    source's full path, the line where a breakpoint on the function
    stops); [] for a thread that goes on after its wait, or when it cannot
    be told."""
    address = running_process()
    if address == 0:
        return []
    location = resume_location(address)
    if location is None or location.startswith("*"):
        return []
    found = function_place(location)
    return list(found[1:]) if found else []


def without_parameters(name):
    """A function's name as gdb names a frame's: without its parameter list
    (and what follows it, " const")."""
    end = name.rfind(")")
    depth = 0
    for at in range(end, -1, -1):
        if name[at] == ")":
            depth += 1
        elif name[at] == "(":
            depth -= 1
            if depth == 0:
                return name[:at] if at > 0 else name
    return name


def function_place(location):
    """(TEXT, FUNCTION, FILE, LINE) of the function named `location` where a
    breakpoint on it stops (its first line past its prologue): TEXT as gdb
    shows a stop there ("FUNCTION (ARGS) at FILE:LINE", then the line),
    FUNCTION as gdb names a frame's, FILE the source's full path; None when
    it cannot be told."""
    if location in FUNCTION_PLACES:
        return FUNCTION_PLACES[location]
    try:
        probe = gdb.Breakpoint(location, internal=True, temporary=True)
    except (gdb.error, RuntimeError):
        return None
    try:
        places = probe.locations
        where = gdb.find_pc_line(places[0].address) if places else None
    except (gdb.error, RuntimeError, AttributeError):
        where = None
    finally:
        probe.delete()
    if where is None or where.symtab is None:
        return None
    text = "%s at %s:%d\n" % (location, where.symtab.filename, where.line)
    try:
        with open(where.symtab.fullname(), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                if number == where.line:
                    text += "%d\t%s" % (number, line if line.endswith("\n") else line + "\n")
                    break
    except OSError:
        pass
    found = (text, without_parameters(location), where.symtab.fullname(), where.line)
    FUNCTION_PLACES[location] = found
    return found


# function_place's answers (a method's every activation stops at the same
# place), until the program's symbols change.
FUNCTION_PLACES = {}


# member's offsets and pointer types of fields, by class and field; the
# functions of processes' method pointers (resume_location), by the
# pointer's bytes. Both until the program's symbols change.
MEMBERS = {}
METHOD_FUNCTIONS = {}


def forget_places(event=None):
    FUNCTION_PLACES.clear()
    MEMBERS.clear()
    METHOD_FUNCTIONS.clear()


for symbols_changed in (gdb.events.new_objfile, gdb.events.clear_objfiles):
    symbols_changed.connect(forget_places)


def member(address, class_name, name):
    """The field `name` of the object of class `class_name` at `address`,
    read at its offset: dereferencing the object itself has gdb look for
    its dynamic type, which the library's minimal symbols do not give
    ("RTTI symbol not found"). The process classes derive from sc_object
    alone, at offset 0, so a process object's address is each class's."""
    key = (class_name, name)
    if key not in MEMBERS:
        offset, kind = process_module.field_offset(gdb.lookup_type(class_name), name)
        MEMBERS[key] = (offset, kind.pointer())
    offset, pointer = MEMBERS[key]
    return gdb.Value(address + offset).cast(pointer).dereference()


def saved_context(address):
    """("thread", registers) for the saved context of the thread process
    object at `address` (the registers of the table above by name);
    ("method", None) or ("unstarted", None) for a process without a stack;
    ("unknown", None) when it cannot be read."""
    try:
        if int(member(address, "sc_core::sc_process_b", "m_process_kind")) == METHOD_KIND:
            return ("method", None)
        if (gdb.selected_inferior().architecture().name() != "i386"
                or gdb.lookup_type("sc_core::sc_process_b").sizeof != PROCESS_B_SIZE):
            return ("unknown", None)
        coroutine = read_word(address + THREAD_COROUTINE_OFFSET, 4)
        sp = read_word(coroutine + COROUTINE_SP_OFFSET, 4) if coroutine != 0 else 0
        if sp == 0:
            return ("unstarted", None)
        registers = {name: read_word(sp + offset, 4) for name, offset in SAVED_REGISTERS}
        registers["esp"] = sp + 20
        return ("thread", registers)
    except (gdb.error, gdb.MemoryError, RuntimeError, StopIteration):
        return ("unknown", None)


def resume_location(address):
    """The location above for the process object at `address`; None when
    none is known. A thread goes on in its own code where its innermost
    frame in the program's own sources returns: on the program's stack when
    the stop lies in the thread itself (the run-time's stop as its wait
    ends), else in its saved context. A method, or a thread with neither,
    starts at its function."""
    try:
        kind = int(member(address, "sc_core::sc_process_b", "m_process_kind"))
    except (gdb.error, gdb.MemoryError, RuntimeError, StopIteration):
        return None
    if kind != METHOD_KIND:
        # A thread that has run goes on where it waited: the function it
        # started with is no place of it (it never enters it again).
        try:
            if on_thread_stack():
                return own_return() or first_run_function()
            saved, registers = saved_context(address)
            if saved == "thread":
                return VIEW.run(own_return, registers)
        except gdb.error:
            return None
    try:
        pointer = member(address, "sc_core::sc_process_b", "m_semantics_method_p")
        # What follows depends on the pointer's bytes alone.
        key = bytes(gdb.selected_inferior().read_memory(pointer.address, pointer.type.sizeof))
        if key not in METHOD_FUNCTIONS:
            METHOD_FUNCTIONS[key] = method_function(pointer)
        if METHOD_FUNCTIONS[key] is not None:
            return METHOD_FUNCTIONS[key]
        # A spawned process: its method is the spawned object's (SystemC's
        # template), the function is the one its object holds.
        return host_function(member(address, "sc_core::sc_process_b", "m_semantics_host_p"))
    except (gdb.error, gdb.MemoryError, RuntimeError, StopIteration):
        return None


def method_function(pointer):
    """The name of the program's own function that the pointer to member
    function `pointer` points to; None for another's (the run-time's start
    of a thread, say) or when it cannot be told. gdb prints the pointer as
    "(TYPE) 0xADDRESS <NAME>" and, for a function of a class other than the
    process host, ", this adjustment N" after it."""
    try:
        match = re.search(r"\)\s*(0x[0-9a-fA-F]+)\b", pointer.format_string())
        if match is None:
            return None
        block = gdb.block_for_pc(int(match.group(1), 16))
    except (gdb.error, gdb.MemoryError, RuntimeError):
        return None
    while block is not None and block.function is None:
        block = block.superblock
    if block is None or block.function.print_name.startswith(FOREIGN_NAMES):
        return None
    return block.function.print_name


def function_at(address):
    """The function symbol of the code at `address`; None when gdb knows
    none there (no debug information)."""
    try:
        block = gdb.block_for_pc(address)
    except RuntimeError:
        return None
    while block is not None and block.function is None:
        block = block.superblock
    return None if block is None else block.function


def own_function(address):
    """The name of the program's own function (own_frame's rule) that holds
    `address`; None for another's or none."""
    function = function_at(address)
    if function is None:
        return None
    symtab = function.symtab
    if symtab is None or symtab.fullname().startswith(("/usr/include/", "/usr/lib/")):
        return None
    return None if function.print_name.startswith(FOREIGN_NAMES) else function.print_name


def spawned_function(address):
    """The name of the function with debug information that holds
    `address`, other than the run-time's and SystemC's: what a spawned
    process runs, the program's own or a member of a library's class
    template instantiated in the program (tlm_utils::peq_with_cb_and_phase's
    fec, bound with sc_bind by the template itself), where gdb's breakpoint
    on it stops; None for a function without debug information (SystemC's
    own, in its library) or none."""
    function = function_at(address)
    if function is None or function.symtab is None:
        return None
    return None if function.print_name.startswith(SYSTEMC_HOSTS) else function.print_name


# The functions no spawned process runs as its own: the run-time's and
# SystemC's (its spawned objects' semantics, which call the function held).
SYSTEMC_HOSTS = ("sc_core::",) + RUNTIME_NAMES


# A code address as gdb prints a pointer to a function or to a member
# function: "0x8049a2c <Stage::run()>".
CODE_ADDRESS = re.compile(r"\b0x([0-9a-fA-F]+) <")


def first_run_function():
    """A thread that runs for the first time runs under the run-time's
    host of its start (a frame of FirstRun::run, Control's process
    breaks), which calls the thread's own host and method: the program's
    own function that method is, or, for a spawned thread (the method is
    SystemC's spawned object's), the function the spawned object holds
    (host_function). None when the stop is not in that frame (the
    innermost frames up to it all the run-time's: a thread that goes on
    after its wait has its function's frames between) or it runs no such
    function."""
    frame = gdb.newest_frame()
    depth = 0
    while frame is not None and depth < 256:
        name = frame.name() or ""
        if name.endswith("FirstRun::run"):
            break
        if not name.startswith(RUNTIME_NAMES):
            return None
        frame = frame.older()
        depth += 1
    else:
        return None
    if frame is None:
        return None
    try:
        host = frame.read_var("this").dereference()
        for match in CODE_ADDRESS.finditer(host["method_"].format_string()):
            name = own_function(int(match.group(1), 16))
            if name is not None:
                return name
        return host_function(host["host_"])
    except (gdb.error, gdb.MemoryError, RuntimeError, ValueError):
        return None


# The line of `info symbol` for an address in a virtual table.
VTABLE_SYMBOL = re.compile(r"^vtable for (.+?)(?: \+ \d+)? in section ")


def host_class(host):
    """The class of the process host `host` (a pointer to
    sc_core::sc_process_host) points to, read from the symbol of its
    virtual table; None when the program's debug information has no such
    class. gdb's own look for an object's dynamic type says "warning: RTTI
    symbol not found for class ..." on the console for a class of the
    library's alone (the clock's spawned callbacks): it is not used."""
    try:
        table = read_word(int(host), 4)
        text = gdb.execute("info symbol 0x%x" % table, to_string=True)
    except (gdb.error, gdb.MemoryError, RuntimeError):
        return None
    match = VTABLE_SYMBOL.match(text)
    if match is None:
        return None
    try:
        return gdb.lookup_type(match.group(1))
    except (gdb.error, RuntimeError):
        return None


def host_function(host):
    """The function that the process host `host` (a pointer to
    sc_core::sc_process_host) runs, for a process made by sc_spawn, whose
    host is SystemC's spawned object holding what was spawned: a
    function's address, a member function bound with sc_bind (the address
    its bound object holds), or a function object (its class's
    operator()); spawned_function's rule. None when it holds no such
    function."""
    try:
        if int(host) == 0:
            return None
        kind = host_class(host)
        if kind is None:
            return None
        text = host.dereference().cast(kind).format_string()
    except (gdb.error, gdb.MemoryError, RuntimeError, ValueError):
        return None
    for match in CODE_ADDRESS.finditer(text):
        name = spawned_function(int(match.group(1), 16))
        if name is not None:
            return name
    # A function object: the spawned object's first template argument,
    # called through its operator().
    try:
        held = kind.strip_typedefs().template_argument(0).strip_typedefs()
    except (gdb.error, RuntimeError, TypeError):
        return None
    if held.code not in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
        return None
    try:
        symbol = gdb.lookup_global_symbol("%s::operator()" % held.name)
    except (gdb.error, RuntimeError):
        return None
    if symbol is None or not symbol.is_function:
        return None
    return spawned_function(int(symbol.value().address))


def on_thread_stack():
    """Whether gdb's stack is a thread's: it begins in the library's
    coroutine function of threads."""
    frame = gdb.newest_frame()
    depth = 0
    while frame is not None and depth < 256:
        if (frame.name() or "").startswith("sc_core::sc_thread_cor_fn"):
            return True
        frame = frame.older()
        depth += 1
    return False


def own_return():
    """"*ADDRESS" where the innermost caller in the program's own sources
    goes on (the frame's pc: for an outer frame, the return address); None
    when the stack has none."""
    frame = gdb.newest_frame()
    depth = 0
    while frame is not None and depth < 256:
        if depth > 0 and own_frame(frame):
            return "*0x%x" % frame.pc()
        frame = frame.older()
        depth += 1
    return None
