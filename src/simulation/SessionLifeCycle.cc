// The session's life cycle: the callbacks through which the debugger side
// and the simulated program reset, restart and quit a run, the attaching of
// external simulator front ends, the end of a restart transaction and the
// SystemC version check of a start (see SimulationSession.h).
#include <sys/stat.h>
#include <tcl.h>

#include <cstdlib>
#include <string>

#include "companions/external/BorqSimulationControl.h"
#include "companions/external/VizedudedSimulationControl.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/ConversionModel.h"
#include "simulation/SimulationSession.h"
#include "simulation/StartCommands.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The families of SystemC builds, in the order they are tried: two versions
// fit when the first family that names either names both.
const char* const kSystemCFamilies[] = {"hqo*", "nc*", "socd*"};

// Glob match, with case counting: "nc*" takes "nc8" but not "NC8". A null version fits no family
// and is kept away from Tcl_StringMatch, which needs a C string.
bool matchesFamily(const char* family, const String& version) {
    return !version.isNull() && Tcl_StringMatch(version.c_str(), family) != 0;
}

}  // namespace

// A reset goes through the ordinary resimulate command; only AttachMode, set to "reset" for the
// length of the call, tells the command which kind of restart it is.
TclObject SimulationSession::resetStarted(const TclObject&) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    // Holds the document until the command has returned, even if the command drops other
    // references to it.
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_utl::Local<String> reset(ResimulateCommand::AttachMode, String("reset"));
    DocumentManager::runCommand(owner, ResimulateCommand::ID);
    return TclObject();
}

// The order matters: the conversion is cancelled before the clients refresh, and the listeners
// hear ElaborationDone last, when the clients have already been refreshed.
TclObject SimulationSession::resetFinished(const TclObject&) {
    if (getDocument() == nullptr) return TclObject();
    if (ConversionModel* conversion = ConversionModel::of(this)) conversion->cancel();
    refreshTlmClients();
    refreshProfilingClients();
    notifyListeners(SimulationSessionListener::ElaborationDone{this});
    return TclObject();
}

// A first word of 1 runs the quit command at once. Any other value only leaves 5 in
// BatchCommandCalled, and so does a word that is no integer, since it reads as -1.
TclObject SimulationSession::quit(const TclObject& arguments) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    if (arguments.getElement(0).getInteger(-1) == 1) {
        _jyx_telva_object::ObjRef<Document> keep(owner);
        DocumentManager::runCommand(owner, QuitCommand::ID);
    } else {
        setIntegerToModel(owner, BatchCommandCalled, 5);
    }
    return TclObject();
}

// Runs nothing itself: it leaves 1 in BatchCommandCalled. The arguments are stored first, so that
// whoever acts on the flag finds the new ones.
TclObject SimulationSession::resimulate(const TclObject& arguments) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    setCommandLineArgs(arguments);
    setIntegerToModel(owner, BatchCommandCalled, 1);
    return TclObject();
}

// The arguments are stored before the command is scheduled, because it reads the session only
// later, after this call has returned.
TclObject SimulationSession::restart(const TclObject& arguments) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    setCommandLineArgs(arguments);
    // The debugger's call returns before its run is restarted.
    _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(
        owner, ResimulateCommand::singleton());
    return TclObject();
}

TclObject SimulationSession::atExitCallback(const TclObject& arguments) {
    // Set before anything else: from here on runGoingOnAsked no longer reports this run as going
    // on, even while the debugger's target is still alive.
    isAtExit = true;
    atExitReport = arguments;
    struct stat recording;
    const String history = getHistoryFileName();
    ConversionModel* conversion = ConversionModel::of(this);
    // The conversion is brought up to date only when the recording exists; a run that recorded
    // nothing leaves it alone. The argument is the largest unsigned long long value.
    if (conversion != nullptr && !history.isEmpty() && ::stat(history.c_str(), &recording) == 0)
        conversion->update(~0ULL);
    return TclObject();
}

TclObject SimulationSession::externalSimulatorAttached(const TclObject&) {
    setBooleanToModel(getDocument(), CanContinueWhenGdbBusyFlag, true);
    return TclObject();
}

TclObject SimulationSession::externalSimulationControlAttached(const TclObject& arguments) {
    externalSimulationControlAttachedDetached(true, String(arguments.getElement(0).getString("")));
    return TclObject();
}

TclObject SimulationSession::externalSimulationControlDetached(const TclObject& arguments) {
    externalSimulationControlAttachedDetached(false, String(arguments.getElement(0).getString("")));
    return TclObject();
}

// The control is made on the first call that names a known kind, whether it attaches or detaches.
// Once there is one, the kind is not looked at again and the call only enables or disables that
// control. An unknown kind with no control yet does nothing.
void SimulationSession::externalSimulationControlAttachedDetached(bool attached,
                                                                  const String& kind) {
    if (externalControl == nullptr) {
        if (kind == "Vizeduded") {
            useExternalSimulationControl(new VizedudedSimulationControl(this));
        } else if (kind == "Borq") {
            useExternalSimulationControl(new BorqSimulationControl(this));
        }
    }
    // Taken after the control may have been made, and held so that it outlives its own callback
    // even if the session lets go of it meanwhile.
    _jyx_telva_object::ObjRef<ExternalSimulationControl> control(externalControl);
    if (control == nullptr) return;
    if (attached) {
        control->on_enabled();
    } else {
        control->on_disabled();
    }
}

// The list of remaining breakpoints is emptied before the flag falls, so that whoever reacts to
// the end of the transaction finds no leftovers. The value stored is a real empty list, not the
// null value.
void SimulationSession::finishResimulateTransaction() {
    Document* owner = getDocument();
    TclObject empty;
    empty.makeEmptyList();
    setListToModel(owner, RestBreakpointList, empty);
    setBooleanToModel(owner, InResimulateTransaction, false);
}

void SimulationSession::check_SystemC_compatibility() {
    String required = getStringFromModel(getDocument(), SystemCVersion);
    const char* fromEnvironment = std::getenv("V2_SYSTEMC_VERSION");
    String running = fromEnvironment != nullptr ? String(fromEnvironment) : String();
    // Passes when neither side names a version or both name the same one. When just one is named,
    // the families below decide.
    if (required.isNull() == running.isNull() && (required.isNull() || required == running)) return;
    for (const char* family : kSystemCFamilies) {
        bool requiredIn = matchesFamily(family, required);
        bool runningIn = matchesFamily(family, running);
        if (!requiredIn && !runningIn) continue;
        // The first family that fits either side settles it: "nc8" against "nc9" passes, "hqo2"
        // against "nc8" throws at "hqo*", and "nc8" against no version throws at "nc*". Two
        // versions outside all families, such as "2.2" and "2.3", leave the loop without an error.
        if (requiredIn && runningIn) return;
        StringBuffer message(256, true);
        message << "Wrong SystemC version: " << (running.isNull() ? "" : running.c_str())
                << ".\nPlease invoke Telva with " << (required.isNull() ? "" : required.c_str())
                << ".";
        Exception::throwException(String(message));
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
