// The dynamic-process record from its writer to its reader: the debugger
// side's report (v2home/tcl/gdb/spawned.tcl) run over stand-ins of the
// host's commands, each record it posts read by the session's reader
// (simulation/DynamicProcessRecord.h), every field compared with the table
// entry it came from.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cstdint>
#include <string>

#include "simulation/DynamicProcessRecord.h"
#include "support/TclTestSupport.h"
#include "tcl/TclObject.h"

namespace simulation_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::simulation::DynamicProcessRecord;

// An entry of the host's gdb_spawned take and what the session should read.
struct Spawned {
    const char* entry;  // {ADDRESS TYPE ID TYPENAME NAME RECORD W0 W6 W1 W4 W5 W8}
    const char* name;
    const char* parent;
    const char* typeName;
    unsigned long address;
    unsigned type;
    unsigned long id;
    unsigned long runningData;
    uint32_t words[9];  // the running-data words by index
};

// The debugger side's report over stand-ins of the host's commands.
class DynamicProcessRecordTest : public tcl_test::TclTest {
  protected:
    // The report of `entries` as the debugger side posts it: {COMMAND
    // RECORDS} of its one callback.
    std::string report(const std::string& entries) {
        Tcl_SetVar2Ex(interp, "entries", nullptr, Tcl_NewStringObj(entries.c_str(), -1),
                      TCL_GLOBAL_ONLY);
        Tcl_SetVar2Ex(interp, "script", nullptr,
                      Tcl_NewStringObj(
                          (std::string(V2_SOURCE_DIR) + "/v2home/tcl/gdb/spawned.tcl").c_str(), -1),
                      TCL_GLOBAL_ONLY);
        run("proc pelmar_package_require {name} {}\n"
            "proc gdb_program {what} {return [expr {$what eq {alive}}]}\n"
            "namespace eval ::gdb::control {}\n"
            "proc ::gdb::control::block_address {name} {return 4096}\n"
            "proc ::gdb::control::stop_spawned_count {} {return \"\"}\n"
            "proc gdb_read_mem {address count} {return [binary format iu 1]}\n"
            "proc gdb_spawned {verb} {return [list 0 $::entries]}\n"
            "namespace eval ::gdb::session {}\n"
            "proc ::gdb::session::Notify {command records} {set ::told [list $command $records]}\n"
            "set ::told {}\n"
            "source $::script");
        return run("::gdb::spawned::report; set ::told");
    }
};

TEST_F(DynamicProcessRecordTest, WhatTheDebuggerSideWritesTheSessionReadsFieldByField) {
    const Spawned spawned[] = {
        {"135273984 3 1 N7sc_core17sc_thread_processE top.run.worker 3000000000 11 12 13 14 15 18",
         "worker",
         "top.run",
         "N7sc_core17sc_thread_processE",
         135273984,
         3,
         1,
         3000000000,
         {11, 13, 0, 0, 14, 15, 12, 0, 18}},
        // The program's words at their top, no type name, a module whose
        // name holds a space.
        {"4294967040 1 4294967295 {} {top.a b.tick} 4294967292 4294967295 1 2 3 4 5",
         "tick",
         "top.a b",
         "",
         4294967040,
         1,
         4294967295,
         4294967292,
         {4294967295u, 2, 0, 0, 3, 4, 1, 0, 5}},
    };
    std::string entries;
    for (const Spawned& s : spawned) entries += std::string("{") + s.entry + "} ";
    // Spawned by sc_main between two runs: no parent, no record.
    entries += "{4096 3 9 t lonely 0 0 0 0 0 0 0}";
    TclObject told(report(entries).c_str());
    ASSERT_EQ(told.getElementCount(), 2) << told.getString("");
    EXPECT_STREQ(told.getElement(0).getString(""),
                 "::v2::simulation::update_dynamic_processes_callback");
    TclObject records = told.getElement(1);
    ASSERT_EQ(records.getElementCount(), 2) << records.getString("");
    for (int i = 0; i < 2; ++i) {
        const Spawned& s = spawned[i];
        DynamicProcessRecord record(records.getElement(i));
        SCOPED_TRACE(s.entry);
        EXPECT_STREQ(record.name.c_str(), s.name);
        EXPECT_STREQ(record.parentPath.c_str(), s.parent);
        EXPECT_STREQ(record.typeName.c_str(), s.typeName);
        EXPECT_EQ(record.address, s.address);
        EXPECT_EQ(unsigned(record.type), s.type);
        EXPECT_EQ(record.processId, s.id);
        EXPECT_EQ(record.runningDataAddress, s.runningData);
        for (int w = 0; w < 9; ++w) EXPECT_EQ(record.data.word[w], s.words[w]) << "word " << w;
        EXPECT_EQ(record.stack.word[0], 0u);
        EXPECT_EQ(record.stack.word[1], 0u);
        EXPECT_FALSE(record.mb);
    }
}

}  // namespace
}  // namespace simulation_test
