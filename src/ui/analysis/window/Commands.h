// The commands of an analysis window: every action of its view (menus,
// tool buttons, the formatting callbacks of its graphs), registered by the
// window's build under the names below and run by the script library with
// ::Document::runCommand and the window's document identifier.
//
// Each command is a class nested in AnalysisWindow with one process-wide
// instance (singleton(), made on first use and kept for the life of the
// process) and a class member ID. Its arguments are class members too:
// dynamically scoped variables bound by ::Document::runCommand for one call
// (unbound: a null string, 0, an empty Tcl value) and handed out by the
// getter of their type for their exact name. A command holds no state.
//
// Bases: "plain" commands (Command) check the document themselves and do
// nothing on a document that is not an analysis window (SetZoomCommand
// looks up the parent chain for one); "typed" ones
// (TypedDocumentCommand<AnalysisWindow>) do nothing there by their base.
// All are always enabled except the two interval commands, whose enable
// state follows the view texts, and the zoom-in command, whose enable state
// follows the view (deferred enable links).
//
// Registration order (after the base builder's "HelpCommand",
// "AboutCommand", "HelpTopicsCommand", "RaiseMainWindowCommand"):
//
//   name                              base   arguments              Commands.cc
//   DestroyAnalysisWindow             typed                         destroy()
//   RefreshCommand                    typed                         the window's refresh
//   AddObjectsCommand                 typed                         objects and lines
//   AddAllObjectsCommand              typed                         objects and lines
//   RemoveObjectsCommand              typed                         objects and lines
//   RemoveAllObjectsCommand           plain                         lists emptied
//   DetailThroughputTransactionsCommand, DetailThroughputDataCommand,
//   DetailPowerCommand                typed                         objects and lines
//   SetZoomCommand                    plain  StartTimeArg EndTimeArg (long long)
//   ZoomInCommand                     typed  (enable rule)
//   ZoomOutCommand                    typed
//   FullZoomCommand, PrevZoomCommand  typed
//   IncreaseIntervalCommand, ReduceIntervalCommand  typed (enable rule)
//   SyncTimeCommand                   typed
//   ScrollCommand                     plain  ScrollDirection (string)
//   DuplicateWindowCommand            plain                         Sessions.cc
//   SaveAnalysisSessionCommand        typed  ResultDirectoryArg ResultSessionNameArg
//   OpenSaveAnalysisDialogCommand, SaveCommand   typed              sessions
//   CopyCommand, PasteCommand         plain                         widget methods
//   DestroyCommand                    (the framework's)
//   FormatTransactionsPerUSValue, FormatBytesPerUSValue   typed  ValueArg (string)
//   ResolveBytesPerUSTicks, ResolveTransactionsPerUSTicks typed  YLimitsArg (Tcl value)
//   DefaultFormatGraphValue           plain  ValueArg (string)
//   FormatTimeValueCommand            plain  TimeArg (string)
//   OpenAnalysisSessionCommand        plain                         widget method
//   LoadAnalysisSessionCommand        typed  SessionPathArg (string)
//   OpenAnalysisReportsDialogCommand  typed                         reports dialog
//   PrintAnalysisSegmentTreeCommand   typed                         report tables
//
// The object commands run the window's object operations (Objects.cc): the
// add and detail commands on the current table's selection, the add-all
// command on every traced track of the open databases (sorted, each once).
// The reports dialog is not part of the window: its command, when the
// dialog registers one on the window under the name
// "OpenAnalysisReportsCommand", is what "OpenAnalysisReportsDialogCommand"
// runs.
//
// Main thread only; every command may evaluate Tcl.
#ifndef UI_ANALYSIS_WINDOW_COMMANDS_H
#define UI_ANALYSIS_WINDOW_COMMANDS_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/TypedCommands.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

namespace impl {

// The command classes of the window: their identifier and singleton
// (document/CommandClass.h) over a plain command or one typed to the window.
template <class C>
using PlainCommand = _jyx_telva_document::CommandClass<C>;
template <class C>
using TypedCommand =
    _jyx_telva_document::CommandClass<C, _jyx_telva_document::TypedDocumentCommand<AnalysisWindow>>;

// Whether the window keeps `candidate` as the interval of its view; null:
// false.
bool acceptsInterval(AnalysisWindow* window, unsigned long long candidate);
// Writes `candidate` into "ViewIntervalTimeStr" when the window keeps it.
void applyInterval(AnalysisWindow* window, unsigned long long candidate);
// The deferred enable link of `command` over the view texts and the number
// of points.
void listenToViewTexts(AnalysisWindow* window, _jyx_telva_document::EnableCommand* enabler,
                       _jyx_telva_document::Command* command);

// An interval command: C::candidate(window) is the interval it proposes.
template <class C>
class IntervalCommand : public TypedCommand<C> {
  public:
    typedef _jyx_telva_document::TypedDocumentCommand<AnalysisWindow> Typed;
    using Typed::isAlwaysEnabled;
    using Typed::isEnabled;
    using Typed::run;
    using Typed::setupListeners;
    void run(AnalysisWindow* window) override { applyInterval(window, C::candidate(window)); }
    bool isEnabled(AnalysisWindow* window) override {
        return acceptsInterval(window, C::candidate(window));
    }
    bool isAlwaysEnabled(AnalysisWindow*) override { return false; }
    void setupListeners(AnalysisWindow* window,
                        _jyx_telva_document::EnableCommand* enabler) override {
        listenToViewTexts(window, enabler, this);
    }
};

}  // namespace impl

// ---- Life of the window ------------------------------------------------------------------------

class AnalysisWindow::DestroyAnalysisWindow : public impl::TypedCommand<DestroyAnalysisWindow> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::RefreshCommand : public impl::TypedCommand<RefreshCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// ---- Objects ------------------------------------------------------------------------------------

class AnalysisWindow::AddObjectsCommand : public impl::TypedCommand<AddObjectsCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::AddAllObjectsCommand : public impl::TypedCommand<AddAllObjectsCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::RemoveObjectsCommand : public impl::TypedCommand<RemoveObjectsCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// "DescriptorList" and "AddedObjectsAccumulated" := {}, "ColorIndex" := 0
// (each only where the model exists).
class AnalysisWindow::RemoveAllObjectsCommand : public impl::PlainCommand<RemoveAllObjectsCommand> {
  public:
    void run(Document* document) override;
};

class AnalysisWindow::DetailThroughputTransactionsCommand
    : public impl::TypedCommand<DetailThroughputTransactionsCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::DetailThroughputDataCommand
    : public impl::TypedCommand<DetailThroughputDataCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::DetailPowerCommand : public impl::TypedCommand<DetailPowerCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// ---- Zoom, scroll and interval ------------------------------------------------------------------

// setZoom(StartTimeArg, EndTimeArg) on the document when it is an analysis
// window, else on the nearest one up its parent chain; nothing without one.
class AnalysisWindow::SetZoomCommand : public impl::PlainCommand<SetZoomCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<long long> StartTimeArg;
    static _jyx_telva_utl::LocalVariable<long long> EndTimeArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"StartTimeArg", StartTimeArg}, {"EndTimeArg", EndTimeArg}};
    void run(Document* document) override;
};

// zoomIn() on the document itself. Enabled while zoomIn would change the
// view (canZoomIn: not at the narrowest view); the enable state is
// recomputed at the next discharge after a change of the long view values
// or the run time.
class AnalysisWindow::ZoomInCommand : public impl::TypedCommand<ZoomInCommand> {
  public:
    using TypedDocumentCommand::isAlwaysEnabled;
    using TypedDocumentCommand::isEnabled;
    using TypedDocumentCommand::run;
    using TypedDocumentCommand::setupListeners;
    void run(AnalysisWindow* window) override;
    bool isEnabled(AnalysisWindow* window) override;
    bool isAlwaysEnabled(AnalysisWindow*) override { return false; }
    void setupListeners(AnalysisWindow* window,
                        _jyx_telva_document::EnableCommand* enabler) override;
};

// zoomOut() on the document itself.
class AnalysisWindow::ZoomOutCommand : public impl::TypedCommand<ZoomOutCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::FullZoomCommand : public impl::TypedCommand<FullZoomCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// Back one step in the zoom history; the bell when there is no usable
// previous view.
class AnalysisWindow::PrevZoomCommand : public impl::TypedCommand<PrevZoomCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// The interval ten times larger (smaller): enabled exactly when the window
// would keep that interval for its view (computeFixedInterval); run writes
// it into "ViewIntervalTimeStr" then. The enable state is recomputed at the
// next discharge after a change of the view texts or "ViewNumberOfPoints".
class AnalysisWindow::IncreaseIntervalCommand
    : public impl::IntervalCommand<IncreaseIntervalCommand> {
  public:
    // The current interval × 10 (wrapping like the 64-bit product).
    static unsigned long long candidate(AnalysisWindow* window);
};

class AnalysisWindow::ReduceIntervalCommand : public impl::IntervalCommand<ReduceIntervalCommand> {
  public:
    // The current interval ÷ 10 (signed division).
    static unsigned long long candidate(AnalysisWindow* window);
};

// Asks the analysis interface to synchronise every window to this one's
// view (start, end, run time, the command as sender, interval).
class AnalysisWindow::SyncTimeCommand : public impl::TypedCommand<SyncTimeCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// scroll(ScrollDirection) on the document itself.
class AnalysisWindow::ScrollCommand : public impl::TypedCommand<ScrollCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> ScrollDirection;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ScrollDirection", ScrollDirection}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// ---- Sessions, clipboard and reports ------------------------------------------------------------

// A new window under the same parent with this one's sides, view, objects,
// flags, session path and colour index (the window of a sub-document when
// run on one; nothing outside a window). A stand-alone window's copy is
// stand-alone.
class AnalysisWindow::DuplicateWindowCommand : public impl::PlainCommand<DuplicateWindowCommand> {
  public:
    void run(Document* document) override;
};

// "SessionPath" := ResultDirectoryArg / ResultSessionNameArg, then
// saveSession(); nothing (and no message) when the directory does not exist
// or the name is empty.
class AnalysisWindow::SaveAnalysisSessionCommand
    : public impl::TypedCommand<SaveAnalysisSessionCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> ResultDirectoryArg;
    static _jyx_telva_utl::LocalVariable<String> ResultSessionNameArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ResultDirectoryArg", ResultDirectoryArg}, {"ResultSessionNameArg", ResultSessionNameArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// The save-session dialog (SaveAnalysisDialogBuilder.h) proposing the
// directory that holds side A's directory.
class AnalysisWindow::OpenSaveAnalysisDialogCommand
    : public impl::TypedCommand<OpenSaveAnalysisDialogCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// saveSession() when the window has a session path, else the save dialog.
class AnalysisWindow::SaveCommand : public impl::TypedCommand<SaveCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// The widget methods of the document's view: "<WidgetName> copy",
// "<WidgetName> paste", "<WidgetName> open_saved_session" (errors ignored;
// nothing without a widget).
class AnalysisWindow::CopyCommand : public impl::PlainCommand<CopyCommand> {
  public:
    void run(Document* document) override;
};

class AnalysisWindow::PasteCommand : public impl::PlainCommand<PasteCommand> {
  public:
    void run(Document* document) override;
};

class AnalysisWindow::OpenAnalysisSessionCommand
    : public impl::PlainCommand<OpenAnalysisSessionCommand> {
  public:
    void run(Document* document) override;
};

// loadSession(SessionPathArg) when the path exists (no postLoad: the view
// follows the restored texts); nothing otherwise.
class AnalysisWindow::LoadAnalysisSessionCommand
    : public impl::TypedCommand<LoadAnalysisSessionCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> SessionPathArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"SessionPathArg", SessionPathArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// The window's "OpenAnalysisReportsCommand" with its "SimulationDirectoryArg"
// bound to side A's directory when A is on, else B's when B is on, else "".
class AnalysisWindow::OpenAnalysisReportsDialogCommand
    : public impl::TypedCommand<OpenAnalysisReportsDialogCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// Asks for a file (::UI::save_as_file_command, offering
// "<table>_report.txt" in the directory of side A's run when A is on, else
// of side B's; its error is thrown, an empty answer prints nothing) and
// prints the report table that
// "CurrentReportTable" names ("sockets", "attributes", power otherwise)
// into it with a header naming the view and the runs (the tree view's
// "PrintTreeViewCommand"); with two runs shown the column "a_or_b" comes
// first. Nothing without the table.
class AnalysisWindow::PrintAnalysisSegmentTreeCommand
    : public impl::TypedCommand<PrintAnalysisSegmentTreeCommand> {
  public:
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// ---- Value formatting (results in "LastCommandResult") ------------------------------------------

class AnalysisWindow::FormatTransactionsPerUSValue
    : public impl::TypedCommand<FormatTransactionsPerUSValue> {
  public:
    static _jyx_telva_utl::LocalVariable<String> ValueArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ValueArg", ValueArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::FormatBytesPerUSValue : public impl::TypedCommand<FormatBytesPerUSValue> {
  public:
    static _jyx_telva_utl::LocalVariable<String> ValueArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ValueArg", ValueArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::ResolveBytesPerUSTicks : public impl::TypedCommand<ResolveBytesPerUSTicks> {
  public:
    static _jyx_telva_utl::LocalVariable<TclObject> YLimitsArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"YLimitsArg", YLimitsArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

class AnalysisWindow::ResolveTransactionsPerUSTicks
    : public impl::TypedCommand<ResolveTransactionsPerUSTicks> {
  public:
    static _jyx_telva_utl::LocalVariable<TclObject> YLimitsArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"YLimitsArg", YLimitsArg}};
    using TypedDocumentCommand::run;
    void run(AnalysisWindow* window) override;
};

// Works on any document (no window needed).
class AnalysisWindow::DefaultFormatGraphValue : public impl::PlainCommand<DefaultFormatGraphValue> {
  public:
    static _jyx_telva_utl::LocalVariable<String> ValueArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ValueArg", ValueArg}};
    void run(Document* document) override;
};

// TimeArg (a number of view ticks) rounded down, made nice for the
// document's view range and printed in its time units.
class AnalysisWindow::FormatTimeValueCommand : public impl::PlainCommand<FormatTimeValueCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> TimeArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"TimeArg", TimeArg}};
    void run(Document* document) override;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_COMMANDS_H
