// The analysis window's summary data, its summary-time check and refresh,
// its table sub-documents and the selection of its current table (see
// AnalysisWindow.h).
//
// A simulation directory holds, beside its analysis database,
//   "JYX_TELVA_SIM_summary.tcl"       its summary per design object, read by
//                                     the script library's
//                                     ::v2::summary_data::collect_summary_data
//                                     (v2home/tcl/v2/summary_report.tcl
//                                     describes the format)
//   "JYX_TELVA_SIM_LastSummaryTime"   one decimal integer: the time up to
//                                     which the summary was made, in the
//                                     run's own ticks (its database's time
//                                     resolution)
// A side's summary is stale when that time is before its own run time (the
// run time of its database, so a side whose run is shorter than the other's
// is judged by its own length).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "analysis_interface/AnalysisInterface.h"
#include "document/DocumentManager.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/ReportRows.h"
#include "ui/analysis/window/ReportTableUnit.h"
#include "ui/analysis/window/SummaryRootNodeObjects.h"
#include "ui/analysis/window/SummaryTableUnit.h"
#include "utl/ShellUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::SystemIO;
using analysis_interface::AnalysisInterface;

namespace {

const char kLastSummaryTimeFile[] = "JYX_TELVA_SIM_LastSummaryTime";
const char kSummaryFile[] = "JYX_TELVA_SIM_summary.tcl";
const char kStaleSummaryWarning[] =
    "Analysis summary report is not updated. To update summary report press on Refresh "
    "button.\n";
const char kRefreshQuestion[] =
    "Refresh operation may advance simulation to the next time or delta cycle. Do you want to "
    "continue?";

const char* textOf(const String& text) { return text.isNull() ? "" : text.c_str(); }

String join(const String& directory, const char* name) {
    return _jyx_telva_utl::ShellUtilities::chainPath(textOf(directory), name);
}

// Writes each line of `message` on standard error after `what`.
void warn(const std::string& what, const char* message) {
    SystemIO::err() << what.c_str() << message << "\n";
}

}  // namespace

// ---- The summary time ---------------------------------------------------------------------------

long long AnalysisWindow::getLastSummaryTime(const String& directory, std::string* problem) {
    String file = join(directory, kLastSummaryTimeFile);
    // A missing file gives 0; one that exists but cannot be read counts as
    // missing too: the window is built all the same. (A FIFO in its place
    // would block the open.)
    auto complain = [&](const std::string& what) {
        std::string text = "the summary time \"" + std::string(file.c_str()) + "\" " + what;
        if (problem != nullptr)
            *problem = text;
        else
            warn("Warning: " + text, "; it counts as missing.");
    };
    struct stat status;
    if (stat(file.c_str(), &status) != 0) return 0;
    if (!S_ISREG(status.st_mode)) {
        complain("is not a regular file");
        return 0;
    }
    FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr) {
        complain("cannot be read (" + std::string(std::strerror(errno)) + ")");
        return 0;
    }
    long long value = 0;
    if (std::fscanf(in, "%lld", &value) != 1) {
        value = 0;
        // Said only where asked: a summary time that is no number has
        // always counted as 0 without a word.
        if (problem != nullptr) complain("holds no number");
    }
    std::fclose(in);
    return value;
}

bool AnalysisWindow::getSideRuntime(const String& directory, unsigned long long& runtime) {
    analog_db::AnalogDatabase* database =
        databaseSet->getDatabase(normalizeDatabaseSpecification(directory));
    if (database == nullptr) return false;
    runtime = database->getRuntime();
    return true;
}

void AnalysisWindow::checkSummaryTime() {
    if (summaryTimeComparedOnce) return;
    summaryTimeComparedOnce = true;
    bool stale = false;
    for (const auto& side :
         {std::make_pair(&A_SimOn, &A_SimPath), std::make_pair(&B_SimOn, &B_SimPath)}) {
        if (!getBooleanFromModel(this, *side.first)) continue;
        String directory = getStringFromModel(this, *side.second);
        unsigned long long runtime = 0;
        if (!getSideRuntime(directory, runtime)) continue;
        long long last = getLastSummaryTime(directory);
        if (last < 0 || static_cast<unsigned long long>(last) < runtime) stale = true;
    }
    if (stale) {
        SystemIO::out() << kStaleSummaryWarning;
        SystemIO::out().flush();
    }
}

void AnalysisWindow::refresh() {
    bool differs[2] = {false, false};
    const auto sides = {std::make_pair(&A_SimOn, &A_SimPath), std::make_pair(&B_SimOn, &B_SimPath)};
    int index = 0;
    for (const auto& side : sides) {
        bool& changed = differs[index++];
        if (!getBooleanFromModel(this, *side.first)) continue;
        String directory = getStringFromModel(this, *side.second);
        unsigned long long runtime = 0;
        getSideRuntime(directory, runtime);
        long long last = getLastSummaryTime(directory);
        changed = last < 0 || static_cast<unsigned long long>(last) != runtime;
    }
    if (differs[0] || differs[1]) {
        TclList question;
        question << "::UI::Message::okcancel" << kRefreshQuestion;
        if (!question.eval().getBoolean(false)) return;
    }
    AnalysisInterface* analysis = AnalysisInterface::singleton();
    index = 0;
    for (const auto& side : sides) {
        bool changed = differs[index++];
        if (!getBooleanFromModel(this, *side.first)) continue;
        const String directory = getStringFromModel(this, *side.second);
        analysis->requestUpdateSimulation(directory, changed);
        // The run's database read again by the window itself: one that
        // arrived since (a run no live session of this program tells about,
        // or one that told before the window was there) opens now.
        if (!directory.isEmpty()) reloadActiveDatabase(directory);
    }
}

// ---- Summary data -------------------------------------------------------------------------------

TclList AnalysisWindow::computeSummaryData() {
    checkSummaryTime();
    TclList require;
    require << "pelmar_package_require"
            << "v2:summary_report";
    require.eval();

    // Key -> entries, keys in the order first reported.
    std::vector<std::string> keys;
    std::unordered_map<std::string, TclList> entries;
    // Each directory once, under the first side that shows it (side A's
    // first); its entries carry that side's index (0 for A, 1 for B), so
    // that a row shows a run's values only on its own letter's line. A
    // side whose database did not open, or no longer loads, contributes
    // nothing: its summary would describe objects the tables cannot show.
    std::vector<std::string> read;
    summaryGaps.makeEmptyList();
    TclList sides = getListOfDatabasePathsAndLetters();
    for (int i = 0; i < sides.getElementCount(); ++i) {
        String directory(sides.getElement(i).getElement(0).getString(""));
        int index = sides.getElement(i).getElement(1).getString("")[0] - 'A';
        std::string name = textOf(directory);
        if (std::find(read.begin(), read.end(), name) != read.end()) continue;
        read.push_back(name);
        analog_db::AnalogDatabase* database = databaseSet->getDatabase(directory);
        if (database == nullptr || !database->isValid()) continue;
        std::string timeProblem;
        getLastSummaryTime(directory, &timeProblem);
        if (!timeProblem.empty()) addRunProblem(name, timeProblem);

        String file = join(directory, kSummaryFile);
        struct stat status;
        if (stat(file.c_str(), &status) != 0) {
            addRunProblem(name, std::string("no summary file \"") + kSummaryFile + "\"");
            summaryGaps << (TclList() << index << "no summary");
            continue;
        }
        // The summary names objects of the run: it has no more keys than
        // the database has nodes.
        const auto* table = database->getTreeHeaderTable();
        long long maxKeys = table != nullptr ? static_cast<long long>(table->size()) : 0;
        TclList collect;
        collect << "::v2::summary_data::collect_summary_data" << TclObject(textOf(file))
                << TclObject(maxKeys);
        TclObject pairs;
        try {
            pairs = collect.eval_ex();
        } catch (_jyx_telva_utl::Exception* e) {
            // Damage is reported, and that directory contributes nothing.
            std::string message;
            for (const String& line : *e) {
                warn("Summary not read: ", textOf(line));
                if (message.empty()) message = textOf(line);
            }
            addRunProblem(name, "summary not read: " + message);
            summaryGaps << (TclList() << index << "summary not read");
            pairs = TclObject();
        }
        TclObject units;
        units.getValueFromVariable("::v2::summary_data::time_units");
        TclObject unitsText(units.isNull() ? "" : units.getString(""));
        int count = pairs.isNull() ? 0 : pairs.getElementCount();
        for (int p = 0; p + 1 < count; p += 2) {
            std::string key = pairs.getElement(p).getString("");
            // The array has no element of an empty name.
            if (key.empty()) continue;
            TclObject entry;
            entry << index << unitsText << pairs.getElement(p + 1);
            auto found = entries.find(key);
            if (found == entries.end()) {
                keys.push_back(key);
                found = entries.emplace(key, TclList()).first;
            }
            found->second << entry;
        }
    }
    TclList result;
    for (const std::string& key : keys) result << TclObject(key.c_str()) << entries[key];
    return result;
}

// ---- Tables -------------------------------------------------------------------------------------

namespace {

// Creates one table (its root and unit) in `window`.
template <class Root, class Unit>
void createSummaryTable(AnalysisWindow* window, const AnalysisWindow::DocumentTypeID& type,
                        const char* typeName) {
    window->addModel(Root::ID, new Root);
    ObjRef<Unit> unit(new Unit(window));
    unit->doBuild(window);
    window->addName(typeName, type);
    window->addModel(type, new DocumentHolder(unit));
}

}  // namespace

void AnalysisWindow::createSummaryTables() {
    createSummaryTable<TreeSummaryRootNodeObject, TreeSummaryTableUnit>(
        this, DocumentTypeTreeSummary, "DocumentTypeTreeSummary");
    createSummaryTable<PowerSummaryRootNodeObject, PowerSummaryTableUnit>(
        this, DocumentTypePowerSummary, "DocumentTypePowerSummary");
    createSummaryTable<SocketSummaryRootNodeObject, SocketSummaryTableUnit>(
        this, DocumentTypeSocketSummary, "DocumentTypeSocketSummary");
    createSummaryTable<AttrSummaryRootNodeObject, AttrSummaryTableUnit>(
        this, DocumentTypeAttrSummary, "DocumentTypeAttrSummary");
}

void AnalysisWindow::createReportTables() {
    createSummaryTable<SocketReportTableRootNodeObject, SocketReportTableUnit>(
        this, DocumentTypeReportTable, "DocumentTypeReportTable");
    createSummaryTable<AttrReportTableRootNodeObject, AttrReportTableUnit>(
        this, DocumentTypeAttrReportTable, "DocumentTypeAttrReportTable");
    createSummaryTable<PowerReportTableRootNodeObject, PowerReportTableUnit>(
        this, DocumentTypePowerReportTable, "DocumentTypePowerReportTable");
}

TclList AnalysisWindow::getSelectedObjectsInSummaryTable(const DocumentTypeID& type) {
    auto* unit = getHeldDocument<SummaryTableUnit>(type);
    return unit == nullptr ? TclList() : unit->getSelectedObjects();
}

TclList AnalysisWindow::getSelectedObjectsInReportTable(const DocumentTypeID& type) {
    ReportTableUnit* unit = getHeldDocument<ReportTableUnit>(type);
    return unit == nullptr ? TclList() : unit->getSelectedObjects();
}

TclList AnalysisWindow::getSelectedObjectsWithInfoInReportTable(const DocumentTypeID& type) {
    ReportTableUnit* unit = getHeldDocument<ReportTableUnit>(type);
    return unit == nullptr ? TclList() : unit->getSelectedObjectsWithInfo();
}

TclList AnalysisWindow::getSelectedObjects() {
    String current = getStringFromModel(this, CurrentTree);
    const struct {
        const char* name;
        const DocumentTypeID& type;
    } summaries[] = {
        {"summary_tree", DocumentTypeTreeSummary},
        {"summary_power", DocumentTypePowerSummary},
        {"summary_sockets", DocumentTypeSocketSummary},
        {"summary_attr", DocumentTypeAttrSummary},
    };
    for (const auto& summary : summaries) {
        if (current == summary.name) return getSelectedObjectsInSummaryTable(summary.type);
    }
    const struct {
        const char* name;
        const DocumentTypeID& type;
    } reports[] = {
        {"power", DocumentTypePowerReportTable},
        {"sockets", DocumentTypeReportTable},
        {"attributes", DocumentTypeAttrReportTable},
    };
    for (const auto& report : reports) {
        if (current == report.name) return getSelectedObjectsInReportTable(report.type);
    }
    return TclList();
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
