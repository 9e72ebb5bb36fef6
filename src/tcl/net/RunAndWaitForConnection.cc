// Starting a companion and waiting for its connection (see
// RunAndWaitForConnection.h).
#include "tcl/net/RunAndWaitForConnection.h"

#include "utl/Exception.h"

namespace _jyx_telva_tcl {
namespace net {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

// The library's connection objects; null when it cannot list them.
TclObject listConnections() {
    TclObject command;
    command << "::Net::Ipc::connectionManager"
            << "getConnections";
    return command.eval();
}

}  // namespace

CompanionEnvironment::CompanionEnvironment() {
    TclObject server;
    server << "::Net::TcpIp::server"
           << "getCompanionEnvironment";
    // Asked before anything is bound, so a failure here leaves ::env untouched.
    TclObject variables = server.eval_ex();
    TclObject application;
    application << "::Application::getCurrentApplicationName";
    TclObject applicationName(application.eval().getString());
    // The answer is a flat list of alternating names and values. Six elements give pairs at 0, 2
    // and 4; with five, the unpaired last name is skipped.
    for (int i = 0; i + 1 < variables.getElementCount(); i += 2) {
        bind(variables.getElement(i).getString(), variables.getElement(i + 1));
    }
    bind("MASTER_APP_NAME", applicationName);
}

void CompanionEnvironment::bind(const char* name, const TclObject& value) {
    bindings.push_back(std::unique_ptr<_jyx_telva_tcl::utl::TclLocal>(
        new _jyx_telva_tcl::utl::TclLocal(String("::env(") + name + ")", value)));
}

// Unwinds newest first: if a name was bound twice, the later guard saved the earlier binding, so
// the original value must be put back last.
CompanionEnvironment::~CompanionEnvironment() {
    // Each variable gets back the value it had before the guard.
    while (!bindings.empty()) bindings.pop_back();
}

ApplicationRunner::~ApplicationRunner() {}

RunAndWaitForConnection::RunAndWaitForConnection(const String& name, ApplicationRunner* runner,
                                                 bool reuseExisting, long long timeout)
    : name(name), runner(runner), reuseExisting(reuseExisting), started(false), timeout(timeout) {}

RunAndWaitForConnection::~RunAndWaitForConnection() {}

void RunAndWaitForConnection::run() {
    // The snapshot must precede the start; a companion that connects quickly would otherwise count
    // as old and be missed by getConnectionReceivedBetweenRunAndWait().
    connectionsBeforeRun = listConnections();
    if (runner == nullptr) {
        Exception::throwException(
            (String("There is no way to start the companion of type ") + name.c_str()) + ".");
    }
    runner->run();
}

TclObject RunAndWaitForConnection::buildInBackground() {
    try {
        if (reuseExisting) {
            TclObject existing = ConnectionManager::singleton()->getConnectionByName(name);
            if (!existing.isNull()) {
                TclObject command;
                command << TclObject(existing.getString()) << "isValid";
                // A listed connection that is no longer valid is passed over, and a new process is
                // started instead.
                if (command.eval().getBoolean(false)) return existing;
            }
        }
        run();
        started = true;
        return TclObject();
    } catch (Exception*) {
        // An earlier background start may have left this true; clearing it makes the next build()
        // start again rather than wait.
        started = false;
        throw;
    }
}

TclObject RunAndWaitForConnection::build() {
    // After a background start this block is skipped, so no second process is launched.
    if (!started) {
        TclObject reused = buildInBackground();
        if (!reused.isNull()) return reused;
    }
    // Cleared before the wait, so that a wait that throws also leaves the builder idle.
    started = false;
    return waitForConnection();
}

void RunAndWaitForConnection::connectionClosed() { started = false; }

TclObject RunAndWaitForConnection::waitForConnection() {
    // The companion may have connected already, and then the event loop need not be entered.
    TclObject arrived = getConnectionReceivedBetweenRunAndWait();
    if (!arrived.isNull()) return arrived;
    TclObject command;
    command << "::Application::wait_for_connection" << name << timeout;
    // Re-enters the event loop until the companion connects or the time-out
    // passes (a Tcl error, thrown).
    return command.eval_ex();
}

TclObject RunAndWaitForConnection::getConnectionReceivedBetweenRunAndWait() {
    TclObject command;
    command << "intersect3" << connectionsBeforeRun << listConnections();
    // intersect3 yields three lists: only in the first, in both, only in the second. With {a b}
    // before and {b c} now, element 2 is {c}, the new arrivals.
    TclObject onlyNow = command.eval().getElement(2);
    int count = onlyNow.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject connection = onlyNow.getElement(i);
        if (Connection::getConnectionName(connection) == name) return connection;
    }
    return TclObject();
}

}  // namespace net
}  // namespace _jyx_telva_tcl
