// Named object tables and name index maps (see NamedObjectsTable.h).
#include "types/NamedObjectsTable.h"

#include <algorithm>
#include <vector>

#include "utl/Exception.h"
#include "utl/InputStream.h"

namespace _jyx_telva_v2 {
namespace types {

namespace impl {

using _jyx_telva_utl::indexed_memory::IntermediateLevel;

namespace {
// A directory cell holds a 32-bit handle, and bucketHead uses these two bounds to decide how many
// directory levels to descend.
constexpr uint32_t kLevelCells = IntermediateLevel::kCells;
constexpr uint32_t kTwoLevelLimit = kLevelCells * kLevelCells;

// The slots of the pool that holds table entries: the most entries any
// table of the current memory can have.
uint32_t entrySlotCount() {
    // Without a heap, or without a pool of entry-sized slots, the result is 0, so every walk
    // bounded by it ends before its first entry.
    const IndexedMemory* heap = TypeUtilities::getIndexedMemory();
    if (heap == nullptr) return 0;
    const auto* pool = heap->getPool(IndexedMemory::getFixedMemoryIndex(sizeof(HashSlot)));
    return pool == nullptr ? 0 : pool->getElementCount();
}
}  // namespace

// The limit is read from the heap once, here, and stays fixed for the reader's life. A zero bucket
// count makes the reader unusable, which keeps bucketOf from dividing by zero as long as callers
// test isUsable first.
TableReader::TableReader(const IMHashtableBase& table)
    : table(table),
      limit(entrySlotCount()),
      usable(table.getBucketCount() != 0 && table.getDirectory() != 0) {}

// Larger directories are split with the low digit first: the remainder picks the root cell and the
// quotient the cell in the leaf. With C cells per level, bucket 2C + 3 is reached through root
// cell 3 and leaf cell 2.
uint32_t TableReader::bucketHead(uint32_t hashCode) const {
    if (!usable) return 0;
    const uint32_t bucket = bucketOf(hashCode);
    const uint32_t cells = table.getPhysicalSlotCount();
    if (bucket >= cells) return 0;
    if (cells <= IMHashtableBase::kDirectLimit) {
        // The slot only has to reach as far as the wanted cell, so bucket 5 asks for 24 bytes.
        // Widening to size_t before the multiplication keeps a large bucket number from wrapping
        // to a small size.
        const auto* level = static_cast<const uint32_t*>(
            TypeUtilities::derefSlot(table.getDirectory(), (std::size_t(bucket) + 1) * 4));
        return level == nullptr ? 0 : level[bucket];
    }
    const auto* root = static_cast<const IntermediateLevel*>(
        TypeUtilities::derefSlot(table.getDirectory(), sizeof(IntermediateLevel)));
    if (root == nullptr) return 0;
    uint32_t leaf = root->cells[bucket % kLevelCells];
    uint32_t cell = bucket / kLevelCells;
    // With three levels the second digit picks the middle cell, and what is left after dividing by
    // C * C is the leaf cell.
    if (cells > kTwoLevelLimit) {
        const auto* middle = static_cast<const IntermediateLevel*>(
            TypeUtilities::derefSlot(leaf, sizeof(IntermediateLevel)));
        if (middle == nullptr) return 0;
        leaf = middle->cells[(bucket / kLevelCells) % kLevelCells];
        cell = bucket / kTwoLevelLimit;
    }
    const auto* level =
        static_cast<const uint32_t*>(TypeUtilities::derefSlot(leaf, (std::size_t(cell) + 1) * 4));
    return level == nullptr ? 0 : level[cell];
}

// ------------------------------------------------------------ Str2IndexMap

template <class T>
void Str2IndexMap<T>::removeUnusedObjects() {
    // Works in three passes: collect the handles, erase their entries, then destroy the records.
    // The keys point into the database's strings, so the entries must leave the map while those
    // strings still exist.
    std::vector<uint32_t> doomed;
    for (const auto& entry : map) {
        T* record = TypeUtilities::derefObject<T>(entry.second);
        if (record != nullptr && RecordTraits<T>::lockCount(*record) <= 0)
            doomed.push_back(entry.second);
    }
    // One record can be entered under several keys. Sorting and dropping repeats ensures it is
    // destroyed once, and the binary search below needs the sorted order.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (auto it = map.begin(); it != map.end();) {
        if (std::binary_search(doomed.begin(), doomed.end(), it->second)) {
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    for (uint32_t handle : doomed) RecordTraits<T>::destroy(handle);
}

template <class T>
void Str2IndexMap<T>::write(_jyx_telva_utl::OutputStream& out) const {
    // Only handles are written, no keys; load derives each key again from its record.
    out.checkedWriteRawUINT32(uint32_t(map.size()));
    for (const auto& entry : map) out.checkedWriteRawUINT32(entry.second);
}

// Takes no locks and does not look for pairs already present, so loading the same data twice
// doubles the entries. A handle whose record is missing is skipped, so the map can grow by less
// than the count read.
template <class T>
void Str2IndexMap<T>::load(_jyx_telva_utl::InputStream& in) {
    uint32_t count = 0;
    in.checkedReadRawUINT32(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t handle = 0;
        in.checkedReadRawUINT32(handle);
        append(handle);
    }
}

template <class T>
void Str2IndexMap<T>::print(_jyx_telva_utl::OutputStream& plain) const {
    if (map.empty()) return;
    _jyx_telva_utl::FormattedOutputStream out(&plain, _jyx_telva_utl::IntFormat::Hex);
    for (const auto& entry : map) out << entry.first << " (" << entry.second << ")\n";
    out << "\n";
}

// The member templates above are defined in this source file, so a further record kind needs its
// own line here to link.
template class Str2IndexMap<ondisk::Type>;
template class Str2IndexMap<ondisk::NameInfo>;
template class Str2IndexMap<ondisk::Function>;
template class Str2IndexMap<ondisk::Variable>;

}  // namespace impl

namespace ondisk {

using impl::guarded;
using impl::RecordTraits;
using impl::RunWalk;
using impl::TableReader;

// Duplicates are judged by record handle, not by name: two different records with the same key
// both get an entry and a lock.
template <class T>
void NamedObjectsTable<T>::appendAndLockUnique(MemoryIndexType<T> handle) {
    T* record = TypeUtilities::derefObject<T>(handle);
    if (record == nullptr || hasSame(RecordTraits<T>::key(*record), handle)) return;
    impl::addLock(RecordTraits<T>::lockCount(*record));
    guarded([this, handle] { this->insert(handle.getIndex()); });
}

// Compares string handles instead of text, so `key` must be the very handle the record stores.
template <class T>
bool NamedObjectsTable<T>::hasSame(uint32_t key, MemoryIndexType<T> handle) const {
    if (key == 0) return false;
    RunWalk<T> run(*this, key);
    for (uint32_t h = run.next(); h != 0; h = run.next()) {
        if (h == handle.getIndex()) return true;
    }
    return false;
}

// Looks the key up as text, so a record whose equal name is stored under another string handle can
// still be found.
template <class T>
MemoryIndexType<T> NamedObjectsTable<T>::findIdentical(MemoryIndexType<T> handle) const {
    const T* probe = TypeUtilities::derefObject<T>(handle);
    if (probe == nullptr) return MemoryIndexType<T>();
    RunWalk<T> run(*this, TypeUtilities::derefString(RecordTraits<T>::key(*probe)));
    for (uint32_t h = run.next(); h != 0; h = run.next()) {
        if (RecordTraits<T>::equal(TypeUtilities::derefObject<T>(h), probe))
            return MemoryIndexType<T>(h);
    }
    return MemoryIndexType<T>();
}

// Takes the head of the key's run without comparing records, so the result may be a different
// record from the one passed in.
template <class T>
MemoryIndexType<T> NamedObjectsTable<T>::findIdenticalByName(MemoryIndexType<T> handle) const {
    const T* probe = TypeUtilities::derefObject<T>(handle);
    if (probe == nullptr) return MemoryIndexType<T>();
    return findFirst(TypeUtilities::derefString(RecordTraits<T>::key(*probe)));
}

template <class T>
MemoryIndexType<T> NamedObjectsTable<T>::findFirst(const char* text) const {
    RunWalk<T> run(*this, text);
    return MemoryIndexType<T>(run.next());
}

template <class T>
void NamedObjectsTable<T>::decreaseReferenceCounters() {
    // Deletes nothing itself: a count of 1 becomes 0 here, and the record goes only when
    // removeUnusedObjects runs afterwards.
    forEach([](T* record, MemoryIndexType<T>) {
        if (record != nullptr) impl::dropLock(RecordTraits<T>::lockCount(*record));
        return true;
    });
}

template <class T>
void NamedObjectsTable<T>::removeUnusedObjects() {
    // Registered as a walk: the table does not reorganise under it.
    this->registerReader();
    TableReader reader(*this);
    uint32_t handle = this->getFirstSlot();
    for (uint32_t steps = 0; handle != 0 && steps < reader.getLimit(); ++steps) {
        impl::HashSlot* slot = const_cast<impl::HashSlot*>(TableReader::entry(handle));
        if (slot == nullptr) break;
        // Both fields are copied out first, because the entry must not be read again once it is
        // unlinked.
        const uint32_t next = slot->next;
        const uint32_t value = slot->value;
        T* record = TypeUtilities::derefObject<T>(value);
        // An entry of a missing record can never be found: it goes too.
        if (record != nullptr && RecordTraits<T>::lockCount(*record) > 0) {
            handle = next;
            continue;
        }
        // A table without buckets (a damaged header) cannot unlink.
        if (this->getBucketCount() == 0) break;
        // The bucket comes from the hash stored in the entry, so this works even when the record
        // is missing. Unlinking comes before destroying: if it fails, the loop stops with the
        // record intact and no entry is left pointing to a deleted one.
        const bool unlinked = guarded([this, slot, handle] {
            const uint32_t bucket = slot->hashCode % this->getBucketCount();
            this->removeHashSlot(slot, handle, bucket, this->getFirstHashSlotByNumber(bucket));
        });
        if (!unlinked) break;
        if (record != nullptr) RecordTraits<T>::destroy(value);
        handle = next;
    }
    // Growth waits until no walk is registered and no renormalization is running. It needs more
    // entries than buckets: 14 entries in 13 buckets trigger it, 13 do not.
    if (this->unregisterReader() == 0 && !this->isRenormalizing() &&
        this->getEntryCount() > this->getBucketCount()) {
        guarded([this] { this->renormalizeUp(); });
    }
}

// Lock counts stay as they are; a caller that wants to give up the table's locks must call
// decreaseReferenceCounters first, while the entries still exist.
template <class T>
void NamedObjectsTable<T>::clear() {
    this->reset();
}

template <class T>
void NamedObjectsTable<T>::print(OutputStream& plain) const {
    _jyx_telva_utl::FormattedOutputStream out(&plain, _jyx_telva_utl::IntFormat::Hex);
    bool any = false;
    forEach([&out, &any](T* record, MemoryIndexType<T> handle) {
        const char* key =
            record == nullptr ? nullptr : TypeUtilities::derefString(RecordTraits<T>::key(*record));
        // A missing record or key is printed as (NULL) with the stored handle, so damaged entries
        // still show in the dump.
        out << (key == nullptr ? "(NULL)" : key) << " (" << handle.getIndex() << ")\n";
        any = true;
        return true;
    });
    if (any) out << "\n";
}

template class NamedObjectsTable<Type>;
template class NamedObjectsTable<NameInfo>;
template class NamedObjectsTable<Function>;
template class NamedObjectsTable<Variable>;

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2
