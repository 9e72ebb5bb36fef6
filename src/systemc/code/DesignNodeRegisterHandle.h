// A register of the design: a module child of design-element kind 17,
// shown as the register handle over a design node (MbRegisterHandle.h) with
// its own identity: kind "mb_register", key 0x8000008000 (the register bit
// 39 and the design-node bit 15), code 'A'. Like every design node it is
// not traced with its parent.
//
// PROBLEM: its source position (the base class of the module's class that
// declares it) comes with the register's watch and trace; until then it
// answers "" and line 0 like the code-handle forms.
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
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_DESIGNNODEREGISTERHANDLE_H
