// One-time creation of process-wide values.
//
// A 32-bit state word starts at 0 (not created). The first caller moves it to
// 1 (being created) with an atomic compare-and-swap, builds the value and
// stores 2 (ready) with a release store, also when building throws; every
// other caller spins until it reads 2. Values built this way are never freed.
//
//   static std::atomic<uint32_t> state{0};
//   static Foo* value = nullptr;
//   return impl::createOnce(state, value, [] { return new Foo(); });
#ifndef UTL_ONETIME_H
#define UTL_ONETIME_H

#include <atomic>
#include <cstdint>

namespace _jyx_telva_utl {
namespace impl {

// Stores the result of `make()` into `slot` exactly once and returns `slot`.
// When `make` throws, the state still becomes ready (with `slot` unchanged)
// and the exception passes to the first caller.
template <class T, class Make>
T& createOnce(std::atomic<uint32_t>& state, T& slot, Make make) {
    if (state.load(std::memory_order_acquire) == 2) return slot;
    uint32_t expected = 0;
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        try {
            slot = make();
        } catch (...) {
            state.store(2, std::memory_order_release);
            throw;
        }
        state.store(2, std::memory_order_release);
        return slot;
    }
    for (;;) {
        expected = 2;
        if (state.compare_exchange_weak(expected, 2, std::memory_order_acquire)) return slot;
    }
}

}  // namespace impl
}  // namespace _jyx_telva_utl

#endif  // UTL_ONETIME_H
