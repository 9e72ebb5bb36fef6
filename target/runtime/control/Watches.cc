// Event and channel watches of the run control (see Control.h): the
// library's sc_event::trigger() and sc_signal_channel::do_update() land
// here first (the library calls both through its procedure linkage, and the
// program's signals call the second), go on to the library's own (found
// with dlsym(RTLD_NEXT)), then stop when a watch asks for that event or
// signal. Nothing is added to the design: no process, no event, no delta
// cycle.
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <systemc>
#include <utility>
#include <vector>

#include "control/Control.h"
#include "design/ElementTypes.h"

extern "C" {

struct telva_v2_control_watch telva_v2_control_watch = {0, 0, {}, {}, 0};
const void* telva_v2_control_updating = nullptr;
struct telva_v2_control_watched telva_v2_control_watched = {0, nullptr};

// The watch block's layout as Control.h writes it down.
static_assert(offsetof(struct telva_v2_control_watch, keys) == 264 &&
                  offsetof(struct telva_v2_control_watch, changes) == 776,
              "the watch block's layout of a 32-bit program");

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

// The entries of the block that led to one watched event or signal: the
// name and channel entries ({kind, key}); an event watched by its address
// needs none.
struct Watched {
    std::vector<std::pair<uint32_t, uint64_t>> entries;
};

// Event -> what it is watched for.
std::map<const sc_core::sc_event*, Watched>& watchedEvents() {
    static std::map<const sc_core::sc_event*, Watched> events;
    return events;
}

// Signal (its sc_signal_channel part) -> what it is watched for.
std::map<const sc_core::sc_signal_channel*, Watched>& watchedSignals() {
    static std::map<const sc_core::sc_signal_channel*, Watched> signals;
    return signals;
}

// The FIFO of each watched written or read event of a FIFO.
std::map<const sc_core::sc_event*, const sc_core::sc_object*>& fifoEvents() {
    static std::map<const sc_core::sc_event*, const sc_core::sc_object*> events;
    return events;
}

// The channel of each watched default event of another primitive channel.
std::map<const sc_core::sc_event*, const sc_core::sc_object*>& channelEvents() {
    static std::map<const sc_core::sc_event*, const sc_core::sc_object*> events;
    return events;
}

// The event stop of a watch, telling the debugger what it was resolved to:
// `kind` (an event or a channel) and that object's SystemC `name`.
void stopWatched(uint32_t kind, const char* name) {
    telva_v2_control_watched.kind = kind;
    telva_v2_control_watched.name = name;
    stopForDebugger(TELVA_V2_STOP_EVENT);
    telva_v2_control_watched.kind = 0;
    telva_v2_control_watched.name = nullptr;
}

// Whether anything was ever resolved: the library's triggers and updates
// look no further while nothing was.
bool watching = false;

// The block's count of changes when updateEventWatches last read it.
uint32_t changesSeen = 0;

// The debugger wrote the block since it was last read (at a stop inside a
// delta cycle, say): its watches are resolved now, so that what is left of
// this delta cycle obeys them.
void readWatchesWhenChanged() {
    if (telva_v2_control_watch.changes != changesSeen) updateEventWatches();
}

uint32_t watchCount() {
    uint32_t count = telva_v2_control_watch.count;
    return count > uint32_t(TELVA_V2_MAX_WATCHES) ? uint32_t(TELVA_V2_MAX_WATCHES) : count;
}

// Whether the block still asks for what `watched` was resolved from, or
// for `address` as an event's address.
bool stillWatched(const Watched& watched, uint64_t address) {
    for (uint32_t i = 0; i < watchCount(); ++i) {
        const uint64_t key = telva_v2_control_watch.keys[i];
        const uint32_t kind = telva_v2_control_watch.kinds[i];
        if (kind == TELVA_V2_WATCH_EVENT && key == address && address != 0) return true;
        for (const auto& entry : watched.entries)
            if (entry.first == kind && entry.second == key) return true;
    }
    return false;
}

void addEntry(Watched& watched, uint32_t kind, uint64_t key) {
    if (kind == TELVA_V2_WATCH_EVENT) return;
    for (const auto& known : watched.entries)
        if (known.first == kind && known.second == key) return;
    watched.entries.emplace_back(kind, key);
}

// Adds the entry {kind, key} to those of `event`.
void watch(const sc_core::sc_event* event, uint32_t kind, uint64_t key) {
    addEntry(watchedEvents()[event], kind, key);
    watching = true;
}

// The primitive channel `object` watched for the entry {kind, key}. A
// signal is watched at its update (a change of its value): asking for its
// default event would make the value-changed event SystemC makes only when
// someone waits on it, and every later change of the value would then
// notify it, a delta cycle more wherever nothing else runs. Another
// channel's default event is its own member, made with it.
void watchChannel(const sc_core::sc_object* object, uint32_t kind, uint64_t key) {
    if (auto* signal = dynamic_cast<const sc_core::sc_signal_channel*>(object)) {
        addEntry(watchedSignals()[signal], kind, key);
        watching = true;
        return;
    }
    // A FIFO has no default event: it is watched at its update, which
    // notifies its written event, its read event or both (one stop).
    if (std::strcmp(object->kind(), "sc_fifo") == 0) {
        const sc_core::sc_event* written = fifoWrittenEventOf(*object);
        const sc_core::sc_event* read = fifoReadEventOf(*object);
        if (written == nullptr || read == nullptr) return;
        fifoEvents()[written] = object;
        fifoEvents()[read] = object;
        watch(written, kind, key);
        watch(read, kind, key);
        return;
    }
    if (auto* channel = dynamic_cast<const sc_core::sc_interface*>(object)) {
        channelEvents()[&channel->default_event()] = object;
        watch(&channel->default_event(), kind, key);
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
        if (telva_v2_name_key(object->name()) == key &&
            dynamic_cast<const sc_core::sc_prim_channel*>(object) != nullptr)
            watchChannel(object, TELVA_V2_WATCH_NAME, key);
        for (const sc_core::sc_event* event : object->get_child_events())
            if (telva_v2_name_key(event->name()) == key) watch(event, TELVA_V2_WATCH_NAME, key);
        for (const sc_core::sc_object* child : object->get_child_objects())
            pending.push_back(child);
    }
}

// The primitive channel at `address` (the whole object or its
// sc_prim_channel part).
void watchChannelAt(uint64_t address) {
    std::vector<const sc_core::sc_object*> pending;
    for (const sc_core::sc_object* object : sc_core::sc_get_top_level_objects())
        pending.push_back(object);
    while (!pending.empty()) {
        const sc_core::sc_object* object = pending.back();
        pending.pop_back();
        auto* primitive = dynamic_cast<const sc_core::sc_prim_channel*>(object);
        if (primitive != nullptr && dynamic_cast<const sc_core::sc_interface*>(object) != nullptr &&
            (reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(object)) == address ||
             reinterpret_cast<uintptr_t>(primitive) == address)) {
            watchChannel(object, TELVA_V2_WATCH_CHANNEL, address);
            return;
        }
        for (const sc_core::sc_object* child : object->get_child_objects())
            pending.push_back(child);
    }
}

// The observers of signals' updates and events' triggers.
template <class Subject>
struct Observer {
    void (*call)(const Subject*, void*);
    void* data;
};
std::map<const sc_core::sc_signal_channel*, std::vector<Observer<sc_core::sc_signal_channel>>>&
signalObservers() {
    static auto* observers = new std::map<const sc_core::sc_signal_channel*,
                                          std::vector<Observer<sc_core::sc_signal_channel>>>;
    return *observers;
}
std::map<const sc_core::sc_event*, std::vector<Observer<sc_core::sc_event>>>& eventObservers() {
    static auto* observers =
        new std::map<const sc_core::sc_event*, std::vector<Observer<sc_core::sc_event>>>;
    return *observers;
}

template <class Subject, class Map>
void callObservers(Map& observers, const Subject* subject) {
    if (observers.empty()) return;
    auto found = observers.find(subject);
    if (found == observers.end()) return;
    for (const auto& observer : found->second) observer.call(subject, observer.data);
}

// The value-changed event of `signal` when SystemC made it (someone waits on
// it), else null; read without making it.
struct SignalPeek : sc_core::sc_signal_channel {
    static const sc_core::sc_event* changeEvent(const sc_core::sc_signal_channel* signal) {
        return static_cast<const SignalPeek*>(signal)->m_change_event_p;
    }
};

void eventTriggered(const sc_core::sc_event* event) {
    reportProgress();
    callObservers(eventObservers(), event);
    readWatchesWhenChanged();
    if (!watching || !runningUnderDebugger()) return;
    auto found = watchedEvents().find(event);
    if (found == watchedEvents().end() ||
        !stillWatched(found->second, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event))))
        return;
    // A FIFO both written and read in a delta cycle stops once there.
    auto fifo = fifoEvents().find(event);
    const sc_core::sc_object* channel = nullptr;
    if (fifo != fifoEvents().end()) {
        static const sc_core::sc_object* lastFifo = nullptr;
        static sc_dt::uint64 lastDelta = 0;
        const sc_dt::uint64 delta = sc_core::sc_delta_count();
        if (fifo->second == lastFifo && delta == lastDelta) return;
        lastFifo = fifo->second;
        lastDelta = delta;
        channel = fifo->second;
    } else {
        auto owner = channelEvents().find(event);
        if (owner != channelEvents().end()) channel = owner->second;
    }
    telva_v2_control_state.event = event;
    if (channel != nullptr)
        stopWatched(TELVA_V2_WATCH_CHANNEL, channel->name());
    else
        stopWatched(TELVA_V2_WATCH_EVENT, event->name());
}

void signalUpdated(const sc_core::sc_signal_channel* signal) {
    callObservers(signalObservers(), signal);
    readWatchesWhenChanged();
    if (!watching || !runningUnderDebugger()) return;
    auto found = watchedSignals().find(signal);
    if (found == watchedSignals().end() || !stillWatched(found->second, 0)) return;
    telva_v2_control_state.event = SignalPeek::changeEvent(signal);
    // The value this update writes is still only the signal's new value.
    telva_v2_control_updating = dynamic_cast<const void*>(signal);
    stopWatched(TELVA_V2_WATCH_CHANNEL, signal->name());
    telva_v2_control_updating = nullptr;
}

}  // namespace

void observeSignalUpdates(const sc_core::sc_signal_channel* signal,
                          void (*observer)(const sc_core::sc_signal_channel*, void*), void* data) {
    signalObservers()[signal].push_back({observer, data});
}

void observeEventTriggers(const sc_core::sc_event* event,
                          void (*observer)(const sc_core::sc_event*, void*), void* data) {
    eventObservers()[event].push_back({observer, data});
}

void updateEventWatches() {
    if (!runningUnderDebugger()) return;
    changesSeen = telva_v2_control_watch.changes;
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
            watchChannelAt(entry.second);
    }
    resolved = now;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2

namespace sc_core {

// The library's own, then the watch.
void sc_event::trigger() {
    static void (*own)(sc_event*);
    _jyx_telva_v2::runtime::libraryOwn(own, "_ZN7sc_core8sc_event7triggerEv")(this);
    _jyx_telva_v2::runtime::eventTriggered(this);
}

void sc_signal_channel::do_update() {
    static void (*own)(sc_signal_channel*);
    _jyx_telva_v2::runtime::libraryOwn(own, "_ZN7sc_core17sc_signal_channel9do_updateEv")(this);
    _jyx_telva_v2::runtime::signalUpdated(this);
}

}  // namespace sc_core
