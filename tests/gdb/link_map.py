# The debugger side's link map (load-link-map, v2home/tcl/gdb/telva_host)
# on the SystemC fixture under qemu-i386, run inside gdb:
#
#   gdb -batch -nx -iex "set debuginfod enabled off" -iex "set auto-load off" -x link_map.py
#
# Environment: LINK_MAP_HOST the host (tcl_host.py), LINK_MAP_PROGRAM the
# fixture (tests/debuggee/sc_fixture). Every check that fails raises, and
# gdb ends with status 1.
#
#   - before the loader has run, load-link-map says "not yet" and loads
#     nothing;
#   - after it, libsystemc's symbols are there: 'sc_core::sc_time_stamp()'
#     lies in the mapping of libsystemc-2.3.4.so that qemu's
#     /proc/PID/maps shows (guest addresses are host addresses less qemu's
#     guest base, read from the program's own mapping), and
#     'sc_core::sc_simcontext::crunch(bool)' (which the program does not
#     define) can be broken on;
#   - a second run loads nothing again;
#   - a looping chain and an unreadable one each end in one message, and gdb
#     stays up.
import os
import re
import struct

import gdb


class CheckFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise CheckFailed(what)
    gdb.write("ok: %s\n" % what)


def link_map(expected):
    text = gdb.execute("load-link-map", to_string=True).strip()
    if not re.search(expected, text):
        raise CheckFailed("load-link-map said %r, not %r" % (text, expected))
    gdb.write("ok: load-link-map: %s\n" % text)
    return text


def word(address):
    return struct.unpack("<I", gdb.selected_inferior().read_memory(address, 4).tobytes())[0]


def write_word(address, value):
    gdb.selected_inferior().write_memory(address, struct.pack("<I", value))


def first_load_address(path):
    """The page of the program's first PT_LOAD segment."""
    with open(path, "rb") as f:
        header = f.read(52)
        phoff = struct.unpack_from("<I", header, 28)[0]
        phentsize, phnum = struct.unpack_from("<HH", header, 42)
        for index in range(phnum):
            f.seek(phoff + index * phentsize)
            p_type, _, p_vaddr = struct.unpack("<III", f.read(12))
            if p_type == 1:
                return p_vaddr & ~0xFFF
    raise CheckFailed("%s has no loadable segment" % path)


def mappings(pid):
    """(start, end, permissions, path) of qemu's own mappings."""
    result = []
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            fields = line.split(None, 5)
            start, end = (int(x, 16) for x in fields[0].split("-"))
            path = fields[5].strip() if len(fields) > 5 else ""
            result.append((start, end, fields[1], path, int(fields[2], 16)))
    return result


def main():
    program = os.path.realpath(os.environ["LINK_MAP_PROGRAM"])
    gdb.execute("set confirm off")
    gdb.execute("set pagination off")
    gdb.execute("source " + os.environ["LINK_MAP_HOST"])
    # The host's package is on the path once the host is sourced.
    from telva_host.elf import ElfProgram
    from telva_host.linkmap import LINK_MAP, LinkMap
    from telva_host.target import TARGET as target
    target.load(program)
    target.launch("", [])
    # The host would load the map at sc_main by itself: not here.
    target.loader.delete()
    target.loader = None

    link_map(r"not yet")
    check(gdb.execute("info sharedlibrary", to_string=True).find("libsystemc") < 0,
          "nothing loaded before the loader")

    gdb.Breakpoint("sc_main", internal=True, temporary=True)
    gdb.execute("continue")
    link_map(r"^Loaded the symbols of \d+ libraries: .*libsystemc-2\.3\.4\.so")

    time_stamp = int(gdb.parse_and_eval("(unsigned)&'sc_core::sc_time_stamp()'"))
    qemu = target.qemu.pid
    maps = mappings(qemu)
    own = [m for m in maps if os.path.realpath(m[3]) == program and m[4] == 0]
    check(len(own) > 0, "qemu maps the program")
    guest_base = own[0][0] - first_load_address(program)
    library = [m for m in maps if m[3].endswith("libsystemc-2.3.4.so")]
    l_addr = [a for n, a in LINK_MAP.loaded if n.endswith("libsystemc-2.3.4.so")][0]
    host = time_stamp + guest_base
    mapping = [m for m in library if m[0] <= host < m[1]]
    check(len(mapping) == 1,
          "sc_core::sc_time_stamp() at 0x%x lies in libsystemc's mapping (guest base 0x%x)"
          % (time_stamp, guest_base))
    start, _, _, _, offset = mapping[0]
    check(offset + host - start == time_stamp - l_addr,
          "and at its own place in the library's file (offset 0x%x)" % (time_stamp - l_addr))

    crunch = gdb.Breakpoint("'sc_core::sc_simcontext::crunch(bool)'")
    check(not crunch.pending, "sc_core::sc_simcontext::crunch(bool) has a location")
    gdb.execute("continue")
    frame = gdb.selected_frame().name()
    check(frame == "sc_core::sc_simcontext::crunch(bool)", "stopped in crunch (%s)" % frame)
    crunch.delete()

    link_map(r"^Loaded the symbols of 0 libraries\.$")

    # A damaged chain: its first entry's l_next to itself, then to memory
    # that cannot be read.
    r_debug = LinkMap.find_debug(ElfProgram(program))
    first = word(r_debug + 4)
    saved = word(first + 12)
    write_word(first + 12, first)
    link_map(r"loops at 0x%x" % first)
    write_word(first + 12, 0xDEAD0000)
    link_map(r"cannot be read")
    write_word(first + 12, saved)
    check(int(gdb.parse_and_eval("1 + 1")) == 2, "gdb goes on answering")
    target.kill()
    check(target.qemu is None, "qemu is gone")


# gdb -batch ends with status 0 whatever a script raises: the status is the
# script's own.
try:
    main()
except Exception:  # every failure, with its trace
    import traceback
    traceback.print_exc()
    gdb.execute("quit 1")
gdb.execute("quit 0")
