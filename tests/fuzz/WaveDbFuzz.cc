// Fuzz target: a wave database opened read-only (wave_db/DbDatabaseMapping.h),
// its tracks enumerated, every event read forwards and backwards through the
// reader (wave_db/DbInputIterator.h), positioned by time and counted by
// range, and the time conversions run on every track of 8-byte values
// (wave_db/DbTimeUtils.h).
//
// Input: the bytes of a wave database file. Bytes 0 to 7 (addresses that the
// file never uses) seed the times the lookups ask for. Reading is bounded: at
// most 64 tracks and 20,000 events per direction and input (a cycle block may
// describe 2^62 events).
//
// Promises checked: a reader at an event hands out exactly one event, and
// none otherwise; values handed out can be read whole; every record the walk
// of the chunks lists can be read; the mapping's invariants hold; and
// nothing crashes, hangs or allocates beyond what the file holds.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "support/WaveDbByteSwapper.h"
#include "wave_db/DbInputIterator.h"
#include "wave_db/DbOutDatabase.h"
#include "wave_db/DbTimeUtils.h"

using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using namespace _jyx_telva_v2::wave_db;

namespace {

constexpr size_t kMaxTracks = 64;
constexpr size_t kEventBudget = 20000;

volatile unsigned sink;

// Counts and touches what it receives.
class Toucher : public DbEventConsumer {
  public:
    explicit Toucher(uint32_t size) : size(size), count(0), time(0) {}
    void append(int64_t t, const void* value) override {
        ++count;
        time = t;
        if (value == nullptr) return;
        const unsigned char* bytes = static_cast<const unsigned char*>(value);
        unsigned s = 0;
        for (uint32_t i = 0; i < size; ++i) s += bytes[i];
        sink = sink + s;
    }
    uint32_t size;
    unsigned count;
    int64_t time;
};

class Records : public _jyx_telva_utl::OutIterator<unsigned long long> {
  public:
    void push(unsigned long long address) override {
        if (addresses.size() < kMaxTracks) addresses.push_back(address);
    }
    std::vector<uint64_t> addresses;
};

// One event at most, exactly one when the iterator can get.
void checkGet(const DbInputIterator& it, uint32_t size) {
    Toucher t(size);
    it.getEvent(t);
    V2_FUZZ_CHECK(t.count == (it.canGet() ? 1u : 0u));
}

void readTrack(impl::DbDatabaseMapping& mapping, const DbTrack& track, uint64_t& seed,
               size_t& budget) {
    track.getDescriptorString(&mapping);
    track.getName(&mapping);
    DbInputIterator it(&mapping, track);
    Toucher forward(track.dataSize);
    it.getEvent(forward);
    std::vector<int64_t> times;
    while (budget > 0 && it.goNext(forward)) {
        --budget;
        if (times.size() < 64) times.push_back(forward.time);
    }
    DbInputIterator back(&mapping, track);
    back.goToLast();
    checkGet(back, track.dataSize);
    Toucher backward(track.dataSize);
    while (budget > 0 && back.goPrev(backward)) --budget;

    DbInputIterator other(&mapping, track);
    for (int n = 0; n < 16; ++n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        int64_t time = times.empty() || n % 2 ? int64_t(seed >> (n % 40)) - (int64_t(1) << 20)
                                              : times[size_t(seed % times.size())];
        it.goToTime(time);
        checkGet(it, track.dataSize);
        other.goToLastAtOrBefore(time);
        checkGet(other, track.dataSize);
        DbInputIterator::getEventCountInRange(it, other);
        DbInputIterator::getEventCountInRange(other, it);
        if (track.dataSize == 8) {
            DbTimeUtils::convertTime(&it, time);
            DbTimeUtils::convertTimeFast(&other, time, DbTimeUtils::deltasToTime, 1);
            DbTimeUtils::convertDeltasToCurrentTimeDeltas(&it, time);
            DbTimeUtils::convertDeltasToCurrentTimeDeltas(&it, &other, &it, time);
            DbTimeUtils::convertCounterToCurrentTimeDeltas(&other, &it, time);
        }
    }
    it.goToFirst();
    other.goToLast();
    DbInputIterator::getEventCountInRange(it, other);
    other.goToFirstBlock();
    other.goToNextBlock();
    other.goToPrevBlock();
    other.goToLastBlock();
    checkGet(other, track.dataSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    v2fuzz::ScratchFile& file = v2fuzz::ScratchFile::get();
    file.write(data, size);
    uint64_t seed = size >= 8 ? v2fuzz::loadLE(data, 8) : 1;

    impl::DbDatabaseMapping mapping(file.path().c_str(), FileDbAccess::ReadOnly);
    mapping.checkInvariants();
    Records records;
    impl::DbDamage damage = mapping.walkHandles(records);
    V2_FUZZ_CHECK(!damage.found() || damage.what != nullptr);
    size_t budget = kEventBudget;
    for (uint64_t address : records.addresses) {
        auto record = mapping.getData<impl::DbHandle>(address);
        V2_FUZZ_CHECK(record);  // records lie inside their chunks
        DbTrack track(record.get(), mapping.readingFlags);
        record.reset();
        readTrack(mapping, track, seed, budget);
    }
    mapping.getHandleByDescriptor("<CT>");
    mapping.getHandleByDescriptor("no such track");
    DbTimeUtils::clearTimesCache();
    mapping.checkInvariants();
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

// A database written by the writer in the given mode, cut at its database
// size: value tracks of several widths, a clock (counter block), an
// alternating 16-byte pattern (cycle block), unknown values and `extra`
// small tracks.
std::string writeDatabase(const testsupport::TempDir& dir, const std::string& name, bool delta,
                          bool counter, int extra) {
    std::string path = dir.path(name);
    uint64_t time = 0, deltas = 0, current = 0;
    {
        DbOutDatabase writer(path.c_str(), time, deltas, current, delta, counter);
        struct Spec : DbTrackSpecification {
            explicit Spec(std::string d) : d(d) {}
            String getDescriptorString() const override { return d.c_str(); }
            String getVisibleName() const override { return ("name of " + d).c_str(); }
            String getSimpleVisibleName() const override { return d.c_str(); }
            String getTypeVisibleName() const override { return "int"; }
            uint32_t getCscValueKind() const override { return 5; }
            uint32_t getTlmKind() const override { return 4; }
            bool mustBeTracedWithParent() const override { return false; }
            String getVisibleNameDescriptorString() const override { return String(); }
            std::string d;
        };
        DbEventConsumer* value = writer.initializeDatabaseTrack(Spec("top.value"), 4);
        DbEventConsumer* clock = writer.initializeDatabaseTrack(Spec("top.clock"), 1);
        DbEventConsumer* wide = writer.initializeDatabaseTrack(Spec("top.pattern"), 16);
        DbEventConsumer* odd = writer.initializeDatabaseTrack(Spec("top.odd"), 3);
        std::vector<DbEventConsumer*> small;
        for (int i = 0; i < extra; ++i)
            small.push_back(writer.initializeDatabaseTrack(Spec("s" + std::to_string(i)), 2));
        uint32_t random = 7;
        for (int i = 0; i < 120; ++i) {
            time += 1 + uint64_t(i % 4 == 0) * 40000;
            deltas += 1 + i % 2;
            current = i % 2;
            random = random * 1103515245 + 12345;
            writer.addEvent(value, i % 9 == 0 ? nullptr : &random);
            writer.addEvent(odd, &random);
            uint8_t level = uint8_t(i % 2);
            writer.addEventAt(clock, 5 * i, &level);
            std::string bytes(16, char(i % 2 ? 0x33 : 0xCC));
            writer.addEventAt(wide, 3 * i, bytes.data());
            if (i < 2)
                for (DbEventConsumer* c : small) writer.addEvent(c, &random);
            if (i == 60) writer.flush();
        }
        writer.addInternalTracksEvent(time + 100);
    }
    std::string bytes = testsupport::readFile(path);
    uint64_t end;
    std::memcpy(&end, &bytes[8 + 72], 8);
    bytes.resize(size_t(end));
    return bytes;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    testsupport::TempDir dir;
    std::vector<Seed> seeds;
    seeds.push_back({"time-mode", writeDatabase(dir, "a.wave", false, false, 0)});
    seeds.push_back({"delta-mode", writeDatabase(dir, "b.wave", true, false, 0)});
    seeds.push_back({"counter-and-delta-mode", writeDatabase(dir, "c.wave", true, true, 0)});
    seeds.push_back({"two-chunks", writeDatabase(dir, "d.wave", false, true, 62)});
    seeds.push_back({"reverse-byte-order", wave_db_test::swapByteOrder(seeds[0].bytes)});
    return seeds;
}
