// The directory-monitor client (library_manager/DirectoryMonitor.h).
#include "library_manager/DirectoryMonitor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library_manager/DirectoryListing.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_directory_monitor {

using _jyx_telva_tcl::net::ConnectionObjectsMap;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::library_manager::findOnSearchPath;

// Sends a companion process the list of directories to watch and passes its notifications on to
// listeners. A changed list goes from setDirectories through update_directories to call, and the
// connection may run the Runner to start the companion before the request is sent. Opening and
// closing events move the monitor into and out of a process-wide map, through which the script
// callback finds its way to on_update. Since a remote call can run events before it returns, state
// is stored before each send and sendingDirectories marks a send under way.
_jyx_telva_object::ModelID<DirectoryMonitor> DirectoryMonitor::ID;

const char* const DirectoryMonitor::kProgram = "directory_monitor.main.exe";

DirectoryMonitorListener::~DirectoryMonitorListener() {}

void DirectoryMonitorListener::fire(const DirectoryMonitorEvent&) {}

namespace {

// The monitors whose connection is open, by connection; kept for the life
// of the process.
ConnectionObjectsMap<DirectoryMonitor>* directoryMonitorClientMap() {
    // The holder is allocated and not deleted, so the map keeps its reference even while static
    // objects are destroyed at exit.
    static auto* holder = new _jyx_telva_object::ObjRef<ConnectionObjectsMap<DirectoryMonitor>>(
        new ConnectionObjectsMap<DirectoryMonitor>);
    return *holder;
}

bool isBatchMode() {
    // Read once per monitor, at construction; changing the variable later does not affect a
    // monitor that already exists.
    const char* mode = std::getenv("V2_BATCH_MODE");
    return mode != nullptr && std::strcmp(mode, "1") == 0;
}

bool initialized = false;
bool commandCreated = false;

}  // namespace

// ---- Starting the companion ------------------------------------------------------------------

void DirectoryMonitor::Runner::run() {
    // Looked up before the environment is changed or anything is run, so a missing program throws
    // with nothing to undo.
    std::string program = findOnSearchPath(kProgram);
    if (program.empty()) {
        Exception::throwException(String("Cannot start the directory monitor: ") + kProgram +
                                  " is not on the search path");
    }
    // The companion inherits its way back (address, secret, application
    // name) for the time of the start; each variable gets its value back
    // after.
    _jyx_telva_tcl::net::CompanionEnvironment environment;
    V2_DEBUG(library) << "system_background: " << kProgram << "\n";
    // Empties the program's own buffers first, so that its earlier output comes before whatever
    // the companion writes to the same place.
    _jyx_telva_utl::OutputStream::flushall();
    // Started without a shell: the path found is one word.
    TclObject command;
    // Input from /dev/null keeps the companion from reading the program's standard input, and the
    // final "&" makes Tcl's exec return at once instead of waiting for the companion to end.
    command << "exec" << program.c_str() << "</dev/null"
            << "&";
    command.eval_ex();
}

// ---- The monitor --------------------------------------------------------------------------

DirectoryMonitor::DirectoryMonitor(const TclObject& first, const TclObject& second)
    : first(first), second(second), sendingDirectories(false), batchMode(isBatchMode()) {
    if (!batchMode) {
        auto* builder = new RunAndWaitForConnection(String("DirectoryMonitor"), new Runner, true);
        connection = new RpcConnection(String("DirectoryMonitor"), builder);
        // Registered before any remote call can open the connection, since the opened event is
        // what puts the monitor into the map.
        connection->addListener(this);
    }
    init();
}

// Released in the body, while the other members and this class's fire overrides still exist; left
// to member destruction, anything called back by the release would meet a partly destroyed
// monitor.
DirectoryMonitor::~DirectoryMonitor() { connection = nullptr; }

void DirectoryMonitor::init() {
    if (!commandCreated) {
        // Set separately from `initialized`, so that a retry after a failed package request does
        // not create the command a second time.
        commandCreated = true;
        directoryMonitorClientMap()->createCommand("::v2::ON_DirectoryMonitorEvent",
                                                   &DirectoryMonitor::on_update);
    }
    if (initialized) return;
    // The connection type "DirectoryMonitor" cannot be built from the
    // script side: only this client's builder makes it.
    TclObject registration;
    registration << "pelmar_package_require"
                 << "v2:library_manager:DirectoryMonitor";
    registration.eval_ex();
    // Reached only when the script succeeded; after an error the flag stays false and the next
    // construction tries again.
    initialized = true;
}

void DirectoryMonitor::setDirectories(const TclObject& list) {
    if (TclObject::areValuesEqual(directories.getTclObj(), list.getTclObj())) return;
    // Stored before sending, so an event handled during the call sees the new list. If the call
    // throws, the list stays stored: setting the same text again sends nothing, but the next
    // opening of the connection sends it.
    directories = list;
    update_directories();
}

void DirectoryMonitor::update_directories() {
    TclObject request;
    request.makeEmptyList();
    request << "::monitor:set_directories";
    if (directories.isNull()) {
        // A null list is replaced by an empty one so that the request still has its second word.
        TclObject empty;
        empty.makeEmptyList();
        request << empty;
    } else {
        request << directories;
    }
    // Restored however the call ends (a failed start throws through it).
    struct Sending {
        explicit Sending(bool& flag) : flag(flag), outer(flag) { flag = true; }
        // Puts back the earlier value instead of false: when an event inside one send starts
        // another, the end of the inner one leaves the outer still marked as sending.
        ~Sending() { flag = outer; }
        bool& flag;
        bool outer;
    } sending(sendingDirectories);
    call(request);
}

void DirectoryMonitor::lazyUpdate() {
    TclObject request;
    request.makeEmptyList();
    request << "::monitor:lazy_update";
    call(request);
}

TclObject DirectoryMonitor::on_update(const TclObject&) {
    notifyListeners(DirectoryMonitorEvent());
    return TclObject();
}

TclObject DirectoryMonitor::call(const TclObject& request) {
    // This null test is what lets setDirectories and lazyUpdate run unchanged in batch mode: the
    // request is built and then dropped, and the result is a null object.
    return connection == nullptr ? TclObject() : connection->call(request);
}

TclObject DirectoryMonitor::call_ex(const TclObject& request) {
    return connection == nullptr ? TclObject() : connection->call_ex(request);
}

TclObject DirectoryMonitor::weakCall(const TclObject& request) {
    return connection == nullptr ? TclObject() : connection->weakCall(request);
}

TclObject DirectoryMonitor::weakCall_ex(const TclObject& request) {
    return connection == nullptr ? TclObject() : connection->weakCall_ex(request);
}

String DirectoryMonitor::getTclConnectionName() const {
    if (connection == nullptr) return String("");
    const TclObject& object = connection->getTclConnection();
    return object.isNull() ? String("") : String(object.getString());
}

void DirectoryMonitor::checkInvariants() const {
#ifndef NDEBUG
    assert((connection == nullptr) == batchMode && "a connection exactly outside batch mode");
    String own = getTclConnectionName();
    // A walk of the map finds the monitor registered under a name.
    struct FindSelf : _jyx_telva_utl::OutIterator<DirectoryMonitor*> {
        const DirectoryMonitor* self;
        bool found = false;
        void push(DirectoryMonitor* monitor) override { found = found || monitor == self; }
    } find;
    find.self = this;
    directoryMonitorClientMap()->getElements(find);
    // Both checks are implications: a monitor outside the map, as while its connection is closed,
    // passes them whatever its name is.
    assert((!find.found || !own.isEmpty()) && "a monitor in the map has a connection object");
    assert((!find.found || directoryMonitorClientMap()->findObject(own) == this) &&
           "the map finds the monitor under its own connection's name");
#endif
}

// ---- Connection events ---------------------------------------------------------------------

void DirectoryMonitor::fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent&) {
    // Comes before the list is sent, because that call may run events and a notification arriving
    // then must already find the monitor in the map.
    directoryMonitorClientMap()->addElement(this);
    // A call of update_directories under way made this connection and sends
    // the list itself once it returns.
    if (!sendingDirectories) update_directories();
}

void DirectoryMonitor::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    // Only the map entry goes; the connection object is kept, and a later remote call can open it
    // again, which adds the monitor anew.
    directoryMonitorClientMap()->removeElement(this);
}

void DirectoryMonitor::fire(const _jyx_telva_tcl::net::ConnectionCreatedEvent&) {}

void DirectoryMonitor::fire(const _jyx_telva_tcl::net::ConnectionRemovedEvent&) {}

}  // namespace _jyx_telva_directory_monitor
