// The reader of a whole binary script: walks its records forwards, or
// backwards by their trailing lengths, and decodes each one with the
// reading-side helpers of the framing (binary_script/BinaryScript.h), which
// rebuild the command registry from the stream's "proc" and "arg" records.
// The dump tool (tools/v2-binary-script) prints with it; a converter reads
// the recording the same way.
//
// The stream is untrusted; every damage is an exception whose first line
// names the record ("Record at byte P", or "Record ending at byte P" when
// walking backwards) and whose last line says what is wrong:
//   "Read failed"                   a value runs past the stream's end, or
//                                   a text or block is longer than the
//                                   bytes left (nothing is allocated then)
//   "Command id N is not defined"   no "proc" record gave the id a command
//                                   before this record
//   "Malformed record length"       the trailing length is not a symmetric
//                                   varint
//   "The record length says N bytes but M were read"
//   "The record length N reaches before the start of the stream"
//
// Backwards, the reader first reads the definitions at the start of the
// stream (every record while they are "proc" or "arg" records), then walks
// from the end. PROBLEM: a command defined later in the stream is not known
// to the backward walk, which then reports its records as not defined; the
// writer of a recording defines its whole vocabulary at the start.
//
// One thread uses a reader; the stream must outlive it.
#ifndef BINARY_SCRIPT_SCRIPTREADER_H
#define BINARY_SCRIPT_SCRIPTREADER_H

#include <cstdint>
#include <memory>

#include "binary_script/BinaryScript.h"

namespace _jyx_telva_utl {
class DirectAccessInputStream;
class Exception;
class OutputStream;
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace binary_script {

// One decoded record. The arguments belong to the reader and stay valid
// until the next read.
struct ScriptRecord {
    uint64_t position = 0;  // offset of the id byte
    uint64_t length = 0;    // id byte through the last argument
    uint64_t end = 0;       // offset after the trailing length
    const Command* command = nullptr;
    CommandArguments arguments;
};

class ScriptReader {
  public:
    // A reader of the records that `stream` holds from offset 0 up to the
    // offset `end`. Throws std::bad_alloc when its buffer cannot be had.
    ScriptReader(_jyx_telva_utl::DirectAccessInputStream& stream, uint64_t end);
    // A reader that goes on where an earlier one stopped: the records from
    // offset `start` up to `end` of `stream` (which may have grown since),
    // with the commands `registry` holds, shared with that reader. A
    // converter that follows a recording still being written makes one of
    // these for each stretch it reads.
    ScriptReader(_jyx_telva_utl::DirectAccessInputStream& stream, uint64_t start, uint64_t end,
                 CommandRegistry* registry);
    // Releases the arguments of the last record read.
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // Reads the record at the current position and moves past it; false at
    // the end of the stream. A "proc" or "arg" record is applied to the
    // registry (mapCommand, mapArgument). Throws on damage (file comment);
    // the position then stays at the damaged record.
    bool readNext();
    // Reads the definitions at the start of the stream into the registry
    // and moves to the end of the stream for readPrevious. Throws on damage.
    void startBackward();
    // Reads the record that ends at the current position and moves to its
    // start; false at the start of the stream. Definitions are not applied
    // again. Throws on damage.
    bool readPrevious();

    // The last record read.
    const ScriptRecord& getRecord() const { return record; }
    // Writes the last record as its command name and its arguments in their
    // printed forms, separated by single spaces.
    void printRecord(_jyx_telva_utl::OutputStream& out) const;

    uint64_t getPosition() const { return position; }
    uint64_t getEnd() const { return end; }
    CommandRegistry& getRegistry() { return *registry; }

  private:
    // Decodes the record whose id byte is at `start`; its fields must end
    // by `fieldsLimit` and its trailing length by `lengthLimit`. Leaves the
    // reader after the trailing length. Throws on damage (the record holds
    // no arguments then).
    void decodeAt(uint64_t start, uint64_t fieldsLimit, uint64_t lengthLimit, bool backward);
    // Reads a symmetric varint forwards at the reader's position, checking
    // its form. Throws "Malformed record length", or "Read failed" when a
    // forward read reaches `limit` (a backward one knows where the length
    // must end: reaching `limit` is a malformed length there).
    uint64_t readTrailingLength(uint64_t limit, bool backward);
    // Releases the arguments of the last record.
    void releaseRecord();
    // Puts "Record at byte P" (or "Record ending at byte P", by `form`) in
    // front of the lines of `e`, caught on its way, and throws it on.
    [[noreturn]] static void rethrowWithContext(_jyx_telva_utl::Exception* e, const char* form,
                                                uint64_t position);

    binary_db::BinaryReader reader;
    uint64_t end;
    uint64_t position;
    _jyx_telva_object::ObjRef<CommandRegistry> registry;
    ScriptRecord record;
};

}  // namespace binary_script
}  // namespace _jyx_telva_v2

#endif  // BINARY_SCRIPT_SCRIPTREADER_H
