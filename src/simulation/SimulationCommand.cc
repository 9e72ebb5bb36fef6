// The simulation commands' base and enable rules (see SimulationCommand.h).
#include "simulation/SimulationCommand.h"

#include "companions/external/ExternalSimulationControl.h"
#include "document/Document.h"
#include "document/tcl/EnableLinks.h"
#include "gdb/GdbSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_gdb::GdbSessionListener;
using external_simulation_control::ExternalSimulationControlListener;

namespace {

// The enable link of one document and command.
typedef _jyx_telva_document::tcl::FlipFlopEnableLink4<
    GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent, GdbSessionListener,
    _jyx_telva_gdb::GdbIpcStatusChangedEvent, ExternalSimulationControlListener,
    ExternalSimulationControlListener::Event, VariableListener, VariableChangedEvent>
    EnableLink;

// Adds `link` to the listeners of the variable of `id` when the document
// has it.
void listenTo(Document* document,
              const _jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>& id,
              EnableLink* link) {
    if (auto* model = document->getModel(id)) {
        // The conversion picks the VariableListener base of the link, which is a
        // GdbSessionListener as well, so addListener gets a pointer to the right base object.
        VariableListener* listener = link;
        model->addListener(listener);
    }
}

}  // namespace

// With a null session the rules need no test of their own: EnabledWhenDead then answers true and
// EnabledWhenAlive answers false.
SimulationSession::GdbStatusFlags SimulationCommand::statusOf(SimulationSession* session) {
    return session != nullptr ? session->getGdbStatus()
                              : SimulationSession::GdbStatusFlags{false, false, false, false};
}

// The link is built, handed to the document, run once and only then subscribed, so these
// subscriptions cannot reach it before its first evaluation. A null document or enabler means no
// link at all.
void SimulationCommand::setupListeners(Document* document, EnableCommand* enabler) {
    if (document == nullptr || enabler == nullptr) return;
    EnableLink* link = new EnableLink(document, enabler, this);
    // Ownership passes to the document here; the plain pointer stays in use below and must not be
    // deleted by this method.
    document->addOwnedObject(link);
    // The first run sets the enable and disable-reason variables at once.
    static_cast<_jyx_telva_document::Command*>(link)->execute(document);
    // The cast gives null both for a missing model and for one of another type; the link then
    // follows just the two variables below.
    if (auto* gdb = dynamic_cast<_jyx_telva_gdb::GdbSession*>(
            document->getModel(_jyx_telva_gdb::GdbSession::ID))) {
        GdbSessionListener* listener = link;
        gdb->addListener(listener);
    }
    listenTo(document, InResimulateTransaction, link);
    listenTo(document, CanContinueWhenGdbBusyFlag, link);
}

bool SimulationCommand::EnabledWhenDead::isEnabled(SimulationSession* session) {
    return !statusOf(session).alive;
}

bool SimulationCommand::EnabledWhenDeadOrIpcIdle::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    // While alive is false the other flag does not matter: alive false with ipcBusy true is
    // enabled, alive true with ipcBusy true is not.
    return !flags.alive || !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenDeadOrIdle::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    return !flags.alive || (!flags.busy && !flags.ipcBusy);
}

bool SimulationCommand::EnabledWhenAliveAndBusy::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    // A set ipcBusy outweighs the rest: alive, busy and targetAlive all true with ipcBusy true
    // still gives false.
    return flags.alive && flags.busy && flags.targetAlive && !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenAlive::isEnabled(SimulationSession* session) {
    return statusOf(session).alive;
}

bool SimulationCommand::EnabledWhenAliveAndIpcIdle::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    return flags.alive && !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenAliveAndIdle::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    return flags.alive && !flags.busy && !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenTargetAlive::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    return flags.alive && flags.targetAlive && !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenTargetAliveAndIdle::isEnabled(SimulationSession* session) {
    SimulationSession::GdbStatusFlags flags = statusOf(session);
    return flags.alive && !flags.busy && flags.targetAlive && !flags.ipcBusy;
}

bool SimulationCommand::EnabledWhenTargetCanContinue::isEnabled(SimulationSession* session) {
    // The qualified name calls the base rule directly; a virtual call would come back to this
    // override and never end.
    if (!EnabledWhenTargetAlive::isEnabled(session)) return false;
    Document* document = SimulationSession::getDocument(session);
    auto* canContinue =
        document != nullptr ? document->getModel(CanContinueWhenGdbBusyFlag) : nullptr;
    // A missing document or variable counts as unset and falls through to the busy test. With
    // alive, busy and targetAlive true and ipcBusy false, a value of 1 enables the command and 0
    // leaves it disabled.
    if (canContinue != nullptr && canContinue->getValue().getInteger(0) != 0) return true;
    // The flags again: reading the variable may have run Tcl.
    return !statusOf(session).busy;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
