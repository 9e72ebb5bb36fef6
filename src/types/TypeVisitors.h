// Visitors over type records: every question that depends on a type's kind
// (size, pointee, what lies under const and typedef layers, base classes,
// the visible name, the dump, deletion) is a visitor with one operation per
// kind, run over a record by Type::dispatch.
//
// Two bases with the same operations: TypeVisitor visits records it may
// change, ConstTypeVisitor visits them read-only. Each operation falls back
// along the record class tree (TypeRecords.h):
//
//   slot  operation            default
//   0     visitType            nothing
//   1     visitIllegalType     visitType
//   2     visitVoidType        visitType
//   3     visitReferringType   visitType
//   4     visitTypedefType     resolves the target and dispatches this
//                              visitor on it (typedefs are transparent)
//   5-8   visitConst/Volatile/Pointer/ReferenceType   visitReferringType
//   9     visitTypeWithSize    visitType
//   10    visitBuiltinType     visitTypeWithSize
//   11-14 visitFloat/Complex/Bool/IntType             visitBuiltinType
//   15    visitRangeType       visitReferringType
//   16    visitArrayType       visitRangeType
//   17    visitSetType         visitReferringType
//   18    visitOffsetType      visitReferringType
//   19    visitEnumType        visitType
//   20    visitFunctionType    visitReferringType
//   21    visitMethodType      visitFunctionType
//   22    visitCompoundType    visitTypeWithSize
//   23    visitClassType       visitCompoundType
//   24    visitUnionType       visitCompoundType
//
// Dispatch by kind code: 0 illegal, 1 void, 2 typedef, 3 const, 4 volatile,
// 5 pointer, 6 reference, 7 int, 8 float, 9 complex, 10 bool, 11 range, 12
// array, 13 set, 14 offset, 15 enum, 16 function, 17 method, 18 and 19
// class, 20 and 21 union; codes 22 to 127 call nothing.
//
// Damaged databases: every visit of another record (a typedef's target, a
// base class, an element, an argument, a container's element) passes an
// impl::VisitDepth; past depth 256 or 100,000 visits the visit is not made
// and the operation that ran the visitor answers its neutral result (size 0,
// null record, false, the empty name). Base-class walks visit each class
// once per question, so diamond-shaped hierarchies cost no more than their
// classes.
//
// Main thread only, with the record's database current.
#ifndef TYPES_TYPEVISITORS_H
#define TYPES_TYPEVISITORS_H

#include <type_traits>
#include <vector>

#include "types/TypeRecords.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

using namespace ondisk;

// The visitor base over records that are const (Const true) or not.
template <bool Const>
class BasicTypeVisitor {
  public:
    template <class R>
    using Rec = typename std::conditional<Const, const R, R>::type;

    virtual void visitType(Rec<Type>*) {}
    virtual void visitIllegalType(Rec<Type>* type) { visitType(type); }
    virtual void visitVoidType(Rec<Type>* type) { visitType(type); }
    virtual void visitReferringType(Rec<ReferringType>* type) { visitType(type); }
    // Resolves the target and dispatches this visitor on it.
    virtual void visitTypedefType(Rec<ReferringType>* type);
    virtual void visitConstType(Rec<ReferringType>* type) { visitReferringType(type); }
    virtual void visitVolatileType(Rec<ReferringType>* type) { visitReferringType(type); }
    virtual void visitPointerType(Rec<ReferringType>* type) { visitReferringType(type); }
    virtual void visitReferenceType(Rec<ReferringType>* type) { visitReferringType(type); }
    virtual void visitTypeWithSize(Rec<TypeWithSize>* type) { visitType(type); }
    virtual void visitBuiltinType(Rec<BuiltinType>* type) { visitTypeWithSize(type); }
    virtual void visitFloatType(Rec<BuiltinType>* type) { visitBuiltinType(type); }
    virtual void visitComplexType(Rec<BuiltinType>* type) { visitBuiltinType(type); }
    virtual void visitBoolType(Rec<BuiltinType>* type) { visitBuiltinType(type); }
    virtual void visitIntType(Rec<IntType>* type) { visitBuiltinType(type); }
    virtual void visitRangeType(Rec<RangeType>* type) { visitReferringType(type); }
    virtual void visitArrayType(Rec<ArrayType>* type) { visitRangeType(type); }
    virtual void visitSetType(Rec<SetType>* type) { visitReferringType(type); }
    virtual void visitOffsetType(Rec<OffsetType>* type) { visitReferringType(type); }
    virtual void visitEnumType(Rec<EnumType>* type) { visitType(type); }
    virtual void visitFunctionType(Rec<FunctionType>* type) { visitReferringType(type); }
    virtual void visitMethodType(Rec<MethodType>* type) { visitFunctionType(type); }
    virtual void visitCompoundType(Rec<CompoundType>* type) { visitTypeWithSize(type); }
    virtual void visitClassType(Rec<CompoundType>* type) { visitCompoundType(type); }
    virtual void visitUnionType(Rec<CompoundType>* type) { visitCompoundType(type); }
    virtual ~BasicTypeVisitor() {}

    // Calls the operation of the record's kind; nothing for a null record
    // or a code that is no kind.
    void dispatchOn(Rec<Type>* type);
    // Dispatches this visitor on the type `reference` resolves to, as a
    // nested visit (bounded, see the file comment); nothing when it does
    // not resolve or the bound is reached.
    void visitReferenced(const TypeReference& reference);
};

extern template class BasicTypeVisitor<false>;
extern template class BasicTypeVisitor<true>;

}  // namespace impl

namespace ondisk {

class TypeVisitor : public impl::BasicTypeVisitor<false> {};
class ConstTypeVisitor : public impl::BasicTypeVisitor<true> {};

// Size in bytes: pointers and references 4; int, float, complex, bool,
// class and union their size field; enum and range 4; an array its element
// count times its element's size; offset, const, volatile and typedef their
// target's. Everything else, and a target that does not resolve, 0.
class Type::GetSizeVisitor : public ConstTypeVisitor {
  public:
    GetSizeVisitor() : size(0) {}
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;
    void visitPointerType(const ReferringType* type) override;
    void visitReferenceType(const ReferringType* type) override;
    void visitTypeWithSize(const TypeWithSize* type) override;
    void visitRangeType(const RangeType* type) override;
    void visitArrayType(const ArrayType* type) override;
    void visitOffsetType(const OffsetType* type) override;
    void visitEnumType(const EnumType* type) override;

    // The element count of an array: |high - low| + 1, and 0 when high is
    // one below low (the form of zero-length and unknown extents).
    static uint64_t getElementCount(int32_t low, int32_t high);

    uint64_t size;
};

// The pointee of a pointer or reference, through const, volatile and
// typedef layers.
class Type::PointerDerefVisitor : public ConstTypeVisitor {
  public:
    PointerDerefVisitor() : result(nullptr) {}
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;
    void visitPointerType(const ReferringType* type) override;
    void visitReferenceType(const ReferringType* type) override;

    Type* result;
};

// The first record below const, volatile and typedef layers.
class Type::PeelOffConstAndVolatileTypesVisitor : public ConstTypeVisitor {
  public:
    PeelOffConstAndVolatileTypesVisitor() : result(nullptr) {}
    void visitType(const Type* type) override;
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;

    Type* result;
};

// The record below every pointer, reference, const, volatile and typedef
// layer, counting the pointer and reference layers.
class Type::PeelReferringTypesVisitor : public ConstTypeVisitor {
  public:
    explicit PeelReferringTypesVisitor(unsigned& levels) : result(nullptr), levels(&levels) {}
    void visitType(const Type* type) override;
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;
    void visitPointerType(const ReferringType* type) override;
    void visitReferenceType(const ReferringType* type) override;

    Type* result;
    unsigned* levels;

  private:
    void peelLayer(const ReferringType* type);
};

// Whether some direct or indirect base class has the wanted mangled name;
// the record itself is not compared. Each class is walked once.
class Type::IsSubtypeVisitor : public ConstTypeVisitor {
  public:
    explicit IsSubtypeVisitor(const char* wanted) : wanted(wanted), found(false) {}
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;
    void visitCompoundType(const CompoundType* type) override;

    String wanted;
    bool found;

  private:
    std::vector<const Type*> walked;
};

// The diagnostic dump of one record (texts in TypeVisitors.cc).
class Type::PrintTypeVisitor : public ConstTypeVisitor {
  public:
    PrintTypeVisitor(OutputStream& out, unsigned index);
    void visitIllegalType(const Type* type) override;
    void visitVoidType(const Type* type) override;
    void visitTypedefType(const ReferringType* type) override;
    void visitConstType(const ReferringType* type) override;
    void visitVolatileType(const ReferringType* type) override;
    void visitPointerType(const ReferringType* type) override;
    void visitReferenceType(const ReferringType* type) override;
    void visitFloatType(const BuiltinType* type) override;
    void visitComplexType(const BuiltinType* type) override;
    void visitBoolType(const BuiltinType* type) override;
    void visitIntType(const IntType* type) override;
    void visitRangeType(const RangeType* type) override;
    void visitArrayType(const ArrayType* type) override;
    void visitSetType(const SetType* type) override;
    void visitOffsetType(const OffsetType* type) override;
    void visitEnumType(const EnumType* type) override;
    void visitFunctionType(const FunctionType* type) override;
    void visitMethodType(const MethodType* type) override;
    void visitCompoundType(const CompoundType* type) override;

  private:
    // "Type " index " " name " (" lock count " refs): ".
    void printHeader(const Type* type);
    void printReferring(const ReferringType* type, const char* what);
    void printArguments(const FunctionType* type);

    OutputStream& out;
    unsigned index;
    _jyx_telva_utl::FormattedOutputStream hex;
};

// The name a user sees: prefix followed by suffix (rules in
// TypeVisitors.cc).
class Type::VisibleNameVisitor : public TypeVisitor {
  public:
    VisibleNameVisitor() {}
    void visitIllegalType(Type* type) override;
    void visitVoidType(Type* type) override;
    void visitTypedefType(ReferringType* type) override;
    void visitConstType(ReferringType* type) override;
    void visitVolatileType(ReferringType* type) override;
    void visitPointerType(ReferringType* type) override;
    void visitReferenceType(ReferringType* type) override;
    void visitBuiltinType(BuiltinType* type) override;
    void visitArrayType(ArrayType* type) override;
    void visitSetType(SetType* type) override;
    void visitOffsetType(OffsetType* type) override;
    void visitEnumType(EnumType* type) override;
    void visitFunctionType(FunctionType* type) override;
    void visitCompoundType(CompoundType* type) override;

    String getName() const;

    String prefix;
    String suffix;

  private:
    // The prefix a fresh visitor finds for the referenced type ("" when it
    // does not resolve).
    static String prefixOf(const TypeReference& reference);
};

// Drops what a record holds and frees it (table in TypeVisitors.cc).
class Type::DeleteTypeVisitor : public TypeVisitor {
  public:
    explicit DeleteTypeVisitor(MemoryIndexType<Type> handle) : handle(handle) {}
    void visitType(Type* type) override;
    void visitReferringType(ReferringType* type) override;
    void visitTypedefType(ReferringType* type) override;
    void visitTypeWithSize(TypeWithSize* type) override;
    void visitBuiltinType(BuiltinType* type) override;
    void visitIntType(IntType* type) override;
    void visitRangeType(RangeType* type) override;
    void visitArrayType(ArrayType* type) override;
    void visitSetType(SetType* type) override;
    void visitOffsetType(OffsetType* type) override;
    void visitEnumType(EnumType* type) override;
    void visitFunctionType(FunctionType* type) override;
    void visitMethodType(MethodType* type) override;
    void visitCompoundType(CompoundType* type) override;

  private:
    // Drops the name and frees the record: the end of every deletion.
    void finish(Type* type);
    void dropFunctionParts(FunctionType* type);

    MemoryIndexType<Type> handle;
};

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPEVISITORS_H
