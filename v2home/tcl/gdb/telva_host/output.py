# gdb's standard output while the program runs, held until it stops.
#
# gdb reports the run-time's trap (the control's stops, target/runtime/
# control/Control.h) as a random SIGTRAP: "Program received signal SIGTRAP,
# Trace/breakpoint trap." and the frame of telva_v2_control_stop with its
# source line, and gdb has no setting that stops on a signal without that
# report. So from the moment the program is set going, what gdb writes to
# its standard output goes into a file in memory instead; at the stop (or
# the program's end) gdb's standard output is put back and the held text
# written to it, less gdb's report of the trap when the stop is the
# control's (gdb:control then reports that stop itself, as gdb reports a
# breakpoint). The descriptor is swapped, not gdb's stream: gdb's output
# into strings (gdb.execute's to_string) never passes through it, and
# nothing of gdb's own state changes.
import ctypes
import os
import re

import gdb

# The beginning of gdb's report of the trap: its signal line, then where
# the program stopped (gdb's switch to the thread that took it, the frame
# of the control's stop function and its source line), up to the end of
# what gdb wrote for the stop. A program of one thread "received" it, one of
# several a thread of it, whatever thread that is: 'Thread 2 received
# signal SIGTRAP, ...' (with the thread's name in quotes where gdb knows
# one).
TRAP_REPORT = re.compile(rb'(?:\A|\n)(?:Program|Thread [^\n]*?) received signal SIGTRAP, ')

LIBC = ctypes.CDLL(None)


def flush():
    """gdb's buffered output, and every stdio stream of the process, out to
    its descriptor."""
    try:
        gdb.flush()
    except (gdb.error, RuntimeError):
        pass
    LIBC.fflush(None)


class HeldOutput:
    """gdb's standard output (descriptor 1) held in a file in memory while
    the program runs."""

    def __init__(self):
        self.saved = None  # the real standard output while held
        self.file = None
        # The depth of the calls into the program that gdb runs for a
        # command (print f(), the control's pause): their stop is no stop
        # of the program's own, and gdb reports none.
        self.calls = 0
        # True while what gdb writes is dropped (dropping): the stops
        # meanwhile release nothing.
        self.dropped = False

    def holding(self):
        return self.saved is not None

    def hold(self):
        """From now on gdb's standard output is held (nothing when it is)."""
        if self.saved is not None or self.calls > 0:
            return
        try:
            held = os.memfd_create("telva-gdb-output", os.MFD_CLOEXEC)
        except (AttributeError, OSError):
            return
        flush()
        try:
            saved = os.dup(1)
            os.dup2(held, 1, inheritable=True)
        except OSError:
            os.close(held)
            return
        self.saved = saved
        self.file = held

    def release(self, trap=False):
        """gdb's standard output back, and what it wrote meanwhile written
        to it (less gdb's report of the run-time's trap when `trap`)."""
        if self.saved is None or self.dropped:
            return
        flush()
        held, saved = self.file, self.saved
        self.file = self.saved = None
        try:
            os.dup2(saved, 1, inheritable=True)
        finally:
            os.close(saved)
        try:
            size = os.lseek(held, 0, os.SEEK_END)
            text = os.pread(held, size, 0) if size > 0 else b""
        except OSError:
            text = b""
        finally:
            os.close(held)
        if trap:
            report = -1
            for found in TRAP_REPORT.finditer(text):
                report = found.start()
            if report >= 0:
                text = text[:report]
        while text:
            try:
                written = os.write(1, text)
            except InterruptedError:
                continue
            except OSError:
                break
            text = text[written:]

    def dropping(self, function):
        """function()'s result; what gdb writes to its standard output
        meanwhile is dropped, the reports of the stops it makes included
        (gdb writes those whatever to_string says)."""
        self.release()
        self.hold()
        self.dropped = True
        try:
            return function()
        finally:
            self.dropped = False
            if self.saved is not None:
                flush()
                os.ftruncate(self.file, 0)
            self.release()

    def on_call(self, event):
        if isinstance(event, gdb.InferiorCallPreEvent):
            self.calls += 1
        elif self.calls > 0:
            self.calls -= 1


OUTPUT = HeldOutput()

