// What the parts of v2_simulate share (Shared.h): the state, the helpers,
// Ctrl-C.
#include "v2-simulate/Shared.h"

#include <signal.h>
#include <unistd.h>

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
