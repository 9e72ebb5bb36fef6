// Varint encoding and decoding through BinaryWriter and BinaryReader versus a
// tight hand-written loop over a plain byte array in the same big-endian
// base-128 format. The values mix widths the way a binary script does: most
// are small (times, ids), some medium, a few full-width.
//
//   build/bench/binary_stream_bench --benchmark_min_time=0.5
//
// items_per_second counts values; bytes_per_second counts encoded bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace {

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::NullOutputStream;
using _jyx_telva_v2::binary_db::BinaryReader;
using _jyx_telva_v2::binary_db::BinaryWriter;

// The encoded arrays carry no count, so the decoding loops below rely on this constant to stop
// exactly at the end of the data.
constexpr std::size_t kValues = 1 << 20;

// 40 % below 2^7, 30 % below 2^14, 20 % below 2^21 (2^42 for 64 bits), 10 %
// anywhere.
template <class T>
std::vector<T> makeValues() {
    // The seed is fixed, so every run and both sides of each comparison work on the same values.
    std::mt19937_64 gen(42);
    std::vector<T> values(kValues);
    const unsigned bits = sizeof(T) * 8;
    for (T& v : values) {
        unsigned pick = unsigned(gen() % 10);
        unsigned width = pick < 4 ? 7 : pick < 7 ? 14 : pick < 9 ? (bits == 64 ? 42 : 21) : bits;
        uint64_t r = gen();
        // A shift by 64 would be undefined, so full-width 64-bit values skip the mask. Width 14
        // keeps r & 0x3FFF, that is 0 to 16383, so a value may also come out shorter than its
        // class.
        v = T(width >= 64 ? r : r & ((uint64_t(1) << width) - 1));
    }
    return values;
}

// Made on the first call for each T and shared from then on. The benchmarks fetch their data
// before the timed loop, so generating it is not measured.
template <class T>
const std::vector<T>& values() {
    static const std::vector<T> v = makeValues<T>();
    return v;
}

// The values of T as BinaryWriter encodes them, built once. The decoders read these bytes, and the
// hand-written encoder takes its array size from them.
template <class T>
const std::vector<unsigned char>& encoded() {
    static const std::vector<unsigned char> bytes = [] {
        ByteBlockBuffer out;
        {
            // The inner scope destroys the writer before the buffer's bytes are copied out below.
            BinaryWriter writer(out);
            for (T v : values<T>()) {
                // Both branches are compiled for either T, hence the casts; only the one matching
                // the width of T runs.
                if (sizeof(T) == 4)
                    writer.writeUINT32(uint32_t(v));
                else
                    writer.writeUINT64(uint64_t(v));
            }
        }
        return std::vector<unsigned char>(out.getData(), out.getData() + out.getSize());
    }();
    return bytes;
}

// Call this after the timed loop: it may be the first to ask for the encoded bytes, and would then
// build them.
template <class T>
void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(encoded<T>().size()));
}

// ------------------------------------------------------------- decoding

void BM_Decode32_BinaryReader(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = encoded<uint32_t>();
    // The narrowing to unsigned loses nothing: at no more than 9 bytes a value, the array stays
    // under 10 million bytes.
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    for (auto _ : state) {
        // One reader serves all iterations, so each pass has to go back to the first byte before
        // it decodes the whole array again.
        reader.goToReadPosition(0);
        uint32_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) sum += reader.readUINT32();
        // The sum may wrap, which is harmless: it exists only so that the compiler cannot drop the
        // decoding.
        benchmark::DoNotOptimize(sum);
    }
    setCounters<uint32_t>(state);
}
BENCHMARK(BM_Decode32_BinaryReader);

void BM_Decode32_HandLoop(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = encoded<uint32_t>();
    for (auto _ : state) {
        const unsigned char* p = bytes.data();
        uint32_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            // The high bit of a byte says that another follows, and the most significant group
            // comes first. 300 is stored as 0x82 0x2C: 0x82 leaves 2, then 2 << 7 | 0x2C gives
            // 300. There is no bounds check, so the bytes must hold kValues complete values.
            uint32_t v = *p++;
            if (v & 0x80) {
                v &= 0x7F;
                uint32_t b;
                do {
                    b = *p++;
                    v = (v << 7) | (b & 0x7F);
                } while (b & 0x80);
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounters<uint32_t>(state);
}
BENCHMARK(BM_Decode32_HandLoop);

void BM_Decode64_BinaryReader(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = encoded<uint64_t>();
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    for (auto _ : state) {
        reader.goToReadPosition(0);
        uint64_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) sum += reader.readUINT64();
        benchmark::DoNotOptimize(sum);
    }
    setCounters<uint64_t>(state);
}
BENCHMARK(BM_Decode64_BinaryReader);

void BM_Decode64_HandLoop(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = encoded<uint64_t>();
    for (auto _ : state) {
        const unsigned char* p = bytes.data();
        uint64_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            uint64_t v = *p++;
            if (v & 0x80) {
                v &= 0x7F;
                // Counts the bytes taken so far. Eight bytes give 56 bits and the ninth supplies
                // the last 8, so its high bit is data; the loop has to break there before the
                // condition tests that bit.
                int n = 1;
                uint64_t b;
                do {
                    b = *p++;
                    if (++n == 9) {  // the ninth byte is whole
                        v = (v << 8) | b;
                        break;
                    }
                    v = (v << 7) | (b & 0x7F);
                } while (b & 0x80);
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounters<uint64_t>(state);
}
BENCHMARK(BM_Decode64_HandLoop);

// ------------------------------------------------------------- encoding

void BM_Encode32_BinaryWriter(benchmark::State& state) {
    const std::vector<uint32_t>& v = values<uint32_t>();
    BinaryWriter writer(*NullOutputStream::singleton());
    for (auto _ : state) {
        for (uint32_t x : v) writer.writeUINT32(x);
        benchmark::ClobberMemory();
    }
    setCounters<uint32_t>(state);
}
BENCHMARK(BM_Encode32_BinaryWriter);

void BM_Encode32_HandLoop(benchmark::State& state) {
    const std::vector<uint32_t>& v = values<uint32_t>();
    // The loop stores without bounds checks, so the array is sized from the writer's encoding of
    // the same values, with 8 bytes to spare.
    std::vector<unsigned char> out(encoded<uint32_t>().size() + 8);
    for (auto _ : state) {
        unsigned char* p = out.data();
        for (uint32_t x : v) {
            // Besides being the short path for one-byte values, this keeps zero away from
            // __builtin_clz, whose result is undefined for it.
            if (x < 0x80) {
                *p++ = static_cast<unsigned char>(x);
                continue;
            }
            // (38 - clz) / 7 is the number of 7-bit groups, rounded up. For 300, clz is 23, so 15
            // / 7 gives 2 groups and shift starts at 7; the bytes are 0x82, then 0x2C. A full
            // 32-bit value takes 5 groups and starts at 28.
            int shift = 7 * ((38 - __builtin_clz(x)) / 7 - 1);
            // Bits of higher groups left in x >> shift do no harm: bit 7 is set anyway and the
            // cast drops the rest.
            for (; shift > 0; shift -= 7) *p++ = static_cast<unsigned char>(0x80 | (x >> shift));
            *p++ = static_cast<unsigned char>(x & 0x7F);
        }
        // Exposing the pointer makes the array's contents count as observed, so the clobber below
        // forces the stores to be kept.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters<uint32_t>(state);
}
BENCHMARK(BM_Encode32_HandLoop);

void BM_Encode64_BinaryWriter(benchmark::State& state) {
    const std::vector<uint64_t>& v = values<uint64_t>();
    BinaryWriter writer(*NullOutputStream::singleton());
    for (auto _ : state) {
        for (uint64_t x : v) writer.writeUINT64(x);
        benchmark::ClobberMemory();
    }
    setCounters<uint64_t>(state);
}
BENCHMARK(BM_Encode64_BinaryWriter);

// Symmetric values: forwards and backwards.
const std::vector<unsigned char>& symmetricEncoded() {
    static const std::vector<unsigned char> bytes = [] {
        ByteBlockBuffer out;
        {
            BinaryWriter writer(out);
            for (uint32_t v : values<uint32_t>()) writer.writeSymmetricUINT32(v);
        }
        return std::vector<unsigned char>(out.getData(), out.getData() + out.getSize());
    }();
    return bytes;
}

void BM_DecodeSymmetric32_Forward(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = symmetricEncoded();
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    for (auto _ : state) {
        reader.goToReadPosition(0);
        uint32_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) sum += reader.readSymmetricUINT32();
        benchmark::DoNotOptimize(sum);
    }
    // Set directly because setCounters would count the bytes of the plain encoding, not of the
    // symmetric one.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeSymmetric32_Forward);

void BM_DecodeSymmetric32_Backward(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = symmetricEncoded();
    ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(in);
    for (auto _ : state) {
        // Each pass starts from the last kBufferSize bytes of the array. The subtraction is
        // unsigned, so the encoding must be at least that long.
        reader.readInFullBufferAtPosition(bytes.size() - BinaryReader::kBufferSize,
                                          BinaryReader::kBufferSize);
        uint32_t sum = 0;
        // The values arrive last to first, but addition does not depend on order, so the sum
        // equals that of the forward pass.
        for (std::size_t i = 0; i < kValues; ++i) sum += reader.readSymmetricUINT32Backwards();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeSymmetric32_Backward);

}  // namespace
