// Chunked lists of fixed-size records stored in a file database, and the
// deep copier that appends copies of records to such a list (the analysis
// database copies its list of tree headers this way).
//
// Head, 20 bytes, wherever the owner keeps it (inside a client's header);
// 4-byte aligned, its u64 fields only 4-byte aligned:
//
//   offset size  content
//   0      8     u64 address of the first chunk (0: empty list)
//   8      8     u64 address of the last chunk
//   16     4     u32 element count
//
// Chunk, 16 + 64 * sizeof(T) bytes (2,064 for 32-byte records), a permanent
// allocation zeroed when made:
//
//   0      8     u64 address of the next chunk (0 for the last)
//   8      4     u32 capacity, always 64
//   12     4     u32 slots in use, filled from the front (1 to 64)
//   16           64 slots of T; unused ones are zero
//
// Byte order: the writer's (see storage/filedb/FileDb.h).
//
// A record type T is a plain layout of sizeof(T) bytes (alignment at most 8)
// with `void deepCopy(FileDbFileMapping* target, T& destination)` (const or
// not), which fills `destination`, a zeroed slot already placed in the
// target's storage. What it copies is the type's own business.
#ifndef STORAGE_FILEDB_FILEDBLIST_H
#define STORAGE_FILEDB_FILEDBLIST_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "storage/filedb/FileDb.h"
#include "utl/Collector.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_utl {
namespace filedb {

class alignas(4) FileDbSListHead {
  public:
    uint64_t getFirst() const { return fixed_width::load<uint64_t>(bytes); }
    void setFirst(uint64_t address) { fixed_width::store<uint64_t>(bytes, address); }
    uint64_t getLast() const { return fixed_width::load<uint64_t>(bytes + 8); }
    void setLast(uint64_t address) { fixed_width::store<uint64_t>(bytes + 8, address); }
    uint32_t getCount() const { return __atomic_load_n(countWord(), __ATOMIC_ACQUIRE); }
    void setCount(uint32_t count) { __atomic_store_n(countWord(), count, __ATOMIC_RELEASE); }
    // Atomic; returns the new count.
    uint32_t addCount(uint32_t n) { return __atomic_add_fetch(countWord(), n, __ATOMIC_ACQ_REL); }

    unsigned char bytes[20];

  private:
    uint32_t* countWord() { return reinterpret_cast<uint32_t*>(bytes + 16); }
    const uint32_t* countWord() const { return reinterpret_cast<const uint32_t*>(bytes + 16); }
};
static_assert(sizeof(FileDbSListHead) == 20, "list heads are 20 bytes");

template <class T>
class FileDbSList {
  public:
    static_assert(std::is_trivially_copyable<T>::value, "list records are plain bytes");
    static_assert(alignof(T) <= 8, "list records are at most 8-byte aligned");

    static constexpr uint32_t kChunkCapacity = 64;
    static constexpr uint32_t kChunkHeaderSize = 16;
    static constexpr uint32_t kChunkSize = kChunkHeaderSize + kChunkCapacity * uint32_t(sizeof(T));

    using Head = FileDbSListHead;

    // One chunk as it lies in the file.
    class Chunk {
      public:
        uint64_t getNext() const { return fixed_width::load<uint64_t>(header); }
        void setNext(uint64_t address) { fixed_width::store<uint64_t>(header, address); }
        uint32_t getCapacity() const { return fixed_width::load<uint32_t>(header + 8); }
        void setCapacity(uint32_t n) { fixed_width::store<uint32_t>(header + 8, n); }
        uint32_t getUsed() const { return fixed_width::load<uint32_t>(header + 12); }
        void setUsed(uint32_t n) { fixed_width::store<uint32_t>(header + 12, n); }
        // Slots in use that can be trusted: used, bounded by the capacity a
        // chunk really has.
        uint32_t getValidCount() const {
            uint32_t n = getUsed();
            return n < kChunkCapacity ? n : kChunkCapacity;
        }
        T& slot(uint32_t i) { return slots[i]; }
        const T& slot(uint32_t i) const { return slots[i]; }

      private:
        alignas(alignof(T) < 8 ? 8 : alignof(T)) unsigned char header[kChunkHeaderSize];
        T slots[kChunkCapacity];
    };
    static_assert(sizeof(typename FileDbSList<T>::Chunk) == kChunkSize, "chunk layout");

    // Appends deep copies of the records pushed to the list whose head is
    // `head` in `target`. The head must stay where it is (and its page
    // pinned) while the copier lives; one copier per list at a time.
    class DeepCopier : public OutIterator<T*> {
      public:
        DeepCopier(FileDbFileMapping* target, Head* head) : target(target), head(head) {}

        // Takes the next free slot (a new zeroed chunk when the last one is
        // full or there is none), counts the element and lets the element
        // fill the slot through its `deepCopy`. When no slot can be had (the
        // target cannot allocate, or the head names a last chunk that
        // cannot be reached) the element is dropped and not counted.
        void push(T* element) override {
            pushWith(
                [element](FileDbFileMapping* into, T& slot) { element->deepCopy(into, slot); });
        }
        // The same, the slot filled by `copy(target, slot)` instead.
        template <class Copy>
        void pushWith(const Copy& copy) {
            FileDbPointer<Chunk> chunk;
            uint32_t index = 0;
            uint64_t lastAddress = head->getLast();
            if (lastAddress != 0) {
                chunk = target->getData<Chunk>(lastAddress);
                if (!chunk) return;  // a damaged head: do not cut the list off
                uint32_t used = chunk->getUsed();
                if (used < chunk->getCapacity() && used < kChunkCapacity) {
                    index = used;
                    chunk->setUsed(used + 1);
                } else {
                    chunk.reset();
                }
            }
            if (!chunk) {
                uint64_t address = target->expandPermanentAllocation(kChunkSize);
                FileDbPointer<Chunk> fresh = target->getData<Chunk>(address);
                if (!fresh) return;
                std::memset(static_cast<void*>(fresh.get()), 0, kChunkSize);
                fresh->setCapacity(kChunkCapacity);
                fresh->setUsed(1);
                if (lastAddress != 0) {
                    FileDbPointer<Chunk> last = target->getData<Chunk>(lastAddress);
                    if (last) last->setNext(address);
                } else {
                    head->setFirst(address);
                }
                head->setLast(address);
                chunk = std::move(fresh);
                index = 0;
            }
            head->addCount(1);
            copy(target, chunk->slot(index));
        }

      private:
        FileDbFileMapping* target;
        Head* head;
    };
};

}  // namespace filedb
}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_FILEDBLIST_H
