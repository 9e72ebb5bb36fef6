# The host: the interpreter with gdb's answers as Tcl commands (the rows of
# package "gdb" in the installation's interface table; the list is in
# __init__.py).
import gdb

from .dwarf import DwarfMachine, function_frame
from . import dispatch, lifetime, spawned
from .elf import C_STRING_LIMIT, one_line, read_c_string
from .interp import Interpreter
from .linkmap import LINK_MAP
from .process import current_process
from .settings import SETTINGS
from .state import SHOWN, breakpoint_records, select_shown, stack
from .target import TARGET, Target
from .varobjs import VAROBJS
from . import view
from .wholevalue import print_whole


# The directory of GCC's libstdc++ printers (Debian's libstdc++6 package):
# gdb loads them by itself for a native program, never through qemu's stub,
# which shows it no shared library.
STANDARD_PRINTERS = "/usr/share/gcc/python"
_standard_printer = []


def standard_library_printer():
    """The libstdc++ printers' lookup (a vector prints as
    "std::vector of length 2, capacity 2 = {1, 2}"), loaded once; None
    where they are not installed."""
    if not _standard_printer:
        printer = None
        try:
            import sys
            if STANDARD_PRINTERS not in sys.path:
                sys.path.append(STANDARD_PRINTERS)
            from libstdcxx.v6 import printers
            printer = printers.libstdcxx_printer
        except Exception:
            printer = None
        _standard_printer.append(printer)
    return _standard_printer[0]


class TclHost(Interpreter):
    def __init__(self, library="libtcl8.6.so"):
        super().__init__(library)
        self.define("gdb_read_mem", self.read_mem)
        self.define("gdb_write_mem", self.write_mem)
        self.define("gdb_eval_silent", self.eval_silent)
        self.define("gdb_print_value", self.print_value)
        self.define("gdb_c_string", self.c_string)
        self.define("gdb_dwarf_address", self.dwarf_address)
        self.define("gdb_frame_address", self.frame_address)
        self.define("gdb_execute", self.execute)
        self.define("gdb_stack", self.stack)
        self.define("gdb_current_process", lambda words: self.obj(current_process()))
        self.define("gdb_breakpoint_records", lambda words: self.obj(breakpoint_records()))
        self.define("gdb_program", self.program)
        self.define("gdb_varobj", self.varobj)
        self.define("gdb_link_map", lambda words: self.obj(LINK_MAP.load()))
        self.define("gdb_quit", self.quit)
        self.define("gdb_dispatch", self.dispatch)
        self.define("gdb_spawned", self.spawned)
        self.define("gdb_process_view", self.process_view)
        self.define("gdb_process_entry", self.process_entry)

    def read_mem(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_read_mem address count"')
        address = self.integer(words[1])
        count = self.integer(words[2])
        if address < 0 or address > 0xFFFFFFFF or count < 0 or count > 0x7FFFFFFF:
            raise ValueError("Cannot access memory at address 0x%x" % (address & 0xFFFFFFFF))
        data = gdb.selected_inferior().read_memory(address, count).tobytes() if count else b""
        return self.tcl.Tcl_NewByteArrayObj(data, len(data))

    def write_mem(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_write_mem address bytes"')
        address = self.integer(words[1])
        if address < 0:
            raise ValueError("Cannot access memory at address %d" % address)
        data = self.byte_array(words[2])
        if data:
            gdb.selected_inferior().write_memory(address, data)
        return self.obj("")

    def eval_silent(self, words):
        if len(words) not in (2, 3):
            raise ValueError('wrong # args: should be "gdb_eval_silent text ?format?"')
        value = gdb.parse_and_eval(self.string(words[1]))
        fmt = self.string(words[2]) if len(words) == 3 else ""
        text = value.format_string(format=fmt) if fmt else value.format_string()
        return self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1)

    def print_value(self, words):
        if len(words) not in (2, 3):
            raise ValueError('wrong # args: should be "gdb_print_value text ?format?"')
        value = gdb.parse_and_eval(self.string(words[1]))
        fmt = self.string(words[2]) if len(words) == 3 else ""
        # The standard library's printers for this text only: the host's
        # other answers stay gdb's raw ones.
        text = print_whole(value, fmt, standard_library_printer())
        return self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1)

    def c_string(self, words):
        if len(words) not in (2, 3):
            raise ValueError('wrong # args: should be "gdb_c_string expression ?limit?"')
        limit = self.integer(words[2]) if len(words) == 3 else C_STRING_LIMIT
        if limit < 1 or limit > C_STRING_LIMIT:
            raise ValueError("the limit must be 1 to %d bytes" % C_STRING_LIMIT)
        pointer = int(gdb.parse_and_eval(self.string(words[1]))) & 0xFFFFFFFFFFFFFFFF
        if pointer == 0:
            return self.obj("")
        return self.obj(read_c_string(pointer, limit).decode("utf-8", "replace"))

    def dwarf_address(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_dwarf_address initial bytes"')
        initial = self.integer(words[1])
        address = DwarfMachine(None).run(self.byte_array(words[2]), initial)
        return self.tcl.Tcl_NewWideIntObj(address)

    def frame_address(self, words):
        if len(words) != 4:
            raise ValueError('wrong # args: should be "gdb_frame_address start end bytes"')
        start = self.integer(words[1]) & 0xFFFFFFFF
        end = self.integer(words[2]) & 0xFFFFFFFF
        location = self.byte_array(words[3])
        frame = function_frame(start, end)
        return self.tcl.Tcl_NewWideIntObj(DwarfMachine(frame).run_location(location))

    def execute(self, words):
        user = len(words) == 3 and self.string(words[1]) == "-user"
        if len(words) != 2 and not user:
            raise ValueError('wrong # args: should be "gdb_execute ?-user? line"')
        line = one_line(self.string(words[-1]), "A debugger command")
        if user:
            with SETTINGS.users():
                return self.obj(gdb.execute(line, to_string=True))
        return self.obj(gdb.execute(line, to_string=True))

    def program(self, words):
        usage = ('wrong # args: should be "gdb_program load EXECUTABLE | launch ARGUMENTS '
                 'ENVIRONMENT | attach PID | resume | interrupt | kill | until LOCATION '
                 'COUNT | forget_until | call LINE | signals | keep-signals | alive | running | '
                 'id | kind | executable"')
        if len(words) < 2:
            raise ValueError(usage)
        verb = self.string(words[1])
        arity = {"load": 3, "launch": 4, "attach": 3, "attachable": 4, "resume": 2,
                 "interrupt": 2, "kill": 2, "until": 4, "forget_until": 2, "call": 3, "signals": 2,
                 "keep-signals": 2, "alive": 2, "running": 2, "id": 2, "kind": 2, "executable": 2}
        if arity.get(verb) != len(words):
            raise ValueError(usage)
        if verb == "load":
            return self.obj(TARGET.load(self.string(words[2])))
        if verb == "launch":
            values = [self.string(v) for v in self.elements(words[3])]
            if len(values) % 2:
                raise ValueError("The environment is not a list of names and values.")
            TARGET.launch(self.string(words[2]), list(zip(values[0::2], values[1::2])))
            return self.obj("")
        if verb == "attach":
            return self.obj(TARGET.attach(self.integer(words[2])))
        if verb == "attachable":
            Target.check_attachable(self.integer(words[2]), self.string(words[3]))
            return self.obj("")
        if verb == "resume":
            return self.obj(TARGET.resume())
        if verb == "interrupt":
            TARGET.interrupt()
            return self.obj("")
        if verb == "kill":
            TARGET.kill()
            return self.obj("")
        if verb == "until":
            TARGET.until(self.string(words[2]), self.integer(words[3]))
            return self.obj("")
        if verb == "forget_until":
            Target.forget_until()
            return self.obj("")
        if verb == "call":
            line = one_line(self.string(words[2]), "A debugger command")
            return self.obj(TARGET.call(line))
        if verb == "signals":
            return self.obj(TARGET.keep_signals())
        if verb == "keep-signals":
            TARGET.keep_signals_for_run()
            return self.obj("")
        if verb == "alive":
            return self.obj(TARGET.alive())
        if verb == "running":
            return self.obj(TARGET.running())
        if verb == "id":
            return self.obj(TARGET.target_id())
        if verb == "executable":
            return self.obj(gdb.current_progspace().filename or "")
        return self.obj(TARGET.kind or "")

    def varobj(self, words):
        usage = ('wrong # args: should be "gdb_varobj create NAME EXPRESSION FORMAT | '
                 'children NAME | delete NAME... | updates | names"')
        if len(words) < 2:
            raise ValueError(usage)
        verb = self.string(words[1])
        if verb == "create" and len(words) == 5:
            VAROBJS.create(*[self.string(w) for w in words[2:]])
            return self.obj("")
        if verb == "children" and len(words) == 3:
            return self.obj(VAROBJS.children(self.string(words[2])))
        if verb == "delete":
            VAROBJS.delete([self.string(w) for w in words[2:]])
            return self.obj("")
        if verb == "updates" and len(words) == 2:
            return self.obj(VAROBJS.updates())
        if verb == "names" and len(words) == 2:
            return self.obj(list(VAROBJS.roots))
        raise ValueError(usage)

    def quit(self, words):
        status = self.integer(words[1]) if len(words) > 1 else 0
        lifetime.leave(status)

    def dispatch(self, words):
        usage = 'wrong # args: should be "gdb_dispatch forget | now"'
        verb = self.string(words[1]) if len(words) > 1 else ""
        if verb == "forget" and len(words) == 2:
            dispatch.forget()
            return self.obj("")
        if verb == "now" and len(words) == 2:
            return self.obj(dispatch.now())
        raise ValueError(usage)

    def spawned(self, words):
        if len(words) != 2 or self.string(words[1]) != "take":
            raise ValueError('wrong # args: should be "gdb_spawned take"')
        return self.obj(spawned.take())

    def process_view(self, words):
        usage = 'wrong # args: should be "gdb_process_view choose ADDRESS | execute LINE"'
        verb = self.string(words[1]) if len(words) > 1 else ""
        if verb == "choose" and len(words) == 3:
            return self.obj(view.choose(self.integer(words[2]) & 0xFFFFFFFF))
        if verb == "execute" and len(words) == 3:
            line = one_line(self.string(words[2]), "A debugger command")
            return self.obj(view.execute(line))
        raise ValueError(usage)

    def stack(self, words):
        verb = self.string(words[1]) if len(words) > 1 else ""
        if len(words) == 1 or (verb == "-entry" and len(words) == 2):
            return self.obj(stack(entry=len(words) == 2))
        if verb == "select" and len(words) == 2:
            select_shown()
            return self.obj("")
        if verb == "level" and len(words) == 3:
            return self.obj(SHOWN.level(self.integer(words[2])))
        raise ValueError('wrong # args: should be "gdb_stack ?-entry? | select | level INDEX"')

    def process_entry(self, words):
        verb = self.string(words[1]) if len(words) >= 2 else ""
        if verb == "break" and len(words) == 2:
            return self.obj(view.break_at_entry())
        if verb == "break" and len(words) >= 3:
            options = [self.string(word) for word in words[2:]]
            if all(option in ("quiet", "step") for option in options):
                return self.obj(view.break_at_entry(quiet="quiet" in options,
                                                    step="step" in options))
        if verb == "begin" and len(words) == 2:
            view.begin_step()
            return self.obj("")
        if verb == "forget" and len(words) == 2:
            view.forget_entry()
            return self.obj("")
        if verb == "where" and len(words) == 2:
            return self.obj(view.place())
        if verb == "hit" and len(words) == 2:
            return self.obj(1 if view.ENTRY_HIT[0] else 0)
        raise ValueError(
            'wrong # args: should be "gdb_process_entry break ?quiet? ?step? | begin | forget | hit | '
            'where"')
