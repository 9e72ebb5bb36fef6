// Debugger hook and trap switches.
#include "utl/Debugger.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "utl/Env.h"
#include "utl/OutputStream.h"
#include "utl/StringUtilities.h"
#include "utl/SystemIO.h"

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

OutputStream* Debugger::log = nullptr;

// Built right after the number formats (priority 150), before every other
// static object of the program.
Debugger::Init Debugger::init __attribute__((init_priority(160)));

Debugger::Init::Init() {
    breakpointsEnabled =
        StringUtilities::equal(std::getenv("UTL_DEBUGGER_ENABLE_BREAKPOINTS"), "1");
    breakpointsReported =
        breakpointsEnabled ||
        StringUtilities::equal(std::getenv("UTL_DEBUGGER_REPORT_BREAKPOINTS"), "1");
    if (breakpointsEnabled) Env::setenv("UTL_DEBUGGER_ENABLE_BREAKPOINTS", "");
    Debugger::log = &SystemIO::err();
}

void Debugger::stopHere(const char* message) {
    if (message != nullptr) {
        OutputStream& out = log != nullptr ? *log : SystemIO::err();
        out << message << "\n";
    }
    OutputStream::flushall();
    if (noTraps == 0) {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("int3");
#else
        std::raise(SIGTRAP);
#endif
        return;
    }
    if (exitOnTraps) std::exit(0);
}

}  // namespace _jyx_telva_utl
