// The visitors of the bound-method walks (systemc/TraceVisitors.h) and the
// operations of the methods step declared with its connector
// (afs/TraceVisitor.h).
#include "systemc/TraceVisitors.h"

#include <cstring>

#include "afs/HandleAFSKinds.h"
#include "systemc/PortHandle.h"
#include "systemc/code/FunctionHandles.h"

namespace _jyx_telva_v2 {
namespace systemc {

// ---- TraceBindingsMethodsVisitor ------------------------------------------------------

TraceBindingsMethodsVisitor::~TraceBindingsMethodsVisitor() {}

void TraceBindingsMethodsVisitor::push(const Handle* handle) {
    if (dynamic_cast<const PlaceholderHandle*>(handle) == nullptr) return;
    handle->getHandleChildren(next);
}

// ---- TraceMethodsVisitor ----------------------------------------------------------------

TraceMethodsVisitor::TraceMethodsVisitor(_jyx_telva_utl::Collector<const Handle*>& next)
    : next(next) {}

TraceMethodsVisitor::~TraceMethodsVisitor() {}

void TraceMethodsVisitor::push(const Handle* handle) {
    const MethodHandle* method = dynamic_cast<const MethodHandle*>(handle);
    if (method == nullptr) return;
    // Accepted first: the marking hook only sees the methods walked.
    if (!acceptMethod(method) || !visitMethod(method)) return;
    method->getHandleChildren(next);
}

bool TraceMethodsVisitor::visitMethod(const MethodHandle*) { return true; }

bool TraceMethodsVisitor::acceptMethod(const MethodHandle* method) {
    static const uint64_t socketBinding =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND);
    const Handle* connector = connectorHandle;
    if (connector == nullptr || connector->getHandleAFSKey() != socketBinding) return true;
    // The methods that carry a socket's transactions; the debug transport
    // and every other method of its interfaces are left out.
    static const char* const transport[] = {"nb_transport_fw", "nb_transport_bw", "b_transport",
                                            "get_direct_mem_ptr", "invalidate_direct_mem_ptr"};
    String name = method->getMethodName();
    if (name.isNull()) return false;
    for (const char* accepted : transport)
        if (std::strcmp(name.c_str(), accepted) == 0) return true;
    return false;
}

// ---- TSVTraceVisitor ----------------------------------------------------------------------

TSVTraceVisitor::~TSVTraceVisitor() {}

void TSVTraceVisitor::push(const Handle* handle) { traceHandleWithAdditional(handle, *this); }

void TSVTraceVisitor::traceHandleWithAdditional(const Handle* handle, TraceVisitor& visitor) {
    if (handle == nullptr || !handle->mustBeTracedWithParent()) return;
    if (handle->getStlRoot() != nullptr) return;
    handle->trace(visitor);
    if (const Handle* additional = getAdditionalHandleToTrace(handle)) additional->trace(visitor);
}

const Handle* TSVTraceVisitor::getAdditionalHandleToTrace(const Handle* handle) {
    if (handle == nullptr || handle->getAccessType() != 19) return nullptr;
    if (const ParameterHandle* parameter = dynamic_cast<const ParameterHandle*>(handle)) {
        String name = parameter->getSimpleVisibleName();
        // The called object itself is not recorded with its call.
        if (!name.isNull() && std::strcmp(name.c_str(), "this") == 0) return nullptr;
    } else if (dynamic_cast<const ReturnValueHandle*>(handle) == nullptr) {
        return nullptr;
    }
    return handle->getDeref(String(""));
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
