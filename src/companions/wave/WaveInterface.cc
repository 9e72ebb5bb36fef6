// The viewer interface (see WaveInterface.h).
#include "companions/wave/WaveInterface.h"

#include <cstdlib>

#include "companions/wave/WaveConnection.h"
#include "companions/wave/WaveMessages.h"
#include "document/Document.h"
#include "tcl/HelpUtilities.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_wave {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
namespace m = messages;

// Turns requests about waves into remote calls on the shared viewer connection and tells listeners
// when the viewer's list of waves may have changed. A request checks its input, asks
// WaveConnection::get for the connection, wraps its values with the functions of WaveMessages and
// sends the result through call_ex or call. WaveConnection::get adds the single instance as a
// listener to a connection it makes, so the close of that connection ends in
// notifyWaveListChanged, as the viewer's Tcl callback does. The only state an instance adds of its
// own is the number of the next wave.
WaveInterfaceListener::~WaveInterfaceListener() {}

namespace {

// The script sourced by initializeTcl, under V2_HOME.
const char kClientScript[] = "tcl/wave_client/init.tcl";

// {scall COM/owz/wfe/RemoteInterface METHOD DESCRIPTOR ARGUMENT...}.
TclObject remoteInterfaceCall(const char* method, const char* descriptor,
                              std::initializer_list<TclObject> arguments) {
    return m::staticCall(m::kRemoteInterface, method, descriptor, arguments);
}

// The document's identifier as an int expression.
TclObject documentId(Document* document) { return m::intValue(document->getID()); }

}  // namespace

// ---- The singleton and the callbacks --------------------------------------------

WaveInterface* WaveInterface::singleton() {
    // The holder is never deleted, so no static destructor drops this reference while other exit
    // code may still ask for the instance.
    static auto* held = new _jyx_telva_object::ObjRef<WaveInterface>();
    if (*held == nullptr) {
        *held = new WaveInterface();
        // Runs after the instance is stored: a script step or callback that asks for the singleton
        // meanwhile gets this instance and does not make a second one.
        initializeTcl();
    }
    return *held;
}

WaveInterface::WaveInterface() : nextWaveNumber(1) {}

WaveInterface::~WaveInterface() {}

void WaveInterface::initializeTcl() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call while the script is being sourced returns at once. It
    // also means that a failed set-up is not tried again.
    done = true;
    TclObject::createCommand("::wave::on_destroyed", &WaveInterface::onDestroyed);
    TclObject::createCommand("::wave::show_help_topic", &WaveInterface::showHelpTopic);
    TclObject source;
    source << "source"
           << _jyx_telva_utl::ShellUtilities::chainPath(std::getenv("V2_HOME"), kClientScript);
    // A failure of the script leaves the commands in place.
    source.eval();
}

TclObject WaveInterface::onDestroyed(const TclObject&) {
    singleton()->notifyWaveListChanged();
    return TclObject();
}

TclObject WaveInterface::showHelpTopic(const TclObject& arguments) {
    _jyx_telva_utl::help::HelpUtilities::open_online_help(arguments.getString(), "");
    return TclObject();
}

void WaveInterface::notifyWaveListChanged() { notifyListeners(WaveListChangedEvent()); }

void WaveInterface::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    notifyWaveListChanged();
}

// ---- Requests ---------------------------------------------------------------------

String WaveInterface::createWaveObj(Document* document, const String& simulationDirectory,
                                    const String& waveFile) {
    if (document == nullptr) return String();
    // The number is used up before the request, whatever becomes of it.
    StringBuffer name(32, true);
    // The increment comes before the call, which may wait in a nested event loop: another creation
    // run there gets a different name. The first two creations are "wave1" and "wave2".
    name << "wave" << nextWaveNumber++;
    String waveName(name);
    // With false, every path of get answers a connection, hence no null test. When call_ex throws,
    // the notification below is skipped.
    WaveConnection* connection = WaveConnection::get(false);
    connection->call_ex(remoteInterfaceCall(
        "Wave", "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
        {m::text(waveName), documentId(document), m::text(simulationDirectory),
         m::text(waveFile)}));
    notifyWaveListChanged();
    return waveName;
}

TclObject WaveInterface::getWaveInfoList() {
    // Also null while a started viewer has not connected yet, so a query made then answers the
    // empty value at once and does not join the wait.
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return TclObject();
    return connection->call_ex(
        remoteInterfaceCall("get_wave_info_list", "()Ljava/lang/String;", {}));
}

TclObject WaveInterface::getWaveInfoListViewingSimulation(Document* document) {
    if (document == nullptr) return TclObject();
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return TclObject();
    return connection->call_ex(remoteInterfaceCall(
        "get_wave_info_list_viewing_simulation", "(I)Ljava/lang/String;", {documentId(document)}));
}

void WaveInterface::setAcquireMode(const String& mode) {
    // Tested before get(false), because the call on its connection could start a viewer with no
    // mode to send.
    if (mode.isNull()) return;
    WaveConnection* connection = WaveConnection::get(false);
    connection->call_ex(
        remoteInterfaceCall("set_acquire_mode", "(Ljava/lang/String;)V", {m::text(mode)}));
}

void WaveInterface::destroyWaves(const TclObject& names) {
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    // The non-throwing call: a failure is silent.
    connection->call(remoteInterfaceCall("destroy_waves", "([Ljava/lang/String;)V", {names}));
}

void WaveInterface::refreshWavesViewingSimulation(
    Document* document, const _jyx_telva_sctime::SimTimeWithDelta& currentTime,
    const _jyx_telva_sctime::TimeParams& params,
    const _jyx_telva_sctime::SimTimeWithDelta& lastEventTime) {
    if (document == nullptr) return;
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    // Both operands are lvalues of one type, so the reference binds to the chosen argument itself,
    // without a copy. The last event time is taken as it is, with no validity test of its own.
    const _jyx_telva_sctime::SimTimeWithDelta& time =
        currentTime.isValid() ? currentTime : lastEventTime;
    _jyx_telva_sctime::TimeRepresentation shown = time.getTimeRepresentation(params);
    // The unit and its name are both tested before the name is read. The null word fills the place
    // of a missing name, so the magnitude and precision after it keep their positions among the
    // nine arguments.
    TclObject unit = shown.unit != nullptr && shown.unit->name != nullptr
                         ? m::text(String(shown.unit->name))
                         : m::null();
    connection->call_ex(remoteInterfaceCall(
        "refresh_waves_viewing_simulation", "(IJJJDJLjava/lang/String;DI)V",
        {documentId(document), m::longValue(int64_t(time.getTicks())),
         m::longValue(int64_t(time.getSecondCount())), m::longValue(int64_t(time.getDeltaCount())),
         m::doubleValue(params.resolution), m::longValue(int64_t(params.ticksPerDefaultUnit)), unit,
         m::doubleValue(double(shown.magnitude)), m::intValue(shown.precision)}));
}

void WaveInterface::destroyWavesViewingSimulation(Document* document) {
    if (document == nullptr) return;
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    try {
        connection->call_ex(remoteInterfaceCall("destroy_waves_viewing_simulation", "(I)V",
                                                {documentId(document)}));
    } catch (Exception* e) {
        // Built as a list, so the message stays one word whatever blanks or brackets the
        // exception's text holds, and none of it is run as script.
        TclObject box;
        box << "tk_messageBox"
            << "-message" << (String("Error: cannot save wave ") + e->toString()) << "-title"
            << "Error"
            << "-type"
            << "ok"
            << "-icon"
            << "error";
        // Its answer and its own failure are of no interest.
        box.eval();
    }
}

void WaveInterface::syncTimeWaves(Document* document, int64_t first, int64_t second,
                                  int64_t third) {
    if (document == nullptr) return;
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    // The three numbers go out in the order given, without a range check or a conversion of units.
    connection->call_ex(remoteInterfaceCall(
        "sync_time_waves", "(IJJJ)V",
        {documentId(document), m::longValue(first), m::longValue(second), m::longValue(third)}));
}

void WaveInterface::prepareForResimulate(Document* document, const String& simulationDirectory,
                                         bool littleEndian, bool removeLeadingZeroes) {
    if (document == nullptr) return;
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    // The descriptor declares both flags as int ("II"), so true and false travel as {int 1} and
    // {int 0}.
    connection->call_ex(remoteInterfaceCall(
        "prepare_for_resimulate", "(ILjava/lang/String;II)V",
        {documentId(document), m::text(simulationDirectory), m::intValue(littleEndian ? 1 : 0),
         m::intValue(removeLeadingZeroes ? 1 : 0)}));
    // Reached only when the request has returned; an exception from it leaves the listeners
    // untold.
    notifyWaveListChanged();
}

void WaveInterface::reacquire(Document* document, const TclObject& signals) {
    if (document == nullptr) return;
    WaveConnection* connection = WaveConnection::get(true);
    if (connection == nullptr) return;
    connection->call_ex(remoteInterfaceCall("reacquire", "(I[LCOM/owz/wfe/sim/SignalDescription;)V",
                                            {documentId(document), signals}));
}

}  // namespace _jyx_telva_wave
