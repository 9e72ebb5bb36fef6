# The debugger side: a Tcl 8.6 interpreter (Debian's libtcl8.6, reached
# through ctypes; no Tk) hosted in gdb's Python, the programs gdb debugs
# (native ones, and i386 ones under qemu-i386), the link map of programs
# under qemu, variable objects, and the pump that serves Tcl's events from
# gdb's event loop.
#
# Installed with "source .../v2home/tcl/gdb/tcl_host.py" (or gdb -x; the
# launcher v2home/bin/telva_gdb does that), which imports this package and
# calls start. The modules: interp (the Tcl interpreter through ctypes),
# commands (the host's Tcl commands), dwarf, elf, linkmap, target (the
# program, native or under qemu), varobjs, state (stack and breakpoints),
# process (the SystemC process running), view (the stack of the process
# the user looks at), dispatch (process breakpoints),
# spawned (the spawned processes' table), settings (gdb's settings of
# the user's and of the debugger side's own), wholevalue (a whole value's
# print within its bound), events (gdb's events to Tcl), pump, cli (the gdb
# commands) and lifetime (ending gdb). It loads the
# installation's
# script library (tcl/Basics/init.tcl) and then PACKAGES, each when the
# installation holds it (the address expressions, the watch evaluator, the
# session's procedures). When MASTER_SERVER_PORT is set (the environment of
# a program that started gdb to drive it) the session connects back to that
# program as a connection "Gdb" (tcl/gdb/session.tcl) and gdb ends when the
# connection closes.
#
# Tcl commands of the host (the rows of package "gdb" in the installation's
# interface table):
#
#   gdb_read_mem ADDRESS COUNT     the COUNT bytes of the program's memory at
#                                  ADDRESS, a byte array; the error is gdb's
#                                  own text ("Cannot access memory at
#                                  address 0x8") and gdb stays up
#   gdb_write_mem ADDRESS BYTES    writes the byte array BYTES into the
#                                  program's memory at ADDRESS; gdb's error
#                                  text when it cannot
#   gdb_eval_silent TEXT ?FORMAT?  the value of the C++ expression TEXT in
#                                  the selected frame, printed by gdb in
#                                  FORMAT (a print format letter, "x" gives
#                                  "0xffffffff" for the int -1; none: gdb's
#                                  natural format), without console output
#   gdb_print_value TEXT ?FORMAT?  the value of the C++ expression TEXT as
#                                  gdb's print shows it (the standard
#                                  library's printers used, at most 200
#                                  elements of an array or container, then
#                                  "..."), in FORMAT as for gdb_eval_silent;
#                                  at most 2000 values and 64 KiB of text
#                                  in all its levels, a value cut short
#                                  beginning "<the value is too large to
#                                  print whole; watch its parts> " and
#                                  ending "..." (wholevalue.py)
#   gdb_c_string EXPRESSION ?LIMIT?
#                                  the C string the pointer EXPRESSION
#                                  points to, read up to its NUL (no length
#                                  limit of gdb's printing; invalid UTF-8
#                                  replaced), at most LIMIT bytes with the
#                                  NUL (1 MiB, the most, unless given): a
#                                  longer one is the error "the string at
#                                  0x... is longer than N bytes", memory
#                                  that cannot be read gdb's error; empty
#                                  for a null pointer
#   gdb_dwarf_address INITIAL BYTES
#                                  the address the DWARF expression BYTES
#                                  (a byte array) yields when run with
#                                  INITIAL on its stack, reading the
#                                  program's memory; no frame: register
#                                  operations are errors
#   gdb_frame_address START END BYTES
#                                  the address the location description
#                                  BYTES yields in the innermost frame of
#                                  the function whose code is [START, END)
#   gdb_execute ?-user? LINE       runs the gdb command LINE; its output
#                                  (gdb's error is the Tcl error). LINE is
#                                  read with the debugger side's settings
#                                  (the language, the radixes: settings.py),
#                                  as every expression of the host's
#                                  commands is; with -user, a line of the
#                                  user's, with the user's
#   gdb_stack ?-entry?             {TID LEVEL FRAMES}: the selected thread,
#                                  the selected frame's level and the frames
#                                  innermost first, each {TID ADDRESS
#                                  FUNCTION FILE LINE} (at most 10000),
#                                  without the run-time library's frames
#                                  (state.py), numbered from 0; {0 -1 {}}
#                                  without a stopped thread. With -entry,
#                                  at a stop before a process entered its
#                                  function (a method, a thread's first
#                                  run), that function first, at address 0
#   gdb_stack select               at a stop: gdb selects the innermost
#                                  frame gdb_stack shows
#   gdb_stack level INDEX          gdb's level (`frame N`) of the frame the
#                                  last gdb_stack showed at INDEX
#   gdb_current_process            the SystemC name of the process the
#                                  program is running (sc_simcontext's
#                                  m_curr_proc_info); empty when there is
#                                  none or it cannot be read
#   gdb_breakpoint_records         gdb's user breakpoints as records (the
#                                  positions: tcl/gdb/breakpoints.tcl)
#   gdb_program load EXECUTABLE    gdb's file; answers the kind, "qemu" (an
#                                  i386 program) or "native" (x86-64)
#   gdb_program launch ARGUMENTS ENVIRONMENT
#                                  makes the program: under qemu-i386 (its
#                                  gdbstub on a socket of a private
#                                  directory) stopped at its first
#                                  instruction, with the loader breakpoint;
#                                  natively only the arguments and the
#                                  environment (NAME VALUE ...) are set.
#                                  The program's environment is exactly
#                                  ENVIRONMENT (nothing of gdb's own)
#   gdb_program attachable PID EXECUTABLE
#                                  the refusal of attach (below) for PID
#                                  running EXECUTABLE, before anything is
#                                  loaded or killed; nothing when it may be
#   gdb_program attach PID         attaches to the running native (x86-64)
#                                  program PID, which goes on running (gdb
#                                  sets its breakpoints in it as the attach
#                                  completes); a program under qemu-i386
#                                  is refused: qemu-user cannot be attached
#                                  to
#   gdb_program resume             sets the program going in the background
#                                  (natively: run; an attached program
#                                  runs already); answers the target id
#                                  (qemu's or the program's process id)
#   gdb_program interrupt          SIGINT to qemu, or to the native program
#   gdb_program kill               kills the program (and qemu)
#   gdb_program until LOCATION COUNT
#                                  runs until LOCATION is reached COUNT times;
#                                  a LOCATION that is a source file alone
#                                  with COUNT a line of it: until that line
#   gdb_program forget_until       removes the breakpoint of an until that
#                                  another stop ended (the session, at each
#                                  stop it reports and at the end)
#   gdb_program call LINE          runs gdb's LINE that calls into the
#                                  stopped program for the run control; a
#                                  SIGINT that reaches the program meanwhile
#                                  is reported after the call, which goes on
#   gdb_program signals            sets gdb's handling of SIGTRAP and
#                                  SIGINT back where a line changed it;
#                                  answers the refusal of that change
#                                  ("SIGTRAP cannot be changed to nostop:
#                                  ..."), "" when there was none
#   gdb_program keep-signals       the same before the program is set
#                                  going, the refusal said on gdb's
#                                  standard error (resume and until do it
#                                  themselves)
#   gdb_program alive|running|id|kind
#   gdb_program executable         the program gdb has loaded (gdb's file);
#                                  empty when none
#   gdb_varobj create NAME EXPRESSION FORMAT
#   gdb_varobj children NAME | delete NAME... | updates | names
#                                  variable objects (tcl/gdb/varobjs.tcl)
#   gdb_link_map                   load-link-map's work; its message
#   gdb_quit STATUS                kills the program (and qemu) and ends gdb
#   gdb_dispatch forget | now      where the stopped program's simulation
#                                  stands (dispatch.py describes it)
#   gdb_spawned take               the run-time's table of spawned
#                                  processes, read and emptied (spawned.py)
#   gdb_process_view choose ADDRESS
#                                  the SystemC process the user looks at
#                                  (its object's address, 0: the one that
#                                  runs): gdb_stack and the lines run with
#                                  execute show its stack (view.py); answers
#                                  its SystemC name ("" when unreadable)
#   gdb_process_view execute LINE  the user's gdb command LINE (one that
#                                  does not set the program going) on that
#                                  process's stack, with the user's
#                                  settings; its output
#   gdb_process_entry break        a temporary breakpoint where the process
#                                  about to run enters its own code, for
#                                  that process (view.py); its location,
#                                  empty when none can be told
#                                  (with "quiet": its hit reports nothing;
#                                  with "step": where the frame the user's
#                                  step began in goes on, when the process
#                                  stands in a call below it)
#   gdb_process_entry begin        a user's step begins: its frame is kept
#   gdb_process_entry forget       removes it when it was not hit (the
#                                  session, at each stop it reports)
#   gdb_process_entry hit          1 when the last stop was at such a
#                                  breakpoint, else 0
#   gdb_process_entry where        where the process about to run stands
#                                  in its own code, as gdb shows a stop
#                                  ("FUNCTION (ARGS) at FILE:LINE", then
#                                  the line); empty when unknown
# Their answers are Tcl values made by the interpreter (interp.py, obj):
# lists, never texts to be parsed.
#
# gdb's events reach Tcl as calls of ::gdb::session::resumed,
# ::gdb::session::stopped REASON DETAIL (REASON breakpoint, signal or
# other; DETAIL the signal's name, or the number of the user's breakpoint
# hit), ::gdb::session::exited CODE ?SIGNAL? (CODE the exit status, or
# -1 and SIGNAL the name of the signal that killed the program, "SIGSEGV",
# empty when gdb does not know it: a kill),
# ::gdb::session::breakpoints_changed and ::gdb::session::values_changed
# (the user wrote the program's memory or a register; writes into the
# run-time's own blocks, the variables named telva_v2_..., are the debugger
# side's and left out), each when it is defined. Every
# execution command the session runs is a background one ("continue &"):
# gdb stays in its event loop, never blocks on the program.
#
# The event pump. Tcl runs on gdb's main thread only. A Python thread posts
# a pump to gdb's event loop (gdb.post_event) every 5 ms, and at once when a
# Tcl socket has input (it waits on the sockets' descriptors); the pump runs
# Tcl_DoOneEvent without waiting until no event is left (at most 100), so
# Tcl's timers, sockets and idle work are served while the program is
# stopped and while it runs. A Tcl script that waits (vwait, update) inside
# a pump keeps gdb from its own events meanwhile: the debugger side's calls
# to the program are posts, which never wait.
#
# gdb commands:
#   tcl SCRIPT        evaluates SCRIPT at global level and prints its
#                     result; a Tcl error is a gdb error with Tcl's message
#   load-link-map     reads the program's link map (DT_DEBUG in .dynamic,
#                     its r_debug, the link_map chain) and loads the symbols
#                     of each library there with add-symbol-file at its
#                     l_addr; qemu's gdbstub reports no shared library. Says
#                     "not yet" before the loader has run.
#   run [ARGUMENTS]   for i386 programs (defined once one is loaded): starts
#                     it under qemu-i386 with gdb's arguments and
#                     environment, as gdb's run, and continues; native
#                     programs go through gdb's starti
#   telva REQUEST [ARGUMENT...]
#                     a request of the simulated program's console to the
#                     simulation that drives this debugger
#                     (tcl/gdb/console.tcl lists them); prints its answer
#
# Ctrl-C. As gdb does, the running program is interrupted where it is and
# its stop reported; a second SIGINT before it stopped ends gdb (status
# 130); no KeyboardInterrupt is raised in the host's code. A native program
# hears gdb's own interrupt, or the host's where gdb handed the SIGINT to
# Python; while qemu runs a program, gdb's main thread blocks SIGINT and the
# pump takes each one and sends qemu a SIGINT (lifetime.py, pump.py). A
# gdb driven by a program leaves the terminal's process group (below).
#
# A gdb driven by a program dies (SIGKILL) with the process that started
# it, the gdb shell, and qemu with gdb (lifetime.die_with_parent): whatever
# ends the program that drives gdb, nothing of its run goes on.
#
# Ending. gdb 13 crashes in its Python finalization when a post is still
# queued, which the pump always has: when gdb exits (gdb_exiting), the pump
# stops, the program (and qemu) is killed and the process ends at once
# (os._exit) with gdb's status.
#
# From Python: telva_host.HOST.evaluate(script) answers (ok, text).
import os
import sys
import termios

import gdb

from . import events, lifetime
from .cli import LoadLinkMapCommand, TclCommand, TelvaCommand
from .commands import TclHost
from .interp import TCL_DONT_WAIT, TCL_FILE_EVENTS
from .pump import PUMP_SWITCH_INTERVAL, MainThreadSignals, Pump

# Loaded in this order, each when the installation holds it.
PACKAGES = ["gdb:lambda", "gdb:watch", "gdb:session"]
# The installation: three levels above this package (tcl/gdb/telva_host).
HOME = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
# The host (start).
HOST = None


def install():
    """The host, the installation's script library and the packages."""
    host = TclHost()
    init = os.path.join(HOME, "tcl", "Basics", "init.tcl")
    # The path is one word of the command, never read as Tcl.
    ok, text = host.call("source", init)
    if not ok:
        raise gdb.GdbError("the installation's script library does not load: " + text)
    for package in PACKAGES:
        if os.path.exists(os.path.join(HOME, "tcl", *package.split(":")) + ".tcl"):
            ok, text = host.call("pelmar_package_require", package)
            if not ok:
                # The others work without it (the watch evaluator needs its
                # module, which only a build of the program has).
                gdb.write("telva_gdb: package %s does not load: %s\n" % (package, text),
                          gdb.STDERR)
    return host


def start():
    """Starts the host in this gdb: the interpreter and its packages, the
    pump, gdb's commands and events; connects back to the program that
    started gdb when the environment names it."""
    global HOST
    # The secret that admits this process to the program that started it
    # leaves the environment before anything is started from here.
    secret = os.environ.pop("MASTER_SERVER_SECRET", "")
    lifetime.TERMINAL = termios.tcgetattr(0) if os.isatty(0) else None
    lifetime.PUMP = None
    with MainThreadSignals():
        # Tcl starts its notifier thread at its first wait for an event: here,
        # with the pump's thread.
        HOST = install()
        # The pump's thread wakes every PUMP_PERIOD and needs Python's lock a
        # moment to post its pump: with Python's default switch interval (5 ms)
        # gdb's thread, which holds the lock while it serves a stop, would wait
        # up to that long for it back each time.
        sys.setswitchinterval(PUMP_SWITCH_INTERVAL)
        lifetime.PUMP = Pump(HOST)
        lifetime.take_sigints()
        lifetime.PUMP.start()
        HOST.tcl.Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_FILE_EVENTS)
    TclCommand(HOST)
    TelvaCommand(HOST)
    LoadLinkMapCommand()
    gdb.execute("set breakpoint pending on")
    # The idle report unwinds the whole stack at each stop: lines of 2 KB (never
    # across a page; the most one reply of qemu's gdbstub carries, its packets
    # holding 4 KB of hexadecimal) read it in a few exchanges with qemu rather
    # than one per frame.
    gdb.execute("set dcache line-size 2048")
    # Breakpoints stay in the target while the program is stopped: gdb
    # otherwise takes every one out at each stop and puts it back at each
    # resumption, and qemu-user's gdbstub drops all the code it translated
    # at each of these, so that a run from one stop to the next translated
    # the scheduler and the run-time's stop again.
    gdb.execute("set breakpoint always-inserted on")
    events.define_run_for(gdb.current_progspace().filename)
    events.connect(HOST)
    gdb.events.gdb_exiting.connect(lifetime.on_exiting)
    if os.environ.get("MASTER_SERVER_PORT"):
        lifetime.die_with_parent()
        # Driven by the program that started gdb: no questions, no pages; gdb
        # keeps reading a standard input that never ends (the program's end
        # ends gdb, through the connection), and connects back.
        for setting in ("confirm off", "pagination off", "width 0", "height 0"):
            gdb.execute("set " + setting)
        if not os.isatty(0):
            never_read, _ = os.pipe()
            os.dup2(never_read, 0)
            os.close(never_read)
            # Nothing is typed at that input: gdb's prompt, which it shows
            # once as it begins to read it, would stand alone on the
            # console ("(gdb) ").
            gdb.execute("set prompt")
            # The driving program takes the user's Ctrl-C and stops the
            # program through the session (its Stop). gdb, and qemu and the
            # program it starts, leave the terminal's process group, so that
            # a Ctrl-C at the terminal reaches them that way only: not as a
            # "Quit" of gdb's, nor as a second SIGINT for qemu, which would
            # stop the program again at its next run. (gdb reads no terminal
            # here; a terminal on its standard input keeps it where it is.)
            try:
                os.setpgid(0, 0)
            except OSError:
                pass
        ok, text = HOST.call("::gdb::session::connect",
                             os.environ.get("MASTER_SERVER_HOST") or "127.0.0.1",
                             os.environ["MASTER_SERVER_PORT"], secret)
        if not ok:
            gdb.write("telva_gdb: cannot connect to the program: %s\n" % text, gdb.STDERR)
            lifetime.leave(1)
        lifetime.send_at_once(HOST.socket_descriptors())
