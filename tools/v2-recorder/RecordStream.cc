/*
 * Turns a byte stream into records one at a time, and builds such bytes for writers.
 * RecordReader::next reads a 32-byte header, checks it, then reads the payload it announces; an
 * end or a failure goes through stop(), which latches the outcome so that later calls leave the
 * stream alone. Numbers pass through little and putLittle, so the host's byte order does not
 * matter, and declarationPayload writes what readDeclaration parses.
 */
#include "v2-recorder/RecordStream.h"

#include <cstring>

namespace _jyx_telva_v2 {
namespace recorder {

namespace {

// Starts at the last, most significant byte: 2c 01 gives 0x01, then 0x012c, which is 300. At most
// 8 bytes fit the result.
uint64_t little(const unsigned char* bytes, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

void putLittle(std::string& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

// Reads up to `size` bytes; answers how many came.
size_t readSome(std::istream& in, char* into, size_t size) {
    in.read(into, std::streamsize(size));
    return size_t(in.gcount());
}

}  // namespace

RecordReader::Status RecordReader::stop(Status status, const std::string& text) {
    ended = status;
    reason = text;
    return status;
}

RecordReader::Status RecordReader::next(Record& record) {
    if (ended != kRecord) return ended;
    // Kept apart from position, so that offset() still names this record's first byte once its
    // bytes are read.
    start = position;
    unsigned char header[kHeaderSize];
    const size_t got = readSome(in, reinterpret_cast<char*>(header), kHeaderSize);
    position += got;
    // No byte at all means the stream ended between records, a proper end; 1 to 31 bytes are a cut
    // header.
    if (got == 0) return stop(kFinished, "");
    if (got < kHeaderSize)
        return stop(kCut, "the stream ends inside the header of the record at byte " +
                              std::to_string(start));
    // The size counts the header too: 44 means 12 payload bytes. The range check must precede the
    // resize below, because a size under 32 would wrap in the subtraction.
    const uint32_t size = uint32_t(little(header, 4));
    const uint16_t kind = uint16_t(little(header + 4, 2));
    const uint16_t reserved = uint16_t(little(header + 6, 2));
    const std::string at = " at byte " + std::to_string(start);
    if (size < kHeaderSize || size > kMaxRecordSize)
        return stop(kDamaged, "a record of " + std::to_string(size) + " bytes" + at);
    if (kind < kStart || kind > kSync)
        return stop(kDamaged, "a record of unknown kind " + std::to_string(kind) + at);
    if (reserved != 0) return stop(kDamaged, "a record with its reserved field set" + at);
    record.kind = kind;
    record.track = uint32_t(little(header + 8, 4));
    record.address = uint32_t(little(header + 12, 4));
    record.time = little(header + 16, 8);
    record.delta = little(header + 24, 8);
    record.payload.resize(size - kHeaderSize);
    const size_t body =
        record.payload.empty() ? 0 : readSome(in, &record.payload[0], size - kHeaderSize);
    position += body;
    if (body < size - kHeaderSize) return stop(kCut, "the stream ends inside the record" + at);
    return kRecord;
}

bool readDeclaration(const std::string& payload, Declaration& declaration) {
    if (payload.size() < 16) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    declaration.size = uint32_t(little(bytes, 4));
    declaration.code = uint32_t(little(bytes + 4, 4));
    declaration.tlmKind = int32_t(uint32_t(little(bytes + 8, 4)));
    const uint64_t length = little(bytes + 12, 4);
    // Compared with what remains after the 16 fixed bytes, so nothing wraps. In a 30-byte payload,
    // a length of 5 makes bytes 16 to 20 the name and the last 9 the type key.
    if (length > payload.size() - 16) return false;
    declaration.name = payload.substr(16, size_t(length));
    declaration.typeKey = payload.substr(16 + size_t(length));
    return true;
}

std::string encodeRecord(const Record& record) {
    std::string out;
    out.reserve(kHeaderSize + record.payload.size());
    putLittle(out, kHeaderSize + record.payload.size(), 4);
    putLittle(out, record.kind, 2);
    putLittle(out, 0, 2);
    putLittle(out, record.track, 4);
    putLittle(out, record.address, 4);
    putLittle(out, record.time, 8);
    putLittle(out, record.delta, 8);
    return out + record.payload;
}

std::string startPayload(uint32_t version) {
    std::string out(kStartMagic, 8);
    putLittle(out, version, 4);
    return out;
}

std::string encodeAnswer(uint64_t number, uint64_t length) {
    std::string out;
    putLittle(out, number, 8);
    putLittle(out, length, 8);
    return out;
}

// The name carries its length because the type key follows it; the key runs to the payload's end.
std::string declarationPayload(const Declaration& declaration) {
    std::string out;
    putLittle(out, declaration.size, 4);
    putLittle(out, declaration.code, 4);
    putLittle(out, uint32_t(declaration.tlmKind), 4);
    putLittle(out, declaration.name.size(), 4);
    return out + declaration.name + declaration.typeKey;
}

}  // namespace recorder
}  // namespace _jyx_telva_v2
