// The naming step of a types database: the build tools' side of the format.
// While a database is built its records refer to each other by numeric
// identifiers (TypeReference words 1 to 0x3FFFFFF) and many types have no
// name; this step gives every type its final mangled name, the key its
// readers look it up by, and turns every identifier into that name.
//
//   ObjectByIndex ids;                 // identifier -> type record handle
//   ids.set(7, handle); ...
//   for each type record:     type->doReplaceIDsByNames(ids);
//   for each class or union:  type->doReplaceDependentIDsByNames(ids);
//   for each function:        function->doReplaceIDsByNames(ids);
//
// Names generated for unnamed records (FixNameVisitor, table in
// GeneratedNames.cc): "v", "b", "Ci", "f"/"d"/"e", the int codes by size and
// signedness ("m" for an unsigned 4-byte int, not "j"), "T:" + target for a
// typedef, "P", "R", "K", "V" + target, "[low..high]v" for a range,
// "[low..high]" + element for an array, "[offsettarget]" target
// "[offsetbase]" base, the tag with its length for enums and classes,
// "F" return arguments "E" for a function and "M:" class + that for a
// method. A rule that needs a name that is missing generates nothing.
// Anonymous enums, classes and unions are named "10._" and a 64-bit
// fingerprint of their contents in 16 lowercase hexadecimal digits
// (getUniquifier, patchTemporaryGeneratedMangledName).
//
// A reference to a record takes the record's final name with every leading
// "T:" removed, so typedefs are transparent to references; a reference to a
// record that stays unnamed becomes 0, an identifier that finds no record
// stays as it is. Each record is named once (the names-resolved bit, which
// also ends cycles); chains of unnamed records are followed up to depth 256.
// Nothing is reported.
//
// Main thread only, with the database being built current.
#ifndef TYPES_GENERATEDNAMES_H
#define TYPES_GENERATEDNAMES_H

#include <cstdint>
#include <vector>

#include "types/TypeVisitors.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

namespace impl {

// Type record handles by numeric identifier.
class ObjectByIndex {
  public:
    // Enters the record under the identifier (the table grows to hold it).
    void set(uint32_t identifier, MemoryIndexType<ondisk::Type> handle);
    // The handle of the identifier; 0 at or past the table's end.
    MemoryIndexType<ondisk::Type> get(uint32_t identifier) const;
    // Its record in the current memory, or null.
    ondisk::Type* deref(uint32_t identifier) const;
    std::size_t size() const { return handles.size(); }

  private:
    std::vector<uint32_t> handles;
};

}  // namespace impl

// "10._" and the uniquifier in 16 lowercase hexadecimal digits replaces,
// in `name`, each length-prefixed source name that holds "._" (its length is
// the single digit before "._"); a null or empty name gives that text alone,
// a name without such a source name is returned unchanged.
_jyx_telva_utl::String patchTemporaryGeneratedMangledName(const char* name, uint64_t uniquifier);

namespace ondisk {

// Gives an unnamed record its generated name (file comment).
class Type::FixNameVisitor : public TypeVisitor {
  public:
    void visitVoidType(Type* type) override;
    void visitTypedefType(ReferringType* type) override;
    void visitConstType(ReferringType* type) override;
    void visitVolatileType(ReferringType* type) override;
    void visitPointerType(ReferringType* type) override;
    void visitReferenceType(ReferringType* type) override;
    void visitFloatType(BuiltinType* type) override;
    void visitComplexType(BuiltinType* type) override;
    void visitBoolType(BuiltinType* type) override;
    void visitIntType(IntType* type) override;
    void visitRangeType(RangeType* type) override;
    void visitArrayType(ArrayType* type) override;
    void visitOffsetType(OffsetType* type) override;
    void visitEnumType(EnumType* type) override;
    void visitFunctionType(FunctionType* type) override;
    void visitMethodType(MethodType* type) override;
    void visitCompoundType(CompoundType* type) override;

    // "F" return-type argument-types "E" of a function record.
    static String mangleFunctionType(const FunctionType* type);
};

// Converts the references a record holds itself: targets of typedef, const,
// volatile, pointer, reference, range and set records; element and index of
// arrays; target and base of offsets; return and arguments of functions,
// and the class of methods. Enums, builtins and classes are left alone.
class Type::ReplaceIDsByNamesVisitor : public TypeVisitor {
  public:
    explicit ReplaceIDsByNamesVisitor(const impl::ObjectByIndex& table) : table(table) {}
    void visitReferringType(ReferringType* type) override;
    void visitTypedefType(ReferringType* type) override;
    void visitArrayType(ArrayType* type) override;
    void visitOffsetType(OffsetType* type) override;
    void visitFunctionType(FunctionType* type) override;
    void visitMethodType(MethodType* type) override;

  private:
    const impl::ObjectByIndex& table;
};

// Converts the member references of classes and unions.
class Type::ReplaceDependentIDsByNamesVisitor : public TypeVisitor {
  public:
    explicit ReplaceDependentIDsByNamesVisitor(const impl::ObjectByIndex& table) : table(table) {}
    void visitCompoundType(CompoundType* type) override;

  private:
    const impl::ObjectByIndex& table;
};

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_GENERATEDNAMES_H
