// The external simulation control of an NC simulator co-simulating under the
// Vizeduded debugging environment. A restart goes through three parties:
// the debugger side hears that an external restart begins, Vizeduded is
// asked over its own "Vizeduded" connection to re-invoke the simulation, and
// the control waits for the ResimulateTrigger exchange. When that fails the
// restart goes back to the start command with an environment that tells the
// new run to use Vizeduded and where the backup files of the failed
// invocation lie.
//
// States: without a connection (after construction) every restart is
// NotHandled with {TELVA_USE_VIZEDUDED 1} appended to the environment, quit
// does nothing, and the callback finds no control; with one (setConnection)
// as below. The connection ends through quit (closed and released) or a
// ConnectionClosedEvent (released, the control out of the map); both tell
// the listeners. setConnection does not make the control a listener of its
// connection: the event reaches it only where some component registers it.
//
// Restart. ENV+ is the environment with {TELVA_USE_VIZEDUDED 1} appended;
// the default result is NotHandled with ENV+. Missing session, document,
// debugger session or trigger, or no valid connection: the default. Then:
//
//   step  period    blocking call                              on "yes"
//   S1    1000 ms   {::v2::gdb::start_external_resimulating}   break_external_
//                   to the debugger side (weak_call_ex,        resimulating, then
//                   waiting)                                   abort the debugger's
//                                                              connection (the
//                                                              session stays open)
//   (the Vizeduded connection gone or invalid now: the default, nothing more)
//   (ResimulateTrigger := "")
//   S2    1000 ms   ::v2::simvision::resimulate over the       abort the Vizeduded
//                   Vizeduded connection (throwing call)       connection
//   S3    15000 ms  ::vwait on ResimulateTrigger, when empty   "failed"
//
// then Handled with the caller's environment unchanged, unless the trigger
// reads "failed". Any failure in S1 to S3 (an aborted or failed call, the
// ::vwait's error, "failed", which ::v2::simulation::resimulate_failed
// writes) takes the failure path: a new invocation identifier for the
// session; while the connection is valid, S4 (3000 ms, abort on "yes") asks
// Vizeduded ::v2::simvision::disconnect_and_exit (its failure ignored, the
// connection left open); when SIMULATION-DIRECTORY/nc.input.bak exists,
// {TELVA_NC_BACKUP_FILE .../nc.input.bak} and {TELVA_VIZEDUDED_BACKUP_FILE
// .../sv.input.bak} are appended to ENV+; the default result with ENV+ as
// it stands. Box: "Timeout expired during the execution of Vizeduded
// Reinvoke command. ..." (TimeoutMessageBox).
//
// Quit: with a connection, ::v2::simvision::disconnect_and_exit over it (the
// plain call, no time-out, answer ignored), then the connection is closed and
// released and the listeners told; nothing without one.
//
// The callback ::v2::simulation::resimulate_failed (registered once per
// process) reaches the control whose connection made the call, through the
// process-wide map of controls by connection name (tcl/net/
// ConnectionObjectsMap.h; "Unable to find Connection Object" when none),
// and sets ResimulateTrigger to "failed".
//
// Lifetimes: the session holds the control; the control holds the session
// weakly, its connection strongly. Re-entry: every step is a nested event
// loop in which the callback, the debugger's callbacks and the session's
// commands may run. Never throws out of resimulate or quit. Main thread
// only.
#ifndef COMPANIONS_EXTERNAL_VIZEDUDEDSIMULATIONCONTROL_H
#define COMPANIONS_EXTERNAL_VIZEDUDEDSIMULATIONCONTROL_H

#include "companions/external/ExternalSimulationControl.h"
#include "companions/external/TimeoutWaits.h"
#include "tcl/net/Connection.h"
#include "tcl/net/Rpc.h"

namespace _jyx_telva_tcl {
namespace net {
template <class T>
class ConnectionObjectsMap;
}
}  // namespace _jyx_telva_tcl

namespace _jyx_telva_v2 {
namespace simulation {

class VizedudedSimulationControl : public external_simulation_control::ExternalSimulationControl,
                                   public _jyx_telva_tcl::net::ConnectionListener {
  public:
    typedef external_simulation_control::ControlledSimulation ControlledSimulation;

    // The connection to Vizeduded, type "Vizeduded": an existing library
    // connection object adopted (Connection.h), with remote calls over it.
    class VizedudedConnection : public _jyx_telva_tcl::net::Connection,
                                public _jyx_telva_tcl::net::Rpc {
      public:
        explicit VizedudedConnection(const TclObject& tclConnection);
        ~VizedudedConnection() override;
    };
    // "Timeout expired during the execution of Vizeduded Reinvoke command.\n..."
    class TimeoutMessageBox : public impl::ControlMessageBox {
      public:
        static const char* const kMessage;
        explicit TimeoutMessageBox(impl::TimeoutStatus* answer);
        // A new box bound to `answer` while that is still
        // CONTINUE_WAITING; null otherwise.
        static TimeoutMessageBox* create(impl::TimeoutStatus& answer);
    };
    // Watches S1 on the debugger session's connection; its "yes" tells the
    // script library and aborts that connection.
    class KillGdbWhenTimeoutExpired : public impl::RpcTimeoutExpiredAction {
      public:
        KillGdbWhenTimeoutExpired(_jyx_telva_scheduler::tcl::TimeoutExpiredInteraction* box,
                                  _jyx_telva_gdb::GdbSession* gdb);
        ~KillGdbWhenTimeoutExpired() override;
        void breakWaiting() override;

      private:
        _jyx_telva_object::WeakObjRef<_jyx_telva_gdb::GdbSession> gdb;
    };

    // Enabled, without a connection, serving `session` (held weakly);
    // registers the callback (createConnectionCommands).
    explicit VizedudedSimulationControl(ControlledSimulation* session);
    ~VizedudedSimulationControl() override;

    // Registers ::v2::simulation::resimulate_failed in the current
    // interpreter, the first time only.
    static void createConnectionCommands();
    // The map the callback is dispatched through (made at the first use,
    // kept until exit).
    static _jyx_telva_tcl::net::ConnectionObjectsMap<VizedudedSimulationControl>* vizedudedMap();

    // Makes the library object `tclConnection` the control's connection
    // (the previous one released) and enters the control in the map once
    // (its entry, or the first dead one, is reused; later ones of it or dead
    // ones go; other controls' stay).
    void setConnection(const TclObject& tclConnection);
    // The connection's Tcl name; the null String without a connection.
    String getTclConnectionName() const;
    VizedudedConnection* getConnection() const { return connection; }

    // The callback's work: sets ResimulateTrigger to "failed" while the
    // session and its trigger exist. The arguments are ignored. Empty.
    TclObject resimulateFailed(const TclObject& arguments);

    ResimulateResult resimulate(const String& executable, const String& arguments,
                                const TclObject& environment) override;
    void quit() override;

    // The connection closed: out of the map (with the dead entries), the
    // connection released, the listeners told.
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    using _jyx_telva_tcl::net::ConnectionListener::fire;

  private:
    _jyx_telva_object::WeakObjRef<ControlledSimulation> session;
    _jyx_telva_object::ObjRef<VizedudedConnection> connection;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // COMPANIONS_EXTERNAL_VIZEDUDEDSIMULATIONCONTROL_H
