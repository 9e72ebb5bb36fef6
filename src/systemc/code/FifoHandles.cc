#include "systemc/code/FifoHandles.h"

#include <string>

#include "afs/HandleAFSKinds.h"
#include "lambda/ContainerLambdas.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;

namespace {

uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

String elementName(unsigned long index) {
    return String(("element[" + std::to_string(index) + "]").c_str());
}

}  // namespace

FifoHandle::FifoHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      PrimChannelHandle(parent, element) {}

FifoHandle::~FifoHandle() {}

String FifoHandle::getHandleAFSKind() const { return HandleAFSKinds::FIFO_AFS_KIND; }

uint64_t FifoHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::FIFO_AFS_KIND) |
                                keyOf(HandleAFSKinds::CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

void FifoHandle::createFieldChildren() const {
    // Without types data for the object (no path, or a type the database
    // does not hold) there is nothing to show.
    const LambdaAndType* path = getAccessPath();
    if (path == nullptr) return;
    types::TypePointer type = path->getTypePointer();
    type.update();
    if (type.isNull()) return;
    addChild(new FifoAvailableHandle(this, path));

    ConstObjRef<LambdaAndType> buf(path->accessField("m_buf"));
    ConstObjRef<LambdaAndType> readIndex(path->accessField("m_ri"));
    ConstObjRef<LambdaAndType> writeIndex(path->accessField("m_wi"));
    ConstObjRef<LambdaAndType> free(path->accessField("m_free"));
    if (!buf || !readIndex || !writeIndex || !free) return;
    ConstObjRef<LambdaAndType> slot(buf->accessAddressed());
    if (!slot) return;
    // The database's size is unsigned; one with the top bit set is damage.
    const int32_t capacity = int32_t(getDesignElement().getFifoChannelSize());
    if (capacity <= 0) return;
    const unsigned size = unsigned(capacity);
    const unsigned elementSize = slot->getTypePointer().getTypeSize();
    const unsigned shown = size < kMaxElements ? size : kMaxElements;
    for (unsigned i = 0; i < shown; ++i) {
        ConstObjRef<lambda::Lambda> address(new lambda::ScFifoElementLambda(
            buf->getLambda(), readIndex->getLambda(), elementSize, writeIndex->getLambda(),
            free->getLambda(), size, i, size));
        ConstObjRef<LambdaAndType> element(new LambdaAndType(address, slot->getTypePointer()));
        addChild(new FifoElementHandle(this, i, element));
    }
}

FifoAvailableHandle::FifoAvailableHandle(const Handle* fifo, const LambdaAndType* path)
    : Accessible(path), FieldHandle(fifo, String("num_available"), path) {
    setAccessType(13);
}

FifoAvailableHandle::~FifoAvailableHandle() {}

FifoElementHandle::FifoElementHandle(const Handle* fifo, unsigned long index,
                                     const LambdaAndType* path)
    : Accessible(path), FieldHandle(fifo, elementName(index), path), HandleWithIndex(index) {}

FifoElementHandle::~FifoElementHandle() {}

void FifoElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitFifoElementHandle);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
