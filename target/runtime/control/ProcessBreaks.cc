// Process breakpoints and the step to the next process, checked inside the
// program (Control.h, the process block telva_v2_control_process_breaks).
//
// SystemC 2.3.4 hands the processor to a process in three ways, and the
// library sees each of them:
//
//   a method runs: sc_core::sc_method_process::run_process(), called by the
//   scheduler (and by the immediate invocations) through the SystemC
//   library's procedure linkage, so the definition below, linked into the
//   program, is the one called; it compares, then calls the library's own
//   (dlsym(RTLD_NEXT));
//   a thread runs on after its wait: every wait ends in
//   sc_core::sc_thread_process::suspend_me(), called the same way; the
//   definition below calls the library's own, which returns once the
//   thread has the processor again, then compares;
//   a thread runs for the first time (or again after a reset): SystemC
//   calls the thread's function through the process's semantics host and
//   method, from its coroutine's start, with no call in between that the
//   program could take over; the library puts a host of its own there
//   (FirstRun, set as SystemC makes the thread: Spawned.cc takes the
//   making of threads, static and spawned ones alike, so that a thread
//   spawned while the simulation runs, which runs first in the delta
//   cycle that made it, is watched from its first run), which compares
//   and calls the thread's own.
//
// A comparison that matches stops the program (stopForDebugger, reason
// Process), at the simulated time and delta cycle of the activation, before
// the process's own code goes on; anything else costs a load and a compare
// (nothing is read while the block's count of changes stays the same and
// nothing is armed).
//
// Only when V2_RUNNING_UNDER_GDB is "1" (Control.h); otherwise the
// definitions below go straight to the library's own.
//
// The block names processes by the addresses the debugger heard of
// (Spawned.h's table); SystemC deletes an ended dynamic process, and
// another may be made at its address: an address whose process was deleted
// stops nothing (processGone), until a process there is told to the
// debugger again.
//
// PROBLEM: a breakpoint left on a process that was deleted stops the
// process told later at its address once the debugger writes the block
// again (the debugger keeps the address it heard of). The thread's own
// code runs below a frame of FirstRun::run (between SystemC's coroutine
// start and the thread's function).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <systemc>
#include <unordered_set>
#include <vector>

#include "control/Control.h"

extern "C" {
struct telva_v2_control_process_breaks telva_v2_control_process_breaks = {0, 0, 0, 0, {}, {}};
}

// The debugger writes the names by this offset.
static_assert(offsetof(struct telva_v2_control_process_breaks, addresses) == 16 &&
                  offsetof(struct telva_v2_control_process_breaks, names) == 1040,
              "the process block's layout of a 32-bit program");

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// The block as the library last read it.
struct Wanted {
    uint32_t changes = 0;
    bool armed = false;
    std::vector<const void*> addresses;  // sorted
    std::vector<uint32_t> keys;          // sorted
    // The addresses of processes seen and deleted since, where no process
    // was seen again: the block's addresses there stop nothing.
    std::unordered_set<const void*> gone;
};

Wanted& wanted() {
    static Wanted state;
    return state;
}

void readBlock(Wanted& state) {
    const struct telva_v2_control_process_breaks& block = telva_v2_control_process_breaks;
    state.changes = block.changes;
    uint32_t count = std::min<uint32_t>(block.address_count, TELVA_V2_MAX_PROCESS_BREAKS);
    state.addresses.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const void* address = reinterpret_cast<const void*>(uintptr_t(block.addresses[i]));
        if (state.gone.count(address) == 0) state.addresses.push_back(address);
    }
    std::sort(state.addresses.begin(), state.addresses.end());
    // The names, each keyed here; a name that runs past the area (a count
    // the debugger wrote wrong) ends the reading.
    count = std::min<uint32_t>(block.name_count, TELVA_V2_MAX_PROCESS_BREAKS);
    state.keys.clear();
    const char* name = block.names;
    const char* const end = block.names + TELVA_V2_PROCESS_NAMES_SIZE;
    for (uint32_t i = 0; i < count; ++i) {
        const void* nul = std::memchr(name, 0, size_t(end - name));
        if (nul == nullptr) break;
        state.keys.push_back(telva_v2_name_key(name));
        name = static_cast<const char*>(nul) + 1;
    }
    std::sort(state.keys.begin(), state.keys.end());
    state.armed = block.step != 0 || !state.addresses.empty() || !state.keys.empty();
}

// The library's own processes (the event watches, the signal recorders):
// their base name begins with "telva_v2_".
bool isOwnProcess(const char* name) {
    const char* base = std::strrchr(name, '.');
    base = base == nullptr ? name : base + 1;
    return std::strncmp(base, "telva_v2_", 9) == 0;
}

bool stopsAt(const Wanted& state, sc_core::sc_process_b* process) {
    if (std::binary_search(state.addresses.begin(), state.addresses.end(),
                           static_cast<const void*>(process)))
        return true;
    if (!state.keys.empty() && std::binary_search(state.keys.begin(), state.keys.end(),
                                                  telva_v2_name_key(process->name())))
        return true;
    return telva_v2_control_process_breaks.step != 0 && !isOwnProcess(process->name());
}

// SystemC hands the processor to `process` (see the top).
void processStarts(sc_core::sc_process_b* process) {
    Wanted& state = wanted();
    if (telva_v2_control_process_breaks.changes != state.changes) readBlock(state);
    if (!state.armed || process == nullptr || !stopsAt(state, process)) return;
    if (telva_v2_control_process_breaks.step != 0) {
        telva_v2_control_process_breaks.step = 0;
        readBlock(state);
    }
    stopForDebugger(TELVA_V2_STOP_PROCESS, process);
}

// The protected fields of a process that say what its coroutine runs.
struct ProcessFields : sc_core::sc_process_b {
    static constexpr sc_core::sc_process_host* sc_core::sc_process_b::*host =
        &ProcessFields::m_semantics_host_p;
    static constexpr sc_core::SC_ENTRY_FUNC sc_core::sc_process_b::*method =
        &ProcessFields::m_semantics_method_p;
    static constexpr bool sc_core::sc_process_b::*freeHost = &ProcessFields::m_free_host;
};

// A thread's semantics host while the library watches its starts: calls the
// thread's own host and method. SystemC deletes it with the process when
// it frees the process's host (always, once here); it deletes the
// thread's own host then only when SystemC would have.
class FirstRun : public sc_core::sc_process_host {
  public:
    FirstRun(sc_core::sc_process_b* process, sc_core::sc_process_host* host,
             sc_core::SC_ENTRY_FUNC method, bool ownsHost)
        : process_(process), host_(host), method_(method), ownsHost_(ownsHost) {}
    ~FirstRun() override {
        if (ownsHost_) delete host_;
    }
    FirstRun(const FirstRun&) = delete;
    FirstRun& operator=(const FirstRun&) = delete;

    void run() {
        processStarts(process_);
        (host_->*method_)();
    }

  private:
    sc_core::sc_process_b* process_;
    sc_core::sc_process_host* host_;
    sc_core::SC_ENTRY_FUNC method_;
    bool ownsHost_;
};

}  // namespace

void processSeen(const sc_core::sc_process_b* process) {
    wanted().gone.erase(static_cast<const void*>(process));
}

void processGone(const sc_core::sc_process_b* process) {
    Wanted& state = wanted();
    const void* address = static_cast<const void*>(process);
    state.gone.insert(address);
    auto found = std::lower_bound(state.addresses.begin(), state.addresses.end(), address);
    if (found != state.addresses.end() && *found == address) state.addresses.erase(found);
}

void watchFirstRun(sc_core::sc_process_b* process) {
    if (!runningUnderDebugger()) return;
    const sc_core::sc_curr_proc_kind kind = process->proc_kind();
    if (kind != sc_core::SC_THREAD_PROC_ && kind != sc_core::SC_CTHREAD_PROC_) return;
    const auto run = static_cast<sc_core::SC_ENTRY_FUNC>(&FirstRun::run);
    sc_core::SC_ENTRY_FUNC& method = process->*ProcessFields::method;
    sc_core::sc_process_host*& host = process->*ProcessFields::host;
    if (method == run || host == nullptr) return;
    bool& freeHost = process->*ProcessFields::freeHost;
    host = new FirstRun(process, host, method, freeHost);
    method = run;
    freeHost = true;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2

// The definitions of the two SystemC functions (see the top), by their
// mangled names: their classes are not in SystemC's installed headers. On
// i386 a member function takes its object as its first argument.
bool telva_v2_run_process(sc_core::sc_process_b* method) __asm__(
    "_ZN7sc_core17sc_method_process11run_processEv");
void telva_v2_suspend_me(sc_core::sc_process_b* thread) __asm__(
    "_ZN7sc_core17sc_thread_process10suspend_meEv");

bool telva_v2_run_process(sc_core::sc_process_b* method) {
    using namespace _jyx_telva_v2::runtime;
    static auto* const own = reinterpret_cast<bool (*)(sc_core::sc_process_b*)>(
        libraryOwn("_ZN7sc_core17sc_method_process11run_processEv"));
    if (runningUnderDebugger()) processStarts(method);
    return own(method);
}

void telva_v2_suspend_me(sc_core::sc_process_b* thread) {
    using namespace _jyx_telva_v2::runtime;
    static auto* const own = reinterpret_cast<void (*)(sc_core::sc_process_b*)>(
        libraryOwn("_ZN7sc_core17sc_thread_process10suspend_meEv"));
    own(thread);
    if (runningUnderDebugger()) processStarts(thread);
}
