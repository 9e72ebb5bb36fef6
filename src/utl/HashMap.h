// The system's unordered containers and the hashers they use.
//
// Every container is the platform's unordered container with one hasher
// object that answers both the hash of a value and the equality of two values
// (it is passed as both the hash and the key-equality type), and a start
// bucket hint of 10 (11 buckets under libstdc++'s prime policy). The maximum
// load factor stays at the platform's default of 1.0; growth follows the
// platform's policy. Iteration order is the table's order: callers must not
// rely on it.
//
// Hashers:
//   StandardHasher<String>  StringHasher hash of the text; equal when both
//                           are the same pointer (two nulls included) or both
//                           non-null and equal by strcmp. Never merges blocks.
//   StandardHasher<integer> the value itself, a 64-bit value folded to its
//                           low word plus its high word (mod 2^32).
//   StandardHasher<Pair>    combines the members' standard hashes.
//   StandardHasher<T>       otherwise T's own `getHashCode()` and `==`.
//   StringFormHasher<T>     the string hash of `value.getString()`, for value
//                           handles whose identity is their string form;
//                           specialise StandardHasher<T> from it.
//   PointerHasher           the address as the hash, identity as equality.
//
// Containers release their keys and values when destroyed (Strings and
// references drop their share; plain pointers are not deleted).
#ifndef UTL_HASHMAP_H
#define UTL_HASHMAP_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "utl/String.h"

// Portability aliases for the platform's unordered containers.
namespace _jyx_telva_config {
template <class T, class H, class E>
using hash_set = std::unordered_set<T, H, E>;
template <class K, class V, class H, class E>
using hash_map = std::unordered_map<K, V, H, E>;
template <class K, class V, class H, class E>
using hash_multimap = std::unordered_multimap<K, V, H, E>;
}  // namespace _jyx_telva_config

namespace _jyx_telva_utl {

// The bucket hint every container starts with.
constexpr std::size_t kHashContainerStartBuckets = 10;

namespace impl {
// Integer keys hash to their value; wider than 32 bits fold the high word in.
template <class T>
unsigned integerHash(T value) {
    uint64_t v = uint64_t(value);
    if (sizeof(T) > 4) return unsigned(uint32_t(v) + uint32_t(v >> 32));
    return unsigned(uint32_t(v));
}
}  // namespace impl

// Hash and equality of T. Integers and enumerations use their value; any
// other type its own `unsigned getHashCode() const` and `operator==`.
template <class T>
struct StandardHasher {
    std::size_t operator()(const T& value) const {
        if constexpr (std::is_integral<T>::value) {
            return impl::integerHash(value);
        } else if constexpr (std::is_enum<T>::value) {
            return impl::integerHash(typename std::underlying_type<T>::type(value));
        } else {
            return value.getHashCode();
        }
    }
    bool operator()(const T& a, const T& b) const { return a == b; }
};

template <>
struct StandardHasher<String> {
    std::size_t operator()(const String& s) const {
        return StringHasher::computeHashCode(s.c_str());
    }
    // Compares the texts without touching either String (no block merging).
    bool operator()(const String& a, const String& b) const {
        const char* x = a.c_str();
        const char* y = b.c_str();
        if (x == y) return true;
        return x != nullptr && y != nullptr && std::strcmp(x, y) == 0;
    }
};

template <class A, class B>
struct StandardHasher<Pair<A, B>> {
    std::size_t operator()(const Pair<A, B>& p) const {
        return unsigned(StandardHasher<A>()(p.first) * 31u + StandardHasher<B>()(p.second));
    }
    bool operator()(const Pair<A, B>& x, const Pair<A, B>& y) const {
        return StandardHasher<A>()(x.first, y.first) && StandardHasher<B>()(x.second, y.second);
    }
};

// For value handles (such as Tcl values) whose hash is the string hash of
// their string form, `String getString() const`. Equality is the type's own.
template <class T>
struct StringFormHasher {
    std::size_t operator()(const T& value) const {
        String text = value.getString();
        return StringHasher::computeHashCode(text.c_str());
    }
    bool operator()(const T& a, const T& b) const { return a == b; }
};

// Keys by identity.
struct PointerHasher {
    template <class P>
    std::size_t operator()(P* p) const {
        return reinterpret_cast<std::uintptr_t>(p);
    }
    template <class P>
    bool operator()(P* a, P* b) const {
        return a == b;
    }
};

// An unordered map from K to V; H hashes and compares the keys.
template <class K, class V, class H = StandardHasher<K>>
class HashMap : public _jyx_telva_config::hash_map<K, V, H, H> {
    using Base = _jyx_telva_config::hash_map<K, V, H, H>;

  public:
    HashMap() : Base(kHashContainerStartBuckets) {}
};

// An unordered set of T; H hashes and compares the elements.
template <class T, class H = StandardHasher<T>>
class HashSet : public _jyx_telva_config::hash_set<T, H, H> {
    using Base = _jyx_telva_config::hash_set<T, H, H>;

  public:
    HashSet() : Base(kHashContainerStartBuckets) {}
};

// An unordered map that keeps several values per key (see `equal_range`).
template <class K, class V, class H = StandardHasher<K>>
class HashMultiMap : public _jyx_telva_config::hash_multimap<K, V, H, H> {
    using Base = _jyx_telva_config::hash_multimap<K, V, H, H>;

  public:
    HashMultiMap() : Base(kHashContainerStartBuckets) {}
};

// Keyed by text: a null key is found only by a null key.
template <class V>
class StringHashMap : public HashMap<String, V, StandardHasher<String>> {};

class StringHashSet : public HashSet<String, StandardHasher<String>> {};

// Keyed by pointer identity; P is the pointer type.
template <class P, class V>
class PointerHashMap : public HashMap<P, V, PointerHasher> {};

template <class P>
class PointerHashSet : public HashSet<P, PointerHasher> {};

}  // namespace _jyx_telva_utl

#endif  // UTL_HASHMAP_H
