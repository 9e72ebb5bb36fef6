// The fixture programs' debug information as types databases: the -O0 and
// -O2 programs and the SystemC program (tests/debuggee) imported once per process with the
// types-database tool's library, written to files and read back, with the
// qualified names of their classes, and gdb's layout answers
// (tests/debuggee/layout.py) read from the facts.
#ifndef TESTS_TYPES_REAL_REALTYPESSUPPORT_H
#define TESTS_TYPES_REAL_REALTYPESSUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "object/Object.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "v2-types-db/DwarfImporter.h"

namespace types_real {

struct Imported {
    _jyx_telva_object::ObjRef<_jyx_telva_v2::types::TypesData> data;
    _jyx_telva_v2::types_db::ImportReport report;
    std::string file;  // the database file
    // The names of different types skipped for a name taken (TypesDbWriter).
    std::vector<std::string> conflicts;
};

// The imported -O0 and -O2 programs (throws std::runtime_error when the
// import fails).
const Imported& importedO0();
const Imported& importedO2();
// The SystemC program (tests/debuggee/sc_fixture.cc), imported the same way.
const Imported& importedSystemC();

// Every class, structure and union definition of a database by its
// qualified name (name space "::" tag); anonymous ones are left out. With
// `declarations`, also the classes only declared (forward declarations).
std::map<std::string, _jyx_telva_v2::types::TypePointer> classesByQualifiedName(
    _jyx_telva_v2::types::TypesData* data, bool declarations = false);

// The records of layout.txt, split into words.
std::vector<std::vector<std::string>> layoutRecords();

}  // namespace types_real

#endif  // TESTS_TYPES_REAL_REALTYPESSUPPORT_H
