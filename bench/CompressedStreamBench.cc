// Block inflate through the compressed-stream classes versus zlib's own
// `uncompress` into a buffer of the known size, on blocks shaped like the
// analysis database's tree blocks: 256 items of 8, 16 or 32 bytes (a time
// stamp rising by small steps and a slowly drifting value).
//
//   build/bench/compressed_stream_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "storage/zlib/CompressedStream.h"

namespace {

using _jyx_telva_pure_zlib::Compress;
using _jyx_telva_pure_zlib::CompressedInputStream;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::ByteBlockInputStream;

constexpr unsigned kItems = 256;

std::vector<unsigned char> makeBlock(unsigned itemSize) {
    std::vector<unsigned char> block(size_t(kItems) * itemSize);
    std::mt19937 gen(itemSize);
    uint64_t time = 1000000;
    double value = 0.5;
    for (unsigned i = 0; i < kItems; ++i) {
        time += 10 + gen() % 50;
        value += (int(gen() % 200) - 100) * 1e-4;
        unsigned char* item = block.data() + size_t(i) * itemSize;
        std::memcpy(item, &time, itemSize < 8 ? itemSize : 8);
        if (itemSize >= 16) std::memcpy(item + 8, &value, 8);
        if (itemSize >= 32) {
            uint64_t count = i / 3;
            uint64_t flags = gen() % 4;
            std::memcpy(item + 16, &count, 8);
            std::memcpy(item + 24, &flags, 8);
        }
    }
    return block;
}

struct Fixture {
    explicit Fixture(unsigned itemSize) : plain(makeBlock(itemSize)) {
        packed = Compress::compressData(plain.data(), unsigned(plain.size()));
    }
    std::vector<unsigned char> plain;
    ByteBlock packed;
};

void setCounters(benchmark::State& state, const Fixture& f) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.plain.size()));
    state.counters["block"] = double(f.plain.size());
    state.counters["packed"] = double(f.packed.getLength());
}

// zlib alone: one uncompress call into a buffer of the known size.
void BM_RawUncompress(benchmark::State& state) {
    Fixture f(unsigned(state.range(0)));
    std::vector<unsigned char> out(f.plain.size());
    for (auto _ : state) {
        uLongf len = uLongf(out.size());
        int result = uncompress(out.data(), &len, f.packed.getData(), f.packed.getLength());
        if (result != Z_OK || len != out.size()) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, f);
}

// The block reader's path: Compress::decompressData to a new ByteBlock.
void BM_DecompressData(benchmark::State& state) {
    Fixture f(unsigned(state.range(0)));
    for (auto _ : state) {
        ByteBlock block = Compress::decompressData(f.packed.getData(), f.packed.getLength());
        if (block.getLength() != f.plain.size()) state.SkipWithError("short block");
        benchmark::DoNotOptimize(block.getData());
    }
    setCounters(state, f);
}

// The stream classes into a buffer of the known size (no result block).
void BM_CompressedInputStream(benchmark::State& state) {
    Fixture f(unsigned(state.range(0)));
    std::vector<unsigned char> out(f.plain.size());
    for (auto _ : state) {
        ByteBlockInputStream source(f.packed.getData(), f.packed.getLength());
        CompressedInputStream in(&source);
        unsigned n = in.read(out.data(), unsigned(out.size()));
        if (n != out.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, f);
}

BENCHMARK(BM_RawUncompress)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_DecompressData)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_CompressedInputStream)->Arg(8)->Arg(16)->Arg(32);

}  // namespace
