// The name C++ declarations and gdb's `whatis` give a type of the types
// database, for what the user reads of the program (a global's type) and for
// what gdb is asked to print (`{TYPE} ADDRESS`):
//
//   builtins             their names: "int", "unsigned int", "long long"
//   class, union, enum   the stored (mangled) name demangled: "Totals",
//                        "(anonymous namespace)::Thing",
//                        "sc_core::sc_signal<bool, (sc_core::sc_writer_policy)0>";
//                        the tag when the name does not demangle
//   typedef              its own name
//   array                the element, then the bounds: "short [4]",
//                        "int [2][3]"
//   pointer, reference   after the target: "char *", "Totals **", "Totals &"
//   const, volatile      before what they qualify, once: "const Totals [2]"
//                        for a const array of const elements; after a
//                        pointer: "char * const"
//   set, offset,         their visible names (TypePointer::getTypeVisibleName)
//   function, a pointer
//   to an array
//
// Main thread only (the type's database is bound for the call).
#ifndef TYPES_CPPTYPENAME_H
#define TYPES_CPPTYPENAME_H

#include <string>

#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace types {

// The name above; empty for a null handle or when it cannot be told (a
// target that does not resolve, a damaged database).
std::string cppTypeName(const TypePointer& type);

// The same name as gdb's expressions take it: gdb's parser reads
// "(anonymous namespace)" as a call of a function "anonymous", so a class,
// enum or typedef name that holds it is quoted whole, as gdb looks up a
// quoted name: "'(anonymous namespace)::Thing' *",
// "'std::vector<(anonymous namespace)::Thing, ...>'". Other names are
// cppTypeName's.
std::string debuggerTypeName(const TypePointer& type);

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_CPPTYPENAME_H
