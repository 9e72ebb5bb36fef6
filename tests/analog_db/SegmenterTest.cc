// The equal-segment splitter: worked examples, the last segment's exact end
// and cut, and a table of random ranges whose segments must tile the range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analog_db/read/Segmenter.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

struct Seg {
    uint64_t time, length;
    int id;
    bool operator==(const Seg& o) const {
        return time == o.time && length == o.length && id == o.id;
    }
};
std::ostream& operator<<(std::ostream& out, const Seg& s) {
    return out << "(" << s.time << "," << s.length << "," << s.id << ")";
}

std::vector<Seg> all(uint64_t start, uint64_t end, uint32_t count, uint64_t cut) {
    std::vector<Seg> segs;
    GenericSegmenter s(start, end, count, cut);
    while (s.hasSegment()) {
        segs.push_back({s.getSegmentTime(), s.getSegmentLength(), s.getSegmentID()});
        if (!s.procede()) break;
    }
    EXPECT_FALSE(s.hasSegment());
    EXPECT_FALSE(s.procede());
    return segs;
}

TEST(GenericSegmenterTest, WorkedExamples) {
    struct Case {
        uint64_t start, end;
        uint32_t count;
        uint64_t cut;
        std::vector<Seg> expected;
    } cases[] = {
        {0, 100, 4, 0, {{0, 25, 4}, {25, 25, 3}, {50, 25, 2}, {75, 25, 1}}},
        // The first segment is shorter than a tick: skipped, id 4 never seen.
        {0, 2, 4, 0, {{0, 1, 3}, {1, 1, 1}}},
        {0, 100, 4, 10, {{0, 25, 4}, {25, 25, 3}, {50, 25, 2}, {75, 15, 1}}},
        {10, 11, 1, 0, {{10, 1, 1}}},
        {5, 5, 3, 0, {}},
        {6, 5, 3, 0, {}},
        {0, 100, 0, 0, {}},
        // A cut as large as the last segment leaves it one tick.
        {0, 100, 4, 25, {{0, 25, 4}, {25, 25, 3}, {50, 25, 2}, {75, 1, 1}}},
        {0, 100, 4, 1000, {{0, 25, 4}, {25, 25, 3}, {50, 25, 2}, {75, 1, 1}}},
        {0, 100, 1, 99, {{0, 1, 1}}},
        {0, 3, 2, 0, {{0, 1, 2}, {1, 2, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, all(c.start, c.end, c.count, c.cut))
            << c.start << ".." << c.end << " / " << c.count << " cut " << c.cut;
}

// A bound (a run's end) cuts the segment that holds it and drops those
// after it, without moving the segments before it.
// A run time R: the segment holding R ends right after it (it holds the
// events at R), its run length ends at R, and no segment after it is handed
// out; a segment starting at R has one tick and no run length.
TEST(GenericSegmenterTest, ARunTimeEndsTheDivisionWithoutMovingIt) {
    auto seen = [](GenericSegmenter& s) {
        std::string out;
        for (; s.hasSegment(); s.procede())
            out += "(" + std::to_string(s.getSegmentTime()) + "," +
                   std::to_string(s.getSegmentLength()) + "," + std::to_string(s.getRunLength()) +
                   "," + std::to_string(s.getSegmentID()) + ")";
        return out;
    };
    struct Case {
        uint64_t start, end;
        uint32_t count;
        uint64_t cut, runTime;
        const char* expected;  // (time,length,run length,id)...
    } cases[] = {
        {0, 100, 4, 0, 60, "(0,25,25,4)(25,25,25,3)(50,11,10,2)"},
        {0, 100, 4, 0, 50, "(0,25,25,4)(25,25,25,3)(50,1,0,2)"},
        {0, 100, 4, 0, 49, "(0,25,25,4)(25,25,24,3)"},
        {0, 100, 4, 0, 51, "(0,25,25,4)(25,25,25,3)(50,2,1,2)"},
        {0, 100, 4, 0, 99, "(0,25,25,4)(25,25,25,3)(50,25,25,2)(75,25,24,1)"},
        {0, 100, 4, 0, 100, "(0,25,25,4)(25,25,25,3)(50,25,25,2)(75,25,25,1)"},
        {0, 100, 4, 10, 80, "(0,25,25,4)(25,25,25,3)(50,25,25,2)(75,6,5,1)"},
        {0, 100, 4, 10, 95, "(0,25,25,4)(25,25,25,3)(50,25,25,2)(75,15,15,1)"},
        // A range starting at the run time: its one tick.
        {10, 100, 3, 0, 10, "(10,1,0,3)"},
        {10, 100, 3, 0, 9, ""},
        {0, 2, 4, 0, 1, "(0,1,1,3)(1,1,0,1)"},
        {0, 2, 4, 0, 0, "(0,1,0,3)"},
        // Without a run time the division is whole, to the largest tick.
        {0, 100, 2, 0, GenericSegmenter::kNoRunTime, "(0,50,50,2)(50,50,50,1)"},
        {UINT64_MAX - 4, UINT64_MAX, 2, 0, GenericSegmenter::kNoRunTime,
         "(18446744073709551611,2,2,2)(18446744073709551613,2,2,1)"},
        {UINT64_MAX - 4, UINT64_MAX, 2, 0, UINT64_MAX - 3, "(18446744073709551611,2,1,2)"},
    };
    for (const Case& c : cases) {
        GenericSegmenter s(c.start, c.end, c.count, c.cut, c.runTime);
        EXPECT_EQ(c.expected, seen(s)) << c.start << ".." << c.end << " / " << c.count << " cut "
                                       << c.cut << " run time " << c.runTime;
    }
    // A window of a cut division ends at the run time too.
    GenericSegmenter division(0, 100, 4, 0, 60);
    division.skip(1);
    GenericSegmenter window(division, 5);
    EXPECT_EQ("(25,25,25,3)(50,11,10,2)", seen(window));
}

// Random ranges, from tiny to near 2^64: segments follow each other without
// gap, the last ends exactly at end - cut (clamped), ids fall, the last id
// is 1, and no segment is empty.
TEST(GenericSegmenterTest, SegmentsTileTheRange) {
    std::mt19937_64 random(20240613);
    for (int round = 0; round < 3000; ++round) {
        int magnitude = int(random() % 64);
        uint64_t span = (random() >> (63 - magnitude)) + 1;
        uint64_t start = random() % (UINT64_MAX - span);
        uint64_t end = start + span;
        uint32_t count = uint32_t(1 + random() % (round % 3 == 0 ? 5000 : 40));
        uint64_t cut = round % 4 == 0 ? random() % (span / count + 2) : 0;
        std::vector<Seg> segs = all(start, end, count, cut);
        SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end) + " / " +
                     std::to_string(count) + " cut " + std::to_string(cut));
        ASSERT_FALSE(segs.empty());
        ASSERT_LE(segs.size(), count);
        EXPECT_EQ(start, segs.front().time);
        EXPECT_EQ(1, segs.back().id);
        for (size_t i = 0; i < segs.size(); ++i) {
            EXPECT_NE(0u, segs[i].length);
            if (i + 1 < segs.size()) {
                EXPECT_EQ(segs[i].time + segs[i].length, segs[i + 1].time);
                EXPECT_GT(segs[i].id, segs[i + 1].id);
            }
        }
        uint64_t lastSpan = end - segs.back().time;
        uint64_t expectedCut = cut < lastSpan ? cut : lastSpan - 1;
        EXPECT_EQ(end - expectedCut, segs.back().time + segs.back().length);
        if (span >= count) {
            EXPECT_EQ(count, segs.size());
            // Equal segments: lengths differ by at most one tick (the
            // last one apart, which the cut shortens).
            uint64_t lo = UINT64_MAX, hi = 0;
            for (size_t i = 0; i + 1 < segs.size(); ++i) {
                lo = std::min(lo, segs[i].length);
                hi = std::max(hi, segs[i].length);
            }
            if (segs.size() > 2 && span < (uint64_t(1) << 62)) {
                EXPECT_LE(hi - lo, 1u);
            }
        }
    }
}

// A division handed out window after window (as the line readers walk long
// divisions) gives exactly the segments it gives in one go: the same times,
// lengths and ids, also where empty segments are skipped and at the cut
// last segment.
TEST(GenericSegmenterTest, WindowsHandOutTheSegmentsOfTheDivision) {
    std::mt19937_64 random(20240614);
    for (int round = 0; round < 400; ++round) {
        uint64_t span = 1 + random() % (round % 2 == 0 ? 3000 : 1000000);
        uint64_t start = random() % 1000000;
        uint32_t count = uint32_t(1 + random() % 2000);
        uint64_t cut = round % 3 == 0 ? random() % 50 : 0;
        uint32_t window = uint32_t(1 + random() % (round % 4 == 0 ? 3 : 300));
        SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(span) + " / " +
                     std::to_string(count) + " cut " + std::to_string(cut) + " windows of " +
                     std::to_string(window));
        std::vector<Seg> whole = all(start, start + span, count, cut);
        std::vector<Seg> windowed;
        GenericSegmenter division(start, start + span, count, cut);
        size_t windows = 0;
        do {
            GenericSegmenter w(division, window);
            size_t before = windowed.size();
            for (; w.hasSegment(); w.procede())
                windowed.push_back({w.getSegmentTime(), w.getSegmentLength(), w.getSegmentID()});
            EXPECT_FALSE(w.procede());
            ASSERT_LE(windowed.size() - before, window);
            ++windows;
        } while (division.skip(window));
        EXPECT_FALSE(division.hasSegment());
        EXPECT_EQ(whole, windowed);
        EXPECT_EQ((whole.size() + window - 1) / window + (whole.empty() ? 1 : 0), windows);
    }
    GenericSegmenter division(0, 100, 4, 0);
    GenericSegmenter none(division, 0);
    EXPECT_FALSE(none.hasSegment());
}

// Truncation to ticks: toward zero, exact over the whole tick range, 0 for
// what lies below 0 and the largest tick at and beyond 2^64.
TEST(TruncateToTicksTest, TruncatesTowardZeroOverTheWholeRange) {
    const long double two63 = 9223372036854775808.0L, two64 = 18446744073709551616.0L;
    struct Case {
        long double x;
        uint64_t ticks;
    };
    // clang-format off
    const Case cases[] = {
        {0.0L, 0},                    {-0.0L, 0},
        {-1.5L, 0},                   {std::nanl(""), 0},
        {0.25L, 0},                   {0.999999L, 0},
        {1.0L, 1},                    {1.75L, 1},
        {2.5L, 2},                    {3.5L, 3},
        {1e6L + 0.999L, 1000000},     {4503599627370496.5L, 4503599627370496u},
        {two63 - 0.5L, 9223372036854775807u},
        {two63, 9223372036854775808u}, {two63 + 1.0L, 9223372036854775809u},
        {two64 - 1.0L, UINT64_MAX},   {two64, UINT64_MAX},
        {two64 * 2, UINT64_MAX},      {std::numeric_limits<long double>::infinity(), UINT64_MAX},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(truncateToTicks(c.x), c.ticks) << double(c.x);
    // Every fraction of a tick is dropped, far from 0 too (2^60 leaves three
    // bits of fraction).
    for (uint64_t t :
         {uint64_t(7), uint64_t(123456789), uint64_t(1) << 40, (uint64_t(1) << 60) + 3})
        for (long double f : {0.0L, 0.125L, 0.5L, 0.875L})
            EXPECT_EQ(truncateToTicks(static_cast<long double>(t) + f), t) << t << " " << double(f);
}

TEST(NullSegmenterTest, HasNoSegment) {
    NullSegmenter s;
    EXPECT_FALSE(s.hasSegment());
    EXPECT_FALSE(s.procede());
    EXPECT_TRUE(s.segmentDone());
    EXPECT_EQ(0u, s.getSegmentLength());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
