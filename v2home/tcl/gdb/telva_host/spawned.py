# The table of processes the simulated program spawned while it ran
# (target/runtime/control/Spawned.h, telva_v2_spawned), read in the debugger for
# package gdb:spawned through the host's Tcl command (commands.py):
#
#   gdb_spawned take
#       {LOST ENTRIES PROBLEMS}: how many processes did not fit the table,
#       and one entry per process in the table, {ADDRESS TYPE ID TYPENAME
#       NAME RECORD W0 W6 W1 W4 W5 W8} (ADDRESS the process object's
#       address, TYPE its process type, ID its identifier, TYPENAME its
#       dynamic type's name, empty when unknown, NAME its SystemC name,
#       RECORD its run-state record's address and W0.. that record's words,
#       all 0 without one); PROBLEMS the damage found, one text each
#       ("the spawned table is damaged: 0x7fffffff entries"). Empties the
#       table (count and lost 0)
#
# The table lives in the program's memory, which a stray pointer of the
# program may have overwritten: nothing read there is trusted. The reads are
# bounded by the table's size in the program's debug information (the
# entries its array holds, TELVA_V2_MAX_SPAWNED), whatever its count and
# capacity say: a count or a capacity past that is damage, and the table
# is then emptied unread. A name without its NUL in its TELVA_V2_SPAWNED_NAME
# bytes leaves its entry out; a type name is read up to TYPE_NAME_LIMIT
# bytes (else unknown), a run-state record that cannot be read is none.
import struct

import gdb

from .elf import read_c_string

# The table's header and one entry (Spawned.h: 16 bytes of four words, then
# the entries of 276 bytes: 0 process, 4 type name, 8 process type, 12 id,
# 16 run-state record, 20 the name; little-endian).
HEADER = struct.Struct("<IIII")
ENTRY = struct.Struct("<IIiII")
NAME_AT = 20
# The most bytes of a type name read, its NUL included.
TYPE_NAME_LIMIT = 4096
# The run-state record's words read (RunState.h).
RUN_STATE_WORDS = 9


def take():
    """[lost, entries, problems] of the table, which is emptied."""
    table = gdb.parse_and_eval("telva_v2_spawned")
    address = int(table.address)
    entries = table["entries"]
    room = entries.type.range()[1] + 1
    size = entries.type.target().sizeof
    inferior = gdb.selected_inferior()
    _, count, lost, capacity = HEADER.unpack(inferior.read_memory(address, HEADER.size).tobytes())
    problems = []
    taken = []
    if count > room or capacity > room:
        problems.append("the spawned table is damaged: %s" %
                        ("0x%x entries" % count if count > room else "capacity 0x%x" % capacity))
        count = 0
    data = inferior.read_memory(address + HEADER.size, count * size).tobytes() if count else b""
    nameless = 0
    for i in range(count):
        entry = data[i * size:(i + 1) * size]
        process, type_at, process_type, identifier, record = ENTRY.unpack_from(entry)
        end = entry.find(b"\0", NAME_AT)
        if end < 0:
            nameless += 1
            continue
        name = entry[NAME_AT:end].decode("utf-8", "replace")
        type_name = ""
        if type_at != 0:
            try:
                type_name = read_c_string(type_at, TYPE_NAME_LIMIT).decode("utf-8", "replace")
            except (gdb.error, ValueError):
                type_name = ""
        words = [0] * RUN_STATE_WORDS
        if record != 0:
            try:
                words = list(struct.unpack("<%dI" % RUN_STATE_WORDS, inferior.read_memory(
                    record, 4 * RUN_STATE_WORDS).tobytes()))
            except gdb.error:
                record = 0
        taken.append([process, process_type, identifier, type_name, name, record] +
                     [words[w] for w in (0, 6, 1, 4, 5, 8)])
    if nameless:
        problems.append("the spawned table is damaged: %d names without their end" % nameless)
    gdb.execute("set var telva_v2_spawned.count = 0")
    gdb.execute("set var telva_v2_spawned.lost = 0")
    return [lost, taken, problems]
