// Input streams and the byte-block streams.
#include "utl/InputStream.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "utl/Exception.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

constexpr unsigned kChunk = 1024;

[[noreturn]] void readFailed() { Exception::throwException("Read failed"); }

// Reads exactly sizeof(T) bytes into `v`; leaves `v` alone when fewer came.
template <class T>
bool readExact(InputStream& in, T& v) {
    // The bytes land in a local first, so a short read leaves `v` as it was; the bytes that did
    // come have still left the stream.
    T value;
    if (in.readBuffer(&value, sizeof value) != sizeof value) return false;
    v = value;
    return true;
}

// The 4-byte stored form of a value whose native width may be larger.
template <class Stored, class T>
bool readWidened(InputStream& in, T& v) {
    // The conversion from the stored type does the extension: bytes FF FF FF FF become -1 in a
    // 64-bit `long` through int32_t, but 4294967295 in an `unsigned long` through uint32_t.
    Stored stored;
    if (!readExact(in, stored)) return false;
    v = T(stored);
    return true;
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- InputStream

InputStream::~InputStream() {}

// A "\r" is held back until the next byte shows whether it ends the line. For "a\r\r\n" the second
// "\r" releases the first and is held in its turn, then "\n" drops it, so `out` gets "a\r".
bool InputStream::readLine(OutputStream* out) {
    bool readAny = false;
    bool pendingReturn = false;  // a "\r" that may end the line
    char c;
    while (read(&c, 1) == 1) {
        readAny = true;
        if (c == '\n') return true;
        // The held "\r" goes out before `c` is handled, which keeps the bytes in order; one still
        // held when the stream ends is not written.
        if (pendingReturn) {
            pendingReturn = false;
            if (out != nullptr && !out->writeChar('\r')) return true;
        }
        if (c == '\r') {
            pendingReturn = true;
            continue;
        }
        if (out != nullptr && !out->writeChar(c)) return true;
    }
    return readAny;
}

// A last line without "\n" gains one here: input "a" gives "a\n".
bool InputStream::readLineWithEOL(OutputStream* out) {
    if (!readLine(out)) return false;
    return out == nullptr || out->writeChar('\n');
}

// For "ab\0c" this passes on "ab", returns 3 and leaves "c" as the next byte. A byte whose write
// fails is counted too, since it has left the stream.
unsigned InputStream::readString(OutputStream* out) {
    unsigned consumed = 0;
    char c;
    while (read(&c, 1) == 1) {
        ++consumed;
        if (c == '\0') break;
        if (out != nullptr && !out->writeChar(c)) break;
    }
    return consumed;
}

unsigned InputStream::readBuffer(void* p, unsigned len) {
    if (p == nullptr || len == 0) return 0;
    return read(p, len);
}

// Stream bytes 12 34 56 78 end up as 78 56 34 12, which a little-endian host loads as 0x12345678.
// `i` runs from `len` down to 1, so the unsigned counter does not wrap. After a failure the tail
// of `p` already holds the bytes that came.
unsigned InputStream::readBuffer_reversed(void* p, unsigned len) {
    if (p == nullptr || len == 0) return 0;
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (unsigned i = len; i > 0; --i) {
        if (read(bytes + i - 1, 1) != 1) return 0;
    }
    return len;
}

bool InputStream::readRawINT8(int8_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawUINT8(uint8_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawINT16(int16_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawUINT16(uint16_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawINT32(int32_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawUINT32(uint32_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawLONG(long& v) { return impl::readWidened<int32_t>(*this, v); }
bool InputStream::readRawULONG(unsigned long& v) { return impl::readWidened<uint32_t>(*this, v); }
bool InputStream::readRawSIZE_T(size_t& v) { return impl::readWidened<uint32_t>(*this, v); }
bool InputStream::readRawSSIZE_T(ssize_t& v) { return impl::readWidened<int32_t>(*this, v); }
bool InputStream::readRawINT64(int64_t& v) { return impl::readExact(*this, v); }
bool InputStream::readRawUINT64(uint64_t& v) { return impl::readExact(*this, v); }

void InputStream::checkedReadBuffer(void* p, unsigned len) {
    if (len == 0) return;
    if (p == nullptr || read(p, len) != len) impl::readFailed();
}

void InputStream::checkedReadRawINT32(int32_t& v) {
    if (!readRawINT32(v)) impl::readFailed();
}
void InputStream::checkedReadRawUINT32(uint32_t& v) {
    if (!readRawUINT32(v)) impl::readFailed();
}
void InputStream::checkedReadRawLONG(long& v) {
    if (!readRawLONG(v)) impl::readFailed();
}
void InputStream::checkedReadRawULONG(unsigned long& v) {
    if (!readRawULONG(v)) impl::readFailed();
}
void InputStream::checkedReadRawSIZE_T(size_t& v) {
    if (!readRawSIZE_T(v)) impl::readFailed();
}
void InputStream::checkedReadRawSSIZE_T(ssize_t& v) {
    if (!readRawSSIZE_T(v)) impl::readFailed();
}
void InputStream::checkedReadRawINT64(int64_t& v) {
    if (!readRawINT64(v)) impl::readFailed();
}
void InputStream::checkedReadRawUINT64(uint64_t& v) {
    if (!readRawUINT64(v)) impl::readFailed();
}

void InputStream::readAll() {
    char chunk[impl::kChunk];
    while (read(chunk, sizeof chunk) != 0) {
    }
}

bool InputStream::readAll(OutputStream* out) {
    if (out == nullptr) {
        readAll();
        return true;
    }
    char chunk[impl::kChunk];
    for (;;) {
        unsigned n = read(chunk, sizeof chunk);
        if (n == 0) return true;
        // A chunk whose write fails has already been taken from the stream.
        if (!out->writeBuffer(chunk, n)) return false;
    }
}

bool InputStream::isSpace() {
    char chunk[impl::kChunk];
    for (;;) {
        unsigned n = read(chunk, sizeof chunk);
        if (n == 0) return true;
        for (unsigned i = 0; i < n; ++i) {
            // The cast matters: isspace is defined only for unsigned char values and EOF, and a
            // plain char above 0x7F may be negative. On false, the rest of the chunk is consumed
            // as well.
            if (!std::isspace(static_cast<unsigned char>(chunk[i]))) return false;
        }
    }
}

StreamWithPosition::~StreamWithPosition() {}
DirectAccessStream::~DirectAccessStream() {}

// ---------------------------------------------------------------- ByteBlockInputStream

ByteBlockInputStream::ByteBlockInputStream(const ByteBlock& block)
    : block(block), bytes(block.getData()), length(block.getLength()), position(0) {}

ByteBlockInputStream::ByteBlockInputStream(const void* bytes, unsigned length)
    : block(),
      bytes(static_cast<const unsigned char*>(bytes)),
      length(bytes == nullptr ? 0 : length),
      position(0) {}

unsigned ByteBlockInputStream::read(void* dest, unsigned n) {
    if (position >= length || dest == nullptr) return 0;
    // The test above keeps this subtraction from wrapping: length 10, position 8 and `n` 5 give a
    // count of 2.
    unsigned count = length - position;
    if (n < count) count = n;
    std::memcpy(dest, bytes + position, count);
    position += count;
    return count;
}

bool ByteBlockInputStream::resetStream() {
    position = 0;
    return length != 0;
}

bool ByteBlockInputStream::setCurrentPosition(int64_t p) {
    // The comparison is made in 64 bits before narrowing, so a position of 2^32 is refused rather
    // than cut to 0.
    if (p < 0 || p >= int64_t(length)) return false;
    position = unsigned(p);
    return true;
}

// ---------------------------------------------------------------- ByteBlockBuffer

namespace impl {
namespace {
constexpr unsigned long long kMaxBufferSize = 0xFFFFFFFFull;
constexpr unsigned long long kMinGrowth = 256;
}  // namespace
}  // namespace impl

ByteBlockBuffer::ByteBlockBuffer() : storage(nullptr), size(0), capacity(0), position(0) {}

ByteBlockBuffer::ByteBlockBuffer(const ByteBlockBuffer& other)
    : OutputStream(),
      DirectAccessInputStream(),
      storage(nullptr),
      size(other.size),
      capacity(other.capacity),
      position(other.position) {
    // Capacity 0 goes with null storage, so there is nothing to allocate or copy.
    if (capacity != 0) {
        storage = static_cast<unsigned char*>(std::malloc(capacity));
        if (storage == nullptr) Exception::throwException("Out of memory");
        if (size != 0) std::memcpy(storage, other.storage, size);
    }
}

ByteBlockBuffer::~ByteBlockBuffer() { std::free(storage); }

// From capacity 0 a need of 10 gives 256; from 256 a need of 300 gives 512 by doubling; from 512 a
// need of 2000 gives 2000. When it returns false, the storage and the sizes are unchanged.
bool ByteBlockBuffer::grow(unsigned long long need) {
    if (need <= capacity) return true;
    if (need > impl::kMaxBufferSize) return false;
    if (need < impl::kMinGrowth) need = impl::kMinGrowth;
    unsigned long long newCapacity = 2ull * capacity;
    if (newCapacity < need) newCapacity = need;
    // Doubling can pass the 32-bit limit; the capped value still covers `need`, which was checked
    // against the same limit above.
    if (newCapacity > impl::kMaxBufferSize) newCapacity = impl::kMaxBufferSize;
    // The result is kept apart until tested: when realloc fails the old block is still allocated,
    // and `storage` must go on owning it.
    unsigned char* block = static_cast<unsigned char*>(std::realloc(storage, newCapacity));
    if (block == nullptr) return false;
    storage = block;
    capacity = unsigned(newCapacity);
    return true;
}

void ByteBlockBuffer::growOrThrow(unsigned long long need) {
    if (!grow(need)) {
        Exception::throwException(need > impl::kMaxBufferSize ? "Buffer exceeds 4 GiB"
                                                              : "Out of memory");
    }
}

unsigned ByteBlockBuffer::write(const char* data, unsigned len) {
    if (data == nullptr || len == 0) return 0;
    // The sum is made in 64 bits so that an oversized total reaches `grow` unwrapped. `data` must
    // not point into this buffer, because growth may move the storage before the copy.
    if (!grow((unsigned long long)size + len)) return 0;
    std::memcpy(storage + size, data, len);
    size += len;
    return len;
}

void ByteBlockBuffer::ensureCapacity(unsigned n) { growOrThrow(n); }

// The read position is not adjusted: after a shrink below it, `read` returns 0 until the position
// is reset or the size passes it again.
void ByteBlockBuffer::setSize(unsigned n) {
    growOrThrow(n);
    size = n;
}

void ByteBlockBuffer::expand(unsigned n) {
    if (n == 0) return;
    growOrThrow((unsigned long long)size + n);
    size += n;
}

// Storage and capacity must be reset together: `grow` trusts `capacity`, so a stale one would let
// `write` copy to a null pointer.
void ByteBlockBuffer::clear() {
    std::free(storage);
    storage = nullptr;
    size = 0;
    capacity = 0;
    position = 0;
}

unsigned ByteBlockBuffer::read(void* dest, unsigned n) {
    // The position can lie beyond the size after `setSize` shrinks the buffer, hence `>=`; the
    // subtraction below would wrap otherwise.
    if (position >= size || dest == nullptr) return 0;
    unsigned count = size - position;
    if (n < count) count = n;
    std::memcpy(dest, storage + position, count);
    position += count;
    return count;
}

bool ByteBlockBuffer::resetStream() {
    position = 0;
    return size != 0;
}

bool ByteBlockBuffer::setCurrentPosition(int64_t p) {
    if (p < 0 || p >= int64_t(size)) return false;
    position = unsigned(p);
    return true;
}

ByteBlock ByteBlockBuffer::getByteBlock() const { return ByteBlock(storage, size); }

}  // namespace _jyx_telva_utl
