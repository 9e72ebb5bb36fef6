// TLM FIFOs (bare template name "8tlm_fifo"): a container root over the
// FIFO object whose elements are the entries of its circular buffer,
// counted from the read position. See TlmFifoHandle.cc for the layout read.
#ifndef SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H
#define SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H

#include "systemc/containers/StlElementHandles.h"

namespace _jyx_telva_v2 {
namespace systemc {

// The child "element[i]": the i-th entry from the read position. Its own
// class, not the sc_fifo's FifoElementHandle: an element handle of the
// container roots (code 'c', serialization name the index).
class TlmFifoElementHandle : public StlElementHandle {
  public:
    TlmFifoElementHandle(const Handle* fifo, const types::LambdaAndType* path, unsigned long index);
    ~TlmFifoElementHandle() override;

    // "element[" index "]".
    String getSimpleVisibleName() const override;
    // The parent's visible name, ".", the simple visible name.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    void dispatch(HandleVisitor& visitor) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H
