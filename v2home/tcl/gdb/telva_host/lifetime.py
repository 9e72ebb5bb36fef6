# Ending gdb: at once, the program (and qemu) killed, the terminal's modes
# back; and the sockets to the program that drives gdb.
import ctypes
import os
import signal
import socket
import sys
import termios

import gdb

from . import sigints
from .output import OUTPUT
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


def die_with_parent():
    """SIGKILL when the process that started gdb ends, however it ends (a
    gdb driven by a program: its gdb shell, which ends with the program's
    connection and first asks gdb with SIGTERM, and waits a moment). A gdb
    held up in a long command by the program's damaged memory, or in a
    long line, hears no SIGTERM; it would run on alone, qemu and the
    program with it (qemu dies with gdb the same way, target.py). A parent
    already gone ends gdb at once."""
    parent = os.getppid()
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG
    if os.getppid() != parent:
        os._exit(1)


def leave(status):
    """Ends gdb at once with status: the pump stops, the program (and qemu)
    is killed, the terminal gets its modes back."""
    if PUMP is not None:
        PUMP.stop()
    TARGET.kill_hard()
    OUTPUT.release()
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


def interrupted(from_terminal=False):
    """A SIGINT (Ctrl-C) the program is to hear, as gdb does with Ctrl-C: a
    running program is interrupted where it is (SIGINT to qemu, or to the
    native program), and its stop is reported as any other; a second SIGINT
    before the program stopped ends gdb with status 130, the program and
    qemu with it. Nothing happens while the program does not run. A Ctrl-C
    typed at gdb's terminal (`from_terminal`) reached qemu too when qemu
    runs in the terminal's foreground process group: qemu is not sent a
    second one, which would stop the program again at its next run."""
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
    if from_terminal and TARGET.kind == "qemu" and TARGET.qemu_hears_terminal():
        return
    TARGET.interrupt()


def take_waiting_sigints():
    """The SIGINTs pending since the last look (sigints_to_host), each
    passed on (interrupted). gdb's main thread only."""
    while sigints.waiting():
        try:
            info = signal.sigtimedwait({signal.SIGINT}, 0)
        except OSError:
            return
        if info is None:
            return
        interrupted(from_terminal=info.si_code == sigints.SI_KERNEL)


def interrupt_taken():
    """Python's code took a SIGINT (Python's handler, or a KeyboardInterrupt
    gdb raised in Python code), which gdb then never sees: a native program
    is interrupted here. (A program under qemu hears each SIGINT through
    take_waiting_sigints.) No traceback reaches the user."""
    if TARGET.kind != "qemu":
        interrupted()


def program_stopped():
    """The program stopped or ended: a SIGINT from now on interrupts it
    anew."""
    global INTERRUPTING
    INTERRUPTING = False


def on_sigint(number, frame):
    """Python's handler of SIGINT (take_sigints)."""
    interrupt_taken()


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
    signal.signal(signal.SIGINT, on_sigint)
    libc.sigaction(signal.SIGINT, saved, None)


sigints.on_taken = interrupt_taken
