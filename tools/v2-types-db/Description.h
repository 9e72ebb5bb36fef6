// The plain-text description from which `v2_types_db build` makes a types
// database: one record a line, words separated by blanks, a word in double
// quotes may hold blanks (\" and \\ inside), "#" at the start of a word
// begins a comment. Records with members (enums, function and method types,
// classes, functions, blocks) open a body that the line "end" closes.
//
//   object PATH [load N] [vma N]          the object file of what follows
//   type ID KIND ARGS [name TEXT] [rank N]
//     KIND ARGS:  void | int SIZE [unsigned] | float SIZE | complex SIZE
//                 | bool SIZE | typedef REF | const REF | volatile REF
//                 | pointer REF | reference REF
//                 | array REF LOW HIGH [index REF] | offset REF BASE-REF
//                 | enum [tag TEXT] [size N]                body: value NAME N
//                   (N 1, 2, 4 or 8; without it none is recorded: read as 4)
//                 | function REF [varargs]                  body: argument REF
//                 | method CLASS-REF REF [varargs]          body: argument REF
//                 | struct|class|union SIZE [tag TEXT] [namespace TEXT]
//                   [declaration] [vptrbase REF]            body: members
//     members:    base REF [offset N | at HEX] [virtual] [visibility N]
//                 field NAME REF [offset N | at HEX] [size N] [bits N]
//                   [bitoffset N] [visibility N]
//                 static NAME REF [physical TEXT] [demangled TEXT] [visibility N]
//                 method NAME REF [flags N] [physical TEXT] [demangled TEXT]
//                   [context REF] [vtable HEX]
//   typename NAME REF [file TEXT] [line N] [kind N]
//   function MANGLED REF [demangled TEXT] [file TEXT] [line N] [low N]
//     [high N] [framebase HEX] [linkage N]                  body: below
//     parameter NAME REF [location HEX] [file TEXT] [line N] [kind N]
//     local NAME REF [location HEX] [kind N]    (in the innermost open block)
//     block ... end                             (a nested block)
//   variable MANGLED REF [demangled TEXT] [file TEXT] [line N] [location HEX]
//     [kind N] [linkage N]
//
// ID is a number; REF is a number (the type of that ID, which may be
// defined later), "-" for none, or any other word as a mangled name. N is a
// decimal or "0x" hexadecimal number (bounds and load addresses signed);
// HEX is bytes as hexadecimal digit pairs ("2308" is DW_OP_plus_uconst 8),
// "-" for none. Records without a name are named by the naming step
// (types/GeneratedNames.h). Defaults: visibility 1, method flags 0xAF (an
// ordinary method of visibility 1, not static, virtual, const or volatile),
// variable kind 1 (local kind 4), other kinds and linkages 0.
//
// A line holds at most 65536 bytes and no NUL byte (the input may be
// anything: a longer line is refused before it fills the memory); words are
// quoted short in messages.
//
// Errors are Exceptions whose text begins "line N: " with the line of the
// fault (for an ID never defined, the line of its first use).
#ifndef TOOLS_V2_TYPES_DB_DESCRIPTION_H
#define TOOLS_V2_TYPES_DB_DESCRIPTION_H

#include "utl/LineReader.h"
#include "v2-types-db/TypesDbWriter.h"

namespace _jyx_telva_v2 {
namespace types_db {

// Reads the whole description into the writer (then finished).
void readDescription(_jyx_telva_utl::LineReader& lines, TypesDbWriter& writer);

}  // namespace types_db
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_TYPES_DB_DESCRIPTION_H
