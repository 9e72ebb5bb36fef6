// The converter: a run's binary script converted into a wave database
// (tools/v2-converter/Conversion.h).
//
// The recording: value changes on tracks 1 to 1000 in turn (1-byte and
// 4-byte values alternating by track), the time advancing once per 1000
// changes, so about one record in a thousand is a time step; written once
// per size through the binary-script writer into the compressed file. Each
// iteration converts the whole recording into a fresh wave database
// (simulation-time mode), in slices of 200000 records as the converter
// program does. Counter: records per second (the definitions, the track
// declarations and the time steps counted as records).
//
//   build/bench/converter_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "object/Finalizer.h"
#include "utl/String.h"
#include "v2-converter/Conversion.h"

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::converter::Conversion;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;
using _jyx_telva_v2::wave_db::DbTrackSpecification;

constexpr unsigned kTracks = 1000;

class Track : public DbTrackSpecification {
  public:
    explicit Track(unsigned n) : descriptor(("<track " + std::to_string(n) + ">").c_str()) {}
    String getDescriptorString() const override { return descriptor; }
    String getVisibleName() const override { return descriptor; }
    String getSimpleVisibleName() const override { return descriptor; }
    String getTypeVisibleName() const override { return String("int"); }
    uint32_t getCscValueKind() const override { return 5; }
    uint32_t getTlmKind() const override { return 4; }
    bool mustBeTracedWithParent() const override { return false; }
    String getVisibleNameDescriptorString() const override { return String(); }

  private:
    String descriptor;
};

// Files in TMPDIR removed at the end.
class Scratch {
  public:
    explicit Scratch(const char* name) {
        const char* tmp = getenv("TMPDIR");
        path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/converter_bench_" + name +
               "_" + std::to_string(getpid());
    }
    ~Scratch() { unlink(path.c_str()); }
    std::string path;
};

// A recording of `events` value changes at `path`.
void writeRecording(const std::string& path, uint64_t events) {
    uint64_t time = 0, deltas = 0, current = 0;
    ObjRef<DbOutDatabaseBinaryScript> writer(
        new DbOutDatabaseBinaryScript(path.c_str(), time, deltas, current));
    uint32_t ids[kTracks];
    for (unsigned t = 0; t < kTracks; ++t)
        ids[t] = writer->initializeDatabaseTrack(Track(t), t % 2 == 0 ? 1 : 4);
    for (uint64_t i = 0; i < events; ++i) {
        if (i % kTracks == 0) time += 10;
        const unsigned t = unsigned(i % kTracks);
        const uint32_t value = uint32_t(i / kTracks);
        writer->addEvent(ids[t], &value, t % 2 == 0 ? 1 : 4);
    }
    writer->close();
    writer = nullptr;
    Finalizer::run();
}

void BM_ConvertRecording(benchmark::State& state) {
    Scratch script("script"), wave("wave");
    writeRecording(script.path, uint64_t(state.range(0)));
    uint64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        unlink(wave.path.c_str());
        state.ResumeTiming();
        Conversion conversion(script.path, wave.path, false, false);
        do {
            if (!conversion.convertTo(UINT64_MAX, 200000)) {
                state.SkipWithError(conversion.getDamage().c_str());
                return;
            }
        } while (conversion.hasMore());
        records += conversion.getRecordCount();
    }
    state.SetItemsProcessed(int64_t(records));
}
BENCHMARK(BM_ConvertRecording)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
