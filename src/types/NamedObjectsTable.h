// The tables through which the records of a types database are found by
// name: NamedObjectsTable, a hash table stored in the database's indexed
// memory (one per kind of record, in the root record and in each object
// file's data), and Str2IndexMap, an ordinary in-memory multimap for indexes
// derived after loading.
//
// NamedObjectsTable is the persistent hash table of storage/indexed_memory/IMHashtable.h
// (its 32-byte header, 16-byte entries, bucket directory; layout there) over
// record handles, keyed by the record's name:
//
//   kind       key (counted string)      lock count      equality   deletion
//   Type       word 0, mangled name      word 2 (at 8)   Type::equal Type::delete_it
//   NameInfo   word 1, name              word 4 (at 16)  NameInfo   NameInfo
//   Function   word 2, mangled name      word 12 (at 48) Function   Function
//   Variable   word 2, mangled name      word 9 (at 36)  Variable   Variable
//
// An entry's hash is the stored hash of its record's key string. Entries of
// one bucket are contiguous in the chain, and entries of one key follow each
// other in their bucket: a new entry goes right behind the first entry of
// its key, else behind the last entry of its bucket, or at the head of the
// chain for an empty bucket. A table may hold several records of one key,
// never one record twice. Each entry that locked its record counts one in
// the record's lock count; records whose count falls to zero or below are
// deleted by removeUnusedObjects.
//
// Damaged images: lookups, walks and dumps read the table through
// impl::TableReader, which checks every handle (directory levels, entries,
// records) and stops a walk after as many steps as the heap has 16-byte
// slots; a damaged part reads as absent and nothing is thrown. The
// operations that change a table (append, removal, clearing) use the
// checked code of the persistent table; a damage they meet stops them where
// they are, also without an exception.
//
// Main thread only, under a binding of the owning database (SetCurrentTypesData).
#ifndef TYPES_NAMEDOBJECTSTABLE_H
#define TYPES_NAMEDOBJECTSTABLE_H

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "storage/indexed_memory/IMHashtable.h"
#include "types/TypeRecords.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class InputStream;
}

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

using _jyx_telva_utl::indexed_memory::HashSlot;
using _jyx_telva_utl::indexed_memory::IMHashtableBase;

// Runs a change of a persistent table; an exception the table's checked
// code throws on a damaged image stops the change where it is and is
// swallowed (the current exception of the caller is kept). Returns whether
// the change ran to its end.
template <class Change>
bool guarded(const Change& change) {
    _jyx_telva_utl::CurrentExceptionKeeper keep;
    try {
        change();
        return true;
    } catch (_jyx_telva_utl::Exception*) {
        return false;
    }
}

// One more and one less lock on a record's signed lock count; a count a
// damaged image left at an end of its range stays there.
inline void addLock(int32_t& count) {
    if (count != INT32_MAX) ++count;
}
inline void dropLock(int32_t& count) {
    if (count != INT32_MIN) --count;
}

// What a table needs of each record kind.
template <class T>
struct RecordTraits;

template <>
struct RecordTraits<ondisk::Type> {
    static uint32_t key(const ondisk::Type& r) { return r.name; }
    static int32_t& lockCount(ondisk::Type& r) { return r.lockCount; }
    static bool equal(const ondisk::Type* a, const ondisk::Type* b) {
        return ondisk::Type::equal(a, b);
    }
    static void destroy(uint32_t h) { ondisk::Type::delete_it(MemoryIndexType<ondisk::Type>(h)); }
};

template <>
struct RecordTraits<ondisk::NameInfo> {
    static uint32_t key(const ondisk::NameInfo& r) { return r.name; }
    static int32_t& lockCount(ondisk::NameInfo& r) { return r.lockCount; }
    static bool equal(const ondisk::NameInfo* a, const ondisk::NameInfo* b) {
        return ondisk::NameInfo::equal(a, b);
    }
    static void destroy(uint32_t h) {
        ondisk::NameInfo::delete_it(MemoryIndexType<ondisk::NameInfo>(h));
    }
};

template <>
struct RecordTraits<ondisk::Function> {
    static uint32_t key(const ondisk::Function& r) { return r.mangledName; }
    static int32_t& lockCount(ondisk::Function& r) { return r.lockCount; }
    static bool equal(const ondisk::Function* a, const ondisk::Function* b) {
        return ondisk::Function::equal(a, b);
    }
    static void destroy(uint32_t h) {
        ondisk::Function::delete_it(MemoryIndexType<ondisk::Function>(h));
    }
};

template <>
struct RecordTraits<ondisk::Variable> {
    static uint32_t key(const ondisk::Variable& r) { return r.mangledName; }
    static int32_t& lockCount(ondisk::Variable& r) { return r.lockCount; }
    static bool equal(const ondisk::Variable* a, const ondisk::Variable* b) {
        return ondisk::Variable::equal(a, b);
    }
    static void destroy(uint32_t h) {
        ondisk::Variable::delete_it(MemoryIndexType<ondisk::Variable>(h));
    }
};

// Read-only access to a persistent hash table of a possibly damaged image
// (see the file comment). Lives on the stack for one lookup or walk.
class TableReader {
  public:
    explicit TableReader(const IMHashtableBase& table);

    // The entry `handle` names, or null when it is no live 16-byte slot.
    static const HashSlot* entry(uint32_t handle) {
        return static_cast<const HashSlot*>(TypeUtilities::derefSlot(handle, sizeof(HashSlot)));
    }
    // Starts fetching the entry `handle` names into the processor's cache
    // without waiting for it; nothing for 0 or a handle that names no entry.
    static void prefetch(uint32_t handle) {
        if (const HashSlot* slot = entry(handle)) __builtin_prefetch(slot);
    }
    // The first entry of the bucket of `hashCode`; 0 when the bucket is
    // empty or the table's directory is damaged.
    uint32_t bucketHead(uint32_t hashCode) const;
    // The bucket of a hash code (the table has buckets when `usable`).
    uint32_t bucketOf(uint32_t hashCode) const { return hashCode % table.getBucketCount(); }
    // Whether the header can be walked at all (buckets and a directory).
    bool isUsable() const { return usable; }
    // The most entries a walk may pass.
    uint32_t getLimit() const { return limit; }
    const IMHashtableBase& getTable() const { return table; }

    // Walks the chain from its head: `next` gives each entry in turn and
    // its handle, null at the end, at a damaged link or past the limit.
    class ChainWalk {
      public:
        explicit ChainWalk(const TableReader& reader)
            : handle(reader.table.getFirstSlot()), steps(0), limit(reader.limit) {}
        const HashSlot* next(uint32_t* entryHandle = nullptr) {
            if (handle == 0 || steps >= limit) return nullptr;
            ++steps;
            const HashSlot* slot = entry(handle);
            if (entryHandle != nullptr) *entryHandle = handle;
            handle = slot == nullptr ? 0 : slot->next;
            return slot;
        }

      private:
        uint32_t handle;
        uint32_t steps;
        uint32_t limit;
    };

  private:
    const IMHashtableBase& table;
    uint32_t limit;
    bool usable;
};

// The key (a counted-string handle) of the record of kind T at `handle`;
// 0 when the handle names no record.
template <class T>
uint32_t keyOfRecord(uint32_t handle) {
    const T* record = TypeUtilities::derefObject<T>(handle);
    return record == nullptr ? 0 : RecordTraits<T>::key(*record);
}

// A key text to look up, with its length and hash code computed once for
// the lookups of it in several tables.
struct KeyText {
    explicit KeyText(const char* text)
        : text(text),
          length(text == nullptr ? 0 : std::strlen(text)),
          hashCode(text == nullptr ? 0 : _jyx_telva_utl::StringHasher::computeHashCode(text)) {}

    const char* text;  // null: no key
    std::size_t length;
    uint32_t hashCode;
};

// Walks the run of one key in a table of T records: the entries from the
// first whose record's key is the wanted one, through the following entries
// of the same key. Entries whose record is missing are passed over without
// ending the run while their stored hash is the key's.
template <class T>
class RunWalk {
  public:
    // The run of the key text `text` (compared as text); no run for null.
    RunWalk(const IMHashtableBase& table, const char* text)
        : RunWalk(TableReader(table), KeyText(text)) {}
    RunWalk(const TableReader& reader, const KeyText& text)
        : RunWalk(reader, text, reader.bucketHead(text.hashCode)) {}
    // The same from `head`, the first entry of the key's bucket, which the
    // caller read with reader.bucketHead(text.hashCode).
    RunWalk(const TableReader& reader, const KeyText& text, uint32_t head)
        : reader(reader), handle(0), key(0), hashCode(0), steps(0), started(false) {
        if (text.text == nullptr || !reader.isUsable()) return;
        hashCode = text.hashCode;
        find(head, [&text](uint32_t name) {
            return TypeUtilities::stringEquals(name, text.text, text.length);
        });
    }
    // The run of the key string handle `name` (compared as handles).
    RunWalk(const IMHashtableBase& table, uint32_t name)
        : reader(table), handle(0), key(0), hashCode(0), steps(0), started(false) {
        if (name == 0 || !reader.isUsable()) return;
        hashCode = TypeUtilities::getStringHashCode(name);
        find(reader.bucketHead(hashCode), [name](uint32_t candidate) { return candidate == name; });
    }

    // The next record handle of the run, 0 at its end. Records of a damaged
    // image may be missing (the handle then resolves to nothing).
    uint32_t next() {
        while (handle != 0 && steps < reader.getLimit()) {
            ++steps;
            const HashSlot* slot = TableReader::entry(handle);
            if (slot == nullptr) break;
            handle = slot->next;
            if (!started) {
                started = true;
                return slot->value;
            }
            if (slot->hashCode != hashCode) break;
            const uint32_t name = keyOfRecord<T>(slot->value);
            if (name == key) return slot->value;
            // A missing record inside the run is passed over.
            if (name != 0 || TypeUtilities::derefObject<T>(slot->value) != nullptr) break;
        }
        handle = 0;
        return 0;
    }
    // The key string handle of the run (0 when there is none).
    uint32_t getKey() const { return key; }

  private:
    // Searches the key's bucket from its first entry `h`.
    template <class Match>
    void find(uint32_t h, const Match& matches) {
        const uint32_t bucket = reader.bucketOf(hashCode);
        for (uint32_t passed = 0; h != 0 && passed < reader.getLimit(); ++passed) {
            const HashSlot* slot = TableReader::entry(h);
            if (slot == nullptr) return;
            // The run of the bucket ends at the first entry of another bucket.
            if (passed != 0 && reader.bucketOf(slot->hashCode) != bucket) return;
            if (slot->hashCode == hashCode) {
                // Whether the run goes on is read from the next entry: it is
                // fetched while the record and its key are compared.
                TableReader::prefetch(slot->next);
                const uint32_t name = keyOfRecord<T>(slot->value);
                if (name != 0 && matches(name)) {
                    handle = h;
                    key = name;
                    steps = passed;
                    return;
                }
            }
            h = slot->next;
        }
    }

    TableReader reader;
    uint32_t handle;
    uint32_t key;
    uint32_t hashCode;
    uint32_t steps;
    bool started;
};

// A persistent hash table over description D with the two operations the
// tables of a types database share: a walk of the values that never
// throws, and emptying that survives a damaged table.
template <class D>
class CheckedTable : public _jyx_telva_utl::indexed_memory::IMHashtable<D> {
  public:
    // Calls `visit(value)` for each entry in chain order; stops early when
    // `visit` answers false. Damaged links end the walk (TableReader).
    template <class Visit>
    void forEachValue(const Visit& visit) const {
        TableReader reader(*this);
        TableReader::ChainWalk walk(reader);
        while (const HashSlot* slot = walk.next()) {
            if (!visit(slot->value)) return;
        }
    }
    // Frees every entry and the directory and gives the table 13 fresh
    // buckets; the values' records are not touched. What a damaged table
    // still held when freeing failed stays in the heap.
    void reset() {
        const bool emptied = guarded([this] {
            this->destroyChain();
            this->destroyLevels();
        });
        if (!emptied) {
            this->firstSlot = 0;
            this->entryCount = 0;
            this->directory = 0;
        }
        guarded([this] { this->initLevels(0); });
    }
};

}  // namespace impl

namespace ondisk {

// The table's description for the persistent hash table: entries hash by
// their record's key string and are equal when their keys are.
template <class T>
struct NamedObjectsTableDescription {
    static uint32_t getName(uint32_t value) { return impl::keyOfRecord<T>(value); }
    static uint32_t getHashCode(uint32_t value) {
        return TypeUtilities::getStringHashCode(getName(value));
    }
    static bool isEqual(uint32_t a, uint32_t b) { return getName(a) == getName(b); }
};

template <class T>
class NamedObjectsTable : public impl::CheckedTable<NamedObjectsTableDescription<T>> {
  public:
    // An empty table with 13 buckets in the current memory.
    NamedObjectsTable() = default;
    // Frees the directory and every entry; the records stay.
    ~NamedObjectsTable() = default;

    // Adds the record and counts its lock, unless the handle names no
    // record or the table holds it already.
    void appendAndLockUnique(MemoryIndexType<T> handle);
    // Whether an entry of the key (a string handle) holds the record; false
    // for a null key.
    bool hasSame(uint32_t key, MemoryIndexType<T> handle) const;
    // The first entry of the record's key text whose record equals the
    // record by the kind's equality; 0 when none.
    MemoryIndexType<T> findIdentical(MemoryIndexType<T> handle) const;
    // The first entry of the record's key text (for types).
    MemoryIndexType<T> findIdenticalByName(MemoryIndexType<T> handle) const;
    // The first entry whose key text is `text`; 0 when none.
    MemoryIndexType<T> findFirst(const char* text) const;
    // Subtracts one from the lock count of the record of every entry.
    void decreaseReferenceCounters();
    // Removes every entry whose record's lock count is zero or less and
    // deletes that record.
    void removeUnusedObjects();
    // Empties the table (entries and directory) and gives it 13 fresh
    // buckets; the records are not touched.
    void clear();
    // For a table with entries: "<key> (<handle in Hex>)\n" per entry in
    // chain order, then "\n"; nothing for an empty table.
    void print(OutputStream& out) const;

    // Calls `visit(T* record, MemoryIndexType<T> handle)` for each entry in
    // chain order (records may be null in a damaged image); stops early
    // when `visit` answers false.
    template <class Visit>
    void forEach(const Visit& visit) const {
        this->forEachValue([&visit](uint32_t value) {
            return visit(TypeUtilities::derefObject<T>(value), MemoryIndexType<T>(value));
        });
    }
};

}  // namespace ondisk

namespace impl {

// Hashes C-string keys with StringHasher; equal when both are the same
// pointer or equal by strcmp; a null key equals nothing.
struct CStringKeyHasher {
    std::size_t operator()(const char* key) const {
        return _jyx_telva_utl::StringHasher::computeHashCode(key);
    }
    bool operator()(const char* a, const char* b) const {
        if (a == nullptr || b == nullptr) return false;
        return a == b || std::strcmp(a, b) == 0;
    }
};

// An in-memory multimap from a name to record handles of kind T. Keys point
// into the strings of the database's memory and are neither copied nor
// owned: the map must not outlive its database.
template <class T>
class Str2IndexMap {
  public:
    typedef std::unordered_multimap<const char*, uint32_t, CStringKeyHasher, CStringKeyHasher> Map;

    // An empty map (11 buckets, load factor 1.0).
    Str2IndexMap() : map(10) {}

    // Inserts the pair; nothing for a null key or a 0 handle.
    void append(const char* key, uint32_t handle) {
        if (key == nullptr || handle == 0) return;
        map.emplace(key, handle);
    }
    // Inserts under the record's key; nothing for a missing record.
    void append(uint32_t handle) { append(keyText(handle), handle); }
    // Inserts under the name of the type that the member of the record
    // refers to; nothing for a missing record.
    void append(ondisk::TypeReference T::*member, uint32_t handle) {
        const T* record = TypeUtilities::derefObject<T>(handle);
        if (record != nullptr) append((record->*member).getName(), handle);
    }
    // Locks and inserts under the record's key unless the record is missing
    // or the pair is present.
    void appendUnique(uint32_t handle) {
        T* record = TypeUtilities::derefObject<T>(handle);
        if (record == nullptr) return;
        const char* key = TypeUtilities::derefString(RecordTraits<T>::key(*record));
        if (key == nullptr || hasSame(key, handle)) return;
        addLock(RecordTraits<T>::lockCount(*record));
        map.emplace(key, handle);
    }
    bool has(const char* key) const { return key != nullptr && map.find(key) != map.end(); }
    bool has(uint32_t handle) const { return has(keyText(handle)); }
    bool hasSame(const char* key, uint32_t handle) const {
        if (key == nullptr) return false;
        auto range = map.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == handle) return true;
        }
        return false;
    }
    // The first entry of the record's key whose record equals it.
    uint32_t findIdentical(uint32_t handle) const {
        const T* probe = TypeUtilities::derefObject<T>(handle);
        const char* key = keyText(handle);
        if (probe == nullptr || key == nullptr) return 0;
        auto range = map.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            if (RecordTraits<T>::equal(TypeUtilities::derefObject<T>(it->second), probe))
                return it->second;
        }
        return 0;
    }
    void decreaseReferenceCounters() {
        for (auto& entry : map) {
            if (T* record = TypeUtilities::derefObject<T>(entry.second))
                dropLock(RecordTraits<T>::lockCount(*record));
        }
    }
    // Deletes the records whose lock count is zero or less, each once, and
    // erases every entry that held one of them.
    void removeUnusedObjects();
    // The count, then the handles in iteration order: 32-bit raw words.
    void write(_jyx_telva_utl::OutputStream& out) const;
    // Reads a count and that many handles and appends each under its
    // record's key; entries already in the map stay.
    void load(_jyx_telva_utl::InputStream& in);
    // "<key> (<handle in Hex>)\n" per entry, then "\n" when not empty.
    void print(_jyx_telva_utl::OutputStream& out) const;

    // Empties the map (its buckets stay).
    void clear() { map.clear(); }
    std::size_t size() const { return map.size(); }
    const Map& getMap() const { return map; }

  private:
    static const char* keyText(uint32_t handle) {
        const T* record = TypeUtilities::derefObject<T>(handle);
        return record == nullptr ? nullptr
                                 : TypeUtilities::derefString(RecordTraits<T>::key(*record));
    }

    Map map;
};

}  // namespace impl
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_NAMEDOBJECTSTABLE_H
