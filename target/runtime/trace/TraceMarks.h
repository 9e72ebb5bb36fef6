// Trace marks: what the debugger asks the program to record.
//
// The debugger side keeps the design namespace of the run (which objects
// are traced, which ports, exports and sockets have their bound methods
// traced) and writes its marks here while the program is stopped, as plain
// memory (integers only, no inferior calls): one entry per traceable object
// of the program that is marked, sorted by address and then access code,
// and the count of entries. The recorders of the program read the table
// while it runs; nothing here writes it.
//
// Each entry: the object's address in this program, its size in bytes, the
// access-type code of the object (the debugger side's classification of its
// type: 1 bool ... 26/27 4-byte integers ..., 28 process run state, 33 a
// class, 36 event run state ...) and the flags: bit 0 the object's value is
// traced, bit 1 the methods bound to the object (a port, export or socket)
// are traced, bit 2 the object is a signal's current value (its size the
// value's: the recorders find a signal of an element type they have no
// reader of by it). One object may have two entries when two of its views
// share its address (a module and its first member) under different codes.
//
// Layout (32-bit program), telva_v2_trace_marks:
//   0 version (1), 4 count (entries in use), 8 changes (raised by the
//   debugger at each write), 12 capacity (TELVA_V2_MAX_TRACE_MARKS),
//   16 entries, 16 bytes each: 0 address, 4 size, 8 code, 12 flags.
#ifndef RUNTIME_TRACE_TRACEMARKS_H
#define RUNTIME_TRACE_TRACEMARKS_H

#include <cstdint>

extern "C" {

enum { TELVA_V2_MAX_TRACE_MARKS = 16384 };

enum telva_v2_trace_flag {
    TELVA_V2_TRACED = 1,
    TELVA_V2_BOUND_METHODS_TRACED = 2,
    TELVA_V2_SIGNAL_VALUE = 4,
};

struct telva_v2_trace_mark {
    uint32_t address;
    uint32_t size;
    uint32_t code;
    uint32_t flags;
};

struct telva_v2_trace_marks_block {
    uint32_t version;
    uint32_t count;
    uint32_t changes;
    uint32_t capacity;
    telva_v2_trace_mark marks[TELVA_V2_MAX_TRACE_MARKS];
};

extern telva_v2_trace_marks_block telva_v2_trace_marks;
}

namespace _jyx_telva_v2 {
namespace runtime {

// The flags of the objects marked at `address` (every entry of that
// address, any code or size, or'ed); 0 when none. A count beyond the
// capacity reads as the capacity.
uint32_t traceMarkFlags(const void* address);

// The entry of `address` and `code`; null when none.
const telva_v2_trace_mark* findTraceMark(const void* address, uint32_t code);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_TRACE_TRACEMARKS_H
