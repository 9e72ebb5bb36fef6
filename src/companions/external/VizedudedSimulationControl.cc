// Vizeduded's control (see VizedudedSimulationControl.h).
#include "companions/external/VizedudedSimulationControl.h"

#include <cstring>

#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "shell/Shell.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_scheduler::tcl::TimeoutAction;
using _jyx_telva_scheduler::tcl::TimeoutExpiredInteraction;
using _jyx_telva_tcl::net::ConnectionObjectsMap;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
// Shorthand for the nested result type, so that resimulate can name its NotHandled and Handled
// values briefly.
typedef external_simulation_control::ExternalSimulationControl::ResimulateResult ResimulateResult;

// ---- Nested classes ---------------------------------------------------------------

VizedudedSimulationControl::VizedudedConnection::VizedudedConnection(const TclObject& tclConnection)
    : Connection(String("Vizeduded"), tclConnection), Rpc(this, Self()) {}

VizedudedSimulationControl::VizedudedConnection::~VizedudedConnection() {}

const char* const VizedudedSimulationControl::TimeoutMessageBox::kMessage =
    "Timeout expired during the execution of Vizeduded Reinvoke command.\nDo you want to restart "
    "Vizeduded?\nPress <Yes> to restart Vizeduded.\nPress <No> to continue waiting.\n";

VizedudedSimulationControl::TimeoutMessageBox::TimeoutMessageBox(impl::TimeoutStatus* answer)
    : ControlMessageBox(kMessage, answer) {}

VizedudedSimulationControl::TimeoutMessageBox*
VizedudedSimulationControl::TimeoutMessageBox::create(impl::TimeoutStatus& answer) {
    // resimulate hands the same answer to each of its steps. Once one step leaves another value
    // there, the later steps get null here instead of a box.
    return answer == TimeoutAction::CONTINUE_WAITING ? new TimeoutMessageBox(&answer) : nullptr;
}

// The base gets the session's connection at once, or null without a debugger, while the session
// itself is kept as a weak reference that breakWaiting tests again.
VizedudedSimulationControl::KillGdbWhenTimeoutExpired::KillGdbWhenTimeoutExpired(
    TimeoutExpiredInteraction* box, GdbSession* debugger)
    : RpcTimeoutExpiredAction(box, debugger != nullptr ? debugger->getConnection() : nullptr),
      gdb(debugger) {}

VizedudedSimulationControl::KillGdbWhenTimeoutExpired::~KillGdbWhenTimeoutExpired() {}

void VizedudedSimulationControl::KillGdbWhenTimeoutExpired::breakWaiting() {
    // The session may have gone while the call was pending. Then neither the script command nor
    // the base's abort runs.
    if (gdb == nullptr) return;
    impl::breakExternalResimulating(gdb->getTclConnectionName());
    // The debugger session stays open; only the call pending on it ends.
    RpcTimeoutExpiredAction::breakWaiting();
}

// ---- The control ------------------------------------------------------------------

namespace {

bool wasCalled = false;

// Used only inside the try blocks of resimulate, so a vanished session or trigger takes the same
// way out as a failed call. As it does not return, the code after each null test may use the
// pointer.
[[noreturn]] void gone() { Exception::throwException("The simulation session is gone."); }

TclObject oneWord(const char* word) {
    TclObject list;
    list.makeEmptyList();
    list << word;
    return list;
}

// Appends {name value} to `environment`.
void appendPair(TclObject& environment, const char* name, const String& value) {
    // The pair is a list of its own and goes in as one element: appending to an empty environment
    // gives {{TELVA_USE_VIZEDUDED 1}}, one element and not two.
    TclObject pair;
    pair.makeEmptyList();
    pair << name << value;
    environment << pair;
}

}  // namespace

ConnectionObjectsMap<VizedudedSimulationControl>* VizedudedSimulationControl::vizedudedMap() {
    // The reference is on the heap and is not deleted, so the raw pointer handed out stays good
    // for as long as the process runs.
    static auto* held =
        new _jyx_telva_object::ObjRef<ConnectionObjectsMap<VizedudedSimulationControl>>(
            new ConnectionObjectsMap<VizedudedSimulationControl>);
    return *held;
}

void VizedudedSimulationControl::createConnectionCommands() {
    // The constructor comes here for each new control; from the second one on there is nothing to
    // do.
    if (wasCalled) return;
    wasCalled = true;
    vizedudedMap()->createCommand("::v2::simulation::resimulate_failed",
                                  &VizedudedSimulationControl::resimulateFailed);
}

VizedudedSimulationControl::VizedudedSimulationControl(ControlledSimulation* owner)
    : session(owner) {
    createConnectionCommands();
}

VizedudedSimulationControl::~VizedudedSimulationControl() { connection = nullptr; }

void VizedudedSimulationControl::setConnection(const TclObject& tclConnection) {
    // Set before the control enters the map: controls are found there by connection name, and
    // getTclConnectionName reads it from this member.
    connection = new VizedudedConnection(tclConnection);
    vizedudedMap()->addElement(this);
}

String VizedudedSimulationControl::getTclConnectionName() const {
    if (connection == nullptr) return String();
    return String(connection->getTclConnection().getString());
}

// Runs inside the event loop of a waiting resimulate. The value written ends the wait on the
// trigger and then makes the comparison after it choose the failure path. Written during the
// resimulate call, it is found before the wait starts.
TclObject VizedudedSimulationControl::resimulateFailed(const TclObject&) {
    ControlledSimulation* owner = session;
    if (owner == nullptr || owner->getDocument() == nullptr) return TclObject();
    if (StringVariableModel* trigger = owner->getResimulateTrigger()) {
        trigger->setValue(TclObject("failed"));
    }
    return TclObject();
}

void VizedudedSimulationControl::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    // Leaves the map while the connection, and so its name, is still there; the listeners come
    // last and already see a control without a connection.
    vizedudedMap()->removeElement(this);
    connection = nullptr;
    notifyStateChanged();
}

void VizedudedSimulationControl::quit() {
    if (connection == nullptr) return;
    try {
        connection->call(oneWord("::v2::simvision::disconnect_and_exit"));
        // The call above may run events, and a close event handled there sets the member to null
        // through fire, hence the second test.
        if (connection != nullptr) connection->close();
    } catch (Exception*) {
        // A builder's failure: there is none for an adopted connection.
    }
    connection = nullptr;
    notifyStateChanged();
}

ResimulateResult VizedudedSimulationControl::resimulate(const String& executable,
                                                        const String& arguments,
                                                        const TclObject& environment) {
    // The caller's environment is shared: the extension is a copy.
    TclObject extended(environment.getTclObj() != nullptr ? environment : TclObject(""));
    extended.makeNotSharedList();
    appendPair(extended, "TELVA_USE_VIZEDUDED", String("1"));
    ControlledSimulation* owner = session;
    // All of this is tested before anything is sent, so a restart refused here leaves the
    // debugger, the trigger and Vizeduded untouched. The raw owner is not used after this: the
    // steps below run event loops, and the session is read anew from its weak reference.
    if (owner == nullptr || owner->getDocument() == nullptr || owner->getGdbSession() == nullptr ||
        owner->getResimulateTrigger() == nullptr || connection == nullptr ||
        !connection->isValid()) {
        return ResimulateResult(ResimulateResult::NotHandled, executable, arguments, extended);
    }
    impl::TimeoutStatus answer = TimeoutAction::CONTINUE_WAITING;
    // The connection of this call, kept through the nested loops.
    _jyx_telva_object::ObjRef<VizedudedConnection> vizeduded = connection;
    try {
        GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
        if (gdb == nullptr) gone();
        impl::timedStep(
            1000, new KillGdbWhenTimeoutExpired(TimeoutMessageBox::create(answer), gdb),
            [&] { gdb->weak_call_ex(oneWord("::v2::gdb::start_external_resimulating"), true); });
        // fire or quit may have run during the first step. This returns instead of throwing, so
        // the failure path is skipped: no new invocation identifier and no backup file entries.
        if (connection == nullptr || !connection->isValid()) {
            return ResimulateResult(ResimulateResult::NotHandled, executable, arguments, extended);
        }
        // setConnection may have replaced the connection meanwhile. The local reference also keeps
        // the object alive under the pending call if fire releases the member.
        vizeduded = connection;
        StringVariableModel* trigger =
            session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        // Cleared before the request goes out, because the answer may arrive while that call is
        // still pending. A "failed" left from an earlier restart would otherwise skip the wait and
        // fail this one.
        trigger->setValue(TclObject(""));
        impl::timedStep(
            1000, new impl::RpcTimeoutExpiredAction(TimeoutMessageBox::create(answer), vizeduded),
            [&] { vizeduded->call_ex(oneWord("::v2::simvision::resimulate")); });
        trigger = session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        impl::timedStep(15000,
                        new impl::WaitForResimulateTriggerTimeoutAction(
                            TimeoutMessageBox::create(answer), trigger),
                        [&] {
                            // A value already written during the previous step must not be waited
                            // for: ::vwait returns only on the next write, which may not come.
                            if (impl::triggerValue(trigger).isEmpty())
                                impl::waitForTrigger(trigger);
                        });
        trigger = session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        // Only this exact text means failure. Any other value falls through to Handled.
        if (strcmp(impl::triggerValue(trigger).c_str(), "failed") == 0) {
            Exception::throwException("failed");
        }
        return ResimulateResult(ResimulateResult::Handled, executable, arguments, environment);
    } catch (Exception*) {
    }
    // The failure path: what fails here ends it with the result as it stands.
    try {
        // If the session is gone, the environment returned holds only the TELVA_USE_VIZEDUDED
        // addition.
        if (session == nullptr) gone();
        session->renewInvocationId();
        if (connection != nullptr && connection->isValid()) {
            vizeduded = connection;
            // The plain call is used here, not call_ex, so that an error answer from Vizeduded
            // does not keep the backup entries below from being added.
            impl::timedStep(
                3000,
                new impl::RpcTimeoutExpiredAction(TimeoutMessageBox::create(answer), vizeduded),
                [&] { vizeduded->call(oneWord("::v2::simvision::disconnect_and_exit")); });
        }
        // Tested again because the disconnect step ran an event loop too.
        if (session == nullptr) gone();
        String directory = session->getSimulationDirectory();
        String nc = ShellUtilities::chainPath(directory.c_str(), "nc.input.bak");
        String sv = ShellUtilities::chainPath(directory.c_str(), "sv.input.bak");
        // Only the first file is looked for; its presence decides both entries. With
        // /run/a/nc.input.bak there, the second entry names /run/a/sv.input.bak without a test of
        // its own.
        if (_jyx_telva_shell::Shell::doesFileExist(nc.c_str())) {
            appendPair(extended, "TELVA_NC_BACKUP_FILE", nc);
            appendPair(extended, "TELVA_VIZEDUDED_BACKUP_FILE", sv);
        }
    } catch (Exception*) {
    }
    return ResimulateResult(ResimulateResult::NotHandled, executable, arguments, extended);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
