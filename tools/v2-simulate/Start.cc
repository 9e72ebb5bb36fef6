// v2_simulate's run (Start.h): its start, its commands, its end.
#include "v2-simulate/Start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "common/ToolMain.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/RunDirectoryLock.h"
#include "simulation/RuntimeControl.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "tcl/Utilities.h"
#include "utl/ShellCommand.h"
#include "v2-simulate/Browser.h"
#include "v2-simulate/Verbs.h"

namespace _jyx_telva_v2 {
namespace simulate {

namespace {

// A breakpoint record on sc_main (the debugger side's record,
// gdb/GdbBreakpoint.h: the location in positions 13 and 14).
TclObject scMainBreakpoint() {
    return listOf(
        {-1, "", "", 0, "", "breakpoint", 1, 0, "", 0, 0, -1, 0, "sc_main", "sc_main", -1});
}

// After the start: a program that ended without stopping at sc_main, or
// that stopped there without the run-time library's control, cannot be run
// by the commands; throws the refusal that says why (see main.cc's head).
void checkStartedProgram(simulation::SimulationSession* session, const std::string& executable) {
    GdbSession* gdb = session->getGdbSession();
    if (!gdb->isTargetAlive() ||
        gdb->call_ex(listOf({"gdb_program", "alive"}), true).getLong(1) == 0) {
        // How it ended follows gdb's word that it did.
        waitUntil([session] { return session->getIsAtExit(); }, 5000);
        const std::string end = session->getIsAtExit() ? programEnd(session).first : "";
        const bool hasScMain =
            gdb->call_ex(listOf({"expr", "![catch {gdb_eval_silent &sc_main}]"}), true)
                .getLong(0) == 1;
        Exception::throwException(String(
            (executable + " ended" + (end.empty() ? "" : " (" + end + ")") +
             (hasScMain ? " before it reached sc_main"
                        : " without stopping at sc_main: it has no sc_main (v2_simulate runs "
                          "SystemC programs)"))
                .c_str()));
    }
    if (gdb->call_ex(listOf({"::gdb::control::available"}), true).getLong(0) != 1)
        Exception::throwException(String(
            simulation::missingRuntimeMessage(executable, V2_DEFAULT_RUNTIME_LIBRARY).c_str()));
}

// How long the gdb shell may take to leave once its connection closed (it
// ends its debugger first), before it is sent SIGTERM.
const int kShellEndMilliseconds = 10000;

// Ends the gdb shell of the run once its debugger ended: its connection
// closed (the shell leaves when it goes), the shell ended when it stays, and
// reaped, so that no zombie of it is left while this process ends.
void endShell(Document* document) {
    auto* runner = document != nullptr ? dynamic_cast<simulation::InstallationGdbRunner*>(
                                             document->getModel(simulation::GdbRunner::ID))
                                       : nullptr;
    if (runner != nullptr) runner->endShell(kShellEndMilliseconds);
}

// The user's folder of kept types databases: $XDG_CACHE_HOME/telva/types
// (an absolute XDG_CACHE_HOME), else $HOME/.cache/telva/types; "" when
// neither is known.
std::string typesCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/telva/types";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/telva/types";
    return "";
}

}  // namespace

int simulate(Run& run) {
    try {
        run.commands = readCommands(run.commandsFile, run.commandsText);
    } catch (Exception* e) {
        return tools::reportFailure(kTool, e->toOneLine().c_str());
    }
    // The paths of the run reach Tcl, the debugger and the file system
    // through them: one they would change is refused before anything is
    // made.
    const char* tmp = std::getenv("TMPDIR");
    const char* kept = std::getenv("V2_SIMULATE_DIRECTORY");
    const bool keep = kept != nullptr && *kept != '\0';
    for (const auto& path :
         {std::make_pair("TMPDIR", std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp")),
          std::make_pair("the program", run.executable),
          std::make_pair("V2_SIMULATE_DIRECTORY", keep ? absolute(kept) : std::string())}) {
        const std::string refusal = _jyx_telva_tcl::utl::pathRefusal(path.first, path.second);
        if (!refusal.empty()) return tools::reportFailure(kTool, refusal);
    }
    ScratchDirectory scratch;
    if (scratch.path.empty())
        return tools::reportFailure(kTool, "cannot make a simulation directory: " + scratch.error);
    scratch.watch();
    // The TMPDIR of the tool and what it starts (the debugger makes its
    // folder of the program's start there): gone with the tool however it
    // ends, also before the program elaborates.
    const std::string temporary = scratch.path + "/tmp";
    if (::mkdir(temporary.c_str(), 0700) != 0)
        return tools::reportFailure(kTool,
                                    "cannot make " + temporary + ": " + std::strerror(errno));
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // The debugger side writes the run's design and types databases at the
    // elaboration stop with these tools; the program records through its
    // recorder.
    for (const auto& variable :
         {std::make_pair("V2_DESIGN_TOOL", std::string(V2_DEFAULT_DESIGN_TOOL)),
          std::make_pair("V2_TYPES_DB", std::string(V2_DEFAULT_TYPES_DB)),
          std::make_pair("V2_RECORDER", std::string(V2_DEFAULT_RECORDER))}) {
        const char* value = std::getenv(variable.first);
        if (value == nullptr || *value == '\0')
            ::setenv(variable.first, variable.second.c_str(), 1);
    }
    // The debugger side keeps each import of a program's types there, and a
    // later run of the same program takes it instead of importing again
    // (the run's own simulation directory goes with the run).
    if (std::getenv("V2_TYPES_CACHE") == nullptr) {
        const std::string folder = typesCacheFolder();
        if (!folder.empty()) ::setenv("V2_TYPES_CACHE", folder.c_str(), 1);
    }
    ::mkdir((scratch.path + "/workspace").c_str(), 0755);
    buildMainWorkspace(scratch.path + "/workspace");
    simulation::initTclAPI();
    simulation::builder::SimulationDocumentBuilder::registerCreatorCommand();
    const std::string directory = keep ? absolute(kept) : scratch.path + "/run";
    if (keep && ::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
        return tools::reportFailure(kTool,
                                    "cannot make " + directory + ": " + std::strerror(errno));
    // One run at a time in a directory: the run holds a lock on the
    // directory itself until the tool ends (a kept directory may be given
    // to two runs at once, of this tool or of a window:
    // simulation/RunDirectoryLock.h).
    if (keep) {
        std::string refusal;
        // Held open for the rest of the process.
        if (simulation::lockRunDirectory(directory, refusal) < 0)
            return tools::reportFailure(kTool, refusal);
    }
    // The document, by the script library's creator: the executable and the
    // directory, then the start options as given.
    _jyx_telva_object::ObjRef<Document> document;
    try {
        TclObject options = listOf(
            {"-executable", run.executable.c_str(), "-simulation-directory", directory.c_str()});
        for (const std::string& option : run.options) options << option.c_str();
        TclObject made =
            listOf({"::v2::main::Net::create_simulation", options, kStartMilliseconds}).eval_ex();
        document =
            _jyx_telva_document::DocumentManager::singleton()->getDocument(made.getInteger(-1));
    } catch (Exception* e) {
        return tools::reportFailure(kTool, e->toOneLine().c_str());
    }
    if (document == nullptr) return tools::reportFailure(kTool, "cannot make the simulation");
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(document);
    typedef simulation::Interfaces I;
    GdbSession* gdb = session->getGdbSession();
    int status = tools::kExitSuccess;
    _jyx_telva_object::ObjRef<Document> browser;
    try {
        simulation::SimulationParameters parameters(document);
        // Started as the windows start it; the breakpoint on sc_main is
        // restored into the new run.
        I::setListToModel(document, I::RestBreakpointList, listOf({scMainBreakpoint()}));
        runDocumentCommand(document, "ResimulateCommand", {});
        if (!waitProgramStopped(gdb) || !gdb->isAlive())
            Exception::throwException(
                String((run.executable + " did not stop at sc_main").c_str()));
        checkStartedProgram(session, run.executable);
        // The post-elaboration report ends the start's transaction, but it
        // comes only once the program runs on from sc_main: the stop there
        // ends it first, so that the breakpoint commands are enabled.
        simulation::LifeCycleModel::finishResimulateTransaction(session->getDocument());
        placeStartBreakpoint(session, false);
        if (parameters.stopAfterElaboration) runControl(session, "ContinueCommand", {});
        if (!parameters.breakTime.isEmpty())
            runControl(
                session, "RunForCommand",
                {"Magnitude", parameters.breakTime.c_str(), "TimeUnit",
                 parameters.breakTimeUnit.isNull() ? "ns" : parameters.breakTimeUnit.c_str()});
        std::cout.flush();
        if (run.browse) {
            // The run's design, loaded at the elaboration stop, is what the
            // browser shows.
            browser = openBrowser(document);
            theState.browsing = browser;
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        }
        takeInterrupts();
        runCommands(session, run.commandsFile, run.commands);
        leaveInterrupts();
        if (browser != nullptr) waitWhileBrowsing(browser);
        theState.browsing = nullptr;
    } catch (Exception* e) {
        leaveInterrupts();
        status = tools::reportFailure(kTool, e->toOneLine().c_str());
    }
    // A run ended for a second SIGINT: the program does not answer, and
    // gdb could not kill it (a running program under qemu reads none of
    // gdb's requests). gdb goes first: qemu killed under it would close
    // its connection while gdb takes the interrupt's stop, which gdb 13
    // does not survive (an internal error, and a core file of gdb's).
    bool gdbKilled = false;
    if (theState.endedByInterrupt && gdb->isTargetAlive() && gdb->getTargetId() > 0) {
        const long target = gdb->getTargetId();
        if (gdb->getGdbPid() > 0) {
            _jyx_telva_utl::killProcess(gdb->getGdbPid());
            gdbKilled = true;
        }
        ::kill(pid_t(target), SIGKILL);
    }
    // Every command went well, but the program did not.
    if (status == tools::kExitSuccess && !theState.programFault.empty())
        status = tools::reportFailure(kTool, theState.programFault);
    // Saved as the window saves a run it closes: the next run in a kept
    // directory restores its traces.
    session->save();
    // A killed gdb answers nothing: its connection is only closed.
    if (gdb->isAlive()) gdb->close(gdbKilled ? GdbSession::KeepGdb : GdbSession::KillGdb);
    endShell(document);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    endConversions();
    theState.browsing = nullptr;
    browser = nullptr;
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
    return status;
}

}  // namespace simulate
}  // namespace _jyx_telva_v2
