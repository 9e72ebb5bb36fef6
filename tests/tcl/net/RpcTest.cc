// Remote calls over connections to companion processes.
#include <gtest/gtest.h>

#include "object/Finalizer.h"
#include "object/Object.h"
#include "scheduler/TclScheduler.h"
#include "tcl/net/NetTestSupport.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::net::Connection;
using _jyx_telva_tcl::net::OutStringsCache;
using _jyx_telva_tcl::net::Rpc;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using net_test::CannedBuilder;
using net_test::CompanionRunner;
using net_test::CountingListener;
using net_test::NetTest;
using net_test::TclObject;
using net_test::waitUntil;

using RpcTest = NetTest;

// The text of an Exception thrown by `body`; "" when none is.
template <class F>
std::string thrown(F body) {
    try {
        body();
    } catch (Exception* e) {
        return e->toString().c_str();
    }
    return "";
}

// An RpcConnection that starts a companion of type `name` on demand.
struct Started {
    explicit Started(const char* name, std::vector<std::string> options = {})
        : runner(new CompanionRunner(name, std::move(options))),
          builder(new RunAndWaitForConnection(name, runner, false, 10000)),
          connection(new RpcConnection(name, builder)) {}
    ObjRef<CompanionRunner> runner;
    ObjRef<RunAndWaitForConnection> builder;
    ObjRef<RpcConnection> connection;
};

TEST_F(RpcTest, CallReturnsTheCompanionsResult) {
    Started echo("Echo");
    EXPECT_EQ(net_test::text(echo.connection->call(request({"expr", "6*7"}))), "42");
    EXPECT_EQ(echo.runner->runs, 1);
    // The request travels as one word, whatever its elements.
    EXPECT_EQ(net_test::text(echo.connection->call(request({"list", "a", "b c", "{", "$x"}))),
              "a {b c} \\{ {$x}");
    // An empty result is a value.
    TclObject empty = echo.connection->call_ex(request({"set", "nothing", ""}));
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(net_test::text(empty), "");
    EXPECT_EQ(net_test::text(echo.connection->getLastAnswer()), "");
    EXPECT_EQ(net_test::text(
                  echo.connection->call_ex(request({"string", "length", "\xc3\xa9t\xc3\xa9"}))),
              "3");
    EXPECT_EQ(echo.runner->runs, 1);
}

TEST_F(RpcTest, FailedCallsGiveNullOrTheLibrarysError) {
    Started echo("Echo");
    EXPECT_TRUE(echo.connection->call(request({"error", "boom"})).isNull());
    EXPECT_EQ(result(), "boom");
    EXPECT_TRUE(echo.connection->getLastAnswer().isNull());
    EXPECT_EQ(thrown([&] { echo.connection->call_ex(request({"error", "boom"})); }), "boom\n");
    EXPECT_EQ(thrown([&] { echo.connection->weakCall_ex(request({"error", "bang"})); }), "bang\n");
}

TEST_F(RpcTest, CallWithoutAnObjectSendsNothing) {
    ObjRef<CannedBuilder> builder(new CannedBuilder);
    ObjRef<RpcConnection> connection(new RpcConnection("Echo", builder));
    run("set ::stale {an unrelated result}");
    EXPECT_TRUE(connection->call(request({"expr", "1"})).isNull());
    EXPECT_EQ(builder->builds, 1);
    // Not the interpreter's stale result: the type of the connection.
    EXPECT_EQ(thrown([&] {
                  connection->call_ex(request({"expr", "1"}));
              }),
              "Could not open a connection of type Echo.\n");
    EXPECT_TRUE(connection->acall(request({"expr", "1"})).isNull());
    // A builder's exception passes out of the rebuilding forms unchanged.
    builder->fail = true;
    EXPECT_EQ(thrown([&] { connection->call(request({"expr", "1"})); }), "The builder failed.\n");
    EXPECT_EQ(thrown([&] {
                  connection->call_ex(request({"expr", "1"}));
              }),
              "The builder failed.\n");
}

TEST_F(RpcTest, DeadConnection) {
    ObjRef<Connection> connection(new Connection("Echo", static_cast<CannedBuilder*>(nullptr)));
    Rpc rpc(connection);
    EXPECT_EQ(thrown([&] {
                  rpc.call_ex(request({"expr", "1"}));
              }),
              "Could not open a connection of type Echo.\n");
    connection = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(thrown([&] { rpc.call_ex(request({"expr", "1"})); }), "Null connection\n");
    EXPECT_TRUE(rpc.call(request({"expr", "1"})).isNull());
    EXPECT_TRUE(rpc.weakCall(request({"expr", "1"})).isNull());
    EXPECT_TRUE(rpc.weakCall_ex(request({"expr", "1"})).isNull());
    EXPECT_TRUE(rpc.acall(request({"expr", "1"})).isNull());
    rpc.call_when_possible(request({"expr", "1"}));
}

TEST_F(RpcTest, WeakCallNeverStartsTheCompanion) {
    Started echo("Echo");
    EXPECT_TRUE(echo.connection->weakCall(request({"expr", "1"})).isNull());
    EXPECT_TRUE(echo.connection->weakCall_ex(request({"expr", "1"})).isNull());
    echo.connection->call_when_possible(request({"expr", "1"}));
    EXPECT_EQ(echo.runner->runs, 0);
    EXPECT_EQ(net_test::text(echo.connection->call(request({"expr", "2"}))), "2");
    EXPECT_EQ(echo.runner->runs, 1);
    EXPECT_EQ(net_test::text(echo.connection->weakCall(request({"expr", "3"}))), "3");
    EXPECT_EQ(net_test::text(echo.connection->weakCall_ex(request({"expr", "4"}))), "4");
}

TEST_F(RpcTest, CompanionDyingDuringACall) {
    Started echo("Echo");
    ObjRef<CountingListener> listener(new CountingListener);
    echo.connection->addListener(listener);
    ASSERT_TRUE(echo.connection->makeValid());

    EXPECT_TRUE(echo.connection->call(request({"companion::exitNow"})).isNull());
    EXPECT_EQ(result(), "The connection to Echo was closed.");
    EXPECT_EQ(listener->closed, 1);
    EXPECT_FALSE(echo.connection->isValid());
    // The stale connection: weak calls give nothing, a call starts anew.
    EXPECT_TRUE(echo.connection->weakCall(request({"expr", "1"})).isNull());
    EXPECT_EQ(echo.runner->runs, 1);
    EXPECT_EQ(net_test::text(echo.connection->call(request({"expr", "5"}))), "5");
    EXPECT_EQ(echo.runner->runs, 2);
}

// Aborts a connection when run.
class AbortAction : public _jyx_telva_scheduler::Action {
  public:
    explicit AbortAction(Connection* connection) : connection(connection) {}
    void run() override { connection->abort(); }
    ObjRef<Connection> connection;
};

TEST_F(RpcTest, AbortEndsAPendingCall) {
    Started echo("Echo");
    ASSERT_TRUE(echo.connection->makeValid());
    _jyx_telva_scheduler::tcl::TclScheduler::singleton()->schedule(
        100, new AbortAction(echo.connection));
    // The companion answers only after half a minute, far beyond any delay
    // of a busy machine: the abort's message is what ended the call (its
    // answer would have been no error).
    EXPECT_EQ(thrown([&] {
                  echo.connection->call_ex(request({"companion::sleep", "30000"}));
              }),
              "The call to Echo was aborted.\n");
    // The connection stays usable.
    EXPECT_EQ(net_test::text(echo.connection->call(request({"expr", "7"}))), "7");
}

TEST_F(RpcTest, AcallAnswerIsAnnounced) {
    Started echo("Echo");
    ObjRef<CountingListener> listener(new CountingListener);
    echo.connection->addListener(listener);
    TclObject id = echo.connection->acall(request({"companion::sleep", "50"}));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(net_test::text(echo.connection->getLastAnswer()), net_test::text(id));
    ASSERT_TRUE(waitUntil([&] { return listener->answers == 1; }, 5000));
    EXPECT_EQ(listener->last, echo.connection.operator->());
    EXPECT_EQ(net_test::text(ask(echo.connection->getTclConnection(), "getAnswer", id)), "slept");
}

TEST_F(RpcTest, CallWhenPossibleFromACallbackGoesBeforeItsAnswer) {
    Started echo("Echo");
    ASSERT_TRUE(echo.connection->makeValid());
    // Called back during the call below: the companion waits for the
    // callback's answer, and hears the post before it.
    TclObject::createCommand("test::postNow", [&](const TclObject&) {
        echo.connection->call_when_possible(request({"companion::record", "posted"}));
        return TclObject();
    });
    echo.connection->call(
        request({"eval", "companion::callback test::postNow; companion::record returned"}));
    echo.connection->call_when_possible(request({"companion::record", "after"}));
    EXPECT_EQ(net_test::text(echo.connection->call(request({"companion::log"}))),
              "posted returned after");
    run("rename test::postNow {}");
}

TEST_F(RpcTest, NestedCallsThroughOneConnection) {
    Started echo("Echo");
    // The companion calls back, and the callback calls the companion again.
    TclObject::createCommand("test::nested", [&](const TclObject& arguments) {
        TclObject inner = echo.connection->call_ex(request({"expr", "10*10"}));
        TclObject answer;
        answer << arguments.getElement(0) << inner;
        return answer;
    });
    EXPECT_EQ(net_test::text(echo.connection->call_ex(
                  request({"companion::callback", "test::nested", "outer"}))),
              "outer 100");
    EXPECT_EQ(net_test::text(echo.connection->getLastAnswer()), "outer 100");
    run("rename test::nested {}");
}

// A call whose evaluation defers its answer: the caller waits for
// answerDeferred, the calls made meanwhile are answered at once, and an
// answer given during the evaluation goes when it ends.
TEST_F(RpcTest, DeferredAnswersArriveWhenGiven) {
    Started echo("Echo");
    ASSERT_TRUE(echo.connection->makeValid());
    // Called back while the companion's call is deferred: another call on
    // the connection is answered meanwhile.
    std::string meanwhile;
    TclObject::createCommand("test::meanwhile", [&](const TclObject&) {
        meanwhile = net_test::text(echo.connection->call_ex(request({"expr", "6*7"})));
        return TclObject();
    });
    std::string deferredScript =
        "set ::deferred [::Net::Ipc::deferAnswer];"
        " after 0 {companion::callback test::meanwhile;"
        " ::Net::Ipc::answerDeferred $::deferred 0 later};"
        " return ignored";
    EXPECT_EQ(net_test::text(echo.connection->call_ex(request({"eval", deferredScript.c_str()}))),
              "later");
    EXPECT_EQ(meanwhile, "42");
    // An error as the deferred answer.
    std::string failing =
        "set ::deferred [::Net::Ipc::deferAnswer];"
        " after 10 {::Net::Ipc::answerDeferred $::deferred 1 {went wrong}}; return ignored";
    EXPECT_EQ(thrown([&] {
                  echo.connection->call_ex(request({"eval", failing.c_str()}));
              }),
              "went wrong\n");
    // Answered before the evaluation ended: sent when it ends, once.
    std::string early =
        "set t [::Net::Ipc::deferAnswer]; ::Net::Ipc::answerDeferred $t 0 early;"
        " catch {::Net::Ipc::answerDeferred $t 0 twice} ::second; return ignored";
    EXPECT_EQ(net_test::text(echo.connection->call_ex(request({"eval", early.c_str()}))), "early");
    EXPECT_EQ(net_test::text(echo.connection->call_ex(request({"set", "::second"})))
                  .rfind("No call awaits the answer", 0),
              0u);
    // Outside a peer's call there is nothing to defer; an unknown token is
    // refused.
    EXPECT_EQ(runError("::Net::Ipc::deferAnswer"), "No call of a peer is being evaluated.");
    EXPECT_EQ(net_test::text(echo.connection->call_ex(
                  request({"eval", "catch {::Net::Ipc::answerDeferred {x 1} 0 y} m; set m"}))),
              "No call awaits the answer \"x 1\".");
    run("rename test::meanwhile {}");
}

TEST_F(RpcTest, OutStringsCacheNumbersTextsPerConnection) {
    Started echo("Echo");
    ASSERT_TRUE(echo.connection->makeValid());
    OutStringsCache cache(echo.connection->getTclConnection());
    EXPECT_EQ(cache.cacheOutString("Alpha"), 1);
    EXPECT_EQ(cache.cacheOutString("Beta"), 2);
    EXPECT_EQ(cache.cacheOutString("Alpha"), 1);
    // The companion's end of the connection knows the numbers.
    EXPECT_EQ(net_test::text(echo.connection->call(
                  request({"eval", "$::companion::connection getInString 2"}))),
              "Beta");
    // Another cache object gets the connection's numbers; each asks the
    // connection once per text (a failed answer is asked again).
    run("namespace eval ::test {}");
    run("proc ::test::counted {args} {incr ::test::asked; uplevel 1 [list " +
        std::string(echo.connection->getTclConnection().getString()) + "] $args}");
    run("set ::test::asked 0");
    OutStringsCache counted(TclObject("::test::counted"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(counted.cacheOutString("Beta"), 2);
        EXPECT_EQ(counted.cacheOutString("Gamma"), 3);
    }
    EXPECT_EQ(run("set ::test::asked"), "2");
    run("rename ::test::counted {}");
    EXPECT_EQ(counted.cacheOutString("Beta"), 2);
    EXPECT_EQ(counted.cacheOutString("Delta"), 0);
    run("proc ::test::counted {args} {incr ::test::asked; return 9}");
    EXPECT_EQ(counted.cacheOutString("Delta"), 9);
    OutStringsCache none((TclObject()));
    EXPECT_EQ(none.cacheOutString("Alpha"), 0);
    OutStringsCache closed(TclObject("::no::such::connection"));
    EXPECT_EQ(closed.cacheOutString("Alpha"), 0);
}

}  // namespace
