// The analysis reports dialog: from an analysis window the user writes a
// text report of one simulation directory, a summary report or a dump of
// the recorded events, optionally limited to one design instance and, for
// the dump, to a time range and to transactions or variables.
//
// Opening. The analysis window registers OpenAnalysisReportsCommand under
// "OpenAnalysisReportsCommand" (registerWithAnalysisWindows, called once by
// each program that opens analysis windows) and runs it with
// "SimulationDirectoryArg" bound to the directory of its run A, else of its
// run B, else "". A null or empty directory is looked for (run):
//   a. the window's single selection: a simulation row of a projects tree
//      (simulationview::SimulationRepresentativeNodeObject) gives its
//      directory; a library row (tree::ObjectWithTelvaAFSNode) over a
//      library_manager::SimulationDirectoryAFSNode gives that node's path;
//   b. otherwise the window's work-window document (DocumentTypeWorkWindow),
//      its simulation document (DocumentTypeSimulation) and that one's
//      session: the session's directory and default time unit.
// The time unit is "ns" unless b found a session. Every open makes a new
// dialog document (type DocumentTypeAnalysisReportsDialog, named so, its
// creation recorded), a child of the window, built by
// AnalysisReportsDialogBuilder.
//
// The dialog document's own variables, in creation order:
//
//   ReportsSimulationDirectory  string   the builder's directory
//   ReportType                  string   "dump_events" (anything else: the
//                                        summary report)
//   ReportFilePath              string   ""
//   InstancePath                string   ""
//   IsDumpInstance              boolean  0
//   IsTransactions              boolean  1
//   IsVariables                 boolean  0
//   StartTime                   string   ""
//   FinishTime                  string   ""
//   TimeUnits                   string   the builder's unit
//   TimeUnitIndex               integer  position of TimeUnits in
//                                        TimeUnitsList (Tcl value
//                                        equality), -1 when absent
//   TimeUnitsList               list     fs ps ns us ms s
//
// with the standard "WidgetName", "Title", "ErrorMessage" (all supports
// on), "HelpTopic" = "TELVA_HELP_ANALYSIS_REPORTS", and the commands
// "OpenDesignBrowserCommand", "SetInstanceCommand" (InstanceBrowser.h) and
// "ApplyCommand" after the standard ones. One deferred
// UpdateReportSimulationDirectoryLink keeps "Title" =
// "Analysis Reports - " + the directory. postBuild asks for the view
// ::v2::ui::factory::create_analysis_reports_dialog_view AnalysisReportsDialog
// DOCID with recording of user actions on (its failure is ignored).
//
// Apply (AnalysisReportsDialogApplyCommand): validate, first failure wins,
// each writing its message into "ErrorMessage" (shown by the standard
// ApplyCommand::run) and running nothing:
//   "Simulation directory is missing."  "File output path is missing."
//   "Instance path is missing." (only with IsDumpInstance)
//   then, for the event dump only: "Start time should be an integer",
//   "Finish time should be an integer" (a non-empty time must be a
//   non-negative decimal integer that fits in 64 bits; 10^10 fs is fine).
// Then the tool's words (makeReportCommand):
//   telva_dump_events DIR [-kind socket|attribute] [-name INSTANCE*]
//                     [-from START] [-to FINISH] -units UNIT
//   telva_summary_report DIR [-name INSTANCE*]
// (the kind is left out when both or neither check box is on; an empty
// unit is passed as an empty word), with standard output to ReportFilePath,
// started in the background (ReportRun.h: an argument vector, never a
// shell line). A report file that cannot be written or a tool that cannot
// start is refused at once, its line in "ErrorMessage" (so Apply's message
// box shows it); once the tool has ended, "ErrorMessage" says what became
// of the report: "Report written to FILE.", or the tool's last line on its
// standard error (nothing of a failed run is left behind).
//
// Lifetime: the dialog lives under the window (its parent) and owns its
// link; the builder lives for one build. Main thread only; every step may
// evaluate Tcl, which may re-enter the program.
#ifndef UI_ANALYSIS_REPORT_DIALOG_ANALYSISREPORTSDIALOG_H
#define UI_ANALYSIS_REPORT_DIALOG_ANALYSISREPORTSDIALOG_H

#include "document/CommandClass.h"
#include "document/Document.h"
#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "ui/analysis_report_dialog/ReportDialogInterfaces.h"
#include "utl/LocalVariable.h"
#include "utl/ShellCommand.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

// Makes every analysis window built after the call register
// OpenAnalysisReportsCommand under "OpenAnalysisReportsCommand" (the
// window's File > Reports... runs it). Once per process is enough; later
// calls change nothing.
void registerWithAnalysisWindows();

namespace builder {

class OpenAnalysisReportsCommand
    : public _jyx_telva_document::CommandClass<OpenAnalysisReportsCommand>,
      public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    // The directory to report on; null or empty: looked for (see the top).
    static _jyx_telva_utl::LocalVariable<String> SimulationDirectoryArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"SimulationDirectoryArg", SimulationDirectoryArg}};

    // "SimulationDirectoryArg" exactly; null for any other name.
    bool isAlwaysEnabled(Document* document) override;
    // Opens a new dialog under `window` (see the top); nothing for null.
    void run(Document* window) override;

    // Step a and b of the top for `window`: the directory (null when none
    // was found) and the unit (left as it is unless a session gave one).
    static String findSimulationDirectory(Document* window, String& timeUnit);
    // A new dialog under `parent` for the directory and unit (made, recorded,
    // built); the caller takes a reference to keep it.
    static Document* openDialog(Document* parent, const String& directory, const String& timeUnit);
};

class AnalysisReportsDialogBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder,
                                     public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    // Builds `dialog` (a new document of type DocumentTypeAnalysisReportsDialog)
    // for the directory and time unit; makes its workspace now.
    AnalysisReportsDialogBuilder(Document* dialog, const String& directory, const String& timeUnit);
    ~AnalysisReportsDialogBuilder() override;

    // The units offered, as a new Tcl list: fs ps ns us ms s.
    static TclObject unitsList();
    // The position of `unit` in `units` (Tcl value equality), -1 when absent.
    static int unitIndex(const TclObject& units, const String& unit);

  protected:
    void createOwnVariables() override;
    void createConstants() override;
    void createCommands() override;
    void createLinks() override;
    void postBuild() override;
    bool hasTitleSupport() override { return true; }
    bool hasHelpSupport() override { return true; }
    bool hasDialogCommandSupport() override { return true; }
    bool hasStatusLineSupport() override { return true; }

  private:
    String directory;
    String timeUnit;
};

// "Title" := "Analysis Reports - " + ReportsSimulationDirectory; deferred.
class UpdateReportSimulationDirectoryLink
    : public _jyx_telva_document::tcl::FlipFlopLink<_jyx_telva_document::tcl::VariableListener,
                                                    _jyx_telva_document::tcl::VariableChangedEvent>,
      public Interfaces {
  public:
    // Owned by `dialog`; runs once now and listens to
    // ReportsSimulationDirectory.
    explicit UpdateReportSimulationDirectoryLink(Document* dialog);
    void run(Document* dialog) override;
};

class AnalysisReportsDialogApplyCommand
    : public _jyx_telva_document::CommandClass<AnalysisReportsDialogApplyCommand,
                                               _jyx_telva_document::tcl::ApplyCommand>,
      public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    // The checks of the top; false (with the message in "ErrorMessage",
    // none for a null dialog) at the first failure.
    bool validate(Document* dialog);
    // validate, then the tool started in the background.
    void apply(Document* dialog) override;

    // The tool's words and output file for the dialog's values (no checks).
    static _jyx_telva_utl::ShellCommand makeReportCommand(Document* dialog);
    // Whether `text` is a time the dialog accepts: empty, or a decimal
    // integer (digits only) from 0 to 2^63-1.
    static bool isTimeAccepted(const String& text);
};

}  // namespace builder
}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_REPORT_DIALOG_ANALYSISREPORTSDIALOG_H
