// Run-state records (see RunState.h).
#include "control/RunState.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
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
};
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// The array takes its length from its initialiser, so a new SystemCOffset enumerator without a
// matching entry stops the build here instead of reading past the table.
static_assert(sizeof(telva_v2_systemc_offsets) / sizeof(telva_v2_systemc_offsets[0]) ==
                  SystemCOffsetCount,
              "one offset per SystemCOffset");
// The offsets hold for this layout only (SystemC 2.3.4, 32-bit).
static_assert(sizeof(void*) == 4, "the records are those of a 32-bit program");
static_assert(sizeof(sc_core::sc_process_b) == 212 && sizeof(sc_core::sc_event) == 100,
              "SystemC's process and event classes are not those of 2.3.4 on i386");
// Nine 4-byte words make 36 bytes and three make 12, so neither record has padding.
static_assert(sizeof(telva_v2_process_run_state) == 36 && sizeof(telva_v2_event_run_state) == 12,
              "record sizes");

// SystemC's notification kinds (sc_event::notify_t).
enum { NotifyNone = 0, NotifyDelta = 1, NotifyTimed = 2 };
// SystemC's wait kinds (sc_process_b::trigger_t).
enum {
    TriggerStatic = 0,
    TriggerEvent = 1,
    TriggerOrList = 2,
    TriggerAndList = 3,
    // From here up every kind carries a timeout: refreshProcess tests for that with >=, and the
    // numbers go out unchanged as the detail record's kind.
    TriggerTimeout = 4,
    TriggerEventTimeout = 5,
    TriggerOrListTimeout = 6,
    TriggerAndListTimeout = 7
};

// Copies a member out by value. `object` must be the exact start address of the SystemC object,
// since the offset is added to it as raw bytes, and T must have the member's size.
template <class T>
T readMember(const void* object, SystemCOffset member) {
    T value;
    std::memcpy(&value,
                static_cast<const char*>(object) + telva_v2_systemc_offsets[member], sizeof value);
    return value;
}

// Gives the member's place instead of a copy: needed for vectors, whose bytes must not be
// duplicated, and for members whose address goes into a record.
template <class T>
const T* memberAddress(const void* object, SystemCOffset member) {
    return reinterpret_cast<const T*>(static_cast<const char*>(object) +
                                      telva_v2_systemc_offsets[member]);
}

uint32_t addressWord(const void* address) {
    return uint32_t(reinterpret_cast<uintptr_t>(address));
}

typedef std::vector<const sc_core::sc_event*> EventVector;

// The record holds addresses of this slot's own members, so a slot must not be copied or moved
// once processRunState has filled it.
struct ProcessSlot {
    // While the object is kept, its address cannot pass to a later process, which the lookup in
    // processIndex relies on.
    sc_core::sc_process_handle handle;  // keeps the process object
    sc_core::sc_process_b* process = nullptr;
    telva_v2_process_run_state record = {};
    unsigned char scheduled = 0;
    unsigned char terminated = 0;
    uint64_t lastActiveDelta = 0;
    // kind (int32 at 0), first (uint64 at 4), second (uint64 at 12), count
    // (uint32 at 20), address (uint32 at 24).
    unsigned char detail[28] = {};
    // Entries past the detail record's count may be left over from an earlier stop.
    uint32_t events[kRunStateEvents] = {};
    // A copy of the event's name; its buffer may move on assignment, so the record points at
    // textPointer rather than at the characters.
    std::string text;
    const char* textPointer = nullptr;
};

struct EventSlot {
    const sc_core::sc_event* event = nullptr;
    telva_v2_event_run_state record = {};
    int32_t kind = 0;
    uint64_t pendingTime = 0;
};

// The maps hold positions in the deques. Slots are appended and not erased, so both the positions
// and the addresses handed out stay valid.
struct Registry {
    std::deque<ProcessSlot> processes;  // a deque: the slots never move
    std::deque<EventSlot> events;
    std::map<const void*, size_t> processIndex;
    std::map<const void*, size_t> eventIndex;
};

Registry& registry() {
    static Registry* instance = new Registry;  // lives as long as the program
    return *instance;
}

// Packs the fields without gaps: 4 + 8 + 8 + 4 + 4 = 28 bytes. The address of the slot's event
// array is written even when count is 0.
void setDetail(ProcessSlot& slot, int32_t kind, uint64_t first, uint64_t second, uint32_t count) {
    const uint32_t address = addressWord(slot.events);
    std::memcpy(slot.detail + 0, &kind, 4);
    std::memcpy(slot.detail + 4, &first, 8);
    std::memcpy(slot.detail + 12, &second, 8);
    std::memcpy(slot.detail + 20, &count, 4);
    std::memcpy(slot.detail + 24, &address, 4);
}

uint32_t listEvents(ProcessSlot& slot, const EventVector& events) {
    uint32_t count = 0;
    for (const sc_core::sc_event* event : events) {
        // Longer lists are cut: with 40 events, the first 32 are stored and 32 is returned.
        if (count == uint32_t(kRunStateEvents)) break;
        slot.events[count++] = addressWord(event);
    }
    return count;
}

// The time of `event`'s pending timed notification, 0 when it has none.
uint64_t pendingTime(const sc_core::sc_event* event) {
    // The timed record is consulted only once the type says a timed notification is pending; the
    // result is in ticks.
    if (event == nullptr || readMember<int>(event, EventNotifyType) != NotifyTimed) return 0;
    const void* timed = readMember<const void*>(event, EventTimed);
    return timed == nullptr ? 0 : readMember<uint64_t>(timed, EventTimedNotifyTime);
}

void refreshProcess(ProcessSlot& slot, const sc_core::sc_process_b* current, uint64_t delta) {
    sc_core::sc_process_b* process = slot.process;
    const bool terminated = slot.handle.terminated();
    const bool runnable = readMember<const void*>(process, ProcessRunnableP) != nullptr;
    if (!terminated && (runnable || process == current)) {
        slot.lastActiveDelta = delta;
        slot.scheduled = 1;
    }
    // Covers processes that ran between stops: after delta 0, one without dont_initialize has had
    // its first run. The flag is not set back to 0.
    if (terminated || (delta > 0 && !process->dont_initialize())) slot.scheduled = 1;
    slot.terminated = terminated ? 1 : 0;
    // Cleared first, so that the early return and waits without a single event leave the name
    // null.
    slot.text.clear();
    slot.textPointer = nullptr;
    if (!slot.scheduled || terminated) {
        setDetail(slot, kRunStateNoDetail, 0, 0, 0);
        return;
    }
    const int trigger = readMember<int>(process, ProcessTriggerType);
    uint64_t timeout = 0;
    if (trigger >= TriggerTimeout)
        timeout = pendingTime(readMember<const sc_core::sc_event*>(process, ProcessTimeoutEventP));
    uint32_t count = 0;
    switch (trigger) {
        case TriggerStatic:
            count = listEvents(slot, *memberAddress<EventVector>(process, ProcessStaticEvents));
            break;
        case TriggerEvent:
        case TriggerEventTimeout:
            if (const sc_core::sc_event* event =
                    readMember<const sc_core::sc_event*>(process, ProcessEventP)) {
                slot.events[count++] = addressWord(event);
                slot.text = event->name();
            }
            break;
        case TriggerOrList:
        case TriggerAndList:
        case TriggerOrListTimeout:
        case TriggerAndListTimeout:
            if (const void* list = readMember<const void*>(process, ProcessEventListP))
                count = listEvents(slot, *memberAddress<EventVector>(list, EventListEvents));
            break;
        // A plain timeout (4) ends here: no events, just the time in the first number.
        default:
            break;
    }
    // Taken after the last change to the text, as an assignment can reallocate the buffer.
    if (!slot.text.empty()) slot.textPointer = slot.text.c_str();
    // A negative count becomes 0; converted directly, -1 would turn into a huge unsigned number.
    const int remaining = readMember<int>(process, ProcessEventCount);
    setDetail(slot, trigger, timeout, remaining > 0 ? uint64_t(remaining) : 0, count);
}

// Pending notifications are tested before the trigger, so an event that fired in this delta and
// was notified again reports 2 or 3, not 1.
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
        // Example of the next case: a notification for tick 500 was seen at tick 200. If it is
        // gone at tick 300, 500 > 300 gives 4; at tick 600 its time has passed, giving 0. Another
        // stop after a 4 gives 0, as `before` is then no longer 3.
        slot.kind = 1;
    } else if (before == 3 && slot.pendingTime > now) {
        slot.kind = 4;
    } else {
        slot.kind = 0;
    }
    // Must follow the tests above, which need the time kept from the previous stop.
    if (slot.kind != 3) slot.pendingTime = 0;
}

}  // namespace

const telva_v2_process_run_state* processRunState(sc_core::sc_process_b* process) {
    if (process == nullptr) return nullptr;
    Registry& r = registry();
    auto found = r.processIndex.find(process);
    if (found != r.processIndex.end()) return &r.processes[found->second].record;
    // The slot is placed in the deque before it is filled, because the words take addresses inside
    // it.
    r.processes.emplace_back();
    ProcessSlot& slot = r.processes.back();
    r.processIndex[process] = r.processes.size() - 1;
    slot.handle = sc_core::sc_process_handle(process);
    slot.process = process;
    // Until the first refresh the record then reads as "no detail" (11) rather than as kind 0, a
    // static wait.
    setDetail(slot, kRunStateNoDetail, 0, 0, 0);
    uint32_t* word = slot.record.word;
    word[0] = addressWord(&slot.scheduled);
    word[4] = addressWord(&slot.lastActiveDelta);
    // Points into the process itself, so a reader sees the kernel's current value without a
    // refresh. Words 1 to 3 keep their initial 0.
    word[5] = addressWord(memberAddress<void*>(process, ProcessRunnableP));
    word[6] = addressWord(&slot.terminated);
    word[7] = addressWord(slot.detail);
    word[8] = addressWord(&slot.textPointer);
    return &slot.record;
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
    // Delta and time are read once, so every slot is judged against the same moment.
    const uint64_t delta = sc_core::sc_delta_count();
    const uint64_t now = sc_core::sc_time_stamp().value();
    for (ProcessSlot& slot : r.processes) refreshProcess(slot, current, delta);
    for (EventSlot& slot : r.events) refreshEvent(slot, now);
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
