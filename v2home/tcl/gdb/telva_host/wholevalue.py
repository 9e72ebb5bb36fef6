# A whole value as gdb's print shows it, within a bound across all its
# levels (the host's gdb_print_value).
#
# gdb's own limit, `print elements` (200), holds for each container and
# array on its own, so a value of nested containers multiplies it: a
# vector of 100 vectors of 100 vectors of 100 ints is a million values,
# megabytes of text and minutes of reading through qemu. Here the whole
# print holds at most WHOLE_VALUES values (every value gdb prints counts
# once: a member, an element, a container, each level alike) and
# WHOLE_TEXT characters. gdb asks the pretty-printers' lookup of every
# value it prints, so the count is kept there: past the bound each value
# prints a cut mark and nothing below it, the text is cut at the first
# mark and ends with "..." as gdb ends a cut container, after the note
# TOO_LARGE. gdb's max-value-size (64 KiB) bounds what one value reads.
import gdb

# The bounds of one whole value: ten of gdb's containers' worth of values,
# and as many characters as gdb's max-value-size reads bytes.
WHOLE_VALUES = 2000
WHOLE_TEXT = 65536

# What a value cut short begins with.
TOO_LARGE = "<the value is too large to print whole; watch its parts>"

# What a value past the bound prints: control characters, which gdb
# never prints as themselves inside a value (a string's are escaped).
_CUT_MARK = "\x1dcut\x1d"


class _Cut:
    """The printer of a value past the bound: the cut mark, no children."""

    def to_string(self):
        return _CUT_MARK


class _Budget:
    """The lookup that counts each value gdb prints; past WHOLE_VALUES it
    answers _Cut, else the standard library's printer or none. gdb looks a
    value up more than once as it prints it (a container's element three
    times): a value in memory counts once, by its address and type."""

    def __init__(self, printer):
        self.printer = printer
        self.left = WHOLE_VALUES
        self.seen = set()

    def __call__(self, value):
        try:
            address = value.address
            key = None if address is None else (int(address), str(value.type))
        except gdb.error:
            key = None
        if key is None or key not in self.seen:
            if self.left <= 0:
                return _Cut()
            self.left -= 1
            if key is not None:
                self.seen.add(key)
        return self.printer(value) if self.printer is not None else None


def print_whole(value, fmt, printer):
    """`value` as gdb's print shows it in the format letter `fmt` ("" for
    the natural one), with the standard library's printer lookup `printer`
    (None: gdb's raw print), within the bounds above. The lookup is put
    before every other, the program's objfiles' included, for this print
    only."""
    budget = _Budget(printer)
    lists = [gdb.pretty_printers, gdb.current_progspace().pretty_printers]
    lists += [objfile.pretty_printers for objfile in gdb.objfiles()]
    for printers in lists:
        printers.insert(0, budget)
    try:
        text = value.format_string(format=fmt) if fmt else value.format_string()
    finally:
        for printers in lists:
            if budget in printers:
                printers.remove(budget)
    cut = text.find(_CUT_MARK)
    if cut < 0 and len(text) <= WHOLE_TEXT:
        return text
    end = min(cut if cut >= 0 else len(text), WHOLE_TEXT)
    return "%s %s..." % (TOO_LARGE, text[:end])
