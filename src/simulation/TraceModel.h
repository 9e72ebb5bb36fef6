// The trace model of a simulation document: the debugger side's trace
// callbacks, the public commands on handles, the extra traces of TLM
// sockets and the transcript of trace commands (TraceModel.cc says what
// each traced socket brings along and how the transcript is written);
// what the run traces on its own after elaboration (all primitive
// channels, all TLM sockets, AC channels, the power attributes of the
// settings, the user's hierarchical paths), the traces of earlier runs
// applied again, the TLM socket pairs of the design, and the queries on
// names and traced data of the data log, the watches and the tree
// selections. The marking and the lines to the simulated program are the
// session's trace manager's (MasterTraceManager.h).
//
// Every walk goes over the design hierarchy from the design root
// (DesignNodeHandle::traverseHierarchy, pre-order) and works on each node as
// it is reached: children are made on demand and cached weakly, so a node
// is not kept for later.
//
// The automatic traces bind MasterTraceManager::dontUpdateTraceLists (their
// many handles stay out of TraceList); the traces of all channels and
// sockets also set the public interpreter's dontWriteTranscript to 1, so
// that the extra traces of sockets write no transcript line. Both are put
// back however the call ends.
//
// AccelerateAnalysis (of the session document or a parent) read as a Tcl
// boolean: when it is true, the bulk traces and the traces restored after
// elaboration are acquired to the analysis database too
// (AcquisitionModel.h); "0", an unreadable value or no variable mean no
// acquisition.
//
// Ownership: the document owns the model (registered as TraceModel::ID by
// the document's maker); the model holds the session weakly, so every
// operation does nothing, or answers empty, once the session or its design
// is gone. Main thread only.
//
// Re-entry: the trace manager and the acquisition evaluate Tcl.
#ifndef SIMULATION_TRACEMODEL_H
#define SIMULATION_TRACEMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
class TraceVisitor;
}  // namespace systemc
namespace simulation {

class SimulationSession;

class TraceModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<TraceModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static TraceModel* of(const SimulationSession* session);

    explicit TraceModel(SimulationSession* session);
    ~TraceModel() override;

    // ---- Tracing ----------------------------------------------------------

    // Why the run-time library of the simulated program cannot record
    // `handle` when it is traced: a null String when it can. It records
    // channels (signals, FIFOs) through their channel and TLM sockets
    // through a TLM tracer. Refused, each with its message: a variable of
    // the program's code (a member of a module, an element or a field of
    // one), which has nothing it could record at (a watch reads it
    // instead); a signal, or a port bound to one, whose value is of a type
    // that is neither a SystemC data type nor a C++ scalar (a class of the
    // program's own: the message names it); a TLM socket no TLM tracer is
    // bound to (recordingTlmTracer, systemc/PortHandle.h), whose
    // transactions nothing records. The texts are those of
    // docs/simulation-session.md.
    static String unrecordedReason(const systemc::Handle* handle);
    // The same for a trace of the transactions of `handle` (its bound
    // methods, traceBindingsMethods): the run-time records those of a TLM
    // socket through the TLM tracer bound to it, and of nothing else (a
    // port or an export that is no socket, any other object).
    static String unrecordedTransactionsReason(const systemc::Handle* handle);

    // The debugger side's callbacks; each takes the callback's words as one
    // list. trace/untrace: handles by descriptor or path; after "-wave" the
    // words are names files. "Introspection not found" without a design.
    TclObject trace(const TclObject& items);
    TclObject untrace(const TclObject& items);
    TclObject traceTransactions(const TclObject& arguments);
    TclObject untraceTransactions(const TclObject& arguments);
    TclObject traceBindingsMethods(const TclObject& items);
    TclObject untraceBindingsMethods(const TclObject& items);
    // The callback forms ignore their words; empty result.
    TclObject untraceAllBindingsMethods(const TclObject& ignored);
    TclObject untraceAllHandles(const TclObject& ignored);
    void untraceAllBindingsMethods();
    void untraceAllHandles();
    // Bindings methods first, then handles.
    void untraceAll();
    // One transcript line: ["@MAGNITUDE"] COMMAND ARGUMENTS..., appended
    // to the run's transcript, never through a link standing at its name
    // nor into a FIFO (refused, said on standard error).
    void recordTraceCommand(const String& command, const TclObject& arguments);
    // The extra traces a socket (or an attribute of one) needs; the
    // descriptors traced. With a visitor the handles trace themselves with it.
    TclObject doAdditionalTraces(const systemc::Handle* handle,
                                 systemc::TraceVisitor* visitor = nullptr);
    TclObject doAdditionalTraces(const TclObject& descriptors);
    // The public commands on handles (command output as result; empty
    // without the session). Defined with the commands they run
    // (TraceTclCommands.cc), which call this model.
    TclObject public_command_find(const TclObject& arguments);
    TclObject public_command_trace(const TclObject& arguments);
    TclObject public_command_untrace(const TclObject& arguments);
    TclObject public_command_trace_transactions(const TclObject& arguments);
    TclObject public_command_untrace_transactions(const TclObject& arguments);

    // ---- Bulk traces and trace restore ----------------------------------

    // The special-traced primitive channels (`allPrimChannels`) and the TLM
    // sockets and tracers with their extra traces (`allSockets`).
    void traceAllPrimChannelsAllSockets(bool allPrimChannels, bool allSockets);
    // The AC channels (primitive channels of sub-kind 10).
    void traceAllAcChannels();
    // Nothing when V2_DISABLE_AUTOMATIC_TRACE_FOR_POWER begins with "1".
    // Each INSTANCE.ATTRIBUTE path first gets a summed attribute under its
    // instance; then every power and bus-contention attribute is traced
    // (and cache hit/miss ratios with TraceHitMisRatio).
    void tracePowerAttributes(const TclObject& attributePaths);
    // Each path by visible name; "all_signals" and "all_sockets" are the
    // bulk traces. Throws "Trace failed, cannot find hierarchical path:"
    // and the missing paths, one a line, after tracing the others.
    void traceHierachicalPaths(const TclObject& paths);
    // The handles of TraceList (HistoricTraceList when `historic`), then
    // the bindings of TraceBindingsList (HistoricTraceBindingsList); a
    // descriptor that fails is skipped. Past elaboration, the analyzable
    // handles go to the analysis database when AccelerateAnalysis is on.
    void restoreTraces(bool historic);
    // Registers the socket pairs of every TLM socket and tracer with the
    // introspection, then makes the pair handles.
    void extractSocketPairs();
    // The descriptors of the paths found by visible name; the others are
    // code expressions, or, when `strict`, thrown as "Cannot find
    // hierarchical path:" and the missing paths.
    void defineHierachicalPathsDescriptorsOrCodeExpressions(const TclObject& paths,
                                                            TclObject& descriptors,
                                                            TclObject& codeExpressions,
                                                            bool strict);
    // The SystemC paths of every traced design node, one a line.
    String getListOfAllTracedData() const;
    // The name a field seen through a port is shown under; null for none.
    static String getDescriptorCorrectedVisibleNameFromLogicalPath(const TclObject& treePath);
    // ::v2::simulation::log_data PATHS...: traces the hierarchical paths
    // (traceHierachicalPaths, whose error it throws) and answers empty; with
    // no path, the SystemC paths of every traced design node, one a line.
    TclObject logData(const TclObject& arguments);

    // How the bulk traces and the restore hand analyzable handles to the
    // analysis database when AccelerateAnalysis is on: the document's
    // AcquisitionModel (acquireDescriptorsToAnalysis, not by the user),
    // handed over by the document's maker, which makes both models
    // (SimulationDocument.cc): the acquisitions sit above the tracing they
    // use. None set: nothing is handed.
    typedef void (*AnalysisAcquirer)(SimulationSession* session, const TclObject& descriptors);
    void setAnalysisAcquirer(AnalysisAcquirer acquirer) { analysisAcquirer = acquirer; }

  private:
    // `descriptors` through the analysis acquirer, when AccelerateAnalysis
    // is on and the session lives.
    void acquireToAnalysisIfAccelerated(const TclObject& descriptors);
    // Both of the above: each item's transcript line, then its request.
    TclObject traceOrUntraceBindingsMethods(const TclObject& items, bool tracing);
    // The walk shared by trace and untrace.
    TclObject traceOrUntraceItems(const TclObject& items, bool tracing);

    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    AnalysisAcquirer analysisAcquirer = nullptr;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TRACEMODEL_H
