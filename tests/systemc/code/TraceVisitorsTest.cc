// The visitors of the bound-method walks: which handles each step of the
// chain passes on (bindings to their methods, accepted methods to their
// children, under a TLM socket binding only the transport methods), and
// what the value receiver traces (a pointer parameter with its target,
// "this" without it, nothing inside containers or not traced with its
// parent).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignElementPointer.h"
#include "systemc/PortHandle.h"
#include "systemc/TraceVisitors.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/TraceVisitorsTestSupport.h"
#include "types/LambdaAndType.h"

namespace code_test {
namespace {

using namespace systemc;
using types::MethodPointer;

// The plain value receiver, recording each step of the traces it makes.
struct Recording : TSVTraceVisitor {
    void preVisit(const Handle* h) override {
        steps.push_back("pre " + str(h->getVisibleName()));
        TSVTraceVisitor::preVisit(h);
    }
    void visitScalar(const Handle* h) override {
        steps.push_back("scalar " + str(h->getVisibleName()));
    }
    Names steps;
};

class TraceVisitorsTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        defineUnit(*b);
        defineChannel(*b);
        channel = path("7Channel");
        root = top("7Channel", "chan");
        transport = methodOf(root, "_ZN7Channel11b_transportEP5Pointi");
        debug = methodOf(root, "_ZN7Channel13transport_dbgEP5Point");
    }
    void TearDown() override {
        channel = nullptr;
        CodeHandleTest::TearDown();
    }

    const MethodHandle* methodOf(const Handle* parent, const char* physical) {
        return own(
            new MethodHandle(parent, channel, MethodPointer(type("7Channel"), String(physical))));
    }
    // The child of `parent` named `name`.
    static const Handle* child(const Handle* parent, const char* name) {
        return parent->findHandleChild(HandleAFSKinds::kAllKinds, String(name));
    }

    ConstObjRef<LambdaAndType> channel;
    const Parent* root = nullptr;
    const MethodHandle* transport = nullptr;
    const MethodHandle* debug = nullptr;
};

// clang-format off
const Names kTransportChildren = {"parameter this", "parameter trans", "parameter n",
                                  "method_call <=>", "method_start_time @start_time@"};
const Names kDebugChildren = {"parameter this", "parameter trans", "return return",
                              "method_call <=>", "method_start_time @start_time@"};
// clang-format on

TEST_F(TraceVisitorsTest, OnlyTheTransportMethodsOfASocketBindingAreWalked) {
    // Connectors: none, a binding (not a socket binding), a TLM socket
    // binding.
    ConstObjRef<Handle> binding = new BindingHandle(nullptr, 0, String(), nullptr);
    ConstObjRef<Handle> socketBinding =
        new TLMSocketBindingHandle(nullptr, 0, String(), nullptr, design::DesignElementPointer());
    Names both = kTransportChildren;
    both.insert(both.end(), kDebugChildren.begin(), kDebugChildren.end());
    struct Case {
        const char* label;
        const Handle* connector;
        Names marked;
        Names values;
    } cases[] = {
        {"none", nullptr, {"b_transport", "transport_dbg"}, both},
        {"binding", binding, {"b_transport", "transport_dbg"}, both},
        {"socket binding", socketBinding, {"b_transport"}, kTransportChildren},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        _jyx_telva_utl::Local<const Handle*> bound(TraceMethodsVisitor::connectorHandle,
                                                   c.connector);
        Receiver values;
        Marking methods(values);
        EXPECT_TRUE(methods.acceptMethod(transport));
        EXPECT_EQ(methods.acceptMethod(debug), c.connector != socketBinding);
        methods.push(transport);
        methods.push(debug);
        // Anything that is not a method is passed over.
        methods.push(root);
        methods.push(nullptr);
        EXPECT_EQ(methods.marked, c.marked);
        EXPECT_EQ(values.names, c.values);
    }
    EXPECT_EQ(TraceMethodsVisitor::connectorHandle.get(), nullptr);
    // The hook's refusal stops the method's children.
    Receiver values;
    Marking methods(values);
    methods.refuse = "b_transport";
    methods.push(transport);
    EXPECT_EQ(methods.marked, Names{"b_transport"});
    EXPECT_TRUE(values.names.empty());
}

TEST_F(TraceVisitorsTest, BindingsHandTheirMethodsOn) {
    const auto* bound = own(new Leaf<BindingHandle>(channel, root, 0u, String("chan"), channel));
    bound->adopt(methodOf(bound, "_ZN7Channel11b_transportEP5Pointi"));
    bound->adopt(methodOf(bound, "_ZN7Channel13transport_dbgEP5Point"));
    Receiver methods;
    TraceBindingsMethodsVisitor bindings(methods);
    bindings.push(bound);
    bindings.push(root);       // not a binding
    bindings.push(transport);  // a method, not under a binding walk
    bindings.push(nullptr);
    EXPECT_EQ(methods.names, (Names{"method b_transport()", "method transport_dbg()"}));

    // The whole chain over the binding, with the connector a socket binding:
    // b_transport's values are traced, transport_dbg is left out.
    ConstObjRef<Handle> socketBinding =
        new TLMSocketBindingHandle(nullptr, 0, String(), nullptr, design::DesignElementPointer());
    _jyx_telva_utl::Local<const Handle*> connector(TraceMethodsVisitor::connectorHandle,
                                                   socketBinding);
    Recording traced;
    Marking marking(traced);
    TraceBindingsMethodsVisitor chain(marking);
    chain.push(bound);
    EXPECT_EQ(marking.marked, Names{"b_transport"});
    EXPECT_EQ(
        traced.steps,
        (Names{"scalar chan(0).b_transport().this", "scalar chan(0).b_transport().trans",
               "pre chan(0).b_transport().trans->", "scalar chan(0).b_transport().trans->.x",
               "scalar chan(0).b_transport().trans->.y", "scalar chan(0).b_transport().n",
               "scalar chan(0).b_transport().<=>", "scalar chan(0).b_transport().@start_time@"}));
}

TEST_F(TraceVisitorsTest, PointerParametersAndReturnValuesBringTheirTarget) {
    const Handle* self = child(debug, "this");
    const Handle* trans = child(debug, "trans");
    const Handle* ret = child(debug, "return");
    const Handle* n = child(transport, "n");
    ASSERT_NE(self, nullptr);
    ASSERT_NE(trans, nullptr);
    ASSERT_NE(ret, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(self->getAccessType(), 19);
    EXPECT_EQ(trans->getAccessType(), 19);
    EXPECT_EQ(ret->getAccessType(), 19);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(self), nullptr);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(trans), trans->getDeref(String("")));
    EXPECT_NE(trans->getDeref(String("")), nullptr);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(ret), ret->getDeref(String("")));
    EXPECT_NE(ret->getDeref(String("")), nullptr);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(n), nullptr);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(nullptr), nullptr);
    // A pointer member is no parameter or return value: nothing more.
    ConstObjRef<LambdaAndType> unit(path("4Unit"));
    ConstObjRef<LambdaAndType> p(unit->accessField("p"));
    const Handle* member = own(new Plain<FieldHandle>(p, root, String("p"), p));
    EXPECT_EQ(member->getAccessType(), 19);
    EXPECT_EQ(TSVTraceVisitor::getAdditionalHandleToTrace(member), nullptr);

    struct Case {
        const char* label;
        const Handle* handle;
        Names steps;
    } cases[] = {
        {"this", self, {"scalar chan.transport_dbg().this"}},
        {"pointer parameter",
         trans,
         {"scalar chan.transport_dbg().trans", "pre chan.transport_dbg().trans->",
          "scalar chan.transport_dbg().trans->.x", "scalar chan.transport_dbg().trans->.y"}},
        {"returned pointer",
         ret,
         {"scalar chan.transport_dbg().return", "pre chan.transport_dbg().return->",
          "scalar chan.transport_dbg().return->.x", "scalar chan.transport_dbg().return->.y"}},
        {"int", n, {"scalar chan.b_transport().n"}},
        // Not traced with its parent (a method), inside a container, null.
        {"method", debug, {}},
        {"contained", own(new ContainedField(root, p)), {}},
        {"null", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Recording visitor;
        TSVTraceVisitor::traceHandleWithAdditional(c.handle, visitor);
        EXPECT_EQ(visitor.steps, c.steps);
        // push is the same walk.
        Recording pushed;
        pushed.push(c.handle);
        EXPECT_EQ(pushed.steps, c.steps);
    }
}

}  // namespace
}  // namespace code_test
