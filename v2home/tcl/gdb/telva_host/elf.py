# The facts of an ELF program the host needs, and small helpers over gdb's
# commands and memory that the program's handling shares.
import struct

import gdb

EM_386 = 3
EM_X86_64 = 62
PT_DYNAMIC = 2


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


# The most bytes read_c_string reads of a string, its NUL included, and the
# bound of every read of a SystemC name (a process's at a stop, gdb_dispatch,
# gdb_current_process): a name grows with the design's depth, two bytes a
# level of one-letter modules, 20 KB at 10,000 levels.
C_STRING_LIMIT = 1 << 20


def read_c_string(address, limit=C_STRING_LIMIT):
    """The bytes of the NUL-terminated string at address of the program,
    without the NUL, read in pieces that never cross a page (a string that
    ends just before unmapped memory is read whole). ValueError when no NUL
    comes within limit bytes; gdb.error (gdb's "Cannot access memory at
    address 0x1") when the memory cannot be read."""
    inferior = gdb.selected_inferior()
    data = b""
    while len(data) < limit:
        at = address + len(data)
        count = min(4096 - at % 4096, limit - len(data))
        piece = inferior.read_memory(at, count).tobytes()
        end = piece.find(b"\0")
        if end >= 0:
            return data + piece[:end]
        data += piece
    raise ValueError("the string at 0x%x is longer than %d bytes" % (address, limit - 1))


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
