/*
 * Presents a FIFO channel as a fill count and its values in reading order. slotPaths builds the
 * typed paths; createFieldChildren wraps them in child handles, while createWatch turns them into
 * one watch over the list. An element's own watch combines its slot with a fill read through the
 * parent, so it needs a FifoHandle directly above it. The capacity from the design database bounds
 * the slots and is handed to both kinds of watch.
 */
#include "systemc/code/FifoHandles.h"

#include <string>
#include <utility>

#include "access/SpecialWatches.h"
#include "access/WatchFactory.h"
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

// Accessible and DesignNodeHandle are virtual bases, which C++ lets the most derived class
// construct, so they are initialised here although PrimChannelHandle is the only direct base.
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

bool FifoHandle::slotPaths(ConstObjRef<LambdaAndType>& fill,
                           std::vector<ConstObjRef<LambdaAndType>>& slots) const {
    // Without types data for the object (no path, or a type the database
    // does not hold) there is nothing to show.
    const LambdaAndType* path = getAccessPath();
    if (path == nullptr) return false;
    types::TypePointer type = path->getTypePointer();
    type.update();
    if (type.isNull()) return false;
    // Set before the checks that can still fail, so a false return has two meanings: with fill set
    // the count can be shown alone, with fill null nothing can. createFieldChildren relies on
    // this.
    fill = path;

    ConstObjRef<LambdaAndType> buf(path->accessField("m_buf"));
    ConstObjRef<LambdaAndType> readIndex(path->accessField("m_ri"));
    ConstObjRef<LambdaAndType> writeIndex(path->accessField("m_wi"));
    ConstObjRef<LambdaAndType> free(path->accessField("m_free"));
    if (!buf || !readIndex || !writeIndex || !free) return false;
    ConstObjRef<LambdaAndType> slot(buf->accessAddressed());
    if (!slot) return false;
    const unsigned size = getCapacity();
    if (size == 0) return false;
    const unsigned elementSize = slot->getTypePointer().getTypeSize();
    // Only the number of paths is cut. With a recorded size of 2000, 1024 paths are made, but each
    // lambda still receives 2000 as the size of the ring.
    const unsigned shown = size < kMaxElements ? size : kMaxElements;
    for (unsigned i = 0; i < shown; ++i) {
        // The read index, write index and free count go in as lambdas, not as numbers read now, so
        // the paths do not fix the state the FIFO has when they are built.
        ConstObjRef<lambda::Lambda> address(new lambda::ScFifoElementLambda(
            buf->getLambda(), readIndex->getLambda(), elementSize, writeIndex->getLambda(),
            free->getLambda(), size, i, size));
        slots.emplace_back(new LambdaAndType(address, slot->getTypePointer()));
    }
    return true;
}

void FifoHandle::createFieldChildren() const {
    ConstObjRef<LambdaAndType> fill;
    std::vector<ConstObjRef<LambdaAndType>> slots;
    const bool elements = slotPaths(fill, slots);
    // Tests fill and not the result of slotPaths, because the count is shown even when a member is
    // missing or the capacity is 0.
    if (fill) addChild(new FifoAvailableHandle(this, fill));
    if (!elements) return;
    for (size_t i = 0; i < slots.size(); ++i) addChild(new FifoElementHandle(this, i, slots[i]));
}

access::watch::Watch* FifoHandle::createWatch(char radix) const {
    ConstObjRef<LambdaAndType> fill;
    std::vector<ConstObjRef<LambdaAndType>> slots;
    if (!slotPaths(fill, slots)) return nullptr;
    // The same path and access type 13 as the "num_available" child. The count is requested in 'd'
    // whatever radix the values use.
    ConstObjRef<access::watch::Watch> count(access::watch::createWatch(fill, 13, 'd'));
    if (!count) return nullptr;
    std::vector<ConstObjRef<access::watch::Watch>> values;
    for (const auto& slot : slots) {
        values.emplace_back(access::watch::createWatch(slot, radix));
        // One slot that cannot be watched gives up the whole list, so the watch never gets a list
        // with gaps.
        if (!values.back()) return nullptr;
    }
    // Passes the capacity separately from the values because the two differ above kMaxElements:
    // 2000 places come with 1024 watches.
    return new access::watch::FifoValuesWatch(count, std::move(values), getCapacity(), radix);
}

unsigned FifoHandle::getCapacity() const {
    // The database's size is unsigned; one with the top bit set is damage.
    const int32_t recorded = int32_t(getDesignElement().getFifoChannelSize());
    // A recorded 0x80000004 turns negative as int32_t and counts as 0, which makes slotPaths
    // return false just as a recorded 0 does.
    return recorded > 0 ? unsigned(recorded) : 0;
}

const FifoHandle* FifoHandle::shownBy(const Handle* handle) {
    // A chain of ports and exports ends at a channel; the bound is only
    // there against a damaged design whose bindings come back round.
    for (int step = 0; handle != nullptr && step < 64; ++step) {
        if (auto* fifo = dynamic_cast<const FifoHandle*>(handle)) return fifo;
        // A port bound straight to a FIFO is resolved in the second round. A handle with no
        // replacement, or one whose replacement has no handle, ends the loop with null.
        const afs::AFSNode* bound = handle->getAFSTransparentReplacement();
        handle = bound != nullptr ? bound->getAFSHandle() : nullptr;
    }
    return nullptr;
}

FifoAvailableHandle::FifoAvailableHandle(const Handle* fifo, const LambdaAndType* path)
    : Accessible(path), FieldHandle(fifo, String("num_available"), path) {
    // The path is that of the whole FIFO, so the access type is what sets this child apart from
    // its parent.
    setAccessType(13);
}

FifoAvailableHandle::~FifoAvailableHandle() {}

FifoElementHandle::FifoElementHandle(const Handle* fifo, unsigned long index,
                                     const LambdaAndType* path)
    : Accessible(path), FieldHandle(fifo, elementName(index), path), HandleWithIndex(index) {}

FifoElementHandle::~FifoElementHandle() {}

access::watch::Watch* FifoElementHandle::createWatch(char radix) const {
    ConstObjRef<access::watch::Watch> slot(FieldHandle::createWatch(radix));
    const auto* fifo = dynamic_cast<const FifoHandle*>(getParentHandle());
    if (!slot || fifo == nullptr) return nullptr;
    ConstObjRef<access::watch::Watch> fill(
        access::watch::createWatch(fifo->getAccessPath(), 13, 'd'));
    if (!fill) return nullptr;
    return new access::watch::FifoSlotWatch(fill, uint32_t(getElementIndex()), slot,
                                            fifo->getCapacity());
}

void FifoElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitFifoElementHandle);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
