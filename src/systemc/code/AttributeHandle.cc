#include "systemc/code/AttributeHandle.h"

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/code/CodeHandleVisitor.h"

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

AttributeHandle::AttributeHandle(const Handle* parent, const String& name, unsigned long address)
    : Accessible(computeLambdaAndTypeParameter(parent, address)),
      Handle(parent),
      name(name),
      address(address) {
    setTraceOrigin(0);
}

AttributeHandle::~AttributeHandle() {}

void AttributeHandle::update(unsigned long newAddress) {
    address = newAddress;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(
        computeLambdaAndTypeParameter(getParentHandle(), newAddress));
    redirectAccessPath(path);
    computeLambdaAndType();
    setTraceOrigin(0);
}

void AttributeHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* parent = getParentHandle();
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
