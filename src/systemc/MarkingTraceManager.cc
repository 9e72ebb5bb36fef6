// The marking trace manager (systemc/MarkingTraceManager.h).
#include "systemc/MarkingTraceManager.h"

#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "systemc/PortHandle.h"
#include "systemc/code/FunctionHandles.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

void markTraced(const Handle* handle) {
    if (const Introspection* introspection = handle->getIntrospection())
        introspection->markHandleTraced(handle);
}

void unmarkTraced(const Handle* handle) {
    if (const Introspection* introspection = handle->getIntrospection())
        introspection->unmarkHandleTraced(handle);
}

// Whether `handle` has binding 0 (the binding that answers to the empty
// name), made when needed.
bool hasBindingChild(const Handle* handle) {
    static const uint64_t key = HandleAFSKinds::getAFSKindKey(HandleAFSKinds::BINDING_AFS_KIND);
    return handle->findHandleChild(key, String("")) != nullptr;
}

}  // namespace

// ---- The handle visitors -------------------------------------------------------------

// Neither postVisit clears the exclusion of code-handle children (file
// comment).
void MarkingTraceManager::MarkTraced::postVisit(const Handle* handle) { markTraced(handle); }

void MarkingTraceManager::MarkTraced::visitScalar(const Handle* handle) { markTraced(handle); }

void MarkingTraceManager::MarkUntraced::postVisit(const Handle* handle) { unmarkTraced(handle); }

void MarkingTraceManager::MarkUntraced::visitScalar(const Handle* handle) { unmarkTraced(handle); }

void MarkingTraceManager::TSVMarkTraced::push(const Handle* handle) {
    TSVTraceVisitor::traceHandleWithAdditional(handle, *this);
}

void MarkingTraceManager::TSVMarkUntraced::push(const Handle* handle) {
    TSVTraceVisitor::traceHandleWithAdditional(handle, *this);
}

bool MarkingTraceManager::MarkMethodsTraced::visitMethod(const MethodHandle* method) {
    const Introspection* introspection = method->getIntrospection();
    if (introspection == nullptr) return false;
    introspection->markMethodTraced(method);
    return true;
}

bool MarkingTraceManager::MarkMethodsUntraced::visitMethod(const MethodHandle* method) {
    const Introspection* introspection = method->getIntrospection();
    if (introspection == nullptr) return false;
    introspection->unmarkMethodTraced(method);
    return true;
}

// ---- The manager --------------------------------------------------------------------

MarkingTraceManager::MarkingTraceManager() {}

MarkingTraceManager::~MarkingTraceManager() {}

void MarkingTraceManager::trace(const Handle* handle) {
    if (handle == nullptr) return;
    const Introspection* introspection = handle->getIntrospection();
    if (introspection == nullptr) return;
    const Handle* traceable = handle->getReallyTraceableHandle();
    if (traceable == nullptr) return;
    if (traceable != handle) introspection->markHandleTraced(handle);
    // A traced array or pointer is walked again: elements shown since its
    // last walk are marked too.
    if (traceable->isTraced() && !traceable->canHaveRange()) return;
    MarkTraced visitor;
    traceable->trace(visitor);
}

void MarkingTraceManager::untrace(const Handle* handle) {
    if (handle == nullptr) return;
    const Introspection* introspection = handle->getIntrospection();
    if (introspection == nullptr) return;
    const Handle* traceable = handle->getReallyTraceableHandle();
    if (traceable == nullptr) return;
    if (traceable != handle) introspection->unmarkHandleTraced(handle);
    if (!traceable->isTraced()) return;
    MarkUntraced visitor;
    traceable->trace(visitor);
}

void MarkingTraceManager::untraceAllHandles(const Introspection* introspection) {
    if (introspection != nullptr) introspection->unmarkAllHandleTraced();
}

void MarkingTraceManager::traceBindingsMethods(const Handle* handle) {
    if (handle == nullptr) return;
    const Introspection* introspection = handle->getIntrospection();
    if (introspection == nullptr || !hasBindingChild(handle)) return;
    if (introspection->areBindingsMethodsTraced(handle)) return;
    introspection->markBindingsMethodsTraced(handle);
    doTraceBindingsMethods(handle);
}

void MarkingTraceManager::untraceBindingsMethods(const Handle* handle) {
    if (handle == nullptr) return;
    const Introspection* introspection = handle->getIntrospection();
    if (introspection == nullptr || !introspection->areBindingsMethodsTraced(handle)) return;
    // Held: the mark may be the last reference to the handle.
    _jyx_telva_object::ConstObjRef<Handle> hold(handle);
    introspection->unmarkBindingsMethodsTraced(handle);
    doUntraceBindingsMethods(handle);
}

void MarkingTraceManager::untraceAllBindingsMethods(const Introspection* introspection) {
    if (introspection == nullptr || !introspection->areBindingsMethodsTraced()) return;
    // The walk needs the marks; they go after it.
    doUntraceAllBindingsMethods(introspection);
    introspection->unmarkAllBindingsMethodsTraced();
}

namespace {

// The bindings step of the manager's walks: a TLM socket binding is the
// connector while its methods are walked, so that under a socket only the
// transport and direct-memory methods of the peer's interface are marked
// (as the methods step accepts them under a socket binding), not its
// helpers; the earlier connector comes back on every exit.
class SocketBindingConnector : public TraceBindingsMethodsVisitor {
  public:
    using TraceBindingsMethodsVisitor::TraceBindingsMethodsVisitor;
    void push(const Handle* handle) override {
        if (dynamic_cast<const TLMSocketBindingHandle*>(handle) == nullptr) {
            TraceBindingsMethodsVisitor::push(handle);
            return;
        }
        _jyx_telva_utl::Local<const Handle*> connector(TraceMethodsVisitor::connectorHandle,
                                                       handle);
        TraceBindingsMethodsVisitor::push(handle);
    }
};

// Hands the children of `handle` to the chain bindings -> `Methods` ->
// `Values`, with the connector bound to `handle` until the walk returns or
// throws.
template <class Methods, class Values>
void walkBindingsMethods(const Handle* handle) {
    if (handle == nullptr) return;
    _jyx_telva_utl::Local<const Handle*> connector(TraceMethodsVisitor::connectorHandle, handle);
    Values values;
    Methods methods(values);
    SocketBindingConnector bindings(methods);
    handle->getHandleChildren(bindings);
}

}  // namespace

void MarkingTraceManager::doTraceBindingsMethods(const Handle* handle) {
    walkBindingsMethods<MarkMethodsTraced, TSVMarkTraced>(handle);
}

void MarkingTraceManager::doUntraceBindingsMethods(const Handle* handle) {
    walkBindingsMethods<MarkMethodsUntraced, TSVMarkUntraced>(handle);
}

void MarkingTraceManager::doUntraceAllBindingsMethods(const Introspection* introspection) {
    if (introspection == nullptr) return;
    // The namespace binds the connector to each marked handle in turn.
    TSVMarkUntraced values;
    MarkMethodsUntraced methods(values);
    SocketBindingConnector bindings(methods);
    introspection->untraceAllBindingsMethods(bindings);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
