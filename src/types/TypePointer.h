// Handles on the types of a loaded types database, the iterators over their
// members, and the walk of a class hierarchy.
//
// A TypePointer is how the rest of the program looks at one type: two words,
// a weak reference to the TypesData and a read-only pointer to the type
// record inside that database's indexed memory. It never keeps a database
// alive. States:
//
//   null    no record
//   live    record present, database alive
//   stale   record present, database finalized: the next query (or update)
//           turns it into null for good
//
// Every query revalidates the handle first and then binds its database as
// the current one (WithCorrectTypesData) for its own duration, because the
// handles inside a record mean something only in their own memory. A null or
// stale handle, a type of the wrong kind or a missing referenced type gives
// the neutral answer: 0, false, the null String, a null handle, an exhausted
// iterator. No query throws.
//
// Kinds (TypeRecords.h): "bare" is the record below typedef, const and
// volatile layers (peelOffConstAndVolatileTypes), null when a layer refers to
// a type the database lacks; "compound" is kinds 18 to 21.
//
// Member iterators (BaseClassIterator, FieldIterator, MethodIterator,
// EnumTypeValueIterator, ArgumentIterator) hold the handle they came from and
// the current member record; they walk the member list in stored order and
// are exhausted when there is no current member. Their accessors revalidate
// and bind like the handle's queries. A step of an iterator whose database
// has died exhausts it, and a step past as many members as the list's pool
// has slots (a cyclic list in a damaged file) too: every walk ends.
//
// The hierarchy walk (traverseClassHierarchy) visits a class, then each of
// its direct bases in stored order, recursively: preVisit(T), the bases,
// postVisit(T). A virtual base is visited once per walk, at its first
// encounter; a non-virtual base reached twice is visited twice. The
// visitor's flags steer it:
//   stop           set in any operation: the walk ends at once (no further
//                  call, no postVisit of the classes being visited)
//   descend        cleared in preVisit(T): T's bases are skipped, postVisit(T)
//                  follows; the walk sets it back to true
//   visitSiblings  cleared while a base of T is visited: T's remaining bases
//                  are skipped; set back to true
// Bases that lead back into themselves (a damaged or foreign file) are cut
// off: no visit below depth 256, and no more than 100,000 visits in one walk
// (the walk then ends as if stopped). getTypeSuperclassByTag has the same
// bounds.
//
// Main thread only. Iterators and visitors are used within one pass of the
// main loop (a database is finalized only between passes).
#ifndef TYPES_TYPEPOINTER_H
#define TYPES_TYPEPOINTER_H

#include <cstdint>
#include <unordered_set>

#include "object/Object.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

class TypePointer {
  public:
    class WithCorrectTypesData;
    class BaseClassIterator;
    class FieldIterator;
    class MethodIterator;
    class EnumTypeValueIterator;
    class ArgumentIterator;
    class ClassHierarchyVisitor;
    class AllFieldsVisitor;
    class VirtualBaseClassesInfo;

    // ---- Construction --------------------------------------------------

    // The null handle: no database, no record.
    TypePointer() : record(nullptr) {}
    // The record as it is, the database weakly (none for null). No lookup.
    TypePointer(TypesData* data, const ondisk::Type* type) : database(data), record(type) {}
    // The record of the index in the database (none for index 0); the null
    // handle for a null database.
    TypePointer(TypesData* data, _jyx_telva_utl::MemoryIndexType<ondisk::Type> index);
    // The record the database finds under the mangled name
    // (getTypeByMangledName); a name it lacks gives a handle with the
    // database and no record; the null handle for a null database.
    TypePointer(TypesData* data, const _jyx_telva_utl::String& mangledName);
    // The same, for the mangled name of a builtin type or of a class.
    static TypePointer createBuiltinTypePointer(TypesData* data,
                                                const _jyx_telva_utl::String& mangledName) {
        return TypePointer(data, mangledName);
    }
    static TypePointer createCompoundTypePointer(TypesData* data,
                                                 const _jyx_telva_utl::String& mangledName) {
        return TypePointer(data, mangledName);
    }
    TypePointer(const TypePointer& other) = default;
    TypePointer& operator=(const TypePointer& other) = default;

    // ---- Validity and identity -------------------------------------------

    // Revalidates: a handle whose database is gone (empty, released or
    // finalized reference) loses its record.
    void update() const;
    // Whether there is no record (call update first).
    bool isNull() const { return record == nullptr; }
    // Revalidates; the database or null.
    TypesData* getTypesData() const;
    // Revalidates both: same database (both none counts) and same record.
    bool operator==(const TypePointer& other) const;
    bool operator!=(const TypePointer& other) const { return !(*this == other); }

    // ---- Kinds -------------------------------------------------------------

    // The record's own kind code (no peeling); 0 for a null handle.
    unsigned getTypeKind() const;
    // The bare type's kind code; 0 when there is none.
    unsigned getBareTypeKind() const;
    // The record's own kind is compound (a typedef or const of a class is
    // not).
    bool isExactCompoundTypePointer() const;
    // Bare kind tests: compound (18-21), struct (18, 19), union (20, 21),
    // pointer or reference (5, 6), pointer (5), array (12), function or
    // method (16, 17), void (1).
    bool isCompoundTypePointer() const;
    bool isStructTypePointer() const;
    bool isUnionTypePointer() const;
    bool isAddressTypePointer() const;
    bool isPointerTypePointer() const;
    bool isArrayTypePointer() const;
    bool isFunctionTypePointer() const;
    bool isVoidTypePointer() const;
    // The bare type's character, unsigned and string tests (TypeRecords.h).
    bool isCharTypePointer() const;
    bool isUnsignedTypePointer() const;
    bool isStringTypePointer() const;
    // The builtin kind of a bare int, float, complex or bool type; else 0.
    int getTypeBuiltinKind() const;

    // ---- Size, bounds, names ---------------------------------------------

    // The size of the bare type in bytes; 0 when there is none.
    uint32_t getTypeSize() const;
    // For a bare array: stores the low and high bounds through the pointers
    // that are not null and answers true; otherwise stores nothing.
    bool getArrayTypeBounds(unsigned long* low, unsigned long* high) const;
    // Copies of the stored mangled name of the record / the bare type.
    _jyx_telva_utl::String getTypePhysicalName() const;
    _jyx_telva_utl::String getBareTypePhysicalName() const;
    // The name as the program's source spells the type, qualifiers and
    // typedef names included; null for a null handle.
    _jyx_telva_utl::String getTypeVisibleName() const;
    // The class's source name with its length prefix, without template
    // arguments ("6vector"), of the record / the bare type.
    _jyx_telva_utl::String getTypeTemplateName() const;
    _jyx_telva_utl::String getBareTypeTemplateName() const;
    // The tag of a bare class or union / of a bare enum; else null.
    _jyx_telva_utl::String getCompoundTypeTag() const;
    _jyx_telva_utl::String getEnumTypeTag() const;
    // A bare compound with a non-empty base, field, method list.
    bool hasBaseClasses() const;
    bool hasFields() const;
    bool hasMethods() const;

    // ---- Related types -----------------------------------------------------
    // Each keeps this handle's database; a condition that fails gives a
    // handle with that database and no record.

    TypePointer getBareTypePointer() const;
    // The bare type when it is a pointer or reference.
    TypePointer getAddressTypePointer() const;
    // The target of a bare pointer or reference.
    TypePointer dereferenceAddressTypePointer() const;
    // The element of a bare array.
    TypePointer getArrayElementTypePointer() const;

    // ---- Members (exhausted iterators for other kinds) -----------------

    BaseClassIterator getBaseClassIterator() const;
    FieldIterator getFieldIterator() const;
    MethodIterator getMethodIterator() const;
    EnumTypeValueIterator getEnumTypeValueIterator() const;
    // The field the bare compound declares under the name (bases are not
    // searched), or an iterator without current field.
    FieldIterator findOwnField(const char* name) const;
    // The direct base of that mangled name, or an iterator without current
    // base (also for a null name).
    BaseClassIterator findImmediateBaseClass(const char* name) const;

    // ---- Hierarchy ---------------------------------------------------------

    // The first class, depth first over this class and its bases in stored
    // order (virtual bases not merged), whose tag is `tag` or begins with
    // `tag` followed by "<"; null when none or without database.
    TypePointer getSuperclassByTag(const char* tag) const;
    bool isTemplateSubclassOf(const char* tag) const;
    // The file declaring the type, its line through `line` when given; null
    // when the database knows no position.
    _jyx_telva_utl::String getFileAndLine(unsigned long* line) const;
    // The same, preferring a declaration in a file of the same last path
    // component as `sourceFile`.
    _jyx_telva_utl::String getFileAndLineInFile(const char* sourceFile, unsigned long* line) const;
    // Walks this type and its bases (see the file comment).
    void traverseClassHierarchy(ClassHierarchyVisitor& visitor) const;
    void traverseAllFields(AllFieldsVisitor& visitor) const;

    // ---- Raw records -------------------------------------------------------
    // No revalidation, no binding: for code that already holds this handle's
    // database current.

    const ondisk::Type* getRecord() const { return record; }
    ondisk::Type* getBareType() const;
    ondisk::EnumType* getEnumType() const;
    ondisk::ReferringType* getAddressType() const;
    ondisk::ArrayType* getArrayType() const;
    ondisk::CompoundType* getCompoundType() const;
    ondisk::CompoundType* getExactCompoundType() const;
    ondisk::Type* getArrayElementType() const;
    ondisk::Type* dereferenceAddressType() const;
    ondisk::CompoundTypeField* getOwnField(const char* name) const;
    ondisk::BaseClass* getImmediateBaseClass(const char* name) const;

  private:
    friend class TypesData;

    // The live database after revalidation, or null.
    TypesData* revalidate() const;
    // A handle on `type` with this handle's database.
    TypePointer derived(const ondisk::Type* type) const;

    mutable _jyx_telva_object::WeakObjRef<TypesData> database;
    mutable const ondisk::Type* record;
};

// Binds a handle's database as the current one for a scope, after
// revalidating the handle; binds nothing for a null pointer or a dead
// database. True when bound.
class TypePointer::WithCorrectTypesData {
  public:
    explicit WithCorrectTypesData(const TypePointer& handle) : bind(handle.revalidate()) {}
    explicit WithCorrectTypesData(const TypePointer* handle)
        : bind(handle == nullptr ? nullptr : handle->revalidate()) {}
    WithCorrectTypesData(const WithCorrectTypesData&) = delete;
    WithCorrectTypesData& operator=(const WithCorrectTypesData&) = delete;
    explicit operator bool() const { return bool(bind); }

  private:
    SetCurrentTypesData bind;
};

namespace impl {

// What the member iterators share: the handle they came from, the current
// member (null: exhausted) and the steps taken (a damaged cyclic list ends
// after as many steps as its pool has slots).
template <class Member>
class MemberIteratorBase {
  public:
    bool atEnd() const { return current == nullptr; }
    // The next member; an exhausted iterator stays exhausted, and one whose
    // database has died becomes exhausted.
    void advance();
    const TypePointer& getTypePointer() const { return type; }
    const Member* getCurrent() const { return current; }
    bool operator==(const MemberIteratorBase& other) const {
        return type == other.type && current == other.current;
    }

  protected:
    MemberIteratorBase() : current(nullptr), steps(0) {}
    MemberIteratorBase(const TypePointer& type, const Member* current)
        : type(type), current(current), steps(0) {}

    TypePointer type;
    const Member* current;
    uint32_t steps;
};

}  // namespace impl

class TypePointer::BaseClassIterator : public impl::MemberIteratorBase<ondisk::BaseClass> {
  public:
    BaseClassIterator() {}
    BaseClassIterator(const TypePointer& type, const ondisk::BaseClass* current)
        : MemberIteratorBase(type, current) {}
    BaseClassIterator& operator++() {
        advance();
        return *this;
    }

    TypePointer getBaseClassTypePointer() const;
    unsigned getBaseClassVisibility() const;
    // A virtuality nibble of 0 marks a virtual base.
    bool isBaseClassVirtual() const;
    // The stored expression from the derived object's address to the base
    // subobject's; null when empty.
    _jyx_telva_utl::ByteBlock getBaseClassLocationExpr() const;
    // That expression evaluated for the derived object at `address`.
    unsigned long computeBaseClassLocation(unsigned long address) const;
};

class TypePointer::FieldIterator : public impl::MemberIteratorBase<ondisk::CompoundTypeField> {
  public:
    FieldIterator() {}
    FieldIterator(const TypePointer& type, const ondisk::CompoundTypeField* current)
        : MemberIteratorBase(type, current) {}
    FieldIterator& operator++() {
        advance();
        return *this;
    }

    _jyx_telva_utl::String getFieldName() const;
    TypePointer getFieldTypePointer() const;
    uint32_t getFieldByteSize() const;
    int32_t getFieldBitSize() const;
    unsigned getFieldBitOffset() const;
    unsigned getFieldVisibility() const;
    // A field-kind nibble of 0 marks a static member.
    bool isFieldStatic() const;
    _jyx_telva_utl::ByteBlock getFieldLocationExpr() const;
    // The field's address in the object at `address`.
    unsigned long computeFieldLocation(unsigned long address) const;
};

class TypePointer::MethodIterator : public impl::MemberIteratorBase<ondisk::CompoundTypeMethod> {
  public:
    MethodIterator() {}
    MethodIterator(const TypePointer& type, const ondisk::CompoundTypeMethod* current)
        : MemberIteratorBase(type, current) {}
    MethodIterator& operator++() {
        advance();
        return *this;
    }

    _jyx_telva_utl::String getMethodName() const;
    _jyx_telva_utl::String getMethodPhysicalName() const;
    // "f(int, char*)", "Constructor(...)", "Destructor" (object argument
    // left out); the simple name without argument types: "f()".
    _jyx_telva_utl::String getMethodFullName() const;
    _jyx_telva_utl::String getMethodSimpleName() const;
    _jyx_telva_utl::String getMethodSignature() const;
    _jyx_telva_utl::String getMethodIconName() const;
    // The return type of the method's function type; null handle without.
    TypePointer getMethodReturnTypePointer() const;
    // The argument types in stored order (the object argument first for a
    // non-static method); exhausted without function type.
    ArgumentIterator getArgumentIterator() const;
    // Bits 7 to 14 of the flags; the stored flag bits read as the database
    // means them (a set bit 0 is "not static", a set bit 1 "not virtual";
    // method kind 0 constructor, 1 destructor).
    unsigned getMethodVisibility() const;
    bool isMethodStatic() const;
    bool isMethodVirtual() const;
    bool isMethodConstructor() const;
    bool isMethodDestructor() const;
};

class TypePointer::EnumTypeValueIterator : public impl::MemberIteratorBase<ondisk::EnumTypeValue> {
  public:
    EnumTypeValueIterator() {}
    EnumTypeValueIterator(const TypePointer& type, const ondisk::EnumTypeValue* current)
        : MemberIteratorBase(type, current) {}
    EnumTypeValueIterator& operator++() {
        advance();
        return *this;
    }

    _jyx_telva_utl::String getEnumTypeValueName() const;
    uint32_t getEnumTypeValueNumericValue() const;
};

class TypePointer::ArgumentIterator
    : public impl::MemberIteratorBase<ondisk::FunctionTypeArgument> {
  public:
    ArgumentIterator() {}
    ArgumentIterator(const TypePointer& type, const ondisk::FunctionTypeArgument* current)
        : MemberIteratorBase(type, current) {}
    ArgumentIterator& operator++() {
        advance();
        return *this;
    }

    TypePointer getArgumentTypePointer() const;
};

// The virtual bases already visited in one walk.
class TypePointer::VirtualBaseClassesInfo {
  public:
    std::unordered_set<const ondisk::Type*> visited;
};

class TypePointer::ClassHierarchyVisitor {
  public:
    ClassHierarchyVisitor()
        : virtualBases(nullptr),
          stop(false),
          descend(true),
          visitSiblings(true),
          depth(0),
          visits(0),
          exhausted(false) {}

    // Visits the base's type with this visitor (the walk's own step).
    virtual void applyToBaseClass(const BaseClassIterator& base);
    virtual void preVisit(const TypePointer&) {}
    virtual void postVisit(const TypePointer&) {}
    virtual ~ClassHierarchyVisitor() {}

    // Whether the walk visits the base: false for a base whose type the
    // database lacks and for a virtual base already visited in this walk.
    bool registerBaseClass(const BaseClassIterator& base);

    VirtualBaseClassesInfo* virtualBases;
    bool stop;
    bool descend;
    bool visitSiblings;

  protected:
    // One visit of `type` (preVisit, its bases, postVisit; see the file
    // comment), also entered recursively.
    void visit(const TypePointer& type);

  private:
    friend class TypePointer;
    // Whether the walk must end: stopped or out of visits.
    bool ended() const { return stop || exhausted; }

    unsigned depth;
    unsigned visits;
    bool exhausted;
};

// A walk that calls visitField for every field (static ones included) of
// every visited class: the class's own fields first, then those of its first
// base and that base's bases, and so on.
class TypePointer::AllFieldsVisitor : public ClassHierarchyVisitor {
  public:
    void preVisit(const TypePointer& type) override;
    virtual void visitField(const FieldIterator& field) = 0;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPEPOINTER_H
