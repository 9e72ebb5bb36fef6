// The binary reader (stream format in storage/binary_db/BinaryWriter.h).
#include "storage/binary_db/BinaryReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "utl/Exception.h"
#include "utl/InputStream.h"

namespace _jyx_telva_v2 {
namespace binary_db {

namespace {

// Reads until `n` bytes came or the stream delivers nothing; returns the
// count.
uint32_t readFully(_jyx_telva_utl::InputStream& in, unsigned char* p, uint32_t n) {
    uint32_t done = 0;
    while (done < n) {
        // The stream may deliver less than asked for, so a short count is no sign of the end; just
        // a count of 0 stops the loop.
        unsigned got = in.readBuffer(p + done, n - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

BinaryReader::BinaryReader(_jyx_telva_utl::DirectAccessInputStream& stream)
    : holder(),
      stream(&stream),
      position(0),
      bufferStart(0),
      valid(0),
      bufferStorage(new unsigned char[kBufferSize]),
      buffer(bufferStorage.get()) {
    // The fill starts where the stream stands, while bufferStart is 0, so the stream must be at
    // its beginning for offsets to be right. The stream is borrowed here and must outlive the
    // reader.
    fillFrom(0);
}

BinaryReader::BinaryReader(StreamHolder* streamHolder)
    : holder(streamHolder),
      stream(nullptr),
      position(0),
      bufferStart(0),
      valid(0),
      bufferStorage(new unsigned char[kBufferSize]),
      buffer(bufferStorage.get()) {
    // Both the holder and the stream in it are checked before the first fill, which dereferences
    // the stream.
    if (streamHolder == nullptr || streamHolder->get() == nullptr)
        _jyx_telva_utl::Exception::throwException("BinaryReader failed");
    stream = streamHolder->get();
    fillFrom(0);
}

BinaryReader::~BinaryReader() {}

// Keeps the first `from` bytes and reads the rest from the stream, which must stand at bufferStart
// + from. The part the stream cannot fill is zeroed, so decoders running past the end see zeros
// and not old bytes; `valid` marks where the real bytes stop.
void BinaryReader::fillFrom(uint32_t from) {
    uint32_t got = readFully(*stream, buffer + from, kBufferSize - from);
    std::memset(buffer + from + got, 0, kBufferSize - from - got);
    valid = from + got;
}

bool BinaryReader::loadAt(uint64_t offset) {
    // Set even when the seek is refused: the reader then stands at the requested offset over a
    // buffer of zeros with `valid` 0. `position` is left to the caller.
    bufferStart = offset;
    bool accepted = offset <= uint64_t(INT64_MAX) && stream->setCurrentPosition(int64_t(offset));
    if (accepted) {
        fillFrom(0);
    } else {
        std::memset(buffer, 0, kBufferSize);
        valid = 0;
    }
    return accepted;
}

bool BinaryReader::seekToBufferEnd() {
    // After a full fill the stream stands right after the buffer; after a
    // short one it stands at its end, which may have moved since.
    if (valid == kBufferSize) return true;
    uint64_t end = bufferStart + kBufferSize;
    return end <= uint64_t(INT64_MAX) && stream->setCurrentPosition(int64_t(end));
}

void BinaryReader::loadNextBuffer() {
    // After a full fill the stream already stands at the next byte, so reading on needs no seek.
    if (valid == kBufferSize) {
        bufferStart += kBufferSize;
        fillFrom(0);
    } else {
        loadAt(bufferStart + kBufferSize);
    }
    position = 0;
}

// Makes `n` bytes from `position` addressable, with zeros past the stream's end. `n` must not
// exceed kBufferSize, since the buffer never grows.
void BinaryReader::ensureReadingSpace(uint32_t n) {
    if (kBufferSize - position >= n) return;
    if (valid != kBufferSize) {
        // Near the stream's end: reload from the position instead of
        // guessing where the stream stands.
        loadAt(bufferStart + position);
        position = 0;
        return;
    }
    uint32_t rest = kBufferSize - position;
    // The unread rest moves to the front and the stream fills in behind it. With 3 bytes left and
    // 5 wanted, they go to indexes 0 to 2 and reading resumes at 3. bufferStart grows by the old
    // position, so the offset in the stream stays the same.
    std::memmove(buffer, buffer + position, rest);
    bufferStart += position;
    position = 0;
    fillFrom(rest);
}

void BinaryReader::ensureBackwardsReadingSpace(uint32_t n) {
    // With bufferStart 0 there is nothing earlier to load, so fewer than `n` bytes may remain and
    // the caller has to stop at position 0.
    if (position >= n || bufferStart == 0) return;
    uint64_t offset = bufferStart + position;
    // Either the buffer is loaded from the stream's start, or it is placed to end exactly at the
    // current offset, giving a full buffer of earlier bytes. The offset, bufferStart + position,
    // is the same before and after.
    if (offset <= kBufferSize) {
        loadAt(0);
        position = uint32_t(offset);
    } else {
        loadAt(offset - kBufferSize);
        position = kBufferSize;
    }
}

bool BinaryReader::readCheckedUnsigned(unsigned bits, uint32_t& value) {
    // Each byte carries seven bits, highest group first, so 16 bits need 3 bytes and 32 bits need
    // 5. The bytes 0x81 0x00 give 1 * 128 + 0 = 128.
    const uint32_t maxBytes = bits <= 16 ? 3 : 5;
    if (kBufferSize - position < maxBytes) ensureReadingSpace(maxBytes);
    const unsigned char* p = buffer + position;
    uint64_t v = 0;
    bool ended = false;
    for (uint32_t i = 0; i < maxBytes; ++i) {
        v = (v << 7) | (p[i] & 0x7F);
        if (p[i] < 0x80) {
            position += i + 1;
            ended = true;
            break;
        }
    }
    if (!ended) position += maxBytes;
    value = uint32_t(v);
    // The allowed bytes can hold more than `bits` bits (21 for 16, 35 for 32), so the range is
    // checked too. For 16 bits, 0x83 0xFF 0x7F is 65535 and passes; 0x84 0x80 0x00 is 65536 and
    // fails. On failure the bytes are still consumed and `value` holds the low 32 bits.
    return ended && v <= (uint64_t(1) << bits) - 1;
}

uint64_t BinaryReader::readUINT64() {
    // Nine bytes is the longest form: eight groups of seven bits make 56, and the last byte adds 8
    // for 64.
    if (kBufferSize - position < 9) ensureReadingSpace(9);
    const unsigned char* p = buffer + position;
    uint64_t v = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t b = p[i];
        v = (v << 7) | (b & 0x7F);
        if (b < 0x80) {
            position += i + 1;
            return v;
        }
    }
    // The ninth byte carries bits 7..0 whole.
    v = (v << 8) | p[8];
    position += 9;
    return v;
}

// Six bits per byte, highest group first; bit 6 marks the last byte. The bytes 0x81 0x42 give 1 *
// 64 + 2 = 66. Bit 7, which marks the first byte for backward reading, is ignored here.
uint64_t BinaryReader::readSymmetric(uint32_t maxBytes) {
    if (kBufferSize - position < maxBytes) ensureReadingSpace(maxBytes);
    const unsigned char* p = buffer + position;
    uint64_t v = 0;
    for (uint32_t i = 0; i < maxBytes; ++i) {
        uint32_t b = p[i];
        v = (v << 6) | (b & 0x3F);
        if ((b & 0x40) != 0) {
            position += i + 1;
            return v;
        }
    }
    position += maxBytes;
    return v;
}

uint64_t BinaryReader::readSymmetricBackwards(uint32_t maxBytes) {
    // Reading 0x81 0x42 from its end takes 2 from 0x42, then adds 1 * 64 from 0x81 and stops at
    // its bit 7: again 66. `position` is left on the value's first byte, so the value before it
    // can be read next.
    ensureBackwardsReadingSpace(maxBytes);
    uint64_t v = 0;
    // Bytes are taken from the last one down: the k-th contributes its low
    // six bits at bit 6k, until the value's first byte (bit 7) or the
    // stream's first byte.
    for (uint32_t k = 0; k < maxBytes && position > 0; ++k) {
        uint32_t b = buffer[--position];
        v |= uint64_t(b & 0x3F) << (6 * k);
        if ((b & 0x80) != 0) break;
    }
    return v;
}

void BinaryReader::readRawData(void* p, uint32_t n) {
    unsigned char* dest = static_cast<unsigned char*>(p);
    uint32_t buffered = kBufferSize - position;
    if (n <= buffered) {
        std::memcpy(dest, buffer + position, n);
        position += n;
        return;
    }
    // A long read takes what is buffered and fetches the rest straight into the caller's memory,
    // without passing it through the buffer.
    std::memcpy(dest, buffer + position, buffered);
    uint32_t direct = n - buffered;
    if (seekToBufferEnd()) {
        readInAtCurrentPosition(dest + buffered, direct);
    } else {
        std::memset(dest + buffered, 0, direct);
    }
    // The next buffer starts right behind the requested bytes, even if the stream had fewer and
    // the rest was zeroed.
    loadAt(bufferStart + kBufferSize + direct);
    position = 0;
}

// Bypasses the buffer and leaves position and bufferStart alone, so the caller must reload
// afterwards, as readRawData does.
void BinaryReader::readInAtCurrentPosition(void* p, uint32_t n) {
    unsigned char* dest = static_cast<unsigned char*>(p);
    uint32_t got = readFully(*stream, dest, n);
    std::memset(dest + got, 0, n - got);
}

// Returns a malloc block, to be released with free, holding those of the next `length` bytes that
// exist, plus room for `extra` + 1 more. `kept` is their number and `failed` reports lack of
// memory. The reader moves on by the full `length` in each case.
unsigned char* BinaryReader::takeExisting(uint32_t length, std::size_t extra, std::size_t& kept,
                                          bool& failed) {
    kept = 0;
    failed = false;
    const uint32_t buffered = kBufferSize - position;
    // `position` can lie past `valid`, in the zeroed part, where a plain subtraction would wrap
    // around.
    const uint32_t existing = valid > position ? valid - position : 0;
    if (length <= buffered) {
        // All in the buffer: what lies past `valid` is beyond the stream.
        std::size_t keep = length < existing ? length : existing;
        // The extra byte keeps the size above zero, so a null result means that memory ran out and
        // not that the value was empty.
        unsigned char* block = static_cast<unsigned char*>(std::malloc(keep + extra + 1));
        if (block == nullptr) {
            failed = true;
        } else {
            std::memcpy(block, buffer + position, keep);
            kept = keep;
        }
        position += length;
        return block;
    }
    // Past the buffer: the buffered bytes, then what the stream still has,
    // read in pieces so that a damaged length allocates no more than exists.
    const uint32_t direct = length - buffered;
    const std::size_t limit = std::size_t(existing) + direct + extra + 1;
    std::size_t capacity = std::size_t(existing) + extra + 1;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(capacity));
    if (block != nullptr) {
        std::memcpy(block, buffer + position, existing);
        kept = existing;
    }
    if (seekToBufferEnd()) {
        for (uint32_t remaining = direct; remaining > 0;) {
            uint32_t want = remaining < kBufferSize ? remaining : kBufferSize;
            if (block != nullptr && kept + want + extra + 1 > capacity) {
                // Doubling keeps the number of reallocations low; the cap at `limit`, the size of
                // the complete value, avoids more room than it can need.
                std::size_t grown = capacity * 2;
                if (grown < kept + want + extra + 1) grown = kept + want + extra + 1;
                if (grown > limit) grown = limit;
                unsigned char* larger = static_cast<unsigned char*>(std::realloc(block, grown));
                // A failed realloc leaves the old block allocated, so it is freed here; the loop
                // goes on with a null block.
                if (larger == nullptr) std::free(block);
                block = larger;
                capacity = grown;
            }
            // Without memory the bytes are still consumed, through the buffer
            // (reloaded below anyway).
            uint32_t got = readFully(*stream, block != nullptr ? block + kept : buffer, want);
            if (block != nullptr) kept += got;
            remaining -= got;
            // A short count means the stream has ended, so the remaining part of a too large
            // length is not tried.
            if (got < want) break;
        }
    }
    if (block == nullptr) {
        failed = true;
        kept = 0;
    }
    loadAt(bufferStart + kBufferSize + direct);
    position = 0;
    return block;
}

char* BinaryReader::readString() {
    if (position == kBufferSize) loadNextBuffer();
    // Tested before decoding because readUINT32 would take 0x80 as the first byte of a longer
    // number. This marker and a length of 0 both give null.
    if (buffer[position] == 0x80) {
        ++position;
        return nullptr;
    }
    uint32_t length = readUINT32();
    if (length == 0) return nullptr;
    // When the whole string is in the buffer as real bytes, one allocation and one copy are
    // enough.
    if (valid >= position && valid - position >= length) {
        char* text = new (std::nothrow) char[std::size_t(length) + 1];
        if (text != nullptr) {
            std::memcpy(text, buffer + position, length);
            text[length] = '\0';
        }
        position += length;
        return text;
    }
    std::size_t kept;
    bool failed;
    unsigned char* block = takeExisting(length, 0, kept, failed);
    if (block == nullptr) return nullptr;
    // The text is copied out of the malloc block so that both paths return memory from new[], to
    // be released with delete[]. A string cut off by the stream's end comes back shorter but still
    // terminated.
    char* text = new (std::nothrow) char[kept + 1];
    if (text != nullptr) {
        std::memcpy(text, block, kept);
        text[kept] = '\0';
    }
    std::free(block);
    return text;
}

// Unlike readString, this returns the malloc block itself, to be released with free. `length` is
// the number of bytes that exist, which can be below the stored one, and stays 0 whenever the
// result is null.
unsigned char* BinaryReader::readData(uint32_t& length) {
    length = 0;
    if (position == kBufferSize) loadNextBuffer();
    if (buffer[position] == 0x80) {
        ++position;
        return nullptr;
    }
    uint32_t stored = readUINT32();
    if (stored == 0) return nullptr;
    std::size_t kept;
    bool failed;
    unsigned char* block = takeExisting(stored, 0, kept, failed);
    if (block == nullptr) return nullptr;
    if (kept == 0) {
        std::free(block);
        return nullptr;
    }
    length = uint32_t(kept);
    return block;
}

bool BinaryReader::goToReadPosition(uint64_t offset) {
    // An offset inside the current buffer just moves `position`, without touching the stream; this
    // holds for the zeroed part past `valid` too.
    if (offset >= bufferStart && offset - bufferStart < kBufferSize) {
        position = uint32_t(offset - bufferStart);
        return true;
    }
    bool accepted = loadAt(offset);
    position = 0;
    return accepted;
}

void BinaryReader::readInFullBufferAtPosition(uint64_t offset, uint32_t newPosition) {
    loadAt(offset);
    // Clamped to the buffer's end, where the next read loads further bytes.
    position = newPosition <= kBufferSize ? newPosition : kBufferSize;
}

void BinaryReader::readInFullBufferAtCurrentPosition() {
    // Reloads so that the current offset becomes the buffer's first byte; the offset itself does
    // not change.
    readInFullBufferAtPosition(bufferStart + position, 0);
}

void BinaryReader::refresh() {
    // The error state is cleared before the seek and read. The same window is then loaded again
    // with `position` kept, so bytes added to the stream since the last fill become visible.
    stream->clearError();
    loadAt(bufferStart);
}

void BinaryReader::resetStream() {
    stream->clearError();
    stream->resetStream();
    position = 0;
    bufferStart = 0;
    // As in the constructor, the fill relies on the stream standing at its beginning, which must
    // match bufferStart 0.
    fillFrom(0);
}

}  // namespace binary_db
}  // namespace _jyx_telva_v2
