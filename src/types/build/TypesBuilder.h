// The record maker of types databases: it makes records at the layouts of
// types/TypeRecords.h, registers them in the root tables and in the tables
// of an object file, and writes real files through TypesData::write. The
// program itself never writes records; the types-database tool
// (tools/v2-types-db) makes its files through this stage, and the tests
// build their databases with it.
//
//   TypesBuilder b;                                // an empty database
//   b.objectFile("/build/a.out", "DWARF", 0x1000, 0);
//   b.builtin(Type::kInt, "i", 4);
//   b.pointer("Pi", "i");
//   b.compound(Type::kStruct, "3Foo", "Foo", 8).field("x", "i", 0).done();
//   b.function("_Z1fv", "f()", "i", "/src/a.cc", 12, 0x100, 0x140);
//   b.write(path);
//
// Registration: a type goes into the root's tagged table (classes, unions
// and enums) or untagged table (every other kind) and into the same table of
// the current object file's data; names, functions and variables likewise.
// Lock counts count the object files that hold a record: the root's own
// entry does not count (the builder takes its lock back), so dropping the
// last object file holding a record leaves it for removeUnusedData.
// Records made while no object file is chosen are in the root tables only,
// with lock count 0. `setRegistration` turns registration off for records
// that are only reachable through references.
//
// Every record made and every object file chosen marks the database's
// derived indexes (source index, typenames map, function addresses)
// outdated, so they show it at their next use. Every call binds the
// database as current for its own duration. Texts are interned with one
// reference per field that names them, as the records' deletion expects.
#ifndef TYPES_BUILD_TYPESBUILDER_H
#define TYPES_BUILD_TYPESBUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "object/Object.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {
namespace build {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::ondisk::Type;
typedef std::vector<uint8_t> Bytes;

class TypesBuilder;

// The byte offset of a list (or any member) in its record class (offsetof
// is only conditionally supported on the derived record classes).
template <class R, class L>
std::size_t listOffset(L R::*member) {
    alignas(R) static char probe[sizeof(R)];
    const R* record = reinterpret_cast<const R*>(probe);
    return std::size_t(reinterpret_cast<const char*>(&(record->*member)) - probe);
}

// A type reference as the record makers take it: a mangled name, interned
// when the record is made (null: none), or a ready reference word (a name's
// handle or a numeric identifier of a database being built).
struct TypeRef {
    const char* name = nullptr;
    uint32_t word = 0;
};
inline TypeRef named(const char* name) { return TypeRef{name, 0}; }
inline TypeRef byWord(uint32_t word) { return TypeRef{nullptr, word}; }

// The fields of member, function and variable records for the record
// makers; texts may be null.
struct FieldRecord {
    const char* name = nullptr;
    TypeRef type;
    bool isStatic = false;
    Bytes position;  // data members
    uint32_t byteSize = 0;
    int32_t bitSize = 0;
    uint8_t bitOffset = 0;
    unsigned visibility = 1;
    const char* physicalName = nullptr;  // static members
    const char* demangledName = nullptr;
};
struct MethodRecord {
    const char* name = nullptr;
    TypeRef methodType;
    TypeRef context;
    uint16_t flags = 0;
    const char* physicalName = nullptr;
    const char* demangledName = nullptr;
    Bytes virtualTableOffset;
};
struct FunctionRecord {
    const char* mangledName = nullptr;
    const char* demangledName = nullptr;
    TypeRef returnType;
    const char* file = nullptr;
    uint32_t line = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    Bytes frameBase;
    uint32_t linkage = 0;
};
struct VariableRecord {
    const char* name = nullptr;  // the mangled name of a global
    const char* demangledName = nullptr;
    TypeRef type;
    const char* file = nullptr;
    uint32_t line = 0;
    Bytes location;
    unsigned kind = 1;
    unsigned linkage = 0;
};

// Adds members to a class or union made by TypesBuilder::compound.
class CompoundBuilder {
  public:
    CompoundBuilder(TypesBuilder& builder, uint32_t handle) : builder(builder), handle(handle) {}

    // A base class: reference, byte position, visibility and virtuality
    // nibbles (virtuality 0: a virtual base).
    CompoundBuilder& base(const char* type, const Bytes& position = {}, unsigned visibility = 1,
                          unsigned virtuality = 1);
    // A data member at `offset` bytes (its byte position is a
    // DW_OP_plus_uconst of it), or a static member with physical and
    // demangled names when `isStatic`.
    CompoundBuilder& field(const char* name, const char* type, uint32_t offset,
                           uint32_t byteSize = 4, unsigned visibility = 1);
    CompoundBuilder& staticField(const char* name, const char* type, const char* physName,
                                 const char* demangled, unsigned visibility = 1);
    // A member function; `flags` is the 16-bit flags word (TypeRecords.h).
    CompoundBuilder& method(const char* name, const char* methodType, uint16_t flags,
                            const char* physName = nullptr, const char* demangled = nullptr,
                            const char* context = nullptr, const Bytes& vtableOffset = {});
    CompoundBuilder& forwardDeclaration();
    CompoundBuilder& rank(uint32_t value);
    CompoundBuilder& vptrBase(const char* type);
    CompoundBuilder& nameSpace(const char* text);

    MemoryIndexType<Type> done() const { return MemoryIndexType<Type>(handle); }

  private:
    TypesBuilder& builder;
    uint32_t handle;
};

// Adds parameters and blocks to a function made by TypesBuilder::function.
class FunctionBuilder {
  public:
    FunctionBuilder(TypesBuilder& builder, uint32_t handle) : builder(builder), handle(handle) {}

    FunctionBuilder& parameter(const char* name, const char* type, const char* file = nullptr,
                               uint32_t line = 0, const Bytes& location = {}, uint32_t kind = 0);
    FunctionBuilder& frameBase(const Bytes& bytes);
    FunctionBuilder& linkage(uint32_t value);
    // A local variable of kind `kind` in the block at `path` (indices of
    // nested blocks from the outermost, which is made on first use; missing
    // blocks are added).
    FunctionBuilder& local(const std::vector<unsigned>& path, const char* name, const char* type,
                           const Bytes& location = {}, unsigned kind = 4);

    MemoryIndexType<_jyx_telva_v2::types::ondisk::Function> done() const {
        return MemoryIndexType<_jyx_telva_v2::types::ondisk::Function>(handle);
    }

  private:
    TypesBuilder& builder;
    uint32_t handle;
};

class TypesBuilder {
  public:
    // An empty database made by TypesData::create, held for the builder's
    // life.
    TypesBuilder();
    explicit TypesBuilder(TypesData* existing);
    ~TypesBuilder();

    TypesData* data() const { return database; }

    // The object file whose tables receive the records made next.
    void objectFile(const char* path, const char* format = "DWARF", int32_t loadAddress = 0,
                    int32_t vma = 0);
    // No object file: records go to the root tables only.
    void noObjectFile();
    // Whether records are entered into tables at all.
    void setRegistration(bool on) { registration = on; }
    void setMergeCounter(int32_t value);

    // ---- Types ------------------------------------------------------------
    MemoryIndexType<Type> plain(Type::Kind kind, const char* name);  // illegal, void, others
    MemoryIndexType<Type> builtin(Type::Kind kind, const char* name, uint32_t size,
                                  bool isUnsigned = false);
    // typedef, const, volatile, pointer, reference, set
    MemoryIndexType<Type> referring(Type::Kind kind, const char* name, const char* target);
    MemoryIndexType<Type> pointer(const char* name, const char* target) {
        return referring(Type::kPointer, name, target);
    }
    MemoryIndexType<Type> range(const char* name, const char* element, int32_t low, int32_t high);
    MemoryIndexType<Type> array(const char* name, const char* element, int32_t low, int32_t high,
                                const char* index = nullptr);
    MemoryIndexType<Type> offset(const char* name, const char* target, const char* base);
    // `size` the byte size (0: none recorded, read as 4).
    MemoryIndexType<Type> enumeration(
        const char* name, const char* tag,
        std::initializer_list<std::pair<const char*, uint32_t>> values,
        const char* secondText = nullptr, uint8_t size = 0);
    // A function type, or a method type of `classType` when it is given.
    MemoryIndexType<Type> functionType(const char* name, const char* returnType,
                                       std::initializer_list<const char*> arguments,
                                       bool varargs = false, const char* classType = nullptr);
    CompoundBuilder compound(Type::Kind kind, const char* name, const char* tag, uint32_t size);

    // ---- Names, functions, variables ------------------------------------
    MemoryIndexType<_jyx_telva_v2::types::ondisk::NameInfo> typeName(
        const char* name, const char* type, const char* file, uint32_t line, uint8_t kind = 0);
    FunctionBuilder function(const char* mangled, const char* demangled, const char* returnType,
                             const char* file, uint32_t line, uint32_t start, uint32_t end);
    MemoryIndexType<_jyx_telva_v2::types::ondisk::Variable> variable(
        const char* mangled, const char* demangled, const char* type, const char* file,
        uint32_t line, const Bytes& location = {}, unsigned kind = 1, unsigned linkage = 0);

    // Writes the database to `path` (TypesData::write).
    void write(const std::string& path);

    // Enters a record made with registration off (a Type, NameInfo,
    // Function or Variable, named by now) into the tables as registration
    // does, unless its table holds an equal record of its name: that record
    // is entered into the current object file's table instead and the new
    // one is deleted. The handle of the record entered.
    template <class T>
    uint32_t enterUnique(uint32_t handle);

    // ---- Record makers ----------------------------------------------------
    // What the makers above and the tools' writer of databases
    // (tools/v2-types-db) build on. Members are appended to their owner's
    // list; functions, variables and names are made without registration.
    // Functions and global variables take the object file's load shift, a
    // local one only when its kind has a fixed address (1 to 3). Texts are
    // interned after the record is made, in the order of its fields.

    void addBase(uint32_t compound, TypeRef type, const Bytes& position, unsigned visibility,
                 unsigned virtuality);
    void addField(uint32_t compound, const FieldRecord& field);
    void addMethod(uint32_t compound, const MethodRecord& method);
    void addEnumerator(uint32_t enumeration, const char* name, uint32_t value);
    void addArgument(uint32_t functionType, TypeRef type);
    uint32_t makeFunction(const FunctionRecord& function);
    void addParameter(uint32_t function, const char* name, TypeRef type, const char* file,
                      uint32_t line, const Bytes& location, uint32_t kind);
    // The function's outermost block, made on first use.
    uint32_t outermostBlock(uint32_t function);
    // A block appended to the nested blocks of `parent`.
    uint32_t newBlock(uint32_t function, uint32_t parent);
    void addLocal(uint32_t block, const VariableRecord& variable);
    uint32_t makeVariable(const VariableRecord& variable);
    uint32_t makeTypeName(const char* name, TypeRef type, const char* file, uint32_t line,
                          uint8_t kind);
    // The reference word of a TypeRef (a name is interned).
    uint32_t reference(const TypeRef& type) {
        return type.name != nullptr ? text(type.name) : type.word;
    }

    // ---- For the member builders ----------------------------------------
    // A zeroed record of `bytes` bytes; its handle.
    uint32_t allocate(std::size_t bytes);
    // A text / byte block with one reference for the field; 0 for null or
    // nothing.
    uint32_t text(const char* value);
    uint32_t bytes(const Bytes& value);
    // Appends a zeroed element of `bytes` bytes to the list at `list` (the
    // owner's first/last words) and returns its handle.
    uint32_t appendElement(uint32_t owner, std::size_t listOffset, std::size_t bytes);
    // The slot of a handle in the database's memory.
    void* at(uint32_t handle);

  private:
    friend class CompoundBuilder;
    friend class FunctionBuilder;

    // The load shift of records of the current object file.
    int32_t currentShift() const { return loadShift; }
    // A type record with its header; registered.
    uint32_t makeType(Type::Kind kind, const char* name, std::size_t bytes);
    void fillVariable(uint32_t handle, const VariableRecord& fields, uint32_t block, bool shifted);
    void registerType(uint32_t handle);
    template <class T>
    void registerRecord(uint32_t handle, int which);
    // Enters the record into table `which` of the root and of the current
    // object file; with `unique`, an equal record entered already takes its
    // place (the new one is deleted). The handle entered.
    template <class T>
    uint32_t enterRecord(uint32_t handle, int which, bool unique);

    _jyx_telva_object::ObjRef<TypesData> database;
    std::string objectPath;
    std::string objectFormat;
    bool hasObjectFile;
    bool registration;
    int32_t loadShift;
};

// Bytes of DW_OP_plus_uconst `offset` (a member's byte position).
Bytes plusUconst(uint32_t offset);
// Bytes of DW_OP_addr `address` (a global's location).
Bytes addressLocation(uint32_t address);

}  // namespace build
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_BUILD_TYPESBUILDER_H
