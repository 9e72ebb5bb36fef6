// The stand-alone register: a register object of the simulated program
// named by its address and type alone, from a descriptor element
// {l name address typename} (Introspection::getHandle). It is the register
// handle over a field handle (MbRegisterHandle.h) without a parent, living
// in the namespace given at construction (held weakly), with its own
// identity: kind "mb_register_standalone", key bit 38, code 'l'.
//
// It can be watched (the register watch) but not traced: its traceable
// handle is none, its watchable handle itself. It is never traced with a
// parent and never found by a search below one. Every resolution of a
// descriptor element makes a new one; nothing caches it.
//
// Lifetimes: as every code handle; nothing changes after construction.
#ifndef SYSTEMC_CODE_MBREGISTERSTANDALONEHANDLE_H
#define SYSTEMC_CODE_MBREGISTERSTANDALONEHANDLE_H

#include "systemc/code/CodeHandle.h"
#include "systemc/code/MbRegisterHandle.h"

namespace _jyx_telva_v2 {
namespace afs {
class AFS;
}
namespace systemc {

class MbRegisterStandAloneHandle : public MbRegisterHandle<FieldHandle> {
  public:
    // The register at `address` of type `type`, named `name`, in `space`.
    // The descriptor carries the type's physical name, or `typeName` when
    // the type has none (a name the types data lacks is kept, not lost).
    MbRegisterStandAloneHandle(const afs::AFS* space, const String& name, long address,
                               const types::TypePointer& type, const String& typeName);
    ~MbRegisterStandAloneHandle() override;

    bool mustBeTracedWithParent() const override { return false; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    const Handle* getTraceableHandle() const override { return nullptr; }
    const Handle* getWatchableHandle() const override { return this; }
    // {l name address typename}, the address as a signed 32-bit number.
    TclObject getHandleDescriptor() const override;
    char getHandleSerializationCode() const override { return 'l'; }
    bool matchHandle(ChildFinder&) const override { return false; }

    long getAddress() const { return address; }
    const String& getTypePhysicalName() const { return typeName; }

  private:
    long address;
    String typeName;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_MBREGISTERSTANDALONEHANDLE_H
