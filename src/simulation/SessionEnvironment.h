// The environment a run's simulated program starts with, on top of the one
// it inherits (SessionEnvironment.cc).
#ifndef SIMULATION_SESSIONENVIRONMENT_H
#define SIMULATION_SESSIONENVIRONMENT_H

#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The environment the simulated program of `session` starts with, on top
// of the one it inherits: a list of {NAME VALUE}, in this
// order: V2_RUNNING_UNDER_GDB 1, V2SimulationInvocationId, V2Executable,
// V2_SIMULATION_ACTIVE 1; with a design top V2SimulationDesignFile and
// V2SimulationTypesDataFile; with a parameters file
// TELVA_PARAMETERS_FILE and V2_PARAMETERS_FILE; V2_SIMULATION_DIRECTORY
// (SimulationDirectory made absolute under PWD; left out when that is
// empty); ZQ_RESULTS_TEMP_FILE (ZQResultsFilePath, else DIRECTORY/
// results.zq); the flags V2_HAS_DELTAS, V2_HAS_COUNTERS,
// V2_HAS_MEM_PROFILING, V2_HAS_EVENT_DEBUG, V2_HAS_STACK_LOG,
// V2_HAS_LITTLE_ENDIAN, V2_HAS_REMOVE_LEADING_ZEROES,
// V2_TRACE_HIT_MISS_RATIO, V2_IO_DEBUG_ENABLED, V2_VP_PLUS (0 or 1);
// V2_STOP_BEFORE_ELABORATION and V2_STOP_AFTER_ELABORATION as their
// variables hold them; the pairs of EnvironmentList but PATH and
// LD_LIBRARY_PATH; PATH from V2_GCC_BIN_DIRECTORY,
// V2_GCC_LIB_DIRECTORY, the user's PATH and this process's PATH;
// LD_LIBRARY_PATH from V2_SYSTEMC_LIB_PIC_DIRECTORY,
// V2_INDEPENDENT_LIB_PIC_DIRECTORY, V2_LATEST_LIBS_DIRECTORY (only when
// TELVA_WITH_NC is set and does not begin with "0"),
// V2_GCC_LIB_DIRECTORY, the user's and this process's LD_LIBRARY_PATH
// (each: the parts that are set and not empty joined by ":", no
// trailing ":", the row left out when no part is left);
// V2_GENERATE_IPXACT_DESIGN; V2_IPXACT_GENERATE_PATH
// (IpXactOutputDirectory, else DIRECTORY/IP-XACT). A missing variable
// reads false or empty. Never throws. The empty list for a null session.
_jyx_telva_tcl::utl::TclObject getStartingEnvironments(const SimulationSession* session);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONENVIRONMENT_H
