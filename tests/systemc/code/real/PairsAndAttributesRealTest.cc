// The SystemC fixture's own design (the elaboration writer's description,
// typed by the program's types database): its three TLM connections become
// socket pairs named after their sockets, each found by its sockets and
// socket bindings; its sc_attribute<int> "depth" is an attribute leaf whose
// value is the 8 the program stored, read from the mapped dumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "DebuggeeFacts.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/Lambda.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/SocketPairHandle.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {
namespace {

// Runs the design description recorded for the SystemC fixture through the namespace code and
// checks the handles that come out. SetUp reads the description, loads it and attaches the
// imported types database to `memory`, so both tests start from the same loaded design. One test
// collects socket pairs from the initiator sockets, has the design root create their handles and
// reaches each pair from both of its ends; the other follows an attribute's access path to a
// stored integer.
class PairsAndAttributesRealTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        debuggee::loadStandIns(interp, debuggee::Facts::systemcFactsFile());
        std::ifstream file(facts.directory + "/" + facts.one("designfile", "design.txt").name());
        std::stringstream description;
        description << file.rdbuf();
        // A file that cannot be opened also leaves this string empty. The fatal failure then keeps
        // the test body from running on an empty design.
        ASSERT_FALSE(description.str().empty());
        load(description.str());
        memory->setTypesData(types_real::importedSystemC().data);
    }
};

TEST_F(PairsAndAttributesRealTest, TheFixturesConnectionsBecomeSocketPairs) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(types_real::importedSystemC().data);
    const char* const initiators[] = {"top.initiator.socket", "data.wide_driver",
                                      "data.simple_driver"};
    // Passes each element it is given on to addSocketPair. `introspection` must be set before the
    // first collect(), which dereferences it unchecked.
    struct Register : _jyx_telva_v2::design::ElementCollector {
        Introspection* introspection = nullptr;
        bool collect(const DesignElementPointer& e) override {
            introspection->addSocketPair(e);
            return true;
        }
    } pairs;
    pairs.introspection = introspection;
    // All three initiators are walked before createSocketPairs(), and the children are listed only
    // after that.
    for (const char* path : initiators) node(path)->getDesignElement().getTLMSocketPairs(pairs);
    introspection->getDesignRoot()->createSocketPairs();

    std::vector<std::string> listed =
        children(introspection->getDesignRoot()->getSocketPairsRoot());
    // Compared as sets, so the order in which the pairs are listed does not matter.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"(socket_pair)top.initiator.socket=>top.target.socket",
                                     "(socket_pair)data.wide_driver=>data.wide",
                                     "(socket_pair)data.simple_driver=>data.simple"}));
    struct Case {
        const char* initiator;
        const char* target;
    };
    for (const Case& c :
         {Case{"top.initiator.socket", "top.target.socket"}, Case{"data.wide_driver", "data.wide"},
          Case{"data.simple_driver", "data.simple"}}) {
        SCOPED_TRACE(c.initiator);
        const auto* initiator = dynamic_cast<const TLMInitiatorSocketHandle*>(node(c.initiator));
        const auto* target = dynamic_cast<const TLMTargetSocketHandle*>(node(c.target));
        // The cast gives null for a handle of another class as well as for a null one. A fatal
        // failure here leaves the whole test, so the remaining cases are not run.
        ASSERT_NE(initiator, nullptr);
        ASSERT_NE(target, nullptr);
        const Handle* pair = initiator->getFirstSocketPairHandle();
        ASSERT_NE(pair, nullptr);
        // Pointer equality: both ends must lead to one shared handle, not to two that look alike.
        EXPECT_EQ(target->getFirstSocketPairHandle(), pair);
        EXPECT_EQ(text(pair->getSimpleVisibleName()), std::string(c.initiator) + "=>" + c.target);
        EXPECT_EQ(pair->getAccessType(), 37);
        // The round trip through the descriptor must also end at this same object.
        EXPECT_EQ(resolve(pair->getDescriptor().getString()), pair);
        const Handle* binding = target->findHandleChild(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND), String(""));
        ASSERT_NE(binding, nullptr);
        // The binding found under the target is traced through the pair's handle.
        EXPECT_EQ(binding->getReallyTraceableHandle(), pair);
        // The fixture's sockets publish no attributes: no bus width from one.
        EXPECT_EQ(target->getBusWidth(), 0);
        EXPECT_EQ(target->getAttributeForSignalProtocol(), nullptr);
    }
}

TEST_F(PairsAndAttributesRealTest, TheFixturesAttributeHoldsWhatTheProgramStored) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(types_real::importedSystemC().data);
    // The descriptor steps down one level per braced part, from the design through top and
    // initiator to the attribute.
    const auto* depth = dynamic_cast<const ScObjectAttributeHandle*>(
        resolve("{a Design} {a top} {a initiator} {a depth}"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getPowerAttributeKind(), 4);
    EXPECT_EQ(depth->getTlmKind(), 6u);
    EXPECT_TRUE(depth->isAnalyzableScalar());
    EXPECT_EQ(text(depth->getTypeVisibleName()), "int");
    ASSERT_NE(depth->getAccessPath(), nullptr);
    // The lambda computes where the value lies, not the value itself.
    const uint32_t address = depth->getAccessPath()->getLambda()->compute();
    int32_t value = 0;
    // The 32-bit address is widened to pointer size before the cast, and the four bytes are copied
    // straight from this process's memory.
    std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(address)), sizeof value);
    EXPECT_EQ(value, 8);
}

}  // namespace
}  // namespace systemc_test
