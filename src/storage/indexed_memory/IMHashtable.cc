// Indexed-memory hash tables: directory, chain and the slot editors (layout
// in the header).
#include "storage/indexed_memory/IMHashtable.h"

#include <cassert>
#include <vector>

#include "utl/Exception.h"

namespace _jyx_telva_utl {
namespace indexed_memory {

// Keeps the part of a hash table that works on hash codes and handles alone: directory, entry
// chain and slot editors. A bucket number is turned into the address of a directory cell, that
// cell names the first entry of the bucket's run, and the editors change cell and chain links
// together so that both keep agreeing. Bucket and cell counts are set when a directory is built
// and steer its addressing and its teardown, so a directory has to be freed before the counts
// change. Links are handles resolved through the current heap, so the table's heap must be bound
// during these operations.
const uint32_t IMHashtableDetails::GoodPrimes[kPrimeCount] = {
    13,      31,      61,       127,      251,      509,       1021,      2039,      4093,
    8191,    16381,   32749,    65521,    131071,   262139,    524287,    1048573,   2097143,
    4194301, 8388593, 16777213, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789};

namespace {
constexpr uint32_t kLevelCells = IntermediateLevel::kCells;
constexpr uint32_t kTwoLevelLimit = kLevelCells * kLevelCells;  // 2^24 cells
}  // namespace

uint32_t IMHashtableDetails::computeNumPhysicalSlots(uint32_t bucketCount) {
    if (bucketCount <= kLevelCells) return bucketCount;
    // Rounds up to whole rows of 4096 cells, so that every leaf gets the same length: 8191 buckets
    // give factor 2, hence 8192 cells and leaves of 2.
    uint32_t factor = (bucketCount + kLevelCells - 1) / kLevelCells;
    // With three levels the cell count must also divide evenly by 2^24. For 33554393 buckets the
    // factor is 8192, already a multiple of 4096, giving 33554432 cells and leaves of 2.
    if (factor > kLevelCells) factor = (factor + kLevelCells - 1) / kLevelCells * kLevelCells;
    return kLevelCells * factor;
}

namespace impl {

IndexedMemory& currentHeap() {
    IndexedMemory* heap = IndexedMemory::current;
    assert(heap != nullptr && "no current indexed memory is bound");
    return *heap;
}

bool countedStringEquals(uint32_t name, const char* text, std::size_t length) {
    if (text == nullptr || name == 0) return text == nullptr && name == 0;
    const IndexedMemory& heap = currentHeap();
    // A record holding `length` characters lives in the class of length + 9
    // bytes; any other slot cannot hold them, and this bounds the comparison
    // to the slot.
    if (IndexedMemory::getPoolNumber(name) != IndexedMemory::getFixedMemoryIndex(length + 9))
        return false;
    const CountedStringRecord* record =
        static_cast<const CountedStringRecord*>(heap.deref(name, length + 9));
    const char* stored = record->getText();
    // The terminating zero is compared too, otherwise a stored "abcd" of the same size class would
    // match the text "abc".
    return stored == text || std::memcmp(stored, text, length + 1) == 0;
}

uint32_t countedStringHashCode(uint32_t name) {
    if (name == 0) return 0;
    return static_cast<const CountedStringRecord*>(
               currentHeap().deref(name, sizeof(CountedStringRecord)))
        ->hashCode;
}

}  // namespace impl

// ------------------------------------------------------------- directory

void IntermediateLevel::destroy(uint32_t physicalSlotCount) {
    IndexedMemory& heap = impl::currentHeap();
    for (uint32_t handle : cells) {
        // A cell is still 0 when initLevels failed before filling it.
        if (handle == 0) continue;
        // Above 2^24 cells the root's handles name middle levels, whose leaves must go first
        // because only the middle level knows their handles. Otherwise the root's handles are the
        // leaves themselves.
        if (physicalSlotCount > kTwoLevelLimit) {
            auto* middle =
                static_cast<IntermediateLevel*>(heap.deref(handle, sizeof(IntermediateLevel)));
            for (uint32_t leaf : middle->cells) heap.free(leaf);
        }
        heap.free(handle);
    }
}

// ---------------------------------------------------------------- editors

HashSlotEditor::~HashSlotEditor() = default;

bool GetHashSlotEditor::onEqualHashSlot(HashSlot* slot, uint32_t handle) {
    found = slot;
    foundHandle = handle;
    // Stopping here keeps the first match; going on would let a later equal entry overwrite it.
    return false;
}

// The head of the chain lies inside no other bucket's run, so a new run can start there without
// splitting one and without searching for a place.
void AddHashSlotEditor::onEmptyFirstHashSlotByNumber() {
    HashSlot* added = impl::slotAt(entry);
    *cell = entry;
    added->next = table->firstSlot;
    if (table->firstSlot != 0) impl::slotAt(table->firstSlot)->previous = entry;
    added->previous = 0;
    table->firstSlot = entry;
}

// Going in right behind the first equal entry keeps equal values adjacent: A1 A2 becomes A1 A3 A2.
// The run's first entry does not change, so the directory cell stays as it is. Returning false
// ends the walk before onLastHashSlotByNumber could link the entry a second time.
bool AddHashSlotEditor::onEqualHashSlot(HashSlot* slot, uint32_t handle) {
    insertAfter(slot, handle);
    return false;
}

void AddHashSlotEditor::onLastHashSlotByNumber(HashSlot* slot, uint32_t handle) {
    insertAfter(slot, handle);
}

void AddHashSlotEditor::insertAfter(HashSlot* slot, uint32_t handle) {
    // Linking an entry behind itself would make its next link name itself, a cycle.
    if (handle == entry) return;
    HashSlot* added = impl::slotAt(entry);
    added->previous = handle;
    // The old successor must be copied and its back link redirected before slot->next is
    // overwritten, since that link is the only way to reach it.
    added->next = slot->next;
    if (slot->next != 0) impl::slotAt(slot->next)->previous = entry;
    slot->next = entry;
}

bool RemoveHashSlotEditor::onEqualHashSlot(HashSlot* slot, uint32_t handle) {
    table->removeHashSlot(slot, handle, bucket, cell);
    removed = true;
    // The slot has been freed, so the walk must stop here: continuing would read its next link.
    return false;
}

// ------------------------------------------------------------------ table

IMHashtableBase::IMHashtableBase()
    : directory(0),
      firstSlot(0),
      readerCount(0),
      entryCount(0),
      physicalSlotCount(0),
      bucketCount(0),
      renormalizing(0),
      padding(),
      primeIndex(0) {
    initLevels(0);
}

IMHashtableBase::~IMHashtableBase() {
    // A table of a damaged image may fail half way; a destructor cannot
    // report that, and what it could not free stays in the heap. It may run
    // while an exception propagates, which a failure here must not free.
    CurrentExceptionKeeper keep;
    try {
        destroyLevels();
    } catch (...) {
    }
    // Kept apart from the directory's try block, so that a failure there does not keep the entries
    // from being freed; the chain is followed without the directory.
    try {
        destroyChain();
    } catch (...) {
    }
}

void IMHashtableBase::damaged(const char* what) {
    Exception::throwExceptionFormat("Damaged hash table: %s", what);
}

void IMHashtableBase::damagedBucket(uint32_t bucket, uint32_t cells) {
    Exception::throwExceptionFormat(
        "Damaged hash table: bucket %u is past the directory of %u cells", unsigned(bucket),
        unsigned(cells));
}

uint32_t* IMHashtableBase::getFirstHashSlotByNumber(uint32_t bucket) const {
    if (directory == 0) return nullptr;
    if (bucket >= physicalSlotCount) damagedBucket(bucket, physicalSlotCount);
    const IndexedMemory& heap = impl::currentHeap();
    // Each level is dereferenced with the size that the cell read from it
    // needs, so a damaged level handle cannot reach past its slot.
    if (physicalSlotCount <= kDirectLimit) {
        return static_cast<uint32_t*>(heap.deref(directory, (std::size_t(bucket) + 1) * 4)) +
               bucket;
    }
    const auto* root =
        static_cast<const IntermediateLevel*>(heap.deref(directory, sizeof(IntermediateLevel)));
    // With 8192 cells, bucket 5000 is found through root cell 904 (5000 % 4096), in cell 1 of that
    // leaf.
    uint32_t level = root->cells[bucket % kLevelCells];
    uint32_t cellIndex = bucket / kLevelCells;
    if (physicalSlotCount > kTwoLevelLimit) {
        const auto* middle =
            static_cast<const IntermediateLevel*>(heap.deref(level, sizeof(IntermediateLevel)));
        // With 33554432 cells, bucket 20000000 goes through root cell 3328 and middle cell 786
        // (4882 % 4096) to leaf cell 1.
        level = middle->cells[(bucket / kLevelCells) % kLevelCells];
        cellIndex = bucket / kTwoLevelLimit;
    }
    if (level == 0) damaged("a directory level is missing");
    return static_cast<uint32_t*>(heap.deref(level, (std::size_t(cellIndex) + 1) * 4)) + cellIndex;
}

void IMHashtableBase::removeHashSlot(HashSlot* slot, uint32_t handle, uint32_t bucket,
                                     uint32_t* cell) {
    if (firstSlot == handle) firstSlot = slot->next;
    // The cell changes only if the entry opens its run. The successor takes over if it belongs to
    // the same bucket: with 13 buckets, removing hash 18 (bucket 5) before hash 31 hands the cell
    // on, while before hash 32 (bucket 6) the cell becomes 0.
    if (cell != nullptr && *cell == handle) {
        *cell = 0;
        if (slot->next != 0 && impl::slotAt(slot->next)->hashCode % bucketCount == bucket)
            *cell = slot->next;
    }
    if (slot->previous != 0) impl::slotAt(slot->previous)->next = slot->next;
    if (slot->next != 0) impl::slotAt(slot->next)->previous = slot->previous;
    // Freeing comes last because the steps above still read the entry's links. The count drops
    // here, whereas on insertion the owner raises it separately.
    impl::currentHeap().free(handle);
    --entryCount;
}

uint32_t IMHashtableBase::createHashSlotLevel(uint32_t cells) {
    IndexedMemory& heap = impl::currentHeap();
    std::size_t bytes = std::size_t(cells) * 4;
    uint32_t handle = heap.alloc(bytes);
    // A reused slot keeps its old bytes.
    std::memset(heap.deref(handle), 0, bytes);
    return handle;
}

void IMHashtableBase::initLevels(uint32_t index) {
    assert(index < IMHashtableDetails::kPrimeCount && "prime index past the prime table");
    assert(directory == 0 && "initLevels over a live directory");
    // The counts are set before anything is allocated, because destroyLevels chooses the depth to
    // free from physicalSlotCount. After a failure they keep the new size with directory 0, so
    // renormalizeUp calls initLevels again with the old index.
    primeIndex = index;
    bucketCount = IMHashtableDetails::GoodPrimes[index];
    physicalSlotCount = IMHashtableDetails::computeNumPhysicalSlots(bucketCount);
    if (physicalSlotCount <= kDirectLimit) {
        directory = createHashSlotLevel(physicalSlotCount);
        return;
    }
    IndexedMemory& heap = impl::currentHeap();
    try {
        directory = heap.create<IntermediateLevel>().getIndex();
        // Slots never move, so the level's address survives the allocations
        // below.
        auto* root = static_cast<IntermediateLevel*>(heap.deref(directory));
        for (uint32_t& cell : root->cells) {
            if (physicalSlotCount <= kTwoLevelLimit) {
                cell = createHashSlotLevel(physicalSlotCount / kLevelCells);
                continue;
            }
            // The middle level is stored in its root cell before its leaves are allocated, so that
            // the cleanup below can reach it if one of them fails.
            cell = heap.create<IntermediateLevel>().getIndex();
            auto* middle = static_cast<IntermediateLevel*>(heap.deref(cell));
            for (uint32_t& leaf : middle->cells)
                leaf = createHashSlotLevel(physicalSlotCount / kTwoLevelLimit);
        }
    } catch (...) {
        destroyLevels();
        throw;
    }
}

void IMHashtableBase::destroyLevels() {
    if (directory == 0) return;
    IndexedMemory& heap = impl::currentHeap();
    // In a directory of up to 4096 cells the root's cells name entries, not levels. They must
    // survive, since growth relinks the same entries into the next directory.
    if (physicalSlotCount > kDirectLimit) {
        static_cast<IntermediateLevel*>(heap.deref(directory, sizeof(IntermediateLevel)))
            ->destroy(physicalSlotCount);
    }
    heap.free(directory);
    // Lets a repeated call return at once and satisfies the assertion in initLevels.
    directory = 0;
}

void IMHashtableBase::destroyChain() {
    IndexedMemory& heap = impl::currentHeap();
    uint32_t handle = firstSlot;
    // The table is emptied first, so it no longer refers to the entries even if the passes below
    // throw.
    firstSlot = 0;
    entryCount = 0;
    // A damaged chain may come back on itself. The first pass marks each
    // entry (its previous link, which is not needed any more, takes a value
    // no handle has) and cuts the chain where it meets a marked one; the
    // second pass frees what the first kept, each entry once.
    constexpr uint32_t kVisited = 0xFFFFFFFFu;
    HashSlot* last = nullptr;
    for (uint32_t h = handle; h != 0;) {
        // An unusable handle ends the chain at the last good entry; if the very first one is bad,
        // nothing is left to free.
        if (!heap.isValidHandle(h, sizeof(HashSlot))) {
            if (last != nullptr)
                last->next = 0;
            else
                handle = 0;
            break;
        }
        HashSlot* slot = impl::slotAt(h);
        // In a chain A, B, C that leads back to B, the walk meets B marked while last is C, so C
        // becomes the end and three entries are freed.
        if (slot->previous == kVisited) {
            if (last != nullptr)
                last->next = 0;
            else
                handle = 0;
            break;
        }
        slot->previous = kVisited;
        last = slot;
        h = slot->next;
    }
    while (handle != 0) {
        uint32_t next = impl::slotAt(handle)->next;
        heap.free(handle);
        handle = next;
    }
}

bool IMHashtableBase::checkInvariants() const {
    if (directory == 0 || bucketCount == 0 || physicalSlotCount < bucketCount) return false;
    if (primeIndex >= IMHashtableDetails::kPrimeCount ||
        IMHashtableDetails::GoodPrimes[primeIndex] != bucketCount ||
        IMHashtableDetails::computeNumPhysicalSlots(bucketCount) != physicalSlotCount) {
        return false;
    }
    std::vector<bool> seen(bucketCount, false);
    uint32_t count = 0;
    uint32_t previous = 0;
    // A bucket number is below bucketCount, so this start value makes the first entry open a run.
    uint32_t runBucket = bucketCount;  // none yet
    for (uint32_t h = firstSlot; h != 0; h = impl::slotAt(h)->next) {
        // Also ends the walk on a cyclic chain, which would otherwise never reach 0.
        if (++count > entryCount) return false;
        const HashSlot* slot = impl::slotAt(h);
        if (slot->previous != previous) return false;
        uint32_t bucket = slot->hashCode % bucketCount;
        if (bucket != runBucket) {
            // A new run: its bucket was never met before, and its cell names
            // this entry.
            if (seen[bucket] || *getFirstHashSlotByNumber(bucket) != h) return false;
            seen[bucket] = true;
            runBucket = bucket;
        }
        previous = h;
    }
    if (count != entryCount) return false;
    // Buckets that no entry fell into must have an empty cell; a leftover handle there would lead
    // a lookup to a foreign or freed entry.
    for (uint32_t bucket = 0; bucket < bucketCount; ++bucket) {
        if (!seen[bucket] && *getFirstHashSlotByNumber(bucket) != 0) return false;
    }
    return true;
}

uint32_t IMHashtableBase::getEntryLimit() const {
    const FixedSizeIndexedMemory* entries =
        impl::currentHeap().getPool(IndexedMemory::getFixedMemoryIndex(sizeof(HashSlot)));
    // Without a pool for 16-byte slots there can be no entries, so the limit is 0. With a pool of
    // 64 slots, an entry count of 1000 gives 64.
    uint32_t slots = entries == nullptr ? 0 : entries->getElementCount();
    return entryCount < slots ? entryCount : slots;
}

void IMHashtableBase::registerReader() const {
    __atomic_add_fetch(&readerCount, 1, __ATOMIC_ACQ_REL);
}

// The decrement and its result are one atomic step, so of several readers leaving at once only one
// sees 0 and goes on to grow the table. Each call must pair with one registerReader, or the count
// wraps below 0.
uint32_t IMHashtableBase::unregisterReader() const {
    return __atomic_sub_fetch(&readerCount, 1, __ATOMIC_ACQ_REL);
}

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
