// The external simulation control of an HDL simulator shell attached through
// the debugger ("Borq"): the debugger side knows the shell, and the shell
// restarts or quits the co-simulation. The session makes it when the
// debugger side reports the front end "Borq" attached.
//
// Restart, three timed steps (TimeoutWaits.h) after checking that the
// session, its document, its debugger session and ResimulateTrigger exist
// and that the debugger is alive with a live target (else NotHandled at
// once, nothing sent):
//
//   step  period    blocking call                              on "yes"
//   R1    1000 ms   ::v2::main::Net::start_external_resimulating  kill the debugger
//                   DEBUGGER-CONNECTION, evaluated here
//   (ResimulateTrigger := "")
//   R2    1000 ms   {::v2::gdb::HqoSimulator::resimulate ARGS}   kill the debugger
//                   to the debugger side (weak_call_ex, waiting)
//   R3    15000 ms  ::vwait on ResimulateTrigger, when it is     "failed"
//                   still empty
//
// then Handled, unless the trigger reads "failed". Any failure (the
// procedure's error, "Command is disabled", an aborted call, the debugger
// side's error, "failed") gives NotHandled; the environment is never
// changed. Box: "Timeout expired during the execution of Drup Restart
// command. ..." (ResimulateTimeoutMessageBox).
//
// Quit, three steps after checking session, document and debugger session
// (else nothing):
//
//   Q1    3000 ms   ::v2::main::Net::start_external_quiting      kill the debugger
//                   DEBUGGER-CONNECTION, evaluated here
//   (ResimulateTrigger := "", when it exists)
//   Q2    3000 ms   {::v2::gdb::HqoSimulator::quit}             kill the debugger
//   Q3    3000 ms   without a trigger or with a non-empty one,   "failed"
//                   the call ends here and tells no listener;
//                   else ::vwait on it
//
// then (and after any failure) the listeners are told. Box: "Timeout expired
// during the execution of Drup Quit command. ..." (QuitTimeoutMessageBox).
//
// "Kill the debugger" (KillGdbWhenTimeoutExpired): evaluates
// ::v2::main::Net::break_external_resimulating DEBUGGER-CONNECTION (errors
// ignored), then closes the debugger session with KillGdb, which ends the
// call pending on it.
//
// Every step looks the session's parts up again: they may go during the
// nested loops of the earlier steps, and a call that finds one gone ends
// (restart: NotHandled) without touching it.
//
// Lifetimes: the session holds the control; the control holds the session
// weakly and does nothing once it is gone. Never throws. Main thread only.
#ifndef COMPANIONS_EXTERNAL_BORQSIMULATIONCONTROL_H
#define COMPANIONS_EXTERNAL_BORQSIMULATIONCONTROL_H

#include "companions/external/ExternalSimulationControl.h"
#include "companions/external/TimeoutWaits.h"

namespace _jyx_telva_v2 {
namespace simulation {

class BorqSimulationControl : public external_simulation_control::ExternalSimulationControl {
  public:
    typedef external_simulation_control::ControlledSimulation ControlledSimulation;

    // "Timeout expired during the execution of Drup Quit command.\n..."
    class QuitTimeoutMessageBox : public impl::ControlMessageBox {
      public:
        static const char* const kMessage;
        explicit QuitTimeoutMessageBox(impl::TimeoutStatus* answer);
    };
    // "Timeout expired during the execution of Drup Restart command.\n..."
    class ResimulateTimeoutMessageBox : public impl::ControlMessageBox {
      public:
        static const char* const kMessage;
        explicit ResimulateTimeoutMessageBox(impl::TimeoutStatus* answer);
    };
    // Watches a step on the debugger session's connection; its "yes" tells
    // the script library and kills the debugger.
    class KillGdbWhenTimeoutExpired : public impl::RpcTimeoutExpiredAction {
      public:
        KillGdbWhenTimeoutExpired(_jyx_telva_scheduler::tcl::TimeoutExpiredInteraction* box,
                                  _jyx_telva_gdb::GdbSession* gdb);
        ~KillGdbWhenTimeoutExpired() override;
        void breakWaiting() override;

      private:
        _jyx_telva_object::WeakObjRef<_jyx_telva_gdb::GdbSession> gdb;
    };

    // Enabled, serving `session` (held weakly).
    explicit BorqSimulationControl(ControlledSimulation* session);
    ~BorqSimulationControl() override;

    ResimulateResult resimulate(const String& executable, const String& arguments,
                                const TclObject& environment) override;
    void quit() override;

  private:
    _jyx_telva_object::WeakObjRef<ControlledSimulation> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // COMPANIONS_EXTERNAL_BORQSIMULATIONCONTROL_H
