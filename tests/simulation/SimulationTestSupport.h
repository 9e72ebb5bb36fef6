// Shared fixture of the simulation tests: the project-model fixture (a Tcl
// interpreter with the document commands, the main document with a
// workspace, V2_HOME at the source tree's v2home, PWD at the test's
// directory) plus TclX, the script library's entry and the connection
// manager, so that sessions can talk to companions; simulation documents
// made by the one routine; a debugger side played by the logging companion
// of the debugger-session tests (tests/gdb/GdbTestSupport.h), whose log has
// every request it received; an external control that counts its calls.
//
// The connection layer and the callbacks live in the interpreter of the
// first test of a process: every case runs in a process of its own (CTest).
#ifndef TESTS_SIMULATION_SIMULATIONTESTSUPPORT_H
#define TESTS_SIMULATION_SIMULATIONTESTSUPPORT_H

#include <signal.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "companions/external/ExternalSimulationControl.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "project/ProjectModelSupport.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionScripts.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "support/ThrownText.h"
#include "tcl/net/Connection.h"

namespace simulation_test {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::external_simulation_control::ExternalSimulationControl;
using _jyx_telva_v2::simulation::SessionScripts;
using _jyx_telva_v2::simulation::SimulationSession;
typedef _jyx_telva_v2::simulation::Interfaces SimInterfaces;
typedef _jyx_telva_v2::project::Interfaces ProjectInterfaces;

inline std::string text(const TclObject& value) { return tcl_test::text(value); }

// A list of the given words.
inline TclObject listOf(std::initializer_list<TclObject> words) { return gdb_test::listOf(words); }

// A listener of the current process that counts what it is told.
class CountingProcessListener : public _jyx_telva_v2::simulation::CurrentProcessListener {
  public:
    void fire(const _jyx_telva_v2::simulation::CurrentProcessChangedEvent&) override { ++count; }
    int count = 0;
};

// An external control that counts its calls and answers `answer`.
class CountingControl : public ExternalSimulationControl {
  public:
    ResimulateResult resimulate(const String& executable, const String& arguments,
                                const TclObject& environment) override {
        ++resimulateCalls;
        return ResimulateResult(answer, executable, arguments, environment);
    }
    void quit() override { ++quitCalls; }

    ResimulateResult::Status answer = ResimulateResult::NotHandled;
    int resimulateCalls = 0;
    int quitCalls = 0;
};

// The parent's process id of a process; -1 when it is gone.
inline long parentOf(long pid) {
    std::string line = gdb_test::readFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    // "PID (NAME) STATE PPID ...".
    return std::atol(line.c_str() + close + 4);
}

// The first child of `pid` whose command name is `name`; -1 when none.
inline long childNamed(long pid, const std::string& name) {
    std::string children = gdb_test::readFile("/proc/" + std::to_string(pid) + "/task/" +
                                              std::to_string(pid) + "/children");
    std::istringstream ids(children);
    long child;
    while (ids >> child) {
        std::string comm = gdb_test::readFile("/proc/" + std::to_string(child) + "/comm");
        if (comm == name + "\n") return child;
    }
    return -1;
}

// Counts the update-tree notifications of a session.
class CountingTreeListener : public _jyx_telva_v2::simulation::SimulationSessionListener {
  public:
    using SimulationSessionListener::fire;
    void fire(const UpdateTree&) override { ++updates; }
    int updates = 0;
};

class SimulationTest : public project_test::ProjectModelTest {
  public:
    static SimulationSession* sessionOf(Document* document) {
        return SimulationSession::getSimulationSession(document);
    }
    static GdbSession* gdbOf(Document* document) {
        return dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID));
    }

  protected:
    void SetUp() override {
        project_test::ProjectModelTest::SetUp();
        run(("package require Tclx 8.4\nsource {" + project_test::sourceDir() +
             "/v2home/tcl/Basics/init.tcl}")
                .c_str());
        _jyx_telva_tcl::net::ConnectionManager::singleton();
    }

    void TearDown() override {
        discharge();
        documents.clear();
        gdb_test::pump(20);
        _jyx_telva_object::Finalizer::run();
        run("foreach c [::Net::Ipc::connectionManager getConnections] {$c close}");
        for (long id : net_test::CompanionRunner::startedProcesses())
            net_test::signalOwnChild(id, SIGTERM);
        net_test::CompanionRunner::startedProcesses().clear();
        project_test::ProjectModelTest::TearDown();
    }

    // A simulation document on `directory` (the test's directory "run1"
    // when empty) made by the routine, held until the end of the test.
    Document* makeSimulation(const std::string& directory = "",
                             _jyx_telva_tcl::net::ApplicationRunner* runner = nullptr,
                             bool postSimulation = false) {
        _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
        settings.directory = String((directory.empty() ? dir.path("run1") : directory).c_str());
        settings.runner = runner;
        settings.postSimulationMode = postSimulation;
        // The wait for the companion's connection: a start of tclsh with the
        // script library, which a machine busy with other work can slow far
        // beyond its usual fraction of a second; the bound only ends a
        // companion that never connects.
        settings.debuggerTimeout = 120000;
        Document* document = _jyx_telva_v2::simulation::createSimulationDocument(main, settings);
        if (document != nullptr) documents.emplace_back(document);
        return document;
    }

    // A simulation document whose debugger starts through the installation's
    // gdb shell (`runner`), its output into `gdbLog`, held until the end of
    // the test.
    Document* makeSimulationThroughShell(_jyx_telva_v2::simulation::GdbRunner* runner,
                                         const std::string& gdbLog) {
        _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
        settings.directory = String(dir.path("run1").c_str());
        settings.gdbRunner = runner;
        Document* document = _jyx_telva_v2::simulation::createSimulationDocument(main, settings);
        if (document == nullptr) return nullptr;
        documents.emplace_back(document);
        _jyx_telva_v2::simulation::Interfaces::setStringToModel(
            document, _jyx_telva_v2::simulation::Interfaces::GDBLogfile, gdbLog.c_str());
        return document;
    }

    // A document whose debugger session runs over the logging companion,
    // opened; its requests are the lines of `log`.
    Document* makeOpenSimulation(const std::string& log) {
        companion = new gdb_test::LoggingCompanionRunner(log);
        Document* document = makeSimulation("", companion);
        GdbSession* gdb = gdbOf(document);
        gdb->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
        EXPECT_TRUE(gdb->isAlive());
        return document;
    }

    // The requests logged since the last call, one per line.
    std::vector<std::string> newRequests() {
        std::vector<std::string> lines = gdb_test::readLines(companion->log);
        std::vector<std::string> fresh(lines.begin() + long(std::min(seen, lines.size())),
                                       lines.end());
        seen = lines.size();
        return fresh;
    }

    // Calls `command` (a callback of the main interpreter) with
    // "-overrideconnection NAME" and `arguments`; the result, or "error: "
    // and the message.
    std::string callback(const std::string& command, const std::string& name,
                         const std::string& arguments) {
        TclObject words = listOf({command.c_str(), "-overrideconnection", name.c_str()});
        std::string script = std::string(words.getString()) + " " + arguments;
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
            return std::string("error: ") + Tcl_GetStringResult(interp);
        return Tcl_GetStringResult(interp);
    }

    // Runs `command` with `arguments` (key value ...) as the window does;
    // "", or "error: " and the message without its line ends.
    std::string runCommand(Document* document, const std::string& command,
                           const std::string& arguments = "") {
        std::string script = "::Document::runCommand " + std::to_string(document->getID()) + " " +
                             command + " " + arguments;
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            std::string message = Tcl_GetStringResult(interp);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            return "error: " + message;
        }
        return "";
    }

    // Sets the document's variables from NAME VALUE pairs.
    void setAll(Document* document,
                std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& pair : pairs) {
            auto* model =
                dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(document->getModel(pair.first));
            ASSERT_NE(model, nullptr) << pair.first;
            model->setValue(TclObject(pair.second));
        }
    }

    // Sets the debugger's flags through its own callbacks, as the debugger
    // side reports them.
    void setDebuggerState(GdbSession* gdb, bool busy, bool targetAlive) {
        std::string name = gdb->getTclConnectionName().c_str();
        if (busy) {
            callback("::gdb::busy_callback", name, targetAlive ? "1" : "0");
        } else {
            callback("::gdb::idle_callback", name,
                     std::string("1 {} 0 0 ") + (targetAlive ? "1" : "0"));
        }
    }

    std::vector<ObjRef<Document>> documents;
    ObjRef<gdb_test::LoggingCompanionRunner> companion;
    size_t seen = 0;
};

}  // namespace simulation_test

#endif  // TESTS_SIMULATION_SIMULATIONTESTSUPPORT_H
