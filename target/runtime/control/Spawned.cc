// The table of spawned processes (see Spawned.h).
#include "control/Spawned.h"

#include <cstring>
#include <string>
#include <systemc>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "control/Control.h"
#include "control/RunState.h"
#include "design/DesignTable.h"

extern "C" {
struct telva_v2_spawned telva_v2_spawned = {1, 0, 0, TELVA_V2_MAX_SPAWNED, {}};

void telva_v2_spawned_scan(void) { _jyx_telva_v2::runtime::scanSpawnedProcesses(); }
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// The processes seen so far: address -> name.
std::unordered_map<const void*, std::string>& seen() {
    static std::unordered_map<const void*, std::string> processes;
    return processes;
}

// The library's own processes: their base name begins with "telva_v2_".
bool isOwnProcess(const char* name) {
    const char* base = std::strrchr(name, '.');
    base = base == nullptr ? name : base + 1;
    return std::strncmp(base, "telva_v2_", 9) == 0;
}

void write(sc_core::sc_process_b* process, const char* name) {
    static uint32_t lastId = 0;
    ++lastId;
    std::size_t length = std::strlen(name);
    if (telva_v2_spawned.count >= TELVA_V2_MAX_SPAWNED || length >= TELVA_V2_SPAWNED_NAME) {
        ++telva_v2_spawned.lost;
        return;
    }
    telva_v2_spawned_process& entry = telva_v2_spawned.entries[telva_v2_spawned.count];
    entry.process = dynamic_cast<const void*>(process);
    entry.type_name = typeid(*process).name();
    entry.process_type = processTypeOf(process->proc_kind());
    entry.id = lastId;
    entry.run_state = processRunState(process);
    std::memcpy(entry.name, name, length + 1);
    ++telva_v2_spawned.count;
}

// Notes the process `object` is, if it is one; a new one is written when
// `tell`.
void visit(sc_core::sc_object* object, bool tell) {
    if (auto* process = dynamic_cast<sc_core::sc_process_b*>(object)) {
        const char* name = process->name();
        auto found = seen().find(dynamic_cast<const void*>(process));
        if (found == seen().end() || found->second != name) {
            seen()[dynamic_cast<const void*>(process)] = name;
            watchFirstRun(process);
            processSeen(process);
            if (tell && !isOwnProcess(name)) write(process, name);
        }
    }
}

// visit() on every object of the design, each before its children, in
// SystemC's order; the objects still to come kept here rather than on the
// stack, which a design thousands of levels deep would overflow.
void visitAll(bool tell) {
    std::vector<sc_core::sc_object*> pending;
    auto comeAfter = [&pending](const std::vector<sc_core::sc_object*>& objects) {
        pending.insert(pending.end(), objects.rbegin(), objects.rend());
    };
    comeAfter(sc_core::sc_get_top_level_objects());
    while (!pending.empty()) {
        sc_core::sc_object* object = pending.back();
        pending.pop_back();
        visit(object, tell);
        comeAfter(object->get_child_objects());
    }
}

// SystemC's count of the processes it made (sc_simcontext::next_proc_id
// counts each one as it is constructed, dynamic ones included), read where
// it lies: the member is private, and naming it in an explicit
// instantiation is the one way the language gives to take its address.
int sc_core::sc_simcontext::*madeCountMember();
template <int sc_core::sc_simcontext::*Member>
struct MadeCount {
    friend int sc_core::sc_simcontext::*madeCountMember() { return Member; }
};
template struct MadeCount<&sc_core::sc_simcontext::m_next_proc_id>;

}  // namespace

void forgetDeletedProcess(const sc_core::sc_process_b* process) {
    auto found = seen().find(dynamic_cast<const void*>(process));
    if (found != seen().end()) {
        seen().erase(found);
        processGone(process);
    }
    forgetProcess(process);
}

void scanSpawnedProcesses() {
    static bool first = true;
    static const sc_core::sc_simcontext* lastContext = nullptr;
    static int lastMade = 0;
    if (!runningUnderDebugger()) return;
    // No process made since the last look: nothing new to find (a stop
    // then walks none of the hierarchy).
    sc_core::sc_simcontext* context = sc_core::sc_get_curr_simcontext();
    const int made = context->*madeCountMember();
    if (!first && context == lastContext && made == lastMade) return;
    lastContext = context;
    lastMade = made;
    const bool tell = !first;
    first = false;
    visitAll(tell);
}

}  // namespace runtime
}  // namespace _jyx_telva_v2

// SystemC makes and deletes processes through these two functions, which
// the program's definitions below take (the program's own calls bind to
// them, the library's come through its procedure linkage) before they go
// on to the library's own (dlsym(RTLD_NEXT)).
namespace sc_core {

sc_process_handle sc_simcontext::create_thread_process(const char* name_p, bool free_host,
                                                       SC_ENTRY_FUNC method_p,
                                                       sc_process_host* host_p,
                                                       const sc_spawn_options* opt_p) {
    using namespace _jyx_telva_v2::runtime;
    // On i386 a member function takes its object as its first argument,
    // after the address of a result returned in memory, as a function of
    // these arguments does.
    typedef sc_process_handle (*Create)(sc_simcontext*, const char*, bool, SC_ENTRY_FUNC,
                                        sc_process_host*, const sc_spawn_options*);
    static Create own;
    sc_process_handle made = libraryOwn(
        own,
        "_ZN7sc_core13sc_simcontext21create_thread_processEPKcbMNS_15sc_process_"
        "hostEFvvEPS3_PKNS_16sc_spawn_optionsE")(this, name_p, free_host, method_p, host_p, opt_p);
    if (runningUnderDebugger())
        if (auto* process = dynamic_cast<sc_process_b*>(made.get_process_object()))
            watchFirstRun(process);
    return made;
}

// Called when no handle refers to the process any more: SystemC deletes it
// now, or (while a process runs) detaches it and deletes it at the end of
// the delta cycle, calling this again. What the library keeps of the
// process goes at the first call.
void sc_process_b::delete_process() {
    using namespace _jyx_telva_v2::runtime;
    static void (*own)(sc_process_b*);
    if (runningUnderDebugger()) forgetDeletedProcess(this);
    libraryOwn(own, "_ZN7sc_core12sc_process_b14delete_processEv")(this);
}

}  // namespace sc_core
