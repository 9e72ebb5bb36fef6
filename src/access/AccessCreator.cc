/*
 * Supplies a handle's watch and trace on request, holding the handle only by a weak reference.
 * Requests that need the handle resolve it anew through getHandle() and give null when that fails.
 * The base class then forwards to the handle's own Watchable and Traceable operations, while the
 * TLM variant refuses watches and builds its transaction trace itself.
 */
#include "access/AccessCreator.h"

#include "access/Watch.h"
#include "access/trace/Trace.h"
#include "access/trace/Traceable.h"

namespace _jyx_telva_v2 {
namespace systemc {

using access::trace::Trace;
using access::trace::TraceableWatchable;
using access::watch::Watch;

namespace {

const _jyx_telva_object::Object* objectOf(const TraceableWatchable* handle) { return handle; }

}  // namespace

AccessCreator::AccessCreator(const TraceableWatchable* handle) : handle(objectOf(handle)) {}

AccessCreator::~AccessCreator() {}

const TraceableWatchable* AccessCreator::getHandle() const {
    // The reference is kept as a plain Object, so the richer type is recovered at run time;
    // dynamic_cast passes null through.
    return dynamic_cast<const TraceableWatchable*>(
        static_cast<const _jyx_telva_object::Object*>(handle));
}

bool AccessCreator::isSpecialAccess() const { return false; }

Watch* AccessCreator::createWatch(char radix) const {
    // Resolved once into a local, because a second getHandle() could answer null after the test.
    const TraceableWatchable* bound = getHandle();
    // The base operations by name: a handle's own createWatch and createTrace
    // come back here.
    return bound == nullptr ? nullptr : bound->access::watchable::Watchable::createWatch(radix);
}

Trace* AccessCreator::createTrace() const {
    const TraceableWatchable* bound = getHandle();
    return bound == nullptr ? nullptr : bound->access::trace::Traceable::createTrace();
}

TLMTransactionAccessCreator::~TLMTransactionAccessCreator() {}

bool TLMTransactionAccessCreator::isSpecialAccess() const { return true; }

Watch* TLMTransactionAccessCreator::createWatch(char) const { return nullptr; }

Trace* TLMTransactionAccessCreator::createTrace() const {
    const TraceableWatchable* pair = getHandle();
    return pair == nullptr ? nullptr : new access::trace::TLMTransactionTrace(*pair);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
