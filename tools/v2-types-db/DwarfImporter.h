// `v2_types_db import`: the DWARF 4 debug information of a 32-bit ELF file,
// read through elfutils' libdw, as one object-file bundle of a types
// database (through TypesDbWriter, so the naming step names what it makes).
//
// What becomes what (DIE offsets are the keys, hence the identifiers, of the
// naming step; a DIE's type reference is the key of the DIE it names):
//
//   base types           int, float, complex and bool records, named by
//                        their Itanium codes ("i", "j", "c", "d", "b", ...;
//                        an unknown name is left to the naming step)
//   pointer, reference,  pointer, reference (rvalue references too), const,
//   const, volatile,     volatile and typedef records, unnamed (typedefs
//   typedef              become "T:" + target); each typedef also gives a
//                        type name record (kind 1) under its own name
//   restrict, atomic     transparent: references go to the qualified type
//   class, struct,       class and union records named as `typeid` names
//   union, enum          them (TypeMangler.h: "St6vectorIiSaIiEE",
//                        "N3tlm19tlm_generic_payloadE"). Where the ABI's name
//                        cannot be formed, the importer spells one out (nested
//                        names, template arguments "I...E", no substitutions,
//                        std as "3std") and the report lists the type;
//                        anonymous ones get a temporary name that the naming
//                        step replaces by a fingerprint. The tag is the DWARF name, the name
//                        space the enclosing scopes joined by "::". Members:
//                        bases (their byte position as stored, a constant
//                        as DW_OP_plus_uconst), fields (static ones too),
//                        methods with a method type of their own (a function
//                        type for static methods) and their flags. Each
//                        definition with a tag gives a type name (kind 2).
//   array                one array record per dimension, the index type kept
//   subroutine type      function record (varargs from the unspecified
//                        parameters)
//   pointer to member    offset record (target, containing class)
//   subprogram with code function record: frame base, parameters, the
//                        outermost block with the locals, nested blocks
//   variable             global (kind 1) at namespace scope, local static
//                        (3) or automatic (4) in functions
//
// Demangled names of functions, methods and variables come from the
// linkage name when it is a C++ mangling (begins "_Z"); any other name (a C
// function "Ss", a global "i") is its own demangled name.
//
// Location descriptions are stored as their bytes; a location list is
// copied from .debug_loc into the form the calculator reads
// (dwarf2/DwarfUtil.h): a 0 byte, a base-address entry for the unit's base,
// then the list's entries through its end entry.
//
// Refused with an Exception (nothing imported): a file that is no ELF file,
// an ELF class other than 32-bit or a big-endian file, no debug information,
// any compilation unit that is not DWARF 4 or has no 4-byte addresses, a
// location list that runs past its section. Constructs outside the records'
// model (inlined subroutines, call sites, labels, imported declarations,
// unspecified types, variables without location, DIEs nested deeper than 256
// ...) are skipped and counted in the report.
#ifndef TOOLS_V2_TYPES_DB_DWARFIMPORTER_H
#define TOOLS_V2_TYPES_DB_DWARFIMPORTER_H

#include <cstddef>
#include <map>
#include <string>

#include "v2-types-db/TypesDbWriter.h"

namespace _jyx_telva_v2 {
namespace types_db {

struct ImportReport {
    std::size_t units = 0;
    std::size_t functions = 0;
    std::size_t variables = 0;
    std::size_t typeNames = 0;
    // What was skipped, by DWARF tag name or by a short description.
    std::map<std::string, std::size_t> skipped;
    // The types whose ABI name could not be formed (they keep the name the
    // importer spells out), by their names in the source, with the reason.
    std::map<std::string, std::string> unformed;
};

// Imports the ELF file at `path` into the writer (its object file is the
// file's absolute path, loaded at the address it was linked for) and
// finishes the writer.
void importElf(const std::string& path, TypesDbWriter& writer, ImportReport& report);

}  // namespace types_db
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_TYPES_DB_DWARFIMPORTER_H
