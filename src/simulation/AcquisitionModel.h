// The acquisition model of a simulation document: what is read out of the
// run for the waves, the converter and the analysis database.
//
// What an acquisition sends where:
//
//   acquireData           signal descriptions for a wave window (the
//                         caller hands them to a WaveObject), the tracks
//                         of what was acquired to the converter
//                         (add_tracks 0), the analyzable ones to the
//                         analysis database when AccelerateAnalysis is on
//   acquireDescriptorsToAnalysis   the analysis tracks to the converter
//                         (add_tracks 1) and, asked by the user, their
//                         names to the analysis windows
//
// An acquisition item is the list {DESCRIPTOR ?RADIX? ?NAME? ?NAMEFORM?
// ?ATTRIBUTES?}: a handle's descriptor or a pipeline descriptor (a
// socket's descriptor ending in {@ N}); the radix ("": the view
// options', "u" without them); the name shown ("": the handle's visible
// name); the name form ("": "fullName"); the descriptors of socket
// attributes to show with the transactions ("non": none chosen).
//
// A signal description is {new COM/owz/wfe/sim/SignalDescription SIG
// ARG...}, each text argument {string TEXT} ({null} for no text), each
// number {int N}. The nine arguments of acquireData: the name shown, the
// item's descriptor as given, the value (systemc/acquire/CscValues.h),
// the radix, the descriptor of what was acquired (the socket pair, the
// signal-protocol attribute or the handle), the IO direction, the bus
// width (0 for no design node), the name form, the item's attribute
// text, or "__save__" when a socket pair was acquired. The five of
// acquirePipelinedTransactionData: the socket's visible name and
// descriptor, the value, the radix and the pair's descriptor.
//
// The tracks reach the converter when the acquisition's track visitor
// (SendDbTrackSpecificationList) sends them at its end; an acquisition
// to analysis made inside one sends its own first. The main document's
// TraceMode switched to "trace_socket_only" for a socket with chosen
// attributes is put back on every way out, exceptions included. The
// modes (SimulationSession::Acquire) stay the session's: its wave callers
// name them.
//
// Ownership: the document owns the model (registered as
// AcquisitionModel::ID by the document's maker); the model holds the
// session weakly, so every operation does nothing, or answers "null" or
// empty, once the session is gone (acquireFile still reads its file, and
// throws its read failure). Main thread only.
//
// Re-entry: tracing and the converter's add_tracks evaluate Tcl; the
// converter's start waits in a nested event loop.
#ifndef SIMULATION_ACQUISITIONMODEL_H
#define SIMULATION_ACQUISITIONMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class AcquireManager;
class Handle;
}  // namespace systemc
namespace simulation {

class SimulationSession;

class AcquisitionModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<AcquisitionModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static AcquisitionModel* of(const SimulationSession* session);

    explicit AcquisitionModel(SimulationSession* session);
    ~AcquisitionModel() override;

    // While it lives: the main document's TraceMode is "trace_socket_only"
    // when `needed` and the mode in force was the one with data and phase.
    // Its earlier text is put back on every way out, exceptions included.
    class SocketOnlyTraceMode {
      public:
        explicit SocketOnlyTraceMode(bool needed);
        ~SocketOnlyTraceMode();
        SocketOnlyTraceMode(const SocketOnlyTraceMode&) = delete;
        SocketOnlyTraceMode& operator=(const SocketOnlyTraceMode&) = delete;

      private:
        bool switched;
        String previous;
    };

    // A new acquire manager (it keeps no state); the caller holds it.
    static systemc::AcquireManager* getAcquireManager();
    // Signal descriptions ("array" CLASS DESCRIPTION...) of the items, or
    // "null" for none or without a design. Items that do not resolve, or
    // whose handle records nothing, are skipped. Mode 1 also traces each
    // item and its chosen attributes; mode 2 is AcquireMode's.
    TclObject acquireData(const TclObject& items, int mode);
    // acquireData of a names file's items (restoreStlSizesForAcquire first,
    // nothing written to the transcript but, for mode 1, "trace -wave
    // TITLE"); a read failure throws.
    TclObject acquireFile(const String& path, int mode);
    // The five-argument descriptions of the socket pairs the pipeline
    // descriptors name, each for track group N + 1 (raising the pair's
    // transaction tracks to it); "null" for none or without a design. The
    // flag has no effect.
    TclObject acquirePipelinedTransactionData(const TclObject& descriptors, bool unused);
    // Sends the tracks of the analyzable handles among `descriptors` (a
    // module: its analyzable subtree; a TLM tracer: its socket pair) to the
    // converter for the analysis database. By the user: what is not traced
    // yet is traced, and the analysis windows get the names. Not by the
    // user: nothing in post-simulation mode.
    void acquireDescriptorsToAnalysis(const TclObject& descriptors, bool byUser);
    // acquireDescriptorsToAnalysis of the module's analyzable children.
    void collectModuleAnalyzables(const systemc::Handle* module);
    // ::v2::simulation::public::acquire_to_analysis ARGS...: the command on
    // handles (default -kind the attributes and sockets), written to the
    // transcript as "trace"; the command's output (empty without the
    // session). Defined with the command it runs (TraceTclCommands.cc).
    TclObject public_command_acquire_to_analysis(const TclObject& arguments);

  private:
    // The trace walk's visitor of one acquisition: collects the database
    // tracks of what it visits (with the analysis flag only the analyzable
    // scalars) and sends them to the session's converter, once, with the
    // flag.
    class SendDbTrackSpecificationList;

    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_ACQUISITIONMODEL_H
