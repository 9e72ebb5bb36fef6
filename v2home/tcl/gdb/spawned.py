# The table of processes the simulated program spawned while it ran
# (target/runtime/control/Spawned.h), read in the debugger (package gdb:spawned
# loads it into gdb's Python once).
#
# Functions (for the Tcl side, through "python ..."):
#   telva_spawned_take()  prints the table's "LOST" on the first line, then
#       one line per entry, "ADDRESS TYPE ID TYPENAME NAME RECORD W0 W6 W1
#       W4 W5 W8" (the addresses unsigned decimal, RECORD the process's
#       run-state record and W0.. its words, all 0 without one; the texts in
#       hexadecimal UTF-8 bytes, "-" for an empty one), and empties the table
#       (count and lost 0)
import gdb


def telva_spawned_hex(text):
    data = text.encode("utf-8", "replace")
    return data.hex() if data else "-"


def telva_spawned_take():
    table = gdb.parse_and_eval("telva_v2_spawned")
    count = min(int(table["count"]), int(table["capacity"]))
    lines = ["%d" % int(table["lost"])]
    unsigned = gdb.lookup_type("unsigned long")
    entries = table["entries"]
    for i in range(count):
        entry = entries[i]
        type_name = ""
        if int(entry["type_name"].cast(unsigned)) != 0:
            type_name = entry["type_name"].string("utf-8", "replace")
        record = int(entry["run_state"].cast(unsigned))
        words = [0] * 9
        if record != 0:
            state = entry["run_state"].dereference()["word"]
            words = [int(state[w]) for w in range(9)]
        lines.append("%d %d %d %s %s %d %s" % (
            int(entry["process"].cast(unsigned)), int(entry["process_type"]), int(entry["id"]),
            telva_spawned_hex(type_name), telva_spawned_hex(entry["name"].string("utf-8", "replace")),
            record, " ".join("%d" % words[w] for w in (0, 6, 1, 4, 5, 8))))
    gdb.execute("set var telva_v2_spawned.count = 0")
    gdb.execute("set var telva_v2_spawned.lost = 0")
    print("\n".join(lines))
