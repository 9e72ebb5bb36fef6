// Shared support of the debugger-session tests: the interpreter of the
// connection tests (tests/tcl/net/NetTestSupport.h: TclX and the stand-in
// installation loaded), runners that start the session's debugger, and a
// listener that records the session's events.
//
// Two kinds of debugger: the companion of the connection tests
// (tests/tcl/net/companion.tcl) started as "Gdb" with -log, which logs every
// request it receives to a file (the exact-request tests read it); and the
// real one, v2home/bin/telva_gdb, whose output goes to a log file of its own.
// Every wait is bounded.
#ifndef TESTS_GDB_GDBTESTSUPPORT_H
#define TESTS_GDB_GDBTESTSUPPORT_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gdb/GdbSession.h"
#include "object/Finalizer.h"
#include "support/TempDir.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "tcl/net/NetTestSupport.h"
#include "tcl/net/RunAndWaitForConnection.h"

namespace gdb_test {

using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using net_test::pump;
using net_test::sharedInterpreter;
using net_test::sourceDirectory;
using net_test::waitUntil;
using tcl_test::text;

// A list of the given words.
inline TclObject listOf(std::initializer_list<TclObject> words) {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& word : words) list << word;
    return list;
}

// Whether a process of that id is there (a zombie counts as gone).
inline bool processExists(long pid) {
    if (pid <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    if (!status) return false;
    std::string line;
    std::getline(status, line);
    // "PID (NAME) STATE ...": the state follows the last parenthesis.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits (at most `milliseconds`, serving events) until the process is gone.
inline bool waitGone(long pid, int milliseconds) {
    return waitUntil([pid] { return !processExists(pid); }, milliseconds);
}

// The whole text of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes descended from process `root` (its children, theirs, ...).
inline std::vector<long> descendantsOf(long root) {
    std::map<long, std::vector<long>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            std::string line = readFile("/proc/" + std::to_string(pid) + "/stat");
            // "PID (NAME) STATE PPID ...": after the last parenthesis.
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            long parent = 0;
            if (rest >> state >> parent) children[parent].push_back(pid);
        }
        closedir(proc);
    }
    std::vector<long> found;
    std::vector<long> next{root};
    while (!next.empty()) {
        long pid = next.back();
        next.pop_back();
        for (long child : children[pid]) {
            found.push_back(child);
            next.push_back(child);
        }
    }
    return found;
}

// Bounds a test with a real debugger. A request to gdb waits for its answer
// without a time-out of its own, so a debugger that hangs would hold the
// test until ctest kills it, without a word: past `seconds` this writes the
// debugger's log (the file `log`) to standard error, kills the processes
// the test started (gdb, the shell, qemu, the program: a hung gdb serves no
// connection's end) and aborts the test.
//
// The bound is no measure of the test: on two cores shared with other work
// a live test takes five to ten times its time on an idle machine, so a
// live test's watchdog (kLiveWatchdogSeconds) fires only just before the
// suite's own limit (V2_LIVE_TIMEOUT, tests/CMakeLists.txt) would kill it
// without a word.
#ifdef V2_LIVE_TIMEOUT
constexpr int kLiveWatchdogSeconds = V2_LIVE_TIMEOUT > 120 ? V2_LIVE_TIMEOUT - 30 : V2_LIVE_TIMEOUT;
#else
constexpr int kLiveWatchdogSeconds = 870;
#endif
class Watchdog {
  public:
    Watchdog(const std::string& log, int seconds)
        : thread([this, log, seconds] {
              std::unique_lock<std::mutex> lock(mutex);
              if (changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; }))
                  return;
              const ::testing::TestInfo* test =
                  ::testing::UnitTest::GetInstance()->current_test_info();
              std::fprintf(stderr,
                           "%s did not end within %d s: the debugger does not answer.\n"
                           "The debugger's log (%s):\n%s\n",
                           test != nullptr ? test->name() : "The test", seconds, log.c_str(),
                           readFile(log).c_str());
              std::fflush(stderr);
              for (long pid : descendantsOf(long(getpid()))) ::kill(pid_t(pid), SIGKILL);
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;  // last: it uses the members above
};

// The lines of a file.
inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The number of the first line of `file` that holds `marker`; 0 when none.
inline int lineOf(const std::string& file, const std::string& marker) {
    std::vector<std::string> lines = readLines(file);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(marker) != std::string::npos) return int(i) + 1;
    }
    return 0;
}

// Starts the real debugger, v2home/bin/telva_gdb, in the background inside
// a CompanionEnvironment, its output into `log`.
class GdbRunner : public _jyx_telva_tcl::net::ApplicationRunner {
  public:
    explicit GdbRunner(std::string log) : log(std::move(log)) {}

    void run() override {
        _jyx_telva_tcl::net::CompanionEnvironment environment;
        std::string home = sourceDirectory() + "/v2home";
        _jyx_telva_tcl::utl::TclLocal v2home("::env(V2_HOME)", TclObject(home.c_str()));
        TclObject command;
        command << "exec"
                << "sh"
                << "-c"
                << "exec \"$0\" > \"$1\" 2>&1" << (home + "/bin/telva_gdb").c_str() << log.c_str()
                << "&";
        TclObject ids = command.eval_ex();
        pid = ids.getElement(0).getLong(-1);
    }

    std::string log;
    long pid = -1;
};

// Records the session's events as words, in order ("open", "closed",
// "before", "status", "ipc", "breakpoints", "level", "elaborated",
// "failed", "varobjs", "smallhelp"), and the flags at each status event.
class RecordingListener : public _jyx_telva_gdb::GdbSessionListener {
  public:
    explicit RecordingListener(GdbSession* session) : session(session) {}

    void fire(const _jyx_telva_gdb::GdbConnectionOpenEvent&) override { add("open"); }
    void fire(const _jyx_telva_gdb::GdbConnectionClosedEvent&) override { add("closed"); }
    void fire(const _jyx_telva_gdb::GdbBeforeStatusChangedEvent&) override { add("before"); }
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) override {
        add("status");
        statuses.push_back(std::string(session->isAlive() ? "A" : "a") +
                           (session->isBusy() ? "B" : "b") +
                           (session->isTargetAlive() ? "T" : "t"));
    }
    void fire(const _jyx_telva_gdb::GdbIpcStatusChangedEvent&) override { add("ipc"); }
    void fire(const _jyx_telva_gdb::GdbBreakpointListChangedEvent&) override { add("breakpoints"); }
    void fire(const _jyx_telva_gdb::GdbStackLevelChangedEvent&) override { add("level"); }
    void fire(const _jyx_telva_gdb::GdbPostElaborationSucceededEvent&) override {
        add("elaborated");
    }
    void fire(const _jyx_telva_gdb::GdbPostElaborationFailedEvent&) override { add("failed"); }
    void fire(const _jyx_telva_gdb::GdbVarObjListChangedEvent&) override { add("varobjs"); }
    void fire(const _jyx_telva_gdb::GdbSmallHelpVarObjChangedEvent&) override { add("smallhelp"); }

    void add(const char* word) {
        if (!events.empty()) events += " ";
        events += word;
    }
    void clear() {
        events.clear();
        statuses.clear();
    }

    GdbSession* session;  // not held
    std::string events;
    std::vector<std::string> statuses;
};

// The start request: {pelmar_start_simulation 0 EXECUTABLE ARGUMENTS
// ENVIRONMENT BREAKPOINTS}.
inline TclObject startRequest(const std::string& executable, const std::string& arguments,
                              const TclObject& environment, const TclObject& breakpoints) {
    TclObject request = listOf({"pelmar_start_simulation", 0, executable.c_str(), arguments.c_str(),
                                environment, breakpoints});
    return request;
}

// A breakpoint record that sets a breakpoint on `specification`.
inline TclObject breakpointRecord(const char* specification) {
    return listOf(
        {-1, "", "", 0, "", "breakpoint", 1, 0, "", 0, 0, -1, 0, specification, specification, -1});
}

// The function names of gdb's backtrace text (bt), innermost first.
inline std::vector<std::string> backtraceFunctions(const std::string& bt) {
    std::vector<std::string> names;
    std::istringstream lines(bt);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '#') continue;
        // "#N  NAME (...)" or "#N  0xADDRESS in NAME (...)".
        size_t start = line.find_first_not_of(' ', line.find(' '));
        size_t in = line.find(" in ", start);
        if (line.compare(start, 2, "0x") == 0 && in != std::string::npos) start = in + 4;
        size_t end = line.find(" (", start);
        names.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    }
    return names;
}

// Starts the companion of the connection tests as "Gdb", logging the
// requests it receives to `log`, with the installation of
// tests/gdb/companion: the real library and a request wrapper that answers
// ::v2::gdb::answer to everything.
class LoggingCompanionRunner : public _jyx_telva_tcl::net::ApplicationRunner {
  public:
    explicit LoggingCompanionRunner(std::string log) : log(std::move(log)) {}

    void run() override {
        ++runs;
        std::string home = sourceDirectory() + "/tests/gdb/companion";
        _jyx_telva_tcl::utl::TclLocal v2home("::env(V2_HOME)", TclObject(home.c_str()));
        net_test::CompanionRunner::start("Gdb", {"-log", log});
    }

    std::string log;
    int runs = 0;
};

// A session over a logging companion: the requests the session sends are
// the lines of the companion's log, in order.
class CompanionSessionTest : public net_test::NetTest {
  protected:
    void SetUp() override {
        net_test::NetTest::SetUp();
        runner = new LoggingCompanionRunner(directory.path("requests.log"));
        // The bound of the wait for the companion's connection only ends a
        // companion that never connects (a busy machine starts it slowly).
        session = new GdbSession(runner, 120000);
        listener = new RecordingListener(session);
        session->addListener(listener);
    }

    void TearDown() override {
        if (session != nullptr) session->checkInvariants();
        listener = nullptr;
        session = nullptr;
        runner = nullptr;
        net_test::NetTest::TearDown();
    }

    // Opens the session with a start request for /bin/true (the companion
    // answers ::v2::gdb::answer); its reply.
    TclObject openSession() {
        TclObject reply = session->open(startRequest("/bin/true", "", listOf({}), listOf({})));
        EXPECT_TRUE(session->isAlive());
        return reply;
    }

    // The requests logged since the last call, one per line.
    std::vector<std::string> newRequests() {
        std::vector<std::string> lines = readLines(runner->log);
        std::vector<std::string> fresh(lines.begin() + long(std::min(seen, lines.size())),
                                       lines.end());
        seen = lines.size();
        return fresh;
    }

    // Evaluates a Tcl script in the companion (through the connection, not
    // the session; the log records it, newRequests() skips it).
    TclObject inCompanion(const char* script) {
        TclObject answer = session->getConnection()->call(listOf({"eval", script}));
        newRequests();
        return answer;
    }

    // Calls the callback command with the session's connection named.
    std::string callback(const std::string& command, const std::string& arguments) {
        std::string script = command + " -overrideconnection " +
                             session->getTclConnectionName().c_str() + " " + arguments;
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            return std::string("error: ") + Tcl_GetStringResult(interp);
        }
        return Tcl_GetStringResult(interp);
    }

    testsupport::TempDir directory;
    _jyx_telva_object::ObjRef<LoggingCompanionRunner> runner;
    _jyx_telva_object::ObjRef<GdbSession> session;
    _jyx_telva_object::ObjRef<RecordingListener> listener;
    size_t seen = 0;
};

}  // namespace gdb_test

#endif  // TESTS_GDB_GDBTESTSUPPORT_H
