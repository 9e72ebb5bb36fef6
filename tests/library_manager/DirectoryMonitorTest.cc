// The directory monitor with its real companion (v2home/bin/
// directory_monitor.main.exe, watching with inotifywait): what is sent when,
// the changes that reach listeners and the rebuilt tree, bursts, batch mode,
// the start's environment and the end of the companion and its watcher.
//
// Every wait is bounded and pumps the event loop; the companions are ended
// by closing their connections and, failing that, by their process ids.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"
#include "support/ScopedEnv.h"
#include "tcl/net/Connection.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_directory_monitor::DirectoryMonitor;
using _jyx_telva_directory_monitor::DirectoryMonitorEvent;
using _jyx_telva_directory_monitor::DirectoryMonitorListener;
using _jyx_telva_object::ObjRef;

class Counting : public DirectoryMonitorListener {
  public:
    void fire(const DirectoryMonitorEvent&) override {
        ++events;
        last = std::chrono::steady_clock::now();
    }
    int events = 0;
    std::chrono::steady_clock::time_point last;
};

class MonitorTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        logFile = dir.path("monitor.log");
        ::setenv("DIRECTORY_MONITOR_LOG", logFile.c_str(), 1);
    }

    void TearDown() override {
        for (const auto& monitor : monitors) monitor->checkInvariants();
        run("foreach c [::Net::Ipc::connectionManager getConnections] {$c close}");
        for (const auto& monitor : monitors) monitor->checkInvariants();
        for (long pid : pids) {
            if (!waitUntil([&] { return !alive(pid); }, 10000)) {
                ADD_FAILURE() << "the process " << pid << " outlived its connection";
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        ::unsetenv("DIRECTORY_MONITOR_LOG");
        LibraryTest::TearDown();
    }

    // A monitor held by the test.
    DirectoryMonitor* newMonitor() {
        monitors.emplace_back(new DirectoryMonitor(TclObject(), TclObject()));
        return monitors.back();
    }

    // Notes the companion of `monitor` and its watchers, to be ended after.
    long companionOf(DirectoryMonitor* monitor) {
        long pid = monitor->getConnection() != nullptr ? monitor->getConnection()->getPid() : -1;
        if (pid > 0) pids.push_back(pid);
        return pid;
    }
    std::vector<long> watchersOf(DirectoryMonitor* monitor) {
        TclObject request;
        request << "set"
                << "::DirectoryMonitor::watcherPids";
        std::vector<long> found;
        TclObject answer = monitor->call(request);
        for (int i = 0; i < answer.getElementCount(); ++i)
            found.push_back(answer.getElement(i).getLong(-1));
        for (long pid : found) pids.push_back(pid);
        return found;
    }

    // The lines the companions logged.
    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        std::ifstream in(logFile);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    TclObject list(const std::vector<std::string>& items) {
        TclObject value;
        value.makeEmptyList();
        for (const std::string& item : items) value << item.c_str();
        return value;
    }

    int connectionCount() {
        return TclObject(run("::Net::Ipc::connectionManager getConnections").c_str())
            .getElementCount();
    }

    std::string logFile;
    std::vector<long> pids;
    std::vector<ObjRef<DirectoryMonitor>> monitors;
};

TEST_F(MonitorTest, WhatIsSentWhenAndTheStartsEnvironment) {
    DirectoryMonitor* monitor = newMonitor();
    EXPECT_EQ(monitor->getTclConnectionName(), "");
    testsupport::ScopedEnv port("MASTER_SERVER_PORT", "before");
    testsupport::ScopedEnv secret("MASTER_SERVER_SECRET", nullptr);
    run("set ::env(MASTER_SERVER_PORT) before; unset -nocomplain ::env(MASTER_SERVER_SECRET)");
    // The first list is sent even when empty: the monitor had none.
    monitor->setDirectories(list({}));
    long pid = companionOf(monitor);
    EXPECT_GT(pid, 0);
    EXPECT_NE(monitor->getTclConnectionName(), "");
    EXPECT_EQ(logged(), (std::vector<std::string>{"set_directories {}"}));
    // The companion had the server's address and secret; this process has
    // its values back.
    EXPECT_STREQ(std::getenv("MASTER_SERVER_PORT"), "before");
    EXPECT_EQ(std::getenv("MASTER_SERVER_SECRET"), nullptr);
    // An equal list sends nothing; a text that differs only in its blanks is
    // sent.
    monitor->setDirectories(list({}));
    monitor->setDirectories(TclObject("/a /b"));
    monitor->setDirectories(TclObject("/a /b"));
    monitor->setDirectories(TclObject("/a  /b"));
    monitor->lazyUpdate();
    EXPECT_EQ(logged(), (std::vector<std::string>{"set_directories {}", "set_directories {/a /b}",
                                                  "set_directories {/a  /b}", "lazy_update"}));
    EXPECT_EQ(companionOf(monitor), pid) << "one companion for all of it";
}

TEST_F(MonitorTest, ClosingEndsTheCompanionAndItsWatcherAndAReconnectResends) {
    std::string watched = makeLibrary("watched");
    DirectoryMonitor* monitor = newMonitor();
    monitor->setDirectories(list({watched, dir.path("not_there")}));
    long first = companionOf(monitor);
    std::vector<long> watchers = watchersOf(monitor);
    ASSERT_EQ(watchers.size(), 1u);
    EXPECT_TRUE(alive(watchers[0]));
    monitor->getConnection()->close();
    EXPECT_TRUE(waitUntil([&] { return !alive(first) && !alive(watchers[0]); }, 10000))
        << "companion " << first << ", watcher " << watchers[0];
    // The next remote call starts a new companion, which gets the list.
    monitor->lazyUpdate();
    long second = companionOf(monitor);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    std::string sent = "set_directories {" + watched + " " + dir.path("not_there") + "}";
    EXPECT_EQ(logged(), (std::vector<std::string>{sent, sent, "lazy_update"}));
    EXPECT_EQ(watchersOf(monitor).size(), 1u);
}

TEST_F(MonitorTest, CallbacksReachTheMonitorOfTheirConnection) {
    DirectoryMonitor* monitor = newMonitor();
    ObjRef<Counting> counting(new Counting);
    monitor->addListener(counting);
    monitor->setDirectories(list({}));
    companionOf(monitor);
    // From the companion, as it calls after a change.
    TclObject notify;
    notify << "::DirectoryMonitor::Notify";
    monitor->call(notify);
    EXPECT_TRUE(waitUntil([&] { return counting->events == 1; }, 10000));
    // Any words, the connection named: one event, an empty result.
    std::string name = monitor->getTclConnectionName().c_str();
    TclObject call;
    call << "::v2::ON_DirectoryMonitorEvent"
         << "-overrideconnection" << name.c_str() << "any" << TclObject("{words} here");
    EXPECT_EQ(Tcl_EvalObjEx(interp, call.getTclObj(), TCL_EVAL_GLOBAL), TCL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(counting->events, 2);
    // A connection no monitor owns.
    for (const char* script :
         {"::v2::ON_DirectoryMonitorEvent -overrideconnection ::no::such::connection",
          "::v2::ON_DirectoryMonitorEvent"}) {
        EXPECT_EQ(Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL), TCL_ERROR) << script;
        EXPECT_EQ(result(), "Unable to find Connection Object");
    }
    EXPECT_EQ(counting->events, 2);
}

TEST_F(MonitorTest, AChangeReachesAListenerAndARebuiltTree) {
    std::string library = makeLibrary("lib");
    write(library + "/old.mb");
    setList(_jyx_telva_v2::Interfaces::LibrariesMap, {{"lib", library}});
    installLibraryManager(main, Watching::On);
    auto* monitor = dynamic_cast<DirectoryMonitor*>(main->getModel(DirectoryMonitor::ID));
    ASSERT_NE(monitor, nullptr);
    companionOf(monitor);
    EXPECT_EQ(tcl_test::text(monitor->getDirectories()), library);
    ObjRef<Counting> counting(new Counting);
    monitor->addListener(counting);
    EXPECT_EQ(findLines({"lib/*"}), (std::vector<std::string>{"(library)lib/(mbunit)old"}));
    LibraryManager* registered = LibraryManager::getLibraryManager();
    ASSERT_TRUE(registered->hasRootNode());

    write(library + "/new.mb", "add_port p x master\n");
    EXPECT_TRUE(waitUntil([&] { return counting->events > 0; }, 10000));
    EXPECT_FALSE(registered->hasRootNode()) << "the change dropped the tree";
    std::vector<std::string> units = findLines({"lib/*"});
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units,
              (std::vector<std::string>{"(library)lib/(mbunit)new", "(library)lib/(mbunit)old"}));

    // A change of the list: the monitor watches the new directories.
    std::string second = makeLibrary("second");
    setList(_jyx_telva_v2::Interfaces::LibrariesMap, {{"lib", library}, {"second", second}});
    EXPECT_EQ(tcl_test::text(monitor->getDirectories()), library + " " + second);
    int before = counting->events;
    write(second + "/in_second.h");
    EXPECT_TRUE(waitUntil([&] { return counting->events > before; }, 10000));
    EXPECT_EQ(findLines({"second/*"}),
              (std::vector<std::string>{"(library)second/(file)in_second.h"}));
}

// A library folder made after the list was set, or removed and made
// again, is watched from when it is there: its coming is a change, and so
// is a file written in it afterwards.
TEST_F(MonitorTest, ALibraryFolderMadeLaterOrAgainIsWatched) {
    std::string kept = makeLibrary("kept");
    std::string later = dir.path("later");
    DirectoryMonitor* monitor = newMonitor();
    ObjRef<Counting> counting(new Counting);
    monitor->addListener(counting);
    monitor->setDirectories(list({kept, later}));
    companionOf(monitor);
    // Each step gives a change; the next step waits for its burst to end.
    auto step = [&](const char* what, const std::function<void()>& act) {
        int before = counting->events;
        act();
        EXPECT_TRUE(waitUntil([&] { return counting->events > before; }, 10000)) << what;
        waitUntil(
            [&] {
                return std::chrono::steady_clock::now() - counting->last >
                       std::chrono::milliseconds(1500);
            },
            10000);
    };
    step("made later", [&] { ::mkdir(later.c_str(), 0755); });
    step("a file in it", [&] { write(later + "/in_later.h"); });
    step("removed", [&] { testsupport::removeTree(kept); });
    step("made again", [&] { ::mkdir(kept.c_str(), 0755); });
    step("a file in it again", [&] { write(kept + "/back.h"); });
}

TEST_F(MonitorTest, ABurstOfAThousandFilesGivesAFewEvents) {
    std::string watched = makeLibrary("burst");
    DirectoryMonitor* monitor = newMonitor();
    ObjRef<Counting> counting(new Counting);
    monitor->addListener(counting);
    monitor->setDirectories(list({watched}));
    companionOf(monitor);
    for (int i = 0; i < 1000; ++i) write(watched + "/f" + std::to_string(i) + ".h");
    ASSERT_TRUE(waitUntil([&] { return counting->events > 0; }, 10000));
    // Quiet for half a second: the burst is over (the bound only ends a
    // burst that never ends).
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::chrono::steady_clock::now() - counting->last >
                   std::chrono::milliseconds(500);
        },
        120000));
    // At most one call a second of the burst: a machine busy enough to
    // stretch the burst over seconds gives a few more, file by file would
    // give a thousand.
    EXPECT_GE(counting->events, 1);
    EXPECT_LE(counting->events, 100) << "a burst is gathered, not told file by file";
}

TEST_F(MonitorTest, BatchModeStartsNothing) {
    int connections = connectionCount();
    {
        testsupport::ScopedEnv batch("V2_BATCH_MODE", "1");
        DirectoryMonitor* monitor = newMonitor();
        EXPECT_EQ(monitor->getConnection(), nullptr);
        monitor->setDirectories(list({dir.path()}));
        monitor->lazyUpdate();
        EXPECT_EQ(tcl_test::text(monitor->getDirectories()), dir.path());
        EXPECT_EQ(monitor->getTclConnectionName(), "");
        EXPECT_TRUE(monitor->call(TclObject("anything")).isNull());
        EXPECT_TRUE(monitor->call_ex(TclObject("anything")).isNull());
        EXPECT_TRUE(monitor->weakCall(TclObject("anything")).isNull());
        EXPECT_TRUE(monitor->weakCall_ex(TclObject("anything")).isNull());
    }
    for (const char* value : {"0", "true", "1 ", ""}) {
        testsupport::ScopedEnv batch("V2_BATCH_MODE", value);
        EXPECT_NE(newMonitor()->getConnection(), nullptr) << "\"" << value << "\"";
    }
    EXPECT_EQ(connectionCount(), connections);
    EXPECT_TRUE(logged().empty()) << "no companion started";
}

TEST_F(MonitorTest, AMissingCompanionFailsAtOnceNamingIt) {
    DirectoryMonitor* monitor = newMonitor();
    // A search path of one folder of the test's own, never made.
    testsupport::ScopedEnv path("PATH", dir.path("no-bin").c_str());
    std::string message;
    try {
        monitor->setDirectories(list({}));
    } catch (_jyx_telva_utl::Exception* e) {
        message = e->toOneLine().c_str();
    }
    EXPECT_EQ(message,
              "Cannot start the directory monitor: directory_monitor.main.exe is not on the "
              "search path");
    // Failed at the search, not at the end of a wait for a connection.
    EXPECT_FALSE(monitor->getConnection()->isWaitingForConnection());
}

}  // namespace
}  // namespace library_test
