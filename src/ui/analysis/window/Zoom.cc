// Zoom, scroll, zoom history and line recomputation of the analysis window
// (see AnalysisWindow.h).
//
// Every zoom ends by writing the three view texts (setZoom with a segment);
// the zoom-parameter link turns them into the long view values, whose links
// run updateSegmentStack and computeValues.
#include <algorithm>
#include <cstdint>

#include "analog_db/AnalogDatabase.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/GraphUnits.h"
#include "ui/analysis/window/Limits.h"
#include "utl/MathUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_utl::String;
using analog_db::AnalogDatabase;

namespace {

unsigned long long gcd(unsigned long long a, unsigned long long b) {
    while (b != 0) {
        unsigned long long r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

void AnalysisWindow::setZoom(const TimeSegment& segment) {
    impl::Limits limits;
    limits.start = segment.start;
    limits.end = segment.end;
    limits.interval = segment.interval;
    limits.total = getLongLongFromModel(this, TotalRuntimeInViewResolution);
    limits.points = static_cast<unsigned int>(getIntegerFromModel(this, ViewNumberOfPoints));
    limits.makeNiceLimits(0);
    const String texts[] = {getTimeStr(this, limits.start), getTimeStr(this, limits.end),
                            getTimeStr(this, limits.interval)};
    const ModelID<StringVariableModel>* ids[] = {&ViewStartTimeStr, &ViewEndTimeStr,
                                                 &ViewIntervalTimeStr};
    bool changed = false;
    for (int i = 0; i < 3; ++i) changed = changed || getStringFromModel(this, *ids[i]) != texts[i];
    for (int i = 0; i < 3; ++i) setStringToModel(this, *ids[i], texts[i].c_str());
    // A correction of the view queued before (a view reaching past the run)
    // waits for this view to reach the long values rather than replace it
    // with one made of the old ones: new texts come through the
    // zoom-parameter link; texts shown already are this view's long values
    // now (the long values may still hold another view).
    if (changed)
        viewRequestPending = true;
    else
        updateZoomParameters();
}

unsigned long long AnalysisWindow::narrowestViewWidth() {
    // The step no view may be narrower than 100 of: the greatest common
    // divisor of the databases' fastest clock periods in view ticks.
    unsigned long long step = 0;
    std::vector<AnalogDatabase*> databases = databaseSet->getOpenDatabases();
    for (AnalogDatabase* database : databases) {
        long double d = database->getTimeResolution();
        unsigned long long period = database->getFastestSystemClockInPS();
        // Picoseconds into the database's ticks, then into view ticks.
        if (d != 0 && d != 1000) {
            if (d < 1000)
                period *= _jyx_telva_utl::math::truncateToUnsigned64(1000.0L / d + 0.5L);
            else
                period /= _jyx_telva_utl::math::truncateToUnsigned64(d / 1000.0L + 0.5L);
        }
        period = databaseSet->toViewTicks(*database, period);
        if (period != 0) step = gcd(step, period);
    }
    if (step == 0) step = getTimeValue(this, "1ns");
    if (step == 0) return 0;
    // A run itself shorter than 100 steps may be looked at in any detail.
    if (databaseSet->getTotalRuntime() / 100 < step) return 0;
    return step > UINT64_MAX / 100 ? UINT64_MAX : step * 100;
}

String AnalysisWindow::zoomRefusal(unsigned long long width) {
    unsigned long long narrowest = narrowestViewWidth();
    if (width >= narrowest) return String("");
    bool clocked = false;
    for (AnalogDatabase* database : databaseSet->getOpenDatabases())
        clocked = clocked || database->getFastestSystemClockInPS() != 0;
    String shortest = getTimeStr(this, static_cast<long long>(narrowest));
    _jyx_telva_utl::StringBuffer text(120);
    text << "A view spans at least " << shortest.c_str()
         << (clocked ? ": 100 periods of the fastest clock" : " (the runs give no clock period)");
    return text;
}

bool AnalysisWindow::canZoomIn() {
    long long start = getLongLongFromModel(this, LongViewStartTime);
    long long width = getLongLongFromModel(this, LongViewEndTime) - start;
    if (width < 4) return false;
    return zoomRefusal(static_cast<unsigned long long>(width / 2)).length() == 0;
}

void AnalysisWindow::setZoom(unsigned long long start, unsigned long long end) {
    unsigned long long difference = end - start;
    unsigned long long width = static_cast<int64_t>(difference) < 0 ? 0 - difference : difference;
    String refusal = zoomRefusal(width);
    if (refusal.length() != 0) {
        // Written anew at every refusal (an equal text would not be).
        setStringToModel(this, ZoomNote, "");
        setStringToModel(this, ZoomNote, refusal.c_str());
        return;
    }
    TimeSegment segment;
    segment.start = start;
    segment.end = end;
    segment.interval = getLongLongFromModel(this, LongViewIntervalTime);
    setZoom(segment);
}

void AnalysisWindow::updateSegmentStack() {
    TimeSegment view;
    view.start = getLongLongFromModel(this, LongViewStartTime);
    view.end = getLongLongFromModel(this, LongViewEndTime);
    view.interval = getLongLongFromModel(this, LongViewIntervalTime);
    unsigned long long total = getLongLongFromModel(this, TotalRuntimeInViewResolution);
    if (total == 0) {
        if (historyArmed) {
            currentSegment = view;
            zoomHistory.push_back(view);
        }
        return;
    }
    bool startPast = total <= view.start;
    bool endPast = total < view.end;
    // Arm first: a clamping zoom below comes back through the long values
    // and is pushed once it lands inside the run.
    bool armed = historyArmed;
    historyArmed = true;
    // Long values past the run while a view of setZoom is on its way to
    // them are an older view's: clamping them would undo the newer one,
    // which is judged when it arrives.
    if ((startPast || endPast) && viewRequestPending) return;
    if (startPast && endPast) {
        setZoom(0ULL, total);
    } else if (startPast) {
        setZoom(0ULL, view.end);
    } else if (endPast) {
        setZoom(view.start, total);
    } else if (armed) {
        currentSegment = view;
        zoomHistory.push_back(view);
    }
}

TimeSegment AnalysisWindow::getPrevTimeSegment() {
    if (zoomHistory.empty()) return TimeSegment();
    if (zoomHistory.size() > 1) zoomHistory.pop_back();
    return zoomHistory.back();
}

bool AnalysisWindow::restorePreviousZoom() {
    TimeSegment segment = getPrevTimeSegment();
    if (segment.end < segment.start || segment.interval == 0 || segment == currentSegment)
        return false;
    historyArmed = false;
    currentSegment = segment;
    setZoom(segment);
    return true;
}

void AnalysisWindow::scroll(const String& direction) {
    long long total = getLongLongFromModel(this, TotalRuntimeInViewResolution);
    if (total < 0) total = 1000;
    auto inRun = [total](long long t) { return t < 0 ? 0 : std::min(t, total); };
    long long start = inRun(getLongLongFromModel(this, LongViewStartTime));
    long long end = inRun(getLongLongFromModel(this, LongViewEndTime));
    long long width = end - start;
    if (width < 0) {
        std::swap(start, end);
        width = -width;
    }
    if (width < 1000) width = 1000;
    long long step =
        static_cast<long long>(getTimeValue(this, getStringFromModel(this, ViewIntervalTimeStr)));
    if (step == 0) step = 1;
    bool fast = direction == "left_fast" || direction == "right_fast";
    if (fast) {
        step = width - step;
        if (step <= 0) step = 1;
    }
    // A move to the right of a run shorter than the view's width starts at
    // 0, as the moves to the left do, instead of before it.
    auto zoomTo = [this](long long s, long long e) {
        setZoom(static_cast<unsigned long long>(std::max(s, 0LL)),
                static_cast<unsigned long long>(e));
    };
    if (direction == "left" || direction == "left_fast") {
        long long s = start >= step ? start - step : 0;
        zoomTo(s, s + width);
    } else if (direction == "right" || direction == "right_fast") {
        long long e = std::min(end + step, total);
        zoomTo(e - width, e);
    } else if (direction == "left_end") {
        zoomTo(0, width);
    } else if (direction == "right_end") {
        zoomTo(total - width, total);
    }
}

void AnalysisWindow::fullZoom() {
    setZoom(0ULL, static_cast<unsigned long long>(
                      getLongLongFromModel(this, TotalRuntimeInViewResolution)));
    autoZoomAllGraphs();
}

void AnalysisWindow::zoomIn() {
    long long start = getLongLongFromModel(this, LongViewStartTime);
    long long width = getLongLongFromModel(this, LongViewEndTime) - start;
    if (width < 4) return;
    long long s = start + width / 4;
    setZoom(static_cast<unsigned long long>(s), static_cast<unsigned long long>(s + width / 2));
}

void AnalysisWindow::zoomOut() {
    long long start = getLongLongFromModel(this, LongViewStartTime);
    long long width = getLongLongFromModel(this, LongViewEndTime) - start;
    long long s = 0;
    long long e = 2 * width;
    if (start >= width) {
        s = start - width;
        e = start + width;
    }
    long long total = getLongLongFromModel(this, TotalRuntimeInViewResolution);
    if (e > total) {
        long long excess = e - total;
        s = s > excess ? s - excess : 0;
        e = total;
    }
    setZoom(static_cast<unsigned long long>(s), static_cast<unsigned long long>(e));
}

void AnalysisWindow::updateNumberOfPoints() {
    int widest = 0;
    for (AnalysisAnalogWave* unit : getGraphUnits())
        widest = std::max(widest, getIntegerFromModel(unit, PlotWidth));
    setIntegerToModel(this, ViewNumberOfPoints, widest > 0 ? widest : 300);
}

void AnalysisWindow::computeValues() {
    unsigned long long start = getLongLongFromModel(this, LongViewStartTime);
    unsigned long long end = getLongLongFromModel(this, LongViewEndTime);
    unsigned long long interval = getLongLongFromModel(this, LongViewIntervalTime);
    if (start > end) return;
    // Only a direct write of the long values can leave an interval of 0;
    // there are no points to compute then.
    if (interval == 0) return;
    int points = static_cast<int>((end - start) / interval);
    unsigned long long asked = getTimeValue(this, getStringFromModel(this, ViewEndTimeStr));
    unsigned long long cut = asked < end ? end - asked : 0;
    databaseSet->computeValues(static_cast<long long>(start), static_cast<long long>(end), points,
                               static_cast<long long>(cut));
    // A walk may have found a run's database damaged: its side says so.
    publishRunProblems();
    setIntegerToModel(this, RequestReloadLocalViews,
                      getIntegerFromModel(this, RequestReloadLocalViews) + 1);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
