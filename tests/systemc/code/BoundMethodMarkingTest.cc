// The marking trace manager's bound-method walks in a design namespace: a
// TLM socket binding and a port, each holding a binding whose methods are
// those of a channel (b_transport and transport_dbg); which methods and
// values are marked and unmarked, "this" never followed, container
// contents never walked, and the connector restored when a walk throws.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "afs/DataTree.h"
#include "support/ThrownText.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/PortHandle.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/TraceVisitorsTestSupport.h"
#include "types/LambdaAndType.h"
#include "utl/Exception.h"

namespace code_test {
namespace {

using namespace systemc;
using Paths = std::set<std::string>;
using types::MethodPointer;

// A binding whose children cannot be made.
struct BrokenBinding : Leaf<BindingHandle> {
    BrokenBinding(const LambdaAndType* path, const Handle* parent)
        : access::Accessible(path), Leaf<BindingHandle>(path, parent, 0u, String("chan"), path) {}
    void createAFSChildren() const override {
        _jyx_telva_utl::Exception::throwException(String("cannot read the channel"));
    }
};

class BoundMethodMarkingTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        defineUnit(*b);
        defineChannel(*b);
        memory = systemc_test::fromDescription("design D separator .\nmodule top top\n");
        memory->setTypesData(b->data());
        introspection = Introspection::createIntrospection(memory);
        top = introspection->getDesignNodeBySystemCPath(String("top"));
        ASSERT_NE(top, nullptr);
        channel = path("7Channel");
        manager = new MarkingTraceManager;
        // top.sb: a socket binding; top.port: a port; each holds binding 0
        // with the channel's two methods.
        socketBinding = new Leaf<TLMSocketBindingHandle>(channel, top, 0u, String("sb"), channel,
                                                         design::DesignElementPointer());
        top->addChild(socketBinding);
        socketBinding->adopt(boundWithMethods(socketBinding));
        port = new afs_test::DataHandle(top, "port", "port");
        top->addChild(port);
        port->addChild(boundWithMethods(port));
    }
    void TearDown() override {
        manager = nullptr;
        channel = nullptr;
        introspection = nullptr;
        memory = nullptr;
        CodeHandleTest::TearDown();
    }
    const Leaf<BindingHandle>* boundWithMethods(const Handle* parent) {
        auto* bound = new Leaf<BindingHandle>(channel, parent, 0u, String("chan"), channel);
        for (const char* physical :
             {"_ZN7Channel11b_transportEP5Pointi", "_ZN7Channel13transport_dbgEP5Point"})
            bound->adopt(new MethodHandle(bound, channel,
                                          MethodPointer(type("7Channel"), String(physical))));
        return bound;
    }
    // The visible names of the members of a set of marks.
    static Paths names(const Introspection::HandlesSet& set) {
        Paths paths;
        for (const Handle* h : set.snapshot()) paths.insert(str(h->getVisibleName()));
        return paths;
    }

    ObjRef<design::DesignMemory> memory;
    ObjRef<Introspection> introspection;
    const DesignNodeHandle* top = nullptr;
    ConstObjRef<LambdaAndType> channel;
    ObjRef<MarkingTraceManager> manager;
    const Leaf<TLMSocketBindingHandle>* socketBinding = nullptr;
    afs_test::DataHandle* port = nullptr;
};

TEST_F(BoundMethodMarkingTest, TheTransportMethodsUnderASocketBindingEveryMethodElsewhere) {
    manager->traceBindingsMethods(socketBinding);
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(socketBinding));
    EXPECT_EQ(names(introspection->getTracedMethods()), Paths{"top(0)(0).b_transport()"});
    // The values of the call; the pointer parameter with its target, not
    // "this". (The socket binding, standing for no socket here, shows as
    // "top(0)", its binding as "top(0)(0)".)
    const std::string call = "top(0)(0).b_transport().";
    EXPECT_EQ(names(introspection->getTracedHandles()),
              (Paths{call + "this", call + "trans", call + "trans->", call + "trans->.x",
                     call + "trans->.y", call + "n", call + "<=>", call + "@start_time@"}));

    // Under a port every method, transport_dbg with its returned pointer's
    // target (11 values: "this", trans and its target's three, return and
    // its target's three, the call and its start).
    manager->traceBindingsMethods(port);
    EXPECT_EQ(names(introspection->getTracedMethods()),
              (Paths{"top(0)(0).b_transport()", "top.port(0).b_transport()",
                     "top.port(0).transport_dbg()"}));
    EXPECT_EQ(
        names(introspection->getTracedHandles()).count("top.port(0).transport_dbg().return->"), 1u);
    EXPECT_EQ(introspection->getTracedHandles().size(), 8u + 8u + 11u);

    // Untracing one connector leaves the other's marks.
    manager->untraceBindingsMethods(socketBinding);
    EXPECT_EQ(names(introspection->getTracedMethods()),
              (Paths{"top.port(0).b_transport()", "top.port(0).transport_dbg()"}));
    EXPECT_EQ(introspection->getTracedHandles().size(), 19u);
    EXPECT_EQ(names(introspection->getUntracedMethods()), Paths{"top(0)(0).b_transport()"});
    // Untracing all: every method and value, then the connectors' marks.
    manager->traceBindingsMethods(socketBinding);
    manager->untraceAllBindingsMethods(introspection);
    EXPECT_TRUE(introspection->getTracedMethods().empty());
    EXPECT_TRUE(introspection->getTracedHandles().empty());
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
    EXPECT_EQ(TraceMethodsVisitor::connectorHandle.get(), nullptr);
}

TEST_F(BoundMethodMarkingTest, TheConnectorComesBackWhenTheWalkThrows) {
    afs_test::DataHandle* broken = new afs_test::DataHandle(top, "port", "broken");
    top->addChild(broken);
    broken->addChild(new BrokenBinding(channel, broken));
    // An outer binding (a nested walk) is what comes back.
    _jyx_telva_utl::Local<const Handle*> outer(TraceMethodsVisitor::connectorHandle, port);
    for (int i = 0; i < 2; ++i) {
        std::string thrown = testsupport::thrownText([&] {
            if (i == 0)
                manager->traceBindingsMethods(broken);
            else
                manager->untraceAllBindingsMethods(introspection);
        });
        EXPECT_EQ(thrown, "cannot read the channel\n");
        EXPECT_EQ(TraceMethodsVisitor::connectorHandle.get(), port);
    }
    // The mark was set before the walk and stays.
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(broken));
}

TEST_F(BoundMethodMarkingTest, ValuesInsideContainersAreNotWalked) {
    ConstObjRef<LambdaAndType> unit(path("4Unit"));
    ConstObjRef<LambdaAndType> member(unit->accessField("n"));
    auto* contained = new ContainedField(top, member);
    auto* plain = new Plain<FieldHandle>(member, top, String("n"), member);
    top->addChild(contained);
    top->addChild(plain);
    MarkingTraceManager::TSVMarkTraced values;
    values.push(contained);
    EXPECT_TRUE(introspection->getTracedHandles().empty());
    values.push(plain);
    EXPECT_EQ(names(introspection->getTracedHandles()), Paths{"top.n"});
}

}  // namespace
}  // namespace code_test
