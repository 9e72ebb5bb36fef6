// The analysis window's database set, its registrations with the analysis
// interface and the window-wide time settings (see AnalysisWindow.h).
//
// The set holds at most two entries, keyed by the normalized directories of
// the sides that are on (one entry when both show the same directory). The
// registered side paths are the directories under which the window is
// registered with the analysis interface: every registration made here is
// balanced by one unregistration, when the side's directory changes, when
// the side is switched off, or at destroy().
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/tree/Interfaces.h"
#include "analysis_interface/AnalysisInterface.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using analog_db::AnalogDatabase;
using analog_db::AnalogInDatabaseWrapper;
using analog_db::DescriptorDetails;
using analysis_interface::AnalysisInterface;

String AnalysisWindow::normalizeDatabaseSpecification(const String& specification) {
    String file =
        DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(specification.c_str());
    String directory =
        DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(file.c_str());
    if (ShellUtilities::isAbsolutePath(directory)) return ShellUtilities::normalizePath(directory);
    return ShellUtilities::chainPath(ShellUtilities::getRunningPWD().c_str(), directory.c_str());
}

TclList AnalysisWindow::getListOfDatabasePathsAndLetters() const {
    auto* self = const_cast<AnalysisWindow*>(this);
    TclList list;
    list.makeEmptyList();
    if (getBooleanFromModel(self, A_SimOn)) {
        TclList pair;
        pair << TclObject(normalizeDatabaseSpecification(getStringFromModel(self, A_SimPath)))
             << "A";
        list << pair;
    }
    if (getBooleanFromModel(self, B_SimOn)) {
        TclList pair;
        pair << TclObject(normalizeDatabaseSpecification(getStringFromModel(self, B_SimPath)))
             << "B";
        list << pair;
    }
    return list;
}

bool AnalysisWindow::updateSide(bool on, const String& directory, String& registered) {
    AnalysisInterface* analysis = AnalysisInterface::singleton();
    if (!on) {
        if (!registered.isEmpty()) analysis->unregisterAnalysisWindow(registered);
        registered = String();
        return false;
    }
    if (directory == registered) return false;
    bool changed = false;
    // The new directory first, so that a simulation asked to update sees a
    // window on it; then the old one goes.
    if (!directory.isEmpty()) {
        analysis->registerAnalysisWindow(directory);
        analysis->requestUpdateSimulation(directory, false);
        changed = true;
    }
    if (!registered.isEmpty()) analysis->unregisterAnalysisWindow(registered);
    registered = directory;
    return changed;
}

void AnalysisWindow::updateDatabaseSet() {
    StringBuffer title(80);
    title << "Analysis" << m_windowIndex;
    TclList styles;
    styles.makeEmptyList();

    bool onA = getBooleanFromModel(this, A_SimOn);
    String a =
        onA ? normalizeDatabaseSpecification(getStringFromModel(this, A_SimPath)) : String("");
    if (onA) {
        styles << (TclList() << TclObject(a) << "square");
        if (!a.isEmpty()) title << " : " << a;
    }
    bool changedA = updateSide(onA, a, registeredPathA);

    bool onB = getBooleanFromModel(this, B_SimOn);
    String b =
        onB ? normalizeDatabaseSpecification(getStringFromModel(this, B_SimPath)) : String("");
    if (onB) {
        styles << (TclList() << TclObject(b) << "triangle");
        if (!b.isEmpty()) title << (onA && !a.isEmpty() ? " , " : " : ") << b;
    }
    bool changedB = updateSide(onB, b, registeredPathB);

    databaseSet->openRuns({a, b});

    setListToModel(this, SimulationDirectoryWithLineStyleList, styles);
    setStringToModel(this, Title, String(title).c_str());
    updateGlobalData();
    if (changedA || changedB) {
        setZoom(0ULL, static_cast<unsigned long long>(
                          getLongLongFromModel(this, TotalRuntimeInViewResolution)));
        autoZoomAllGraphs();
    }
}

void AnalysisWindow::updateGlobalData() {
    std::vector<AnalogInDatabaseWrapper*> runs = databaseSet->getRuns();
    String unit("ns");
    if (!runs.empty()) {
        AnalogDatabase* first = runs.front()->database;
        unit = first != nullptr ? first->getDefaultTimeUnit() : String("");
    }
    setStringToModel(this, DefaultTimeUnit, unit.c_str());
    setValueToModel<DoubleVariableModel>(
        this, ViewTimeResolution, TclObject(static_cast<double>(databaseSet->getViewResolution())));
    setLongLongToModel(this, TotalRuntimeInViewResolution,
                       static_cast<long long>(databaseSet->getTotalRuntime()));

    summaryProblems.clear();
    auto* summary = getModel(analog_db::tree::Interfaces::SummaryData);
    if (summary != nullptr) {
        TclList data = computeSummaryData();
        if (auto* gaps = getModel(analog_db::tree::Interfaces::SummaryGaps))
            gaps->setValue(summaryGaps);
        summary->setValue(data, false);
    }
    publishRunProblems();

    for (const auto* request : {&RequestReloadSummaryView, &RequestReloadLocalViews})
        setIntegerToModel(this, *request, getIntegerFromModel(this, *request) + 1);
}

// ---- What is wrong with a run
// ---------------------------------------------------------------------

void AnalysisWindow::addRunProblem(const std::string& directory, const std::string& problem) {
    summaryProblems[directory].push_back(problem);
}

namespace {

// The names of a run's own files begin so (the database's among them).
constexpr char kRunFilePrefix[] = "JYX_TELVA_SIM_";

// What a run that ended without putting anything into its analysis database
// is told, with the way on.
constexpr char kNothingRecorded[] =
    "this run recorded no transactions or analysable values: trace a TLM socket bound through a "
    "tracer, or Acquire to Analysis";

// Whether `directory` holds a file a simulation run writes: its stored
// variables, transcript and recording ("JYX_TELVA_SIM_" and more), its
// design database (".dgn").
bool holdsRunFiles(const std::string& directory) {
    DIR* folder = directory.empty() ? nullptr : opendir(directory.c_str());
    if (folder == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(folder);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        found = name.compare(0, sizeof kRunFilePrefix - 1, kRunFilePrefix) == 0 ||
                (name.size() > 4 && name.compare(name.size() - 4, 4, ".dgn") == 0);
    }
    closedir(folder);
    return found;
}

// Whether something is at `path` (a file that is there but cannot be
// read counts: that is damage).
bool fileExists(const String& path) {
    struct stat status;
    return !path.isEmpty() && ::stat(path.c_str(), &status) == 0;
}

}  // namespace

void AnalysisWindow::findDatabaseProblems(RunProblems& problems) {
    auto note = [&problems](const std::string& directory, const std::string& problem) {
        problems[directory].push_back(problem);
    };
    for (AnalogInDatabaseWrapper* wrapper : databaseSet->getRuns()) {
        std::string directory =
            wrapper->specification.isNull() ? "" : wrapper->specification.c_str();
        const String& file = wrapper->fileName;
        // A directory with files of a run and no database: a run of this
        // process still going on has converted nothing for analysis yet
        // (before its first traced values; the database is read again when
        // the run says it grew, reloadActiveDatabase, and the run tells its
        // end the same way); any other run put nothing there, and the way on
        // is said.
        auto noteMissing = [&]() {
            if (holdsRunFiles(directory) &&
                AnalysisInterface::singleton()->isRunGoingOn(String(directory.c_str()))) {
                note(directory, std::string("no analysis data yet: the run has written no \"") +
                                    DescriptorDetails::kDatabaseFileName + "\" so far");
            } else if (holdsRunFiles(directory)) {
                note(directory, kNothingRecorded);
            } else {
                note(directory, std::string("not a simulation run: no \"") +
                                    DescriptorDetails::kDatabaseFileName + "\" in \"" + directory +
                                    "\"");
            }
        };
        if (wrapper->database == nullptr) {
            if (wrapper->fileMissing) {
                noteMissing();
            } else {
                const char* why = wrapper->openError.isNull() ? "it cannot be opened"
                                                              : wrapper->openError.c_str();
                note(directory, std::string("damaged database: ") + why);
            }
            continue;
        }
        // A database whose file is gone (a new run's start removes the last
        // run's recording: it has recorded none of its own yet, or nothing)
        // is missing, not damaged; one that no longer loads (read again
        // after its file was cut or overwritten): why.
        if (!wrapper->database->isValid() && !fileExists(file)) {
            noteMissing();
            continue;
        }
        if (!wrapper->database->isValid()) {
            String why = wrapper->database->getOpenError();
            note(directory, std::string("damaged database: ") +
                                (why.isNull() ? "it cannot be read" : why.c_str()));
            continue;
        }
        // Damage found in an open database (its tree list, a tree a walk
        // found damaged): the first, and how many more.
        std::vector<AnalogDatabase::Damage> damages = wrapper->database->getDamages();
        if (damages.empty()) continue;
        const AnalogDatabase::Damage& first = damages.front();
        StringBuffer text(120);
        text << "damaged database \"" << file << "\": ";
        if (!first.descriptor.isEmpty()) text << "track {" << first.descriptor << "}: ";
        text << (first.reason.isNull() ? "damaged" : first.reason.c_str());
        if (first.offset != 0)
            text << " (at byte " << static_cast<unsigned long long>(first.offset) << ")";
        if (damages.size() > 1)
            text << " and " << static_cast<unsigned long long>(damages.size() - 1) << " more";
        note(directory, String(text).c_str());
    }
}

void AnalysisWindow::publishRunProblems() {
    // The database's problems first: without an open database there is no
    // summary to miss.
    RunProblems runProblems;
    findDatabaseProblems(runProblems);
    for (const auto& entry : summaryProblems)
        for (const std::string& problem : entry.second) runProblems[entry.first].push_back(problem);
    const struct {
        const ModelID<BooleanVariableModel>& on;
        const ModelID<StringVariableModel>& path;
        const ModelID<StringVariableModel>& message;
        const char* letter;
    } sides[] = {{A_SimOn, A_SimPath, A_SimMessage, "A"}, {B_SimOn, B_SimPath, B_SimMessage, "B"}};
    for (const auto& side : sides) {
        std::string message;
        std::string directory;
        // A side without a directory (a window opened on nothing reads the
        // working directory) has nothing to say until one is chosen.
        String path = getStringFromModel(this, side.path);
        if (getBooleanFromModel(this, side.on) && !path.isEmpty()) {
            directory = normalizeDatabaseSpecification(path).c_str();
            auto found = runProblems.find(directory);
            if (found != runProblems.end()) {
                for (const std::string& problem : found->second)
                    message += (message.empty() ? "" : "; ") + problem;
            }
            if (!message.empty()) message[0] = char(std::toupper((unsigned char)message[0]));
        }
        // The line is said once on the debug stream each time it changes.
        if (message != getStringFromModel(this, side.message).c_str() && !message.empty()) {
            _jyx_telva_utl::SystemIO::debug()
                << "Analysis window, run " << side.letter << " (" << directory.c_str()
                << "): " << message.c_str() << "\n";
        }
        setStringToModel(this, side.message, message.c_str());
    }
}

void AnalysisWindow::reloadActiveDatabase(const String& specification) {
    String directory = normalizeDatabaseSpecification(specification);
    // A run shown without a database opens it now, once it is there.
    if (databaseSet->reloadRun(directory))
        setIntegerToModel(this, RequestRecomputeLines,
                          getIntegerFromModel(this, RequestRecomputeLines) + 1);
    updateGlobalData();
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
