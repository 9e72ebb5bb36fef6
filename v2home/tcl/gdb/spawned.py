# The table of processes the simulated program spawned while it ran
# (runtime/control/Spawned.h), read in the debugger (package gdb:spawned
# loads it into gdb's Python once).
#
# Functions (for the Tcl side, through "python ..."):
#   telva_spawned_take()  prints the table's "LOST" on the first line, then
#       one line per entry, "ADDRESS TYPE ID TYPENAME NAME" (the address
#       unsigned decimal, the texts in hexadecimal UTF-8 bytes, "-" for an
#       empty one), and empties the table (count and lost 0)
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
        lines.append("%d %d %d %s %s" % (
            int(entry["process"].cast(unsigned)), int(entry["process_type"]), int(entry["id"]),
            telva_spawned_hex(type_name), telva_spawned_hex(entry["name"].string("utf-8", "replace"))))
    gdb.execute("set var telva_v2_spawned.count = 0")
    gdb.execute("set var telva_v2_spawned.lost = 0")
    print("\n".join(lines))
