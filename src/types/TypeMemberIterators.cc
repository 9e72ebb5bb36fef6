// Member iterators of type handles and the class-hierarchy walk (rules in
// TypePointer.h).
#include <cstring>

#include "dwarf2/DwarfUtil.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;
using impl::TypeUtilities;
using ondisk::Type;

namespace impl {

// Steps along a singly linked list of database records. A handle is stored rather than a pointer,
// so the iterator's database has to be bound before the next one can be resolved. Once `current`
// is null, further calls do nothing.
template <class Member>
void MemberIteratorBase<Member>::advance() {
    if (current == nullptr) return;
    TypePointer::WithCorrectTypesData bind(type);
    if (!bind) {
        // The database is gone: the walk ends here.
        current = nullptr;
        return;
    }
    // Word 0 of every member record is the next member.
    uint32_t next;
    // The record is read as raw bytes, so this works for any member type as long as its link stays
    // in the first four bytes. memcpy avoids assuming anything about alignment or aliasing.
    std::memcpy(&next, current, sizeof next);
    // A zero link is the normal end. The step count is the second stop: a list cannot have more
    // members than the slot count reported for the link, so a damaged list that leads back into
    // itself ends instead of looping forever. The count is raised only for a nonzero link.
    if (next == 0 || ++steps >= TypeUtilities::getPoolSlotCount(next)) {
        current = nullptr;
        return;
    }
    current = TypeUtilities::derefObject<Member>(next);
}

// advance() is defined in this source file and not in a header, so each member type needs an
// explicit instantiation here. An iterator over a new member type would otherwise fail to link.
template class MemberIteratorBase<ondisk::BaseClass>;
template class MemberIteratorBase<ondisk::CompoundTypeField>;
template class MemberIteratorBase<ondisk::CompoundTypeMethod>;
template class MemberIteratorBase<ondisk::EnumTypeValue>;
template class MemberIteratorBase<ondisk::FunctionTypeArgument>;

}  // namespace impl

namespace {

// The accessor frame: revalidate and bind the iterator's handle, answer from
// the current member (or the neutral value).
template <class Member, class R, class Answer>
R access(const impl::MemberIteratorBase<Member>& iterator, R neutral, const Answer& answer) {
    // The binding must come before getCurrent() and stay alive until `answer` returns, since the
    // answers follow handles that resolve against the current database. R is deduced from
    // `neutral` alone and the answer is converted to it, which is why callers spell out 0u, 0ul or
    // uint32_t(0).
    TypePointer::WithCorrectTypesData bind(iterator.getTypePointer());
    const Member* member = iterator.getCurrent();
    if (!bind || member == nullptr) return neutral;
    return answer(*member);
}

String textOf(const char* text) { return text == nullptr ? String() : String(text); }

// A copy of a stored byte block; null when empty or missing.
ByteBlock blockOf(uint32_t handle) {
    // The length is preset to zero and both results are tested, so a missing block and a block of
    // no bytes give the same null ByteBlock.
    uint32_t length = 0;
    const unsigned char* bytes = TypeUtilities::derefBinaryData(handle, length);
    return bytes == nullptr || length == 0 ? ByteBlock() : ByteBlock(bytes, length);
}

// The stored location expression evaluated for the object at `address`.
unsigned long locationOf(uint32_t expression, unsigned long address) {
    return DwarfUtil::computeDwarfExpr(blockOf(expression), uint32_t(address));
}

}  // namespace

// ------------------------------------------------------------- base classes

TypePointer TypePointer::BaseClassIterator::getBaseClassTypePointer() const {
    // The base record holds only a reference to its type. derived() on the iterator's own handle
    // ties the result to the same database, so the new handle can be revalidated independently of
    // this iterator.
    return access(*this, TypePointer(), [this](const ondisk::BaseClass& base) {
        return type.derived(base.type.getType());
    });
}

unsigned TypePointer::BaseClassIterator::getBaseClassVisibility() const {
    return access(*this, 0u, [](const ondisk::BaseClass& base) { return base.getVisibility(); });
}

bool TypePointer::BaseClassIterator::isBaseClassVirtual() const {
    return access(*this, false,
                  [](const ondisk::BaseClass& base) { return base.getVirtuality() == 0; });
}

ByteBlock TypePointer::BaseClassIterator::getBaseClassLocationExpr() const {
    return access(*this, ByteBlock(),
                  [](const ondisk::BaseClass& base) { return blockOf(base.bytePosition); });
}

unsigned long TypePointer::BaseClassIterator::computeBaseClassLocation(
    unsigned long address) const {
    // The expression is evaluated with the address of the derived object as its input. At the end
    // of the list, or with the database gone, the answer is 0, which a caller cannot tell from a
    // computed 0 without checking atEnd() first.
    return access(*this, 0ul, [address](const ondisk::BaseClass& base) {
        return locationOf(base.bytePosition, address);
    });
}

// ------------------------------------------------------------------- fields

String TypePointer::FieldIterator::getFieldName() const {
    return access(*this, String(),
                  [](const ondisk::CompoundTypeField& field) { return textOf(field.getName()); });
}

TypePointer TypePointer::FieldIterator::getFieldTypePointer() const {
    // As with base classes, the handle is for the type of the field, while `type` is the class
    // being walked.
    return access(*this, TypePointer(), [this](const ondisk::CompoundTypeField& field) {
        return type.derived(field.type.getType());
    });
}

uint32_t TypePointer::FieldIterator::getFieldByteSize() const {
    return access(*this, uint32_t(0),
                  [](const ondisk::CompoundTypeField& field) { return field.byteSize; });
}

int32_t TypePointer::FieldIterator::getFieldBitSize() const {
    return access(*this, int32_t(0),
                  [](const ondisk::CompoundTypeField& field) { return field.bitSize; });
}

unsigned TypePointer::FieldIterator::getFieldBitOffset() const {
    return access(*this, 0u,
                  [](const ondisk::CompoundTypeField& field) { return unsigned(field.bitOffset); });
}

unsigned TypePointer::FieldIterator::getFieldVisibility() const {
    return access(*this, 0u,
                  [](const ondisk::CompoundTypeField& field) { return field.getVisibility(); });
}

bool TypePointer::FieldIterator::isFieldStatic() const {
    return access(*this, false,
                  [](const ondisk::CompoundTypeField& field) { return field.isStatic(); });
}

ByteBlock TypePointer::FieldIterator::getFieldLocationExpr() const {
    return access(*this, ByteBlock(), [](const ondisk::CompoundTypeField& field) {
        return blockOf(field.bytePosition);
    });
}

unsigned long TypePointer::FieldIterator::computeFieldLocation(unsigned long address) const {
    // Takes the address of the enclosing object, not of the field, and shares locationOf() with
    // the base classes.
    return access(*this, 0ul, [address](const ondisk::CompoundTypeField& field) {
        return locationOf(field.bytePosition, address);
    });
}

// ------------------------------------------------------------------ methods

String TypePointer::MethodIterator::getMethodName() const {
    return access(*this, String(), [](const ondisk::CompoundTypeMethod& method) {
        return textOf(method.getName());
    });
}

String TypePointer::MethodIterator::getMethodPhysicalName() const {
    return access(*this, String(), [](const ondisk::CompoundTypeMethod& method) {
        return textOf(TypeUtilities::derefString(method.physName));
    });
}

String TypePointer::MethodIterator::getMethodFullName() const {
    // Differs from getMethodSimpleName() only in the flag given to getVisibleName().
    return access(*this, String(), [](const ondisk::CompoundTypeMethod& method) {
        return method.getVisibleName(true);
    });
}

String TypePointer::MethodIterator::getMethodSimpleName() const {
    return access(*this, String(), [](const ondisk::CompoundTypeMethod& method) {
        return method.getVisibleName(false);
    });
}

String TypePointer::MethodIterator::getMethodSignature() const {
    return access(*this, String(),
                  [](const ondisk::CompoundTypeMethod& method) { return method.getSignature(); });
}

String TypePointer::MethodIterator::getMethodIconName() const {
    return access(*this, String(), [](const ondisk::CompoundTypeMethod& method) {
        return textOf(method.getIconName());
    });
}

TypePointer TypePointer::MethodIterator::getMethodReturnTypePointer() const {
    // A method record may have no function type. The result is then a handle with neither database
    // nor record, the same as at the end of the list.
    return access(*this, TypePointer(), [this](const ondisk::CompoundTypeMethod& method) {
        const ondisk::FunctionType* function = method.getFunctionType();
        return function == nullptr ? TypePointer() : type.derived(function->target.getType());
    });
}

TypePointer::ArgumentIterator TypePointer::MethodIterator::getArgumentIterator() const {
    // Without a function type the iterator still carries the class handle but has no current
    // argument, so a loop over it runs zero times. The arguments belong to the function type
    // record, not to the method record.
    return access(*this, ArgumentIterator(), [this](const ondisk::CompoundTypeMethod& method) {
        const ondisk::FunctionType* function = method.getFunctionType();
        return ArgumentIterator(type,
                                function == nullptr ? nullptr : function->arguments.getFirst());
    });
}

unsigned TypePointer::MethodIterator::getMethodVisibility() const {
    return access(*this, 0u,
                  [](const ondisk::CompoundTypeMethod& method) { return method.getVisibility(); });
}

bool TypePointer::MethodIterator::isMethodStatic() const {
    return access(*this, false,
                  [](const ondisk::CompoundTypeMethod& method) { return method.isStatic(); });
}

bool TypePointer::MethodIterator::isMethodVirtual() const {
    return access(*this, false,
                  [](const ondisk::CompoundTypeMethod& method) { return method.isVirtual(); });
}

bool TypePointer::MethodIterator::isMethodConstructor() const {
    return access(*this, false, [](const ondisk::CompoundTypeMethod& method) {
        // The kind is a small number packed into `flags`, not a bit of its own, so it is masked,
        // shifted down and compared as a whole. Testing single bits could confuse two kinds that
        // share one.
        return (method.flags & ondisk::CompoundTypeMethod::kKindMask) >>
                   ondisk::CompoundTypeMethod::kKindShift ==
               ondisk::CompoundTypeMethod::kConstructor;
    });
}

bool TypePointer::MethodIterator::isMethodDestructor() const {
    return access(*this, false, [](const ondisk::CompoundTypeMethod& method) {
        return (method.flags & ondisk::CompoundTypeMethod::kKindMask) >>
                   ondisk::CompoundTypeMethod::kKindShift ==
               ondisk::CompoundTypeMethod::kDestructor;
    });
}

// ---------------------------------------------------- enumerators, arguments

String TypePointer::EnumTypeValueIterator::getEnumTypeValueName() const {
    return access(*this, String(),
                  [](const ondisk::EnumTypeValue& value) { return textOf(value.getName()); });
}

uint32_t TypePointer::EnumTypeValueIterator::getEnumTypeValueNumericValue() const {
    return access(*this, uint32_t(0),
                  [](const ondisk::EnumTypeValue& value) { return value.value; });
}

TypePointer TypePointer::ArgumentIterator::getArgumentTypePointer() const {
    return access(*this, TypePointer(), [this](const ondisk::FunctionTypeArgument& argument) {
        return type.derived(argument.type.getType());
    });
}

// ------------------------------------------------------ the hierarchy walk

void TypePointer::traverseClassHierarchy(ClassHierarchyVisitor& visitor) const {
    // The set of bases already entered lives on this stack frame and is lent to the visitor for
    // one walk. The pointer is cleared again afterwards, because it would otherwise dangle.
    VirtualBaseClassesInfo virtualBases;
    visitor.virtualBases = &virtualBases;
    // The counters are reset so that one visitor can serve several walks. `stop`, `descend` and
    // `visitSiblings` are not reset here, so whatever they hold on entry applies to the new walk.
    visitor.depth = 0;
    visitor.visits = 0;
    visitor.exhausted = false;
    visitor.visit(*this);
    visitor.virtualBases = nullptr;
}

void TypePointer::traverseAllFields(AllFieldsVisitor& visitor) const {
    traverseClassHierarchy(visitor);
}

// Recursion runs from visit() through applyToBaseClass() back to visit(), one level per base
// class. The checks come before the nesting counter is raised, so an early return leaves `depth`
// balanced.
void TypePointer::ClassHierarchyVisitor::visit(const TypePointer& type) {
    if (ended()) return;
    // Reaching the depth limit only prunes this branch: `exhausted` stays false and the walk goes
    // on with the siblings.
    if (depth >= impl::VisitDepth::kMaxDepth) return;
    // The visit limit covers the whole walk. With a limit of 3, three classes are visited and the
    // fourth attempt sets `exhausted`.
    if (++visits > impl::VisitDepth::kMaxVisits) {
        exhausted = true;
        return;
    }
    // The destructor lowers the depth on every way out, including the early returns below.
    // Callbacks see the raised value, so preVisit() for the starting class runs at depth 1.
    struct Nesting {
        explicit Nesting(unsigned& depth) : depth(depth) { ++depth; }
        ~Nesting() { --depth; }
        unsigned& depth;
    } nesting(depth);

    preVisit(type);
    // When preVisit() ends the walk, postVisit() is not called for this class, so the two calls
    // are not guaranteed to pair up.
    if (ended()) return;
    // A one-shot request from preVisit() to skip the bases of this class. It is restored at once,
    // so that it does not affect the next class, and postVisit() still runs.
    if (!descend) {
        descend = true;
        postVisit(type);
        return;
    }
    for (BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd(); ++base) {
        if (!registerBaseClass(base)) continue;
        applyToBaseClass(base);
        if (ended()) return;
        // Also one-shot: set while a base was being visited, it drops the remaining bases of this
        // class only. Restoring it before the break keeps it from cutting short the loop one level
        // up.
        if (!visitSiblings) {
            visitSiblings = true;
            break;
        }
    }
    postVisit(type);
}

void TypePointer::ClassHierarchyVisitor::applyToBaseClass(const BaseClassIterator& base) {
    visit(base.getBaseClassTypePointer());
}

bool TypePointer::ClassHierarchyVisitor::registerBaseClass(const BaseClassIterator& base) {
    TypePointer baseType = base.getBaseClassTypePointer();
    // Binding revalidates the handle, which clears the record if the database is gone. A base
    // whose type does not resolve is refused here, so visit() is not given a null type by the
    // loop.
    WithCorrectTypesData bind(baseType);
    if (!bind || baseType.isNull()) return false;
    if (!base.isBaseClassVirtual()) return true;
    if (virtualBases == nullptr) return true;
    // insert() reports true only for a record not yet in the set. If B and C both have such a base
    // A, A is entered through B and refused through C. The set holds record addresses, so it is
    // meaningful only within one database.
    return virtualBases->visited.insert(baseType.getRecord()).second;
}

// visit() calls this before it turns to the bases, so a class's own fields come before inherited
// ones: for D derived from B, first D's and then B's. `stop` is tested before each field, so
// visitField() can end the loop by setting it.
void TypePointer::AllFieldsVisitor::preVisit(const TypePointer& type) {
    for (FieldIterator field = type.getFieldIterator(); !field.atEnd() && !stop; ++field) {
        visitField(field);
    }
}

}  // namespace types
}  // namespace _jyx_telva_v2
