// Starting a companion and waiting for its connection.
#include <gtest/gtest.h>

#include "object/Object.h"
#include "tcl/net/NetTestSupport.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::net::Connection;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using net_test::CompanionRunner;
using net_test::NetTest;
using net_test::TclObject;
using net_test::waitUntil;

// Records the calls of the wait procedure (its arguments) before it runs.
class RunAndWaitTest : public NetTest {
  protected:
    // The base fixture is set up before any script is run. The package has to be loaded before the
    // rename, which needs the procedure to exist. The replacement logs the type and time-out and
    // then passes both on to the renamed original, so the waits in these tests are real ones.
    void SetUp() override {
        NetTest::SetUp();
        run("pelmar_package_require Application");
        run("rename ::Application::wait_for_connection ::test::realWait");
        run("set ::test::waits {}");
        run("proc ::Application::wait_for_connection {type timeout} {\n"
            "    lappend ::test::waits [list $type $timeout]\n"
            "    ::test::realWait $type $timeout\n"
            "}");
    }
    // Undoes SetUp in the opposite order. The logging procedure must be deleted first, because
    // Tcl's rename refuses a new name that is already a command.
    void TearDown() override {
        run("rename ::Application::wait_for_connection {}");
        run("rename ::test::realWait ::Application::wait_for_connection");
        NetTest::TearDown();
    }
    // One wait reads as "{Echo 60000}": the log is a Tcl list whose elements are themselves lists,
    // so each pair gets braces. Without any wait the text is empty.
    std::string waits() { return run("set ::test::waits"); }
    void forgetWaits() { run("set ::test::waits {}"); }
};

// Connection objects are compared by their text, so two values count as the same connection when
// they hold the same string.
String valueText(const TclObject& value) { return String(value.getString()); }

TEST_F(RunAndWaitTest, BuildStartsAndWaitsWithTheTimeoutGiven) {
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    ObjRef<RunAndWaitForConnection> builder(new RunAndWaitForConnection("Echo", runner, false));
    // The constructor call above leaves out the time-out, so this is the default, in milliseconds.
    EXPECT_EQ(builder->getTimeout(), 60000);
    TclObject object = builder->build();
    EXPECT_EQ(Connection::getConnectionName(object), String("Echo"));
    EXPECT_EQ(runner->runs, 1);
    EXPECT_FALSE(builder->isStarted());
    // The wait ran (unless the companion was quicker than the start) with
    // the default time-out unchanged.
    std::string recorded = waits();
    EXPECT_TRUE(recorded == "{Echo 60000}" || recorded.empty()) << recorded;
}

TEST_F(RunAndWaitTest, ReuseExistingTakesALiveConnection) {
    TclObject existing = startAndWait("Echo");
    // startAndWait goes through the logging procedure as well, so its own entry is dropped before
    // the builder is watched.
    forgetWaits();
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    ObjRef<RunAndWaitForConnection> builder(new RunAndWaitForConnection("Echo", runner, true));
    // With the last constructor argument true, even the background form hands over the live
    // connection at once and does not count as started.
    EXPECT_EQ(valueText(builder->buildInBackground()), valueText(existing));
    EXPECT_FALSE(builder->isStarted());
    EXPECT_EQ(valueText(builder->build()), valueText(existing));
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(waits(), "");

    // Once it is gone, a companion is started.
    ask(existing, "call", request({"companion::exitNow"}));
    // The companion was told to exit, so there is nothing left to reuse and the same builder falls
    // back to its runner: runs goes from 0 to 1.
    TclObject started = builder->build();
    EXPECT_NE(valueText(started), valueText(existing));
    EXPECT_EQ(runner->runs, 1);
}

TEST_F(RunAndWaitTest, CompanionConnectingBeforeTheWaitIsFound) {
    TclObject before = startAndWait("Echo");
    forgetWaits();
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    ObjRef<RunAndWaitForConnection> builder(new RunAndWaitForConnection("Echo", runner, false));
    // Reuse is off here, so the Echo connection that is already open is passed over. Null means
    // that the connection is still to come.
    EXPECT_TRUE(builder->buildInBackground().isNull());
    EXPECT_TRUE(builder->isStarted());
    // The companion connects before anyone waits for it; a connection of
    // another type made meanwhile is only listed.
    int count = connectionCount();
    startAndWait("Other");
    // The two additional connections are the runner's Echo and the Other started by the test.
    ASSERT_TRUE(waitUntil([&] { return connectionCount() == count + 2; }, 10000));
    TclObject found = builder->getConnectionReceivedBetweenRunAndWait();
    EXPECT_EQ(Connection::getConnectionName(found), String("Echo"));
    // Both connections are of type Echo, so the type alone would not show that the newer one was
    // picked.
    EXPECT_NE(valueText(found), valueText(before));

    // The build takes the connection that has already arrived instead of running or waiting again,
    // and this ends the started state.
    EXPECT_EQ(valueText(builder->build()), valueText(found));
    EXPECT_EQ(waits(), "{Other 10000}");  // only the test's own wait
    EXPECT_EQ(runner->runs, 1);
    EXPECT_FALSE(builder->isStarted());
}

TEST_F(RunAndWaitTest, AConnectionOfAnotherTypeIsNotTaken) {
    // The companion is held back until the other connection has arrived, and
    // then let go from inside the build's wait (the first event loop that
    // runs after the timer is made), so that the wait is always needed.
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    // Must be set before the background start. A held run still counts in runs, which is why one
    // run is expected at the end.
    runner->held = true;
    ObjRef<RunAndWaitForConnection> builder(
        new RunAndWaitForConnection("Echo", runner, false, 10000));
    builder->buildInBackground();
    // Started directly, not through the runner or the wait procedure, so it shows up neither in
    // runs nor in the log.
    CompanionRunner::start("Other");
    ASSERT_TRUE(waitUntil([&] { return connectionCount() == 1; }, 10000));
    EXPECT_TRUE(builder->getConnectionReceivedBetweenRunAndWait().isNull());
    TclObject::createCommand("test::release", [&](const TclObject&) {
        runner->release();
        return TclObject();
    });
    run("after 0 test::release");
    TclObject object = builder->build();
    EXPECT_EQ(Connection::getConnectionName(object), String("Echo"));
    EXPECT_EQ(waits(), "{Echo 10000}");
    EXPECT_EQ(runner->runs, 1);
    // The command's lambda refers to the local runner, so it must not outlive this test.
    run("rename test::release {}");
}

TEST_F(RunAndWaitTest, AFailedWaitLeavesTheBuilderIdle) {
    // A companion that never connects: its runner starts nothing.
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    // The runner is never released, so the wait can end only by its time-out, kept to 200 ms to
    // make the test short.
    runner->held = true;
    ObjRef<RunAndWaitForConnection> builder(
        new RunAndWaitForConnection("Echo", runner, false, 200));
    try {
        builder->build();
        // Reached only when the build returns normally. It records a failure but does not leave
        // the test, so the checks below still run.
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), String("No connection of type Echo arrived within 200 ms.\n"));
    }
    // Were the builder still marked as started, the next build would take the companion to be on
    // its way and not run the runner again.
    EXPECT_FALSE(builder->isStarted());
    EXPECT_EQ(waits(), "{Echo 200}");

    // Through a connection: the exception passes out of makeValid and of the
    // rebuilding calls.
    ObjRef<RpcConnection> connection(new RpcConnection("Echo", builder));
    try {
        connection->call_ex(request({"expr", "1"}));
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), String("No connection of type Echo arrived within 200 ms.\n"));
    }
    EXPECT_FALSE(connection->isWaitingForConnection());
    // One run for the direct build and one for call_ex.
    EXPECT_EQ(runner->runs, 2);
}

TEST_F(RunAndWaitTest, AFailingRunnerLeavesTheBuilderIdle) {
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    // The runner itself throws, unlike a held one, which runs and then leaves the wait to fail.
    runner->fail = true;
    ObjRef<RunAndWaitForConnection> builder(new RunAndWaitForConnection("Echo", runner, false));
    ObjRef<Connection> connection(new Connection("Echo", builder));
    try {
        connection->startInBackground();
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), String("The companion cannot be started.\n"));
    }
    EXPECT_FALSE(builder->isStarted());
    EXPECT_FALSE(connection->isWaitingForConnection());
    // The error came from the start, before anything could be waited for.
    EXPECT_EQ(waits(), "");

    // A null runner is accepted by the constructor; the error comes only when a companion has to
    // be started.
    ObjRef<RunAndWaitForConnection> none(new RunAndWaitForConnection("Echo", nullptr, false));
    try {
        none->build();
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), String("There is no way to start the companion of type Echo.\n"));
    }
    EXPECT_FALSE(none->isStarted());
}

TEST_F(RunAndWaitTest, AClosedConnectionStartsANewCompanion) {
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    ObjRef<RunAndWaitForConnection> builder(
        new RunAndWaitForConnection("Echo", runner, false, 10000));
    ObjRef<RpcConnection> connection(new RpcConnection("Echo", builder));
    // In the background: the announcement hands the object over.
    connection->startInBackground();
    EXPECT_TRUE(builder->isStarted());
    ASSERT_TRUE(waitUntil([&] { return connection->isValid(); }, 10000));
    EXPECT_EQ(net_test::text(connection->call(request({"expr", "1+1"}))), "2");
    EXPECT_EQ(runner->runs, 1);
    // Neither the background start nor a call on the connection that had become valid used the
    // wait procedure.
    EXPECT_EQ(waits(), "");

    connection->close();
    EXPECT_FALSE(builder->isStarted());
    // The closed connection is no longer valid, so this call builds again through the same
    // builder, which brings the second run.
    EXPECT_EQ(net_test::text(connection->call(request({"expr", "2+2"}))), "4");
    EXPECT_EQ(runner->runs, 2);
}

}  // namespace
