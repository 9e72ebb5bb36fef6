// The four Tcl interpreters of a debugged simulation, where their scripts
// live, and the names this program evaluates in the debugger's one.
//
//   interpreter     process        scripts (under V2_HOME)     rows of tcl/Basics/interface.tcl
//   ours            this program   tcl/Basics, Net, Utilities, INTERPRETER "viewer"
//   (the viewer's)                 Mutex.tcl, tcl/v2/...
//   the debugger's  gdb            tcl/gdb/ (gdb:NAME), hosted INTERPRETER "debugger"; the
//                                  by tcl/gdb/telva_host/      host's own commands: PACKAGE
//                                  (gdb's Python, libtcl8.6)   "gdb"
//   the debuggee's  gdb, a child   tcl/pelmar_sc/              INTERPRETER "simulated"
//                   of the above   (pelmar_sc:NAME)
//   the public one  this program   tcl/v2/simulation/public/   INTERPRETER "public"
//                   (a safe child) init.tcl, for users' scripts
//                                  (src/simulation/)
//
// The program and the debugger talk only through the "Gdb" connection
// (tcl/net/): requests go from here to the debugger's interpreter, the
// ::gdb:: callbacks come back into ours (GdbSession.h has both directions).
// The debuggee's interpreter is reached only through the debugger, with
// ::v2::Conversation::schedule_debuggee_script: gdb stands in for the
// simulated program, which runs no Tcl of its own under qemu.
//
// The launcher v2home/bin/telva_gdb starts gdb with the host. The host loads
// the script library, connects back when MASTER_SERVER_PORT is set (the
// environment of CompanionEnvironment), and pumps Tcl's events from gdb's
// event loop while the program is stopped and while it runs. v2home's README
// describes the debugger side; tcl/gdb/session.tcl the protocol there.
//
// Below: every name of the debugger's interpreter that GdbSession sends, in
// one place. Each is a row of the interface table (the v2home.interface test
// checks that the rows exist and that their packages define them).
#ifndef GDB_INTERPRETERS_H
#define GDB_INTERPRETERS_H

namespace _jyx_telva_gdb {
namespace debugger {

// clang-format off
// The wrapper of every request and the debugger's own command lines.
constexpr const char guiTclCall[]            = "::v2::gdb::gui_tcl_call";
constexpr const char gdbImmediate[]          = "::gdb_immediate";
// The deferred forms.
constexpr const char doWhenNotBusy[]         = "::v2::gdb::do_when_not_busy";
constexpr const char continueAndEval[]       = "::v2::gdb::continue_and_eval";
constexpr const char stopAndEval[]           = "::v2::gdb::stop_and_eval_and_keep_state";
// The debuggee's scripts and the attached simulator front end.
constexpr const char scheduleDebuggeeScript[] = "::v2::Conversation::schedule_debuggee_script";
constexpr const char doOnCurrentSimulator[]  = "::v2::gdb::Simulator::do_on_current_simulator";
// Execution control.
constexpr const char killTarget[]            = "::v2::gdb::v2_entry::kill_target";
constexpr const char sendSIGINT[]            = "::v2::gdb::sendSIGINT";
constexpr const char nextSoftwareInstruction[] = "::v2::gdb::next_software_instruction_cmd";
constexpr const char until[]                 = "::v2::gdb::v2_entry::until";
constexpr const char selectFrame[]           = "::v2::gdb::v2_entry::select_frame";
// Breakpoints.
constexpr const char procedeRestoringBreakpoints[] = "::v2::gdb::procede_restoring_breakpoints";
constexpr const char setBreakpoints[]        = "::v2::gdb::set_breakpoints";
constexpr const char setBreakpoint[]         = "::v2::gdb::set_breakpoint";
constexpr const char userDefinedBreak[]      = "::v2::gdb::user_defined_break";
// Variable objects.
constexpr const char addVarObjRequest[]      = "::v2::gdb::v2_entry::add_varobj_request";
constexpr const char deleteVarObjs[]         = "::v2::gdb::delete_varobjs";
constexpr const char getVarObjChildren[]     = "::v2::gdb::get_varobj_children";
// clang-format on

}  // namespace debugger
}  // namespace _jyx_telva_gdb

#endif  // GDB_INTERPRETERS_H
