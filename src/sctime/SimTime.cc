/*
 * Turns time texts and magnitudes into whole tick counts, and prints tick counts back in a
 * readable unit. Reading runs a Tcl regexp, joins the digit groups into one number, looks up the
 * unit and scales by a factor from TimeParams; both read methods and the magnitude constructors
 * end in the same range-checked conversion. Printing goes the other way: getTimeRepresentation
 * picks unit, value and decimals, and one helper writes them in full or shortened. The unit
 * constants are shared and handed out by address.
 */
#include "sctime/SimTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_sctime {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

const TimeUnit CYCLES_UNIT = {"cycles", 1.0L};
// From here on the second value is the unit's size in femtoseconds; divided by the resolution it
// gives ticks per unit, so 1 ns at 1000 fs per tick is 1e6 / 1000 = 1000 ticks.
const TimeUnit FS_UNIT = {"fs", 1.0L};
const TimeUnit PS_UNIT = {"ps", 1e3L};
const TimeUnit NS_UNIT = {"ns", 1e6L};
const TimeUnit US_UNIT = {"us", 1e9L};
const TimeUnit MS_UNIT = {"ms", 1e12L};
const TimeUnit SEC_UNIT = {"s", 1e15L};

namespace {

// The largest tick count a conversion yields (SimTime::MAXIMUM).
const long double kMaximumTicks = (long double)SimTime::MAXIMUM;

// Group 4 is the unit; SimTimeWithDelta adds group 6, the delta count.
const char* const kTimePattern = R"(^ *([0-9]*) *(\.?) *([0-9]*) *(fs|ps|ns|us|ms|s)? *$)";
// Group 5 only wraps the parenthesised part so that it can be optional: "12 ns (3)" gives 12 in
// group 1, ns in group 4 and 3 in group 6.
const char* const kTimeWithDeltaPattern =
    R"(^ *([0-9]*) *(\.?) *([0-9]*) *(fs|ps|ns|us|ms|s)? *(\( *([0-9]*) *\))? *$)";

// The parts of a matched time text.
struct TimeText {
    long double magnitude;
    // Null when the text names no unit, which the conversions take as the default unit.
    const TimeUnit* unit;
};

// The regexp -inline answer for the text: null when Tcl fails (then thrown
// by the _ex form), an empty list when the text does not match.
TclObject matchTime(const char* pattern, const String& text, bool throwing) {
    TclObject command;
    command << "regexp"
            << "-inline"
            << "-nocase"
            << "--" << pattern << (text.isNull() ? "" : text.c_str());
    return throwing ? command.eval_ex() : command.eval();
}

// The number and unit of a match; false for two digit groups that only
// blanks separate ("12 3"), which would otherwise read as one number.
bool timeTextOf(const TclObject& match, TimeText& out) {
    String integral(match.getElement(1).getString());
    String point(match.getElement(2).getString());
    String fraction(match.getElement(3).getString());
    // With a point present the blanks do no harm: "1 . 5" gives the groups 1, . and 5, joined
    // below to 1.5.
    if (!integral.isEmpty() && point.isEmpty() && !fraction.isEmpty()) return false;
    StringBuffer number(80, true);
    number << integral << point << fraction;
    out.magnitude = TclObject(number.makeString()).getLDouble(0);
    out.unit = TimeUnit::get(match.getElement(4).getString());
    return true;
}

void printNumber(StringBuffer& out, const TimeRepresentation& representation) {
    char format[32];
    snprintf(format, sizeof format, "%%.%dLf", representation.precision);
    out.printf(format, representation.magnitude);
}

// Drops trailing zeros after a decimal point, and the point when nothing
// follows it.
void shorten(StringBuffer& number) {
    const char* text = number.makeString();
    unsigned length = number.getLength();
    bool hasPoint = false;
    for (unsigned i = 0; i < length; ++i) {
        // printTime has already turned negative values away, so no sign is expected and a
        // character that is not a digit is taken as the point.
        if (!isdigit((unsigned char)text[i])) hasPoint = true;
    }
    // A whole number must keep its zeros: without this exit 100 would shrink to 1.
    if (!hasPoint) return;
    while (length > 0 && text[length - 1] == '0') --length;
    // 2.000 has become "2." by now and ends as 2, while 1.500 stopped at 1.5.
    if (length > 0 && text[length - 1] == '.') --length;
    String kept(text, length);
    number.clear();
    number << kept;
}

void printTime(const SimTime& time, OutputStream& out, const TimeParams& params, bool brief) {
    TimeRepresentation representation = time.getTimeRepresentation(params);
    // Only the invalid time has a negative magnitude, -1, so it leaves the stream untouched.
    if (representation.magnitude < 0) return;
    StringBuffer number(80, true);
    printNumber(number, representation);
    if (brief) shorten(number);
    out << number;
    if (representation.unit != nullptr && representation.unit->name != nullptr) {
        out << ' ' << representation.unit->name;
    }
}

}  // namespace

// ---- TimeUnit ------------------------------------------------------------------------

const TimeUnit* TimeUnit::get(const char* name) {
    if (name == nullptr) return nullptr;
    size_t length = strlen(name);
    if (length == 1 && (name[0] == 's' || name[0] == 'S')) return &SEC_UNIT;
    // The names still possible are two letters ending in s, so the first letter alone decides
    // below; empty text and "sec" fail here on their length.
    if (length != 2 || (name[1] != 's' && name[1] != 'S')) return nullptr;
    switch (tolower((unsigned char)name[0])) {
        case 'f':
            return &FS_UNIT;
        case 'p':
            return &PS_UNIT;
        case 'n':
            return &NS_UNIT;
        case 'u':
            return &US_UNIT;
        case 'm':
            return &MS_UNIT;
        default:
            return nullptr;
    }
}

const TimeUnit& TimeUnit::get_ex(const char* name) {
    const TimeUnit* unit = get(name);
    if (unit == nullptr) _jyx_telva_utl::Exception::throwException("Invalid time unit");
    return *unit;
}

// ---- TimeParams ----------------------------------------------------------------------

bool TimeParams::convertMagnitudeTo64BitValue(long double magnitude, long double factor,
                                              unsigned long long& ticks) {
    if (magnitude < 0) return false;
    // Answered before the multiplication, so that even an infinite factor, as from a resolution of
    // 0, cannot turn zero into a NaN.
    if (magnitude == 0) {
        ticks = 0;
        return true;
    }
    // 1.5 with a factor of 1000 gives 1500.5, cut to 1500 ticks. A small magnitude may succeed
    // with 0 ticks: 0.0004 gives 0.9, cut to 0.
    long double v = magnitude * factor + 0.5L;
    // Written so that a NaN fails too.
    if (!(v > 0) || v > kMaximumTicks) return false;
    // The cast is defined only for values that fit the integer type, so the range test has to come
    // before it.
    ticks = (unsigned long long)v;
    return true;
}

bool TimeParams::convertMagnitudeTo64BitValue(long double magnitude,
                                              unsigned long long& ticks) const {
    return convertMagnitudeTo64BitValue(magnitude, (long double)ticksPerDefaultUnit, ticks);
}

bool TimeParams::convertMagnitudeTo64BitValue(long double magnitude, const TimeUnit& unit,
                                              unsigned long long& ticks) const {
    return convertMagnitudeTo64BitValue(magnitude, unit.femtoseconds / resolution, ticks);
}

bool TimeParams::convertMagnitudeTo64BitValue(long double magnitude, const TimeUnit* unit,
                                              unsigned long long& ticks) const {
    if (unit == nullptr) return convertMagnitudeTo64BitValue(magnitude, ticks);
    return convertMagnitudeTo64BitValue(magnitude, *unit, ticks);
}

const char* TimeParams::getDefaultTimeUnitName() const {
    long long femtoseconds = (long long)(resolution * (double)ticksPerDefaultUnit + 0.5);
    switch (femtoseconds) {
        case 1LL:
            return "fs";
        case 1000LL:
            return "ps";
        case 1000000LL:
            return "ns";
        case 1000000000LL:
            return "us";
        case 1000000000000LL:
            return "ms";
        case 1000000000000000LL:
            return "sec";
        default:
            return "ns";
    }
}

// ---- SimTime -------------------------------------------------------------------------

SimTime::SimTime(long double magnitude, const TimeUnit* unit, const TimeParams& params) : ticks(0) {
    // The result can be ignored because a failed conversion does not write to ticks, which keeps
    // its initial 0.
    params.convertMagnitudeTo64BitValue(magnitude, unit, ticks);
}

SimTime::SimTime(long double magnitude, const TimeUnit& unit, const TimeParams& params) : ticks(0) {
    params.convertMagnitudeTo64BitValue(magnitude, unit, ticks);
}

SimTime::SimTime(long double magnitude, const TimeParams& params) : ticks(0) {
    params.convertMagnitudeTo64BitValue(magnitude, ticks);
}

long double SimTime::getMagnitude(const TimeParams& params) const {
    return (long double)ticks / (long double)params.ticksPerDefaultUnit;
}

long double SimTime::getMagnitude(const TimeUnit& unit, const TimeParams& params) const {
    return (long double)params.resolution * (long double)ticks / unit.femtoseconds;
}

long double SimTime::getMagnitude(const TimeUnit* unit, const TimeParams& params) const {
    return unit == nullptr ? getMagnitude(params) : getMagnitude(*unit, params);
}

TimeRepresentation SimTime::getTimeRepresentation(const TimeParams& params) const {
    // Tested before cycles mode, so the invalid time prints as nothing there too.
    if (ticks == INVALID) return {nullptr, -1.0L, 0};
    if (params.cycles) return {&CYCLES_UNIT, (long double)ticks, 0};
    double r = params.resolution;
    // Keeps zero ticks and a resolution that is not positive away from the logarithms, which have
    // no finite value for them.
    if (ticks == 0 || r <= 0) return {nullptr, 0.0L, 0};
    double h = log10(r);
    // The two logarithms add up to that of the product: 1500 ticks at 1000 fs give 3.18 + 3 =
    // 6.18, so o is 6 and the unit is ns.
    long double e = log10l((long double)ticks);
    // The decimal exponent of the time in femtoseconds.
    int o = int(e + h);
    const TimeUnit* unit;
    int w;
    if (o < 3) {
        unit = &FS_UNIT, w = 0;
    } else if (o < 6) {
        unit = &PS_UNIT, w = 3;
    } else if (o < 9) {
        unit = &NS_UNIT, w = 6;
    } else if (o < 12) {
        unit = &US_UNIT, w = 9;
    } else if (o < 15) {
        unit = &MS_UNIT, w = 12;
    } else {
        unit = &SEC_UNIT, w = 15;
    }
    // The decimals that show one tick in that unit.
    int precision = int(w - h + 0.5);
    // A tick coarser than the unit needs no decimals: 100 ns per tick has h = 8, and with w = 6
    // the cast gives -1.
    if (precision < 0) precision = 0;
    // For 1500 ticks of 1000 fs this is 1500 * (1000 / 1e6) = 1.5, shown with int(6 - 3 + 0.5) = 3
    // decimals.
    long double magnitude = (long double)ticks * ((long double)r / powl(10.0L, w));
    return {unit, magnitude, precision};
}

void SimTime::print(OutputStream& out, const TimeParams& params) const {
    printTime(*this, out, params, false);
}

void SimTime::print_brief(OutputStream& out, const TimeParams& params) const {
    printTime(*this, out, params, true);
}

bool SimTime::read(const String& text, const TimeParams& params, SimTime& time) {
    TclObject match = matchTime(kTimePattern, text, false);
    if (match.getElementCount() == 0) return false;
    TimeText parts;
    if (!timeTextOf(match, parts)) return false;
    // Converted into a local first, so that time keeps its old value on a failure.
    unsigned long long ticks;
    if (!params.convertMagnitudeTo64BitValue(parts.magnitude, parts.unit, ticks)) return false;
    time.ticks = ticks;
    return true;
}

// ---- SimTimeWithDelta ------------------------------------------------------------------

SimTimeWithDelta::SimTimeWithDelta(const TclObject& list)
    : SimTime((unsigned long long)list.getElement(0).getLongLong(0)),
      secondCount((unsigned long long)list.getElement(1).getLongLong(0)),
      deltaCount((unsigned long long)list.getElement(2).getLongLong(0)) {}

TclObject SimTimeWithDelta::serialize() const {
    TclObject list;
    list.makeEmptyList();
    list << ticks << secondCount << deltaCount;
    return list;
}

void SimTimeWithDelta::print(OutputStream& out, const TimeParams& params) const {
    // The qualified name calls the base version directly; a plain print would dispatch back to
    // this override without end.
    SimTime::print(out, params);
    if (deltaCount != 0) out << " (" << deltaCount << ")";
}

void SimTimeWithDelta::print_brief(OutputStream& out, const TimeParams& params) const {
    SimTime::print(out, params);
    if (deltaCount != 0) out << "(" << deltaCount << ")";
}

bool SimTimeWithDelta::read(const String& text, const TimeParams& params, SimTimeWithDelta& time) {
    TclObject match = matchTime(kTimeWithDeltaPattern, text, true);
    if (match.getElementCount() == 0) return false;
    TimeText parts;
    if (!timeTextOf(match, parts)) return false;
    // Goes through the constructor, which turns a time that does not fit into 0 ticks, where
    // SimTime::read reports false.
    time.ticks = SimTime(parts.magnitude, parts.unit, params).getTicks();
    time.secondCount = 0;
    time.deltaCount = (unsigned long long)match.getElement(6).getLongLong(0);
    return true;
}

}  // namespace _jyx_telva_sctime
