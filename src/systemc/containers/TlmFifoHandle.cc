/*
 * Shows a TLM fifo as a handle with children: its displayable fields, a "buffer_size" child and
 * "element[i]" children. The storage lookup follows the fifo's "buffer" pointer and keeps the
 * paths and lambdas from which size and element handles are built, so it has to succeed before
 * elements can be made. createFieldChildren() walks the fifo type's fields, and a "buffer" field
 * among them is what leads to the size child and the elements. The root's size and range then
 * decide which elements appear.
 */
#include "systemc/containers/TlmFifoHandle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "afs/RangeInfo.h"
#include "lambda/ContainerLambdas.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/StlSizeHandle.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;

// ---- Elements ------------------------------------------------------------------------------

TlmFifoElementHandle::TlmFifoElementHandle(const Handle* fifo, const LambdaAndType* path,
                                           unsigned long index)
    : Accessible(path), StlElementHandle(fifo, path, index) {}

TlmFifoElementHandle::~TlmFifoElementHandle() {}

String TlmFifoElementHandle::getSimpleVisibleName() const {
    return String(("element[" + std::to_string(getElementIndex()) + "]").c_str());
}

// The qualified call picks CodeHandle's printing directly, whatever StlElementHandle does for its
// own elements.
void TlmFifoElementHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    CodeHandle::printVisibleName(out);
}

void TlmFifoElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitTlmFifoElementHandle);
}

// ---- Storage --------------------------------------------------------------------------------

void TlmFifoStorage::locate(const LambdaAndType* fifo) {
    // A missing step ends the lookup but keeps what was found before it.
    if (fifo == nullptr) return;
    ConstObjRef<LambdaAndType> pointer(fifo->accessField("buffer"));
    if (!pointer) return;
    // Two pointers are followed: "buffer" to the buffer object, then its "m_buf" to the element
    // storage, whose pointed-to type gives the element size.
    ConstObjRef<LambdaAndType> buffer(pointer->accessAddressed());
    if (!buffer) return;
    ConstObjRef<LambdaAndType> first(buffer->accessField("m_buf"));
    if (first) elements = first->accessAddressed();
    if (elements) dataSize = elements->getTypePointer().getTypeSize();
    // May be null; createElement() tests it before use.
    sizePath = buffer->accessField("m_size");
    ConstObjRef<LambdaAndType> ri(buffer->accessField("m_ri"));
    if (!ri) return;
    readIndex = ri->getLambda();
    ConstObjRef<LambdaAndType> count(buffer->accessField("m_used"));
    if (count) used = count->getLambda();
}

// Names are hidden by prefix or by exact match: "m_size" is hidden, "m_size_x" would show.
// "buffer" needs no entry because createFieldChildren() takes it out first.
bool TlmFifoStorage::showsField(const char* name) {
    static const char* const hidden[] = {"m_size", "m_expand", "m_data_written_event",
                                         "m_data_read_event", "m_num_read_no_notify"};
    // The count 6 is the length of both prefixes and must change with them.
    if (std::strncmp(name, "_vptr.", 6) == 0 || std::strncmp(name, "m_hqo_", 6) == 0) return false;
    for (const char* h : hidden)
        if (std::strcmp(name, h) == 0) return false;
    return true;
}

// ---- The root --------------------------------------------------------------------------------

template <class B>
const Handle* TlmFifoRoot<B>::createSizeHandle() const {
    // The name must stay equal to the one getSizeHandle() searches for, or the child is not found
    // again.
    return new StlSizeHandle(this, String("buffer_size"), storage.sizePath);
}

template <class B>
const Handle* TlmFifoRoot<B>::getSizeHandle() const {
    return this->findHandleChild(HandleAFSKinds::getAFSKindKey(HandleAFSKinds::FIELD_AFS_KIND),
                                 String("buffer_size"));
}

template <class B>
const Handle* TlmFifoRoot<B>::createElement(unsigned long index) const {
    if (!storage.elements || !storage.sizePath) return nullptr;
    // The address is computed from the storage, size, read index and fill count rather than fixed,
    // so the handle can follow the fifo as these change.
    ConstObjRef<lambda::Lambda> address(new lambda::TlmFifoElementLambda(
        storage.elements->getLambda(), storage.sizePath->getLambda(), storage.dataSize,
        unsigned(index), storage.readIndex, storage.used));
    ConstObjRef<LambdaAndType> path(new LambdaAndType(address, *storage.elements));
    const Handle* made = new TlmFifoElementHandle(this, path, index);
    this->addSortedAFSChildFromEnd(made, StlElementsComparator());
    return made;
}

template <class B>
void TlmFifoRoot<B>::createFieldChildren() const {
    this->resetElementIndex();
    const LambdaAndType* path = this->getAccessPath();
    if (path == nullptr) return;
    types::TypePointer type = path->getTypePointer();
    // Updated before the tests below, so that they judge the current type.
    type.update();
    if (type.isNull() || !type.isCompoundTypePointer()) return;
    bool hasBuffer = false;
    for (types::TypePointer::FieldIterator field = type.getFieldIterator(); !field.atEnd();
         ++field) {
        // Static members belong to the class, not to this fifo object.
        if (field.isFieldStatic()) continue;
        String name = field.getFieldName();
        if (name.isNull()) continue;
        // The buffer is not shown as a field; it is only noted, and its size and elements stand in
        // for it after the loop.
        if (name == "buffer") {
            hasBuffer = true;
            continue;
        }
        if (!TlmFifoStorage::showsField(name.c_str())) continue;
        ConstObjRef<LambdaAndType> member(path->accessField(field));
        if (!member) continue;
        // Trace origin 1, the root's.
        this->addSortedAFSChildFromEnd(new FieldHandle(this, name, member),
                                       StlElementsComparator());
    }
    // The field children added so far stay.
    if (!hasBuffer) return;

    // A size already recorded wins; only 0 is replaced by the initial size, before the element
    // count below is taken from it.
    if (this->size == 0) this->recordSize(getInitialSize());
    this->addSortedAFSChildFromEnd(createSizeHandle(), StlElementsComparator());
    // Without a partial range, elements 0 to n - 1 are made: a size of 16 gives 0 to 15, unless
    // kMaxElements is smaller.
    if (!this->hasPartialRange()) {
        const unsigned long n =
            std::min<unsigned long>(this->size, StlRootHandleBase::kMaxElements);
        for (unsigned long i = 0; i < n; ++i) this->findOrMakeElement(i);
        return;
    }
    const RangeInfo* range = this->getRange();
    // A range with a tail gets no elements here.
    if (range->getTailLength() != 0) return;
    // Counts across the intervals, so kMaxElements limits their total and not each one.
    unsigned long made = 0;
    std::vector<IndexesPair> intervals = range->getIntervals();
    for (const IndexesPair& interval : intervals) {
        unsigned long last = interval.last;
        // This largest 32-bit value is replaced by the range's last index before the loop uses it
        // as a bound.
        if (last == 4294967295u) last = uint32_t(this->getLastIndexInRange());
        // Both ends are included: intervals 0 to 1 and 5 to 6 make elements 0, 1, 5 and 6, leaving
        // `made` at 4.
        for (unsigned long i = interval.first; i <= last && made < StlRootHandleBase::kMaxElements;
             ++i, ++made)
            this->findOrMakeElement(i);
    }
}

// The template members are defined in this source, so a further base class needs its own line
// here.
template class TlmFifoRoot<FieldHandle>;
template class TlmFifoRoot<PrimChannelHandle>;

TlmFifoHandle<PrimChannelHandle>::TlmFifoHandle(const DesignNodeHandle* parent,
                                                const design::DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      TlmFifoRoot<PrimChannelHandle>(elementPath(element), parent, element) {}

uint32_t TlmFifoHandle<PrimChannelHandle>::getInitialSize() const {
    // The recorded size's magnitude, without overflow for INT32_MIN.
    const int32_t recorded = int32_t(getDesignElement().getFifoChannelSize());
    // A recorded -16 converts to 4294967280, and 0u minus that wraps to 16; INT32_MIN gives
    // 2147483648. A recorded 0 stays 0, and createFieldChildren() then makes no elements for a
    // full range.
    return recorded < 0 ? 0u - uint32_t(recorded) : uint32_t(recorded);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
