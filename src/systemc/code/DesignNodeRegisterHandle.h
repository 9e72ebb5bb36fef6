// A register of the design: a module child of design-element kind 17,
// shown as the register handle over a design node (MbRegisterHandle.h) with
// its own identity: kind "mb_register", key 0x8000008000 (the register bit
// 39 and the design-node bit 15), code 'A'. Like every design node it is
// not traced with its parent.
//
// Its source position (getFileAndLine) is that of the direct base class of
// the module's class that declares a field of the register's simple visible
// name itself: the first such base, in declaration order, with a file. The
// module's own class and deeper bases are not searched (a register declared
// in the module's own class has "" and line 0), nor is anything without a
// parent handle or a parent type.
#ifndef SYSTEMC_CODE_DESIGNNODEREGISTERHANDLE_H
#define SYSTEMC_CODE_DESIGNNODEREGISTERHANDLE_H

#include "systemc/DesignNodeHandle.h"
#include "systemc/code/MbRegisterHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class DesignNodeRegisterHandle : public MbRegisterHandle<DesignNodeHandle> {
  public:
    // The register `element` under the module `parent`, over the element's
    // typed path.
    DesignNodeRegisterHandle(const DesignNodeHandle* parent,
                             const design::DesignElementPointer& element);
    ~DesignNodeRegisterHandle() override;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    char getHandleSerializationCode() const override { return 'A'; }
    // The declaring base class's file, its line through `line` (see the
    // top); "" and 0 when none.
    String getFileAndLine(unsigned long* line) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_DESIGNNODEREGISTERHANDLE_H
