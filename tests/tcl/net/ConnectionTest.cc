// Connections, the connection table and the manager's mirror, against the
// stand-in connection library and companion processes.
#include <gtest/gtest.h>

#include "object/Object.h"
#include "tcl/net/Connection.h"
#include "tcl/net/NetTestSupport.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::net::Connection;
using _jyx_telva_tcl::net::ConnectionManager;
using _jyx_telva_tcl::net::DefaultConnectionBuilder;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using net_test::CannedBuilder;
using net_test::CompanionRunner;
using net_test::CountingListener;
using net_test::NetTest;
using net_test::TclObject;
using net_test::waitUntil;

using ConnectionTest = NetTest;

// Library connection objects are compared by their text, which is the name of their Tcl command:
// two TclObject values with the same text mean the same connection. The table is looked up by this
// text too.
String textOf(const TclObject& value) { return String(value.getString()); }

TEST_F(ConnectionTest, AdoptedConnectionIsEnteredAndClosesItsObject) {
    TclObject object = startAndWait("Echo");
    ObjRef<Connection> connection(new Connection("Echo", object));
    ObjRef<CountingListener> listener(new CountingListener);
    connection->addListener(listener);

    EXPECT_TRUE(connection->isValid());
    // findConnection() gives a plain pointer, so the reference is unwrapped with operator->() to
    // compare identity: the table must hold this very connection, not an equal one.
    EXPECT_EQ(Connection::findConnection(textOf(object)), connection.operator->());
    EXPECT_EQ(String("Echo"), Connection::getConnectionName(object));
    // A null object has no type name: the answer is a null string, not an exception.
    EXPECT_TRUE(Connection::getConnectionName(TclObject()).isNull());
    // The peer's process id, as the companion itself tells it.
    EXPECT_EQ(connection->getPid(), ask(object, "call", request({"pid"})).getInteger(-2));
    Connection::checkInvariants();

    // The local `object` keeps its own hold on the value, so its text can still be used as the
    // lookup key and command name after the connection has given its object up.
    connection->close();
    EXPECT_FALSE(connection->isValid());
    EXPECT_TRUE(connection->getTclConnection().isNull());
    EXPECT_EQ(Connection::findConnection(textOf(object)), nullptr);
    // The library object is closed and gone.
    EXPECT_EQ(run("info commands " + std::string(object.getString())), "");
    EXPECT_EQ(listener->closed, 1);
    EXPECT_EQ(listener->last, connection.operator->());
    EXPECT_EQ(connection->getPid(), -1);

    // A second close, and a close of a connection that never had an
    // object, do nothing.
    connection->close();
    // The typed null pointer selects the constructor that takes a builder, here with none. This
    // connection therefore has neither an object nor a means to get one.
    ObjRef<Connection> empty(new Connection("Echo", static_cast<CannedBuilder*>(nullptr)));
    empty->addListener(listener);
    empty->close();
    // The listener hangs on both connections, so a count still at 1 covers the repeated close and
    // the close of the empty connection together.
    EXPECT_EQ(listener->closed, 1);
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, AdoptingAnInvalidObjectKeepsItWithoutEntry) {
    TclObject object = startAndWait("Echo");
    // The companion is ended through the library object before any Connection exists. ask() turns
    // a Tcl error into a null answer, so a call cut short by the exit does not throw here.
    ask(object, "call", request({"companion::exitNow"}));
    ASSERT_FALSE(ask(object, "isValid").getBoolean(true));
    ObjRef<Connection> connection(new Connection("Echo", object));
    EXPECT_FALSE(connection->isValid());
    // Adoption does not reject a dead object: the connection still hands it out, and just the
    // table entry is left out. Code that needs a live peer has to ask isValid(), as a non-null
    // object proves nothing.
    EXPECT_EQ(textOf(connection->getTclConnection()), textOf(object));
    EXPECT_EQ(Connection::findConnection(textOf(object)), nullptr);
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, PeerClosingLeavesAStaleConnection) {
    TclObject object = startAndWait("Echo");
    // A builder is used instead of direct adoption because its `closes` counter shows that the
    // builder hears of the close as well as the listeners. The connection starts without an
    // object, so makeValid() has to call build() once.
    ObjRef<CannedBuilder> builder(new CannedBuilder);
    builder->object = object;
    ObjRef<Connection> connection(new Connection("Echo", builder));
    ObjRef<CountingListener> listener(new CountingListener);
    connection->addListener(listener);
    ASSERT_TRUE(connection->makeValid());
    ASSERT_EQ(builder->builds, 1);

    // The companion goes away: the library's CONNECTION_CLOSED reaches the
    // builder and the listeners; object and entry stay.
    run(std::string(object.getString()) + " callWhenPossible companion::exitNow");
    ASSERT_TRUE(waitUntil([&] { return listener->closed == 1; }, 5000));
    EXPECT_EQ(builder->closes, 1);
    // Unlike after close(), the connection is invalid but still holds its object and its entry.
    // This stale state is what makeValid() has to clear up later.
    EXPECT_FALSE(connection->isValid());
    EXPECT_EQ(textOf(connection->getTclConnection()), textOf(object));
    EXPECT_EQ(Connection::findConnection(textOf(object)), connection.operator->());
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, AbortKeepsObjectAndEntry) {
    TclObject object = startAndWait("Echo");
    // Adopted before anything made ::net::on_connection_event in this
    // process: the adoption must make it, or the events are lost.
    ObjRef<Connection> connection(new Connection("Echo", object));
    ObjRef<CountingListener> listener(new CountingListener);
    connection->addListener(listener);

    // abort() is not a close: the object stays valid, the entry stays in the table and no closed
    // event is fired. The listener also has to stay attached, which the peer's exit below proves.
    connection->abort();
    EXPECT_TRUE(connection->isValid());
    EXPECT_EQ(Connection::findConnection(textOf(object)), connection.operator->());
    EXPECT_EQ(listener->closed, 0);

    // A later close by the peer still reaches the listeners.
    run(std::string(object.getString()) + " callWhenPossible companion::exitNow");
    EXPECT_TRUE(waitUntil([&] { return listener->closed == 1; }, 5000));
}

TEST_F(ConnectionTest, MakeValidOnAValidConnectionDoesNotBuild) {
    TclObject object = startAndWait("Echo");
    ObjRef<CannedBuilder> builder(new CannedBuilder);
    builder->object = object;
    ObjRef<Connection> connection(new Connection("Echo", builder));
    ASSERT_TRUE(connection->makeValid());
    // The second call answers true from the connection's present state. The build count staying at
    // 1 shows that the builder was not asked again and the live object was not replaced.
    EXPECT_TRUE(connection->makeValid());
    EXPECT_EQ(builder->builds, 1);
    EXPECT_EQ(Connection::findConnection(textOf(object)), connection.operator->());
}

TEST_F(ConnectionTest, MakeValidWithoutBuilderDropsOnlyTheEntry) {
    TclObject object = startAndWait("Echo");
    // Made from an object, this connection has no builder to turn to once its peer is gone.
    ObjRef<Connection> connection(new Connection("Echo", object));
    ask(object, "call", request({"companion::exitNow"}));
    ASSERT_FALSE(connection->isValid());
    ASSERT_EQ(Connection::findConnection(textOf(object)), connection.operator->());

    // Without a builder the call fails and removes the entry, yet the dead object stays readable.
    // Compare the rebuild test, where a builder answering null leaves the connection with no
    // object at all.
    EXPECT_FALSE(connection->makeValid());
    EXPECT_EQ(textOf(connection->getTclConnection()), textOf(object));
    EXPECT_EQ(Connection::findConnection(textOf(object)), nullptr);
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, MakeValidRebuildsAStaleConnection) {
    TclObject first = startAndWait("Echo");
    TclObject second = startAndWait("Echo");
    ObjRef<CannedBuilder> builder(new CannedBuilder);
    builder->object = first;
    ObjRef<Connection> connection(new Connection("Echo", builder));
    ASSERT_TRUE(connection->makeValid());
    ask(first, "call", request({"companion::exitNow"}));
    ASSERT_FALSE(connection->isValid());

    // The table is keyed by the object's text, so a rebuild has to move the entry: the old key
    // must go and the new one must lead to the same connection. Otherwise the first object's name
    // would still find it.
    builder->object = second;
    EXPECT_TRUE(connection->makeValid());
    EXPECT_EQ(textOf(connection->getTclConnection()), textOf(second));
    EXPECT_EQ(Connection::findConnection(textOf(first)), nullptr);
    EXPECT_EQ(Connection::findConnection(textOf(second)), connection.operator->());
    Connection::checkInvariants();

    // A builder that gives nothing leaves no object; one that throws passes
    // its exception on with the waiting flag cleared.
    ask(second, "call", request({"companion::exitNow"}));
    builder->object = TclObject();
    EXPECT_FALSE(connection->makeValid());
    EXPECT_TRUE(connection->getTclConnection().isNull());
    builder->fail = true;
    try {
        connection->makeValid();
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        // toString() ends the message with a newline, so the thrown text "The builder failed." is
        // compared with one added.
        EXPECT_EQ(e->toString(), String("The builder failed.\n"));
    }
    // A flag left set after the exception would let this connection take the next announced object
    // of type Echo, although nobody is waiting for it any more.
    EXPECT_FALSE(connection->isWaitingForConnection());
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, AWaitingConnectionAdoptsTheAnnouncedObjectOfItsType) {
    // The companion is held back until a connection of another type has
    // been announced, so the two always arrive in that order.
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    // With the runner held, run() raises `runs` to 1 and `heldRuns` to 1 but starts no process.
    // The connection is thus surely still waiting when the Other companion arrives.
    runner->held = true;
    ObjRef<RunAndWaitForConnection> builder(new RunAndWaitForConnection("Echo", runner, false));
    ObjRef<Connection> connection(new Connection("Echo", builder));
    // This one has the type of the companion started below but never begins to wait. It shows that
    // a matching type is not enough: adoption needs the waiting flag as well.
    ObjRef<Connection> idle(new Connection("Other", static_cast<CannedBuilder*>(nullptr)));
    ObjRef<CountingListener> listener(new CountingListener);
    connection->addListener(listener);

    connection->startInBackground();
    EXPECT_TRUE(connection->isWaitingForConnection());
    EXPECT_EQ(runner->runs, 1);
    // A connection of another type arriving meanwhile is not taken.
    TclObject other = startAndWait("Other");
    EXPECT_TRUE(connection->isWaitingForConnection());
    EXPECT_TRUE(connection->getTclConnection().isNull());
    // Nor by a connection that does not wait.
    EXPECT_TRUE(idle->getTclConnection().isNull());

    // One run was held back, so exactly one Echo companion starts now. No build() result is
    // involved: the connection becomes valid while waitUntil() runs the event loop and the
    // announcement comes in, and adoption clears the waiting flag.
    runner->release();
    ASSERT_TRUE(waitUntil([&] { return connection->isValid(); }, 10000));
    EXPECT_FALSE(connection->isWaitingForConnection());
    EXPECT_EQ(Connection::getConnectionName(connection->getTclConnection()), String("Echo"));
    EXPECT_EQ(Connection::findConnection(textOf(connection->getTclConnection())),
              connection.operator->());
    // The event listener is registered: the companion's greeting arrived
    // before adoption, so the next event is its close.
    run(std::string(connection->getTclConnection().getString()) +
        " callWhenPossible companion::exitNow");
    EXPECT_TRUE(waitUntil([&] { return listener->closed == 1; }, 5000));
    Connection::checkInvariants();
    (void)other;
}

TEST_F(ConnectionTest, NestedMakeValidDuringABuildStartsNothing) {
    ObjRef<CompanionRunner> runner(new CompanionRunner("Echo"));
    runner->held = true;
    ObjRef<RunAndWaitForConnection> builder(
        new RunAndWaitForConnection("Echo", runner, false, 10000));
    ObjRef<Connection> connection(new Connection("Echo", builder));
    // The build's wait is the first event loop to run: there a timer asks
    // the same connection again, and only then lets the companion connect.
    std::string nested;
    // The command captures the test's locals by reference, so it must be deleted before they go
    // out of scope; the `rename` to an empty name at the end does that. The nested answer is
    // stored before release(), so no companion can have connected by then.
    TclObject::createCommand("test::nestedMakeValid", [&](const TclObject&) {
        nested = connection->makeValid() ? "valid" : "not valid";
        runner->release();
        return TclObject();
    });
    run("after 0 test::nestedMakeValid");
    EXPECT_TRUE(connection->makeValid());
    // The inner call returns false at once instead of running the companion a second time or
    // waiting inside the wait. One run in total serves the outer call, which still succeeds.
    EXPECT_EQ(nested, "not valid");
    EXPECT_EQ(runner->runs, 1);
    EXPECT_TRUE(connection->isValid());
    run("rename test::nestedMakeValid {}");
}

// A builder that waits in the event loop until its connection has adopted a
// companion's announced connection, and then answers another object.
class AdoptionRacingBuilder : public _jyx_telva_tcl::net::ConnectionBuilder {
  public:
    // Starting the companion does not block; its connection is announced while waitUntil() runs
    // the event loop. The owner is waiting during its build and adopts that object, which is
    // remembered before a different one is returned. If nothing is adopted within 10 seconds,
    // `adopted` stays null and the test stops there.
    TclObject build() override {
        CompanionRunner::start("Echo");
        waitUntil([this] { return !connection->getTclConnection().isNull(); }, 10000);
        adopted = connection->getTclConnection();
        return answer;
    }

    // A plain pointer that owns nothing. build() follows it unchecked, so it must be set before
    // makeValid(); the test clears it again when it lets the connection go.
    Connection* connection = nullptr;
    TclObject adopted;
    TclObject answer;
};

TEST_F(ConnectionTest, AnObjectAdoptedDuringABuildLeavesNoEntryBehind) {
    ObjRef<AdoptionRacingBuilder> builder(new AdoptionRacingBuilder);
    // This companion is connected before the connection under test exists, so it cannot be the one
    // adopted by announcement. It can reach the connection only as the builder's answer.
    builder->answer = startAndWait("Echo");
    ObjRef<Connection> connection(new Connection("Echo", builder));
    builder->connection = connection;
    ASSERT_TRUE(connection->makeValid());
    ASSERT_FALSE(builder->adopted.isNull());
    ASSERT_NE(textOf(builder->adopted), textOf(builder->answer));
    // The builder's answer wins; the adopted object's entry went with it.
    EXPECT_EQ(textOf(connection->getTclConnection()), textOf(builder->answer));
    EXPECT_EQ(Connection::findConnection(textOf(builder->adopted)), nullptr);
    Connection::checkInvariants();

    // Once the connection is gone, an event for the adopted object finds
    // nothing (and touches no freed connection).
    connection = nullptr;
    builder->connection = nullptr;
    _jyx_telva_object::Finalizer::run();
    run("::net::on_connection_event " + std::string(builder->adopted.getString()) +
        " CONNECTION_CLOSED {}");
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, TwoConnectionsOnOneObject) {
    TclObject object = startAndWait("Echo");
    ObjRef<Connection> earlier(new Connection("Echo", object));
    ObjRef<Connection> later(new Connection("Echo", object));
    // The table keeps the later one.
    EXPECT_EQ(Connection::findConnection(textOf(object)), later.operator->());
    Connection::checkInvariants();

    // Closing the earlier one leaves the later one's entry and object alone.
    earlier->close();
    // The entry decides who owns the library object: `earlier` lost its entry when `later` adopted
    // the same object, so its close must neither remove that entry nor close the object under the
    // other holder.
    EXPECT_EQ(Connection::findConnection(textOf(object)), later.operator->());
    EXPECT_TRUE(later->isValid());
    Connection::checkInvariants();

    // The last holder closes the library object.
    later->close();
    EXPECT_EQ(Connection::findConnection(textOf(object)), nullptr);
    EXPECT_EQ(run("info commands " + std::string(object.getString())), "");
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, ReleasedConnectionsCloseWhenFinalized) {
    TclObject object = startAndWait("Echo");
    {
        ObjRef<Connection> first(new Connection("Echo", object));
        ObjRef<Connection> second(new Connection("Echo", object));
    }
    // Leaving the block drops both references, and the closing is done as the two are finalized.
    // No order is assumed between them: afterwards the entry and the library object must both be
    // gone.
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(Connection::findConnection(textOf(object)), nullptr);
    EXPECT_EQ(run("info commands " + std::string(object.getString())), "");
    Connection::checkInvariants();
}

TEST_F(ConnectionTest, EventCommandDispatchesExactEventNames) {
    TclObject object = startAndWait("Echo");
    ObjRef<Connection> connection(new Connection("Echo", object));
    ObjRef<CountingListener> listener(new CountingListener);
    connection->addListener(listener);
    Connection::setupCommands();
    std::string name = object.getString();

    // The command takes the connection's name, the event and its data. ANSWER_READY below carries
    // one word more, which is accepted, while leaving out the data is an error, as checked at the
    // end.
    run("::net::on_connection_event " + name + " CONNECTION_OPENED {}");
    run("::net::on_connection_event " + name + " ANSWER_READY 7 ignored");
    run("::net::on_connection_event " + name + " connection_closed {}");
    run("::net::on_connection_event " + name + " SOMETHING_ELSE {}");
    run("::net::on_connection_event ::no::such::object CONNECTION_CLOSED {}");
    EXPECT_EQ(listener->opened, 1);
    EXPECT_EQ(listener->answers, 1);
    // The lower-case name and the unknown event reached no listener, and neither did the close for
    // an unknown object. All of them still ended without a Tcl error, since run() would have
    // reported one.
    EXPECT_EQ(listener->closed, 0);
    run("::net::on_connection_event " + name + " CONNECTION_CLOSED {}");
    EXPECT_EQ(listener->closed, 1);

    EXPECT_EQ(runError("::net::on_connection_event " + name + " CONNECTION_CLOSED"),
              "wrong # args: should be \"::net::on_connection_event connection event data\"");
    EXPECT_EQ(listener->closed, 1);
}

TEST_F(ConnectionTest, ManagerFindsTheFirstListedConnectionOfAType) {
    TclObject first = startAndWait("Echo");
    TclObject other = startAndWait("Other");
    TclObject second = startAndWait("Echo");
    ConnectionManager* manager = ConnectionManager::singleton();
    // Two Echo connections are open with another type listed between them; the one connected first
    // is the answer.
    EXPECT_EQ(textOf(manager->getConnectionByName("Echo")), textOf(first));
    EXPECT_EQ(textOf(manager->getConnectionByName("Other")), textOf(other));
    EXPECT_TRUE(manager->getConnectionByName("Nobody").isNull());
    (void)second;
}

TEST_F(ConnectionTest, ManagerTellsItsListeners) {
    struct Recorder : _jyx_telva_tcl::net::ConnectionManagerListener {
        void fire(const _jyx_telva_tcl::net::ConnectionCreatedEvent& e) override {
            events.push_back("created " + std::string(e.connection.c_str()));
        }
        void fire(const _jyx_telva_tcl::net::ConnectionRemovedEvent& e) override {
            events.push_back("removed " + std::string(e.connection.c_str()));
            // Thrown after the event is recorded, and by both recorders: whichever is told first,
            // the other must still get its "removed" event, and the failure must not reach the
            // caller.
            Exception::throwException("a listener's failure stops nobody");
        }
        std::vector<std::string> events;
    };
    ObjRef<Recorder> first(new Recorder), second(new Recorder);
    ConnectionManager::singleton()->addListener(first);
    ConnectionManager::singleton()->addListener(second);
    TclObject object = startAndWait("Echo");
    // Closed through the library, with no Connection involved. The events are compared straight
    // away without waiting, so the manager must have told its listeners by the time this returns.
    ask(object, "close");
    std::vector<std::string> expected{"created " + std::string(object.getString()),
                                      "removed " + std::string(object.getString())};
    EXPECT_EQ(first->events, expected);
    EXPECT_EQ(second->events, expected);
    // The manager lives as long as the process, so listeners left behind would go on receiving the
    // events of later tests.
    ConnectionManager::singleton()->removeListener(first);
    ConnectionManager::singleton()->removeListener(second);
}

TEST_F(ConnectionTest, DefaultBuilderAsksTheLibrarysManager) {
    // The library makes new connections of type Echo by connecting to this
    // process's own server.
    run("namespace eval test {}");
    // `proc` needs its namespace to exist, hence the line before. The string pieces join into one
    // line, so the secret becomes the last argument of `connect`; the spaces in front of its
    // bracket keep it from fusing with $type into a single word.
    run("proc test::buildEcho {type} {"
        "    ::Net::Ipc::connect 127.0.0.1 [::Net::TcpIp::server getServerPort] $type"
        "        [::Net::TcpIp::server getServerSecret]"
        "}");
    run("::Net::Ipc::connectionManager registerBuilder Echo test::buildEcho");
    TclObject existing = startAndWait("Echo");

    // With true, an open connection of the type is reused and the registered procedure is not
    // needed; with false, a new one is made although one is open.
    ObjRef<DefaultConnectionBuilder> reusing(new DefaultConnectionBuilder("Echo", true));
    EXPECT_EQ(textOf(reusing->build()), textOf(existing));
    ObjRef<DefaultConnectionBuilder> creating(new DefaultConnectionBuilder("Echo", false));
    // Counted before the build so that both new ends show up in the difference: with just the
    // existing companion open, the count goes from 1 to 3. The accepting end may appear only once
    // the event loop runs, hence the wait.
    int count = connectionCount();
    TclObject made = creating->build();
    EXPECT_NE(textOf(made), textOf(existing));
    EXPECT_EQ(Connection::getConnectionName(made), String("Echo"));
    // Both ends of the new connection are this process's.
    EXPECT_TRUE(waitUntil([&] { return connectionCount() == count + 2; }, 5000));

    // Reuse is allowed here, but no connection of this type is open, so the request falls through
    // to making one and fails for want of a registered builder.
    ObjRef<DefaultConnectionBuilder> unknown(new DefaultConnectionBuilder("Nope", true));
    try {
        unknown->build();
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), String("There is no connection builder for \"Nope\".\n"));
    }
    // The registration is kept in the interpreter shared by the whole process and would otherwise
    // still serve Echo in later tests.
    run("::Net::Ipc::connectionManager unregisterBuilder Echo");
}

}  // namespace
