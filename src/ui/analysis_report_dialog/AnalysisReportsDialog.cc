// The analysis reports dialog (see AnalysisReportsDialog.h).
#include "ui/analysis_report_dialog/AnalysisReportsDialog.h"

#include <cstdint>

#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "library_manager/LibraryNodes.h"
#include "object/SelectionModel.h"
#include "sctime/SimTime.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analysis_report_dialog/InstanceBrowser.h"
#include "ui/analysis_report_dialog/ReportRun.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "ui/simulationview/SimulationRows.h"
#include "ui/tree/RowMixins.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::ShellCommand;
using _jyx_telva_utl::String;

namespace {

// Lets a null String be used where a C string is needed. The pointer may belong to the String
// passed in, so with a temporary it must be used up or copied within the same statement.
const char* text(const String& value) { return value.isNull() ? "" : value.c_str(); }

// The report kinds and the tools that write them.
const char kDumpEvents[] = "dump_events";
// One of these two names becomes the first word of the command in makeReportCommand. The dump tool
// serves the report type kDumpEvents, the summary tool whatever else ReportType holds.
const char kDumpTool[] = "telva_dump_events";
const char kSummaryTool[] = "telva_summary_report";

}  // namespace

namespace builder {

// ---- Opening -----------------------------------------------------------------------------------

LocalVariable<String> OpenAnalysisReportsCommand::SimulationDirectoryArg;

bool OpenAnalysisReportsCommand::isAlwaysEnabled(Document*) { return true; }

// A selected simulation row wins over the run in the work window. The time unit is written only
// when the directory comes from that run; otherwise the caller's value stands. A null result means
// that nothing was found.
String OpenAnalysisReportsCommand::findSimulationDirectory(Document* window, String& timeUnit) {
    if (window == nullptr) return String();
    // a. A simulation row selected in the window.
    auto* selection = dynamic_cast<_jyx_telva_object::SelectionModel*>(
        window->getModel(_jyx_telva_object::SelectionModel::ID));
    _jyx_telva_object::Object* selected =
        _jyx_telva_object::SelectionModel::getSingleSelection(selection);
    // The casts double as type tests: with no single selection, or a row of another kind, they
    // give null and the search moves on.
    if (auto* simulation =
            dynamic_cast<simulationview::SimulationRepresentativeNodeObject*>(selected)) {
        return simulation->getDirectory();
    }
    if (auto* row = dynamic_cast<tree::ObjectWithTelvaAFSNode*>(selected)) {
        // Only a file system row that stands for a simulation directory counts; for other rows the
        // search goes on to the work window.
        if (auto* node = dynamic_cast<const library_manager::SimulationDirectoryAFSNode*>(
                row->getTelvaAFSNode())) {
            return node->getPath();
        }
    }
    // b. The run of the window's work window.
    Document* workWindow = getSubdocument(window, mainwindow::Interfaces::DocumentTypeWorkWindow);
    Document* simulation =
        getSubdocument(workWindow, simulation::Interfaces::DocumentTypeSimulation);
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(simulation);
    if (session == nullptr) return String();
    // Takes the session's own default unit, so that the dialog starts with the unit the run itself
    // uses.
    timeUnit = String(simulation::TimeParamsHolder::timeParamsOf(session).getDefaultTimeUnitName());
    return session->getSimulationDirectory();
}

Document* OpenAnalysisReportsCommand::openDialog(Document* parent, const String& directory,
                                                 const String& timeUnit) {
    // The reference is taken before the build, so the new document stays alive while the temporary
    // builder works on it.
    ObjRef<Document> dialog(Document::recordDocumentCreation(
        new Document(DocumentTypeAnalysisReportsDialog, "DocumentTypeAnalysisReportsDialog")));
    AnalysisReportsDialogBuilder(dialog, directory, timeUnit).doBuild(parent);
    // The caller takes its reference before the finalizer next runs.
    return dialog;
}

void OpenAnalysisReportsCommand::run(Document* window) {
    if (window == nullptr) return;
    // Stays in force when the directory comes from the argument or from a selected row, as neither
    // of them names a unit.
    String timeUnit("ns");
    String directory = SimulationDirectoryArg.get();
    // A directory given by the caller is used as it is, and the window's selection is not looked
    // at.
    if (directory.isEmpty()) {
        directory = findSimulationDirectory(window, timeUnit);
        // The dialog opens even when no directory was found. The user can fill it in, and validate
        // refuses to start a report until then.
        if (directory.isNull()) directory = String("");
    }
    ObjRef<Document> dialog(openDialog(window, directory, timeUnit));
}

// ---- The dialog document -----------------------------------------------------------------------

AnalysisReportsDialogBuilder::AnalysisReportsDialogBuilder(Document* dialog,
                                                           const String& directory,
                                                           const String& timeUnit)
    : BaseDocumentBuilder(dialog), directory(directory), timeUnit(timeUnit) {
    // The workspace is set up on construction, while the variables, commands and links wait for
    // doBuild, which openDialog calls next.
    buildDocumentWorkspace();
}

AnalysisReportsDialogBuilder::~AnalysisReportsDialogBuilder() {}

// The order matters, because TimeUnitIndex is a position in this list: "fs" is 0, "ns" is 2 and
// "s" is 5.
TclObject AnalysisReportsDialogBuilder::unitsList() {
    TclObject units;
    units.makeEmptyList();
    for (const char* unit : {"fs", "ps", "ns", "us", "ms", "s"}) units << unit;
    return units;
}

// Gives the position of the first equal element, or -1 when the unit is not in the list; a null
// unit is compared as empty text.
int AnalysisReportsDialogBuilder::unitIndex(const TclObject& units, const String& unit) {
    TclObject wanted(text(unit));
    int count = units.getElementCount();
    for (int i = 0; i < count; ++i) {
        if (units.getElement(i) == wanted) return i;
    }
    return -1;
}

void AnalysisReportsDialogBuilder::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    Document* dialog = getDocument();
    // The build copied the window's values into the standard variables: the
    // dialog has no widget, title or message of its own until its view and
    // link give them (its "DestroyCommand" must never take the window down).
    setStringToModel(dialog, WidgetName, "");
    setStringToModel(dialog, ErrorMessage, "");
    addTclStringVariable(ReportsSimulationDirectory, "ReportsSimulationDirectory", text(directory));
    addTclStringVariable(ReportType, "ReportType", kDumpEvents);
    addTclStringVariable(ReportFilePath, "ReportFilePath", "");
    addTclStringVariable(InstancePath, "InstancePath", "");
    addTclBooleanVariable(IsDumpInstance, "IsDumpInstance", false);
    // With these defaults, transactions on and variables off, an untouched dialog asks the dump
    // tool for "-kind socket".
    addTclBooleanVariable(IsTransactions, "IsTransactions", true);
    addTclBooleanVariable(IsVariables, "IsVariables", false);
    addTclStringVariable(StartTime, "StartTime", "");
    addTclStringVariable(FinishTime, "FinishTime", "");
    addTclStringVariable(TimeUnits, "TimeUnits", text(timeUnit));
    // The index is looked up in the very list that is published below, so the two agree from the
    // start. A unit outside the list leaves the index at -1, while TimeUnits keeps its name.
    TclObject units = unitsList();
    addTclIntegerVariable(TimeUnitIndex, "TimeUnitIndex", unitIndex(units, timeUnit));
    addTclListVariable(TimeUnitsList, "TimeUnitsList", units);
}

void AnalysisReportsDialogBuilder::createConstants() {
    BaseDocumentBuilder::createConstants();
    // Written after the base class's step, so that this topic is the one that remains.
    setStringToModel(getDocument(), HelpTopic, "TELVA_HELP_ANALYSIS_REPORTS");
}

void AnalysisReportsDialogBuilder::createCommands() {
    BaseDocumentBuilder::createCommands();
    // OK closes the dialog through the dialog's own "DestroyCommand", never
    // through one of the window it inherits from.
    addTclCommand(_jyx_telva_document::tcl::DestroyCommand::singleton(),
                  _jyx_telva_document::tcl::DestroyCommand::ID, "DestroyCommand");
    addTclCommand(OpenDesignBrowserCommand::singleton(), OpenDesignBrowserCommand::ID,
                  "OpenDesignBrowserCommand");
    addTclCommand(SetInstanceCommand::singleton(), SetInstanceCommand::ID, "SetInstanceCommand");
    // Registered under the general ApplyCommand identifier rather than one of its own, so whatever
    // invokes the standard apply on this document reaches this class.
    addTclCommand(AnalysisReportsDialogApplyCommand::singleton(),
                  _jyx_telva_document::tcl::ApplyCommand::ID, "ApplyCommand");
}

void AnalysisReportsDialogBuilder::createLinks() {
    BaseDocumentBuilder::createLinks();
    // The link attaches itself to the dialog in its constructor, which is why no pointer to it is
    // kept here.
    if (Document* dialog = getDocument()) new UpdateReportSimulationDirectoryLink(dialog);
}

void AnalysisReportsDialogBuilder::postBuild() {
    BaseDocumentBuilder::postBuild();
    Document* dialog = getDocument();
    if (dialog == nullptr) return;
    // A scoped object: it lasts until the function returns and so also covers the evaluation of
    // the view script below.
    _jyx_telva_document::RecordReplay recording(true);
    TclList view;
    // The call is built as a Tcl list, which keeps the procedure, the view name and the document's
    // identifier as separate words without any quoting by hand.
    view << "::v2::ui::factory::create_analysis_reports_dialog_view"
         << "AnalysisReportsDialog" << dialog->getID();
    // A dialog without a view is still a dialog; the script library shows
    // its own errors.
    view.eval();
}

// ---- The title ---------------------------------------------------------------------------------

UpdateReportSimulationDirectoryLink::UpdateReportSimulationDirectoryLink(Document* dialog)
    : FlipFlopLink(dialog) {
    // The directory is the only variable attached here, so edits to the dialog's other fields do
    // not touch the title.
    dialog->addLinkByID(this, ReportsSimulationDirectory);
}

void UpdateReportSimulationDirectoryLink::run(Document* dialog) {
    String directory = getStringFromModel(dialog, ReportsSimulationDirectory);
    std::string title = "Analysis Reports - ";
    // A directory of "run1" gives "Analysis Reports - run1"; a null or empty one leaves just the
    // prefix.
    title += text(directory);
    setStringToModel(dialog, Title, title.c_str());
}

// ---- Apply -------------------------------------------------------------------------------------

bool AnalysisReportsDialogApplyCommand::isTimeAccepted(const String& value) {
    const char* p = text(value);
    // An empty field means no limit on that side: makeReportCommand then leaves out the matching
    // "-from" or "-to".
    if (*p == '\0') return true;
    uint64_t number = 0;
    for (; *p != '\0'; ++p) {
        // Only plain digits pass, so a sign, a space or a decimal point is refused: "250" is fine,
        // "-3" and "12.5" are not.
        if (*p < '0' || *p > '9') return false;
        number = number * 10 + uint64_t(*p - '0');
        if (number > uint64_t(INT64_MAX)) return false;
    }
    return true;
}

// The checks run in order and the first one that fails decides the message, so the user sees one
// problem at a time. It must succeed before makeReportCommand is used, which repeats none of these
// checks.
bool AnalysisReportsDialogApplyCommand::validate(Document* dialog) {
    if (dialog == nullptr) return false;
    // Returns false itself, so that each check can store its message and leave in a single
    // statement.
    auto refuse = [dialog](const char* message) {
        setStringToModel(dialog, ErrorMessage, message);
        return false;
    };
    if (getStringFromModel(dialog, ReportsSimulationDirectory).isEmpty())
        return refuse("Simulation directory is missing.");
    if (getStringFromModel(dialog, ReportFilePath).isEmpty())
        return refuse("File output path is missing.");
    // The path matters only while the instance filter is switched on; with the filter off, an
    // empty path is no obstacle.
    if (getBooleanFromModel(dialog, IsDumpInstance) &&
        getStringFromModel(dialog, InstancePath).isEmpty())
        return refuse("Instance path is missing.");
    // Only the event dump uses the times, so text left in those fields does not hold up a summary
    // report.
    if (getStringFromModel(dialog, ReportType) != kDumpEvents) return true;
    if (!isTimeAccepted(getStringFromModel(dialog, StartTime)))
        return refuse("Start time should be an integer");
    if (!isTimeAccepted(getStringFromModel(dialog, FinishTime)))
        return refuse("Finish time should be an integer");
    return true;
}

ShellCommand AnalysisReportsDialogApplyCommand::makeReportCommand(Document* dialog) {
    ShellCommand command;
    // Stays null unless the instance filter is on, and null is what the tests below take to mean
    // that no "-name" is passed.
    String pattern;
    if (getBooleanFromModel(dialog, IsDumpInstance)) {
        std::string instance = text(getStringFromModel(dialog, InstancePath));
        // The star turns the path into a prefix pattern: "top.cpu" becomes "top.cpu*".
        pattern = String((instance + "*").c_str());
    }
    String directory = getStringFromModel(dialog, ReportsSimulationDirectory);
    if (getStringFromModel(dialog, ReportType) == kDumpEvents) {
        command << kDumpTool << directory;
        bool transactions = getBooleanFromModel(dialog, IsTransactions);
        bool variables = getBooleanFromModel(dialog, IsVariables);
        // A kind is named only when exactly one of the two boxes is ticked. Both ticked and
        // neither ticked give the same command, without "-kind".
        if (transactions != variables)
            command << "-kind" << (transactions ? "socket" : "attribute");
        if (!pattern.isNull()) command << "-name" << pattern;
        String start = getStringFromModel(dialog, StartTime);
        if (!start.isEmpty()) command << "-from" << start;
        String finish = getStringFromModel(dialog, FinishTime);
        if (!finish.isEmpty()) command << "-to" << finish;
        // Passed even when both times are empty, unlike the time options themselves.
        command << "-units" << getStringFromModel(dialog, TimeUnits);
    } else {
        // The summary tool is given only the directory and the optional name pattern; kind, times
        // and units are left out.
        command << kSummaryTool << directory;
        if (!pattern.isNull()) command << "-name" << pattern;
    }
    // The output path is not an argument of the tool: the report is what the tool prints, and that
    // goes into this file.
    command.stdoutFile = getStringFromModel(dialog, ReportFilePath);
    return command;
}

void AnalysisReportsDialogApplyCommand::apply(Document* dialog) {
    if (!validate(dialog)) return;
    // The dialog does not wait for the tool: what became of the report
    // comes to its error line when the tool ends (when the dialog is gone
    // by then, a failure that the tool did not write itself goes to
    // standard error).
    _jyx_telva_object::WeakObjRef<Document> shown(dialog);
    std::string failure;
    // The command is put together from the dialog's values before the call, so later edits in the
    // dialog do not affect a report already under way.
    int error = startReportInBackground(
        makeReportCommand(dialog),
        [shown](const ReportOutcome& outcome) {
            // The callback holds the dialog only weakly, so a running report does not keep a
            // closed dialog alive. The pointer is null once the dialog is gone, and one that is
            // still being torn down is treated the same way.
            Document* open = shown;
            if (open != nullptr && !open->isDestroying()) {
                setStringToModel(open, ErrorMessage, outcome.message.c_str());
            } else if (!outcome.written && !outcome.fromTool) {
                _jyx_telva_utl::SystemIO::err() << outcome.message.c_str() << "\n";
                _jyx_telva_utl::SystemIO::err().flush();
            }
        },
        &failure);
    // Covers a report that could not be started, where the reason is already known on return; the
    // outcome of a started one arrives through the callback.
    if (error != 0) setStringToModel(dialog, ErrorMessage, failure.c_str());
}

}  // namespace builder
}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
