// The guard of read-only file mappings against files cut under them (see
// storage/filedb/ShrinkGuard.h).
#include "storage/filedb/ShrinkGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace _jyx_telva_utl {
namespace filedb {

namespace impl {
namespace {

// One guarded mapping. `start` is 0 while the slot is free and 1 while it
// is being filled; the handler reads `end` and `cut` only after a `start`
// above 1.
struct Slot {
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<std::atomic<bool>*> cut{nullptr};
};

Slot slots[ShrinkGuard::kSlots];
std::once_flag installOnce;
struct sigaction previousAction;
uintptr_t systemPageSize = 4096;

// Hands a fault that is not ours to the handler installed before, or lets
// it take the default action (the faulting instruction runs again).
void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousAction.sa_flags & SA_SIGINFO) != 0) {
        if (previousAction.sa_sigaction != nullptr) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void onBusError(int signal, siginfo_t* info, void* context) {
    // BUS_ADRERR: the page lies past the end of the file mapped there.
    if (info != nullptr && info->si_code == BUS_ADRERR) {
        uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (Slot& slot : slots) {
            uintptr_t start = slot.start.load(std::memory_order_acquire);
            if (start <= 1 || address < start) continue;
            uintptr_t end = slot.end.load(std::memory_order_acquire);
            if (address >= end) continue;
            uintptr_t page = address & ~(systemPageSize - 1);
            void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED) break;
            std::atomic<bool>* cut = slot.cut.load(std::memory_order_acquire);
            if (cut != nullptr) cut->store(true, std::memory_order_release);
            return;
        }
    }
    passOn(signal, info, context);
}

void install() {
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0) systemPageSize = uintptr_t(page);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace
}  // namespace impl

int ShrinkGuard::add(void* start, size_t length, std::atomic<bool>* cut) {
    std::call_once(impl::installOnce, impl::install);
    uintptr_t first = reinterpret_cast<uintptr_t>(start);
    uintptr_t page = impl::systemPageSize;
    uintptr_t end = first + ((length + page - 1) & ~(page - 1));
    for (int i = 0; i < kSlots; ++i) {
        impl::Slot& slot = impl::slots[i];
        uintptr_t expected = 0;
        if (!slot.start.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        slot.end.store(end, std::memory_order_relaxed);
        slot.cut.store(cut, std::memory_order_relaxed);
        slot.start.store(first, std::memory_order_release);
        return i;
    }
    return kNoSlot;
}

void ShrinkGuard::remove(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    impl::slots[slot].start.store(0, std::memory_order_release);
}

}  // namespace filedb
}  // namespace _jyx_telva_utl
