// The records of a traced run as the recorder reads them: the program's pipe
// (or a file holding what went through it), record by record. The format is
// described once, where the program writes it: target/runtime/recording/Record.h
// (32-byte header: size, kind, reserved, track, address, time, delta; then
// the payload; little-endian). The constants below are that header's.
//
// Reading never trusts the stream: a record cut short ends the stream (kCut,
// the last whole record was the end), a malformed one ends it too (kDamaged,
// with the reason and the record's byte offset); neither is thrown.
#ifndef V2_RECORDER_RECORDSTREAM_H
#define V2_RECORDER_RECORDSTREAM_H

#include <cstdint>
#include <istream>
#include <string>

namespace _jyx_telva_v2 {
namespace recorder {

// clang-format off
enum RecordKind : uint16_t {
    kStart   = 1,  // "TELVAREC", version
    kPath    = 2,  // track = which path; the path's bytes
    kDeclare = 3,  // a traced object becomes a track
    kChange  = 4,  // the object's bytes now; its trace writes
    kMemory  = 5,  // bytes beside an object, into the shadow
    kUnknown = 6,  // the track's value is unknown
    kBegin   = 7,  // a transaction starts
    kEnd     = 8,  // a transaction ends
    kSync    = 9,  // a stop: write out, answer the script's length
};
// clang-format on

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kMaxRecordSize = 32 + (1u << 20);
constexpr uint32_t kVersion = 1;
constexpr char kStartMagic[] = "TELVAREC";  // 8 bytes, no terminating zero
// Which path a path record gives.
constexpr uint32_t kSimulationDirectoryPath = 0;
constexpr uint32_t kTypesDatabasePath = 1;
// The recorder's descriptor for its answers to sync records, and their size.
constexpr int kReplyDescriptor = 3;
constexpr uint32_t kAnswerSize = 16;

struct Record {
    uint16_t kind = 0;
    uint32_t track = 0;
    uint32_t address = 0;
    uint64_t time = 0;
    uint64_t delta = 0;
    std::string payload;
};

// The payload of a declare record.
struct Declaration {
    uint32_t size = 0;
    uint32_t code = 0;
    int32_t tlmKind = 0;
    std::string name;
    std::string typeKey;
};

class RecordReader {
  public:
    enum Status {
        kRecord,    // `record` holds the next record
        kFinished,  // the stream ended after a whole record (or was empty)
        kCut,       // the stream ended inside a record
        kDamaged,   // a malformed record: why() says what, at offset()
    };

    // Reads from `in`, which must outlive the reader.
    explicit RecordReader(std::istream& in) : in(in) {}

    // The next record. After anything but kRecord, every call answers the
    // same again.
    Status next(Record& record);

    // The byte offset of the record last read (or refused).
    uint64_t offset() const { return start; }
    // Why the stream was refused (kCut or kDamaged), else "".
    const std::string& why() const { return reason; }

  private:
    Status stop(Status status, const std::string& text);

    std::istream& in;
    uint64_t start = 0;
    uint64_t position = 0;
    Status ended = kRecord;
    std::string reason;
};

// The declaration a declare record's payload holds; false when it is
// malformed (too short, a name longer than the payload).
bool readDeclaration(const std::string& payload, Declaration& declaration);

// A record as bytes on the stream (the program's encoding, for tests and
// tools that make streams).
std::string encodeRecord(const Record& record);
// The payloads of start and declare records.
std::string startPayload(uint32_t version = kVersion);
// The answer to sync `number` when the script is `length` bytes long.
std::string encodeAnswer(uint64_t number, uint64_t length);
std::string declarationPayload(const Declaration& declaration);

}  // namespace recorder
}  // namespace _jyx_telva_v2

#endif  // V2_RECORDER_RECORDSTREAM_H
