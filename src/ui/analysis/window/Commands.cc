// The analysis window's commands and their registration (see Commands.h).
#include "ui/analysis/window/Commands.h"

#include <cstdint>

#include "document/tcl/EnableLinks.h"
#include "document/tcl/StandardCommands.h"
#include "tcl/TclList.h"
#include "ui/analog_wave/Interfaces.h"
#include "ui/analysis/AnalysisInterface.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::EnableCommand;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

namespace {

// The variable of `name` when it is exactly `expected`; null otherwise.
template <class T>
LocalVariable<T>* argument(const String& name, const char* expected, LocalVariable<T>& variable) {
    return name == expected ? &variable : nullptr;
}

// Evaluates "<WidgetName> <method>" of the document's window; nothing when
// the document is no analysis window. Errors are ignored.
void callWidgetMethod(Document* document, const char* method) {
    auto* window = dynamic_cast<AnalysisWindow*>(document);
    if (window == nullptr) return;
    TclList call;
    call << TclObject(AnalysisWindow::getStringFromModel(window, AnalysisWindow::WidgetName))
         << method;
    call.eval();
}

// Writes `text` into the document's "LastCommandResult".
void setResult(Document* document, const String& text) {
    AnalysisWindow::setStringToModel(document, AnalysisWindow::LastCommandResult,
                                     text.isNull() ? "" : text.c_str());
}

}  // namespace

// ---- Registration -------------------------------------------------------------------------------

void AnalysisWindow::createCommands() {
    BaseDocumentBuilder::createCommands();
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
    // here with the reports dialog.
    V2_WINDOW_COMMAND(PrintAnalysisSegmentTreeCommand);
#undef V2_WINDOW_COMMAND
}

// ---- Life of the window ------------------------------------------------------------------------

void AnalysisWindow::DestroyAnalysisWindow::run(AnalysisWindow* window) { window->destroy(); }

void AnalysisWindow::RefreshCommand::run(AnalysisWindow* window) { window->refresh(); }

// ---- Objects ------------------------------------------------------------------------------------
// Adding, removing and detailing objects arrive with the line requests.

void AnalysisWindow::AddObjectsCommand::run(AnalysisWindow*) {}
void AnalysisWindow::AddAllObjectsCommand::run(AnalysisWindow*) {}
void AnalysisWindow::RemoveObjectsCommand::run(AnalysisWindow*) {}
void AnalysisWindow::DetailThroughputTransactionsCommand::run(AnalysisWindow*) {}
void AnalysisWindow::DetailThroughputDataCommand::run(AnalysisWindow*) {}
void AnalysisWindow::DetailPowerCommand::run(AnalysisWindow*) {}

void AnalysisWindow::RemoveAllObjectsCommand::run(Document* document) {
    if (document == nullptr) return;
    TclObject empty;
    empty.makeEmptyList();
    setListToModel(document, DescriptorList, empty);
    setListToModel(document, AddedObjectsAccumulated, empty);
    setIntegerToModel(document, ColorIndex, 0);
}

// ---- Zoom, scroll and interval ------------------------------------------------------------------

LocalVariable<long long> AnalysisWindow::SetZoomCommand::StartTimeArg;
LocalVariable<long long> AnalysisWindow::SetZoomCommand::EndTimeArg;

LocalVariable<long long>* AnalysisWindow::SetZoomCommand::getLongLongArgumentVariable(
    const String& name) {
    if (auto* start = argument(name, "StartTimeArg", StartTimeArg)) return start;
    return argument(name, "EndTimeArg", EndTimeArg);
}

void AnalysisWindow::SetZoomCommand::run(Document* document) {
    for (Document* d = document; d != nullptr; d = d->parent) {
        if (auto* window = dynamic_cast<AnalysisWindow*>(d)) {
            window->setZoom(static_cast<unsigned long long>(StartTimeArg.get()),
                            static_cast<unsigned long long>(EndTimeArg.get()));
            return;
        }
    }
}

void AnalysisWindow::ZoomInCommand::run(Document* document) {
    if (auto* window = dynamic_cast<AnalysisWindow*>(document)) window->zoomIn();
}

void AnalysisWindow::ZoomOutCommand::run(Document* document) {
    if (auto* window = dynamic_cast<AnalysisWindow*>(document)) window->zoomOut();
}

void AnalysisWindow::FullZoomCommand::run(AnalysisWindow* window) { window->fullZoom(); }

void AnalysisWindow::PrevZoomCommand::run(AnalysisWindow* window) {
    if (window->restorePreviousZoom()) return;
    TclList bell;
    bell << "eval"
         << "bell";
    bell.eval();
}

bool impl::acceptsInterval(AnalysisWindow* window, unsigned long long candidate) {
    return window != nullptr && window->computeFixedInterval(candidate) == candidate;
}

void impl::applyInterval(AnalysisWindow* window, unsigned long long candidate) {
    if (!acceptsInterval(window, candidate)) return;
    String text = AnalysisWindow::getTimeStr(window, static_cast<long long>(candidate));
    AnalysisWindow::setStringToModel(window, AnalysisWindow::ViewIntervalTimeStr, text.c_str());
}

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

unsigned long long AnalysisWindow::IncreaseIntervalCommand::candidate(AnalysisWindow* window) {
    return currentInterval(window) * 10u;
}

unsigned long long AnalysisWindow::ReduceIntervalCommand::candidate(AnalysisWindow* window) {
    return static_cast<unsigned long long>(static_cast<long long>(currentInterval(window)) / 10);
}

void AnalysisWindow::SyncTimeCommand::run(AnalysisWindow* window) {
    analysis_interface::AnalysisInterface::singleton()->requestSyncTimeFromAnalysis(
        getLongLongFromModel(window, LongViewStartTime),
        getLongLongFromModel(window, LongViewEndTime),
        getLongLongFromModel(window, TotalRuntimeInViewResolution),
        static_cast<long>(reinterpret_cast<intptr_t>(this)),
        getLongLongFromModel(window, LongViewIntervalTime));
}

LocalVariable<String> AnalysisWindow::ScrollCommand::ScrollDirection;

LocalVariable<String>* AnalysisWindow::ScrollCommand::getStringArgumentVariable(
    const String& name) {
    return argument(name, "ScrollDirection", ScrollDirection);
}

void AnalysisWindow::ScrollCommand::run(Document* document) {
    if (auto* window = dynamic_cast<AnalysisWindow*>(document))
        window->scroll(ScrollDirection.get());
}

// ---- Sessions, clipboard and reports ------------------------------------------------------------

void AnalysisWindow::DuplicateWindowCommand::run(Document*) {
    // Opening a copy of the window arrives with the sessions.
}

LocalVariable<String> AnalysisWindow::SaveAnalysisSessionCommand::ResultDirectoryArg;
LocalVariable<String> AnalysisWindow::SaveAnalysisSessionCommand::ResultSessionNameArg;

LocalVariable<String>* AnalysisWindow::SaveAnalysisSessionCommand::getStringArgumentVariable(
    const String& name) {
    if (auto* directory = argument(name, "ResultDirectoryArg", ResultDirectoryArg))
        return directory;
    return argument(name, "ResultSessionNameArg", ResultSessionNameArg);
}

void AnalysisWindow::SaveAnalysisSessionCommand::run(AnalysisWindow*) {
    // Saving a session directory arrives with the sessions.
}

void AnalysisWindow::OpenSaveAnalysisDialogCommand::run(AnalysisWindow*) {
    // The save-session dialog arrives with the sessions.
}

void AnalysisWindow::SaveCommand::run(AnalysisWindow*) {
    // Saving to the session path (or asking for one) arrives with the
    // sessions.
}

void AnalysisWindow::CopyCommand::run(Document* document) { callWidgetMethod(document, "copy"); }

void AnalysisWindow::PasteCommand::run(Document* document) { callWidgetMethod(document, "paste"); }

void AnalysisWindow::OpenAnalysisSessionCommand::run(Document* document) {
    callWidgetMethod(document, "open_saved_session");
}

LocalVariable<String> AnalysisWindow::LoadAnalysisSessionCommand::SessionPathArg;

LocalVariable<String>* AnalysisWindow::LoadAnalysisSessionCommand::getStringArgumentVariable(
    const String& name) {
    return argument(name, "SessionPathArg", SessionPathArg);
}

void AnalysisWindow::LoadAnalysisSessionCommand::run(AnalysisWindow*) {
    // Loading a session directory arrives with the sessions.
}

void AnalysisWindow::OpenAnalysisReportsDialogCommand::run(AnalysisWindow*) {
    // Opening the reports dialog on the shown side's directory arrives with
    // the reports dialog.
}

void AnalysisWindow::PrintAnalysisSegmentTreeCommand::run(AnalysisWindow*) {
    // Printing the current report table arrives with the report tables.
}

// ---- Value formatting ---------------------------------------------------------------------------

LocalVariable<String> AnalysisWindow::FormatTransactionsPerUSValue::ValueArg;
LocalVariable<String> AnalysisWindow::FormatBytesPerUSValue::ValueArg;
LocalVariable<TclObject> AnalysisWindow::ResolveBytesPerUSTicks::YLimitsArg;
LocalVariable<TclObject> AnalysisWindow::ResolveTransactionsPerUSTicks::YLimitsArg;
LocalVariable<String> AnalysisWindow::DefaultFormatGraphValue::ValueArg;
LocalVariable<String> AnalysisWindow::FormatTimeValueCommand::TimeArg;

LocalVariable<String>* AnalysisWindow::FormatTransactionsPerUSValue::getStringArgumentVariable(
    const String& name) {
    return argument(name, "ValueArg", ValueArg);
}

void AnalysisWindow::FormatTransactionsPerUSValue::run(AnalysisWindow* window) {
    setResult(window, window->formatTransactionsPerUSValue(ValueArg.get()));
}

LocalVariable<String>* AnalysisWindow::FormatBytesPerUSValue::getStringArgumentVariable(
    const String& name) {
    return argument(name, "ValueArg", ValueArg);
}

void AnalysisWindow::FormatBytesPerUSValue::run(AnalysisWindow* window) {
    setResult(window, window->formatBytesPerUSValue(ValueArg.get()));
}

namespace {

// The limits argument as a list; a value without elements is the empty list.
TclList limitsList(const TclObject& value) {
    TclList limits;
    limits.makeEmptyList();
    int n = value.getElementCount();
    for (int i = 0; i < n; ++i) limits << value.getElement(i);
    return limits;
}

}  // namespace

LocalVariable<TclObject>* AnalysisWindow::ResolveBytesPerUSTicks::getTclObjectArgumentVariable(
    const String& name) {
    return argument(name, "YLimitsArg", YLimitsArg);
}

void AnalysisWindow::ResolveBytesPerUSTicks::run(AnalysisWindow* window) {
    setValueToModel<StringVariableModel>(
        window, LastCommandResult, window->resolveBytesPerUSTicks(limitsList(YLimitsArg.get())));
}

LocalVariable<TclObject>*
AnalysisWindow::ResolveTransactionsPerUSTicks::getTclObjectArgumentVariable(const String& name) {
    return argument(name, "YLimitsArg", YLimitsArg);
}

void AnalysisWindow::ResolveTransactionsPerUSTicks::run(AnalysisWindow* window) {
    setValueToModel<StringVariableModel>(
        window, LastCommandResult,
        window->resolveTransactionsPerUSTicks(limitsList(YLimitsArg.get())));
}

LocalVariable<String>* AnalysisWindow::DefaultFormatGraphValue::getStringArgumentVariable(
    const String& name) {
    return argument(name, "ValueArg", ValueArg);
}

void AnalysisWindow::DefaultFormatGraphValue::run(Document* document) {
    setResult(document, defaultFormatGraphValue(ValueArg.get()));
}

LocalVariable<String>* AnalysisWindow::FormatTimeValueCommand::getStringArgumentVariable(
    const String& name) {
    return argument(name, "TimeArg", TimeArg);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
