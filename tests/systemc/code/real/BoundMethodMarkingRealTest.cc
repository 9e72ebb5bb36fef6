// The marking trace manager over the SystemC fixture's real design and
// types: tracing the transactions of each TLM socket marks the transport
// and direct-memory methods of the peer's interface (not the helpers of
// the object behind it, not the debug transport), once, with their values;
// untracing takes every mark back.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "DebuggeeFacts.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/FunctionHandles.h"
#include "types/SetCurrentTypesData.h"
#include "types/real/RealTypesSupport.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace systemc_test {
namespace {

using Names = std::multiset<std::string>;

class BoundMethodMarkingRealTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        _jyx_telva_v2::types::TypesData* data = types_real::importedSystemC().data;
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(data));
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        const std::string file =
            facts.directory + "/" + facts.one("designfile", "design.txt").name();
        _jyx_telva_utl::LineReader lines(std::fopen(file.c_str(), "r"));
        memory = _jyx_telva_v2::design_tool::readDescription(lines, data);
        memory->setTypesData(data);
        introspection = Introspection::createIntrospection(memory);
        manager = new MarkingTraceManager;
    }
    void TearDown() override {
        manager = nullptr;
        NamespaceTest::TearDown();
        bind.reset();
    }
    // The child of the module at `path` of the kind `kind`.
    const Handle* socket(const char* path, const String& kind) {
        const Handle* found =
            node(path)->findHandleChild(HandleAFSKinds::getAFSKindKey(kind), String("socket"));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    Names tracedMethods() {
        Names names;
        for (const Handle* h : introspection->getTracedMethods().snapshot())
            names.insert(text(dynamic_cast<const MethodHandle*>(h)->getMethodName()));
        return names;
    }

    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    ObjRef<MarkingTraceManager> manager;
};

TEST_F(BoundMethodMarkingRealTest, EachSocketMarksTheTransportMethodsOfItsPeer) {
    const Handle* initiator =
        socket("top.initiator", HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND);
    const Handle* target = socket("top.target", HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND);
    ASSERT_NE(initiator, nullptr);
    ASSERT_NE(target, nullptr);
    // The initiator calls the target's forward interface.
    manager->traceBindingsMethods(initiator);
    EXPECT_EQ(tracedMethods(), (Names{"b_transport", "get_direct_mem_ptr", "nb_transport_fw"}));
    size_t values = introspection->getTracedHandles().size();
    EXPECT_GT(values, 0u);
    manager->traceBindingsMethods(initiator);
    EXPECT_EQ(introspection->getTracedHandles().size(), values) << "marked once";
    // The target calls the initiator's backward interface.
    manager->traceBindingsMethods(target);
    EXPECT_EQ(tracedMethods(),
              (Names{"b_transport", "get_direct_mem_ptr", "invalidate_direct_mem_ptr",
                     "nb_transport_bw", "nb_transport_fw"}));
    manager->untraceBindingsMethods(initiator);
    EXPECT_EQ(tracedMethods(), (Names{"invalidate_direct_mem_ptr", "nb_transport_bw"}));
    manager->untraceAllBindingsMethods(introspection);
    EXPECT_TRUE(tracedMethods().empty());
    EXPECT_TRUE(introspection->getTracedHandles().empty());
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
}

}  // namespace
}  // namespace systemc_test
