# Runs inside gdb (gdb -batch -nx -x harness.py), attached to the fixture
# program under qemu-i386, and writes what gdb answers about it to a facts
# file, with the memory those answers lie in dumped beside it.
#
# Environment (set by run-harness.sh):
#   FIXTURE_PROGRAM  the 32-bit program (built from fixture.cc)
#   FIXTURE_SOURCE   fixture.cc, for the "harness-stop:" line markers
#   FIXTURE_SOCKET   qemu's gdbstub socket
#   FIXTURE_OUT      directory for facts.txt and the dumps
#   FIXTURE_TCL_HOST the debugger side's Tcl host (modes TCL and WATCH)
#   FIXTURE_WATCH_PROBE, FIXTURE_TYPES_DB_TOOL, FIXTURE_IMAGE
#                    mode WATCH: the probe tool, the types-database tool and
#                    the SC run's facts file (its memory image)
#   V2_HARNESS_TIMEOUT
#                    the bound of the gdb run in seconds, also each tool's
#   FIXTURE_MODE     "O0": stop in fixture_frame and record frames, objects,
#                    containers and memory; "O2": step through
#                    fixture_optimized and record location lists per pc,
#                    with the stack dumped at its entry; "SC": stop the
#                    SystemC program (sc_fixture.cc) inside its thread and
#                    record its values, their prints, the SystemC classes'
#                    layouts and the memory the values lie in; "TCL": the
#                    same stop, checking the Tcl host of the installation
#                    (v2home/tcl/gdb/tcl_host.py) against gdb's answers,
#                    its memory writes, then the run control's step to the
#                    next process, one "check NAME" record per
#                    check passed; "WATCH": the same stop, with the watch
#                    evaluator loaded into that host: batches the probe
#                    tool made over the SC run's memory image evaluated
#                    inside gdb, their texts the probe's; the address
#                    procedures (package gdb:lambda) on DWARF expressions
#                    and on the thread's locals; one "check NAME" record
#                    per check passed
#
# facts.txt: one record per line, words separated by blanks, numbers in
# hexadecimal with "0x", byte strings as unbroken hexadecimal ("-" for an
# empty one). Records:
#   program PATH
#   stop NAME pc PC cfa CFA            starts a stop; the records up to the
#   reg DWARFNO VALUE                    next "stop" belong to it
#   function NAME low LOW high HIGH framebase BYTES
#                                      (mode SC: the thread function's
#                                      qualified name, blanks removed)
#   global NAME address ADDR location BYTES
#   variable NAME address ADDR location BYTES kind value|reference
#                                      a parameter or local of the stop's
#                                      function (kind reference: ADDR is
#                                      the object the reference names;
#                                      modes O0 and SC)
#   loclist NAME list BYTES entry BEGIN END BYTES unsupported 0|1 gdb ADDR|none
#   loclist NAME list BYTES entry none gdb ADDR|none
#                                      BYTES of "list" start with the 0 that
#                                      marks a location list; "entry" is the
#                                      entry readelf shows covering the pc
#   virtualbase OBJECT CLASS BASE from ADDR to ADDR expression BYTES
#   member CLASS FIELD offset N object OBJECT address ADDR
#   cast POINTER subobject ADDR whole ADDR
#   container KIND NAME start ADDR finish ADDR elementsize N count N
#                                      KIND vector or deque: the addresses of
#                                      "_M_start" and "_M_finish"
#   container list NAME anchor ADDR elementsize N count N
#   element NAME INDEX ADDR            as the standard library gives it
#   bitvector NAME start ADDR finish ADDR count N
#                                      a std::vector<bool>: the addresses of
#                                      "_M_start" and "_M_finish", the size
#                                      the standard library gives
#   bit NAME INDEX 0|1                 its element INDEX, as the standard
#                                      library gives it
#   tlmfifo NAME address ADDR slots N readindex N used N elementsize N
#                                      a TLM FIFO of the old-ABI unit; its
#                                      entries from the read index follow as
#                                      "element NAME INDEX ADDR"
#   access EXPRESSION address ADDR     gdb's address of the object a C++
#                                      expression (no blanks) names, reached
#                                      from a global through fields, bases,
#                                      pointers and elements
#   register NAME address ADDR [MEMBER ADDR]... word ADDR wordsize N value V
#                                      a register field: the addresses of
#                                      those of m_from, m_word, m_mask and
#                                      m_wordOffset it has, its word and
#                                      the word's value
#   dump START END FILE                memory [START, END) in FILE (relative)
#   typeid NAME source SOURCE value N size N spelling TYPE
#                                      a row the program printed of its
#                                      table of type names (typeid_table.h);
#                                      TYPE without blanks
# in modes O0 (a few plain values) and SC:
#   print FORMAT EXPRESSION TEXT       (described below)
# and in mode SC:
#   object NAME address ADDR size N type TYPE
#                                      a value; NAME is the C++ expression
#                                      that names it in the stopped frame,
#                                      TYPE gdb's name of its type, blanks
#                                      removed
#   print FORMAT EXPRESSION TEXT       gdb's "output/FORMAT EXPRESSION"
#                                      (FORMAT "-": gdb's natural format);
#                                      TEXT runs to the end of the line,
#                                      its line breaks turned into blanks
#   field TYPE NAME offset N size N base 0|1
#                                      a non-static member (base 1: a base
#                                      class subobject) of a value's type,
#                                      TYPE as in "object"
#   layout CLASS MEMBER offset N size N
#   layout CLASS MEMBER none           gdb knows no such member
#   sizeof CLASS N                     (CLASS without blanks)
#   text NAME BASE TEXT                the program's own text of a value
#                                      (SystemC's to_string)
#   payloaddata NAME BYTES             a payload's first data bytes (at most
#                                      1024, "-" for none) as gdb's x
#                                      command shows them
#   designobject NAME pointer ADDR     an sc_object of the design, found by
#                                      walking SystemC's own child lists
#                                      (m_child_objects) from "top" and "data": its
#                                      SystemC name and its sc_object pointer
#   designevent NAME address ADDR      the same for the child events
#                                      (m_child_events)
#   design NAME address ADDR size N type TYPE
#                                      an object of the design named by its
#                                      C++ expression (SC_DESIGN): its
#                                      SystemC name (or, for what has none,
#                                      a name of the table), gdb's address,
#                                      size and type name (blanks removed)
#   designfile FILE                    the design description the program's
#                                      run-time wrote (relative)
import os
import re
import struct
import subprocess
import traceback

import gdb

PROGRAM = os.environ["FIXTURE_PROGRAM"]
SOURCE = os.environ["FIXTURE_SOURCE"]
SOCKET = os.environ["FIXTURE_SOCKET"]
OUT = os.environ["FIXTURE_OUT"]
MODE = os.environ["FIXTURE_MODE"]
# The bound of each tool run, in seconds: the bound of the whole gdb run.
TOOL_TIMEOUT = int(os.environ.get("V2_HARNESS_TIMEOUT", "300"))
PAGE = 4096

# gdb register names by DWARF register number (i386 System V ABI).
DWARF_REGISTERS = ["eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "eip"]

# Objects whose virtual bases are checked, the pointers whose whole object
# is checked, and the containers with the table of their element addresses.
VIRTUAL_OBJECTS = ["gDiamond", "gMixed", "localDiamond"]
CASTS = [("gSecondBase", "gMulti"), ("gMixedSecond", "gMixed"), ("gVirtualBase", "gDiamond")]
MEMBERS = [("Multi", "m", "gMulti"), ("Single", "s", "gSingle"), ("Diamond", "d", "gDiamond")]
# Objects reached from globals, as C++ expressions: the types tests reach
# each with an access path of their own (tests/types/real).
ACCESS_PATHS = [
    "gTarget.id", "gTarget.size", "gTarget.memory[5]", "gTarget.accesses",
    "gInitiator.invalidations", "gMulti.b2", "gMulti.m", "gSingle.b1",
    "gDiamond.vb", "gDiamond.l", "gDiamond.r", "gDiamond.d",
    "gMixed.vb", "gMixed.b2", "gMixed.x",
    "gSecondBase->b2", "gVirtualBase->vb", "*gPointCursor", "gPointCursor[-1].y",
    "gPointCursor[1].z", "gMatrix[2][3]", "gFixed7.values[6]", "gPayload.m_extension.id",
    "gWithAnonymous.halves.high", "gWithAnonymous.asFloat", "gWithAnonymous.colour",
]
CONTAINERS = [
    ("vector", "gVector", "fixture_vector_elements"),
    ("vector", "gPoints", "fixture_points_elements"),
    ("vector", "gEmptyVector", None),
    ("deque", "gDeque", "fixture_deque_elements"),
    ("deque", "gBigDeque", "fixture_big_deque_elements"),
    ("list", "gList", "fixture_list_elements"),
    ("list", "gPointList", "fixture_point_list_elements"),
    ("list", "gEmptyList", None),
    ("list", "localList", "fixture_local_list_elements"),
    ("vector", "gNested", "fixture_nested_elements"),
    ("vector", "gNested._M_impl._M_start[3]", "fixture_nested3_elements"),
    ("vector", "gNested._M_impl._M_start[0]", None),
    ("vector", "gVectorArray[1]", "fixture_vector_array1_elements"),
    # The old ABI's (sequences_old_abi.cc), with the sizes the program's
    # size() gave (its lists store none, and it has no iterator difference
    # of every deque); a stack's and a queue's elements are their member
    # "c"'s.
    ("deque", "gOldSequences.ints", "fixture_old_ints_elements", "fixture_old_sizes[0]"),
    ("deque", "gOldSequences.slabs511", "fixture_old_slabs511_elements", "fixture_old_sizes[1]"),
    ("deque", "gOldSequences.slabs512", "fixture_old_slabs512_elements", "fixture_old_sizes[2]"),
    ("deque", "gOldSequences.stack.c", "fixture_old_stack_elements", "fixture_old_sizes[3]"),
    ("deque", "gOldSequences.queue.c", "fixture_old_queue_elements", "fixture_old_sizes[4]"),
    ("list", "gOldSequences.empty", None, "fixture_old_sizes[5]"),
    ("list", "gOldSequences.one", "fixture_old_one_elements", "fixture_old_sizes[6]"),
    ("list", "gOldSequences.five", "fixture_old_five_elements", "fixture_old_sizes[7]"),
    ("list", "gOldSequences.longList", "fixture_old_long_elements", "fixture_old_sizes[8]"),
]


class HarnessError(Exception):
    pass


def hexbytes(data):
    return data.hex() if data else "-"


def evaluate(expression):
    return int(gdb.parse_and_eval(expression)) & 0xFFFFFFFF


# ---- The program's debug information, as readelf prints it ---------------


class Die:
    def __init__(self, depth, offset, tag, parent):
        self.depth = depth
        self.offset = offset
        self.tag = tag
        self.parent = parent
        self.children = []
        self.attributes = {}

    def name(self, attribute="DW_AT_name"):
        value = self.attributes.get(attribute)
        if value is None:
            return None
        match = re.match(r"\(indirect string, offset: (?:0x[0-9a-f]+|0)\): (.*)$", value)
        return match.group(1) if match else value

    def block(self, attribute):
        """The bytes of an expression attribute, or None when it is not one."""
        value = self.attributes.get(attribute)
        if value is None:
            return None
        match = re.match(r"(\d+) byte block: ((?:[0-9a-f]+ ?)*)", value)
        if not match:
            return None
        data = bytes(int(b, 16) for b in match.group(2).split())
        if len(data) != int(match.group(1)):
            raise HarnessError("block of %s cut short: %s" % (attribute, value))
        return data

    def location_list(self):
        value = self.attributes.get("DW_AT_location", "")
        match = re.match(r"0x([0-9a-f]+) \(location list\)", value)
        return int(match.group(1), 16) if match else None

    def reference(self, attribute):
        match = re.match(r"<0x([0-9a-f]+)>", self.attributes.get(attribute, ""))
        return int(match.group(1), 16) if match else None

    def number(self, attribute):
        value = self.attributes.get(attribute)
        if value is None:
            return None
        match = re.match(r"(0x[0-9a-f]+|\d+)\s*$", value)
        return int(match.group(1), 0) if match else None


def is_fixture_unit(die):
    return die.tag == "DW_TAG_compile_unit" and (die.name() or "").endswith("fixture.cc")


def read_dies():
    """The DIEs of the fixture's compilation unit, by offset, and its root.
    The units after it (the libraries linked behind it) are not read: a
    unit's references stay inside it."""
    text = subprocess.run(["readelf", "--debug-dump=info", PROGRAM], check=True,
                          capture_output=True, text=True).stdout
    dies = {}
    stack = []
    current = None
    unit = None
    for line in text.splitlines():
        header = re.match(r"\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: (\d+)(?: \((\w+)\))?", line)
        if header:
            depth = int(header.group(1))
            if header.group(3) == "0":
                current = None
                continue
            if depth == 0 and unit is not None and is_fixture_unit(unit):
                break
            while stack and stack[-1].depth >= depth:
                stack.pop()
            parent = stack[-1] if stack else None
            current = Die(depth, int(header.group(2), 16), header.group(4), parent)
            if parent is not None:
                parent.children.append(current)
            dies[current.offset] = current
            stack.append(current)
            if depth == 0:
                unit = current
            continue
        attribute = re.match(r"\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$", line)
        if attribute and current is not None:
            current.attributes[attribute.group(1)] = attribute.group(2).rstrip()
    for die in dies.values():
        if is_fixture_unit(die):
            return dies, die
    raise HarnessError("no compilation unit of fixture.cc in " + PROGRAM)


def find_child(die, tag, name):
    for child in die.children:
        if child.tag == tag and child.name() == name:
            return child
    return None


def find_function(unit, name):
    for child in unit.children:
        if child.tag == "DW_TAG_subprogram" and child.name() == name and \
                "DW_AT_frame_base" in child.attributes:
            return child
    raise HarnessError("no function " + name)


def function_range(function):
    low = function.number("DW_AT_low_pc")
    length = function.number("DW_AT_high_pc")
    if low is None or length is None:
        raise HarnessError("function %s has no single range" % function.name())
    return low, low + length


def frame_variables(function):
    """The parameters and locals of a function, nested blocks included."""
    found = []
    pending = list(function.children)
    while pending:
        die = pending.pop(0)
        if die.tag in ("DW_TAG_formal_parameter", "DW_TAG_variable") and die.name():
            found.append(die)
        elif die.tag == "DW_TAG_lexical_block":
            pending.extend(die.children)
    return found


def section(name):
    """The bytes of one section of the program and, for loaded ones, its
    address (ELF32, little-endian)."""
    with open(PROGRAM, "rb") as f:
        image = f.read()
    shoff, = struct.unpack_from("<I", image, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", image, 0x2E)
    headers = [struct.unpack_from("<IIIIIIIIII", image, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx]
    for h in headers:
        end = image.index(b"\0", names[4] + h[0])
        if image[names[4] + h[0]:end].decode() == name:
            return image[h[4]:h[4] + h[5]], h[3]
    raise HarnessError("no section " + name)


def allocated_sections():
    """[start, end) of every section loaded into memory."""
    text = subprocess.run(["readelf", "-S", "-W", PROGRAM], check=True,
                          capture_output=True, text=True).stdout
    ranges = []
    for line in text.splitlines():
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]{8})\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*)", line)
        if match and "A" in match.group(4) and int(match.group(2), 16) != 0:
            start = int(match.group(2), 16)
            ranges.append((start, start + int(match.group(3), 16)))
    return ranges


# ---- Location lists: raw bytes and readelf's reading of them ---------------


def raw_location_list(debug_loc, offset):
    """The list at offset as the calculator takes it: a 0 byte, then the
    entries up to and including the end-of-list entry. Also the entries as
    (begin, end, expression) tuples, base-address entries as (None, base)."""
    entries = []
    position = offset
    while True:
        begin, end = struct.unpack_from("<II", debug_loc, position)
        position += 8
        if begin == 0 and end == 0:
            break
        if begin == 0xFFFFFFFF:
            entries.append((None, end, None))
            continue
        length, = struct.unpack_from("<H", debug_loc, position)
        entries.append((begin, end, debug_loc[position + 2:position + 2 + length]))
        position += 2 + length
    return b"\0" + debug_loc[offset:position], entries


def readelf_location_lists():
    """readelf's entries of every list: offset -> [(begin, end, text)], a
    base-address entry as (None, base, text). A list starts at the first
    offset line after the previous list's end that is not a view pair;
    entries stand on that line or on the lines below it."""
    text = subprocess.run(["readelf", "--debug-dump=loc", PROGRAM], check=True,
                          capture_output=True, text=True).stdout
    lists = {}
    current = None
    for line in text.splitlines():
        start = re.match(r"\s*([0-9a-f]{8}) ", line)
        if start and "location view pair" not in line:
            if "<End of list>" in line:
                current = None
                continue
            if current is None:
                current = lists.setdefault(int(start.group(1), 16), [])
        entry = re.search(r"\b([0-9a-f]{8}) ([0-9a-f]{8}) \((.*)\)\s*$", line)
        if entry and current is not None:
            if entry.group(3) == "base address":
                current.append((None, int(entry.group(2), 16), entry.group(3)))
            else:
                current.append((int(entry.group(1), 16), int(entry.group(2), 16), entry.group(3)))
    return lists


# ---- Talking to gdb ----------------------------------------------------------


def connect():
    gdb.execute("set pagination off")
    gdb.execute("set confirm off")
    gdb.execute("file " + PROGRAM)
    gdb.execute("target remote " + SOCKET)


def cfa():
    text = gdb.execute("info frame", to_string=True)
    match = re.search(r"frame at (0x[0-9a-f]+)", text)
    if not match:
        raise HarnessError("no frame address in: " + text)
    return int(match.group(1), 16)


def registers():
    frame = gdb.selected_frame()
    return [int(frame.read_register(name)) & 0xFFFFFFFF for name in DWARF_REGISTERS]


def address_of(name):
    """gdb's address of a variable, or None when it has none (a register,
    a computed value, optimised out)."""
    try:
        return evaluate("&" + name)
    except gdb.error:
        return None


def marker_line(name):
    with open(SOURCE) as f:
        for number, line in enumerate(f, 1):
            if "harness-stop: " + name in line:
                return number
    raise HarnessError("no harness-stop marker " + name)


class Facts:
    def __init__(self):
        self.lines = ["program " + PROGRAM]
        self.pages = set()

    def add(self, *words):
        self.lines.append(" ".join(str(w) for w in words))

    def keep(self, start, size):
        """Marks the memory [start, start + size) for dumping."""
        first = start & ~(PAGE - 1)
        for page in range(first, start + max(size, 1), PAGE):
            self.pages.add(page)

    def stop(self, name):
        pc = registers()[8]
        self.add("stop", name, "pc", hex(pc), "cfa", hex(cfa()))
        for number, value in enumerate(registers()):
            self.add("reg", number, hex(value))

    def dump(self):
        runs = []
        for page in sorted(self.pages):
            if runs and runs[-1][1] == page:
                runs[-1][1] = page + PAGE
            else:
                runs.append([page, page + PAGE])
        for start, end in runs:
            name = "dump-%08x.bin" % start
            gdb.execute("dump binary memory %s 0x%x 0x%x" % (os.path.join(OUT, name), start, end))
            self.add("dump", hex(start), hex(end), name)

    def write(self):
        with open(os.path.join(OUT, "facts.txt"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


# ---- The -O0 stop -----------------------------------------------------------


def record_frame(facts, unit, function, name=None):
    low, high = function_range(function)
    framebase = function.block("DW_AT_frame_base")
    facts.add("function", name or function.name(), "low", hex(low), "high", hex(high),
              "framebase", hexbytes(framebase))
    for die in frame_variables(function):
        location = die.block("DW_AT_location")
        if location is None:
            continue
        name = die.name()
        try:
            value = gdb.parse_and_eval(name)
        except gdb.error:  # a block's local out of scope at the stop
            continue
        kind = "reference" if value.type.code == gdb.TYPE_CODE_REF else "value"
        address = evaluate("&" + name)
        facts.add("variable", name, "address", hex(address), "location", hexbytes(location),
                  "kind", kind)
        facts.keep(address, value.type.strip_typedefs().target().sizeof
                   if kind == "reference" else value.type.sizeof)


def record_globals(facts, unit):
    for die in unit.children:
        if die.tag != "DW_TAG_variable" or not die.name():
            continue
        location = die.block("DW_AT_location")
        if location is None or location[0] != 0x03:
            continue
        address = evaluate("&" + die.name())
        facts.add("global", die.name(), "address", hex(address), "location", hexbytes(location))


def class_die(dies, unit, name):
    for die in unit.children:
        if die.tag in ("DW_TAG_structure_type", "DW_TAG_class_type") and die.name() == name and \
                "DW_AT_declaration" not in die.attributes:
            return die
    raise HarnessError("no class " + name)


def record_virtual_bases(facts, dies, unit):
    """Every virtual base of every class in the objects' hierarchies, from
    the subobject of that class to the subobject of the base."""
    for obj in VIRTUAL_OBJECTS:
        root = gdb.parse_and_eval(obj).type.strip_typedefs().name
        pending = [root]
        seen = set()
        while pending:
            name = pending.pop()
            if name in seen:
                continue
            seen.add(name)
            for child in class_die(dies, unit, name).children:
                if child.tag != "DW_TAG_inheritance":
                    continue
                base = dies[child.reference("DW_AT_type")].name()
                pending.append(base)
                expression = child.block("DW_AT_data_member_location")
                if expression is None:
                    continue
                start = evaluate("(%s*)&%s" % (name, obj))
                end = evaluate("(%s*)(%s*)&%s" % (base, name, obj))
                facts.add("virtualbase", obj, name, base, "from", hex(start), "to", hex(end),
                          "expression", hexbytes(expression))
                size = int(gdb.parse_and_eval(obj).type.sizeof)
                facts.keep(evaluate("&" + obj), size)
                # The virtual table words the expression reads.
                vtable = evaluate("*(unsigned*)(%s*)&%s" % (name, obj))
                facts.keep(vtable - 32, 64)


def record_members(facts, dies, unit):
    for cls, field, obj in MEMBERS:
        member = find_child(class_die(dies, unit, cls), "DW_TAG_member", field)
        offset = member.number("DW_AT_data_member_location")
        address = evaluate("&%s.%s" % (obj, field))
        facts.add("member", cls, field, "offset", offset, "object", obj, "address", hex(address))


def record_casts(facts):
    for pointer, whole in CASTS:
        subobject = evaluate("(unsigned)" + pointer)
        facts.add("cast", pointer, "subobject", hex(subobject), "whole", hex(evaluate("&" + whole)))
        facts.keep(subobject, 4)
        vtable = evaluate("*(unsigned*)" + pointer)
        facts.keep(vtable - 32, 64)


def record_access_paths(facts):
    for expression in ACCESS_PATHS:
        facts.add("access", expression, "address", hex(evaluate("&(%s)" % expression)))


# The register fields of the -O0 program (records "register"): the object,
# each of its members that exists, the word it points to and the word's
# value as gdb reads it.
REGISTERS = ["gRegisters.control", "gRegisters.status", "gRegisters.legacy"]


def record_registers(facts):
    for name in REGISTERS:
        value = gdb.parse_and_eval(name)
        words = ["register", name, "address", hex(evaluate("&" + name))]
        members = [f.name for f in value.type.strip_typedefs().fields()]
        for member in ("m_from", "m_word", "m_mask", "m_wordOffset"):
            if member in members:
                words += [member, hex(evaluate("&%s.%s" % (name, member)))]
        word = evaluate(name + ".m_word")
        size = value["m_word"].dereference().type.sizeof
        words += ["word", hex(word), "wordsize", size,
                  "value", hex(evaluate("*%s.m_word" % name) & ((1 << (8 * size)) - 1))]
        facts.add(*words)
        facts.keep(evaluate("&" + name), value.type.sizeof)
        facts.keep(word, size)


def record_containers(facts):
    for row in CONTAINERS:
        kind, name, table = row[:3]
        value = gdb.parse_and_eval(name)
        template = value.type.strip_typedefs()
        element = template.template_argument(0)
        facts.keep(evaluate("&" + name), value.type.sizeof)
        if kind == "list":
            anchor = evaluate("&%s._M_impl._M_node" % name)
            size = row[3] if len(row) > 3 else "%s._M_impl._M_node._M_size" % name
            count = int(gdb.parse_and_eval(size))
            facts.add("container", "list", name, "anchor", hex(anchor), "elementsize",
                      element.sizeof, "count", count)
        else:
            start = evaluate("&%s._M_impl._M_start" % name)
            finish = evaluate("&%s._M_impl._M_finish" % name)
            if kind == "vector":
                begin = evaluate("%s._M_impl._M_start" % name)
                end = evaluate("%s._M_impl._M_finish" % name)
                count = (end - begin) // element.sizeof
            else:
                size = row[3] if len(row) > 3 else (
                    "%s._M_impl._M_finish - %s._M_impl._M_start" % (name, name))
                count = int(gdb.parse_and_eval(size))
                the_map = evaluate("%s._M_impl._M_map" % name)
                facts.keep(the_map, 4 * int(gdb.parse_and_eval("%s._M_impl._M_map_size" % name)))
            facts.add("container", kind, name, "start", hex(start), "finish", hex(finish),
                      "elementsize", element.sizeof, "count", count)
        if table is None:
            continue
        entries = int(gdb.parse_and_eval("sizeof(%s) / sizeof(%s[0])" % (table, table)))
        if entries != count:
            raise HarnessError("%s holds %d elements, its table %d" % (name, count, entries))
        # The table in one read: a list's may hold 100,001 addresses.
        words = gdb.selected_inferior().read_memory(evaluate("&" + table), 4 * count)
        for i, address in enumerate(struct.unpack("<%dI" % count, bytes(words))):
            facts.add("element", name, i, hex(address))
            facts.keep(address, element.sizeof)
            if kind == "list":
                facts.keep(address - 8, 8)


# The std::vector<bool>s, with the tables where the program kept its
# standard library's answers: their size and their bits.
BIT_VECTORS = [("gBits", "fixture_bits_size", "fixture_bits"),
               ("gFortyBits", "fixture_forty_bits_size", "fixture_forty_bits"),
               ("gBitsArray[0]", "fixture_bits_array0_size", "fixture_bits_array0")]


def record_bit_vectors(facts):
    for name, size, table in BIT_VECTORS:
        value = gdb.parse_and_eval(name)
        facts.keep(evaluate("&" + name), value.type.sizeof)
        count = evaluate(size)
        words = evaluate("%s._M_impl._M_start._M_p" % name)
        facts.keep(words, 4 * ((count + 31) // 32))
        facts.add("bitvector", name, "start", hex(evaluate("&%s._M_impl._M_start" % name)),
                  "finish", hex(evaluate("&%s._M_impl._M_finish" % name)), "count", count)
        for i in range(count):
            facts.add("bit", name, i, evaluate("%s[%d]" % (table, i)))


# The TLM FIFOs of the old-ABI unit (tlm_fifo_old_abi.cc): gdb's answers
# for the buffer's fields and for the address of entry i counted from the
# read index, &buffer->m_buf[(m_ri + i) % m_size], for every entry held.
TLM_FIFOS = ["gTlmFifo", "gTlmTwelves"]


def record_tlm_fifos(facts):
    for name in TLM_FIFOS:
        value = gdb.parse_and_eval(name)
        facts.keep(evaluate("&" + name), value.type.sizeof)
        buffer = "(*%s.buffer)" % name
        facts.keep(evaluate("%s.buffer" % name), gdb.parse_and_eval(buffer).type.sizeof)
        slots = int(gdb.parse_and_eval(buffer + ".m_size"))
        element = gdb.parse_and_eval(buffer + ".m_buf").type.target().sizeof
        first = evaluate(buffer + ".m_buf")
        facts.keep(first, slots * element)
        used = int(gdb.parse_and_eval(buffer + ".m_used"))
        facts.add("tlmfifo", name, "address", hex(evaluate("&" + name)), "slots", slots,
                  "readindex", int(gdb.parse_and_eval(buffer + ".m_ri")), "used", used,
                  "elementsize", element)
        for i in range(used):
            facts.add("element", name, i, hex(evaluate("&%s.m_buf[(%s.m_ri + %d) %% %s.m_size]"
                                                       % (buffer, buffer, i, buffer))))


def record_type_names(facts):
    """The rows the program printed before the stop (program.log beside
    the facts, where run-harness.sh sends its output)."""
    rows = 0
    with open(os.path.join(OUT, "program.log")) as log:
        for line in log:
            words = line.rstrip("\n").split(" ", 5)
            if len(words) < 6 or words[0] != "typeid":
                continue
            facts.add("typeid", words[1], "source", words[2], "value", words[3], "size", words[4],
                      "spelling", words[5].replace(" ", ""))
            rows += 1
    if rows < 40:
        raise HarnessError("the program printed %d rows of type names" % rows)


def dump_frame_and_program(facts, above):
    """Dumps the stopped frame with `above` bytes beyond its frame address
    and every loaded section of the program, and writes the facts."""
    esp = registers()[4]
    facts.keep(esp, cfa() + above - esp)
    for start, end in allocated_sections():
        facts.keep(start, end - start)
    facts.dump()
    facts.write()


def stop_at(marker):
    """Connects and runs the program to the line marked "harness-stop:
    MARKER"."""
    connect()
    gdb.execute("break %s:%d" % (os.path.basename(SOURCE), marker_line(marker)))
    gdb.execute("continue")


# The plain values of the -O0 program printed by gdb (records "print", as
# in mode SC): expressions and their formats.
FIXTURE_PRINTS = [
    ("gInt", "-dxot"), ("gShort", "-dxot"), ("gSum", "-dx"), ("gColour", "-d"),
    ("gAnonymousEnum", "-d"), ("gString._M_dataplus._M_p", "-x"),
    ("gEnumSizes.one", "-"), ("gEnumSizes.two", "-"), ("gEnumSizes.eight", "-"),
    ("gEnumSizesUnnamed.one", "-d"), ("gEnumSizesUnnamed.two", "-d"),
    ("gEnumSizesUnnamed.eight", "-d"),
]


def run_unoptimized():
    dies, unit = read_dies()
    stop_at("frame")
    facts = Facts()
    facts.stop("frame")
    function = find_function(unit, "fixture_frame")
    record_frame(facts, unit, function)
    record_globals(facts, unit)
    for expression, formats in FIXTURE_PRINTS:
        for fmt in formats:
            facts.add("print", fmt, expression, output(expression, fmt))
    record_virtual_bases(facts, dies, unit)
    record_members(facts, dies, unit)
    record_casts(facts)
    record_access_paths(facts)
    record_registers(facts)
    record_containers(facts)
    record_bit_vectors(facts)
    record_tlm_fifos(facts)
    record_type_names(facts)
    # The stack of the frame and its caller, and the whole loaded program.
    dump_frame_and_program(facts, 256)


# ---- The -O2 walk -------------------------------------------------------------

UNSUPPORTED = re.compile(r"DW_OP_stack_value|DW_OP_piece|DW_OP_implicit|DW_OP_GNU_entry_value")


def run_optimized():
    dies, unit = read_dies()
    debug_loc, _ = section(".debug_loc")
    readelf_lists = readelf_location_lists()
    function = find_function(unit, "fixture_optimized")
    low, high = function_range(function)
    variables = frame_variables(function)
    lists = {}
    for die in variables:
        offset = die.location_list()
        if offset is None:
            continue
        raw, entries = raw_location_list(debug_loc, offset)
        shown = readelf_lists.get(offset)
        if shown is None or [(b, e) for b, e, _ in shown] != [(b, e) for b, e, _ in entries]:
            raise HarnessError("readelf and the raw list at 0x%x differ: %s / %s"
                               % (offset, shown, entries))
        lists[die.name()] = (raw, entries, shown)
    if not lists:
        raise HarnessError("fixture_optimized has no location lists")
    unit_base = unit.number("DW_AT_low_pc") or 0
    if unit_base != 0:
        raise HarnessError("the unit's base address is 0x%x, not 0" % unit_base)

    connect()
    gdb.execute("break *0x%x" % low)
    gdb.execute("continue")
    gdb.execute("delete")
    facts = Facts()
    facts.add("function", function.name(), "low", hex(low), "high", hex(high),
              "framebase", hexbytes(function.block("DW_AT_frame_base")))
    # The stack as it is at the function's entry: what the list entries
    # read there (the argument slots) does not change in the function.
    esp = registers()[4]
    facts.keep(esp - 256, cfa() + 256 - (esp - 256))
    facts.dump()
    seen = set()
    for step in range(1000):
        pc = registers()[8]
        if pc < low or pc >= high:
            break
        if pc not in seen:
            seen.add(pc)
            facts.stop("pc-%x" % pc)
            for die in variables:
                name = die.name()
                gdb_address = address_of(name)
                shown_gdb = hex(gdb_address) if gdb_address is not None else "none"
                location = die.block("DW_AT_location")
                if location is not None:
                    facts.add("variable", name, "address", shown_gdb, "location",
                              hexbytes(location), "kind", "value")
                    continue
                if name not in lists:
                    continue
                raw, entries, shown = lists[name]
                chosen = None
                for index, (begin, end, text) in enumerate(shown):
                    if begin is not None and begin <= pc < end:
                        chosen = index
                        break
                if chosen is None:
                    facts.add("loclist", name, "list", hexbytes(raw), "entry", "none",
                              "gdb", shown_gdb)
                else:
                    begin, end, expression = entries[chosen]
                    unsupported = 1 if UNSUPPORTED.search(shown[chosen][2]) else 0
                    facts.add("loclist", name, "list", hexbytes(raw), "entry", hex(begin),
                              hex(end), hexbytes(expression), "unsupported", unsupported,
                              "gdb", shown_gdb)
        gdb.execute("nexti", to_string=True)
    else:
        raise HarnessError("fixture_optimized did not return within 1000 steps")
    facts.write()


# ---- The SystemC program's stop -------------------------------------------

# The values (C++ expressions in the stopped frame of Initiator::run) by
# kind; the kind says what is printed of each and which memory it reaches.
SC_VALUES = [
    ("gBool", "int"), ("gChar", "char"), ("gSignedChar", "char"), ("gUnsignedChar", "char"),
    ("gTen", "char"), ("gShort", "int"), ("gUnsignedShort", "int"), ("gInt", "int"),
    ("gUnsigned", "int"), ("gLong", "int"), ("gUnsignedLong", "int"), ("gLongLong", "int"),
    ("gUnsignedLongLong", "int"), ("gZero", "int"),
    ("gFloat", "float"), ("gDouble", "float"), ("gLongDouble", "float"),
    ("gSmall", "enum"), ("gSmallUnnamed", "enum"), ("gSmallUnprintable", "enum"),
    ("gMedium", "enum"), ("gMediumUnnamed", "enum"), ("gLarge", "enum"),
    ("gLargeUnnamed", "enum"), ("gSame", "enum"),
    ("gText", "string"), ("gNullText", "string"), ("gEmptyText", "string"),
    ("gBit", "bit"), ("gLogic0", "logic"), ("gLogic1", "logic"), ("gLogicZ", "logic"),
    ("gLogicX", "logic"),
    ("gInt5", "scint"), ("gInt8", "scint"), ("gInt64", "scint"), ("gUint5", "scint"),
    ("gUint8", "scint"), ("gUint12", "scint"), ("gUint64", "scint"), ("local", "scint"),
    ("gBv4", "bv"), ("gBv32", "bv"), ("gBv70", "bv"), ("gBv12", "bv"),
    ("gLv4", "lv"), ("gLv32", "lv"), ("gLv70", "lv"),
    ("gBigint8", "big"), ("gBigint8Positive", "big"), ("gBigint100", "big"),
    ("gBiguint8", "big"), ("gBiguint100", "big"), ("gSigned", "big"), ("gUnsignedBig", "big"),
    ("gAcInt12", "ac"), ("gAcUint12", "ac"), ("gAcInt100", "ac"), ("gAcInt100Negative", "ac"),
    ("gAcFixedHalf", "ac"), ("gAcFixedMin", "ac"), ("gAcFixed5375", "ac"), ("gAcFixed12", "ac"),
    ("gAcFixedSmall", "ac"), ("gAcFixedWide", "ac"),
    ("gScString", "scstring"), ("gScStringNull", "scstring"),
    ("gProcessRunning", "process"), ("gProcessDetailed", "process"),
    ("gProcessSuspended", "process"), ("gProcessDormant", "process"),
    ("gEvents[0]", "event"), ("gEvents[1]", "event"), ("gEvents[2]", "event"),
    ("gEvents[3]", "event"), ("gEvents[4]", "event"), ("gEvents[5]", "event"),
    ("this->fifo", "fifo"), ("this->counter", "signal"), ("payload", "plain"),
    ("this->resolved", "plain"), ("this->resolved.m_cur_val", "logic"),
    ("this->bus", "plain"), ("this->bus.m_cur_val", "lv"),
    ("gPayload0", "payload"), ("gPayload1", "payload"), ("gPayload300", "payload"),
    ("gPayload1024", "payload"),
    ("gPayload5000", "payload"),
    # The members of the module "data" (sc_main's own object).
    ("gDataModule->count", "int"), ("gDataModule->countPointer", "int"),
    ("*gDataModule->countPointer", "int"), ("gDataModule->label", "string"),
    ("gDataModule->table[3]", "int"), ("gDataModule->record.flags", "int"),
    ("gDataModule->record.tag[1]", "char"), ("gDataModule->recordPointer", "int"),
    ("gDataModule->recordPointer->id", "int"),
]

# What is printed of each kind: (format, expression with "$" for the value).
SC_PRINTS = {
    "int": [("d", "$"), ("x", "$"), ("o", "$"), ("t", "$")],
    "char": [("d", "$"), ("u", "$"), ("x", "$"), ("o", "$"), ("t", "$"), ("c", "$")],
    "float": [],
    "enum": [("d", "$")],
    "string": [("x", "$")],
    "bit": [("d", "$.m_val")],
    "logic": [("-", "$.m_val"), ("d", "$.m_val")],
    "scint": [("d", "$.m_val"), ("x", "$.m_val"), ("d", "$.m_len")],
    "bv": [("d", "$.m_len"), ("d", "$.m_size"), ("x", "*$.m_data@$.m_size")],
    "lv": [("d", "$.m_len"), ("d", "$.m_size"), ("x", "*$.m_data@$.m_size"),
           ("x", "*$.m_ctrl@$.m_size")],
    "big": [("d", "$.sgn"), ("d", "$.nbits"), ("d", "$.ndigits"),
            ("x", "*$.digit@$.ndigits")],
    "ac": [("x", "$.v"), ("d", "$.v")],
    "scstring": [("x", "$.rep"), ("-", "$.rep->str")],
    "process": [("d", "*$.dormant"), ("d", "*$.delta"), ("x", "*$.runnable"),
                ("d", "*$.suspended"), ("x", "$.detail"), ("x", "$.text")],
    "event": [("d", "*$.kind"), ("d", "*$.at_time"), ("d", "*$.at_delta")],
    "fifo": [("d", "$.m_num_readable"), ("d", "$.m_num_read"), ("d", "$.m_size"),
             ("d", "$.m_ri"), ("d", "$.m_wi"), ("x", "$.m_buf")],
    "signal": [("d", "$.m_cur_val"), ("d", "$.m_new_val")],
    "plain": [],
    "payload": [("d", "$.m_length"), ("x", "$.m_data")],
}

# The members the access library's layout values come from, by class, and
# classes of which only the size is recorded.
SC_LAYOUTS = [
    ("sc_dt::sc_bit", ["m_val"]),
    ("sc_dt::sc_logic", ["m_val"]),
    ("sc_dt::sc_int_base", ["m_val", "m_len", "m_ulen"]),
    ("sc_dt::sc_uint_base", ["m_val", "m_len", "m_ulen"]),
    ("sc_dt::sc_bv_base", ["m_len", "m_size", "m_data"]),
    ("sc_dt::sc_lv_base", ["m_len", "m_size", "m_data", "m_ctrl"]),
    ("sc_dt::sc_signed", ["sgn", "nbits", "ndigits", "digit"]),
    ("sc_dt::sc_unsigned", ["sgn", "nbits", "ndigits", "digit"]),
    ("sc_dt::sc_bigint<8>", ["sgn", "nbits", "ndigits", "digit"]),
    ("sc_dt::sc_biguint<8>", ["sgn", "nbits", "ndigits", "digit"]),
    ("sc_core::sc_fifo<int>", ["m_num_readable", "m_num_read"]),
    ("sc_core::sc_signal_resolved", ["m_cur_val"]),
    ("sc_core::sc_signal_rv<8>", ["m_cur_val"]),
    ("sc_core::sc_process_b", ["m_name", "m_semantics_host_p", "m_semantics_method_p",
                               "m_runnable_p"]),
    ("sc_core::sc_simcontext", ["m_delta_count"]),
    ("sc_core::sc_thread_process", ["m_cor_p"]),
    ("sc_core::sc_cor_qt", ["m_sp"]),
]
SC_SIZES = ["sc_dt::sc_int<5>", "sc_dt::sc_int<64>", "sc_dt::sc_uint<8>", "sc_dt::sc_bv<70>",
            "sc_dt::sc_lv<70>", "sc_dt::sc_bigint<100>", "sc_dt::sc_biguint<100>",
            "sc_core::sc_event", "tlm::tlm_generic_payload"]


# The design's objects as C++ expressions in the stopped frame (this is
# the initiator), by SystemC name; the made interfaces and the attribute,
# which have none, by the table's own names.
SC_TOP = "(*(Top*)((char*)this - (int)&((Top*)0)->initiator))"
SC_DESIGN = [
    ("top", SC_TOP),
    ("top.clock", SC_TOP + ".clock"),
    ("top.initiator", "*this"),
    ("top.initiator.socket", "this->socket"),
    ("top.initiator.socket_export_0", "this->socket.m_export"),
    ("top.initiator.clock", "this->clock"),
    ("top.initiator.counter", "this->counter"),
    ("top.initiator.fifo", "this->fifo"),
    ("top.initiator.resolved", "this->resolved"),
    ("top.initiator.bus", "this->bus"),
    ("top.initiator.counter_export", "this->counterExport"),
    ("top.initiator.signal_0", "this->ready"),
    ("top.initiator.event_0", "this->started"),
    ("top.initiator.event_1", "this->finished"),
    ("top.target", SC_TOP + ".target"),
    ("top.target.socket", SC_TOP + ".target.socket"),
    ("top.target.socket_port_0", SC_TOP + ".target.socket.m_port"),
    ("top.target.m_peq_0", SC_TOP + ".target.socket.m_fw_process.m_peq"),
    ("top.target.event_0", SC_TOP + ".target.socket.m_fw_process.m_peq.m_event"),
    ("top.target.event_1", SC_TOP + ".target.socket.m_fw_process.m_end_response"),
    ("top.target.event_2", SC_TOP + ".target.socket.m_end_request"),
    ("forward", SC_TOP + ".target.socket.m_fw_process"),
    ("backward", "this->socket.m_process"),
    ("depth", "this->depth"),
    ("depth.value", "this->depth.value"),
    ("data", "*gDataModule"),
    ("data.wide", "gDataModule->wide"),
    ("data.wide_port_0", "gDataModule->wide.m_port"),
    ("data.wide_driver", "gDataModule->wideDriver"),
    ("data.wide_driver_export_0", "gDataModule->wideDriver.m_export"),
    ("data.simple", "gDataModule->simple"),
    ("data.simple_port_0", "gDataModule->simple.m_port"),
    ("data.m_peq_0", "gDataModule->simple.m_fw_process.m_peq"),
    ("data.event_0", "gDataModule->simple.m_fw_process.m_peq.m_event"),
    ("data.event_1", "gDataModule->simple.m_fw_process.m_end_response"),
    ("data.event_2", "gDataModule->simple.m_end_request"),
    ("data.simple_driver", "gDataModule->simpleDriver"),
    ("data.simple_driver_export_0", "gDataModule->simpleDriver.m_export"),
    ("data.queue", "gDataModule->queue"),
    ("fan", "*gFanModule"),
    ("fan.levels", "gFanModule->levels"),
    ("fan.spread", "gFanModule->spread"),
    ("fan.spread_export_0", "gFanModule->spread.m_export"),
    ("fan.meter", "gFanModule->meter"),
    ("fan.gauge", "gFanModule->gauge"),
    ("fan.dial", "gFanModule->dial"),
    ("fan.left", "gFanModule->left"),
    ("fan.left.socket", "gFanModule->left.socket"),
    ("fan.right", "gFanModule->right"),
    ("fan.right.socket", "gFanModule->right.socket"),
]


def gdb_string(value):
    return value["_M_dataplus"]["_M_p"].string()


def record_design(facts):
    """The design: SystemC's child lists walked from the top, the table's
    objects, and the description the run-time wrote."""
    pending = [gdb.parse_and_eval("(sc_core::sc_object*)&" + SC_TOP),
               gdb.parse_and_eval("(sc_core::sc_object*)gDataModule"),
               gdb.parse_and_eval("(sc_core::sc_object*)gFanModule")]
    while pending:
        obj = pending.pop(0).dereference()
        facts.add("designobject", gdb_string(obj["m_name"]), "pointer", hex(int(obj.address)))
        events = obj["m_child_events"]["_M_impl"]
        for i in range(int(events["_M_finish"] - events["_M_start"])):
            event = events["_M_start"][i].dereference()
            facts.add("designevent", gdb_string(event["m_name"]), "address",
                      hex(int(event.address)))
        children = obj["m_child_objects"]["_M_impl"]
        for i in range(int(children["_M_finish"] - children["_M_start"])):
            pending.append(children["_M_start"][i])
    for name, expression in SC_DESIGN:
        value = gdb.parse_and_eval(expression)
        address = evaluate("&(%s)" % expression)
        facts.add("design", name, "address", hex(address), "size", value.type.sizeof, "type",
                  str(value.type.strip_typedefs()).replace(" ", ""))
        # Tests read every design object from the dumps: keep it whole, as
        # the stack's place (and so the page a module lies on) moves with
        # the environment.
        facts.keep(address, value.type.sizeof)
    if not os.path.isfile(os.path.join(OUT, "design.txt")):
        raise HarnessError("the program wrote no design description")
    facts.add("designfile", "design.txt")


def output(expression, fmt):
    """gdb's text of the expression, or "<error: MESSAGE>" when it refuses."""
    command = "output " + expression if fmt == "-" else "output/%s %s" % (fmt, expression)
    try:
        text = gdb.execute(command, to_string=True)
    except gdb.error as e:
        text = "<error: %s>" % e
    return " ".join(text.split("\n")).strip()


def keep_string(facts, address):
    """The NUL-terminated text at address, with its terminator."""
    if address == 0:
        return
    length = 0
    while gdb.selected_inferior().read_memory(address + length, 1).tobytes() != b"\0":
        length += 1
        if length > 4096:
            raise HarnessError("no end of the text at 0x%x" % address)
    facts.keep(address, length + 1)


def keep_reached(facts, name, kind):
    """The memory a value's pointers reach."""
    if kind == "string":
        keep_string(facts, evaluate(name))
    elif kind == "bv" or kind == "lv":
        words = 4 * int(gdb.parse_and_eval(name + ".m_size"))
        facts.keep(evaluate(name + ".m_data"), words)
        if kind == "lv":
            facts.keep(evaluate(name + ".m_ctrl"), words)
    elif kind == "big":
        facts.keep(evaluate(name + ".digit"), 4 * int(gdb.parse_and_eval(name + ".ndigits")))
    elif kind == "scstring":
        rep = evaluate(name + ".rep")
        if rep != 0:
            facts.keep(rep, 12)
            keep_string(facts, evaluate(name + ".rep->str"))
    elif kind == "payload":
        # The data as gdb's x command shows its first bytes (at most 1024).
        data = evaluate(name + ".m_data")
        length = evaluate(name + ".m_length")
        facts.keep(data, max(length, 4))
        shown = min(length, 1024)
        facts.add("payloaddata", name, gdb_bytes(data, shown) if shown else "-")
    elif kind == "fifo":
        # The ring buffer its element handles read.
        facts.keep(evaluate(name + ".m_buf"), 4 * int(gdb.parse_and_eval(name + ".m_size")))
    elif kind == "process" or kind == "event":
        value = gdb.parse_and_eval(name)
        for field in value.type.strip_typedefs().fields():
            if field.type.strip_typedefs().code != gdb.TYPE_CODE_PTR:
                continue
            target = int(value[field.name]) & 0xFFFFFFFF
            if target != 0:
                facts.keep(target, 8)
        if kind == "process":
            detail = evaluate(name + ".detail")
            if detail != 0:
                facts.keep(detail, 28)
                count = int(gdb.parse_and_eval(name + ".detail->count"))
                if count > 0:
                    facts.keep(evaluate(name + ".detail->words"), 4 * count)
            if evaluate(name + ".text") != 0:
                keep_string(facts, evaluate("*" + name + ".text"))


def record_fields(facts, type_name, value_type):
    if value_type.code not in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
        return
    for field in value_type.fields():
        if not hasattr(field, "bitpos") or field.name is None:
            continue  # static members, anonymous parts
        facts.add("field", type_name, field.name.replace(" ", ""), "offset", field.bitpos // 8,
                  "size", field.type.sizeof, "base", 1 if field.is_base_class else 0)


def record_layouts(facts):
    for cls, members in SC_LAYOUTS:
        for member in members:
            try:
                offset = int(gdb.parse_and_eval("(int)&((%s*)0)->%s" % (cls, member)))
                size = int(gdb.parse_and_eval("sizeof(((%s*)0)->%s)" % (cls, member)))
                facts.add("layout", cls, member, "offset", offset, "size", size)
            except gdb.error:
                facts.add("layout", cls, member, "none")
    for cls in [c for c, _ in SC_LAYOUTS] + SC_SIZES:
        try:
            facts.add("sizeof", cls, int(gdb.parse_and_eval("sizeof(%s)" % cls)))
        except gdb.error:
            facts.add("sizeof", cls, "none")


def record_program_lines(facts):
    """The type names and SystemC's texts the program printed."""
    rows = 0
    with open(os.path.join(OUT, "program.log")) as log:
        for line in log:
            words = line.rstrip("\n").split(" ", 5)
            if words[0] == "typeid" and len(words) == 6:
                facts.add("typeid", words[1], "source", words[2], "value", words[3], "size",
                          words[4], "spelling", words[5].replace(" ", ""))
                rows += 1
            elif words[0] == "text" and len(words) == 4:
                facts.add(*words)
    if rows != 4:
        raise HarnessError("the program printed %d rows of type names" % rows)


def run_systemc():
    stop_at("thread")
    facts = Facts()
    facts.stop("thread")
    described = set()
    for name, kind in SC_VALUES:
        value = gdb.parse_and_eval(name)
        address = evaluate("&(%s)" % name)
        size = value.type.sizeof
        type_name = str(value.type.strip_typedefs()).replace(" ", "")
        facts.add("object", name, "address", hex(address), "size", size, "type", type_name)
        if type_name not in described:
            described.add(type_name)
            record_fields(facts, type_name, value.type.strip_typedefs())
        facts.keep(address, size)
        if kind != "payload":  # (gdb's text of its data bytes is no Tcl list)
            facts.add("print", "-", name, output(name, "-"))
        for fmt, expression in SC_PRINTS[kind]:
            expression = expression.replace("$", name)
            facts.add("print", fmt, expression, output(expression, fmt))
        keep_reached(facts, name, kind)
    # The thread function's parameters and locals, where gdb finds them.
    function, _, _ = stopped_function(read_dies()[1])
    record_frame(facts, None, function, gdb.selected_frame().function().name.replace(" ", ""))
    # The module "data" whole: its member handles read it from the dumps.
    facts.keep(evaluate("gDataModule"), int(gdb.parse_and_eval("sizeof(*gDataModule)")))
    record_layouts(facts)
    record_program_lines(facts)
    record_design(facts)
    # The thread's frame and the loaded program (globals, virtual tables).
    dump_frame_and_program(facts, 64)


# ---- The debugger side's Tcl on the SystemC program --------------------------


def gdb_bytes(address, count):
    """The bytes gdb's x command shows at address, as hexadecimal."""
    text = gdb.execute("x/%dxb 0x%x" % (count, address), to_string=True)
    found = []
    for line in text.splitlines():
        found += [word[2:] for word in line.split(":", 1)[1].split()]
    return "".join(found)


def run_tcl_host():
    """The Tcl host (FIXTURE_TCL_HOST) inside gdb, stopped in the SystemC
    program's thread: gdb_read_mem gives the bytes gdb's x command shows,
    gdb_eval_silent gdb's values, an unmapped address gdb's error text, and
    gdb goes on answering. Records "check NAME" per check passed."""
    stop_at("thread")
    gdb.execute("source " + os.environ["FIXTURE_TCL_HOST"])
    facts = Facts()

    def expect(name, script, ok, text):
        """The host's gdb command "tcl" answers script with text, or fails
        with it (ok False)."""
        try:
            got = (True, gdb.execute("tcl " + script, to_string=True).rstrip("\n"))
        except gdb.error as e:
            got = (False, str(e).replace("Tcl error: ", "", 1))
        if got != (ok, text):
            raise HarnessError("%s: %s answered %s, not %s" % (name, script, got, (ok, text)))
        facts.add("check", name)

    for name, _ in SC_VALUES:
        address = evaluate("&(%s)" % name)
        size = min(int(gdb.parse_and_eval(name).type.sizeof), 64)
        expect("read " + name, "binary encode hex [gdb_read_mem %d %d]" % (address, size),
               True, gdb_bytes(address, size))
    # A vector's words on the heap and a text, reached through the program.
    data = evaluate("gBv70.m_data")
    expect("read heap", "binary encode hex [gdb_read_mem 0x%x 12]" % data, True,
           gdb_bytes(data, 12))
    text = evaluate("gText")
    expect("read text", "gdb_read_mem 0x%x 6" % text, True, "top.p1")
    # A trivial script over both commands.
    expect("script", "binary scan [gdb_read_mem [gdb_eval_silent &gInt x] 4] i v; set v",
           True, "-1")
    expect("eval int", "gdb_eval_silent *(int*)(%d) x" % evaluate("&gInt"), True, "0xffffffff")
    expect("eval long", "gdb_eval_silent *(long*)(%d)" % evaluate("&gLong"), True, "-123456")
    expect("eval error", "gdb_eval_silent nosuch", False, 'No symbol "nosuch" in current context.')
    for address in (0, 8, 0xFFFFFFF0):
        expect("unmapped 0x%x" % address, "gdb_read_mem %d 4" % address, False,
               "Cannot access memory at address 0x%x" % address)
    expect("arguments", "gdb_read_mem 8", False,
           'wrong # args: should be "gdb_read_mem address count"')
    expect("empty", "string length [gdb_read_mem 8 0]", True, "0")
    # gdb is still up and the program still readable.
    if evaluate("gInt") != 0xFFFFFFFF:
        raise HarnessError("gdb lost the program after the errors")
    expect("after errors", "binary encode hex [gdb_read_mem %d 4]" % evaluate("&gInt"), True,
           "ffffffff")
    # Bytes written through the host are what gdb reads there; a write
    # where nothing is mapped is gdb's error, and gdb stays up.
    address = evaluate("&gInt")
    expect("write", "gdb_write_mem %d [binary decode hex 0a0b0c0d]" % address, True, "")
    if gdb_bytes(address, 4) != "0a0b0c0d":
        raise HarnessError("gdb_write_mem wrote %s, not 0a0b0c0d" % gdb_bytes(address, 4))
    facts.add("check", "write read by gdb")
    expect("write back", "gdb_write_mem %d [binary decode hex ffffffff]" % address, True, "")
    expect("write unmapped", "gdb_write_mem 8 x", False, "Cannot access memory at address 0x8")
    expect("executable", "gdb_program executable", True, os.path.realpath(PROGRAM))
    # The whole C string a pointer points to; a null one is empty.
    expect("C string", "gdb_c_string gText", True, "top.p1")
    expect("null C string", "gdb_c_string {(const char*)0}", True, "")
    check_dispatch(expect)
    facts.write()


def simulation_now():
    """[TIME, DELTA] of the stopped program as gdb reads its simulation
    context."""
    context = "sc_core::sc_curr_simcontext"
    return [int(gdb.parse_and_eval("%s->m_curr_time.m_value" % context)),
            int(gdb.parse_and_eval("%s->m_delta_count" % context))]


def check_dispatch(expect):
    """Where the stopped program stands (the host's gdb_dispatch, read by
    the run control's Tcl) against gdb's own reading of the simulation
    context; then a step to the next process, which the run control writes
    into the program's process block (its count of changes raised last).
    The program runs without the run-time's control here (the stops it
    makes for the block: runtime.process_breaks_gdb, simulation.fixture_control)."""
    def word(value):
        return gdb.execute("tcl list %s" % value, to_string=True).rstrip("\n")

    process = gdb.execute("tcl gdb_current_process", to_string=True).rstrip("\n")
    time, delta = simulation_now()
    expect("dispatch now", "::gdb::control::now", True,
           "%d %d %s" % (time, delta, word("{%s}" % process)))
    changes = int(gdb.parse_and_eval("telva_v2_control_process_breaks.changes"))
    expect("process step", "::gdb::control::ArmProcessStep", True, "")
    expect("process step written", "gdb_eval_silent telva_v2_control_process_breaks.step",
           True, "1")
    expect("process block changed", "gdb_eval_silent telva_v2_control_process_breaks.changes",
           True, str(changes + 1))


# ---- The watch evaluator inside gdb ------------------------------------------

# Objects watched in mode WATCH: (C++ expression, type key, radix letter).
# ac_int's and ac_fixed's word array v is reached through a member
# expression, run by the debugger command ::v2::compute_dwarf_expr_lambda.
WATCHES = [
    ("gInt", "i", "d"), ("gInt", "i", "x"), ("gUnsignedLongLong", "y", "d"),
    ("gChar", "c", "x"), ("gLarge", "5Large", "d"), ("gText", "PKc", "x"),
    ("gBit", "N5sc_dt6sc_bitE", "b"), ("gLogicZ", "N5sc_dt8sc_logicE", "b"),
    ("gInt5", "N5sc_dt6sc_intILi5EEE", "d"), ("gUint64", "N5sc_dt7sc_uintILi64EEE", "x"),
    ("gBv4", "N5sc_dt5sc_bvILi4EEE", "b"), ("gBv70", "N5sc_dt5sc_bvILi70EEE", "x"),
    ("gLv32", "N5sc_dt5sc_lvILi32EEE", "b"), ("gLv70", "N5sc_dt5sc_lvILi70EEE", "b"),
    ("gBigint100", "N5sc_dt9sc_bigintILi100EEE", "d"),
    ("gBiguint100", "N5sc_dt10sc_biguintILi100EEE", "x"),
    ("gSigned", "N5sc_dt9sc_signedE", "d"), ("gUnsignedBig", "N5sc_dt11sc_unsignedE", "x"),
    ("gAcInt12", "6ac_intILi12ELb1EE", "d"), ("gAcUint12", "6ac_intILi12ELb0EE", "x"),
    ("gAcInt100Negative", "6ac_intILi100ELb1EE", "d"),
    ("gAcFixedHalf", "8ac_fixedILi8ELi4ELb1EL9ac_q_mode0EL9ac_o_mode0EE", "d"),
    ("gAcFixedMin", "8ac_fixedILi8ELi8ELb1EL9ac_q_mode1EL9ac_o_mode1EE", "b"),
    ("gAcFixedWide", "8ac_fixedILi70ELi35ELb1EL9ac_q_mode6EL9ac_o_mode3EE", "d"),
    # Special watches: the probe's line "KIND TYPE ADDRESS RADIX [NUMBER]"
    # (the kind before the key, the bus width after the radix).
    ("gPayload1", "payload N3tlm19tlm_generic_payloadE", "h"),
    ("gPayload1024", "payload N3tlm19tlm_generic_payloadE", "h 32"),
    ("gPayload5000", "payload N3tlm19tlm_generic_payloadE", "x"),
    ("gPayload1024", "memory N3tlm19tlm_generic_payloadE", "h"),
    ("gPayload5000", "memory N3tlm19tlm_generic_payloadE", "d 64"),
    # A vector's size through the fields of its base classes (member paths).
    ("gPayload1.m_extensions", "vector-size N3tlm9tlm_arrayIPNS_18tlm_extension_baseEEE", "d"),
]
# The locals of the stopped thread function watched through their location
# descriptions (::v2::compute_local_variable_lambda): (name, radix letter).
LOCAL_WATCHES = [("first", "d"), ("second", "x")]

# The layout values as gdb gives them: (name, class, member or None for the
# class's size).
WATCH_LAYOUT = [
    ("sc_bit_helper", "sc_dt::sc_bit", ["m_val_shift:m_val", "size"]),
    ("sc_logic_helper", "sc_dt::sc_logic", ["m_val_shift:m_val", "size"]),
    ("sc_int_helper", "sc_dt::sc_int_base", ["m_len_shift:m_len", "m_val_shift:m_val", "size"]),
    ("sc_uint_helper", "sc_dt::sc_uint_base", ["m_len_shift:m_len", "m_val_shift:m_val", "size"]),
    ("sc_bv_helper", "sc_dt::sc_bv_base",
     ["m_size_shift:m_size", "m_len_shift:m_len", "m_data_shift:m_data", "size"]),
    ("sc_lv_helper", "sc_dt::sc_lv_base",
     ["m_size_shift:m_size", "m_len_shift:m_len", "m_data_shift:m_data", "m_ctrl_shift:m_ctrl",
      "size"]),
    ("sc_signed_helper", "sc_dt::sc_signed",
     ["digit_shift:digit", "ndigits_shift:ndigits", "sgn_shift:sgn", "nbits_shift:nbits", "size"]),
    ("sc_bigint_helper", "sc_dt::sc_signed",
     ["digit_shift:digit", "ndigits_shift:ndigits", "sgn_shift:sgn", "nbits_shift:nbits", "size"]),
    ("sc_unsigned_helper", "sc_dt::sc_unsigned",
     ["digit_shift:digit", "ndigits_shift:ndigits", "nbits_shift:nbits", "size"]),
    ("sc_biguint_helper", "sc_dt::sc_unsigned",
     ["digit_shift:digit", "ndigits_shift:ndigits", "nbits_shift:nbits", "size"]),
    ("sc_fifo_helper", "sc_core::sc_fifo<int>",
     ["m_num_readable_shift:m_num_readable", "m_num_read_shift:m_num_read", "size"]),
]


def tcl_quote(text):
    """text as one Tcl word."""
    return "{" + text + "}" if "{" not in text and "}" not in text and "\\" not in text else \
        '"' + "".join("\\" + c if c in '[]$"\\{}' else c for c in text) + '"'


def tcl_text(raw):
    """A Tcl word whose value is the text the probe printed as raw (Tcl's
    own UTF-8, in which a byte array's 0 is C0 80): batches hold DWARF
    expressions as byte arrays."""
    return "[encoding convertfrom utf-8 [binary decode hex %s]]" % raw.hex()


def probe_watches(lines):
    """The probe tool's answers to lines, by line: {"types", "batch", "text"},
    and the batch as printed, "raw" (bytes)."""
    database = os.path.join(OUT, "sc.tdb")
    subprocess.run([os.environ["FIXTURE_TYPES_DB_TOOL"], "import", PROGRAM, database],
                   check=True, capture_output=True, timeout=TOOL_TIMEOUT)
    run = subprocess.run([os.environ["FIXTURE_WATCH_PROBE"], "--types", database, "--image",
                          os.environ["FIXTURE_IMAGE"]], input="".join(lines).encode(),
                         capture_output=True, timeout=TOOL_TIMEOUT)
    if run.returncode != 0:
        raise HarnessError("the probe failed: " + run.stderr.decode("utf-8", "replace"))
    answers = []
    for line in run.stdout.split(b"\n"):
        if not line:
            continue
        if not line.startswith(b"  "):
            answers.append({})
            continue
        key, _, value = line.strip().partition(b" ")
        answers[-1][key.decode()] = value.decode("utf-8", "replace")
        if key == b"batch":
            answers[-1]["raw"] = value
    if len(answers) != len(lines):
        raise HarnessError("the probe answered %d of %d lines" % (len(answers), len(lines)))
    return answers


def tcl(script):
    """The host's gdb command "tcl" on script: (True, result) or (False,
    gdb's error text)."""
    try:
        return True, gdb.execute("tcl " + script, to_string=True).rstrip("\n")
    except gdb.error as e:
        return False, str(e)


def expect_tcl(facts, check, cases):
    """Each (script, (ok, text)) of cases answers so inside gdb; records
    "check CHECK" once all did."""
    for script, want in cases:
        got = tcl(script)
        if got != want:
            raise HarnessError("%s: %s answered %s, not %s" % (check, script, got, want))
    facts.add("check", check)


def run_watch():
    """The watch evaluator (package gdb:watch, V2watch) loaded by the Tcl
    host inside gdb, stopped where the SC run stopped: each batch the probe
    made over the SC run's image gives the probe's text, read from the live
    program through gdb_read_mem and the address procedures of package
    gdb:lambda; the same watch moved to an unmapped address gives gdb's
    error text; the thread function's locals read through their locations;
    gdb stays up."""
    stop_at("thread")
    gdb.execute("source " + os.environ["FIXTURE_TCL_HOST"])
    facts = Facts()
    ok, version = tcl("package present V2watch")
    if not ok:
        raise HarnessError("the evaluator is not loaded: " + version)
    facts.add("check", "loaded")
    # The layout values from gdb's own offsets and sizes.
    values = []
    for helper, cls, names in WATCH_LAYOUT:
        for name in names:
            value_name, _, member = name.partition(":")
            expression = "(int)&((%s*)0)->%s" % (cls, member) if member else "sizeof(%s)" % cls
            values += ["%s::%s" % (helper, value_name), str(int(gdb.parse_and_eval(expression)))]
    ok, text = tcl("::v2::watch_layout " + " ".join(values))
    if not ok:
        raise HarnessError("watch_layout: " + text)
    tcl("proc ::v2::simulation::watch_results_received_callback {result} "
        "{lappend ::received $result}")
    lines = ["%s 0x%x %s\n" % (key, evaluate("&(%s)" % name), radix)
             for name, key, radix in WATCHES]
    answers = probe_watches(lines)
    for number, ((name, key, radix), answer) in enumerate(zip(WATCHES, answers), 1):
        what = "%s %s" % (name, radix)
        if "batch" not in answer:
            raise HarnessError("%s: the probe made no batch: %s" % (what, answer))
        if answer["text"].startswith("<"):
            raise HarnessError("%s: the probe could not read it: %s" % (what, answer["text"]))
        expect_tcl(facts, "watch %s" % what, [
            ("::v2::watch_type_names {*}%s" % tcl_quote(answer["types"]), (True, "")),
            ("lindex [::v2::watch 1 %d %s] 0" % (number, tcl_text(answer["raw"])),
             (True, answer["text"])),
            ("lindex $::received end 0", (True, str(number))),
            ("lindex $::received end 1 0", (True, answer["text"]))])
    # Objects the program does not map: gdb's error text, and gdb still
    # answers afterwards; a member path (ac_int's v) as well.
    for name in ("gInt", "gAcInt12"):
        answer = answers[[watch[0] for watch in WATCHES].index(name)]
        address = b" %d}" % evaluate("&" + name)
        unmapped = answer["raw"].replace(address, b" 8}")
        if unmapped == answer["raw"]:
            raise HarnessError("no address %s in the batch %s" % (address, answer["batch"]))
        expect_tcl(facts, "unmapped " + name, [
            ("::v2::watch_type_names {*}%s" % tcl_quote(answer["types"]), (True, "")),
            ("::v2::watch 0 99 %s" % tcl_text(unmapped),
             (True, "{<Cannot access memory at address 0x8>}")),
            ("lindex [::v2::watch 0 100 %s] 0" % tcl_text(answer["raw"]),
             (True, answer["text"]))])
    check_address_procedures(facts)
    check_local_watches(facts, answers[0])
    if evaluate("gInt") != 0xFFFFFFFF:
        raise HarnessError("gdb lost the program after the errors")
    facts.write()


# DWARF expressions run by ::v2::compute_dwarf_expr_lambda without memory:
# (bytes in hexadecimal, initial value, result); "&gInt" stands for the
# variable's address in little-endian.
DWARF_CASES = [
    ("1222", 7, 14),                          # dup, plus
    ("08ff", 0, 255), ("09ff", 0, 0xFFFFFFFF),  # const1u, const1s
    ("0b0080", 0, 0xFFFF8000), ("0c78563412", 0, 0x12345678),
    ("0e0100000002000000", 0, 1),             # const8u keeps the low word
    ("117f", 0, 0xFFFFFFFF), ("10e58e26", 0, 624485),  # consts, constu
    ("38331b", 0, 2), ("1178331b", 0, 0xFFFFFFFE), ("1178331d", 0, 0xFFFFFFFE),  # div, mod
    ("11783126", 0, 0xFFFFFFFC), ("11783125", 0, 0x7FFFFFFC),  # shra, shr
    ("3132331713", 0, 1), ("313233171313", 0, 3),  # rot
    ("313214", 0, 1), ("3132331502", 0, 1), ("313216", 0, 1),  # over, pick, swap
    ("31280100" "35", 9, 9), ("2f0100" "35", 9, 9), ("30280100" "35", 9, 5),  # bra, skip
    ("33352d", 0, 1), ("117f312d", 0, 1), ("117f312b", 0, 0),  # lt, gt (signed)
    ("1f", 1, 0xFFFFFFFF), ("20", 0, 0xFFFFFFFF), ("117b19", 0, 5),  # neg, not, abs
    ("03&gInt" "9401", 0, 0xFF), ("03&gInt" "9402", 0, 0xFFFF),  # deref_size
    ("03&gInt" "9403", 0, 0xFFFFFF), ("03&gInt" "9408", 0, 0xFFFFFFFF),
]


def check_address_procedures(facts):
    """::v2::compute_dwarf_expr_lambda inside gdb: member offsets and
    memory reads give gdb's addresses; a bad expression, memory gdb cannot
    read and register operations without a frame are errors."""
    procedure = "::v2::compute_dwarf_expr_lambda"
    gint = struct.pack("<I", evaluate("&gInt")).hex()
    expect_tcl(facts, "dwarf operations", [
        ("%s %d [binary decode hex %s]" % (procedure, initial, code.replace("&gInt", gint)),
         (True, str(result))) for code, initial, result in DWARF_CASES])
    word = evaluate("&gAcInt100.v[1]") - 4
    expect_tcl(facts, "dwarf expressions", [
        # DW_OP_plus_uconst 4 from the object.
        ("%s %d [binary format cc 0x23 4]" % (procedure, word), (True, str(word + 4))),
        # DW_OP_addr &gText, DW_OP_deref: the pointer gdb reads there.
        ("%s 0 [binary format ci 3 %d][binary format c 6]" % (procedure, evaluate("&gText")),
         (True, str(evaluate("gText")))),
        # DW_OP_lit5, DW_OP_lit3, DW_OP_minus, DW_OP_lit4, DW_OP_mul, DW_OP_plus.
        ("%s 100 [binary format c* {0x35 0x33 0x1c 0x34 0x1e 0x22}]" % procedure,
         (True, "108")),
        ("%s 8 [binary format c 6]" % procedure,
         (False, "Tcl error: Cannot access memory at address 0x8")),
        ("%s 0 [binary format c 0x93]" % procedure,
         (False, "Tcl error: unsupported DWARF operation 0x93")),
        ("%s 0 [binary format cc 0x75 0]" % procedure,
         (False, "Tcl error: DWARF register 5 needs a frame")),
        ("%s 0 [binary format c 0x22]" % procedure,
         (False, "Tcl error: DWARF operation 0x22 needs 2 stack entries")),
        ("%s 0 [binary format cc 0x91 4]" % procedure,
         (False, "Tcl error: DW_OP_fbreg needs a frame")),
        ("%s 0 [binary format c 0x13]" % procedure,
         (False, "Tcl error: the DWARF expression leaves an empty stack")),
        ("%s 0 [binary format c 0x0c]" % procedure,
         (False, "Tcl error: the DWARF expression is cut short")),
        ("%s 0 [binary format c* {0x31 0x30 0x1b}]" % procedure,
         (False, "Tcl error: DWARF division by 0")),
        ("%s 0 [binary decode hex 03%s9409]" % (procedure, gint),
         (False, "Tcl error: DW_OP_deref_size of 9 bytes")),
        ("%s 0" % procedure,
         (False, 'Tcl error: wrong # args: should be "%s initial bytes"' % procedure))])


def stopped_function(unit):
    """The DIE of the function of the selected frame (a member function's
    definition has no name of its own), its start and end."""
    block = gdb.selected_frame().block()
    while block.function is None:
        block = block.superblock
    start, end = block.start, block.end
    function = next((die for die in unit.children if die.tag == "DW_TAG_subprogram" and
                     die.number("DW_AT_low_pc") == start), None)
    if function is None:
        raise HarnessError("no function at 0x%x in the debug information" % start)
    return function, start, end


def check_local_watches(facts, gint):
    """::v2::compute_local_variable_lambda inside gdb on the locals of the
    stopped thread function, with their locations as the program's DWARF
    gives them: gdb's addresses, and watches over them (address expressions
    of the locals, LocalVariableLambda) read what the same watch at the
    local's fixed address reads. A function without a frame is an error,
    and its watch's text says so."""
    dies, unit = read_dies()
    function, start, end = stopped_function(unit)
    locations = {die.name(): die.block("DW_AT_location") for die in frame_variables(function)}
    procedure = "::v2::compute_local_variable_lambda"
    local_types = gint["types"].replace("18FixedPointerLambdaE", "19LocalVariableLambdaE")
    if local_types == gint["types"]:
        raise HarnessError("no address expression in the types %s" % gint["types"])
    for number, (name, radix) in enumerate(LOCAL_WATCHES, 200):
        if locations.get(name) is None:
            raise HarnessError("no location of %s in %s" % (name, locations))
        location = "[binary decode hex %s]" % locations[name].hex()
        local = "[list 1 1 [list 2 2 {} {} 0 {} %s %d %d] %s]" % (location, start, end, radix)
        fixed = "[list 1 1 [list 2 2 %d] %s]" % (evaluate("&" + name), radix)
        ok, text = tcl("::v2::watch_type_names {*}%s; lindex [::v2::watch 0 %d %s] 0" %
                       (tcl_quote(gint["types"]), number, fixed))
        if not ok or text.startswith("<"):
            raise HarnessError("%s at its address reads %s" % (name, text))
        if radix == "d" and text != gdb.execute("output " + name, to_string=True):
            raise HarnessError("%s reads %s, gdb prints it otherwise" % (name, text))
        expect_tcl(facts, "local %s %s" % (name, radix), [
            ("%s %d %d %s" % (procedure, start, end, location),
             (True, str(evaluate("&" + name)))),
            ("::v2::watch_type_names {*}%s" % tcl_quote(local_types), (True, "")),
            ("lindex [::v2::watch 0 %d %s] 0" % (number, local), (True, text))])
    # The same location in location lists: an entry covering the stop's pc,
    # after a base-address selection; none covering it.
    first = locations["first"]
    entry = struct.pack("<IIH", 0, end - start, len(first)) + first
    listed = b"\0" + struct.pack("<II", 0xFFFFFFFF, start) + entry + bytes(8)
    missed = b"\0" + struct.pack("<IIH", 0x10, 0x20, len(first)) + first + bytes(8)
    pc = int(gdb.selected_frame().pc())
    expect_tcl(facts, "local in location lists", [
        ("%s %d %d [binary decode hex %s]" % (procedure, start, end, listed.hex()),
         (True, str(evaluate("&first")))),
        ("%s %d %d [binary decode hex %s]" % (procedure, start, end, missed.hex()),
         (False, "Tcl error: no entry of the location list covers pc 0x%x" % pc)),
        ("%s %d %d [binary decode hex %s]" % (procedure, start, end, listed[:12].hex()),
         (False, "Tcl error: the location list is cut short"))])
    nowhere = "[list 1 1 [list 2 2 {} {} 0 {} [binary format cc 0x91 0] 16 32] d]"
    expect_tcl(facts, "local without frame", [
        ("%s 16 32 [binary format cc 0x91 0]" % procedure,
         (False, "Tcl error: No frame of the function at 0x10")),
        ("::v2::watch 0 300 %s" % nowhere, (True, "{<No frame of the function at 0x10>}"))])


def main():
    try:
        if MODE == "O0":
            run_unoptimized()
        elif MODE == "O2":
            run_optimized()
        elif MODE == "SC":
            run_systemc()
        elif MODE == "TCL":
            run_tcl_host()
        elif MODE == "WATCH":
            run_watch()
        else:
            raise HarnessError("unknown mode " + MODE)
    except Exception as e:  # any failure ends gdb with a non-zero status
        print("harness failed: %s: %s" % (type(e).__name__, e))
        traceback.print_exc()
        gdb.execute("kill")
        os._exit(1)
    gdb.execute("kill")


# layout.py imports the readers above without running a stop.
if __name__ == "__main__":
    main()
