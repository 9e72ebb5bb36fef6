// The signal and FIFO recorders (Recording.h).
#include <sysc/datatypes/fx/fx.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <systemc>
#include <typeinfo>
#include <vector>

#include "control/Control.h"
#include "design/ElementTypes.h"
#include "recording/Record.h"
#include "recording/Recording.h"
#include "trace/TraceMarks.h"

namespace _jyx_telva_v2 {
namespace runtime {
namespace recording {

namespace {

struct ChannelRecorder;

// A recorded channel, by the address of its mark: the channel's address,
// its track, the bytes recorded from the channel's start, whether its
// mark was traced at the last update, and its recorder once it records.
struct Recorded {
    const void* channel = nullptr;
    int32_t track = -1;
    uint32_t size = 0;
    bool traced = false;
    const ChannelRecorder* recorder = nullptr;
};

std::map<const void*, Recorded>& recordedChannels() {
    static auto* channels = new std::map<const void*, Recorded>;
    return *channels;
}

// The recording of one channel: what each change records.
struct ChannelRecorder {
    const void* mark;
    const void* channel;
    int32_t track;
    uint32_t size;
    // A signal's current value within the recorded bytes (its offset and
    // size; size 0 for another channel): in the update the new value is the
    // one that follows it in the object.
    uint32_t valueOffset;
    uint32_t valueSize;
    // The signal; null for another channel.
    const sc_core::sc_signal_channel* signal;
    // The access-type code of the value (the mark's): which words behind
    // its pointers the recorder's trace reads.
    uint32_t code;
};

// The access-type codes of the values a trace reads through pointers
// (src/access/Accessible.h): the word arrays of SystemC's bit and logic
// vectors and of its big integers, and the representation of its
// fixed-point numbers, lie outside the signal.
enum : uint32_t {
    kBitVector = 4,
    kLogicVector = 5,
    kBigInt = 8,
    kBigUInt = 9,
    kSigned = 10,
    kUnsigned = 11,
    kFixedPoint = 44,
    kFixedPointValue = 46,
};

// Bit and logic vectors' words (protected members).
struct BitVectorWords : sc_dt::sc_bv_base {
    static void record(const sc_dt::sc_bv_base& value) {
        const auto& words = static_cast<const BitVectorWords&>(value);
        if (words.m_data != nullptr && words.m_size > 0)
            recordMemory(words.m_data, uint32_t(words.m_size) * sizeof(sc_dt::sc_digit));
    }
};
struct LogicVectorWords : sc_dt::sc_lv_base {
    static void record(const sc_dt::sc_lv_base& value) {
        const auto& words = static_cast<const LogicVectorWords&>(value);
        if (words.m_size <= 0) return;
        const uint32_t bytes = uint32_t(words.m_size) * sizeof(sc_dt::sc_digit);
        if (words.m_data != nullptr) recordMemory(words.m_data, bytes);
        if (words.m_ctrl != nullptr) recordMemory(words.m_ctrl, bytes);
    }
};

// A fixed-point number's representation: its scfx_rep, then the words of
// its mantissa. The number keeps the representation behind a member that
// only its class reaches (sc_fxnum's get_rep() is protected; sc_fxval's is
// public), the representation its mantissa in a private member, whose
// member pointer an explicit instantiation may name.
sc_dt::scfx_mant sc_dt::scfx_rep::*mantissaMember();
template <sc_dt::scfx_mant sc_dt::scfx_rep::*Member>
struct MantissaOf {
    friend sc_dt::scfx_mant sc_dt::scfx_rep::*mantissaMember() { return Member; }
};
template struct MantissaOf<&sc_dt::scfx_rep::m_mant>;

struct FixedPointRep : sc_dt::sc_fxnum {
    static const sc_dt::scfx_rep* of(const sc_dt::sc_fxnum& number) {
        return static_cast<const FixedPointRep&>(number).get_rep();
    }
};

void recordRepresentation(const sc_dt::scfx_rep* rep) {
    if (rep == nullptr) return;
    recordMemory(rep, sizeof *rep);
    const sc_dt::scfx_mant& mantissa = rep->*mantissaMember();
    if (mantissa.size() > 0)
        recordMemory(mantissa.half_addr(0), uint32_t(mantissa.size()) * sizeof(sc_dt::word));
}

// The digits of a big integer of `bits` bits (sc_signed and sc_unsigned
// keep DIV_CEIL of their nbits, an unsigned one bit more than its length).
void recordDigits(const sc_dt::sc_digit* digits, int bits) {
    if (digits != nullptr && bits > 0)
        recordMemory(digits, uint32_t(DIV_CEIL(bits)) * sizeof(sc_dt::sc_digit));
}

// The words the trace of the value at `value` (of access-type code `code`)
// reads behind its pointers, recorded before the value's own bytes.
void recordValueMemory(uint32_t code, const char* value) {
    switch (code) {
        case kBitVector:
            BitVectorWords::record(*reinterpret_cast<const sc_dt::sc_bv_base*>(value));
            break;
        case kLogicVector:
            LogicVectorWords::record(*reinterpret_cast<const sc_dt::sc_lv_base*>(value));
            break;
        case kBigInt:
        case kSigned: {
            const auto& number = *reinterpret_cast<const sc_dt::sc_signed*>(value);
            recordDigits(number.get_raw(), number.length());
            break;
        }
        case kBigUInt:
        case kUnsigned: {
            const auto& number = *reinterpret_cast<const sc_dt::sc_unsigned*>(value);
            recordDigits(number.get_raw(), number.length() + 1);
            break;
        }
        case kFixedPoint:
            recordRepresentation(
                FixedPointRep::of(*reinterpret_cast<const sc_dt::sc_fxnum*>(value)));
            break;
        case kFixedPointValue:
            recordRepresentation(reinterpret_cast<const sc_dt::sc_fxval*>(value)->get_rep());
            break;
        default:
            break;
    }
}

// A signal's value changed (in its update, before the library writes the
// new value into the current one): its bytes with the new value in place of
// the current one, while its mark is traced.
void signalChanged(const sc_core::sc_signal_channel*, void* data) {
    const auto* recorder = static_cast<const ChannelRecorder*>(data);
    if (!isTraced(recorder->mark)) return;
    const auto* start = static_cast<const unsigned char*>(recorder->channel);
    std::vector<unsigned char> bytes(start, start + recorder->size);
    const unsigned char* next = start + recorder->valueOffset + recorder->valueSize;
    recordValueMemory(recorder->code, reinterpret_cast<const char*>(next));
    std::memcpy(&bytes[recorder->valueOffset], next, recorder->valueSize);
    recordChangeOf(recorder->track, recorder->channel, bytes.data(), recorder->size);
}

// A FIFO was written or read (its written or read event triggers, after
// its update): its fill then.
void fifoUpdated(const sc_core::sc_event*, void* data) {
    const auto* recorder = static_cast<const ChannelRecorder*>(data);
    if (isTraced(recorder->mark)) recordChange(recorder->track, recorder->channel, recorder->size);
}

// The signal's change stamp, SystemC's record of the delta cycle of its
// last change.
struct SignalStamp : sc_core::sc_signal_channel {
    static sc_dt::uint64 of(const sc_core::sc_signal_channel& signal) {
        return static_cast<const SignalStamp&>(signal).m_change_stamp;
    }
};

// Whether `signal` is in the middle of its update: in the update phase,
// changed in this delta cycle, and its new value not yet written into its
// current one (a stop at the signal's own update comes there, after the
// library's part of the update and before the value is copied).
bool updateInProgress(const sc_core::sc_signal_channel& signal, const char* value,
                      uint32_t valueSize) {
    const sc_core::sc_simcontext* context = sc_core::sc_get_curr_simcontext();
    return context->update_phase() && SignalStamp::of(signal) == context->change_stamp() &&
           std::memcmp(value, value + valueSize, valueSize) != 0;
}

// The value a trace takes as it starts (or starts again): the channel's
// bytes now, or, started in the signal's own update (a stop at that
// update), the change under way, whose observers were called already.
void recordStart(const ChannelRecorder& recorder) {
    const auto* start = static_cast<const char*>(recorder.channel);
    if (recorder.signal != nullptr &&
        updateInProgress(*recorder.signal, start + recorder.valueOffset, recorder.valueSize))
        signalChanged(recorder.signal, const_cast<ChannelRecorder*>(&recorder));
    else {
        if (recorder.signal != nullptr)
            recordValueMemory(recorder.code, start + recorder.valueOffset);
        recordChange(recorder.track, recorder.channel, recorder.size);
    }
}

bool isSignalKind(const char* kind) {
    static const char* const kinds[] = {"sc_signal", "sc_buffer", "sc_clock", "sc_signal_resolved",
                                        "sc_signal_rv"};
    for (const char* k : kinds)
        if (std::strcmp(kind, k) == 0) return true;
    return false;
}

// Every primitive channel of the design by the addresses a mark may name:
// its own (its whole object) and, for a signal, its current value's (the
// debugger's handles of a signal trace the value): through the reader of
// its element type when the run-time has one, else at each place a signal
// of any element type may keep it (design/ElementTypes.h), the mark naming
// the one of the signal's writer policy.
std::map<const void*, sc_core::sc_prim_channel*> channelsByAddress() {
    std::map<const void*, sc_core::sc_prim_channel*> found;
    std::vector<sc_core::sc_object*> pending(sc_core::sc_get_top_level_objects());
    while (!pending.empty()) {
        sc_core::sc_object* object = pending.back();
        pending.pop_back();
        if (auto* channel = dynamic_cast<sc_core::sc_prim_channel*>(object)) {
            found[dynamic_cast<const void*>(object)] = channel;
            uint32_t size = 0;
            auto* signal = isSignalKind(channel->kind())
                               ? dynamic_cast<const sc_core::sc_signal_channel*>(channel)
                               : nullptr;
            if (signal != nullptr) {
                if (const void* value = signalValueOf(*channel, size)) {
                    found[value] = channel;
                } else {
                    const void* places[kWriterPolicies];
                    anyElementSignalValues(*signal, places);
                    for (const void* place : places) found.emplace(place, channel);
                }
            }
        }
        for (sc_core::sc_object* child : object->get_child_objects()) pending.push_back(child);
    }
    return found;
}

// Where a signal keeps its current value, and its size: through the reader
// of its element type, else the trace mark's when it names the signal's
// value (at `address`, of `mark`'s size: the debugger marks a signal by
// its value, and says so). Null when neither gives it.
const char* signalValue(const sc_core::sc_prim_channel& channel, const void* address,
                        const telva_v2_trace_mark& mark, uint32_t& size) {
    if (const void* value = signalValueOf(channel, size)) return static_cast<const char*>(value);
    size = mark.size;
    if ((mark.flags & TELVA_V2_SIGNAL_VALUE) == 0 || mark.size == 0) return nullptr;
    return static_cast<const char*>(address);
}

// The bytes to record from the channel's start: the mark's when it names
// the channel, and at least through the end of a signal's current value
// (the recorder's trace of a signal reads its value inside the channel).
uint32_t recordedSize(const void* mark, const telva_v2_trace_mark& entry,
                      const sc_core::sc_prim_channel& channel, const char* value,
                      uint32_t valueSize) {
    const auto* start = static_cast<const char*>(dynamic_cast<const void*>(&channel));
    uint32_t size = mark == start ? entry.size : 0;
    if (value != nullptr && value >= start) {
        const uint32_t through = uint32_t(value - start) + valueSize;
        if (through > size) size = through;
    }
    return size;
}

// Starts recording the channel of a traced mark at `address`: a signal at
// each update that changes its value, a FIFO each time its written or read
// event triggers (Control.h's observers: nothing is added to the design, so the
// recording changes neither its processes nor its delta cycles).
void startRecording(const void* address, const telva_v2_trace_mark& mark,
                    sc_core::sc_prim_channel& channel) {
    Recorded& recorded = recordedChannels()[address];
    recorded.traced = true;
    recorded.channel = dynamic_cast<const void*>(&channel);
    auto* signal = isSignalKind(channel.kind())
                       ? dynamic_cast<const sc_core::sc_signal_channel*>(&channel)
                       : nullptr;
    uint32_t valueSize = 0;
    const char* value =
        signal != nullptr ? signalValue(channel, address, mark, valueSize) : nullptr;
    const sc_core::sc_event* written = nullptr;
    const sc_core::sc_event* read = nullptr;
    if (signal == nullptr) {
        if (std::strcmp(channel.kind(), "sc_fifo") != 0) return;
        written = fifoWrittenEventOf(channel);
        read = fifoReadEventOf(channel);
        if (written == nullptr || read == nullptr) return;
    }
    recorded.size = recordedSize(address, mark, channel, value, valueSize);
    const auto* start = static_cast<const char*>(recorded.channel);
    if (signal != nullptr && (value == nullptr || value < start ||
                              uint32_t(value - start) + valueSize > recorded.size)) {
        std::fprintf(stderr, "telva: %s: a signal of an element type not known; not recorded\n",
                     channel.name());
        return;
    }
    recorded.track = declareTrack(recorded.channel, recorded.size, mark.code, 4, channel.name(),
                                  typeid(channel).name());
    if (recorded.track < 0) return;
    // Lives as long as the run: the observers keep it.
    auto* recorder = new ChannelRecorder{
        address, recorded.channel, recorded.track, recorded.size, 0, 0, signal, mark.code};
    recorded.recorder = recorder;
    if (signal != nullptr) {
        recorder->valueOffset = uint32_t(value - start);
        recorder->valueSize = valueSize;
    }
    recordStart(*recorder);
    if (signal != nullptr) {
        observeSignalUpdates(signal, signalChanged, recorder);
    } else {
        observeEventTriggers(written, fifoUpdated, recorder);
        observeEventTriggers(read, fifoUpdated, recorder);
    }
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
    // Marks cleared since stop their recording (the observers look at the
    // mark); marks set again record the value they find.
    for (auto& entry : recorded) {
        const bool traced = isTraced(entry.first);
        if (traced && !entry.second.traced && entry.second.recorder != nullptr)
            recordStart(*entry.second.recorder);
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
