// Streams that compress with zlib.
//
// Two families:
//   - _jyx_telva_zlib: gzip files on disk, written and read by path through
//     zlib's gz functions (the design database file is one).
//   - _jyx_telva_pure_zlib: streams that deflate into another OutputStream or
//     inflate from another InputStream in the zlib format (RFC 1950: two-byte
//     header, deflate data, Adler-32 of the uncompressed bytes), and Compress,
//     which turns a byte range into one compressed ByteBlock and back (the
//     analysis database's tree blocks).
//
// zlib-format framing: every flush of a CompressedOutputStream ends the
// current zlib stream and starts a new one, so what its target receives is a
// sequence of complete zlib streams; CompressedInputStream reads such a
// sequence as one continuous byte sequence (empty streams contribute
// nothing). A stream that was flushed and is then destroyed appends one more,
// empty, zlib stream of 8 bytes. No single zlib stream takes much more than
// 1 GiB in or out: past kStreamLimit bytes the writer starts a new one.
//
// Neither family throws. Failures show as 0, -1 or false results; readers
// also keep a DecompressionStatus so that truncated or damaged input is never
// passed off as complete data.
//
// Each stream belongs to one thread.
#ifndef STORAGE_ZLIB_COMPRESSEDSTREAM_H
#define STORAGE_ZLIB_COMPRESSEDSTREAM_H

#include <cstdint>

#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

typedef struct gzFile_s* gzFile;

namespace _jyx_telva_pure_zlib {

// What a reader has seen of its compressed input so far.
enum class DecompressionStatus {
    Ok,         // no fault so far; at the end: every zlib stream was complete
    Truncated,  // the input ended inside a stream (or held no stream at all)
    Damaged,    // the input is not valid compressed data, or reading failed
};

}  // namespace _jyx_telva_pure_zlib

namespace _jyx_telva_zlib {

using _jyx_telva_pure_zlib::DecompressionStatus;

// Writes a gzip file. Closed until `open`; may be reopened with
// `resetStream`.
class CompressedOutputStream : public _jyx_telva_utl::DirectAccessOutputStream {
  public:
    enum Mode {
        Write = 0,   // "wb": create or empty the file
        Append = 1,  // "ab": add a gzip member at the end
    };

    // A closed stream on `path` in mode "wb".
    explicit CompressedOutputStream(const _jyx_telva_utl::String& path);
    // A closed stream on `path` in `mode` (an unknown mode means "wb").
    CompressedOutputStream(const _jyx_telva_utl::String& path, Mode mode);

    // gzflush with Z_PARTIAL_FLUSH while open: everything written so far can
    // be read back from the file.
    void flush() override;
    // Closes the file (gzclose) if open.
    ~CompressedOutputStream() override;
    // Compresses `len` bytes; returns the number of uncompressed bytes taken,
    // 0 while closed or on a failure.
    unsigned write(const char* data, unsigned len) override;

    // Closes the file if open and opens it again with its mode; "wb" empties
    // it. True when the file is open afterwards.
    bool resetStream() override;
    // gzclearerr while open.
    void clearError() override;
    // The uncompressed position (gztell), -1 while closed.
    int64_t getCurrentPosition() const override;
    // Moves to the uncompressed `position` (gzseek from the start, 64-bit).
    // Only forward moves are possible (the gap is written as zero bytes);
    // false for a backward or negative position and while closed.
    bool setCurrentPosition(int64_t position) override;

    // Closes a file still open, then opens `path` (nothing when the path is
    // the null String) with the mode, "wb" when none was given. True when the
    // file is open.
    bool open();
    // gzclose and its result (0 when all went well); 0 when already closed.
    int close();
    bool isOpen() const { return handle != nullptr; }

    // The gzopen mode of `mode`: Write gives "wb", Append "ab", anything
    // else the null String.
    static _jyx_telva_utl::String getGZopenMode(int mode);

  private:
    gzFile handle;
    _jyx_telva_utl::String path;
    _jyx_telva_utl::String mode;  // null means "wb"
};

// Reads a gzip file (a file without the gzip magic reads as it is).
class CompressedInputStream : public _jyx_telva_utl::DirectAccessInputStream {
  public:
    enum Mode {
        Read = 0,  // "rb"
    };

    // A closed stream on `path` in mode "rb".
    explicit CompressedInputStream(const _jyx_telva_utl::String& path);
    CompressedInputStream(const _jyx_telva_utl::String& path, Mode mode);
    ~CompressedInputStream() override;

    // Up to `n` uncompressed bytes into `dest`; how many came, 0 at the end,
    // while closed, and once the file proved damaged (see getStatus).
    unsigned read(void* dest, unsigned n) override;

    // Reopens the file at its start; true when it is open.
    bool resetStream() override;
    // gzclearerr while open; the status becomes Ok again.
    void clearError() override;
    // The uncompressed position (gztell), -1 while closed.
    int64_t getCurrentPosition() const override;
    // Moves to the uncompressed `position` (gzseek from the start, 64-bit;
    // a backward move rereads from the start). False for a negative position
    // and while closed.
    bool setCurrentPosition(int64_t position) override;

    // As CompressedOutputStream::open, the default mode being "rb".
    bool open();
    int close();
    bool isOpen() const { return handle != nullptr; }

    // Whether the file read so far was sound: Truncated when the file ended
    // inside a gzip member, Damaged for corrupt data or a failed read. Kept
    // after close(); reset by open, resetStream and clearError.
    DecompressionStatus getStatus() const { return status; }

    // Read gives "rb", anything else the null String.
    static _jyx_telva_utl::String getGZopenMode(int mode);

  private:
    void noteError();

    gzFile handle;
    _jyx_telva_utl::String path;
    _jyx_telva_utl::String mode;  // null means "rb"
    DecompressionStatus status;
};

}  // namespace _jyx_telva_zlib

namespace _jyx_telva_pure_zlib {

// Bytes of compressed data a zlib-format stream keeps between it and its
// target or source.
constexpr unsigned kBufferSize = 5120;
// The largest piece one zlib call is given; longer writes and reads are cut.
constexpr unsigned kMaxPiece = 536870911;  // 2^29 - 1
// A zlib stream that has taken in or given out more than this is ended and a
// new one started before the next write.
constexpr unsigned long kStreamLimit = 1073741822;  // 2^30 - 2

// Deflates what is written into `target` in the zlib format.
//
// Usable from construction until a failure (a write refused by the target or
// a zlib error): from then on `write` returns 0, flushes return false and
// nothing more reaches the target; what was passed on before stays there.
// While writing, compressed bytes reach the target only in whole kBufferSize
// chunks; the rest waits for a flush.
class CompressedOutputStream : public _jyx_telva_utl::OutputStream {
  public:
    // Default compression level (Z_DEFAULT_COMPRESSION). `target` is not
    // owned and must outlive this stream.
    explicit CompressedOutputStream(_jyx_telva_utl::OutputStream* target);
    // Compression level `level` (-1, or 0 to 9; any other value makes a
    // stream that accepts nothing).
    CompressedOutputStream(_jyx_telva_utl::OutputStream* target, int level);

    // Ends the current zlib stream into the target, flushes the target and
    // starts a new zlib stream.
    void flush() override;
    // Ends the current zlib stream into the target (even after a flush, so
    // one empty stream follows then), then releases the zlib state.
    ~CompressedOutputStream() override;
    // Compresses `len` bytes; returns how many were taken (all of them unless
    // the stream failed).
    unsigned write(const char* data, unsigned len) override;

    // Ends the current zlib stream into the target and flushes the target;
    // unless `final`, a new zlib stream is started (a final flush leaves the
    // stream finished: later flushes add nothing). False once the stream has
    // failed.
    bool flush_self(bool final);

    class Implementation;

  private:
    Implementation* implementation;
};

// A CompressedOutputStream at level 9.
class MostCompressedOutputStream : public CompressedOutputStream {
  public:
    explicit MostCompressedOutputStream(_jyx_telva_utl::OutputStream* target);
};

// Inflates the zlib-format bytes of `source` (a sequence of zlib streams).
// A short read from the source is taken as its end, so the source must fill
// every read but the last.
class CompressedInputStream : public _jyx_telva_utl::InputStream {
  public:
    // `source` is not owned and must outlive this stream.
    explicit CompressedInputStream(_jyx_telva_utl::InputStream* source);
    ~CompressedInputStream() override;

    // Up to `n` inflated bytes into `dest`; fewer only at the end of the data
    // or at a fault. After a fault (see getStatus) every read returns 0.
    unsigned read(void* dest, unsigned n) override;

    // Damaged once invalid data was met, Truncated once the source ended
    // inside a zlib stream or before any complete one, else Ok.
    DecompressionStatus getStatus() const;

    class Implementation;

  private:
    Implementation* implementation;
};

class Compress {
  public:
    // One zlib stream (default level) of the `len` bytes at `data`; 0 bytes
    // (or a null `data`) give the 8-byte empty stream. The null ByteBlock
    // only when compression failed (out of memory).
    static _jyx_telva_utl::ByteBlock compressData(const void* data, unsigned len);

    // The bytes inflated from the sequence of zlib streams at `data`. Damaged
    // data yields the bytes inflated before the damage, and data that is not
    // zlib the null ByteBlock; nothing is thrown. Use the form with a status
    // to tell such a result from complete data.
    static _jyx_telva_utl::ByteBlock decompressData(const void* data, unsigned len);
    // As above; `status` tells whether the result is the complete data (data
    // that inflates to 4 GiB or more is cut there and reported Damaged).
    static _jyx_telva_utl::ByteBlock decompressData(const void* data, unsigned len,
                                                    DecompressionStatus& status);
};

}  // namespace _jyx_telva_pure_zlib

#endif  // STORAGE_ZLIB_COMPRESSEDSTREAM_H
