// The fixed set of queries the damaged-file tests and the fuzz target run
// over a types database read from untrusted bytes: every lookup, visitor and
// table walk the rest of the program uses, over the records the tables hold
// (bounded), and the maintenance operations last. Whatever the bytes, it
// must end with answers, never a crash or a hang.
#ifndef TESTS_TYPES_EXERCISE_TYPESEXERCISE_H
#define TESTS_TYPES_EXERCISE_TYPESEXERCISE_H

#include <string>

#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"

namespace types_test {

using namespace _jyx_telva_v2::types::build;

// Runs the queries on `data` and returns their answers, one "question:
// answer" line each, for comparison between runs. At most `maxRecords`
// records of each table are visited. The source index is built through
// whatever filters the current interpreter defines. Ends with removing
// every object file and the unused records, and with writing the database
// to memory and reading it back.
std::string exerciseDatabase(_jyx_telva_v2::types::TypesData* data, unsigned maxRecords = 500);

// Builds the database the damaged-file tests and the fuzz seeds start from:
// two object files, classes with bases, fields and methods, standard
// containers, enums, arrays, functions with parameters and nested blocks,
// variables and names.
void buildRichDatabase(TypesBuilder& builder);

}  // namespace types_test

#endif  // TESTS_TYPES_EXERCISE_TYPESEXERCISE_H
