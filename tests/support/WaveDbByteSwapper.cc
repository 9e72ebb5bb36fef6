// The byte swapper of wave database files (support/WaveDbByteSwapper.h).
#include "support/WaveDbByteSwapper.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "storage/filedb/FileDb.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbLayout.h"

namespace wave_db_test {

namespace {

using namespace _jyx_telva_v2::wave_db::impl;
using _jyx_telva_utl::filedb::FileDbHeader;

// Reads counts, kinds and links from `in`, which keeps this machine's order, and reverses bytes in
// the copy `out`. A field can therefore be read before or after it is swapped. Reversing the same
// bytes twice would restore them, so a chunk or block must be handled once; the two sets of
// addresses see to that.
class Swapper {
  public:
    explicit Swapper(const std::string& in) : in(in), out(in) {}

    // Goes from the fixed header down: the handle chunks, the records in each, the blocks of each
    // record. Input too short for the header comes back unchanged.
    std::string run() {
        const uint64_t h = DbDatabaseHeader::kAddress;
        if (!has(h, DbDatabaseHeader::kSize)) return out;
        // The file database's own words.
        swap(h + FileDbHeader::kMagicOffset, 8);
        swap(h + FileDbHeader::kDatabaseSizeOffset, 8);
        for (unsigned i = 0; i < FileDbHeader::kFreeListCount; ++i)
            swap(h + FileDbHeader::kFreeListOffset + 8 * i, 8);
        // The database header.
        for (unsigned i = 0; i < 3; ++i)
            swap(h + DbDatabaseHeader::kReservedShortsOffset + 2 * i, 2);
        for (unsigned o :
             {DbDatabaseHeader::kLastTimeOffset, DbDatabaseHeader::kLastDeltaOffset,
              DbDatabaseHeader::kEventCounterOffset, DbDatabaseHeader::kFirstHandleChunkOffset,
              DbDatabaseHeader::kLastHandleChunkOffset})
            swap(h + o, 8);
        for (unsigned i = 0; i < 4; ++i) swap(h + DbDatabaseHeader::kReservedOffset + 8 * i, 8);
        swap(h + DbDatabaseHeader::kTrackCountOffset, 4);

        std::set<uint64_t> chunks;
        // The loop ends at a zero link, at a chunk that does not fit in the bytes, or at one
        // already in the set, so a circular list stops.
        for (uint64_t chunk = get64(h + DbDatabaseHeader::kFirstHandleChunkOffset);
             chunk != 0 && has(chunk, DbHandleChunk::kSize) && chunks.insert(chunk).second;) {
            // The count is cut to the chunk's capacity, so a damaged value does not lead the loop
            // past the chunk's slots.
            uint32_t used = std::min<uint32_t>(get32(chunk + DbHandleChunk::kUsedOffset),
                                               DbHandleChunk::kCapacity);
            for (uint32_t slot = 0; slot < used; ++slot)
                swapRecord(DbHandleChunk::getRecordAddress(chunk, slot));
            uint64_t next = get64(chunk + DbHandleChunk::kNextChunkOffset);
            swap(chunk + DbHandleChunk::kNextChunkOffset, 8);
            swap(chunk + DbHandleChunk::kCapacityOffset, 4);
            swap(chunk + DbHandleChunk::kUsedOffset, 4);
            chunk = next;
        }
        return out;
    }

  private:
    // Compares by subtraction because at + n could wrap around. In a file of 100 bytes, 8 bytes at
    // 96 do not fit: 96 <= 100 holds, but 8 <= 4 does not.
    bool has(uint64_t at, uint64_t n) const { return at <= in.size() && n <= in.size() - at; }
    // Outside the bytes the answer is 0, which the walks take as the end of a list or an empty
    // count; memcpy allows any alignment.
    uint64_t get64(uint64_t at) const {
        if (!has(at, 8)) return 0;
        uint64_t v;
        std::memcpy(&v, in.data() + at, 8);
        return v;
    }
    uint32_t get32(uint64_t at) const {
        if (!has(at, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, in.data() + at, 4);
        return v;
    }
    uint16_t get16(uint64_t at) const {
        if (!has(at, 2)) return 0;
        uint16_t v;
        std::memcpy(&v, in.data() + at, 2);
        return v;
    }
    // Reverses the `n` bytes at `at` of the copy.
    void swap(uint64_t at, uint64_t n) {
        if (has(at, n)) std::reverse(out.begin() + at, out.begin() + at + n);
    }

    void swapRecord(uint64_t record) {
        // The record is handled as 8-byte words up to kDataSizeOffset and as 4-byte words from
        // there on; a field of another width would need its own step here.
        for (unsigned o = 0; o < DbHandle::kDataSizeOffset; o += 8) swap(record + o, 8);
        for (unsigned o = DbHandle::kDataSizeOffset; o < DbHandle::kSize; o += 4)
            swap(record + o, 4);
        uint32_t dataSize = get32(record + DbHandle::kDataSizeOffset);
        // The set is shared by all records, so a block reached from two tracks is swapped once.
        for (uint64_t block = get64(record + DbHandle::kFirstBlockOffset);
             block != 0 && has(block, DbBlockHeader::kSize) && blocks.insert(block).second;) {
            uint64_t next = get64(block + DbBlockHeader::kNextBlockOffset);
            swapBlock(block, dataSize);
            block = next;
        }
    }

    // The common header is done first, then the part that depends on the kind; a block of a kind
    // not listed here gets just its header swapped.
    void swapBlock(uint64_t block, uint32_t dataSize) {
        uint64_t count = get64(block + DbBlockHeader::kEventCountOffset);
        uint16_t kind = get16(block + DbBlockHeader::kKindOffset);
        for (unsigned o = 0; o < DbBlockHeader::kDataSizeOffset; o += 8) swap(block + o, 8);
        swap(block + DbBlockHeader::kDataSizeOffset, 4);
        swap(block + DbBlockHeader::kKindOffset, 2);
        if (kind == DbBlockHeader::kDataBlock) {
            unsigned size = get16(block + DbDataBlockHeader::kTimeOffsetSizeOffset);
            swap(block + DbDataBlockHeader::kEventCapacityOffset, 4);
            swap(block + DbDataBlockHeader::kTimeOffsetSizeOffset, 2);
            uint64_t slot = block + DbDataBlockHeader::kSize;
            // A slot is a time offset of `size` bytes followed by the value. With size 2 and
            // dataSize 4 the slots start 6 bytes apart, and offset and value are reversed
            // separately. The loop stops at the first slot that does not fit.
            for (uint64_t i = 0; i < count && has(slot, size + uint64_t(dataSize)); ++i) {
                swap(slot, size);
                swap(slot + size, dataSize);
                slot += size + uint64_t(dataSize);
            }
        } else if (kind == DbBlockHeader::kCycleBlock) {
            uint32_t components = get32(block + DbCycleBlockHeader::kComponentCountOffset);
            swap(block + DbCycleBlockHeader::kCycleLengthOffset, 8);
            swap(block + DbCycleBlockHeader::kRepeatCountOffset, 8);
            swap(block + DbCycleBlockHeader::kComponentCountOffset, 4);
            swap(block + DbCycleBlockHeader::kComponentCountOffset + 4, 4);
            uint64_t entry = block + DbCycleBlockHeader::kComponentsOffset;
            // An entry is an 8-byte word and a value, so with dataSize 4 the entries start 12
            // bytes apart.
            for (uint32_t k = 0; k < components && has(entry, 8 + uint64_t(dataSize)); ++k) {
                swap(entry, 8);
                swap(entry + 8, dataSize);
                entry += 8 + uint64_t(dataSize);
            }
        } else if (kind == DbBlockHeader::kCounterBlock) {
            uint32_t internal = get32(block + DbCounterBlockHeader::kInternalEventCountOffset);
            for (unsigned o = DbCounterBlockHeader::kInitialValueOffset;
                 o < DbCounterBlockHeader::kInternalEventCountOffset; o += 8)
                swap(block + o, 8);
            swap(block + DbCounterBlockHeader::kInternalEventCountOffset, 4);
            swap(block + DbCounterBlockHeader::kInternalEventCountOffset + 4, 4);
            uint64_t entry = block + DbCounterBlockHeader::kShiftsOffset;
            for (uint32_t j = 0; j < internal && has(entry, 16); ++j, entry += 16) {
                swap(entry, 8);
                swap(entry + 8, 8);
            }
        }
    }

    // A reference: the caller's string must outlive the Swapper, as it does in swapByteOrder.
    const std::string& in;
    std::string out;
    std::set<uint64_t> blocks;
};

}  // namespace

std::string swapByteOrder(const std::string& bytes) { return Swapper(bytes).run(); }

void swapStoredSetCount(std::string& bytes, uint64_t address) {
    // With 10 bytes and address 8 just 2 are left, so nothing is changed.
    if (address <= bytes.size() && bytes.size() - address >= 4)
        std::reverse(bytes.begin() + address, bytes.begin() + address + 4);
}

}  // namespace wave_db_test
