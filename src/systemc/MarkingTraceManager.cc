// The marking trace manager (systemc/MarkingTraceManager.h).
#include "systemc/MarkingTraceManager.h"

#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"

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

void MarkingTraceManager::doTraceBindingsMethods(const Handle*) {}

void MarkingTraceManager::doUntraceBindingsMethods(const Handle*) {}

void MarkingTraceManager::doUntraceAllBindingsMethods(const Introspection*) {}

}  // namespace systemc
}  // namespace _jyx_telva_v2
