// Room for the blocks the tree walkers of one database keep
// (analog_db/read/TreeWalker.h): the node tables of internal blocks and the
// decompressed leaf blocks of its trees, thousands of blocks of a few sizes.
// The read dispatcher holds one for its readers.
//
// Taken one by one from the heap, each such block of a reading thread grows
// the thread's malloc arena by a system call and faults in its pages one at
// a time, which costs more than inflating it. A BlockRoom hands out slots of
// equal size from chunks it maps itself: chunks double from 64 KiB up to
// 2 MiB, the 2 MiB ones aligned and marked for transparent huge pages, so
// that a cold walk of a long track maps its tens of megabytes in a few
// dozen faults. A slot given back is reused by the next block of its size;
// the end of a chunk too short for its pool's next slot serves smaller
// slots. When the room goes, its chunks are kept (up to kShelfBytes in the
// process) for the next rooms, whose blocks then land in pages that are
// present already (a database opened again reads as fast as from the
// heap); the rest go back to the system. A slot of a newly mapped chunk is
// known to be zero (fresh pages).
//
// Invariants (under `lock`): every pool's free slots, its unused chunk tail
// and every scrap lie in chunks of `chunks`, tails and scraps never handed
// out (zero when their chunk was newly mapped, as `zero` says); `holders` counts the holders (hold
// and release) plus every slot handed out and not given back; the room deletes itself when it falls
// to 0.
//
// Threads: takeRoom and giveRoom from any thread.
#ifndef ANALOG_DB_BLOCKROOM_H
#define ANALOG_DB_BLOCKROOM_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class BlockRoom final : public _jyx_telva_utl::ByteBlockStorage {
  public:
    // Slot sizes are rounded up to this; larger requests get no room.
    static constexpr unsigned kSlotAlignment = 16;
    static constexpr unsigned kLargestSlot = 1u << 20;
    static constexpr size_t kFirstChunk = size_t(64) << 10;
    static constexpr size_t kLargestChunk = size_t(2) << 20;
    // The chunks of rooms that went that are kept for later rooms at most.
    static constexpr size_t kShelfBytes = size_t(64) << 20;

    // A new room held by its maker.
    static BlockRoom* create() { return new BlockRoom(); }
    // One more holder (a user of the room beside its maker).
    void hold();
    // A holder lets go: the room goes once no one holds it and every slot is
    // given back.
    void release();

    void* takeRoom(unsigned size, bool& zeroed) override;
    void giveRoom(void* room, unsigned size) override;

    // Hands the pages of the chunks' unused ends back to the system (a
    // huge page is mapped whole when first touched): what is left resident
    // is about what the slots handed out so far take. Those pages read as
    // zero again when taken later.
    void trim();

    // The bytes of the chunks mapped so far.
    size_t getMappedBytes() const;

  private:
    // Bytes never handed out.
    struct Span {
        unsigned char* start;
        size_t bytes;
        bool zero;  // every byte is 0 (fresh pages)
    };
    struct Pool {
        unsigned slotSize;
        void* freeSlots;  // linked through their first word
        Span tail;        // the unused end of the pool's newest chunk
        size_t nextChunk;
    };

    BlockRoom() = default;
    ~BlockRoom();
    // A chunk of `bytes` from the shelf of chunks of rooms that went, else
    // a new mapping (`zero`); null when the system has none.
    unsigned char* mapChunk(size_t bytes, bool& zero);
    // One holder less; deletes the room at the last.
    void dropHolder();

    mutable std::mutex lock;
    std::vector<Pool> pools;
    // The unused ends of chunks whose pool has gone on to a new chunk; any
    // pool takes slots from them before it maps a chunk.
    std::vector<Span> scraps;
    std::vector<std::pair<void*, size_t>> chunks;
    size_t mapped = 0;
    size_t holders = 1;
};

// Holds a BlockRoom: a new one, or one shared (null: a new one).
class BlockRoomHandle {
  public:
    BlockRoomHandle() : room(BlockRoom::create()) {}
    explicit BlockRoomHandle(BlockRoom* shared) : room(shared) {
        if (room == nullptr)
            room = BlockRoom::create();
        else
            room->hold();
    }
    ~BlockRoomHandle() { room->release(); }
    BlockRoomHandle(const BlockRoomHandle&) = delete;
    BlockRoomHandle& operator=(const BlockRoomHandle&) = delete;

    BlockRoom* get() const { return room; }

  private:
    BlockRoom* room;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BLOCKROOM_H
