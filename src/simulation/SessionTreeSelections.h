// A selection of tree rows acquired into the wave window TITLE
// (SessionTreeSelections.cc). A container's elements can be shown only once
// its size is known: its size is asked of the debugger first (the
// document's WatcherModel) and the container is acquired when the answer
// (or its absence) arrives, from the event loop, after the call has
// returned. The sizes learnt are kept in StlAcquiredSizeList ({DESCRIPTOR
// SIZE}, one pair per descriptor) for later file acquisitions and wave
// reloads.
//
// Size answers: ">..." means 1024; a decimal number below 10^6 is the
// size; anything else leaves the size as it was. A size 0 is prepared but
// not kept.
//
// Lifetimes: the watch model holds requests weakly; a single root's
// request is kept by a process-wide list until it is answered; an array's
// acquirer is kept by its pending requests and acquires once, when the
// last is answered. A request holds the session weakly: one answered after
// the session's end acquires nothing.
//
// Every function does nothing without the session's design (its
// introspection) or, where sizes are asked, without the watch model. Main
// thread only.
#ifndef SIMULATION_SESSIONTREESELECTIONS_H
#define SIMULATION_SESSIONTREESELECTIONS_H

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// Acquires the selected rows (the i-th tree path names the i-th
// descriptor's row) into the wave `waveTitle`. A socket attribute stands
// for its socket; when the selection holds one, only the sockets are
// acquired (in socket-only trace mode).
void acquireDescriptorsToWave(SimulationSession* session,
                              const _jyx_telva_tcl::utl::TclObject& descriptors,
                              const _jyx_telva_tcl::utl::TclObject& treePaths,
                              const _jyx_telva_utl::String& waveTitle);
// Asks the size of each container root (with a size child) and acquires it
// into the wave when the answer arrives.
void acquireDataWithStlRoots(SimulationSession* session,
                             const _jyx_telva_tcl::utl::TclObject& rootDescriptors,
                             const _jyx_telva_utl::String& waveTitle);
// Asks the sizes of the roots of an array (at most 101, and of the roots
// found below those with a size), then acquires the array once, under
// `name`.
void acquireDataWithArrayStlRoots(SimulationSession* session,
                                  const _jyx_telva_tcl::utl::TclObject& rootDescriptors,
                                  const _jyx_telva_utl::String& waveTitle,
                                  const _jyx_telva_tcl::utl::TclObject& arrayDescriptor,
                                  const _jyx_telva_utl::String& name);
// restoreStlSizesForAcquire: StlAcquiredSizes.h.

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONTREESELECTIONS_H
