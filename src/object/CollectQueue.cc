// The collect queue singleton.
#include "object/CollectQueue.h"

#include <atomic>

#include "object/Finalizer.h"

namespace _jyx_telva_object {

namespace impl {
namespace {
// Once-word of the singleton: 0 not started, 1 being built, 2 built.
std::atomic<int32_t> collectQueueState{0};
ObjRef<CollectQueue>* collectQueueHolder = nullptr;
}  // namespace
}  // namespace impl

CollectQueue* CollectQueue::singleton() {
    int32_t state = impl::collectQueueState.load(std::memory_order_acquire);
    if (state != 2) {
        int32_t expected = 0;
        if (impl::collectQueueState.compare_exchange_strong(expected, 1)) {
            // The queue is itself an object and its construction queues it;
            // with the flag set, that queueing does not try to notify the queue
            // that is being built.
            int32_t saved = Finalizer::collectQueueNonEmpty.exchange(1);
            try {
                impl::collectQueueHolder = new ObjRef<CollectQueue>(new CollectQueue);
            } catch (...) {
                // Built or not, the word goes to 2; without a queue nobody is
                // notified.
                Finalizer::collectQueueNonEmpty.store(saved);
                impl::collectQueueState.store(2, std::memory_order_release);
                throw;
            }
            Finalizer::collectQueueNonEmpty.store(saved);
            impl::collectQueueState.store(2, std::memory_order_release);
        } else {
            while (impl::collectQueueState.load(std::memory_order_acquire) != 2) {
            }
        }
    }
    return impl::collectQueueHolder == nullptr ? nullptr : impl::collectQueueHolder->operator->();
}

}  // namespace _jyx_telva_object
