// The recorder of a traced run: takes the records the simulated program
// writes (target/runtime/recording/Record.h; read through RecordStream.h) and
// writes the run's binary script, "JYX_TELVA_SIM_history.data" in the
// simulation directory the stream names, through the trace recorder
// (common/TraceRecorder.h) and the traces of access/trace: the same traces,
// the same writer, so the script is the one a trace probe writes for the
// same changes.
//
// SHADOW. The traced objects' memory is kept at their own 32-bit addresses
// in this process (below 2 GiB, as the probe maps images): the pages a
// record touches are mapped on first use, zeroed, and the record's bytes
// copied in. The traces read there in place; a read of bytes no record gave
// is a bad address (trace::Access::heldFrom), recorded as an unknown value.
// Records of addresses at or above 2 GiB, or in the first pages no process
// may map, are refused (a line each, once per track) and the stream goes on.
//
// STATES. 1 WAITING (before the start record), 2 OPEN (the start record
// seen; paths are taken; the script is made at the first declaration, in
// the simulation directory named by then), 3 ENDED (the stream ended, was
// cut or damaged; the script is closed and complete up to the last whole
// record). A record the recorder cannot follow (a path after the first
// declaration, a declaration out of order, a track never declared, time
// running backwards, a start record missing or repeated) ends the stream as
// damage does: one line to `errors`, what was written stays readable.
//
// Tracks. Each declaration becomes a traced object of the program's types
// database (the type's key, its dynamic type's mangled name) with the
// mark's access code; a signal-like channel (a type with the member
// "m_cur_val") is traced by that member, as the debugger's handles trace
// it, with the code of its type. A key the
// database does not know, or no database, leaves the track unrecorded (one
// line), its changes still go into the shadow. A socket pair (access code
// 37, declared by a TLM tracer under its SystemC name) becomes a
// transaction track named as the session names the tracer's socket pair
// ("NAME=>" under the socket pairs' root): its begin and end records become the
// script's "start_transaction" and "end_transaction", the transaction
// numbered by the order of its begin record (an end without its begin is
// left out).
//
// Syncs. A sync record moves the time to the stop's, flushes the script
// (a reader of the file sees every record before the sync) and, with an
// answer descriptor, writes the answer there (the sync's number and the
// script's length, RecordStream.h's encodeAnswer). An answer that cannot be
// written (the program is gone) ends the answers, not the recording.
//
// Main thread only; one recorder at a time (the trace guard and the shadow
// are the process's).
#ifndef V2_RECORDER_RECORDER_H
#define V2_RECORDER_RECORDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "object/Object.h"
#include "types/TypesData.h"
#include "v2-recorder/RecordStream.h"

namespace _jyx_telva_v2 {
namespace trace_probe {
class TraceRecorder;
class TracedObject;
}  // namespace trace_probe
namespace recorder {

// The binary script's name in the simulation directory.
constexpr char kScriptName[] = "JYX_TELVA_SIM_history.data";

class Recorder {
  public:
    // Problems go to `errors`, one line each, without a prefix; answers to
    // sync records to the descriptor `answers` (-1: none).
    explicit Recorder(std::ostream& errors, int answers = -1);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Reads `reader` to its end (file comment) and closes the script.
    // Answers true when the stream ended after a whole record and every
    // record was followed; false when it was cut, damaged or not followed.
    bool run(RecordReader& reader);

    // The script's path once made ("" before).
    const std::string& scriptPath() const { return script; }
    // Records taken (whole and followed).
    uint64_t recordsTaken() const { return taken; }

  private:
    struct Track {
        int trace = -1;         // the trace recorder's number; -1 unrecorded
        uint32_t scriptId = 0;  // a transaction track's id in the script
        bool socketPair = false;
        bool refused = false;               // a line was written for its addresses
        std::map<uint32_t, uint64_t> open;  // payload address -> transaction
    };

    // "" when followed, else why not.
    std::string take(const Record& record);
    std::string declare(const Record& record);
    std::string openScript();
    bool place(Track& track, uint32_t address, const std::string& bytes);
    std::string moveTo(const Record& record);
    std::string sync(const Record& record);
    void finish();

    std::ostream& errors;
    int answers;
    int state = 1;
    std::string directory;
    std::string types;
    std::string script;
    _jyx_telva_object::ObjRef<types::TypesData> typesData;
    std::unique_ptr<trace_probe::TraceRecorder> recorder;
    std::vector<Track> tracks;
    std::vector<_jyx_telva_object::ObjRef<trace_probe::TracedObject>> objects;
    uint64_t transactions = 0;
    uint64_t taken = 0;
};

// Whether [address, address + size) can be kept in the shadow (below 2 GiB,
// above the first pages no process may map).
bool shadowable(uint32_t address, uint32_t size);

}  // namespace recorder
}  // namespace _jyx_telva_v2

#endif  // V2_RECORDER_RECORDER_H
