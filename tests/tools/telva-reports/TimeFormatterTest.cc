// Times of the reports: ticks of any resolution as exact decimals of a unit,
// and range ends in a unit as ticks, through 64-bit products and beyond.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "telva-reports/ReportTools.h"

namespace {

using _jyx_telva_v2::report_tools::parseCount;
using _jyx_telva_v2::report_tools::TimeFormatter;
using _jyx_telva_v2::report_tools::unitFemtoseconds;

TEST(TimeFormatterTest, TicksAreExactDecimalsOfTheUnit) {
    const uint64_t max = UINT64_MAX;
    struct Case {
        uint64_t resolution;  // fs per tick
        const char* unit;
        uint64_t ticks;
        const char* text;
    } cases[] = {
        {1000, "ns", 0, "0"},
        {1000, "ns", 1, "0.001"},
        {1000, "ns", 1500, "1.5"},
        {1000, "ps", 1500, "1500"},
        {1000, "s", 1, "0.000000000001"},
        {1000000, "us", 100, "0.1"},
        {1000000, "fs", 10, "10000000"},
        {1, "fs", max, "18446744073709551615"},
        {1, "ns", max, "18446744073709.551615"},
        // Products past 2^64 fs.
        {1000, "fs", max, "18446744073709551615000"},
        {1000000000000000, "s", max, "18446744073709551615"},
        {1000000, "ms", uint64_t(1) << 63, "9223372036854.775808"},
        // A resolution that is no power of ten, and a damaged one of 0.
        {2500, "ps", 3, "7.5"},
        {0, "fs", 7, "7"},
    };
    for (const Case& c : cases) {
        uint64_t unit = 0;
        ASSERT_TRUE(unitFemtoseconds(c.unit, unit)) << c.unit;
        TimeFormatter times(c.resolution, unit);
        EXPECT_EQ(c.text, times.format(c.ticks))
            << c.ticks << " ticks of " << c.resolution << " fs in " << c.unit;
    }
}

TEST(TimeFormatterTest, RangeEndsAreTheTicksInside) {
    const uint64_t max = UINT64_MAX;
    struct Case {
        uint64_t resolution;
        const char* unit;
        uint64_t count;
        uint64_t first;  // first tick at or after
        uint64_t last;   // last tick at or before
    } cases[] = {
        {1000, "ns", 0, 0, 0},
        {1000, "ns", 5, 5000, 5000},
        {1000, "fs", 1, 1, 0},
        {1000, "fs", 1999, 2, 1},
        {1000000, "ns", 10, 10, 10},
        // 10 us in fs ticks: above 2^31 (and 2^32).
        {1, "us", 10, 10000000000, 10000000000},
        // Counts whose ticks lie past 2^64 stay at the last tick.
        {1, "s", max, max, max},
        {1000, "us", 20000000000000, max, max},
    };
    for (const Case& c : cases) {
        uint64_t unit = 0;
        ASSERT_TRUE(unitFemtoseconds(c.unit, unit));
        TimeFormatter times(c.resolution, unit);
        EXPECT_EQ(c.first, times.firstTickAtOrAfter(c.count)) << c.count << " " << c.unit;
        EXPECT_EQ(c.last, times.lastTickAtOrBefore(c.count)) << c.count << " " << c.unit;
    }
}

TEST(TimeFormatterTest, CountsAndUnitsOfCommandLines) {
    uint64_t v = 0;
    EXPECT_TRUE(parseCount("0", v));
    EXPECT_EQ(0u, v);
    EXPECT_TRUE(parseCount("4294967296", v));
    EXPECT_EQ(4294967296u, v);
    EXPECT_TRUE(parseCount("18446744073709551615", v));
    EXPECT_EQ(UINT64_MAX, v);
    for (const char* bad :
         {"", "-1", "+1", " 1", "1 ", "1e3", "0x10", "18446744073709551616", "abc"})
        EXPECT_FALSE(parseCount(bad, v)) << bad;
    for (const char* unit : {"fs", "ps", "ns", "us", "ms", "s"})
        EXPECT_TRUE(unitFemtoseconds(unit, v));
    for (const char* unit : {"", "NS", "sec", "cycles", "m"})
        EXPECT_FALSE(unitFemtoseconds(unit, v)) << unit;
}

}  // namespace
