// Shared by the live run-control tests: a simulation document over the real
// debugger side (gdb on qemu-i386), driven through the document's commands
// as the simulation window drives it, and closed so that no gdb or qemu
// is left.
#ifndef TESTS_SIMULATION_REAL_LIVECONTROLSUPPORT_H
#define TESTS_SIMULATION_REAL_LIVECONTROLSUPPORT_H

#include <string>

#include "simulation/InstallationGdbRunner.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {

class LiveControlTest : public SimulationTest {
  protected:
    static constexpr int kWait = 60000;
    // The wait for an elaboration stop to reach the session: the debugger
    // side runs the design tool (8 to 10 s of a sanitized run at load 21
    // on two cores, the whole stop 30 s) and the session loads the design
    // and its types. Bounded only to end a run that never stops.
    static constexpr int kElaborationWait = 300000;

    // Waits until the program is stopped again, its target alive.
    static bool waitStopped(GdbSession* gdb, int wait = kWait) {
        return gdb_test::waitUntil(
            [&] { return gdb->isAlive() && !gdb->isBusy() && !gdb->isIpcBusy(); }, wait);
    }
    // The control's last stop, {REASON TIME DELTA PROCESS}.
    static TclObject lastStop(GdbSession* gdb) {
        return gdb->call_ex(listOf({"::gdb::control::last_stop"}), true);
    }
    // What gdb's `output EXPRESSION` prints.
    static std::string printed(GdbSession* gdb, const std::string& expression) {
        return text(gdb->gdb_cmd_ex(String(("output " + expression).c_str()), true));
    }
    // Ends the debugger and checks that gdb (`gdbPid`) and qemu (`qemu`)
    // are gone; then drops the documents (the deferred queue holds those of
    // its pending commands until it is discharged) and the runner.
    void closeLive(GdbSession* gdb,
                   ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner>& runner, long gdbPid,
                   long qemu) {
        gdb->close(GdbSession::KillGdb);
        EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "gdb " << gdbPid;
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "qemu " << qemu;
        discharge();
        documents.clear();
        runner = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
};

}  // namespace simulation_test

#endif
