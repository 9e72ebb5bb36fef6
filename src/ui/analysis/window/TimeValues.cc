// Time values and view intervals of the analysis window (see
// AnalysisWindow.h).
//
// The window's time parameters, built afresh for every reading and printing:
//   resolution        "ViewTimeResolution"; 1000 when the document is null,
//                     the variable missing or no number, the value negative
//                     or below 1
//   ticks per unit    the femtoseconds of the unit named by
//                     "DefaultTimeUnit" divided by the resolution, truncated;
//                     1000 when that gives 0; 1 when the name is no unit
//   cycles            off
#include <cstdint>
#include <utility>

#include "sctime/SimTime.h"
#include "ui/analog_wave/Interfaces.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/Commands.h"
#include "utl/MathUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_sctime::SimTime;
using _jyx_telva_sctime::TimeParams;
using _jyx_telva_sctime::TimeUnit;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// A tick count with this bit set would turn negative as a signed 64-bit number, which is how
// getTimeStr and other callers carry times, so readTimeValue refuses it.
const unsigned long long kTopBit = 1ULL << 63;
// The largest interval whose tenfold fits in 64 bits.
const unsigned long long kLargestTenfold = 1844674407370955161ULL;

TimeParams windowTimeParams(_jyx_telva_document::Document* document) {
    TimeParams params;
    params.resolution = 1000;
    double resolution = 0;
    auto* model = AnalysisWindow::findModel<_jyx_telva_document::tcl::DoubleVariableModel>(
        document, AnalysisWindow::ViewTimeResolution);
    // The fallback of -1 fails the test on the next line, so a value that cannot be read leaves
    // the resolution at 1000, just as a missing variable does.
    if (model != nullptr) resolution = model->getValue().getDouble(-1);
    if (resolution >= 1) params.resolution = resolution;
    String unitName = AnalysisWindow::getStringFromModel(document, AnalysisWindow::DefaultTimeUnit);
    const TimeUnit* unit = TimeUnit::get(unitName.c_str());
    if (unit == nullptr) {
        params.ticksPerDefaultUnit = 1;
    } else {
        // The resolution acts as femtoseconds per tick: for "ns", 1000000 fs divided by a
        // resolution of 1000 gives 1000 ticks per unit.
        params.ticksPerDefaultUnit =
            _jyx_telva_utl::math::truncateToUnsigned64(unit->femtoseconds / params.resolution);
        if (params.ticksPerDefaultUnit == 0) params.ticksPerDefaultUnit = 1000;
    }
    params.cycles = false;
    return params;
}

// "ViewNumberOfPoints" when it is a positive integer, else 300.
unsigned int maximumPoints(_jyx_telva_document::Document* document) {
    auto* model = AnalysisWindow::findModel<_jyx_telva_document::tcl::IntegerVariableModel>(
        document, AnalysisWindow::ViewNumberOfPoints);
    // A missing variable and an unreadable one both come out as 0 here, so they share the fallback
    // below with zero and negative counts.
    int points = model != nullptr ? model->getValue().getInteger(0) : 0;
    return points > 0 ? static_cast<unsigned int>(points) : 300;
}

}  // namespace

// Goes through windowTimeParams rather than the variable itself, so callers see the same default
// and lower bound of 1 that reading and printing use.
double AnalysisWindow::viewResolution(Document* document) {
    return windowTimeParams(document).resolution;
}

// A text that cannot be read and a genuine time of zero both give 0. Callers that must tell them
// apart use readTimeValue.
unsigned long long AnalysisWindow::getTimeValue(Document* document, const String& text) {
    unsigned long long ticks = 0;
    return readTimeValue(document, text, ticks) ? ticks : 0;
}

bool AnalysisWindow::readTimeValue(Document* document, const String& text,
                                   unsigned long long& ticks) {
    // Cleared first, so the caller has a defined value on both failure paths.
    ticks = 0;
    SimTime time;
    if (!SimTime::read(text, windowTimeParams(document), time)) return false;
    if ((time.getTicks() & kTopBit) != 0) return false;
    ticks = time.getTicks();
    return true;
}

// The count is converted to unsigned before printing, so a negative one would wrap to 2^63 or
// more; pass counts of zero or above.
String AnalysisWindow::getTimeStr(Document* document, long long ticks) {
    StringBuffer buffer(80);
    SimTime(static_cast<unsigned long long>(ticks)).print_brief(buffer, windowTimeParams(document));
    return buffer;
}

void AnalysisWindow::updateValues(unsigned long long& start, unsigned long long& end,
                                  unsigned long long interval, unsigned long long& points) {
    // A zero interval aligns nothing (there is no multiple of it to go to).
    if (interval == 0) {
        points = 0;
        return;
    }
    // Start goes down and end goes up to a multiple of the interval, so the aligned range still
    // covers the one asked for and the division for the points is exact. With 1234 to 5678 and an
    // interval of 100 this gives 1200 to 5700 and 45 points.
    start = (start / interval) * interval;
    end = ((end + interval - 1) / interval) * interval;
    points = (end - start) / interval;
}

void AnalysisWindow::intervalUp(unsigned long long& start, unsigned long long& end,
                                unsigned long long& interval, unsigned long long& points) {
    // The product is not checked here, so the interval must not exceed kLargestTenfold. Realigning
    // to the coarser grid can widen the range, and a later intervalDown does not narrow it again:
    // 1200 to 5700 at 100 becomes 1000 to 6000 at 1000.
    interval *= 10;
    updateValues(start, end, interval, points);
}

void AnalysisWindow::intervalDown(unsigned long long& start, unsigned long long& end,
                                  unsigned long long& interval, unsigned long long& points) {
    // An interval below 10 becomes 0, for which updateValues leaves the range alone and reports no
    // points.
    interval /= 10;
    updateValues(start, end, interval, points);
}

// Aligns the range and moves the interval by powers of ten until the number of points suits
// maxPoints. The three refusals are tested before anything is written, so they leave start, end
// and interval as they came; a reversed range is reported ahead of a zero interval.
int AnalysisWindow::fixParameters(unsigned long long& start, unsigned long long& end,
                                  unsigned long long& interval, unsigned int maxPoints) {
    if (start > end) return FixReversedRange;
    if (interval == 0) return FixZeroInterval;
    if (start == end) return FixEmptyRange;
    if (maxPoints == 0) maxPoints = 300;
    const unsigned long long original = interval;
    unsigned long long points = 0;
    updateValues(start, end, interval, points);
    // Refines only while ten times as many points would still fit into maxPoints. For 0 to 5000 at
    // 1000 with 300 points allowed, 5 points become 50 at an interval of 100, and the loop ends
    // because 50 is above 9.
    while (points <= 9 && points <= maxPoints / 10 && interval >= 10) {
        interval /= 10;
        updateValues(start, end, interval, points);
    }
    // Coarsens until the points fit: 0 to 1000000 at 100 has 10000 points, then 1000, then 100 at
    // an interval of 10000. The second condition stops the loop before the multiplication could
    // overflow.
    while (points > maxPoints && interval <= kLargestTenfold) {
        interval *= 10;
        updateValues(start, end, interval, points);
    }
    // The result speaks of the interval only; start and end may have moved in either case.
    return interval != original ? FixIntervalChanged : FixAligned;
}

unsigned long long AnalysisWindow::computeFixedInterval(unsigned long long candidate) {
    // These are local copies of the view's texts, so the swapping and aligning below never reach
    // the view; only the interval is handed back.
    unsigned long long start = getTimeValue(this, getStringFromModel(this, ViewStartTimeStr));
    unsigned long long end = getTimeValue(this, getStringFromModel(this, ViewEndTimeStr));
    unsigned int maxPoints = maximumPoints(this);
    for (;;) {
        switch (fixParameters(start, end, candidate, maxPoints)) {
            case FixReversedRange:
                // The break leaves the switch, not the loop, so the ordered range is tried again.
                // It cannot be reversed a second time, which bounds the loop to two rounds.
                std::swap(start, end);
                break;
            case FixZeroInterval:
                // A candidate of 0 falls back to the interval the view shows now, returned without
                // any fitting.
                return getTimeValue(this, getStringFromModel(this, ViewIntervalTimeStr));
            default:
                // An empty range also ends here, with the candidate unchanged.
                return candidate;
        }
    }
}

void AnalysisWindow::convertTimeSegmentStack() {
    auto* model =
        findModel<_jyx_telva_document::tcl::DoubleVariableModel>(this, ViewTimeResolution);
    double current = model != nullptr ? model->getValue().getDouble(0) : 0;
    if (!zoomHistory.empty()) {
        double newResolution = model != nullptr ? model->getValue().getDouble(1) : 1;
        if (newResolution < 1) newResolution = 1;
        // Ticks scale by old resolution over new: going from 1000 to 100 gives a factor of 10, so
        // a segment start of 50 becomes 500 and still names the same time.
        long double factor =
            static_cast<long double>(previousResolutionKnown ? previousResolution : 0) /
            static_cast<long double>(newResolution);
        for (TimeSegment& segment : zoomHistory) {
            segment.start = _jyx_telva_utl::math::truncateToUnsigned64(
                static_cast<long double>(segment.start) * factor);
            segment.end = _jyx_telva_utl::math::truncateToUnsigned64(
                static_cast<long double>(segment.end) * factor);
        }
    }
    // Recorded even when the history is empty, since the next change of resolution needs it as its
    // starting point.
    previousResolution = current;
    previousResolutionKnown = true;
}

namespace {

// The Tcl numeric reading of the text, with `read` taking the converted
// value and a default.
template <class T, class Read>
bool readNumber(const String& text, T& value, Read read) {
    TclObject number = TclObject(text.isNull() ? "" : text.c_str()).toNumeric(false);
    // The odd default marks a failed reading. Any other result, 0 included, is a real number and
    // is accepted at once.
    T first = read(number, T(-123));
    if (first != T(-123)) {
        value = first;
        return true;
    }
    // Either the reading failed or the text really says -123. A second reading with another
    // default decides: a real -123 comes back again, while a failure gives 0 and false.
    value = read(number, T(0));
    return value != 0;
}

}  // namespace

// The value is written even on failure, as 0, so a caller cannot keep an earlier default in it and
// must look at the result.
bool AnalysisWindow::getDoubleFromString(const String& text, double& value) {
    return readNumber(text, value,
                      [](const TclObject& o, double fallback) { return o.getDouble(fallback); });
}

bool AnalysisWindow::getLDoubleFromString(const String& text, long double& value) {
    return readNumber(text, value, [](const TclObject& o, long double fallback) {
        return o.getLDouble(fallback);
    });
}

// ---- FormatTimeValueCommand ---------------------------------------------------------------------

String AnalysisWindow::formatTimeValue(Document* document, const String& text) {
    unsigned long long value = SimTime::INVALID;
    TclObject whole = TclObject(text.isNull() ? "" : text.c_str()).floor(false);
    // A negative number has no unsigned reading: the invalid time, like a
    // text that is no number.
    if (!whole.isNull() && whole.getString()[0] != '-')
        value = whole.getULongLong(SimTime::INVALID);
    if (value != SimTime::INVALID) {
        // Only a valid time is rounded, and the rounding takes the current view's long start and
        // end into account.
        unsigned long long start = getLongLongFromModel(document, LongViewStartTime);
        unsigned long long end = getLongLongFromModel(document, LongViewEndTime);
        makeNiceTimeValue(value, start, end);
    }
    StringBuffer buffer(80);
    SimTime(value).print_brief(buffer, windowTimeParams(document));
    return buffer.makeString();
}

void AnalysisWindow::FormatTimeValueCommand::run(Document* document) {
    // The argument has to be in TimeArg before the command runs, and the answer is left in
    // LastCommandResult for the caller to pick up.
    setStringToModel(document, LastCommandResult, formatTimeValue(document, TimeArg.get()).c_str());
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
