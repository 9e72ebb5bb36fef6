/*
 * Pins down the tables, number codes and record layouts on which the block format rests. The heap
 * tables are checked against a direct calculation of which subtrees hold items, and the two value
 * codes against hand-decoded edge cases. Records are stored into buffers prefilled with 0xEE and
 * read back at literal offsets, so a moved field shows even if store and load agree with each
 * other. The tree data goes the other way: raw bytes are written and the getters must find them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "analog_db/BlockTestSupport.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/Details.h"
#include "analog_db/format/TreeData.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;

// Puts a space after each byte, the last one included, so the expected strings must end in a space
// too.
std::string hex(const unsigned char* p, size_t n) {
    std::string s;
    // Room for two digits, the space and the terminating null.
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X ", p[i]);
        s += b;
    }
    return s;
}

TEST(HeapTables, RootsAndHeights) {
    struct Case {
        unsigned n;
        uint16_t root;
        uint8_t height;
    } cases[] = {{0, 0, 0},   {1, 256, 0}, {2, 128, 1}, {3, 64, 2}, {4, 64, 2},
                 {5, 32, 3},  {8, 32, 3},  {9, 16, 4},  {64, 4, 6}, {65, 2, 7},
                 {128, 2, 7}, {129, 1, 8}, {200, 1, 8}, {256, 1, 8}};
    // The height is the smallest h with 2^h >= n, and the root is 256 >> h. Five items need h = 3,
    // hence root 32. No items give 0 for both.
    for (const Case& c : cases) {
        EXPECT_EQ(c.root, Details::ROOT_NODE_POSITIONS[c.n]) << "n = " << c.n;
        EXPECT_EQ(c.height, Details::ROOT_HEIGHTS_IN_BLOCK[c.n]) << "n = " << c.n;
    }
}

// Position p is active when its subtree's first leaf holds one of n items.
bool holdsAnItem(unsigned p, unsigned n) {
    // Going to the left child until leaf level finds the subtree's lowest slot. Since items fill
    // the slots from 256 upward without gaps, that slot decides: 131 leads to 262, item 6,
    // inactive for n = 5. Position 0 would loop forever, so callers start at 1.
    unsigned first = p;
    while (first < 256) first *= 2;
    return first - 256 < n;
}

TEST(HeapTables, ActiveNodesAreThoseWhoseSubtreeHoldsAnItem) {
    for (unsigned p = 0; p < 256; ++p) EXPECT_EQ(0, Details::IS_ACTIVE_NODE[0][p]);
    for (unsigned n = 1; n <= 256; ++n)
        for (unsigned p = 1; p < 256; ++p)
            ASSERT_EQ(holdsAnItem(p, n), Details::IS_ACTIVE_NODE[n][p] != 0)
                << "n = " << n << ", p = " << p;
    // Leaf slots are valid positions here as well, although the table above is checked only for
    // inner nodes below 256.
    EXPECT_TRUE(Details::isActivePosition(258, 3));
    EXPECT_FALSE(Details::isActivePosition(259, 3));
    EXPECT_TRUE(Details::isActivePosition(129, 3));
    EXPECT_FALSE(Details::isActivePosition(131, 5));
}

TEST(ValueCodes, CompactCodesAtTheirEdges) {
    auto code = [](unsigned e, unsigned m, bool negative = false) {
        return uint16_t((m << 8) | e | (negative ? 0x80 : 0));
    };
    // One code is decoded into three types. From exponent 8 on the value is (256 + m) << (e - 8);
    // for 1 to 7 it shifts right instead, so e = 7, m = 128 gives 384 >> 1 = 192. Negative values
    // wrap in unsigned types. Bits beyond the type's width drop out: 257 << 32 is 0 in 32 bits.
    struct Case {
        uint16_t code;
        uint64_t u64;
        uint32_t u32;
        int32_t i32;
    } cases[] = {
        {code(0, 0), 0, 0, 0},
        {code(0, 1), 1, 1, 1},
        {code(0, 255), 255, 255, 255},
        {code(8, 0), 256, 256, 256},
        {code(8, 44), 300, 300, 300},      // 300 is stored as e = 8, m = 44
        {code(9, 244), 1000, 1000, 1000},  // 1000 (and 1001) as e = 9, m = 244
        {code(0, 5, true), uint64_t(0) - 5, uint32_t(0) - 5, -5},
        {code(9, 244, true), uint64_t(0) - 1000, uint32_t(0) - 1000, -1000},
        // The top bit of a 32-bit type.
        {code(31, 0), uint64_t(1) << 31, 0x80000000u, INT32_MIN},
        {code(31, 255), uint64_t(511) << 23, 0xFF800000u, int32_t(0xFF800000u)},
        // Exponents the writers never use still decode without fault.
        {code(1, 0), 2, 2, 2},
        {code(7, 128), 192, 192, 192},
        {code(40, 1), uint64_t(257) << 32, 0, 0},
        {code(127, 255), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.u64, decodeCompactCode<uint64_t>(c.code));
        EXPECT_EQ(c.u32, decodeCompactCode<uint32_t>(c.code));
        EXPECT_EQ(c.i32, decodeCompactCode<int32_t>(c.code));
    }
    // With exponent 63 the mantissa's implied ninth bit lands on the top bit of 64, which is the
    // most negative value when signed.
    EXPECT_EQ(uint64_t(1) << 63, decodeCompactCode<uint64_t>(code(63, 0)));
    EXPECT_EQ(INT64_MIN, decodeCompactCode<int64_t>(code(63, 0)));
    EXPECT_EQ(uint64_t(0x1FF) << 55, decodeCompactCode<uint64_t>(code(63, 255)));
}

TEST(ValueCodes, SocketSumCodesAtTheirEdges) {
    // The value is 2^(word >> 1) * (1 + low seven bits / 128), negated if bit 7 is set. Word 2
    // with byte 64 gives 2 * 1.5 = 3. The leading 1 rules out zero, so word 1 is set aside for it.
    struct Case {
        int16_t word;
        uint8_t byte;
        long double value;
    } cases[] = {
        {1, 0, 0},
        {1, 0xFF, 0},  // word 1 is 0 whatever the byte
        {0, 0, 1},
        {2, 64, 3},
        {4, 64, 6},
        {2, 0, 2},
        {-2, 0, 0.5L},
        {-1, 0, 0.5L},  // -1 >> 1 is -1
        {3, 127, 2 * (1 + 127 / 128.0L)},
        {2, 0x80 | 64, -3},
        {126, 0, 9223372036854775808.0L},  // 2^63
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, decodeSocketSum(c.word, c.byte)) << c.word << " " << int(c.byte);
}

TEST(StoredNumbers, ExtendedValuesInTwelveBytes) {
    // Eight little-endian mantissa bytes with an explicit leading bit, two bytes of sign and
    // exponent biased by 0x3FFF, two zero bytes. 3 is 1.5 * 2, hence C0 on top of the mantissa and
    // exponent 0x4000.
    struct Case {
        long double value;
        const char* bytes;
    } cases[] = {
        {1.0L, "00 00 00 00 00 00 00 80 FF 3F 00 00 "},
        {3.0L, "00 00 00 00 00 00 00 C0 00 40 00 00 "},
        {-2.0L, "00 00 00 00 00 00 00 80 00 C0 00 00 "},
        {0.0L, "00 00 00 00 00 00 00 00 00 00 00 00 "},
    };
    for (const Case& c : cases) {
        unsigned char b[12];
        // The fill shows that the two padding bytes are really written as zero and not left as
        // they were.
        std::memset(b, 0xEE, sizeof b);
        stored::storeExtended(b, c.value);
        EXPECT_EQ(c.bytes, hex(b, 12));
        EXPECT_EQ(c.value, stored::loadExtended(b));
    }
}

// The summary items at the fixed offsets of the format, for every width.
template <class T>
void checkAttributeItem(uint32_t minimumOffset, uint32_t countOffset, uint32_t size) {
    typedef typename AttributeTrack<AttributeTreeParams<T>>::AttributeInternalDataItem Item;
    typedef typename ValueType<T>::Value V;
    SCOPED_TRACE(size);
    // Fatal, because the buffer below is sized from the parameter while store() writes by the
    // item's own layout.
    ASSERT_EQ(size, Item::kSize);
    Item item;
    item.startTime = 0x0102030405060708ull;
    item.blockAddress = 0x1112131415161718ull;
    item.valueSum = 1.5L;
    item.integral = -2.0L;
    item.squareIntegral = 3.0L;
    // A bool is held as 0 or 1.
    const V maximum = std::is_same<T, bool>::value ? V(1) : V(7);
    const V minimum = std::is_same<T, bool>::value ? V(0) : V(2);
    item.maximum = maximum;
    item.minimum = minimum;
    item.itemCount = 4.0L;
    Bytes b(size, 0xEE);
    item.store(b.data());
    EXPECT_EQ(0x0102030405060708ull, at<uint64_t>(b, 0));
    EXPECT_EQ(0x1112131415161718ull, at<uint64_t>(b, 8));
    EXPECT_EQ(1.5L, extended(b, 16));
    EXPECT_EQ(-2.0L, extended(b, 28));
    EXPECT_EQ(3.0L, extended(b, 40));
    // A long double takes 12 bytes in the stored item but may take more in memory, so it has to be
    // read with the extended loader instead of a plain copy.
    if constexpr (sizeof(V) > 8) {
        EXPECT_EQ(7.0L, extended(b, 52));
        EXPECT_EQ(2.0L, extended(b, minimumOffset));
    } else {
        EXPECT_EQ(maximum, at<V>(b, 52));
        EXPECT_EQ(minimum, at<V>(b, minimumOffset));
    }
    EXPECT_EQ(4.0L, extended(b, countOffset));
    Item back = Item::load(b.data());
    EXPECT_EQ(item.startTime, back.startTime);
    EXPECT_EQ(item.maximum, back.maximum);
    EXPECT_EQ(item.minimum, back.minimum);
    EXPECT_EQ(item.itemCount, back.itemCount);
}

TEST(StoredNumbers, ItemLayoutsAgainstFixedOffsets) {
    // The maximum starts at 52, after two 8-byte fields and three 12-byte sums. The minimum
    // follows one value width later, and the count at the next multiple of 4: for char 53, then 54
    // rounded up to 56, for a size of 56 + 12 = 68.
    checkAttributeItem<char>(53, 56, 68);
    checkAttributeItem<bool>(53, 56, 68);
    checkAttributeItem<unsigned short>(54, 56, 68);
    checkAttributeItem<int>(56, 60, 72);
    // The offsets equal those of int, so this type is stored in 4 bytes whatever width the
    // platform gives unsigned long.
    checkAttributeItem<StoredUnsignedLong>(56, 60, 72);
    checkAttributeItem<float>(56, 60, 72);
    checkAttributeItem<long long>(60, 68, 80);
    checkAttributeItem<double>(60, 68, 80);
    checkAttributeItem<long double>(64, 76, 88);

    SocketTrack::SocketInternalDataItem item;
    // A different number in each field makes two swapped fields visible.
    item.startTime = 1;
    item.blockAddress = 2;
    item.durationSum = 3;
    item.byteSum = 4;
    item.itemCount = 5;
    item.busySum = 6;
    item.lastEndTime = 7;
    item.maximumDuration = 8;
    item.maximumCount = 9;
    item.maximumByteRate = 10;
    item.maximumItemRate = 11;
    Bytes b(108, 0xEE);
    item.store(b.data());
    EXPECT_EQ(1u, at<uint64_t>(b, 0));
    EXPECT_EQ(2u, at<uint64_t>(b, 8));
    EXPECT_EQ(3, extended(b, 16));
    EXPECT_EQ(4, extended(b, 28));
    EXPECT_EQ(5, extended(b, 40));
    EXPECT_EQ(6, extended(b, 52));
    EXPECT_EQ(7u, at<uint64_t>(b, 64));
    EXPECT_EQ(8u, at<uint64_t>(b, 72));
    EXPECT_EQ(9u, at<uint32_t>(b, 80));
    EXPECT_EQ(10, extended(b, 84));
    EXPECT_EQ(11, extended(b, 96));
    EXPECT_EQ(11, SocketTrack::SocketInternalDataItem::load(b.data()).maximumItemRate);
}

TEST(StoredNumbers, TreeDataAndBuilderStateOffsets) {
    TreeData tree;
    std::memset(tree.bytes, 0, sizeof tree.bytes);
    Bytes b(92, 0);
    put<uint32_t>(b, 0, 61);
    put<uint64_t>(b, 4, 0xAABBCCDD11223344ull);
    put<uint64_t>(b, 12, 100);
    put<uint64_t>(b, 20, 900);
    put<int32_t>(b, 28, -1);
    // The level is a single byte. Bytes 33 to 35 stay unused, so that the item count starts at 36.
    b[32] = 3;
    put<uint64_t>(b, 36, 77777);
    put<uint32_t>(b, 44, 68);
    put<uint32_t>(b, 48, 12);
    put<uint32_t>(b, 52, 72);
    put<uint32_t>(b, 56, 2568);
    put<uint32_t>(b, 60, 17420);
    put<uint32_t>(b, 64, 29);
    put<uint32_t>(b, 68, 30);
    put<uint32_t>(b, 72, 31);
    put<uint64_t>(b, 76, 5000);
    put<uint64_t>(b, 84, 6000);
    // 92 is the end of the last field, 84 + 8. Several 8-byte fields, such as those at 4, 12 and
    // 76, are only 4-aligned within the record.
    std::memcpy(tree.bytes, b.data(), 92);
    EXPECT_EQ(61u, tree.getTreeKind());
    EXPECT_EQ(0xAABBCCDD11223344ull, tree.getRootAddress());
    EXPECT_EQ(100u, tree.getFirstTime());
    EXPECT_EQ(900u, tree.getEndTime());
    // The root kind is read as signed, so -1 must not come back as a large positive number.
    EXPECT_EQ(-1, tree.getRootKind());
    EXPECT_EQ(3, tree.getRootLevel());
    EXPECT_EQ(77777u, tree.getItemCount());
    EXPECT_EQ(68u, tree.getStateSize());
    EXPECT_EQ(12u, tree.getLeafItemSize());
    EXPECT_EQ(72u, tree.getInternalItemSize());
    EXPECT_EQ(2568u, tree.getLeafPrimarySize());
    EXPECT_EQ(17420u, tree.getInternalPrimarySize());
    EXPECT_EQ(29u, tree.getLeafBlockKind());
    EXPECT_EQ(30u, tree.getInternalBlockKind());
    EXPECT_EQ(31u, tree.getNodeKind());
    EXPECT_EQ(5000u, tree.getLeafState());
    EXPECT_EQ(6000u, tree.getParentItem());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
