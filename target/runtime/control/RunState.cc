// Run-state records (see RunState.h).
#include "control/RunState.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

extern "C" {
// SystemC 2.3.4's layout on i386, in SystemCOffset's order.
__attribute__((used)) const int32_t telva_v2_systemc_offsets[] = {
    92,   // sc_process_b::m_event_p
    96,   // sc_process_b::m_event_count
    100,  // sc_process_b::m_event_list_p
    148,  // sc_process_b::m_runnable_p
    168,  // sc_process_b::m_static_events
    200,  // sc_process_b::m_timeout_event_p
    204,  // sc_process_b::m_trigger_type
    32,   // sc_event::m_trigger_stamp
    40,   // sc_event::m_notify_type
    48,   // sc_event::m_timed
    4,    // sc_event_timed::m_notify_time
    0,    // sc_event_list::m_events
    164,  // sc_process_b::m_state
};
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

static_assert(sizeof(telva_v2_systemc_offsets) / sizeof(telva_v2_systemc_offsets[0]) ==
                  SystemCOffsetCount,
              "one offset per SystemCOffset");
// The offsets hold for this layout only (SystemC 2.3.4, 32-bit).
static_assert(sizeof(void*) == 4, "the records are those of a 32-bit program");
static_assert(sizeof(sc_core::sc_process_b) == 212 && sizeof(sc_core::sc_event) == 100,
              "SystemC's process and event classes are not those of 2.3.4 on i386");
static_assert(sizeof(telva_v2_process_run_state) == 36 && sizeof(telva_v2_event_run_state) == 12,
              "record sizes");

// SystemC's bit of a terminated process in sc_process_b::m_state
// (ps_bit_zombie).
enum { ProcessZombie = 8 };

// SystemC's notification kinds (sc_event::notify_t).
enum { NotifyNone = 0, NotifyDelta = 1, NotifyTimed = 2 };
template <class T>
T readMember(const void* object, SystemCOffset member) {
    T value;
    std::memcpy(&value, static_cast<const char*>(object) + telva_v2_systemc_offsets[member],
                sizeof value);
    return value;
}

template <class T>
const T* memberAddress(const void* object, SystemCOffset member) {
    return reinterpret_cast<const T*>(static_cast<const char*>(object) +
                                      telva_v2_systemc_offsets[member]);
}

uint32_t addressWord(const void* address) { return uint32_t(reinterpret_cast<uintptr_t>(address)); }

struct ProcessSlot {
    // The process; null once it is let go (it terminated and a refresh saw
    // it, or SystemC deletes it).
    sc_core::sc_process_b* process = nullptr;
    // Whether the record was handed out (processRunState): the debugger
    // may hold its address for the rest of the run, so the slot is never
    // used again. A slot nobody was told of (a process that only waited)
    // is used again once its process is deleted.
    bool told = false;
    telva_v2_process_run_state record = {};
    unsigned char scheduled = 0;
    unsigned char terminated = 0;
    uint64_t lastActiveDelta = 0;
    // Word 8: the wait start, laid out as RunState.h says.
    struct WaitStart {
        int32_t trigger = -1;
        uint32_t padding = 0;
        uint64_t since = 0;
        uint64_t duration = 0;
    } waitStart;
    // Word 5 of a process let go.
    const uint32_t noRunnable = 0;
};

static_assert(sizeof(ProcessSlot::WaitStart) == 24 && offsetof(ProcessSlot::WaitStart, since) == 8,
              "the wait start's layout");

struct EventSlot {
    const sc_core::sc_event* event = nullptr;
    telva_v2_event_run_state record = {};
    int32_t kind = 0;
    uint64_t pendingTime = 0;
};

// The slot of a process found last at its place in Registry::recent, by
// the bits of its address above the 16 a process object is aligned to.
struct RecentSlot {
    const void* process = nullptr;
    size_t index = 0;
};
constexpr size_t kRecentSlots = 1024;  // a power of two

struct Registry {
    std::deque<ProcessSlot> processes;  // a deque: the slots never move
    std::deque<EventSlot> events;
    std::unordered_map<const void*, size_t> processIndex;
    std::map<const void*, size_t> eventIndex;
    // Slots of processes nobody was told of, deleted since: used again.
    std::vector<size_t> freeProcesses;
    // The slots found last (slotOf): every wait of every process looks its
    // slot up, and the map's search cost a tenth of a program's run under
    // the debugger. An entry names a process that has a slot, or none.
    RecentSlot recent[kRecentSlots];

    RecentSlot& recentOf(const void* process) {
        return recent[(reinterpret_cast<uintptr_t>(process) >> 4) & (kRecentSlots - 1)];
    }
};

Registry& registry() {
    static Registry* instance = new Registry;  // lives as long as the program
    return *instance;
}

// The time of `event`'s pending timed notification, 0 when it has none.
uint64_t pendingTime(const sc_core::sc_event* event) {
    if (event == nullptr || readMember<int>(event, EventNotifyType) != NotifyTimed) return 0;
    const void* timed = readMember<const void*>(event, EventTimed);
    return timed == nullptr ? 0 : readMember<uint64_t>(timed, EventTimedNotifyTime);
}

// Whether an event of the static sensitivity of `process` has been
// triggered: the process then ran (SystemC's trigger stamp of an event never
// triggered is all ones).
bool staticEventTriggered(const sc_core::sc_process_b* process) {
    for (const sc_core::sc_event* event :
         *memberAddress<std::vector<const sc_core::sc_event*>>(process, ProcessStaticEvents)) {
        if (readMember<uint64_t>(event, EventTriggerStamp) != ~uint64_t(0)) return true;
    }
    return false;
}

// Lets the process of slot `index` go, terminated for good: its record
// says so and no longer names it (SystemC may delete the object once
// nobody refers to it, and another process may take its address). A slot
// nobody was told of is used again.
void letGo(Registry& r, size_t index) {
    ProcessSlot& slot = r.processes[index];
    r.processIndex.erase(slot.process);
    RecentSlot& recent = r.recentOf(slot.process);
    if (recent.process == slot.process) recent = RecentSlot();
    slot.process = nullptr;
    slot.scheduled = 1;
    slot.terminated = 1;
    slot.record.word[1] = 0;
    slot.record.word[5] = addressWord(&slot.noRunnable);
    if (!slot.told) r.freeProcesses.push_back(index);
}

bool terminatedProcess(const sc_core::sc_process_b* process) {
    return (readMember<int>(process, ProcessState) & ProcessZombie) != 0;
}

void refreshProcess(Registry& r, size_t index, const sc_core::sc_process_b* current,
                    uint64_t delta) {
    ProcessSlot& slot = r.processes[index];
    sc_core::sc_process_b* process = slot.process;
    if (process == nullptr) return;  // let go: terminated for good
    const bool terminated = terminatedProcess(process);
    const bool runnable = readMember<const void*>(process, ProcessRunnableP) != nullptr;
    if (!terminated && (runnable || process == current)) {
        slot.lastActiveDelta = delta;
        slot.scheduled = 1;
    }
    if (terminated || (delta > 0 && !process->dont_initialize()) ||
        (!slot.scheduled && staticEventTriggered(process)))
        slot.scheduled = 1;
    slot.terminated = terminated ? 1 : 0;
    if (terminated && process != current) letGo(r, index);
}

// The slot of `process`, made (or taken from the free ones) when it has
// none; its record is not handed out.
size_t slotOf(Registry& r, sc_core::sc_process_b* process) {
    RecentSlot& recent = r.recentOf(process);
    if (recent.process == process) return recent.index;
    auto found = r.processIndex.find(process);
    if (found != r.processIndex.end()) {
        recent = {process, found->second};
        return found->second;
    }
    size_t index;
    if (!r.freeProcesses.empty()) {
        index = r.freeProcesses.back();
        r.freeProcesses.pop_back();
        r.processes[index].~ProcessSlot();
        new (&r.processes[index]) ProcessSlot();
    } else {
        r.processes.emplace_back();
        index = r.processes.size() - 1;
    }
    r.processIndex[process] = index;
    recent = {process, index};
    ProcessSlot& slot = r.processes[index];
    slot.process = process;
    sc_core::sc_simcontext* context = sc_core::sc_get_curr_simcontext();
    uint32_t* word = slot.record.word;
    word[0] = addressWord(&slot.scheduled);
    word[1] = addressWord(process);
    word[2] = addressWord(telva_v2_systemc_offsets);
    word[3] = addressWord(&context->time_stamp());
    word[4] = addressWord(&slot.lastActiveDelta);
    word[5] = addressWord(memberAddress<void*>(process, ProcessRunnableP));
    word[6] = addressWord(&slot.terminated);
    word[7] = addressWord(&context->get_curr_proc_info()->process_handle);
    word[8] = addressWord(&slot.waitStart);
    return index;
}

void refreshEvent(EventSlot& slot, uint64_t now) {
    const sc_core::sc_event* event = slot.event;
    const int notify = readMember<int>(event, EventNotifyType);
    const int32_t before = slot.kind;
    if (notify == NotifyDelta) {
        slot.kind = 2;
    } else if (notify == NotifyTimed) {
        slot.kind = 3;
        slot.pendingTime = pendingTime(event);
    } else if (event->triggered()) {
        slot.kind = 1;
    } else if (before == 3 && slot.pendingTime > now) {
        slot.kind = 4;
    } else {
        slot.kind = 0;
    }
    if (slot.kind != 3) slot.pendingTime = 0;
}

}  // namespace

const telva_v2_process_run_state* processRunState(sc_core::sc_process_b* process) {
    if (process == nullptr) return nullptr;
    Registry& r = registry();
    ProcessSlot& slot = r.processes[slotOf(r, process)];
    slot.told = true;
    return &slot.record;
}

void noteWaitStart(int32_t trigger, uint64_t duration) {
    sc_core::sc_process_b* process = sc_core::sc_get_current_process_b();
    if (process == nullptr) return;
    Registry& r = registry();
    ProcessSlot& slot = r.processes[slotOf(r, process)];
    // The process runs now: it has been scheduled, in this delta cycle.
    slot.scheduled = 1;
    slot.lastActiveDelta = sc_core::sc_delta_count();
    ProcessSlot::WaitStart& start = slot.waitStart;
    start.trigger = trigger;
    start.since = sc_core::sc_time_stamp().value();
    start.duration = duration;
}

void forgetProcess(const sc_core::sc_process_b* process) {
    Registry& r = registry();
    auto found = r.processIndex.find(process);
    if (found != r.processIndex.end()) letGo(r, found->second);
}

const telva_v2_event_run_state* eventRunState(const sc_core::sc_event* event) {
    if (event == nullptr) return nullptr;
    Registry& r = registry();
    auto found = r.eventIndex.find(event);
    if (found != r.eventIndex.end()) return &r.events[found->second].record;
    r.events.emplace_back();
    EventSlot& slot = r.events.back();
    r.eventIndex[event] = r.events.size() - 1;
    slot.event = event;
    slot.record.word[0] = addressWord(&slot.kind);
    slot.record.word[1] = addressWord(&slot.pendingTime);
    slot.record.word[2] = addressWord(memberAddress<uint64_t>(event, EventTriggerStamp));
    return &slot.record;
}

void refreshRunStates() {
    Registry& r = registry();
    if (r.processes.empty() && r.events.empty()) return;
    sc_core::sc_simcontext* context = sc_core::sc_get_curr_simcontext();
    const sc_core::sc_process_b* current = context->get_curr_proc_info()->process_handle;
    const uint64_t delta = sc_core::sc_delta_count();
    const uint64_t now = sc_core::sc_time_stamp().value();
    for (size_t i = 0; i < r.processes.size(); ++i) refreshProcess(r, i, current, delta);
    for (EventSlot& slot : r.events) refreshEvent(slot, now);
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
