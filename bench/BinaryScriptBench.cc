// The binary script writer and the transaction pairing.
//
// Events: one-bit value changes on tracks 1 to 1000 in turn, time advancing
// once per 1000 changes. Each is measured through the script writer
// (DbOutDatabaseBinaryScript::addEvent) and, as the baseline, as the same
// records written with the binary writer alone (the id byte, the values,
// the trailing length), both into a stream that discards the bytes and
// into the random-access compressed file. Counters: events per second and
// bytes per event.
//
// Pairing: start and end notifications with one transaction open at a time,
// through a resolver whose subclass accepts every transaction. Counter:
// heap allocations per pair (the transaction itself is one; a map entry
// would be more).
//
//   build/bench/binary_script_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "binary_script/TransactionsResolver.h"
#include "object/Finalizer.h"
#include "storage/binary_db/BinaryWriter.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "utl/OutputStream.h"

// Every allocation of the program is counted. (g++ takes the malloc and
// free inside the replaced operators for a mismatch.)
std::atomic<uint64_t> allocations{0};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::binary_db::BinaryWriter;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;

constexpr unsigned kTracks = 1000;

// Takes every byte and keeps none.
class Discard : public _jyx_telva_utl::OutputStream {
  public:
    unsigned write(const char*, unsigned len) override { return len; }
};

// A file in TMPDIR removed at the end.
class ScratchPath {
  public:
    ScratchPath() {
        const char* tmp = getenv("TMPDIR");
        path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/binary_script_bench_" +
               std::to_string(getpid());
    }
    ~ScratchPath() { unlink(path.c_str()); }
    std::string path;
};

// The records of one event as the writer makes them: a time step every
// 1000 events (id 15: timeinc, deltainc, current_delta), then "data1" (id 4:
// track, value).
inline void writeEventByHand(BinaryWriter& writer, uint64_t i) {
    if (i % kTracks == 0) {
        uint64_t start = writer.getPosition();
        writer.writeChar(15);
        writer.writeUINT64(10);
        writer.writeUINT64(0);
        writer.writeUINT64(0);
        writer.writeSymmetricUINT64(writer.getPosition() - start);
    }
    uint64_t start = writer.getPosition();
    writer.writeChar(4);
    writer.writeUINT32(uint32_t(i % kTracks + 1));
    writer.writeChar(char(i / kTracks & 1));
    writer.writeSymmetricUINT64(writer.getPosition() - start);
}

void report(benchmark::State& state, uint64_t events, uint64_t bytes) {
    state.SetItemsProcessed(int64_t(events));
    state.counters["bytes_per_event"] = events > 0 ? double(bytes) / double(events) : 0;
}

// The events through `writer`, whose time counter is `time`; closes it.
void writeEvents(benchmark::State& state, DbOutDatabaseBinaryScript& writer, uint64_t& time) {
    const uint64_t begin = writer.getWritePosition();
    uint64_t i = 0;
    for (auto _ : state) {
        if (i % kTracks == 0) time += 10;
        uint8_t bit = uint8_t(i / kTracks & 1);
        writer.addEvent((unsigned long)(i % kTracks + 1), &bit, 1);
        ++i;
    }
    writer.close();
    report(state, i, writer.getWritePosition() - begin);
}

void BM_ScriptWriter_Discarded(benchmark::State& state) {
    uint64_t time = 0, deltas = 0, current = 0;
    ObjRef<DbOutDatabaseBinaryScript> writer(new DbOutDatabaseBinaryScript(
        new DbOutDatabaseBinaryScript::StreamHolder(new Discard()), time, deltas, current));
    writeEvents(state, *writer, time);
    writer = nullptr;
    Finalizer::run();
}
BENCHMARK(BM_ScriptWriter_Discarded);

void BM_BinaryWriterAlone_Discarded(benchmark::State& state) {
    Discard sink;
    BinaryWriter writer(sink);
    uint64_t i = 0;
    for (auto _ : state) writeEventByHand(writer, i++);
    report(state, i, writer.getPosition());
}
BENCHMARK(BM_BinaryWriterAlone_Discarded);

void BM_ScriptWriter_Compressed(benchmark::State& state) {
    ScratchPath file;
    uint64_t time = 0, deltas = 0, current = 0;
    ObjRef<DbOutDatabaseBinaryScript> writer(
        new DbOutDatabaseBinaryScript(file.path.c_str(), time, deltas, current));
    writeEvents(state, *writer, time);
    writer = nullptr;
    Finalizer::run();
}
BENCHMARK(BM_ScriptWriter_Compressed);

void BM_BinaryWriterAlone_Compressed(benchmark::State& state) {
    ScratchPath file;
    _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream out(
        file.path.c_str(), _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream::Create);
    uint64_t i = 0, bytes;
    {
        BinaryWriter writer(out);
        for (auto _ : state) writeEventByHand(writer, i++);
        writer.flush();
        bytes = writer.getPosition();
    }
    report(state, i, bytes);
}
BENCHMARK(BM_BinaryWriterAlone_Compressed);

// ---------------------------------------------------------------------------

class AcceptAll : public _jyx_telva_v2::wave_db::TransactionsResolverBase {
  public:
    uint64_t written = 0;
    bool writeSingleTransaction(_jyx_telva_v2::wave_db::DbTlmTransaction*, uint64_t,
                                uint32_t) override {
        ++written;
        return true;
    }
};

void BM_PairingOneOpenAtATime(benchmark::State& state) {
    AcceptAll resolver;
    uint64_t t = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        resolver.startTransaction(t, t, (t & 1) != 0, 64, t);
        resolver.endTransaction(t, t + 1, t + 1);
        ++t;
    }
    const uint64_t made = allocations.load() - before;
    if (resolver.written != t) state.SkipWithError("not every transaction was written");
    state.SetItemsProcessed(int64_t(t));
    state.counters["allocations_per_pair"] = t > 0 ? double(made) / double(t) : 0;
}
BENCHMARK(BM_PairingOneOpenAtATime);

// For comparison: two open at a time, which goes through the maps.
void BM_PairingTwoOpen(benchmark::State& state) {
    AcceptAll resolver;
    uint64_t t = 1;
    resolver.startTransaction(0, 0, true, 64, 0);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        resolver.startTransaction(t, t, (t & 1) != 0, 64, t);
        resolver.endTransaction(t, t + 1, t + 1);
        ++t;
    }
    const uint64_t made = allocations.load() - before;
    state.SetItemsProcessed(int64_t(t - 1));
    state.counters["allocations_per_pair"] = t > 1 ? double(made) / double(t - 1) : 0;
}
BENCHMARK(BM_PairingTwoOpen);

}  // namespace
