// The signal and FIFO recorders (Recording.h).
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <systemc>
#include <typeinfo>
#include <vector>

#include "design/ElementTypes.h"
#include "recording/Record.h"
#include "recording/Recording.h"
#include "trace/TraceMarks.h"

namespace _jyx_telva_v2 {
namespace runtime {
namespace recording {

namespace {

// A recorded channel, by the address of its mark: the channel's address,
// its track, the bytes recorded from the channel's start, and whether its
// mark was traced at the last update.
struct Recorded {
    const void* channel = nullptr;
    int32_t track = -1;
    uint32_t size = 0;
    bool traced = false;
};

std::map<const void*, Recorded>& recordedChannels() {
    static auto* channels = new std::map<const void*, Recorded>;
    return *channels;
}

// The body of a recording process: the channel's bytes while its mark is
// traced.
struct ChannelRecorder {
    const void* mark;
    const void* channel;
    int32_t track;
    uint32_t size;
    void operator()() const {
        if (isTraced(mark)) recordChange(track, channel, size);
    }
};

bool isSignalKind(const char* kind) {
    static const char* const kinds[] = {"sc_signal", "sc_buffer", "sc_clock", "sc_signal_resolved",
                                        "sc_signal_rv"};
    for (const char* k : kinds)
        if (std::strcmp(kind, k) == 0) return true;
    return false;
}

// Every primitive channel of the design by the addresses a mark may name:
// its own (its whole object) and, for a signal of an element type the
// run-time knows, its current value's (the debugger's handles of a signal
// trace the value).
std::map<const void*, sc_core::sc_prim_channel*> channelsByAddress() {
    std::map<const void*, sc_core::sc_prim_channel*> found;
    std::vector<sc_core::sc_object*> pending(sc_core::sc_get_top_level_objects());
    while (!pending.empty()) {
        sc_core::sc_object* object = pending.back();
        pending.pop_back();
        if (auto* channel = dynamic_cast<sc_core::sc_prim_channel*>(object)) {
            found[dynamic_cast<const void*>(object)] = channel;
            uint32_t size = 0;
            if (isSignalKind(channel->kind()))
                if (const void* value = signalValueOf(*channel, size)) found[value] = channel;
        }
        for (sc_core::sc_object* child : object->get_child_objects()) pending.push_back(child);
    }
    return found;
}

// The bytes to record from the channel's start: the mark's when it names
// the channel, and at least through the end of a signal's current value
// (the recorder's trace of a signal reads its value inside the channel).
uint32_t recordedSize(const void* mark, const telva_v2_trace_mark& entry,
                      sc_core::sc_prim_channel& channel) {
    const auto* start = static_cast<const char*>(dynamic_cast<const void*>(&channel));
    uint32_t size = mark == start ? entry.size : 0;
    uint32_t valueSize = 0;
    const auto* value = static_cast<const char*>(signalValueOf(channel, valueSize));
    if (value != nullptr && value >= start) {
        const uint32_t through = uint32_t(value - start) + valueSize;
        if (through > size) size = through;
    }
    return size;
}

// The event that tells a change of `channel`; null when none is known.
const sc_core::sc_event* changeEventOf(sc_core::sc_prim_channel& channel) {
    if (isSignalKind(channel.kind())) {
        auto* signal = dynamic_cast<sc_core::sc_interface*>(&channel);
        return signal != nullptr ? &signal->default_event() : nullptr;
    }
    if (std::strcmp(channel.kind(), "sc_fifo") == 0) {
        const sc_core::sc_event* event = fifoWrittenEventOf(channel);
        if (event == nullptr)
            std::fprintf(stderr, "telva: %s: a FIFO of an element type not known; not recorded\n",
                         channel.name());
        return event;
    }
    return nullptr;
}

// Starts recording the channel of a traced mark at `address`.
void startRecording(const void* address, const telva_v2_trace_mark& mark,
                    sc_core::sc_prim_channel& channel) {
    Recorded& recorded = recordedChannels()[address];
    recorded.traced = true;
    recorded.channel = dynamic_cast<const void*>(&channel);
    const sc_core::sc_event* event = changeEventOf(channel);
    if (event == nullptr) return;
    recorded.size = recordedSize(address, mark, channel);
    recorded.track = declareTrack(recorded.channel, recorded.size, mark.code, 4, channel.name(),
                                  typeid(channel).name());
    if (recorded.track < 0) return;
    recordChange(recorded.track, recorded.channel, recorded.size);
    static unsigned made = 0;
    sc_core::sc_spawn_options options;
    options.spawn_method();
    options.dont_initialize();
    options.set_sensitivity(event);
    const std::string name = "telva_v2_record_" + std::to_string(made++);
    sc_core::sc_spawn(ChannelRecorder{address, recorded.channel, recorded.track, recorded.size},
                      name.c_str(), &options);
}

}  // namespace

void updateSignalRecorders() {
    static bool seen = false;
    static uint32_t seenChanges = 0;
    const telva_v2_trace_marks_block& marks = telva_v2_trace_marks;
    if (marks.version == 0 || (seen && marks.changes == seenChanges)) return;
    seen = true;
    seenChanges = marks.changes;
    uint32_t count = marks.count;
    if (count > marks.capacity || count > TELVA_V2_MAX_TRACE_MARKS)
        count = marks.capacity < uint32_t(TELVA_V2_MAX_TRACE_MARKS)
                    ? marks.capacity
                    : uint32_t(TELVA_V2_MAX_TRACE_MARKS);
    auto& recorded = recordedChannels();
    // Marks cleared since stop their recording (the processes look at the
    // mark); marks set again record the value they find.
    for (auto& entry : recorded) {
        const bool traced = isTraced(entry.first);
        if (traced && !entry.second.traced && entry.second.track >= 0)
            recordChange(entry.second.track, entry.second.channel, entry.second.size);
        entry.second.traced = traced;
    }
    std::map<const void*, sc_core::sc_prim_channel*> channels;
    bool walked = false;
    for (uint32_t i = 0; i < count; ++i) {
        const telva_v2_trace_mark& mark = marks.marks[i];
        if ((mark.flags & TELVA_V2_TRACED) == 0) continue;
        const void* address = reinterpret_cast<const void*>(uintptr_t(mark.address));
        if (recorded.count(address) != 0) continue;
        if (!walked) {
            channels = channelsByAddress();
            walked = true;
        }
        auto channel = channels.find(address);
        if (channel == channels.end()) continue;
        startRecording(address, mark, *channel->second);
    }
}

}  // namespace recording
}  // namespace runtime
}  // namespace _jyx_telva_v2
