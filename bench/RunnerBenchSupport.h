// The process's interpreter made ready for a simulation document's runner:
// the script library loaded, the installation (the source tree's v2home) in
// V2_HOME, the application named, the document commands and the connection
// manager made. Once per process.
#ifndef BENCH_RUNNERBENCHSUPPORT_H
#define BENCH_RUNNERBENCHSUPPORT_H

#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"

namespace bench {

// The names the benchmarks of a simulation document use (`using namespace
// bench::runner_names;`), how long they wait for its debugger (ms), and how
// long for a program's elaboration stop: the first stop of a program imports
// its types (about 30 s of a core under the sanitizers, over 160 s measured
// on two cores shared with other work), so that wait is bounded only to end
// a run that will never stop.
namespace runner_names {
using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
namespace simulation = _jyx_telva_v2::simulation;
const int kWait = 60000;
const int kElaborationWait = 400000;
}  // namespace runner_names

// Sets the Tcl variable ::env(NAME) to `value`, passed as one word.
inline void setTclEnv(const char* name, const std::string& value) {
    using _jyx_telva_tcl::utl::TclObject;
    TclObject::listOf({"set", (std::string("::env(") + name + ")").c_str(), value.c_str()})
        .eval_ex();
}

inline void setUpRunnerInterpreter() {
    static bool done = false;
    if (done) return;
    gdb_test::sharedInterpreter();
    setTclEnv("V2_HOME", gdb_test::sourceDirectory() + "/v2home");
    _jyx_telva_tcl::utl::TclObject("::Application::initCurrentApplication Telva").eval_ex();
    _jyx_telva_document::tcl::createCommands();
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    done = true;
}

// A simulation document without a parent on `directory`, whose debugger
// starts through `runner`. The settings that name the runner (strongly) end
// with the call: the document and its debugger session then hold the runner
// alone, and it goes with them.
inline _jyx_telva_object::ObjRef<_jyx_telva_document::Document> makeRunnerDocument(
    const std::string& directory, _jyx_telva_v2::simulation::InstallationGdbRunner* runner) {
    _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
    settings.directory = _jyx_telva_utl::String(directory.c_str());
    settings.gdbRunner = static_cast<_jyx_telva_v2::simulation::GdbRunner*>(runner);
    return _jyx_telva_object::ObjRef<_jyx_telva_document::Document>(
        _jyx_telva_v2::simulation::createSimulationDocument(nullptr, settings));
}

// Ends the run of `document` (its debugger killed) and drops the document
// and its runner, then waits (at most `wait` ms) until the runner's gdb
// shell has ended with its connection, as a closed window's shell ends. The
// deferred queue holds the documents of its pending commands (every status
// change of the debugger schedules some): it is discharged before the
// document is dropped, and what was dropped is finalized at once, so that
// the runner and its connection go now. False when the shell stayed.
inline bool closeRun(
    _jyx_telva_gdb::GdbSession* gdb,
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document>& document,
    _jyx_telva_object::ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner>& runner, int wait) {
    const long shell = runner != nullptr ? runner->getShellPid() : -1;
    if (gdb != nullptr) gdb->close(_jyx_telva_gdb::GdbSession::KillGdb);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    document = nullptr;
    runner = nullptr;
    _jyx_telva_object::Finalizer::run();
    return shell <= 0 || gdb_test::waitGone(shell, wait);
}

}  // namespace bench

#endif
