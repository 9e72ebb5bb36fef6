// The binary reader: reads the stream format of BinaryWriter (described in
// storage/binary_db/BinaryWriter.h) through a 1 MiB buffer over a positionable input
// stream, forwards, and symmetric varints also backwards.
//
// State: the buffer holds the stream's bytes from offset `bufferStart`; the
// next byte is buffer[position], at absolute offset bufferStart + position.
// Bytes beyond what the stream delivered read as zero, so reading past the
// end is not an error: varints read 0 and strings and data read as null.
//
// The stream is untrusted: a string or data length is never trusted for an
// allocation beyond the bytes the stream actually holds, and a failed
// allocation gives null (length 0) with the bytes skipped.
//
// Not synchronised: one thread uses a reader at a time.
#ifndef STORAGE_BINARY_DB_BINARYREADER_H
#define STORAGE_BINARY_DB_BINARYREADER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "object/Object.h"
#include "storage/binary_db/BinaryWriter.h"

namespace _jyx_telva_utl {
class DirectAccessInputStream;
}

namespace _jyx_telva_v2 {
namespace binary_db {

class BinaryReader {
  public:
    static constexpr uint32_t kBufferSize = 1u << 20;

    typedef _jyx_telva_object::PointerHolderObject<_jyx_telva_utl::DirectAccessInputStream>
        StreamHolder;

    // A reader over `stream`, which must outlive it: fills the buffer with
    // the stream's next 1 MiB from its current position, taken as offset 0.
    // Throws std::bad_alloc when the buffer cannot be allocated.
    explicit BinaryReader(_jyx_telva_utl::DirectAccessInputStream& stream);
    // A reader over the stream that `holder` owns, filled the same way; the
    // holder stays locked while the reader lives. Throws "BinaryReader
    // failed" for a null holder or one that holds no stream.
    explicit BinaryReader(StreamHolder* holder);
    // Frees the buffer and unlocks the holder.
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    // One byte; at the end of the buffer the next 1 MiB is loaded first.
    char readChar() {
        if (position == kBufferSize) loadNextBuffer();
        return char(buffer[position++]);
    }
    uint16_t readUINT16() { return uint16_t(readUnsigned32(3)); }
    int16_t readINT16() {
        uint16_t z = readUINT16();
        return int16_t(uint16_t((z >> 1) ^ uint16_t(-(z & 1))));
    }
    uint32_t readUINT32() { return readUnsigned32(5); }
    int32_t readINT32() {
        uint32_t z = readUINT32();
        return int32_t((z >> 1) ^ (0u - (z & 1)));
    }
    // The unsigned varint of a `bits`-bit value (16 or 32) as a checked read
    // of untrusted bytes: false when the bytes hold no value of that width,
    // that is when the last byte the form allows (the 3rd, the 5th) has bit 7
    // set or the value needs more bits (ff ff ff ff 7f is 35 bits: no 32-bit
    // value, where readUINT32 cuts it to 4294967295). The zigzag forms of
    // the signed types cover the same unsigned range, so one check serves
    // both signednesses. 64-bit values need none: every form of 1 to 9 bytes
    // holds one. The position moves past the bytes either way.
    bool readCheckedUnsigned(unsigned bits, uint32_t& value);
    uint64_t readUINT64();
    int64_t readINT64() {
        uint64_t z = readUINT64();
        return int64_t((z >> 1) ^ (uint64_t(0) - (z & 1)));
    }
    uint32_t readSymmetricUINT32() { return uint32_t(readSymmetric(6)); }
    uint64_t readSymmetricUINT64() { return readSymmetric(11); }
    // The symmetric value that ends just before the current position; the
    // position moves to its first byte. At the stream's start nothing is read
    // and 0 is returned.
    uint32_t readSymmetricUINT32Backwards() { return uint32_t(readSymmetricBackwards(6)); }
    uint64_t readSymmetricUINT64Backwards() { return readSymmetricBackwards(11); }
    _jyx_telva_utl::ReducedPrecisionInteger readReducedPrecisionInteger() {
        uint16_t low = uint8_t(readChar());
        uint16_t high = uint8_t(readChar());
        return _jyx_telva_utl::ReducedPrecisionInteger{uint16_t(low | (high << 8))};
    }
    _jyx_telva_utl::ReducedPrecisionFloat readReducedPrecisionFloat() {
        int16_t low = readINT16();
        uint8_t high = uint8_t(readChar());
        return _jyx_telva_utl::ReducedPrecisionFloat::make(low, high);
    }

    // A new NUL-terminated text (delete[] by the caller), or null for the
    // null form 0x80 and for a length of 0 (the empty text does not survive
    // the round trip). Only the bytes the stream holds are kept: a length
    // past the stream's end gives the text up to the end. Null, with the
    // bytes skipped, when no memory is left.
    char* readString();
    // A new block (free() by the caller) with its byte count in `length`;
    // null and 0 for the null form. Only the bytes the stream holds are kept
    // and counted. Null and 0, with the bytes skipped, when no memory is left.
    unsigned char* readData(uint32_t& length);
    // `n` bytes into `p`; bytes past the stream's end read as zero. Beyond the
    // buffer the rest is read from the stream directly and the buffer is then
    // reloaded after the data.
    void readRawData(void* p, uint32_t n);

    // Moves to stream offset `offset`: within the buffer only the position
    // moves (true); otherwise the stream is set there and the buffer reloaded
    // (all zeros when the stream refuses), and the stream's answer returned.
    bool goToReadPosition(uint64_t offset);
    // Reloads the buffer from `offset` whatever it holds, then sets the
    // position in the buffer to `newPosition` (<= kBufferSize).
    void readInFullBufferAtPosition(uint64_t offset, uint32_t newPosition);
    // Reloads from the current absolute offset (position 0).
    void readInFullBufferAtCurrentPosition();
    // Reads `n` bytes from the stream (at its own position) into `p`,
    // zero-filling what does not come.
    void readInAtCurrentPosition(void* p, uint32_t n);
    // Makes sure `n` bytes (<= kBufferSize) lie after the position: when
    // fewer do, the rest moves to the buffer's start and the buffer is filled
    // up from the stream.
    void ensureReadingSpace(uint32_t n);
    // Makes sure `n` bytes (<= kBufferSize) lie before the position, or the
    // buffer starts at the stream's start: reloads the buffer to end at the
    // current offset, or from offset 0 when that offset is 1 MiB or less.
    void ensureBackwardsReadingSpace(uint32_t n);
    // Clears the stream's error and reloads the buffer from bufferStart,
    // keeping the position: shows bytes appended since the buffer was filled.
    void refresh();
    // Clears the stream's error, resets the stream and reloads from offset 0.
    void resetStream();

    uint32_t getPosition() const { return position; }
    uint64_t getBufferStart() const { return bufferStart; }
    // The absolute offset of the next byte.
    uint64_t getAbsolutePosition() const { return bufferStart + position; }

  private:
    uint32_t readUnsigned32(uint32_t maxBytes) {
        if (kBufferSize - position < maxBytes) ensureReadingSpace(maxBytes);
        const unsigned char* p = buffer + position;
        uint32_t v = p[0];
        if (v < 0x80) {
            ++position;
            return v;
        }
        v &= 0x7F;
        for (uint32_t i = 1; i + 1 < maxBytes; ++i) {
            uint32_t b = p[i];
            v = (v << 7) | (b & 0x7F);
            if (b < 0x80) {
                position += i + 1;
                return v;
            }
        }
        // The last byte the form allows ends the value whatever its bit 7.
        v = (v << 7) | p[maxBytes - 1];
        position += maxBytes;
        return v;
    }
    uint64_t readSymmetric(uint32_t maxBytes);
    uint64_t readSymmetricBackwards(uint32_t maxBytes);

    // Fills buffer[from..] from the stream's position; zeros where it
    // delivers less. Sets `valid`.
    void fillFrom(uint32_t from);
    // bufferStart = offset; sets the stream there and fills the buffer, or
    // zeros it when the stream refuses. Returns the stream's answer.
    bool loadAt(uint64_t offset);
    // The whole buffer's successor: bufferStart += 1 MiB, position 0.
    void loadNextBuffer();
    // Puts the stream right after the buffer's last byte; false when it
    // refuses that position.
    bool seekToBufferEnd();
    // Consumes `length` bytes as readRawData does but keeps only those the
    // stream holds, in a malloc'ed block with `extra` spare bytes at its end;
    // `kept` is their count. Null (kept 0) when none could be kept because no
    // memory was left; `failed` tells that case apart.
    unsigned char* takeExisting(uint32_t length, std::size_t extra, std::size_t& kept,
                                bool& failed);

    _jyx_telva_object::ObjRef<StreamHolder> holder;  // null for a plain stream
    _jyx_telva_utl::DirectAccessInputStream* stream;
    uint32_t position;
    uint64_t bufferStart;
    // Bytes of the buffer the stream delivered (the rest are zeros).
    uint32_t valid;
    std::unique_ptr<unsigned char[]> bufferStorage;
    unsigned char* buffer;  // bufferStorage's bytes
};

}  // namespace binary_db
}  // namespace _jyx_telva_v2

#endif  // STORAGE_BINARY_DB_BINARYREADER_H
