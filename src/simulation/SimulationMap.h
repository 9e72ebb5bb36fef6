// The registry of open simulations, and the Tcl interface through which
// scripts reach them.
//
// SimulationMap keeps the sessions weakly, in registration order (a new one
// may take the place of a dead entry; a session is never listed twice), and
// never keeps one alive: a session that died drops out at the next walk.
// Whoever makes a simulation document registers its session
// (SimulationDocument.h); the session's destructor unregisters it. Each
// registration and unregistration, also a repeated one, fires the
// registry's SimulationMapEvent (no class of the program listens yet) and
// then tells the Tcl listeners:
//
//   registerSimulation     {simulation_opened {{parameters PARAMETERS}}}
//   unRegisterSimulation   {simulation_closed {}}
//
// PARAMETERS being the session's canonical option list
// (SimulationParameters::getAsTclObject).
//
// The Tcl interface (initTclAPI, once per process; nothing in this program
// calls it: the application that offers these commands to its scripts must,
// before they run):
//
// clang-format off
//   command                                     result
//   jyx_telva_eval_on_simulation ID WORD...     a console's line (the words joined by blanks):
//                                               by its first word (SimulationSession::
//                                               isPublicConsoleWord: the session's public
//                                               commands and its interpreter's language but
//                                               gdb's words), the result in the session's public
//                                               interpreter of the script (one word) or of the
//                                               command of the words (several), else the line
//                                               sent to the session's debugger as a command line
//                                               (waited for: one that sets the program going
//                                               answers at its stop) and its reply; a line "set
//                                               args TEXT" (gdb's) makes TEXT, the rest of the
//                                               line, the run's arguments from the program's
//                                               next restart (CommandLineArgs) and answers "The
//                                               program's arguments from its next restart: TEXT";
//                                               a TEXT the debugger side cannot split is an
//                                               error (SimulationParameters::argumentsRefusal,
//                                               then "; the program's arguments are unchanged")
//   jyx_telva_get_active_simulations            the identifiers of the registered sessions
//   jyx_telva_get_simulation_parameters ID      the session's canonical option list
//   jyx_telva_add_simulation_listener WORD...   adds the listener (a command prefix) unless an
//                                               equal one (by text) is there
//   jyx_telva_remove_simulation_listener WORD.. removes every equal listener
//   jyx_telva_set_breakpoints_to_restore ID L   OverrideRestBreakpointList := L
//   jyx_telva_breakpoint_text RECORD            what the user set of one record of a breakpoint
//                                               list (GdbBreakpoint::getShownText)
// clang-format on
//
// An ID that is no integer is the wrapper's conversion error; one of no
// session is "Simulation(ID) not found". jyx_telva_eval_on_simulation
// refuses words longer than kDebuggerCommandLimit in all (their bytes and
// the blanks that join them) before anything runs: "the debugger command
// is longer than 1 MiB (N bytes)". A session without a debugger answers
// a debugger's line with "Simulation(ID) has no debugger" and sends
// nothing; a blank line answers nothing. jyx_telva_eval_on_simulation runs whatever it is given:
// the public interpreter is no sandbox (SimulationSession.h).
//
// Delivery: each listener in turn, in the order of the list as it was when
// the delivery began, is called with its own words, the session identifier,
// then each notification as one argument. notify_simulation_listeners drops
// the listeners' errors; notify_simulation_listeners_ex raises the last one
// after all listeners ran.
//
// Main thread only. Listeners run synchronously and may call the commands
// (they see the registry after the change).
#ifndef SIMULATION_SIMULATIONMAP_H
#define SIMULATION_SIMULATIONMAP_H

#include <cstddef>
#include <cstdint>

#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The most bytes a command line given to a session's debugger may hold
// (jyx_telva_eval_on_simulation, v2_simulate's commands): what a line costs
// the program and the debugger grows with its length (copies on each side
// and in the connection, gdb's parse), so a longer one is refused.
constexpr size_t kDebuggerCommandLimit = size_t(1) << 20;

// How long a debugger's line of a console waits while the debugger answers
// a request of the window's own (a stop's values): past it the line is
// refused, "the debugger is still busy with the window's own request after
// 120 s: the line was not sent".
constexpr long kConsoleWaitMilliseconds = 120000;

class SimulationMapListener : public _jyx_telva_object::DefaultObject {
  public:
    // The set of registered simulations changed.
    struct SimulationMapEvent {};

    ~SimulationMapListener() override;
    // Nothing by default.
    virtual void fire(const SimulationMapEvent& event);
};

class SimulationMap : public _jyx_telva_object::Model<SimulationMapListener> {
  public:
    typedef _jyx_telva_utl::String String;

    // Keeps the first session pushed whose number is `id`.
    class FindBySessionId : public _jyx_telva_utl::OutIterator<SimulationSession*> {
      public:
        explicit FindBySessionId(int32_t id) : id(id), found(nullptr) {}
        void push(SimulationSession* session) override;
        int32_t id;
        SimulationSession* found;
    };
    // Keeps the first session pushed whose simulation directory is the same
    // file as `directory` (ShellUtilities::areFilesSame).
    class FindBySimulationDirectory : public _jyx_telva_utl::OutIterator<SimulationSession*> {
      public:
        explicit FindBySimulationDirectory(const String& directory)
            : directory(directory), found(nullptr) {}
        void push(SimulationSession* session) override;
        String directory;
        SimulationSession* found;
    };

    // The registry, made on first use and kept until exit.
    static SimulationMap* singleton();

    // See the top; nothing for null.
    void registerSimulation(SimulationSession* session);
    void unRegisterSimulation(SimulationSession* session);

    // The first live session numbered `id`; null when none.
    SimulationSession* getSimulationBySessionId(int32_t id);
    // The same; none throws "Simulation(ID) not found".
    SimulationSession* getSimulationBySessionId_ex(int32_t id);
    // Every live session, in list order.
    void getSimulations(_jyx_telva_utl::OutIterator<SimulationSession*>& out);
    // The first live session whose directory is the same file; null.
    SimulationSession* getSimulationByDirectory(const String& directory);

  private:
    SimulationMap();

    _jyx_telva_object::ObjRef<_jyx_telva_object::WeakObjectList<SimulationSession>> sessions;
};

// ---- The Tcl interface ------------------------------------------------------------------

// Registers the six commands in the current interpreter, once per process.
void initTclAPI();
// The delivery of `notifications` (a list) about session `id` to every
// listener (see the top). The _ex form throws the last listener error.
void notify_simulation_listeners(int32_t id, const _jyx_telva_tcl::utl::TclObject& notifications);
void notify_simulation_listeners_ex(int32_t id,
                                    const _jyx_telva_tcl::utl::TclObject& notifications);
// {NAME VALUE}.
_jyx_telva_tcl::utl::TclObject addNotificationParameter(
    const _jyx_telva_utl::String& name, const _jyx_telva_tcl::utl::TclObject& value);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONMAP_H
