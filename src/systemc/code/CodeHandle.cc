/*
 * Implements what handles reached through C++ types have in common, and the handle of a data
 * member. Nearly everything starts from the typed access path in the accessible base: its type
 * decides whether a value is traced with its parent, whether namespace walks enter it and which
 * children CodeChildren makes. Child creation passes the handle itself as the parent, so the tree
 * grows one level at a time. The longest part serves a TLM payload's "m_data": createAccessCreator
 * joins the data pointer with the sibling "m_length" and climbs the parent chain for a bus width.
 */
#include "systemc/code/CodeHandle.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "access/SpecialAccessCreator.h"
#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "afs/SpecialTypes.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;

// ---- CodeHandle -------------------------------------------------------------

CodeHandle::CodeHandle(const Handle* parent, const types::LambdaAndType* path)
    : Accessible(path), Handle(parent) {
    // The origin is copied once, at construction. A mark set on the parent afterwards does not
    // reach children that already exist, so it has to be set before they are made.
    if (parent != nullptr && parent->getTraceOrigin() != 1)
        setTraceOrigin(parent->getTraceOrigin());
}

CodeHandle::~CodeHandle() {}

// Callers such as isAFSTraversable use the result without a test, so a missing path has to give a
// null type pointer here.
types::TypePointer CodeHandle::getAccessTypePointer() const {
    const types::LambdaAndType* path = getAccessPath();
    return path == nullptr ? types::TypePointer() : path->getTypePointer();
}

bool CodeHandle::mustBeTracedWithParent() const {
    const AccessCreator* creator = getAccessCreator();
    // Asked before the type: a pointer with a special creator would otherwise fall through to the
    // access-type switch below and could get a no.
    if (creator != nullptr && creator->isSpecialAccess()) return true;
    types::TypePointer type = getAccessTypePointer();
    // Refreshed before the null test, which has to see whether the type resolves now and not when
    // the path was made.
    type.update();
    if (type.isNull()) return false;
    if (!type.isAddressTypePointer()) return true;
    if (type.isStringTypePointer()) return true;
    switch (getAccessType()) {
        case 32:
            return true;
        // The same access type gives yes for an element of an array and no for a field or a
        // pointer target, so the class of the handle decides.
        case 19:
            return dynamic_cast<const IndexHandle*>(this) != nullptr;
        default:
            return false;
    }
}

// The search begins at the parent, so a method handle is not ruled out by its own class.
// dynamic_cast gives null for a null pointer too, so one test ends the loop both at the top of the
// tree and at the first parent that is no code handle.
const Handle* CodeHandle::getWatchableHandle() const {
    // A walk up the code handles only: a function on a process's stack is
    // none, and its parameters read that frame's words.
    for (const Handle* up = getParentHandle(); dynamic_cast<const CodeHandle*>(up) != nullptr;
         up = up->getParentHandle())
        if (dynamic_cast<const MethodHandle*>(up) != nullptr) return nullptr;
    return Handle::getWatchableHandle();
}

// The parent prints itself first through its own override, so the name is built from the root
// down: field "b" in field "a" in "top" gives "top.a.b".
void CodeHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    if (const Handle* parent = getParentHandle()) {
        parent->printVisibleName(out);
        out << ".";
    }
    out << getSimpleVisibleName();
}

bool CodeHandle::isAFSTraversable() const {
    return !isInternalSystemCType(getAccessTypePointer().getBareTypeTemplateName());
}

void CodeHandle::createBaseClassChildren() const {
    CodeChildren::createBaseClassChildren(this, getAccessPath());
}

// The empty set excludes no names, so a member such as "chan", which getStlRoot looks for, is not
// held back here.
void CodeHandle::createFieldChildren() const {
    CodeChildren::createFieldChildren(this, getAccessPath(), std::set<std::string>());
    CodeChildren::createDerefChild(this, getAccessPath());
}

void CodeHandle::createMethodChildren() const {
    CodeChildren::createMethodChildren(this, getAccessPath());
}

const Handle* CodeHandle::createAppropriateIndexHandle(unsigned long index,
                                                       const types::LambdaAndType* path) const {
    return CodeChildren::createAppropriateIndexHandle(this, index, path);
}

// Always a plain IndexHandle, whatever the element's type. Where the type should choose the class,
// createAppropriateIndexHandle above goes through CodeChildren.
const Handle* CodeHandle::createIndexHandle(unsigned long index,
                                            const types::LambdaAndType* path) const {
    return new IndexHandle(this, index, path);
}

// ---- FieldHandle ------------------------------------------------------------

FieldHandle::FieldHandle(const Handle* parent, const String& name, const types::LambdaAndType* path)
    : Accessible(path), CodeHandle(parent, path), name(name) {}

FieldHandle::~FieldHandle() {}

String FieldHandle::getHandleAFSKind() const { return HandleAFSKinds::FIELD_AFS_KIND; }

void FieldHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitFieldHandle);
}

bool FieldHandle::matchHandle(ChildFinder& finder) const { return finder.matchName(name); }

// The name is compared in its mangled form, the length 10 and then the ten characters of
// "ac_channel". The channel has no root of its own: the question is passed to the "chan" child,
// whose type decides the answer.
const StlRootHandleBase* FieldHandle::getStlRoot() const {
    String bare = getAccessTypePointer().getBareTypeTemplateName();
    if (bare.isNull() || !(bare == "10ac_channel")) return nullptr;
    const Handle* chan = findHandleChild(
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::FIELD_AFS_KIND), String("chan"));
    return chan == nullptr ? nullptr : chan->getStlRoot();
}

// Each call overwrites busWidth. Returning false at the first non-zero width keeps a later element
// from replacing it, and if none has one the field ends at 0.
bool FieldHandle::AttributesCollector::collect(const design::DesignElementPointer& element) {
    busWidth = element.getScObjectAttributeBusWidth();
    return busWidth == 0;
}

// For example, "tlm_target_socket<64" gives 64. The prefix has to stand at the very start of the
// name, and whatever follows the digits is ignored because strtoull stops there.
uint32_t FieldHandle::busWidthFromSocketTypeName(const String& visibleName) {
    if (visibleName.isNull()) return 0;
    static const char* const prefixes[] = {"tlm_initiator_socket<", "tlm_target_socket<"};
    for (const char* prefix : prefixes) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(visibleName.c_str(), prefix, n) != 0) continue;
        const char* digits = visibleName.c_str() + n;
        // Only plain decimal digits: a sign, blanks or an empty number are
        // conversion errors.
        if (*digits < '0' || *digits > '9') return 0;
        // strtoull sets errno on overflow but does not clear it on success, so an old error would
        // make a good number look bad.
        errno = 0;
        char* end = nullptr;
        unsigned long long value = std::strtoull(digits, &end, 10);
        // Values above 2147483647 count as unusable, so 2147483648 gives 0, the same answer as a
        // name without a width.
        if (errno != 0 || value > 0x7fffffffull) return 0;
        return uint32_t(value);
    }
    return 0;
}

// Zero means "not known" at each step and leads to the next source. If the socket gives 0 and the
// module 64, the result is 64 and the type name is not parsed.
uint32_t FieldHandle::busWidthOfSocket(const design::DesignElementPointer& socket,
                                       const design::DesignElementPointer* module,
                                       const String& socketTypeVisibleName) {
    AttributesCollector fromSocket;
    socket.getSocketAttributes(fromSocket);
    if (fromSocket.busWidth != 0) return fromSocket.busWidth;
    if (module != nullptr) {
        AttributesCollector fromModule;
        module->getModuleScObjectAttributes(fromModule);
        if (fromModule.busWidth != 0) return fromModule.busWidth;
    }
    return busWidthFromSocketTypeName(socketTypeVisibleName);
}

uint32_t FieldHandle::findBusWidth(const Handle* payload) {
    // payload <- G <- M (the method that received it) <- X <- S (the socket).
    const Handle* g = payload->getParentHandle();
    const Handle* m = g == nullptr ? nullptr : g->getParentHandle();
    // Handles a missing link and a wrong class alike, since the cast of a null pointer is null.
    // Past this line m is not null, so its parent can be asked for.
    if (dynamic_cast<const MethodHandle*>(m) == nullptr) return 0;
    const Handle* x = m->getParentHandle();
    const auto* socket =
        dynamic_cast<const DesignNodeHandle*>(x == nullptr ? nullptr : x->getParentHandle());
    if (socket == nullptr) return 0;
    // A socket whose parent is no design node is still usable: the null module makes
    // busWidthOfSocket skip that source.
    const auto* module = dynamic_cast<const DesignNodeHandle*>(socket->getParentHandle());
    return busWidthOfSocket(socket->getDesignElement(),
                            module == nullptr ? nullptr : &module->getDesignElement(),
                            socket->getTypePointer().getTypeVisibleName());
}

// Each early return falls back to the default creator, so a field gets the memory creator only
// when the name, the payload type and both paths fit.
AccessCreator* FieldHandle::createAccessCreator() const {
    const Handle* payload = getParentHandle();
    if (payload == nullptr || !(name == "m_data")) return Handle::createAccessCreator();
    const types::LambdaAndType* payloadPath = payload->getAccessPath();
    String templateName =
        payloadPath == nullptr ? String() : payloadPath->getTypePointer().getTypeTemplateName();
    // The use of payloadPath below rests on this test: without a path the template name is null,
    // and a null name must not count as a generic payload.
    if (SpecialStructure::getTemplateStatus(templateName) != SpecialStructure::kGenericPayload)
        return Handle::createAccessCreator();
    // The sibling "m_length" is read where the payload's own path finds it.
    ConstObjRef<types::LambdaAndType> length(payloadPath->accessField("m_length"));
    const types::LambdaAndType* path = getAccessPath();
    if (!length || length->getLambda() == nullptr || path == nullptr ||
        path->getLambda() == nullptr)
        return Handle::createAccessCreator();
    // The field's own path leads to the pointer "m_data", so one more dereference is needed to
    // reach the bytes it points to. The creator also gets the size of the type of "m_length", so
    // that the length can be read with its proper width.
    ConstObjRef<lambda::Lambda> data(path->getLambda()->deref());
    if (!data) return Handle::createAccessCreator();
    return new MemoryAccessCreator(this, data, length->getLambda(),
                                   length->getTypePointer().getTypeSize(), findBusWidth(payload));
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
