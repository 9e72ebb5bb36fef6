# Ending gdb: at once, the program (and qemu) killed, the terminal's modes
# back; and the sockets to the program that drives gdb.
import os
import socket
import sys
import termios

import gdb

from .target import TARGET

# Set by start: the pump, and the terminal's modes as gdb found them.
PUMP = None
TERMINAL = None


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
