// The requests of the simulated program's console: settings read and
// written, watches and inspections asked for (SessionConsole.cc). The
// document's model SessionConsole (registered as SessionConsole::ID by the
// document's maker) answers them; the rows of the session's callback table
// name its methods.
//
// Ownership: the document owns the model; the model holds the session
// weakly, so every request answers empty once the session or its document
// is gone. Re-entry: delete_watch evaluates TclX's intersect3. Main thread
// only.
#ifndef SIMULATION_SESSIONCONSOLE_H
#define SIMULATION_SESSIONCONSOLE_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class SessionConsole : public _jyx_telva_object::DefaultObject, public Interfaces {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<SessionConsole> ID;

    explicit SessionConsole(SimulationSession* session);
    ~SessionConsole() override;

    // The settings the simulated program's console reads and writes:
    //
    // clang-format off
    //   option                   variable               kind
    //   zqparams                 ParametersFilePath     text
    //   zqresults                ZQResultsFilePath      text
    //   gdb-logfile              GDBLogfile             text
    //   systemc-logfile          SystemCLogfile         text
    //   result-dir               SimulationDirectory    text
    //   enable-tsr               SaveEventsCounter      boolean
    //   trace-delta-cycles       SaveDeltaCycles        boolean
    //   enable-memory-profiling  EnableMemoryProfiling  boolean
    //   enable-event-debugging   EnableEventDebugging   boolean
    //   enable-cause             EnableStackLogging     boolean
    // clang-format on
    //
    // Options compare exactly. Each callback answers empty (show_cmd its
    // setting) and does nothing once the document is gone.

    // ::v2::simulation::set_cmd OPTION VALUE: a text option takes VALUE's
    // text; a boolean one VALUE read as a Tcl boolean (1, 0, true, false,
    // yes, no, on, off...), any other word throws "Invalid value for
    // OPTION: VALUE" and leaves the variable as it was. An unknown option
    // is ignored.
    TclObject setCmd(const TclObject& arguments);
    // ::v2::simulation::show_cmd OPTION: the text, or "on"/"off"; "off" for an
    // unknown option.
    TclObject showCmd(const TclObject& arguments);
    // ::v2::simulation::add_to_watch ITEMS...: the code expressions become
    // permanent root variable objects of the debugger session (format
    // "natural"); the hierarchical paths' descriptors go to
    // BatchDescriptorsList and BatchCommandCalled := 2.
    TclObject addToWatchCmd(const TclObject& arguments);
    // ::v2::simulation::add_to_inspect EXPRESSION: BatchInspectExpression :=
    // EXPRESSION when it is not empty, BatchCommandCalled := 4.
    TclObject addToInspectCmd(const TclObject& arguments);
    // ::v2::simulation::delete_watch all|ITEMS...: "all" empties WatchRoots;
    // otherwise the items (descriptors, then code expressions) are taken out
    // of WatchRoots (TclX's intersect3, its first list).
    TclObject deleteWatchCmd(const TclObject& arguments);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONCONSOLE_H
