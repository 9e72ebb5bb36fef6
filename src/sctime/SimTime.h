// Simulated time: an unsigned 64-bit count of ticks of the simulation's time
// resolution, the physical units, the parameters relating ticks to them, the
// parsing of time texts and the one printed form of a time.
//
// A tick count of all ones (2^64 - 1) is the invalid time; it prints as
// nothing. Conversions from a magnitude round half up and accept results up
// to 2^63 - 1 ticks only.
//
// Time texts (read): optional blanks, digits, an optional point, digits and
// an optional unit fs, ps, ns, us, ms or s (any case), blanks between the
// parts allowed: "12", "12 ns", " 1.5NS ", "1 . 5 us", ".5 ms", "1.". Two
// digit groups with nothing but blanks between them ("12 3 ns") are
// refused, as are signs, exponents, commas and other units. With a delta
// count the text may end in "(<digits>)".
//
// Printed form: the magnitude in the largest unit not above the time, with
// as many decimals as show one tick (resolution 1 ps: 1500 ticks print as
// "1.500 ns"), a blank and the unit; 0 ticks print as "0"; the brief form
// drops trailing zeros ("1.5 ns", "2 ns"). In cycles mode the tick count and
// "cycles".
//
// Values are plain and may be used on any thread; reading evaluates Tcl in
// the current interpreter and belongs to the main thread.
#ifndef SCTIME_SIMTIME_H
#define SCTIME_SIMTIME_H

#include "tcl/TclObject.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_sctime {

// A unit of physical time. The seven units below are the only ones; they are
// compared by identity.
struct TimeUnit {
    const char* name;
    long double femtoseconds;

    // The unit named "fs", "ps", "ns", "us", "ms" or "s", in any case; null
    // for anything else ("cycles" and "sec" included) and for null.
    static const TimeUnit* get(const char* name);
    // get; an unknown name throws an Exception "Invalid time unit".
    static const TimeUnit& get_ex(const char* name);
};

// Used only to print in cycles mode: no name lookup yields it.
extern const TimeUnit CYCLES_UNIT;
extern const TimeUnit FS_UNIT;
extern const TimeUnit PS_UNIT;
extern const TimeUnit NS_UNIT;
extern const TimeUnit US_UNIT;
extern const TimeUnit MS_UNIT;
extern const TimeUnit SEC_UNIT;

// How the ticks of one simulation relate to physical time. A plain value.
struct TimeParams {
    explicit TimeParams(double resolution = 1000, unsigned long long ticksPerDefaultUnit = 1000,
                        bool cycles = false)
        : resolution(resolution), ticksPerDefaultUnit(ticksPerDefaultUnit), cycles(cycles) {}

    double resolution;                       // femtoseconds per tick
    unsigned long long ticksPerDefaultUnit;  // ticks in one default unit
    bool cycles;                             // times count clock cycles

    // Ticks of a magnitude: v = magnitude * factor + 0.5, truncated (the
    // product rounded half up). False, with `ticks` untouched, for a
    // negative magnitude or when v is not above 0 or above 2^63 - 1; a
    // magnitude of exactly 0 gives 0.
    // Factors: ticks per default unit; unit size / resolution; either,
    // by whether the unit pointer is null; or the one given.
    bool convertMagnitudeTo64BitValue(long double magnitude, unsigned long long& ticks) const;
    bool convertMagnitudeTo64BitValue(long double magnitude, const TimeUnit& unit,
                                      unsigned long long& ticks) const;
    bool convertMagnitudeTo64BitValue(long double magnitude, const TimeUnit* unit,
                                      unsigned long long& ticks) const;
    static bool convertMagnitudeTo64BitValue(long double magnitude, long double factor,
                                             unsigned long long& ticks);

    // The name of the default unit from the femtoseconds it holds: "fs",
    // "ps", "ns", "us", "ms", "sec" (not "s"), and "ns" for any other size.
    const char* getDefaultTimeUnitName() const;
};

// The unit (null: none printed), magnitude and decimals a time prints with.
struct TimeRepresentation {
    const TimeUnit* unit;
    long double magnitude;
    int precision;
};

class SimTime {
  public:
    static const unsigned long long INVALID = ~0ULL;
    // The largest tick count a conversion yields, 2^63 - 1: the end of the
    // time a simulation can reach here.
    static const unsigned long long MAXIMUM = 9223372036854775807ULL;

    SimTime() : ticks(0) {}
    explicit SimTime(unsigned long long ticks) : ticks(ticks) {}
    // From a magnitude in a unit (null: the default unit) or in the default
    // unit; a failed conversion leaves 0 ticks (not the invalid time).
    SimTime(long double magnitude, const TimeUnit* unit, const TimeParams& params);
    SimTime(long double magnitude, const TimeUnit& unit, const TimeParams& params);
    SimTime(long double magnitude, const TimeParams& params);
    virtual ~SimTime() {}

    unsigned long long getTicks() const { return ticks; }
    void setTicks(unsigned long long value) { ticks = value; }
    bool isValid() const { return ticks != INVALID; }

    // The magnitude in the default unit, or in a unit (null: default).
    long double getMagnitude(const TimeParams& params) const;
    long double getMagnitude(const TimeUnit& unit, const TimeParams& params) const;
    long double getMagnitude(const TimeUnit* unit, const TimeParams& params) const;

    TimeRepresentation getTimeRepresentation(const TimeParams& params) const;

    // The printed form (see the file comment), without a line end. The
    // invalid time writes nothing.
    virtual void print(_jyx_telva_utl::OutputStream& out, const TimeParams& params) const;
    virtual void print_brief(_jyx_telva_utl::OutputStream& out, const TimeParams& params) const;

    // Reads a time text into `time`; false, leaving it unchanged, when the
    // text is not a time or its ticks do not fit. Never throws; false also
    // without an interpreter.
    static bool read(const _jyx_telva_utl::String& text, const TimeParams& params, SimTime& time);

  protected:
    unsigned long long ticks;
};

// A time with a count of delta cycles (printed in parentheses when not 0)
// and a second count that travels with the value but is never printed.
class SimTimeWithDelta : public SimTime {
  public:
    SimTimeWithDelta() : secondCount(0), deltaCount(0) {}
    SimTimeWithDelta(unsigned long long ticks, unsigned long long secondCount,
                     unsigned long long deltaCount)
        : SimTime(ticks), secondCount(secondCount), deltaCount(deltaCount) {}
    // From the list form {ticks second delta}; a missing or non-numeric
    // element gives 0.
    explicit SimTimeWithDelta(const _jyx_telva_tcl::utl::TclObject& list);

    // The list form: a new list of the three counts as unsigned decimals.
    _jyx_telva_tcl::utl::TclObject serialize() const;

    unsigned long long getSecondCount() const { return secondCount; }
    unsigned long long getDeltaCount() const { return deltaCount; }

    // SimTime::print, then " (<delta>)" when the delta is not 0.
    void print(_jyx_telva_utl::OutputStream& out, const TimeParams& params) const override;
    // SimTime::print (the full form), then "(<delta>)" when not 0.
    void print_brief(_jyx_telva_utl::OutputStream& out, const TimeParams& params) const override;

    // Reads "<time text> (<delta>)" (the delta part optional). False, the
    // value unchanged, when the text does not have that form; a time that
    // does not fit gives 0 ticks. The second count becomes 0. Throws an
    // Exception when the Tcl evaluation itself fails.
    static bool read(const _jyx_telva_utl::String& text, const TimeParams& params,
                     SimTimeWithDelta& time);

  private:
    unsigned long long secondCount;
    unsigned long long deltaCount;
};

}  // namespace _jyx_telva_sctime

#endif  // SCTIME_SIMTIME_H
