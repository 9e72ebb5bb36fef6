/*
 * Drives a separate converter process over a Tcl remote-call connection and passes its update
 * callbacks on to listeners. A client's connection carries a builder, which exports the session's
 * settings to ::env, lets the base builder make the connection and enters the client in a
 * process-wide map. Requests go out as Tcl lists; callbacks come back through the map and become
 * listener events. Cancelling, or the closing of the connection, takes the client out of the map,
 * after which callbacks no longer find it.
 */
#include "companions/wave/ConverterClient.h"

#include <sstream>

#include "document/RecordReplay.h"
#include "document/tcl/VariableModels.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// True only while createConverterClient is at work; a nested call then gets null.
_jyx_telva_utl::LocalVariable<bool> ConverterClient::clientIsCreating(false);

namespace {

// Must stay equal to the name that the script below registers its builder under.
const char* kType = "WaveDbConverter";

// The script library's side: the builder class and its registration.
const char* kBuilderScript =
    "pelmar_package_require Utilities\n"
    "pelmar_package_require Net:TcpIp\n"
    "namespace eval ::v2::simulation {\n"
    "    itcl::class ConverterConnectionBuilder {\n"
    "        inherit ::Net::TcpIp::ConnectionBuilder\n"
    "        public method build {} {\n"
    "            ::Application::run_and_wait_for_connection \"WaveDbConverter\" invoke.exe "
    "[list -exename v2.wave_db.converter.main </dev/null >/dev/null 2>/dev/null]\n"
    "        }\n"
    "    }\n"
    "    ConverterConnectionBuilder converterConnectionBuilder\n"
    "}\n"
    "::Net::Ipc::connectionFactory registerBuilder \"WaveDbConverter\" "
    "::v2::simulation::converterConnectionBuilder\n";

// Sets ::env(`name`) to `value`, or unsets it for a null value.
void setEnvironment(const char* name, const String& value) {
    // The leading :: reaches the global array from whatever namespace is current. The command is
    // built as a list, so a value with spaces or brackets stays one word and is not substituted.
    std::string element = std::string("::env(") + name + ")";
    TclObject command = value.isNull()
                            ? TclObject::listOf({"unset", "-nocomplain", element.c_str()})
                            : TclObject::listOf({"set", element.c_str(), value.c_str()});
    command.eval_ex();
}

// The text of the document's variable `name`; null when there is none.
String variableText(Document* document, const char* name) {
    if (document == nullptr) return String();
    auto* model =
        dynamic_cast<_jyx_telva_document::tcl::VariableBasedModel*>(document->getModel(name));
    // A missing document, a missing model and a model of another kind all give null, which
    // setEnvironment turns into an unset.
    return model != nullptr ? model->getString() : String();
}

// The element `index` of a callback's arguments; an empty value when absent.
TclObject argument(const TclObject& args, int index) {
    // A callback sent with one argument thus still yields an event, its second field empty.
    return index < args.getElementCount() ? args.getElement(index) : TclObject("");
}

}  // namespace

ConverterSession::~ConverterSession() {}
ConverterClientListener::~ConverterClientListener() {}

_jyx_telva_tcl::net::ConnectionObjectsMap<ConverterClient>& ConverterClient::converterClientMap() {
    // Kept until exit (held, or the finalizer would take it on its next
    // pass): the callback commands refer to it.
    typedef _jyx_telva_tcl::net::ConnectionObjectsMap<ConverterClient> Map;
    static auto* held = new _jyx_telva_object::ObjRef<Map>(new Map());
    return **held;
}

ConverterClient* ConverterClient::createConverterClient(ConverterSession* session) {
    if (session == nullptr || clientIsCreating) return nullptr;
    _jyx_telva_utl::Local<bool> creating(clientIsCreating, true);
    ConverterClient* client = new ConverterClient(session);
    {
        // Taken and dropped: a client nobody keeps goes with the next pass.
        _jyx_telva_object::ObjRef<ConverterClient> held(client);
    }
    return client;
}

// The builder gets this before construction has ended, but its constructor only stores it; build
// uses it later.
ConverterClient::ConverterClient(ConverterSession* session)
    : session(session),
      connection(new _jyx_telva_tcl::net::RpcConnection(
          kType, new ConverterConnectionBuilder(this, session))) {
    connection->addListener(this);
    init();
}

// Pairs with the addListener of the constructor, so the connection does not keep a listener that
// is gone.
ConverterClient::~ConverterClient() { connection->removeListener(this); }

void ConverterClient::init() {
    // Set only at the end: if a registration throws, the next client goes through all of them
    // again.
    static bool done = false;
    if (done) return;
    converterClientMap().createCommand("::v2::simulation::wave_db_updated",
                                       &ConverterClient::wave_db_updated);
    converterClientMap().createCommand("::v2::simulation::analysis_db_updated",
                                       &ConverterClient::analysis_db_updated);
    TclObject::listOf({"eval", kBuilderScript}).eval_ex();
    done = true;
}

void ConverterClient::addTracks(const TclObject& tracks, bool flag) {
    // The flag travels as 1 or 0 ahead of the tracks, which go in as one element: true with tracks
    // {a b} ends in 1 {a b}.
    TclObject request = TclObject::listOf({"::v2::wave_db::converter::add_tracks", flag ? 1 : 0});
    request << tracks;
    connection->call_ex(request);
}

void ConverterClient::update(unsigned long long value) {
    TclObject request = TclObject::listOf({"::v2::wave_db::converter::update"});
    // Sent as decimal text, which keeps the whole unsigned range, up to 18446744073709551615.
    request << std::to_string(value).c_str();
    connection->call_ex(request);
}

// Uses the same remote command as the form above; only the argument count differs, as in update
// 100 against update 100 250.
void ConverterClient::update(unsigned long long value, unsigned long long reached) {
    TclObject request = TclObject::listOf({"::v2::wave_db::converter::update"});
    request << std::to_string(value).c_str() << std::to_string(reached).c_str();
    connection->call_ex(request);
}

void ConverterClient::cancel() {
    // Out of the map first, so callbacks that arrive during the calls below no longer reach this
    // client. The cancel request needs a valid connection; the close is made either way.
    converterClientMap().removeElement(this);
    if (connection->isValid())
        connection->weakCall(TclObject::listOf({"::v2::wave_db::converter::cancel"}));
    connection->close();
}

void ConverterClient::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    // The connection object is kept, and the client comes back into the map if build runs again.
    converterClientMap().removeElement(this);
}

String ConverterClient::getTclConnectionName() const {
    const TclObject& name = connection->getTclConnection();
    // Before a connection is built the name is null; callers get an empty string then, not a null
    // one.
    return String(name.isNull() ? "" : name.getString());
}

TclObject ConverterClient::wave_db_updated(const TclObject& args) {
    // What the listeners write into documents is the converter's doing, not
    // the user's: never recorded.
    _jyx_telva_document::RecordReplay off(false);
    // Only the first two arguments are passed on; further ones are dropped.
    ConverterClientListener::WaveDatabaseUpdatedEvent event{this, argument(args, 0),
                                                            argument(args, 1)};
    notifyListeners(event);
    return TclObject("");
}

TclObject ConverterClient::analysis_db_updated(const TclObject& args) {
    _jyx_telva_document::RecordReplay off(false);
    ConverterClientListener::AnalysisDatabaseUpdatedEvent event{this, argument(args, 0),
                                                                argument(args, 1)};
    notifyListeners(event);
    return TclObject("");
}

ConverterClient::ConverterConnectionBuilder::ConverterConnectionBuilder(ConverterClient* client,
                                                                        ConverterSession* session)
    : DefaultConnectionBuilder(String(kType), false), client(client), session(session) {}

ConverterClient::ConverterConnectionBuilder::~ConverterConnectionBuilder() {}

// The variables are set before the base build, because a process started there inherits ::env as
// it is at that moment; later changes would not reach it.
TclObject ConverterClient::ConverterConnectionBuilder::build() {
    ConverterClient* owner = client;
    ConverterSession* served = session;
    if (owner == nullptr || served == nullptr) return TclObject();
    Document* document = served->getConverterDocument();
    setEnvironment("CONVERTER_SIMULATION_DIRECTORY", served->getSimulationDirectory());
    // A setting the document lacks is unset, so a value left by an earlier build for another
    // session does not leak into this one.
    setEnvironment("CONVERTER_HAS_DELTAS", variableText(document, "SaveDeltaCycles"));
    setEnvironment("CONVERTER_HAS_COUNTERS", variableText(document, "SaveEventsCounter"));
    setEnvironment("CONVERTER_HAS_EVENT_DEBUGGING", variableText(document, "EnableEventDebugging"));
    setEnvironment("CONVERTER_HAS_STACK_LOGGING", variableText(document, "EnableStackLogging"));
    setEnvironment("CONVERTER_POST_SIMULATION_MODE", variableText(document, "PostSimulationMode"));
    TclObject timeParams;
    timeParams.makeEmptyList();
    // Resolution and tick count share one variable as a two-element list; with 1000 ticks the
    // second element is 1000.
    timeParams << TclObject(served->getTimeResolution())
               << std::to_string(served->getDefaultTimeUnitTicks()).c_str();
    setEnvironment("CONVERTER_TIME_PARAMS", String(timeParams.getString()));
    TclObject made = DefaultConnectionBuilder::build();
    // Not reached when the base build throws, so a client whose connection failed to start is not
    // entered by this build.
    converterClientMap().addElement(owner);
    return made;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
