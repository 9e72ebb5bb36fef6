# Ending gdb: at once, the program (and qemu) killed, the terminal's modes
# back; and the sockets to the program that drives gdb.
import ctypes
import os
import signal
import socket
import sys
import termios

import gdb

from .target import TARGET

# Set by start: the pump, and the terminal's modes as gdb found them.
PUMP = None
TERMINAL = None
# Whether the running program was interrupted for a SIGINT and has not
# stopped since (interrupted).
INTERRUPTING = False


def send_at_once(descriptors):
    """TCP_NODELAY on the sockets `descriptors`: a stop's reports are
    several small frames written one after the other, and Nagle's algorithm
    would hold each after the first until the program acknowledged it (the
    program has nothing to send back, so it delays its acknowledgement some
    20 to 40 ms)."""
    for descriptor in descriptors:
        try:
            # A duplicate of the descriptor: closing it leaves Tcl's.
            with socket.socket(fileno=os.dup(descriptor)) as connection:
                if connection.family in (socket.AF_INET, socket.AF_INET6):
                    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass


def leave(status):
    """Ends gdb at once with status: the pump stops, the program (and qemu)
    is killed, the terminal gets its modes back."""
    if PUMP is not None:
        PUMP.stop()
    TARGET.kill_hard()
    if TERMINAL is not None:
        try:
            termios.tcsetattr(0, termios.TCSANOW, TERMINAL)
        except termios.error:
            pass
    try:
        sys.stdout.flush()
        sys.stderr.flush()
        gdb.flush()
    finally:
        os._exit(status)


def on_exiting(event):
    code = getattr(event, "exit_code", None)
    leave(code if code is not None else 0)


def interrupted():
    """A SIGINT (Ctrl-C) the program is to hear, as gdb does with Ctrl-C: a
    running program is interrupted where it is (SIGINT to qemu, or to the
    native program), and its stop is reported as any other; a second SIGINT
    before the program stopped ends gdb with status 130, the program and
    qemu with it. Nothing happens while the program does not run."""
    global INTERRUPTING
    try:
        running = TARGET.alive() and TARGET.running()
    except (gdb.error, RuntimeError):
        running = False
    if not running:
        return
    if INTERRUPTING:
        gdb.write("\ntelva_gdb: interrupted again while the program does not stop: ending\n",
                  gdb.STDERR)
        leave(130)
    INTERRUPTING = True
    TARGET.interrupt()


# PROBLEM: gdb hands a SIGINT to Python only while Python code runs. While
# an i386 program runs from a continue typed at gdb's prompt (no Python
# running), gdb sends qemu's gdbstub its own interrupt, which qemu 7.2 does
# not always answer; the SIGINT is then lost unless the pump happened to be
# running.
def interrupt_reached():
    """gdb handed a SIGINT to Python (the pump saw its byte). qemu 7.2's
    gdbstub answers no interrupt of gdb's while the program runs, so a
    program under qemu is interrupted here, whoever took the SIGINT; gdb
    passes one to a native program itself when it takes it."""
    if TARGET.kind == "qemu":
        interrupted()


def interrupt_taken():
    """Python's code took a SIGINT as a KeyboardInterrupt, which gdb then
    never sees: a native program is interrupted here (a program under qemu
    is by interrupt_reached). No traceback reaches the user."""
    if TARGET.kind != "qemu":
        interrupted()


def program_stopped():
    """The program stopped or ended: a SIGINT from now on interrupts it
    anew."""
    global INTERRUPTING
    INTERRUPTING = False


def take_sigints():
    """From now on a SIGINT that gdb hands to Python calls interrupt_taken
    instead of raising KeyboardInterrupt in whatever Python code runs then
    (a traceback, a Tcl script cut short). Python's handler is set for
    Python's own dispatch only: gdb's handler stays the process's, as gdb
    set it (sigaction read before and written back after)."""
    libc = ctypes.CDLL(None, use_errno=True)
    # struct sigaction, opaque: glibc's is 152 bytes on x86-64.
    saved = ctypes.create_string_buffer(512)
    if libc.sigaction(signal.SIGINT, None, saved) != 0:
        return
    signal.signal(signal.SIGINT, lambda number, frame: interrupt_taken())
    libc.sigaction(signal.SIGINT, saved, None)
