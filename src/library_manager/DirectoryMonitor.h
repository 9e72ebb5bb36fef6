// The program's side of the directory monitor, a companion process
// ("directory_monitor.main.exe", v2home/bin/) that watches directories and
// says when something in them changed.
//
// The client keeps the companion told of the directories to watch
// (setDirectories), can ask it to bring its view up to date (lazyUpdate),
// and tells its listeners of every change notification the companion sends
// back. It talks over a remote-call connection of type "DirectoryMonitor"
// (tcl/net/Rpc.h) built by a RunAndWaitForConnection whose runner starts
// the companion; nothing is started before the first remote call.
//
// Protocol (each a synchronous call; the answer is not used, a failed call
// is ignored; a companion that cannot be started throws from the call that
// needed it):
//
//   request                          sent when
//   ::monitor:set_directories LIST   setDirectories got a list whose text
//                                    differs from the last one; the
//                                    connection opened (the current list, an
//                                    empty one before any was set)
//   ::monitor:lazy_update            lazyUpdate
//
// Callback: the companion calls ::v2::ON_DirectoryMonitorEvent (any words,
// not looked at; a leading "-overrideconnection NAME" names the connection,
// tcl/net/ConnectionObjectsMap.h) on its connection; the monitor owning that
// connection tells each listener once (DirectoryMonitorEvent, no data) and
// answers an empty result. A connection no monitor owns fails the call with
// "Unable to find Connection Object".
//
// States: no connection (batch mode: V2_BATCH_MODE is exactly "1"; nothing
// is ever started, setDirectories only stores); closed (the companion
// starts at the next remote call, unless an open "DirectoryMonitor"
// connection exists, which is reused); open (the monitor is in the map of
// monitors by connection, and the companion has the current list). When the
// connection closes the monitor leaves the map; the next remote call starts
// the companion again.
//
// Invariants (checkInvariants, debug builds):
//   1. In batch mode there is no connection; otherwise there is one for the
//      monitor's whole life.
//   2. The map of monitors by connection finds this monitor only under the
//      name of its own connection's library object.
//
// Decisions beyond the letter of the protocol:
//   - The companion is looked up on the search path (PATH) before it is
//     started; a missing one fails the start at once, naming the program,
//     instead of after the connection's 60 s wait.
//   - The list is sent once when the first setDirectories itself makes the
//     connection (the opening would otherwise send it a second time from
//     inside the first call).
//
// Re-entry: every remote call may spin nested event loops (the wait for the
// companion, the call's answer), in which callbacks and connection events of
// this monitor run. Main thread only.
#ifndef LIBRARY_MANAGER_DIRECTORYMONITOR_H
#define LIBRARY_MANAGER_DIRECTORYMONITOR_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/String.h"

namespace _jyx_telva_directory_monitor {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// A change notification; it carries nothing.
struct DirectoryMonitorEvent {};

class DirectoryMonitorListener : public _jyx_telva_object::DefaultObject {
  public:
    ~DirectoryMonitorListener() override;
    // Nothing here.
    virtual void fire(const DirectoryMonitorEvent& event);
};

// ConnectionListener is a public base for the connection's weak listener
// list (a run-time cast finds its listeners); nobody else uses it.
class DirectoryMonitor : public _jyx_telva_object::DefaultModel<DirectoryMonitorListener>,
                         public _jyx_telva_tcl::net::ConnectionListener,
                         public _jyx_telva_tcl::net::ConnectionManagerListener {
  public:
    // The identifier of a monitor as a document's model.
    static _jyx_telva_object::ModelID<DirectoryMonitor> ID;

    // The program's name, found on the search path.
    static const char* const kProgram;  // "directory_monitor.main.exe"

    // Without a companion; in batch mode without a connection. The two
    // values are kept and not used. Registers the callback and the
    // connection type at the first construction (init); an error of that
    // registration is thrown.
    DirectoryMonitor(const TclObject& first, const TclObject& second);
    // Releases the connection (closing it).
    ~DirectoryMonitor() override;

    // Stores and sends `directories` when its text differs from the stored
    // list's (a null list equals only a null one); nothing otherwise.
    void setDirectories(const TclObject& directories);
    // Sends the stored list.
    void update_directories();
    // Sends ::monitor:lazy_update.
    void lazyUpdate();
    // The callback (see the top): tells every listener; returns null.
    TclObject on_update(const TclObject& arguments);

    // The connection's remote calls (tcl/net/Rpc.h); without a connection an
    // empty value and nothing sent.
    TclObject call(const TclObject& request);
    TclObject call_ex(const TclObject& request);
    TclObject weakCall(const TclObject& request);
    TclObject weakCall_ex(const TclObject& request);

    // The text of the connection's library object; "" without a connection
    // or object.
    String getTclConnectionName() const;
    // The connection (null in batch mode).
    _jyx_telva_tcl::net::RpcConnection* getConnection() const { return connection; }
    // The stored list (null before the first setDirectories).
    const TclObject& getDirectories() const { return directories; }

    // Asserts the invariants of the top (debug builds).
    void checkInvariants() const;

    // The registration of the callback command and of the connection type
    // (the script-library package v2:library_manager:DirectoryMonitor),
    // once; later calls do nothing. Throws the script's error.
    static void init();

    // Connection events: opened puts the monitor into the map and sends the
    // list; closed takes it out. The manager's events do nothing.
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionCreatedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionRemovedEvent& event) override;

    // Starts the companion: looks it up on PATH (a missing one throws
    // "Cannot start the directory monitor: directory_monitor.main.exe is not
    // on the search path"), then runs it in the background inside a
    // CompanionEnvironment (its address and secret; MASTER_APP_NAME), with
    // "system_background: directory_monitor.main.exe" on the debug stream.
    class Runner : public _jyx_telva_tcl::net::ApplicationRunner {
      public:
        void run() override;
    };

  private:
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::RpcConnection> connection;
    TclObject first;
    TclObject second;
    TclObject directories;
    bool sendingDirectories;  // update_directories is in its call
    bool batchMode;           // made without a connection
};

}  // namespace _jyx_telva_directory_monitor

#endif  // LIBRARY_MANAGER_DIRECTORYMONITOR_H
