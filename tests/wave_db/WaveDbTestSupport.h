// Helpers of the wave database tests: track specifications, event recorders,
// a builder of files block by block (for layouts the writer would not make
// by itself) and readers of whole tracks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "storage/filedb/FileDbTestSupport.h"
#include "support/TempDir.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbDatabaseMapping.h"
#include "wave_db/DbInputIterator.h"
#include "wave_db/DbOutDatabase.h"
#include "wave_db/DbTrack.h"

namespace wave_db_test {

using namespace _jyx_telva_v2::wave_db;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using testsupport::TempDir;

// A track specification of fixed texts.
class Specification : public DbTrackSpecification {
  public:
    // The initialisers read the parameter, which hides the member of the same name, so the derived
    // texts don't depend on the order in which the members are declared.
    explicit Specification(const std::string& descriptor, uint32_t cscValueKind = 5,
                           uint32_t tlmKind = 4, bool tracedWithParent = false)
        : descriptor(descriptor),
          visibleName("visible name of " + descriptor),
          simpleName("simple name of " + descriptor),
          typeName("type name of " + descriptor),
          csc(cscValueKind),
          tlm(tlmKind),
          traced(tracedWithParent) {}

    String getDescriptorString() const override { return descriptor.c_str(); }
    String getVisibleName() const override { return visibleName.c_str(); }
    String getSimpleVisibleName() const override { return simpleName.c_str(); }
    String getTypeVisibleName() const override { return typeName.c_str(); }
    uint32_t getCscValueKind() const override { return csc; }
    uint32_t getTlmKind() const override { return tlm; }
    bool mustBeTracedWithParent() const override { return traced; }
    String getVisibleNameDescriptorString() const override { return String(); }

    std::string descriptor, visibleName, simpleName, typeName;
    uint32_t csc, tlm;
    bool traced;
};

// An event: its time and its value bytes (empty and not known: unknown).
struct Event {
    // Signed, because times can be negative: the round-trip model expects a first event at -10 on
    // its tracks.
    int64_t time;
    // Needed beside the value, since an empty value alone could also come from a track of size 0.
    bool known;
    std::string value;
    // Unknown events carry an empty value, so two of them at the same time compare equal.
    bool operator==(const Event& other) const {
        return time == other.time && known == other.known && value == other.value;
    }
    bool operator!=(const Event& other) const { return !(*this == other); }
};

// Lets the test framework print events when a comparison fails. Time 5 with bytes 01 ff prints as
// "(5, 01ff)".
inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    out << "(" << e.time << ", ";
    if (!e.known) return out << "unknown)";
    static const char digits[] = "0123456789abcdef";
    // The bytes are taken as unsigned, since a negative char shifted right would index before the
    // digits.
    for (unsigned char c : e.value) out << digits[c >> 4] << digits[c & 15];
    return out << ")";
}

// The bytes of a value of `size` bytes: its low bytes in memory order.
inline std::string memoryBytes(uint64_t value, unsigned size) {
    // Bytes past the eighth stay zero, so a 16-byte value has the number in its first half only.
    // With 2 bytes on a little-endian machine, 0x0102 becomes 02 01.
    std::string bytes(size, '\0');
    std::memcpy(&bytes[0], &value, std::min(size, 8u));
    return bytes;
}
// The same bytes in database format (reversed).
inline std::string databaseBytes(uint64_t value, unsigned size) {
    // For the same 0x0102 in 2 bytes, the result on a little-endian machine is 01 02.
    std::string bytes = memoryBytes(value, size);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}
// Takes its argument by value, so the caller's string keeps its order.
inline std::string reversed(std::string bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Records what a producer hands out; values of `size` bytes.
class Recorder : public DbEventConsumer {
  public:
    explicit Recorder(uint32_t size) : size(size) {}
    // A null value means unknown. The pointer comes without a length, so exactly `size` bytes are
    // copied; `size` must therefore equal the data size of the track being read.
    void append(int64_t time, const void* value) override {
        if (value == nullptr)
            events.push_back({time, false, std::string()});
        else
            events.push_back({time, true, std::string(static_cast<const char*>(value), size)});
    }
    uint32_t size;
    // Kept in the order handed out, so a backward read leaves the last event first.
    std::vector<Event> events;
};

// The three counters a writer reads.
struct Clock {
    // The tests change these fields after the writer has been constructed and it follows them, so
    // a Clock must outlive its writer.
    uint64_t time = 0;
    uint64_t deltaCount = 0;
    uint64_t currentDelta = 0;
};

// A file opened for reading, outside the file tables.
class Reading {
  public:
    explicit Reading(const std::string& path) : mapping(path.c_str(), FileDbAccess::ReadOnly) {}

    DbTrack track(const std::string& descriptor) {
        auto record = mapping.getHandleByDescriptor(descriptor.c_str());
        return DbTrack(record.get(), mapping.readingFlags);
    }
    // The tracks in creation order.
    std::vector<DbTrack> tracks() {
        // The walk only collects addresses; the records are loaded once it has ended. The
        // parameter of push has to be unsigned long long to match the base, which may be a
        // different type from uint64_t.
        struct Collect : _jyx_telva_utl::OutIterator<unsigned long long> {
            std::vector<uint64_t> addresses;
            void push(unsigned long long a) override { addresses.push_back(a); }
        } collect;
        mapping.walkHandles(collect);
        std::vector<DbTrack> result;
        for (uint64_t a : collect.addresses) {
            auto record = mapping.getData<impl::DbHandle>(a);
            result.push_back(DbTrack(record.get(), mapping.readingFlags));
        }
        return result;
    }
    // Every event of a track, forwards (at most `limit`).
    std::vector<Event> forward(const DbTrack& track, size_t limit = SIZE_MAX) {
        DbInputIterator it(&mapping, track);
        Recorder r(track.dataSize);
        // A new iterator stands on the first event, which has to be recorded before goNext moves
        // on. A track without events records nothing here.
        it.getEvent(r);
        // The limit is tested first, so no further event is fetched once it is reached. Because
        // the first event is recorded before the loop, a limit of 0 still returns one.
        while (r.events.size() < limit && it.goNext(r)) {
        }
        return r.events;
    }
    std::vector<Event> forward(const std::string& descriptor) { return forward(track(descriptor)); }
    // Every event of a track from the last to the first (at most `limit`).
    std::vector<Event> backward(const DbTrack& track, size_t limit = SIZE_MAX) {
        DbInputIterator it(&mapping, track);
        // Reading starts at the end, so the result is in reverse time order; callers reverse it to
        // compare it with a forward read.
        it.goToLast();
        Recorder r(track.dataSize);
        it.getEvent(r);
        while (r.events.size() < limit && it.goPrev(r)) {
        }
        return r.events;
    }

    // Iterators are built on the address of this member, so the Reading must outlive them.
    impl::DbDatabaseMapping mapping;
};

// Builds a file block by block: the header, then tracks and their blocks as
// the test lays them out. Values are given in memory order.
class FileBuilder {
  public:
    explicit FileBuilder(const std::string& path) : mapping(path.c_str(), FileDbAccess::ReadWrite) {
        // Space is reserved before the header is set up: 8 bytes first, then the header itself.
        mapping.expandPermanentAllocation(8);
        mapping.expandPermanentAllocation(impl::DbDatabaseHeader::kSize);
        mapping.getDatabaseHeader()->setup(false, false, false, false);
    }
    // Runs before the mapping is destroyed. Tests end the builder's scope before they open the
    // same path for reading.
    ~FileBuilder() { mapping.flush(); }

    uint64_t addTrack(const std::string& descriptor, uint32_t dataSize) {
        Specification specification(descriptor);
        auto header = mapping.getDatabaseHeader();
        uint64_t record = impl::DbHandle::create(*header, &mapping, specification, dataSize);
        // Zero means that the track has no block yet, which link uses to recognise the first one.
        last[record] = 0;
        return record;
    }
    // A data block holding `events` (time, value as a number; `unknown`
    // times get the unknown mark).
    uint64_t addDataBlock(uint64_t record, uint32_t dataSize, uint32_t capacity,
                          uint16_t offsetSize,
                          const std::vector<std::pair<int64_t, uint64_t>>& events,
                          const std::vector<int64_t>& unknown = {}) {
        auto block = impl::DbDataBlockHeader::create(&mapping, dataSize, capacity, offsetSize);
        for (auto& e : events) {
            // Unknown marks go by time, not by position: with events at 3, 3 and 5 and `unknown`
            // holding 3, both events at 3 become unknown and their numbers are ignored.
            bool isUnknown = std::find(unknown.begin(), unknown.end(), e.first) != unknown.end();
            std::string value = memoryBytes(e.second, dataSize);
            block->addEvent(e.first, isUnknown ? nullptr : value.data());
        }
        return link(record,
                    _jyx_telva_utl::filedb::FileDbPointer<impl::DbBlockHeader>(std::move(block)));
    }
    uint64_t addCounterBlock(uint64_t record, uint32_t dataSize, int64_t start,
                             int64_t initialValue, int64_t cycleLength, int64_t valuePeriod,
                             uint64_t repeatCount, const std::vector<int64_t>& timeShifts,
                             const std::vector<int64_t>& valueShifts) {
        // The number of shifts is taken from `timeShifts`, so `valueShifts` must hold at least as
        // many entries.
        auto block = impl::DbCounterBlockHeader::create(
            &mapping, start, dataSize, initialValue, cycleLength, valuePeriod, repeatCount,
            timeShifts.data(), valueShifts.data(), uint32_t(timeShifts.size()));
        return link(record,
                    _jyx_telva_utl::filedb::FileDbPointer<impl::DbBlockHeader>(std::move(block)));
    }
    uint64_t addCycleBlock(uint64_t record, uint32_t dataSize, int64_t start, int64_t cycleLength,
                           uint64_t repeatCount, const std::vector<int64_t>& offsets,
                           const std::vector<uint64_t>& values) {
        // All strings are built before any pointer into them is taken. Growing this vector later
        // could move the strings, and short ones keep their bytes inside the object, so earlier
        // pointers would dangle.
        std::vector<std::string> bytes;
        for (uint64_t v : values) bytes.push_back(memoryBytes(v, dataSize));
        std::vector<impl::DbCycleComponent> components;
        // The offsets set the number of components, so `values` needs at least as many entries;
        // extra ones are unused.
        for (size_t k = 0; k < offsets.size(); ++k)
            components.push_back({offsets[k], bytes[k].data()});
        auto block =
            impl::DbCycleBlockHeader::create(&mapping, dataSize, start, cycleLength, repeatCount,
                                             components.data(), uint32_t(components.size()));
        return link(record,
                    _jyx_telva_utl::filedb::FileDbPointer<impl::DbBlockHeader>(std::move(block)));
    }

    impl::DbDatabaseMapping mapping;

  private:
    uint64_t link(uint64_t record,
                  _jyx_telva_utl::filedb::FileDbPointer<impl::DbBlockHeader> block) {
        // Appends the block to its track's chain in the order of the calls. Adding A, B and C
        // makes the track record point to A, A to B and B to C.
        uint64_t address = block.getAddress();
        uint64_t previous = last[record];
        if (previous == 0) {
            block->makeFirstBlock();
            mapping.getData<impl::DbHandle>(record)->setFirstBlock(address);
        } else {
            mapping.getData<impl::DbBlockHeader>(previous)->linkNextBlock(previous, *block,
                                                                          address);
        }
        // The new block becomes the tail. Without this step, C would be linked from A and B would
        // drop out of the chain.
        last[record] = address;
        return address;
    }
    // Maps a track record's address to the address of its last block, so that blocks of several
    // tracks can be added in turn.
    std::map<uint64_t, uint64_t> last;
};

}  // namespace wave_db_test
