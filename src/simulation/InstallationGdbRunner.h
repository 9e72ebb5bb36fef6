// The debugger runner of this program's simulations: the gdb shell is the
// installation's program bin/gdb.shell.exe, started by the script library's
// ::v2::main::Net::start_gdb_shell DOCUMENT PROGRAM (no shell in between)
// with the address and secret of this process's server in its environment.
//
// The chain of one run: gdb.shell.exe connects as "GdbShell" and, asked by
// the runner, starts the debugger side (bin/telva_gdb, gdb with the
// installation's Tcl), which connects as "Gdb"; on the start request that
// debugger runs the program (i386 programs under qemu-i386).
//
// Main thread only.
#ifndef SIMULATION_INSTALLATIONGDBRUNNER_H
#define SIMULATION_INSTALLATIONGDBRUNNER_H

#include "gdb/GdbRunner.h"
#include "tcl/net/RunAndWaitForConnection.h"

namespace _jyx_telva_v2 {
namespace simulation {

class InstallationGdbRunner : public GdbRunner {
  public:
    // `timeout`: milliseconds to wait for the shell's connection.
    explicit InstallationGdbRunner(long long timeout = 60000) : GdbRunner(timeout) {}
    ~InstallationGdbRunner() override;

    // ::v2::main::Net::start_gdb_shell with the document's number (empty
    // without a document) and `program`, inside a CompanionEnvironment; the
    // process id it reports is kept. A Tcl error throws.
    void startProgram(_jyx_telva_document::Document* document,
                      const _jyx_telva_utl::String& program) override;

    // The process id of the latest shell started; -1 before.
    long getShellPid() const { return shellPid; }

    // Ends the latest shell once its debugger ended: its connection closed
    // (the shell leaves when it goes), then, when it stays `milliseconds`
    // longer, SIGTERM; each wait runs the event loop and reaps, so that no
    // zombie of it is left.
    void endShell(int milliseconds);

  private:
    long shellPid = -1;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_INSTALLATIONGDBRUNNER_H
