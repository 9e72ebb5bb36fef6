# gdb's events to Tcl: the stops, resumptions and ends of the program, and
# changes of breakpoints and values, as calls of ::gdb::session's procedures.
import signal

import gdb

from . import lifetime
from .elf import ElfProgram, ProgramError
from .process import forget_process_layout
from .state import DESCRIPTIONS, RUNTIME
from .output import OUTPUT
from .target import TARGET, RunCommand
from .view import VIEW

# The host the events go to (connect).
HOST = None


def disable_loader_breakpoint():
    """The loader breakpoint (linkmap.py) has loaded the link map: it is
    disabled (deleted with the program, target.py). Enabled, it never stops
    the program, yet every stop removes it and every resumption inserts it
    again, and qemu's gdbstub drops all its translated code at each
    insertion and removal. Disabled rather than deleted here: the stop being
    reported may be its location's, whose other breakpoints gdb still
    handles."""
    loader = TARGET.loader
    try:
        if loader is not None and getattr(loader, "done", False) and loader.enabled:
            loader.enabled = False
    except RuntimeError:
        pass


# Where the run-time's control stops the program with its trap
# (target/runtime/control/Control.h): gdb names the place by the function or
# by the label just past the trap.
CONTROL_TRAP = ("telva_v2_control_stop", "telva_v2_control_trapped")


def control_trap(event):
    """Whether the stop is the run-time's control's trap: a SIGTRAP in its
    stop function, which the program raised itself. It stops as the
    control's breakpoint did, as no signal of the program's."""
    if event.stop_signal != "SIGTRAP":
        return False
    try:
        return gdb.newest_frame().name() in CONTROL_TRAP
    except gdb.error:
        return False


def at_control_trap(event):
    """Whether the program stands at the run-time's control's trap (gdb
    reports a SIGTRAP as a plain stop)."""
    if isinstance(event, gdb.BreakpointEvent):
        return False
    if isinstance(event, gdb.SignalEvent) and event.stop_signal != "SIGTRAP":
        return False
    try:
        return gdb.newest_frame().name() in CONTROL_TRAP
    except gdb.error:
        return False


def own_trap():
    """Whether a stop gdb made no signal event of was a SIGTRAP of the
    program's own (raise, int3): gdb's Python makes none for a SIGTRAP, and
    says it only in its account of the stop. The control's trap is not."""
    try:
        account = gdb.execute("info program", to_string=True)
    except gdb.error:
        return False
    if "It stopped with signal SIGTRAP" not in account:
        return False
    try:
        return gdb.newest_frame().name() not in CONTROL_TRAP
    except gdb.error:
        return True


def on_stop(event):
    # gdb's output while the program ran, less its report of the control's
    # trap: gdb:control reports that stop itself.
    trap = at_control_trap(event)
    OUTPUT.release(trap=trap)
    TARGET.attaching = False
    TARGET.stopped(event.stop_signal if isinstance(event, gdb.SignalEvent) else "")
    lifetime.program_stopped()
    disable_loader_breakpoint()
    if isinstance(event, gdb.SignalEvent) and control_trap(event):
        HOST.notify("::gdb::session::stopped", "breakpoint", "")
    elif isinstance(event, gdb.SignalEvent):
        HOST.notify("::gdb::session::stopped", "signal", event.stop_signal)
    elif isinstance(event, gdb.BreakpointEvent):
        # The number of the user's breakpoint hit (none for gdb's internal
        # ones).
        numbers = [b.number for b in event.breakpoints if b.number > 0 and b.visible]
        HOST.notify("::gdb::session::stopped", "breakpoint", str(numbers[0]) if numbers else "")
    elif not trap and own_trap():
        # At the control's trap gdb's account of the stop is not asked for:
        # that trap is never the program's own, and the account costs a
        # stop as much as reading its stack's memory.
        HOST.notify("::gdb::session::stopped", "signal", "SIGTRAP")
    else:
        HOST.notify("::gdb::session::stopped", "other", "")


def on_resume(event):
    OUTPUT.hold()
    TARGET.attaching = False
    HOST.notify("::gdb::session::resumed")


def exit_signal():
    """The name of the signal that ended the program (gdb's $_exitsignal,
    set when it was killed by one); "" when it exited."""
    try:
        number = int(gdb.parse_and_eval("$_exitsignal"))
    except (gdb.error, ValueError):
        return ""
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIG%d" % number


def on_exit(event):
    OUTPUT.release()
    TARGET.attaching = False
    TARGET.stopped(None)
    lifetime.program_stopped()
    code = getattr(event, "exit_code", None)
    if code is not None:
        HOST.notify("::gdb::session::exited", code)
    else:
        HOST.notify("::gdb::session::exited", -1, exit_signal())


def on_breakpoints(breakpoint):
    # gdb's own internal breakpoints (the run control's, the dispatch's,
    # whose hit counts change at every stop there) are in no list.
    if not breakpoint.visible:
        return
    HOST.notify("::gdb::session::breakpoints_changed")


def on_symbols_cleared(event):
    # The program's symbols gone (symbol-file or file without a name): gdb
    # moves its breakpoints' locations without a breakpoint event, and the
    # list reported is no longer the list gdb holds.
    HOST.notify("::gdb::session::breakpoints_changed")


class OwnBlocks:
    """Whether an address of the program lies in one of the run-time's
    blocks (a variable whose name begins with telva_v2_), which the debugger
    side writes itself; the answers are kept per address until the program's
    symbols change."""

    def __init__(self):
        self.known = {}

    def forget(self):
        self.known = {}

    def holds(self, address):
        if address not in self.known:
            try:
                said = gdb.execute("info symbol 0x%x" % address, to_string=True)
            except gdb.error:
                said = ""
            self.known[address] = said.startswith("telva_v2_")
        return self.known[address]


OWN_BLOCKS = OwnBlocks()


def on_memory_changed(event):
    if not OWN_BLOCKS.holds(int(event.address)):
        HOST.notify("::gdb::session::values_changed")


def on_register_changed(event):
    # The registers the view of a process puts in and takes out (view.py)
    # are no change of the user's.
    if not VIEW.switching:
        HOST.notify("::gdb::session::values_changed")


def define_run_for(path):
    """An i386 program (loaded with gdb's file command or on gdb's command
    line) gets the qemu run."""
    try:
        if path and ElfProgram(path).kind() == "qemu":
            RunCommand.define()
    except ProgramError:
        pass


def on_new_objfile(event):
    OWN_BLOCKS.forget()
    forget_process_layout()
    if event.new_objfile.filename == gdb.current_progspace().filename:
        define_run_for(event.new_objfile.filename)


def connect(host):
    """Sends gdb's events to host from now on."""
    global HOST
    HOST = host
    gdb.events.stop.connect(on_stop)
    gdb.events.inferior_call.connect(OUTPUT.on_call)
    gdb.events.cont.connect(on_resume)
    gdb.events.exited.connect(on_exit)
    gdb.events.breakpoint_created.connect(on_breakpoints)
    gdb.events.breakpoint_modified.connect(on_breakpoints)
    gdb.events.breakpoint_deleted.connect(on_breakpoints)
    gdb.events.clear_objfiles.connect(on_symbols_cleared)
    gdb.events.new_objfile.connect(on_new_objfile)
    gdb.events.memory_changed.connect(on_memory_changed)
    gdb.events.register_changed.connect(on_register_changed)
    # A program started or ended may lie elsewhere (a relocated executable).
    for event in (gdb.events.new_objfile, gdb.events.free_objfile, gdb.events.clear_objfiles):
        event.connect(DESCRIPTIONS.forget)
        event.connect(RUNTIME.forget)
    for event in (gdb.events.clear_objfiles, gdb.events.new_thread, gdb.events.exited):
        event.connect(forget_process_layout)
        # The process looked at was one of the program that ended.
        event.connect(VIEW.forget)
