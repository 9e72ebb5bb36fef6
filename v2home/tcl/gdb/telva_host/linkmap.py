# The link map of a program under qemu-i386, whose gdbstub reports no shared
# library: its libraries given to gdb (load-link-map, gdb_link_map).
import os

import gdb

from .elf import ElfProgram, ProgramError, gdb_quoted, read_word

DT_NULL = 0
DT_DEBUG = 21
# A chain longer than this is taken as damaged; a library name longer than
# this is cut.
MAX_LINK_MAP = 4096
MAX_NAME = 4096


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

