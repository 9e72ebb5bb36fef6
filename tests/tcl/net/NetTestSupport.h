// Shared fixture of the connection tests: one Tcl interpreter for the whole
// test process (the connection manager and the program's connection
// commands are made once per process, in the interpreter current at the
// time) with TclX and the stand-in installation's script library loaded, and
// companion processes (tests/tcl/net/companion.tcl run by tclsh) that
// connect back to this process's server.
//
// Every wait is bounded; a companion also ends on its own after a minute.
#ifndef TESTS_TCL_NET_NETTESTSUPPORT_H
#define TESTS_TCL_NET_NETTESTSUPPORT_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "support/TclTestSupport.h"
#include "tcl/EventWait.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "tcl/net/Connection.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/String.h"

namespace net_test {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using tcl_test::text;

// The source tree (CTest sets V2_TEST_SOURCE_DIR; the build's own otherwise).
inline std::string sourceDirectory() {
    const char* directory = getenv("V2_TEST_SOURCE_DIR");
    return directory != nullptr && *directory != '\0' ? directory : V2_SOURCE_DIR;
}

// The process-wide interpreter, made at the first call.
inline Tcl_Interp* sharedInterpreter() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* made = tcl_test::newInterpreter();
        if (made == nullptr) return made;
        TclObject::initInterpreter(made);
        std::string init = sourceDirectory() + "/v2home/tcl/Basics/init.tcl";
        Tcl_Obj* words[] = {Tcl_NewStringObj("source", -1), Tcl_NewStringObj(init.c_str(), -1)};
        if (Tcl_EvalEx(made, "package require Tclx 8.4", -1, TCL_EVAL_GLOBAL) != TCL_OK ||
            Tcl_EvalObjEx(made, Tcl_NewListObj(2, words), TCL_EVAL_GLOBAL) != TCL_OK) {
            ADD_FAILURE() << "could not load the script library: " << Tcl_GetStringResult(made);
        }
        return made;
    }();
    return interp;
}

using _jyx_telva_tcl::utl::pump;
using _jyx_telva_tcl::utl::waitUntil;

// Starts companion processes: `tclsh companion.tcl NAME OPTIONS...` in the
// background, inside a CompanionEnvironment, as the program's runners do.
//
// A held runner counts its runs but starts nothing until release(): a test
// that needs its companion to connect after something else has happened
// releases it then, instead of hoping that a delay is long enough.
// Sends `signal` to process `pid` only while it is still a child of this
// process: a companion that ended may have been reaped (Tcl reaps its
// ended background processes), and its process id may then be another
// process's (process ids wrap around at 32768 here).
inline void signalOwnChild(long pid, int signal) {
    if (pid <= 0) return;
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return;
    char line[1024] = {0};
    size_t length = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // "PID (NAME) STATE PPID ...": after the last parenthesis.
    std::string text(line, length);
    size_t close = text.rfind(')');
    if (close == std::string::npos) return;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
        parent == long(getpid()))
        kill(pid_t(pid), signal);
}

class CompanionRunner : public _jyx_telva_tcl::net::ApplicationRunner {
  public:
    explicit CompanionRunner(const char* name, std::vector<std::string> options = {})
        : name(name), options(std::move(options)), runs(0), fail(false), held(false), heldRuns(0) {}

    void run() override {
        ++runs;
        if (fail) _jyx_telva_utl::Exception::throwException("The companion cannot be started.");
        if (held) {
            ++heldRuns;
            return;
        }
        start(name, options);
    }

    // Starts one companion for every run held back so far; later runs start
    // theirs at once.
    void release() {
        held = false;
        for (; heldRuns > 0; --heldRuns) start(name, options);
    }

    // Starts one companion (also used without a runner); with `secret`, that
    // secret is handed to it instead of the server's.
    static void start(const std::string& name, const std::vector<std::string>& options = {},
                      const char* secret = nullptr) {
        _jyx_telva_tcl::net::CompanionEnvironment environment;
        std::unique_ptr<_jyx_telva_tcl::utl::TclLocal> otherSecret;
        if (secret != nullptr) {
            otherSecret.reset(new _jyx_telva_tcl::utl::TclLocal("::env(MASTER_SERVER_SECRET)",
                                                                TclObject(secret)));
        }
        TclObject command;
        command << "exec" << V2_TCLSH
                << (sourceDirectory() + "/tests/tcl/net/companion.tcl").c_str() << name.c_str();
        for (const std::string& option : options) command << option.c_str();
        command << "&";
        // `exec ... &` answers the process ids.
        TclObject ids = command.eval_ex();
        for (int i = 0; i < ids.getElementCount(); ++i) {
            startedProcesses().push_back(ids.getElement(i).getLong(0));
        }
    }

    // The process ids of the companions started so far.
    static std::vector<long>& startedProcesses() {
        static std::vector<long> ids;
        return ids;
    }

    std::string name;
    std::vector<std::string> options;
    int runs;
    bool fail;     // run() throws
    bool held;     // run() starts nothing until release()
    int heldRuns;  // runs whose companion release() has still to start
};

class NetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        interp = sharedInterpreter();
        ASSERT_NE(interp, nullptr) << "no Tcl 8.6 interpreter";
        // The manager's commands exist from here on.
        _jyx_telva_tcl::net::ConnectionManager::singleton();
    }

    void TearDown() override {
        // Greetings still on their way become connections; connections the
        // test released are finalized (and close theirs), then whatever the
        // library still has is closed.
        pump(20);
        _jyx_telva_object::Finalizer::run();
        _jyx_telva_tcl::net::Connection::checkInvariants();
        run("foreach c [::Net::Ipc::connectionManager getConnections] {$c close}");
        // Companions still starting would connect during a later test.
        for (long id : CompanionRunner::startedProcesses()) signalOwnChild(id, SIGTERM);
        CompanionRunner::startedProcesses().clear();
    }

    // Runs a script at global level; its result text (a failure is a test
    // failure and gives "").
    std::string run(const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            ADD_FAILURE() << "script failed: " << script << ": " << Tcl_GetStringResult(interp);
            return "";
        }
        return Tcl_GetStringResult(interp);
    }

    // Runs a script expected to fail; its error message.
    std::string runError(const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) == TCL_OK) {
            ADD_FAILURE() << "script did not fail: " << script;
        }
        return Tcl_GetStringResult(interp);
    }

    // The interpreter's current result.
    std::string result() const { return Tcl_GetStringResult(interp); }

    // Starts a companion of type `name` and waits (at most 10 s) for its
    // library connection object.
    TclObject startAndWait(const char* name, const std::vector<std::string>& options = {}) {
        CompanionRunner::start(name, options);
        TclObject wait;
        wait << "::Application::wait_for_connection" << name << 10000;
        return wait.eval_ex();
    }

    // [object method args...] evaluated; null on a Tcl error.
    static TclObject ask(const TclObject& connection, const char* method,
                         const TclObject& argument = TclObject()) {
        TclObject command;
        command << TclObject(connection.getString()) << method;
        if (!argument.isNull()) command << argument;
        return command.eval();
    }

    // A request list from its words.
    static TclObject request(std::initializer_list<const char*> words) {
        TclObject list;
        list.makeEmptyList();
        for (const char* word : words) list << word;
        return list;
    }

    // The library's open connections.
    int connectionCount() {
        return TclObject(run("::Net::Ipc::connectionManager getConnections").c_str())
            .getElementCount();
    }

    Tcl_Interp* interp = nullptr;
};

// Counts the events of a connection.
class CountingListener : public _jyx_telva_tcl::net::ConnectionListener {
  public:
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override {
        ++closed;
        last = event.connection;
    }
    void fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent& event) override {
        ++opened;
        last = event.connection;
    }
    void fire(const _jyx_telva_tcl::net::AnswerReadyEvent& event) override {
        ++answers;
        last = event.connection;
    }

    int closed = 0;
    int opened = 0;
    int answers = 0;
    _jyx_telva_tcl::net::Connection* last = nullptr;
};

// A builder with canned behaviour: returns `object` (or throws), counting
// builds and closes.
class CannedBuilder : public _jyx_telva_tcl::net::ConnectionBuilder {
  public:
    TclObject build() override {
        ++builds;
        if (fail) _jyx_telva_utl::Exception::throwException("The builder failed.");
        return object;
    }
    void connectionClosed() override { ++closes; }

    TclObject object;
    bool fail = false;
    int builds = 0;
    int closes = 0;
};

}  // namespace net_test

#endif  // TESTS_TCL_NET_NETTESTSUPPORT_H
