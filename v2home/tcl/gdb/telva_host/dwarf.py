# DWARF expressions and location descriptions run over the stopped program
# (the Tcl commands gdb_dwarf_address and gdb_frame_address).
import gdb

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

