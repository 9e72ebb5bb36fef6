// A least-recently-used map from keys to values, safe for concurrent lookups:
// the file database's string table and the analysis database's caches of
// inflated blocks (one per reading thread, themselves kept in a cache keyed
// by thread) are made of it.
//
// Invariants (checkInvariants; all under `lock`):
//  1. `count` records are linked from `newest` along `older` to `oldest`
//     (and back along `newer`); 0 <= count <= capacity.
//  2. `map` holds exactly the linked records, each under its own key.
//  3. A record that left the list while leased (`evicted`) is in neither the
//     list nor the map; its value is handed to the deleter, and the record
//     destroyed, when its last lease ends.
//
// Values are made by a DataCreator given to each lookup, outside the lock,
// so a slow creation does not hold up lookups of other keys. When two threads
// miss the same key at once both create a value; the first to come back
// enters its value, the second gets that value too and its own (the spare)
// goes to the deleter. Each key thus has one record, and every value that
// ends up in no record is handed to the deleter exactly once.
//
// Lifetimes. `get` returns a copy of the value: with values that own
// something (pointers handed to a deleter), the copy may be deleted by an
// eviction that another thread causes right after `get` returns. A caller
// that goes on using such a value takes a Lease through `acquire` instead:
// an evicted record's value is deleted only when its last lease ends. The
// cache must outlive its leases.
#ifndef STORAGE_FILEDB_CACHE_H
#define STORAGE_FILEDB_CACHE_H

#include <atomic>
#include <cassert>
#include <cstdint>
#include <thread>
#include <utility>

#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

namespace impl {

// Takes a spin lock word (0 free, 1 held) by compare-and-swap in a busy
// loop. The loop waits on plain loads and only tries the swap when the word
// reads free, and yields now and then, so that a holder that was preempted
// (more reading threads than cores) gets to run. Released by storing 0.
inline void acquireSpinLock(std::atomic<int>& lock) {
    for (unsigned spins = 1;; ++spins) {
        int expected = 0;
        if (lock.load(std::memory_order_relaxed) == 0 &&
            lock.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                       std::memory_order_relaxed))
            return;
        if (spins % 64 == 0) {
            std::this_thread::yield();
        } else {
            __builtin_ia32_pause();
        }
    }
}

}  // namespace impl

template <class K, class V, class H = StandardHasher<K>>
class Cache {
    struct Record;

  public:
    // Makes the value of a key that the cache does not hold. Given to each
    // lookup and not kept; called outside the cache's lock, possibly from
    // several threads at once.
    class DataCreator {
      public:
        virtual V createData(const K& key) = 0;
        virtual ~DataCreator() {}
    };

    // Disposes of every value that leaves the cache (evicted, spare, or
    // still held when the cache is destroyed). Owned by the cache.
    class DataDeleter {
      public:
        virtual void deleteData(V& value) = 0;
        virtual ~DataDeleter() {}
    };

    // A value held in use: while the lease lives its value is not handed to
    // the deleter, even when its record is evicted. Move-only.
    class Lease {
      public:
        Lease() : cache(nullptr), record(nullptr) {}
        Lease(Lease&& other) noexcept : cache(other.cache), record(other.record) {
            other.cache = nullptr;
            other.record = nullptr;
        }
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                release();
                cache = other.cache;
                record = other.record;
                other.cache = nullptr;
                other.record = nullptr;
            }
            return *this;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        // The leased value; only for a lease that holds one.
        V& get() const {
            assert(record != nullptr && "empty cache lease");
            return record->value;
        }
        bool isEmpty() const { return record == nullptr; }
        // Ends the lease now (nothing for an empty one).
        void release() {
            if (record != nullptr) cache->releaseRecord(record);
            cache = nullptr;
            record = nullptr;
        }

      private:
        friend class Cache;
        Lease(Cache* cache, Record* record) : cache(cache), record(record) {}
        Cache* cache;
        Record* record;
    };

    // An empty cache keeping at most `capacity` (> 0) records; takes
    // ownership of `deleter`, which may be null (values are then dropped).
    Cache(int capacity, DataDeleter* deleter)
        : deleter(deleter),
          newest(nullptr),
          oldest(nullptr),
          capacity(capacity),
          count(0),
          lock(0),
          hits(0),
          misses(0) {
        assert(capacity > 0 && "a cache must hold at least one record");
    }

    // Hands every value still held to the deleter, newest first, then
    // deletes the deleter. No lease may be live and no lookup running.
    virtual ~Cache() {
        for (Record* r = newest; r != nullptr;) {
            Record* older = r->older;
            assert(r->users == 0 && "cache destroyed while a value is leased");
            if (deleter != nullptr) deleter->deleteData(r->value);
            delete r;
            r = older;
        }
        newest = oldest = nullptr;
        delete deleter;
    }

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The value of `key`: the cached one (which becomes the most recently
    // used) or a new one made by `creator` and cached, evicting the least
    // recently used record when the cache is full. Exceptions of the creator
    // pass through and leave the cache unchanged.
    V get(const K& key, DataCreator& creator) {
        V value;
        lookup(key, creator, &value);
        return value;
    }

    // As `get`, but the value stays alive until the lease ends.
    Lease acquire(const K& key, DataCreator& creator) { return lookup(key, creator, nullptr); }

    // Whether `key` has a record now (a snapshot; does not count as use).
    bool contains(const K& key) const {
        SpinGuard guard(lock);
        return map.find(key) != map.end();
    }
    int getCount() const {
        SpinGuard guard(lock);
        return count;
    }
    int getCapacity() const { return capacity; }
    uint64_t getHits() const {
        SpinGuard guard(lock);
        return hits;
    }
    uint64_t getMisses() const {
        SpinGuard guard(lock);
        return misses;
    }

    // Asserts the invariants of the file comment (debug builds).
    void checkInvariants() const {
#ifndef NDEBUG
        SpinGuard guard(lock);
        int n = 0;
        const Record* previous = nullptr;
        for (const Record* r = newest; r != nullptr; r = r->older) {
            assert(r->newer == previous && "cache recency links broken");
            assert(!r->evicted && "evicted record still linked");
            auto it = map.find(r->key);
            assert(it != map.end() && it->second == r && "cache map out of step");
            previous = r;
            ++n;
        }
        assert(previous == oldest && "cache oldest end wrong");
        assert(n == count && size_t(n) == map.size() && "cache count wrong");
        assert(count <= capacity && "cache over capacity");
#endif
    }

  private:
    struct Record {
        Record(const K& key, const V& value)
            : key(key), value(value), newer(nullptr), older(nullptr), users(0), evicted(false) {}
        K key;
        V value;
        Record* newer;
        Record* older;
        int users;     // live leases
        bool evicted;  // left the list while leased
    };

    // Holds the spin lock (see impl::acquireSpinLock).
    class SpinGuard {
      public:
        explicit SpinGuard(std::atomic<int>& lock) : lock(lock) { impl::acquireSpinLock(lock); }
        ~SpinGuard() { lock.store(0, std::memory_order_release); }
        SpinGuard(const SpinGuard&) = delete;
        SpinGuard& operator=(const SpinGuard&) = delete;

      private:
        std::atomic<int>& lock;
    };

    // The record of `key`, found or made. With `copy` null the result is a
    // lease on it; otherwise its value is copied to `*copy` under the lock
    // and the result is empty.
    Lease lookup(const K& key, DataCreator& creator, V* copy) {
        {
            SpinGuard guard(lock);
            auto it = map.find(key);
            if (it != map.end()) {
                Record* r = it->second;
                touch(r);
                ++hits;
                return use(r, copy);
            }
            ++misses;
        }
        // Made outside the lock; the record is allocated before the lock is
        // taken again so that under the lock only the map insertion can
        // throw.
        V value = creator.createData(key);
        Record* fresh;
        try {
            fresh = new Record(key, value);
        } catch (...) {
            if (deleter != nullptr) deleter->deleteData(value);
            throw;
        }
        Record* victim = nullptr;
        bool spare = false;
        Lease result;
        try {
            SpinGuard guard(lock);
            auto it = map.find(key);
            if (it != map.end()) {
                spare = true;  // another thread came first: its value wins
                touch(it->second);
                result = use(it->second, copy);
            } else {
                map.insert(std::make_pair(fresh->key, fresh));
                if (count == capacity) victim = unlinkOldest();
                link(fresh);
                ++count;
                result = use(fresh, copy);
            }
        } catch (...) {
            throwAway(fresh);
            throw;
        }
        if (spare) throwAway(fresh);
        if (victim != nullptr) throwAway(victim);
        return result;
    }

    // Under the lock: copies the value out, or leases the record.
    Lease use(Record* r, V* copy) {
        if (copy != nullptr) {
            *copy = r->value;
            return Lease();
        }
        ++r->users;
        return Lease(this, r);
    }

    // Moves a linked record to the newest end.
    void touch(Record* r) {
        if (r == newest) return;
        unlink(r);
        link(r);
    }
    void link(Record* r) {
        r->older = newest;
        r->newer = nullptr;
        if (newest != nullptr) newest->newer = r;
        newest = r;
        if (oldest == nullptr) oldest = r;
    }
    void unlink(Record* r) {
        if (r->newer != nullptr)
            r->newer->older = r->older;
        else
            newest = r->older;
        if (r->older != nullptr)
            r->older->newer = r->newer;
        else
            oldest = r->newer;
        r->newer = r->older = nullptr;
    }
    // Takes the oldest record out of the list and the map. Returns it when
    // it is to be disposed of now; a leased one is marked and kept until
    // its last lease ends (null is returned).
    Record* unlinkOldest() {
        Record* r = oldest;
        unlink(r);
        map.erase(r->key);
        --count;
        if (r->users > 0) {
            r->evicted = true;
            return nullptr;
        }
        return r;
    }
    // Hands the record's value to the deleter and destroys the record;
    // called without the lock.
    void throwAway(Record* r) {
        if (deleter != nullptr) deleter->deleteData(r->value);
        delete r;
    }

    void releaseRecord(Record* r) {
        bool dispose;
        {
            SpinGuard guard(lock);
            assert(r->users > 0 && "cache lease released twice");
            --r->users;
            dispose = r->evicted && r->users == 0;
        }
        if (dispose) throwAway(r);
    }

    DataDeleter* deleter;
    HashMap<K, Record*, H> map;
    Record* newest;
    Record* oldest;
    const int capacity;
    int count;
    mutable std::atomic<int> lock;
    uint64_t hits;
    uint64_t misses;
};

// A cache keyed by text (StringHasher hash, strcmp equality).
template <class V>
class StringCache : public Cache<String, V, StandardHasher<String>> {
  public:
    using Base = Cache<String, V, StandardHasher<String>>;
    StringCache(int capacity, typename Base::DataDeleter* deleter) : Base(capacity, deleter) {}
};

}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_CACHE_H
