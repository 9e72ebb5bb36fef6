// Recordings of a run: what the simulated program captures of its traced
// objects, and the records it writes for the recorder.
//
// The program captures; the recorder (v2_recorder, a 64-bit program of its
// own) keeps a shadow of the traced objects' memory at their 32-bit
// addresses, applies each record to it and runs the traces, which write the
// binary script into the simulation directory. The two talk through one
// pipe, the recorder's standard input: the program starts the recorder when
// the first trace mark is set and writes records to the pipe; the recorder
// ends at the pipe's end (the program's exit, or its kill). Paths come
// through the pipe, not the recorder's command line.
//
// THE STREAM. A sequence of records, nothing between them. Every number is
// little-endian (the order of both machines); fields are written and read
// byte by byte, no structure is laid over the bytes (the two sides have
// different alignments). This is the one description of the format; the
// recorder's reader (tools/v2-recorder/RecordStream.h) refers to it.
//
// Record header (32 bytes):
//
//   offset  size  meaning
//   0       4     size of the record in bytes, header included (32 to
//                 TELVA_V2_RECORD_MAX_SIZE)
//   4       2     kind (telva_v2_record_kind)
//   6       2     0 (reserved; a reader refuses anything else)
//   8       4     track: the number a declare record gave the object
//                 (0, 1, 2 ... in the order of the declarations)
//   12      4     address: the object's (or the bytes') 32-bit address
//   16      8     time in ticks (sc_time_stamp().value())
//   24      8     delta count (sc_delta_count())
//   32      ...   payload (size - 32 bytes), by kind below
//
// Kinds and their payloads:
//
//   1 start        the stream's first record: "TELVAREC" (8 bytes) and the
//                  version (4 bytes, TELVA_V2_RECORD_VERSION); track,
//                  address, time and delta 0
//   2 path         track = which path (telva_v2_record_path): its bytes, no
//                  terminating zero
//   3 declare      a traced object becomes track `track` (the next number),
//                  at `address`, declared at time and delta (a reader
//                  takes them when they are not before its present time):
//                  size in bytes (4), access-type code (4),
//                  TLM kind (4), length of the name (4), the name (the
//                  SystemC name), then the type's key in the program's types
//                  database (the rest: the mangled name of its dynamic
//                  type, typeid(T).name())
//   4 change       the object of `track` changed at time and delta: its bytes
//                  at `address` now (the shadow takes them, then the track's
//                  trace writes the value)
//   5 memory       bytes at `address` that a trace reads beside its object
//                  (a FIFO's buffer, a payload's data); taken into the
//                  shadow, nothing written; track, time and delta 0
//   6 unknown      the value of `track` is unknown from time and delta on
//   7 begin        a transaction through the socket pair of `track` starts;
//                  address = the payload's address in the program; payload:
//                  command (4: 0 read, 1 write, 2 ignore), response status
//                  (4, signed), the transaction's address (8), data length
//                  (4), then the data bytes (at most
//                  TELVA_V2_RECORD_MAX_DATA; fewer when the data was longer)
//   8 end          the same transaction ends: the same payload as begin,
//                  with the response and the data as they are then
//   9 sync         the program stops for the debugger at time and delta:
//                  the recorder moves its time there (not back), writes
//                  out everything recorded so far (the script flushed: a
//                  reader of the file sees every record up to here) and
//                  answers on its reply pipe, when it has one (below):
//                  payload the sync's number (8), counted from 1; track
//                  and address 0
//
// THE ANSWERS. The program gives the recorder a second pipe, the recorder's
// file descriptor 3, for its answers to sync records: 16 bytes each, the
// sync's number (8) and the script's length then in uncompressed bytes (8;
// 0 before the script exists), little-endian. The program waits for the
// answer with its own number (older ones, left by a wait that gave up, are
// skipped). A recorder without that descriptor (a stream replayed from a
// file) answers nothing.
//
// A reader stops at the first record it cannot take whole (a cut stream ends
// at its last whole record) or that is malformed (a size out of range, an
// unknown kind, a reserved field not 0, a track never declared): what came
// before stays recorded.
#ifndef RUNTIME_RECORDING_RECORD_H
#define RUNTIME_RECORDING_RECORD_H

#include <cstdint>

extern "C" {

enum {
    TELVA_V2_RECORD_VERSION = 1,
    TELVA_V2_RECORD_HEADER_SIZE = 32,
    // The largest record: a header and 1 MiB of payload.
    TELVA_V2_RECORD_MAX_SIZE = 32 + (1 << 20),
    // The most data bytes a transaction record carries.
    TELVA_V2_RECORD_MAX_DATA = 4096,
};

enum telva_v2_record_kind {
    TELVA_V2_RECORD_START = 1,
    TELVA_V2_RECORD_PATH = 2,
    TELVA_V2_RECORD_DECLARE = 3,
    TELVA_V2_RECORD_CHANGE = 4,
    TELVA_V2_RECORD_MEMORY = 5,
    TELVA_V2_RECORD_UNKNOWN = 6,
    TELVA_V2_RECORD_BEGIN = 7,
    TELVA_V2_RECORD_END = 8,
    TELVA_V2_RECORD_SYNC = 9,
};

enum {
    // The recorder's file descriptor for its answers to sync records.
    TELVA_V2_RECORDER_REPLY_FD = 3,
    TELVA_V2_RECORD_ANSWER_SIZE = 16,
};

enum telva_v2_record_path {
    // The run's simulation directory (V2_SIMULATION_DIRECTORY): the binary
    // script is written there.
    TELVA_V2_PATH_SIMULATION_DIRECTORY = 0,
    // The program's types database (V2_TYPES_DATABASE, else the run's
    // V2SimulationTypesDataFile).
    TELVA_V2_PATH_TYPES_DATABASE = 1,
};
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace recording {

// ------------------------------------------------------------ capture API
//
// What the program's recorders (the signal and FIFO watchers of this
// folder, the TLM tracers of TlmTracer.h) call, from SystemC processes or
// transport calls (one thread: SystemC's). Time and delta are the
// kernel's at the call. Each call is cheap when nothing is traced: the
// writer is made on the first declaration only.
//
// States of the writer: OFF (nothing declared yet: no pipe, no recorder),
// ON (the recorder started, the start and path records written), BROKEN (a
// write failed: the recorder is gone; one line on standard error, every
// call afterwards writes nothing, the simulation goes on).

// Whether the object at `object` is traced now (its trace mark's flag
// TELVA_V2_TRACED, target/runtime/trace/TraceMarks.h).
bool isTraced(const void* object);

// Whether the methods bound to the port, export or socket at `object` are
// traced now (flag TELVA_V2_BOUND_METHODS_TRACED).
bool boundMethodsTraced(const void* object);

// Declares a track for the object at `object` of `size` bytes: access-type
// code `code`, TLM kind `tlmKind`, SystemC name `name`, the key of its type
// `typeKey` (typeid(T).name()). Starts the recorder on the first call.
// Answers the track's number, or -1 when nothing can be recorded (the
// recorder could not start, the pipe broke).
int32_t declareTrack(const void* object, uint32_t size, uint32_t code, int32_t tlmKind,
                     const char* name, const char* typeKey);

// The object of `track` changed: its `size` bytes at `object` now.
void recordChange(int32_t track, const void* object, uint32_t size);
// The same, with the `size` bytes the object holds now given at `bytes`
// (a signal recorded in its update, before its new value is its current
// one).
void recordChangeOf(int32_t track, const void* object, const void* bytes, uint32_t size);

// Bytes that a trace reads beside its object (a buffer behind a pointer).
void recordMemory(const void* address, uint32_t size);

// The value of `track` is unknown from now on.
void recordUnknown(int32_t track);

// A transaction through the socket pair of `track` starts (`begin` true)
// or ends: the payload's address, its command (0 read, 1 write, 2 ignore),
// response status, address, and `length` bytes of its data (at most
// TELVA_V2_RECORD_MAX_DATA taken; `data` may be null with `length` 0).
// The edge happens `offset` ticks after the kernel's time (the delay a
// loosely timed call annotates): it is recorded at that time, once the
// kernel reaches it (or at the program's exit), with its data as it is now;
// a payload's edges keep their order.
void recordTransaction(int32_t track, bool begin, const void* payload, uint32_t command,
                       int32_t response, uint64_t address, const void* data, uint32_t length,
                       uint64_t offset = 0);

// Whether records are being written (state ON).
bool recording();

}  // namespace recording
}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_RECORDING_RECORD_H
