// Hash tables that live entirely inside an indexed memory.
//
// The table record, its bucket directory and its entries are all slots of the
// heap, linked by handles, so a table is saved and restored with the heap
// image and works unchanged after reading. All handles are dereferenced
// through IndexedMemory::current, which the caller binds to the table's heap.
//
// Design: one doubly linked chain through all entries, in which the entries of
// one bucket are contiguous, plus a directory that maps each bucket to the
// first entry of its run. Lookups walk a run and report what they meet to a
// slot editor (get, add or remove), which decides what to do. The bucket count
// is a prime from GoodPrimes; growth rebuilds the directory, relinks the
// entries in place, and is postponed while iterators are registered.
//
// Table record (32 bytes; a slot of its own or a member of an owner's record):
//
//   offset  size  field
//   0       4     directory: handle of the root directory level
//   4       4     first slot: handle of the first entry of the chain, 0 if none
//   8       4     reader count: live iterators (atomic increments/decrements)
//   12      4     entry count
//   16      4     physical slot count: directory cells
//   20      4     bucket count: GoodPrimes[prime index]
//   24      1     renormalizing: 1 while growing
//   25      3     padding, never read or written
//   28      4     prime index
//
// Entry, HashSlot (16 bytes): value, hash code of the value, next, previous.
//
// Directory by physical slot count P (computeNumPhysicalSlots):
//   P <= 4096:         the root is P cells; bucket n is cell n.
//   4096 < P <= 2^24:  the root is an IntermediateLevel of 4096 handles of
//                      leaves of P/4096 cells; bucket n is cell n/4096 of the
//                      leaf at root cell n%4096.
//   P > 2^24:          root -> middle IntermediateLevels -> leaves of P/2^24
//                      cells; bucket n is cell n/2^24 of the leaf at middle
//                      cell (n/4096)%4096 of root cell n%4096.
//
// Invariants:
//   1. The entries of one bucket (hash code mod bucket count) form one
//      contiguous run of the chain; a bucket's directory cell names the
//      first entry of its run, or is 0 when the bucket is empty.
//   2. Entries with equal values (in the sense of the description) are
//      adjacent within their run.
//   3. The chain holds exactly `entry count` entries once an owner's insertion
//      or removal has finished.
//   4. renormalizing is 1 only inside renormalizeUp; the reader count is
//      non-zero only while iterators or lookups are registered.
//
// Damaged tables (from a damaged image) give an exception, never a wild
// pointer, a hang or a huge allocation: every handle is checked by
// IndexedMemory::deref against the record size read through it, a bucket past
// the directory or a bucket count of 0 is refused, a walk along the chain or
// a run that passes more entries than the table can have (a cycle) ends with
// "Damaged hash table: ...", and an entry count above the entries the heap
// holds is refused before the table grows for it. A table can have no more
// entries than its entry count, nor than the heap has 16-byte slots
// (getEntryLimit).
//
// Not synchronised beyond the reader count.
#ifndef STORAGE_INDEXED_MEMORY_IMHASHTABLE_H
#define STORAGE_INDEXED_MEMORY_IMHASHTABLE_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"
#include "utl/FixedWidth.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace indexed_memory {

// One entry of a table.
struct HashSlot {
    uint32_t value;     // for every description here, a record handle
    uint32_t hashCode;  // the full hash code of the value
    uint32_t next;      // next entry of the chain, 0 at the end
    uint32_t previous;  // previous entry, 0 for the first
};
static_assert(sizeof(HashSlot) == 16, "a hash slot is four words");

struct IMHashtableDetails {
    static constexpr unsigned kPrimeCount = 27;
    // The largest prime below 2^k for k = 4 .. 30.
    static const uint32_t GoodPrimes[kPrimeCount];
    // Directory cells for `bucketCount` buckets: the count itself up to 4096;
    // else 4096 * ceil(bucketCount / 4096) while that factor is at most 4096;
    // else the factor rounded up to a multiple of 4096.
    static uint32_t computeNumPhysicalSlots(uint32_t bucketCount);
};

// A 4096-way directory level (16,384 bytes).
struct IntermediateLevel {
    static constexpr unsigned kCells = 4096;
    // All cells 0.
    IntermediateLevel() : cells() {}
    // Frees every leaf below this root level and, for a three-level directory
    // (physicalSlotCount above 2^24), every middle level; cells that are 0 are
    // skipped. The root itself is freed by the caller.
    void destroy(uint32_t physicalSlotCount);

    uint32_t cells[kCells];
};
static_assert(sizeof(IntermediateLevel) == 16384, "an intermediate level is 4096 handles");

// The visitor of a bucket walk (IMHashtableBase::walkBucket). Lives on the
// caller's stack.
class HashSlotEditor {
  public:
    HashSlotEditor() : bucket(0), cell(nullptr) {}
    // The bucket is empty.
    virtual void onEmptyFirstHashSlotByNumber() = 0;
    // `slot` (handle `handle`) holds a value equal to the key; true continues
    // the walk, false stops it.
    virtual bool onEqualHashSlot(HashSlot* slot, uint32_t handle) = 0;
    // The walk reached `slot`, the last entry of the bucket's run.
    virtual void onLastHashSlotByNumber(HashSlot* slot, uint32_t handle) = 0;
    virtual ~HashSlotEditor();

    uint32_t bucket;  // set by the walk
    uint32_t* cell;   // the bucket's directory cell, set by the walk
};

// Records the first equal entry.
class GetHashSlotEditor : public HashSlotEditor {
  public:
    GetHashSlotEditor() : found(nullptr), foundHandle(0) {}
    void onEmptyFirstHashSlotByNumber() override {}
    bool onEqualHashSlot(HashSlot* slot, uint32_t handle) override;
    void onLastHashSlotByNumber(HashSlot*, uint32_t) override {}

    HashSlot* found;  // null when no entry was equal
    uint32_t foundHandle;
};

class IMHashtableBase;

// Links a prepared entry: at the head of the chain for an empty bucket, right
// after the first equal entry, or else after the last entry of the run.
class AddHashSlotEditor : public HashSlotEditor {
  public:
    AddHashSlotEditor(IMHashtableBase* table, uint32_t entry) : table(table), entry(entry) {}
    void onEmptyFirstHashSlotByNumber() override;
    bool onEqualHashSlot(HashSlot* slot, uint32_t handle) override;
    void onLastHashSlotByNumber(HashSlot* slot, uint32_t handle) override;

  private:
    void insertAfter(HashSlot* slot, uint32_t handle);

    IMHashtableBase* table;
    uint32_t entry;
};

// Unlinks and frees the first equal entry.
class RemoveHashSlotEditor : public HashSlotEditor {
  public:
    explicit RemoveHashSlotEditor(IMHashtableBase* table) : removed(false), table(table) {}
    void onEmptyFirstHashSlotByNumber() override {}
    bool onEqualHashSlot(HashSlot* slot, uint32_t handle) override;
    void onLastHashSlotByNumber(HashSlot*, uint32_t) override {}

    bool removed;  // whether an entry was removed

  private:
    IMHashtableBase* table;
};

namespace impl {
// The current heap; asserts that one is bound.
IndexedMemory& currentHeap();
// The entry named by `handle` in the current heap (checked).
inline HashSlot* slotAt(uint32_t handle) {
    return static_cast<HashSlot*>(currentHeap().deref(handle, sizeof(HashSlot)));
}
// Whether the counted string `name` holds the `length` bytes of `text`
// (which has no zero byte among them); reads nothing past the record's slot.
// A null text matches the null name only.
bool countedStringEquals(uint32_t name, const char* text, std::size_t length);
// The stored hash code of the counted string `name`; 0 for 0.
uint32_t countedStringHashCode(uint32_t name);
}  // namespace impl

// The part of a table that does not depend on the description.
class IMHashtableBase {
  public:
    // Cells of a directory level that is a plain array at most.
    static constexpr uint32_t kDirectLimit = 4096;

    // The address of bucket `bucket`'s directory cell; null when the table has
    // no directory. Throws "Damaged hash table: bucket N is past the directory
    // of M cells" for a bucket beyond the directory.
    uint32_t* getFirstHashSlotByNumber(uint32_t bucket) const;
    // Unlinks `slot` (handle `handle`) of bucket `bucket`, whose cell is `cell`;
    // frees its slot and decrements the entry count.
    void removeHashSlot(HashSlot* slot, uint32_t handle, uint32_t bucket, uint32_t* cell);
    // Sets prime index, bucket count and physical slot count for `primeIndex`
    // and allocates a zeroed directory for them. On failure nothing stays
    // allocated and the directory is 0.
    void initLevels(uint32_t primeIndex);
    // One zeroed array of `cells` handle cells in the current heap.
    static uint32_t createHashSlotLevel(uint32_t cells);
    // Frees the whole directory; directory 0.
    void destroyLevels();
    // Frees every entry along the chain; first slot 0. The values are not
    // touched: their records belong to their owners.
    void destroyChain();

    // Walks the run of the bucket of `hashCode` (see the class comment of the
    // editors): `matches(const HashSlot&)` says whether an entry's value equals
    // the key. Throws "Damaged hash table: ..." for a table without buckets or
    // directory, or a run longer than the entry count.
    template <class Match>
    void walkBucket(uint32_t hashCode, const Match& matches, HashSlotEditor& editor) const;

    uint32_t getDirectory() const { return directory; }
    uint32_t getFirstSlot() const { return firstSlot; }
    uint32_t getReaderCount() const { return __atomic_load_n(&readerCount, __ATOMIC_ACQUIRE); }
    uint32_t getEntryCount() const { return entryCount; }
    uint32_t getPhysicalSlotCount() const { return physicalSlotCount; }
    uint32_t getBucketCount() const { return bucketCount; }
    bool isRenormalizing() const { return renormalizing != 0; }
    uint32_t getPrimeIndex() const { return primeIndex; }

    // Adds one to the entry count (owners, after addHashSlot).
    void incrementEntryCount() { ++entryCount; }

    // The most entries a walk along the chain may pass: the entry count, but
    // no more than the current heap's 16-byte slots (a damaged count may be
    // anything).
    uint32_t getEntryLimit() const;

    // Whether invariants 1 and 3 hold and the chain's links agree (for tests
    // and debugging; walks every entry and every bucket).
    bool checkInvariants() const;

    // Atomically adds or removes one registered reader; unregister returns
    // the count after the decrement.
    void registerReader() const;
    uint32_t unregisterReader() const;

  protected:
    // A new table: 13 buckets and a zeroed 13-cell directory in the current
    // heap.
    IMHashtableBase();
    // destroyLevels and destroyChain.
    ~IMHashtableBase();
    IMHashtableBase(const IMHashtableBase&) = delete;
    IMHashtableBase& operator=(const IMHashtableBase&) = delete;

    [[noreturn]] static void damaged(const char* what);
    [[noreturn]] static void damagedBucket(uint32_t bucket, uint32_t cells);

    friend class AddHashSlotEditor;
    friend class RemoveHashSlotEditor;

    uint32_t directory;
    uint32_t firstSlot;
    mutable uint32_t readerCount;
    uint32_t entryCount;
    uint32_t physicalSlotCount;
    uint32_t bucketCount;
    uint8_t renormalizing;
    uint8_t padding[3];
    uint32_t primeIndex;
};

template <class Match>
void IMHashtableBase::walkBucket(uint32_t hashCode, const Match& matches,
                                 HashSlotEditor& editor) const {
    if (bucketCount == 0) damaged("no buckets");
    uint32_t bucket = hashCode % bucketCount;
    uint32_t* cell = getFirstHashSlotByNumber(bucket);
    if (cell == nullptr) damaged("no directory");
    editor.bucket = bucket;
    editor.cell = cell;
    uint32_t handle = *cell;
    if (handle == 0) {
        editor.onEmptyFirstHashSlotByNumber();
        return;
    }
    HashSlot* previous = nullptr;
    uint32_t previousHandle = 0;
    const uint32_t limit = getEntryLimit();
    for (uint32_t steps = 0;; ++steps) {
        if (steps > limit) damaged("a bucket's run is longer than the table");
        HashSlot* slot = impl::slotAt(handle);
        // The cell's own entry opens the run even if its hash code is damaged.
        if (previous != nullptr && slot->hashCode % bucketCount != bucket) {
            editor.onLastHashSlotByNumber(previous, previousHandle);
            return;
        }
        if (matches(*slot) && !editor.onEqualHashSlot(slot, handle)) return;
        if (slot->next == 0) {
            editor.onLastHashSlotByNumber(slot, handle);
            return;
        }
        previous = slot;
        previousHandle = handle;
        handle = slot->next;
    }
}

// A table over description D. D provides
//   static uint32_t getHashCode(uint32_t value);  // hash code of a stored value
//   static bool isEqual(uint32_t a, uint32_t b);   // equality of stored values
// and, for the lookups by name (has, goToKey, restricted_const_iterator),
//   static uint32_t getName(uint32_t value);       // counted-string handle
// Values with equal names must have equal hash codes (the name's stored hash).
template <class D>
class IMHashtable : public IMHashtableBase {
  public:
    // A new table in the current heap: 13 buckets, zeroed 13-cell directory.
    IMHashtable() = default;
    // Frees the directory and the entries (not the values' records).
    ~IMHashtable() = default;

    // Links the prepared entry `entry` (value and hash code filled in, next and
    // previous 0) into the chain. The entry count is not touched.
    void addHashSlot(uint32_t entry) {
        HashSlot* added = impl::slotAt(entry);
        const uint32_t value = added->value;
        const uint32_t hashCode = added->hashCode;
        AddHashSlotEditor editor(this, entry);
        walkBucket(
            hashCode,
            [value, hashCode](const HashSlot& slot) {
                return slot.hashCode == hashCode && D::isEqual(slot.value, value);
            },
            editor);
    }

    // What owners do to insert a value: a new 16-byte entry {value, its hash
    // code, 0, 0}, addHashSlot, one more entry, and growth when no reader is
    // registered and no growth is running. Returns the entry's handle.
    uint32_t insert(uint32_t value) {
        IndexedMemory& heap = impl::currentHeap();
        uint32_t entry = heap.alloc(sizeof(HashSlot));
        HashSlot* slot = static_cast<HashSlot*>(heap.deref(entry));
        slot->value = value;
        slot->hashCode = D::getHashCode(value);
        slot->next = 0;
        slot->previous = 0;
        addHashSlot(entry);
        incrementEntryCount();
        if (getReaderCount() == 0 && !isRenormalizing()) renormalizeUp();
        return entry;
    }

    // Removes the first entry whose value equals `value` (D::isEqual); false
    // when there is none.
    bool remove(uint32_t value) {
        RemoveHashSlotEditor editor(this);
        const uint32_t hashCode = D::getHashCode(value);
        walkBucket(
            hashCode,
            [value, hashCode](const HashSlot& slot) {
                return slot.hashCode == hashCode && D::isEqual(slot.value, value);
            },
            editor);
        return editor.removed;
    }

    // Grows the table when its entry count exceeds the next prime: to the
    // prime nearest the entry count (the lower one on a tie). Entries are
    // relinked in place; only the directory is rebuilt. If building the new
    // directory fails, the old size is restored before the exception leaves.
    void renormalizeUp();

    // As IMHashtableBase::checkInvariants, and entries with equal values are
    // adjacent (invariant 2).
    bool checkInvariants() const {
        if (!IMHashtableBase::checkInvariants()) return false;
        // Within a run, a value equal to an earlier one must follow an equal
        // entry directly.
        for (uint32_t h = firstSlot; h != 0;) {
            const HashSlot* slot = impl::slotAt(h);
            bool left = false;
            for (uint32_t k = slot->next; k != 0;) {
                const HashSlot* other = impl::slotAt(k);
                if (other->hashCode % bucketCount != slot->hashCode % bucketCount) break;
                bool equal = D::isEqual(other->value, slot->value);
                if (!equal) left = true;
                if (equal && left) return false;
                k = other->next;
            }
            h = slot->next;
        }
        return true;
    }

    // Whether some entry's value has the name `name` (a counted-string
    // handle). Registers as a reader for its duration.
    bool has(MemoryIndexType<CountedStringMemoryIndexTag> name) const;

    class restricted_const_iterator;

    // Visits every entry in chain order. Registered as a reader while it
    // lives: insertions do not grow the table until the last reader is gone,
    // and the last one to go grows it if it is due. Not copyable.
    class const_iterator {
      public:
        explicit const_iterator(const IMHashtable& table)
            : table(&table), slot(nullptr), passed(0), limit(0) {
            table.registerReader();
            try {
                limit = table.getEntryLimit();
                slot =
                    table.firstSlot == 0 ? nullptr : table.stepOnto(table.firstSlot, passed, limit);
            } catch (...) {
                table.readerGone();
                throw;
            }
        }
        ~const_iterator() { table->readerGone(); }
        const_iterator(const const_iterator&) = delete;
        const_iterator& operator=(const const_iterator&) = delete;

        bool isEnd() const { return slot == nullptr; }
        // The current entry's value; the iterator must not be at the end.
        uint32_t getValue() const { return slot->value; }
        const HashSlot* getSlot() const { return slot; }
        // Throws "Damaged hash table: ..." after more entries than the table
        // can have (a cyclic chain).
        const_iterator& operator++() {
            slot = slot->next == 0 ? nullptr : table->stepOnto(slot->next, passed, limit);
            return *this;
        }
        // Moves to the first entry of the key's run whose value's name is
        // `text` (same address or equal bytes), or to the end.
        void goToKey(const char* text) { slot = table->findByText(text); }

      private:
        const IMHashtable* table;
        const HashSlot* slot;
        uint32_t passed;  // entries visited, bounded by limit
        uint32_t limit;
    };

    // Visits the entries whose value's name is one key, in a row: starts at
    // the first of them and stops at the first entry of another name.
    class restricted_const_iterator {
      public:
        restricted_const_iterator(const IMHashtable& table, const char* key)
            : table(&table), slot(nullptr), passed(1), limit(0) {
            table.registerReader();
            try {
                limit = table.getEntryLimit();
                slot = table.findByText(key);
            } catch (...) {
                table.readerGone();
                throw;
            }
        }
        restricted_const_iterator(const IMHashtable& table, const String& key)
            : restricted_const_iterator(table, key.c_str()) {}
        ~restricted_const_iterator() { table->readerGone(); }
        restricted_const_iterator(const restricted_const_iterator&) = delete;
        restricted_const_iterator& operator=(const restricted_const_iterator&) = delete;

        bool isEnd() const { return slot == nullptr; }
        uint32_t getValue() const { return slot->value; }
        const HashSlot* getSlot() const { return slot; }
        // The next entry if its value has the same name handle, else the end.
        // Throws as const_iterator's.
        restricted_const_iterator& operator++() {
            if (slot->next == 0) {
                slot = nullptr;
            } else {
                const HashSlot* next = table->stepOnto(slot->next, passed, limit);
                slot = D::getName(next->value) == D::getName(slot->value) ? next : nullptr;
            }
            return *this;
        }

      private:
        const IMHashtable* table;
        const HashSlot* slot;
        uint32_t passed;
        uint32_t limit;
    };

  private:
    // The entry `handle`, as the next one a walk passes: throws when the walk
    // has passed `limit` entries already.
    const HashSlot* stepOnto(uint32_t handle, uint32_t& passed, uint32_t limit) const {
        if (passed >= limit) damaged("the chain is longer than the table");
        ++passed;
        return impl::slotAt(handle);
    }

    // Takes every entry off the old chain, first to last, and links it again
    // through the current directory. Throws "Damaged hash table: ..." when
    // the chain is longer than the table can be; the entries relinked by then
    // stay linked.
    void relinkChain();

    // The first entry of the run of `text`'s bucket whose value's name is
    // `text`, or null.
    const HashSlot* findByText(const char* text) const {
        const std::size_t length = text == nullptr ? 0 : std::strlen(text);
        const uint32_t hashCode = StringHasher::computeHashCode(text);
        GetHashSlotEditor editor;
        walkBucket(
            hashCode,
            [text, length, hashCode](const HashSlot& slot) {
                return slot.hashCode == hashCode &&
                       impl::countedStringEquals(D::getName(slot.value), text, length);
            },
            editor);
        return editor.found;
    }

    // A reader unregisters; the last one grows the table if that is due.
    // Growth failing (no memory) leaves the table at its size, still correct.
    void readerGone() const {
        if (unregisterReader() != 0 || isRenormalizing() || entryCount <= bucketCount) return;
        // Runs in destructors, maybe while an exception propagates.
        CurrentExceptionKeeper keep;
        try {
            const_cast<IMHashtable*>(this)->renormalizeUp();
        } catch (...) {
        }
    }

    // Registers a reader for one lookup.
    struct ReaderScope {
        explicit ReaderScope(const IMHashtable* table) : table(table) { table->registerReader(); }
        ~ReaderScope() { table->readerGone(); }
        const IMHashtable* table;
    };
};

template <class D>
void IMHashtable<D>::renormalizeUp() {
    const uint32_t count = entryCount;
    // A count the heap cannot hold is damage, not a reason to grow.
    if (count > getEntryLimit()) damaged("the entry count exceeds the entries of the heap");
    const uint32_t index = primeIndex;
    const uint32_t* primes = IMHashtableDetails::GoodPrimes;
    const unsigned primeCount = IMHashtableDetails::kPrimeCount;
    if (count <= bucketCount || index + 1 >= primeCount || count <= primes[index + 1]) return;
    unsigned k = index + 2;
    while (k < primeCount && primes[k] < count) ++k;
    uint32_t newIndex;
    if (k >= primeCount) {
        newIndex = primeCount - 1;
    } else {
        uint64_t lower = primes[k - 1];
        uint64_t upper = primes[k];
        newIndex = 2 * uint64_t(count) > lower + upper ? k : k - 1;
    }

    // The flag is put back however this ends.
    struct FlagScope {
        explicit FlagScope(uint8_t& flag) : flag(flag), saved(flag) { flag = 1; }
        ~FlagScope() { flag = saved; }
        uint8_t& flag;
        uint8_t saved;
    } flagScope(renormalizing);

    destroyLevels();
    try {
        initLevels(newIndex);
    } catch (...) {
        // The old directory's slots are on the free lists: rebuilding it
        // takes them back without new memory. The entries are relinked into
        // it before the exception leaves.
        initLevels(index);
        relinkChain();
        throw;
    }
    relinkChain();
}

template <class D>
void IMHashtable<D>::relinkChain() {
    uint32_t handle = firstSlot;
    firstSlot = 0;
    const uint32_t limit = getEntryLimit();
    for (uint32_t relinked = 0; handle != 0; ++relinked) {
        if (relinked >= limit) damaged("the chain is longer than the table");
        HashSlot* slot = impl::slotAt(handle);
        uint32_t next = slot->next;
        if (next != 0) impl::slotAt(next)->previous = 0;
        slot->next = 0;
        slot->previous = 0;
        addHashSlot(handle);
        handle = next;
    }
}

template <class D>
bool IMHashtable<D>::has(MemoryIndexType<CountedStringMemoryIndexTag> name) const {
    ReaderScope reader(this);
    const uint32_t key = name.getIndex();
    const uint32_t hashCode = impl::countedStringHashCode(key);
    GetHashSlotEditor editor;
    walkBucket(
        hashCode,
        [key, hashCode](const HashSlot& slot) {
            return slot.hashCode == hashCode && D::getName(slot.value) == key;
        },
        editor);
    return editor.found != nullptr;
}

// The description of a set whose values are records that carry their own
// stored hash code: VD::getHashCode(record handle). Two entries are equal when
// they hold the same handle.
template <class VD>
struct IMHashSetDescription {
    static uint32_t getHashCode(uint32_t value) { return VD::getHashCode(value); }
    static bool isEqual(uint32_t a, uint32_t b) { return a == b; }
    static uint32_t getName(uint32_t value) { return VD::getName(value); }
};

// The description of tables of records whose first word is their name, a
// counted-string handle: the hash code of a record is the stored hash code of
// its name, two records are equal when their names are the same handle.
template <class T>
struct IMNamedRecordDescription {
    static uint32_t getName(uint32_t value) {
        return fixed_width::load<uint32_t>(impl::currentHeap().deref(value, sizeof(uint32_t)));
    }
    static uint32_t getHashCode(uint32_t value) {
        return impl::countedStringHashCode(getName(value));
    }
    static bool isEqual(uint32_t a, uint32_t b) { return getName(a) == getName(b); }
};

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl

#endif  // STORAGE_INDEXED_MEMORY_IMHASHTABLE_H
