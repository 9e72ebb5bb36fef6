# The event pump: Tcl's events served from gdb's event loop (see
# __init__.py), and the signals only gdb's main thread may take.
import os
import select
import signal
import threading
import time

import gdb

from . import lifetime
from .interp import TCL_ALL_EVENTS, TCL_DONT_WAIT

PUMP_PERIOD = 0.005
PUMP_EVENTS = 100
# Python's thread switch interval in gdb, in seconds.
PUMP_SWITCH_INTERVAL = 0.0002


# The signals only gdb's main thread may take. gdb waits for its program's
# stops in sigsuspend, after a waitpid that found nothing; a SIGCHLD that
# comes in between is sent to the process while the main thread blocks it,
# and a thread that does not block it takes it instead: gdb then waits for
# ever. gdb's own threads block them; the pump's thread and Tcl's notifier
# thread are started with them blocked (a thread inherits its maker's mask).
# The synchronous ones (a fault of the thread itself) stay.
MAIN_THREAD_SIGNALS = signal.valid_signals() - {
    signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP, signal.SIGSYS,
    signal.SIGABRT, signal.SIGKILL, signal.SIGSTOP}


class MainThreadSignals:
    """Within it, the calling thread blocks MAIN_THREAD_SIGNALS (they stay
    pending until it ends); threads started meanwhile keep them blocked."""

    def __enter__(self):
        self.previous = signal.pthread_sigmask(signal.SIG_BLOCK, MAIN_THREAD_SIGNALS)
        return self

    def __exit__(self, *exception):
        signal.pthread_sigmask(signal.SIG_SETMASK, self.previous)
        return False


class Pump:
    """Serves Tcl's events on gdb's main thread (see __init__.py).
    The thread posts one pump at a time: it waits for the pump it posted to
    run before it posts again, so gdb's queue never fills while gdb is busy
    elsewhere."""

    def __init__(self, host):
        self.host = host
        self.descriptors = []
        # SIGINTs for Python (lifetime.py): bytes on this pipe, written by
        # Python's own signal machinery, which wake the pump.
        self.interrupts, writing = os.pipe()
        os.set_blocking(writing, False)
        signal.set_wakeup_fd(writing)
        self.served = 0
        self.ran = threading.Event()
        self.stopping = False
        self.thread = threading.Thread(target=self.loop, name="telva Tcl pump", daemon=True)

    def start(self):
        self.thread.start()

    def stop(self):
        self.stopping = True
        self.ran.set()
        if self.thread.is_alive() and threading.current_thread() is not self.thread:
            self.thread.join(1)

    def loop(self):
        signal.pthread_sigmask(signal.SIG_BLOCK, MAIN_THREAD_SIGNALS)
        while not self.stopping:
            descriptors = self.descriptors + [self.interrupts]
            readable = []
            try:
                readable = select.select(descriptors, [], [], PUMP_PERIOD)[0]
            except (OSError, ValueError):
                time.sleep(PUMP_PERIOD)
            if self.stopping:
                return
            if self.interrupts in readable:
                # Python takes the SIGINT in the pump (lifetime.py).
                readable.remove(self.interrupts)
                try:
                    os.read(self.interrupts, 64)
                except OSError:
                    pass
            self.ran.clear()
            gdb.post_event(self.pump)
            while not self.ran.wait(0.1):
                if self.stopping:
                    return
            if readable and self.served == 0:
                # Input Tcl does not read (a socket without a handler) would
                # wake the thread at once for ever: wait a period.
                time.sleep(PUMP_PERIOD)

    def pump(self):
        served = 0
        try:
            lifetime.take_waiting_sigints()
            while served < PUMP_EVENTS and \
                    self.host.tcl.Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS):
                served += 1
            self.descriptors = self.host.socket_descriptors()
        except KeyboardInterrupt:
            # A SIGINT while the pump ran: gdb's, handed to Python.
            lifetime.interrupt_taken()
        finally:
            self.served = served
            self.ran.set()
