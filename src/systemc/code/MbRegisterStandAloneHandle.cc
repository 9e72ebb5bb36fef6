/*
 * Builds a register handle from an absolute address and a type alone. The constructor turns the
 * address into the access path its bases share, then fixes the type name and the namespace, and
 * the descriptor is later made from the stored address and name.
 */
#include "systemc/code/MbRegisterStandAloneHandle.h"

#include "afs/HandleAFSKinds.h"
#include "systemc/code/CodeHandles.h"

namespace _jyx_telva_v2 {
namespace systemc {

// The path takes the address unsigned, the member keeps it sign-extended: 0xFFFF0000 is stored as
// -65536.
MbRegisterStandAloneHandle::MbRegisterStandAloneHandle(const afs::AFS* space, const String& name,
                                                       long address, const types::TypePointer& type,
                                                       const String& requestedType)
    : Accessible(StandAloneHandle::makePath(uint32_t(address), type)),
      MbRegisterHandle<FieldHandle>(getAccessPath(), nullptr, name, getAccessPath()),
      address(long(int32_t(address))) {
    typeName = type.getTypePhysicalName();
    if (typeName.isNull()) typeName = requestedType;
    setAFS(space);
}

MbRegisterStandAloneHandle::~MbRegisterStandAloneHandle() {}

String MbRegisterStandAloneHandle::getHandleAFSKind() const {
    return HandleAFSKinds::MB_REGISTER_STAND_ALONE_AFS_KIND;
}

uint64_t MbRegisterStandAloneHandle::getHandleAFSKey() const {
    // Looked up on the first call and shared by all instances, since it depends on the kind alone.
    static const uint64_t key =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::MB_REGISTER_STAND_ALONE_AFS_KIND);
    return key;
}

TclObject MbRegisterStandAloneHandle::getHandleDescriptor() const {
    // The cast turns a stored -65536 back into 0xFFFF0000.
    return getStandAloneHandleDescriptor(uint32_t(address), typeName);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
