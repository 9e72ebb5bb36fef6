/*
 * Starts the gdb shell through a Tcl command and later sees it off. startProgram keeps the process
 * id that the command returns, and endShell uses it to wait for the process and, if it lingers, to
 * signal it. The waits run the Tcl event loop, so other handlers can run before endShell returns.
 */
#include "simulation/InstallationGdbRunner.h"

#include <signal.h>
#include <tcl.h>

#include <chrono>
#include <string>

#include "tcl/TclObject.h"
#include "tcl/net/Rpc.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;

InstallationGdbRunner::~InstallationGdbRunner() {}

void InstallationGdbRunner::endShell(int milliseconds) {
    if (getConnection() != nullptr) getConnection()->close();
    const pid_t shell = pid_t(shellPid);
    // The id is -1 before a start or when the command's result was no number. kill() with 0 or a
    // negative id would address a whole group of processes, so it must not get that far.
    if (shell <= 0) return;
    auto goneWithin = [shell, milliseconds] {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Reaping comes before the test because a zombie still answers kill(pid, 0) with
            // success; without it an ended shell would look alive until the deadline.
            Tcl_ReapDetachedProcs();
            if (::kill(shell, 0) != 0) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            // Tcl_DoOneEvent blocks until some event arrives. This empty timer wakes it after
            // about 10 ms, so the process and the deadline are checked again even when nothing
            // else happens.
            Tcl_TimerToken guard = Tcl_CreateTimerHandler(
                10, [](ClientData) {}, nullptr);
            Tcl_DoOneEvent(TCL_ALL_EVENTS);
            Tcl_DeleteTimerHandler(guard);
        }
    };
    if (goneWithin()) return;
    ::kill(shell, SIGTERM);
    // Waits again so that the signalled shell is reaped too. With 500 milliseconds, both waits
    // together take about one second at most, apart from time spent in event handlers.
    goneWithin();
}

void InstallationGdbRunner::startProgram(_jyx_telva_document::Document* document,
                                         const _jyx_telva_utl::String& program) {
    // Declared before the command is evaluated and kept until the method returns, so the shell is
    // started while it is in force.
    _jyx_telva_tcl::net::CompanionEnvironment environment;
    TclObject command;
    command.makeEmptyList();
    command << "::v2::main::Net::start_gdb_shell"
            << TclObject(document != nullptr ? std::to_string(document->getID()).c_str() : "")
            << TclObject(program.isNull() ? "" : program.c_str());
    // If eval_ex throws, the assignment does not happen and shellPid keeps the id of the previous
    // shell.
    shellPid = command.eval_ex().getLong(-1);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
