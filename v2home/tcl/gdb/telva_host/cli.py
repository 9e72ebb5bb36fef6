# The host's gdb commands: tcl, telva and load-link-map (the qemu run is the
# program's: target.py).
import gdb

from .linkmap import LINK_MAP


class TclCommand(gdb.Command):
    """tcl SCRIPT: evaluates SCRIPT in the debugger side's Tcl interpreter."""

    def __init__(self, host):
        super().__init__("tcl", gdb.COMMAND_DATA)
        self.host = host

    def invoke(self, argument, from_tty):
        ok, text = self.host.evaluate(argument)
        if not ok:
            raise gdb.GdbError("Tcl error: " + text)
        if text:
            gdb.write(text + "\n")


class TelvaCommand(gdb.Command):
    """telva REQUEST [ARGUMENT...]: a request of the simulated program's
    console to the simulation that drives this debugger; the words are read
    as a Tcl list (braces group words).

    set OPTION VALUE, show OPTION       the simulation's settings (zqparams,
                                        zqresults, gdb-logfile,
                                        systemc-logfile, result-dir,
                                        enable-tsr, trace-delta-cycles,
                                        enable-memory-profiling,
                                        enable-event-debugging,
                                        enable-cause)
    watch ITEM..., inspect EXPRESSION, delete_watch all|ITEM...
    trace ITEM..., untrace ITEM..., trace_transactions ARG...,
    untrace_transactions ARG..., trace_bindings_methods ITEM...,
    untrace_bindings_methods ITEM..., untrace_all_handles,
    untrace_all_bindings_methods, log_data [PATH...]
    break_on_time MAGNITUDE UNIT [RELATIVE], break_on_process PATH...,
    save_breakpoints FILE, load_breakpoints FILE
    print_processes, switch_to_process PATH
    convert_time_value MAGNITUDE [UNIT], eval SCRIPT, go_to_code LOCATION
    resimulate [ARG...], restart [ARG...], quit [N]"""

    def __init__(self, host):
        super().__init__("telva", gdb.COMMAND_USER)
        self.host = host

    def invoke(self, argument, from_tty):
        ok, text = self.host.call("::gdb::console::telva", argument)
        if not ok:
            raise gdb.GdbError(text)
        if text:
            gdb.write(text + "\n")


class LoadLinkMapCommand(gdb.Command):
    """load-link-map: loads the symbols of the libraries in the program's
    link map (for a program under qemu, whose gdbstub reports none). Says
    "not yet" before the program's loader has run."""

    def __init__(self):
        super().__init__("load-link-map", gdb.COMMAND_FILES)

    def invoke(self, argument, from_tty):
        gdb.write(LINK_MAP.load() + "\n")
