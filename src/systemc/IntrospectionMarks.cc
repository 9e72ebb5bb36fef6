// Traced marks, traced roots and the range string of the design namespace.
//
// Five sets hold the marks (strong references): tracedHandles and
// untracedHandles, tracedMethods and untracedMethods, tracedBindingsMethods.
// A handle is traced exactly when it is in tracedHandles; the "untraced"
// sets only keep the handles whose marks were taken away alive.
#include "afs/Handle.h"
#include "systemc/Introspection.h"

namespace _jyx_telva_v2 {
namespace systemc {

void Introspection::markHandleTraced(const Handle* handle) const {
    tracedHandles.insert(handle);
    untracedHandles.erase(handle);
}

void Introspection::unmarkHandleTraced(const Handle* handle) const {
    tracedHandles.erase(handle);
    untracedHandles.insert(handle);
}

void Introspection::unmarkAllHandleTraced() const {
    for (const Handle* handle : tracedHandles.snapshot()) untracedHandles.insert(handle);
    tracedHandles.clear();
}

void Introspection::markMethodTraced(const Handle* method) const {
    tracedMethods.insert(method);
    untracedMethods.erase(method);
}

void Introspection::unmarkMethodTraced(const Handle* method) const {
    tracedMethods.erase(method);
    untracedMethods.insert(method);
}

void Introspection::getTracedBindingRoots(_jyx_telva_utl::OutIterator<const Handle*>& out) const {
    // A snapshot, held: pushing may change the set.
    std::vector<HandleRef> roots;
    for (const Handle* handle : tracedBindingsMethods.snapshot()) roots.emplace_back(handle);
    for (const HandleRef& handle : roots) out.push(handle);
}

namespace {

// Appends the descriptor of each handle pushed.
struct DescriptorList : _jyx_telva_utl::OutIterator<const Handle*> {
    DescriptorList() { list.makeEmptyList(); }
    void push(const Handle* handle) override { list << handle->getDescriptor(); }
    TclObject list;
};

}  // namespace

TclObject Introspection::getTracedBindingRoots() const {
    DescriptorList descriptors;
    getTracedBindingRoots(descriptors);
    return descriptors.list;
}

void Introspection::getTracedRoots(_jyx_telva_utl::OutIterator<const Handle*>& out) const {
    std::vector<HandleRef> roots;
    for (const Handle* handle : tracedHandles.snapshot()) {
        // Under a method (trace origin 2): never a root.
        if (handle->getTraceOrigin() == 2) continue;
        const Handle* parent = handle->getParentHandle();
        if (handle->mustBeTracedWithParent() && parent != nullptr && tracedHandles.contains(parent))
            continue;
        roots.emplace_back(handle);
    }
    for (const HandleRef& handle : roots) out.push(handle);
}

TclObject Introspection::getTracedRoots() const {
    DescriptorList descriptors;
    getTracedRoots(descriptors);
    return descriptors.list;
}

void Introspection::untraceAllBindingsMethods(
    _jyx_telva_utl::Collector<const Handle*>& visitor) const {
    std::vector<HandleRef> copy;
    for (const Handle* handle : tracedBindingsMethods.snapshot()) copy.emplace_back(handle);
    for (const HandleRef& handle : copy) {
        // Unbound when the walk returns or throws.
        _jyx_telva_utl::Local<const Handle*> connector(TraceMethodsVisitor::connectorHandle,
                                                       handle);
        handle->getHandleChildren(visitor);
    }
}

namespace {

// The descriptors of a set's members, taken before anything is traced (the
// tracing may change the old namespace's sets too).
std::vector<TclObject> descriptorsOf(const Introspection::HandlesSet& set) {
    std::vector<TclObject> list;
    for (const Handle* handle : set.snapshot()) list.push_back(handle->getDescriptor());
    return list;
}

}  // namespace

void Introspection::retraceHandles(TraceManager* manager, const Introspection* old) const {
    if (manager == nullptr || old == nullptr) return;
    for (const TclObject& descriptor : descriptorsOf(old->tracedHandles))
        if (const Handle* handle = getHandle(nullptr, descriptor)) manager->trace(handle);
}

void Introspection::retraceBindingsMethods(TraceManager* manager, const Introspection* old) const {
    if (manager == nullptr || old == nullptr) return;
    for (const TclObject& descriptor : descriptorsOf(old->tracedBindingsMethods))
        if (const Handle* handle = getHandle(nullptr, descriptor))
            manager->traceBindingsMethods(handle);
}

String Introspection::getHandleRangeString(const Handle* handle) const {
    // A weak reference to an adviser being destroyed reads null.
    const HandleRangeAdviser* adviser = handleRangeAdviser;
    if (adviser == nullptr || handle == nullptr) return String();
    String visible = handle->getVisibleName();
    String type = handle->getTypeVisibleName();
    return adviser->getHandleRangeString(visible.isNull() ? nullptr : visible.c_str(),
                                         type.isNull() ? nullptr : type.c_str());
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
