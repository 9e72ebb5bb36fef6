// Debugger hook and trap switches.
#include "utl/Debugger.h"

#include <atomic>

namespace _jyx_telva_utl {

volatile int noTraps = 0;
volatile int exitOnTraps = 0;

namespace impl {
namespace {
std::atomic<Debugger::UserBreakpointHook> userBreakpointHook{nullptr};
}  // namespace
}  // namespace impl

// Kept out of line so a debugger can always stop in it.
__attribute__((noinline)) void Debugger::userBreakpoint(const char* message) {
    UserBreakpointHook hook = impl::userBreakpointHook.load(std::memory_order_acquire);
    if (hook != nullptr) hook(message);
    __asm__ volatile("" ::: "memory");
}

Debugger::UserBreakpointHook Debugger::setUserBreakpointHook(UserBreakpointHook hook) {
    return impl::userBreakpointHook.exchange(hook, std::memory_order_acq_rel);
}

}  // namespace _jyx_telva_utl
