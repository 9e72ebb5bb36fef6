// The conversion model of a simulation document: the client of the run's
// converter (companions/wave/ConverterClient.h) and what its two reports
// do to the simulation.
//
// The client is made once, with the document (createClient), kept for the
// session's life, and cancelled and reused from run to run. The model is
// the converter's ConverterSession (the document, the simulation directory
// and the time parameters of the session) and listens to its reports:
//
//   wave database updated {TIME DELTA} PIPELINES
//                       CurrentTime follows TIME forward (by time, then
//                       delta), the viewer's waves of this simulation are
//                       refreshed to CurrentTime and the TLM clients
//                       refreshed; then the pipelined-transaction records
//                       PIPELINES, when there are any, are acquired, and a
//                       result with signal descriptions (more than one
//                       element) is re-acquired into every wave of this
//                       simulation, which is saved and shown. A viewer's
//                       error throws.
//   analysis database updated
//                       the analysis windows on the simulation directory
//                       read it again.
//
// Ownership: the document owns the model (registered as ConversionModel::ID
// by the document's maker) and the model owns the client; the model holds
// the session weakly, so every operation does nothing, or answers null or
// empty, once the session is gone. Main thread only.
//
// Re-entry: the client's start waits in a nested event loop (update); a
// report's acquisition evaluates Tcl.
#ifndef SIMULATION_CONVERSIONMODEL_H
#define SIMULATION_CONVERSIONMODEL_H

#include "companions/wave/ConverterClient.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class ConversionModel : public ConverterSession, public ConverterClientListener {
  public:
    typedef _jyx_telva_document::Document Document;

    static _jyx_telva_object::ModelID<ConversionModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static ConversionModel* of(const SimulationSession* session);

    // No client yet.
    explicit ConversionModel(SimulationSession* session);
    // Cancels the client.
    ~ConversionModel() override;

    // Makes the client and listens to it, once: with a client present,
    // nothing. A Tcl error of the client's one-time set-up throws.
    void createClient();
    ConverterClient* getClient() const { return client; }
    // The client's cancel; nothing without a client.
    void cancel();
    // The client's update with `position` (which starts the converter when
    // it is not running: its failure throws) and the time the run has
    // reached, the document's CurrentTime (at a stop its time, after the
    // program's end the time its simulation ended at), which the analysis
    // database takes as its run time; nothing without a client.
    void update(unsigned long long position);

    // The converter's reading of the session.
    _jyx_telva_utl::String getSimulationDirectory() const override;
    Document* getConverterDocument() const override;
    double getTimeResolution() const override;
    unsigned long long getDefaultTimeUnitTicks() const override;

    // How a report's pipelined-transaction records become signal
    // descriptions: the document's AcquisitionModel
    // (acquirePipelinedTransactionData), handed over by the document's
    // maker, which makes both models (SimulationDocument.cc): the
    // acquisitions sit above the converter's client they send to. An
    // acquirer that answers no more than one element (or none set) leaves
    // the waves alone.
    typedef _jyx_telva_tcl::utl::TclObject (*PipelineAcquirer)(
        SimulationSession* session, const _jyx_telva_tcl::utl::TclObject& records);
    void setPipelineAcquirer(PipelineAcquirer acquirer) { pipelineAcquirer = acquirer; }

    // The two reports (see the top).
    void fire(const WaveDatabaseUpdatedEvent& event) override;
    void fire(const AnalysisDatabaseUpdatedEvent& event) override;

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    _jyx_telva_object::ObjRef<ConverterClient> client;
    PipelineAcquirer pipelineAcquirer = nullptr;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_CONVERSIONMODEL_H
