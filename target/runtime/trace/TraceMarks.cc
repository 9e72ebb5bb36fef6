// Trace marks (trace/TraceMarks.h).
#include "trace/TraceMarks.h"

#include <cstdint>

// Zero-initialised (the program's file does not carry the table); the
// version and the capacity are set as the program starts.
extern "C" {
telva_v2_trace_marks_block telva_v2_trace_marks;
}

namespace _jyx_telva_v2 {
namespace runtime {

namespace {

struct TraceMarksStart {
    TraceMarksStart() {
        telva_v2_trace_marks.version = 1;
        telva_v2_trace_marks.capacity = TELVA_V2_MAX_TRACE_MARKS;
    }
} traceMarksStart;

uint32_t usedMarks() {
    const uint32_t capacity = TELVA_V2_MAX_TRACE_MARKS;
    const uint32_t count = telva_v2_trace_marks.count;
    return count > capacity ? capacity : count;
}

// The first entry whose address is not below `address`.
uint32_t lowerBound(uint32_t address) {
    uint32_t low = 0, high = usedMarks();
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (telva_v2_trace_marks.marks[middle].address < address)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

uint32_t addressOf(const void* address) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

}  // namespace

uint32_t traceMarkFlags(const void* address) {
    const uint32_t wanted = addressOf(address);
    uint32_t flags = 0;
    for (uint32_t i = lowerBound(wanted);
         i < usedMarks() && telva_v2_trace_marks.marks[i].address == wanted; ++i)
        flags |= telva_v2_trace_marks.marks[i].flags;
    return flags;
}

const telva_v2_trace_mark* findTraceMark(const void* address, uint32_t code) {
    const uint32_t wanted = addressOf(address);
    for (uint32_t i = lowerBound(wanted);
         i < usedMarks() && telva_v2_trace_marks.marks[i].address == wanted; ++i)
        if (telva_v2_trace_marks.marks[i].code == code) return &telva_v2_trace_marks.marks[i];
    return nullptr;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
