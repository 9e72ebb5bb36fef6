/*
 * Tests the hashers and the hash containers built on them. A container reaches a key's bucket by
 * its hash and settles the match by the hasher's equality, so the null String and the empty one,
 * which hash alike, still stay separate entries. TrackedKey and TextHandle are small key types for
 * this, one hashed by its own method and one through its text. Ownership is checked by counting
 * live TrackedKey objects in a static counter and String references with countOf.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "utl/HashMap.h"
#include "utl/StringTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// A value with a count of live copies and its own hash, like the design
// element pointers that the containers hold by value.
struct TrackedKey {
    // Shared by all instances and kept between tests, so a test that counts has to set it to 0
    // first.
    static int live;
    explicit TrackedKey(unsigned id) : id(id) { ++live; }
    TrackedKey(const TrackedKey& o) : id(o.id) { ++live; }
    ~TrackedKey() { --live; }
    TrackedKey& operator=(const TrackedKey&) = default;
    unsigned getHashCode() const { return id * 7u; }
    bool operator==(const TrackedKey& o) const { return id == o.id; }
    unsigned id;
};
int TrackedKey::live = 0;

// A value handle whose hash is that of its string form.
struct TextHandle {
    String text;
    String getString() const { return text; }
    // The two-argument call is the hasher's equality, so a null text and an empty one make unequal
    // handles.
    bool operator==(const TextHandle& o) const { return StandardHasher<String>()(text, o.text); }
};

TEST(StandardHasher, HashValues) {
    StandardHasher<String> sh;
    EXPECT_EQ(0u, sh(String()));
    EXPECT_EQ(0u, sh(String("")));
    EXPECT_EQ(0x61u, sh(String("a")));
    EXPECT_EQ(0x64637766u, sh(String("abcd")));

    EXPECT_EQ(0xFFFFFFFFu, StandardHasher<int>()(-1));
    EXPECT_EQ(42u, StandardHasher<unsigned>()(42u));
    // A 64-bit value folds to the sum of its halves modulo 2^32: 1 + 2 = 3 here, while 0xFFFFFFFF
    // + 1 wraps to 0 on the next line. An exclusive or would give 0xFFFFFFFE there.
    EXPECT_EQ(3u, StandardHasher<long long>()(0x100000002LL));
    EXPECT_EQ(0u, StandardHasher<unsigned long long>()(0xFFFFFFFF00000001ULL));
    EXPECT_EQ(0xFFFFFFFEu, StandardHasher<long long>()(-1LL));  // 0xFFFFFFFF + 0xFFFFFFFF
    EXPECT_EQ(5u, StandardHasher<unsigned long>()(0x0000000400000001UL));
    // 3 * 7 = 21, taken from the key's own getHashCode.
    EXPECT_EQ(21u, StandardHasher<TrackedKey>()(TrackedKey(3)));
    EXPECT_EQ(0x64637766u, StringFormHasher<TextHandle>()(TextHandle{String("abcd")}));
}

TEST(StandardHasher, StringEqualityComparesTextsWithoutMerging) {
    StandardHasher<String> sh;
    String a("same");
    String b("same");
    EXPECT_TRUE(sh(a, b));
    EXPECT_NE(a.c_str(), b.c_str());  // no block merging
    EXPECT_EQ(1, countOf(a));
    EXPECT_TRUE(sh(String(), String()));
    EXPECT_FALSE(sh(String(), String("")));
    EXPECT_FALSE(sh(String(""), String()));
    EXPECT_FALSE(sh(a, String("other")));
}

TEST(HashContainers, StartWithElevenBucketsAndLoadFactorOne) {
    HashMap<int, int> map;
    HashSet<int> set;
    HashMultiMap<String, String> multi;
    StringHashMap<int> smap;
    StringHashSet sset;
    PointerHashMap<const void*, int> pmap;
    PointerHashSet<const void*> pset;
    EXPECT_EQ(11u, map.bucket_count());
    EXPECT_EQ(11u, set.bucket_count());
    EXPECT_EQ(11u, multi.bucket_count());
    EXPECT_EQ(11u, smap.bucket_count());
    EXPECT_EQ(11u, sset.bucket_count());
    EXPECT_EQ(11u, pmap.bucket_count());
    EXPECT_EQ(11u, pset.bucket_count());
    EXPECT_FLOAT_EQ(1.0f, map.max_load_factor());

    for (int i = 0; i < 1000; ++i) {
        map[i] = i;
        // With a load factor of one the entries may not outnumber the buckets, so the twelfth
        // insert already has to grow the table.
        ASSERT_LE(map.size(), map.bucket_count());
    }
    EXPECT_EQ(1000u, map.size());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(i, map[i]);
}

TEST(StringHashMap, FindsKeysBySeparatelyBuiltText) {
    StringHashMap<int> map;
    map[String("alpha")] = 1;
    map[String("")] = 2;
    map[String()] = 3;
    // The text comes from a separate array, so the lookup has to match by content and not by
    // address.
    char buffer[] = "alpha";
    auto it = map.find(String(buffer));
    ASSERT_NE(map.end(), it);
    EXPECT_EQ(1, it->second);
    EXPECT_EQ(2, map.find(String(""))->second);
    EXPECT_EQ(3, map.find(String())->second);
    EXPECT_EQ(3u, map.size());
    EXPECT_EQ(1u, map.erase(String()));
    EXPECT_EQ(map.end(), map.find(String()));
    EXPECT_NE(map.end(), map.find(String("")));  // the empty key is not the null one
}

TEST(StringHashMap, ReleasesKeysAndValuesOnDestruction) {
    String key("key");
    String value("value");
    {
        StringHashMap<String> map;
        map[key] = value;
        // One reference is the local handle and one is the map's; the copied map below adds a
        // third to the value.
        EXPECT_EQ(2, countOf(key));
        EXPECT_EQ(2, countOf(value));
        StringHashMap<String> copy(map);
        EXPECT_EQ(3, countOf(value));
    }
    EXPECT_EQ(1, countOf(key));
    EXPECT_EQ(1, countOf(value));
}

TEST(HashMap, ValueTypesWithTheirOwnHashAreCopiedAndReleased) {
    TrackedKey::live = 0;
    {
        HashMap<TrackedKey, TrackedKey> map;
        for (unsigned i = 0; i < 50; ++i) map.emplace(TrackedKey(i), TrackedKey(i + 100));
        // 50 keys and 50 values; the temporaries passed to emplace are destroyed at the end of
        // each statement.
        EXPECT_EQ(100, TrackedKey::live);
        EXPECT_EQ(107u, map.find(TrackedKey(7))->second.id);
        EXPECT_EQ(map.end(), map.find(TrackedKey(50)));
    }
    EXPECT_EQ(0, TrackedKey::live);
}

TEST(HashMap, PairKeys) {
    typedef Pair<String, String> Key;
    HashMap<Key, int> map;
    map[Key(String("a"), String("b"))] = 1;
    map[Key(String("b"), String("a"))] = 2;
    // A miss here would add a default entry, so the final size of 2 also shows that both reads
    // found existing keys.
    EXPECT_EQ(1, map[Key(String("a"), String("b"))]);
    EXPECT_EQ(2, map[Key(String("b"), String("a"))]);
    EXPECT_EQ(2u, map.size());
}

TEST(HashSet, StringFormValues) {
    HashSet<TextHandle, StringFormHasher<TextHandle>> set;
    set.insert(TextHandle{String("x y")});
    // Equal text from a separate String, so this insert is dropped; the null text below becomes
    // the second entry.
    set.insert(TextHandle{String("x y")});
    set.insert(TextHandle{String()});
    EXPECT_EQ(2u, set.size());
    EXPECT_EQ(1u, set.count(TextHandle{String("x y")}));
}

TEST(PointerHashSet, KeysByIdentity) {
    String a("same");
    String b("same");
    PointerHashSet<const String*> set;
    set.insert(&a);
    EXPECT_EQ(1u, set.count(&a));
    EXPECT_EQ(0u, set.count(&b));
    set.insert(&b);
    EXPECT_EQ(2u, set.size());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&a), PointerHasher()(&a));

    PointerHashMap<const void*, int> map;
    map[&a] = 1;
    EXPECT_EQ(map.end(), map.find(&b));
}

TEST(HashMultiMap, KeepsSeveralValuesPerKey) {
    HashMultiMap<String, String> map;
    map.emplace(String("k"), String("1"));
    map.emplace(String("k"), String("2"));
    map.emplace(String("j"), String("3"));
    auto range = map.equal_range(String("k"));
    StringHashSet seen;
    // The order inside a key's range is not fixed, so the values go through a set before they are
    // checked.
    for (auto it = range.first; it != range.second; ++it) seen.insert(it->second);
    EXPECT_EQ(2u, seen.size());
    EXPECT_EQ(1u, seen.count(String("1")));
    EXPECT_EQ(1u, seen.count(String("2")));
}

}  // namespace
}  // namespace _jyx_telva_utl
