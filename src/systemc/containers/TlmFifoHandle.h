// TLM FIFOs (bare template name "8tlm_fifo"): a container root over the
// FIFO object whose elements are the entries of its circular buffer,
// counted from the read position.
//
// Layout read: the FIFO's member "buffer" points to the circular buffer,
// whose members are "m_buf" (the first slot), "m_size" (the number of
// slots), "m_ri" (the slot of the oldest entry) and "m_used" (the entries
// held). Entry i lies at m_buf + ((m_ri + i) mod m_size) * element size and
// exists only while i < m_used; beyond it, and for an m_size of 0, the
// read fails (address 0 through the debugger).
//
//   child           class                 notes
//   the FIFO's      FieldHandle           all but "buffer" (opened instead),
//   members                               "_vptr."…, "m_hqo_"…, "m_size",
//                                         "m_expand", "m_data_written_event",
//                                         "m_data_read_event",
//                                         "m_num_read_no_notify"
//   "buffer_size"   StlSizeHandle         "m_size": the slots, not the
//                                         entries; its access type is its
//                                         path's own
//   element[i]      TlmFifoElementHandle  entry i; no "[end]" elements
//
// Instances: TlmFifoHandle<FieldHandle>, a member (kind "field"), which
// shows no element until a size is reported for it; and
// TlmFifoHandle<PrimChannelHandle>, a primitive channel of sub-kind 11,
// which opens with as many elements as the absolute value of the FIFO
// size its design element records (at most 1024; INT32_MIN reads as 2^31)
// and then registers as a root with a size. A missing "buffer", "m_buf" or
// "m_size" leaves the fields and "buffer_size" without elements.
//
// Debian's SystemC 2.3.4 has another layout: its "buffer" is an embedded
// circular buffer, not a pointer to one, and its "m_buf" a void*; this rule
// then finds no elements there.
#ifndef SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H
#define SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H

#include <utility>

#include "lambda/Lambda.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlRootHandle.h"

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

// What the FIFO layer finds from the FIFO object's path.
struct TlmFifoStorage {
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> sizePath;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> readIndex;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> used;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> elements;
    uint32_t dataSize = 0;

    void locate(const types::LambdaAndType* fifo);
    // Whether a member of the FIFO is shown as a field.
    static bool showsField(const char* name);
};

// The FIFO layer over B; the two instances below add their construction
// and their size at first opening.
template <class B>
class TlmFifoRoot : public StlRootHandle<B> {
  public:
    template <class... A>
    explicit TlmFifoRoot(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), StlRootHandle<B>(path, std::forward<A>(arguments)...) {
        storage.locate(this->getAccessPath());
        this->dataSize = storage.dataSize;
        this->computeRange();
    }

    int getStlRootKind() const override { return 3; }
    const Handle* createSizeHandle() const override;
    const Handle* getSizeHandle() const override;
    access::trace::Trace* createSizeTrace() const override {
        return this->template traceOfSizeChild<FieldHandle>();
    }
    const Handle* createElement(unsigned long index) const override;
    const Handle* createBackwardElement(unsigned long) const override { return nullptr; }
    const types::LambdaAndType* getAddressedLambdaAndType() const override {
        return storage.elements;
    }
    using StlRootHandleBase::createElement;
    // The members, "buffer_size" and the elements (file comment).
    void createFieldChildren() const override;
    // The size the FIFO opens with when none was reported.
    virtual uint32_t getInitialSize() const = 0;

  private:
    TlmFifoStorage storage;
};

template <class B>
class TlmFifoHandle : public TlmFifoRoot<B> {
  public:
    // The member `name` of `parent` at `path`.
    TlmFifoHandle(const Handle* parent, const String& name, const types::LambdaAndType* path)
        : access::Accessible(path), TlmFifoRoot<B>(path, parent, name, path) {}
    uint32_t getInitialSize() const override { return 0; }
};

template <>
class TlmFifoHandle<PrimChannelHandle> : public TlmFifoRoot<PrimChannelHandle> {
  public:
    TlmFifoHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
    // |the FIFO size recorded for the design element|.
    uint32_t getInitialSize() const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_TLMFIFOHANDLE_H
