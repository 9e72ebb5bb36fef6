// The run-report model of a simulation document: what the debugger side
// reports of a run's progress, the elaboration stop and each later stop.
//
//   post_elaboration_callback TIME_BASE POWER_ATTRIBUTE_PATHS
//                       sent once per run from the elaboration stop
//                       (tcl/gdb/intro.tcl), waited for. TIME_BASE is the
//                       run-time's time base, {RESOLUTION TICKS CYCLES}
//                       (ElaborationTimeBase below, the one reader of what
//                       ::gdb::intro::TimeBase writes); the model loads the
//                       run's databases and does the post-elaboration steps
//                       (postElaboration).
//   update_callback {TICKS DELTA} TIMING_MODEL ATTRIBUTE_UPDATES POSITION
//                       a stop's report (update).
//
// Ownership: the document owns the model (registered as
// PostElaborationModel::ID by the document's maker); the model holds the
// session weakly, so each report does nothing, and answers empty, once the
// session is gone. Main thread only.
//
// Re-entry: both reports run while the debugger side waits for their
// answer; every step may re-enter Tcl (user scripts, trace requests to the
// simulated program, the viewer, the converter's start in a nested event
// loop). The model keeps the session and its document alive meanwhile.
#ifndef SIMULATION_POSTELABORATIONMODEL_H
#define SIMULATION_POSTELABORATIONMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The time base of a run as post_elaboration_callback's first argument
// carries it: {RESOLUTION TICKS CYCLES}, the femtoseconds of one tick (a
// positive real number), the ticks of the default time unit (a positive
// integer) and whether the run counts cycles (a boolean). The debugger side
// sends an empty list when the run-time has no time base.
struct ElaborationTimeBase {
    double resolution = 1000.0;
    unsigned long long ticksPerUnit = 1000;
    bool cycles = false;

    // The time base `text` carries; each element that is missing or does not
    // read as its kind keeps its default (1000.0, 1000, false).
    static ElaborationTimeBase decode(const _jyx_telva_tcl::utl::TclObject& text);
};

class PostElaborationModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<PostElaborationModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static PostElaborationModel* of(const SimulationSession* session);

    explicit PostElaborationModel(SimulationSession* session);
    ~PostElaborationModel() override;

    // ::v2::simulation::post_elaboration_callback {RESOLUTION TICKS CYCLES}
    // {POWER_ATTRIBUTE_PATHS}: the databases loaded again; without a design
    // "Introspection not found" is thrown before anything else changes.
    // Then, in order: elaborated; the time parameters (decoded as
    // ElaborationTimeBase); the run-for time break restored; the converter
    // cancelled; the socket pairs; the last run's traces restored when
    // RestoreLastTracing, else the four trace sets emptied; the simulation
    // script and the transcript run when asked; the bulk traces
    // (TraceAllPrimitiveChannels, TraceAllSockets); the power attributes;
    // the waves re-acquired and the wave names file loaded; the SystemC
    // events collected when EnableEventDebugging; BatchTraceList traced;
    // the TLM then profiling clients refreshed; ElaborationDone to the
    // session's listeners; the restart transaction finished; the special
    // breakpoints from the debugger's last list, all of them told to the
    // new program (BreakpointModel::forgetProgram); "elaboration_done" to the
    // simulation listeners of the Tcl API. Empty result.
    TclObject postElaboration(const TclObject& arguments);
    // ::v2::simulation::update_callback {TICKS DELTA} TIMING_MODEL
    // ATTRIBUTE_UPDATES POSITION, a stop's report: CurrentTime follows a
    // later time; ActualTimingModel and CurrentTimingModel take the model's
    // text; once elaborated ("Introspection not found" without a design)
    // each update {DESCRIPTOR NAME VALUE} of a handle that resolves, with a
    // name, sets that attribute of the handle to VALUE (read as an integer,
    // 0 when it is none): an existing attribute is updated, also to 0; a
    // new one is made (added, marked traced) only for a value other than
    // 0. The updated descriptors are acquired (the user's mode) into the
    // viewer's waves; a later time refreshes the TLM clients; POSITION (0
    // when it is no unsigned number) goes to the converter, an empty or
    // missing one nowhere (the run records nothing). Empty result.
    TclObject update(const TclObject& arguments);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_POSTELABORATIONMODEL_H
