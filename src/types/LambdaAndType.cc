// Typed access paths (rules in LambdaAndType.h).
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::String;
using lambda::Lambda;

LambdaAndType::~LambdaAndType() {}

// ----------------------------------------------------------------- accesses

namespace {

// The product of an element size and an index in the debugged program's
// 32-bit arithmetic, as a signed offset.
int32_t offsetOf(uint32_t size, uint32_t index) { return int32_t(size * index); }

// A handle with its record, revalidated; a null handle otherwise.
TypePointer present(const TypePointer& type) {
    type.update();
    return type.isNull() ? TypePointer() : type;
}

}  // namespace

const LambdaAndType* LambdaAndType::accessField(const TypePointer::FieldIterator& field) const {
    if (lambda == nullptr) return nullptr;
    TypePointer::WithCorrectTypesData bind(field.getTypePointer());
    if (!bind || field.getCurrent() == nullptr) return nullptr;
    return new LambdaAndType(lambda->dwarf(field.getFieldLocationExpr()),
                             field.getFieldTypePointer());
}

const LambdaAndType* LambdaAndType::getFieldLambdaAndType(const FieldPointer& field) const {
    return accessField(field.getFieldIterator());
}

const LambdaAndType* LambdaAndType::accessProperField(const char* name) const {
    if (lambda == nullptr) return nullptr;
    return accessField(type.findOwnField(name));
}

const LambdaAndType* LambdaAndType::accessImmediateBase(
    const TypePointer::BaseClassIterator& base) const {
    if (lambda == nullptr) return nullptr;
    TypePointer::WithCorrectTypesData bind(base.getTypePointer());
    if (!bind || base.getCurrent() == nullptr) return nullptr;
    // A virtual base's stored expression finds the subobject at run time.
    return new LambdaAndType(lambda->dwarf(base.getBaseClassLocationExpr()),
                             base.getBaseClassTypePointer());
}

const LambdaAndType* LambdaAndType::accessAddressed() const {
    if (lambda == nullptr) return nullptr;
    const TypePointer target = present(type.dereferenceAddressTypePointer());
    if (target.isNull()) return nullptr;
    return new LambdaAndType(lambda->deref(), target);
}

const LambdaAndType* LambdaAndType::accessIndexed(int index) const {
    if (lambda == nullptr) return nullptr;
    const TypePointer target = present(type.dereferenceAddressTypePointer());
    if (target.isNull()) return nullptr;
    return new LambdaAndType(
        lambda->deref()->shift(offsetOf(target.getTypeSize(), uint32_t(index))), target);
}

const LambdaAndType* LambdaAndType::accessIndexElement(unsigned long index) const {
    if (lambda == nullptr) return nullptr;
    const TypePointer element = present(type.getArrayElementTypePointer());
    if (element.isNull()) return nullptr;
    // Element 0 is the array's own address, whatever its lower bound.
    return new LambdaAndType(lambda->shift(offsetOf(element.getTypeSize(), uint32_t(index))),
                             element);
}

// ------------------------------------------------------------ the searches

const LambdaAndType* LambdaAndType::accessField(const char* name) const {
    if (lambda == nullptr) return nullptr;
    AccessFieldVisitor visitor(name);
    traverseClassHierarchy(visitor);
    return visitor.result;
}

const LambdaAndType* LambdaAndType::accessClassInHierarchy(const char* templateName) const {
    AccessClassInHierarchyVisitor visitor(templateName);
    traverseClassHierarchy(visitor);
    return visitor.result;
}

const LambdaAndType* LambdaAndType::accessClassInHierarchyByTemplateName(
    const char* templateName) const {
    AccessClassInHierarchyByTemplateNameVisitor visitor(templateName);
    traverseClassHierarchy(visitor);
    return visitor.result;
}

void LambdaAndType::traverseClassHierarchy(ClassHierarchyVisitor& visitor) const {
    visitor.current = this;
    type.traverseClassHierarchy(visitor);
}

void LambdaAndType::traverseAllFields(AllFieldsVisitor& visitor) const {
    visitor.current = this;
    type.traverseAllFields(visitor);
}

// ---------------------------------------------------------------- visitors

namespace {

// The walk's step into a base, following paths: the base subobject's path
// is `current` for the nested visit, which is skipped when there is none;
// `current` is restored afterwards. The intermediate paths are held by
// nobody: the next finalization pass takes those that were not returned.
template <class Visit>
void visitBasePath(const LambdaAndType*& current, const TypePointer::BaseClassIterator& base,
                   const Visit& visit) {
    const LambdaAndType* basePath =
        current == nullptr ? nullptr : current->accessImmediateBase(base);
    if (basePath == nullptr) return;
    const LambdaAndType* outer = current;
    current = basePath;
    visit(basePath->getTypePointer());
    current = outer;
}

}  // namespace

void LambdaAndType::ClassHierarchyVisitor::applyToBaseClass(
    const TypePointer::BaseClassIterator& base) {
    visitBasePath(current, base, [this](const TypePointer& type) { visit(type); });
}

void LambdaAndType::AllFieldsVisitor::applyToBaseClass(const TypePointer::BaseClassIterator& base) {
    visitBasePath(current, base, [this](const TypePointer& type) { visit(type); });
}

void LambdaAndType::AllFieldsVisitor::visitField(const TypePointer::FieldIterator& field) {
    if (current != nullptr) visitFieldPath(field, current->accessField(field));
}

void LambdaAndType::AccessFieldVisitor::preVisit(const LambdaAndType* path) {
    if (path == nullptr) return;
    result = path->accessProperField(name);
    if (result != nullptr) stop = true;
}

// A match: the path's own template name equals the wanted one (both null
// counts).
void LambdaAndType::AccessClassInHierarchyVisitor::preVisit(const LambdaAndType* path) {
    if (path == nullptr || !(path->getTypePointer().getTypeTemplateName() == name)) return;
    result = path;
    stop = true;
}

}  // namespace types
}  // namespace _jyx_telva_v2
