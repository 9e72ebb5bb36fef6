// The base of the simulation document's commands and their ten enable rules.
//
// A simulation command works on the SimulationSession of the document it
// runs on (ObjectCommand<SimulationSession>, document/TypedCommands.h): it
// is not run on a document without a session. Most commands may only run in
// some states of the debugger: a rule is a formula over the four flags of
// the document's GdbSession, read through SimulationSession::getGdbStatus
// (all false once the document is gone or holds no debugger session).
//
// clang-format off
//   rule                            enabled exactly when
//   EnabledWhenDead                 not alive
//   EnabledWhenDeadOrIpcIdle        not alive, or not IPC busy
//   EnabledWhenDeadOrIdle           not alive, or (not busy and not IPC busy)
//   EnabledWhenAliveAndBusy         alive, busy, target alive, not IPC busy
//   EnabledWhenAlive                alive
//   EnabledWhenAliveAndIpcIdle      alive, not IPC busy
//   EnabledWhenAliveAndIdle         alive, not busy, not IPC busy
//   EnabledWhenTargetAlive          alive, target alive, not IPC busy
//   EnabledWhenTargetAliveAndIdle   alive, not busy, target alive, not IPC busy
//   EnabledWhenTargetCanContinue    EnabledWhenTargetAlive, and
//                                   (CanContinueWhenGdbBusyFlag or not busy)
// clang-format on
//
// A rule class is never always enabled: every document that registers one
// of its commands gets the command's enable variables ("Enable_" and
// "DisableReason_" followed by the command's name). Their disable reason is
// always the empty text.
//
// Keeping the variables current (setupListeners, once per document and
// command): one deferred enable link (document/tcl/EnableLinks.h), owned by
// the document and run once at once, listening to the debugger session's
// status and IPC events and to the variables InResimulateTransaction and
// CanContinueWhenGdbBusyFlag. Any burst of those events before the next
// discharge of the deferred queue costs one evaluation per link; the
// session's other events are ignored. No external simulation control is
// subscribed.
//
// A command class derives from one rule (as CommandClass<C, Rule>), gets its
// identifier and singleton from CommandClass, and keeps its arguments in
// static LocalVariables named as the keys ::Document::runCommand passes.
//
// Main thread only.
#ifndef SIMULATION_SIMULATIONCOMMAND_H
#define SIMULATION_SIMULATIONCOMMAND_H

#include "document/TypedCommands.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationCommand : public _jyx_telva_document::ObjectCommand<SimulationSession>,
                          public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_document::EnableCommand EnableCommand;

    // Makes the command's enable link for `document` (see the top).
    void setupListeners(Document* document, EnableCommand* enabler) override;
    using ObjectCommand<SimulationSession>::setupListeners;

    // The flags a rule reads: all false for a null session.
    static SimulationSession::GdbStatusFlags statusOf(SimulationSession* session);

    // The base of the ten rules: never always enabled.
    class Rule;
    class EnabledWhenDead;
    class EnabledWhenDeadOrIpcIdle;
    class EnabledWhenDeadOrIdle;
    class EnabledWhenAliveAndBusy;
    class EnabledWhenAlive;
    class EnabledWhenAliveAndIpcIdle;
    class EnabledWhenAliveAndIdle;
    class EnabledWhenTargetAlive;
    class EnabledWhenTargetAliveAndIdle;
    class EnabledWhenTargetCanContinue;
};

class SimulationCommand::Rule : public SimulationCommand {
  public:
    using ObjectCommand<SimulationSession>::isAlwaysEnabled;
    bool isAlwaysEnabled(SimulationSession*) override { return false; }
};

#define V2_SIMULATION_RULE(Name)                                     \
    class SimulationCommand::Name : public SimulationCommand::Rule { \
      public:                                                        \
        using ObjectCommand<SimulationSession>::isEnabled;           \
        bool isEnabled(SimulationSession* session) override;         \
    }
V2_SIMULATION_RULE(EnabledWhenDead);
V2_SIMULATION_RULE(EnabledWhenDeadOrIpcIdle);
V2_SIMULATION_RULE(EnabledWhenDeadOrIdle);
V2_SIMULATION_RULE(EnabledWhenAliveAndBusy);
V2_SIMULATION_RULE(EnabledWhenAlive);
V2_SIMULATION_RULE(EnabledWhenAliveAndIpcIdle);
V2_SIMULATION_RULE(EnabledWhenAliveAndIdle);
V2_SIMULATION_RULE(EnabledWhenTargetAlive);
V2_SIMULATION_RULE(EnabledWhenTargetAliveAndIdle);
#undef V2_SIMULATION_RULE

class SimulationCommand::EnabledWhenTargetCanContinue
    : public SimulationCommand::EnabledWhenTargetAlive {
  public:
    using ObjectCommand<SimulationSession>::isEnabled;
    bool isEnabled(SimulationSession* session) override;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONCOMMAND_H
