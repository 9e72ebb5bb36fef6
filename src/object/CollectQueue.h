// The collect queue: how the finalizer tells whoever drives the main loop that
// objects wait for finalization.
//
// The finalizer does not run by itself. The first queueing after a completed
// pass notifies the listeners of CollectQueue::singleton() with a
// CollectQueueNonEmptyEvent; further queueings notify nobody until the next
// pass has completed. A listener answers by arranging for Finalizer::run() to
// be called later from the main loop, outside any call, and again for as long
// as it returns false.
//
// PROBLEM: an event sent while no listener is registered is lost and the flag
// stays set, so a listener that registers after objects were queued must
// start one attempt by itself.
#ifndef OBJECT_COLLECTQUEUE_H
#define OBJECT_COLLECTQUEUE_H

#include "object/WeakObjectList.h"

namespace _jyx_telva_object {

// Sent by the finalizer when the queue became non-empty.
struct CollectQueueNonEmptyEvent {};
// Part of the interface for its implementers (who cancel a pending attempt on
// it); sent by no code of the core.
struct FinalizerHaltedEvent {};

class CollectQueueListener : public DefaultObject {
  public:
    virtual void fire(const CollectQueueNonEmptyEvent& event) = 0;
    virtual void fire(const FinalizerHaltedEvent& event) = 0;
};

class CollectQueue : public Model<CollectQueueListener> {
  public:
    // The one queue model, created on the first call (which sends no event)
    // and never destroyed; null only when creating it failed.
    static CollectQueue* singleton();
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_COLLECTQUEUE_H
