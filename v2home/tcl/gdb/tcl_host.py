# The debugger side: a Tcl 8.6 interpreter (Debian's libtcl8.6, reached
# through ctypes; no Tk) hosted in gdb's Python, the programs gdb debugs
# (native ones, and i386 ones under qemu-i386), the link map of programs
# under qemu, variable objects, and the pump that serves Tcl's events from
# gdb's event loop.
#
# Installed with "source .../v2home/tcl/gdb/tcl_host.py" (or gdb -x; the
# launcher v2home/bin/telva_gdb does that). It loads the installation's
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
#   gdb_eval_silent TEXT ?FORMAT?  the value of the C++ expression TEXT in
#                                  the selected frame, printed by gdb in
#                                  FORMAT (a print format letter, "x" gives
#                                  "0xffffffff" for the int -1; none: gdb's
#                                  natural format), without console output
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
#   gdb_execute LINE               runs the gdb command LINE; its output
#                                  (gdb's error is the Tcl error)
#   gdb_stack                      {TID LEVEL FRAMES}: the selected thread,
#                                  the selected frame's level and the frames
#                                  innermost first, each {TID ADDRESS
#                                  FUNCTION FILE LINE} (at most 10000);
#                                  {0 -1 {}} without a stopped thread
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
#   gdb_program alive|running|id|kind
#   gdb_varobj create NAME EXPRESSION FORMAT
#   gdb_varobj children NAME | delete NAME... | updates | names
#                                  variable objects (tcl/gdb/varobjs.tcl)
#   gdb_link_map                   load-link-map's work; its message
#   gdb_quit STATUS                kills the program (and qemu) and ends gdb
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
#                     it under qemu-i386 and continues; native programs go
#                     through gdb's starti
#   telva REQUEST [ARGUMENT...]
#                     a request of the simulated program's console to the
#                     simulation that drives this debugger
#                     (tcl/gdb/console.tcl lists them); prints its answer
#
# Ending. gdb 13 crashes in its Python finalization when a post is still
# queued, which the pump always has: when gdb exits (gdb_exiting), the pump
# stops, the program (and qemu) is killed and the process ends at once
# (os._exit) with gdb's status.
#
# From Python: HOST.evaluate(script) answers (ok, text).
import ctypes
import os
import re
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

import gdb

TCL_OK = 0
TCL_ERROR = 1
TCL_EVAL_GLOBAL = 0x20000
TCL_DONT_WAIT = 2
TCL_ALL_EVENTS = ~TCL_DONT_WAIT
TCL_FILE_EVENTS = 1 << 3
TCL_READABLE = 2
# Loaded in this order, each when the installation holds it.
PACKAGES = ["gdb:lambda", "gdb:watch", "gdb:session"]
# The installation: three levels above this file (tcl/gdb). gdb runs a
# sourced file in the namespace of __main__, whose __file__ may be another
# script's: the code's own file name is this file's.
HOME = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(sys._getframe().f_code.co_filename))))

ObjCmdProc = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_void_p))


# ---- DWARF expressions run over the stopped program ----------------------------

# gdb's names of the i386 registers by DWARF register number.
DWARF_REGISTERS = ["eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "eip"]
MASK = 0xFFFFFFFF
MAX_DEPTH = 255


class DwarfError(Exception):
    pass


def signed(value):
    return value - (1 << 32) if value & 0x80000000 else value


def quotient(s, t):
    """Signed division truncating toward zero."""
    q = abs(signed(s)) // abs(signed(t))
    return -q if (signed(s) < 0) != (signed(t) < 0) else q


class DwarfMachine:
    """The DWARF stack machine of a 32-bit little-endian program over gdb:
    memory through the selected inferior, registers and the canonical frame
    address through `frame` (None: the operations that need a frame are
    errors). Every entry is an unsigned 32-bit word; arithmetic wraps; the
    comparisons and DW_OP_div, DW_OP_mod and DW_OP_shra are signed. A
    location list is a 0 byte followed by .debug_loc entries of 4-byte
    addresses, matched against the frame's pc.

    PROBLEM: the function's own frame base (DW_AT_frame_base) is not
    passed in; DW_OP_fbreg counts from the frame's CFA, which is the frame
    base g++ gives every i386 function at every optimisation level. A
    program whose functions use another frame base (such as clang's
    DW_OP_reg5) reads its DW_OP_fbreg locals wrong.
    The program is taken as loaded at its link-time addresses (no load
    shift), as a non-PIE main program is."""

    def __init__(self, frame):
        self.frame = frame

    def need_frame(self, operation):
        if self.frame is None:
            raise DwarfError("%s needs a frame" % operation)
        return self.frame

    def register(self, number):
        frame = self.need_frame("DWARF register %d" % number)
        if number >= len(DWARF_REGISTERS):
            raise DwarfError("no register of DWARF number %d" % number)
        return int(frame.read_register(DWARF_REGISTERS[number])) & MASK

    def cfa(self):
        """The canonical frame address of the frame: its caller's stack
        pointer as gdb unwinds it."""
        caller = self.need_frame("DW_OP_call_frame_cfa").older()
        if caller is None:
            raise DwarfError("the outermost frame has no canonical frame address")
        return int(caller.read_register("esp")) & MASK

    def pc(self):
        """The pc a location is looked up at: in a caller's frame, the call
        instruction's last byte rather than the return address."""
        frame = self.need_frame("a location list")
        pc = int(frame.pc()) & MASK
        return pc if frame.level() == 0 else (pc - 1) & MASK

    @staticmethod
    def read(address, size):
        data = gdb.selected_inferior().read_memory(address, size).tobytes()
        return int.from_bytes(data, "little")

    def run_location(self, description):
        """The address a location description gives: one expression, or the
        expression of the location-list entry covering the frame's pc."""
        if not description or description[0] != 0:
            return self.run(description, 0)
        pc = self.pc()
        base = 0
        position = 1
        while True:
            if position + 8 > len(description):
                raise DwarfError("the location list is cut short")
            begin = int.from_bytes(description[position:position + 4], "little")
            end = int.from_bytes(description[position + 4:position + 8], "little")
            position += 8
            if begin == 0 and end == 0:
                raise DwarfError("no entry of the location list covers pc 0x%x" % pc)
            if begin == MASK:
                base = end
                continue
            if position + 2 > len(description):
                raise DwarfError("the location list is cut short")
            length = int.from_bytes(description[position:position + 2], "little")
            position += 2
            if (base + begin) & MASK <= pc < (base + end) & MASK:
                return self.run(description[position:position + length], 0)
            position += length

    def run(self, code, initial):
        """The top of the stack after running code (bytes) with initial as
        its only entry."""
        self.code = code
        self.position = 0
        stack = [initial & MASK]
        while self.position < len(code):
            opcode = code[self.position]
            self.position += 1
            self.step(opcode, stack)
        if not stack:
            raise DwarfError("the DWARF expression leaves an empty stack")
        return stack[-1]

    def operand(self, size, is_signed=False):
        if self.position + size > len(self.code):
            raise DwarfError("the DWARF expression is cut short")
        data = self.code[self.position:self.position + size]
        self.position += size
        return int.from_bytes(data, "little", signed=is_signed)

    def leb128(self, is_signed):
        value = 0
        shift = 0
        while True:
            byte = self.operand(1)
            value |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        if is_signed and byte & 0x40:
            value -= 1 << shift
        return value

    BINARY = {
        0x1a: lambda s, t: s & t,
        0x1b: quotient,
        0x1c: lambda s, t: s - t,
        0x1d: lambda s, t: signed(s) - signed(t) * quotient(s, t),
        0x1e: lambda s, t: s * t,
        0x21: lambda s, t: s | t,
        0x22: lambda s, t: s + t,
        0x24: lambda s, t: s << (t % 32),
        0x25: lambda s, t: s >> (t % 32),
        0x26: lambda s, t: signed(s) >> (t % 32),
        0x27: lambda s, t: s ^ t,
        0x29: lambda s, t: int(s == t),
        0x2a: lambda s, t: int(signed(s) >= signed(t)),
        0x2b: lambda s, t: int(signed(s) > signed(t)),
        0x2c: lambda s, t: int(signed(s) <= signed(t)),
        0x2d: lambda s, t: int(signed(s) < signed(t)),
        0x2e: lambda s, t: int(s != t),
    }
    # DW_OP_const1u .. DW_OP_const8s: (size, signed); 8-byte ones keep
    # their low word.
    CONSTANTS = {0x08: (1, False), 0x09: (1, True), 0x0a: (2, False), 0x0b: (2, True),
                 0x0c: (4, False), 0x0d: (4, True), 0x0e: (8, False), 0x0f: (8, True)}

    def read_sized(self, address, size):
        """DW_OP_deref_size: 1 and 2 bytes zero-extended, 3 the word's low 24
        bits, 4 to 8 the word."""
        if size == 0 or size > 8:
            raise DwarfError("DW_OP_deref_size of %d bytes" % size)
        if size <= 2:
            return self.read(address, size)
        word = self.read(address, 4)
        return word & 0xFFFFFF if size == 3 else word

    def step(self, opcode, stack):
        def pop(count):
            if len(stack) < count:
                raise DwarfError("DWARF operation 0x%02x needs %d stack entries" % (opcode, count))
            values = stack[len(stack) - count:]
            del stack[len(stack) - count:]
            return values

        def push(value):
            if len(stack) >= MAX_DEPTH:
                raise DwarfError("the DWARF stack overflows")
            stack.append(value & MASK)

        if 0x30 <= opcode <= 0x4f:
            push(opcode - 0x30)
        elif 0x50 <= opcode <= 0x6f:
            push(self.register(opcode - 0x50))
        elif 0x70 <= opcode <= 0x8f:
            offset = self.leb128(True)
            push(self.register(opcode - 0x70) + offset)
        elif opcode in self.BINARY:
            s, t = pop(2)
            if opcode in (0x1b, 0x1d) and t == 0:
                raise DwarfError("DWARF division by 0")
            push(self.BINARY[opcode](s, t))
        elif opcode in self.CONSTANTS:
            push(self.operand(*self.CONSTANTS[opcode]))
        elif opcode == 0x03:  # DW_OP_addr
            push(self.operand(4))
        elif opcode == 0x06:  # DW_OP_deref
            push(self.read(pop(1)[0], 4))
        elif opcode == 0x10:  # DW_OP_constu
            push(self.leb128(False))
        elif opcode == 0x11:  # DW_OP_consts
            push(self.leb128(True))
        elif opcode == 0x12:  # DW_OP_dup
            top, = pop(1)
            push(top)
            push(top)
        elif opcode == 0x13:  # DW_OP_drop
            pop(1)
        elif opcode == 0x14:  # DW_OP_over
            s, t = pop(2)
            stack.extend([s, t])
            push(s)
        elif opcode == 0x15:  # DW_OP_pick
            index = self.operand(1)
            if index >= len(stack):
                raise DwarfError("DW_OP_pick %d with %d stack entries" % (index, len(stack)))
            push(stack[-1 - index])
        elif opcode == 0x16:  # DW_OP_swap
            s, t = pop(2)
            stack.extend([t, s])
        elif opcode == 0x17:  # DW_OP_rot
            a, b, c = pop(3)
            stack.extend([c, a, b])
        elif opcode == 0x18:  # DW_OP_xderef
            push(self.read(pop(2)[1], 4))
        elif opcode == 0x19:  # DW_OP_abs
            top, = pop(1)
            push(abs(signed(top)))
        elif opcode == 0x1f:  # DW_OP_neg
            push(-pop(1)[0])
        elif opcode == 0x20:  # DW_OP_not
            push(~pop(1)[0])
        elif opcode == 0x23:  # DW_OP_plus_uconst
            offset = self.leb128(False)
            push(pop(1)[0] + offset)
        elif opcode in (0x28, 0x2f):  # DW_OP_bra, DW_OP_skip
            offset = self.operand(2, True)
            if opcode == 0x2f or pop(1)[0] != 0:
                self.position += offset
                if self.position < 0:
                    raise DwarfError("a DWARF branch before the expression")
        elif opcode == 0x90:  # DW_OP_regx
            push(self.register(self.leb128(False)))
        elif opcode == 0x91:  # DW_OP_fbreg
            offset = self.leb128(True)
            self.need_frame("DW_OP_fbreg")
            push(self.cfa() + offset)
        elif opcode == 0x92:  # DW_OP_bregx
            number = self.leb128(False)
            offset = self.leb128(True)
            push(self.register(number) + offset)
        elif opcode == 0x94:  # DW_OP_deref_size
            size = self.operand(1)
            push(self.read_sized(pop(1)[0], size))
        elif opcode == 0x95:  # DW_OP_xderef_size
            size = self.operand(1)
            push(self.read_sized(pop(2)[1], size))
        elif opcode == 0x96:  # DW_OP_nop
            pass
        elif opcode == 0x9c:  # DW_OP_call_frame_cfa
            push(self.cfa())
        else:
            raise DwarfError("unsupported DWARF operation 0x%02x" % opcode)


def function_frame(start, end):
    """The innermost frame of the function whose code is [start, end)."""
    frame = gdb.newest_frame()
    while frame is not None:
        pc = int(frame.pc()) & MASK
        if frame.level() != 0:
            pc = (pc - 1) & MASK
        if start <= pc < end:
            return frame
        frame = frame.older()
    raise DwarfError("No frame of the function at 0x%x" % start)


# ---- ELF programs and their link map -------------------------------------------

EM_386 = 3
EM_X86_64 = 62
PT_DYNAMIC = 2
DT_NULL = 0
DT_DEBUG = 21
# A chain longer than this is taken as damaged; a library name longer than
# this is cut.
MAX_LINK_MAP = 4096
MAX_NAME = 4096


class ProgramError(Exception):
    pass


class ElfProgram:
    """The facts of an ELF program the session needs: its word size (4 or
    8), its machine and the run-time address of its dynamic section
    (PT_DYNAMIC's p_vaddr; None when it has none). Little-endian files only.
    The program is taken as loaded at its link-time addresses (no load
    shift), as a non-PIE program is: the programs run under qemu are built
    -no-pie."""

    def __init__(self, path):
        try:
            with open(path, "rb") as f:
                header = f.read(64)
                if len(header) < 52 or header[:4] != b"\x7fELF":
                    raise ProgramError("%s is not an ELF program" % path)
                if header[4] not in (1, 2) or header[5] != 1:
                    raise ProgramError("%s is not a little-endian ELF program of 32 or 64 bits"
                                       % path)
                self.word = 4 if header[4] == 1 else 8
                self.machine = struct.unpack_from("<H", header, 18)[0]
                if self.word == 4:
                    phoff = struct.unpack_from("<I", header, 28)[0]
                    phentsize, phnum = struct.unpack_from("<HH", header, 42)
                else:
                    if len(header) < 64:
                        raise ProgramError("%s is cut short" % path)
                    phoff = struct.unpack_from("<Q", header, 32)[0]
                    phentsize, phnum = struct.unpack_from("<HH", header, 54)
                self.dynamic = None
                for index in range(phnum):
                    f.seek(phoff + index * phentsize)
                    entry = f.read(phentsize)
                    if self.word == 4 and len(entry) >= 32:
                        p_type, _, p_vaddr = struct.unpack_from("<III", entry, 0)
                    elif self.word == 8 and len(entry) >= 56:
                        p_type, _, _, p_vaddr = struct.unpack_from("<IIQQ", entry, 0)
                    else:
                        raise ProgramError("%s has a damaged program header" % path)
                    if p_type == PT_DYNAMIC:
                        self.dynamic = p_vaddr
        except OSError as e:
            raise ProgramError("Cannot read %s: %s" % (path, e.strerror))

    def kind(self):
        """"qemu" for an i386 program, "native" for an x86-64 one."""
        if self.word == 4 and self.machine == EM_386:
            return "qemu"
        if self.word == 8 and self.machine == EM_X86_64:
            return "native"
        return None


def read_word(address, size):
    data = gdb.selected_inferior().read_memory(address, size).tobytes()
    return int.from_bytes(data, "little")


def one_line(text, what):
    """text, refused when it holds a line end: gdb.execute runs each line of
    its text as a command of its own."""
    if "\n" in text or "\r" in text:
        raise ProgramError("%s cannot hold a line end." % what)
    return text


def gdb_quoted(text):
    """text as one argument of a gdb command that splits like a shell
    (file, add-symbol-file): in double quotes, backslashes and quotes
    escaped."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class LinkMap:
    """The libraries of a program under qemu, read from its link map and
    given to gdb with add-symbol-file at their load address. qemu's gdbstub
    reports no shared library, so gdb would see none.

    DT_DEBUG in the program's dynamic section points to the loader's
    r_debug once the loader has run; its r_map (at one word) is the first
    link_map; in each, l_addr (at 0), l_name (at one word) and l_next (at
    three words). Libraries already given are not given again; the set is
    forgotten with the program (forget)."""

    def __init__(self):
        self.loaded = []  # (file name, l_addr) given to gdb, in order

    def forget(self):
        """Removes the symbols added for the last program."""
        for name, _ in self.loaded:
            try:
                gdb.execute("remove-symbol-file " + gdb_quoted(os.path.realpath(name)),
                            to_string=True)
            except gdb.error:
                pass
        self.loaded = []

    def load(self):
        """Loads what the link map lists; the one message that says what
        happened (nothing is raised: a damaged chain stops the walk)."""
        path = gdb.current_progspace().filename
        if not path:
            return "No program is loaded."
        try:
            program = ElfProgram(path)
        except ProgramError as e:
            return str(e)
        if program.dynamic is None:
            return "%s has no dynamic section: it has no link map." % path
        word = program.word
        try:
            r_debug = self.find_debug(program)
        except gdb.MemoryError as e:
            return "The dynamic section of %s cannot be read: %s" % (path, e)
        if r_debug is None:
            return "%s has no DT_DEBUG entry: it has no link map." % path
        if r_debug == 0:
            return "The link map is not yet there: the loader has not run."
        added = []
        seen = set()
        try:
            entry = read_word(r_debug + word, word)
            while entry != 0:
                if entry in seen:
                    return self.summary(added, "the link map loops at 0x%x" % entry)
                if len(seen) >= MAX_LINK_MAP:
                    return self.summary(added, "the link map has more than %d entries"
                                        % MAX_LINK_MAP)
                seen.add(entry)
                l_addr = read_word(entry, word)
                l_name = read_word(entry + word, word)
                name = self.read_name(l_name) if l_name else ""
                if name and "\n" not in name and "\r" not in name and os.path.isfile(name) and \
                        all(name != known for known, _ in self.loaded):
                    gdb.execute("add-symbol-file %s -o 0x%x" % (gdb_quoted(name), l_addr),
                                to_string=True)
                    self.loaded.append((name, l_addr))
                    added.append(name)
                entry = read_word(entry + 3 * word, word)
        except gdb.MemoryError as e:
            return self.summary(added, "the link map cannot be read: %s" % e)
        except gdb.error as e:
            return self.summary(added, "a library could not be loaded: %s" % e)
        return self.summary(added, None)

    @staticmethod
    def summary(added, problem):
        text = "Loaded the symbols of %d %s" % (len(added), "library" if len(added) == 1
                                                 else "libraries")
        text += ": " + ", ".join(added) if added else ""
        return text + ("; " + problem + "." if problem else ".")

    @staticmethod
    def find_debug(program):
        """DT_DEBUG's value (0 before the loader ran); None without one."""
        word = program.word
        address = program.dynamic
        for _ in range(MAX_LINK_MAP):
            tag = read_word(address, word)
            if tag == DT_NULL:
                return None
            if tag == DT_DEBUG:
                return read_word(address + word, word)
            address += 2 * word
        return None

    @staticmethod
    def read_name(address):
        data = b""
        while len(data) < MAX_NAME:
            chunk = gdb.selected_inferior().read_memory(address + len(data), 64).tobytes()
            end = chunk.find(b"\0")
            if end >= 0:
                return (data + chunk[:end]).decode("utf-8", "replace")
            data += chunk
        return data.decode("utf-8", "replace")


LINK_MAP = LinkMap()


class LoaderBreakpoint(gdb.Breakpoint):
    """The first stop after the loader (sc_main, else main): loads the link
    map there and lets the program go on (it never stops the program)."""

    def __init__(self, spec):
        super().__init__(spec, internal=True)
        self.done = False

    def stop(self):
        if not self.done:
            self.done = True
            message = LINK_MAP.load()
            if not message.startswith("Loaded"):
                gdb.write("telva_gdb: %s\n" % message, gdb.STDERR)
        return False


# ---- The program: native, or i386 under qemu-i386 ------------------------------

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


# Why a program under qemu-i386 cannot be attached to (README).
QEMU_ATTACH_REFUSAL = ("Cannot attach to process %d: it runs under qemu-i386, and qemu-user "
                       "cannot be attached to (its gdbstub exists only when qemu is started "
                       "with it); start the program from the debugger instead.")
ENVIRONMENT_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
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
        self.loader = None
        # The native program's process id when gdb attached to it (it was
        # not made here), else 0.
        self.attached = 0
        # From an attach until gdb has taken the program's first stop and
        # set it going again (or reported a stop): gdb shows its thread as
        # stopped meanwhile, though it runs and answers no request that
        # needs it stopped.
        self.attaching = False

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
        self.directory = tempfile.mkdtemp(prefix="telva-gdb-")
        socket_path = os.path.join(self.directory, "gdbstub")
        command = [qemu, "-L", "/", "-g", socket_path, self.executable] + words
        # setpriv makes qemu die with gdb without forking gdb the slow way
        # (a preexec_fn forks the whole of gdb).
        setpriv = shutil.which("setpriv")
        if setpriv is not None:
            self.qemu = subprocess.Popen([setpriv, "--pdeathsig", "KILL", "--"] + command, env=env)
        else:
            self.qemu = subprocess.Popen(command, env=env, preexec_fn=die_with_parent)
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
            if os.path.exists(socket_path):
                try:
                    gdb.execute("target remote " + socket_path, to_string=True)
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
        if self.kind == "qemu":
            if self.qemu is not None and self.qemu.poll() is None:
                os.kill(self.qemu.pid, signal.SIGINT)
            return
        pid = gdb.selected_inferior().pid
        if pid:
            os.kill(pid, signal.SIGINT)

    def until(self, location, count):
        """Runs until `location` is reached `count` times. The simulation
        window's "run to this line" sends a source file and a line: a
        location that names nothing but is a source file of the program with
        `count` a line of it runs until that line."""
        if not self.alive():
            raise ProgramError("The program is not being run.")
        breakpoint = Target.temporary_breakpoint(spec=location)
        if breakpoint is None and location and ":" not in location and count > 0:
            breakpoint = Target.temporary_breakpoint(source=location, line=count)
            count = 1
        if breakpoint is None:
            raise ProgramError("No location %s in the program" % location)
        breakpoint.ignore_count = max(count, 1) - 1
        gdb.execute("continue &", to_string=True)

    @staticmethod
    def temporary_breakpoint(**where):
        """An internal temporary breakpoint at `where` (gdb.Breakpoint's
        spec, or source and line); None when gdb finds no such place."""
        try:
            breakpoint = gdb.Breakpoint(internal=True, temporary=True, **where)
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
        if self.loader is not None:
            try:
                self.loader.delete()
            except RuntimeError:
                pass
            self.loader = None
        if gdb.selected_inferior().pid != 0:
            try:
                without_confirmation("kill")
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

    def forget_qemu(self):
        self.qemu = None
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


# ---- Variable objects ------------------------------------------------------------

# The formats of variable objects by their names; others print naturally.
FORMATS = {"hexadecimal": "x", "decimal": "d", "octal": "o", "binary": "t"}
MAX_CHILDREN = 1000
MAX_TEXT = 4096


class VarObjNode:
    def __init__(self, name, root, path, expression, fmt):
        self.name = name
        self.root = root          # the root's name
        self.path = path          # the components from the root
        self.expression = expression
        self.format = fmt
        self.last = None          # the key of the record last reported
        self.children = []        # names of the fetched children


class VarObjects:
    """The variable objects the program asked for: roots (expressions
    evaluated in the selected frame) and the children the program fetched.
    A record is {NAME EXPRESSION FORMAT VALUE {OK ERROR} HASCHILDREN
    CHILDCOUNT ADDRESS TYPE}: the value's text, 1 and empty or 0 and why it
    cannot be read, whether it has children and how many (arrays and
    structures, the target of a pointer "*"; at most 1000), its address (0
    when it has none) and its type. A child's name is its parent's, ".",
    and its component: a field's name, a base class's type, an index, or
    "*"."""

    def __init__(self):
        self.nodes = {}
        self.roots = []

    def create(self, name, expression, fmt):
        self.delete([name])
        self.nodes[name] = VarObjNode(name, name, [], expression, fmt)
        self.roots.append(name)

    def delete(self, names):
        for name in names:
            for known in [n for n in self.nodes if n == name or n.startswith(name + ".")]:
                del self.nodes[known]
            if name in self.roots:
                self.roots.remove(name)

    def value(self, node):
        root = self.nodes[node.root]
        value = gdb.parse_and_eval(root.expression)
        for component in node.path:
            value = self.child_value(value, component)
        return value

    @staticmethod
    def target(value):
        kind = value.type.strip_typedefs().code
        if kind in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
            return value.referenced_value()
        return value

    def children_of(self, value):
        """[(component, field or index or None)] of a value."""
        value = self.target(value)
        kind = value.type.strip_typedefs()
        if kind.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
            children = []
            for index, field in enumerate(kind.fields()):
                if field.artificial or not hasattr(field, "bitpos"):
                    continue  # virtual-table pointers, static members
                if field.is_base_class:
                    component = str(field.type)
                else:
                    component = field.name or "<anonymous %d>" % index
                children.append((component, field))
                if len(children) >= MAX_CHILDREN:
                    break
            return children
        if kind.code == gdb.TYPE_CODE_ARRAY:
            low, high = kind.range()
            return [(str(i), i) for i in range(low, min(high + 1, low + MAX_CHILDREN))]
        if kind.code == gdb.TYPE_CODE_PTR:
            pointed = kind.target().strip_typedefs()
            if pointed.code not in (gdb.TYPE_CODE_VOID, gdb.TYPE_CODE_FUNC):
                return [("*", None)]
        return []

    def child_value(self, value, component):
        value = self.target(value)
        for name, key in self.children_of(value):
            if name == component:
                if key is None:
                    return value.dereference()
                return value[key]
        raise gdb.error("No component %s" % component)

    def record(self, node):
        try:
            value = self.value(node)
            fmt = FORMATS.get(node.format, "")
            text = value.format_string(format=fmt) if fmt else value.format_string()
            if len(text) > MAX_TEXT:
                text = text[:MAX_TEXT] + "..."
            children = self.children_of(value)
            address = int(value.address) if value.address is not None else 0
            return [node.name, node.expression, node.format, text, [1, ""],
                    1 if children else 0, len(children), address, str(value.type)]
        except (gdb.error, RuntimeError) as e:
            return [node.name, node.expression, node.format, "", [0, str(e)], 0, 0, 0, ""]

    @staticmethod
    def key(record):
        return (record[3], tuple(record[4]), record[8])

    def children(self, name):
        node = self.nodes.get(name)
        if node is None:
            raise gdb.error("No variable object %s" % name)
        for old in node.children:
            self.delete([old])
        node.children = []
        records = []
        try:
            components = [component for component, _ in self.children_of(self.value(node))]
        except (gdb.error, RuntimeError):
            components = []
        for component in components:
            child = VarObjNode(name + "." + component, node.root, node.path + [component],
                               component, node.format)
            self.nodes[child.name] = child
            node.children.append(child.name)
            record = self.record(child)
            child.last = self.key(record)
            records.append(record)
        return records

    def updates(self):
        """[[NAME REPLY] ...]: per root whose value changed since the last
        report, "-1" when it cannot be read now (once), else the records of
        the nodes that changed (the root's alone when it changed: the
        program fetches its children again)."""
        result = []
        for name in list(self.roots):
            root = self.nodes[name]
            record = self.record(root)
            if record[4][0] == 0:
                if root.last != "-1":
                    root.last = "-1"
                    self.drop_children(root)
                    result.append([name, -1])
                continue
            key = self.key(record)
            if key != root.last:
                root.last = key
                self.drop_children(root)
                result.append([name, [record]])
                continue
            changed = []
            waiting = list(root.children)
            while waiting:
                node = self.nodes.get(waiting.pop(0))
                if node is None:
                    continue
                record = self.record(node)
                key = self.key(record)
                if key != node.last:
                    node.last = key
                    self.drop_children(node)
                    changed.append(record)
                else:
                    waiting.extend(node.children)
            if changed:
                result.append([name, changed])
        return result

    def drop_children(self, node):
        for child in node.children:
            self.delete([child])
        node.children = []


VAROBJS = VarObjects()


# ---- What gdb knows, as Tcl values ------------------------------------------------

MAX_FRAMES = 10000
BREAKPOINT_TYPES = {
    gdb.BP_BREAKPOINT: "breakpoint",
    gdb.BP_HARDWARE_BREAKPOINT: "hw breakpoint",
    gdb.BP_WATCHPOINT: "watchpoint",
    gdb.BP_HARDWARE_WATCHPOINT: "hw watchpoint",
    gdb.BP_READ_WATCHPOINT: "read watchpoint",
    gdb.BP_ACCESS_WATCHPOINT: "acc watchpoint",
}
LINE_SPEC = re.compile(r"^(.*:)?\d+$|^-line\b|^-source\b|^\*")


def stack():
    """[tid, level, frames] of the selected thread; [0, -1, []] when there
    is no stopped one."""
    thread = gdb.selected_thread()
    if thread is None or not thread.is_valid() or TARGET.running():
        return [0, -1, []]
    tid = thread.ptid[1] or thread.ptid[0]
    frames = []
    try:
        frame = gdb.newest_frame()
        level = gdb.selected_frame().level()
        while frame is not None and len(frames) < MAX_FRAMES:
            sal = frame.find_sal()
            frames.append([tid, "0x%x" % frame.pc(), frame.name() or "??",
                           sal.symtab.fullname() if sal.symtab is not None else "", sal.line])
            frame = frame.older()
    except gdb.error:
        if not frames:
            return [tid, -1, []]
        level = 0
    return [tid, level, frames]


def base_offset(kind, base):
    """The offset of the non-virtual base class named base in the class
    kind (0 for the class itself); StopIteration when it has none."""
    kind = kind.strip_typedefs()
    if str(kind) == base:
        return 0
    for field in kind.fields():
        if field.is_base_class and not field.artificial:
            try:
                return field.bitpos // 8 + base_offset(field.type, base)
            except StopIteration:
                continue
    raise StopIteration


# Where current_process reads the name, worked out once for the running
# program (forgotten with its symbol files, and when a program starts or
# ends): the simulation context
# pointer's address and size, the process handle's offset in the context,
# the name string's offset in the process, its pointer's and length's
# offsets in the string and their sizes. None: not worked out yet; False:
# the program's debug information does not give it.
PROCESS_LAYOUT = None


def forget_process_layout(event=None):
    global PROCESS_LAYOUT
    PROCESS_LAYOUT = None


def field_offset(kind, name):
    """The byte offset and type of the field name of the struct kind."""
    field = next(f for f in kind.strip_typedefs().fields() if f.name == name)
    return field.bitpos // 8, field.type


def process_layout():
    """The layout above from the program's debug information; False when it
    does not describe it."""
    try:
        context = gdb.parse_and_eval("&'sc_core::sc_curr_simcontext'")
        simcontext = context.type.target().strip_typedefs().target()
        info, info_type = field_offset(simcontext, "m_curr_proc_info")
        handle, handle_type = field_offset(info_type, "process_handle")
        base = base_offset(handle_type.strip_typedefs().target(), "sc_core::sc_object")
        name, string_type = field_offset(gdb.lookup_type("sc_core::sc_object"), "m_name")
        hider, hider_type = field_offset(string_type, "_M_dataplus")
        pointer, pointer_type = field_offset(hider_type, "_M_p")
        length, length_type = field_offset(string_type, "_M_string_length")
        return (int(context), context.type.target().sizeof, info + handle,
                handle_type.sizeof, base + name, hider + pointer, pointer_type.sizeof, length,
                length_type.sizeof)
    except (gdb.error, RuntimeError, StopIteration):
        return False


def read_process_name():
    """current_process's answer read with the layout, without evaluating an
    expression; None when the layout is not known."""
    global PROCESS_LAYOUT
    if PROCESS_LAYOUT is None:
        PROCESS_LAYOUT = process_layout()
    if not PROCESS_LAYOUT:
        return None
    (context_at, context_size, handle_at, handle_size, name_at, pointer_at, pointer_size,
     length_at, length_size) = PROCESS_LAYOUT
    context = read_word(context_at, context_size)
    if context == 0:
        return ""
    handle = read_word(context + handle_at, handle_size)
    if handle == 0:
        return ""
    name = handle + name_at
    length = min(read_word(name + length_at, length_size), MAX_TEXT)
    text = read_word(name + pointer_at, pointer_size)
    data = gdb.selected_inferior().read_memory(text, length).tobytes() if length else b""
    text = data.decode("utf-8")
    return "" if text.startswith("telva_v2_") else text


def current_process():
    """The SystemC name of the process the program runs, read through the
    simulation context (its class from the program's debug information);
    empty when there is none."""
    # At every stop the idle report asks: read with the layout worked out
    # once; an expression evaluated each time costs more than the stop's
    # other reads. Whatever that read cannot do (an unreadable context, a
    # name gdb's charset would refuse) the evaluation below answers.
    try:
        name = read_process_name()
        if name is not None:
            return name
    except (gdb.error, RuntimeError, ValueError):
        pass
    context = None
    for expression in ("sc_core::sc_curr_simcontext",
                       "*(sc_core::sc_simcontext**)&'sc_core::sc_curr_simcontext'"):
        try:
            context = gdb.parse_and_eval(expression)
            break
        except gdb.error:
            continue
    try:
        if context is None or int(context) == 0:
            return ""
        handle = context.dereference()["m_curr_proc_info"]["process_handle"]
        if int(handle) == 0:
            return ""
        # The name is read at its offset in sc_object: dereferencing the
        # process itself has gdb look for its dynamic type, which the
        # library's minimal symbols do not give ("RTTI symbol not found").
        offset = base_offset(handle.type.target(), "sc_core::sc_object")
        sc_object = gdb.lookup_type("sc_core::sc_object")
        member = next(f for f in sc_object.fields() if f.name == "m_name")
        address = int(handle) + offset + member.bitpos // 8
        name = gdb.Value(address).cast(member.type.pointer()).dereference()
        length = min(int(name["_M_string_length"]), MAX_TEXT)
        text = name["_M_dataplus"]["_M_p"].string(length=length)
        # The run-time's own processes (its event watches) are none of the
        # design's.
        return "" if text.startswith("telva_v2_") else text
    except (gdb.error, RuntimeError, StopIteration):
        return ""


def function_name(address):
    """The name of the function at address, as gdb prints it; None when it
    has no debug information there."""
    try:
        block = gdb.block_for_pc(address)
    except RuntimeError:
        return None
    while block is not None and block.function is None:
        block = block.superblock
    return block.function.print_name if block is not None else None


def breakpoint_records():
    """gdb's user breakpoints as records (positions: tcl/gdb/breakpoints.tcl)."""
    records = []
    for breakpoint in gdb.breakpoints():
        if breakpoint.number <= 0 or not breakpoint.visible:
            continue
        file, function, line, address = "", "", 0, ""
        locations = getattr(breakpoint, "locations", [])
        if locations:
            first = locations[0]
            file = first.fullname or ""
            function = function_name(first.address) or first.function or ""
            line = first.source[1] if first.source else 0
            address = "0x%x" % first.address
        specification = breakpoint.location or breakpoint.expression or ""
        if specification and not LINE_SPEC.match(specification):
            second = specification
        else:
            second = "%s:%d" % (file, line) if file else ""
        records.append([breakpoint.number, file, function, line, address,
                        BREAKPOINT_TYPES.get(breakpoint.type, "catchpoint"),
                        1 if breakpoint.enabled else 0, breakpoint.hit_count,
                        breakpoint.condition or "", 1 if breakpoint.temporary else 0,
                        breakpoint.ignore_count,
                        breakpoint.thread if breakpoint.thread is not None else -1,
                        1 if breakpoint.pending else 0, specification, second, -1])
    return records


# ---- The Tcl host ------------------------------------------------------------------

class TclObj(ctypes.Structure):
    _fields_ = [("refCount", ctypes.c_int)]


class TclHost:
    def __init__(self, library="libtcl8.6.so"):
        tcl = ctypes.CDLL(library)
        self.tcl = tcl
        vp = ctypes.c_void_p
        tcl.Tcl_CreateInterp.restype = vp
        tcl.Tcl_FindExecutable.argtypes = [ctypes.c_char_p]
        tcl.Tcl_Init.argtypes = [vp]
        tcl.Tcl_EvalEx.argtypes = [vp, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
        tcl.Tcl_EvalObjEx.argtypes = [vp, vp, ctypes.c_int]
        tcl.Tcl_GetStringResult.argtypes = [vp]
        tcl.Tcl_GetStringResult.restype = ctypes.c_char_p
        tcl.Tcl_GetString.argtypes = [vp]
        tcl.Tcl_GetString.restype = ctypes.c_char_p
        tcl.Tcl_GetWideIntFromObj.argtypes = [vp, vp, ctypes.POINTER(ctypes.c_longlong)]
        tcl.Tcl_NewByteArrayObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewByteArrayObj.restype = vp
        tcl.Tcl_GetByteArrayFromObj.argtypes = [vp, ctypes.POINTER(ctypes.c_int)]
        tcl.Tcl_GetByteArrayFromObj.restype = ctypes.POINTER(ctypes.c_ubyte)
        tcl.Tcl_NewWideIntObj.argtypes = [ctypes.c_longlong]
        tcl.Tcl_NewWideIntObj.restype = vp
        tcl.Tcl_NewStringObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewStringObj.restype = vp
        tcl.Tcl_NewListObj.argtypes = [ctypes.c_int, ctypes.POINTER(vp)]
        tcl.Tcl_NewListObj.restype = vp
        tcl.Tcl_ListObjGetElements.argtypes = [vp, vp, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.POINTER(vp))]
        tcl.Tcl_SetObjResult.argtypes = [vp, vp]
        tcl.Tcl_GetObjResult.argtypes = [vp]
        tcl.Tcl_GetObjResult.restype = vp
        tcl.Tcl_CreateObjCommand.argtypes = [vp, ctypes.c_char_p, ObjCmdProc, vp, vp]
        tcl.Tcl_CreateObjCommand.restype = vp
        tcl.Tcl_FindCommand.argtypes = [vp, ctypes.c_char_p, vp, ctypes.c_int]
        tcl.Tcl_FindCommand.restype = vp
        tcl.Tcl_DoOneEvent.argtypes = [ctypes.c_int]
        tcl.Tcl_GetChannel.argtypes = [vp, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
        tcl.Tcl_GetChannel.restype = vp
        tcl.Tcl_GetChannelHandle.argtypes = [vp, ctypes.c_int, ctypes.POINTER(vp)]
        tcl.Tcl_FindExecutable(None)
        self.interp = tcl.Tcl_CreateInterp()
        if tcl.Tcl_Init(self.interp) != TCL_OK:
            raise gdb.GdbError("Tcl does not start: " + self.result())
        # The callbacks live as long as the host: Tcl holds only their
        # addresses.
        self.commands = []
        self.define("gdb_read_mem", self.read_mem)
        self.define("gdb_eval_silent", self.eval_silent)
        self.define("gdb_dwarf_address", self.dwarf_address)
        self.define("gdb_frame_address", self.frame_address)
        self.define("gdb_execute", self.execute)
        self.define("gdb_stack", lambda words: self.obj(stack()))
        self.define("gdb_current_process", lambda words: self.obj(current_process()))
        self.define("gdb_breakpoint_records", lambda words: self.obj(breakpoint_records()))
        self.define("gdb_program", self.program)
        self.define("gdb_varobj", self.varobj)
        self.define("gdb_link_map", lambda words: self.obj(LINK_MAP.load()))
        self.define("gdb_quit", self.quit)

    def result(self):
        return self.tcl.Tcl_GetStringResult(self.interp).decode("utf-8", "replace")

    def define(self, name, method):
        def command(client_data, interp, objc, objv):
            # Nothing may escape into ctypes, which would answer TCL_OK.
            try:
                words = [objv[i] for i in range(objc)]
                result = method(words)
                self.tcl.Tcl_SetObjResult(interp, result)
                return TCL_OK
            except Exception as e:  # gdb's errors and our own
                self.set_error(str(e) or type(e).__name__)
                return TCL_ERROR
        callback = ObjCmdProc(command)
        self.commands.append(callback)
        self.tcl.Tcl_CreateObjCommand(self.interp, name.encode(), callback, None, None)

    def set_error(self, text):
        self.tcl.Tcl_SetObjResult(self.interp,
                                  self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1))

    def obj(self, value):
        """A new Tcl object (reference count 0) of a Python value: a text, an
        integer, or a list of such values."""
        if isinstance(value, bool):
            return self.tcl.Tcl_NewWideIntObj(int(value))
        if isinstance(value, int):
            return self.tcl.Tcl_NewWideIntObj(value)
        if isinstance(value, (list, tuple)):
            elements = (ctypes.c_void_p * max(len(value), 1))(*[self.obj(v) for v in value])
            return self.tcl.Tcl_NewListObj(len(value), elements)
        data = str(value).encode("utf-8", "replace")
        return self.tcl.Tcl_NewStringObj(data, len(data))

    def string(self, obj):
        return self.tcl.Tcl_GetString(obj).decode("utf-8", "replace")

    def integer(self, obj):
        value = ctypes.c_longlong()
        if self.tcl.Tcl_GetWideIntFromObj(self.interp, obj, ctypes.byref(value)) != TCL_OK:
            raise ValueError(self.result())
        return value.value

    def elements(self, obj):
        """The elements of a Tcl list (its error when it is none)."""
        count = ctypes.c_int()
        items = ctypes.POINTER(ctypes.c_void_p)()
        if self.tcl.Tcl_ListObjGetElements(self.interp, obj, ctypes.byref(count),
                                           ctypes.byref(items)) != TCL_OK:
            raise ValueError(self.result())
        return [items[i] for i in range(count.value)]

    def read_mem(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_read_mem address count"')
        address = self.integer(words[1])
        count = self.integer(words[2])
        if address < 0 or address > 0xFFFFFFFF or count < 0 or count > 0x7FFFFFFF:
            raise ValueError("Cannot access memory at address 0x%x" % (address & 0xFFFFFFFF))
        data = gdb.selected_inferior().read_memory(address, count).tobytes() if count else b""
        return self.tcl.Tcl_NewByteArrayObj(data, len(data))

    def eval_silent(self, words):
        if len(words) not in (2, 3):
            raise ValueError('wrong # args: should be "gdb_eval_silent text ?format?"')
        value = gdb.parse_and_eval(self.string(words[1]))
        fmt = self.string(words[2]) if len(words) == 3 else ""
        text = value.format_string(format=fmt) if fmt else value.format_string()
        return self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1)

    def byte_array(self, obj):
        length = ctypes.c_int()
        data = self.tcl.Tcl_GetByteArrayFromObj(obj, ctypes.byref(length))
        return ctypes.string_at(data, length.value)

    def dwarf_address(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_dwarf_address initial bytes"')
        initial = self.integer(words[1])
        address = DwarfMachine(None).run(self.byte_array(words[2]), initial)
        return self.tcl.Tcl_NewWideIntObj(address)

    def frame_address(self, words):
        if len(words) != 4:
            raise ValueError('wrong # args: should be "gdb_frame_address start end bytes"')
        start = self.integer(words[1]) & 0xFFFFFFFF
        end = self.integer(words[2]) & 0xFFFFFFFF
        location = self.byte_array(words[3])
        frame = function_frame(start, end)
        return self.tcl.Tcl_NewWideIntObj(DwarfMachine(frame).run_location(location))

    def execute(self, words):
        if len(words) != 2:
            raise ValueError('wrong # args: should be "gdb_execute line"')
        line = one_line(self.string(words[1]), "A debugger command")
        return self.obj(gdb.execute(line, to_string=True))

    def program(self, words):
        usage = ('wrong # args: should be "gdb_program load EXECUTABLE | launch ARGUMENTS '
                 'ENVIRONMENT | attach PID | resume | interrupt | kill | until LOCATION '
                 'COUNT | alive | running | id | kind"')
        if len(words) < 2:
            raise ValueError(usage)
        verb = self.string(words[1])
        arity = {"load": 3, "launch": 4, "attach": 3, "attachable": 4, "resume": 2,
                 "interrupt": 2, "kill": 2, "until": 4, "alive": 2, "running": 2, "id": 2,
                 "kind": 2}
        if arity.get(verb) != len(words):
            raise ValueError(usage)
        if verb == "load":
            return self.obj(TARGET.load(self.string(words[2])))
        if verb == "launch":
            values = [self.string(v) for v in self.elements(words[3])]
            if len(values) % 2:
                raise ValueError("The environment is not a list of names and values.")
            TARGET.launch(self.string(words[2]), list(zip(values[0::2], values[1::2])))
            return self.obj("")
        if verb == "attach":
            return self.obj(TARGET.attach(self.integer(words[2])))
        if verb == "attachable":
            Target.check_attachable(self.integer(words[2]), self.string(words[3]))
            return self.obj("")
        if verb == "resume":
            return self.obj(TARGET.resume())
        if verb == "interrupt":
            TARGET.interrupt()
            return self.obj("")
        if verb == "kill":
            TARGET.kill()
            return self.obj("")
        if verb == "until":
            TARGET.until(self.string(words[2]), self.integer(words[3]))
            return self.obj("")
        if verb == "alive":
            return self.obj(TARGET.alive())
        if verb == "running":
            return self.obj(TARGET.running())
        if verb == "id":
            return self.obj(TARGET.target_id())
        return self.obj(TARGET.kind or "")

    def varobj(self, words):
        usage = ('wrong # args: should be "gdb_varobj create NAME EXPRESSION FORMAT | '
                 'children NAME | delete NAME... | updates | names"')
        if len(words) < 2:
            raise ValueError(usage)
        verb = self.string(words[1])
        if verb == "create" and len(words) == 5:
            VAROBJS.create(*[self.string(w) for w in words[2:]])
            return self.obj("")
        if verb == "children" and len(words) == 3:
            return self.obj(VAROBJS.children(self.string(words[2])))
        if verb == "delete":
            VAROBJS.delete([self.string(w) for w in words[2:]])
            return self.obj("")
        if verb == "updates" and len(words) == 2:
            return self.obj(VAROBJS.updates())
        if verb == "names" and len(words) == 2:
            return self.obj(list(VAROBJS.roots))
        raise ValueError(usage)

    def quit(self, words):
        status = self.integer(words[1]) if len(words) > 1 else 0
        leave(status)

    def evaluate(self, script):
        """Evaluates script at global level: (True, result) or (False, error)."""
        code = self.tcl.Tcl_EvalEx(self.interp, script.encode("utf-8"), -1, TCL_EVAL_GLOBAL)
        return code == TCL_OK, self.result()

    def call(self, *words):
        """Evaluates the command of the words (each one word, never parsed):
        (True, result) or (False, error)."""
        code = self.tcl.Tcl_EvalObjEx(self.interp, self.obj(list(words)), TCL_EVAL_GLOBAL)
        return code == TCL_OK, self.result()

    def notify(self, command, *arguments):
        """Calls the Tcl procedure command with the arguments when it is
        defined; its error goes to gdb's error stream."""
        if not self.tcl.Tcl_FindCommand(self.interp, command.encode(), None, 0):
            return
        ok, text = self.call(command, *arguments)
        if not ok:
            gdb.write("telva_gdb: %s: %s\n" % (command, text), gdb.STDERR)

    def socket_descriptors(self):
        """The descriptors of the interpreter's sockets."""
        ok, names = self.evaluate("chan names sock*")
        if not ok:
            return []
        descriptors = []
        for name in names.split():
            channel = self.tcl.Tcl_GetChannel(self.interp, name.encode(), None)
            handle = ctypes.c_void_p()
            if channel and self.tcl.Tcl_GetChannelHandle(channel, TCL_READABLE,
                                                         ctypes.byref(handle)) == TCL_OK:
                descriptors.append(handle.value or 0)
        return descriptors


# ---- gdb's events to Tcl -------------------------------------------------------------

def on_stop(event):
    TARGET.attaching = False
    if isinstance(event, gdb.SignalEvent):
        HOST.notify("::gdb::session::stopped", "signal", event.stop_signal)
    elif isinstance(event, gdb.BreakpointEvent):
        # The number of the user's breakpoint hit (none for gdb's internal
        # ones).
        numbers = [b.number for b in event.breakpoints if b.number > 0 and b.visible]
        HOST.notify("::gdb::session::stopped", "breakpoint", str(numbers[0]) if numbers else "")
    else:
        HOST.notify("::gdb::session::stopped", "other", "")


def on_resume(event):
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
    TARGET.attaching = False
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


# ---- The event pump ------------------------------------------------------------------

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
    """Serves Tcl's events on gdb's main thread (see the top of the file).
    The thread posts one pump at a time: it waits for the pump it posted to
    run before it posts again, so gdb's queue never fills while gdb is busy
    elsewhere."""

    def __init__(self, host):
        self.host = host
        self.descriptors = []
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
            descriptors = self.descriptors
            readable = []
            try:
                if descriptors:
                    readable = select.select(descriptors, [], [], PUMP_PERIOD)[0]
                else:
                    time.sleep(PUMP_PERIOD)
            except (OSError, ValueError):
                time.sleep(PUMP_PERIOD)
            if self.stopping:
                return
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
            while served < PUMP_EVENTS and \
                    self.host.tcl.Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS):
                served += 1
            self.descriptors = self.host.socket_descriptors()
        finally:
            self.served = served
            self.ran.set()


# ---- gdb commands --------------------------------------------------------------------

class TclCommand(gdb.Command):
    """tcl SCRIPT: evaluates SCRIPT in the debugger side's Tcl interpreter."""

    def __init__(self):
        super().__init__("tcl", gdb.COMMAND_DATA)

    def invoke(self, argument, from_tty):
        ok, text = HOST.evaluate(argument)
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

    def __init__(self):
        super().__init__("telva", gdb.COMMAND_USER)

    def invoke(self, argument, from_tty):
        ok, text = HOST.call("::gdb::console::telva", argument)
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


class RunCommand(gdb.Command):
    """run [ARGUMENTS]: starts the debugged program. An i386 program runs
    under qemu-i386 (the kernel here runs no 32-bit program) with gdb
    attached to its gdbstub; its libraries are loaded at its first stop
    after the loader. A native program starts as with gdb's starti, then
    continues."""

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
        arguments = argument if argument else gdb.parameter("args") or ""
        try:
            if TARGET.executable != path:
                TARGET.load(path)
            if TARGET.kind == "native":
                without_confirmation("starti " + arguments)
                gdb.execute("continue")
                return
            TARGET.launch(arguments, [])
            gdb.execute("continue")
        except ProgramError as e:
            raise gdb.GdbError(str(e))


# ---- Installation and ending ---------------------------------------------------------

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


def install():
    """The host, the installation's script library and the packages."""
    host = TclHost()
    init = os.path.join(HOME, "tcl", "Basics", "init.tcl")
    ok, text = host.evaluate("source {%s}" % init)
    if not ok:
        raise gdb.GdbError("the installation's script library does not load: " + text)
    for package in PACKAGES:
        if os.path.exists(os.path.join(HOME, "tcl", *package.split(":")) + ".tcl"):
            ok, text = host.evaluate("pelmar_package_require " + package)
            if not ok:
                # The others work without it (the watch evaluator needs its
                # module, which only a build of the program has).
                gdb.write("telva_gdb: package %s does not load: %s\n" % (package, text),
                          gdb.STDERR)
    return host


# The secret that admits this process to the program that started it leaves
# the environment before anything is started from here.
SECRET = os.environ.pop("MASTER_SERVER_SECRET", "")
TERMINAL = termios.tcgetattr(0) if os.isatty(0) else None
PUMP = None
with MainThreadSignals():
    # Tcl starts its notifier thread at its first wait for an event: here,
    # with the pump's thread.
    HOST = install()
    # The pump's thread wakes every PUMP_PERIOD and needs Python's lock a
    # moment to post its pump: with Python's default switch interval (5 ms)
    # gdb's thread, which holds the lock while it serves a stop, would wait
    # up to that long for it back each time.
    sys.setswitchinterval(PUMP_SWITCH_INTERVAL)
    PUMP = Pump(HOST)
    PUMP.start()
    HOST.tcl.Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_FILE_EVENTS)
TclCommand()
TelvaCommand()
LoadLinkMapCommand()
gdb.execute("set breakpoint pending on")
# The idle report unwinds the whole stack at each stop: lines of 1 KB (never
# across a page) read it in a few exchanges with qemu rather than one per
# frame.
gdb.execute("set dcache line-size 1024")
define_run_for(gdb.current_progspace().filename)
gdb.events.stop.connect(on_stop)
gdb.events.cont.connect(on_resume)
gdb.events.exited.connect(on_exit)
gdb.events.breakpoint_created.connect(on_breakpoints)
gdb.events.breakpoint_modified.connect(on_breakpoints)
gdb.events.breakpoint_deleted.connect(on_breakpoints)
gdb.events.new_objfile.connect(on_new_objfile)
gdb.events.memory_changed.connect(on_memory_changed)
gdb.events.register_changed.connect(on_register_changed)
# A program started or ended may lie elsewhere (a relocated executable).
for _event in (gdb.events.clear_objfiles, gdb.events.new_thread, gdb.events.exited):
    _event.connect(forget_process_layout)
gdb.events.gdb_exiting.connect(on_exiting)
if os.environ.get("MASTER_SERVER_PORT"):
    # Driven by the program that started gdb: no questions, no pages; gdb
    # keeps reading a standard input that never ends (the program's end
    # ends gdb, through the connection), and connects back.
    for setting in ("confirm off", "pagination off", "width 0", "height 0"):
        gdb.execute("set " + setting)
    if not os.isatty(0):
        _never_read, _never_written = os.pipe()
        os.dup2(_never_read, 0)
        os.close(_never_read)
    ok, text = HOST.call("::gdb::session::connect",
                         os.environ.get("MASTER_SERVER_HOST") or "127.0.0.1",
                         os.environ["MASTER_SERVER_PORT"], SECRET)
    if not ok:
        gdb.write("telva_gdb: cannot connect to the program: %s\n" % text, gdb.STDERR)
        leave(1)
    send_at_once(HOST.socket_descriptors())
