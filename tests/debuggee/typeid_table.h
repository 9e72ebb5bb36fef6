// The table the fixture program prints of its own type names, for the
// types-database tests: each row the name `typeid` gives a type (the
// compiler's Itanium ABI mangling, the key the types database must hold for
// that type), the source name and integer template argument the class-name
// parser must read from it, the type's size, and the type as written.
//
// Printed one row a line at the start of the program, as
//   typeid NAME SOURCE VALUE SIZE SPELLING
// (SOURCE "-" when the parser reads no source name; SPELLING runs to the
// end of the line); the harness records them (harness.py).
#ifndef FIXTURE_TYPEID_TABLE_H
#define FIXTURE_TYPEID_TABLE_H

#include <cstdio>
#include <typeinfo>

struct FixtureTypeRow {
    const char* name;
    const char* source;
    int value;
    unsigned size;
    const char* spelling;
};

// One row: the parser's source name and integer, then the type.
#define FIXTURE_TYPE_ROW(source, value, ...) \
    { typeid(__VA_ARGS__).name(), source, value, unsigned(sizeof(__VA_ARGS__)), #__VA_ARGS__ }

template <int N>
void fixture_print_type_rows(const FixtureTypeRow (&rows)[N]) {
    for (const FixtureTypeRow& row : rows) {
        std::printf("typeid %s %s %d %u %s\n", row.name, row.source, row.value, row.size,
                    row.spelling);
    }
    std::fflush(stdout);
}

// The units' tables (typeid_names.cc, typeid_names_old_abi.cc).
void fixture_type_names();
void fixture_type_names_old_abi();

#endif  // FIXTURE_TYPEID_TABLE_H
