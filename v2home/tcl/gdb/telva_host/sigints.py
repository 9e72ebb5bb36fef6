# The SIGINT mask of gdb's main thread while a program runs under qemu, and
# what a SIGINT that Python's code took does: kept below both the target
# (which starts and forgets qemu) and lifetime (which passes SIGINTs on), so
# that neither imports the other for it.
import signal

# SIGINT while a program runs under qemu. qemu-user's gdbstub reads gdb's
# connection only while the program is stopped: the interrupt gdb sends for
# a SIGINT it takes itself (its "\x03") is never read while the program
# runs, and only a SIGINT to qemu stops it. Nor may gdb take the SIGINT at
# all: gdb's handler, or Python's (which gdb installs and removes as it
# enters and leaves Python code), sets a flag that gdb itself consumes as
# its interrupt, or moves between gdb and Python, so that a SIGINT is seen
# not at all or more than once. So from qemu's start to its end
# (sigints_to_host) gdb's main thread, the only thread that does not block
# SIGINT, blocks it too: a SIGINT stays pending for the process, and the
# pump takes each one from there (lifetime.take_waiting_sigints) on gdb's main
# thread, exactly once, whatever gdb is doing (a continue typed at gdb's
# prompt included), and passes it on (lifetime.interrupted). With qemu's end
# (sigints_to_gdb) gdb takes SIGINTs again.
# PROBLEM: meanwhile gdb answers a Ctrl-C at its prompt with no "Quit", and
# a gdb command that is slow to end is not cut short; a program gdb starts
# meanwhile (a shell command, a tool the debugger side runs) starts with
# SIGINT blocked.
WAITING_SIGINTS = False
# siginfo's si_code of a signal the kernel sent (a terminal's Ctrl-C).
SI_KERNEL = 0x80


def sigints_to_host():
    """From now on SIGINTs are taken by take_waiting_sigints. gdb's main
    thread only."""
    global WAITING_SIGINTS
    if not WAITING_SIGINTS:
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
        WAITING_SIGINTS = True


def sigints_to_gdb():
    """From now on gdb takes SIGINTs again (one pending is gdb's)."""
    global WAITING_SIGINTS
    if WAITING_SIGINTS:
        WAITING_SIGINTS = False
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT})


# What a SIGINT that Python's code took does (lifetime.interrupt_taken, set
# when lifetime is imported).
on_taken = None


def waiting():
    """Whether SIGINTs are left pending for the pump (sigints_to_host)."""
    return WAITING_SIGINTS


def taken():
    """Python's code took a SIGINT: passed to on_taken."""
    if on_taken is not None:
        on_taken()
