#include "systemc/code/DesignNodeRegisterHandle.h"

#include "afs/HandleAFSKinds.h"

namespace _jyx_telva_v2 {
namespace systemc {

DesignNodeRegisterHandle::DesignNodeRegisterHandle(const DesignNodeHandle* parent,
                                                   const design::DesignElementPointer& element)
    : Accessible(elementPath(element)),
      MbRegisterHandle<DesignNodeHandle>(getAccessPath(), parent, element) {}

DesignNodeRegisterHandle::~DesignNodeRegisterHandle() {}

String DesignNodeRegisterHandle::getHandleAFSKind() const {
    return HandleAFSKinds::MB_REGISTER_AFS_KIND;
}

uint64_t DesignNodeRegisterHandle::getHandleAFSKey() const {
    static const uint64_t key =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::MB_REGISTER_AFS_KIND) |
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
