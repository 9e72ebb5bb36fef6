/*
 * Serves memory slots from pools of equal slot size, cut from chunks mapped with mmap, and passes
 * a deleted room's chunks to later rooms through a process-wide shelf. A request tries its pool's
 * free list, then the pool's tail, then a scrap, and last a chunk off the shelf or newly mapped.
 * Slots handed out count as holders, so whichever of release and giveRoom comes last deletes the
 * room. The shelf has its own lock, which takeRoom takes while holding the room's.
 */
#include "analog_db/BlockRoom.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace _jyx_telva_v2 {
namespace analog_db {

namespace {

// The chunks of rooms that went, kept for the next rooms (up to
// BlockRoom::kShelfBytes): their pages are present already, so a database
// opened again in the same process reads into warm memory, as it would
// from the heap.
struct Shelf {
    std::mutex lock;
    std::vector<std::pair<void*, size_t>> chunks;
    size_t bytes = 0;
};

Shelf& shelf() {
    static Shelf* s = new Shelf();  // never destroyed: rooms may go at exit
    return *s;
}

}  // namespace

BlockRoom::~BlockRoom() {
    Shelf& s = shelf();
    // The room's own lock is not taken, since dropHolder deletes the room once no holder or slot
    // is left. Chunks are tried one by one: where a 2 MiB chunk no longer fits, a 64 KiB one still
    // may.
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& chunk : chunks) {
        if (s.bytes + chunk.second <= kShelfBytes) {
            s.chunks.push_back(chunk);
            s.bytes += chunk.second;
        } else {
            munmap(chunk.first, chunk.second);
        }
    }
}

void BlockRoom::hold() {
    std::lock_guard<std::mutex> guard(lock);
    ++holders;
}

void BlockRoom::release() { dropHolder(); }

void BlockRoom::dropHolder() {
    bool last;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Decided under the lock, but the delete waits until the guard is gone, which would
        // otherwise unlock a destroyed mutex.
        last = --holders == 0;
    }
    if (last) delete this;
}

void BlockRoom::trim() {
    std::lock_guard<std::mutex> guard(lock);
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    auto unused = [page](const Span& span) {
        // The start rounds up and the end down, as the part pages at the edges may hold slots in
        // use. With 4096-byte pages, 0x3000 bytes from 0x1010 give the range 0x2000 to 0x4000.
        uintptr_t from = (reinterpret_cast<uintptr_t>(span.start) + page - 1) & ~(page - 1);
        uintptr_t to = (reinterpret_cast<uintptr_t>(span.start) + span.bytes) & ~(page - 1);
        if (span.start != nullptr && to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    };
    for (const Pool& p : pools) unused(p.tail);
    for (const Span& scrap : scraps) unused(scrap);
}

size_t BlockRoom::getMappedBytes() const {
    std::lock_guard<std::mutex> guard(lock);
    return mapped;
}

unsigned char* BlockRoom::mapChunk(size_t bytes, bool& zero) {
    zero = false;
    {
        Shelf& s = shelf();
        std::lock_guard<std::mutex> guard(s.lock);
        for (size_t i = s.chunks.size(); i-- > 0;) {
            // A shelved chunk still holds the bytes of old blocks, so `zero` stays false for it.
            if (s.chunks[i].second != bytes) continue;
            void* chunk = s.chunks[i].first;
            s.chunks.erase(s.chunks.begin() + long(i));
            s.bytes -= bytes;
            return static_cast<unsigned char*>(chunk);
        }
    }
    zero = true;
    const int protection = PROT_READ | PROT_WRITE;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (bytes < kLargestChunk) {
        void* p = mmap(nullptr, bytes, protection, flags, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    }
    // Twice the size, the ends cut off so that what stays is aligned to its
    // size: only aligned ranges can be huge pages.
    void* p = mmap(nullptr, 2 * bytes, protection, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // The mask needs `bytes` to be a power of two, which holds as chunk sizes start at 64 KiB and
    // double. A 4 MiB mapping at 0x7f0000100000 gives the chunk at 0x7f0000200000, with 1 MiB cut
    // off on either side.
    uintptr_t aligned = (start + bytes - 1) & ~uintptr_t(bytes - 1);
    if (aligned > start) munmap(p, aligned - start);
    if (aligned + bytes < start + 2 * bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), start + 2 * bytes - aligned - bytes);
    void* chunk = reinterpret_cast<void*>(aligned);
    madvise(chunk, bytes, MADV_HUGEPAGE);
    return static_cast<unsigned char*>(chunk);
}

void* BlockRoom::takeRoom(unsigned size, bool& zeroed) {
    zeroed = false;
    if (size == 0 || size > kLargestSlot) return nullptr;
    // 40 bytes become 48; the least slot, 16 bytes, has space for the free list's link.
    unsigned slot = (size + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
    std::lock_guard<std::mutex> guard(lock);
    Pool* pool = nullptr;
    for (Pool& p : pools)
        if (p.slotSize == slot) pool = &p;
    if (pool == nullptr) {
        pools.push_back(Pool{slot, nullptr, Span{nullptr, 0, true}, kFirstChunk});
        pool = &pools.back();
    }
    void* room = pool->freeSlots;
    if (room != nullptr) {
        std::memcpy(&pool->freeSlots, room, sizeof(void*));
    } else {
        Span* from = &pool->tail;
        if (from->bytes < slot) {
            // The end of a chunk another pool left behind, else a new chunk
            // (this pool's end is left behind for the others).
            from = nullptr;
            for (Span& scrap : scraps)
                if (scrap.bytes >= slot) from = &scrap;
            if (from == nullptr) {
                // A pool still at 64 KiB that needs a 300 KiB slot maps 512 KiB.
                size_t bytes = pool->nextChunk;
                while (bytes < slot) bytes *= 2;
                bool zero = false;
                unsigned char* chunk = mapChunk(bytes, zero);
                if (chunk == nullptr) return nullptr;
                chunks.emplace_back(chunk, bytes);
                mapped += bytes;
                if (pool->tail.bytes >= kSlotAlignment) scraps.push_back(pool->tail);
                pool->tail = Span{chunk, bytes, zero};
                if (pool->nextChunk < kLargestChunk) pool->nextChunk *= 2;
                from = &pool->tail;
            }
        }
        room = from->start;
        zeroed = from->zero;
        from->start += slot;
        from->bytes -= slot;
    }
    ++holders;
    return room;
}

void BlockRoom::giveRoom(void* room, unsigned size) {
    unsigned slot = (size + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (Pool& p : pools) {
            if (p.slotSize != slot) continue;
            // The link overwrites the slot's first word and the rest keeps old bytes, so takeRoom
            // reports a reused slot as not zeroed.
            std::memcpy(room, &p.freeSlots, sizeof(void*));
            p.freeSlots = room;
            break;
        }
    }
    // Must follow the guard's block, because dropHolder takes the same lock; the room may be gone
    // afterwards.
    dropHolder();
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
