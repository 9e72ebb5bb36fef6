// Test-only commands over analysis windows (see WindowCommands.h).
#include "ui/entry/WindowCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/GraphUnits.h"
#include "ui/analysis/window/Limits.h"
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"
#include "ui/entry/EntryArguments.h"
#include "utl/Exception.h"

namespace testentry {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::analysis::window::AnalysisAnalogWave;
using _jyx_telva_v2::ui::analysis::window::AnalysisWindow;
using _jyx_telva_v2::ui::analysis::window::OpenNewAnalysisWindowCommand;
using _jyx_telva_v2::ui::analysis::window::TimeSegment;

namespace {

std::string word(const TclObject& arguments, int index) {
    return arguments.getElement(index).getString("");
}

String text(const TclObject& arguments, int index) {
    return String(word(arguments, index).c_str());
}

unsigned long long number(const TclObject& arguments, int index) {
    return arguments.getElement(index).getULongLong_ex();
}

// Writes a segment as {start end interval}, the form shared by the history, current and previous
// operations.
TclObject segment(const TimeSegment& s) {
    TclObject list;
    list << TclObject(s.start) << TclObject(s.end) << TclObject(s.interval);
    return list;
}

// Null and empty both become "", so a script cannot tell them apart here.
TclObject textOf(const String& value) { return TclObject(value.isNull() ? "" : value.c_str()); }

// The rows of the window's table of graph units (GraphUnitTable.h), each a
// dictionary of its columns; enumerations by name, line kinds as numbers
// (the line kinds of a unit: the line's kind and, when there is one, the
// second kind).
TclObject graphUnitRows() {
    namespace w = _jyx_telva_v2::ui::analysis::window;
    // By the enumerations' values, in their order.
    const char* trackNames[] = {"sockets", "instances", "attributes", "monitors", "subinstances"};
    // These arrays are indexed directly by the enumerators' integer values. An enumerator that is
    // added or moved needs its name at the same position here, or rows would be reported under
    // wrong names.
    const char* linesNames[] = {"monitors", "arbitration", "attributes", "contention", "ratio"};
    const char* sourceNames[] = {"many", "A", "B"};
    TclObject rows;
    // Made a list before the loop, so that the answer is an empty list even when no row is added.
    rows.makeEmptyList();
    for (const w::GraphUnit& row : w::kGraphUnits) {
        TclList kinds;
        kinds << TclObject(int(row.lineKind));
        // A second kind of 0 stands for none. Kinds 3 and 0 give the list {3}, and kinds 3 and 5
        // give {3 5}.
        if (row.secondLineKind != 0) kinds << TclObject(int(row.secondLineKind));
        TclList dict;
        // Keys and values alternate, so each key has to be followed by exactly one value; kinds is
        // a nested list and counts as one. The keys are what scripts look up, so renaming one
        // changes the command's interface.
        dict << "document" << row.documentName << "show" << row.visibilityName << "track"
             << trackNames[int(row.track)] << "source" << sourceNames[int(row.source)] << "lines"
             << linesNames[int(row.lines)] << "kinds" << kinds << "maximum"
             << TclObject(int(row.maximumKind)) << "maximumWithLinesOnly"
             << TclObject(row.maximumWithLinesOnly ? 1 : 0) << "minimum"
             << TclObject(int(row.minimumKind)) << "report" << w::reportTableName(row.reportGroup)
             << "label" << row.label << "unit" << row.unit << "style" << row.valueStyle;
        rows << dict;
    }
    return rows;
}

// Finds a unit by its exact type name and answers the first match. It throws when there is none,
// so callers use the pointer without checking it.
AnalysisAnalogWave* unitNamed(AnalysisWindow& window, const std::string& name) {
    for (AnalysisAnalogWave* unit : window.getGraphUnits())
        if (name == unit->typeName.c_str()) return unit;
    Exception::throwException("no such graph unit");
}

// Runs in three stages: operations that need no window, then queries that each return their own
// answer, then the chain of window operations, most of which fall through to the empty answer at
// the end.
TclObject windowCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    if (operation == "last") {
        AnalysisWindow* window = OpenNewAnalysisWindowCommand::getLastWindow();
        // The answer is an identifier that the other operations accept as WINDOW, or -1 when there
        // is no last window.
        return TclObject(window != nullptr ? window->getID() : -1);
    }
    if (operation == "runList")
        return textOf(OpenNewAnalysisWindowCommand::makeSpecification(text(arguments, 1),
                                                                      text(arguments, 2)));
    if (operation == "normalize")
        return textOf(AnalysisWindow::normalizeDatabaseSpecification(text(arguments, 1)));
    if (operation == "index") return TclObject(AnalysisWindow::m_windowIndex);
    if (operation == "graphUnits") return graphUnitRows();
    // Everything below works on a window named by argument 1. An operation without a window
    // belongs above this line: "normalize", for instance, has a path in that place, and "index"
    // has no argument at all.
    AnalysisWindow& window = windowArgument(arguments, 1);
    if (operation == "history") {
        TclObject list;
        list.makeEmptyList();
        for (const TimeSegment& s : window.getZoomHistory()) list << segment(s);
        return list;
    }
    if (operation == "current") return segment(window.getCurrentSegment());
    if (operation == "armed") return TclObject(window.isHistoryArmed() ? 1 : 0);
    if (operation == "standalone") return TclObject(window.isStandAlone() ? 1 : 0);
    if (operation == "registered") {
        // The list has two elements in either case, side A first; a side without a path is an
        // empty element.
        TclObject list;
        list << textOf(window.getRegisteredPathA()) << textOf(window.getRegisteredPathB());
        return list;
    }
    // Sorted, so that a script can compare the answer with a fixed list without depending on the
    // set's own order.
    if (operation == "shown") return sorted(window.getShownObjects());
    if (operation == "paths") return window.getListOfDatabasePathsAndLetters();
    if (operation == "units") {
        TclObject list;
        list.makeEmptyList();
        for (AnalysisAnalogWave* unit : window.getGraphUnits())
            list << (TclList() << unit->typeName.c_str() << unit->getID());
        return list;
    }
    if (operation == "databases") {
        std::vector<std::string> keys;
        // Each key joins the specification and a flag telling whether the run has a database. A
        // run "/a" with one gives "/a 1", and a run "/b" without one gives "/b 0".
        for (const auto* run : window.getDatabaseSet().getRuns())
            keys.push_back(std::string(run->specification.c_str()) + " " +
                           (run->database != nullptr ? "1" : "0"));
        // Sorting the joined text orders the answer by specification first, with the flag deciding
        // only between equal ones.
        std::sort(keys.begin(), keys.end());
        TclObject list;
        list.makeEmptyList();
        for (const std::string& key : keys) list << key.c_str();
        return list;
    }
    if (operation == "request") {
        // The descriptor is built from the Tcl value of the LINE argument; vectors and lineVector
        // build theirs the same way, so one LINE value can be passed to all three.
        window.getDatabaseSet().addAnalogLineDescriptor(
            _jyx_telva_v2::analog_db::AnalogLineDescriptor(arguments.getElement(2)));
        return TclObject();
    }
    if (operation == "vectors")
        return window.getDatabaseSet().getXYVectorNames(
            _jyx_telva_v2::analog_db::AnalogLineDescriptor(arguments.getElement(2)));
    if (operation == "computed") {
        const auto& set = window.getDatabaseSet();
        TclObject state;
        // Reads what the set holds at this moment; this branch starts no computation, so the
        // figures are those of whatever ran before.
        state << set.getStartTime() << set.getEndTime() << set.getNumberOfPoints()
              << set.getLastSegmentCut();
        return state;
    }
    if (operation == "lines")
        return sorted(unitNamed(window, word(arguments, 2))->getCreatedLines());
    if (operation == "active")
        return sorted(unitNamed(window, word(arguments, 2))->getActiveLines());
    if (operation == "lineVector") {
        auto* unit = unitNamed(window, word(arguments, 2));
        auto* vector = unit->getLineVector(
            _jyx_telva_v2::analog_db::AnalogLineDescriptor(arguments.getElement(3)));
        // A unit without a vector for this line answers the empty string instead of failing.
        return vector != nullptr ? TclObject(vector->getVectorName()) : TclObject("");
    }
    // Operations of the window.
    if (operation == "setZoom") {
        // This form passes only the two times; setSegment below uses the overload that takes a
        // whole TimeSegment, and so hands over an interval as well.
        window.setZoom(number(arguments, 2), number(arguments, 3));
    } else if (operation == "setSegment") {
        TimeSegment s;
        s.start = number(arguments, 2);
        s.end = number(arguments, 3);
        s.interval = number(arguments, 4);
        window.setZoom(s);
    } else if (operation == "updateSegmentStack") {
        window.updateSegmentStack();
    } else if (operation == "previous") {
        // A branch that has an answer returns it here; the branches without one run on to the
        // common return after the chain.
        return segment(window.getPrevTimeSegment());
    } else if (operation == "fixedInterval") {
        return TclObject(window.computeFixedInterval(number(arguments, 2)));
    } else if (operation == "convert") {
        window.convertTimeSegmentStack();
    } else if (operation == "computeValues") {
        window.computeValues();
    } else if (operation == "refreshGraphs") {
        window.refreshGraphs();
    } else if (operation == "activate") {
        // The pairs go to the window as the Tcl value they came in, without being checked or taken
        // apart here.
        window.activateLines(arguments.getElement(2));
    } else if (operation == "nextColor") {
        return AnalysisWindow::nextColor(&window);
    } else if (operation == "updateDatabaseSet") {
        window.updateDatabaseSet();
    } else if (operation == "reload") {
        window.reloadActiveDatabase(text(arguments, 2));
    } else if (operation == "perUS") {
        return TclObject(
            double(window.getPerUSValueByDiscreetValue(arguments.getElement(2).getInteger_ex())));
    } else if (operation == "perPoint") {
        return TclObject(
            double(window.getDiscreetPerUSValue(arguments.getElement(2).getDouble_ex())));
    } else {
        // Reached only after the window has been looked up, so an unknown operation still needs a
        // valid WINDOW to get this message.
        Exception::throwException("unknown test::window operation");
    }
    // The empty answer of the operations that only act on the window; a script reads their effect
    // with the queries above.
    return TclObject();
}

TclObject timeCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    // Any document may be named, not only an analysis window, since both conversions are static
    // and take the document as a parameter. It is looked up before the operation is checked.
    Document* document = documentArgument(arguments, 1);
    if (operation == "value")
        return TclObject(AnalysisWindow::getTimeValue(document, text(arguments, 2)));
    if (operation == "str")
        return textOf(
            AnalysisWindow::getTimeStr(document, arguments.getElement(2).getLongLong_ex()));
    Exception::throwException("unknown test::time operation");
}

// {code start end interval} of fixParameters.
TclObject fixCommand(const TclObject& arguments) {
    // Held in variables because the answer is built from them after the call, and so shows the
    // values as fixParameters left them.
    unsigned long long start = number(arguments, 0);
    unsigned long long end = number(arguments, 1);
    unsigned long long interval = number(arguments, 2);
    int code = AnalysisWindow::fixParameters(start, end, interval,
                                             unsigned(arguments.getElement(3).getInteger_ex()));
    TclObject result;
    result << code << TclObject(start) << TclObject(end) << TclObject(interval);
    return result;
}

// {start end points} of updateValues, intervalUp or intervalDown (the
// interval appended for the two last).
TclObject alignCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    unsigned long long start = number(arguments, 1);
    unsigned long long end = number(arguments, 2);
    unsigned long long interval = number(arguments, 3);
    // Not an input: it starts at 0 and is answered as the chosen function leaves it.
    unsigned long long points = 0;
    TclObject result;
    // The three functions take the same four variables, so one set of locals serves them all and
    // the answer below reads the adjusted values.
    if (operation == "values") {
        AnalysisWindow::updateValues(start, end, interval, points);
    } else if (operation == "up") {
        AnalysisWindow::intervalUp(start, end, interval, points);
    } else if (operation == "down") {
        AnalysisWindow::intervalDown(start, end, interval, points);
    } else {
        Exception::throwException("unknown test::align operation");
    }
    result << TclObject(start) << TclObject(end) << TclObject(points);
    // Makes the length of the answer depend on the operation: three elements for values, four for
    // up and down.
    if (operation != "values") result << TclObject(interval);
    return result;
}

TclObject limitsCommand(const TclObject& arguments) {
    _jyx_telva_v2::ui::analysis::window::impl::Limits limits;
    limits.start = number(arguments, 0);
    limits.end = number(arguments, 1);
    limits.total = number(arguments, 2);
    // Fixed inputs rather than arguments. Since they are not zero, an answer that still shows
    // interval 7 or points 9 points to a field that makeNiceLimits left alone.
    limits.interval = 7;
    limits.points = 9;
    limits.makeNiceLimits(0);
    TclObject result;
    result << TclObject(limits.start) << TclObject(limits.end) << TclObject(limits.interval)
           << TclObject(limits.points);
    return result;
}

// {answer value} of getDoubleFromString and getLDoubleFromString.
TclObject numberCommand(const TclObject& arguments) {
    // Both results start from 0, so if both readers refuse the text and leave their variable
    // untouched, the comparison below still finds them equal.
    double value = 0;
    bool ok = AnalysisWindow::getDoubleFromString(text(arguments, 0), value);
    long double extended = 0;
    bool extendedOk = AnalysisWindow::getLDoubleFromString(text(arguments, 0), extended);
    // The extended value is narrowed before comparing, because the two types can hold different
    // neighbours of the same decimal: 0.1 as long double is not equal to 0.1 as double until it is
    // rounded to double.
    if (ok != extendedOk || static_cast<double>(extended) != value)
        Exception::throwException("the two readings differ");
    TclObject result;
    // The value is appended even when the answer is 0, so a script can also see what a refused
    // text left behind.
    result << (ok ? 1 : 0) << value;
    return result;
}

}  // namespace

void createWindowTestCommands() {
    TclObject::createCommand("test::window", windowCommand);
    TclObject::createCommand("test::time", timeCommand);
    TclObject::createCommand("test::fix", fixCommand);
    TclObject::createCommand("test::align", alignCommand);
    TclObject::createCommand("test::limits", limitsCommand);
    TclObject::createCommand("test::number", numberCommand);
    // Takes no window, because the state is that of the one FlipFlop singleton and not of a single
    // document.
    TclObject::createCommand("test::charged", [](const TclObject&) {
        return TclObject(_jyx_telva_document::tcl::FlipFlop::singleton()->isCharged() ? 1 : 0);
    });
}

}  // namespace testentry
