// What the parts of v2_simulate share (Shared.h): the state, the helpers,
// Ctrl-C.
#include "v2-simulate/Shared.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "project/Workspace.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulate {

State theState;

namespace {

// The main document's workspace, as the program builds it.
class MainBuilder : public WorkspaceBuilder {
  public:
    using WorkspaceBuilder::WorkspaceBuilder;

  protected:
    void createVariables() override {
        WorkspaceBuilder::createVariables();
        addTclStringVariable(_jyx_telva_v2::Interfaces::AccelerateAnalysis, "AccelerateAnalysis",
                             "0");
    }
};

}  // namespace

void buildMainWorkspace(const std::string& directory) {
    MainBuilder(Document::getMainDocument(), directory).doBuild(nullptr);
}

TclObject listOf(std::initializer_list<TclObject> words) {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& word : words) list << word;
    return list;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    std::string joined = here != nullptr ? here : ".";
    std::free(here);
    return joined + "/" + path;
}

// The debugger side's report of the design comes after its report of the
// stop: a design it opened is waited for until the report is made.
void loadRunDesign(simulation::SimulationSession* session) {
    if (session->getIntrospection() != nullptr) return;
    GdbSession* gdb = session->getGdbSession();
    TclObject status = gdb->call_ex(listOf({"::gdb::intro::status"}), true);
    if (status.getElementCount() > 0 && std::string(status.getElement(0).getString("")) == "open") {
        const TclObject report = listOf({"::gdb::intro::report"});
        waitUntil(
            [&] {
                return session->getIntrospection() != nullptr || !gdb->isAlive() ||
                       gdb->call_ex(report, true).getElementCount() > 0;
            },
            kStartMilliseconds);
        if (session->getIntrospection() != nullptr) return;
    }
    Exception::throwException(
        String(("the run's design is not loaded: " + std::string(status.getString(""))).c_str()));
}

// ---- The debugger's answers -----------------------------------------------------------------

namespace {

std::string silence;

// How often the watch looks.
const int kWatchTickMilliseconds = 1000;

}  // namespace

int debuggerBound() {
    const char* text = std::getenv("V2_SIMULATE_DEBUGGER_BOUND");
    char* end = nullptr;
    const long bound = text != nullptr ? std::strtol(text, &end, 10) : 0;
    return text != nullptr && end != text && *end == '\0' && bound > 0 && bound <= INT_MAX
               ? int(bound)
               : kStartMilliseconds;
}

const std::string& debuggerSilence() { return silence; }

DebuggerWatch::DebuggerWatch(GdbSession* gdb) : gdb(gdb) {
    timer = Tcl_CreateTimerHandler(kWatchTickMilliseconds, onTick, this);
}

DebuggerWatch::~DebuggerWatch() { Tcl_DeleteTimerHandler(static_cast<Tcl_TimerToken>(timer)); }

void DebuggerWatch::onTick(void* data) {
    auto* watch = static_cast<DebuggerWatch*>(data);
    // The interpreter's result belongs to whatever the tool is waiting in.
    Tcl_Interp* interp = _jyx_telva_tcl::utl::currentInterp;
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    watch->look();
    Tcl_RestoreInterpState(interp, state);
    watch->timer = Tcl_CreateTimerHandler(kWatchTickMilliseconds, onTick, watch);
}

void DebuggerWatch::look() {
    const String name = gdb != nullptr && gdb->isAlive() ? gdb->getTclConnectionName() : String();
    if (!silence.empty() || name.isNull()) {
        ping.clear();
        return;
    }
    const std::string connection = name.c_str();
    if (!ping.empty() && connection == pingConnection) {
        if (!listOf({connection.c_str(), "getAnswer", ping.c_str()}).eval().isNull()) {
            ping.clear();
        } else if (std::string(Tcl_GetStringResult(_jyx_telva_tcl::utl::currentInterp))
                       .find("has not arrived") == std::string::npos) {
            ping.clear();  // its connection closed meanwhile
        } else {
            const int bound = debuggerBound();
            if (std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(bound)) return;
            silence = "the debugger did not answer for " + std::to_string(bound / 1000) +
                      " s (stopped, or stuck): it was ended";
            if (gdb->getGdbPid() > 0) ::kill(pid_t(gdb->getGdbPid()), SIGKILL);
            return;
        }
    }
    ping.clear();
    TclObject id = listOf({connection.c_str(), "acall", listOf({"list"})}).eval();
    if (id.isNull()) return;
    ping = id.getString("");
    pingConnection = connection;
    sent = std::chrono::steady_clock::now();
}

// ---- Ctrl-C ----------------------------------------------------------------------------------
//
// The handler's state: plain globals, as a signal handler reads them.

namespace {

// SIGINTs the handler took, and of them the ones the tool has looked at
// (written on the main thread, read by the handler).
volatile sig_atomic_t interruptsTaken = 0;
volatile sig_atomic_t interruptsSeen = 0;
// Set once the run ends for a SIGINT: any further one ends the tool at once.
volatile sig_atomic_t endingForInterrupt = 0;
// The action SIGINT had before the tool's (the scratch directories' handler,
// or the default action).
struct sigaction actionBeforeInterrupts;
bool interruptsTakenByTool = false;

// The wait the tool is in (null outside run control's waits).
ProgramWait* programWait = nullptr;
// Whether the current command took a SIGINT.
bool commandInterrupted = false;

// The SIGINT handler: counts, or ends the process as the action before
// ours would (the tool has not looked at the last one, or is ending).
void onInterrupt(int) {
    if (endingForInterrupt || interruptsTaken != interruptsSeen) {
        ::sigaction(SIGINT, &actionBeforeInterrupts, nullptr);
        // Blocked while this handler runs: delivered as it returns.
        ::raise(SIGINT);
        return;
    }
    interruptsTaken = interruptsTaken + 1;
}

}  // namespace

void takeInterrupts() {
    struct sigaction current;
    if (::sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    actionBeforeInterrupts = current;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    interruptsTakenByTool = ::sigaction(SIGINT, &action, nullptr) == 0;
}

void leaveInterrupts() {
    if (!interruptsTakenByTool) return;
    ::sigaction(SIGINT, &actionBeforeInterrupts, nullptr);
    interruptsTakenByTool = false;
}

void lookAtInterrupts() {
    if (interruptsSeen == interruptsTaken) return;
    interruptsSeen = interruptsTaken;
    if (commandInterrupted) {
        theState.endedByInterrupt = true;
        endingForInterrupt = 1;
        _jyx_telva_utl::Exception::throwException(
            String(programWait != nullptr && programWait->stopPressed
                       ? "interrupted again while the program does not stop"
                       : "interrupted again while the command does not end"));
    }
    commandInterrupted = true;
    if (programWait != nullptr) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        std::cout << "interrupt" << std::endl;
        try {
            runDocumentCommand(programWait->document, "SendSIGINTCommand", {});
            programWait->stopPressed = true;
            return;
        } catch (Exception*) {
            // The program ended meanwhile: nothing to stop.
        }
    }
    std::cerr << kTool << ": the program is not running: nothing to interrupt" << std::endl;
}

void nextCommand() {
    lookAtInterrupts();
    commandInterrupted = false;
}

WaitingForStop::WaitingForStop(Document* document) : wait{document} { programWait = &wait; }

WaitingForStop::~WaitingForStop() { programWait = nullptr; }

}  // namespace simulate
}  // namespace _jyx_telva_v2
