// The code handles in the design namespace: the fields, methods and
// globals that design nodes and the root show, stand-alone objects read
// back from their descriptors, and the payload field's bus width found
// through the socket above the method that received the payload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "types/build/TypesBuilder.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

class DesignRowsTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kInt, "j", 4, true);
        b->pointer("Pi", "i");
        b->compound(Type::kClass, "3Top", "Top", 16)
            .field("m_cpu", "3Cpu", 0)
            .field("count", "i", 8)
            .field("p", "Pi", 12)
            .done();
        b->compound(Type::kClass, "3Cpu", "Cpu", 8).field("pc", "j", 0).done();
        b->variable("g_ticks", "g_ticks", "i", "/home/me/model/a.cc", 3,
                    {0x03, 0x00, 0x10, 0x00, 0x00});
        b->variable("g_limit", "g_limit", "j", "/home/me/model/a.cc", 4,
                    {0x03, 0x04, 0x10, 0x00, 0x00});
    }
    void TearDown() override {
        NamespaceTest::TearDown();
        b.reset();
    }
    void loadTyped(const std::string& description) {
        // The source index's filters (the installation's stand-ins).
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::string filters = std::string("source ") + source + "/v2home/tcl/v2/types.tcl";
        ASSERT_EQ(Tcl_Eval(interp, filters.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
        load(description);
        memory->setTypesData(b->data());
    }
    std::unique_ptr<TypesBuilder> b;
};

TEST_F(DesignRowsTest, ModulesShowTheirDataAndTheRootTheGlobals) {
    loadTyped(
        "design D type 3Top addr 0x2000\n"
        "module top top type 3Top addr 0x1000\n"
        "module top.cpu cpu parent top field m_cpu 3Top type 3Cpu addr 0x1000\n");
    // The member holding the child module is no field child; the others
    // are, then the pointer's target below its field.
    EXPECT_EQ(children(node("top")),
              (std::vector<std::string>{"(module)cpu", "(field)count", "(field)p"}));
    EXPECT_EQ(children(node("top.cpu")), (std::vector<std::string>{"(field)pc"}));
    const Handle* p = resolve("{a Design} {a top} {c p}");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(children(p), (std::vector<std::string>{"(deref)*p"}));
    EXPECT_EQ(text(p->getVisibleName()), "top.p");
    // Globals under the root, in the source index's order (compared as a
    // set), each named and shown by itself.
    std::vector<std::string> rootChildren = children(introspection->getDesignRoot());
    std::set<std::string> globals;
    for (const std::string& c : rootChildren)
        if (c.compare(0, 17, "(global_variable)") == 0) globals.insert(c);
    EXPECT_EQ(globals,
              (std::set<std::string>{"(global_variable)g_ticks", "(global_variable)g_limit"}));
    const Handle* ticks = resolve("{a Design} {p g_ticks}");
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(text(ticks->getVisibleName()), "g_ticks");
    EXPECT_EQ(ticks->getAccessPath()->getLambda()->compute(), 0x1000u);
    EXPECT_EQ(text(ticks->getDescriptor()), "{a Design} {p g_ticks}");
}

TEST_F(DesignRowsTest, StandAloneObjectsFromTheirDescriptors) {
    loadTyped("design D\nmodule top top type 3Top addr 0x1000\n");
    const Handle* first = resolve("{o obj 4096 3Cpu}");
    ASSERT_NE(first, nullptr);
    _jyx_telva_object::ConstObjRef<Handle> holdFirst(first);
    EXPECT_EQ(text(first->getDescriptor()), "{o obj 4096 3Cpu}");
    EXPECT_EQ(text(first->getVisibleName()), "obj");
    EXPECT_EQ(first->getAccessPath()->getLambda()->compute(), 4096u);
    // Every resolution makes a new handle.
    const Handle* second = resolve("{o obj 4096 3Cpu}");
    _jyx_telva_object::ConstObjRef<Handle> holdSecond(second);
    EXPECT_NE(first, second);
    // Its fields resolve below it.
    const Handle* pc = resolve("{o obj 4096 3Cpu} {c pc}");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(text(pc->getVisibleName()), "obj.pc");
    struct Case {
        const char* descriptor;
        const char* written;
        uint32_t address;
    };
    // clang-format off
    const Case cases[] = {
        {"{o r 2147483648 3Cpu}", "{o r -2147483648 3Cpu}", 0x80000000u},
        {"{o r -1 3Cpu}", "{o r -1 3Cpu}", 0xffffffffu},
        {"{o r nowhere 3Cpu}", "{o r -1 3Cpu}", 0xffffffffu},   // not an integer
        {"{o r 4294967296 3Cpu}", "{o r -1 3Cpu}", 0xffffffffu}, // beyond 32 bits
        {"{o r 16 7Unknown}", "{o r 16 7Unknown}", 16u},        // a type the database lacks
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const Handle* h = resolve(c.descriptor);
        ASSERT_NE(h, nullptr);
        _jyx_telva_object::ConstObjRef<Handle> hold(h);
        EXPECT_EQ(text(h->getDescriptor()), c.written);
        EXPECT_EQ(h->getAccessPath()->getLambda()->compute(), c.address);
    }
}

}  // namespace
}  // namespace systemc_test
