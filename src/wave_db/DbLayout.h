// The wave database file: every recorded value of one traced simulation run,
// as tracks of events in one file of the paged file database
// (storage/filedb/FileDb.h). This is the one description of its bytes; the other
// files of wave_db/ refer to it.
//
// BYTE ORDER. Every multi-byte field (header, chunks, track records, block
// headers, component offsets, shifts, time offsets) is in the byte order of
// the machine that wrote the file. A reader learns from the file database's
// byte-order magic (readingFlags.byteSwapped of the mapping) that the file
// came from a machine of the other order and reverses each field it reads;
// the writer always writes in its own order. VALUES are different: a value
// is stored in "database format", its bytes in reverse memory order (byte i
// of the writer's value buffer at position dataSize - 1 - i; an integer
// written on a little-endian machine is stored most significant byte first),
// and every value a reader hands out is in that format. A reader of a file
// of the other byte order therefore reverses the value bytes of data and
// cycle events (8-byte string and set references included) before handing
// them out; counter-block values are 64-bit fields and are converted like
// the other fields.
//
// ADDRESSES are 64-bit file-database addresses, 0 meaning none. Space is only
// appended, so an object made later lies at a higher address: a block's
// nextBlock and a chunk's nextChunk lie above it, a block's prevBlock below
// it. Readers rely on this to end every walk (a link that points elsewhere
// ends the chain there).
//
// START OF THE FILE. The writer's first allocation is 8 bytes at address 0
// (never used), its second the 604-byte database header at address 8, which
// begins with the file database's own 448-byte header.
//
// DATABASE HEADER (DbDatabaseHeader, 604 bytes at address 8; offsets from
// its start):
//   0    448  file-database header (storage/filedb/FileDb.h); its word at 72 is the
//             database size after every flush (setup writes 604 there, and
//             nothing reads that word as this header's size)
//   448  21   magic text "jyx/telva/v2/wave_db" and a NUL
//   480  6    version text "2.3.0" and a NUL
//   512  1    deltaMode: 1 when event times are delta-cycle numbers
//   513  1    counterMode: 1 when event times are event-counter values
//   514  1    option flag 3, 515 option flag 4: stored, never read
//   516  2×3  reserved u16, 0
//   524  8    lastTime u64: the writer's last simulation time (all ones: none)
//   532  8    lastDelta u64: last delta recorded in the time tracks (all ones)
//   540  8    eventCounter u64: the next event-counter value
//   548  32   reserved, 0
//   580  8    firstHandleChunk: first chunk of track records (0: no track)
//   588  8    lastHandleChunk: the chunk that takes the next record
//   596  4    trackCount u32: records created (raised atomically)
//   600  4    not written
// Bytes 469-479, 486-511 and 522-523 are not written (zero in new space).
//
// HANDLE CHUNK (DbHandleChunk, 4112 bytes, zeroed when made):
//   0 nextChunk u64 (0 in the last) | 8 capacity u32 (64) | 12 used u32
//   (records in use, 1 to 64) | 16 64 track records of 64 bytes.
// Readers count at most min(capacity, 64) records of a chunk.
//
// TRACK RECORD (DbHandle, 64 bytes; its address is the track's handle):
//   0 firstBlock u64 (0 until the first block is linked) | 8
//   descriptorString | 16 visibleName | 24 simpleVisibleName | 32
//   typeVisibleName (u64 value words of the file database's stored strings)
//   | 40 dataSize u32 (bytes per value; 0: events not stored) | 44
//   mustBeTracedWithParent u32 | 48 cscValueKind u32 | 52 tlmKind u32 | 56
//   trackNumber u32 (the track count before the record was added) | 60
//   reserved u32, 0.
// Tracks are enumerated in creation order: chunks from firstHandleChunk,
// slots 0 to used - 1. Two records with one descriptor: the later one wins.
//
// BLOCKS. The events of a track lie in a doubly linked chain of blocks. Common
// header (DbBlockHeader, 40 bytes):
//   0 prevBlock u64 (0 in the first) | 8 nextBlock u64 (0 in the last) | 16
//   blockTime s64 (time of the first event) | 24 eventCount u64 | 32
//   dataSize u32 (the track's) | 36 kind u16 (0 data, 1 cycle, 2 counter)
//   | 38 not written.
//
// DATA BLOCK (kind 0; DbDataBlockHeader, 48-byte header):
//   40 eventCapacity u32 | 44 timeOffsetSize u16 (1 to 8) | 46 not written |
//   48 events: slot i at 48 + i × (timeOffsetSize + dataSize).
// An event is its time offset (time - blockTime) in timeOffsetSize bytes
// (the low bytes of the number, in the file's byte order) whose top bit
// (8 × timeOffsetSize - 1) marks an unknown value, then dataSize value bytes
// in database format (all 0 for an unknown value). The largest offset is
// 2^(8 × timeOffsetSize - 1) - 1. A block is at most 48 + 1048528 bytes
// (1 MiB); the event area is not cleared beyond eventCount.
//
// CYCLE BLOCK (kind 1; DbCycleBlockHeader, 64-byte header): 40 cycleLength
// s64 | 48 repeatCount u64 | 56 componentCount u32 | 60 reserved u32 | 64
// components: k at 64 + k × (8 + dataSize), an s64 time offset within the
// repetition (bit 63: unknown value) and the value in database format.
// eventCount = repeatCount × componentCount. Event i is component
// k = i mod componentCount of repetition r = i div componentCount, at
// blockTime + offset(k) + r × cycleLength.
//
// COUNTER BLOCK (kind 2; DbCounterBlockHeader, 16 × (internalEventCount + 5)
// bytes): 40 initialValue s64 | 48 cycleLength s64 | 56 valuePeriod s64 |
// 64 repeatCount u64 | 72 internalEventCount u32 | 76 reserved u32 | 80
// shifts: entry j is an s64 time shift (bit 63: unknown value) and an s64
// value shift of internal event j + 1 of each repetition. eventCount =
// repeatCount × (internalEventCount + 1). Event i: n = internalEventCount + 1,
// r = i div n, p = i mod n; base time blockTime + r × cycleLength, base value
// initialValue + r × valuePeriod; p = 0 is (base time, base value), p ≥ 1
// adds entry p - 1's shifts. Values are 64-bit two's complement; a reader
// hands out their low dataSize bytes in database format.
//
// STRINGS AND SETS written for traces (writeString, writeBitSet,
// writeScLogicSet) are the file database's stored values; a track of them
// carries the 8-byte value words as its event values.
#ifndef WAVE_DB_DBLAYOUT_H
#define WAVE_DB_DBLAYOUT_H

#include <cstdint>
#include <cstring>

#include "storage/filedb/FileDb.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_v2 {
namespace wave_db {

using _jyx_telva_utl::filedb::FileDbDatabaseReadingFlags;

// The 64-bit field `value` as this machine reads it: byte-reversed when the
// file was written in the other byte order, unchanged otherwise.
inline uint64_t dbGetReverted(uint64_t value, FileDbDatabaseReadingFlags flags) {
    return flags.byteSwapped ? __builtin_bswap64(value) : value;
}

class DbTrackSpecification;

namespace impl {

constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Fields at byte offsets of a record, at any alignment (utl/FixedWidth.h).
// Loads reverse the bytes when `reverted`; stores write in this machine's
// order.
inline uint16_t load16(const void* base, unsigned offset, bool reverted) {
    uint16_t v = _jyx_telva_utl::fixed_width::load<uint16_t>(
        static_cast<const unsigned char*>(base) + offset);
    return reverted ? __builtin_bswap16(v) : v;
}
inline uint32_t load32(const void* base, unsigned offset, bool reverted) {
    uint32_t v = _jyx_telva_utl::fixed_width::load<uint32_t>(
        static_cast<const unsigned char*>(base) + offset);
    return reverted ? __builtin_bswap32(v) : v;
}
inline uint64_t load64(const void* base, unsigned offset, bool reverted) {
    uint64_t v = _jyx_telva_utl::fixed_width::load<uint64_t>(
        static_cast<const unsigned char*>(base) + offset);
    return reverted ? __builtin_bswap64(v) : v;
}
inline void store16(void* base, unsigned offset, uint16_t v) {
    _jyx_telva_utl::fixed_width::store(static_cast<unsigned char*>(base) + offset, v);
}
inline void store32(void* base, unsigned offset, uint32_t v) {
    _jyx_telva_utl::fixed_width::store(static_cast<unsigned char*>(base) + offset, v);
}
inline void store64(void* base, unsigned offset, uint64_t v) {
    _jyx_telva_utl::fixed_width::store(static_cast<unsigned char*>(base) + offset, v);
}

// The database header (layout in the file comment), seen over its bytes.
class DbDatabaseHeader {
  public:
    static constexpr uint64_t kAddress = 8;
    static constexpr unsigned kSize = 604;
    static constexpr unsigned kHeaderSizeOffset = 72;  // the file database's word
    static constexpr unsigned kMagicTextOffset = 448;
    static constexpr unsigned kVersionTextOffset = 480;
    static constexpr unsigned kDeltaModeOffset = 512;
    static constexpr unsigned kCounterModeOffset = 513;
    static constexpr unsigned kOptionFlag3Offset = 514;
    static constexpr unsigned kOptionFlag4Offset = 515;
    static constexpr unsigned kReservedShortsOffset = 516;
    static constexpr unsigned kLastTimeOffset = 524;
    static constexpr unsigned kLastDeltaOffset = 532;
    static constexpr unsigned kEventCounterOffset = 540;
    static constexpr unsigned kReservedOffset = 548;
    static constexpr unsigned kFirstHandleChunkOffset = 580;
    static constexpr unsigned kLastHandleChunkOffset = 588;
    static constexpr unsigned kTrackCountOffset = 596;
    static constexpr char kMagicText[] = "jyx/telva/v2/wave_db";
    static constexpr char kVersionText[] = "2.3.0";

    // Fills a new header: the file database's header, 604 at offset 72, the
    // magic and version texts, the four flag bytes in argument order, zeros
    // at 516 to 521 and 524 to 599.
    void setup(bool deltaMode, bool counterMode, bool optionFlag3, bool optionFlag4);

    // Whether the magic text and the version text are there, NULs included.
    bool hasMagicText() const;
    bool hasVersionText() const;

    bool getDeltaMode() const { return bytes[kDeltaModeOffset] != 0; }
    bool getCounterMode() const { return bytes[kCounterModeOffset] != 0; }
    bool getOptionFlag3() const { return bytes[kOptionFlag3Offset] != 0; }
    bool getOptionFlag4() const { return bytes[kOptionFlag4Offset] != 0; }
    uint64_t getLastTime(bool reverted) const { return load64(bytes, kLastTimeOffset, reverted); }
    uint64_t getLastDelta(bool reverted) const { return load64(bytes, kLastDeltaOffset, reverted); }
    uint64_t getEventCounter(bool reverted) const {
        return load64(bytes, kEventCounterOffset, reverted);
    }
    uint64_t getFirstHandleChunk(bool reverted) const {
        return load64(bytes, kFirstHandleChunkOffset, reverted);
    }
    uint64_t getLastHandleChunk(bool reverted) const {
        return load64(bytes, kLastHandleChunkOffset, reverted);
    }
    uint32_t getTrackCount(bool reverted) const {
        return load32(bytes, kTrackCountOffset, reverted);
    }

    void setLastTime(uint64_t v) { store64(bytes, kLastTimeOffset, v); }
    void setLastDelta(uint64_t v) { store64(bytes, kLastDeltaOffset, v); }
    void setEventCounter(uint64_t v) { store64(bytes, kEventCounterOffset, v); }
    void setFirstHandleChunk(uint64_t v) { store64(bytes, kFirstHandleChunkOffset, v); }
    void setLastHandleChunk(uint64_t v) { store64(bytes, kLastHandleChunkOffset, v); }
    // Adds 1 to trackCount in one atomic step; the count before.
    uint32_t addTrack();

    unsigned char bytes[kSize];
};
static_assert(sizeof(DbDatabaseHeader) == 604, "wave database header is 604 bytes");

// A chunk of 64 track records (layout in the file comment).
class DbHandleChunk {
  public:
    static constexpr unsigned kSize = 4112;
    static constexpr uint32_t kCapacity = 64;
    static constexpr unsigned kNextChunkOffset = 0;
    static constexpr unsigned kCapacityOffset = 8;
    static constexpr unsigned kUsedOffset = 12;
    static constexpr unsigned kRecordsOffset = 16;

    uint64_t getNextChunk(bool reverted) const { return load64(bytes, kNextChunkOffset, reverted); }
    uint32_t getCapacity(bool reverted) const { return load32(bytes, kCapacityOffset, reverted); }
    uint32_t getUsed(bool reverted) const { return load32(bytes, kUsedOffset, reverted); }
    // The records a reader counts: used, at most the capacity and 64.
    uint32_t getValidCount(bool reverted) const;
    void setNextChunk(uint64_t v) { store64(bytes, kNextChunkOffset, v); }
    void setCapacity(uint32_t v) { store32(bytes, kCapacityOffset, v); }
    void setUsed(uint32_t v) { store32(bytes, kUsedOffset, v); }
    // The address of record `slot` of the chunk at `chunkAddress`.
    static uint64_t getRecordAddress(uint64_t chunkAddress, uint32_t slot) {
        return chunkAddress + kRecordsOffset + 64 * uint64_t(slot);
    }

    unsigned char bytes[kSize];
};
static_assert(sizeof(DbHandleChunk) == 4112, "handle chunks are 4112 bytes");

// A track record (layout in the file comment).
class DbHandle {
  public:
    static constexpr unsigned kSize = 64;
    static constexpr unsigned kFirstBlockOffset = 0;
    static constexpr unsigned kDescriptorStringOffset = 8;
    static constexpr unsigned kVisibleNameOffset = 16;
    static constexpr unsigned kSimpleVisibleNameOffset = 24;
    static constexpr unsigned kTypeVisibleNameOffset = 32;
    static constexpr unsigned kDataSizeOffset = 40;
    static constexpr unsigned kMustBeTracedWithParentOffset = 44;
    static constexpr unsigned kCscValueKindOffset = 48;
    static constexpr unsigned kTlmKindOffset = 52;
    static constexpr unsigned kTrackNumberOffset = 56;
    static constexpr unsigned kReservedOffset = 60;

    // Appends a new track record for `specification` with values of
    // `dataSize` bytes to the file of `mapping` (read-write), whose header
    // `header` points to: raises trackCount (the value before becomes the
    // record's trackNumber), takes the next slot of the last chunk or a new
    // zeroed chunk linked after it, and writes the strings in the order
    // visible name, simple visible name, type visible name, descriptor. The
    // record's address; 0 when the file has no room.
    static uint64_t create(DbDatabaseHeader& header,
                           _jyx_telva_utl::filedb::FileDbFileMapping* mapping,
                           const DbTrackSpecification& specification, uint32_t dataSize);

    uint64_t getFirstBlock(bool reverted) const {
        return load64(bytes, kFirstBlockOffset, reverted);
    }
    void setFirstBlock(uint64_t v) { store64(bytes, kFirstBlockOffset, v); }
    uint64_t getDescriptorString(bool reverted) const {
        return load64(bytes, kDescriptorStringOffset, reverted);
    }
    uint32_t getDataSize(bool reverted) const { return load32(bytes, kDataSizeOffset, reverted); }

    unsigned char bytes[kSize];
};
static_assert(sizeof(DbHandle) == 64, "track records are 64 bytes");

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBLAYOUT_H
