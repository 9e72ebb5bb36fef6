// The analysis window's commands and their registration (see Commands.h).
#include "ui/analysis/window/Commands.h"

#include <tcl.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analysis_interface/AnalysisInterface.h"
#include "document/DocumentManager.h"
#include "document/EnclosingDocument.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StandardCommands.h"
#include "dynamic_tree/TreeCommands.h"
#include "shell/Shell.h"
#include "tcl/TclList.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/AnalogWave.h"
#include "ui/analog_wave/Interfaces.h"
#include "ui/analysis/window/SaveAnalysisDialogBuilder.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::EnableCommand;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// Evaluates "<WidgetName> <method>" of the document (the window's view
// answers the three methods); nothing without a widget. Errors are ignored.
void callWidgetMethod(Document* document, const char* method) {
    // The call is built as a list, one element for the widget name and one for the method, so a
    // name with spaces or brackets stays a single word when Tcl evaluates it.
    String widget = AnalysisWindow::getStringFromModel(document, AnalysisWindow::WidgetName);
    if (widget.isEmpty()) return;
    TclList call;
    call << TclObject(widget) << method;
    call.eval();
}

// ::v2::ui::analysis::window::axisLabel DOCID KIND ?GRAPH? VALUE: the window's
// formatAxisLabel (a BLT axis command appends the graph and the value).
TclObject axisLabel(const TclObject& arguments) {
    // The value is taken as the last element, so both forms share one path: "7 x 1500" has 3
    // elements and the value at index 2, "7 x .g 1500" has 4 and the value at index 3. The graph
    // name is accepted but not used.
    int count = arguments.getElementCount();
    if (count != 3 && count != 4)
        _jyx_telva_utl::Exception::throwException(
            "wrong # args: should be \"axisLabel docID kind ?graph? value\"");
    // Text that is no integer becomes the id -1. The cast gives null both for a null document and
    // for a document of another type, so the single check below covers an unknown id as well as
    // the id of something that is not an analysis window.
    auto* window = dynamic_cast<AnalysisWindow*>(
        DocumentManager::singleton()->getDocument(arguments.getElement(0).getInteger(-1)));
    if (window == nullptr)
        _jyx_telva_utl::Exception::throwException(String("not an analysis window: ") +
                                                  arguments.getElement(0).getString(""));
    String label = window->formatAxisLabel(String(arguments.getElement(1).getString("")),
                                           String(arguments.getElement(count - 1).getString("")));
    // A null String is turned into empty text, so the axis gets an empty label instead of a null
    // pointer.
    return TclObject(label.isNull() ? "" : label.c_str());
}

// ::v2::ui::analysis::window::graphMade UNIT: the view made the graph of the
// graph unit document UNIT, which "BltplotWidget" names; the unit gives it
// its lines and axes (AnalogWave::widgetMade).
TclObject graphMade(const TclObject& arguments) {
    // Unlike axisLabel, this takes the id of the graph unit itself, not of the window around it.
    // An id of a window therefore ends in the "not a graph unit" error.
    if (arguments.getElementCount() != 1)
        _jyx_telva_utl::Exception::throwException("wrong # args: should be \"graphMade unit\"");
    auto* unit = dynamic_cast<AnalysisWindow::AnalogWave*>(
        DocumentManager::singleton()->getDocument(arguments.getElement(0).getInteger(-1)));
    if (unit == nullptr)
        _jyx_telva_utl::Exception::throwException(String("not a graph unit: ") +
                                                  arguments.getElement(0).getString(""));
    unit->widgetMade();
    return TclObject();
}

// ::v2::ui::analysis::window::timeValue DOCID TEXT: TEXT read as a time of
// the window's view (AnalysisWindow::readTimeValue), in view ticks; an
// error "not a time" when it is none.
TclObject timeValue(const TclObject& arguments) {
    if (arguments.getElementCount() != 2)
        _jyx_telva_utl::Exception::throwException(
            "wrong # args: should be \"timeValue docID text\"");
    auto* window = dynamic_cast<AnalysisWindow*>(
        DocumentManager::singleton()->getDocument(arguments.getElement(0).getInteger(-1)));
    if (window == nullptr)
        _jyx_telva_utl::Exception::throwException(String("not an analysis window: ") +
                                                  arguments.getElement(0).getString(""));
    // Holds a meaningful time only once readTimeValue has returned true; the 0 is just a defined
    // start value and is not a fallback result.
    unsigned long long ticks = 0;
    if (!AnalysisWindow::readTimeValue(window, String(arguments.getElement(1).getString("")),
                                       ticks))
        _jyx_telva_utl::Exception::throwException("not a time");
    return TclObject(static_cast<long long>(ticks));
}

// ::v2::ui::analysis::window::zoomRefusal DOCID WIDTH: why the window
// refuses a view WIDTH view ticks wide (AnalysisWindow::zoomRefusal), ""
// when it does not.
TclObject zoomRefusalCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 2)
        _jyx_telva_utl::Exception::throwException(
            "wrong # args: should be \"zoomRefusal docID width\"");
    auto* window = dynamic_cast<AnalysisWindow*>(
        DocumentManager::singleton()->getDocument(arguments.getElement(0).getInteger(-1)));
    if (window == nullptr)
        _jyx_telva_utl::Exception::throwException(String("not an analysis window: ") +
                                                  arguments.getElement(0).getString(""));
    // The default -1 lets one test reject both text that is no number and a negative width. The
    // test has to come before the cast to unsigned below, where -1 would turn into the largest
    // possible width.
    long long width = arguments.getElement(1).getLongLong(-1);
    if (width < 0) _jyx_telva_utl::Exception::throwException("not a width");
    String refusal = window->zoomRefusal(static_cast<unsigned long long>(width));
    return TclObject(refusal.c_str());
}

// `text` with the unit "us" written with the micro sign ("1.5 us" and
// "bytes/us" become "1.5 \u00b5s" and "bytes/\u00b5s"), as every time the
// window shows is written.
std::string withMicroSign(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        // The test for the start of the text comes first so that c[-1] is not read before the
        // string. A space, a slash or a digit may precede the unit: "10us" and "bytes/us" match,
        // while the "us" in "bus" does not.
        bool before = c == text || c[-1] == ' ' || c[-1] == '/' || (c[-1] >= '0' && c[-1] <= '9');
        // c[2] is read only after c[1] is known to be 's', which keeps the look-ahead inside the
        // terminated string. A letter or digit after the 's' means a longer word, so "1 use" stays
        // as it is.
        bool after = c[1] == 's' && !std::isalnum(static_cast<unsigned char>(c[2]));
        if (*c == 'u' && before && after) {
            // These two bytes are the UTF-8 form of the micro sign. They replace the 'u' alone;
            // the 's' is copied by the next pass of the loop.
            out += "\xc2\xb5";
        } else {
            out += *c;
        }
    }
    return out;
}

// Writes `text` into the document's "LastCommandResult".
void setResult(Document* document, const String& text) {
    // The formatting commands return nothing from run(), so this model is where their caller finds
    // the result. Null is stored as empty text, which also overwrites the result of an earlier
    // command.
    AnalysisWindow::setStringToModel(document, AnalysisWindow::LastCommandResult,
                                     text.isNull() ? "" : text.c_str());
}

}  // namespace

// ---- Registration -------------------------------------------------------------------------------

namespace {

// A command added to every window by a library above it.
struct ContributedCommand {
    // The command is held by reference count and the name is copied, but the id is kept as a bare
    // pointer. The InterfaceID passed in must therefore outlive the list; a temporary would leave
    // the pointer dangling.
    _jyx_telva_object::ObjRef<_jyx_telva_document::Command> command;
    const _jyx_telva_object::InterfaceID* id;
    std::string name;
};

// The list is made on first use, so a library may contribute from a static initialiser whatever
// the order in which the libraries are initialised. It is not deleted, which keeps it usable while
// other statics are torn down at exit.
std::vector<ContributedCommand>& contributedCommands() {
    static auto* commands = new std::vector<ContributedCommand>;
    return *commands;
}

}  // namespace

// Names are unique in the list: a second contribution under the same name replaces the command and
// id in place and keeps its position. createCommands reads the list when it runs, so a
// contribution has no effect on windows whose commands were registered before it. A null command
// or name is ignored.
void AnalysisWindow::addContributedCommand(_jyx_telva_document::Command* command,
                                           const InterfaceID& id, const char* name) {
    if (command == nullptr || name == nullptr) return;
    for (ContributedCommand& contributed : contributedCommands()) {
        if (contributed.name == name) {
            contributed.command = command;
            contributed.id = &id;
            return;
        }
    }
    contributedCommands().push_back(ContributedCommand{command, &id, name});
}

// Registers on two levels. The four Tcl commands belong to the interpreter and are made once,
// finding their document through the id in their arguments; the commands after them are added to
// this window, on top of those the base class adds first.
void AnalysisWindow::createCommands() {
    BaseDocumentBuilder::createCommands();
    // One label command for every window of the interpreter.
    Tcl_CmdInfo info;
    // Without an interpreter the Tcl commands are skipped and the window's own commands are still
    // added. Tcl_GetCommandInfo returns 0 for an unknown name, so the second and later windows
    // leave the existing commands alone; the contents of info are not used.
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp != nullptr &&
        !Tcl_GetCommandInfo(interp, "::v2::ui::analysis::window::axisLabel", &info))
        TclObject::createCommand("::v2::ui::analysis::window::axisLabel", axisLabel);
    if (interp != nullptr &&
        !Tcl_GetCommandInfo(interp, "::v2::ui::analysis::window::graphMade", &info))
        TclObject::createCommand("::v2::ui::analysis::window::graphMade", graphMade);
    if (interp != nullptr &&
        !Tcl_GetCommandInfo(interp, "::v2::ui::analysis::window::timeValue", &info))
        TclObject::createCommand("::v2::ui::analysis::window::timeValue", timeValue);
    if (interp != nullptr &&
        !Tcl_GetCommandInfo(interp, "::v2::ui::analysis::window::zoomRefusal", &info))
        TclObject::createCommand("::v2::ui::analysis::window::zoomRefusal", zoomRefusalCommand);
// The class name itself becomes the registered name through #C, so renaming a command class also
// changes the name under which it is looked up.
#define V2_WINDOW_COMMAND(C) addTclCommand(C::singleton(), C::ID, #C)
    V2_WINDOW_COMMAND(DestroyAnalysisWindow);
    V2_WINDOW_COMMAND(RefreshCommand);
    V2_WINDOW_COMMAND(AddObjectsCommand);
    V2_WINDOW_COMMAND(AddAllObjectsCommand);
    V2_WINDOW_COMMAND(RemoveObjectsCommand);
    V2_WINDOW_COMMAND(RemoveAllObjectsCommand);
    V2_WINDOW_COMMAND(DetailThroughputTransactionsCommand);
    V2_WINDOW_COMMAND(DetailThroughputDataCommand);
    V2_WINDOW_COMMAND(DetailPowerCommand);
    V2_WINDOW_COMMAND(SetZoomCommand);
    V2_WINDOW_COMMAND(ZoomInCommand);
    V2_WINDOW_COMMAND(ZoomOutCommand);
    V2_WINDOW_COMMAND(FullZoomCommand);
    V2_WINDOW_COMMAND(PrevZoomCommand);
    V2_WINDOW_COMMAND(IncreaseIntervalCommand);
    V2_WINDOW_COMMAND(ReduceIntervalCommand);
    V2_WINDOW_COMMAND(SyncTimeCommand);
    V2_WINDOW_COMMAND(ScrollCommand);
    V2_WINDOW_COMMAND(DuplicateWindowCommand);
    V2_WINDOW_COMMAND(SaveAnalysisSessionCommand);
    V2_WINDOW_COMMAND(OpenSaveAnalysisDialogCommand);
    V2_WINDOW_COMMAND(SaveCommand);
    V2_WINDOW_COMMAND(CopyCommand);
    V2_WINDOW_COMMAND(PasteCommand);
    // Written out because the macro would turn the whole qualified name into the registered name,
    // namespaces included, instead of plain "DestroyCommand".
    addTclCommand(_jyx_telva_document::tcl::DestroyCommand::singleton(),
                  _jyx_telva_document::tcl::DestroyCommand::ID, "DestroyCommand");
    V2_WINDOW_COMMAND(FormatTransactionsPerUSValue);
    V2_WINDOW_COMMAND(FormatBytesPerUSValue);
    V2_WINDOW_COMMAND(ResolveBytesPerUSTicks);
    V2_WINDOW_COMMAND(ResolveTransactionsPerUSTicks);
    V2_WINDOW_COMMAND(DefaultFormatGraphValue);
    V2_WINDOW_COMMAND(FormatTimeValueCommand);
    V2_WINDOW_COMMAND(OpenAnalysisSessionCommand);
    V2_WINDOW_COMMAND(LoadAnalysisSessionCommand);
    V2_WINDOW_COMMAND(OpenAnalysisReportsDialogCommand);
    // "OpenAnalysisReportsCommand" (the reports dialog's own command) joins
    // here, contributed by the reports dialog's library.
    for (const ContributedCommand& contributed : contributedCommands())
        addTclCommand(contributed.command, *contributed.id, contributed.name.c_str());
    V2_WINDOW_COMMAND(PrintAnalysisSegmentTreeCommand);
#undef V2_WINDOW_COMMAND
}

// ---- Life of the window ------------------------------------------------------------------------

void AnalysisWindow::DestroyAnalysisWindow::run(AnalysisWindow* window) { window->destroy(); }

void AnalysisWindow::RefreshCommand::run(AnalysisWindow* window) { window->refresh(); }

// ---- Objects ------------------------------------------------------------------------------------

void AnalysisWindow::AddObjectsCommand::run(AnalysisWindow* window) {
    window->addObjects(window->getSelectedObjects(), true);
}

// Gathers the traced descriptors of the open databases into one flat list and adds them in a
// single call. With no open database that call still happens, with an empty list.
void AnalysisWindow::AddAllObjectsCommand::run(AnalysisWindow* window) {
    TclObject all;
    all.makeEmptyList();
    for (analog_db::AnalogDatabase* database : window->getDatabaseSet().getOpenDatabases()) {
        // A database without a tree header table has no descriptors to offer; it is skipped and
        // the others still count.
        if (database->getTreeHeaderTable() == nullptr) continue;
        TclList concat;
        // Tcl's concat joins the two lists at the same level, where appending one to the other
        // would nest it as a single element. With {a b} gathered so far and {b c} from the next
        // database the result is {a b b c}.
        concat << "concat" << all
               << database->getTreeHeaderTable()->getAllTracedDescriptors(database);
        all = concat.eval_ex();
    }
    // Databases can name the same object, so duplicates are dropped before adding: {a b b c}
    // becomes {a b c}.
    window->addObjects(all.sort_unique(), true);
}

void AnalysisWindow::RemoveObjectsCommand::run(AnalysisWindow* window) { window->removeObjects(); }

void AnalysisWindow::DetailThroughputTransactionsCommand::run(AnalysisWindow* window) {
    // The detail commands pass false here where the plain add commands pass true. The call that
    // follows is given a flag but no objects, so the selection reaches the window through this
    // one.
    window->addObjects(window->getSelectedObjects(), false);
    window->addObjectsForDetailThroughputTransactions(true);
}

void AnalysisWindow::DetailThroughputDataCommand::run(AnalysisWindow* window) {
    window->addObjects(window->getSelectedObjects(), false);
    window->addObjectsForDetailThroughputData(true);
}

void AnalysisWindow::DetailPowerCommand::run(AnalysisWindow* window) {
    window->addObjects(window->getSelectedObjects(), false);
    window->addObjectsForDetailPower(true);
}

// Works on the models alone and so accepts a plain Document. The three are reset together:
// clearing just the descriptor list would leave the accumulated objects and the colour index of
// what was removed.
void AnalysisWindow::RemoveAllObjectsCommand::run(Document* document) {
    if (document == nullptr) return;
    TclObject empty;
    empty.makeEmptyList();
    setListToModel(document, DescriptorList, empty);
    setListToModel(document, AddedObjectsAccumulated, empty);
    setIntegerToModel(document, ColorIndex, 0);
}

// ---- Zoom, scroll and interval ------------------------------------------------------------------

namespace {

// A command that moved the view: its deferred links (the view texts into
// the long values, the lines, the tables and the graphs) run now, in one
// discharge, instead of a timer hop after the command.
void viewMoved() { _jyx_telva_document::tcl::FlipFlop::singleton()->dischargeNow(); }

}  // namespace

// Arguments reach run() through class-wide variables, not parameters. The caller has to bind them
// before it runs the command and keep them bound until the command returns.
LocalVariable<long long> AnalysisWindow::SetZoomCommand::StartTimeArg;
LocalVariable<long long> AnalysisWindow::SetZoomCommand::EndTimeArg;

// Takes a Document, not a window, so it can also be run on a document inside one; the enclosing
// window is then zoomed. Nothing happens when there is no such window.
void AnalysisWindow::SetZoomCommand::run(Document* document) {
    if (auto* window = _jyx_telva_document::enclosingDocument<AnalysisWindow>(document)) {
        window->setZoom(static_cast<unsigned long long>(StartTimeArg.get()),
                        static_cast<unsigned long long>(EndTimeArg.get()));
        // Must follow the change of zoom: the discharge runs the links which that change has
        // queued, so the long values and the graphs are up to date when the command returns.
        viewMoved();
    }
}

void AnalysisWindow::ZoomInCommand::run(AnalysisWindow* window) {
    window->zoomIn();
    viewMoved();
}

bool AnalysisWindow::ZoomInCommand::isEnabled(AnalysisWindow* window) {
    return window != nullptr && window->canZoomIn();
}

// The command's enabled state is worked out again when one of these three values changes. If
// canZoomIn comes to depend on another model, that model has to be linked here too, or the state
// would go stale.
void AnalysisWindow::ZoomInCommand::setupListeners(AnalysisWindow* window, EnableCommand* enabler) {
    if (window == nullptr || enabler == nullptr) return;
    window->addLinkByID(new _jyx_telva_document::tcl::FlipFlopEnableLink(window, enabler, this),
                        LongViewStartTime, LongViewEndTime, TotalRuntimeInViewResolution);
}

void AnalysisWindow::ZoomOutCommand::run(AnalysisWindow* window) {
    window->zoomOut();
    viewMoved();
}

void AnalysisWindow::FullZoomCommand::run(AnalysisWindow* window) {
    window->fullZoom();
    viewMoved();
}

// With no earlier zoom to return to, the view has not moved, so there is nothing to discharge and
// the user hears the bell instead.
void AnalysisWindow::PrevZoomCommand::run(AnalysisWindow* window) {
    if (window->restorePreviousZoom()) {
        viewMoved();
        return;
    }
    TclList bell;
    bell << "eval"
         << "bell";
    bell.eval();
}

// An interval is acceptable when the window's own correction leaves it unchanged. If
// computeFixedInterval turned 5 into 10, a candidate of 5 would be refused here, not rounded up. A
// null window accepts nothing.
bool impl::acceptsInterval(AnalysisWindow* window, unsigned long long candidate) {
    return window != nullptr && window->computeFixedInterval(candidate) == candidate;
}

// Repeats the check so that a refused candidate changes nothing even if the caller has not tested
// it. The interval is written as text, the form the view's links start from; viewMoved then
// carries it into the long value.
void impl::applyInterval(AnalysisWindow* window, unsigned long long candidate) {
    if (!acceptsInterval(window, candidate)) return;
    String text = AnalysisWindow::getTimeStr(window, static_cast<long long>(candidate));
    AnalysisWindow::setStringToModel(window, AnalysisWindow::ViewIntervalTimeStr, text.c_str());
    viewMoved();
}

// Shared by commands that depend on the view texts. It links to the texts, where ZoomInCommand
// links to the long values derived from them.
void impl::listenToViewTexts(AnalysisWindow* window, EnableCommand* enabler,
                             _jyx_telva_document::Command* command) {
    if (window == nullptr || enabler == nullptr) return;
    window->addLinkByID(new _jyx_telva_document::tcl::FlipFlopEnableLink(window, enabler, command),
                        AnalysisWindow::ViewStartTimeStr, AnalysisWindow::ViewEndTimeStr,
                        AnalysisWindow::ViewIntervalTimeStr, AnalysisWindow::ViewNumberOfPoints);
}

namespace {

// The current interval of the view text (0 when it is no time).
unsigned long long currentInterval(AnalysisWindow* window) {
    return AnalysisWindow::getTimeValue(
        window, AnalysisWindow::getStringFromModel(window, AnalysisWindow::ViewIntervalTimeStr));
}

}  // namespace

// A step of one decade, for example 250 to 2500. An interval text that is no time gives 0, and 0
// stays 0. This is only a proposal; acceptsInterval is the test for it.
unsigned long long AnalysisWindow::IncreaseIntervalCommand::candidate(AnalysisWindow* window) {
    return currentInterval(window) * 10u;
}

// Integer division drops the remainder: 250 becomes 25, 25 becomes 2 and 7 becomes 0. The signed
// cast matters for a negative time held in the unsigned type: -20 gives -2 instead of a huge
// positive quotient.
unsigned long long AnalysisWindow::ReduceIntervalCommand::candidate(AnalysisWindow* window) {
    return static_cast<unsigned long long>(static_cast<long long>(currentInterval(window)) / 10);
}

// Sends the long values, not the view texts, so it relies on the links having run; the view
// commands above ensure that by ending in viewMoved. The pointer sent as a number is that of this
// command object, not of the window.
void AnalysisWindow::SyncTimeCommand::run(AnalysisWindow* window) {
    analysis_interface::AnalysisInterface::singleton()->requestSyncTimeFromAnalysis(
        getLongLongFromModel(window, LongViewStartTime),
        getLongLongFromModel(window, LongViewEndTime),
        getLongLongFromModel(window, TotalRuntimeInViewResolution),
        static_cast<long>(reinterpret_cast<intptr_t>(this)),
        getLongLongFromModel(window, LongViewIntervalTime));
}

// Bound by the caller before the run, like the zoom arguments. The text goes to the window's
// scroll unchecked, so which directions are understood is decided there.
LocalVariable<String> AnalysisWindow::ScrollCommand::ScrollDirection;

void AnalysisWindow::ScrollCommand::run(AnalysisWindow* window) {
    window->scroll(ScrollDirection.get());
    viewMoved();
}

// ---- Sessions, clipboard and reports ------------------------------------------------------------

LocalVariable<String> AnalysisWindow::SaveAnalysisSessionCommand::ResultDirectoryArg;
LocalVariable<String> AnalysisWindow::SaveAnalysisSessionCommand::ResultSessionNameArg;

// An empty name or a directory that does not exist ends the command without a message and leaves
// SessionPath untouched. Otherwise the path is stored first, because saveSession takes no path
// argument. It stays in the model, so a later SaveCommand writes without opening the dialog.
void AnalysisWindow::SaveAnalysisSessionCommand::run(AnalysisWindow* window) {
    const String& directory = ResultDirectoryArg.get();
    const String& name = ResultSessionNameArg.get();
    if (name.isEmpty() || !_jyx_telva_shell::Shell::isDirectory(directory)) return;
    setStringToModel(
        window, SessionPath,
        _jyx_telva_utl::ShellUtilities::chainPath(directory.c_str(), name.c_str()).c_str());
    window->saveSession();
}

void AnalysisWindow::OpenSaveAnalysisDialogCommand::run(AnalysisWindow* window) {
    String directory =
        _jyx_telva_shell::Shell::dirname(getStringFromModel(window, A_SimPath).c_str());
    SaveAnalysisDialogBuilder::open(window, getStringFromModel(window, WidgetName), directory);
}

// The stored session path decides: once one is set the session is saved directly, and until then
// the dialog asks for a place.
void AnalysisWindow::SaveCommand::run(AnalysisWindow* window) {
    if (!getStringFromModel(window, SessionPath).isEmpty()) {
        window->saveSession();
    } else {
        DocumentManager::runCommand(window, OpenSaveAnalysisDialogCommand::ID);
    }
}

void AnalysisWindow::CopyCommand::run(Document* document) { callWidgetMethod(document, "copy"); }

void AnalysisWindow::PasteCommand::run(Document* document) { callWidgetMethod(document, "paste"); }

void AnalysisWindow::OpenAnalysisSessionCommand::run(Document* document) {
    callWidgetMethod(document, "open_saved_session");
}

LocalVariable<String> AnalysisWindow::LoadAnalysisSessionCommand::SessionPathArg;

// An empty path or a missing file is ignored without a message, and the session shown stays as it
// is.
void AnalysisWindow::LoadAnalysisSessionCommand::run(AnalysisWindow* window) {
    const String& path = SessionPathArg.get();
    if (!path.isEmpty() && _jyx_telva_shell::Shell::doesFileExist(path)) window->loadSession(path);
}

void AnalysisWindow::OpenAnalysisReportsDialogCommand::run(AnalysisWindow* window) {
    // Side A wins when both sides are on; B is used only when A is off. With neither on, the
    // directory stays an empty, non-null text.
    String directory("");
    if (getBooleanFromModel(window, A_SimOn)) {
        directory = getStringFromModel(window, A_SimPath);
    } else if (getBooleanFromModel(window, B_SimOn)) {
        directory = getStringFromModel(window, B_SimPath);
    }
    // The reports dialog's own command, registered on the window under its
    // name by the reports dialog; without it nothing opens.
    const char* reports = "OpenAnalysisReportsCommand";
    _jyx_telva_document::Command* command = window->getCommand(reports);
    if (command == nullptr) return;
    // The argument is looked up by name because the command is known here just as a general
    // Command, without its class. A command lacking this argument is still run, but gets no
    // directory.
    LocalVariable<String>* argument = command->getStringArgumentVariable("SimulationDirectoryArg");
    if (argument == nullptr) {
        DocumentManager::runCommand(window, reports);
        return;
    }
    // The binding lasts as long as this object, so the command has to run inside the same scope; a
    // temporary here would be gone before runCommand reads the argument.
    _jyx_telva_utl::Local<String> bound(*argument, directory);
    DocumentManager::runCommand(window, reports);
}

// Asks for a file, builds a heading from the view and the runs shown, picks the columns for the
// current table, and then hands the four to the tree print command, which runs on the report
// document and not on the window.
void AnalysisWindow::PrintAnalysisSegmentTreeCommand::run(AnalysisWindow* window) {
    TclList types;
    types << (TclList() << "Text Files"
                        << "*.txt")
          << (TclList() << "All Files"
                        << "*");
    // Turns null into empty text, so the results can be streamed and compared below without
    // further checks.
    auto text = [window](const ModelID<StringVariableModel>& id) {
        String value = getStringFromModel(window, id);
        return value.isNull() ? String("") : value;
    };
    // An empty side names no run (normalising it would name the working
    // directory).
    auto run = [&text](const ModelID<StringVariableModel>& id) {
        String path = text(id);
        return path.isEmpty() ? path : normalizeDatabaseSpecification(path);
    };
    // The table's name is used three times: in the suggested file name, in the heading and in the
    // choice of columns.
    String table = text(CurrentReportTable);
    // The dialog opens in the directory of the run shown (side A's first),
    // offering "<table>_report.txt".
    String shown = getBooleanFromModel(window, A_SimOn) ? run(A_SimPath) : String("");
    // Side B is tried when A is off and also when A is on but has no path.
    if (shown.isEmpty() && getBooleanFromModel(window, B_SimOn)) shown = run(B_SimPath);
    // Stays empty when no run is shown, and the dialog then gets no suggestion. For the run "/r/a"
    // and the table "sockets" it reads "/r/a/sockets_report.txt"; with no table name the file is
    // "analysis_report.txt".
    StringBuffer initial(200, true);
    if (!shown.isEmpty())
        initial << shown.c_str() << "/" << (table.isEmpty() ? "analysis" : table.c_str())
                << "_report.txt";
    TclList ask;
    ask << "::UI::save_as_file_command" << String(initial).c_str()
        << "Print Analysis results to File" << types;
    String file(ask.eval_ex().getString(""));
    // No file name means there is nothing to write to, so the command stops before building the
    // report.
    if (file.isEmpty()) return;

    StringBuffer header(200, true);
    header << "Analysis " << table.c_str() << " results from "
           << withMicroSign(text(ViewStartTimeStr).c_str()).c_str() << " to "
           << withMicroSign(text(ViewEndTimeStr).c_str()).c_str() << "\n"
           << "Simulation database: "
           << "\n";
    bool onA = getBooleanFromModel(window, A_SimOn);
    bool onB = getBooleanFromModel(window, B_SimOn);
    String a = run(A_SimPath);
    String b = run(B_SimPath);
    // A comparison needs both sides on and both paths present. If B is on without a path, the
    // heading lists just A's run, without the "A - " mark, and the database column is left out
    // too.
    bool compare = onA && onB && !a.isEmpty() && !b.isEmpty();
    if (compare) {
        header << "A - " << a.c_str() << "\n"
               << "B - " << b.c_str() << "\n";
    } else {
        if (onA && !a.isEmpty()) header << a.c_str() << "\n";
        if (onB && !b.isEmpty()) header << b.c_str() << "\n";
    }

    // Keys and labels belong together by position, so both lists of a row must have the same
    // length and order; a key without its label would shift the headings after it. A null table
    // marks the fallback row.
    struct Columns {
        const char* table;
        const DocumentTypeID* holder;
        std::vector<const char*> keys;
        std::vector<const char*> labels;
    };
    static const Columns kColumns[] = {
        {"sockets",
         &DocumentTypeReportTable,
         {"count", "throughput_trans", "throughput_data", "latency", "arbitration"},
         {"trans count", "trans/\u00b5s", "bytes/\u00b5s", "Latency ns", "Arbitration ns"}},
        {"attributes",
         &DocumentTypeAttrReportTable,
         {"attr_avg", "attr_max", "attr_min"},
         {"Average", "Maximum", "Minimum"}},
        // Any other table: power.
        {nullptr,
         &DocumentTypePowerReportTable,
         {"overall_power", "dynamic_power", "clock_power", "leakage_power"},
         {"Power, mW", "Dynamic", "Clock", "Leakage"}},
    };
    // Starts from the power row, which a name match then replaces: "attributes" selects the second
    // row, while an empty or unknown name keeps power. The index is fixed, so a row inserted
    // before the last one needs it changed.
    const Columns* columns = &kColumns[2];
    for (const Columns& c : kColumns)
        if (c.table != nullptr && table == c.table) columns = &c;
    TclList keys;
    TclList labels;
    keys.makeEmptyList();
    labels.makeEmptyList();
    // The extra column goes to the front of both lists, which keeps keys and labels in step. It
    // tells the rows of the two runs apart.
    if (compare) {
        keys << "a_or_b";
        labels << "Database";
    }
    for (const char* key : columns->keys) keys << key;
    for (const char* label : columns->labels) labels << label;

    Document* report = window->getHeldDocument(*columns->holder);
    // Without a report document for the chosen table there is no tree to print, and no file is
    // written.
    if (report == nullptr) return;
    using _jyx_telva_tcl::dynamic_tree::PrintTreeViewCommand;
    // The four bindings are named locals so that they are still in force when runCommand is
    // reached at the end of the function.
    _jyx_telva_utl::Local<TclObject> keysBound(PrintTreeViewCommand::ColumnListArgument, keys);
    _jyx_telva_utl::Local<TclObject> labelsBound(PrintTreeViewCommand::ColumnLabelsListArgument,
                                                 labels);
    _jyx_telva_utl::Local<String> headerBound(PrintTreeViewCommand::HeaderTextArgument,
                                              String(header));
    _jyx_telva_utl::Local<String> fileBound(PrintTreeViewCommand::TargetFileArgument, file);
    DocumentManager::runCommand(report, PrintTreeViewCommand::ID);
}

// ---- Value formatting ---------------------------------------------------------------------------

LocalVariable<String> AnalysisWindow::FormatTransactionsPerUSValue::ValueArg;
LocalVariable<String> AnalysisWindow::FormatBytesPerUSValue::ValueArg;
LocalVariable<TclObject> AnalysisWindow::ResolveBytesPerUSTicks::YLimitsArg;
LocalVariable<TclObject> AnalysisWindow::ResolveTransactionsPerUSTicks::YLimitsArg;
LocalVariable<String> AnalysisWindow::DefaultFormatGraphValue::ValueArg;
LocalVariable<String> AnalysisWindow::FormatTimeValueCommand::TimeArg;

void AnalysisWindow::FormatTransactionsPerUSValue::run(AnalysisWindow* window) {
    setResult(window, window->formatTransactionsPerUSValue(ValueArg.get()));
}

void AnalysisWindow::FormatBytesPerUSValue::run(AnalysisWindow* window) {
    setResult(window, window->formatBytesPerUSValue(ValueArg.get()));
}

namespace {

// The limits argument as a list; a value without elements is the empty list.
TclList limitsList(const TclObject& value) {
    // Builds a new list element by element and leaves the bound argument untouched: "0 250"
    // becomes a list of the two limits.
    TclList limits;
    limits.makeEmptyList();
    int n = value.getElementCount();
    for (int i = 0; i < n; ++i) limits << value.getElement(i);
    return limits;
}

}  // namespace

void AnalysisWindow::ResolveBytesPerUSTicks::run(AnalysisWindow* window) {
    // The ticks are stored as the value the window returns, without going through setResult, which
    // takes a String.
    setValueToModel<StringVariableModel>(
        window, LastCommandResult, window->resolveBytesPerUSTicks(limitsList(YLimitsArg.get())));
}

void AnalysisWindow::ResolveTransactionsPerUSTicks::run(AnalysisWindow* window) {
    setValueToModel<StringVariableModel>(
        window, LastCommandResult,
        window->resolveTransactionsPerUSTicks(limitsList(YLimitsArg.get())));
}

// The default format needs nothing from a window, so any Document can run this; the document
// serves just as the place for the result.
void AnalysisWindow::DefaultFormatGraphValue::run(Document* document) {
    setResult(document, defaultFormatGraphValue(ValueArg.get()));
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
