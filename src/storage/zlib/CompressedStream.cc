// gzip file streams and zlib-format streams (see the header for framing).
#include "storage/zlib/CompressedStream.h"

#include <zlib.h>

#include <cassert>
#include <climits>
#include <cstring>
#include <new>

namespace {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::String;

// gzread and gzwrite take int lengths: longer transfers go in pieces.
constexpr unsigned kGzPiece = 1u << 30;

// Positions past 4 GiB need a 64-bit z_off_t (gzseek/gztell).
static_assert(sizeof(z_off_t) >= 8, "gzip positions must be 64-bit");

}  // namespace

// ====================================================================== gzip files

namespace _jyx_telva_zlib {

// ---------------------------------------------------------------- output

CompressedOutputStream::CompressedOutputStream(const String& path)
    : handle(nullptr), path(path), mode() {}

CompressedOutputStream::CompressedOutputStream(const String& path, Mode mode)
    : handle(nullptr), path(path), mode(getGZopenMode(mode)) {}

CompressedOutputStream::~CompressedOutputStream() { close(); }

String CompressedOutputStream::getGZopenMode(int mode) {
    switch (mode) {
        case Write:
            return String("wb");
        case Append:
            return String("ab");
        default:
            return String();
    }
}

bool CompressedOutputStream::open() {
    close();
    if (path.isNull()) return false;
    if (mode.isNull()) mode = String("wb");
    handle = gzopen(path.c_str(), mode.c_str());
    return handle != nullptr;
}

int CompressedOutputStream::close() {
    if (handle == nullptr) return 0;
    int result = gzclose(handle);
    handle = nullptr;
    return result;
}

void CompressedOutputStream::flush() {
    if (handle != nullptr) gzflush(handle, Z_PARTIAL_FLUSH);
}

unsigned CompressedOutputStream::write(const char* data, unsigned len) {
    if (handle == nullptr || data == nullptr) return 0;
    unsigned done = 0;
    while (done < len) {
        unsigned piece = len - done < kGzPiece ? len - done : kGzPiece;
        int n = gzwrite(handle, data + done, piece);
        if (n <= 0) break;
        done += unsigned(n);
        if (unsigned(n) < piece) break;
    }
    return done;
}

bool CompressedOutputStream::resetStream() { return open(); }

void CompressedOutputStream::clearError() {
    if (handle != nullptr) gzclearerr(handle);
}

int64_t CompressedOutputStream::getCurrentPosition() const {
    if (handle == nullptr) return -1;
    return int64_t(gztell(handle));
}

bool CompressedOutputStream::setCurrentPosition(int64_t position) {
    if (handle == nullptr || position < 0) return false;
    return gzseek(handle, z_off_t(position), SEEK_SET) != -1;
}

// ---------------------------------------------------------------- input

CompressedInputStream::CompressedInputStream(const String& path)
    : handle(nullptr), path(path), mode(), status(DecompressionStatus::Ok) {}

CompressedInputStream::CompressedInputStream(const String& path, Mode mode)
    : handle(nullptr), path(path), mode(getGZopenMode(mode)), status(DecompressionStatus::Ok) {}

CompressedInputStream::~CompressedInputStream() { close(); }

String CompressedInputStream::getGZopenMode(int mode) {
    return mode == Read ? String("rb") : String();
}

bool CompressedInputStream::open() {
    close();
    status = DecompressionStatus::Ok;
    if (path.isNull()) return false;
    if (mode.isNull()) mode = String("rb");
    handle = gzopen(path.c_str(), mode.c_str());
    return handle != nullptr;
}

int CompressedInputStream::close() {
    if (handle == nullptr) return 0;
    int result = gzclose(handle);
    handle = nullptr;
    return result;
}

// Latches the gzip error state into `status`: Z_BUF_ERROR is zlib's "unexpected
// end of file", every other error means corrupt data or a failed read.
void CompressedInputStream::noteError() {
    int error = Z_OK;
    gzerror(handle, &error);
    if (error == Z_OK) return;
    if (error == Z_BUF_ERROR) {
        if (status == DecompressionStatus::Ok) status = DecompressionStatus::Truncated;
    } else {
        status = DecompressionStatus::Damaged;
    }
}

unsigned CompressedInputStream::read(void* dest, unsigned n) {
    if (handle == nullptr || dest == nullptr) return 0;
    // gzread answers -1 for a damaged file; as an unsigned count that would
    // read as 4 GiB, so a failure is 0 here and shows in getStatus().
    char* out = static_cast<char*>(dest);
    unsigned done = 0;
    while (done < n) {
        unsigned piece = n - done < kGzPiece ? n - done : kGzPiece;
        int got = gzread(handle, out + done, piece);
        if (got <= 0) break;
        done += unsigned(got);
        if (unsigned(got) < piece) break;
    }
    noteError();
    return done;
}

bool CompressedInputStream::resetStream() { return open(); }

void CompressedInputStream::clearError() {
    if (handle != nullptr) gzclearerr(handle);
    status = DecompressionStatus::Ok;
}

int64_t CompressedInputStream::getCurrentPosition() const {
    if (handle == nullptr) return -1;
    return int64_t(gztell(handle));
}

bool CompressedInputStream::setCurrentPosition(int64_t position) {
    if (handle == nullptr || position < 0) return false;
    return gzseek(handle, z_off_t(position), SEEK_SET) != -1;
}

}  // namespace _jyx_telva_zlib

// ====================================================================== zlib format

namespace _jyx_telva_pure_zlib {

// ---------------------------------------------------------------- deflate

// Invariants:
//   1. `ok` is true exactly while `stream` holds a live deflate state.
//   2. stream.next_out is null (room 0) or points into `buffer`, and the
//      bytes from `buffer` up to it are compressed output not yet handed to
//      `target`.
class CompressedOutputStream::Implementation {
  public:
    Implementation(OutputStream* target, int level) : target(target), ok(false) {
        std::memset(&stream, 0, sizeof stream);
        // zlib format, 15-bit window, memory level 8, default strategy.
        ok = deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Implementation() {
        if (ok) deflateEnd(&stream);
    }

    // Compresses `len` bytes; the count taken (0 once failed).
    unsigned write(const char* data, unsigned len);
    // Ends the current zlib stream into `target` and flushes it; unless
    // `final`, resets for a new stream.
    bool flush(bool final);
    // Hands the filled part of `buffer` to `target`; then the whole buffer is
    // output room again (`rewind`) or the room is null.
    bool flush_buffer(bool rewind);

  private:
    void invalidate() {
        ok = false;
        deflateEnd(&stream);
    }
    // Hands the filled part of `buffer` to `target`; false (and invalid) when
    // the target refuses it.
    bool handOver() {
        if (stream.next_out == nullptr) return true;
        unsigned filled = unsigned(stream.next_out - buffer);
        if (filled != 0 && !target->writeBuffer(buffer, filled)) {
            invalidate();
            return false;
        }
        return true;
    }
    void rewind() {
        stream.next_out = buffer;
        stream.avail_out = kBufferSize;
    }
    void noRoom() {
        stream.next_out = nullptr;
        stream.avail_out = 0;
    }

    OutputStream* target;
    z_stream stream;
    bool ok;
    Bytef buffer[kBufferSize];
};

bool CompressedOutputStream::Implementation::flush_buffer(bool rewindBuffer) {
    if (!ok) return false;
    if (!handOver()) return false;
    if (rewindBuffer)
        rewind();
    else
        noRoom();
    return true;
}

unsigned CompressedOutputStream::Implementation::write(const char* data, unsigned len) {
    if (!ok) return 0;
    if (stream.total_out > kStreamLimit || stream.total_in > kStreamLimit) {
        if (!flush(false)) return 0;
    }
    const uLong start = stream.total_in;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = len;
    for (;;) {
        if (stream.avail_out == 0) {
            if (!handOver()) return 0;
            rewind();
        }
        int result = deflate(&stream, Z_NO_FLUSH);
        unsigned consumed = unsigned(stream.total_in - start);
        if (result == Z_BUF_ERROR) {
            if (!flush_buffer(false)) return 0;
        } else if (result != Z_OK) {
            invalidate();
            return 0;
        }
        if (consumed == len) return len;
        if (stream.avail_in == 0) return consumed;
    }
}

bool CompressedOutputStream::Implementation::flush(bool final) {
    if (!ok) return false;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    // Z_FINISH with output room always makes progress; two fruitless
    // Z_BUF_ERRORs in a row would mean a broken state, not a full buffer.
    int fruitless = 0;
    for (;;) {
        int result;
        uLong before = stream.total_out;
        do {
            if (stream.avail_out == 0) {
                if (!handOver()) return false;
                rewind();
            }
            result = deflate(&stream, Z_FINISH);
        } while (result == Z_OK);
        if (result == Z_STREAM_END) {
            if (!flush_buffer(false)) return false;
            target->flush();
            if (!final && deflateReset(&stream) != Z_OK) invalidate();
            return true;
        }
        if (result == Z_BUF_ERROR && (stream.total_out != before || ++fruitless < 2)) {
            if (!flush_buffer(false)) return false;
            continue;
        }
        invalidate();
        return false;
    }
}

CompressedOutputStream::CompressedOutputStream(OutputStream* target)
    : implementation(new Implementation(target, Z_DEFAULT_COMPRESSION)) {}

CompressedOutputStream::CompressedOutputStream(OutputStream* target, int level)
    : implementation(new Implementation(target, level)) {}

CompressedOutputStream::~CompressedOutputStream() {
    implementation->flush(true);
    delete implementation;  // deflateEnd when still valid
}

void CompressedOutputStream::flush() { implementation->flush(false); }

bool CompressedOutputStream::flush_self(bool final) { return implementation->flush(final); }

unsigned CompressedOutputStream::write(const char* data, unsigned len) {
    if (data == nullptr) return 0;
    unsigned done = 0;
    while (done < len) {
        unsigned piece = len - done < kMaxPiece ? len - done : kMaxPiece;
        unsigned taken = implementation->write(data + done, piece);
        done += taken;
        if (taken < piece) break;
    }
    return done;
}

MostCompressedOutputStream::MostCompressedOutputStream(OutputStream* target)
    : CompressedOutputStream(target, 9) {}

// ---------------------------------------------------------------- inflate

// Invariants:
//   1. `ok` is true exactly while `stream` holds a live inflate state.
//   2. stream.next_in/avail_in is the unread part of `buffer`.
//   3. stream.total_in is the input taken by the current zlib stream: 0
//      between streams (inflateReset zeroes it).
//   4. `status` only worsens: Ok, then Truncated or Damaged.
class CompressedInputStream::Implementation {
  public:
    explicit Implementation(InputStream* source)
        : source(source),
          ok(false),
          sourceEnded(false),
          streamsEnded(0),
          status(DecompressionStatus::Ok) {
        std::memset(&stream, 0, sizeof stream);
        ok = inflateInit(&stream) == Z_OK;
        if (!ok) status = DecompressionStatus::Damaged;
    }
    ~Implementation() {
        if (ok) inflateEnd(&stream);
    }

    // Up to `length` inflated bytes; fewer only at the end or a fault.
    unsigned read(Bytef* dest, unsigned length);
    // True when compressed input remains or one more read of the source
    // brought some; a short read marks the source's end.
    bool fill_buffer();

    DecompressionStatus getStatus() const { return status; }

  private:
    void fail() {
        status = DecompressionStatus::Damaged;
        if (ok) inflateEnd(&stream);
        ok = false;
    }

    InputStream* source;
    z_stream stream;
    bool ok;
    bool sourceEnded;
    unsigned long streamsEnded;
    DecompressionStatus status;
    Bytef buffer[kBufferSize];
};

bool CompressedInputStream::Implementation::fill_buffer() {
    if (stream.avail_in != 0) return true;
    if (sourceEnded) return false;
    unsigned got = source->readBuffer(buffer, kBufferSize);
    if (got < kBufferSize) sourceEnded = true;
    stream.next_in = buffer;
    stream.avail_in = got;
    return got != 0;
}

unsigned CompressedInputStream::Implementation::read(Bytef* dest, unsigned length) {
    if (!ok || dest == nullptr || length == 0) return 0;
    stream.next_out = dest;
    stream.avail_out = length;
    uLong base = stream.total_out;
    unsigned carried = 0;  // bytes of streams that ended during this call
    for (;;) {
        if (stream.avail_in == 0 && !fill_buffer()) break;
        int result = inflate(&stream, Z_FINISH);
        unsigned produced = carried + unsigned(stream.total_out - base);
        if (result == Z_STREAM_END) {
            // A following zlib stream continues the same byte sequence.
            ++streamsEnded;
            if (inflateReset(&stream) != Z_OK) {
                fail();
                return produced;
            }
            base = stream.total_out;
            carried = produced;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            fail();
            return produced;
        }
        if (produced == length || stream.avail_out == 0) return produced;
    }
    // The source has ended: complete only at a stream boundary after at
    // least one stream (the writer always produces one).
    if ((stream.total_in != 0 || streamsEnded == 0) && status == DecompressionStatus::Ok) {
        status = DecompressionStatus::Truncated;
    }
    return carried + unsigned(stream.total_out - base);
}

CompressedInputStream::CompressedInputStream(InputStream* source)
    : implementation(new Implementation(source)) {}

CompressedInputStream::~CompressedInputStream() { delete implementation; }

unsigned CompressedInputStream::read(void* dest, unsigned n) {
    if (dest == nullptr) return 0;
    Bytef* out = static_cast<Bytef*>(dest);
    unsigned done = 0;
    while (done < n) {
        unsigned piece = n - done < kMaxPiece ? n - done : kMaxPiece;
        unsigned got = implementation->read(out + done, piece);
        done += got;
        if (got < piece) break;
    }
    return done;
}

DecompressionStatus CompressedInputStream::getStatus() const { return implementation->getStatus(); }

// ---------------------------------------------------------------- blocks

ByteBlock Compress::compressData(const void* data, unsigned len) {
    ByteBlockBuffer buffer;
    CompressedOutputStream out(&buffer, Z_DEFAULT_COMPRESSION);
    if (data != nullptr && len != 0 && !out.writeBuffer(data, len)) return ByteBlock();
    // A final flush: the destructor's flush then adds nothing.
    if (!out.flush_self(true)) return ByteBlock();
    return buffer.getByteBlock();
}

ByteBlock Compress::decompressData(const void* data, unsigned len) {
    DecompressionStatus status;
    return decompressData(data, len, status);
}

ByteBlock Compress::decompressData(const void* data, unsigned len, DecompressionStatus& status) {
    ByteBlockInputStream source(data, len);
    CompressedInputStream in(&source);
    ByteBlockBuffer target;
    bool held = in.readAll(&target);
    status = in.getStatus();
    // Past 4 GiB the buffer refuses more: what it holds is not the whole.
    if (!held) status = DecompressionStatus::Damaged;
    return target.getByteBlock();
}

}  // namespace _jyx_telva_pure_zlib
