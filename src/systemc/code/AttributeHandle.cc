/*
 * Makes, finds and moves the leaf handles that show a parent's named attributes. A new attribute
 * gets its typed path from the parent's types database, is then added to the parent's children,
 * and is registered with the parent's namespace if that is an Introspection. Creation by name
 * alone gives address 0, and a later update() sets the real address and path.
 */
#include "systemc/code/AttributeHandle.h"

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/Introspection.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

const types::LambdaAndType* AttributeHandle::computeLambdaAndTypeParameter(const Handle* parent,
                                                                           unsigned long address) {
    if (parent == nullptr) return nullptr;
    types::TypesData* data = parent->getTypesData();
    if (data == nullptr) return nullptr;
    return new types::LambdaAndType(new lambda::FixedPointerLambda(uint32_t(address)),
                                    types::TypePointer(data, String("PKc")));
}

// Accessible is a virtual base, so this class builds it, before Handle and the members; the path
// must therefore come from the parameters and not from getParentHandle() or the address member.
AttributeHandle::AttributeHandle(const Handle* parent, const String& name, unsigned long address)
    : Accessible(computeLambdaAndTypeParameter(parent, address)),
      Handle(parent),
      name(name),
      address(address) {
    setTraceOrigin(0);
}

AttributeHandle::~AttributeHandle() {}

const AttributeHandle* AttributeHandle::find(const Handle* parent, const String& name) {
    static const uint64_t key = HandleAFSKinds::getAFSKindKey(HandleAFSKinds::ATTRIBUTE_AFS_KIND);
    // The parent must not be null. A child that is missing or of another class gives null through
    // the cast.
    return dynamic_cast<const AttributeHandle*>(parent->findHandleChild(key, name));
}

const AttributeHandle* AttributeHandle::getOrCreate(const Handle* parent, const String& name) {
    return getOrCreate(parent, name, 0);
}

const AttributeHandle* AttributeHandle::getOrCreate(const Handle* parent, const String& name,
                                                    unsigned long address) {
    if (const AttributeHandle* existing = find(parent, name)) return existing;
    const AttributeHandle* made = new AttributeHandle(parent, name, address);
    add(made);
    return made;
}

namespace {
const Handle* makeForPath(const Handle* parent, const String& name) {
    return AttributeHandle::getOrCreate(parent, name);
}
// The comma expression runs the installation during static initialization; true is just the value
// left for the constant.
[[maybe_unused]] const bool pathCreationInstalled = (AttributeHandle::installPathCreation(), true);
}  // namespace

void AttributeHandle::installPathCreation() { Handle::setAttributeMaker(&makeForPath); }

void AttributeHandle::add(const AttributeHandle* attribute) {
    if (attribute == nullptr) return;
    const Handle* parent = attribute->getParentHandle();
    if (parent == nullptr) return;
    parent->addChild(attribute);
    if (const auto* space = dynamic_cast<const Introspection*>(parent->getAFS()))
        space->addAttribute(attribute);
}

void AttributeHandle::update(unsigned long newAddress) {
    address = newAddress;
    // The reference holds the new path while the base takes it over. The redirection comes first
    // so that computeLambdaAndType() works from the new path.
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(
        computeLambdaAndTypeParameter(getParentHandle(), newAddress));
    redirectAccessPath(path);
    computeLambdaAndType();
    setTraceOrigin(0);
}

void AttributeHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* parent = getParentHandle();
    // A parent that is itself the top-most handle is left out: attribute a below a child shown as
    // m prints m:a, but directly below the top it prints a.
    if (parent != nullptr && parent->getParentHandle() != nullptr) {
        parent->printVisibleName(out);
        out << ":";
    }
    out << name;
}

String AttributeHandle::getHandleAFSKind() const { return HandleAFSKinds::ATTRIBUTE_AFS_KIND; }

void AttributeHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitAttributeHandle);
}

bool AttributeHandle::matchHandle(ChildFinder& finder) const { return finder.matchName(name); }

}  // namespace systemc
}  // namespace _jyx_telva_v2
