/*
 * Tests reference-counted text and byte blocks, their hashes and a plain pair type. Sharing is
 * observed in two ways: by comparing data pointers, and by reading the count in front of the data
 * with countOf. Copies share one block, and an equality test that succeeds also makes the left
 * operand adopt the right one's block, so pointer checks have to be placed with care around
 * comparisons. Blocks can also live in a caller's storage, which a recording storage class checks
 * for exactly one return.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "utl/String.h"
#include "utl/StringTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// Reads the count 8 bytes in front of the data, where a String has it 4 bytes in front. The block
// must not be null, because there would be no header to read. The read is not atomic, so no other
// thread may be changing the count.
int32_t countOf(const ByteBlock& b) {
    int32_t count;
    std::memcpy(&count, b.getData() - 8, 4);
    return count;
}

TEST(String, NullAndEmptyAreDistinct) {
    // The cast picks the constructor that takes a C string.
    String null((const char*)nullptr);
    String empty("");
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(nullptr, null.c_str());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(0u, empty.length());
    EXPECT_STREQ("", empty.c_str());
    EXPECT_TRUE(null == String());
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(null != empty);
    EXPECT_FALSE(empty == (const char*)nullptr);
    EXPECT_TRUE(null == (const char*)nullptr);
    // Null and empty are unequal but hash to the same value. That is allowed: equal keys need
    // equal hashes, not the other way round.
    EXPECT_EQ(0u, StringHasher::computeHashCode(empty));
    EXPECT_EQ(0u, StringHasher::computeHashCode(null));
}

TEST(String, FromPointerAndLength) {
    const char text[] = "abcdef";
    String three(text, 3);
    EXPECT_STREQ("abc", three.c_str());
    // Length 0 gives an empty String with a block of its own, not the null String.
    String none(text, 0);
    EXPECT_FALSE(none.isNull());
    EXPECT_STREQ("", none.c_str());

    String s("old");
    s.setData("xyz", 2);
    EXPECT_STREQ("xy", s.c_str());
}

TEST(String, CopyAndAssignmentShareTheBlock) {
    String a("text");
    String b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(2, countOf(a));

    String c("other");
    // The block of "other" loses its owner here, and the block of `a` gains a third one after `a`
    // and `b`.
    c = a;
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(3, countOf(a));

    // Self-assignment and assignment of a String sharing the block are safe.
    c = c;
    // Both sides already hold the same block, so the count must end where it began, at 3.
    // Releasing the old block must not free the one about to be shared.
    c = b;
    EXPECT_EQ(3, countOf(a));
    EXPECT_STREQ("text", c.c_str());

    c = String();
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(2, countOf(a));
}

TEST(String, EqualityMergesEqualBlocks) {
    String right("same");
    String keep(right);  // right's block now has two owners
    {
        String left("same");
        // Has to come before the comparison below, which merges the two blocks.
        EXPECT_NE(left.c_str(), right.c_str());
        EXPECT_TRUE(left == right);
        // The left operand gave up its own block and shares the right one.
        EXPECT_EQ(left.c_str(), right.c_str());
        // The owners are now `right`, `keep` and `left`. When `left` goes out of scope the count
        // falls back to 2.
        EXPECT_EQ(3, countOf(right));
    }
    EXPECT_EQ(2, countOf(right));

    String other("same");
    // The inequality operator merges equal blocks as well.
    EXPECT_FALSE(other != right);
    EXPECT_EQ(other.c_str(), right.c_str());

    String different("diff");
    // Operands that differ must keep their own blocks, so the pointer is saved to compare it
    // afterwards.
    const char* before = different.c_str();
    EXPECT_TRUE(different != right);
    EXPECT_EQ(before, different.c_str());
}

TEST(String, ComparisonWithCString) {
    String s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE("abc" == s);
    EXPECT_FALSE(s == "abd");
    EXPECT_TRUE(s != "ab");
    EXPECT_TRUE("ab" != s);
    EXPECT_TRUE(s == s.c_str());
}

TEST(String, Concatenation) {
    String s("ab");
    // Adding nothing, be it empty or null, shares the existing block instead of building a new
    // one.
    String same = s + "";
    EXPECT_EQ(s.c_str(), same.c_str());
    String same2 = s + nullptr;
    EXPECT_EQ(s.c_str(), same2.c_str());

    String joined = s + "cd";
    EXPECT_STREQ("abcd", joined.c_str());
    EXPECT_STREQ("ab", s.c_str());
    EXPECT_NE(s.c_str(), joined.c_str());

    String null;
    // Null plus nothing stays null, while null plus text acts as if the left side were empty.
    EXPECT_TRUE((null + "").isNull());
    EXPECT_TRUE((null + nullptr).isNull());
    EXPECT_STREQ("x", (null + "x").c_str());

    EXPECT_STREQ("abab", (s + s).c_str());

    // A right side much longer than the left: only the left's own bytes are
    // copied from its block (a sanitizer build catches an over-read).
    String shortLeft("x");
    String longJoined = shortLeft + "0123456789012345678901234567890123456789";
    EXPECT_STREQ("x0123456789012345678901234567890123456789", longJoined.c_str());
}

TEST(String, HashValues) {
    struct Case {
        const char* text;
        unsigned hash;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"a", 0x61},
        {"ab", 0x6261},
        {"abc", 0x636261},
        {"abcd", 0x64637766},  // 0x64636261 + 5381
        // word + (5381 * 33 + 'e')
        {"abcde", 0x64636261u + 177573u + 0x65u},
        // word + ((5381 * 33 + 'e') * 33 + 'f')
        {"abcdef", 0x64636261u + (177573u + 0x65u) * 33u + 0x66u},
        // Bytes are unsigned and the sum wraps at 2^32.
        {"\xff\xff\xff\xff", 5380},
        {"\xff\xff\xff\xff\x80", 5380u + 177573u + 0x80u - 5381u},
    };
    // The first four bytes form a word with the first byte lowest, so "ab" is 0x6261. From four
    // bytes on, a second sum that starts at 5381 is added, even when no bytes remain for it:
    // 0x64636261 + 0x1505 = 0x64637766. Each further byte multiplies that sum by 33 and adds
    // itself. For four 0xFF bytes, 0xFFFFFFFF + 5381 wraps to 5380.
    for (const Case& c : cases) {
        EXPECT_EQ(c.hash, StringHasher::computeHashCode(c.text)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.hash, StringHasher()(c.text));
    }
    // Works directly on Strings (the hasher of string-keyed containers).
    EXPECT_EQ(0x64637766u, StringHasher()(String("abcd")));
}

TEST(String, SharingAcrossThreadsKeepsTheCount) {
    String shared("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by reference, so the threads hold no owner of their own. Each round adds two
        // owners and drops them again, and an update lost between threads would leave the final
        // count different from 1.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 100000; ++i) {
                String copy(shared);
                String other;
                other = copy;
            }
        });
    }
    // All threads must have finished before countOf reads the count without synchronization.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1, countOf(shared));
}

TEST(ByteBlock, NullBlocks) {
    ByteBlock null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(0u, null.getLength());
    // The constructor makes the null block when the pointer is null or the length is 0, whatever
    // the other argument says.
    EXPECT_TRUE(ByteBlock(nullptr, 5).isNull());
    EXPECT_TRUE(ByteBlock("abc", 0).isNull());
    EXPECT_TRUE(null == ByteBlock());
    EXPECT_FALSE(null == ByteBlock("a", 1));
    EXPECT_FALSE(ByteBlock("a", 1) == null);
}

TEST(ByteBlock, HoldsBytesIncludingNul) {
    const char bytes[] = {'a', '\0', 'b'};
    ByteBlock block(bytes, 3);
    ASSERT_EQ(3u, block.getLength());
    // memcmp is needed because a C string comparison would stop at the NUL in the middle.
    EXPECT_EQ(0, std::memcmp(block.getData(), bytes, 3));
    EXPECT_NE(static_cast<const void*>(bytes), static_cast<const void*>(block.getData()));
}

TEST(ByteBlock, EqualityComparesLengthAndBytesAndMerges) {
    ByteBlock three("abc", 3);
    // The literal spells out a NUL that counts as the fourth byte, so the two blocks differ in
    // length alone.
    ByteBlock four("abc\0", 4);
    EXPECT_FALSE(three == four);

    ByteBlock right("xyz", 3);
    ByteBlock left("xyz", 3);
    EXPECT_TRUE(left == right);
    EXPECT_EQ(left.getData(), right.getData());
    EXPECT_EQ(2, countOf(right));

    ByteBlock differs("xyw", 3);
    EXPECT_FALSE(differs == right);
}

TEST(ByteBlock, Concatenation) {
    ByteBlock null;
    EXPECT_TRUE((null + null).isNull());

    ByteBlock ab("ab", 2);
    // When one side is null, the other side's block is shared and no bytes are copied.
    ByteBlock shared = null + ab;
    EXPECT_EQ(ab.getData(), shared.getData());
    shared = ab + null;
    EXPECT_EQ(ab.getData(), shared.getData());

    ByteBlock joined = ab + ByteBlock("cde", 3);
    ASSERT_EQ(5u, joined.getLength());
    EXPECT_EQ(0, std::memcmp(joined.getData(), "abcde", 5));

    // Two present blocks of length 0 give the null block.
    ByteBlock empty1, empty2;
    // Unlike the constructor, setData with length 0 creates a present block that holds no bytes.
    empty1.setData(0, "");
    empty2.setData(0, "");
    EXPECT_FALSE(empty1.isNull());
    EXPECT_TRUE((empty1 + empty2).isNull());
}

TEST(ByteBlock, HashValues) {
    struct Case {
        const char* bytes;
        unsigned length;
        unsigned hash;
    } cases[] = {
        {nullptr, 0, 0},
        {"a", 1, 0x61},
        {"abc", 3, 0x636261},
        // Four bytes hash to the word alone, unlike the String hash.
        {"abcd", 4, 0x64636261},
        {"abcde", 5, 0x64636261u + 177573u + 0x65u},
        {"a\0\0\0\0", 5, 0x61u + 177573u},
    };
    // The String hash adds 5381 from four bytes on, while here the second sum joins in from the
    // fifth byte. In the last row the word is 0x61 and the first tail byte is 0, which still
    // contributes 5381 * 33 = 177573.
    for (const Case& c : cases) {
        EXPECT_EQ(c.hash, ByteBlock(c.bytes, c.length).getHashCode()) << c.length;
    }
    ByteBlock zero;
    zero.setData(0, "");
    EXPECT_EQ(0u, zero.getHashCode());
    EXPECT_NE(StringHasher::computeHashCode("abcd"), ByteBlock("abcd", 4).getHashCode());
}

TEST(ByteBlock, CopyAssignAndRelease) {
    ByteBlock a("data", 4);
    {
        ByteBlock b(a);
        ByteBlock c;
        c = b;
        c = c;
        // The owners are `a`, `b` and `c`, and the self-assignment adds none. The inner scope then
        // drops two of them.
        EXPECT_EQ(3, countOf(a));
    }
    EXPECT_EQ(1, countOf(a));
    a.setData(2, "xy");
    EXPECT_EQ(2u, a.getLength());
    EXPECT_EQ(1, countOf(a));
}

// Room handed out from one buffer, recording what comes back.
class CountingStorage : public ByteBlockStorage {
  public:
    explicit CountingStorage(bool hasRoom) : hasRoom(hasRoom) {}
    // A null result means there is no room. Clearing `zeroed` tells the caller that the bytes are
    // not zero yet, and the 0x5A fill exposes a caller that does not clear them.
    void* takeRoom(unsigned size, bool& zeroed) override {
        zeroed = false;
        if (!hasRoom) return nullptr;
        taken.push_back(size);
        // The size is rounded up to whole 8-byte words, which also aligns the room for the header:
        // 116 bytes take 15 words.
        rooms.emplace_back(new uint64_t[(size + 7) / 8]);
        std::memset(rooms.back().get(), 0x5A, size);
        return rooms.back().get();
    }
    // Just records the call. The memory stays owned by `rooms`, so addresses remain valid for
    // checks after the return.
    void giveRoom(void* room, unsigned size) override {
        given.push_back(size);
        givenRooms.push_back(room);
    }
    bool hasRoom;
    std::vector<std::unique_ptr<uint64_t[]>> rooms;
    std::vector<unsigned> taken, given;
    std::vector<void*> givenRooms;
};

TEST(ByteBlock, ZeroFilledBlocksInAStorageGoBackToItOnTheirLastRelease) {
    // Declared outside the inner scope because the storage must outlive the blocks placed in it.
    CountingStorage storage(true);
    {
        ByteBlock block = ByteBlock::zeroFilled(100, &storage);
        ASSERT_EQ(100u, block.getLength());
        // The request covers the 100 bytes plus a 16-byte header, which is why the data begins 16
        // bytes into the room.
        ASSERT_EQ(std::vector<unsigned>{116}, storage.taken);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(storage.rooms[0].get()) + 16, block.getData());
        for (unsigned i = 0; i < 100; ++i) ASSERT_EQ(0, block.getData()[i]) << i;
        block.getWritableData()[99] = 7;
        ByteBlock copy(block);
        ByteBlock other;
        other = copy;
        // Two of the three owners let go here. `other` still holds the block, so the storage must
        // not get it back yet.
        block = ByteBlock();
        copy = ByteBlock();
        EXPECT_TRUE(storage.given.empty()) << "given back while still held";
        EXPECT_EQ(7, other.getData()[99]);
        // Equal content on the heap: the left operand adopts the stored block.
        ByteBlock heap = ByteBlock::zeroFilled(100);
        heap.getWritableData()[99] = 7;
        // The heap block is dropped in favour of the stored one, which now has two owners. They
        // both end with this scope, yet the room is given back once.
        EXPECT_TRUE(heap == other);
        EXPECT_EQ(other.getData(), heap.getData());
    }
    EXPECT_EQ(std::vector<unsigned>{116}, storage.given);
    EXPECT_EQ(storage.rooms[0].get(), storage.givenRooms[0]);

    // A storage without room, or none: the block is on the heap.
    CountingStorage full(false);
    // takeRoom returns null here, so the block falls back to the heap and must still be zeroed and
    // counted from 1.
    ByteBlock onHeap = ByteBlock::zeroFilled(3, &full);
    ASSERT_EQ(3u, onHeap.getLength());
    EXPECT_EQ(0, onHeap.getData()[2]);
    EXPECT_EQ(1, countOf(onHeap));
    // A length of 0 gives the null block without asking the storage, so the number of requests
    // stays at 1.
    EXPECT_TRUE(ByteBlock::zeroFilled(0, &storage).isNull());
    EXPECT_EQ(1u, storage.taken.size());
}

TEST(ByteBlock, AStoredBlockSharedAcrossThreadsGoesBackOnce) {
    CountingStorage storage(true);
    {
        ByteBlock shared = ByteBlock::zeroFilled(8, &storage);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared] {
                for (int i = 0; i < 50000; ++i) {
                    ByteBlock copy(shared);
                    ByteBlock other;
                    other = copy;
                }
            });
        for (std::thread& t : threads) t.join();
        // `shared` still owns the block after the threads end, so a return recorded by now would
        // have come too early.
        EXPECT_TRUE(storage.given.empty());
    }
    EXPECT_EQ(1u, storage.given.size());
}

TEST(Pair, HoldsTwoMembers) {
    Pair<String, String> p("key", "value");
    EXPECT_STREQ("key", p.first.c_str());
    EXPECT_STREQ("value", p.second.c_str());
    Pair<String, int> q;
    EXPECT_TRUE(q.first.isNull());
    // The int member has no constructor of its own, so this checks that the pair sets it to zero.
    EXPECT_EQ(0, q.second);
}

}  // namespace
}  // namespace _jyx_telva_utl
