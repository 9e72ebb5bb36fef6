// The writer side of a types database, as the build tools make one: records
// are created with numeric identifiers in their type references, then the
// naming step (types/GeneratedNames.h) gives every type its final name and
// turns the identifiers into names, and only then are the records entered
// into the tables under their names, equal records once.
//
//   TypesDbWriter w;
//   w.objectFile("/build/a.out", 0, 0);
//   uint32_t t = w.newType(key, Type::kPointer, nullptr);
//   w.record<ReferringType>(t)->target.word = w.reference(otherKey);
//   ...
//   w.finish();          // naming and registration
//   w.write(path);       // the file appears complete or not at all
//
// Keys: the clients' own identifiers of types (numbers of a description,
// DIE offsets of debug information), any 64-bit value but 0. The writer
// numbers them densely in order of first use; those numbers are the
// identifiers of the naming step, so a key that was referenced but never
// defined is reported by `undefinedKeys` before finishing.
//
// Tables, as the record maker keeps them (types/build): every named
// record is entered into the root table of its kind and into that table of
// the object file (when one was chosen); only the object file's entry counts
// as a lock. A record equal (by its kind's equality) to one already entered
// is deleted and the entered one is used. Nothing is keyed twice: a class,
// union or enum defined again under the name of one entered before is
// deleted too, the first one kept; when it is the same type described in
// part (equal kind, size, bases and fields; the methods a unit declares may
// differ) it counts as merged, otherwise as a different type with that name
// (`getConflicts`). A type that stays unnamed (a cycle of unnamed records)
// cannot be looked up and is deleted, counted in `getUnnamedCount`.
//
// Errors (Exception): more types than identifiers (0x3FFFFFF), a write that
// fails. Main thread only.
#ifndef TOOLS_V2_TYPES_DB_TYPESDBWRITER_H
#define TOOLS_V2_TYPES_DB_TYPESDBWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "types/GeneratedNames.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"

namespace _jyx_telva_v2 {
namespace types_db {

using types::ondisk::Type;
namespace build = types::build;
typedef std::vector<uint8_t> Bytes;

class TypesDbWriter {
  public:
    TypesDbWriter();
    ~TypesDbWriter();
    TypesDbWriter(const TypesDbWriter&) = delete;
    TypesDbWriter& operator=(const TypesDbWriter&) = delete;

    types::TypesData* data() const { return builder.data(); }

    // The object file the records made from now on belong to (the load
    // shift of its functions and variables is load address minus VMA).
    void objectFile(const char* path, int32_t loadAddress, int32_t vma);

    // ---- Types ------------------------------------------------------------

    // A zeroed type record of `kind` (its full record size), named `name`
    // (null: unnamed until the naming step), entered under `key`; 0 when
    // the key has a record already (that one is kept).
    uint32_t newType(uint64_t key, Type::Kind kind, const char* name);
    bool isDefined(uint64_t key) const;
    // The reference word of a key (its identifier); 0 for key 0.
    uint32_t reference(uint64_t key);
    // A reference word holding a mangled name (one reference held).
    uint32_t reference(const char* mangledName) { return builder.text(mangledName); }
    // The keys referenced but never defined, in order of first use.
    std::vector<uint64_t> undefinedKeys() const;

    uint32_t text(const char* value) { return builder.text(value); }
    uint32_t bytes(const Bytes& value) { return builder.bytes(value); }
    template <class T>
    T* record(uint32_t handle) {
        return static_cast<T*>(builder.at(handle));
    }

    // ---- Members, functions, variables, names -------------------------------
    // Made by the builder's record makers (types/build/TypesBuilder.h,
    // type references as reference words); functions, variables and type
    // names are entered here for the naming step and the tables.

    build::TypesBuilder& records() { return builder; }
    uint32_t newFunction(const build::FunctionRecord& function) {
        const uint32_t handle = builder.makeFunction(function);
        functions.push_back(handle);
        return handle;
    }
    void newVariable(const build::VariableRecord& variable) {
        variables.push_back(builder.makeVariable(variable));
    }
    void newTypeName(const char* name, uint32_t type, const char* file, uint32_t line,
                     uint8_t kind) {
        typeNames.push_back(builder.makeTypeName(name, build::byWord(type), file, line, kind));
    }

    // ---- Finishing ------------------------------------------------------------

    // The naming step over every record, then the tables.
    void finish();
    // Writes the file through a temporary file beside it, renamed at the
    // end once every byte reached it (TypesData::write): a failure leaves
    // `path` as it was and throws an Exception naming it.
    void write(const std::string& path);

    // Counts after finish.
    std::size_t getTypeCount() const { return typeCount; }
    std::size_t getDuplicateCount() const { return duplicates; }
    std::size_t getUnnamedCount() const { return unnamed; }
    // The names of the different types skipped because another type had
    // the name first, in order.
    const std::vector<std::string>& getConflicts() const { return conflicts; }

  private:
    uint32_t identifierOf(uint64_t key);
    // The definition entered before under the name of the class, union or
    // enum definition `handle`; 0 when none (or for other records).
    uint32_t enteredDefinition(uint32_t handle);

    build::TypesBuilder builder;
    types::impl::ObjectByIndex identifiers;
    std::unordered_map<uint64_t, uint32_t> keys;  // key -> identifier
    std::vector<uint64_t> keyOrder;               // identifier - 1 -> key
    std::vector<uint32_t> types;                  // type records in creation order
    std::vector<uint32_t> functions;
    std::vector<uint32_t> variables;
    std::vector<uint32_t> typeNames;
    std::size_t typeCount;
    std::size_t duplicates;
    std::size_t unnamed;
    std::vector<std::string> conflicts;
};

}  // namespace types_db
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_TYPES_DB_TYPESDBWRITER_H
