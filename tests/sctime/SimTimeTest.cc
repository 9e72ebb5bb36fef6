// Simulated time: units, conversions, the printed form and time texts.
#include <cmath>
#include <string>

#include "sctime/SimTime.h"
#include "support/TclTestSupport.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace sctime_test {
namespace {

using namespace _jyx_telva_sctime;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::StringBuffer;

// Held as a plain number so that it fits the ticks column of the case tables.
const unsigned long long kInvalid = SimTime::INVALID;

// Takes the time by base reference, and printing still depends on the actual object: a
// SimTimeWithDelta passed here shows its delta too.
std::string printed(const SimTime& time, const TimeParams& params, bool brief = false) {
    StringBuffer out(80, true);
    if (brief) {
        time.print_brief(out, params);
    } else {
        time.print(out, params);
    }
    return out.makeString();
}

// Names match as a whole and without regard to case: "Ns" is found, while the prefix "f", the
// longer "fss" and "ns " with a trailing blank are not. An unknown, empty or null name gives a
// null pointer.
TEST(TimeUnitTest, NamesAndIdentity) {
    struct Case {
        const char* name;
        const TimeUnit* unit;
    };
    const Case cases[] = {
        {"fs", &FS_UNIT},    {"FS", &FS_UNIT}, {"ps", &PS_UNIT}, {"Ns", &NS_UNIT},
        {"uS", &US_UNIT},    {"ms", &MS_UNIT}, {"s", &SEC_UNIT}, {"S", &SEC_UNIT},
        {"cycles", nullptr}, {"sec", nullptr}, {"", nullptr},    {nullptr, nullptr},
        {"f", nullptr},      {"fss", nullptr}, {"xs", nullptr},  {"ns ", nullptr},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed, hence the substitute text.
        EXPECT_EQ(TimeUnit::get(c.name), c.unit) << (c.name != nullptr ? c.name : "null");
    }
    EXPECT_EQ(&TimeUnit::get_ex("NS"), &NS_UNIT);
    // get_ex() throws where get() returns null. Exceptions are thrown as pointers here, so the
    // handler has to catch a pointer, and the text ends with a newline.
    try {
        TimeUnit::get_ex("sec");
        ADD_FAILURE() << "sec was taken as a unit";
    } catch (Exception* e) {
        EXPECT_STREQ(e->toString().c_str(), "Invalid time unit\n");
    }
    EXPECT_EQ(SEC_UNIT.femtoseconds, 1e15L);
    // The unit carries this name, yet get("cycles") above does not find it: cycles cannot be asked
    // for by name.
    EXPECT_STREQ(CYCLES_UNIT.name, "cycles");
}

TEST(TimeParamsTest, ConversionsRoundHalfUpAndStopAt2To63) {
    struct Case {
        long double magnitude;
        long double factor;
        bool ok;
        unsigned long long ticks;  // 99 when untouched
    };
    const Case cases[] = {
        {-1, 1, false, 99},
        {-0.0001L, 1000, false, 99},
        {0, 1000, true, 0},
        {0.4L, 1, true, 0},
        {0.5L, 1, true, 1},
        {0.6L, 1, true, 1},
        {1.5L, 1000, true, 1500},
        {9223372036854775806.0L, 1, true, 9223372036854775806ULL},
        {9223372036854775807.0L, 1, false, 99},
        {1e30L, 1, false, 99},
        {1, -5, false, 99},
        {NAN, 1, false, 99},
    };
    for (const Case& c : cases) {
        // The preset 99 shows that a refused conversion leaves the output argument as it was.
        unsigned long long ticks = 99;
        EXPECT_EQ(TimeParams::convertMagnitudeTo64BitValue(c.magnitude, c.factor, ticks), c.ok)
            << (double)c.magnitude << " x " << (double)c.factor;
        EXPECT_EQ(ticks, c.ticks) << (double)c.magnitude;
    }
    // One tick is 1000 fs and the default unit has 1000 ticks, hence 1 ns. So 2.5 gives 2500
    // ticks, and 2.5 us gives 2.5 x 1000000 = 2500000.
    TimeParams params(1000, 1000);
    unsigned long long ticks = 0;
    EXPECT_TRUE(params.convertMagnitudeTo64BitValue(2.5L, ticks));  // default unit
    EXPECT_EQ(ticks, 2500u);
    EXPECT_TRUE(params.convertMagnitudeTo64BitValue(2.5L, US_UNIT, ticks));
    EXPECT_EQ(ticks, 2500000u);
    // A null unit stands for the default unit: 7 x 1000 = 7000 ticks.
    EXPECT_TRUE(params.convertMagnitudeTo64BitValue(7, (const TimeUnit*)nullptr, ticks));
    EXPECT_EQ(ticks, 7000u);
}

// The product of resolution and ticks per unit, in femtoseconds, selects the name: 1000 x 1000 =
// 1e6 gives "ns", 0.5 x 2 = 1 gives "fs". A product that matches no unit, such as 3 x 1, falls
// back to "ns". The name for seconds is "sec", which TimeUnit::get() does not accept.
TEST(TimeParamsTest, DefaultUnitNames) {
    struct Case {
        double resolution;
        unsigned long long ticksPerUnit;
        const char* name;
    };
    const Case cases[] = {
        {1000, 1000, "ns"},
        {1000, 1000000000000ULL, "sec"},
        {3, 1, "ns"},
        {1, 1, "fs"},
        {1000, 1, "ps"},
        {1, 1000000000ULL, "us"},
        {1000, 1000000000ULL, "ms"},
        {0.5, 2, "fs"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(TimeParams(c.resolution, c.ticksPerUnit).getDefaultTimeUnitName(), c.name)
            << c.resolution << " " << c.ticksPerUnit;
    }
}

// The unit is the largest one that gives at least 1, and the decimals reach down to one tick: 1500
// ticks of 1000 fs are 1.500 ns, and 2 s in such ticks needs twelve decimals. The brief form drops
// trailing zeros after the point only, so "100 ps" stays whole. Zero has no unit, and the invalid
// time prints as nothing.
TEST(SimTimeTest, PrintedForms) {
    struct Case {
        double resolution;
        unsigned long long ticks;
        // When set, the bare tick count is printed and the resolution plays no part.
        bool cycles;
        const char* full;
        const char* brief;
    };
    const Case cases[] = {
        {1000, 2, false, "2 ps", "2 ps"},
        {1000, 1500, false, "1.500 ns", "1.5 ns"},
        {1000, 2000, false, "2.000 ns", "2 ns"},
        {1000, 2000000000000ULL, false, "2.000000000000 s", "2 s"},
        {1, 500, false, "500 fs", "500 fs"},
        {0.1, 5, false, "0.5 fs", "0.5 fs"},
        {1000, 1234567, false, "1.234567 us", "1.234567 us"},
        {1000, 2500000, false, "2.500000 us", "2.5 us"},
        {1000, 999, false, "999 ps", "999 ps"},
        {1000, 100, false, "100 ps", "100 ps"},
        {1000, 0, false, "0", "0"},
        {1000, kInvalid, false, "", ""},
        {1000, 1234, true, "1234 cycles", "1234 cycles"},
        {1e6, 3, false, "3 ns", "3 ns"},
        {1e6, 3000, false, "3.000 us", "3 us"},
    };
    for (const Case& c : cases) {
        // The ticks per default unit stay at 1000 in all cases, yet the printed units vary: they
        // follow from the size of the time, not from the default unit.
        TimeParams params(c.resolution, 1000, c.cycles);
        SimTime time(c.ticks);
        EXPECT_EQ(printed(time, params), c.full) << c.ticks << " at " << c.resolution;
        EXPECT_EQ(printed(time, params, true), c.brief) << c.ticks << " at " << c.resolution;
    }
    // The invalid time has no unit, so code using a representation has to check the unit for null
    // before reading its name.
    TimeRepresentation invalid = SimTime(kInvalid).getTimeRepresentation(TimeParams());
    EXPECT_EQ(invalid.unit, nullptr);
    EXPECT_EQ(invalid.magnitude, -1.0L);
    TimeRepresentation ns = SimTime(1500).getTimeRepresentation(TimeParams());
    EXPECT_EQ(ns.unit, &NS_UNIT);
    EXPECT_EQ(ns.precision, 3);
}

// With ticks of 1 ps, 1500 ticks are 1.5 ns or 1500 ps, and a null unit means the default ns. The
// exact comparisons hold because 1.5 has an exact binary form.
TEST(SimTimeTest, MagnitudesAndConstruction) {
    TimeParams params(1000, 1000);
    SimTime time(1500);
    EXPECT_EQ(time.getMagnitude(params), 1.5L);
    EXPECT_EQ(time.getMagnitude(NS_UNIT, params), 1.5L);
    EXPECT_EQ(time.getMagnitude(&PS_UNIT, params), 1500.0L);
    EXPECT_EQ(time.getMagnitude((const TimeUnit*)nullptr, params), 1.5L);
    EXPECT_EQ(SimTime(1.5L, &NS_UNIT, params).getTicks(), 1500u);
    EXPECT_EQ(SimTime(2, US_UNIT, params).getTicks(), 2000000u);
    EXPECT_EQ(SimTime(1.5L, params).getTicks(), 1500u);
    // A failed conversion gives 0 ticks, not the invalid time.
    EXPECT_EQ(SimTime(-1, params).getTicks(), 0u);
    EXPECT_EQ(SimTime(1e30L, &SEC_UNIT, params).getTicks(), 0u);
    // The invalid time is a separate value, so isValid() does not reveal a failed conversion,
    // which looks like a true time 0.
    EXPECT_FALSE(SimTime(kInvalid).isValid());
}

// Reading a time from text needs a current Tcl interpreter, which the base fixture provides.
class TimeTextTest : public tcl_test::TclTest {
  protected:
    // Ticks of 1 ps and a default unit of 1 ns, so a bare "12" means 12000 ticks.
    TimeParams params{1000, 1000};
};

// Blanks around the number, the point and the unit are ignored, but two groups of digits are not
// joined: "1 . 5 us" is read, "12 3 ns" is refused. Fractions of a tick are rounded, so 600 fs is
// 0.6 ticks and gives 1, while 3 fs gives 0. A missing number counts as 0. Signs, exponents and
// commas are refused, as are times from 2^63 ticks on.
TEST_F(TimeTextTest, ReadingTimes) {
    struct Case {
        const char* text;
        bool ok;
        unsigned long long ticks;  // 77 when unchanged
    };
    const Case cases[] = {
        {"12", true, 12000},
        {"12 ns", true, 12000},
        {" 1.5NS ", true, 1500},
        {"1 . 5 us", true, 1500000},
        {".5 ms", true, 500000000},
        {"1.", true, 1000},
        {"3 fs", true, 0},
        {"600 fs", true, 1},
        {"", true, 0},
        {"ns", true, 0},
        {"0.0004 ns", true, 0},
        {"0.0006 ns", true, 1},
        {"2 s", true, 2000000000000ULL},
        {"abc", false, 77},
        {"-1 ns", false, 77},
        {"1e3 ns", false, 77},
        {"1,5 ns", false, 77},
        {"5 sec", false, 77},
        {"5 cycles", false, 77},
        {"12 3 ns", false, 77},
        {"12  3", false, 77},
        {"9223372036854775808 ps", false, 77},
        {"99999999999 s", false, 77},
    };
    for (const Case& c : cases) {
        SimTime time(77);
        EXPECT_EQ(SimTime::read(c.text, params, time), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(time.getTicks(), c.ticks) << "'" << c.text << "'";
    }
}

// The delta stands in parentheses after the time; absent or empty parentheses mean 0. A time too
// large for the ticks is still accepted here and gives 0 ticks, whereas SimTime::read() refuses
// it. A malformed time, a delta that is no number or a missing closing parenthesis fails the whole
// text.
TEST_F(TimeTextTest, ReadingTimesWithDeltas) {
    struct Case {
        const char* text;
        bool ok;
        unsigned long long ticks;
        unsigned long long delta;
    };
    const Case cases[] = {
        {"10 ns (3)", true, 10000, 3},     {"10ns(3)", true, 10000, 3},
        {"10 ns", true, 10000, 0},         {"10 ns ()", true, 10000, 0},
        {"10 ns ( 12 )", true, 10000, 12}, {"99999999999999999999 s (2)", true, 0, 2},
        {"10 ns (x)", false, 5, 9},        {"10 ns (3", false, 5, 9},
        {"12 3 ns (1)", false, 5, 9},
    };
    for (const Case& c : cases) {
        // Ticks, second count and delta, in this order. A failed read keeps all three, a
        // successful one also resets the second count to 0.
        SimTimeWithDelta time(5, 8, 9);
        EXPECT_EQ(SimTimeWithDelta::read(c.text, params, time), c.ok) << c.text;
        EXPECT_EQ(time.getTicks(), c.ticks) << c.text;
        EXPECT_EQ(time.getDeltaCount(), c.delta) << c.text;
        EXPECT_EQ(time.getSecondCount(), c.ok ? 0u : 8u) << c.text;
    }
    SimTimeWithDelta time;
    ASSERT_TRUE(SimTimeWithDelta::read("10 ns (3)", params, time));
    EXPECT_EQ(printed(time, params), "10.000 ns (3)");
    // With a delta, the brief form only omits the blank before the parenthesis; the trailing zeros
    // stay.
    EXPECT_EQ(printed(time, params, true), "10.000 ns(3)");
}

TEST_F(TimeTextTest, ReadingWithoutInterpreter) {
    // Puts null in place of the current interpreter for the scope of this test.
    _jyx_telva_utl::Local<Tcl_Interp*> none(_jyx_telva_tcl::utl::currentInterp, nullptr);
    SimTime plain(77);
    EXPECT_FALSE(SimTime::read("12 ns", params, plain));
    EXPECT_EQ(plain.getTicks(), 77u);
    SimTimeWithDelta withDelta;
    // The two readers differ without an interpreter: the plain one above returns false and keeps
    // its time, this one throws.
    EXPECT_THROW(SimTimeWithDelta::read("12 ns", params, withDelta), Exception*);
}

TEST_F(TimeTextTest, DeltaTimesAsListsAndPrinted) {
    // The list holds ticks, second count and delta, and serialize() writes them back in the same
    // order. The printed forms show the delta but not the second count.
    SimTimeWithDelta fromList(TclObject(run("list 10000 6 2").c_str()));
    EXPECT_EQ(fromList.getTicks(), 10000u);
    EXPECT_EQ(fromList.getSecondCount(), 6u);
    EXPECT_EQ(fromList.getDeltaCount(), 2u);
    EXPECT_EQ(tcl_test::text(fromList.serialize()), "10000 6 2");
    EXPECT_EQ(printed(fromList, params), "10.000 ns (2)");
    EXPECT_EQ(printed(fromList, params, true), "10.000 ns(2)");
    // Printed through a SimTime reference, the delta still shows.
    const SimTime& base = fromList;
    EXPECT_EQ(printed(base, params), "10.000 ns (2)");

    // Missing elements count as 0, and a delta of 0 is printed without parentheses.
    SimTimeWithDelta noDelta(TclObject("10000"));
    EXPECT_EQ(printed(noDelta, params), "10.000 ns");
    // Elements that are no numbers are read as 0 instead of raising an error.
    SimTimeWithDelta junk(TclObject("a b"));
    EXPECT_EQ(junk.getTicks(), 0u);
    EXPECT_EQ(junk.getDeltaCount(), 0u);
    // The largest 64-bit value marks an invalid time. It prints as an empty time followed by its
    // delta, and it survives serialization unchanged.
    SimTimeWithDelta invalid(TclObject("18446744073709551615 0 4"));
    EXPECT_FALSE(invalid.isValid());
    EXPECT_EQ(printed(invalid, params), " (4)");
    EXPECT_EQ(tcl_test::text(invalid.serialize()), "18446744073709551615 0 4");
}

}  // namespace
}  // namespace sctime_test
