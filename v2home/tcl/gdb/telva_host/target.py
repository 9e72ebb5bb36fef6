# The program gdb debugs: native (x86-64), or i386 under qemu-i386 with gdb
# attached to qemu's gdbstub (gdb_program, and gdb's run for i386 programs).
import ctypes
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

import gdb

from . import sigints
from .elf import ElfProgram, ProgramError, gdb_quoted, one_line
from .linkmap import LINK_MAP, LoaderBreakpoint
from .output import OUTPUT

PR_SET_PDEATHSIG = 1


def die_with_parent():
    """In qemu's child process before it runs qemu: SIGKILL when gdb dies,
    however it dies."""
    libc = ctypes.CDLL(None)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def without_confirmation(line):
    """gdb.execute(line) with gdb's questions answered yes; its output."""
    confirm = gdb.parameter("confirm")
    gdb.execute("set confirm off")
    try:
        return gdb.execute(line, to_string=True)
    finally:
        if confirm:
            gdb.execute("set confirm on")


# SIGTRAP (the run control's stops) and SIGINT (the window's Stop) are the
# session's own: gdb stops and prints at them and keeps them from the
# program. A user's line may change that in many ways (a handle line,
# reversed ranges, "with", a sourced file, Python, a hook on gdb's
# resumption event that runs as the program is set going); keep_signals
# reads gdb's own record back and sets it as it must be: after each console
# line, before each resumption, and as gdb resumes the program, after every
# other handler of its resumption event (Target.keep_signals_last).
RUN_CONTROL_SIGNALS = ("SIGINT", "SIGTRAP")
RUN_CONTROL_HANDLING = ("stop", "print", "nopass")


def signal_handling(name):
    """gdb's record of how it handles the signal `name`, as handle's words:
    ("stop", "print", "nopass"), ("nostop", "noprint", "pass"), ...; None
    when gdb's table has no such row."""
    table = gdb.execute("info signals " + name, to_string=True)
    for line in table.splitlines():
        words = line.split()
        if len(words) >= 4 and words[0] == name:
            return tuple((word if said == "Yes" else "no" + word)
                         for said, word in zip(words[1:4], ("stop", "print", "pass")))
    return None


# Why a program under qemu-i386 cannot be attached to (docs/debugger-session.md).
QEMU_ATTACH_REFUSAL = ("Cannot attach to process %d: it runs under qemu-i386, and qemu-user "
                       "cannot be attached to (its gdbstub exists only when qemu is started "
                       "with it); start the program from the debugger instead.")
ENVIRONMENT_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# A variable's name as show environment begins its line: anything but "="
# and white space (the environment gdb inherited may hold any name).
ENVIRONMENT_LINE = re.compile(r"^[^=\s]+$")
# The longest path a UNIX socket's address holds (sun_path's 108 bytes,
# its NUL included).
SOCKET_PATH_LIMIT = 107


def short_socket_path(folder, socket_file):
    """The path by which qemu and gdb reach the socket socket_file, in the
    folder whose descriptor is folder: /proc/self/fd/FOLDER/gdbstub, or
    socket_file itself without /proc. ProgramError saying why when neither
    fits a socket's address."""
    through = "/proc/self/fd/%d/%s" % (folder, os.path.basename(socket_file))
    if os.path.isdir("/proc/self/fd/%d" % folder):
        return through
    if len(os.fsencode(socket_file)) <= SOCKET_PATH_LIMIT:
        return socket_file
    raise ProgramError("qemu-i386's gdbstub socket cannot be made: its path %s is %d bytes, "
                       "past the %d a UNIX socket's path holds, and /proc is not mounted to "
                       "reach it by a shorter one; set TMPDIR to a shorter folder" %
                       (socket_file, len(os.fsencode(socket_file)), SOCKET_PATH_LIMIT))


# How long qemu may take to open its gdbstub, in seconds.
QEMU_START_TIME = 10.0


class Target:
    """The program gdb debugs. An i386 program runs under qemu-i386 -L /
    with its gdbstub on a socket of a private directory, gdb attached with
    target remote; an x86-64 program runs under gdb itself. qemu is started
    here and killed with the program; it dies with gdb (PR_SET_PDEATHSIG)."""

    def __init__(self):
        self.kind = None
        self.executable = None  # the program, its symbols read (natively) or to read
        self.qemu = None
        self.directory = None
        # The descriptor of the directory (the gdbstub socket's path goes
        # through it), or None.
        self.folder = None
        self.loader = None
        # The native program's process id when gdb attached to it (it was
        # not made here), else 0.
        self.attached = 0
        # From an attach until gdb has taken the program's first stop and
        # set it going again (or reported a stop): gdb shows its thread as
        # stopped meanwhile, though it runs and answers no request that
        # needs it stopped.
        self.attaching = False
        # An interrupt sent (interrupt) whose SIGINT stop has not come yet.
        self.interrupting = False
        # Whether signals_at_resumption is connected to gdb's resumption
        # event (keep_signals_last).
        self.resumption_check = False
        # Whether a stale interrupt is swallowed (swallow_stale_interrupt).
        self.swallowing = False
        # The depth of the run control's calls into the program (call).
        self.calling = 0

    def load(self, executable):
        one_line(executable, "A program's path")
        kind = ElfProgram(executable).kind()
        if kind is None:
            raise ProgramError("%s is neither an i386 nor an x86-64 program" % executable)
        self.kill()
        if self.kind == "qemu" and kind != "qemu":
            # gdb keeps the i386 description qemu's gdbstub reported; a
            # native program needs gdb's own again.
            gdb.execute("unset tdesc filename", to_string=True)
        self.kind = kind
        self.executable = executable
        if kind == "qemu":
            # gdb reads the program's symbols while qemu starts (launch).
            RunCommand.define()
        else:
            self.read_symbols()
        return kind

    def read_symbols(self):
        """gdb's file, unless gdb has the program already."""
        if gdb.current_progspace().filename != os.path.abspath(self.executable):
            gdb.execute("file " + gdb_quoted(self.executable), to_string=True)

    def launch(self, arguments, environment):
        """environment: [(name, value), ...]."""
        if self.kind is None:
            raise ProgramError("No program is loaded.")
        one_line(arguments, "The program's arguments")
        self.kill()
        if self.kind == "native":
            gdb.execute("set startup-with-shell off")
            gdb.execute("set args " + arguments, to_string=True)
            for name, value in environment:
                if not ENVIRONMENT_NAME.match(name) or "\n" in value or "\r" in value:
                    raise ProgramError("The environment variable %r cannot be passed to the "
                                       "program." % name)
            # Exactly the request's environment: nothing of gdb's own.
            without_confirmation("unset environment")
            for name, value in environment:
                gdb.execute("set environment %s=%s" % (name, value), to_string=True)
            return
        self.start_qemu(arguments, environment)

    def start_qemu(self, arguments, environment):
        qemu = shutil.which("qemu-i386")
        if qemu is None:
            raise ProgramError("qemu-i386 is not installed: i386 programs cannot run.")
        try:
            words = shlex.split(arguments)
        except ValueError as e:
            raise ProgramError("The program's arguments cannot be read: %s" % e)
        # qemu-user hands its own environment to the program: exactly the
        # request's, nothing of gdb's own.
        env = {}
        for name, value in environment:
            if not name or "=" in name or "\0" in name or "\0" in value:
                raise ProgramError("The environment variable %r cannot be passed to the "
                                   "program." % name)
            env[name] = value
        # qemu writes the program's output where gdb's own goes: not into
        # what is held of gdb's while a program ran (output.py).
        OUTPUT.release()
        try:
            self.directory = tempfile.mkdtemp(prefix="telva-gdb-")
        except OSError as e:
            raise ProgramError("qemu-i386's gdbstub socket cannot be made: no folder in %s: %s" %
                               (tempfile.gettempdir(), e.strerror))
        socket_file = os.path.join(self.directory, "gdbstub")
        # The socket's path as qemu binds it and gdb connects to it: a UNIX
        # socket's path holds at most SOCKET_PATH_LIMIT bytes, which a long
        # TMPDIR passes. Each process reaches the folder through a descriptor
        # of its own, /proc/self/fd/N/gdbstub (qemu's is inherited, its
        # number the same), whatever the folder's path.
        folder = os.open(self.directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            socket_path = short_socket_path(folder, socket_file)
            command = [qemu, "-L", "/", "-g", socket_path, self.executable] + words
            # setpriv makes qemu die with gdb without forking gdb the slow
            # way (a preexec_fn forks the whole of gdb).
            setpriv = shutil.which("setpriv")
            if setpriv is not None:
                self.qemu = subprocess.Popen([setpriv, "--pdeathsig", "KILL", "--"] + command,
                                             env=env, pass_fds=(folder,))
            else:
                self.qemu = subprocess.Popen(command, env=env, preexec_fn=die_with_parent,
                                             pass_fds=(folder,))
        except BaseException:
            os.close(folder)
            shutil.rmtree(self.directory, ignore_errors=True)
            self.directory = None
            raise
        self.folder = folder
        try:
            self.read_symbols()
        except gdb.error:
            self.kill()
            raise
        deadline = time.monotonic() + QEMU_START_TIME
        while True:
            if self.qemu.poll() is not None:
                status = self.qemu.returncode
                self.forget_qemu()
                raise ProgramError("qemu-i386 ended at once (status %d)" % status)
            if os.path.exists(socket_file):
                # gdb reports where the new program stands, its first
                # instruction ("0x3ffe65c0 in ?? ()", after a program that
                # ran "Program received signal SIGTRAP" before it), on its
                # standard output whatever to_string says: no stop of the
                # user's program, which stops at its main next.
                try:
                    OUTPUT.dropping(lambda: gdb.execute("target remote " + socket_path,
                                                        to_string=True))
                    break
                except gdb.error as e:
                    problem = str(e)
            else:
                problem = "no gdbstub socket"
            if time.monotonic() > deadline:
                self.kill()
                raise ProgramError("qemu-i386's gdbstub did not answer: %s" % problem)
            time.sleep(0.005)
        LINK_MAP.forget()
        self.loader = LoaderBreakpoint(self.entry_function())
        sigints.sigints_to_host()

    @staticmethod
    def entry_function():
        """sc_main when the program has it (SystemC's main is in the
        library), else main."""
        try:
            gdb.parse_and_eval("&sc_main")
            return "sc_main"
        except gdb.error:
            return "main"

    def attach(self, pid):
        """Attaches gdb to the running native program `pid` (the loaded
        program's kind must be native); the program goes on running. qemu-user
        has no way to be attached to: a program under qemu-i386 (or an i386
        program loaded) is refused."""
        if self.kind is None:
            raise ProgramError("No program is loaded.")
        self.check_attachable(pid, self.executable)
        self.kill()
        try:
            # In the background: a request runs inside gdb's event loop,
            # where a foreground attach would not wait for its stop. gdb
            # then leaves the program running.
            without_confirmation("attach %d &" % pid)
        except gdb.error as e:
            raise ProgramError("Cannot attach to process %d: %s" % (pid, e))
        self.attached = pid
        self.attaching = True
        return pid

    @staticmethod
    def check_attachable(pid, executable):
        """Refuses, before anything changes, an attach gdb cannot make:
        no such process, or a program under qemu-i386 (or an i386
        `executable`, which runs only there)."""
        if pid <= 0:
            raise ProgramError("No process %d to attach to." % pid)
        if not os.path.exists("/proc/%d" % pid):
            raise ProgramError("Cannot attach to process %d: there is no such process." % pid)
        try:
            running = os.readlink("/proc/%d/exe" % pid)
        except OSError:
            running = ""
        if os.path.basename(running).startswith("qemu-") or \
                ElfProgram(executable).kind() == "qemu":
            raise ProgramError(QEMU_ATTACH_REFUSAL % pid)

    def resume(self):
        """Sets the program going in the background; the target id."""
        self.keep_signals_for_run()
        if self.kind == "native":
            if self.attached:
                return self.attached
            without_confirmation("run &")
            return gdb.selected_inferior().pid
        if self.qemu is None:
            raise ProgramError("The program is not being run.")
        gdb.execute("continue &", to_string=True)
        return self.qemu.pid

    def alive(self):
        if self.kind == "qemu":
            return self.qemu is not None and self.qemu.poll() is None and \
                gdb.selected_inferior().pid != 0
        return gdb.selected_inferior().pid != 0

    def running(self):
        if self.attaching:
            return True
        thread = gdb.selected_thread()
        return thread is not None and thread.is_valid() and thread.is_running()

    def target_id(self):
        if self.kind == "qemu":
            return self.qemu.pid if self.qemu is not None else -1
        pid = gdb.selected_inferior().pid
        return pid if pid else -1

    def interrupt(self):
        """SIGINT to qemu (its gdbstub then stops the program; gdb's own
        interrupt goes unanswered while it runs) or to the native program
        (gdb stops it and keeps the signal)."""
        self.answer_sigints()
        if self.kind == "qemu":
            if self.qemu is None or self.qemu.poll() is not None:
                return
            pid = self.qemu.pid
        else:
            pid = gdb.selected_inferior().pid
            if not pid:
                return
        try:
            running = self.running()
        except (gdb.error, RuntimeError):
            running = False
        os.kill(pid, signal.SIGINT)
        self.interrupting = True
        if not running:
            # Stopped already: the signal waits for the next resumption.
            self.swallow_stale_interrupt()

    # An interrupt crosses a stop of the program's own (a breakpoint, the
    # run-time's trap) when the program stops before the SIGINT reaches it.
    # The SIGINT then waits, in qemu or in the kernel, and stops the program
    # at its next resumption, before it runs a single instruction: a plain
    # continue would stop again at once, a call into the program would be
    # abandoned ("signaled while in a function called from GDB"). Such a
    # stale SIGINT is swallowed: gdb lets it pass unseen and unpassed until
    # the program's next stop, which comes after that resumption.

    def stopped(self, signal_name):
        """At each stop of the program (`signal_name` its signal, "" for
        none) and at its end (None)."""
        self.answer_sigints()
        if self.interrupting:
            self.interrupting = False
            if signal_name is not None and signal_name != "SIGINT":
                self.swallow_stale_interrupt()

    def swallow_stale_interrupt(self):
        if self.swallowing:
            return
        self.swallowing = True
        self.handle_sigint()

    def answer_sigints(self):
        """SIGINT's handling back to the run control's once a stale
        interrupt was swallowed."""
        if self.swallowing:
            self.swallowing = False
            try:
                self.handle_sigint()
            except gdb.error:
                pass

    def signal_wanted(self, name):
        """How gdb must handle the run control's signal `name` now (handle's
        words): as RUN_CONTROL_HANDLING, but SIGINT while a stale interrupt
        is swallowed (unseen) and during the run control's calls into the
        program (printed, and the call goes on)."""
        if name == "SIGINT" and self.swallowing:
            return ("nostop", "noprint", "nopass")
        if name == "SIGINT" and self.calling:
            return ("nostop", "print", "nopass")
        return RUN_CONTROL_HANDLING

    def handle_sigint(self):
        without_confirmation("handle SIGINT " + " ".join(self.signal_wanted("SIGINT")))

    def keep_signals(self, last=True):
        """Sets gdb's handling of each of the run control's signals back to
        what it must be (signal_wanted) where gdb's own record says
        otherwise. The refusal of the change ("SIGINT and SIGTRAP cannot be
        changed to nostop noprint: ..."), naming the signals and what they
        were changed to; "" when nothing was. With `last`, the check at the
        resumption comes after every handler connected so far
        (keep_signals_last)."""
        if last:
            self.keep_signals_last()
        names = []
        words = set()
        for name in RUN_CONTROL_SIGNALS:
            wanted = self.signal_wanted(name)
            try:
                now = signal_handling(name)
                if now is None or now == wanted:
                    continue
                without_confirmation("handle %s %s" % (name, " ".join(wanted)))
            except gdb.error:
                continue
            names.append(name)
            words.update(word for word, want in zip(now, wanted) if word != want)
        if not names:
            return ""
        return ("%s cannot be changed to %s: the run control stops the program with SIGTRAP "
                "and the window's Stop with SIGINT" %
                (" and ".join(sorted(names)),
                 " ".join(word for word in ("stop", "nostop", "print", "noprint", "pass",
                                            "nopass") if word in words)))

    def keep_signals_for_run(self):
        """keep_signals as the program is set going: a change that a line
        made (a breakpoint's commands or a hook at a stop, where no console
        line ends) is set back before the program runs, and said on gdb's
        standard error."""
        refusal = self.keep_signals()
        if refusal:
            gdb.write("telva_gdb: %s\n" % refusal, gdb.STDERR)

    def keep_signals_last(self):
        """Connects the check of the run control's signals at gdb's
        resumption event again, after the handlers connected since: a
        user's hook there (python gdb.events.cont.connect(...)) runs after
        the check made before the run, and may change the handling as the
        program is set going; this check comes after it, before the program
        can stop. Done after each console line and before each run."""
        # gdb 13's disconnect of a handler it does not hold fails oddly
        # (a SystemError): only a connected one is disconnected.
        if self.resumption_check:
            gdb.events.cont.disconnect(self.signals_at_resumption)
        gdb.events.cont.connect(self.signals_at_resumption)
        self.resumption_check = True

    def signals_at_resumption(self, event):
        """keep_signals_for_run as gdb resumes the program (its resumption
        event, after the other handlers)."""
        refusal = self.keep_signals(last=False)
        if refusal:
            gdb.write("telva_gdb: %s\n" % refusal, gdb.STDERR)

    def call(self, line):
        """Runs gdb's `line` that calls into the stopped program for the run
        control (its pause before it resumes); its output. A SIGINT that
        reaches the program meanwhile (the window's Stop is deferred till
        the call's end; any other, such as a kill of qemu's, or one that
        waited in qemu) would abandon the call ("signaled while in a
        function called from GDB") and leave the program in it: it is held,
        gdb's report of it ("Program received signal SIGINT, Interrupt.")
        written after the call, and the call goes on."""
        OUTPUT.hold()
        self.calling += 1
        try:
            self.handle_sigint()
            return gdb.execute(line, to_string=True)
        finally:
            self.calling -= 1
            try:
                self.handle_sigint()
            finally:
                OUTPUT.release()

    def until(self, location, count):
        """Runs until `location` is reached `count` times. The simulation
        window's "run to this line" sends a source file and a line: a
        location that names nothing but is a source file of the program with
        `count` a line of it runs until that line."""
        if not self.alive():
            raise ProgramError("The program is not being run.")
        self.keep_signals_for_run()
        breakpoint = Target.temporary_breakpoint(spec=location)
        if breakpoint is None and location and ":" not in location and count > 0:
            breakpoint = Target.temporary_breakpoint(source=location, line=count)
            count = 1
        if breakpoint is None:
            raise ProgramError("No location %s in the program" % location)
        breakpoint.ignore_count = max(count, 1) - 1
        UNTIL_BREAKPOINTS.append(breakpoint)
        gdb.execute("continue &", to_string=True)

    @staticmethod
    def forget_until():
        """The breakpoints of untils that another stop ended (a
        breakpoint's, an interrupt's, the program's end) are removed, as
        gdb's own until removes its breakpoint at any stop."""
        while UNTIL_BREAKPOINTS:
            breakpoint = UNTIL_BREAKPOINTS.pop()
            if breakpoint.is_valid():
                breakpoint.delete()

    @staticmethod
    def temporary_breakpoint(**where):
        """An internal temporary breakpoint at `where` (gdb.Breakpoint's
        spec, or source and line); None when gdb finds no such place."""
        try:
            breakpoint = UntilBreakpoint(**where)
        except gdb.error:
            return None
        if breakpoint.pending:
            breakpoint.delete()
            return None
        return breakpoint

    def kill(self):
        """Kills the program (and qemu); nothing when there is none."""
        self.attached = 0
        self.attaching = False
        self.interrupting = False
        self.answer_sigints()
        if self.loader is not None:
            try:
                self.loader.delete()
            except RuntimeError:
                pass
            self.loader = None
        if gdb.selected_inferior().pid != 0:
            try:
                without_confirmation("disconnect" if self.qemu_gone() else "kill")
            except gdb.error:
                pass
        if self.qemu is not None:
            try:
                self.qemu.wait(1)
            except subprocess.TimeoutExpired:
                self.qemu.kill()
                self.qemu.wait()
            self.forget_qemu()
            LINK_MAP.forget()

    def qemu_gone(self):
        """Whether the qemu that runs the program has ended (killed from
        outside, or crashed): its gdbstub's connection is closed. gdb's
        kill would then read the closed connection, and gdb 13 damages its
        own heap there now and then (it aborts, then hangs in its exit);
        disconnect drops the connection without a word to the stub."""
        return self.qemu is not None and self.qemu.poll() is not None

    def qemu_hears_terminal(self):
        """Whether qemu runs in the foreground process group of gdb's
        controlling terminal: a Ctrl-C typed there reaches qemu as it
        reaches gdb."""
        if self.qemu is None:
            return False
        try:
            terminal = os.open("/dev/tty", os.O_RDONLY | os.O_NOCTTY)
        except OSError:
            return False
        try:
            return os.tcgetpgrp(terminal) == os.getpgid(self.qemu.pid)
        except OSError:
            return False
        finally:
            os.close(terminal)

    def forget_qemu(self):
        sigints.sigints_to_gdb()
        self.qemu = None
        if self.folder is not None:
            os.close(self.folder)
            self.folder = None
        if self.directory is not None:
            shutil.rmtree(self.directory, ignore_errors=True)
            self.directory = None

    def kill_hard(self):
        """SIGKILL to the program and qemu, asking gdb nothing (gdb is
        ending)."""
        if self.qemu is not None:
            try:
                self.qemu.kill()
            except OSError:
                pass
        try:
            pid = gdb.selected_inferior().pid
            if pid and self.kind != "qemu":
                os.kill(pid, signal.SIGKILL)
        except (OSError, gdb.error, RuntimeError):
            pass
        if self.directory is not None:
            shutil.rmtree(self.directory, ignore_errors=True)


TARGET = Target()


# The breakpoints of untils, hit or not (a temporary one is gone once hit).
UNTIL_BREAKPOINTS = []


class UntilBreakpoint(gdb.Breakpoint):
    """The internal temporary breakpoint of an until. Silent: gdb would
    report its hit as "Temporary breakpoint -N, ...", a number the user
    never set; report_until_stop says where the program stopped, as gdb's
    own until does."""

    def __init__(self, **where):
        super().__init__(internal=True, temporary=True, **where)
        self.silent = True


def report_until_stop(event):
    """A stop at an until's breakpoint: "FUNCTION (ARGS) at FILE:LINE" and
    the line to gdb's output."""
    if not isinstance(event, gdb.BreakpointEvent):
        return
    if not any(isinstance(breakpoint, UntilBreakpoint) for breakpoint in event.breakpoints):
        return
    try:
        where = gdb.execute("frame", to_string=True)
    except gdb.error:
        return
    gdb.write(re.sub(r"^#0\s+", "", where))


# Connected as the module is loaded: before the stop goes to Tcl.
gdb.events.stop.connect(report_until_stop)


def gdb_arguments():
    """The program's arguments as gdb keeps them (set args, or gdb's
    --args), one text with gdb's quoting. gdb 13 tells them only through
    show args (its Python parameter "args" reads empty)."""
    shown = gdb.execute("show args", to_string=True)
    first, last = shown.find('"'), shown.rfind('"')
    return shown[first + 1:last] if 0 <= first < last else ""


def gdb_environment():
    """The environment gdb gives the programs it starts: its own as gdb
    was started, with set environment and unset environment applied;
    [(name, value), ...]. gdb 13 tells it only through show environment,
    one NAME=VALUE a line: a line that names no variable continues the
    value before it (a value holding a newline)."""
    environment = []
    for line in gdb.execute("show environment", to_string=True).split("\n"):
        name, equals, value = line.partition("=")
        if equals and ENVIRONMENT_LINE.match(name):
            environment.append((name, value))
        elif environment:
            environment[-1] = (environment[-1][0], environment[-1][1] + "\n" + line)
    if environment and environment[-1][1].endswith("\n"):
        # show environment ends its last line.
        environment[-1] = (environment[-1][0], environment[-1][1][:-1])
    return environment


class RunCommand(gdb.Command):
    """run [ARGUMENTS]: starts the debugged program, as gdb's run does,
    with ARGUMENTS (kept for the next run) or else the arguments gdb holds
    (--args, set args), and gdb's environment (set environment and unset
    environment applied). An i386 program runs under qemu-i386 (the kernel
    here runs no 32-bit program) with gdb attached to its gdbstub; its
    libraries are loaded at its first stop after the loader. A native
    program starts as with gdb's starti, then continues."""

    defined = None

    def __init__(self):
        super().__init__("run", gdb.COMMAND_RUNNING)

    @classmethod
    def define(cls):
        # Once: gdb's own run is replaced for good (its alias r follows).
        if cls.defined is None:
            cls.defined = RunCommand()

    def invoke(self, argument, from_tty):
        path = gdb.current_progspace().filename
        if not path:
            raise gdb.GdbError("No executable file specified.")
        if argument:
            # As gdb's run: the arguments given are kept for the next run.
            gdb.execute("set args " + argument, to_string=True)
        arguments = argument if argument else gdb_arguments()
        try:
            if TARGET.executable != path:
                TARGET.load(path)
            if TARGET.kind == "native":
                without_confirmation("starti " + arguments)
                gdb.execute("continue")
                return
            TARGET.launch(arguments, gdb_environment())
            gdb.execute("continue")
        except ProgramError as e:
            raise gdb.GdbError(str(e))
        except KeyboardInterrupt:
            # gdb gave up waiting for a SIGINT that Python took: the program
            # is interrupted, and its stop is reported when it comes.
            sigints.taken()

