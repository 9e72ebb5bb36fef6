// One of a session's models, held for as long as the caller needs it.
//
// The models of a simulation document (AcquisitionModel.h, TraceModel.h,
// WaveModel.h, ...) are found through their document by Model::of(session)
// and may be released while a call into them re-enters Tcl (the document
// closed from a nested event loop). A caller that runs one of their
// operations holds the model for the operation's time:
//
//   if (auto traces = keptModel<TraceModel>(session)) traces->trace(words);
//
// Main thread only.
#ifndef SIMULATION_KEPTMODEL_H
#define SIMULATION_KEPTMODEL_H

#include "object/Object.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The model Model of `session`'s document (Model::of), held by the returned
// reference; a null reference without the session, its document or the
// model.
template <class Model>
_jyx_telva_object::ObjRef<Model> keptModel(const SimulationSession* session) {
    return _jyx_telva_object::ObjRef<Model>(Model::of(session));
}

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_KEPTMODEL_H
