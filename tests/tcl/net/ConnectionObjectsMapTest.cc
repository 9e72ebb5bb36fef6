// Routing of Tcl callbacks to the owners of connections: test owners stand
// in for the debugger sessions, converter clients and other owners.
#include <gtest/gtest.h>

#include "object/Object.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "tcl/net/NetTestSupport.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::net::ConnectionObjectsMap;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using net_test::CompanionRunner;
using net_test::NetTest;
using net_test::TclObject;

// An owner of a connection: its Tcl connection name is the text of its
// connection's library object, or a fixed name when it has no connection.
class Owner : public _jyx_telva_object::DefaultObject {
  public:
    explicit Owner(const char* label) : label(label) {}

    String getTclConnectionName() {
        if (connection != nullptr) return String(connection->getTclConnection().getString());
        return fixedName;
    }

    // The commands' operations.
    TclObject who(const TclObject& arguments) {
        TclObject answer;
        answer << label.c_str() << arguments;
        return answer;
    }
    TclObject fail(const TclObject&) { Exception::throwException("first line\nsecond line"); }

    std::string label;
    String fixedName;
    ObjRef<RpcConnection> connection;
};

typedef ConnectionObjectsMap<Owner> OwnerMap;

// One map for the process, with its commands made once.
OwnerMap* ownerMap() {
    static OwnerMap* map = [] {
        auto* made = new OwnerMap;
        made->lockObject();
        made->createCommand("::test::who", &Owner::who);
        made->createCommand("::test::fail", &Owner::fail);
        return made;
    }();
    return map;
}

class ConnectionObjectsMapTest : public NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        ownerMap();
    }
    void TearDown() override {
        ownerMap()->removeElement(nullptr);
        for (Owner* owner : owners) ownerMap()->removeElement(owner);
        owners.clear();
        NetTest::TearDown();
    }

    // A registered owner with a fixed Tcl connection name.
    ObjRef<Owner> addOwner(const char* label, const char* name) {
        ObjRef<Owner> owner(new Owner(label));
        owner->fixedName = name;
        ownerMap()->addElement(owner);
        owners.push_back(owner);
        return owner;
    }

    std::vector<ObjRef<Owner>> owners;
};

TEST_F(ConnectionObjectsMapTest, OverrideNamesTheOwner) {
    addOwner("first", "::conn::a");
    addOwner("second", "::conn::b");
    // Routed by the name given; the pair is not among the arguments.
    EXPECT_EQ(run("::test::who -overrideconnection ::conn::b x {y z}"), "second {x {y z}}");
    EXPECT_EQ(run("::test::who -overrideconnection ::conn::a"), "first {}");
    // Outside any client call the library names no connection: the option
    // counts only first and with a non-empty name.
    EXPECT_EQ(runError("::test::who x -overrideconnection ::conn::a"),
              "Unable to find Connection Object");
    EXPECT_EQ(runError("::test::who -overrideconnection {} x"), "Unable to find Connection Object");
    EXPECT_EQ(runError("::test::who -overrideconnection ::conn::c"),
              "Unable to find Connection Object");
    // The option as the last word names nothing and reads nothing beyond.
    EXPECT_EQ(runError("::test::who -overrideconnection"), "Unable to find Connection Object");
}

TEST_F(ConnectionObjectsMapTest, EmptyOverrideStaysAmongTheArguments) {
    // An owner whose name is the empty text is found through the library's
    // answer outside client calls; it sees both words.
    addOwner("nameless", "");
    EXPECT_EQ(run("::test::who -overrideconnection {} x"), "nameless {-overrideconnection {} x}");
    EXPECT_EQ(run("::test::who -overrideconnection"), "nameless -overrideconnection");
    EXPECT_EQ(run("::test::who"), "nameless {}");
}

TEST_F(ConnectionObjectsMapTest, TheLaterOfTwoOwnersOfANameIsFound) {
    addOwner("earlier", "::conn::same");
    ObjRef<Owner> later = addOwner("later", "::conn::same");
    EXPECT_EQ(run("::test::who -overrideconnection ::conn::same"), "later {}");
    ownerMap()->removeElement(later);
    EXPECT_EQ(run("::test::who -overrideconnection ::conn::same"), "earlier {}");
}

TEST_F(ConnectionObjectsMapTest, DeadOwnersAreNeverFound) {
    {
        ObjRef<Owner> owner(new Owner("gone"));
        owner->fixedName = "::conn::gone";
        ownerMap()->addElement(owner);
    }
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(runError("::test::who -overrideconnection ::conn::gone"),
              "Unable to find Connection Object");
    EXPECT_EQ(ownerMap()->getEntryCount(), 0u);
}

TEST_F(ConnectionObjectsMapTest, ExceptionsOfTheOperationAreTheCommandsError) {
    addOwner("failing", "::conn::f");
    EXPECT_EQ(runError("::test::fail -overrideconnection ::conn::f"), "first line\nsecond line\n");
}

TEST_F(ConnectionObjectsMapTest, CallbacksReachTheOwnerOfTheirConnection) {
    // Two owners, each with a companion of the same type.
    ObjRef<Owner> sims[2] = {new Owner("one"), new Owner("two")};
    for (ObjRef<Owner>& owner : sims) {
        ObjRef<CompanionRunner> runner(new CompanionRunner("Sim"));
        owner->connection =
            new RpcConnection("Sim", new RunAndWaitForConnection("Sim", runner, false, 10000));
        ASSERT_TRUE(owner->connection->makeValid());
        ownerMap()->addElement(owner);
        owners.push_back(owner);
    }
    ASSERT_NE(sims[0]->getTclConnectionName(), sims[1]->getTclConnectionName());

    for (ObjRef<Owner>& owner : sims) {
        TclObject answer =
            owner->connection->call_ex(request({"companion::callback", "::test::who", "a", "b"}));
        EXPECT_EQ(net_test::text(answer), owner->label + " {a b}");
    }
    // The library names the connection of the running client call.
    EXPECT_EQ(
        net_test::text(sims[1]->connection->call_ex(request(
            {"companion::callback", "::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall"}))),
        std::string(sims[1]->getTclConnectionName().c_str()));
    // A caller naming the other connection reaches the other owner.
    TclObject other = sims[0]->connection->call_ex(
        request({"companion::callback", "::test::who", "-overrideconnection",
                 sims[1]->getTclConnectionName().c_str(), "c"}));
    EXPECT_EQ(net_test::text(other), "two c");

    // An owner removed when its connection closed: a late callback fails.
    ownerMap()->removeElement(sims[0]);
    EXPECT_TRUE(
        sims[0]->connection->call(request({"companion::callback", "::test::who"})).isNull());
    EXPECT_EQ(result(), "Unable to find Connection Object");
    EXPECT_EQ(net_test::text(
                  sims[1]->connection->call_ex(request({"companion::callback", "::test::who"}))),
              "two {}");
}

}  // namespace
