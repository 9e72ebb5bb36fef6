// The bound-method walk over the real TLM headers: the forwarding object of
// the fixture's simple target socket (what an initiator socket's socket
// binding lists) offers its transport methods, its debug transport and its
// own helpers; under a TLM socket binding only the transport and
// direct-memory methods are walked, and their values (parameters, return
// value, call, start time) handed on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "design/DesignElementPointer.h"
#include "systemc/PortHandle.h"
#include "systemc/TraceVisitors.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/FunctionHandles.h"
#include "types/real/RealTypesSupport.h"

namespace code_test {
namespace {

using namespace systemc;
using Names = std::vector<std::string>;

struct Marking : TraceMethodsVisitor {
    using TraceMethodsVisitor::TraceMethodsVisitor;
    bool visitMethod(const MethodHandle* method) override {
        marked.push_back(str(method->getMethodName()));
        return true;
    }
    Names marked;
};

// "METHOD.CHILD" per value handed on.
struct Values : _jyx_telva_utl::OutIterator<const Handle*> {
    void push(const Handle* h) override {
        names.push_back(str(h->getParentHandle()->getSimpleVisibleName()) + "." +
                        str(h->getSimpleVisibleName()));
    }
    Names names;
};

class TraceVisitorsRealTest : public afs_test::AfsTest {
  protected:
    void TearDown() override {
        keep.clear();
        space = nullptr;
        AfsTest::TearDown();
    }
    ObjRef<TypedSpace> space;
    std::vector<ConstObjRef<Handle>> keep;
};

TEST_F(TraceVisitorsRealTest, ASocketBindingWalksOnlyTheTransportMethods) {
    types::TypesData* data = types_real::importedSystemC().data;
    types::SetCurrentTypesData bind(data);
    TypePointer forwarding;
    for (const auto& named : types_real::classesByQualifiedName(data))
        if (named.first.rfind("tlm_utils::simple_target_socket_b<Target", 0) == 0 &&
            named.first.size() > 12 &&
            named.first.compare(named.first.size() - 12, 12, "::fw_process") == 0)
            forwarding = named.second;
    ASSERT_FALSE(forwarding.isNull());
    space = new TypedSpace(data);
    ConstObjRef<LambdaAndType> at(
        new LambdaAndType(new lambda::FixedPointerLambda(0x1000), forwarding));
    const Parent* object = new Parent(nullptr, "fw", at);
    object->becomeRoot(space);
    keep.push_back(object);
    CodeChildren::createMethodChildren(object, at);

    ConstObjRef<Handle> socketBinding =
        new TLMSocketBindingHandle(nullptr, 0, String(), nullptr, design::DesignElementPointer());
    const struct {
        const char* label;
        const Handle* connector;
        Names marked;
    } cases[] = {
        {"no connector",
         nullptr,
         {"start_of_simulation", "set_nb_transport_ptr", "set_b_transport_ptr",
          "set_transport_dbg_ptr", "set_get_direct_mem_ptr", "nb_transport_fw", "b_transport",
          "transport_dbg", "get_direct_mem_ptr", "nb2b_thread", "b2nb_thread", "free"}},
        {"socket binding", socketBinding, {"nb_transport_fw", "b_transport", "get_direct_mem_ptr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        _jyx_telva_utl::Local<const Handle*> connector(TraceMethodsVisitor::connectorHandle,
                                                       c.connector);
        Values values;
        Marking methods(values);
        object->getHandleChildren(methods);
        EXPECT_EQ(methods.marked, c.marked);
        if (c.connector == nullptr) continue;
        EXPECT_EQ(
            values.names,
            (Names{"nb_transport_fw().this", "nb_transport_fw().trans", "nb_transport_fw().phase",
                   "nb_transport_fw().t", "nb_transport_fw().return", "nb_transport_fw().<=>",
                   "nb_transport_fw().@start_time@", "b_transport().this", "b_transport().trans",
                   "b_transport().t", "b_transport().<=>", "b_transport().@start_time@",
                   "get_direct_mem_ptr().this", "get_direct_mem_ptr().trans",
                   "get_direct_mem_ptr().dmi_data", "get_direct_mem_ptr().return",
                   "get_direct_mem_ptr().<=>", "get_direct_mem_ptr().@start_time@"}));
    }
}

}  // namespace
}  // namespace code_test
