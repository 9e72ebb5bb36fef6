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
#include "systemc/code/TraceVisitorsTestSupport.h"
#include "types/LambdaAndType.h"
#include "types/real/RealTypesSupport.h"

namespace code_test {
namespace {

using namespace systemc;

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
        Receiver values;
        Marking methods(values);
        object->getHandleChildren(methods);
        EXPECT_EQ(methods.marked, c.marked);
        if (c.connector == nullptr) continue;
        // Each accepted method's children in order: parameters, return
        // value, call, start time.
        EXPECT_EQ(values.names,
                  (Names{"parameter this", "parameter trans", "parameter phase", "parameter t",
                         "return return", "method_call <=>", "method_start_time @start_time@",
                         // b_transport
                         "parameter this", "parameter trans", "parameter t", "method_call <=>",
                         "method_start_time @start_time@",
                         // get_direct_mem_ptr
                         "parameter this", "parameter trans", "parameter dmi_data", "return return",
                         "method_call <=>", "method_start_time @start_time@"}));
    }
}

}  // namespace
}  // namespace code_test
