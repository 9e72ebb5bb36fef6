/*
 * Gives a design register its own kind and key on top of the generic register handle, and finds a
 * source position for it. The position comes from the parent handle's type: its base classes are
 * asked in turn for a field of the register's name, and the first that can also name a file
 * answers.
 */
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

String DesignNodeRegisterHandle::getFileAndLine(unsigned long* line) const {
    unsigned long stored = 0;
    // A caller that passes no line gets this local instead, so the code below can store and clear
    // the line without testing for null.
    if (line == nullptr) line = &stored;
    *line = 0;
    const Handle* parent = getParentHandle();
    if (parent == nullptr) return String("");
    const types::LambdaAndType* path = parent->getAccessPath();
    const types::TypePointer type = path == nullptr ? types::TypePointer() : path->getTypePointer();
    const String name = getSimpleVisibleName();
    if (name.isNull()) return String("");
    for (types::TypePointer::BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd();
         ++base) {
        const types::TypePointer declaring = base.getBaseClassTypePointer();
        if (declaring.findOwnField(name.c_str()).atEnd()) continue;
        const String file = declaring.getFileAndLine(line);
        // A declaring base without a file does not end the search; any line it left is cleared
        // before the empty result.
        if (!file.isNull() && file.length() > 0) return file;
    }
    *line = 0;
    return String("");
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
