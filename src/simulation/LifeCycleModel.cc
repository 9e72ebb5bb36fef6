// The life-cycle model: the callbacks through which the debugger side and
// the simulated program reset, restart and quit a run, the attaching of
// external simulator front ends, the end of a restart transaction and the
// SystemC version check of a start (see LifeCycleModel.h).
#include "simulation/LifeCycleModel.h"

#include <sys/stat.h>
#include <tcl.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/external/BorqSimulationControl.h"
#include "companions/external/VizedudedSimulationControl.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "simulation/StartCommands.h"
#include "simulation/SystemCCompatibility.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

_jyx_telva_object::ModelID<LifeCycleModel> LifeCycleModel::ID;

// The model is looked up through the document on each call and not cached, so a closed document
// gives null here instead of a stale pointer.
LifeCycleModel* LifeCycleModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

LifeCycleModel::LifeCycleModel(SimulationSession* owner) : session(owner) {}

LifeCycleModel::~LifeCycleModel() {}

// The mode is bound through a scoped Local, so "reset" holds only while runCommand is on the stack
// and a later ResimulateCommand does not see it.
TclObject LifeCycleModel::resetStarted(const TclObject&) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    // The command may wait in a nested event loop where the document can be closed; this reference
    // keeps it alive until runCommand returns.
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_utl::Local<String> reset(ResimulateCommand::AttachMode, String("reset"));
    DocumentManager::runCommand(owner, ResimulateCommand::ID);
    return TclObject();
}

// Runs the same closing steps as the end of PostElaborationModel::postElaboration: the converter
// is cancelled first, then the clients are refreshed, and the listeners are told last, when the
// clients are already up to date.
TclObject LifeCycleModel::resetFinished(const TclObject&) {
    SimulationSession* live = session;
    if (SimulationSession::getDocument(live) == nullptr) return TclObject();
    // Listeners run arbitrary code and could drop the session, which is still used by the calls
    // that follow.
    _jyx_telva_object::ObjRef<SimulationSession> keep(live);
    if (ConversionModel* conversion = ConversionModel::of(live)) conversion->cancel();
    live->refreshTlmClients();
    live->refreshProfilingClients();
    live->notifyListeners(SimulationSessionListener::ElaborationDone{live});
    return TclObject();
}

TclObject LifeCycleModel::quit(const TclObject& arguments) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    // The default of -1 sends a missing or unreadable N to the other branch: "quit 1" runs
    // QuitCommand, while "quit 0" and a bare "quit" only set BatchCommandCalled to 5.
    if (arguments.getElement(0).getInteger(-1) == 1) {
        _jyx_telva_object::ObjRef<Document> keep(owner);
        DocumentManager::runCommand(owner, QuitCommand::ID);
    } else {
        Interfaces::setIntegerToModel(owner, Interfaces::BatchCommandCalled, 5);
    }
    return TclObject();
}

// The arguments go first because setCommandLineArgs throws on text it refuses; BatchCommandCalled
// then keeps its old value and no run is requested with the wrong arguments.
TclObject LifeCycleModel::resimulate(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return TclObject();
    setCommandLineArgs(arguments);
    Interfaces::setIntegerToModel(owner, Interfaces::BatchCommandCalled, 1);
    return TclObject();
}

// As in resimulate, refused arguments throw before anything is queued. The command goes through
// the deferred queue and not through runCommand, as resetStarted does it.
TclObject LifeCycleModel::restart(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return TclObject();
    setCommandLineArgs(arguments);
    // The debugger's call returns before its run is restarted.
    _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(
        owner, ResimulateCommand::singleton());
    return TclObject();
}

// Needs only the session, not its document: the exit report is stored even when no document is
// left, and the converter step is then skipped because ConversionModel::of gives null.
TclObject LifeCycleModel::atExitCallback(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    live->markAtExit(arguments);
    struct stat recording;
    const String history = getHistoryFileName(live);
    ConversionModel* conversion = ConversionModel::of(live);
    // stat serves only as an existence test; the fields it fills in are not read. Without a
    // history name or file there is no recording to convert, so the converter is left alone.
    if (conversion != nullptr && !history.isEmpty() && ::stat(history.c_str(), &recording) == 0)
        conversion->update(~0ULL);
    // The windows on the run's directory learn that its run has ended: one
    // whose run put nothing into the analysis database says so now as a
    // fact, no longer as data still to come.
    analysis_interface::AnalysisInterface::singleton()->refreshAnalysisData(
        live->getSimulationDirectory());
    return TclObject();
}

TclObject LifeCycleModel::externalSimulatorAttached(const TclObject&) {
    Interfaces::setBooleanToModel(SimulationSession::getDocument(session),
                                  Interfaces::CanContinueWhenGdbBusyFlag, true);
    return TclObject();
}

// A missing KIND reads as the empty string, which creates no control but still enables one that is
// already held.
TclObject LifeCycleModel::externalSimulationControlAttached(const TclObject& arguments) {
    externalSimulationControlAttachedDetached(true, arguments.getElement(0).getString(""));
    return TclObject();
}

TclObject LifeCycleModel::externalSimulationControlDetached(const TclObject& arguments) {
    externalSimulationControlAttachedDetached(false, arguments.getElement(0).getString(""));
    return TclObject();
}

// Joins the words and tracks on the way whether any character is not white space. For example {-n
// 5} gives the text "-n 5 ", while a list of empty words gives only blanks and leaves
// CommandLineArgs as it was.
void LifeCycleModel::setCommandLineArgs(const TclObject& list) {
    StringBuffer joined(256, true);
    bool blank = true;
    for (int i = 0; i < list.getElementCount(); ++i) {
        const char* word = list.getElement(i).getString("");
        joined << word << " ";
        // The scan stops at the first visible character, and blank then stays false for the
        // remaining words. The cast matters because isspace is undefined for negative char values,
        // which bytes above 127 can be.
        for (const char* p = word; *p != '\0' && blank; ++p)
            blank = std::isspace(static_cast<unsigned char>(*p)) != 0;
    }
    if (blank) return;
    const String text(joined);
    const std::string refusal = SimulationParameters::argumentsRefusal(text.c_str());
    // Thrown before the variable is written, so the previous arguments survive a refusal.
    if (!refusal.empty()) Exception::throwException(String(refusal.c_str()));
    Interfaces::setStringToModel(SimulationSession::getDocument(session),
                                 Interfaces::CommandLineArgs, text.c_str());
}

// PostElaborationModel::postElaboration calls this after its listeners have heard of the
// elaboration, so they still see InResimulateTransaction as it was during the restart.
void LifeCycleModel::finishResimulateTransaction(Document* owner) {
    TclObject empty;
    empty.makeEmptyList();
    Interfaces::setListToModel(owner, Interfaces::RestBreakpointList, empty);
    Interfaces::setBooleanToModel(owner, Interfaces::InResimulateTransaction, false);
}

void LifeCycleModel::check_SystemC_compatibility(Document* document) {
    checkSystemCCompatibility(document);
}

void LifeCycleModel::externalSimulationControlAttachedDetached(bool attached, const char* kind) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    // The kind matters only for the first control. Once a "Vizeduded" control is held, an attach
    // of "Borq" creates nothing and enables the Vizeduded one.
    if (live->getExternalSimulationControl() == nullptr) {
        const std::string named(kind);
        if (named == "Vizeduded") {
            live->useExternalSimulationControl(new VizedudedSimulationControl(live));
        } else if (named == "Borq") {
            live->useExternalSimulationControl(new BorqSimulationControl(live));
        }
    }
    // Held by reference for the call below, so that the control outlives its own on_enabled or
    // on_disabled even if the session lets go of it meanwhile.
    _jyx_telva_object::ObjRef<SimulationSession::ExternalSimulationControl> control(
        live->getExternalSimulationControl());
    // Reached without a control when the kind is unknown and none was made before.
    if (control == nullptr) return;
    if (attached) {
        control->on_enabled();
    } else {
        control->on_disabled();
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
