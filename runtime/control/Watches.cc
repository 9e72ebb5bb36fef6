// Event watches of the run control (see Control.h).
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <cstdio>
#include <map>
#include <string>
#include <systemc>
#include <vector>

#include "control/Control.h"

extern "C" {

struct telva_v2_control_watch telva_v2_control_watch = {0, 0, {}, {}};

uint32_t telva_v2_name_key(const char* name) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// The keys one watching process answers to: its event's address and the
// name keys that led to it.
struct WatchedEvent {
    std::vector<uint64_t> nameKeys;
};

// Event -> what it is watched for; an event has one process at most.
std::map<const sc_core::sc_event*, WatchedEvent>& watchedEvents() {
    static std::map<const sc_core::sc_event*, WatchedEvent> events;
    return events;
}

uint32_t watchCount() {
    uint32_t count = telva_v2_control_watch.count;
    return count > uint32_t(TELVA_V2_MAX_WATCHES) ? uint32_t(TELVA_V2_MAX_WATCHES) : count;
}

// Whether the block still asks for `event`.
bool stillWatched(const sc_core::sc_event* event) {
    auto found = watchedEvents().find(event);
    if (found == watchedEvents().end()) return false;
    const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event));
    for (uint32_t i = 0; i < watchCount(); ++i) {
        const uint64_t key = telva_v2_control_watch.keys[i];
        if (telva_v2_control_watch.kinds[i] == TELVA_V2_WATCH_EVENT && key == address) return true;
        if (telva_v2_control_watch.kinds[i] == TELVA_V2_WATCH_NAME)
            for (uint64_t nameKey : found->second.nameKeys)
                if (nameKey == key) return true;
    }
    return false;
}

void stopAtEvent(const sc_core::sc_event* event) {
    telva_v2_control_state.event = event;
    stopForDebugger(TELVA_V2_STOP_EVENT);
}

// The body of a watching process.
struct EventWatcher {
    const sc_core::sc_event* event;
    void operator()() const {
        if (stillWatched(event)) stopAtEvent(event);
    }
};

// Adds `key` to the keys of `event`, spawning its watching process first
// when it has none.
void watch(const sc_core::sc_event* event, uint64_t key) {
    auto& events = watchedEvents();
    auto found = events.find(event);
    if (found == events.end()) {
        static unsigned made = 0;
        sc_core::sc_spawn_options options;
        options.spawn_method();
        options.dont_initialize();
        options.set_sensitivity(event);
        const std::string name = "telva_v2_event_watch_" + std::to_string(made++);
        found = events.emplace(event, WatchedEvent()).first;
        sc_core::sc_spawn(EventWatcher{event}, name.c_str(), &options);
    }
    if (key != 0) {
        for (uint64_t known : found->second.nameKeys)
            if (known == key) return;
        found->second.nameKeys.push_back(key);
    }
}

// The events and objects of the design whose name has `key`.
void watchName(uint32_t key) {
    std::vector<const sc_core::sc_object*> pending;
    for (const sc_core::sc_event* event : sc_core::sc_get_top_level_events())
        if (telva_v2_name_key(event->name()) == key) watch(event, key);
    for (const sc_core::sc_object* object : sc_core::sc_get_top_level_objects())
        pending.push_back(object);
    while (!pending.empty()) {
        const sc_core::sc_object* object = pending.back();
        pending.pop_back();
        if (telva_v2_name_key(object->name()) == key) {
            const sc_core::sc_interface* channel =
                dynamic_cast<const sc_core::sc_interface*>(object);
            if (channel != nullptr &&
                dynamic_cast<const sc_core::sc_prim_channel*>(object) != nullptr)
                watch(&channel->default_event(), key);
        }
        for (const sc_core::sc_event* event : object->get_child_events())
            if (telva_v2_name_key(event->name()) == key) watch(event, key);
        for (const sc_core::sc_object* child : object->get_child_objects())
            pending.push_back(child);
    }
}

}  // namespace

void updateEventWatches() {
    if (!runningUnderDebugger()) return;
    // The block as last seen: each entry is resolved once, while it stays.
    static std::vector<std::pair<uint32_t, uint64_t>> resolved;
    std::vector<std::pair<uint32_t, uint64_t>> now;
    for (uint32_t i = 0; i < watchCount(); ++i)
        now.emplace_back(telva_v2_control_watch.kinds[i], telva_v2_control_watch.keys[i]);
    for (const auto& entry : now) {
        bool seen = false;
        for (const auto& old : resolved) seen = seen || old == entry;
        if (seen) continue;
        if (entry.first == TELVA_V2_WATCH_EVENT && entry.second != 0)
            watch(reinterpret_cast<const sc_core::sc_event*>(static_cast<uintptr_t>(entry.second)),
                  0);
        else if (entry.first == TELVA_V2_WATCH_NAME)
            watchName(static_cast<uint32_t>(entry.second));
    }
    resolved = now;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
