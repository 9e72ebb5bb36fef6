// Connections, the connection table and the manager's mirror. See
// Connection.h for the states and invariants.
#include "tcl/net/Connection.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>

#include "object/Finalizer.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/OneTime.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {
namespace net {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::currentInterp;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

namespace {

// The connection table: library object text -> the Connection entered under
// it (not owned).
_jyx_telva_utl::StringHashMap<Connection*>& table() {
    // The map is allocated on first use and never deleted, so a Connection destroyed during
    // process exit can still reach it.
    static auto* entries = new _jyx_telva_utl::StringHashMap<Connection*>;
    return *entries;
}

// Library object text -> how many live Connections hold it.
_jyx_telva_utl::StringHashMap<int>& holders() {
    // Several Connections may hold one library object. An entry is erased when its count falls to
    // zero, so a missing entry means that nobody holds the object, which is what close() tests.
    static auto* counts = new _jyx_telva_utl::StringHashMap<int>;
    return *counts;
}

// Every live Connection, for the invariant checks.
_jyx_telva_utl::PointerHashSet<Connection*>& liveConnections() {
    static auto* connections = new _jyx_telva_utl::PointerHashSet<Connection*>;
    return *connections;
}

String textOf(const TclObject& value) { return String(value.getString()); }

// [object method], evaluated without throwing.
TclObject ask(const TclObject& connection, const char* method) {
    TclObject command;
    command << TclObject(connection.getString()) << method;
    return command.eval();
}

// Notifies the listeners of a connection; an Exception of one listener is
// dropped (Model does that) and the walk goes on.
template <class E>
void notify(Connection* connection) {
    E event{connection};
    connection->notifyListeners(event);
}

// The command procedure of ::net::on_connection_event.
int onConnectionEventCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (interp == nullptr) return TCL_ERROR;
    // For the length of this call the calling interpreter is the current one, and finalization is
    // held off while listeners run.
    Local<Tcl_Interp*> calling(currentInterp, interp);
    Local<bool> noFinalization(Finalizer::getPreventFinalization(), true);
    Tcl_ResetResult(interp);
    // objv[0] is the command's own name, so three arguments make objc 4. Further arguments are
    // accepted and ignored.
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "connection event data");
        return TCL_ERROR;
    }
    // Tcl calls this procedure from C code, through which a C++ exception must not unwind; it
    // becomes a Tcl error here.
    try {
        Connection::on_connection_event(TclObject(objv[1]), TclObject(objv[2]), TclObject(objv[3]));
    } catch (Exception* e) {
        return TclObject::returnExceptionAsTclError(e);
    }
    return TCL_OK;
}

}  // namespace

// ---- Listener and builder interfaces ----------------------------------------------

ConnectionListener::~ConnectionListener() {}
void ConnectionListener::fire(const ConnectionClosedEvent&) {}
void ConnectionListener::fire(const ConnectionOpenedEvent&) {}
void ConnectionListener::fire(const AnswerReadyEvent&) {}

ConnectionManagerListener::~ConnectionManagerListener() {}

ConnectionBuilder::~ConnectionBuilder() {}
// The null answer means that nothing is available yet: startInBackground() then keeps waiting for
// an announcement.
TclObject ConnectionBuilder::buildInBackground() { return TclObject(); }
void ConnectionBuilder::connectionClosed() {}

DefaultConnectionBuilder::DefaultConnectionBuilder(const String& name, bool reuseExisting)
    : name(name), reuseExisting(reuseExisting) {}

DefaultConnectionBuilder::~DefaultConnectionBuilder() {}

TclObject DefaultConnectionBuilder::build() {
    TclObject command;
    // With `reuseExisting` set and the name "x" the command is "::Net::Ipc::connectionManager
    // getCreateConnection x"; otherwise the middle word is createNewConnection.
    command << "::Net::Ipc::connectionManager"
            << (reuseExisting ? "getCreateConnection" : "createNewConnection") << name;
    // Re-enters Tcl; the library's builder may wait in the event loop.
    return command.eval_ex();
}

// ---- The manager --------------------------------------------------------------------

ConnectionManager* ConnectionManager::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<ConnectionManager>* holder = nullptr;
    // The holder is never deleted, so its reference keeps the manager alive for Connections that
    // register or go away late.
    _jyx_telva_utl::impl::createOnce(
        state, holder, [] { return new ObjRef<ConnectionManager>(new ConnectionManager); });
    return holder->operator->();
}

ConnectionManager::ConnectionManager() {
    // The library's announcements have no command to call before the first singleton(). Both
    // Connection constructors call it, so the commands exist before any connection can wait for an
    // object.
    TclObject::createCommand("::_tcl_net_ConnectionManager_CONNECTION_CREATED",
                             &ConnectionManager::connection_created);
    TclObject::createCommand("::_tcl_net_ConnectionManager_CONNECTION_REMOVED",
                             &ConnectionManager::connection_removed);
    TclObject::createCommand("::_tcl_net_ConnectionManager_CONNECTION_REFUSED",
                             &ConnectionManager::connection_refused);
}

ConnectionManager::~ConnectionManager() {}

TclObject ConnectionManager::connection_created(const TclObject& arguments) {
    // The event carries the object's text, not the Tcl object. A Connection waiting for that name
    // rebuilds the object from the text in its fire().
    ConnectionCreatedEvent event{String(arguments.getElement(0).getString())};
    singleton()->notifyListeners(event);
    return TclObject();
}

TclObject ConnectionManager::connection_removed(const TclObject& arguments) {
    ConnectionRemovedEvent event{String(arguments.getElement(0).getString())};
    singleton()->notifyListeners(event);
    return TclObject();
}

TclObject ConnectionManager::connection_refused(const TclObject& arguments) {
    std::string line = "Refused the connection from ";
    line += arguments.getElement(0).getString();
    line += " port ";
    line += arguments.getElement(1).getString();
    line += ": ";
    line += arguments.getElement(2).getString();
    // One line whatever the texts hold.
    for (char& c : line) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
        // compare below 0x20 and be blanked. A newline (0x0A) does become a blank.
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    V2_DEBUG(net) << line.c_str() << "\n";
    return TclObject();
}

TclObject ConnectionManager::getConnectionByName(const String& name) {
    TclObject command;
    command << "::Net::Ipc::connectionManager"
            << "getConnections";
    TclObject connections = command.eval();
    int count = connections.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject connection = connections.getElement(i);
        // Each comparison asks the object for its major name through Tcl, and the first match in
        // the library's order wins.
        if (Connection::getConnectionName(connection) == name) return connection;
    }
    return TclObject();
}

// ---- Connection -----------------------------------------------------------------------

Connection::Connection(const String& name, ConnectionBuilder* builder)
    : waitingForConnection(false), building(false), name(name), builder(builder) {
    liveConnections().insert(this);
    ConnectionManager::singleton()->addListener(this);
}

Connection::Connection(const String& name, const TclObject& connection)
    : waitingForConnection(false), building(false), name(name) {
    liveConnections().insert(this);
    ConnectionManager::singleton()->addListener(this);
    setTclConnection(connection);
    // An object that is no longer valid stays held and counted, but it is not entered in the
    // table, so no events are routed to this connection.
    if (isValid()) {
        enterInTable();
        addConnectionListeners();
    }
}

Connection::~Connection() {
    // close() takes this connection out of the table and the holder counts, and tells the
    // listeners if an object was held. The erase comes after it, so a table entry never names a
    // connection missing from the live set.
    close();
    liveConnections().erase(this);
}

bool Connection::isValid() const {
    if (tclConnection.isNull()) return false;
    // An answer that does not read as a boolean counts as not valid.
    return ask(tclConnection, "isValid").getBoolean(false);
}

bool Connection::makeValid() {
    setupCommands();
    if (isValid()) return true;
    // A nested call while the builder waits (from the nested event loop)
    // must not start a second companion.
    if (building) return false;
    // The held object is missing or no longer valid. Its entry goes before the builder runs, so a
    // late event of the old object does not reach this connection during the nested event loop.
    removeFromTable();
    if (builder == nullptr) return false;
    // Set before build(), because fire() adopts an announced object only while this flag is up.
    waitingForConnection = true;
    building = true;
    TclObject built;
    try {
        // Re-enters Tcl; may spin a nested event loop, in which the library's
        // announcement may already adopt an object (fire below).
        built = builder->build();
    } catch (Exception*) {
        // If `building` stayed set after a failure, every later makeValid() without a valid object
        // would return false at the check above.
        building = false;
        waitingForConnection = false;
        throw;
    }
    building = false;
    // If fire() has already adopted this same object, the count drops from 1 to 0 and returns to
    // 1, and the table entry removed on the way is made again below.
    setTclConnection(built);
    // Only the presence of an object is tested: true does not mean that isValid() was asked again.
    bool obtained = !tclConnection.isNull();
    if (obtained) {
        enterInTable();
        addConnectionListeners();
    }
    waitingForConnection = false;
    return obtained;
}

void Connection::startInBackground() {
    if (builder == nullptr || building) return;
    // Raised before the call, since the announcement may arrive while the builder is still
    // running. It stays up after a null answer, so that fire() can adopt the object later.
    waitingForConnection = true;
    TclObject available;
    try {
        available = builder->buildInBackground();
    } catch (Exception*) {
        waitingForConnection = false;
        throw;
    }
    // An object available at once is collected by the next makeValid().
    if (!available.isNull()) waitingForConnection = false;
}

void Connection::close() {
    // From here on a late announcement is no longer adopted.
    waitingForConnection = false;
    if (tclConnection.isNull()) return;
    TclObject old = tclConnection;
    // Dropping the object comes first for two reasons. The count below then covers just the other
    // holders: with two, the first close() leaves 1 and the object open, and the second sends
    // "close". And a CONNECTION_CLOSED event raised by that command finds no table entry, so the
    // listeners hear of the closing once, from the call below.
    setTclConnection(TclObject());
    if (holders().count(textOf(old)) == 0) ask(old, "close");
    notifyConnectionClosed();
}

void Connection::abort() {
    waitingForConnection = false;
    // Unlike close(), this keeps the object and its table entry and notifies nobody itself; a
    // closing event from the library can still find this connection.
    if (!tclConnection.isNull()) ask(tclConnection, "abort");
}

int Connection::getPid() const {
    TclObject command;
    command << "::Net::Ipc::getConnectionProcessId" << TclObject(tclConnection.getString());
    // -1 stands for an answer that does not read as a number.
    return int(command.eval().getLong(-1));
}

String Connection::getConnectionName(const TclObject& connection) {
    if (connection.isNull()) return String();
    TclObject major = ask(connection, "getMajorName");
    return major.isNull() ? String() : String(major.getString());
}

void Connection::addConnectionListeners() {
    // The command must exist before the library can call it: an adopting
    // constructor may come before any makeValid() or announcement.
    setupCommands();
    TclObject command;
    command << "::Utilities::CallbackListener::addNewListener"
            << TclObject(tclConnection.getString()) << "::net::on_connection_event";
    command.eval();
}

void Connection::setupCommands() {
    static bool created = false;
    if (created) return;
    // The flag is static, so the command is created once per process, however many connections
    // come through here.
    created = true;
    TclObject::createCommand("::net::on_connection_event", onConnectionEventCommand, nullptr,
                             nullptr);
}

void Connection::on_connection_event(const TclObject& connection, const TclObject& event,
                                     const TclObject&) {
    if (event.isNull() || connection.isNull()) return;
    // The event reaches one Connection at most, the one entered under the object's text. Finding
    // none is normal, for example after close().
    Connection* target = findConnection(textOf(connection));
    if (target == nullptr) return;
    const char* word = event.getString();
    if (strcmp(word, "CONNECTION_CLOSED") == 0) {
        target->notifyConnectionClosed();
    } else if (strcmp(word, "CONNECTION_OPENED") == 0) {
        target->notifyConnectionOpened();
    } else if (strcmp(word, "ANSWER_READY") == 0) {
        target->notifyAnswerReady();
    }
}

void Connection::notifyConnectionOpened() { notify<ConnectionOpenedEvent>(this); }

void Connection::notifyAnswerReady() { notify<AnswerReadyEvent>(this); }

void Connection::notifyConnectionClosed() {
    // The object is not dropped here. When the library reports the closing, it stays held until
    // close(), makeValid() or an adoption replaces it, and isValid() tells its state meanwhile.
    waitingForConnection = false;
    // The builder hears of the closing before the listeners, so a listener that calls makeValid()
    // at once meets a builder that already knows.
    if (builder != nullptr) builder->connectionClosed();
    notify<ConnectionClosedEvent>(this);
}

void Connection::fire(const ConnectionCreatedEvent& event) {
    setupCommands();
    // The flag is tested first, which spares idle connections a Tcl call on each announcement. A
    // connection whose object is still valid does not exchange it.
    if (!waitingForConnection || isValid()) return;
    if (event.connection.isNull()) return;
    TclObject created(event.connection);
    if (getConnectionName(created) != name) return;
    setTclConnection(created);
    // Lowered before the listeners are added, which evaluates Tcl: a further announcement arriving
    // there is not adopted over this one.
    waitingForConnection = false;
    enterInTable();
    addConnectionListeners();
}

// Nothing to do: the closing of a held object arrives through on_connection_event() instead.
void Connection::fire(const ConnectionRemovedEvent&) {}

Connection* Connection::findConnection(const String& text) {
    auto entry = table().find(text);
    return entry == table().end() ? nullptr : entry->second;
}

void Connection::setTclConnection(const TclObject& connection) {
    if (!tclConnection.isNull()) {
        // Must precede the assignment below, because removeFromTable() finds its entry by the text
        // of the object still held.
        removeFromTable();
        String old = textOf(tclConnection);
        auto count = holders().find(old);
        assert(count != holders().end() && "a held object is counted");
        if (--count->second == 0) holders().erase(count);
    }
    tclConnection = connection;
    // A text not yet counted starts at 0 and becomes 1. The table is left alone: callers enter the
    // new object themselves when events should reach this connection.
    if (!tclConnection.isNull()) ++holders()[textOf(tclConnection)];
}

// Overwrites an entry made by another Connection for the same object, so the latest to enter
// receives the events.
void Connection::enterInTable() { table()[textOf(tclConnection)] = this; }

void Connection::removeFromTable() {
    auto entry = table().find(textOf(tclConnection));
    // The entry may by now belong to another Connection holding the same object; erasing it would
    // cut that one off from its events.
    if (entry != table().end() && entry->second == this) table().erase(entry);
}

void Connection::checkInvariants() {
#ifndef NDEBUG
    // The check runs from the table to the connections and not back, since an object may be held
    // without being entered.
    for (const auto& entry : table()) {
        assert(liveConnections().count(entry.second) != 0 && "table entries name live connections");
        assert(textOf(entry.second->tclConnection) == entry.first &&
               "a table entry's connection holds the object of that text");
    }
    _jyx_telva_utl::StringHashMap<int> counted;
    for (Connection* connection : liveConnections()) {
        if (!connection->tclConnection.isNull()) ++counted[textOf(connection->tclConnection)];
    }
    // Equal sizes, together with each counted text being found below, rule out leftover entries in
    // holders().
    assert(counted.size() == holders().size() && "every held object is counted once");
    for (const auto& count : counted) {
        auto recorded = holders().find(count.first);
        assert(recorded != holders().end() && recorded->second == count.second &&
               "holder counts match the connections");
    }
#endif
}

}  // namespace net
}  // namespace _jyx_telva_tcl
