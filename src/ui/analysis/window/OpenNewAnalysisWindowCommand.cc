// Opening an analysis window (see OpenNewAnalysisWindowCommand.h).
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"

#include "shell/Shell.h"
#include "tcl/TclList.h"
#include "ui/analysis/window/AnalysisWindow.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

// Turns the arguments bound for one call into a window: run joins the directories into a run list,
// builds the window on it, records it for getLastWindow, and loads a session last, into the built
// window.
LocalVariable<String> OpenNewAnalysisWindowCommand::SimulationDirectory;
LocalVariable<String> OpenNewAnalysisWindowCommand::SecondSimulationDirectory;
LocalVariable<String> OpenNewAnalysisWindowCommand::SavedSessionPath;
LocalVariable<int> OpenNewAnalysisWindowCommand::IsStandAloneArg;

namespace {

// The reference is weak, so recording a window does not keep it alive. The holder is allocated
// once and never deleted, so no destructor runs for it at exit.
_jyx_telva_object::WeakObjRef<AnalysisWindow>& lastWindow() {
    static auto* window = new _jyx_telva_object::WeakObjRef<AnalysisWindow>();
    return *window;
}

}  // namespace

String OpenNewAnalysisWindowCommand::makeSpecification(const String& first, const String& second) {
    if (first.isEmpty() && second.isEmpty()) return String("");
    TclList directories;
    directories.makeEmptyList();
    // Appending as list elements does the quoting: "/r/a b" and "/r/c" give "{/r/a b} /r/c", still
    // two elements.
    if (!first.isEmpty()) directories << first.c_str();
    if (!second.isEmpty()) directories << second.c_str();
    return String(directories.getString());
}

void OpenNewAnalysisWindowCommand::run(Document* document) {
    bool standAlone = IsStandAloneArg.get() == 1;
    String session = SavedSessionPath.get();
    String specification =
        makeSpecification(SimulationDirectory.get(), SecondSimulationDirectory.get());
    _jyx_telva_object::ObjRef<AnalysisWindow> window(new AnalysisWindow(specification));
    if (standAlone) window->setStandAlone();
    window->doBuild(document);
    // Set between build and load: a build that throws leaves the earlier window recorded, a load
    // that throws leaves this one.
    lastWindow() = static_cast<AnalysisWindow*>(window);
    if (!session.isEmpty() && _jyx_telva_shell::Shell::doesFileExist(session)) {
        window->loadSession(session);
        window->postLoad();
    }
}

AnalysisWindow* OpenNewAnalysisWindowCommand::getLastWindow() { return lastWindow(); }

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
