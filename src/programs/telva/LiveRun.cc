// Live runs from the main window (see LiveRun.h).
#include "programs/telva/LiveRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/NodeObject.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "programs/telva/MainWindow.h"
#include "project/Project.h"
#include "sctime/SimTime.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/HandleBreakpoints.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/Interfaces.h"
#include "simulation/KeptModel.h"
#include "simulation/RunDirectoryLock.h"
#include "simulation/RuntimeControl.h"
#include "simulation/SessionClients.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "simulation/WaveModel.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "tcl/EventWait.h"
#include "tcl/TclObject.h"
#include "ui/design/DesignBrowser.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

// Everything of this file lives here: the program's sources share units of
// the unity build.
namespace live {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::tcl::runDocumentCommand;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_tcl::utl::waitUntil;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
typedef simulation::Interfaces SimulationInterfaces;
typedef ui::mainwindow::Interfaces WindowInterfaces;

// How long the gdb shell may take to connect when a run starts, and how
// long a quit may take before the debugger is killed.
const long kShellMilliseconds = 60000;
const int kQuitMilliseconds = 5000;
// How long the gdb shell may take to leave once its connection closed.
const int kShellEndMilliseconds = 1000;

_jyx_telva_object::InterfaceID RunProject;
_jyx_telva_object::InterfaceID RunDesign;
_jyx_telva_object::InterfaceID RunBuildCommand;
_jyx_telva_object::InterfaceID RunDirectory;
_jyx_telva_object::InterfaceID RunState;
_jyx_telva_object::InterfaceID WatchValues;
_jyx_telva_object::InterfaceID RunTime;
_jyx_telva_object::InterfaceID RunDelta;
_jyx_telva_object::InterfaceID RunSession;
_jyx_telva_object::InterfaceID RunMarker;
_jyx_telva_object::InterfaceID RunLastProblem;
_jyx_telva_object::InterfaceID RunProgressProblem;
_jyx_telva_object::InterfaceID RunDirectoryHeld;

std::string str(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

std::string message(Exception* e) { return str(e->toOneLine()); }

// The design's name: its file's name without directory and extension.
std::string designName(const std::string& design) {
    std::string name = design.substr(design.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty() || name == "." || name == "..") name = "run";
    return name;
}

// Makes `path` and its missing parents (nothing is removed, ever).
bool makeDirectories(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The most a variable the run's directory keeps may hold, read for a new
// Simulate.
const off_t kMostKeptBytes = 1 << 20;

// The text of the stored variable `name` of the run's directory (written by
// the session's save, SimulationSession.h), kept of the design's last run;
// "" when there is none (no regular file there, a link, an unreadable or
// longer one).
std::string keptVariable(const std::string& directory, const char* name) {
    const std::string file =
        directory + "/" + simulation::SimulationSession::simulationStoragePrefix + name;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat info;
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMostKeptBytes) {
        text.resize(size_t(info.st_size));
        if (::read(fd, &text[0], text.size()) != ssize_t(text.size())) text.clear();
    }
    ::close(fd);
    return text;
}

// The program's arguments of the design's last run (CommandLineArgs), so
// that its next Simulate starts with them; "" for none, and for more than
// one line (the debugger starts the program with one).
std::string keptArguments(const std::string& directory) {
    const std::string text = keptVariable(directory, "CommandLineArgs");
    if (text.find_first_of("\n\r") != std::string::npos) return "";
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The breakpoints of the design's last run (its BreakpointList, the
// debugger's records), restored into the next Simulate's program as a
// Restart restores them; an empty list for none, and for a text that is no
// Tcl list.
TclObject keptBreakpoints(const std::string& directory) {
    TclObject list(keptVariable(directory, "BreakpointList").c_str());
    int count = 0;
    if (Tcl_ListObjLength(nullptr, list.getTclObj(), &count) != TCL_OK) {
        TclObject none;
        none.makeEmptyList();
        return none;
    }
    return list;
}

// The work window's widget command; empty.
std::string widgetOf(Document* work) {
    return str(Interfaces::getStringFromModel(work, WindowInterfaces::WorkWindowWidgetName));
}

// The text on the work window's console (red when `isError`).
void toConsole(Document* work, const std::string& text, bool isError) {
    std::string widget = widgetOf(work);
    if (widget.empty()) return;
    TclObject::listOf({widget.c_str(),
                       isError ? "accept_console_error_output" : "accept_console_output",
                       text.c_str()})
        .eval();
}

// A run's problem: one message (standard error and the status line) and
// the console of its work window.
void problem(Document* work, const std::string& text) {
    reportProblem(text);
    if (work != nullptr) {
        Interfaces::setStringToModel(work, RunLastProblem, text.c_str());
        toConsole(work, text + "\n", true);
    }
}

// The work window closes: a message of its run goes from the main window's
// status line (one of another's stays).
void forgetProblem(Document* work) {
    Document* window = MainWindow::current();
    if (work == nullptr || window == nullptr) return;
    const String last = Interfaces::getStringFromModel(work, RunLastProblem);
    if (last.isEmpty()) return;
    if (str(Interfaces::getStringFromModel(window, Interfaces::ErrorMessage)) == str(last))
        MainWindow::showStatus("");
}

GdbSession* gdbOf(Document* simulationDocument) {
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(simulationDocument);
    return session != nullptr ? session->getGdbSession() : nullptr;
}

// Ends the run of `simulationDocument`: its QuitCommand (the run saved, the
// debugger, qemu and the program ended), awaited; the debugger killed when
// it does not end in time.
void quitRun(Document* simulationDocument) {
    GdbSession* gdb = gdbOf(simulationDocument);
    if (gdb == nullptr || !gdb->isAlive()) return;
    ObjRef<Document> keep(simulationDocument);
    // The enable flags follow the debugger at the queue's discharge.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    try {
        runDocumentCommand(simulationDocument, "QuitCommand", {});
    } catch (Exception* e) {
        reportProblem("the run did not quit: " + message(e));
    }
    if (!waitUntil([gdb] { return !gdb->isAlive(); }, kQuitMilliseconds) && gdb->isAlive())
        gdb->close(GdbSession::KillGdb);
}

// Ends the gdb shell of `simulationDocument`'s run, once its debugger
// ended, whoever still holds the document (an analysis window on the run):
// its connection closed (the shell leaves when it goes), the shell this
// program started ended when it stays, and reaped.
void endShell(Document* simulationDocument) {
    auto* runner = simulationDocument != nullptr
                       ? dynamic_cast<simulation::InstallationGdbRunner*>(
                             simulationDocument->getModel(simulation::GdbRunner::ID))
                       : nullptr;
    if (runner != nullptr) runner->endShell(kShellEndMilliseconds);
}

// ---- The watches of a run ------------------------------------------------------------

class WatchList;

// One watched object's value request.
class RootWatch : public simulation::WatcherModel::WatchRequest {
  public:
    RootWatch(WatchList* list, const std::string& label, const systemc::Handle* handle)
        : list(list), label(label), handle(handle) {}
    void valueReady() override;
    void valueMissing() override;

    WeakObjRef<WatchList> list;
    std::string label;
    // The watched object, while its design lives (null for a root no
    // object answers).
    _jyx_telva_object::ConstWeakObjRef<systemc::Handle> handle;
};

// Follows the simulation's WatchRoots: a request per root with the
// simulation's watch model, the values into the work window's WatchValues
// at each answer. Owned by the simulation document; holds the work window
// weakly.
class WatchList
    : public _jyx_telva_document::tcl::FlipFlopLink<_jyx_telva_document::tcl::VariableListener,
                                                    _jyx_telva_document::tcl::VariableChangedEvent>,
      public SimulationInterfaces {
  public:
    WatchList(Document* simulationDocument, Document* work)
        : FlipFlopLink(simulationDocument), work(work) {
        simulationDocument->addOwnedObject(this);
        static_cast<_jyx_telva_document::Command*>(this)->execute(simulationDocument);
        if (auto* roots = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
                simulationDocument->getModel(WatchRoots))) {
            _jyx_telva_document::tcl::VariableListener* listener = this;
            roots->addListener(listener);
        }
    }

    // WatchRoots changed: a request per root, in order.
    void run(Document* simulationDocument) override {
        requests.clear();
        if (simulationDocument == nullptr) return;
        auto* watches = dynamic_cast<simulation::WatcherModel*>(
            simulationDocument->getModel(simulation::WatcherModel::ID));
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(simulationDocument);
        systemc::Introspection* introspection =
            session != nullptr ? session->getIntrospection() : nullptr;
        const TclObject roots = getListFromModel(simulationDocument, WatchRoots);
        for (int i = 0; !roots.isNull() && i < roots.getElementCount(); ++i) {
            const TclObject root = roots.getElement(i);
            const systemc::Handle* handle =
                introspection != nullptr ? introspection->getHandle(nullptr, root) : nullptr;
            std::string label = handle != nullptr ? str(handle->getSystemCPath()) : "";
            if (label.empty()) label = root.getString("");
            // In the radix the object's row reads: the one the user chose
            // for it, else the natural one (Watch.h: a number as gdb prints
            // it, a bit or logic vector as its bits).
            ObjRef<RootWatch> request(new RootWatch(this, label, handle));
            request->radix = 'u';
            if (handle != nullptr) {
                auto* options = dynamic_cast<view_options::ViewOptionsManager*>(
                    simulationDocument->getModel(view_options::ViewOptionsManager::ID));
                if (options != nullptr)
                    request->radix = options->getRadix(handle->getVisibleName().c_str(),
                                                       handle->getTypeVisibleName().c_str());
            }
            requests.push_back(request);
            if (watches != nullptr) watches->addRequest(root.getString(""), request);
        }
        publish();
    }

    // The roots and their values into WatchValues, each as its row in the
    // design tree shows it (a process's wait, not the watch's code).
    void publish() {
        TclObject values;
        values.makeEmptyList();
        Document* simulationDocument = getLinkDocument();
        for (const auto& request : requests) {
            const systemc::Handle* handle = request->handle;
            const String shown = ui::design::HandleNodeObject::shownValue(simulationDocument,
                                                                          handle, request->result);
            values << TclObject::listOf(
                {request->label.c_str(), shown.isNull() ? "" : shown.c_str()});
        }
        setListToModel(work, live::WatchValues, values);
    }

  private:
    WeakObjRef<Document> work;
    std::vector<ObjRef<RootWatch>> requests;
};

void RootWatch::valueReady() {
    if (WatchList* owner = list) owner->publish();
}

void RootWatch::valueMissing() {
    if (WatchList* owner = list) owner->publish();
}

// `ticks` printed in the session's time base ("50 ns") into the work
// window's RunTime, `delta` into RunDelta.
void showRunTime(Document* work, simulation::SimulationSession* session, unsigned long long ticks,
                 unsigned long long delta) {
    _jyx_telva_utl::StringBuffer text(32, true);
    if (ticks == 0)
        text << "0";
    else
        _jyx_telva_sctime::SimTime(ticks).print(
            text, _jyx_telva_v2::simulation::TimeParamsHolder::timeParamsOf(session));
    // The delta first: a view that redraws at the time's write reads both
    // anew.
    Interfaces::setStringToModel(work, RunDelta, std::to_string(delta).c_str());
    Interfaces::setStringToModel(work, RunTime, String(text).c_str());
}

// Follows the simulation's CurrentTime: its printed form in the work
// window's RunTime ("50 ns") and its delta count in RunDelta.
class RunTimeLink
    : public _jyx_telva_document::tcl::FlipFlopLink<_jyx_telva_document::tcl::VariableListener,
                                                    _jyx_telva_document::tcl::VariableChangedEvent>,
      public SimulationInterfaces {
  public:
    RunTimeLink(Document* simulationDocument, Document* work)
        : FlipFlopLink(simulationDocument), work(work) {
        simulationDocument->addOwnedObject(this);
        static_cast<_jyx_telva_document::Command*>(this)->execute(simulationDocument);
        if (auto* time = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
                simulationDocument->getModel(CurrentTime))) {
            _jyx_telva_document::tcl::VariableListener* listener = this;
            time->addListener(listener);
        }
    }
    void run(Document* simulationDocument) override {
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(simulationDocument);
        if (session == nullptr) return;
        // CurrentTime is {ticks delta}.
        const TclObject now = getListFromModel(simulationDocument, CurrentTime);
        const unsigned long long ticks =
            now.isNull() ? 0 : std::strtoull(now.getElement(0).getString("0"), nullptr, 10);
        const unsigned long long delta =
            now.isNull() ? 0 : std::strtoull(now.getElement(1).getString("0"), nullptr, 10);
        showRunTime(work, session, ticks, delta);
    }

  private:
    WeakObjRef<Document> work;
};

// The run's time marker: an analysis window's Sync Time reaches the
// session's TLM clients, of which the work window is one; the time, printed,
// goes into the work window's RunMarker. Alive while the work window is.
class TimeMarker : public tlm_client::TlmClient {
  public:
    TimeMarker(Document* simulationDocument, Document* work)
        : simulationDocument(simulationDocument), work(work) {}
    void refresh() override {}
    bool isAlive() override { return static_cast<Document*>(work) != nullptr; }
    void syncTime(int64_t time) override {
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(simulationDocument);
        if (session == nullptr || time < 0) return;
        _jyx_telva_utl::StringBuffer text(32, true);
        if (time == 0)
            text << "0";
        else
            _jyx_telva_sctime::SimTime(static_cast<unsigned long long>(time))
                .print(text, _jyx_telva_v2::simulation::TimeParamsHolder::timeParamsOf(session));
        Interfaces::setStringToModel(work, RunMarker, String(text).c_str());
    }

  private:
    WeakObjRef<Document> simulationDocument;
    WeakObjRef<Document> work;
};

// ---- The run's directory ---------------------------------------------------------------

// The lock on a run's directory (simulation/RunDirectoryLock.h), the model
// RunDirectoryHeld of the work window that holds it: taken at the start,
// let go when the start fails or the run quits (the work window closed),
// and with the work window however it goes.
class HeldRunDirectory : public _jyx_telva_object::DefaultObject {
  public:
    explicit HeldRunDirectory(int fd) : fd(fd) {}
    ~HeldRunDirectory() override { release(); }
    void release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

  private:
    int fd;
};

// Takes the lock on the work window's run directory unless it holds it; ""
// or the refusal.
std::string holdRunDirectory(Document* work, const std::string& directory) {
    if (work->getModel(RunDirectoryHeld) != nullptr) return "";
    std::string refusal;
    const int fd = simulation::lockRunDirectory(directory, refusal);
    if (fd < 0) return refusal;
    work->addModel(RunDirectoryHeld, new HeldRunDirectory(fd));
    return "";
}

// Lets go of the work window's lock on its run's directory.
void releaseRunDirectory(Document* work) {
    if (work == nullptr) return;
    if (auto* held = dynamic_cast<HeldRunDirectory*>(work->getModel(RunDirectoryHeld)))
        held->release();
    work->removeModel(RunDirectoryHeld);
}

// ---- The work window of a run ----------------------------------------------------------

// The simulation document a work window holds.
Document* heldSimulation(Document* work) {
    return work != nullptr
               ? Interfaces::getSubdocument(work, SimulationInterfaces::DocumentTypeSimulation)
               : nullptr;
}

// StartRunCommand (LiveRun.h, step 2).
class StartRunCommand : public _jyx_telva_document::CommandClass<StartRunCommand> {
  public:
    void run(Document* work) override {
        if (work == nullptr || heldSimulation(work) != nullptr) return;
        ObjRef<Document> keep(work);
        const std::string directory = str(Interfaces::getStringFromModel(work, RunDirectory));
        const std::string design = str(Interfaces::getStringFromModel(work, RunDesign));
        Interfaces::setStringToModel(work, RunState, "starting");
        if (!makeDirectories(directory)) {
            fail(work, "cannot make the simulation directory " + directory);
            return;
        }
        // One run at a time in the directory (another window's, v2_simulate's):
        // refused before anything of it is read or made there.
        const std::string refusal = holdRunDirectory(work, directory);
        if (!refusal.empty()) {
            fail(work, "the run of " + designName(design) + " did not start: " + refusal);
            return;
        }
        ObjRef<Document> simulationDocument;
        TclObject restored;
        try {
            TclObject options = TclObject::listOf(
                {"-project", Interfaces::getStringFromModel(work, RunProject).c_str(), "-design",
                 design.c_str(), "-simulation-directory", directory.c_str(), "-gdb-logfile",
                 (directory + "/gdb.log").c_str()});
            // The arguments of the design's last run, which the new
            // document's saving would otherwise empty.
            const std::string arguments = keptArguments(directory);
            if (!arguments.empty()) options << "-arguments" << arguments.c_str();
            restored = keptBreakpoints(directory);
            TclObject made = TclObject::listOf({"::v2::main::Net::create_simulation", options,
                                                kShellMilliseconds})
                                 .eval_ex();
            simulationDocument = DocumentManager::singleton()->getDocument(made.getInteger(-1));
        } catch (Exception* e) {
            fail(work, "cannot make the simulation of " + designName(design) + ": " + message(e));
            return;
        }
        if (simulationDocument == nullptr) {
            fail(work, "cannot make the simulation of " + designName(design));
            return;
        }
        // A program without the run-time library's control would run on
        // and never stop: refused before it starts.
        if (auto* session =
                simulation::SimulationSession::getSimulationSession(simulationDocument)) {
            const std::string executable = str(session->getExecutable());
            if (simulation::runtimeControlOf(executable) == simulation::RuntimeControl::Missing) {
                const char* library = std::getenv("V2_RUNTIME_LIBRARY");
                refuse(work, simulationDocument,
                       simulation::missingRuntimeMessage(executable,
                                                         library != nullptr && *library != '\0'
                                                             ? library
                                                             : V2_DEFAULT_RUNTIME_LIBRARY));
                return;
            }
        }
        work->addName(String("DocumentTypeSimulation"),
                      SimulationInterfaces::DocumentTypeSimulation);
        work->addModel(SimulationInterfaces::DocumentTypeSimulation,
                       new _jyx_telva_document::DocumentHolder(simulationDocument));
        if (auto* session = simulation::SimulationSession::getSimulationSession(simulationDocument))
            Interfaces::setIntegerToModel(work, RunSession, int(session->getSessionNumber()));
        new WatchList(simulationDocument, work);
        new RunTimeLink(simulationDocument, work);
        if (auto* session =
                simulation::SimulationSession::getSimulationSession(simulationDocument)) {
            ObjRef<TimeMarker> marker(new TimeMarker(simulationDocument, work));
            // The session holds its clients; the work window keeps it too.
            work->addOwnedObject(marker);
            session->addTlmClient(marker);
        }
        // The design tree in the view's pane, then the view on the
        // simulation's variables.
        const std::string widget = widgetOf(work);
        std::string view;
        try {
            TclObject pane =
                TclObject::listOf({"::v2::ui::mainwindow::simulation_view", widget.c_str()})
                    .eval_ex();
            view = pane.getString("");
            TclObject place = TclObject::listOf({view.c_str(), "design_pane"}).eval_ex();
            ObjRef<Document> browser;
            {
                _jyx_telva_document::RecordReplay recordingOff(false);
                browser = ui::design::DesignBrowser::open(simulationDocument, work,
                                                          String(place.getString("")));
            }
            if (browser != nullptr) work->addOwnedObject(browser);
            TclObject::listOf({view.c_str(), "attach", long(simulationDocument->getID()),
                               browser != nullptr ? long(browser->getID()) : -1L})
                .eval_ex();
        } catch (Exception* e) {
            fail(work, "cannot show the run of " + designName(design) + ": " + message(e));
            return;
        }
        // The last run's breakpoints, restored as a Restart restores them.
        Interfaces::setListToModel(simulationDocument, SimulationInterfaces::RestBreakpointList,
                                   restored);
        try {
            runDocumentCommand(simulationDocument, "ResimulateCommand", {});
        } catch (Exception* e) {
            fail(work, "the run of " + designName(design) + " did not start: " + message(e));
            return;
        }
        // The run's log, made anew by the start, on the console.
        TclObject::listOf({view.c_str(), "follow_log"}).eval();
        GdbSession* gdb = gdbOf(simulationDocument);
        if (gdb == nullptr || !gdb->isAlive()) {
            fail(work, "the run of " + designName(design) + " did not start");
            return;
        }
        tellRestored(work, restored);
        Interfaces::setStringToModel(work, RunState, "running");
    }

  private:
    // The last run's breakpoints a new Simulate restored, said on the
    // console as the Breakpoints tab shows them.
    static void tellRestored(Document* work, const TclObject& restored) {
        const int count = restored.isNull() ? 0 : restored.getElementCount();
        if (count == 0) return;
        std::string text = "Restored from the last run: " + std::to_string(count) +
                           (count == 1 ? " breakpoint (" : " breakpoints (");
        for (int i = 0; i < count; ++i) {
            const String shown =
                _jyx_telva_gdb::GdbBreakpoint(restored.getElement(i)).getShownText();
            text += (i > 0 ? "; " : "") + str(shown);
        }
        toConsole(work, text + ")\n", false);
    }
    // A program refused before the work window held its simulation: one
    // message, the simulation's shell ended.
    static void refuse(Document* work, Document* simulationDocument, const std::string& text) {
        problem(work, text);
        quitRun(simulationDocument);
        endShell(simulationDocument);
        releaseRunDirectory(work);
        Interfaces::setStringToModel(work, RunState, "failed");
    }
    // A start that failed: one message, nothing left running, the run's
    // directory let go.
    static void fail(Document* work, const std::string& text) {
        problem(work, text);
        quitRun(heldSimulation(work));
        endShell(heldSimulation(work));
        releaseRunDirectory(work);
        Interfaces::setStringToModel(work, RunState, "failed");
    }
};

// The work window's "RemoveSubWindows": the run quits (LiveRun.h, step 4).
class QuitRunCommand : public _jyx_telva_document::CommandClass<QuitRunCommand> {
  public:
    void run(Document* work) override {
        quitRun(heldSimulation(work));
        endShell(heldSimulation(work));
        releaseRunDirectory(work);
        forgetProblem(work);
        if (work != nullptr) Interfaces::setStringToModel(work, RunState, "ended");
    }
};

class ResetRunCommand : public _jyx_telva_document::CommandClass<ResetRunCommand> {
  public:
    void run(Document* work) override {
        // Also once the program ended: the debugger makes it again, as
        // gdb's run does.
        GdbSession* gdb = gdbOf(heldSimulation(work));
        if (gdb == nullptr || !gdb->isAlive()) return;
        gdb->call_ex(TclObject::listOf({"::v2::gdb::reset_simulation"}), true);
    }
};

// "RunProgressCommand": while the program runs, where its simulation
// stands (the run-time's progress file, simulation/RuntimeControl.h) into
// RunTime and RunDelta, when it is beyond the last stop's time; nothing at
// a stop, in a restart or without a progress written.
class RunProgressCommand : public _jyx_telva_document::CommandClass<RunProgressCommand> {
  public:
    void run(Document* work) override {
        Document* simulationDocument = heldSimulation(work);
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(simulationDocument);
        GdbSession* gdb = gdbOf(simulationDocument);
        if (session == nullptr || gdb == nullptr || !gdb->isBusy() || !gdb->isTargetAlive()) return;
        // A restart's program has not made its file anew yet.
        if (Interfaces::getBooleanFromModel(simulationDocument,
                                            SimulationInterfaces::InResimulateTransaction))
            return;
        simulation::RunProgress progress;
        std::string refusal;
        const bool read = simulation::readRunProgress(
            str(Interfaces::getStringFromModel(work, RunDirectory)), progress, &refusal);
        // A file that is not the run-time's (a FIFO, a link): said once.
        if (!refusal.empty() &&
            str(Interfaces::getStringFromModel(work, RunProgressProblem)) != refusal) {
            Interfaces::setStringToModel(work, RunProgressProblem, refusal.c_str());
            problem(work, "the run's progress is not shown while the program runs: " + refusal);
        }
        if (!read) return;
        const TclObject stop =
            Interfaces::getListFromModel(simulationDocument, SimulationInterfaces::CurrentTime);
        const unsigned long long ticks =
            stop.isNull() ? 0 : std::strtoull(stop.getElement(0).getString("0"), nullptr, 10);
        const unsigned long long delta =
            stop.isNull() ? 0 : std::strtoull(stop.getElement(1).getString("0"), nullptr, 10);
        if (progress.ticks < ticks || (progress.ticks == ticks && progress.delta <= delta)) return;
        showRunTime(work, session, progress.ticks, progress.delta);
    }
};

// "RunArgumentsCommand" (LiveRun.h): the program's arguments from the next
// start, checked before anything is kept or stopped.
class RunArgumentsCommand : public _jyx_telva_document::CommandClass<RunArgumentsCommand> {
  public:
    static LocalVariable<String> Text;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Text", Text}};
    void run(Document* work) override {
        Document* simulationDocument = heldSimulation(work);
        if (simulationDocument == nullptr)
            Exception::throwException(String("the run has no simulation"));
        const std::string line = str(Text.get());
        const std::string refusal = simulation::SimulationParameters::argumentsRefusal(line);
        if (!refusal.empty())
            Exception::throwException(
                String((refusal + "; the run goes on with its arguments unchanged").c_str()));
        Interfaces::setStringToModel(simulationDocument, SimulationInterfaces::CommandLineArgs,
                                     line.c_str());
    }
};
LocalVariable<String> RunArgumentsCommand::Text{String()};

class RunProblemCommand : public _jyx_telva_document::CommandClass<RunProblemCommand> {
  public:
    static LocalVariable<String> Text;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Text", Text}};
    void run(Document* work) override {
        if (!Text.get().isEmpty()) problem(work, str(Text.get()));
    }
};
LocalVariable<String> RunProblemCommand::Text{String()};

// After a breakpoint on a process from a row: the process's watch asked
// once, and a process that has ended said on the run's console
// (simulation::endedProcessNote). Held by the work window until it is
// answered; nothing once the work window is gone.
class EndedProcessCheck : public simulation::WatchRequest {
  public:
    static void ask(Document* simulationDocument, Document* work, const TclObject& descriptor,
                    const std::string& path) {
        auto* watches = dynamic_cast<simulation::WatcherModel*>(
            simulationDocument->getModel(simulation::WatcherModel::ID));
        if (watches == nullptr) return;
        ObjRef<EndedProcessCheck> check(new EndedProcessCheck(work, path));
        work->addOwnedObject(check);
        watches->addRequest(descriptor.getString(""), check);
    }
    void valueReady() override {
        Document* window = work;
        if (window == nullptr || told) return;
        told = true;
        const std::string note =
            simulation::endedProcessNote(path, result.isNull() ? nullptr : result.c_str());
        if (!note.empty()) toConsole(window, note + "\n", false);
    }
    // Once told, the watch model lets it go (it would ask it again at
    // every stop).
    bool isWatchRequestRelevant() override { return !told && static_cast<Document*>(work); }

  private:
    EndedProcessCheck(Document* work, const std::string& path) : work(work), path(path) {
        radix = 'd';
    }
    WeakObjRef<Document> work;
    std::string path;
    bool told = false;
};

// A row's action (LiveRun.h, "Row actions").
class SimulationRowCommand : public _jyx_telva_document::CommandClass<SimulationRowCommand> {
  public:
    static LocalVariable<int> TreeDocument;
    static LocalVariable<int> NodeArgument;
    static LocalVariable<String> Action;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"TreeDocument", TreeDocument}, {"NodeArgument", NodeArgument}, {"Action", Action}};

    void run(Document* work) override {
        Document* simulationDocument = heldSimulation(work);
        if (simulationDocument == nullptr) throwText("the run has no simulation");
        Document* tree = DocumentManager::singleton()->getDocument(TreeDocument.get());
        ObjRef<_jyx_telva_tcl::dynamic_tree::NodeObject> row(
            tree != nullptr ? _jyx_telva_tcl::dynamic_tree::NodeObject::getNodeObjectByID(
                                  tree, NodeArgument.get())
                            : nullptr);
        auto* design = dynamic_cast<ui::design::HandleNodeObject*>(
            static_cast<_jyx_telva_tcl::dynamic_tree::NodeObject*>(row));
        const systemc::Handle* handle = design != nullptr ? design->getHandle() : nullptr;
        if (handle == nullptr) throwText("the row shows no design object");
        const TclObject descriptor = handle->getDescriptor();
        const TclObject one = TclObject::listOf({descriptor});
        const std::string path = str(handle->getSystemCPath());
        const std::string action = str(Action.get());
        Interfaces::setStringToModel(work, Interfaces::LastCommandResult, "");
        if (action == "break") {
            runDocumentCommand(simulationDocument, "AddProcessMethodEventBreakpointsCommand",
                               {"Descriptors", one.getString()});
            // A process the program has not made yet is said now, one that
            // has ended once its watch answers.
            const std::string unmade = simulation::unmadeProcessNote(handle, path);
            if (!unmade.empty())
                Interfaces::setStringToModel(work, Interfaces::LastCommandResult, unmade.c_str());
            else if (dynamic_cast<const systemc::ProcessHandle*>(handle) != nullptr)
                EndedProcessCheck::ask(simulationDocument, work, descriptor, path);
        } else if (action == "trace" || action == "untrace") {
            if (action == "trace") {
                const String unrecorded = simulation::TraceModel::unrecordedReason(handle);
                if (!unrecorded.isNull()) throwText(str(unrecorded));
            }
            const bool wasTraced = handle->isTraced();
            runDocumentCommand(simulationDocument,
                               action == "trace" ? "AddTraceCommand" : "DeleteTraceCommand",
                               {"HandleList", one.getString()});
            if (action == "trace") toAnalysisWhenAccelerated(simulationDocument, one);
            // What took effect, on the console (the words v2_simulate prints).
            const std::string report = action == "trace" ? "traced " + path
                                       : wasTraced       ? "untraced " + path
                                                         : path + " was not traced";
            Interfaces::setStringToModel(work, Interfaces::LastCommandResult, report.c_str());
        } else if (action == "tlm-trace" || action == "tlm-untrace") {
            if (action == "tlm-trace") {
                const String unrecorded =
                    simulation::TraceModel::unrecordedTransactionsReason(handle);
                if (!unrecorded.isNull()) throwText(str(unrecorded));
            }
            runDocumentCommand(
                simulationDocument,
                action == "tlm-trace" ? "AddTlmTraceCommand" : "DeleteTlmTraceCommand",
                {"PortList", one.getString()});
            if (action == "tlm-trace") toAnalysisWhenAccelerated(simulationDocument, one);
            Interfaces::setStringToModel(
                work, Interfaces::LastCommandResult,
                ((action == "tlm-trace" ? "traced the transactions of "
                                        : "untraced the transactions of ") +
                 path)
                    .c_str());
        } else if (action == "tlm-rule") {
            // Whether Trace Transactions takes the row's object: a port or
            // an export (a socket is one of them), as trace_transactions
            // selects.
            static const uint64_t ports =
                systemc::HandleAFSKinds::getAFSKindKey(systemc::HandleAFSKinds::PORT_AFS_KIND) |
                systemc::HandleAFSKinds::getAFSKindKey(systemc::HandleAFSKinds::EXPORT_AFS_KIND);
            Interfaces::setStringToModel(work, Interfaces::LastCommandResult,
                                         (handle->getHandleAFSKey() & ports) != 0 ? "1" : "0");
        } else if (action == "watch" || action == "unwatch") {
            TclObject roots =
                Interfaces::getListFromModel(simulationDocument, SimulationInterfaces::WatchRoots);
            TclObject kept;
            kept.makeEmptyList();
            bool present = false;
            for (int i = 0; !roots.isNull() && i < roots.getElementCount(); ++i) {
                const TclObject root = roots.getElement(i);
                const bool same = std::string(root.getString("")) == descriptor.getString("");
                present = present || same;
                if (!(same && action == "unwatch")) kept << root;
            }
            if (action == "watch" && !present) kept << descriptor;
            Interfaces::setListToModel(simulationDocument, SimulationInterfaces::WatchRoots, kept);
        } else if (action == "acquire") {
            acquire(simulationDocument, work, path);
        } else if (action == "analysis") {
            auto acquisition = simulation::keptModel<simulation::AcquisitionModel>(
                simulation::SimulationSession::getSimulationSession(simulationDocument));
            if (acquisition == nullptr || path.empty())
                throwText("the row's object cannot be acquired to analysis");
            std::string report =
                acquisition
                    ->public_command_acquire_to_analysis(TclObject::listOf(
                        {path.c_str(), "-kind", str(handle->getHandleAFSKind()).c_str()}))
                    .getString("");
            while (!report.empty() && report.back() == '\n') report.pop_back();
            Interfaces::setStringToModel(work, Interfaces::LastCommandResult, report.c_str());
        } else if (action == "current") {
            runDocumentCommand(simulationDocument, "SetCurrentProcessCommand",
                               {"ProcessHierarchicalPath", path.c_str()});
        } else if (action.compare(0, 6, "radix-") == 0 && action.size() == 7) {
            auto* options = dynamic_cast<view_options::ViewOptionsManager*>(
                simulationDocument->getModel(view_options::ViewOptionsManager::ID));
            if (options == nullptr || path.empty())
                throwText("the row's object takes no view option");
            options->addOption(path.c_str(), "radix", action.substr(6).c_str(), nullptr, nullptr);
            // The row asks for its value again in the new radix (its request
            // was made in the old one), with every value in view; the
            // watches read their radix anew.
            design->radix = action[6];
            if (auto* watches = dynamic_cast<simulation::WatcherModel*>(
                    simulationDocument->getModel(simulation::WatcherModel::ID)))
                watches->clearResults();
            TclObject roots =
                Interfaces::getListFromModel(simulationDocument, SimulationInterfaces::WatchRoots);
            Interfaces::setListToModel(simulationDocument, SimulationInterfaces::WatchRoots,
                                       TclObject(""));
            Interfaces::setListToModel(simulationDocument, SimulationInterfaces::WatchRoots,
                                       roots.isNull() ? TclObject("") : roots);
        } else {
            throwText("unknown row action \"" + action + "\"");
        }
    }

  private:
    // With the main document's AccelerateAnalysis true, the traced
    // `descriptors` into the run's analysis database too.
    static void toAnalysisWhenAccelerated(Document* simulationDocument,
                                          const TclObject& descriptors) {
        if (!Interfaces::getBooleanFromModel(Document::getMainDocument(),
                                             Interfaces::AccelerateAnalysis))
            return;
        if (auto acquisition = simulation::keptModel<simulation::AcquisitionModel>(
                simulation::SimulationSession::getSimulationSession(simulationDocument)))
            acquisition->acquireDescriptorsToAnalysis(descriptors, false);
    }

    [[noreturn]] static void throwText(const std::string& text) {
        Exception::throwException(String(text.c_str()));
        std::abort();
    }

    // The row's objects into a new wave of the viewer.
    static void acquire(Document* simulationDocument, Document* work, const std::string& path) {
        auto* waves = simulation::WaveModel::of(
            simulation::SimulationSession::getSimulationSession(simulationDocument));
        if (waves == nullptr || path.empty()) throwText("the row's object cannot be acquired");
        TclObject none;
        none.makeEmptyList();
        const TclObject wave = waves->newWaveName(none);
        waves->waveCreate(TclObject::listOf({wave}));
        waves->waveOpen(TclObject::listOf({wave}));
        std::string report = waves->waveAdd(TclObject::listOf({wave, path.c_str()})).getString("");
        while (!report.empty() && report.back() == '\n') report.pop_back();
        Interfaces::setStringToModel(work, Interfaces::LastCommandResult, report.c_str());
    }
};
LocalVariable<int> SimulationRowCommand::TreeDocument(-1);
LocalVariable<int> SimulationRowCommand::NodeArgument(-1);
LocalVariable<String> SimulationRowCommand::Action{String()};

// The contents of a run's work window.
struct RunContents : MainWindow::WorkWindowContents {
    std::string projectFile, design, buildLine, directory;
    void addVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) override {
        builder.addTclStringVariable(RunProject, "RunProject", projectFile.c_str());
        builder.addTclStringVariable(RunDesign, "RunDesign", design.c_str());
        builder.addTclStringVariable(RunBuildCommand, "RunBuildCommand", buildLine.c_str());
        builder.addTclStringVariable(RunDirectory, "SimulationDirectory", directory.c_str());
        builder.addTclStringVariable(RunState, "RunState", "building");
        builder.addTclListVariable(live::WatchValues, "WatchValues", TclObject(""));
        builder.addTclStringVariable(RunTime, "RunTime", "");
        builder.addTclStringVariable(RunDelta, "RunDelta", "");
        builder.addTclIntegerVariable(RunSession, "SimulationNumber", -1);
        builder.addTclStringVariable(RunMarker, "RunMarker", "");
        builder.addTclStringVariable(RunLastProblem, "RunLastProblem", "");
        builder.addTclStringVariable(RunProgressProblem, "RunProgressProblem", "");
    }
    void addCommands(_jyx_telva_document::tcl::DocumentBuilder& builder) override {
        builder.addTclCommand(StartRunCommand::singleton(), StartRunCommand::ID, "StartRunCommand");
        builder.addTclCommand(QuitRunCommand::singleton(), WindowInterfaces::RemoveSubWindows,
                              "RemoveSubWindows");
        builder.addTclCommand(ResetRunCommand::singleton(), ResetRunCommand::ID, "ResetRunCommand");
        builder.addTclCommand(RunProblemCommand::singleton(), RunProblemCommand::ID,
                              "RunProblemCommand");
        builder.addTclCommand(RunProgressCommand::singleton(), RunProgressCommand::ID,
                              "RunProgressCommand");
        builder.addTclCommand(RunArgumentsCommand::singleton(), RunArgumentsCommand::ID,
                              "RunArgumentsCommand");
        builder.addTclCommand(SimulationRowCommand::singleton(), SimulationRowCommand::ID,
                              "SimulationRowCommand");
    }
};

// The main window's Run > Simulate.
class SimulateDesignCommand : public _jyx_telva_document::CommandClass<SimulateDesignCommand> {
  public:
    static LocalVariable<String> ProjectFile;
    static LocalVariable<String> Design;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ProjectFile", ProjectFile}, {"Design", Design}};
    void run(Document*) override { LiveRun::simulate(ProjectFile.get(), Design.get()); }
};
LocalVariable<String> SimulateDesignCommand::ProjectFile{String()};
LocalVariable<String> SimulateDesignCommand::Design{String()};

// The program's children started in the background (a run's converter,
// Tcl's `exec ... &`) are collected when one ends: Tcl collects them only at
// its next exec, and an ended one would stay a zombie until then. SIGCHLD
// writes a byte to a pipe (all a signal handler may do), whose reader in the
// event loop has Tcl collect what ended; the loop sleeps meanwhile.
int childEndedPipe[2] = {-1, -1};

void onChildEnded(int) {
    int saved = errno;
    char byte = 0;
    // A full pipe already holds a wake-up: the byte may be dropped.
    [[maybe_unused]] ssize_t written = write(childEndedPipe[1], &byte, 1);
    errno = saved;
}

void collectEndedChildren(ClientData, int) {
    char bytes[64];
    while (read(childEndedPipe[0], bytes, sizeof bytes) > 0) {
    }
    Tcl_ReapDetachedProcs();
}

void collectChildrenWhenTheyEnd() {
    if (childEndedPipe[0] >= 0) return;
    if (pipe2(childEndedPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    Tcl_CreateFileHandler(childEndedPipe[0], TCL_READABLE, collectEndedChildren, nullptr);
    struct sigaction action {};
    action.sa_handler = onChildEnded;
    sigemptyset(&action.sa_mask);
    // Restarted calls, and no signal for a child that only stopped.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    // Those that ended before the handler was set.
    Tcl_ReapDetachedProcs();
}

}  // namespace live

void LiveRun::install() {
    live::collectChildrenWhenTheyEnd();
    simulation::builder::SimulationDocumentBuilder::registerCreatorCommand();
    for (const auto& tool : {std::make_pair("V2_WATCH_LIBRARY", V2_DEFAULT_WATCH_LIBRARY),
                             std::make_pair("V2_DESIGN_TOOL", V2_DEFAULT_DESIGN_TOOL),
                             std::make_pair("V2_TYPES_DB", V2_DEFAULT_TYPES_DB),
                             std::make_pair("V2_RECORDER", V2_DEFAULT_RECORDER),
                             std::make_pair("V2_CONVERTER_PROGRAM", V2_DEFAULT_CONVERTER),
                             std::make_pair("V2_RUNTIME_LIBRARY", V2_DEFAULT_RUNTIME_LIBRARY),
                             std::make_pair("V2_RUNTIME_INCLUDE", V2_DEFAULT_RUNTIME_INCLUDE)}) {
        const char* value = std::getenv(tool.first);
        if (value == nullptr || *value == '\0') ::setenv(tool.first, tool.second, 1);
    }
}

void LiveRun::addMainDocumentVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    builder.addTclBooleanVariable(Interfaces::AccelerateAnalysis, "AccelerateAnalysis", true);
}

void LiveRun::addMainWindowCommands(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    builder.addTclCommand(live::SimulateDesignCommand::singleton(), live::SimulateDesignCommand::ID,
                          "SimulateDesignCommand");
}

LiveRun::Document* LiveRun::simulationOf(Document* workWindow) {
    return live::heldSimulation(workWindow);
}

LiveRun::Document* LiveRun::simulate(const String& projectFile, const String& design) {
    using live::str;
    // The project's make file follows its variables at the queue's
    // discharge: a change just made (link options, files) reaches the build.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    project::Project* project = project::Project::getProjectByPath(projectFile);
    Document* projectDocument = project != nullptr ? project->getDocument() : nullptr;
    if (projectDocument == nullptr) {
        reportProblem("no open project " + str(projectFile));
        return nullptr;
    }
    const _jyx_telva_tcl::utl::TclObject designs =
        Interfaces::getListFromModel(projectDocument, project::Interfaces::Designs);
    bool listed = false;
    for (int i = 0; !designs.isNull() && i < designs.getElementCount(); ++i)
        listed = listed || str(design) == designs.getElement(i).getString("");
    if (!listed) {
        reportProblem("the project " + str(projectFile) + " has no design " + str(design));
        return nullptr;
    }
    live::RunContents contents;
    contents.projectFile = str(projectFile);
    contents.design = str(design);
    try {
        contents.buildLine = str(project->getBuildCommandLine("all", nullptr));
    } catch (live::Exception* e) {
        reportProblem("cannot build the project " + str(projectFile) + ": " + live::message(e));
        return nullptr;
    }
    simulation::SimulationParameters parameters(nullptr);
    parameters.projectName = projectFile;
    parameters.setDefaultSimulationDirectory();
    contents.directory =
        str(parameters.simulationDirectory) + "/" + live::designName(contents.design);
    const std::string title = "Run " + live::designName(contents.design);
    live::ObjRef<Document> work(MainWindow::addWorkWindow(String(title.c_str()), &contents));
    if (work == nullptr) return nullptr;
    const std::string widget = live::widgetOf(work);
    try {
        _jyx_telva_tcl::utl::TclObject::listOf(
            {"::v2::ui::mainwindow::simulation_view", widget.c_str()})
            .eval_ex();
    } catch (live::Exception* e) {
        live::problem(work, "cannot show the run of " + live::designName(contents.design) + ": " +
                                live::message(e));
    }
    return work;
}

}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2
