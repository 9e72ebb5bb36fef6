// Event watches of the run control (see Control.h).
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <cstdio>
#include <map>
#include <string>
#include <systemc>
#include <utility>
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

// The entries of the block one watching process answers to: its event's
// address, and the name and channel entries ({kind, key}) that led to it.
struct WatchedEvent {
    std::vector<std::pair<uint32_t, uint64_t>> entries;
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
        const uint32_t kind = telva_v2_control_watch.kinds[i];
        if (kind == TELVA_V2_WATCH_EVENT && key == address) return true;
        for (const auto& entry : found->second.entries)
            if (entry.first == kind && entry.second == key) return true;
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

// Adds the entry {kind, key} to those of `event` (none for the kind
// TELVA_V2_WATCH_EVENT), spawning its watching process first when it has
// none.
void watch(const sc_core::sc_event* event, uint32_t kind, uint64_t key) {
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
    if (kind != TELVA_V2_WATCH_EVENT) {
        for (const auto& known : found->second.entries)
            if (known.first == kind && known.second == key) return;
        found->second.entries.emplace_back(kind, key);
    }
}

// The events and objects of the design whose name has `key`.
void watchName(uint32_t key) {
    std::vector<const sc_core::sc_object*> pending;
    for (const sc_core::sc_event* event : sc_core::sc_get_top_level_events())
        if (telva_v2_name_key(event->name()) == key) watch(event, TELVA_V2_WATCH_NAME, key);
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
                watch(&channel->default_event(), TELVA_V2_WATCH_NAME, key);
        }
        for (const sc_core::sc_event* event : object->get_child_events())
            if (telva_v2_name_key(event->name()) == key) watch(event, TELVA_V2_WATCH_NAME, key);
        for (const sc_core::sc_object* child : object->get_child_objects())
            pending.push_back(child);
    }
}

// The primitive channel at `address` (the whole object or its
// sc_prim_channel part): its default event is watched.
void watchChannel(uint64_t address) {
    std::vector<const sc_core::sc_object*> pending;
    for (const sc_core::sc_object* object : sc_core::sc_get_top_level_objects())
        pending.push_back(object);
    while (!pending.empty()) {
        const sc_core::sc_object* object = pending.back();
        pending.pop_back();
        auto* primitive = dynamic_cast<const sc_core::sc_prim_channel*>(object);
        auto* channel = dynamic_cast<const sc_core::sc_interface*>(object);
        if (primitive != nullptr && channel != nullptr &&
            (reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(object)) == address ||
             reinterpret_cast<uintptr_t>(primitive) == address)) {
            watch(&channel->default_event(), TELVA_V2_WATCH_CHANNEL, address);
            return;
        }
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
                  TELVA_V2_WATCH_EVENT, 0);
        else if (entry.first == TELVA_V2_WATCH_NAME)
            watchName(static_cast<uint32_t>(entry.second));
        else if (entry.first == TELVA_V2_WATCH_CHANNEL && entry.second != 0)
            watchChannel(entry.second);
    }
    resolved = now;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
