// The file outside the blocks: the header of a fresh file, the chunks of
// track records, the descriptor tables and links of the mapping, the file
// tables, the track records' copies and the time-track descriptors.
#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/WaveDbByteSwapper.h"
#include "wave_db/DbTimeUtils.h"
#include "wave_db/FileTable.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

using impl::DbDatabaseHeader;
using impl::DbHandle;
using impl::DbHandleChunk;

// Copies the bytes out with memcpy because a field may lie at an offset that is not aligned for a
// 64-bit read. The value comes out in the host's byte order and the range is not checked, so the
// caller makes sure that at + 8 does not pass the end of the string.
uint64_t get64(const std::string& b, uint64_t at) {
    uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
// The 4-byte counterpart of get64, with the same precondition on the range.
uint32_t get32(const std::string& b, uint64_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Header fields as file offsets.
constexpr uint64_t kHeaderAt = DbDatabaseHeader::kAddress;

TEST(WaveDbLayout, FreshFileCarriesTextsFlagsAndAnEmptyWriterState) {
    TempDir dir;
    std::string path = dir.path("fresh.wave");
    Clock clock;
    {
        // The inner scope ends the writer before the mapping further down opens the same path. The
        // file is read inside it, so these checks see what the constructor alone has put on disk.
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false, true, false);
        EXPECT_TRUE(writer.isFresh());
        std::string b = testsupport::readFile(path);
        // An assertion rather than an expectation, since the reads below index into the string
        // without a check of their own.
        ASSERT_GE(b.size(), kHeaderAt + DbDatabaseHeader::kSize);
        // The text has 20 characters. Comparing 21 bytes includes the terminating zero, so a
        // longer text with the same start would fail.
        EXPECT_EQ(0, std::memcmp(b.data() + 8, "jyx/telva/utl/filedb", 21));
        EXPECT_EQ(0, std::memcmp(b.data() + 456, "jyx/telva/v2/wave_db", 21));
        EXPECT_EQ(0, std::memcmp(b.data() + 488, "2.3.0", 6));
        EXPECT_EQ(0, b[520]);  // deltaMode
        EXPECT_EQ(0, b[521]);  // counterMode
        EXPECT_EQ(1, b[522]);  // option flag 3
        EXPECT_EQ(0, b[523]);  // option flag 4
        for (int i = 524; i < 530; ++i) EXPECT_EQ(0, b[i]) << i;
        // All bits set stands for "no time written yet". Zero could not do so, because 0 is a time
        // that an event can have. The counter and the chunk address below do start at zero.
        EXPECT_EQ(~uint64_t(0), get64(b, kHeaderAt + DbDatabaseHeader::kLastTimeOffset));
        EXPECT_EQ(~uint64_t(0), get64(b, kHeaderAt + DbDatabaseHeader::kLastDeltaOffset));
        EXPECT_EQ(0u, get64(b, kHeaderAt + DbDatabaseHeader::kEventCounterOffset));
        EXPECT_EQ(0u, get64(b, kHeaderAt + DbDatabaseHeader::kFirstHandleChunkOffset));
        EXPECT_EQ(0u, get32(b, kHeaderAt + DbDatabaseHeader::kTrackCountOffset));
        // The file database's word at 72 carries the database size after the
        // flush, not the header's size.
        EXPECT_EQ(writer.getDatabaseSize(), get64(b, kHeaderAt + 72));
        EXPECT_EQ(kHeaderAt + 608, writer.getDatabaseSize());  // 604 rounded up to 8
    }
    // The header reads back through the mapping: flags and texts.
    Reading reading(path);
    auto header = reading.mapping.getDatabaseHeader();
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->hasMagicText());
    EXPECT_TRUE(header->hasVersionText());
    EXPECT_FALSE(header->getDeltaMode());
    EXPECT_TRUE(header->getOptionFlag3());
    EXPECT_FALSE(header->getOptionFlag4());
}

// A chunk holds 64 records. The test creates one track, looks at the raw bytes, then adds 64 more
// so that exactly one record spills into a second chunk.
TEST(WaveDbLayout, FirstTrackOpensOneChunkAndThe65thASecond) {
    TempDir dir;
    std::string path = dir.path("chunks.wave");
    Clock clock;
    DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                         false);
    Specification first("top.cpu.first_signal", 9, 2, true);
    ASSERT_NE(nullptr, writer.initializeDatabaseTrack(first, 4));
    // The writer stays open for the whole test, so the file has to be flushed before each look at
    // its bytes.
    writer.flush();
    std::string b = testsupport::readFile(path);
    uint64_t chunk = get64(b, kHeaderAt + DbDatabaseHeader::kFirstHandleChunkOffset);
    ASSERT_NE(0u, chunk);
    // With a single chunk, the first and the last address in the header are the same.
    EXPECT_EQ(chunk, get64(b, kHeaderAt + DbDatabaseHeader::kLastHandleChunkOffset));
    EXPECT_EQ(1u, get32(b, kHeaderAt + DbDatabaseHeader::kTrackCountOffset));
    EXPECT_EQ(0u, get64(b, chunk + DbHandleChunk::kNextChunkOffset));
    EXPECT_EQ(64u, get32(b, chunk + DbHandleChunk::kCapacityOffset));
    EXPECT_EQ(1u, get32(b, chunk + DbHandleChunk::kUsedOffset));
    uint64_t record = DbHandleChunk::getRecordAddress(chunk, 0);
    // Records start right behind the chunk's own fields: 8 bytes for the next address and 4 each
    // for capacity and used count make 16.
    EXPECT_EQ(chunk + 16, record);
    // No event was added by the test, yet the record already points to a block.
    EXPECT_NE(0u, get64(b, record + DbHandle::kFirstBlockOffset));  // the initial event's block
    EXPECT_EQ(4u, get32(b, record + DbHandle::kDataSizeOffset));
    EXPECT_EQ(1u, get32(b, record + DbHandle::kMustBeTracedWithParentOffset));
    EXPECT_EQ(9u, get32(b, record + DbHandle::kCscValueKindOffset));
    EXPECT_EQ(2u, get32(b, record + DbHandle::kTlmKindOffset));
    EXPECT_EQ(0u, get32(b, record + DbHandle::kTrackNumberOffset));
    EXPECT_EQ(0u, get32(b, record + DbHandle::kReservedOffset));
    // The strings lie in the order they were written.
    uint64_t visible = get64(b, record + DbHandle::kVisibleNameOffset);
    uint64_t simple = get64(b, record + DbHandle::kSimpleVisibleNameOffset);
    uint64_t type = get64(b, record + DbHandle::kTypeVisibleNameOffset);
    uint64_t descriptor = get64(b, record + DbHandle::kDescriptorStringOffset);
    // The four fields hold file offsets, so comparing them compares the places of the strings in
    // the file.
    EXPECT_LT(visible, simple);
    EXPECT_LT(simple, type);
    EXPECT_LT(type, descriptor);
    // The offset serves directly as an index into the file's bytes, and the comparison relies on
    // the zero stored behind the string.
    EXPECT_STREQ(first.descriptor.c_str(), b.data() + descriptor);
    EXPECT_STREQ(first.visibleName.c_str(), b.data() + visible);

    // With the first track already there, i = 63 fills the 64th slot and i = 64 needs the new
    // chunk.
    for (int i = 1; i < 65; ++i)
        ASSERT_NE(nullptr, writer.initializeDatabaseTrack(
                               Specification("top.cpu.signal" + std::to_string(i)), 1));
    writer.flush();
    // The old copy of the file is out of date after the flush, so every address below is looked up
    // in fresh bytes.
    b = testsupport::readFile(path);
    uint64_t second = get64(b, kHeaderAt + DbDatabaseHeader::kLastHandleChunkOffset);
    EXPECT_EQ(chunk, get64(b, kHeaderAt + DbDatabaseHeader::kFirstHandleChunkOffset));
    EXPECT_NE(chunk, second);
    // The chunks form a list: the full one now points to its successor, where this field was 0
    // before. The header's first address stays, and only its last address moves on.
    EXPECT_EQ(second, get64(b, chunk + DbHandleChunk::kNextChunkOffset));
    EXPECT_EQ(64u, get32(b, chunk + DbHandleChunk::kUsedOffset));
    EXPECT_EQ(1u, get32(b, second + DbHandleChunk::kUsedOffset));
    EXPECT_EQ(65u, get32(b, kHeaderAt + DbDatabaseHeader::kTrackCountOffset));
    // Track numbers run through the whole file and do not restart in a chunk, so record 0 of the
    // second chunk has number 64.
    EXPECT_EQ(64u,
              get32(b, DbHandleChunk::getRecordAddress(second, 0) + DbHandle::kTrackNumberOffset));

    // Enumeration follows creation order; the record reads back.
    Reading reading(path);
    std::vector<DbTrack> tracks = reading.tracks();
    ASSERT_EQ(65u, tracks.size());
    EXPECT_EQ(String(first.descriptor.c_str()), tracks[0].getDescriptorString(&reading.mapping));
    EXPECT_EQ(String(first.simpleName.c_str()), tracks[0].getSimpleName(&reading.mapping));
    EXPECT_EQ(String(first.typeName.c_str()), tracks[0].getTypeName(&reading.mapping));
    EXPECT_EQ(String("top.cpu.signal64"), tracks[64].getDescriptorString(&reading.mapping));
    EXPECT_EQ(64u, tracks[64].trackNumber);
}

// Two writers leave three records for two descriptors. A lookup of "a" has to end at the record of
// the second writer.
TEST(WaveDbLayout, LookupsFindTheLaterRecordAndAMissFillsTheTable) {
    TempDir dir;
    std::string path = dir.path("lookup.wave");
    Clock clock;
    uint8_t one = 1, two = 2;
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        writer.addEvent(writer.initializeDatabaseTrack(Specification("a"), 1), &one);
        writer.initializeDatabaseTrack(Specification("b"), 1);
    }
    {
        // A new writer creates a second record for "a" instead of reusing it.
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        // The writer sees the clock's current value when an event is added, so changing the
        // variable after construction is enough to date the event.
        clock.time = 4;
        writer.addEvent(writer.initializeDatabaseTrack(Specification("a"), 1), &two);
    }
    Reading reading(path);
    EXPECT_EQ(3u, reading.tracks().size());
    // The table of descriptors is filled on demand: listing the tracks has not touched it.
    EXPECT_EQ(0u, reading.mapping.getHandleTableSize());
    EXPECT_FALSE(reading.mapping.getHandleByDescriptor("missing"));
    EXPECT_EQ(2u, reading.mapping.getHandleTableSize());  // every descriptor of the file
    std::vector<Event> events = reading.forward("a");
    // The initial event comes first and the added one second. The later record is told from the
    // earlier one by time 4 and value 2, as both hold an event added after the initial one.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ((Event{4, true, std::string(1, '\2')}), events[1]);
    // Unloading has to empty the table, since its entries describe the file that was mapped.
    reading.mapping.unload();
    EXPECT_EQ(0u, reading.mapping.getHandleTableSize());
}

TEST(WaveDbLayout, LinksResolveAndAdditionalLinksFollowTheActualDescriptor) {
    TempDir dir;
    FileBuilder file(dir.path("links.wave"));
    impl::DbDatabaseMapping& m = file.mapping;
    // A descriptor without a link resolves to itself, so callers need not ask first whether one
    // exists.
    EXPECT_EQ(String("plain"), m.resolveDescriptor("plain"));

    // Resolution follows the chain to its end: x leads to y and y to z.
    m.createLink("x", "y");
    m.createLink("y", "z");
    EXPECT_EQ(String("z"), m.resolveDescriptor("x"));

    // An additional link is made for each descriptor that links to the actual one. With p and q
    // both linked to a, number 3 yields the two names "p {@ 3}" and "q {@ 3}", and both lead to b.
    m.createLink("p", "a");
    m.createLink("q", "a");
    m.createAdditionalLink("a", "b", 3);
    EXPECT_EQ(String("b"), m.resolveDescriptor("p {@ 3}"));
    EXPECT_EQ(String("b"), m.resolveDescriptor("q {@ 3}"));
    // No descriptor links to this name, so there is nothing to derive a numbered name from, and
    // the call leaves no reverse pair behind either.
    m.createAdditionalLink("nothing links here", "b", 4);
    EXPECT_TRUE(m.getDescriptorsByActual("nothing links here").empty());

    // A link given a new target keeps both reverse pairs.
    m.createLink("r", "a");
    m.createLink("r", "c");
    EXPECT_EQ(String("c"), m.resolveDescriptor("r"));
    // Three entries: p, q and r. The reverse table therefore may name a descriptor that by now
    // resolves elsewhere, as r does to c.
    std::vector<String> toA = m.getDescriptorsByActual("a");
    EXPECT_EQ(3u, toA.size());
    EXPECT_NE(toA.end(), std::find(toA.begin(), toA.end(), String("r")));
    ASSERT_EQ(1u, m.getDescriptorsByActual("c").size());
    // The same pair twice is listed once.
    m.createLink("r", "c");
    EXPECT_EQ(1u, m.getDescriptorsByActual("c").size());

    // Cycles end at the first descriptor met twice.
    m.createLink("c1", "c2");
    m.createLink("c2", "c1");
    EXPECT_EQ(String("c1"), m.resolveDescriptor("c1"));
    m.createLink("self", "self");
    EXPECT_EQ(String("self"), m.resolveDescriptor("self"));
}

// The writable and the read-only table are separate. The test first has the file open in the
// writable one alone, then opens it twice in the read-only one and frees it step by step.
TEST(WaveDbLayout, FileTablesShareOneMappingPerPathAndStringsComeFromTheReadOnlyTable) {
    TempDir dir;
    std::string path = dir.path("shared.wave");
    Clock clock;
    uint64_t reference;
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        // The reference is kept beyond the writer's scope, because the same string is fetched
        // later through the read-only mapping.
        reference = writer.writeString("a string long enough to be stored");
        FileTable* writable = FileTable::getWritableFilesTable();
        // The writer registered its mapping itself. Looking it up does not count as a use, so the
        // user count stays at 1.
        EXPECT_EQ(writer.getMapping(), writable->getDbDatabaseMapping(path.c_str()));
        EXPECT_EQ(1u, writable->getUserCount(path.c_str()));
        // Open only for writing: the string database finds nothing.
        WaveStringDb* strings = FileTable::getWaveStringDb(path.c_str());
        EXPECT_EQ(0, strings->referenceCount);
        EXPECT_TRUE(strings->fetchString(reference).isNull());
        // The object came with a reference count of 0, so the test owns it and deletes it by hand.
        delete strings;
    }
    FileTable* readonly = FileTable::getReadonlyFilesTable();
    impl::DbDatabaseMapping* first = readonly->createDbDatabaseMapping(path.c_str());
    // Creating a mapping for a path that is already open returns the existing one and adds a user.
    // Each such call needs its own call to freeDbDatabaseMapping.
    EXPECT_EQ(first, readonly->createDbDatabaseMapping(path.c_str()));
    EXPECT_EQ(2u, readonly->getUserCount(path.c_str()));
    WaveStringDb* strings = FileTable::getWaveStringDb(path.c_str());
    EXPECT_EQ(String("a string long enough to be stored"), strings->fetchString(reference));
    // The first of the two frees only lowers the count. The mapping stays until the second one.
    readonly->freeDbDatabaseMapping(path.c_str());
    EXPECT_EQ(first, readonly->getDbDatabaseMapping(path.c_str()));
    readonly->freeDbDatabaseMapping(path.c_str());
    EXPECT_EQ(nullptr, readonly->getDbDatabaseMapping(path.c_str()));
    // The string database outlives the mapping. It looks for the file at each fetch, so after the
    // last free it yields a null string and empty sets instead of reading unmapped memory.
    EXPECT_TRUE(strings->fetchString(reference).isNull());
    EXPECT_EQ(0u, strings->fetchBitSet(reference).getBitCount());
    EXPECT_EQ(0u, strings->fetchScLogicSet(reference).getValueCount());
    delete strings;
    // Freeing a path that was never opened, or a null path, has no effect, and creating a mapping
    // for a null path gives a null pointer.
    readonly->freeDbDatabaseMapping(dir.path("never-opened").c_str());
    readonly->freeDbDatabaseMapping(String());
    EXPECT_EQ(nullptr, readonly->createDbDatabaseMapping(String()));
}

TEST(WaveDbLayout, TrackCopiesOfASwappedFileKeepTheStoredTrackNumber) {
    TempDir dir;
    std::string path = dir.path("native.wave");
    Clock clock;
    {
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, false,
                             false);
        writer.initializeDatabaseTrack(Specification("first", 24, 6, false), 2);
        writer.initializeDatabaseTrack(Specification("second", 5, 0, true), 16);
    }
    std::string swappedPath = dir.path("swapped.wave");
    // The second file has the same content with its byte order reversed, so both readings should
    // give the same tracks apart from the number.
    testsupport::writeFile(swappedPath, swapByteOrder(testsupport::readFile(path)));
    Reading native(path), swapped(swappedPath);
    EXPECT_FALSE(native.mapping.isReverted());
    EXPECT_TRUE(swapped.mapping.isReverted());
    std::vector<DbTrack> a = native.tracks(), b = swapped.tracks();
    // The loop below runs to the size of a and indexes b as well, so the size of b has to be
    // certain first.
    ASSERT_EQ(2u, b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].dataSize, b[i].dataSize);
        EXPECT_EQ(a[i].cscValueKind, b[i].cscValueKind);
        EXPECT_EQ(a[i].tlmKind, b[i].tlmKind);
        EXPECT_EQ(a[i].mustBeTracedWithParent, b[i].mustBeTracedWithParent);
        // The copy converts the other fields but takes the number as it is stored. The second
        // track's 1 therefore reads as 0x01000000 in the swapped file, and code that compares
        // track numbers has to allow for this.
        EXPECT_EQ(__builtin_bswap32(a[i].trackNumber), b[i].trackNumber);
        EXPECT_TRUE(b[i].readingFlags.byteSwapped);
        EXPECT_EQ(a[i].getDescriptorString(&native.mapping),
                  b[i].getDescriptorString(&swapped.mapping));
        EXPECT_EQ(a[i].getName(&native.mapping), b[i].getName(&swapped.mapping));
    }
    // Fixed values besides the comparison of the two files: a flag left unconverted would be
    // 0x01000000 here, not 1.
    EXPECT_EQ(1u, b[1].mustBeTracedWithParent);
    EXPECT_EQ(16u, b[1].dataSize);
}

TEST(WaveDbLayout, TransactionKindsAndPipelinedTransactions) {
    struct Case {
        uint32_t csc, tlm;
        int kind;
    };
    // Kind 1 follows from value 24 whatever the second number is. With value 5 the second number
    // decides: 6 and 8 give 2, 0 gives 3 and 4 gives none. Value 7 gives none either.
    const Case cases[] = {{24, 6, 1}, {24, 0, 1}, {5, 6, 2}, {5, 8, 2},
                          {5, 0, 3},  {5, 4, 0},  {7, 1, 0}};
    for (const Case& c : cases) {
        DbTrack track;
        track.cscValueKind = c.csc;
        track.tlmKind = c.tlm;
        EXPECT_EQ(c.kind, track.getTransactionKind()) << c.csc << " " << c.tlm;
    }
    TempDir dir;
    FileBuilder file(dir.path("pipelined.wave"));
    file.addTrack("top.bus", 8);
    // This name is the first track's descriptor with " @ 2" added. Its presence in the file is
    // what lets the first track have pipelined transactions.
    file.addTrack("top.bus @ 2", 8);
    struct Named {
        const char* descriptor;
        uint32_t csc;
        bool pipelined;
    };
    // The first case meets both conditions. The second has the right kind but no further track
    // named after it, and the third has such a track but the wrong kind.
    for (Named n : {Named{"top.bus", 24, true}, Named{"top.bus @ 2", 24, false},
                    Named{"top.bus", 5, false}}) {
        auto record = file.mapping.getHandleByDescriptor(n.descriptor);
        DbTrack track(record.get(), file.mapping.readingFlags);
        // The kind is set on the copy only, so one record in the file can serve cases with
        // different kinds.
        track.cscValueKind = n.csc;
        EXPECT_EQ(n.pipelined, track.canHavePipelinedTransactions(&file.mapping)) << n.descriptor;
    }
}

TEST(WaveDbLayout, TimeTrackDescriptorsAreRecognisedExactly) {
    for (const char* d : {"<DT>", "<TD>", "<CD>", "<DC>", "<CT>", "<TC>"})
        EXPECT_TRUE(DbTimeUtils::isTimeTrackDescriptor(d)) << d;
    // Near misses: lower case, a trailing blank, no brackets, an empty text and an unknown pair of
    // letters. The match is on the whole text.
    for (const char* d : {"<ct>", "<CT> ", "CT", "", "<XX>"})
        EXPECT_FALSE(DbTimeUtils::isTimeTrackDescriptor(d)) << d;
    // A null string is a case of its own beside the empty one above and must be accepted as an
    // argument.
    EXPECT_FALSE(DbTimeUtils::isTimeTrackDescriptor(String()));
}

}  // namespace
}  // namespace wave_db_test
