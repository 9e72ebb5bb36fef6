// Damaged wave databases: a file written by the writer is cut at its
// structures and damaged in the ways a crashed or hostile writer leaves a
// file (flipped chunk, record and block fields, chains that point backwards
// or into themselves, impossible counts and sizes). Every variant is read
// through the reader (listing, forwards, backwards, by time, by range, time
// conversions) and then reopened for appending: never a crash or a hang;
// tracks that the damage does not reach read as before, the damaged ones as
// far as they hold.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/Files.h"
#include "support/TempDir.h"
#include "utl/Exception.h"
#include "wave_db/DbTimeUtils.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using impl::DbBlockHeader;
using impl::DbBlockView;
using impl::DbCounterBlockHeader;
using impl::DbCycleBlockHeader;
using impl::DbDatabaseHeader;
using impl::DbDataBlockHeader;
using impl::DbHandle;
using impl::DbHandleChunk;

// Field offsets in this file are added to H to get positions in the file image, so H + 72 is the
// byte 72 into the database header.
constexpr uint64_t H = DbDatabaseHeader::kAddress;

// Where the structures of the sound file lie.
struct FileMap {
    // The addresses in chunks, records and blocks are absolute file offsets taken from the sound
    // file. They also fit a damaged image, because each one starts as a byte copy of the sound
    // file and the rows overwrite bytes in place or shorten it, never inserting.
    std::vector<uint64_t> chunks;
    std::map<std::string, uint64_t> records;
    // Blocks are in chain order from the track's first block, so index 0 is where a forward read
    // starts and back() is where it ends.
    std::map<std::string, std::vector<uint64_t>> blocks;
    // The events as the reader itself returns them from the sound file, in forward order. Damaged
    // files are measured against this reading, not against the values handed to the writer.
    std::map<std::string, std::vector<Event>> events;
    std::vector<std::string> descriptors;  // in creation order
};

// A file image with typed field access.
struct Image {
    // The whole file from offset 0, so a file address is directly an index into this string.
    std::string bytes;
    template <class T>
    void put(uint64_t at, T value) {
        // The width of the write is the size of T, which is often deduced from the argument, so a
        // caller has to cast its literal to the width of the field. A field that does not fit
        // inside the image is left alone instead of growing it. The copy goes through memcpy
        // because damaged addresses need not be aligned.
        if (at + sizeof(T) <= bytes.size()) std::memcpy(&bytes[at], &value, sizeof(T));
    }
    template <class T>
    T get(uint64_t at) const {
        // A field that does not lie wholly inside the image reads as zero.
        T value{};
        if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, &bytes[at], sizeof(T));
        return value;
    }
};

// What becomes of a track.
enum class Expect {
    // Both directions must match the sound reading exactly.
    Same,          // reads as in the sound file
    // Compares the forward reading only; the backward one is still made, but its result is not
    // checked. The complete track passes too, so this says nothing about how much has to be lost.
    Prefix,        // reads as a prefix of itself (maybe empty)
    BackwardOnly,  // forwards as before, backwards as a prefix of the reverse
    Any,           // anything, as long as it ends
};

// One kind of damage and what may be expected after it. The rows are filled by position: damage,
// apply, listing, tracks, and then allPrefix where it differs from false.
struct Row {
    const char* damage;
    // Receives a fresh copy of the sound image and changes it in place. Addresses are looked up in
    // the map when the row runs, not when the table is built.
    std::function<void(Image&, const FileMap&)> apply;
    // What the listing of tracks holds: exactly the sound file's, some of
    // them (maybe beside records whose names cannot be read), or anything
    // (records read from damaged bytes; only bounded reading is checked).
    enum Listing { AsBefore, Fewer, Anything } listing;
    // Tracks named here are also left out of the comparison after appending, since the damage may
    // cost them events.
    std::map<std::string, Expect> tracks;  // all others: Same
    // Used by the cut files, where a cut can hit every track. An entry in tracks still takes
    // precedence, and the comparison after appending is dropped for the whole row.
    bool allPrefix = false;                // every track reads as a prefix
};

class WaveDbDamagedFiles : public ::testing::Test {
  protected:
    // Builds the one sound file the suite shares, trims it to its database size and then maps its
    // structures through the reader. Writing and closing come first, because the image and the map
    // must describe a finished file.
    static void SetUpTestSuite() {
        TempDir dir;
        std::string path = dir.path("sound.wave");
        Clock clock;
        {
            // The writer lives in its own block so that its destructor has run before the file is
            // read back below.
            DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta,
                                 true, true);
            // The four tracks' shapes aim at different block kinds: irregular values for plain
            // data blocks, a steady clock for a counter block, a repeating pattern for a cycle
            // block. The rows look these kinds up by track name, so changing the events written
            // here can leave rows without a target.
            DbEventConsumer* data = writer.initializeDatabaseTrack(Specification("data"), 4);
            DbEventConsumer* clk = writer.initializeDatabaseTrack(Specification("clock"), 1);
            DbEventConsumer* pattern = writer.initializeDatabaseTrack(Specification("pattern"), 16);
            std::vector<DbEventConsumer*> small;
            // These tracks exist for their number: with them the file has 73 records, enough to
            // need the second handle chunk that several rows damage.
            for (int i = 0; i < 66; ++i)
                small.push_back(
                    writer.initializeDatabaseTrack(Specification("small" + std::to_string(i)), 2));
            // A fixed seed makes the values, and with them the layout of the file, the same in
            // each run. The multiplication below wraps in unsigned arithmetic, which is well
            // defined.
            uint32_t random = 12345;
            for (int i = 0; i < 400; ++i) {
                // The steps run 1, 2, 3, 1, 2, 3, so the times of the data track do not form one
                // constant period.
                clock.time += 1 + i % 3;
                clock.deltaCount += 2;
                random = random * 1103515245 + 12345;
                // Passes null instead of a value for i = 0, 17, 34 and so on up to 391, which puts
                // 24 such events among the 400.
                writer.addEvent(data, i % 17 == 0 ? nullptr : &random);
                // The clock alternates 0 and 1 every 10 time units, from time 0 to 3990. This
                // regularity is what the counter block rows rely on.
                uint8_t level = uint8_t(i % 2);
                writer.addEventAt(clk, 10 * i, &level);
                // Sixteen equal bytes, 0xAA for even i and 0x55 for odd i, at a constant distance
                // of 7. Two values in turn give the cycle that the cycle block rows damage.
                std::string bytes(16, char(i % 2 ? 0x55 : 0xAA));
                writer.addEventAt(pattern, 7 * i, bytes.data());
                // Three events are enough for the small tracks, and they make the append check
                // cheap: three before, six after.
                if (i < 3)
                    for (DbEventConsumer* c : small) writer.addEvent(c, &random);
            }
            // Values 3 to 7 at times 5000 to 5004 break the alternation and the period of 10, so
            // the clock track does not end in its regular part. The exercise method asks for times
            // 5000 and 5004 for this reason.
            for (int i = 0; i < 5; ++i) {
                uint8_t odd = uint8_t(3 + i);
                writer.addEventAt(clk, 5000 + i, &odd);
            }
        }
        Image image{testsupport::readFile(path)};
        // Drops whatever the file holds past the size recorded in its header. Without this, a cut
        // at size - 1 could fall in unused space and damage nothing.
        image.bytes.resize(size_t(image.get<uint64_t>(H + 72)));  // the database size
        sound = new Image(image);
        // The trimmed bytes go back to disk so that the reader below maps exactly what the image
        // holds, and addresses from one are valid in the other.
        testsupport::writeFile(path, image.bytes);

        map = new FileMap();
        Reading reading(path);
        // The address of the next chunk is read from the first eight bytes of a chunk, and 0 ends
        // the chain. The loop has no guard against cycles, so it is fit for the sound file only.
        for (uint64_t c = reading.mapping.getDatabaseHeader()->getFirstHandleChunk(false); c != 0;
             c = image.get<uint64_t>(c))
            map->chunks.push_back(c);
        // Gathers the record addresses that walkHandles hands out one at a time. They are copied
        // first and the tracks are opened afterwards, in the same order.
        struct Collect : _jyx_telva_utl::OutIterator<unsigned long long> {
            std::vector<uint64_t> a;
            void push(unsigned long long x) override { a.push_back(x); }
        } records;
        EXPECT_FALSE(reading.mapping.walkHandles(records).found());
        for (uint64_t r : records.a) {
            DbTrack track(reading.mapping.getData<DbHandle>(r).get(), reading.mapping.readingFlags);
            std::string d = track.getDescriptorString(&reading.mapping).c_str();
            map->descriptors.push_back(d);
            map->records[d] = r;
            // No limit is passed here, unlike in the reads of damaged files, because the chains of
            // this file are known to end.
            map->events[d] = reading.forward(track);
            DbBlockView view;
            // The condition loads block b into the view, and the step then takes the next address
            // from that same view. Reading the next address before the load would follow the
            // previous block. The walk ends at address 0 or at the first block that does not load
            // as sound.
            for (uint64_t b = track.firstBlock;
                 b != 0 &&
                 view.load(&reading.mapping, b, track.dataSize, false) == DbBlockView::kSound;
                 b = view.getNextAddress())
                map->blocks[d].push_back(b);
        }
    }
    // Both objects are owned by the suite and are released once, after its last test.
    static void TearDownTestSuite() {
        delete sound;
        delete map;
    }

    // The block of `descriptor` whose kind is `kind` (the n-th such).
    static uint64_t blockOf(const FileMap& m, const std::string& descriptor, uint16_t kind,
                            size_t n = 0) {
        // The count n drops only when the kind matches, because && does not evaluate n--
        // otherwise. With n = 1 the first match lowers it to 0 and the second one is returned.
        // Kinds are read from the sound image, so the result does not depend on what a row has
        // already changed.
        for (uint64_t b : m.blocks.at(descriptor))
            if (sound->get<uint16_t>(b + DbBlockHeader::kKindOffset) == kind && n-- == 0) return b;
        // ADD_FAILURE does not leave the function, so a value must still be returned. The test is
        // already marked as failed by then.
        ADD_FAILURE() << "no block of kind " << kind << " in " << descriptor;
        return 0;
    }

    // Reads every track of `file` with all the reader's operations; checks
    // the row's expectations.
    void read(const Row& row, const std::string& file) {
        // Opens the file afresh, so the reading sees only what is on disk. Listing, both
        // directions and exercise run for each listed track; the comparisons come after them and
        // depend on the row.
        Reading reading(file);
        std::vector<DbTrack> tracks = reading.tracks();
        std::set<std::string> listed;
        for (const DbTrack& track : tracks) {
            String name = track.getDescriptorString(&reading.mapping);
            std::string d = name.isNull() ? std::string("(unnamed)") : std::string(name.c_str());
            // A set ignores order and repeated names, so the listing check compares which names
            // appear, not where or how often. An unreadable name becomes "(unnamed)", which makes
            // an AsBefore row fail.
            listed.insert(d);
            auto known = map->events.find(d);
            // Bounded reads of every track.
            size_t limit = known != map->events.end() ? known->second.size() + 500
                                                      : (size_t(64) << 20) / (track.dataSize + 1);
            // For a known track the limit is its sound length plus 500, so a chain that loops
            // shows up as surplus events instead of running on; for data that is 901. A track with
            // an unknown name is limited by volume: at 2 bytes per event, 64 MiB / 3 allows
            // 22369621 events.
            std::vector<Event> forward = reading.forward(track, limit);
            std::vector<Event> backward = reading.backward(track, limit);
            exercise(reading, track, forward);
            // The skip comes after the reads and exercise on purpose: even a track without a
            // usable expectation must have been read to an end.
            if (known == map->events.end() || row.listing == Row::Anything) continue;
            // The default depends on the row, and an entry for this particular track overrides it.
            Expect expect = row.allPrefix ? Expect::Prefix : Expect::Same;
            auto e = row.tracks.find(d);
            if (e != row.tracks.end()) expect = e->second;
            const std::vector<Event>& before = known->second;
            // A backward reading should give the sound events from last to first, so its prefix is
            // the end of the track.
            std::vector<Event> reverse(before.rbegin(), before.rend());
            auto isPrefix = [](const std::vector<Event>& part, const std::vector<Event>& whole) {
                // The size comparison must come first, since std::equal with three iterators would
                // run past the end of a shorter whole. An empty part counts as a prefix.
                return part.size() <= whole.size() &&
                       std::equal(part.begin(), part.end(), whole.begin());
            };
            switch (expect) {
                case Expect::Same:
                    EXPECT_EQ(before, forward) << d;
                    EXPECT_EQ(reverse, backward) << d;
                    break;
                case Expect::Prefix:
                    EXPECT_TRUE(isPrefix(forward, before)) << d << ": " << forward.size();
                    break;
                case Expect::BackwardOnly:
                    EXPECT_EQ(before, forward) << d;
                    EXPECT_TRUE(isPrefix(backward, reverse)) << d << ": " << backward.size();
                    // Demands a real loss. A damaged previous link that the reader did not notice
                    // would give the full reverse, which is also a prefix of itself.
                    EXPECT_LT(backward.size(), before.size()) << d;
                    break;
                case Expect::Any:
                    break;
            }
        }
        if (row.listing == Row::AsBefore) {
            EXPECT_EQ(std::set<std::string>(map->descriptors.begin(), map->descriptors.end()),
                      listed);
        }
    }

    // Positions by time and ranges, and the conversions for 8-byte tracks.
    void exercise(Reading& reading, const DbTrack& track, const std::vector<Event>& events) {
        // The iterators are placed independently so that they can mark a range. No result is
        // checked here; the point is that each operation returns, whatever the damage.
        DbInputIterator it(&reading.mapping, track), other(&reading.mapping, track);
        // Covers both ends of the time range, values just before and at the start of the file, and
        // the last irregular clock events.
        std::vector<int64_t> times = {INT64_MIN, -11, -10, 0, 1, 77, 5000, 5004, INT64_MAX};
        // Adds at most seven times taken from the track itself. With 401 events the step is 1 + 57
        // = 58, giving indices 0, 58, 116, 174, 232, 290 and 348; an empty track adds none.
        for (size_t i = 0; i < events.size(); i += 1 + events.size() / 7)
            times.push_back(events[i].time);
        for (int64_t t : times) {
            it.goToTime(t);
            other.goToLastAtOrBefore(t);
            Recorder r(track.dataSize);
            it.getEvent(r);
            other.getEvent(r);
            // Both orders are tried, so an end that lies before its start is covered too.
            DbInputIterator::getEventCountInRange(it, other);
            DbInputIterator::getEventCountInRange(other, it);
            // The conversions are given only tracks with 8-byte values, judged by the size read
            // from the possibly damaged record.
            if (track.dataSize == 8) {
                DbTimeUtils::convertTime(&it, t);
                DbTimeUtils::convertTimeFast(&it, t, DbTimeUtils::counterToTime, 1);
                DbTimeUtils::convertDeltasToCurrentTimeDeltas(&it, &other, &it, t);
                DbTimeUtils::convertCounterToCurrentTimeDeltas(&it, &other, t);
            }
        }
        // Widest range: from the first event to the last, over all the blocks the reader can
        // reach.
        it.goToLast();
        other.goToFirst();
        DbInputIterator::getEventCountInRange(other, it);
        // The cache is reached without an iterator, so it is not bound to this mapping. Clearing
        // it keeps results from one damaged file from being used with the next.
        DbTimeUtils::clearTimesCache();
    }

    // Reopens a copy for appending: three events on every value track the
    // writer finds. Tracks the damage does not reach read as before followed
    // by them.
    void append(const Row& row, const std::string& file) {
        Clock clock;
        // Lies far beyond the last event of the sound file, at time 5004, so the appended events
        // come after everything already there.
        clock.time = 100000;
        clock.deltaCount = 100000;
        std::vector<std::string> appended;
        // The writer is local to the try block, so it is closed before the file is read again
        // below. Refusing a damaged file by exception is an accepted outcome.
        try {
            DbOutDatabase writer(file.c_str(), clock.time, clock.deltaCount, clock.currentDelta,
                                 true, true);
            for (const std::string& d : map->descriptors) {
                if (DbTimeUtils::isTimeTrackDescriptor(d.c_str())) continue;
                DbEventConsumer* c = writer.accessDatabaseTrack(d.c_str());
                // A damaged file may no longer offer the track. Only tracks that really received
                // events are recorded and checked later.
                if (c == nullptr) continue;
                appended.push_back(d);
                // Sixteen bytes cover the widest track that the suite creates; narrower ones need
                // just the start.
                std::string value(16, 'z');
                for (int i = 0; i < 3; ++i) {
                    // Advances before each event so that all of them get a delta count of their
                    // own, while the time stays at 100000.
                    ++clock.deltaCount;
                    writer.addEvent(c, value.data());
                }
            }
        } catch (_jyx_telva_utl::Exception*) {
            return;  // refused: nothing was written
        }
        // For these rows it is enough that appending came to an end, since no exact content can be
        // predicted.
        if (row.listing == Row::Anything || row.allPrefix) return;
        Reading reading(file);
        for (const std::string& d : appended) {
            if (row.tracks.count(d)) continue;
            // The limit leaves room for the three new events and a few more, so surplus events are
            // noticed: data reads up to 411 where 404 are expected.
            std::vector<Event> events =
                reading.forward(reading.track(d), map->events[d].size() + 10);
            // Must be a fatal check: a shorter result would let the std::equal below read past the
            // end of events.
            ASSERT_EQ(map->events[d].size() + 3, events.size()) << row.damage << ": " << d;
            EXPECT_TRUE(std::equal(map->events[d].begin(), map->events[d].end(), events.begin()))
                << row.damage << ": " << d;
        }
    }

    // Static because SetUpTestSuite runs without a fixture object. Tests copy the image before
    // changing it; the original has to stay intact for blockOf and for later rows.
    static Image* sound;
    static FileMap* map;
};

Image* WaveDbDamagedFiles::sound = nullptr;
FileMap* WaveDbDamagedFiles::map = nullptr;

TEST_F(WaveDbDamagedFiles, DamagedFilesReadAsFarAsTheyHold) {
    const FileMap& m = *map;
    // These assertions guard the table below, which indexes chunks 0 and 1 and data blocks 0 to 3.
    // If the writer's layout changes, the test stops here instead of damaging the wrong place.
    ASSERT_EQ(2u, m.chunks.size());
    ASSERT_EQ(73u, m.descriptors.size());  // 4 time tracks, 3 large, 66 small
    ASSERT_GE(m.blocks.at("data").size(), 5u);
    ASSERT_EQ(401u, m.events.at("data").size());
    const uint64_t size = sound->bytes.size();
    // Only ever shortens. Without the minimum, a length beyond the end would make resize append
    // zero bytes.
    auto cut = [](uint64_t length) {
        return [length](Image& i, const FileMap&) {
            i.bytes.resize(std::min<size_t>(length, i.bytes.size()));
        };
    };
    // Writes a constant at a position found through the map. The type of value sets how many bytes
    // are written, which is why the rows cast it: uint32_t(0) clears four bytes, uint64_t(0)
    // eight.
    auto field = [](std::function<uint64_t(const FileMap&)> where, auto value) {
        return [where, value](Image& i, const FileMap& m) { i.put(where(m), value); };
    };
    auto header = [](unsigned offset) { return [offset](const FileMap&) { return H + offset; }; };
    auto chunk = [](size_t n, unsigned offset) {
        return [n, offset](const FileMap& m) { return m.chunks.at(n) + offset; };
    };
    auto record = [](const char* d, unsigned offset) {
        return [d, offset](const FileMap& m) { return m.records.at(d) + offset; };
    };
    // Finds a block by its kind rather than its place in the chain, since the position of the
    // counter and cycle blocks depends on how the writer split the events.
    auto block = [](const char* d, uint16_t kind, unsigned offset, size_t n = 0) {
        return [d, kind, offset, n](const FileMap& m) { return blockOf(m, d, kind, n) + offset; };
    };
    // Picks the n-th block of the chain whatever its kind; at() throws if the track has fewer
    // blocks.
    auto dataBlock = [](const char* d, size_t n, unsigned offset) {
        return [d, n, offset](const FileMap& m) { return m.blocks.at(d).at(n) + offset; };
    };
    // The first argument gives the address to store, the second the field that receives it.
    // Storing the address of data block 0 in the next field of block 2 makes the chain run 0, 1,
    // 2, 0.
    auto address = [](std::function<uint64_t(const FileMap&)> target,
                      std::function<uint64_t(const FileMap&)> where) {
        return
            [target, where](Image& i, const FileMap& m) { i.put<uint64_t>(where(m), target(m)); };
    };
    auto blockAt = [](const char* d, size_t n) {
        return [d, n](const FileMap& m) { return m.blocks.at(d).at(n); };
    };
    auto fixed = [](uint64_t a) { return [a](const FileMap&) { return a; }; };
    // This address and the two after it are far larger than the test file. They differ in which
    // high bit is set, so that links of different forms are tried, not just one that is too large.
    const uint64_t beyond = uint64_t(1) << 40;
    const uint64_t memory = uint64_t(1) << 62;
    const uint64_t immediate = uint64_t(1) << 63;
    const unsigned next = DbBlockHeader::kNextBlockOffset, prev = DbBlockHeader::kPrevBlockOffset;
    const auto P = Expect::Prefix;

    // The expectations follow from where the damage sits. A broken forward link or an unusable
    // block leaves the events before it, hence a prefix; a field that may still look plausible
    // allows anything that ends. Damage to header fields that reading does not depend on must
    // change nothing.
    const Row rows[] = {
        // ---- Cut files
        {"empty", cut(0), Row::Fewer, {}, true},
        {"cut in the reserved bytes", cut(7), Row::Fewer, {}, true},
        {"cut in the file-database header", cut(300), Row::Fewer, {}, true},
        {"cut after the file-database magic", cut(H + 72), Row::Fewer, {}, true},
        {"cut inside the database header", cut(H + 500), Row::Fewer, {}, true},
        {"cut before the header's last byte", cut(H + DbDatabaseHeader::kSize - 1), Row::Fewer, {}, true},
        {"cut after the header", cut(H + 608), Row::Fewer, {}, true},
        {"cut inside the first chunk", [](Image& i, const FileMap& m) { i.bytes.resize(m.chunks[0] + 100); },
         Row::Fewer, {}, true},
        {"cut after the first chunk", [](Image& i, const FileMap& m) { i.bytes.resize(m.chunks[0] + 4112); },
         Row::Fewer, {}, true},
        {"cut inside the second chunk", [](Image& i, const FileMap& m) { i.bytes.resize(m.chunks[1] + 4000); },
         Row::Fewer, {}, true},
        {"cut in the middle", cut(size / 2), Row::Fewer, {}, true},
        {"cut inside a counter block's shifts",
         [](Image& i, const FileMap& m) { i.bytes.resize(blockOf(m, "clock", 2) + 90); }, Row::Fewer, {}, true},
        {"cut before the last byte", cut(size - 1), Row::Fewer, {}, true},
        // ---- Header
        {"first chunk is the header", field(header(DbDatabaseHeader::kFirstHandleChunkOffset), uint64_t(H)),
         Row::Anything, {}},
        {"first chunk beyond the file", field(header(DbDatabaseHeader::kFirstHandleChunkOffset), beyond),
         Row::Fewer, {}},
        {"first chunk a memory address", field(header(DbDatabaseHeader::kFirstHandleChunkOffset), memory),
         Row::Fewer, {}},
        {"first chunk an immediate value",
         field(header(DbDatabaseHeader::kFirstHandleChunkOffset), immediate), Row::Fewer, {}},
        {"first chunk unaligned", address([](const FileMap& m) { return m.chunks[0] + 3; },
                                          header(DbDatabaseHeader::kFirstHandleChunkOffset)),
         Row::Anything, {}},
        {"last chunk is the header", field(header(DbDatabaseHeader::kLastHandleChunkOffset), uint64_t(H)),
         Row::AsBefore, {}},
        {"last chunk beyond the file", field(header(DbDatabaseHeader::kLastHandleChunkOffset), beyond),
         Row::AsBefore, {}},
        {"last chunk the first one", address([](const FileMap& m) { return m.chunks[0]; },
                                             header(DbDatabaseHeader::kLastHandleChunkOffset)),
         Row::AsBefore, {}},
        {"huge track count", field(header(DbDatabaseHeader::kTrackCountOffset), uint32_t(0xFFFFFFFF)),
         Row::AsBefore, {}},
        {"writer state all ones", [](Image& i, const FileMap&) {
             // No track is excepted in this row: these three fields must not influence reading,
             // and if the writer accepts the file, the old events must survive appending.
             for (unsigned o : {DbDatabaseHeader::kLastTimeOffset, DbDatabaseHeader::kLastDeltaOffset,
                                DbDatabaseHeader::kEventCounterOffset})
                 i.put<uint64_t>(H + o, ~uint64_t(0));
         }, Row::AsBefore, {}},
        // ---- Chunks
        {"used beyond the capacity", field(chunk(0, DbHandleChunk::kUsedOffset), uint32_t(0xFFFFFFFF)),
         Row::AsBefore, {}},
        {"used 65", field(chunk(1, DbHandleChunk::kUsedOffset), uint32_t(65)), Row::Anything, {}},
        {"capacity 0", field(chunk(0, DbHandleChunk::kCapacityOffset), uint32_t(0)), Row::Fewer, {}},
        {"capacity huge", field(chunk(0, DbHandleChunk::kCapacityOffset), uint32_t(0xFFFFFFFF)),
         Row::AsBefore, {}},
        {"next chunk is itself", address(chunk(0, 0), chunk(0, DbHandleChunk::kNextChunkOffset)),
         Row::Fewer, {}},
        {"next chunk points backwards", address(chunk(0, 0), chunk(1, DbHandleChunk::kNextChunkOffset)),
         Row::AsBefore, {}},
        {"next chunk beyond the file", field(chunk(0, DbHandleChunk::kNextChunkOffset), beyond),
         Row::Fewer, {}},
        {"next chunk a memory address", field(chunk(1, DbHandleChunk::kNextChunkOffset), memory),
         Row::AsBefore, {}},
        {"next chunk inside a block",
         address([](const FileMap& m) { return m.blocks.at("data").back() + 8; },
                 chunk(1, DbHandleChunk::kNextChunkOffset)),
         Row::Anything, {}},
        // ---- Records
        {"first block 0", field(record("data", DbHandle::kFirstBlockOffset), uint64_t(0)), Row::AsBefore,
         {{"data", P}}},
        {"first block is the header", field(record("data", DbHandle::kFirstBlockOffset), uint64_t(H)),
         Row::AsBefore, {{"data", P}}},
        {"first block is the record", address(record("data", 0), record("data", DbHandle::kFirstBlockOffset)),
         Row::AsBefore, {{"data", P}}},
        {"first block beyond the file", field(record("clock", DbHandle::kFirstBlockOffset), beyond),
         Row::AsBefore, {{"clock", P}}},
        {"first block an immediate value", field(record("clock", DbHandle::kFirstBlockOffset), immediate),
         Row::AsBefore, {{"clock", P}}},
        {"first block is the second one", address(blockAt("data", 1), record("data", DbHandle::kFirstBlockOffset)),
         Row::AsBefore, {{"data", Expect::Any}}},
        {"other data size", field(record("data", DbHandle::kDataSizeOffset), uint32_t(2)), Row::AsBefore,
         {{"data", Expect::Any}}},
        {"huge data size", field(record("pattern", DbHandle::kDataSizeOffset), uint32_t(0xFFFFFFF0)),
         Row::AsBefore, {{"pattern", Expect::Any}}},
        {"descriptor beyond the file", field(record("small3", DbHandle::kDescriptorStringOffset), beyond),
         Row::Fewer, {}},
        {"descriptor into a block", address(blockAt("data", 0), record("small4", DbHandle::kDescriptorStringOffset)),
         Row::Fewer, {}},
        // ---- Data blocks (the data track holds several)
        {"unknown kind", field(dataBlock("data", 2, DbBlockHeader::kKindOffset), uint16_t(3)), Row::AsBefore,
         {{"data", P}}},
        {"kind all ones", field(dataBlock("data", 1, DbBlockHeader::kKindOffset), uint16_t(0xFFFF)),
         Row::AsBefore, {{"data", P}}},
        {"block of another data size", field(dataBlock("data", 2, DbBlockHeader::kDataSizeOffset), uint32_t(8)),
         Row::AsBefore, {{"data", P}}},
        {"time offset size 0", field(dataBlock("data", 2, DbDataBlockHeader::kTimeOffsetSizeOffset), uint16_t(0)),
         Row::AsBefore, {{"data", P}}},
        {"time offset size 9", field(dataBlock("data", 2, DbDataBlockHeader::kTimeOffsetSizeOffset), uint16_t(9)),
         Row::AsBefore, {{"data", P}}},
        {"time offset size 8", field(dataBlock("data", 2, DbDataBlockHeader::kTimeOffsetSizeOffset), uint16_t(8)),
         Row::AsBefore, {{"data", Expect::Any}}},
        {"more events than slots",
         [](Image& i, const FileMap& m) {
             uint64_t b = m.blocks.at("data").at(2);
             // One more than the capacity is the smallest impossible count. The capacity is a
             // 32-bit field and the count a 64-bit one, so adding 1ull keeps the sum from wrapping
             // and makes the write eight bytes wide.
             i.put<uint64_t>(b + DbBlockHeader::kEventCountOffset,
                             i.get<uint32_t>(b + DbDataBlockHeader::kEventCapacityOffset) + 1ull);
         },
         Row::AsBefore, {{"data", P}}},
        {"event count all ones", field(dataBlock("data", 3, DbBlockHeader::kEventCountOffset), ~uint64_t(0)),
         Row::AsBefore, {{"data", P}}},
        {"capacity past the file", field(dataBlock("data", 2, DbDataBlockHeader::kEventCapacityOffset),
                                         uint32_t(0xFFFFFFFF)),
         Row::AsBefore, {{"data", P}}},
        {"fewer events than written", field(dataBlock("data", 2, DbBlockHeader::kEventCountOffset), uint64_t(1)),
         Row::AsBefore, {{"data", Expect::Any}}},
        {"garbage time offsets",
         [](Image& i, const FileMap& m) {
             uint64_t b = m.blocks.at("data").at(3);
             // Overwrites two bytes in every six for 20 entries starting 48 bytes into the block,
             // and leaves the other four, which is the value size of this track. The product is
             // cut to 16 bits, giving offsets in no particular order.
             for (uint64_t a = b + 48; a < b + 48 + 6 * 20; a += 6) i.put<uint16_t>(a, uint16_t(a * 7919));
         },
         Row::AsBefore, {{"data", Expect::Any}}},
        {"next block is itself", address(blockAt("data", 2), dataBlock("data", 2, next)), Row::AsBefore,
         {{"data", P}}},
        {"next block points backwards", address(blockAt("data", 0), dataBlock("data", 2, next)),
         Row::AsBefore, {{"data", P}}},
        {"next block beyond the file", field(dataBlock("data", 1, next), beyond), Row::AsBefore,
         {{"data", P}}},
        {"next block a memory address", field(dataBlock("data", 1, next), memory), Row::AsBefore,
         {{"data", P}}},
        {"next block unaligned", address([](const FileMap& m) { return m.blocks.at("data").at(2) + 1; },
                                         dataBlock("data", 1, next)),
         Row::AsBefore, {{"data", Expect::Any}}},
        {"next block into another track", address(blockAt("pattern", 1), dataBlock("data", 1, next)),
         Row::AsBefore, {{"data", Expect::Any}}},
        {"previous block is itself", address(blockAt("data", 2), dataBlock("data", 2, prev)), Row::AsBefore,
         {{"data", Expect::BackwardOnly}}},
        {"previous block points forwards", address(blockAt("data", 3), dataBlock("data", 2, prev)),
         Row::AsBefore, {{"data", Expect::BackwardOnly}}},
        {"previous block skips one", address(blockAt("data", 0), dataBlock("data", 2, prev)), Row::AsBefore,
         {{"data", Expect::Any}}},
        // ---- Counter blocks (the clock)
        {"counter shifts past the file",
         field(block("clock", DbBlockHeader::kCounterBlock, DbCounterBlockHeader::kInternalEventCountOffset),
               uint32_t(0x7FFFFFFF)),
         Row::AsBefore, {{"clock", P}}},
        {"counter repetitions disagree with the count",
         field(block("clock", DbBlockHeader::kCounterBlock, DbCounterBlockHeader::kRepeatCountOffset),
               uint64_t(1000)),
         Row::AsBefore, {{"clock", P}}},
        {"counter count overflows",
         [](Image& i, const FileMap& m) {
             uint64_t b = blockOf(m, "clock", DbBlockHeader::kCounterBlock);
             // With an even number of events per repetition the product wraps to the stored count:
             // 2 * 2^63 is 2^64, which is 0 in 64 bits. A check that multiplies without regard to
             // overflow would find the two fields in agreement.
             i.put<uint64_t>(b + DbCounterBlockHeader::kRepeatCountOffset, uint64_t(1) << 63);
             i.put<uint64_t>(b + DbBlockHeader::kEventCountOffset, 0);
         },
         Row::AsBefore, {{"clock", P}}},
        {"counter of 2^62 repetitions",
         [](Image& i, const FileMap& m) {
             uint64_t b = blockOf(m, "clock", DbBlockHeader::kCounterBlock);
             // The events of one repetition are the stored internal count plus one.
             uint32_t n = i.get<uint32_t>(b + DbCounterBlockHeader::kInternalEventCountOffset) + 1;
             i.put<uint64_t>(b + DbCounterBlockHeader::kRepeatCountOffset, uint64_t(1) << 62);
             // Keeps the total consistent with the repetitions, so the fields agree as long as n
             // is at most 3; with n = 2 the count is 2^63. The reads then depend on their limit to
             // end.
             i.put<uint64_t>(b + DbBlockHeader::kEventCountOffset, (uint64_t(1) << 62) * n);
         },
         Row::AsBefore, {{"clock", Expect::Any}}},
        {"counter of 16-byte values",
         field(block("clock", DbBlockHeader::kCounterBlock, DbBlockHeader::kDataSizeOffset), uint32_t(16)),
         Row::AsBefore, {{"clock", P}}},
        {"counter with a negative period",
         field(block("clock", DbBlockHeader::kCounterBlock, DbCounterBlockHeader::kCycleLengthOffset),
               int64_t(-7)),
         Row::AsBefore, {{"clock", Expect::Any}}},
        {"counter shift marked unknown",
         field(block("clock", DbBlockHeader::kCounterBlock, DbCounterBlockHeader::kShiftsOffset),
               ~uint64_t(0)),
         Row::AsBefore, {{"clock", Expect::Any}}},
        // ---- Cycle blocks (the pattern)
        {"cycle components past the file",
         field(block("pattern", DbBlockHeader::kCycleBlock, DbCycleBlockHeader::kComponentCountOffset),
               uint32_t(0x10000000)),
         Row::AsBefore, {{"pattern", P}}},
        {"cycle of no components",
         field(block("pattern", DbBlockHeader::kCycleBlock, DbCycleBlockHeader::kComponentCountOffset),
               uint32_t(0)),
         Row::AsBefore, {{"pattern", P}}},
        {"cycle of no components and no events",
         [](Image& i, const FileMap& m) {
             uint64_t b = blockOf(m, "pattern", DbBlockHeader::kCycleBlock);
             // Zero components and zero events agree with each other, unlike in the row before,
             // where the old event count remains. That is why this row accepts any result and the
             // other one a prefix.
             i.put<uint32_t>(b + DbCycleBlockHeader::kComponentCountOffset, 0);
             i.put<uint64_t>(b + DbBlockHeader::kEventCountOffset, 0);
         },
         Row::AsBefore, {{"pattern", Expect::Any}}},
        {"cycle of a zero period",
         field(block("pattern", DbBlockHeader::kCycleBlock, DbCycleBlockHeader::kCycleLengthOffset),
               int64_t(0)),
         Row::AsBefore, {{"pattern", Expect::Any}}},
        {"cycle of the smallest period",
         field(block("pattern", DbBlockHeader::kCycleBlock, DbCycleBlockHeader::kCycleLengthOffset),
               INT64_MIN),
         Row::AsBefore, {{"pattern", Expect::Any}}},
        {"cycle starting at the largest time",
         field(block("pattern", DbBlockHeader::kCycleBlock, DbBlockHeader::kBlockTimeOffset), INT64_MAX),
         Row::AsBefore, {{"pattern", Expect::Any}}},
        {"cycle of 2^61 repetitions",
         [](Image& i, const FileMap& m) {
             uint64_t b = blockOf(m, "pattern", DbBlockHeader::kCycleBlock);
             // 2^61 repetitions and 2^62 events agree for a cycle of two components, such as the
             // two alternating values of the pattern. The block claims far more events than could
             // ever be read one by one.
             i.put<uint64_t>(b + DbCycleBlockHeader::kRepeatCountOffset, uint64_t(1) << 61);
             i.put<uint64_t>(b + DbBlockHeader::kEventCountOffset, uint64_t(1) << 62);
         },
         Row::AsBefore, {{"pattern", Expect::Any}}},
        // ---- Whole structures
        {"every block of a track zeroed",
         [](Image& i, const FileMap& m) {
             // Clears bytes 16 to 31 of each block in the clock track and leaves the rest of the
             // block as it was.
             for (uint64_t b : m.blocks.at("clock")) i.put<uint64_t>(b + 24, 0), i.put<uint64_t>(b + 16, 0);
         },
         Row::AsBefore, {{"clock", Expect::Any}}},
        {"the time tracks' records swapped",
         [](Image& i, const FileMap& m) {
             uint64_t a = m.records.at("<CT>"), b = m.records.at("<CD>");
             // Keeps the first record, because the next line overwrites it. Both replacements have
             // the same length of 64 bytes, so no other address in the file moves. Each record
             // takes its descriptor along, so all tracks must still be found by name and read as
             // before.
             std::string x = i.bytes.substr(a, 64);
             i.bytes.replace(a, 64, i.bytes.substr(b, 64));
             i.bytes.replace(b, 64, x);
         },
         Row::AsBefore, {}},
        {"the file-database magic reversed",
         [](Image& i, const FileMap&) { i.put(H + 64, __builtin_bswap64(i.get<uint64_t>(H + 64))); },
         Row::Fewer, {}},
    };
    (void)fixed;

    TempDir dir;
    int n = 0;
    for (const Row& row : rows) {
        // Adds the name of the row to failures reported from read and append, which do not all
        // print it themselves.
        SCOPED_TRACE(row.damage);
        // A copy for each row keeps the damage of one from reaching the next.
        Image image = *sound;
        row.apply(image, m);
        std::string file = dir.path("damaged" + std::to_string(n++) + ".wave");
        testsupport::writeFile(file, image.bytes);
        // Reading must come before appending, since the writer may change the damaged file.
        read(row, file);
        append(row, file);
        // Whatever the append did, the file reads again without trouble.
        Row any = row;
        // Appending has added events and may have altered damaged structures, so the row's
        // expectations no longer hold. Anything switches off the comparisons and the listing check
        // but keeps all the bounded reads.
        any.listing = Row::Anything;
        read(any, file);
    }
}

}  // namespace
}  // namespace wave_db_test
