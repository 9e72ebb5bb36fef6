// Typed access paths: an address expression over the debugged program's
// memory (lambda/Lambda.h) paired with the type handle of the object found
// at that address.
//
// Every object of the debugged program that the system shows or watches is
// reached by starting from a path for a known object (a global variable's
// DWARF location and its type, a local of a stopped frame) and applying
// accesses: a field, a base-class subobject, a pointer's target, a
// pointer's neighbour (pointer offset) or an array element. Each access
// composes a new expression and picks the new type; nothing reads the
// debugged program's memory until somebody evaluates the final expression.
//
//   access                    expression                   type
//   field (iterator)          E.dwarf(field location)      the field's
//   base (iterator)           E.dwarf(base location)       the base's
//   accessAddressed           E.deref()                    the target
//   accessIndexed(i)          E.deref().shift(i * size)    the target
//   accessIndexElement(i)     E.shift(i * size)            the element
// (E this path's expression; sizes of the target or element type, the
// products in 32-bit arithmetic; an array element counts from the first
// element whatever the stored lower bound). A chain of field and base
// accesses on a DWARF-located object stays one DWARF expression.
//
// A field by name (accessField) is searched through the class hierarchy:
// this class's own fields first, then the first base with that base's own
// bases (depth first), then the next base; a virtual base only at its first
// encounter. The first class declaring the name wins, and its path chains
// the base-subobject expressions along the way and then the field's.
//
// Lifetimes: a path is an object of the model (object/Object.h), immutable
// once built. Accesses return new paths that no reference holds yet: a
// caller that keeps one takes a strong reference before control returns to
// the main loop, whose finalization pass would otherwise destroy it. The
// path holds its expression strongly and its database weakly (through the
// type handle).
//
// Failures: no access throws. A path without expression gives null from
// every access but the class searches; a missing field, a type of the wrong
// kind, a missing target or element type and a dead database give null.
// Whether the address is readable shows only when the expression is
// evaluated.
//
// Main thread only.
#ifndef TYPES_LAMBDAANDTYPE_H
#define TYPES_LAMBDAANDTYPE_H

#include "lambda/Lambda.h"
#include "object/Object.h"
#include "types/FieldAndMethodPointer.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

class LambdaAndType : public virtual _jyx_telva_object::DefaultObject {
  public:
    class ClassHierarchyVisitor;
    class AllFieldsVisitor;
    class AccessFieldVisitor;
    class AccessClassInHierarchyVisitor;
    class AccessClassInHierarchyByTemplateNameVisitor;

    // Takes a strong reference on the expression (may be null) and a copy
    // of the type handle.
    LambdaAndType(const lambda::Lambda* lambda, const TypePointer& type)
        : lambda(lambda), type(type) {}
    // The same with the other path's type.
    LambdaAndType(const lambda::Lambda* lambda, const LambdaAndType& other)
        : lambda(lambda), type(other.type) {}
    ~LambdaAndType() override;

    const lambda::Lambda* getLambda() const { return lambda; }
    const TypePointer& getTypePointer() const { return type; }

    // ---- Accesses: each a new path held by nobody, or null ----------------

    // The first field of that name in this class or its bases (search order
    // in the file comment).
    const LambdaAndType* accessField(const char* name) const;
    // The field of that name this class declares itself.
    const LambdaAndType* accessProperField(const char* name) const;
    // The field at the handle's / iterator's position, as a member of this
    // path's object; null when it stands on no field.
    const LambdaAndType* getFieldLambdaAndType(const FieldPointer& field) const;
    const LambdaAndType* accessField(const TypePointer::FieldIterator& field) const;
    // The base-class subobject at the iterator's position.
    const LambdaAndType* accessImmediateBase(const TypePointer::BaseClassIterator& base) const;
    // The target of this pointer or reference; null when the bare type is
    // no pointer or reference or its target type is missing.
    const LambdaAndType* accessAddressed() const;
    // The object `index` target-sized steps from the target (0 is the
    // target; negative indices go backwards).
    const LambdaAndType* accessIndexed(int index) const;
    // Element number `index` of this array, counted from its first element.
    const LambdaAndType* accessIndexElement(unsigned long index) const;

    // The path of the first class of the hierarchy (this class included,
    // in the order of the field search) whose template name (the length-
    // prefixed source name, TypePointer::getTypeTemplateName) equals
    // `templateName`: this very path when its own class matches, else a new
    // one; null when none. The two names are the same operation.
    const LambdaAndType* accessClassInHierarchy(const char* templateName) const;
    const LambdaAndType* accessClassInHierarchyByTemplateName(const char* templateName) const;

    // Walks this path's type with the visitor, its `current` set to this
    // path (TypePointer::traverseClassHierarchy).
    void traverseClassHierarchy(ClassHierarchyVisitor& visitor) const;
    void traverseAllFields(AllFieldsVisitor& visitor) const;

  private:
    _jyx_telva_object::ConstObjRef<lambda::Lambda> lambda;
    TypePointer type;
};

// A hierarchy walk that follows paths: while a class is visited, `current`
// is its path (a base's path is this path's base-subobject access; a base
// whose path is null is not visited).
class LambdaAndType::ClassHierarchyVisitor : public TypePointer::ClassHierarchyVisitor {
  public:
    ClassHierarchyVisitor() : current(nullptr) {}

    void applyToBaseClass(const TypePointer::BaseClassIterator& base) override;
    // Call the path versions with `current`.
    void preVisit(const TypePointer&) override { preVisit(current); }
    void postVisit(const TypePointer&) override { postVisit(current); }
    ~ClassHierarchyVisitor() override {}
    virtual void preVisit(const LambdaAndType*) {}
    virtual void postVisit(const LambdaAndType*) {}

    const LambdaAndType* current;
};

// A walk that hands every field of the class and of its bases, with its
// full path, to visitFieldPath.
class LambdaAndType::AllFieldsVisitor : public TypePointer::AllFieldsVisitor {
  public:
    AllFieldsVisitor() : current(nullptr) {}

    void applyToBaseClass(const TypePointer::BaseClassIterator& base) override;
    ~AllFieldsVisitor() override {}
    // visitFieldPath with the field's path from `current` (null when the
    // access gives none); nothing without a current path.
    void visitField(const TypePointer::FieldIterator& field) override;
    virtual void visitFieldPath(const TypePointer::FieldIterator& field,
                                const LambdaAndType* path) = 0;

    const LambdaAndType* current;
};

// The visitors of the searches: each stops at its first match, kept in
// `result`.
class LambdaAndType::AccessFieldVisitor : public LambdaAndType::ClassHierarchyVisitor {
  public:
    explicit AccessFieldVisitor(const char* name) : name(name), result(nullptr) {}
    using ClassHierarchyVisitor::preVisit;
    void preVisit(const LambdaAndType* path) override;

    const char* name;
    const LambdaAndType* result;
};

class LambdaAndType::AccessClassInHierarchyVisitor : public LambdaAndType::ClassHierarchyVisitor {
  public:
    explicit AccessClassInHierarchyVisitor(const char* name) : name(name), result(nullptr) {}
    using ClassHierarchyVisitor::preVisit;
    void preVisit(const LambdaAndType* path) override;

    const char* name;
    const LambdaAndType* result;
};

// The same search under the other name.
class LambdaAndType::AccessClassInHierarchyByTemplateNameVisitor
    : public LambdaAndType::AccessClassInHierarchyVisitor {
  public:
    explicit AccessClassInHierarchyByTemplateNameVisitor(const char* name)
        : AccessClassInHierarchyVisitor(name) {}
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_LAMBDAANDTYPE_H
