// The socket builders: the sum code, busy times, the extremes of calls with
// and without data, and the peak rule above the leaf level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analog_db/BuilderTestSupport.h"
#include "support/TclTestSupport.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
typedef SocketTrack::SocketInternalDataItem Item;

TEST(SocketSumCode, RoundTripsWithSevenBitsOfSignificand) {
    struct Case {
        long double value;
        int16_t word;
        uint8_t byte;
    } cases[] = {
        {0, 1, 0},           // 0 is the word 1
        {1, 0, 0},           // 1 * 2^0
        {3, 2, 64},          // 1.5 * 2^1
        {-3, 2, 64 | 0x80},  // the sign in bit 7 of the byte
        {0.375L, -4, 64},    // 1.5 * 2^-2: the word 2e as 16 bits
        {1e10L, 66, 21},     // 1.16415... * 2^33, truncated to 21/128
    };
    for (const Case& c : cases) {
        int16_t word;
        uint8_t byte;
        encodeSocketSum(c.value, word, byte);
        EXPECT_EQ(c.word, word) << (double)c.value;
        EXPECT_EQ(c.byte, byte) << (double)c.value;
    }
    for (long double x : {1.0L, 255.0L, 256.0L, 12345.0L, -7.0L, 1e-9L, 5e30L}) {
        int16_t word;
        uint8_t byte;
        encodeSocketSum(x, word, byte);
        long double back = decodeSocketSum(word, byte);
        EXPECT_LE(std::fabs(back), std::fabs(x)) << (double)x;
        EXPECT_GT(std::fabs(back), std::fabs(x) * (1 - 1.0L / 128)) << (double)x;
    }
}

class SocketBuildersTest : public tcl_test::TclTest {};

TEST_F(SocketBuildersTest, BusyTimesSumsAndExtremesOfALeafBlock) {
    BuilderDatabase b;
    // A long call, a call without data inside it, a short call after it
    // still inside the long one, and a call of duration 0.
    StoredTree t =
        b.socket("s", {{0, 100, 10, 1}, {20, 10, 0, 9}, {50, 5, 5, 2}, {300, 0, 8, 3}}, 400);
    ASSERT_TRUE(t.ok()) << t.problem;
    ASSERT_EQ(4u, t.slots.size());
    // Each call is busy up to the next call or to the latest end so far.
    EXPECT_EQ(20u, t.slots[0].busy);
    EXPECT_EQ(30u, t.slots[1].busy);  // its own end is 30, the long call's 100
    EXPECT_EQ(50u, t.slots[2].busy);  // up to 100, not to the next call at 300
    EXPECT_EQ(0u, t.slots[3].busy);
    EXPECT_EQ(100u, t.slots[0].duration);
    EXPECT_EQ(0u, t.slots[1].bytes);
    EXPECT_EQ(2u, t.slots[2].count);

    Item s = Item::load(b.summary("s"));
    EXPECT_EQ(115, s.durationSum);
    EXPECT_EQ(23, s.byteSum);
    EXPECT_EQ(4, s.itemCount);
    EXPECT_EQ(100, s.busySum);
    EXPECT_EQ(300u, s.lastEndTime);  // the end of the last call
    // The call without data takes no part in the extremes (its count of 9
    // is not the maximum); the call of duration 0 raises no rate.
    EXPECT_EQ(100u, s.maximumDuration);
    EXPECT_EQ(3u, s.maximumCount);
    EXPECT_EQ(1, s.maximumByteRate);
    EXPECT_EQ(0.2L, s.maximumItemRate);
}

// Above the leaf level the peak rates are the children's sum over sum; each
// child's own peaks are stored in the internal block.
TEST_F(SocketBuildersTest, InternalPeaksAreChildSumOverSum) {
    BuilderDatabase b;
    std::vector<Call> calls;
    for (int i = 0; i < 300; ++i) calls.push_back({uint64_t(10 * i), 10, 10, 1});
    calls[5] = {50, 1, 100, 4};  // the first block's peak: 100 bytes per tick
    StoredTree t = b.socket("s", calls, 3000);
    ASSERT_TRUE(t.ok()) << t.problem;
    EXPECT_EQ(1, t.rootLevel);
    ASSERT_EQ(2u, t.children.size());
    const StoredChild& first = t.children[0];
    EXPECT_EQ(100, first.maximumByteRate);
    EXPECT_EQ(1, first.maximumItemRate);
    EXPECT_EQ(10u, first.maximumDuration);
    EXPECT_EQ(4u, first.maximumCount);
    // Sum codes keep seven bits: 2551 ticks read as 2544.
    EXPECT_EQ(2544, first.durationSum);
    EXPECT_EQ(256, first.itemCount);
    EXPECT_EQ(1, t.children[1].maximumByteRate);

    Item s = Item::load(b.summary("s"));
    long double firstBytes = 255 * 10 + 100, firstDuration = 255 * 10 + 1;
    EXPECT_EQ(firstBytes / firstDuration, s.maximumByteRate);
    EXPECT_EQ(256 / firstDuration, s.maximumItemRate);
    EXPECT_EQ(10u, s.maximumDuration);
    EXPECT_EQ(4u, s.maximumCount);
    EXPECT_EQ(299 * 10 + 1, s.durationSum);
    EXPECT_EQ(300, s.itemCount);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
