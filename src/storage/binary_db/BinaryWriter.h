// The binary writer: integers, strings and data blocks as a compact byte
// stream, through a 1 MiB buffer over an output stream. BinaryReader
// (storage/binary_db/BinaryReader.h) reads it back.
//
// Stream format. Every form is self-delimiting; there is no header.
//
//   form                      bytes  rule
//   unsigned varint           1-3    16-bit values; 1-5 for 32 bits, 1-8 for
//                                    64-bit values below 2^56. 7-bit groups,
//                                    most significant first, leading zero
//                                    groups left out (at least one group);
//                                    every byte but the last has bit 7 set
//   unsigned 64-bit >= 2^56   9      eight 7-bit groups of bits 63..8, each
//                                    with bit 7 set, then bits 7..0 whole
//   signed 16, 32, 64 bits    as     zigzag first (n >= 0 -> 2n, n < 0 ->
//                             above  -2n - 1), then as unsigned
//   symmetric varint          1-6    32 bits; 1-11 for 64 bits. 6-bit groups,
//                                    most significant first, leading zero
//                                    groups left out; the first byte has bit 7
//                                    set, the last bit 6, bytes between
//                                    neither; one group is the byte 0xC0 +
//                                    value. Readable backwards as well
//   string                    1+     null: the byte 0x80; else the length
//                                    (unsigned 32-bit varint), then the bytes
//                                    without a terminator
//   data block                1+     null or empty: 0x80; else the length,
//                                    then the bytes
//   char                      1      the byte
//   reduced-precision integer 2      its two bytes, low byte first
//   reduced-precision float   2-4    its low 16 bits as a signed 16-bit
//                                    varint, then bits 16..23 as one byte
//
// A length never begins with 0x80 (that would be a leading zero group), so
// 0x80 in place of a length means null; only the nine-byte form of a 64-bit
// value can begin with 0x80.
//
// Examples: 300 -> 82 2C; 16384 -> 81 80 00; 2^56 -> 80 C0 80 80 80 80 80 80
// 00; signed -64 -> 7F; symmetric 64 -> 81 40; the text abc -> 03 61 62 63.
//
// Not synchronised: one thread uses a writer at a time.
#ifndef STORAGE_BINARY_DB_BINARYWRITER_H
#define STORAGE_BINARY_DB_BINARYWRITER_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "object/Object.h"

namespace _jyx_telva_utl {

class OutputStream;

// A 16-bit value stored in two bytes.
struct ReducedPrecisionInteger {
    uint16_t value;
};

// A signed 16-bit part in the low half of `bits` and an 8-bit part in bits
// 16..23; bits 24..31 are not stored.
struct ReducedPrecisionFloat {
    uint32_t bits;

    int16_t getLowPart() const { return int16_t(uint16_t(bits & 0xFFFF)); }
    uint8_t getHighPart() const { return uint8_t(bits >> 16); }
    static ReducedPrecisionFloat make(int16_t low, uint8_t high) {
        return ReducedPrecisionFloat{uint32_t(uint16_t(low)) | (uint32_t(high) << 16)};
    }
};

}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace binary_db {

class BinaryWriter {
  public:
    static constexpr uint32_t kBufferSize = 1u << 20;

    typedef _jyx_telva_object::PointerHolderObject<_jyx_telva_utl::OutputStream> StreamHolder;

    // A writer over `stream`, which must outlive it. Throws std::bad_alloc
    // when the buffer cannot be allocated.
    explicit BinaryWriter(_jyx_telva_utl::OutputStream& stream);
    // A writer over the stream that `holder` owns; the holder stays locked
    // while the writer lives. Throws "BinaryWriter failed" for a null holder
    // or one that holds no stream.
    explicit BinaryWriter(StreamHolder* holder);
    // Flushes (a failure cannot be reported here: call flush() first to see
    // it), frees the buffer and unlocks the holder.
    ~BinaryWriter();
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    // Each appends one value in its form (table in the file comment). When
    // the buffer lacks room for the longest encoding, the buffered bytes go
    // to the stream first; a stream that refuses them makes the writer throw
    // "BinaryWriter failed".
    void writeChar(char c) {
        if (length == kBufferSize) flushToStream();
        buffer[length++] = static_cast<unsigned char>(c);
    }
    void writeUINT16(uint16_t v) { writeUnsigned32(v, 3); }
    void writeINT16(int16_t v) {
        writeUnsigned32(uint16_t((uint16_t(v) << 1) ^ uint16_t(v >> 15)), 3);
    }
    void writeUINT32(uint32_t v) { writeUnsigned32(v, 5); }
    void writeINT32(int32_t v) { writeUnsigned32((uint32_t(v) << 1) ^ uint32_t(v >> 31), 5); }
    void writeUINT64(uint64_t v);
    void writeINT64(int64_t v) { writeUINT64((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void writeSymmetricUINT32(uint32_t v) { writeSymmetric(v, 6); }
    void writeSymmetricUINT64(uint64_t v) { writeSymmetric(v, 11); }
    void writeReducedPrecisionInteger(_jyx_telva_utl::ReducedPrecisionInteger v) {
        writeChar(char(v.value & 0xFF));
        writeChar(char(v.value >> 8));
    }
    void writeReducedPrecisionFloat(_jyx_telva_utl::ReducedPrecisionFloat v) {
        writeINT16(v.getLowPart());
        writeChar(char(v.getHighPart()));
    }

    // A null text as 0x80; else its length and bytes. Throws "BinaryWriter
    // failed" for a text of 4 GiB or more, which has no length form.
    void writeString(const char* s);
    // Null `p` or `n` 0 as 0x80; else the length and the bytes.
    void writeData(const void* p, uint32_t n);
    // The `n` bytes alone. Above 1 MiB the buffer is passed on first, whole
    // MiBs go to the stream directly and the last 1 to 1,048,576 bytes are
    // buffered.
    void writeRawData(const void* p, uint32_t n);

    // Passes the buffered bytes to the stream; "BinaryWriter failed" when it
    // refuses them (they then stay buffered).
    void flushToStream();
    // flushToStream, then the stream's own flush.
    void flush();

    // Bytes waiting in the buffer.
    uint32_t getLength() const { return length; }
    // Bytes already passed to the stream.
    uint64_t getWritten() const { return written; }
    // The writer's position in its output: written + buffered.
    uint64_t getPosition() const { return written + length; }

  private:
    void writeUnsigned32(uint32_t v, uint32_t room) {
        if (kBufferSize - length < room) flushToStream();
        unsigned char* p = buffer + length;
        if (v < 0x80) {
            *p = static_cast<unsigned char>(v);
            ++length;
            return;
        }
        unsigned groups = (38 - unsigned(__builtin_clz(v))) / 7;  // ceil(bits / 7)
        for (unsigned shift = 7 * (groups - 1); shift > 0; shift -= 7)
            *p++ = static_cast<unsigned char>(0x80 | ((v >> shift) & 0x7F));
        *p = static_cast<unsigned char>(v & 0x7F);
        length += groups;
    }
    void writeSymmetric(uint64_t v, uint32_t room);
    // Passes `n` bytes at `p` to the stream; throws when refused.
    void passToStream(const void* p, uint32_t n);

    _jyx_telva_object::ObjRef<StreamHolder> holder;  // null for a plain stream
    _jyx_telva_utl::OutputStream* stream;
    uint32_t length;
    uint64_t written;
    std::unique_ptr<unsigned char[]> bufferStorage;
    unsigned char* buffer;  // bufferStorage's bytes
};

}  // namespace binary_db
}  // namespace _jyx_telva_v2

#endif  // STORAGE_BINARY_DB_BINARYWRITER_H
