// Tracing, watching and the analysis queries of handles (afs/Handle.h), and
// the trace visitor's defaults (afs/TraceVisitor.h).
#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "afs/TraceVisitor.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::SystemIO;

namespace {

// The bit of a kind name.
uint64_t bitOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

// Whether `handle` belongs to `kind`.
bool isOfKind(const Handle* handle, const String& kind) {
    return (handle->getHandleAFSKey() & bitOf(kind)) != 0;
}

// The bits of the handles of program data (afs/TraceVisitor.h).
uint64_t codeHandleKinds() {
    static const uint64_t key = [] {
        typedef HandleAFSKinds K;
        const String* kinds[] = {
            &K::STAND_ALONE_AFS_KIND,
            &K::GLOBAL_VARIABLE_AFS_KIND,
            &K::FIELD_AFS_KIND,
            &K::BASE_CLASS_AFS_KIND,
            &K::DEREF_AFS_KIND,
            &K::INDEX_AFS_KIND,
            &K::STL_VECTOR_STAND_ALONE_AFS_KIND,
            &K::STL_BIT_VECTOR_STAND_ALONE_AFS_KIND,
            &K::STL_DEQUE_STAND_ALONE_AFS_KIND,
            &K::STL_LIST_STAND_ALONE_AFS_KIND,
            &K::STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND,
            &K::METHOD_AFS_KIND,
            &K::METHOD_CALL_AFS_KIND,
            &K::METHOD_START_TIME_AFS_KIND,
            &K::PARAMETER_AFS_KIND,
            &K::RETURN_AFS_KIND,
            &K::VARIABLE_AFS_KIND,
            &K::ATTRIBUTE_AFS_KIND,
            &K::FUNCTION_CALL_AFS_KIND,
        };
        uint64_t bits = 0;
        for (const String* kind : kinds) bits |= bitOf(*kind);
        return bits;
    }();
    return key;
}

// Follows `step` from `handle` until a handle answers itself.
template <class Step>
const Handle* followChain(const Handle* handle, Step step) {
    // A chain that loops would never end: it is cut and answers none.
    for (int i = 0; handle != nullptr && i < 1024; ++i) {
        const Handle* next = step(handle);
        if (next == handle) return handle;
        handle = next;
    }
    return nullptr;
}

}  // namespace

// ---- The trace visitor --------------------------------------------------------------

_jyx_telva_utl::LocalVariable<const Handle*> TraceMethodsVisitor::connectorHandle(nullptr);

TraceVisitor::~TraceVisitor() {}

TraceManager::~TraceManager() {}

bool TraceVisitor::isCodeHandle(const Handle* handle) {
    return (handle->getHandleAFSKey() & codeHandleKinds()) != 0;
}

void TraceVisitor::push(const Handle* child) {
    if (!child->mustBeTracedWithParent()) return;
    if (withoutCodeHandleChildren && isCodeHandle(child)) return;
    child->trace(*this);
}

void TraceVisitor::preVisit(const Handle* handle) {
    if (handle->mustBeTracedWithoutCodeHandleChildren()) withoutCodeHandleChildren = true;
}

void TraceVisitor::postVisit(const Handle*) { withoutCodeHandleChildren = false; }

void TraceVisitor::visitScalar(const Handle*) {}

bool TraceVisitor::enter(const Handle* handle) {
    if (visits >= maxVisits) {
        if ((cut & 2) == 0)
            SystemIO::debug() << "trace walk cut after " << long(maxVisits) << " handles at "
                              << handle->getSystemCPath() << "\n";
        cut |= 2;
        return false;
    }
    if (depth > maxDepth) {
        if ((cut & 1) == 0)
            SystemIO::debug() << "trace walk cut " << long(maxDepth)
                              << " handles below its start at " << handle->getSystemCPath() << "\n";
        cut |= 1;
        return false;
    }
    ++depth;
    ++visits;
    return true;
}

// ---- Which handle is traced -------------------------------------------------------

const Handle* Handle::getReallyTraceableHandle() const {
    return followChain(this, [](const Handle* h) { return h->getTraceableHandle(); });
}

const Handle* Handle::getReallyWatchableHandle() const {
    return followChain(this, [](const Handle* h) { return h->getWatchableHandle(); });
}

void Handle::trace(TraceVisitor& visitor) const {
    const Handle* h = getReallyTraceableHandle();
    if (h == nullptr) return;
    if (!visitor.enter(h)) return;
    // Held for the walk: the visitor may drop the last other reference to
    // the list that holds it.
    _jyx_telva_object::ConstObjRef<Handle> hold(h);
    if (h->getRange() == nullptr && h->getShape().pointer) h->computeRange();
    if (h->isTraceableScalar()) {
        visitor.visitScalar(h);
    } else {
        visitor.preVisit(h);
        h->getHandleChildren(visitor);
        visitor.postVisit(h);
    }
    visitor.leave();
}

// ---- Queries ------------------------------------------------------------------------

namespace {

// Finds a base-class part of type "CommunicationChannel".
class FindAttributes : public TraceVisitor {
  public:
    void preVisit(const Handle* handle) override {
        if (isOfKind(handle, HandleAFSKinds::BASE_CLASS_AFS_KIND) &&
            handle->getTypeVisibleName() == "CommunicationChannel")
            found = true;
    }
    bool found = false;
};

// Counts the traceable scalars of a walk.
class CountTraceableScalars : public TraceVisitor {
  public:
    void visitScalar(const Handle*) override { ++count; }
    int32_t count = 0;
};

}  // namespace

bool Handle::canHaveTracedAttributes() const {
    FindAttributes find;
    trace(find);
    return find.found;
}

bool Handle::isAcquirable() const {
    if (flags.acquirableKnown) return flags.acquirable;
    flags.acquirableKnown = 1;
    // Every process: an MB process carries the MB bit with the design-node
    // bit (its root the MB bit alone).
    if (isOfKind(this, HandleAFSKinds::PROCESS_AFS_KIND) ||
        (isOfKind(this, HandleAFSKinds::MB_PROCESS_AFS_KIND) &&
         isOfKind(this, HandleAFSKinds::DESIGN_NODE_AFS_KIND))) {
        flags.acquirable = 1;
        return true;
    }
    CountTraceableScalars count;
    trace(count);
    flags.acquirable = count.count > 0;
    return flags.acquirable;
}

namespace {

// An attribute of a SystemC object other than a socket attribute: socket
// attributes are the ones of TLM kind 7 (systemc/ObjectAttributeHandle.h).
bool isAnalyzableAttribute(const Handle* h) {
    return isOfKind(h, HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND) && h->getTlmKind() != 7;
}

// The fill of an sc_fifo: the access type its watch and trace read as the
// number of values held (access/Accessible.h).
bool isFifoFill(const Handle* h) { return h->getAccessType() == 13; }

}  // namespace

bool Handle::isAnalyzable() const {
    return isOfKind(this, HandleAFSKinds::MODULE_AFS_KIND) ||
           isOfKind(this, HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND) ||
           isOfKind(this, HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND) ||
           isOfKind(this, HandleAFSKinds::FIFO_AFS_KIND) || isAnalyzableAttribute(this) ||
           isFifoFill(this);
}

bool Handle::isAnalyzableScalar() const {
    return isOfKind(this, HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND) ||
           isAnalyzableAttribute(this) || isFifoFill(this);
}

const Handle* Handle::getHandleForWriteOnChange() const {
    if (flags.specialTraced || isOfKind(this, HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND) ||
        isOfKind(this, HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND))
        return this;
    for (const Handle* h = getParentHandle(); h != nullptr; h = h->getParentHandle()) {
        if (h->flags.specialTraced) return h;
    }
    return nullptr;
}

// ---- Traces and watches -------------------------------------------------------------

AccessCreator* Handle::createAccessCreator() const { return new AccessCreator(this); }

AccessCreator* Handle::getAccessCreator() const {
    if (accessCreator == nullptr) accessCreator = createAccessCreator();
    return accessCreator;
}

access::watch::Watch* Handle::createWatch(char radix) const {
    AccessCreator* creator = getAccessCreator();
    return creator == nullptr ? nullptr : creator->createWatch(radix);
}

access::trace::Trace* Handle::createTrace() const {
    AccessCreator* creator = getAccessCreator();
    return creator == nullptr ? nullptr : creator->createTrace();
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
