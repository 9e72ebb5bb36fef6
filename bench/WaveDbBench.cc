// The wave database's writer, reader and time conversions:
//   WriteRandom       10^7 random 4-byte events on one track (a new file each
//                     run, flushed and closed); events per second.
//   WriteClock        a 10^7-event clock (a 1-byte value toggling every 5
//                     time units); "block_bytes" is what its blocks take.
//   ReadForward       the 10^7 random events read forwards through a consumer.
//   GoToTimeNearby    on a 10^8-event track read through once before:
//                     goToTime to a time at most a few hundred events after
//                     the previous one (the same or the next block);
//                     "blocks" is the track's block count.
//   GoToTimeRandom    the same track, uniformly random times.
//   ConvertTimeFast   cached counter-to-time conversions of 1000 keys.
// The files are written under TMPDIR (the 10^8-event one takes about 700 MB)
// and removed at the end.
//
//   build/bench/wave_db_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "utl/ShellUtilities.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbInputIterator.h"
#include "wave_db/DbOutDatabase.h"
#include "wave_db/DbTimeUtils.h"

namespace {

using namespace _jyx_telva_v2::wave_db;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;

constexpr uint64_t kEvents = 10000000;
constexpr uint64_t kLongTrackEvents = 100000000;

struct Specification : DbTrackSpecification {
    String getDescriptorString() const override { return "track"; }
    String getVisibleName() const override { return "track"; }
    String getSimpleVisibleName() const override { return "track"; }
    String getTypeVisibleName() const override { return "int"; }
    uint32_t getCscValueKind() const override { return 5; }
    uint32_t getTlmKind() const override { return 4; }
    bool mustBeTracedWithParent() const override { return false; }
    String getVisibleNameDescriptorString() const override { return String(); }
};

struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

class Scratch {
  public:
    Scratch() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/wavebenchXXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) directory = pattern;
    }
    ~Scratch() { _jyx_telva_utl::ShellUtilities::rm_rf(directory.c_str()); }
    std::string file(const char* name) const { return directory + "/" + name; }

  private:
    std::string directory;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// Writes `count` random 4-byte events, one per time unit, to a new file.
void writeRandom(const std::string& path, uint64_t count) {
    unlink(path.c_str());
    uint64_t time = 0, deltas = 0, current = 0;
    DbOutDatabase writer(path.c_str(), time, deltas, current, false, false);
    DbEventConsumer* track = writer.initializeDatabaseTrack(Specification(), 4);
    Random random;
    for (uint64_t i = 0; i < count; ++i) {
        time = i;
        uint32_t value = uint32_t(random.next());
        writer.addEvent(track, &value);
    }
}

void WriteRandom(benchmark::State& state) {
    std::string path = scratch().file("random.wave");
    for (auto _ : state) writeRandom(path, kEvents);
    state.SetItemsProcessed(int64_t(state.iterations() * kEvents));
}
BENCHMARK(WriteRandom)->Unit(benchmark::kMillisecond);

// The bytes of a track's blocks.
uint64_t blockBytes(impl::DbDatabaseMapping& mapping, const DbTrack& track, uint64_t* count) {
    uint64_t bytes = 0;
    *count = 0;
    impl::DbBlockView view;
    for (uint64_t a = track.firstBlock;
         a != 0 && view.load(&mapping, a, track.dataSize, false) == impl::DbBlockView::kSound;
         a = view.getNextAddress()) {
        ++*count;
        const impl::DbBlockHeader* h = view.getHeader();
        if (view.getKind() == impl::DbBlockHeader::kDataBlock) {
            auto d = static_cast<const impl::DbDataBlockHeader*>(h);
            bytes += 48 + uint64_t(d->getEventCapacity(false)) *
                              (d->getTimeOffsetSize(false) + track.dataSize);
        } else if (view.getKind() == impl::DbBlockHeader::kCycleBlock) {
            auto c = static_cast<const impl::DbCycleBlockHeader*>(h);
            bytes +=
                impl::DbCycleBlockHeader::getBlockSize(track.dataSize, c->getComponentCount(false));
        } else {
            auto c = static_cast<const impl::DbCounterBlockHeader*>(h);
            bytes += impl::DbCounterBlockHeader::getBlockSize(c->getInternalEventCount(false));
        }
    }
    return bytes;
}

void WriteClock(benchmark::State& state) {
    std::string path = scratch().file("clock.wave");
    for (auto _ : state) {
        unlink(path.c_str());
        uint64_t time = 0, deltas = 0, current = 0;
        DbOutDatabase writer(path.c_str(), time, deltas, current, false, false);
        DbEventConsumer* track = writer.initializeDatabaseTrack(Specification(), 1);
        for (uint64_t i = 0; i < kEvents; ++i) {
            time = 5 * i;
            uint8_t level = uint8_t(i & 1);
            writer.addEvent(track, &level);
        }
    }
    impl::DbDatabaseMapping mapping(path.c_str(), FileDbAccess::ReadOnly);
    DbTrack track(mapping.getHandleByDescriptor("track").get(), mapping.readingFlags);
    uint64_t blocks;
    state.counters["block_bytes"] = double(blockBytes(mapping, track, &blocks));
    state.counters["blocks"] = double(blocks);
    state.SetItemsProcessed(int64_t(state.iterations() * kEvents));
}
BENCHMARK(WriteClock)->Unit(benchmark::kMillisecond);

// A consumer that keeps the reads from being optimised away.
struct Sum : DbEventConsumer {
    uint64_t total = 0;
    void append(int64_t time, const void* value) override {
        total +=
            uint64_t(time) + (value != nullptr ? *static_cast<const unsigned char*>(value) : 0);
    }
};

// A file of `count` random events, written once per process.
struct ReadFile {
    ReadFile(const char* name, uint64_t count) : path(scratch().file(name)) {
        writeRandom(path, count);
        mapping.reset(new impl::DbDatabaseMapping(path.c_str(), FileDbAccess::ReadOnly));
        track = DbTrack(mapping->getHandleByDescriptor("track").get(), mapping->readingFlags);
    }
    std::string path;
    std::unique_ptr<impl::DbDatabaseMapping> mapping;
    DbTrack track;
};

ReadFile& shortFile() {
    static ReadFile file("read.wave", kEvents);
    return file;
}
// The 10^8-event file, read through once so that the lookups find its pages
// mapped (a reader keeps the pages it has read mapped; the first touch of
// each page costs a page fault that the lookups would otherwise measure).
ReadFile& longFile() {
    static ReadFile file("long.wave", kLongTrackEvents);
    static bool warm = false;
    if (!warm) {
        DbInputIterator it(file.mapping.get(), file.track);
        Sum sum;
        while (it.goNext(sum)) {
        }
        benchmark::DoNotOptimize(sum.total);
        warm = true;
    }
    return file;
}

void ReadForward(benchmark::State& state) {
    ReadFile& file = shortFile();
    uint64_t events = 0;
    for (auto _ : state) {
        DbInputIterator it(file.mapping.get(), file.track);
        Sum sum;
        it.getEvent(sum);
        while (it.goNext(sum)) ++events;
        benchmark::DoNotOptimize(sum.total);
    }
    state.SetItemsProcessed(int64_t(events));
}
BENCHMARK(ReadForward)->Unit(benchmark::kMillisecond);

void GoToTime(benchmark::State& state, bool nearby) {
    ReadFile& file = longFile();
    DbInputIterator it(file.mapping.get(), file.track);
    Random random;
    int64_t time = 0;
    for (auto _ : state) {
        if (nearby) {
            time += int64_t(random.next() % 500);
            if (time >= int64_t(kLongTrackEvents)) time = 0;
        } else {
            time = int64_t(random.next() % kLongTrackEvents);
        }
        it.goToTime(time);
        benchmark::DoNotOptimize(it.getCurrentIndex());
    }
    uint64_t blocks;
    blockBytes(*file.mapping, file.track, &blocks);
    state.counters["blocks"] = double(blocks);
}
void GoToTimeNearby(benchmark::State& state) { GoToTime(state, true); }
void GoToTimeRandom(benchmark::State& state) { GoToTime(state, false); }
BENCHMARK(GoToTimeNearby)->Unit(benchmark::kMicrosecond);
BENCHMARK(GoToTimeRandom)->Unit(benchmark::kMicrosecond);

void ConvertTimeFast(benchmark::State& state) {
    std::string path = scratch().file("times.wave");
    unlink(path.c_str());
    {
        uint64_t time = 0, deltas = 0, current = 0;
        DbOutDatabase writer(path.c_str(), time, deltas, current, false, true);
        DbEventConsumer* track = writer.initializeDatabaseTrack(Specification(), 4);
        Random random;
        for (uint64_t i = 0; i < 100000; ++i) {
            time += random.next() % 3;
            uint32_t value = uint32_t(i);
            writer.addEvent(track, &value);
        }
    }
    impl::DbDatabaseMapping mapping(path.c_str(), FileDbAccess::ReadOnly);
    DbTrack ct(mapping.getHandleByDescriptor("<CT>").get(), mapping.readingFlags);
    DbInputIterator it(&mapping, ct);
    DbTimeUtils::clearTimesCache();
    uint64_t key = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        key = (key + 7919) % 1000;
        sum += DbTimeUtils::convertTimeFast(&it, int64_t(key * 97), DbTimeUtils::counterToTime, 1);
    }
    benchmark::DoNotOptimize(sum);
    DbTimeUtils::clearTimesCache();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(ConvertTimeFast);

}  // namespace
