// The plot document (see AnalogWave.h).
#include "ui/analog_wave/AnalogWave.h"

#include <tcl.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "tcl/TclList.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

using _jyx_telva_document::commandSingleton;
using _jyx_telva_document::tcl::BooleanVariableModel;
using _jyx_telva_document::tcl::FlipFlopLink;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_tcl::blt::BltVector;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Appends every element of `list` to `target`.
void appendElements(TclObject& target, const TclObject& list) {
    int n = list.getElementCount();
    for (int i = 0; i < n; ++i) target << list.getElement(i);
}

// Whether a BLT vector named `name` exists in the current interpreter
// (asked without Blt_GetVector, which also scans the values for their
// range).
bool existsBltVector(const char* name) {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr || name == nullptr || name[0] == '\0') return false;
    // BLT writes into the names it is given.
    std::vector<char> writable(name, name + strlen(name) + 1);
    return Blt_VectorExists(interp, writable.data());
}

// The BLT vector named `name` in the current interpreter; null when there
// is none.
Blt_Vector* findBltVector(const char* name) {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (!existsBltVector(name)) return nullptr;
    std::vector<char> writable(name, name + strlen(name) + 1);
    Blt_Vector* vector = nullptr;
    if (Blt_GetVector(interp, writable.data(), &vector) != TCL_OK) {
        Tcl_ResetResult(interp);
        return nullptr;
    }
    return vector;
}

// Element `index` of a limits list as a double; false when it is no
// number. It is read with the default 0 and, when that gives 0, again with
// the default 1: a real 0 gives 0 both times, a text that is no number
// gives the defaults.
bool readBound(const TclObject& limits, int index, double& bound) {
    TclObject element = limits.getElement(index);
    double value = element.getDouble(0);
    if (value == 0 && element.getDouble(1) == 1) return false;
    bound = value;
    return true;
}

// Whether one of the `n` values is below 0 (NaN is not), read in blocks
// without a branch per value.
bool anyBelowZero(const double* values, int n) {
    constexpr int kBlock = 64;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        bool below = false;
        for (int k = 0; k < kBlock; ++k) below |= values[i + k] < 0;
        if (below) return true;
    }
    for (; i < n; ++i)
        if (values[i] < 0) return true;
    return false;
}

// The limits' low and high as an increasing pair; false when either is no
// number or they are equal.
bool readLimits(const TclObject& limits, double& low, double& high) {
    if (!readBound(limits, 0, low) || !readBound(limits, 1, high)) return false;
    if (low == high) return false;
    if (low > high) std::swap(low, high);
    return true;
}

}  // namespace

// ---- Links --------------------------------------------------------------------------------------

// The x axis spans the view; the y axis keeps the range "YAxisBounds" asks
// for (applyYAxisBounds).
class AnalogWave::UpdateXViewParametersLink
    : public FlipFlopLink<VariableListener, VariableChangedEvent> {
  public:
    explicit UpdateXViewParametersLink(Document* document) : FlipFlopLink(document) {}

    void run(Document* document) override {
        auto* plot = dynamic_cast<AnalogWave*>(document);
        if (plot == nullptr) return;
        plot->xViewTold = true;
        plot->sendXView();
        plot->applyYAxisBounds();
    }
};

// Sets the widget's y axis from "YAxisBounds" (applyYAxisBounds).
class AnalogWave::YAxisLink : public FlipFlopLink<VariableListener, VariableChangedEvent> {
  public:
    explicit YAxisLink(Document* document) : FlipFlopLink(document) {}

    void run(Document* document) override {
        if (auto* plot = dynamic_cast<AnalogWave*>(document)) plot->applyYAxisBounds();
    }
};

// Writes a text of the shown source ("DescriptorDatabaseStyleAndColorVar")
// into the string variable `target`.
class AnalogWave::SourceLink : public FlipFlopLink<VariableListener, VariableChangedEvent> {
  public:
    SourceLink(Document* document, const ModelID<StringVariableModel>& target)
        : FlipFlopLink(document), target(target) {}

    void run(Document* document) override {
        DescriptorDatabaseStyleAndColor source(
            getListFromModel(document, DescriptorDatabaseStyleAndColorVar));
        String value = text(source);
        setStringToModel(document, target, value.isNull() ? "" : value.c_str());
    }

  protected:
    virtual String text(const DescriptorDatabaseStyleAndColor& source) const = 0;

  private:
    const ModelID<StringVariableModel>& target;
};

// "SourceTitle" := the full label of the shown source.
class AnalogWave::UpdateSourceTitleLink : public SourceLink {
  public:
    explicit UpdateSourceTitleLink(Document* document) : SourceLink(document, SourceTitle) {}

  protected:
    String text(const DescriptorDatabaseStyleAndColor& source) const override {
        return source.getLabel(true);
    }
};

// "SourceIcon" := the icon name of the shown source.
class AnalogWave::UpdateSourceIconLink : public SourceLink {
  public:
    explicit UpdateSourceIconLink(Document* document) : SourceLink(document, SourceIcon) {}

  protected:
    String text(const DescriptorDatabaseStyleAndColor& source) const override {
        return source.getIconName();
    }
};

// ---- Construction and build ---------------------------------------------------------------------

AnalogWave::AnalogWave(const InterfaceID& type, const String& typeName,
                       BooleanVariableModel* visibility, HasSource hasSource)
    : Document(type, typeName),
      BaseDocumentBuilder(this),
      visibility(visibility),
      hasSource(hasSource) {
    buildDocumentWorkspace();
}

AnalogWave::~AnalogWave() {
    for (auto& entry : lineVectors) delete entry.second;
    lineVectors.clear();
}

void AnalogWave::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    TclObject automatic;
    automatic << "0";
    addTclListVariable(YAxisBounds, "YAxisBounds", automatic);
    TclObject configuration;
    configuration << "-linewidth"
                  << "1"
                  << "-symbol"
                  << "none"
                  << "-pixels"
                  << "2";
    addTclListVariable(DefaultLineConfiguration, "DefaultLineConfiguration", configuration);
    addTclStringVariable(BltplotWidget, "BltplotWidget", "");
    addTclIntegerVariable(PlotWidth, "PlotWidth", 300);
    addTclListVariable(DescriptorDatabaseStyleAndColorVar, "DescriptorDatabaseStyleAndColorVar");
    addTclStringVariable(SourceTitle, "SourceTitle", "");
    addTclStringVariable(SourceIcon, "SourceIcon", "");
    addTclBooleanVariable(HasSourceInformation, "HasSourceInformation", hasSource == WithSource);
}

void AnalogWave::createCommands() {
    BaseDocumentBuilder::createCommands();
    addTclCommand(AutoZoomY::singleton(), AutoZoomY::ID, "AutoZoomY");
    addTclCommand(ZoomInY::singleton(), ZoomInY::ID, "ZoomInY");
    addTclCommand(ZoomOutY::singleton(), ZoomOutY::ID, "ZoomOutY");
    addTclCommand(HideMe::singleton(), HideMe::ID, "HideMe");
}

void AnalogWave::createLinks() {
    BaseDocumentBuilder::createLinks();
    addLinkByID(new UpdateXViewParametersLink(this), LongViewStartTime, LongViewEndTime);
    addLinkByID(new YAxisLink(this), YAxisBounds);
    addLinkByID(new UpdateSourceTitleLink(this), DescriptorDatabaseStyleAndColorVar);
    addLinkByID(new UpdateSourceIconLink(this), DescriptorDatabaseStyleAndColorVar);
    // Those first runs had no widget to tell: the view is made after the plot.
    xViewTold = false;
    yAxisTold = false;
}

// ---- Widget calls -------------------------------------------------------------------------------

String AnalogWave::existingWidget() {
    String widget = getStringFromModel(this, BltplotWidget);
    if (widget.isNull() || widget.c_str()[0] == '\0') return String();
    TclList exists;
    exists << "winfo"
           << "exists" << widget;
    TclObject answer = exists.eval();
    if (answer.isNull() || answer.getInteger(0) == 0) return String();
    return widget;
}

TclObject AnalogWave::callCommandOnWidget(const TclList& args) {
    String widget = existingWidget();
    if (widget.isNull()) return TclObject();
    return callCommandOnWidget(widget, args);
}

TclObject AnalogWave::callCommandOnWidget(const String& widget, const TclList& args) {
    // The widget command with the elements of `args` as its words, called
    // directly (as "eval <widget> <args>" would, without joining them into
    // a script first).
    TclList call;
    call << widget;
    appendElements(call, args);
    TclObject result = call.eval();
    return result.isNull() ? TclObject() : result;
}

TclObject AnalogWave::callCommandOnLine(const char* operation, const TclObject& line) {
    TclList args;
    args << "line" << operation << line;
    return callCommandOnWidget(args);
}

TclObject AnalogWave::callCommandOnLine(const char* operation, const TclObject& line,
                                        const TclList& options) {
    TclList args;
    args << "line" << operation << line;
    appendElements(args, options);
    return callCommandOnWidget(args);
}

TclObject AnalogWave::callCommandOnAxis(const char* operation, const char* axis,
                                        const TclList& options) {
    TclList args;
    args << "axis" << operation << axis;
    appendElements(args, options);
    return callCommandOnWidget(args);
}

void AnalogWave::sendXView() {
    double start = double(getLongLongFromModel(this, LongViewStartTime));
    double end = double(getLongLongFromModel(this, LongViewEndTime));
    double low = std::min(start, end);
    double high = std::max(start, end);
    if (low == high) {
        low = start;
        high = start + 1;
    }
    TclList x;
    x << "axis"
      << "configure"
      << "x"
      << "-min" << low << "-max" << high;
    callCommandOnWidget(x);
}

void AnalogWave::widgetMade() {
    String widget = existingWidget();
    if (widget.isNull() || widget == sentWidget) return;
    sentWidget = widget;
    sentOptions.clear();
    if (xViewTold) sendXView();
    // The elements in the order of the show list, then the created lines
    // it does not hold (none after an updateShowList).
    std::vector<TclList> order;
    for (int i = 0, n = lineList.getElementCount(); i < n; ++i)
        order.push_back(TclList(lineList.getElement(i)));
    order.insert(order.end(), createdLines.begin(), createdLines.end());
    for (const TclList& line : order) {
        if (createdLines.find(line) == createdLines.end() ||
            sentOptions.find(line) != sentOptions.end())
            continue;
        auto held = heldOptions.find(line);
        TclList options;
        if (held != heldOptions.end()) options = held->second;
        if (activeLines.find(line) != activeLines.end()) options << "-linewidth" << 2;
        callCommandOnLine("create", line, options);
        sentOptions[line] = options;
    }
    if (!createdLines.empty()) {
        callCommandOnLine("show", lineList);
        announceLines(widget);
    }
    if (yAxisTold) applyYAxisBounds();
}

void AnalogWave::announceLines(const String& widget) {
    TclList event;
    event << "event"
          << "generate" << widget << "<<LinesShown>>"
          << "-when"
          << "tail";
    event.eval();
}

TclObject AnalogWave::retrieveActualYBounds() {
    TclList args;
    args << "yaxis"
         << "limits";
    return TclList(callCommandOnWidget(args));
}

// ---- Lines --------------------------------------------------------------------------------------

void AnalogWave::addLine(AnalogDatabaseSet& set, const AnalogLineDescriptor& line,
                         const TclList& options) {
    const char* operation = "configure";
    if (createdLines.find(line) == createdLines.end()) {
        createdLines.insert(line);
        operation = "create";
    }
    BltVector*& own = lineVectors[line];
    // Emptied keeping its array: updateShowList fills it again and tells
    // the graph.
    if (own == nullptr)
        own = new BltVector();
    else
        own->discardValues();
    lineList << line;
    TclList elementOptions = makeElementOptions(set, line, own, options);
    holdOptions(line, elementOptions);
    // A highlighted line stays highlighted through its new values.
    if (activeLines.find(line) != activeLines.end()) elementOptions << "-linewidth" << 2;
    String widget = existingWidget();
    if (widget.isNull()) return;
    if (sentWidget.isNull() || widget != sentWidget) {
        sentOptions.clear();
        sentWidget = widget;
    }
    auto sent = sentOptions.find(line);
    if (sent != sentOptions.end() && sent->second == elementOptions) return;
    TclList args;
    args << "line" << operation << line;
    appendElements(args, elementOptions);
    callCommandOnWidget(widget, args);
    sentOptions[line] = elementOptions;
}

void AnalogWave::holdOptions(const AnalogLineDescriptor& line, const TclList& options) {
    TclList& held = heldOptions[line];
    auto namesVectors = [](const TclList& list) {
        return list.getElementCount() >= 4 &&
               strcmp(list.getElement(0).getString(""), "-xdata") == 0;
    };
    if (namesVectors(options) || !namesVectors(held)) {
        held = options;
        return;
    }
    TclList kept;
    for (int i = 0; i < 4; ++i) kept << held.getElement(i);
    appendElements(kept, options);
    held = kept;
}

TclObject AnalogWave::getConfigureList(AnalogDatabaseSet& set, const AnalogLineDescriptor& line,
                                       const TclList& options) {
    return makeElementOptions(set, line, nullptr, options).convertToConfiguration();
}

AnalogWave::TclList AnalogWave::makeElementOptions(AnalogDatabaseSet& set,
                                                   const AnalogLineDescriptor& line,
                                                   const BltVector* ydata, const TclList& options) {
    TclList elementOptions;
    TclObject names = set.getXYVectorNames(line);
    if (names.getElementCount() > 0 && existsBltVector(names.getElement(1).getString(""))) {
        elementOptions << "-xdata" << names.getElement(0) << "-ydata";
        if (ydata != nullptr)
            elementOptions << ydata->getVectorName();
        else
            elementOptions << names.getElement(1);
    }
    elementOptions << "-mapy"
                   << "y";
    appendElements(elementOptions, getListFromModel(this, DefaultLineConfiguration));
    appendElements(elementOptions, options);
    return elementOptions;
}

void AnalogWave::removeLine(const AnalogLineDescriptor& line) {
    auto created = createdLines.find(line);
    if (created == createdLines.end()) return;
    createdLines.erase(created);
    activeLines.erase(line);
    sentOptions.erase(line);
    heldOptions.erase(line);
    callCommandOnLine("delete", line);
}

void AnalogWave::activateLine(const AnalogLineDescriptor& line) {
    if (activeLines.find(line) != activeLines.end()) return;
    lineList << line;
    sentOptions.erase(line);
    // Without a widget: the element a widget there would hold.
    bool exists = existingWidget().isNull() ? createdLines.find(line) != createdLines.end()
                                            : callCommandOnLine("exists", line).getInteger(0) != 0;
    if (!exists) return;
    activeLines.insert(line);
    TclList width;
    width << "-linewidth" << 2;
    callCommandOnLine("configure", line, width);
}

void AnalogWave::deactivateLine(const AnalogLineDescriptor& line) {
    auto active = activeLines.find(line);
    if (active == activeLines.end()) return;
    activeLines.erase(active);
    sentOptions.erase(line);
    if (callCommandOnLine("exists", line).getInteger(0) == 0) return;
    TclList width;
    width << "-linewidth" << 1;
    callCommandOnLine("configure", line, width);
}

void AnalogWave::updateShowList(AnalogDatabaseSet& set) {
    // Each created line once, at the place of its last appearance.
    TclList old = lineList;
    int n = old.getElementCount();
    std::vector<TclObject> kept;
    LineSet seen;
    for (int i = n - 1; i >= 0; --i) {
        TclList line = old.getElement(i);
        if (!seen.insert(line).second) continue;
        if (createdLines.find(line) != createdLines.end()) kept.push_back(line);
    }
    TclList compacted;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) compacted << *it;
    lineList = compacted;
    if (getBooleanFromModel(this, HasSourceInformation)) lineList = sortShowList(lineList);
    drawInStackOrder(set);
    callCommandOnLine("show", lineList);
    // The view (its legend) learns of the new lines once the events queued
    // before have run.
    String widget = existingWidget();
    if (!widget.isNull()) announceLines(widget);
    applyYAxisBounds();
}

namespace {

// Whether the widget's y axis option `option` already holds `wanted` (an
// empty text: automatic; else a number).
bool axisHolds(AnalogWave& plot, const char* option, const TclObject& wanted) {
    TclList get;
    get << "axis"
        << "cget"
        << "y" << option;
    TclObject current = plot.callCommandOnWidget(get);
    if (current.isNull()) return false;
    std::string text = current.getString("");
    std::string want = wanted.getString("");
    if (text.empty() || want.empty()) return text.empty() && want.empty();
    return current.getDouble(1) == wanted.getDouble(2);
}

}  // namespace

void AnalogWave::applyYAxisBounds() {
    yAxisTold = true;
    TclObject low;
    TclObject high("");
    double bottom = 0;
    double top = 0;
    if (readLimits(getListFromModel(this, YAxisBounds), bottom, top)) {
        low = TclObject(bottom);
        high = TclObject(top);
    } else {
        // Values below 0 widen the range down to them (the widget's own
        // automatic minimum); otherwise it starts at 0.
        bool negative = false;
        for (const auto& entry : lineVectors) {
            if (negative) break;
            if (entry.second == nullptr || createdLines.find(entry.first) == createdLines.end())
                continue;
            negative = anyBelowZero(entry.second->getData(), entry.second->getLength());
        }
        low = negative ? TclObject("") : TclObject(0);
    }
    // Configuring the axis lays the graph out again: only when it changes.
    if (axisHolds(*this, "-min", low) && axisHolds(*this, "-max", high)) return;
    TclList y;
    y << "axis"
      << "configure"
      << "y"
      << "-min" << low << "-max" << high;
    callCommandOnWidget(y);
}

void AnalogWave::drawInStackOrder(AnalogDatabaseSet& set) {
    bool stacked = getBooleanFromModel(this, HasSourceInformation);
    BltVector* below = nullptr;
    for (int i = lineList.getElementCount() - 1; i >= 0; --i) {
        AnalogLineDescriptor line(lineList.getElement(i));
        auto found = lineVectors.find(line);
        if (found == lineVectors.end() || found->second == nullptr) continue;
        BltVector* own = found->second;
        // The array stays for the new values; the graph learns of them at
        // the flush.
        own->discardValues();
        // A registered line's values are read from its vector itself; the
        // name is looked up only for other lines, or when that vector was
        // destroyed (a script may make another of its name).
        const double* values = nullptr;
        int count = 0;
        const BltVector* points = set.getPointsVector(line);
        if (points != nullptr && points->hasVector()) {
            values = points->getData();
            count = points->getLength();
        } else {
            TclObject names = set.getXYVectorNames(line);
            Blt_Vector* source = findBltVector(names.getElement(1).getString(""));
            if (source != nullptr) {
                values = source->valueArr;
                count = source->numValues;
            }
        }
        if (count <= 0) {
            own->flush();
            continue;
        }
        int belowCount = stacked && below != nullptr ? below->getLength() : 0;
        double* out = own->extend(count > belowCount ? count : belowCount);
        if (out != nullptr) {
            const double* under = belowCount > 0 ? below->getData() : nullptr;
            int both = count < belowCount ? count : belowCount;
            for (int k = 0; k < both; ++k) out[k] = values[k] + under[k];
            std::copy(values + both, values + count, out + both);
            std::copy(under + both, under + belowCount, out + both);
        }
        own->flush();
        below = own;
    }
}

void AnalogWave::restoreLineOrder() {
    int n = keptLineOrder.getElementCount();
    for (int i = 0; i < n; ++i) lineList << keptLineOrder.getElement(i);
}

TclObject AnalogWave::sortShowList(const TclList& list) {
    return _jyx_telva_tcl::utl::sortTclObject<impl::ShowListLessFunction>(list);
}

_jyx_telva_tcl::blt::BltVector* AnalogWave::getLineVector(const AnalogLineDescriptor& line) const {
    auto found = lineVectors.find(line);
    return found == lineVectors.end() ? nullptr : found->second;
}

void AnalogWave::checkInvariants() const {
#ifndef NDEBUG
    for (const TclList& line : createdLines) {
        auto found = lineVectors.find(line);
        assert(found != lineVectors.end() && found->second != nullptr &&
               "every created line has its own vector");
    }
#endif
}

// ---- Commands -----------------------------------------------------------------------------------

void AnalogWave::AutoZoomY::run(AnalogWave* plot) {
    TclObject automatic;
    automatic << "0";
    setListToModel(plot, YAxisBounds, automatic);
}

void AnalogWave::ZoomInY::run(AnalogWave* plot) {
    double low = 0;
    double high = 0;
    if (!readLimits(plot->retrieveActualYBounds(), low, high)) return;
    double d = high - low;
    double newLow = low + 0.25 * d;
    double newHigh = high - 0.25 * d;
    if (!(newLow < newHigh)) return;
    TclObject bounds;
    bounds << newLow << newHigh;
    setListToModel(plot, YAxisBounds, bounds);
}

void AnalogWave::ZoomOutY::run(AnalogWave* plot) {
    setListToModel(plot, YAxisBounds, plot->retrieveActualYBounds());
    double low = 0;
    double high = 0;
    if (!readLimits(plot->retrieveActualYBounds(), low, high)) return;
    double d = high - low;
    double newLow = low - 0.25 * d;
    double newHigh = high + 0.25 * d;
    if (!(newLow < newHigh)) return;
    TclObject bounds;
    bounds << newLow << newHigh;
    setListToModel(plot, YAxisBounds, bounds);
}

void AnalogWave::HideMe::run(AnalogWave* plot) {
    BooleanVariableModel* model = plot->visibility;
    if (model != nullptr) model->setValue(TclObject(0));
}

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2
