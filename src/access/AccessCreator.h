// Access creators: the per-handle factories of watches and traces. Every
// handle of the object namespace is asked for its watch and trace through its
// creator, a small object the handle makes on first use and keeps for its
// life. The base creator hands the request back to the handle's own typed
// access path (Watchable::createWatch, access/Watchable.h; Traceable::createTrace,
// access/trace/Trace.h); derived creators take over for handles whose value
// does not lie at the handle's own typed address, read through an accessor of
// their own (isSpecialAccess answers true, and a code handle with such a
// creator is traced together with its parent):
//
//   creator                          made for
//   TLMTransactionAccessCreator      a TLM socket pair (this file)
//   PayloadDataAccessCreator         an attribute carrying TLM payload data
//   Stl...SizeAccessCreator          the size children of containers
//   StlBitVectorElementAccessCreator the elements of a bit vector
//   MemoryAccessCreator              the data field of a TLM generic payload
//   MbRegisterAccessCreator          register fields
//
// A derived creator derives directly from AccessCreator, adds its fields after
// the handle reference, answers true to isSpecialAccess and resolves its
// handle with getHandle() at every call.
//
// LIFETIMES. The creator holds its handle weakly, as the object that is both
// traceable and watchable (access::trace::TraceableWatchable): it never keeps
// the handle alive, the handle keeps the creator alive, so there is no cycle.
// getHandle() re-resolves the reference at every call: once the handle has
// been finalized the reference turns into its released form and every later
// call answers none, for good (a creator held elsewhere outlives its handle
// harmlessly). A new watch or trace is returned held by nobody; the caller
// takes it into a strong reference.
//
// Main thread (the weak resolution may release the handle's tombstone).
#ifndef ACCESS_ACCESSCREATOR_H
#define ACCESS_ACCESSCREATOR_H

#include "object/Object.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {
class Trace;
class TraceableWatchable;
}  // namespace trace
namespace watch {
class Watch;
}  // namespace watch
}  // namespace access

namespace systemc {

class AccessCreator : public virtual _jyx_telva_object::DefaultObject {
  public:
    // Bound to `handle` (weakly; may be null: the creator then makes nothing).
    explicit AccessCreator(const access::trace::TraceableWatchable* handle);
    // Releases the weak reference.
    ~AccessCreator() override;

    // False: the value lies at the handle's own typed access path.
    virtual bool isSpecialAccess() const;
    // The handle's Watchable::createWatch with the same radix letter; null
    // once the handle is gone or when it has no watch.
    virtual access::watch::Watch* createWatch(char radix) const;
    // The handle's Traceable::createTrace; null once the handle is gone or
    // when it has no trace.
    virtual access::trace::Trace* createTrace() const;

    // The bound handle, or null when there is none or it has been finalized
    // (then for good).
    const access::trace::TraceableWatchable* getHandle() const;

  private:
    _jyx_telva_object::ConstWeakObjRef<_jyx_telva_object::Object> handle;
};

// The creator of a TLM socket pair: no watch (a transaction stream has none),
// and a TLMTransactionTrace of the pair (its access path, TLM kind and
// flags: access/trace/Trace.h).
class TLMTransactionAccessCreator : public AccessCreator {
  public:
    explicit TLMTransactionAccessCreator(const access::trace::TraceableWatchable* pair)
        : AccessCreator(pair) {}
    ~TLMTransactionAccessCreator() override;

    bool isSpecialAccess() const override;
    // Always null.
    access::watch::Watch* createWatch(char radix) const override;
    // A new TLMTransactionTrace of the pair, or null once the pair is gone.
    access::trace::Trace* createTrace() const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // ACCESS_ACCESSCREATOR_H
