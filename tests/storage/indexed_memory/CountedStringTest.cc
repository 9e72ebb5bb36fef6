/*
 * Exercises interning of texts and byte blocks in an IndexedMemory heap: equal contents share one
 * reference-counted record, found through a hash set that the heap owns. A holder's doSet interns
 * into the current heap, and its destructor gives the reference back; the last release removes
 * both the set entry and the record. The tests follow that cycle from hash codes and slot sizes
 * through sharing, printing, set growth and a reloaded heap image. The final tests damage handles,
 * entries or links by hand, then check that reads report an error and destructors stay quiet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "IndexedMemoryTestSupport.h"
#include "storage/indexed_memory/CountedString.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
namespace {

// The accessors look up sets and records through their handles on each call and keep no pointers,
// so they show the heap's state at that moment.
class CountedStringTest : public test::HeapFixtureBase, public ::testing::Test {
  protected:
    // Valid only once a text has been interned: until then the heap's set index is 0 and there is
    // no set to refer to. The same goes for blocks() and byte blocks.
    const CountedStringSet& strings() const {
        return *static_cast<const CountedStringSet*>(heap->deref(heap->getStringSet(), 32));
    }
    const CountedBinaryDataSet& blocks() const {
        return *static_cast<const CountedBinaryDataSet*>(heap->deref(heap->getByteBlockSet(), 32));
    }
    // Needs a holder that is not empty, since the count is read straight from the record its
    // handle names.
    uint32_t refs(const CountedString& s) const {
        return static_cast<const CountedStringRecord*>(heap->deref(s.getHandle().getIndex()))
            ->referenceCount;
    }
    uint32_t refs(const CountedBinaryData& b) const {
        return static_cast<const CountedBinaryDataRecord*>(heap->deref(b.getHandle().getIndex()))
            ->referenceCount;
    }
    // Makes a holder with a damaged handle empty without releasing it.
    static void forget(CountedString& holder) { new (&holder) CountedString(); }

    // The std::string copy is made while the temporary String still exists; returning c_str()
    // itself would leave a dangling pointer.
    template <class T>
    static std::string printed(const T& value) {
        StringBuffer out(80, true);
        value.print(out);
        return std::string(String(out).c_str());
    }
};

TEST(CountedStringHash, TextAndByteBlockHashCodes) {
    IndexedMemory heap;
    // The first four characters form a word, low byte first: "abc" is 97 + 98 * 256 + 99 * 65536 =
    // 6513249. From four characters on, a second sum starting at 5381 is added; each further
    // character multiplies that sum by 33 and adds itself. So "abcde" gives 1684234849 + 177573 +
    // 101 = 1684412523.
    const struct {
        const char* text;
        uint32_t hash;
    } texts[] = {{"", 0},
                 {"abc", 6513249},
                 {"abcd", 1684234849u + 5381},
                 {"abcde", 1684234849u + 5381 * 33 + 'e'}};
    for (const auto& t : texts) {
        CountedStringHandle h = heap.createCountedString(t.text);
        auto* record = static_cast<CountedStringRecord*>(heap.deref(h.getIndex()));
        EXPECT_EQ(t.hash, record->hashCode) << t.text;
        // Creating a record directly on the heap takes no reference; the count rises only through
        // holders and createSpecialCountedString.
        EXPECT_EQ(0u, record->referenceCount);
        EXPECT_STREQ(t.text, record->getText());
        // A record needs 8 header bytes, the text and its zero byte, so "abc" asks for 3 + 9 = 12
        // bytes. The handle itself tells which pool the slot came from.
        EXPECT_EQ(IndexedMemory::getFixedMemoryIndex(std::strlen(t.text) + 9),
                  IndexedMemory::getPoolNumber(h.getIndex()));
    }
    EXPECT_TRUE(heap.createCountedString(nullptr).isNull());

    // A 4-byte block has no 5381 added, unlike a 4-character text.
    EXPECT_EQ(1684234849u, computeByteBlockHashCode("abcd", 4));
    EXPECT_EQ(0u, computeByteBlockHashCode("", 0));
    // Bytes count as unsigned: 1 + 255 * 256 = 65281, and the trailing zero byte adds nothing.
    // Blocks that differ only in trailing zeros can therefore share a hash code, which is why
    // lookups must compare lengths too.
    EXPECT_EQ(0x00FF01u, computeByteBlockHashCode("\x01\xFF\x00", 3));
    EXPECT_EQ(1684234849u + 5381 * 33 + 'e', computeByteBlockHashCode("abcde", 5));
    CountedBinaryDataHandle b = heap.createCountedBinaryData("abcd", 4);
    auto* record = static_cast<CountedBinaryDataRecord*>(heap.deref(b.getIndex()));
    EXPECT_EQ(4u, record->length);
    EXPECT_EQ(1684234849u, record->hashCode);
    EXPECT_EQ(0, std::memcmp("abcd", record->getBytes(), 4));
    // Created directly, a block of length 0 gets a real record, whereas a holder given length 0
    // stays empty.
    CountedBinaryDataHandle empty = heap.createCountedBinaryData("", 0);
    record = static_cast<CountedBinaryDataRecord*>(heap.deref(empty.getIndex()));
    EXPECT_EQ(0u, record->length);
    EXPECT_EQ(0u, record->hashCode);
    EXPECT_TRUE(heap.createCountedBinaryData(nullptr, 3).isNull());
    // Neither form touches the sets.
    EXPECT_EQ(0u, heap.getStringSet());
    EXPECT_EQ(0u, heap.getByteBlockSet());
}

TEST_F(CountedStringTest, InterningSharesOneRecordUntilTheLastRelease) {
    // Counted before anything is interned, so the two sets and their directories show up later as
    // exactly four additional slots.
    const unsigned before = test::liveSlots(*heap);
    {
        CountedString first;
        first.doSet("shared");
        CountedString second;
        second.doSet("shared");
        EXPECT_EQ(first.getHandle(), second.getHandle());
        EXPECT_NE(std::string("shared").c_str(), first.deref());
        EXPECT_STREQ("shared", second.deref());
        EXPECT_EQ(2u, refs(first));
        EXPECT_EQ(1u, strings().getEntryCount());

        // createSpecialCountedString adds a reference and the constructor adopts it without adding
        // another, so the count goes from 2 to 3, not 4.
        CountedString third(second.createSpecialCountedString());
        EXPECT_EQ(first.getHandle(), third.getHandle());
        EXPECT_EQ(3u, refs(first));
    }
    // Every holder gave its reference back: the record and its entry are gone
    // and only the two sets and their directories remain.
    EXPECT_EQ(0u, strings().getEntryCount());
    EXPECT_EQ(before + 4, test::liveSlots(*heap));
    EXPECT_TRUE(strings().checkInvariants());

    // The freed record's handle is handed out again.
    CountedString again;
    again.doSet("shared");
    CountedString other;
    other.doSet("sharer");
    EXPECT_NE(again.getHandle(), other.getHandle());
}

TEST_F(CountedStringTest, TheLastReleaseFreesTheRecordSlot) {
    uint32_t handle;
    {
        CountedString holder;
        holder.doSet("abc");
        // Kept as a plain number because the holder is gone by the time it is compared.
        handle = holder.getHandle().getIndex();
        // Taking a reference and giving it straight back must cancel out, leaving the holder's
        // own.
        CountedString::removeSpecialCountedString(holder.createSpecialCountedString());
        EXPECT_EQ(1u, refs(holder));
        EXPECT_EQ(1u, strings().getEntryCount());
    }
    EXPECT_EQ(0u, strings().getEntryCount());
    // 3 characters + 9 = 12 bytes. Getting the same handle back proves that the slot itself was
    // freed, not just the set entry removed.
    EXPECT_EQ(handle, heap->alloc(12));  // same class as "abc"'s record
}

TEST_F(CountedStringTest, NullTextsAndEmptyBlocksHoldNothing) {
    CountedString text;
    text.doSet(nullptr);
    EXPECT_TRUE(text.getHandle().isNull());
    EXPECT_EQ(nullptr, text.deref());
    EXPECT_TRUE(text.createSpecialCountedString().isNull());
    CountedString::removeSpecialCountedString(CountedStringHandle());
    CountedBinaryData block;
    block.doSet("xyz", 0);
    EXPECT_TRUE(block.getHandle().isNull());
    block.doSet(nullptr, 3);
    EXPECT_TRUE(block.getHandle().isNull());
    // Starts at a value that cannot be mistaken for the result, to show that deref sets the length
    // even when it returns null.
    uint32_t length = 99;
    EXPECT_EQ(nullptr, block.deref(length));
    EXPECT_EQ(0u, length);
    // None of this creates the sets.
    EXPECT_EQ(0u, heap->getStringSet());
    EXPECT_EQ(0u, heap->getByteBlockSet());
    EXPECT_EQ(0u, test::liveSlots(*heap));

    // The empty text is a text.
    CountedString empty;
    // Unlike a null text or a block of length 0, "" gets a record, so deref returns a pointer to a
    // zero byte and not null.
    empty.doSet("");
    EXPECT_STREQ("", empty.deref());
}

TEST_F(CountedStringTest, ReleasingARecordOutsideTheSetChangesNothing) {
    // This record has count 0 and no set entry. Releasing it must neither take the count below 0
    // nor free the slot.
    CountedStringHandle direct = heap->createCountedString("direct");
    CountedString::removeSpecialCountedString(direct);
    auto* record = static_cast<CountedStringRecord*>(heap->deref(direct.getIndex()));
    EXPECT_EQ(0u, record->referenceCount);
    EXPECT_STREQ("direct", record->getText());
}

TEST_F(CountedStringTest, ByteBlocksInternByLengthAndBytes) {
    CountedBinaryData a;
    a.doSet("\x01\x02\x03\x04\x05", 5);
    CountedBinaryData b;
    b.doSet("\x01\x02\x03\x04\x05", 5);
    CountedBinaryData prefix;
    prefix.doSet("\x01\x02\x03\x04", 4);
    CountedBinaryData zeros;
    // Lengths are passed explicitly because the bytes may include zeros, which would end a text.
    zeros.doSet("\0\0", 2);
    CountedBinaryData zero;
    zero.doSet("\0", 1);  // same hash code as zeros, other length
    EXPECT_EQ(a.getHandle(), b.getHandle());
    EXPECT_NE(a.getHandle(), prefix.getHandle());
    EXPECT_NE(zeros.getHandle(), zero.getHandle());
    EXPECT_EQ(2u, refs(a));
    // Five holders but four records: a and b share one, while prefix, zeros and zero each have
    // their own.
    EXPECT_EQ(4u, blocks().getEntryCount());
    uint32_t length = 0;
    const unsigned char* bytes = prefix.deref(length);
    EXPECT_EQ(4u, length);
    EXPECT_EQ(0, std::memcmp("\x01\x02\x03\x04", bytes, 4));
    CountedBinaryData third(a.createSpecialCountedBinaryData());
    EXPECT_EQ(3u, refs(a));
    CountedBinaryData::removeSpecialCountedBinaryData(third.createSpecialCountedBinaryData());
    EXPECT_EQ(3u, refs(a));
}

TEST_F(CountedStringTest, HolderPrintForms) {
    CountedString none;
    EXPECT_EQ("(NULL) (0)", printed(none));
    CountedString abc;
    abc.doSet("abc");
    EXPECT_EQ("abc (" + std::to_string(abc.getHandle().getIndex()) + ")", printed(abc));
    CountedBinaryData block;
    // A holder prints its bytes in lowercase hex and its handle in decimal; the heap listing below
    // uses uppercase hex for both.
    block.doSet("\xAB\x01", 2);
    EXPECT_EQ("0xab01 (" + std::to_string(block.getHandle().getIndex()) + ")", printed(block));
    CountedBinaryData noBlock;
    EXPECT_EQ("(NULL) (0)", printed(noBlock));
}

TEST_F(CountedStringTest, HeapListingOfStringsAndBlocks) {
    {
        // With no strings or blocks the averages must print as 0, without dividing by the zero
        // count.
        StringBuffer out(80, true);
        heap->print(out);
        EXPECT_STREQ(
            "STR TABLE\nStrings: 0\nTotal strings size: 0\n"
            "Total refs: 0; average refs per string = 0\n"
            "BYTE BLOCKS\nByte blocks: 0\nTotal byte blocks size: 0\n"
            "Total refs: 0; average refs per byte block = 0\n",
            String(out).c_str());
    }
    CountedString abc;
    abc.doSet("abc");
    CountedBinaryData ab;
    ab.doSet("\xAB", 1);
    CountedBinaryData ab2;
    ab2.doSet("\xAB", 1);
    CountedBinaryData oneFF;
    oneFF.doSet("\x01\xFF", 2);
    char expected[512];
    // Text size includes the zero byte, so "abc" counts 4. Shared blocks count once in size but
    // fully in references: sizes 2 + 1 = 3, references 1 + 2 = 3, average 3 / 2 = 1.5. The listing
    // follows the set's order, not the order of interning, so the handle of oneFF is passed before
    // that of ab.
    std::snprintf(expected, sizeof expected,
                  "STR TABLE\nStrings: 1\n0x%X: abc (1 refs)\nTotal strings size: 4\n"
                  "Total refs: 1; average refs per string = 1\n"
                  "BYTE BLOCKS\nByte blocks: 2\n0x%X: 0x01FF (1 refs)\n0x%X: 0xAB (2 refs)\n"
                  "Total byte blocks size: 3\n"
                  "Total refs: 3; average refs per byte block = 1.5\n",
                  abc.getHandle().getIndex(), oneFF.getHandle().getIndex(),
                  ab.getHandle().getIndex());
    StringBuffer out(80, true);
    heap->print(out);
    EXPECT_STREQ(expected, String(out).c_str());
}

TEST_F(CountedStringTest, ManyStringsGrowTheSetAndComeBackOut) {
    const int count = 5000;
    // Holders sit behind pointers so that a growing vector moves the pointers and never the
    // holders themselves.
    std::vector<std::unique_ptr<CountedString>> holders;
    // The second round finds each text already present, so 10000 holders end up sharing 5000
    // entries. Holder i and holder 5000 + i must then have the same handle, even though the set
    // grew in between.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < count; ++i) {
            holders.emplace_back(new CountedString());
            holders.back()->doSet(("identifier_" + std::to_string(i)).c_str());
        }
    }
    EXPECT_EQ(uint32_t(count), strings().getEntryCount());
    EXPECT_EQ(4093u, strings().getBucketCount());
    EXPECT_TRUE(strings().checkInvariants());
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(holders[i]->getHandle(), holders[count + i]->getHandle());
        ASSERT_EQ("identifier_" + std::to_string(i), holders[i]->deref());
    }
    // Each record is released twice here; its entry must survive the first release and go with the
    // second.
    holders.clear();
    EXPECT_EQ(0u, strings().getEntryCount());
    EXPECT_TRUE(strings().checkInvariants());
}

TEST_F(CountedStringTest, AHeapReadBackInternsIntoTheSameSets) {
    std::vector<std::unique_ptr<CountedString>> holders;
    for (int i = 0; i < 300; ++i) {
        holders.emplace_back(new CountedString());
        holders.back()->doSet(("s" + std::to_string(i)).c_str());
    }
    CountedBinaryData block;
    block.doSet("block", 5);
    test::Bytes image = test::imageOf(*heap);

    std::unique_ptr<IndexedMemory> copy = test::readImage(image);
    // What the original heap hands out next, for comparison.
    CountedString nextInOriginal;
    nextInOriginal.doSet("brand new");
    {
        // Holders act on the current heap. Those in this block are destroyed before the binding
        // ends, so they release into the copy, while the outer ones release into the original.
        // Mixing them up could go unnoticed, since the same handle numbers are valid in both
        // heaps.
        Local<IndexedMemory*> bindCopy(IndexedMemory::current, copy.get());
        CountedString again;
        again.doSet("s123");
        EXPECT_EQ(holders[123]->getHandle(), again.getHandle());
        // One reference came with the image, from holders[123], and one is from `again`.
        EXPECT_EQ(2u,
                  static_cast<const CountedStringRecord*>(copy->deref(again.getHandle().getIndex()))
                      ->referenceCount);
        CountedBinaryData blockAgain;
        blockAgain.doSet("block", 5);
        EXPECT_EQ(block.getHandle(), blockAgain.getHandle());
        CountedString fresh;
        fresh.doSet("brand new");
        EXPECT_EQ(nextInOriginal.getHandle(), fresh.getHandle());
        EXPECT_TRUE(static_cast<const CountedStringSet*>(copy->deref(copy->getStringSet()))
                        ->checkInvariants());
    }
}

TEST_F(CountedStringTest, DamagedRecordsAreNotReadPastTheirSlots) {
    // A set entry whose record handle names a 4-byte slot: the lookup must
    // not compare text beyond it, and must not match.
    CountedString holder;
    holder.doSet("abc");
    auto& set = const_cast<CountedStringSet&>(strings());
    GetHashSlotEditor editor;
    uint32_t record = holder.getHandle().getIndex();
    // The hash code of "abc" selects the bucket and the lambda picks the entry by its record
    // handle. The editor keeps a pointer to that entry, so the test can overwrite it in place.
    set.walkBucket(
        6513249, [record](const HashSlot& slot) { return slot.value == record; }, editor);
    ASSERT_NE(nullptr, editor.found);
    editor.found->value = heap->alloc(4);
    CountedString probe;
    probe.doSet("abc");
    EXPECT_NE(holder.getHandle(), probe.getHandle());
    editor.found->value = record;  // repaired for the holders' release
    // A record without its zero byte, in the last slot of its pool: reading
    // it to its end would leave the pool.
    CountedString open;
    open.doSet("abc");
    forget(open);
    uint32_t last = heap->alloc(16);
    // Slots count from 0, so the last one is the element count minus 1. In any other slot the scan
    // could run on into a neighbour and stay inside the pool.
    ASSERT_EQ(heap->getPool(2)->getElementCount() - 1, last & IndexedMemory::kSlotMask);
    // The text starts after the 8 header bytes, so this fills the rest of the 16-byte slot and
    // leaves no zero byte in it.
    std::memset(static_cast<char*>(heap->deref(last)) + 8, 'x', 8);
    CountedString unterminated{CountedStringHandle(last)};
    char expected[80];
    std::snprintf(expected, sizeof expected, "Counted string 0x%08X has no end within its slot\n",
                  unsigned(last));
    EXPECT_EQ(expected, test::thrownText([&] { unterminated.deref(); }));
    forget(unterminated);
    // A set entry that holds no record: the listing reports it.
    for (const bool strings : {true, false}) {
        // Each pass gets its own heap with just one of its sets damaged. The loop variable hides
        // the fixture's strings() here, so the set is fetched from the heap directly.
        IndexedMemory damaged;
        Local<IndexedMemory*> bind(IndexedMemory::current, &damaged);
        CountedString text;
        text.doSet("abc");
        CountedBinaryData block;
        block.doSet("abc", 3);
        auto* set = static_cast<IMHashtableBase*>(
            damaged.deref(strings ? damaged.getStringSet() : damaged.getByteBlockSet(), 32));
        impl::slotAt(set->getFirstSlot())->value = 0;
        StringBuffer out(80, true);
        EXPECT_EQ(strings ? "Damaged string set: an entry holds no record\n"
                          : "Damaged byte block set: an entry holds no record\n",
                  test::thrownText([&] { damaged.print(out); }));
        forget(text);
        // Does for the block what forget() does for a string holder, so that neither destructor
        // goes looking for the erased entry.
        new (&block) CountedBinaryData();
    }
    // A holder whose handle names a slot too small for a record header.
    CountedString bad(CountedStringHandle(heap->alloc(4)));
    // 9 bytes is the smallest text record: 8 header bytes and the zero byte of an empty text. The
    // slot is the second of its size, as the first was allocated above to replace the entry's
    // record.
    EXPECT_EQ("Invalid handle 0x04000001 for a record of 9 bytes\n",
              test::thrownText([&] { bad.deref(); }));
    forget(bad);
}

// A holder's destructor cannot report a failed release (its handle names no
// record, or the set met on the way is damaged): it drops the failure and the
// record stays in the heap, instead of ending the program.
TEST_F(CountedStringTest, HoldersOfDamagedRecordsAreDestroyedQuietly) {
    // A record freed already: giving up a reference to it again changes
    // nothing (no second free).
    CountedString gone;
    gone.doSet("gone");
    CountedStringHandle freed = gone.getHandle();
    // Ends the holder's life early to free the record, then builds an empty holder in its place,
    // because the destructor runs again at the end of the scope.
    gone.~CountedString();
    new (&gone) CountedString();
    ASSERT_FALSE(heap->isLiveHandle(freed.getIndex()));
    EXPECT_EQ("", test::thrownText([&] { CountedString::removeSpecialCountedString(freed); }));
    EXPECT_TRUE(heap->checkInvariants());
    // The holder is created and destroyed inside the lambda, so anything its destructor let out
    // would reach thrownText; an empty result means that nothing was thrown.
    EXPECT_EQ("",
              test::thrownText([&] { CountedString bad(CountedStringHandle(heap->alloc(4))); }));
    EXPECT_EQ("", test::thrownText(
                      [&] { CountedBinaryData bad(CountedBinaryDataHandle(heap->alloc(4))); }));
    // The entry of "abc" links to no entry: the last release meets that.
    std::unique_ptr<CountedString> holder(new CountedString());
    holder->doSet("abc");
    auto& set = const_cast<CountedStringSet&>(strings());
    GetHashSlotEditor editor;
    uint32_t record = holder->getHandle().getIndex();
    set.walkBucket(
        6513249, [record](const HashSlot& slot) { return slot.value == record; }, editor);
    ASSERT_NE(nullptr, editor.found);
    editor.found->next = 0x7C000001;
    EXPECT_EQ("", test::thrownText([&] { holder.reset(); }));
    // The failed release left the entry in place, so the pointer still reaches it. "abc" is the
    // only text in the set, so 0, meaning no next entry, is the right link to put back.
    editor.found->next = 0;
    // Destroyed while an exception propagates, the failed release leaves
    // that exception as it was.
    EXPECT_EQ("outer\n", test::thrownText([&] {
                  // This destructor runs during stack unwinding, where an exception escaping from
                  // it would end the program through std::terminate.
                  CountedString bad(CountedStringHandle(heap->alloc(4)));
                  Exception::throwException("outer");
              }));
}

}  // namespace
}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
