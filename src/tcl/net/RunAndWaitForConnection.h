// Starting a companion process and waiting for the connection it opens.
//
// Most companions (the debugger shell, the directory monitor, the model
// builder, the waveform viewer) are started by the program and connect back
// to its server as a connection whose major name is their connection type.
// RunAndWaitForConnection is the connection builder for such a companion: it
// starts the process through an ApplicationRunner and produces the library
// object the process opens, either later in the background (the library's
// announcement hands it to the waiting Connection) or at once by waiting for
// it with ::Application::wait_for_connection, which runs the event loop until
// the connection arrives or its time-out passes.
//
// Every runner starts its process inside a CompanionEnvironment, which hands
// the process the server's address and the secret that admits it.
//
// States: idle (`started` false: nothing started, or the last start was
// collected or closed) and started (a process was started in the background
// and its connection not yet collected by build()). buildInBackground()
// moves idle to started when it starts a process; build() always ends idle;
// connectionClosed() and any failed start end idle.
//
// Re-entry: the wait is a nested event loop in which the library's
// announcements, companions' callbacks and timers run.
//
// Main thread only.
#ifndef TCL_NET_RUNANDWAITFORCONNECTION_H
#define TCL_NET_RUNANDWAITFORCONNECTION_H

#include <memory>
#include <vector>

#include "object/Object.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "tcl/net/Connection.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace net {

// The environment through which a companion finds its way back to this
// process. For the life of the guard the elements MASTER_SERVER_HOST,
// MASTER_SERVER_PORT and MASTER_SERVER_SECRET of Tcl's ::env hold the
// library's answer to `::Net::TcpIp::server getCompanionEnvironment` (which
// starts the server if needed) and MASTER_APP_NAME the answer of
// ::Application::getCurrentApplicationName; then each gets its previous
// value back (or is unset again). A runner starts its process inside the
// guard: the process inherits the environment, and the secret never appears
// on a command line, where other users could read it. The binding goes
// through ::env, not through Env::setenv, which would write the secret to the
// debug stream.
class CompanionEnvironment {
  public:
    // Binds the variables; throws an Exception with the library's message
    // when the server cannot start (nothing is bound then).
    CompanionEnvironment();
    ~CompanionEnvironment();
    CompanionEnvironment(const CompanionEnvironment&) = delete;
    CompanionEnvironment& operator=(const CompanionEnvironment&) = delete;

  private:
    // Binds ::env(`name`) to `value` until the guard ends.
    void bind(const char* name, const _jyx_telva_tcl::utl::TclObject& value);

    std::vector<std::unique_ptr<_jyx_telva_tcl::utl::TclLocal>> bindings;
};

// Starts a companion process.
class ApplicationRunner : public _jyx_telva_object::DefaultObject {
  public:
    ~ApplicationRunner() override;
    // Starts the process and returns without waiting for it. May throw an
    // Exception when the process cannot be started.
    virtual void run() = 0;
};

class RunAndWaitForConnection : public ConnectionBuilder {
  public:
    // The builder of connections of type `name`, whose companion `runner`
    // starts (held strongly). With `reuseExisting` a live connection of the
    // type is used instead of starting a process. `timeout` is handed to the
    // wait procedure unchanged (milliseconds).
    RunAndWaitForConnection(const _jyx_telva_utl::String& name, ApplicationRunner* runner,
                            bool reuseExisting, long long timeout = kDefaultTimeout);
    ~RunAndWaitForConnection() override;

    // With `reuseExisting`, the first listed library object of the type when
    // it is valid (nothing started). Otherwise starts the companion and
    // returns null. A failed start throws and leaves the builder idle.
    _jyx_telva_tcl::utl::TclObject buildInBackground() override;
    // A library object: unless a start is outstanding, buildInBackground()
    // first (its object, if any, is the answer); then waitForConnection().
    // Ends idle. A failed start or wait throws.
    _jyx_telva_tcl::utl::TclObject build() override;
    // The connection closed: the next build starts a new process.
    void connectionClosed() override;

    // Records the library's connections, then starts the companion.
    void run();
    // The connection the companion opened since the start, or the one the
    // wait procedure returns; a failed wait throws an Exception with the
    // library's message.
    _jyx_telva_tcl::utl::TclObject waitForConnection();
    // The first library object of the type among those made since the latest
    // start, in the library's order; null when there is none.
    _jyx_telva_tcl::utl::TclObject getConnectionReceivedBetweenRunAndWait();

    bool isStarted() const { return started; }
    long long getTimeout() const { return timeout; }

    static const long long kDefaultTimeout = 60000;

  private:
    _jyx_telva_utl::String name;
    _jyx_telva_object::ObjRef<ApplicationRunner> runner;
    bool reuseExisting;
    bool started;
    long long timeout;
    _jyx_telva_tcl::utl::TclObject connectionsBeforeRun;
};

}  // namespace net
}  // namespace _jyx_telva_tcl

#endif  // TCL_NET_RUNANDWAITFORCONNECTION_H
