// The program's side of the trace marks (trace/TraceMarks.h): the table as
// the debugger writes it (sorted, the count in its word) and the lookups
// the recorders make. The program fills the table itself, as the debugger
// would, and prints "trace_marks_check: ok" when every case holds, else
// one line per case that does not.
#include <cstdint>
#include <cstdio>

#include "trace/TraceMarks.h"

namespace {

using _jyx_telva_v2::runtime::findTraceMark;
using _jyx_telva_v2::runtime::traceMarkFlags;

const void* at(uint32_t address) { return reinterpret_cast<const void*>(uintptr_t(address)); }

int failures = 0;

void expect(bool holds, const char* what) {
    if (holds) return;
    std::printf("trace_marks_check: %s does not hold\n", what);
    ++failures;
}

}  // namespace

// SystemC's library holds main(), which calls sc_main.
extern "C" int sc_main(int, char*[]) {
    expect(telva_v2_trace_marks.version == 1, "version 1 at start");
    expect(telva_v2_trace_marks.capacity == TELVA_V2_MAX_TRACE_MARKS, "the capacity at start");
    expect(telva_v2_trace_marks.count == 0 && traceMarkFlags(at(0x100)) == 0,
           "an empty table marks nothing");

    // A module and its first member share 0x100; bound methods at 0x200.
    const telva_v2_trace_mark marks[] = {
        {0x80, 4, 26, 1},   {0x100, 4, 26, 1}, {0x100, 64, 33, 1},
        {0x200, 84, 33, 2}, {0x300, 1, 1, 3},
    };
    const uint32_t count = sizeof marks / sizeof marks[0];
    for (uint32_t i = 0; i < count; ++i) telva_v2_trace_marks.marks[i] = marks[i];
    telva_v2_trace_marks.count = count;

    // clang-format off
    const struct { uint32_t address; uint32_t flags; uint32_t code; bool found; const char* what; } cases[] = {
        {0x80,  1, 26, true,  "the first entry"},
        {0x100, 1, 33, true,  "the second view at one address"},
        {0x100, 1, 26, true,  "the first view at one address"},
        {0x200, 2, 33, true,  "bound methods"},
        {0x300, 3, 1,  true,  "the last entry, both flags"},
        {0x7f,  0, 26, false, "below the first"},
        {0x104, 0, 26, false, "between entries"},
        {0x400, 0, 26, false, "past the last"},
        {0x200, 2, 26, false, "an address with another code"},
    };
    // clang-format on
    for (const auto& c : cases) {
        expect(traceMarkFlags(at(c.address)) == c.flags, c.what);
        const telva_v2_trace_mark* mark = findTraceMark(at(c.address), c.code);
        expect((mark != nullptr) == c.found, c.what);
        if (mark != nullptr) expect(mark->address == c.address && mark->code == c.code, c.what);
    }

    telva_v2_trace_marks.count = 0;
    expect(traceMarkFlags(at(0x300)) == 0, "a count of 0 after entries");

    if (failures == 0) std::printf("trace_marks_check: ok\n");
    return failures == 0 ? 0 : 1;
}
