// The dynamic-process record: one process the simulated program spawned,
// as the debugger side reports it to the session in
//     ::v2::simulation::update_dynamic_processes_callback RECORDS
// (SessionProcesses::updateDynamicProcessesCallback). The debugger side
// writes it in one place, ::gdb::spawned::Record (v2home/tcl/gdb/spawned.tcl,
// from an entry of the host's gdb_spawned take); the session reads it here
// only.
//
// A record is a list of 16:
//
// clang-format off
//   0  name                      8  running-data word 1
//   1  type name                 9  running-data word 4
//   2  address                  10  running-data word 5
//   3  process type             11  running-data word 8
//   4  stack information word 1 12  running-data address
//   5  stack information word 0 13  the parent's hierarchical path
//   6  running-data word 0      14  process identifier
//   7  running-data word 6      15  MB flag (Tcl boolean)
// clang-format on
//
// NAME is the last component of the SystemC name, PARENT the rest (the
// spawning process or module). Numbers that do not read are -1 (the type 0,
// the flag false); a negative number is the 32-bit program's word (-1 is
// 0xffffffff), and one beyond 32 bits is kept, for the design memory to
// refuse. Running-data words 2, 3 and 7 are 0.
#ifndef SIMULATION_DYNAMICPROCESSRECORD_H
#define SIMULATION_DYNAMICPROCESSRECORD_H

#include "access/Light.h"
#include "design/DesignElementKinds.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

struct DynamicProcessRecord {
    // The fields of `record`, read once.
    explicit DynamicProcessRecord(const _jyx_telva_tcl::utl::TclObject& record);

    const void* addressPointer() const { return reinterpret_cast<const void*>(address); }

    _jyx_telva_utl::String name;
    _jyx_telva_utl::String typeName;
    unsigned long address;
    design::DesignElementKinds::ProcessType type;
    access::light::CurrentStackInfo stack;
    access::light::ProcessRunningData data;
    unsigned long runningDataAddress;
    _jyx_telva_utl::String parentPath;
    unsigned long processId;
    bool mb;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_DYNAMICPROCESSRECORD_H
