// The container sizes a simulation keeps for its acquisitions
// (StlAcquiredSizeList: {descriptor size} pairs), put back before an
// acquisition reads containers. Below the models that acquire (AcquisitionModel.h,
// WaveModel.h) and the tree selections that record the sizes
// (SessionTreeSelections.h).
//
// Main thread only.
#ifndef SIMULATION_STLACQUIREDSIZES_H
#define SIMULATION_STLACQUIREDSIZES_H

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// Prepares every container of StlAcquiredSizeList that still resolves
// (without a partial range) for its kept size, and keeps only those pairs,
// under their current descriptors. Nothing without the document's list.
void restoreStlSizesForAcquire(SimulationSession* session);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_STLACQUIREDSIZES_H
