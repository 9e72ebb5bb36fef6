// The life-cycle model of a simulation document: the callbacks through
// which the debugger side and the simulated program reset, restart and quit
// a run, report its end and attach external simulator front ends; the end
// of a restart transaction and the SystemC version check of a start (the
// start commands: StartCommands.h).
//
// Ownership: the document owns the model (registered as LifeCycleModel::ID
// by the document's maker); the model holds the session weakly. Main thread
// only.
//
// Re-entry: the document commands the callbacks run (ResimulateCommand,
// QuitCommand) may wait in nested event loops.
#ifndef SIMULATION_LIFECYCLEMODEL_H
#define SIMULATION_LIFECYCLEMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class LifeCycleModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<LifeCycleModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static LifeCycleModel* of(const SimulationSession* session);

    explicit LifeCycleModel(SimulationSession* session);
    ~LifeCycleModel() override;

    // The callbacks answer an empty value and do nothing once the session or
    // its document is gone.

    // ::v2::simulation::reset_started: ResimulateCommand with AttachMode
    // "reset", through the document manager (skipped when disabled).
    TclObject resetStarted(const TclObject& arguments);
    // ::v2::simulation::reset_finished: the converter client cancelled, the
    // TLM then the profiling clients refreshed, ElaborationDone to the
    // listeners (one that throws is skipped).
    TclObject resetFinished(const TclObject& arguments);
    // ::v2::simulation::quit N: QuitCommand when N reads 1 (skipped when
    // disabled), else BatchCommandCalled := 5 (also for no number).
    TclObject quit(const TclObject& arguments);
    // ::v2::simulation::resimulate ARGS...: CommandLineArgs
    // (setCommandLineArgs), BatchCommandCalled := 1.
    TclObject resimulate(const TclObject& arguments);
    // ::v2::simulation::restart ARGS...: CommandLineArgs, and ResimulateCommand
    // queued for the next discharge of the deferred queue, so that it runs
    // after the debugger's call has returned.
    TclObject restart(const TclObject& arguments);
    // ::v2::simulation::at_exit_callback ?WORD...?: the program reported
    // its exit; the words are kept as its at-exit report. The program's
    // recorder completed the recording before the program ended: when the
    // run has one (the history file), the converter is asked for the whole
    // of it (ConversionModel::update with all ones).
    TclObject atExitCallback(const TclObject& arguments);
    // ::v2::simulation::external_simulator_attached:
    // CanContinueWhenGdbBusyFlag := 1.
    TclObject externalSimulatorAttached(const TclObject& arguments);
    // ::v2::simulation::external_simulation_control_attached KIND and
    // ..._detached KIND: without a control, "Vizeduded" and "Borq" make
    // theirs for the session (other kinds nothing); then the control held,
    // made now or before, of whatever kind, is enabled (attached) or
    // disabled. A control stays held.
    TclObject externalSimulationControlAttached(const TclObject& arguments);
    TclObject externalSimulationControlDetached(const TclObject& arguments);

    // Each element followed by one blank, into CommandLineArgs; unchanged
    // when that text is blank, and when the debugger side could not split
    // it into the program's words (SimulationParameters::argumentsRefusal,
    // thrown).
    void setCommandLineArgs(const TclObject& list);

    // RestBreakpointList := {}, InResimulateTransaction := 0 (nothing for a
    // null document).
    static void finishResimulateTransaction(_jyx_telva_document::Document* document);
    // The SystemC version check of a start: checkSystemCCompatibility
    // (SystemCCompatibility.h).
    static void check_SystemC_compatibility(_jyx_telva_document::Document* document);

  private:
    // The attach (`attached`) or detach of an external control of `kind`.
    void externalSimulationControlAttachedDetached(bool attached, const char* kind);

    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_LIFECYCLEMODEL_H
