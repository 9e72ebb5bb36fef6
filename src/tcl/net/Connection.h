// The program's side of the connections to companion processes: one
// Connection per companion, the process-wide mirror of the connection
// library's manager, and the builders through which a connection gets its
// library object.
//
// The transport is the installation's connection library (the `::Net::`
// procedures, v2home/tcl/Net/Ipc.tcl in the stand-in installation). A
// library connection object is a Tcl word naming a command whose methods
// (isValid, close, abort, getMajorName, call, ...) act on the connection.
// Two texts identify a connection and must not be confused:
//   - the connection type name ("Gdb", "DirectoryMonitor"): the Connection's
//     name, which the library answers as the object's major name;
//   - the text of the library object: the key of the connection table and
//     the Tcl connection name that owners report (ConnectionObjectsMap.h).
//
// States of a Connection:
//
//   state    tclConnection      waitingForConnection  table entry
//   empty    null               false                 none
//   waiting  null or invalid    true                  none, or the old one
//   bound    valid object       false                 yes, listener registered
//   stale    no longer valid    false                 the old entry stays
//
// Transitions: construction with a builder gives empty; the adopting
// constructor gives bound (an invalid object is kept without an entry);
// startInBackground() with a builder that starts a companion gives waiting;
// adoption on the library's created-connection announcement, or makeValid(),
// gives bound; close() gives empty from any state; the library's
// CONNECTION_CLOSED event leaves the object (stale); abort() only clears the
// waiting flag. Destruction closes.
//
// Invariants (checkInvariants, debug builds):
//   1. A table entry under a text T names a live Connection whose
//      tclConnection has the text T.
//   2. The holder count of a text is the number of live Connections whose
//      tclConnection has that text.
//
// Decisions beyond the library's contract:
//   - Removing a table entry (close, rebuild, adoption) removes it only when
//     it names this connection; a connection that shares its object with
//     another leaves the other's entry alone.
//   - close() sends the library's close only when no other Connection holds
//     the same object.
//   - While makeValid() runs its builder (which may wait in a nested event
//     loop), a nested makeValid() on the same connection does not build a
//     second time: it answers whether the connection is valid by then.
//
// Re-entry: every request to the library is a Tcl evaluation; the builders
// may spin nested event loops, during which the library's announcements and
// events (and anything else) run.
//
// Main thread only; nothing is locked.
#ifndef TCL_NET_CONNECTION_H
#define TCL_NET_CONNECTION_H

#include <tcl.h>

#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace net {

class Connection;

// The events of one connection; `connection` is the connection that fires.
struct ConnectionClosedEvent {
    Connection* connection;
};
struct ConnectionOpenedEvent {
    Connection* connection;
};
struct AnswerReadyEvent {
    Connection* connection;
};

// Listener of a connection's events; every operation does nothing unless
// overridden.
class ConnectionListener : public _jyx_telva_object::DefaultObject {
  public:
    ~ConnectionListener() override;
    virtual void fire(const ConnectionClosedEvent& event);
    virtual void fire(const ConnectionOpenedEvent& event);
    virtual void fire(const AnswerReadyEvent& event);
};

// The library made or removed a connection; `connection` is the text of its
// library object.
struct ConnectionCreatedEvent {
    _jyx_telva_utl::String connection;
};
struct ConnectionRemovedEvent {
    _jyx_telva_utl::String connection;
};

class ConnectionManagerListener : public _jyx_telva_object::DefaultObject {
  public:
    ~ConnectionManagerListener() override;
    virtual void fire(const ConnectionCreatedEvent& event) = 0;
    virtual void fire(const ConnectionRemovedEvent& event) = 0;
};

// Produces a connection's library object.
class ConnectionBuilder : public _jyx_telva_object::DefaultObject {
  public:
    ~ConnectionBuilder() override;
    // The library object, or null when none could be made. May throw an
    // Exception with the reason, and may spin a nested event loop.
    virtual _jyx_telva_tcl::utl::TclObject build() = 0;
    // Starts making the object without waiting for it: an object available
    // at once, or null when it will be announced later. The default starts
    // nothing and returns null.
    virtual _jyx_telva_tcl::utl::TclObject buildInBackground();
    // The connection closed; the default does nothing.
    virtual void connectionClosed();
};

// A builder that asks the library's connection manager for a connection of
// the type `name`: an existing one or a new one when `reuseExisting`, always
// a new one otherwise (made by the builder registered in the library for
// that type).
class DefaultConnectionBuilder : public ConnectionBuilder {
  public:
    DefaultConnectionBuilder(const _jyx_telva_utl::String& name, bool reuseExisting);
    ~DefaultConnectionBuilder() override;
    // The manager's answer; a Tcl error throws an Exception with the
    // library's message.
    _jyx_telva_tcl::utl::TclObject build() override;

  private:
    _jyx_telva_utl::String name;
    bool reuseExisting;
};

// The mirror of the library's connection manager: tells its listeners (every
// Connection among them) when the library makes or removes a connection.
class ConnectionManager : public _jyx_telva_object::Model<ConnectionManagerListener> {
  public:
    // The one manager, made at the first call (which creates the Tcl commands
    // ::_tcl_net_ConnectionManager_CONNECTION_CREATED, _REMOVED and _REFUSED
    // in the current interpreter) and kept for the life of the process.
    static ConnectionManager* singleton();
    ~ConnectionManager() override;

    // The functions of the two Tcl commands: the first argument is the
    // library object; every live listener is told, in order (an Exception
    // of one listener is dropped). Return null (an empty Tcl result).
    static _jyx_telva_tcl::utl::TclObject connection_created(
        const _jyx_telva_tcl::utl::TclObject& arguments);
    static _jyx_telva_tcl::utl::TclObject connection_removed(
        const _jyx_telva_tcl::utl::TclObject& arguments);
    // The function of ::_tcl_net_ConnectionManager_CONNECTION_REFUSED: the
    // library's server closed a connection it did not admit. The arguments
    // are the peer's address, its port and the reason; writes the line
    // "Refused the connection from ADDRESS port PORT: REASON" to the debug
    // stream (control characters made spaces). Returns null.
    static _jyx_telva_tcl::utl::TclObject connection_refused(
        const _jyx_telva_tcl::utl::TclObject& arguments);

    // The first library object, in the library's order, whose major name is
    // `name`; null when none is or the library cannot list its connections.
    _jyx_telva_tcl::utl::TclObject getConnectionByName(const _jyx_telva_utl::String& name);

  private:
    ConnectionManager();
};

// A connection of one type to a companion process. It is a listener of the
// manager through a public base: the manager's weak list finds its
// listeners by a run-time cast, which cannot reach a private base.
class Connection : public _jyx_telva_object::DefaultModel<ConnectionListener>,
                   public ConnectionManagerListener {
  public:
    // An empty connection of the type `name` that gets its object through
    // `builder` (held strongly; null: none). Registers itself with the
    // manager.
    Connection(const _jyx_telva_utl::String& name, ConnectionBuilder* builder);
    // Adopts the existing library object `connection` (no builder). A valid
    // object is entered in the table (replacing another connection's entry)
    // and gets the event listener; an invalid one is only kept.
    Connection(const _jyx_telva_utl::String& name,
               const _jyx_telva_tcl::utl::TclObject& connection);
    // Closes the connection.
    ~Connection() override;

    // Whether the library object exists and answers isValid with true.
    bool isValid() const;
    // Makes sure the connection holds a library object: true at once when it
    // is valid; otherwise rebuilds it through the builder (which may start a
    // companion and wait in a nested event loop). True when an object was
    // obtained (not necessarily valid), false without a builder or when the
    // builder gave nothing. An Exception of the builder passes on, with the
    // waiting flag cleared.
    bool makeValid();
    // Starts building in the background: the connection waits for the
    // library's announcement of its object, unless the builder had one at
    // once (which a later makeValid() collects). Nothing without a builder or
    // while building. An Exception of the builder passes on.
    void startInBackground();
    // Forgets the object: clears the waiting flag and, when an object is
    // held, removes this connection's table entry, closes the library object
    // (unless another connection holds it too) and tells the builder and the
    // listeners (ConnectionClosedEvent).
    void close();
    // Clears the waiting flag and asks the library to abort the object's
    // pending calls. The object, its entry and the listeners stay; no event.
    void abort();
    // The peer's process id; -1 when the library gives none.
    int getPid() const;

    // The connection type name.
    const _jyx_telva_utl::String& getName() const { return name; }
    // The library object (null when none is held).
    const _jyx_telva_tcl::utl::TclObject& getTclConnection() const { return tclConnection; }
    bool isWaitingForConnection() const { return waitingForConnection; }
    ConnectionBuilder* getBuilder() const { return builder; }

    // The major name of a library object; the null String for null.
    static _jyx_telva_utl::String getConnectionName(
        const _jyx_telva_tcl::utl::TclObject& connection);
    // Registers ::net::on_connection_event (made first if needed) for the
    // held object's events.
    void addConnectionListeners();
    // Creates the Tcl command ::net::on_connection_event in the current
    // interpreter, once per process.
    static void setupCommands();
    // An event of the library for `connection`: CONNECTION_CLOSED,
    // CONNECTION_OPENED and ANSWER_READY (exact texts) notify the listeners
    // of the Connection entered under the object's text; anything else, or
    // an object without an entry, is ignored. `data` is not used.
    static void on_connection_event(const _jyx_telva_tcl::utl::TclObject& connection,
                                    const _jyx_telva_tcl::utl::TclObject& event,
                                    const _jyx_telva_tcl::utl::TclObject& data);

    // Tell the listeners, in order (an Exception of one is dropped). Closed
    // first clears the waiting flag and tells the builder.
    void notifyConnectionOpened();
    void notifyAnswerReady();
    void notifyConnectionClosed();

    // The Connection entered under a library object's text; null when none.
    static Connection* findConnection(const _jyx_telva_utl::String& text);
    // Asserts the invariants at the top of this file (debug builds).
    static void checkInvariants();

    // Adoption: a connection created by the library while this one waits is
    // taken when its major name is this connection's name.
    void fire(const ConnectionCreatedEvent& event) override;
    // Nothing.
    void fire(const ConnectionRemovedEvent& event) override;

  private:
    // Every change of tclConnection goes through here: drops this
    // connection's entry under the old text (if it is this connection's) and
    // keeps the holder counts.
    void setTclConnection(const _jyx_telva_tcl::utl::TclObject& connection);
    // Enters this connection under the text of tclConnection.
    void enterInTable();
    // Removes the entry under the text of tclConnection if it names this
    // connection.
    void removeFromTable();

    bool waitingForConnection;
    bool building;  // makeValid() runs the builder
    _jyx_telva_utl::String name;
    _jyx_telva_tcl::utl::TclObject tclConnection;
    _jyx_telva_object::ObjRef<ConnectionBuilder> builder;
};

}  // namespace net
}  // namespace _jyx_telva_tcl

#endif  // TCL_NET_CONNECTION_H
