# Runs inside gdb on the fixture program without running it (gdb -batch -nx
# -x layout.py) and writes what gdb answers about the layout of every class,
# structure and union that the program's compilation unit of fixture.cc
# defines: the compiler's sizes and offsets, against which the
# types-database tests check what the database imported from the same
# program answers. The classes are found in the debug information as
# readelf prints it (harness.py's reader), so their names are spelt as the
# compiler spelt them; sizes and offsets are gdb's.
#
# Environment:
#   FIXTURE_PROGRAM  the 32-bit program (built from fixture.cc)
#   FIXTURE_OUT      the file to write (layout.txt; declarations.txt goes
#                    beside it)
#
# layout.txt: one record a line, words separated by blanks; the blanks of a
# class's qualified name are written as "~". An anonymous class reached
# through a field is named after it: OWNER.FIELD, an unnamed field #N (N
# counting the class's fields that are not base classes, from 0).
#   class NAME size N
#   field NAME FIELD offset N bitpos N bitsize N size N
#                                                     (a data member; size: its
#                                                     type's, in bytes)
#   static NAME FIELD                                 (a static member)
#   base NAME BASE offset N                           (a non-virtual base)
#   base NAME BASE virtual                            (a virtual base)
#   skip NAME                                         (gdb cannot look it up)
#
# declarations.txt, beside it: the declarations of the program's own files
# (fixture.cc and the headers beside it) at namespace scope, where gdb's
# symbols place them:
#   declaration type NAME file PATH line N       a class, union or enum
#                                                (qualified name)
#   declaration typedef NAME file PATH line N    a typedef
#   declaration function LINKAGE file PATH line N   a function with code
#                                                that is no member (its
#                                                plain name without one)
#   declaration variable LINKAGE file PATH line N   a variable with a fixed
#                                                address
import os
import sys

import gdb

OUT = os.environ["FIXTURE_OUT"]
for name in ("FIXTURE_SOURCE", "FIXTURE_SOCKET", "FIXTURE_OUT", "FIXTURE_MODE"):
    os.environ.setdefault(name, "")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

CLASSES = ("DW_TAG_structure_type", "DW_TAG_class_type", "DW_TAG_union_type")
COMPOUND = (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION)


def qualified(die):
    """The name of a class with the names of the scopes around it."""
    names = [die.name()]
    scope = die.parent
    while scope is not None and scope.tag != "DW_TAG_compile_unit":
        if scope.tag == "DW_TAG_namespace":
            names.append(scope.name() or "(anonymous namespace)")
        elif scope.tag in CLASSES:
            names.append(scope.name() or "{anonymous}")
        else:
            return None  # a class local to a function
        scope = scope.parent
    return "::".join(reversed(names))


def word(name):
    return name.replace(" ", "~")


def describe(lines, dies, name, type_, die):
    lines.append("class %s size %d" % (word(name), type_.sizeof))
    children = die.children if die else []
    inherited = [child for child in children if child.tag == "DW_TAG_inheritance"]
    bases = [field for field in type_.fields() if field.is_base_class]
    for field, child in zip(bases, inherited):
        base = qualified(dies[child.reference("DW_AT_type")])
        if "DW_AT_virtuality" in child.attributes:
            lines.append("base %s %s virtual" % (word(name), word(base)))
        else:
            lines.append("base %s %s offset %d" % (word(name), word(base), field.bitpos // 8))
    index = 0
    for field in type_.fields():
        if field.is_base_class:
            continue
        label = field.name if field.name else "#%d" % index
        index += 1
        if not hasattr(field, "bitpos"):
            lines.append("static %s %s" % (word(name), word(label)))
            continue
        lines.append("field %s %s offset %d bitpos %d bitsize %d size %d"
                     % (word(name), word(label), field.bitpos // 8, field.bitpos, field.bitsize,
                        field.type.sizeof))
        inner = field.type.strip_typedefs()
        if inner.code in COMPOUND and inner.name is None:
            describe(lines, dies, name + "." + label, inner, None)


def own_symbol(symbol, own):
    """(path, line) of a symbol declared in the directory `own`, or None."""
    if symbol is None or symbol.symtab is None or symbol.line == 0:
        return None
    path = symbol.symtab.fullname()
    return (path, symbol.line) if os.path.dirname(path) == own else None


def lookup(name, domain):
    for find in (gdb.lookup_global_symbol, gdb.lookup_static_symbol):
        try:
            symbol = find(name, domain)
        except gdb.error:
            symbol = None
        if symbol is not None:
            return symbol
    return None


def declarations(lines, unit):
    """The declarations at namespace scope, namespaces included, of the
    files in the directory of the unit's source file."""
    source = unit.name()
    if not os.path.isabs(source):
        source = os.path.join(unit.attributes.get("DW_AT_comp_dir", "").split(": ")[-1], source)
    own = os.path.dirname(os.path.normpath(source))
    pending = list(unit.children)
    while pending:
        die = pending.pop(0)
        if die.tag == "DW_TAG_namespace":
            pending.extend(die.children)
            continue
        if not die.name() or "DW_AT_declaration" in die.attributes:
            continue
        found = None
        if die.tag in CLASSES + ("DW_TAG_enumeration_type",):
            name = qualified(die)
            symbol = lookup(name, gdb.SYMBOL_STRUCT_DOMAIN) if name else None
            found = ("type", name, own_symbol(symbol, own))
        elif die.tag == "DW_TAG_typedef":
            name = qualified(die)
            symbol = lookup(name, gdb.SYMBOL_VAR_DOMAIN) if name else None
            found = ("typedef", name, own_symbol(symbol, own))
        elif die.tag == "DW_TAG_subprogram" and "DW_AT_specification" not in die.attributes:
            low = die.number("DW_AT_low_pc")
            block = gdb.block_for_pc(low) if low is not None else None
            symbol = block.function if block is not None else None
            linkage = die.name("DW_AT_linkage_name") or die.name()
            found = ("function", linkage, own_symbol(symbol, own))
        elif die.tag == "DW_TAG_variable":
            location = die.block("DW_AT_location")
            if location is None or location[0] != 0x03:
                continue
            symbol = lookup(die.name(), gdb.SYMBOL_VAR_DOMAIN)
            found = ("variable", symbol and symbol.linkage_name, own_symbol(symbol, own))
        if found is None or found[1] is None or found[2] is None:
            continue
        kind, name, (path, line) = found
        lines.append("declaration %s %s file %s line %d" % (kind, word(name), path, line))


def main():
    gdb.execute("set pagination off")
    gdb.execute("file " + harness.PROGRAM)
    dies, unit = harness.read_dies()
    lines = []
    described = set()
    for die in sorted(dies.values(), key=lambda d: d.offset):
        if die.tag not in CLASSES or not die.name() or "DW_AT_declaration" in die.attributes:
            continue
        name = qualified(die)
        # A class defined again by a later unit is described once, as the
        # first unit defines it: gdb's answer for the name may be either
        # (std::list's header node differs between the two library ABIs).
        if name is None or name in described:
            continue
        described.add(name)
        try:
            type_ = gdb.lookup_type(name).strip_typedefs()
        except gdb.error:
            lines.append("skip " + word(name))
            continue
        describe(lines, dies, name, type_, die)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    lines = []
    declarations(lines, unit)
    with open(os.path.join(os.path.dirname(OUT), "declarations.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


try:
    main()
except Exception as e:  # any failure ends gdb with a non-zero status
    print("layout failed: %s: %s" % (type(e).__name__, e))
    os._exit(1)
