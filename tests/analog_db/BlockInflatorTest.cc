/*
 * Builds stored blocks byte by byte, inflates them and compares the resulting tournament tree with
 * values worked out by hand. Items sit in heap slots from 256 on. Each inner node keeps the totals
 * of its left subtree and, for maximum and minimum, the losing value plus a flag naming the
 * winner's side, while the winner moves on to the parent. The attribute and socket tests call an
 * inflator directly on a sentinel-filled buffer, so bytes left unwritten show up too. The last
 * test goes through compression and the flavor registry instead, where a damaged block must give a
 * null result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "analog_db/BlockTestSupport.h"
#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/TreeConstructor.h"
#include "storage/zlib/CompressedStream.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::InflatorID;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::SpiceIndex;
using _jyx_telva_flavor::SpiceMap;

// Any value would do that the inflated head and nodes are unlikely to contain. A byte that is
// written but happens to equal it passes as untouched.
const unsigned char kSentinel = 0xAB;

// An inflated buffer of `size` bytes holding only the sentinel.
Bytes fresh(size_t size) { return Bytes(size, kSentinel); }

// The range is not checked against the buffer, so offset + length must stay within b.size(). An
// empty range counts as untouched.
bool untouched(const Bytes& b, size_t offset, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (b[offset + i] != kSentinel) return false;
    return true;
}

// A stored attribute leaf block of value type T holding `values` (all of
// them small enough for an exponent-0 compact code) with `lengths`, written
// at the format's offsets.
template <class T>
Bytes attributeLeaf(const std::vector<long double>& values, const std::vector<uint64_t>& lengths,
                    uint16_t n) {
    SlotFormat slot = ValueType<T>::kSlot;
    // The slots follow 2048 bytes of lengths, the 4-byte kind and the 2-byte count, so they start
    // at 2054. 256 one-byte slots end at 2310, padded to 2312; two-byte slots end at 2566, padded
    // to 2568. Floats start at 2056 to be 4-aligned and end at 3080.
    size_t size = slot == SlotFormat::Byte ? 2312 : slot == SlotFormat::Float ? 3080 : 2568;
    Bytes b = storedBlock(size, 61, n, lengths);
    for (size_t j = 0; j < values.size(); ++j) {
        long double v = values[j];
        switch (slot) {
            case SlotFormat::Byte:
                // The cast goes through int because converting a negative floating value straight
                // to an unsigned type is undefined; by way of int, -5 becomes 0xFB.
                b[2054 + j] = static_cast<unsigned char>(static_cast<int>(v));
                break;
            case SlotFormat::Short:
                put<int16_t>(b, 2054 + 2 * j, static_cast<int16_t>(v));
                break;
            case SlotFormat::Compact: {
                // The code holds magnitude and sign apart: magnitude in the high byte, sign in bit
                // 7, exponent in the low seven bits. With exponent 0, -5 becomes 0x0580. A
                // magnitude above 255 would lose its upper bits here.
                long double magnitude = v < 0 ? -v : v;
                uint16_t code = uint16_t(static_cast<unsigned>(magnitude) << 8);
                if (v < 0) code |= 0x80;
                put<uint16_t>(b, 2054 + 2 * j, code);
                break;
            }
            case SlotFormat::Float:
                put<float>(b, 2056 + 4 * j, static_cast<float>(v));
                break;
        }
    }
    return b;
}

// The node of the worked example's expectations.
struct Expected {
    // The loser is the value that stays at node k, and the matching flag is true when the winner
    // came from the left child. The four sums cover the left subtree only, with integral as value
    // times length and square as value squared times length.
    unsigned k;
    long double maxLoser;
    bool maxFromLeft;
    long double minLoser;
    bool minFromLeft;
    long double valueSum, integral, square, count;
};

// Compares exactly, without a tolerance, which works because the expected numbers are small
// integers that long double holds without rounding.
template <class T>
void checkNodes(const Bytes& block, const std::vector<Expected>& nodes) {
    typedef typename ValueType<T>::Value V;
    AttributeOffsets o = attributeOffsets(ValueType<T>::kWidth);
    // Guards the reads below against a buffer that is too short. A fatal assertion leaves only
    // this function, so the calling test carries on.
    ASSERT_GE(block.size(), o.size);
    for (const Expected& e : nodes) {
        SCOPED_TRACE(e.k);
        AttributeNode node = attributeNode<V>(block, o, e.k);
        EXPECT_EQ(e.maxLoser, node.maxLoser);
        EXPECT_EQ(e.maxFromLeft, node.maxFromLeft);
        EXPECT_EQ(e.minLoser, node.minLoser);
        EXPECT_EQ(e.minFromLeft, node.minFromLeft);
        EXPECT_EQ(e.valueSum, node.valueSum);
        EXPECT_EQ(e.integral, node.integral);
        EXPECT_EQ(e.square, node.square);
        EXPECT_EQ(e.count, node.count);
    }
}

// The worked example: slots 5, 9, 9 with time lengths 10, 20, 30. Root 64;
// node 128 holds slot 256 (left) and 257; node 129 holds slot 258 alone.
template <class T>
void workedExample() {
    // Names the value type in a failure message, since one test runs this function for many types.
    SCOPED_TRACE(ValueType<T>::kCode);
    typedef typename AttributeInflators<T>::Leaf Inflator;
    Bytes stored = attributeLeaf<T>({5, 9, 9}, {10, 20, 30}, 3);
    // The inflator receives a bare pointer without a length, so the buffer must already have the
    // full inflated size for this value width.
    Bytes block = fresh(attributeOffsets(ValueType<T>::kWidth).size);
    ASSERT_TRUE(Inflator().inflate(stored.data(), block.data()));
    EXPECT_EQ(61u, at<uint32_t>(block, 2040));
    EXPECT_EQ(3u, at<uint16_t>(block, 2044));
    // Node 128 has slot 256 on its left, length 10. Node 64 has all of node 128 on its left, 10 +
    // 20 = 30. Node 129 has only its left slot, of length 30.
    EXPECT_EQ(10u, leftLength(block, 128));
    EXPECT_EQ(30u, leftLength(block, 129));
    EXPECT_EQ(30u, leftLength(block, 64));
    // At 128 the 9 wins the maximum and leaves 5, while 5 wins the minimum and leaves 9. At 64 the
    // left sums are 5 + 9 = 14, 5*10 + 9*20 = 230 and 25*10 + 81*20 = 1870. Its maxima tie at 9,
    // and a tie counts as won by the right. A lone child, as at 129, is recorded as its own loser
    // from the left.
    checkNodes<T>(block, {
                             {128, 5, false, 9, true, 5, 50, 250, 1},
                             {129, 9, true, 9, true, 9, 270, 2430, 1},
                             {64, 9, false, 9, true, 14, 230, 1870, 2},
                         });
    // Nothing above the root and nothing inactive is written.
    AttributeOffsets o = attributeOffsets(ValueType<T>::kWidth);
    // Nodes count from 1 but the arrays from 0, so node k has its length at 8 * (k - 1) and its
    // sum at 12 * (k - 1).
    EXPECT_TRUE(untouched(block, 8 * 31, 8));  // left length of node 32
    EXPECT_TRUE(untouched(block, o.valueSum + 12 * 31, 12));
    EXPECT_TRUE(untouched(block, o.valueSum + 12 * 129, 12));  // node 130
}

// The values 5 and 9 fit each of these types exactly, so a single table of expectations serves
// them all.
TEST(AttributeInflation, WorkedExampleForEveryValueType) {
    workedExample<char>();
    workedExample<signed char>();
    workedExample<unsigned char>();
    workedExample<unsigned short>();
    workedExample<short>();
    workedExample<unsigned int>();
    workedExample<int>();
    workedExample<StoredUnsignedLong>();
    workedExample<StoredLong>();
    workedExample<unsigned long long>();
    workedExample<long long>();
    workedExample<float>();
    workedExample<double>();
    workedExample<long double>();
}

TEST(AttributeInflation, BoolBlock) {
    // true, false, true: the maximum moves to the left at 128, the minimum to
    // the right; at 64 the tie of maxima goes right.
    Bytes stored = attributeLeaf<bool>({1, 0, 1}, {10, 20, 30}, 3);
    // This is the third item, alone under node 129. Were the 7 not reduced to 1, that node would
    // show an integral of 7 * 30 = 210 instead of 30.
    stored[2054 + 2] = 7;  // any byte but 0 is true
    Bytes block = fresh(24104);
    ASSERT_TRUE(AttributeInflators<bool>::Leaf().inflate(stored.data(), block.data()));
    checkNodes<bool>(block, {
                                {128, 0, true, 1, false, 1, 10, 10, 1},
                                {129, 1, true, 1, true, 1, 30, 30, 1},
                                {64, 1, false, 1, true, 1, 10, 10, 2},
                            });
}

TEST(AttributeInflation, SignedSumsKeepTheirSign) {
    Bytes stored = attributeLeaf<int>({-5, -9, -9}, {10, 20, 30}, 3);
    Bytes block = fresh(25636);
    ASSERT_TRUE(AttributeInflators<int>::Leaf().inflate(stored.data(), block.data()));
    // Maxima -5 and -9: the larger stays left; minima: -9 moves right.
    checkNodes<int>(block, {
                               {128, -9, true, -5, false, -5, -50, 250, 1},
                               {64, -9, true, -9, false, -14, -230, 1870, 2},
                           });
    // A char compares as a signed number: -5 is below 9.
    Bytes chars = attributeLeaf<char>({-5, 9, 9}, {10, 20, 30}, 3);
    Bytes charBlock = fresh(24104);
    ASSERT_TRUE(AttributeInflators<char>::Leaf().inflate(chars.data(), charBlock.data()));
    // Read as unsigned, the byte for -5 would be 251 and would win the maximum from the left. The
    // expected flag is false because 9 wins from the right.
    checkNodes<char>(charBlock, {{128, -5, false, 9, true, -5, -50, 250, 1}});
}

TEST(AttributeInflation, ANaNSumReadsAsZero) {
    Bytes stored = attributeLeaf<float>({0, 1, 1}, {10, 20, 30}, 3);
    // Replaces the first item after the block is built. It lies in the left subtree of root 64, so
    // it reaches all three value sums there.
    put<float>(stored, 2056, std::numeric_limits<float>::quiet_NaN());
    Bytes block = fresh(25636);
    ASSERT_TRUE(AttributeInflators<float>::Leaf().inflate(stored.data(), block.data()));
    AttributeNode node = attributeNode<float>(block, attributeOffsets(4), 64);
    EXPECT_EQ(0, node.valueSum);
    EXPECT_EQ(0, node.integral);
    EXPECT_EQ(0, node.square);
    // The count does not depend on the values, so the NaN item is still counted.
    EXPECT_EQ(2, node.count);
}

TEST(AttributeInflation, BlockSizesAtTheEdges) {
    typedef AttributeInflators<int>::Leaf Inflator;
    AttributeOffsets o = attributeOffsets(4);

    // No item: the head only.
    Bytes block = fresh(o.size);
    // The temporary block lives until the end of the full expression, so the pointer from data()
    // stays valid throughout the inflate call.
    ASSERT_TRUE(Inflator().inflate(attributeLeaf<int>({}, {}, 0).data(), block.data()));
    EXPECT_EQ(0u, at<uint16_t>(block, 2044));
    EXPECT_EQ(61u, at<uint32_t>(block, 2040));
    // The 255 left lengths fill bytes 0 to 2039, and kind and count fill 2040 to 2045. Those six
    // bytes are the only ones an empty block may change.
    EXPECT_TRUE(untouched(block, 0, 2040));
    EXPECT_TRUE(untouched(block, 2046, o.size - 2046));

    // One item is its own root: no node changes.
    block = fresh(o.size);
    // The root position for one item is slot 256 itself, which has no inner node above it that
    // could hold a loser or a sum.
    ASSERT_TRUE(Inflator().inflate(attributeLeaf<int>({7}, {10}, 1).data(), block.data()));
    EXPECT_EQ(1u, at<uint16_t>(block, 2044));
    EXPECT_TRUE(untouched(block, 0, 2040));
    EXPECT_TRUE(untouched(block, 2046, o.size - 2046));

    // Five items: root 32. Slot 260 is stored at 130; 131 is inactive, so it
    // moves on to 65 and from there merges at 32 with slots 256 to 259.
    block = fresh(o.size);
    ASSERT_TRUE(Inflator().inflate(attributeLeaf<int>({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5).data(),
                                   block.data()));
    EXPECT_EQ(5u, leftLength(block, 130));
    EXPECT_EQ(5u, leftLength(block, 65));
    EXPECT_EQ(10u, leftLength(block, 32));
    // At 32 the left side is items 1 to 4 with lengths equal to their values: sum 10, integral 1 +
    // 4 + 9 + 16 = 30, square 1 + 8 + 27 + 64 = 100. The 5 coming up from 65 wins the maximum and
    // leaves 4; the 1 wins the minimum and leaves 5.
    checkNodes<int>(block, {
                               {130, 5, true, 5, true, 5, 25, 125, 1},
                               {65, 5, true, 5, true, 5, 25, 125, 1},
                               {32, 4, false, 5, true, 10, 30, 100, 4},
                           });
    EXPECT_TRUE(untouched(block, 8 * 130, 8));                 // node 131's length
    EXPECT_TRUE(untouched(block, o.valueSum + 12 * 130, 12));  // node 131's sum
    EXPECT_TRUE(untouched(block, o.maxLoser + 4 * 130, 4));

    // 256 items: root 1, every node written; item j has value j % 200 and
    // length j + 1.
    std::vector<long double> values;
    std::vector<uint64_t> lengths;
    for (unsigned j = 0; j < 256; ++j) {
        // The remainder keeps each value below 256, the limit of an exponent-0 code, and the
        // growing lengths make neighbouring subtrees differ.
        values.push_back(j % 200);
        lengths.push_back(j + 1);
    }
    block = fresh(o.size);
    ASSERT_TRUE(Inflator().inflate(attributeLeaf<int>(values, lengths, 256).data(), block.data()));
    // The root's left half holds items 0 to 127 with lengths 1 to 128, which add up to 8256.
    EXPECT_EQ(128u * 129 / 2, leftLength(block, 1));
    for (unsigned k = 1; k < 256; ++k) {
        unsigned depth = 0;
        while ((2u << depth) <= k) ++depth;
        // Shifting down to leaf level gives the node's first slot, and half of its leaves are on
        // the left. For k = 5 the depth is 2, the first slot 5 << 6 = 320 and the left half 32
        // items, so items 64 to 95 are added up.
        unsigned first = k << (8 - depth);
        unsigned leftItems = 1u << (7 - depth);
        uint64_t length = 0;
        long double sum = 0;
        for (unsigned j = first - 256; j < first - 256 + leftItems; ++j) {
            length += j + 1;
            sum += j % 200;
        }
        // The assertions are fatal so that one wrong layout does not report hundreds of nodes.
        ASSERT_EQ(length, leftLength(block, k)) << k;
        AttributeNode node = attributeNode<int32_t>(block, o, k);
        ASSERT_EQ(leftItems, node.count) << k;
        ASSERT_EQ(sum, node.valueSum) << k;
    }

    // A count above 256 is refused with nothing written past the head.
    block = fresh(o.size);
    EXPECT_FALSE(Inflator().inflate(attributeLeaf<int>({}, {}, 257).data(), block.data()));
    // The range is the whole buffer, so kind and count must stay unwritten as well, unlike for the
    // empty block above.
    EXPECT_TRUE(untouched(block, 0, o.size));
}

TEST(AttributeInflation, InternalBlockOfUnsignedInts) {
    typedef AttributeInflators<unsigned int>::Internal Inflator;
    // Stored internal layout: lengths, kind and count, child addresses at 2056, the children's
    // kind at 4104, four arrays of 256 twelve-byte sums from 4108, then maximum codes at 16396 and
    // minimum codes at 16908, ending at 17420.
    Bytes stored = storedBlock(17420, 62, 3, {5, 6, 7});
    const long double sums[3][4] = {{10, 100, 1000, 1}, {20, 200, 2000, 2}, {30, 300, 3000, 3}};
    // From exponent 8 on, a code means (256 + mantissa) << (exponent - 8). So 44 with 8 is 300,
    // and 244 with 9 is 500 * 2 = 1000. The plain 7 << 8 has exponent 0 and means 7.
    const uint16_t maxima[3] = {uint16_t((44 << 8) | 8), uint16_t((244 << 8) | 9), 7 << 8};
    const uint16_t minima[3] = {1 << 8, 2 << 8, 3 << 8};
    for (unsigned j = 0; j < 3; ++j) {
        put<uint64_t>(stored, 2056 + 8 * j, 0x1000 * (j + 1));
        for (unsigned s = 0; s < 4; ++s) putExtended(stored, 4108 + 3072 * s + 12 * j, sums[j][s]);
        put<uint16_t>(stored, 16396 + 2 * j, maxima[j]);
        put<uint16_t>(stored, 16908 + 2 * j, minima[j]);
    }
    put<uint32_t>(stored, 4104, 61);

    Bytes block = fresh(27688);
    ASSERT_TRUE(Inflator().inflate(stored.data(), block.data()));
    // Children 300/1, 1000/2, 7/3 (maximum/minimum).
    checkNodes<unsigned int>(block, {
                                        {128, 300, false, 2, true, 10, 100, 1000, 1},
                                        {129, 7, true, 3, true, 30, 300, 3000, 3},
                                        {64, 7, true, 3, true, 30, 300, 3000, 3},
                                    });
    EXPECT_EQ(11u, leftLength(block, 64));
    // The child references follow the leaf form.
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_EQ(0x1000u * (j + 1), at<uint64_t>(block, 25636 + 8 * j));
    // A zero where the sentinel was means that the reference table is written past the last child
    // too.
    EXPECT_EQ(0u, at<uint64_t>(block, 25636 + 8 * 3));
    EXPECT_EQ(61u, at<uint32_t>(block, 25636 + 2048));
}

// Socket blocks, read at the format's offsets.
struct SocketNode {
    // The first four are sums over the left subtree. The rates, maxDuration and maxCount are
    // losers, and the flags tell whether the winner came from the left.
    long double duration, bytes, count, busy, byteRate, itemRate;
    uint64_t maxDuration;
    uint32_t maxCount;
    bool durationLeft, byteRateLeft, itemRateLeft, countLeft;
};
SocketNode socketNode(const Bytes& b, unsigned k) {
    size_t i = k - 1;
    // The values are matched to the fields by position, so this order must follow the struct. The
    // number arrays have 255 entries and are indexed by k - 1, while nodeBit takes k itself and
    // reads from 32-byte bitmaps.
    return {
        extended(b, 2048 + 12 * i),     extended(b, 5108 + 12 * i),     extended(b, 8168 + 12 * i),
        extended(b, 19484 + 12 * i),    extended(b, 13300 + 12 * i),    extended(b, 16392 + 12 * i),
        at<uint64_t>(b, 11228 + 8 * i), at<uint32_t>(b, 22544 + 4 * i), nodeBit(b, 13268, k),
        nodeBit(b, 16360, k),           nodeBit(b, 19452, k),           nodeBit(b, 23564, k)};
}

TEST(SocketInflation, LeafBlockLeavesCallsWithoutDataOutOfTheMaxima) {
    // Calls (duration, busy, bytes, count): a normal call; one of duration 0
    // (rates 0); one that carries no data (no part in the maxima).
    Bytes stored = storedBlock(8200, 1, 3, {10, 20, 30});
    // The third call has the largest duration and count, 20 and 9, but 0 bytes. If it took part in
    // the maxima, the expectations at node 64 would change.
    const uint64_t duration[] = {10, 0, 20}, busy[] = {10, 5, 20};
    const uint32_t bytes[] = {100, 50, 0}, count[] = {1, 7, 9};
    for (unsigned j = 0; j < 3; ++j) {
        put<uint64_t>(stored, 2056 + 8 * j, duration[j]);
        put<uint64_t>(stored, 4104 + 8 * j, busy[j]);
        put<uint32_t>(stored, 6152 + 4 * j, bytes[j]);
        put<uint32_t>(stored, 7176 + 4 * j, count[j]);
    }
    Bytes block = fresh(23596);
    ASSERT_TRUE(SocketInflators::Leaf().inflate(stored.data(), block.data()));
    EXPECT_EQ(10u, leftLength(block, 128));
    EXPECT_EQ(30u, leftLength(block, 64));

    SocketNode n128 = socketNode(block, 128);
    EXPECT_EQ(10, n128.duration);
    EXPECT_EQ(100, n128.bytes);
    EXPECT_EQ(1, n128.count);
    EXPECT_EQ(10, n128.busy);
    EXPECT_EQ(0u, n128.maxDuration);  // the right call's 0 is the loser
    EXPECT_TRUE(n128.durationLeft);
    EXPECT_EQ(1u, n128.maxCount);  // 7 comes from the right
    EXPECT_FALSE(n128.countLeft);
    EXPECT_EQ(0, n128.byteRate);
    EXPECT_TRUE(n128.byteRateLeft);
    EXPECT_EQ(0, n128.itemRate);
    EXPECT_TRUE(n128.itemRateLeft);

    SocketNode n64 = socketNode(block, 64);
    EXPECT_EQ(10, n64.duration);
    EXPECT_EQ(150, n64.bytes);
    // This counts calls, not the stored counts, which would give 1 + 7 = 8.
    EXPECT_EQ(2, n64.count);
    EXPECT_EQ(15, n64.busy);
    // The third call carries no data: every maximum stays on the left.
    EXPECT_EQ(0u, n64.maxDuration);
    EXPECT_TRUE(n64.durationLeft);
    EXPECT_EQ(0u, n64.maxCount);
    EXPECT_TRUE(n64.countLeft);
    EXPECT_EQ(0, n64.byteRate);
    EXPECT_TRUE(n64.byteRateLeft);
    EXPECT_TRUE(n64.itemRateLeft);

    SocketNode n129 = socketNode(block, 129);
    // The call without data still enters the sums of duration and busy time; only its maxima are
    // taken as 0.
    EXPECT_EQ(20, n129.duration);
    EXPECT_EQ(0, n129.bytes);
    EXPECT_EQ(20, n129.busy);
    EXPECT_EQ(0u, n129.maxDuration);
}

TEST(SocketInflation, InternalBlockDecodesSumCodes) {
    Bytes stored = storedBlock(16396, 2, 2, {40, 50});
    put<uint64_t>(stored, 2056, 0xA000);
    put<uint64_t>(stored, 2064, 0xB000);
    put<uint32_t>(stored, 4104, 1);
    // Child 0: durations 3, bytes 6, count 2, busy 0.5; child 1: -3, 0, 1, 1.
    const int16_t words[2][4] = {{2, 4, 2, -2}, {2, 1, 0, 0}};
    const uint8_t mantissas[2][4] = {{64, 64, 0, 0}, {0x80 | 64, 0, 0, 0}};
    const uint32_t wordOffsets[4] = {4108, 4876, 5644, 6412};
    const uint32_t byteOffsets[4] = {4620, 5388, 6156, 6924};
    for (unsigned j = 0; j < 2; ++j)
        for (unsigned s = 0; s < 4; ++s) {
            put<int16_t>(stored, wordOffsets[s] + 2 * j, words[j][s]);
            stored[byteOffsets[s] + j] = mantissas[j][s];
        }
    put<uint64_t>(stored, 7180, 100);
    put<uint64_t>(stored, 7188, 200);
    putExtended(stored, 9228, 2.5L);
    putExtended(stored, 9240, 1.0L);
    putExtended(stored, 12300, 0.25L);
    putExtended(stored, 12312, 0.5L);
    put<uint32_t>(stored, 15372, 4);
    put<uint32_t>(stored, 15376, 4);

    Bytes block = fresh(25648);
    ASSERT_TRUE(SocketInflators::Internal().inflate(stored.data(), block.data()));
    SocketNode n = socketNode(block, 128);
    // With two children, node 128 is the root and sums its left child only, so these four are
    // child 0's decoded values.
    EXPECT_EQ(3, n.duration);
    EXPECT_EQ(6, n.bytes);
    EXPECT_EQ(2, n.count);
    EXPECT_EQ(0.5L, n.busy);
    EXPECT_EQ(100u, n.maxDuration);  // 200 from the right
    EXPECT_FALSE(n.durationLeft);
    EXPECT_EQ(4u, n.maxCount);  // a tie goes right
    EXPECT_FALSE(n.countLeft);
    EXPECT_EQ(1, n.byteRate);  // 2.5 stays on the left
    EXPECT_TRUE(n.byteRateLeft);
    EXPECT_EQ(0.25L, n.itemRate);
    EXPECT_FALSE(n.itemRateLeft);
    EXPECT_EQ(40u, leftLength(block, 128));
    // The child references start where the leaf form of 23596 bytes ends: 256 addresses, then the
    // 4-byte kind of the children.
    EXPECT_EQ(0xA000u, at<uint64_t>(block, 23596));
    EXPECT_EQ(0xB000u, at<uint64_t>(block, 23604));
    EXPECT_EQ(1u, at<uint32_t>(block, 23596 + 2048));
}

// ---------------------------------------------------------------------------
// Stored blocks from files

std::string compressed(const Bytes& b) {
    _jyx_telva_utl::ByteBlock z =
        _jyx_telva_pure_zlib::Compress::compressData(b.data(), unsigned(b.size()));
    // The length is passed along because compressed data may contain zero bytes, at which a plain
    // C string would end.
    return std::string(reinterpret_cast<const char*>(z.getData()), z.getLength());
}

// Looks the inflator up by kind, as the tests above do not, and reports a refused block as a null
// ByteBlock.
_jyx_telva_utl::ByteBlock inflate(const FlavorRegistry& registry, uint32_t kind,
                                  const std::string& bytes) {
    return BlockInflator::inflateStoredBlock(registry, SpiceIndex(kind), bytes.data(),
                                             uint32_t(bytes.size()));
}

TEST(StoredBlocks, DamagedBlocksAreRefused) {
    AnalogDatabaseConstructor constructors;
    FlavorRegistry registry;
    constructors.build(registry.getSpiceMap());
    // Kinds 28 to 31 are int attributes: tree, leaf block, internal, node.
    const uint32_t intLeaf = 29, intTree = 28, intNode = 31, longDoubleLeaf = 57;
    SpiceMap& map = registry.getSpiceMap();
    SpiceIndex wrongSize = map.append();
    // Keeps the int leaf's inflator but claims a data size of 1 GiB, so size and inflator
    // contradict each other.
    map[wrongSize.getValue()] = map[intLeaf];
    map[wrongSize.getValue()].dataSize = 1u << 30;
    SpiceIndex hugeBase = map.append();
    map[hugeBase.getValue()].inflator = InflatorRegistry::getClassID<BlockInflator>();
    map[hugeBase.getValue()].dataSize = 1u << 30;
    SpiceIndex unknownInflator = map.append();
    // 2568 is the stored size of the int leaf, so the same compressed block fits this kind
    // although its inflator cannot be found.
    map[unknownInflator.getValue()].dataSize = 2568;
    map[unknownInflator.getValue()].inflator = InflatorID(1000);
    SpiceIndex headless = map.append();
    // 100 bytes cannot hold even the lengths. The case below supplies exactly 100 bytes, so a size
    // mismatch cannot be the reason for refusing it.
    map[headless.getValue()].dataSize = 100;

    Bytes good = attributeLeaf<int>({5, 9, 9}, {10, 20, 30}, 3);
    std::string z = compressed(good);
    // The undamaged block has to inflate first; otherwise the null results below would prove
    // nothing about the damage.
    _jyx_telva_utl::ByteBlock block = inflate(registry, intLeaf, z);
    ASSERT_FALSE(block.isNull());
    ASSERT_EQ(25636u, block.getLength());
    Bytes inflated(block.getData(), block.getData() + block.getLength());
    checkNodes<int>(inflated, {{64, 9, false, 9, true, 14, 230, 1870, 2}});

    Bytes tooMany = good;
    // The count follows the 2048 bytes of lengths and the 4-byte kind. 257 is the first value
    // above the 256 slots.
    put<uint16_t>(tooMany, 2052, 257);
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);

    // Each case differs from the good call in its bytes or its kind. Cutting 6 bytes removes the
    // 4-byte zlib checksum and the last 2 bytes of compressed data.
    struct Case {
        const char* what;
        uint32_t kind;
        std::string bytes;
    } cases[] = {
        {"not zlib data", intLeaf, "not a zlib stream"},
        {"truncated zlib data", intLeaf, z.substr(0, z.size() - 6)},
        {"no bytes", intLeaf, std::string()},
        {"item count 257", intLeaf, compressed(tooMany)},
        {"one byte short", intLeaf, compressed(shorter)},
        {"one byte long", intLeaf, compressed(longer)},
        {"kind beyond the map", 1000, z},
        {"kind without size", intNode, z},
        {"tree kind, no inflator, other size", intTree, z},
        {"the layout of another value type", longDoubleLeaf, z},
        {"a data size other than the inflator's", wrongSize.getValue(), z},
        {"a huge data size for the base inflator", hugeBase.getValue(), z},
        {"no inflator and no room for a block head", headless.getValue(),
         compressed(Bytes(100, 1))},
        {"inflates far beyond any block", intLeaf, compressed(Bytes(1 << 20, 0))},
        {"two blocks in a row", intLeaf, z + z},
    };
    for (const Case& c : cases) EXPECT_TRUE(inflate(registry, c.kind, c.bytes).isNull()) << c.what;

    // A kind whose inflator this process does not know yields the stored
    // bytes when they have the kind's size.
    _jyx_telva_utl::ByteBlock raw = inflate(registry, unknownInflator.getValue(), z);
    // The size check is fatal because the comparison below reads good.size() bytes, also 2568,
    // from the result.
    ASSERT_EQ(2568u, raw.getLength());
    EXPECT_EQ(0, std::memcmp(raw.getData(), good.data(), good.size()));
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
