// The code handles in the design namespace: the fields, methods and
// globals that design nodes and the root show, stand-alone objects read
// back from their descriptors, and the payload field's bus width found
// through the socket above the method that received the payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "access/SpecialAccessCreator.h"
#include "access/Watch.h"
#include "afs/AFSSession.h"
#include "lambda/LambdaKinds.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/TraceCommands.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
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

// A tree walk that keeps only modules does not expand the globals: a large
// global array gets no element children, and the rows are the modules, in
// the order the whole walk gives them. Kinds that data may hold still reach
// the elements.
TEST_F(DesignRowsTest, ModuleWalksLeaveTheGlobalsUnexpanded) {
    b->array("A4096_i", "i", 0, 4095);
    b->variable("g_table", "g_table", "A4096_i", "/home/me/model/a.cc", 5,
                {0x03, 0x00, 0x20, 0x00, 0x00});
    loadTyped(
        "design D type 3Top addr 0x2000\n"
        "module top top type 3Top addr 0x1000\n"
        "module top.cpu cpu parent top field m_cpu 3Top type 3Cpu addr 0x1000\n");
    ConstObjRef<Handle> table(resolve("{a Design} {p g_table}"));
    ASSERT_NE(table, nullptr);
    ConstObjRef<_jyx_telva_v2::afs::AFSSession> session(
        _jyx_telva_v2::afs::getDefaultAFSSession(introspection));
    auto find = [&](const char* words) -> std::string {
        _jyx_telva_utl::StringBuffer out;
        FindForTraceTclCommand command(session, &out, nullptr);
        command.doit(TclObject(words));
        return out.makeString();
    };
    auto madeElements = [&] {
        _jyx_telva_utl::Collector<const _jyx_telva_v2::afs::AFSNode*>::HasElements any;
        table->getAFSChildrenWithoutCreation(any);
        return any.found;
    };
    const struct {
        const char* words;
        const char* rows;      // null: not compared
        bool expandsTheTable;  // the walk makes the array's elements
    } cases[] = {
        {"-tree -unlimited -kind module", "(module)top\n(module)top.(module)cpu\n", false},
        {"-tree -unlimited -kind hierchannel|module top", "(module)top\n(module)top.(module)cpu\n",
         false},
        {"-tree -limit 1 -kind module", nullptr, false},
        {"-tree -unlimited -kind module|index", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        _jyx_telva_object::Finalizer::run();
        ASSERT_FALSE(madeElements());
        std::string rows = find(c.words);
        if (c.rows != nullptr) {
            EXPECT_EQ(rows, c.rows);
        }
        EXPECT_EQ(madeElements(), c.expandsTheTable);
        if (c.expandsTheTable) {
            EXPECT_NE(rows.find("(global_variable)g_table.(index)1023\n"), std::string::npos);
        }
    }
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

TEST_F(DesignRowsTest, RegistersOfTheDesignAreRegisterDesignNodes) {
    code_test::defineRegister(*b);
    b->compound(Type::kClass, "4Regs", "Regs", 16)
        .field("ctrl", "11mb_registerIjE", 0)
        .field("status", "11mb_registerIjE", 16)
        .done();
    loadTyped(
        "design D\n"
        "module top top type 4Regs addr 0x1000\n"
        "register top.ctrl ctrl parent top field ctrl 4Regs type 11mb_registerIjE addr 0x1000\n");
    // The register child of the design, and the register member that is
    // no design node: a register field.
    EXPECT_EQ(children(node("top")),
              (std::vector<std::string>{"(mb_register)ctrl", "(field)status"}));
    const Handle* ctrl = resolve("{a Design} {a top} {A ctrl}");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->getHandleAFSKey(), 0x8000008000ull);
    EXPECT_EQ(ctrl->getHandleSerializationCode(), 'A');
    EXPECT_EQ(ctrl->getAccessType(), 39);
    EXPECT_FALSE(ctrl->mustBeTracedWithParent());
    EXPECT_TRUE(children(ctrl).empty());
    const Handle* status = resolve("{a Design} {a top} {c status}");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getHandleSerializationCode(), 'c');
    EXPECT_EQ(status->getAccessType(), 39);
    EXPECT_TRUE(status->mustBeTracedWithParent());
    // Both meet in the register visit; a design-node visitor sees the design
    // node, a plain one the handle.
    struct Registers : CodeHandleVisitor {
        int registers = 0;
        void visitMbRegisterHandle(const MbRegisterHandleBase*) override { ++registers; }
    } registers;
    ctrl->dispatch(registers);
    status->dispatch(registers);
    EXPECT_EQ(registers.registers, 2);
    struct Nodes : DesignNodeVisitor {
        int nodes = 0;
        void visitDesignNodeHandle(const DesignNodeHandle*) override { ++nodes; }
    } nodes;
    ctrl->dispatch(nodes);
    EXPECT_EQ(nodes.nodes, 1);
    // The design register's creator holds the four members of the object.
    AccessCreator* creator = ctrl->getAccessCreator();
    auto* registerCreator = dynamic_cast<MbRegisterAccessCreator*>(creator);
    ASSERT_NE(registerCreator, nullptr);
    EXPECT_EQ(registerCreator->getWordOffset()->compute(), 0x1000u + 12);
}

// Stand-alone registers: {l name address typename}, a new handle at every
// resolution, watched as a register, never traced; an address that is no
// 32-bit integer is -1; a type the database lacks still gives a handle,
// without a watch.
TEST_F(DesignRowsTest, StandAloneRegistersFromTheirDescriptors) {
    code_test::defineRegister(*b);
    loadTyped("design D\nmodule top top type 3Top addr 0x1000\n");
    const Handle* first = resolve("{l r 4096 11mb_registerIjE}");
    ASSERT_NE(first, nullptr);
    _jyx_telva_object::ConstObjRef<Handle> holdFirst(first);
    EXPECT_EQ(text(first->getDescriptor()), "{l r 4096 11mb_registerIjE}");
    EXPECT_EQ(text(first->getHandleAFSKind()), "mb_register_standalone");
    EXPECT_EQ(first->getHandleAFSKey(), 1ull << 38);
    EXPECT_EQ(first->getHandleSerializationCode(), 'l');
    EXPECT_EQ(first->getAccessType(), 39);
    EXPECT_EQ(first->getAccessPath()->getLambda()->compute(), 4096u);
    EXPECT_EQ(first->getParentHandle(), nullptr);
    EXPECT_FALSE(first->mustBeTracedWithParent());
    EXPECT_EQ(first->getReallyTraceableHandle(), nullptr);
    EXPECT_EQ(first->getReallyWatchableHandle(), first);
    EXPECT_NE(dynamic_cast<const MbRegisterHandleBase*>(first), nullptr);
    ObjRef<_jyx_telva_v2::access::watch::Watch> watch(first->createWatch('d'));
    EXPECT_NE(watch, nullptr);
    EXPECT_TRUE(children(first).empty());
    const Handle* second = resolve("{l r 4096 11mb_registerIjE}");
    _jyx_telva_object::ConstObjRef<Handle> holdSecond(second);
    EXPECT_NE(first, second);
    // A child search never finds one.
    ConcreteChildFinder named{String("r")};
    EXPECT_FALSE(first->matchHandle(named));

    const Handle* nowhere = resolve("{l r nowhere 11mb_registerIjE}");
    ASSERT_NE(nowhere, nullptr);
    _jyx_telva_object::ConstObjRef<Handle> holdNowhere(nowhere);
    EXPECT_EQ(text(nowhere->getDescriptor()), "{l r -1 11mb_registerIjE}");
    const Handle* unknown = resolve("{l r 16 7Unknown}");
    ASSERT_NE(unknown, nullptr);
    _jyx_telva_object::ConstObjRef<Handle> holdUnknown(unknown);
    EXPECT_EQ(text(unknown->getDescriptor()), "{l r 16 7Unknown}");
    EXPECT_EQ(ObjRef<_jyx_telva_v2::access::watch::Watch>(unknown->createWatch('d')), nullptr);
}

// A design register's source position is that of the direct base class of
// the module's class that declares it: not the module's own class, not a
// deeper base, and only a base that has a position.
TEST_F(DesignRowsTest, DesignRegistersTakeTheirPositionFromADirectBase) {
    code_test::defineRegister(*b);
    b->compound(Type::kClass, "4Deep", "Deep", 16).field("deep", "11mb_registerIjE", 0).done();
    b->compound(Type::kClass, "8Unplaced", "Unplaced", 16)
        .field("lost", "11mb_registerIjE", 0)
        .done();
    b->compound(Type::kClass, "8RegsBase", "RegsBase", 32)
        .base("4Deep", {0x23, 0x00})
        .field("ctrl", "11mb_registerIjE", 16)
        .done();
    b->compound(Type::kClass, "9OtherBase", "OtherBase", 16)
        .field("status", "11mb_registerIjE", 0)
        .done();
    b->compound(Type::kClass, "4Regs", "Regs", 96)
        .base("8RegsBase", {0x23, 0x00})
        .base("8Unplaced", {0x23, 0x20})
        .base("9OtherBase", {0x23, 0x30})
        .field("own", "11mb_registerIjE", 64)
        .done();
    b->typeName("RegsBase", "8RegsBase", "/src/regs_base.h", 12);
    b->typeName("OtherBase", "9OtherBase", "/src/other.h", 40);
    b->typeName("Regs", "4Regs", "/src/regs.h", 3);
    b->typeName("Deep", "4Deep", "/src/deep.h", 7);
    loadTyped(
        "design D\n"
        "module top top type 4Regs addr 0x1000\n"
        "register top.ctrl ctrl parent top field ctrl 8RegsBase type 11mb_registerIjE addr 0x1010\n"
        "register top.status status parent top field status 9OtherBase type 11mb_registerIjE "
        "addr 0x1030\n"
        "register top.own own parent top field own 4Regs type 11mb_registerIjE addr 0x1040\n"
        "register top.deep deep parent top field deep 4Deep type 11mb_registerIjE addr 0x1000\n"
        "register top.lost lost parent top field lost 8Unplaced type 11mb_registerIjE "
        "addr 0x1020\n");
    const struct {
        const char* name;
        const char* file;
        unsigned long line;
    } cases[] = {
        {"ctrl", "/src/regs_base.h", 12},
        {"status", "/src/other.h", 40},
        {"own", "", 0},
        {"deep", "", 0},
        {"lost", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle* h = resolve((std::string("{a Design} {a top} {A ") + c.name + "}").c_str());
        ASSERT_NE(h, nullptr);
        const auto* asRegister = dynamic_cast<const MbRegisterHandleBase*>(h);
        ASSERT_NE(asRegister, nullptr);
        unsigned long line = 99;
        EXPECT_EQ(text(asRegister->getFileAndLine(&line)), c.file);
        EXPECT_EQ(line, c.line);
    }
}

// The payload's data field takes the bus width of the socket above the
// method that received the payload: from the socket's attributes, else its
// module's object attributes, else the socket type's name.
TEST_F(DesignRowsTest, PayloadBusWidthFromTheSocketAbove) {
    b->builtin(Type::kInt, "h", 1, true);
    b->pointer("Ph", "h");
    b->compound(Type::kClass, "N3tlm19tlm_generic_payloadE", "tlm_generic_payload", 40)
        .field("m_data", "Ph", 12)
        .field("m_length", "j", 16)
        .done();
    b->pointer("PN3tlm19tlm_generic_payloadE", "N3tlm19tlm_generic_payloadE");
    b->compound(Type::kClass, "N3tlm17tlm_target_socketILj16EEE",
                "tlm_target_socket<16, tlm::tlm_base_protocol_types>", 8)
        .done();
    b->compound(Type::kClass, "N9tlm_utils20simple_target_socketI6TargetLj32EEE",
                "simple_target_socket<Target, 32>", 8)
        .done();
    loadTyped(
        "design D\n"
        "module top top type 3Top addr 0x1000\n"
        "module top.m m parent top\n"
        "module top.n n parent top\n"
        "tsocket top.m.a a parent top.m attr top.m.a.w\n"
        "attribute top.m.a.w w parent top.m.a bus 64\n"
        "tsocket top.m.b b parent top.m\n"
        "attribute top.m.w w parent top.m bus 32\n"
        "tsocket top.n.c c parent top.n type N3tlm17tlm_target_socketILj16EEE addr 0x3000\n"
        "tsocket top.n.d d parent top.n type N9tlm_utils20simple_target_socketI6TargetLj32EEE "
        "addr 0x3000\n");
    // The sockets of a module, by base name.
    auto socketOf = [&](const char* module, const char* name) {
        struct Find : _jyx_telva_v2::design::ElementCollector {
            std::string name;
            DesignElementPointer found;
            bool collect(const DesignElementPointer& e) override {
                if (text(e.getDesignElementBasename()) == name) found = e;
                return true;
            }
        } find;
        find.name = name;
        node(module)->getDesignElement().getModuleSockets(find);
        EXPECT_TRUE(find.found.isValidDesignElementPointer()) << name;
        return find.found;
    };
    std::vector<_jyx_telva_object::ConstObjRef<Handle>> keep;
    // socket S -> X -> method M (or a field in its place) -> parameter G ->
    // payload P -> m_data, the payload being the parameter's target.
    auto payloadUnder = [&](const DesignNodeHandle* module, const DesignElementPointer& socket,
                            bool method) -> const Handle* {
        const Handle* s = new OtherDesignNodeHandle(module, socket);
        keep.push_back(s);
        const Handle* x = new FieldHandle(s, String("x"), nullptr);
        keep.push_back(x);
        const Handle* m = method ? static_cast<const Handle*>(new MethodHandle(
                                       x, nullptr, _jyx_telva_v2::types::MethodPointer()))
                                 : new FieldHandle(x, String("f"), nullptr);
        keep.push_back(m);
        _jyx_telva_object::ConstObjRef<LambdaAndType> trans(new LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(0x5000),
            _jyx_telva_v2::types::TypePointer(b->data(), String("PN3tlm19tlm_generic_payloadE"))));
        const Handle* g = new ParameterHandle(trans, m, String("trans"));
        keep.push_back(g);
        _jyx_telva_object::ConstObjRef<LambdaAndType> target(trans->accessAddressed());
        const Handle* p = new DerefHandle(g, target);
        keep.push_back(p);
        return p;
    };
    struct Case {
        const char* module;
        const char* socket;
        bool method;
        uint32_t width;
    };
    // clang-format off
    const Case cases[] = {
        {"top.m", "a", true, 64},   // the socket's own attribute
        {"top.m", "b", true, 32},   // its module's attribute
        {"top.n", "c", true, 16},   // the socket type's name
        {"top.n", "d", true, 0},    // a name with neither prefix
        {"top.m", "a", false, 0},   // no method between: a broken chain
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.socket);
        const Handle* payload =
            payloadUnder(node(c.module), socketOf(c.module, c.socket), c.method);
        EXPECT_EQ(FieldHandle::findBusWidth(payload), c.width);
        // Its data field reads the payload's bytes whatever the width.
        _jyx_telva_object::ConstObjRef<LambdaAndType> data(
            payload->getAccessPath()->accessField("m_data"));
        const Handle* field = new FieldHandle(payload, String("m_data"), data);
        keep.push_back(field);
        EXPECT_NE(dynamic_cast<MemoryAccessCreator*>(field->getAccessCreator()), nullptr);
        EXPECT_TRUE(field->mustBeTracedWithParent());
    }
}

TEST_F(DesignRowsTest, CallsOnAProcessStackOpenIntoParametersAndLocals) {
    using _jyx_telva_v2::lambda::DerefLambda;
    using _jyx_telva_v2::lambda::DwarfExprLambda;
    using _jyx_telva_v2::lambda::FixedPointerLambda;
    using _jyx_telva_v2::lambda::LocalVariableLambda;
    b->pointer("Pj", "j");
    b->compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 16)
        .field("m_from", "i", 0)
        .done();
    b->function("_Z4stepii", "step(int, int)", "v", "/home/me/model/a.cc", 10, 0x400, 0x480)
        .frameBase({0x55})
        .parameter("a", "i", nullptr, 0, {0x91, 0x00})
        .parameter("b", "i", nullptr, 0, {0x91, 0x04})
        .local({0}, "x", "i", {0x91, 0x70}, 4)
        .local({0}, "calls", "i", {0x03, 0x00, 0x20, 0x00, 0x00}, 3)
        .local({0, 0}, "r", "11mb_registerIjE", {0x91, 0x60}, 4)
        .local({0}, "elsewhere", "i", {0x03, 0x00, 0x30, 0x00, 0x00}, 2);
    b->function("_Z4idlev", "idle()", "v", "/home/me/model/a.cc", 20, 0x480, 0x490);
    loadTyped(
        "design D\n"
        "module top top type 3Top addr 0x1000\n"
        "process top.run run parent top ptype 3 stack 0x100 0x200\n");
    const DesignElementPointer process = firstProcess("top");
    ASSERT_TRUE(process.isValidDesignElementPointer());
    _jyx_telva_v2::types::FunctionPointer step(b->data(), String("_Z4stepii"));
    _jyx_telva_object::ConstObjRef<FunctionCallHandle> call(
        new FunctionCallHandle(node("top"), step, process, nullptr));
    EXPECT_EQ(text(call->getHandleAFSKind()), "funcall");
    EXPECT_EQ(call->getHandleAFSKey(), 0x8000000ull);
    EXPECT_EQ(text(call->getHandleDescriptor()), "n _Z4stepii");
    EXPECT_EQ(text(call->getVisibleName()), "top.step(int, int)");
    EXPECT_FALSE(call->mustBeTracedWithParent());
    // Parameters first, then the automatic and static locals; a local of
    // another kind gets no child; a register local is a register variable.
    EXPECT_EQ(children(call),
              (std::vector<std::string>{"(parameter)a", "(parameter)b", "(variable)x",
                                        "(variable)calls", "(variable)r"}));
    const Handle* a = call->getHandleChild(String("a"));
    ASSERT_NE(a, nullptr);
    auto* local = dynamic_cast<const LocalVariableLambda*>(a->getAccessPath()->getLambda());
    ASSERT_NE(local, nullptr);
    // The stack words, read afresh through their addresses: w1, then w0.
    auto* stack = dynamic_cast<const DerefLambda*>(local->getStackLambda());
    auto* provider = dynamic_cast<const DerefLambda*>(local->getFrameProviderLambda());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(stack->getLambda()->compute(), 0x200u);
    EXPECT_EQ(provider->getLambda()->compute(), 0x100u);
    EXPECT_EQ(local->getFunctionStart(), 0x400u);
    EXPECT_EQ(local->getFunctionEnd(), 0x480u);
    EXPECT_EQ(local->getLocation(),
              _jyx_telva_utl::ByteBlock(std::string("\x91\x00", 2).c_str(), 2));
    // A static local is its location alone, whatever the stack holds.
    const Handle* calls = call->getHandleChild(String("calls"));
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(dynamic_cast<const DwarfExprLambda*>(calls->getAccessPath()->getLambda()), nullptr);
    EXPECT_EQ(calls->getAccessPath()->getLambda()->compute(), 0x2000u);
    const Handle* r = call->getHandleChild(String("r"));
    ASSERT_NE(dynamic_cast<const MbRegisterHandle<VariableHandle>*>(r), nullptr);
    EXPECT_EQ(r->getAccessType(), 39);
    EXPECT_EQ(r->getHandleSerializationCode(), 'm');
    EXPECT_EQ(text(r->getVisibleName()), "top.step(int, int).r");
    // Found by the mangled and by the demangled name.
    for (const char* name : {"_Z4stepii", "step(int, int)", "step"}) {
        ConcreteChildFinder finder{String(name)};
        EXPECT_EQ(call->matchHandle(finder), std::string(name) != "step") << name;
    }
    // Frame numbers live in the namespace: -1 until set, removed by a
    // negative number and by clearing.
    EXPECT_EQ(call->getFrameNumber(), -1);
    call->setFrameNumber(3);
    EXPECT_EQ(call->getFrameNumber(), 3);
    call->setFrameNumber(-5);
    EXPECT_EQ(call->getFrameNumber(), -1);
    call->setFrameNumber(0);
    introspection->clearFrameNumbers();
    EXPECT_EQ(call->getFrameNumber(), -1);
    // A function without parameters and locals has no children.
    _jyx_telva_v2::types::FunctionPointer idle(b->data(), String("_Z4idlev"));
    _jyx_telva_object::ConstObjRef<FunctionCallHandle> empty(
        new FunctionCallHandle(node("top"), idle, process, nullptr));
    EXPECT_TRUE(children(empty).empty());
}

TEST_F(DesignRowsTest, OneAttributePerNameMovedByUpdates) {
    loadTyped("design D\nmodule top top type 3Top addr 0x1000\n");
    const DesignNodeHandle* top = node("top");
    const AttributeHandle* power = AttributeHandle::getOrCreate(top, String("power"), 0x40);
    ASSERT_NE(power, nullptr);
    EXPECT_TRUE(introspection->hasAttribute(power));
    EXPECT_EQ(text(power->getVisibleName()), "top:power");
    EXPECT_EQ(text(power->getDescriptor()), "{a Design} {a top} {g power}");
    // The same name again: the same child, moved by its update.
    EXPECT_EQ(AttributeHandle::getOrCreate(top, String("power")), power);
    const_cast<AttributeHandle*>(power)->update(0x80);
    EXPECT_EQ(power->getAccessPath()->getLambda()->compute(), 0x80u);
    std::vector<std::string> all = children(top);
    EXPECT_EQ(std::count(all.begin(), all.end(), "(attribute)power"), 1);
    EXPECT_EQ(resolve("{a Design} {a top} {g power}"), power);
    // Made by name only, it reads address 0 until its first update; of the
    // root, its name stands alone.
    const AttributeHandle* ratio = AttributeHandle::getOrCreate(top, String("ratio"));
    EXPECT_EQ(ratio->getAccessPath()->getLambda()->compute(), 0u);
    const AttributeHandle* onRoot =
        AttributeHandle::getOrCreate(introspection->getDesignRoot(), String("load"), 8);
    EXPECT_EQ(text(onRoot->getVisibleName()), "load");
}

// Collects what a wildcard lookup hands over.
class Gathered : public _jyx_telva_v2::afs::AFSNodeCollector {
  public:
    bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
        nodes.push_back(node);
        return true;
    }
    std::vector<const _jyx_telva_v2::afs::AFSNode*> nodes;
};

TEST_F(DesignRowsTest, AttributePathElementsMakeTheAttributeOnce) {
    loadTyped("design D\nmodule top top type 3Top addr 0x1000\n");
    const DesignNodeHandle* top = node("top");
    auto element = [](const char* kind, const char* name) {
        TclObject e;
        e << kind << name;
        return e;
    };
    // '(attribute)power': made, registered, at address 0, then found again.
    const _jyx_telva_v2::afs::AFSNode* made = top->getAFSChild(element("attribute", "power"));
    const auto* power = dynamic_cast<const AttributeHandle*>(made);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->getParentHandle(), top);
    EXPECT_TRUE(introspection->hasAttribute(power));
    EXPECT_EQ(power->getAccessPath()->getLambda()->compute(), 0u);
    EXPECT_EQ(top->getAFSChild(element("attribute", "power")), made);
    EXPECT_EQ(AttributeHandle::getOrCreate(top, String("power")), power);
    EXPECT_FALSE(top->isCreatingChild());
    // The literal name in a wildcard element makes one as well; the
    // existing one is found, not made twice.
    Gathered ratio;
    EXPECT_TRUE(top->getAFSChildrenWithWildcards(element("attribute", "ratio"), ratio));
    ASSERT_EQ(ratio.nodes.size(), 1u);
    EXPECT_EQ(ratio.nodes[0], AttributeHandle::find(top, String("ratio")));
    Gathered again;
    EXPECT_TRUE(top->getAFSChildrenWithWildcards(element("attribute", "ratio"), again));
    EXPECT_EQ(again.nodes, ratio.nodes);
    // A wildcard name never makes one; other kinds make no attribute.
    for (const char* name : {"pow*", "?", "[p]ower", "\\power"}) {
        EXPECT_EQ(top->getAFSChild(element("attribute", name)), nullptr) << name;
        Gathered none;
        EXPECT_TRUE(top->getAFSChildrenWithWildcards(element("attribute", name), none)) << name;
        EXPECT_EQ(AttributeHandle::find(top, String(name)), nullptr) << name;
    }
    // A global-variable element only finds: "count" is no global.
    EXPECT_EQ(top->getAFSChild(element("global_variable", "count")), nullptr);
    EXPECT_EQ(top->getAFSChild(element("field", "volts")), nullptr);
    std::vector<std::string> all = children(top);
    EXPECT_EQ(std::count(all.begin(), all.end(), "(attribute)power"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "(attribute)ratio"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "(attribute)volts"), 0);
}

}  // namespace
}  // namespace systemc_test
