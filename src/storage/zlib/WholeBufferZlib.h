// zlib-format data held whole in memory, through libdeflate: the tree blocks
// of the analysis database, each stored as one zlib stream (RFC 1950) of a
// few kilobytes.
//
// libdeflate decodes the same streams as zlib, about twice as fast, straight
// into the caller's buffer: no stream state to set up, no sliding window to
// copy into, no scratch buffer between it and the destination. What it
// writes is valid zlib data that zlib reads back (and the reverse). The
// streaming classes of CompressedStream.h stay on zlib.
//
// Each thread keeps one decompressor and one compressor per level, made on
// first use and freed when the thread ends.
#ifndef STORAGE_ZLIB_WHOLEBUFFERZLIB_H
#define STORAGE_ZLIB_WHOLEBUFFERZLIB_H

#include <cstddef>
#include <cstdint>

namespace _jyx_telva_pure_zlib {

// The default zlib level (what Z_DEFAULT_COMPRESSION stands for).
constexpr int kDefaultLevel = 6;

// Inflates the sequence of complete zlib streams at `data` (`length` bytes,
// at least one stream) into `out`, which holds `capacity` bytes; `produced`
// receives the inflated length. False, with `out` holding anything, when the
// data is empty, damaged, truncated inside a stream, followed by bytes that
// do not start a stream, or would inflate to more than `capacity` bytes.
bool inflateStreams(const void* data, size_t length, unsigned char* out, size_t capacity,
                    size_t& produced);

// Deflates `length` bytes at `data` into one zlib stream at `level` (0 to
// 12; 1 to 9 mean what they mean to zlib, 10 to 12 compress harder still).
// The stream is held by the calling thread until its next call with the same
// level: `out` and `outLength` receive it. False when the level is out of
// range or memory runs out.
bool deflateStream(const void* data, size_t length, int level, const unsigned char*& out,
                   size_t& outLength);

}  // namespace _jyx_telva_pure_zlib

#endif  // STORAGE_ZLIB_WHOLEBUFFERZLIB_H
