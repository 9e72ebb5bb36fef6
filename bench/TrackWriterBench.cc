// Writing tracks into an analysis database through the track writers: int,
// double, hit/miss and socket tracks, one and eight tracks at once, from one
// producing thread with the trees built on the database's writer pool. Each
// run writes a new database, flushes it and closes it; the events per second
// count every event of every track, "bytes_per_event" is the file's size
// over the events and "level" the zlib level of its blocks (the default
// level, through libdeflate). Against it: fwrite of the raw events (time and value, 12
// bytes for an int event) and one plain zlib `compress` of the same bytes.
//
//   build/bench/track_writer_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/build/TreeBuilder.h"
#include "analog_db/build/TreeWriters.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/ShellUtilities.h"

namespace {

using namespace _jyx_telva_v2::analog_db;

constexpr uint64_t kEventsPerTrack = 1u << 20;

// A Tcl interpreter for the descriptors' lists, and a scratch directory.
struct Environment {
    Environment() {
        interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (interp == nullptr) abort();
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/twbenchXXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) directory = pattern;
    }
    ~Environment() { _jyx_telva_utl::ShellUtilities::rm_rf(directory.c_str()); }
    std::string file(const char* name) const { return directory + "/" + name; }

    Tcl_Interp* interp;
    std::string directory;
};

Environment& environment() {
    static Environment e;
    return e;
}

// A cheap sequence of values that compresses like a measured signal: a slow
// walk with noise in the low bits.
struct Values {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state);
    }
};

enum class Kind { Int, Double, HitMiss, Socket };

void writeTracks(benchmark::State& state, Kind kind) {
    const int tracks = int(state.range(0));
    Environment& env = environment();
    long long bytes = 0;
    for (auto _ : state) {
        std::string path = env.file("bench.analog");
        unlink(path.c_str());
        {
            AnalogOutDatabase db(path.c_str());
            std::vector<TreeWriterBase*> writers;
            std::vector<SocketTrack::SocketWriter*> sockets;
            for (int t = 0; t < tracks; ++t) {
                std::string name = "top track" + std::to_string(t);
                switch (kind) {
                    case Kind::Int:
                        writers.push_back(db.createAttributeWriter(name.c_str(), 5));
                        break;
                    case Kind::Double:
                        writers.push_back(db.createAttributeWriter(name.c_str(), 6));
                        break;
                    case Kind::HitMiss:
                        writers.push_back(
                            db.createAttributeWriter((name + " hit_ratio").c_str(), 2));
                        break;
                    case Kind::Socket:
                        sockets.push_back(db.createSocketWriter(name.c_str()));
                        break;
                }
            }
            Values values;
            int level = 1000;
            for (uint64_t i = 0; i < kEventsPerTrack; ++i) {
                uint64_t time = 10 * i + (values.next() & 7);
                for (int t = 0; t < tracks; ++t) {
                    uint32_t r = values.next();
                    switch (kind) {
                        case Kind::Int: {
                            level += int(r & 15) - 7;
                            writers[t]->addAttributeEvent(time, &level);
                            break;
                        }
                        case Kind::Double: {
                            double v = level * 0.37 + (r & 255) * 1e-3;
                            level += int(r & 15) - 7;
                            writers[t]->addAttributeEvent(time, &v);
                            break;
                        }
                        case Kind::HitMiss: {
                            bool hit = (r & 7) != 0;
                            writers[t]->addHitMissAttributeEvent(time, &hit, (r & 8) != 0);
                            break;
                        }
                        case Kind::Socket:
                            sockets[t]->addSocketEvent(time, 4 + (r & 15), 64, 1, (r & 16) != 0);
                            break;
                    }
                }
            }
            db.setRuntime(10 * kEventsPerTrack + 10);
            db.flush();
            bytes = (long long)db.getDatabaseSize();
        }
    }
    uint64_t events = kEventsPerTrack * uint64_t(tracks);
    state.SetItemsProcessed(int64_t(state.iterations() * events));
    state.counters["bytes_per_event"] = double(bytes) / double(events);
    state.counters["level"] = kBlockCompressionLevel;
}

void BM_WriteIntTracks(benchmark::State& state) { writeTracks(state, Kind::Int); }
void BM_WriteDoubleTracks(benchmark::State& state) { writeTracks(state, Kind::Double); }
void BM_WriteHitMissTracks(benchmark::State& state) { writeTracks(state, Kind::HitMiss); }
void BM_WriteSocketTracks(benchmark::State& state) { writeTracks(state, Kind::Socket); }

BENCHMARK(BM_WriteIntTracks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDoubleTracks)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHitMissTracks)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSocketTracks)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The raw events of one int track: u64 time and i32 value, 12 bytes each.
std::vector<unsigned char> rawIntEvents() {
    std::vector<unsigned char> raw(kEventsPerTrack * 12);
    Values values;
    int level = 1000;
    for (uint64_t i = 0; i < kEventsPerTrack; ++i) {
        uint64_t time = 10 * i + (values.next() & 7);
        level += int(values.next() & 15) - 7;
        std::memcpy(&raw[12 * i], &time, 8);
        std::memcpy(&raw[12 * i + 8], &level, 4);
    }
    return raw;
}

void BM_FwriteRawIntEvents(benchmark::State& state) {
    std::vector<unsigned char> raw = rawIntEvents();
    std::string path = environment().file("raw.bin");
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "wb");
        // One fwrite per event, as a producer that writes as it goes.
        for (uint64_t i = 0; i < kEventsPerTrack; ++i) fwrite(&raw[12 * i], 1, 12, f);
        fclose(f);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kEventsPerTrack));
    state.counters["bytes_per_event"] = 12;
}
BENCHMARK(BM_FwriteRawIntEvents)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ZlibCompressRawIntEvents(benchmark::State& state) {
    std::vector<unsigned char> raw = rawIntEvents();
    std::vector<unsigned char> out(compressBound(uLong(raw.size())));
    uLongf length = 0;
    for (auto _ : state) {
        length = uLongf(out.size());
        compress(out.data(), &length, raw.data(), uLong(raw.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kEventsPerTrack));
    state.counters["bytes_per_event"] = double(length) / double(kEventsPerTrack);
}
BENCHMARK(BM_ZlibCompressRawIntEvents)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
