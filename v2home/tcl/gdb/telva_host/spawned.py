# The table of processes the simulated program spawned while it ran
# (target/runtime/control/Spawned.h, telva_v2_spawned), read in the debugger for
# package gdb:spawned through the host's Tcl command (commands.py):
#
#   gdb_spawned take
#       {LOST ENTRIES}: how many processes did not fit the table, and one
#       entry per process in the table, {ADDRESS TYPE ID TYPENAME NAME
#       RECORD W0 W6 W1 W4 W5 W8} (ADDRESS the process object's address,
#       TYPE its process type, ID its identifier, TYPENAME its dynamic type's
#       name, empty when unknown, NAME its SystemC name, RECORD its run-state
#       record's address and W0.. that record's words, all 0 without one);
#       empties the table (count and lost 0)
import gdb


def take():
    """[lost, entries] of the table, which is emptied."""
    table = gdb.parse_and_eval("telva_v2_spawned")
    count = min(int(table["count"]), int(table["capacity"]))
    unsigned = gdb.lookup_type("unsigned long")
    entries = table["entries"]
    taken = []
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
        taken.append([int(entry["process"].cast(unsigned)), int(entry["process_type"]),
                      int(entry["id"]), type_name, entry["name"].string("utf-8", "replace"),
                      record] + [words[w] for w in (0, 6, 1, 4, 5, 8)])
    lost = int(table["lost"])
    gdb.execute("set var telva_v2_spawned.count = 0")
    gdb.execute("set var telva_v2_spawned.lost = 0")
    return [lost, taken]
