/*
 * Inflates and deflates whole buffers in single libdeflate calls, with no state carried from one
 * call to the next except reusable per-thread objects. Inflation writes into the caller's memory
 * and walks over back-to-back streams. Deflation writes into a buffer owned by the thread and
 * hands out a pointer to it. Since those objects are thread-local, no locking is needed, but a
 * result must be used or copied before the same thread deflates again.
 */
#include "storage/zlib/WholeBufferZlib.h"

#include <libdeflate.h>

#include <memory>
#include <vector>

namespace _jyx_telva_pure_zlib {

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

constexpr int kLevels = 13;

// The calling thread's compressors (one per level) and output buffer.
struct Compressors {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> byLevel[kLevels];
    // Shared by all levels and never shrunk: a deflateStream call at any level overwrites the
    // previous result or moves it by growing.
    std::vector<unsigned char> output;
};

}  // namespace

bool inflateStreams(const void* data, size_t length, unsigned char* out, size_t capacity,
                    size_t& produced) {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor;
    produced = 0;
    if (data == nullptr || length == 0 || out == nullptr) return false;
    if (!decompressor) {
        decompressor.reset(libdeflate_alloc_decompressor());
        if (!decompressor) return false;
    }
    const unsigned char* in = static_cast<const unsigned char*>(data);
    while (length != 0) {
        size_t taken = 0;
        size_t given = 0;
        // Each stream gets only the capacity its predecessors left. `taken` tells where the next
        // one begins: two streams of 40 and 60 bytes in a 100-byte input take two passes.
        if (libdeflate_zlib_decompress_ex(decompressor.get(), in, length, out + produced,
                                          capacity - produced, &taken,
                                          &given) != LIBDEFLATE_SUCCESS ||
            taken == 0 || taken > length)
            return false;
        in += taken;
        length -= taken;
        produced += given;
    }
    return true;
}

bool deflateStream(const void* data, size_t length, int level, const unsigned char*& out,
                   size_t& outLength) {
    thread_local Compressors compressors;
    if (level < 0 || level >= kLevels || (data == nullptr && length != 0)) return false;
    auto& compressor = compressors.byLevel[level];
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor) return false;
    }
    // The bound is the worst case for this length, so a buffer of that size cannot be too small
    // for the stream.
    size_t bound = libdeflate_zlib_compress_bound(compressor.get(), length);
    if (compressors.output.size() < bound) compressors.output.resize(bound);
    outLength = libdeflate_zlib_compress(compressor.get(), data, length, compressors.output.data(),
                                         compressors.output.size());
    out = compressors.output.data();
    return outLength != 0;
}

}  // namespace _jyx_telva_pure_zlib
