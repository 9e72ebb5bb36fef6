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
#   FIXTURE_OUT      the file to write (layout.txt)
#
# layout.txt: one record a line, words separated by blanks; the blanks of a
# class's qualified name are written as "~". An anonymous class reached
# through a field is named after it: OWNER.FIELD, an unnamed field #N (N
# counting the class's fields that are not base classes, from 0).
#   class NAME size N
#   field NAME FIELD offset N bitpos N bitsize N     (a data member)
#   static NAME FIELD                                 (a static member)
#   base NAME BASE offset N                           (a non-virtual base)
#   base NAME BASE virtual                            (a virtual base)
#   skip NAME                                         (gdb cannot look it up)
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
        lines.append("field %s %s offset %d bitpos %d bitsize %d"
                     % (word(name), word(label), field.bitpos // 8, field.bitpos, field.bitsize))
        inner = field.type.strip_typedefs()
        if inner.code in COMPOUND and inner.name is None:
            describe(lines, dies, name + "." + label, inner, None)


def main():
    gdb.execute("set pagination off")
    gdb.execute("file " + harness.PROGRAM)
    dies, _ = harness.read_dies()
    lines = []
    for die in sorted(dies.values(), key=lambda d: d.offset):
        if die.tag not in CLASSES or not die.name() or "DW_AT_declaration" in die.attributes:
            continue
        name = qualified(die)
        if name is None:
            continue
        try:
            type_ = gdb.lookup_type(name).strip_typedefs()
        except gdb.error:
            lines.append("skip " + word(name))
            continue
        describe(lines, dies, name, type_, die)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


try:
    main()
except Exception as e:  # any failure ends gdb with a non-zero status
    print("layout failed: %s: %s" % (type(e).__name__, e))
    os._exit(1)
