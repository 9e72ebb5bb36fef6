/*
 * Implements the code handles for array elements, pointer targets, base-class parts, global
 * variables and stand-alone values. They take their typed path from the creator, except the
 * stand-alone handle, which builds one from a fixed address and a type. They differ mainly in how
 * they name themselves and in which names a ChildFinder may use for them. Elements and pointer
 * targets work out their visible names from the parent on every call, and dispatch sends each
 * handle to its own operation through CodeHandleVisitor::visit.
 */
#include "systemc/code/CodeHandles.h"

#include <cstring>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "types/LambdaAndType.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// `prefix`, the index in brackets.
String withIndex(const String& prefix, unsigned long index) {
    _jyx_telva_utl::StringBuffer text;
    text << prefix << "[" << index << "]";
    return String(text.makeString());
}

}  // namespace

// ---- IndexHandle ------------------------------------------------------------

IndexHandle::IndexHandle(const Handle* parent, unsigned long index,
                         const types::LambdaAndType* path)
    : Accessible(path), CodeHandle(parent, path), HandleWithIndex(index) {}

IndexHandle::~IndexHandle() {}

// Element 3 of "buf" is "buf[3]". The parent may be an element itself, so nested arrays add up to
// "m[1][2]".
String IndexHandle::getSimpleVisibleName() const {
    const Handle* parent = getParentHandle();
    return parent == nullptr ? String()
                             : withIndex(parent->getSimpleVisibleName(), getElementIndex());
}

// The common form would add a dot and the simple name, which already holds the parent's name. Here
// the brackets follow the parent's full name directly: "top.buf" becomes "top.buf[3]".
void IndexHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* parent = getParentHandle();
    if (parent == nullptr) return;
    parent->printVisibleName(out);
    out << "[" << getElementIndex() << "]";
}

String IndexHandle::getHandleAFSKind() const { return HandleAFSKinds::INDEX_AFS_KIND; }

// The bare number without brackets, a form matchHandle accepts as well.
String IndexHandle::getHandleAFSCanonicalName() const {
    _jyx_telva_utl::StringBuffer text;
    text << getElementIndex();
    return String(text.makeString());
}

void IndexHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitIndexHandle);
}

bool IndexHandle::matchHandle(ChildFinder& finder) const {
    const unsigned long index = getElementIndex();
    // Without a name the finder gets element 0 and no other, so the search does not match the
    // whole array.
    if (finder.noname()) return index == 0;
    return finder.matchNameAsULong(index) ||
           finder.matchNameAsULongWithPrefix(index, String("index"));
}

// ---- DerefHandle ------------------------------------------------------------

DerefHandle::DerefHandle(const Handle* parent, const types::LambdaAndType* path)
    : Accessible(path), CodeHandle(parent, path) {}

DerefHandle::~DerefHandle() {}

// The target of "p" is "*p"; a target of a target gets one star for each level.
String DerefHandle::getSimpleVisibleName() const {
    const Handle* parent = getParentHandle();
    return parent == nullptr ? String() : String("*") + parent->getSimpleVisibleName().c_str();
}

void DerefHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* parent = getParentHandle();
    if (parent == nullptr) return;
    parent->printVisibleName(out);
    out << "->";
}

String DerefHandle::getHandleAFSKind() const { return HandleAFSKinds::DEREF_AFS_KIND; }

// The kind alone is enough, as a pointer has a single target and no name is needed to tell it from
// others.
TclObject DerefHandle::getHandleAFSDescriptor() const {
    TclObject descriptor;
    descriptor << getHandleAFSKind();
    return descriptor;
}

void DerefHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitDerefHandle);
}

bool DerefHandle::matchHandle(ChildFinder& finder) const {
    return finder.noname() || finder.matchName(String("deref")) || finder.matchName(String("*"));
}

// ---- BaseClassHandle --------------------------------------------------------

BaseClassHandle::BaseClassHandle(const Handle* parent, const types::LambdaAndType* path,
                                 const String& name)
    : Accessible(path), CodeHandle(parent, path), name(name) {}

BaseClassHandle::~BaseClassHandle() {}

String BaseClassHandle::getHandleAFSKind() const { return HandleAFSKinds::BASE_CLASS_AFS_KIND; }

void BaseClassHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitBaseClassHandle);
}

// Also used by matchHandle and mustBeTracedWithParent. The name is null without a path, and both
// uses allow for that.
String BaseClassHandle::getHandleSerializationName() const {
    return getAccessPath() == nullptr ? String() : getAccessTypePointer().getTypePhysicalName();
}

// Mangled names are compared. "13ac_channel_id" has to match in full, but the standard bases are
// templates whose arguments follow the name, so a prefix is enough: "St12_Vector_baseIiSaIiEE",
// the base of a vector of int, matches the first entry.
bool BaseClassHandle::isStlOrAcChannelTypeBase(const String& physicalName) {
    if (physicalName.isNull()) return false;
    if (physicalName == "13ac_channel_id") return true;
    static const char* const prefixes[] = {"St12_Vector_base", "St13_Bvector_base",
                                           "St11_Deque_base", "St10_List_base"};
    for (const char* prefix : prefixes)
        if (std::strncmp(physicalName.c_str(), prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

bool BaseClassHandle::isInternalSystemCPart() const {
    return isInternalSystemCType(getAccessTypePointer().getBareTypeTemplateName());
}

// An internal SystemC part answers no before the handle base is asked, so it shows up as a leaf.
bool BaseClassHandle::hasHandleChildren() const {
    return !isInternalSystemCPart() && Handle::hasHandleChildren();
}

// Replaces the access-type rule of CodeHandle altogether. A base part is traced with the object
// around it unless it is internal to SystemC or one of the library bases listed above.
bool BaseClassHandle::mustBeTracedWithParent() const {
    if (isInternalSystemCPart()) return false;
    return !isStlOrAcChannelTypeBase(getHandleSerializationName());
}

// Three spellings are tried in turn: the mangled name such as "4Base", the type's visible name
// such as "Base", and the name given at creation. The first two can be null and are then skipped.
bool BaseClassHandle::matchHandle(ChildFinder& finder) const {
    String physical = getHandleSerializationName();
    if (!physical.isNull() && finder.matchName(physical)) return true;
    String visible = getTypeName();
    if (!visible.isNull() && finder.matchName(visible)) return true;
    return finder.matchName(name);
}

// ---- GlobalVariableHandle ---------------------------------------------------

GlobalVariableHandle::GlobalVariableHandle(const Handle* parent, const types::LambdaAndType* path,
                                           const types::VariablePointer& variable)
    : Accessible(path), CodeHandle(parent, path), variable(variable) {}

GlobalVariableHandle::~GlobalVariableHandle() {}

String GlobalVariableHandle::getSimpleVisibleName() const {
    return variable.getVariableDemangledName();
}

// Prints no parent prefix, because the demangled name already carries the variable's own scope.
void GlobalVariableHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    out << getSimpleVisibleName();
}

String GlobalVariableHandle::getHandleAFSKind() const {
    return HandleAFSKinds::GLOBAL_VARIABLE_AFS_KIND;
}

void GlobalVariableHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitGlobalVariableHandle);
}

bool GlobalVariableHandle::matchHandle(ChildFinder& finder) const {
    return finder.matchName(getSimpleVisibleName());
}

// ---- StandAloneHandle -------------------------------------------------------

const types::LambdaAndType* StandAloneHandle::makePath(uint32_t address,
                                                       const types::TypePointer& type) {
    return new types::LambdaAndType(new lambda::FixedPointerLambda(address), type);
}

// The accessible base is built first, so the path made here can be read back with getAccessPath
// for CodeHandle instead of being made a second time. The parent is null, so no trace origin is
// taken over.
StandAloneHandle::StandAloneHandle(const afs::AFS* space, const String& name, long address,
                                   const types::TypePointer& type, const String& requestedType)
    : Accessible(makePath(uint32_t(address), type)),
      CodeHandle(nullptr, getAccessPath()),
      name(name),
      address(long(int32_t(address))) {
    typeName = type.getTypePhysicalName();
    // A type without a physical name is recorded under the name it was asked for, so the
    // descriptor still has a type to give.
    if (typeName.isNull()) typeName = requestedType;
    // There is no parent to lead to the namespace, so it is set directly.
    setAFS(space);
}

StandAloneHandle::~StandAloneHandle() {}

String StandAloneHandle::getHandleAFSKind() const { return HandleAFSKinds::STAND_ALONE_AFS_KIND; }

void StandAloneHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitStandAloneHandle);
}

// The address is kept sign-extended from 32 bits and is turned back to unsigned here: 0x80000000
// is held as -2147483648 and given out as 2147483648.
TclObject StandAloneHandle::getHandleDescriptor() const {
    return getStandAloneHandleDescriptor(uint32_t(address), typeName);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
