// The handle base over the real SystemC program (tests/debuggee/sc_fixture.cc,
// SystemC 2.3.4): a handle on the module's sc_signal<int> reads the
// signal's current value, the member "m_cur_val" that 2.3.4 keeps in the
// base sc_signal_t, and that value is the one gdb printed at the same stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DebuggeeFacts.h"
#include "access/Light.h"
#include "access/Watch.h"
#include "afs/AfsTestFixture.h"
#include "afs/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/real/RealTypesSupport.h"

namespace afs_test {
namespace {

using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
namespace watch = _jyx_telva_v2::access::watch;

// The program's memory where the dumps are mapped.
void readInPlace(uint32_t address, uint32_t size, void* destination) {
    std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
}

class HandleRealTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        debuggee::Facts::systemc();  // maps the dumps
        // The debugger's commands over the same stop (the DWARF expressions
        // of member paths are evaluated there by a watch).
        debuggee::loadStandIns(interp, debuggee::Facts::systemcFactsFile());
        watch::Access::readMemory = readInPlace;
    }
    void TearDown() override {
        watch::Access::readMemory = nullptr;
        AfsTest::TearDown();
    }
};

TEST_F(HandleRealTest, ASignalReadsItsCurrentValueAsGdbPrintsIt) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    _jyx_telva_v2::types::TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    TypePointer signal;
    // The counter's own instantiation: the run-time linked into the program
    // instantiates sc_signal<int> with the other writer policies too, whose
    // layouts differ.
    for (const auto& entry : types_real::classesByQualifiedName(data)) {
        if (entry.first.rfind("sc_core::sc_signal<int,", 0) == 0 &&
            entry.first.find("sc_writer_policy)0>") != std::string::npos)
            signal = entry.second;
    }
    ASSERT_FALSE(signal.isNull())
        << "no sc_core::sc_signal<int, SC_ONE_WRITER> in the types database";
    EXPECT_EQ(std::string(signal.getTypeTemplateName().c_str()), "9sc_signal");

    const uint32_t address = facts.one("object", "this->counter").number("address");
    const LambdaAndType* declared =
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(address), signal);
    ObjRef<TestNamespace> ns(new TestNamespace(NodeShape{"root", "top", {}}));
    static const NodeShape shape{"primchannel", "counter", {}};
    ConstObjRef<TestHandle> counter(new TestHandle(ns->getRoot(), nullptr, &shape, declared));

    EXPECT_EQ(counter->getDeclaredLambdaAndType(), declared) << "still the signal object";
    const LambdaAndType* value = counter->getAccessPath();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(counter->getTypeName().c_str()), "int");
    EXPECT_TRUE(counter->isSpecialTraced());
    EXPECT_EQ(counter->getTraceOrigin(), 0u);

    int32_t read;
    readInPlace(value->getLambda()->compute(), 4, &read);
    EXPECT_EQ(std::to_string(read), facts.printed("d", "this->counter.m_cur_val"));
    // And as a watch of the handle shows it.
    ObjRef<_jyx_telva_v2::access::watch::Watch> watch(counter->createWatch('d'));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(std::string(watch->getStringValue().c_str()),
              facts.printed("d", "this->counter.m_cur_val"));
}

}  // namespace
}  // namespace afs_test
