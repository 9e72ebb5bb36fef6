// The read side of the stream family, positionable streams, and the
// byte-block streams.
//
// A subclass of InputStream supplies only the raw `read`; the base adds line,
// string and whole-stream reading, typed reads in machine byte order
// (little-endian) and checked reads that throw "Read failed". The LONG,
// ULONG, SIZE_T and SSIZE_T reads take 4 bytes whatever the native width
// (sign-extended for the signed ones), matching OutputStream's raw writes.
//
// Streams that can be positioned share DirectAccessStream as a virtual base,
// so a class that is both an output and an input stream has one position.
//
// Streams are not synchronised; each is used by one thread at a time.
#ifndef UTL_INPUTSTREAM_H
#define UTL_INPUTSTREAM_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class InputStream {
  public:
    // Reads one line byte by byte: "\n" ends the line and is not copied, nor
    // is a "\r" right before it or before the end of the stream; every other
    // byte ("\r" inside the line too) goes to `out` (null discards). False
    // only when the stream was already at its end; true when a "\n" was
    // read, the end came after at least one byte, or a write to `out`
    // failed.
    virtual bool readLine(OutputStream* out);
    // readLine, then "\n" to `out` when it returned true; the result of that
    // write, or false.
    virtual bool readLineWithEOL(OutputStream* out);
    // Reads up to and including a NUL byte or the end; the bytes before the
    // NUL go to `out` (null discards); stops early when a write fails.
    // Returns the number of bytes consumed, the NUL included.
    virtual unsigned readString(OutputStream* out);
    virtual ~InputStream();

    // The raw read of a subclass: copies up to `n` bytes to `dest` and returns
    // how many, 0 at the end.
    virtual unsigned read(void* dest, unsigned n) = 0;

    // 0 for a null `p` or `len` 0; else the result of `read`.
    unsigned readBuffer(void* p, unsigned len);
    // Reads `len` bytes one at a time into `p` from its last place to its
    // first (byte-order reversal). Returns `len`, or 0 for a null `p`, for
    // `len` 0 or as soon as a byte does not come.
    unsigned readBuffer_reversed(void* p, unsigned len);

    // The value's bytes in machine order; true when all came (the variable is
    // changed only then).
    bool readRawINT8(int8_t& v);
    bool readRawUINT8(uint8_t& v);
    bool readRawINT16(int16_t& v);
    bool readRawUINT16(uint16_t& v);
    bool readRawINT32(int32_t& v);
    bool readRawUINT32(uint32_t& v);
    bool readRawLONG(long& v);            // 4 bytes, sign-extended
    bool readRawULONG(unsigned long& v);  // 4 bytes
    bool readRawSIZE_T(size_t& v);        // 4 bytes
    bool readRawSSIZE_T(ssize_t& v);      // 4 bytes, sign-extended
    bool readRawINT64(int64_t& v);
    bool readRawUINT64(uint64_t& v);

    // As above, but throw "Read failed" when fewer bytes came.
    // checkedReadBuffer returns at once for `len` 0 and throws for a null `p`
    // with `len` > 0.
    void checkedReadBuffer(void* p, unsigned len);
    void checkedReadRawINT32(int32_t& v);
    void checkedReadRawUINT32(uint32_t& v);
    void checkedReadRawLONG(long& v);
    void checkedReadRawULONG(unsigned long& v);
    void checkedReadRawSIZE_T(size_t& v);
    void checkedReadRawSSIZE_T(ssize_t& v);
    void checkedReadRawINT64(int64_t& v);
    void checkedReadRawUINT64(uint64_t& v);

    // Reads and discards everything, 1024 bytes at a time.
    void readAll();
    // Copies everything to `out` in chunks of up to 1024 bytes: true at the
    // end, false when a write fails. A null `out` discards (true).
    bool readAll(OutputStream* out);
    // Consumes the rest of the stream; false at the first byte that is not
    // white space (C isspace), true at the end.
    bool isSpace();
};

class StreamWithPosition {
  public:
    // The position of the next byte read or written.
    virtual int64_t getCurrentPosition() const = 0;
    virtual ~StreamWithPosition();
};

class DirectAccessStream : public StreamWithPosition {
  public:
    int64_t getCurrentPosition() const override = 0;
    ~DirectAccessStream() override;
    // Forgets an error or end-of-stream state.
    virtual void clearError() = 0;
    // Back to position 0; whether the stream has anything to read there.
    virtual bool resetStream() = 0;
    // Moves to `position`; false (and no move) when it is refused.
    virtual bool setCurrentPosition(int64_t position) = 0;
};

class DirectAccessOutputStream : public OutputStream, public virtual DirectAccessStream {};

class DirectAccessInputStream : public InputStream, public virtual DirectAccessStream {};

// Reads a ByteBlock (shared), or caller-owned bytes that are not copied.
class ByteBlockInputStream : public DirectAccessInputStream {
  public:
    explicit ByteBlockInputStream(const ByteBlock& block);
    // Reads `length` bytes at `bytes` in place; they must outlive the stream.
    ByteBlockInputStream(const void* bytes, unsigned length);

    unsigned read(void* dest, unsigned n) override;
    // Position 0; whether there is anything to read.
    bool resetStream() override;
    int64_t getCurrentPosition() const override { return position; }
    // Accepts 0 <= position < length: the end itself is refused, and so is
    // every position of an empty stream.
    bool setCurrentPosition(int64_t position) override;
    void clearError() override {}

  private:
    ByteBlock block;
    const unsigned char* bytes;
    unsigned length;
    unsigned position;
};

// A growable memory buffer written as an OutputStream (appending at `size`)
// and read back as a positioned input stream (reading at `position`); the two
// cursors are independent, and resetStream is the usual step between filling
// and reading.
//
// Growth: when a total `need` exceeds the capacity, `need` is raised to at
// least 256 and the capacity becomes max(2 * capacity, need), contents kept.
// Sizes are 32-bit: growth past 4 GiB is refused (`write` accepts nothing;
// the other growing operations throw), never wrapped.
class ByteBlockBuffer : public OutputStream, public DirectAccessInputStream {
  public:
    ByteBlockBuffer();
    // A copy of the other's first `size` bytes in storage of its capacity,
    // with its size, capacity and read position; output-stream defaults.
    ByteBlockBuffer(const ByteBlockBuffer& other);
    ByteBlockBuffer& operator=(const ByteBlockBuffer&) = delete;
    ~ByteBlockBuffer() override;

    // Appends; 0 for a null source or `len` 0.
    unsigned write(const char* data, unsigned len) override;

    // Capacity for a total of `n` bytes; size unchanged.
    void ensureCapacity(unsigned n);
    // Capacity for `n` bytes, then size `n` (new bytes uninitialised;
    // shrinking only lowers the size).
    void setSize(unsigned n);
    // Adds `n` (uninitialised) bytes to the size; nothing for 0.
    void expand(unsigned n);
    // Frees the storage: size, capacity and read position 0.
    void clear();

    // Reads at the read position; 0 at or past the size.
    unsigned read(void* dest, unsigned n) override;
    bool resetStream() override;
    int64_t getCurrentPosition() const override { return position; }
    // Accepts 0 <= position < size.
    bool setCurrentPosition(int64_t position) override;
    void clearError() override {}

    // A new block holding the first `size` bytes; the null block when empty.
    ByteBlock getByteBlock() const;

    // The bytes written (null before the first growth); valid until the next
    // growth.
    unsigned char* getData() const { return storage; }
    unsigned getSize() const { return size; }
    unsigned getCapacity() const { return capacity; }

  private:
    bool grow(unsigned long long need);
    void growOrThrow(unsigned long long need);

    unsigned char* storage;
    unsigned size;
    unsigned capacity;
    unsigned position;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_INPUTSTREAM_H
