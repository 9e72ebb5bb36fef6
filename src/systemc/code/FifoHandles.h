// The sc_fifo channel: a primitive channel (element sub-kind 5) whose
// field children are a view of its ring buffer instead of its members.
//
//   child            class                value
//   "num_available"  FifoAvailableHandle  the number of values held: the
//                                         FIFO's own path, access type 13
//   "element[i]"     FifoElementHandle    the i-th value from the read
//                                         index (ScFifoElementLambda)
//
// The FIFO's own watch shows the values it holds (createWatch). A fill
// that reads negative or past the capacity is the program's damage: the
// FIFO's watch and its elements' say "the FIFO's fill is damaged: ..."
// instead of reading slots.
//
// Children order: the base-class parts of the FIFO's type, "num_available",
// element[0] upwards, then the methods. There is one element per slot of
// the capacity the design database records, whatever the fill level, at
// most kMaxElements of them (the rest are not shown, so a capacity read
// from a damaged file costs nothing). A slot holding no value, and a null
// buffer, fail to read.
//
// The members read ("m_buf", "m_ri", "m_wi", "m_free") are found by name in
// the object's class; when one of them, or the buffer's element type, is
// missing, the FIFO shows "num_available" alone. Without a typed path it
// shows neither. A capacity of 0 (or one with the top bit set) gives no
// element.
//
// Kind "fifo"; key bits 17 fifo, 22 channel, 23 primchannel and 15 design
// node: unlike a plain primitive channel a "channel" filter passes it.
// Visitors see it as a primitive channel.
#ifndef SYSTEMC_CODE_FIFOHANDLES_H
#define SYSTEMC_CODE_FIFOHANDLES_H

#include <vector>

#include "afs/HandleWithIndex.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/code/CodeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class FifoHandle : public PrimChannelHandle {
  public:
    // The most elements a FIFO shows, as for arrays.
    static const unsigned kMaxElements = 1024;

    FifoHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
    ~FifoHandle() override;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    // "num_available" and the elements (file comment).
    void createFieldChildren() const override;
    // The values the FIFO holds, oldest first, as a Tcl list of their texts
    // in the radix (access::watch::FifoValuesWatch): its fill, then that
    // many of its elements. Null where it shows no elements.
    access::watch::Watch* createWatch(char radix) const override;
    // The FIFO's number of places, as the design database records it; 0
    // for none (or one with the top bit set). A fill past it is damage
    // (access::watch::checkedFifoFill).
    unsigned getCapacity() const;

    // The FIFO whose children the row of `handle` shows: `handle` itself,
    // or the FIFO a port or export is bound to (binding 0, through further
    // ports and exports), whose children it shows as its own; null for
    // anything else.
    static const FifoHandle* shownBy(const Handle* handle);

  private:
    // The paths of the FIFO's fill and of its elements, as its children
    // read them; false where it shows no elements.
    bool slotPaths(_jyx_telva_object::ConstObjRef<types::LambdaAndType>& fill,
                   std::vector<_jyx_telva_object::ConstObjRef<types::LambdaAndType>>& slots) const;
};

// The "num_available" child: a leaf.
class FifoAvailableHandle : public FieldHandle {
  public:
    // Over the FIFO's own path `path`.
    FifoAvailableHandle(const Handle* fifo, const types::LambdaAndType* path);
    ~FifoAvailableHandle() override;

    void createAFSChildren() const override {}
};

// The child "element[i]"; its children are those of the value's type.
class FifoElementHandle : public FieldHandle, public HandleWithIndex {
  public:
    FifoElementHandle(const Handle* fifo, unsigned long index, const types::LambdaAndType* path);
    ~FifoElementHandle() override;

    // The value while the FIFO holds one in this slot, else an empty text
    // (access::watch::FifoSlotWatch): a slot past the FIFO's values holds
    // nothing to read.
    access::watch::Watch* createWatch(char radix) const override;

    void dispatch(HandleVisitor& visitor) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_FIFOHANDLES_H
