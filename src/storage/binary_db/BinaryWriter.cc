// The binary writer (stream format in the header).
#include "storage/binary_db/BinaryWriter.h"

#include "utl/Exception.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace binary_db {

using _jyx_telva_utl::CurrentExceptionKeeper;
using _jyx_telva_utl::Exception;

BinaryWriter::BinaryWriter(_jyx_telva_utl::OutputStream& stream)
    : holder(),
      stream(&stream),
      length(0),
      written(0),
      bufferStorage(new unsigned char[kBufferSize]),
      buffer(bufferStorage.get()) {}

BinaryWriter::BinaryWriter(StreamHolder* streamHolder)
    : holder(streamHolder),
      stream(nullptr),
      length(0),
      written(0),
      bufferStorage(new unsigned char[kBufferSize]),
      buffer(bufferStorage.get()) {
    // A throw here skips the destructor, so no flush runs on the null `stream`; the members
    // already built still release the holder and the buffer.
    if (streamHolder == nullptr || streamHolder->get() == nullptr)
        Exception::throwException("BinaryWriter failed");
    stream = streamHolder->get();
}

BinaryWriter::~BinaryWriter() {
    // May run while an exception propagates: a failure here must not free it.
    CurrentExceptionKeeper keep;
    try {
        // Runs before the members are destroyed, so the buffer and the holder's stream are still
        // there to flush.
        flush();
    } catch (Exception*) {
        // Destruction cannot report; the bytes stay lost. Callers that care
        // flush first.
    }
}

void BinaryWriter::passToStream(const void* p, uint32_t n) {
    if (!stream->writeBuffer(p, n)) Exception::throwException("BinaryWriter failed");
    // Counted only after the stream took the bytes, so a refusal leaves `written` unchanged.
    written += n;
}

void BinaryWriter::flushToStream() {
    if (length == 0) return;
    passToStream(buffer, length);
    // Reached only when passToStream did not throw; until then the bytes count as buffered and a
    // later flush offers them again.
    length = 0;
}

void BinaryWriter::flush() {
    flushToStream();
    stream->flush();
}

void BinaryWriter::writeUINT64(uint64_t v) {
    // Room for the longest form is made before `p` is taken, because a flush resets `length`.
    if (kBufferSize - length < 9) flushToStream();
    unsigned char* p = buffer + length;
    if (v < 0x80) {
        *p = static_cast<unsigned char>(v);
        ++length;
        return;
    }
    if (v >> 56 != 0) {
        // Eight 7-bit groups of bits 63..8, then bits 7..0 whole.
        for (int shift = 57; shift >= 8; shift -= 7)
            *p++ = static_cast<unsigned char>(0x80 | ((v >> shift) & 0x7F));
        *p = static_cast<unsigned char>(v & 0xFF);
        length += 9;
        return;
    }
    // `v` is at least 0x80 here, so clzll never sees 0, for which it is undefined. For 300 (9
    // bits, 55 leading zeros): (70 - 55) / 7 = 2 groups.
    unsigned groups = (70 - unsigned(__builtin_clzll(v))) / 7;  // ceil(bits / 7)
    for (unsigned shift = 7 * (groups - 1); shift > 0; shift -= 7)
        *p++ = static_cast<unsigned char>(0x80 | ((v >> shift) & 0x7F));
    *p = static_cast<unsigned char>(v & 0x7F);
    length += groups;
}

void BinaryWriter::writeSymmetric(uint64_t v, uint32_t room) {
    if (kBufferSize - length < room) flushToStream();
    unsigned char* p = buffer + length;
    if (v < 0x40) {
        *p = static_cast<unsigned char>(0xC0 | v);
        ++length;
        return;
    }
    // For 64 (7 bits, 57 leading zeros): (69 - 57) / 6 = 2 groups.
    unsigned groups = (69 - unsigned(__builtin_clzll(v))) / 6;  // ceil(bits / 6)
    unsigned shift = 6 * (groups - 1);
    *p++ = static_cast<unsigned char>(0x80 | ((v >> shift) & 0x3F));
    // At least two groups remain after the one-byte case, so `shift` starts at 6 or more and the
    // unsigned subtraction cannot wrap.
    for (shift -= 6; shift > 0; shift -= 6) *p++ = static_cast<unsigned char>((v >> shift) & 0x3F);
    *p = static_cast<unsigned char>(0x40 | (v & 0x3F));
    length += groups;
}

void BinaryWriter::writeString(const char* s) {
    if (s == nullptr) {
        writeChar(char(0x80));
        return;
    }
    std::size_t n = std::strlen(s);
    // Checked before the length is narrowed and before anything is written, so a refused text
    // leaves no partial form.
    if (n > UINT32_MAX) Exception::throwException("BinaryWriter failed");
    writeUINT32(uint32_t(n));
    writeRawData(s, uint32_t(n));
}

void BinaryWriter::writeData(const void* p, uint32_t n) {
    if (p == nullptr || n == 0) {
        writeChar(char(0x80));
        return;
    }
    writeUINT32(n);
    writeRawData(p, n);
}

void BinaryWriter::writeRawData(const void* p, uint32_t n) {
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    if (n > kBufferSize) {
        // Earlier bytes must reach the stream before the direct writes below, or the output order
        // would change.
        flushToStream();
        // The strict comparison leaves 1 to kBufferSize bytes for the now empty buffer: 2 MiB
        // sends one MiB directly and buffers the other, filling it exactly.
        while (n > kBufferSize) {
            passToStream(bytes, kBufferSize);
            bytes += kBufferSize;
            n -= kBufferSize;
        }
        std::memcpy(buffer, bytes, n);
        length = n;
        return;
    }
    if (kBufferSize - length < n) flushToStream();
    // memcpy must not get a null pointer even for zero bytes, so an empty write skips it.
    if (n != 0) std::memcpy(buffer + length, bytes, n);
    length += n;
}

}  // namespace binary_db
}  // namespace _jyx_telva_v2
