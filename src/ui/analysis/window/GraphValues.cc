// Graph value formatting of the analysis window (see AnalysisWindow.h).
//
// Throughput graphs show rates per microsecond although the data are whole
// transactions and bytes per point of the view. A point of the view is one
// sampling interval, the interval the lines are computed over
// ("LongViewIntervalTime"), not a pixel of the plot: one point lasts
// i × r / 10^9 microseconds, with i that interval in ticks and r
// "ViewTimeResolution" (0 when missing). A window without an interval
// (0 or missing) takes the view's width over "ViewNumberOfPoints" (1 when
// missing or not positive) instead. All arithmetic is in extended
// precision.
#include <cstdint>
#include <cstdio>

#include "tcl/TclList.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// `value` with "%.3Lg".
String threeDigits(long double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3Lg", value);
    return String(text);
}

}  // namespace

String AnalysisWindow::defaultFormatGraphValue(const String& text) {
    if (text.isNull()) return String();
    if (text.length() <= 7) return text;
    long double value = 0;
    if (!getLDoubleFromString(text, value)) return String("");
    return threeDigits(value);
}

namespace {

// The length of one view point in femtoseconds: the sampling interval
// times the resolution; the view's width over its number of points when the
// window has no interval.
long double pointLength(AnalysisWindow* window) {
    auto* resolutionModel =
        AnalysisWindow::findModel<_jyx_telva_document::tcl::DoubleVariableModel>(
            window, AnalysisWindow::ViewTimeResolution);
    long double resolution =
        resolutionModel != nullptr ? resolutionModel->getValue().getDouble(0) : 0;
    long long interval =
        AnalysisWindow::getLongLongFromModel(window, AnalysisWindow::LongViewIntervalTime);
    if (interval > 0) return static_cast<long double>(interval) * resolution;
    long long start =
        AnalysisWindow::getLongLongFromModel(window, AnalysisWindow::LongViewStartTime);
    long long end = AnalysisWindow::getLongLongFromModel(window, AnalysisWindow::LongViewEndTime);
    unsigned long long difference =
        static_cast<unsigned long long>(start) - static_cast<unsigned long long>(end);
    unsigned long long width = static_cast<int64_t>(difference) < 0 ? 0 - difference : difference;
    auto* pointsModel = AnalysisWindow::findModel<_jyx_telva_document::tcl::IntegerVariableModel>(
        window, AnalysisWindow::ViewNumberOfPoints);
    int points = pointsModel != nullptr ? pointsModel->getValue().getInteger(0) : 0;
    if (points <= 0) points = 1;
    return static_cast<long double>(width) / points * resolution;
}

}  // namespace

long double AnalysisWindow::getPerUSValueByDiscreetValue(int count) {
    if (getLongLongFromModel(this, LongViewStartTime) ==
        getLongLongFromModel(this, LongViewEndTime))
        return 0;
    long double length = pointLength(this);
    // A resolution of 0 makes points of no length: no rate, rather than a
    // division by zero.
    if (length == 0) return 0;
    return static_cast<long double>(count) * 1e9L / length;
}

long double AnalysisWindow::getDiscreetPerUSValue(long double rate) {
    return rate * pointLength(this) / 1e9L;
}

namespace {

// The ticks for the rates of `counts` per point when the high limit is
// fewer than `threshold` per point; an empty list otherwise.
TclList ticksBelow(AnalysisWindow* window, const TclList& yLimits, long double threshold,
                   std::initializer_list<int> counts) {
    TclList ticks;
    ticks.makeEmptyList();
    double low = 0;
    double high = 0;
    if (!AnalysisWindow::getDoubleFromString(yLimits.getElement(0).getString(""), low) ||
        !AnalysisWindow::getDoubleFromString(yLimits.getElement(1).getString(""), high))
        return ticks;
    if (window->getDiscreetPerUSValue(high) >= threshold) return ticks;
    for (int count : counts)
        ticks << static_cast<double>(window->getPerUSValueByDiscreetValue(count));
    return ticks;
}

// The rate text: "0" below half an item per point, else the value, the
// unit letter, "/", the micro sign and "s".
String rateText(AnalysisWindow* window, const String& text, const char* unit) {
    long double value = 0;
    if (!AnalysisWindow::getLDoubleFromString(text, value)) return String("");
    long double perPoint = window->getDiscreetPerUSValue(value) + 0.5L;
    if (!(perPoint >= 1)) return String("0");
    TclObject mu;
    mu.getValueFromVariable("LETTER_MU");
    _jyx_telva_utl::StringBuffer buffer(80);
    buffer << threeDigits(value).c_str() << unit << mu.getString("") << "s";
    return buffer;
}

}  // namespace

TclList AnalysisWindow::resolveTransactionsPerUSTicks(const TclList& yLimits) {
    return ticksBelow(this, yLimits, 7, {1, 2, 3, 4});
}

TclList AnalysisWindow::resolveBytesPerUSTicks(const TclList& yLimits) {
    return ticksBelow(this, yLimits, 100, {4, 8, 16, 32, 64});
}

String AnalysisWindow::formatTransactionsPerUSValue(const String& text) {
    return rateText(this, text, " t/");
}

String AnalysisWindow::formatBytesPerUSValue(const String& text) {
    return rateText(this, text, " b/");
}

String AnalysisWindow::formatAxisLabel(const String& kind, const String& value) {
    if (kind == "time") return formatTimeValue(this, value);
    if (kind == "bytes") return formatBytesPerUSValue(value);
    if (kind == "transactions") return formatTransactionsPerUSValue(value);
    return defaultFormatGraphValue(value);
}

TclObject AnalysisWindow::call_to_telva_ex(const TclList& call) {
    TclList peek;
    peek << "::Net::Ipc::connectionManager"
         << "peekConnection"
         << "Slave";
    TclObject connection = peek.eval_ex();
    TclList forward;
    forward << connection << "call" << call;
    return forward.eval_ex();
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
