// The attribute builders: the compact code, the slots a level stores for its
// items, the summaries it accumulates, and the cutting of a track into
// blocks and levels.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analog_db/BuilderTestSupport.h"
#include "support/TclTestSupport.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;

TEST(CompactCode, EncodesTheTableOfValues) {
    struct Case {
        long long value;
        uint16_t code;
    } cases[] = {
        {0, 0x0000},     {1, 0x0100}, {255, 0xFF00}, {256, 0x0008},  // exponent 8, mantissa 0
        {511, 0xFF08},                                               // exponent 8, mantissa 255
        {512, 0x0009},                                               // exponent 9
        {1000, 0xF409},  // 1111101000: the nine high bits are exact
        {1001, 0xF409},  // rounded toward zero to 1000
        {-1, 0x0180},    // sign bit
        {-1000, 0xF489},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, encodeCompactCode<int32_t>(int32_t(c.value))) << c.value;
        EXPECT_EQ(c.code, encodeCompactCode<int64_t>(c.value)) << c.value;
    }
    // The extremes: exponent 31 (63) with the sign bit and mantissa 0.
    EXPECT_EQ(0x009F, encodeCompactCode<int32_t>(INT32_MIN));
    EXPECT_EQ(INT32_MIN, decodeCompactCode<int32_t>(encodeCompactCode<int32_t>(INT32_MIN)));
    EXPECT_EQ(0x00BF, encodeCompactCode<int64_t>(INT64_MIN));
    EXPECT_EQ(INT64_MIN, decodeCompactCode<int64_t>(encodeCompactCode<int64_t>(INT64_MIN)));
    EXPECT_EQ(0xFF1F, encodeCompactCode<uint32_t>(UINT32_MAX));
    EXPECT_EQ(0xFF3F, encodeCompactCode<uint64_t>(UINT64_MAX));
}

// Every magnitude around every power of two decodes to itself rounded
// toward zero to its nine highest bits.
TEST(CompactCode, RoundTripsToNineBits) {
    for (int b = 0; b < 63; ++b) {
        for (int64_t delta : {-1, 0, 1, 3}) {
            int64_t m = (int64_t(1) << b) + delta;
            if (m <= 0) continue;
            int64_t expected = m;
            int top = 63 - __builtin_clzll(uint64_t(m));
            if (top > 8) expected = (m >> (top - 8)) << (top - 8);
            EXPECT_EQ(expected, decodeCompactCode<int64_t>(encodeCompactCode<int64_t>(m))) << m;
            EXPECT_EQ(-expected, decodeCompactCode<int64_t>(encodeCompactCode<int64_t>(-m))) << m;
            EXPECT_EQ(uint64_t(expected),
                      decodeCompactCode<uint64_t>(encodeCompactCode<uint64_t>(uint64_t(m))));
        }
    }
}

class AttributeBuildersTest : public tcl_test::TclTest {};

std::vector<long double> slotValues(const StoredTree& t) {
    std::vector<long double> v;
    for (const StoredSlot& s : t.slots) v.push_back(s.value);
    return v;
}

TEST_F(AttributeBuildersTest, IntSlotsCarryTheRoundingToTheNextSlot) {
    BuilderDatabase b;
    struct Case {
        const char* track;
        std::vector<int> values;
        std::vector<long double> slots;
    } cases[] = {
        {"exact", {0, 1, 255, 256, 511, 512}, {0, 1, 255, 256, 511, 512}},
        {"thousand", {1000, 1}, {1000, 1}},
        {"carried", {1001, 0}, {1000, 1}},
        {"negative", {-1001, 0, 5}, {-1000, -1, 5}},
        {"smallest", {INT_MIN}, {INT_MIN}},
        // 2147483647 keeps its nine high bits (511 << 22); the second
        // difference, 2151677950, passes the slot's range and saturates; the
        // third slot takes what is left (8388606, rounded to 255 << 14).
        {"saturated", {INT_MAX, INT_MAX, 0}, {2143289344, 2143289344, 8372224}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint64_t, int>> items;
        for (size_t i = 0; i < c.values.size(); ++i) items.push_back({10 * i, c.values[i]});
        StoredTree t = b.attribute<int>(c.track, items, 10 * c.values.size());
        ASSERT_TRUE(t.ok()) << c.track << ": " << t.problem;
        EXPECT_EQ(c.slots, slotValues(t)) << c.track;
        long double sum = 0;
        for (int v : c.values) sum += v;
        long double replayed = 0;
        for (long double s : c.slots) replayed += s;
        // The decoded slots add up to the exact sum unless a slot rounded.
        if (std::string(c.track) != "saturated") {
            EXPECT_EQ(sum, replayed) << c.track;
        }
    }
}

TEST_F(AttributeBuildersTest, WideIntegerSlots) {
    BuilderDatabase b;
    StoredTree ll = b.attribute<long long>("ll", {{0, LLONG_MIN}, {1, 7}}, 2);
    ASSERT_TRUE(ll.ok()) << ll.problem;
    EXPECT_EQ((std::vector<long double>{(long double)LLONG_MIN, 7}), slotValues(ll));
    // A negative difference of an unsigned long long track stores 0.
    StoredTree ull = b.attribute<unsigned long long>("ull", {{0, 1001}, {1, 0}, {2, 3}}, 3);
    ASSERT_TRUE(ull.ok()) << ull.problem;
    EXPECT_EQ((std::vector<long double>{1000, 1, 3}), slotValues(ull));
    StoredTree u = b.attribute<unsigned int>("u", {{0, 4294967295u}, {1, 2}}, 2);
    ASSERT_TRUE(u.ok()) << u.problem;
    // 4294967295 keeps 511 << 23; the rest, 8388609, keeps 256 << 15.
    EXPECT_EQ((std::vector<long double>{4286578688.0L, 8388608}), slotValues(u));
}

// An unsigned int slot saturates like the other integer types: a value plus
// carry beyond 4294967295 keeps the largest code (511 << 23) and the next
// slot carries the rest, never the low 32 bits of the difference.
TEST_F(AttributeBuildersTest, UnsignedIntSlotsSaturate) {
    BuilderDatabase b;
    StoredTree u = b.attribute<unsigned int>(
        "u", {{0, 4294967295u}, {10, 4294967295u}, {20, 4294967295u}, {30, 5}}, 40);
    ASSERT_TRUE(u.ok()) << u.problem;
    // The carry after three saturated slots: 3 * 8388607, plus 5, keeps
    // (256 + 128) << 16.
    EXPECT_EQ((std::vector<long double>{4286578688.0L, 4286578688.0L, 4286578688.0L, 25165824}),
              slotValues(u));
}

// One value beyond the float slots (or not finite) in the middle of the
// second of three blocks: its slot saturates (or keeps its infinity or NaN),
// and every other slot, before and after it, reads back its own value
// (quarters, exact in a float); past a child whose square integral is
// infinite, the other children's sums are their own.
TEST_F(AttributeBuildersTest, AValueBeyondTheFloatSlotsLeavesTheOtherSlotsTheirValues) {
    BuilderDatabase b;
    const long double kLargest = std::numeric_limits<float>::max();
    struct Case {
        const char* track;
        long double value;
        long double slot;  // what its own slot holds
        bool longDouble;
    } cases[] = {
        {"double huge", 1e300L, kLargest, false},
        {"double just beyond", -1e39L, -kLargest, false},
        {"double infinite", INFINITY, INFINITY, false},
        {"double NaN", NAN, NAN, false},
        {"long double huge", -1e4000L, -kLargest, true},
        {"long double infinite", INFINITY, INFINITY, true},
    };
    const size_t kItems = 600, kHuge = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        std::vector<long double> values;
        for (size_t i = 0; i < kItems; ++i)
            values.push_back(i == kHuge ? c.value : ((long double)((i * 37) % 801) - 400) / 4);
        StoredTree t;
        std::string name = std::string("t ") + c.track;
        if (c.longDouble) {
            std::vector<std::pair<uint64_t, long double>> items;
            for (size_t i = 0; i < kItems; ++i) items.push_back({i, values[i]});
            t = b.attribute<long double>(name, items, kItems);
        } else {
            std::vector<std::pair<uint64_t, double>> items;
            for (size_t i = 0; i < kItems; ++i) items.push_back({i, double(values[i])});
            t = b.attribute<double>(name, items, kItems);
        }
        ASSERT_TRUE(t.ok()) << t.problem;
        ASSERT_EQ(kItems, t.slots.size());
        size_t wrong = 0;
        for (size_t i = 0; i < kItems; ++i) {
            long double want = i == kHuge ? c.slot : values[i];
            long double got = t.slots[i].value;
            bool same = std::isnan(want) ? std::isnan(got) : got == want;
            if (!same && wrong++ < 3)
                ADD_FAILURE() << "slot " << i << ": " << got << ", not " << want;
        }
        EXPECT_EQ(0u, wrong);
        // The third child's sums are its own.
        ASSERT_EQ(3u, t.children.size());
        long double sum = 0, squares = 0;
        for (size_t i = 512; i < kItems; ++i) {
            sum += values[i];
            squares += values[i] * values[i];
        }
        EXPECT_EQ(sum, t.children[2].valueSum);
        EXPECT_EQ(squares, t.children[2].squareIntegral);
    }
}

TEST_F(AttributeBuildersTest, BoolAndFloatSlotsAndSummaries) {
    BuilderDatabase b;
    StoredTree t = b.attribute<bool>("flag", {{0, true}, {10, false}, {20, true}}, 40);
    ASSERT_TRUE(t.ok()) << t.problem;
    EXPECT_EQ((std::vector<long double>{1, 0, 1}), slotValues(t));
    typedef AttributeTrack<AttributeTreeParams<bool>>::AttributeInternalDataItem BoolItem;
    BoolItem s = BoolItem::load(b.summary("flag"));
    EXPECT_EQ(1, s.maximum);
    EXPECT_EQ(0, s.minimum);
    EXPECT_EQ(2, s.valueSum);
    EXPECT_EQ(30, s.integral);  // true for 10 ticks, then for 20
    EXPECT_EQ(3, s.itemCount);

    // 0.1 is stored as the float nearest to it, and the next slot carries
    // the difference.
    StoredTree d = b.attribute<double>("d", {{0, 0.1}, {1, 0.0}}, 2);
    ASSERT_TRUE(d.ok()) << d.problem;
    float first = float(0.1);
    EXPECT_EQ((long double)first, d.slots[0].value);
    EXPECT_EQ((long double)float(double(0.1L - (long double)first)), d.slots[1].value);

    StoredTree e = b.attribute<long double>("e", {{0, 1.5L}, {3, -2.25L}}, 5);
    ASSERT_TRUE(e.ok()) << e.problem;
    EXPECT_EQ((std::vector<long double>{1.5L, -2.25L}), slotValues(e));
    typedef AttributeTrack<AttributeTreeParams<long double>>::AttributeInternalDataItem LdItem;
    LdItem ls = LdItem::load(b.summary("e"));
    EXPECT_EQ(-0.75L, ls.valueSum);
    EXPECT_EQ(1.5L * 3 - 2.25L * 2, ls.integral);
    EXPECT_EQ(1.5L * 1.5L * 3 + 2.25L * 2.25L * 2, ls.squareIntegral);
    EXPECT_EQ(1.5L, ls.maximum);
    EXPECT_EQ(-2.25L, ls.minimum);
}

TEST_F(AttributeBuildersTest, TimeLengthsAndIntegrals) {
    BuilderDatabase b;
    typedef AttributeTrack<AttributeTreeParams<int>>::AttributeInternalDataItem Item;
    // Two items at the same time: the first has length 0 and adds nothing
    // to the integrals, but counts in the sum.
    StoredTree t = b.attribute<int>("same", {{100, 7}, {100, 3}, {150, -2}}, 200);
    ASSERT_TRUE(t.ok()) << t.problem;
    ASSERT_EQ(3u, t.slots.size());
    EXPECT_EQ(0u, t.slots[0].length);
    EXPECT_EQ(50u, t.slots[1].length);
    EXPECT_EQ(50u, t.slots[2].length);
    EXPECT_EQ(100u, t.firstTime);
    EXPECT_EQ(200u, t.endTime);
    Item s = Item::load(b.summary("same"));
    EXPECT_EQ(8, s.valueSum);
    EXPECT_EQ(3 * 50 - 2 * 50, s.integral);
    EXPECT_EQ(9 * 50 + 4 * 50, s.squareIntegral);
    EXPECT_EQ(7, s.maximum);
    EXPECT_EQ(-2, s.minimum);
    EXPECT_EQ(3, s.itemCount);
    EXPECT_EQ(100u, s.startTime);

    // One item finished at T: a root leaf of one item of length T - time.
    StoredTree one = b.attribute<int>("one", {{40, 9}}, 1000);
    ASSERT_TRUE(one.ok()) << one.problem;
    EXPECT_EQ(0, one.rootLevel);
    ASSERT_EQ(1u, one.slots.size());
    EXPECT_EQ(960u, one.slots[0].length);
    EXPECT_EQ(1000u, one.endTime);
    EXPECT_EQ(9 * 960, Item::load(b.summary("one")).integral);
}

TEST_F(AttributeBuildersTest, TheItemAfterAFullBlockOpensTheNextAndALevelAbove) {
    BuilderDatabase b;
    std::vector<std::pair<uint64_t, int>> items;
    for (int i = 0; i < 256; ++i) items.push_back({uint64_t(i), i});
    // 256 items: the block is not full yet (the last item is pending).
    StoredTree open = b.attribute<int>("t", items, 0);
    EXPECT_EQ("no root", open.problem);
    auto tree = treeDataOf(b.db.get(), "t");
    ASSERT_TRUE(tree);
    EXPECT_EQ(256u, tree->getItemCount());
    auto leaf = b.db->getData<BlockBuilderData>(tree->getLeafState());
    ASSERT_TRUE(leaf);
    EXPECT_EQ(0u, leaf->get<uint64_t>(BlockBuilderData::kAboveOffset));

    // The 257th item closes item 256, writes the block and makes level 1.
    typename DefaultAttributeTrack<int>::AttributeTreeBuilder builder(
        TreeDescription("t", TreeDescription::kAttributeTree, 5),
        b.db->getDatabaseConstructor().getAttributeTreeConstructor<int>(), b.db.get());
    builder.initialize();
    AttributeTrack<AttributeTreeParams<int>>::AttributeDataItem::store(
        builder.getCurrentLeafDataItem(), 256, 256);
    builder.currentDataItemReady();
    builder.checkInvariants();
    builder.sleep();
    leaf = b.db->getData<BlockBuilderData>(tree->getLeafState());
    uint64_t above = leaf->get<uint64_t>(BlockBuilderData::kAboveOffset);
    ASSERT_NE(0u, above);
    EXPECT_EQ(1, b.db->getData<BlockBuilderData>(above)->bytes[BlockBuilderData::kLevelOffset]);

    builder.initialize();
    builder.finish(300);
    builder.sleep();
    StoredTree t = readAttributeTree<int>(b.db.get(), "t");
    ASSERT_TRUE(t.ok()) << t.problem;
    EXPECT_EQ(1, t.rootLevel);
    EXPECT_EQ((std::vector<size_t>{2, 1}), t.blocksPerLevel);
    ASSERT_EQ(2u, t.children.size());
    EXPECT_EQ(256u, t.children[0].leaves);
    EXPECT_EQ(1u, t.children[1].leaves);
    EXPECT_EQ(256, t.children[0].itemCount);
    EXPECT_EQ(255 * 256 / 2, t.children[0].valueSum);
    EXPECT_EQ(255, t.children[0].maximum);
    EXPECT_EQ(0, t.children[0].minimum);
    EXPECT_EQ(256u, t.children[0].length);
    EXPECT_EQ(44u, t.children[1].length);
    for (int i = 0; i < 257; ++i) EXPECT_EQ(i, t.slots[i].value);
}

// An internal level stores each child's maximum in slot form: a double
// child maximum of 1e300 is stored as infinity, while the summary handed up
// keeps 1e300.
TEST_F(AttributeBuildersTest, InternalSlotsHoldExtremesInSlotForm) {
    BuilderDatabase b;
    std::vector<std::pair<uint64_t, double>> items;
    for (int i = 0; i < 300; ++i) items.push_back({uint64_t(i), i == 3 ? 1e300 : 0.5});
    StoredTree t = b.attribute<double>("d", items, 300);
    ASSERT_TRUE(t.ok()) << t.problem;
    ASSERT_EQ(2u, t.children.size());
    EXPECT_TRUE(std::isinf(t.children[0].maximum));
    EXPECT_EQ(0.5, t.children[1].maximum);
    typedef AttributeTrack<AttributeTreeParams<double>>::AttributeInternalDataItem Item;
    EXPECT_EQ(1e300, Item::load(b.summary("d")).maximum);
    EXPECT_EQ(0.5, Item::load(b.summary("d")).minimum);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
