// Attributes of SystemC objects over designs made from descriptions: power
// kinds, shown names and matching, IO directions, TLM kinds, access types
// and creators; a socket's attribute children, bus width and signal-level
// attribute (its own or its peer's); summed and zero-latency attributes with
// their flush rules; power values written through the debugger's command;
// hostile records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NamespaceTestSupport.h"
#include "access/SpecialAccessCreator.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/Lambda.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/SocketPairHandle.h"
#include "types/build/TypesBuilder.h"
#include "utl/Exception.h"

namespace {

using namespace systemc_test;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

// Attributes of a module of every sub-kind, and a target socket with two
// pairs and four attributes (one hidden).
const char* const kAttributes =
    "design D separator .\n"
    "module top top\n"
    "prim top.sig sig parent top sub 1 chan 0x100 iface 0x104\n"
    "attribute top.lp leakage_power parent top dtype d data 0x2000\n"
    "attribute top.LP Leakage_power parent top dtype d data 0x2008\n"
    "attribute top.bc x%last_y parent top dtype d data 0x2010 sub 4\n"
    "attribute top.cr ratio parent top dtype d data 0x2018 sub 3\n"
    "attribute top.str label parent top dtype Pc data 0x2020\n"
    "attribute top.hid hidden parent top sub 5\n"
    "attribute top.len payload parent top dtype Pc data 0x2028 length 0x202c bus 32\n"
    "attribute top.sp q%last_Sig parent top dtype i sub 6 bits 8\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.is is parent top.cpu pairs pA\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.is is parent top.dma pairs pB\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.ts ts parent top.mem bind top.sig pairs pA pairs pB attr aw attr ar attr ah "
    "attr an\n"
    "attribute aw s%last_WriteData parent top.mem.ts sub 2 dtype i data 0x3000\n"
    "attribute ar s%last_ReadData parent top.mem.ts sub 2 dtype i data 0x3004 bus 64\n"
    "attribute ah s%last_Hidden parent top.mem.ts sub 5\n"
    "attribute an plain parent top.mem.ts sub 2 dtype i\n"
    "pair pA initiator top.cpu.is target top.mem.ts\n"
    "pair pB initiator top.dma.is target top.mem.ts\n";

class AttributeTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        types.objectFile("/build/a.out");
        types.builtin(Type::kInt, "i", 4);
        types.builtin(Type::kInt, "c", 1);
        types.builtin(Type::kFloat, "d", 8);
        types.pointer("Pc", "c");
    }
    void loadTyped(const char* description) {
        load(description);
        memory->setTypesData(types.data());
    }
    // The attribute child `name` of the node at `path`.
    const ScObjectAttributeHandle* attribute(const char* path, const char* name) {
        return dynamic_cast<const ScObjectAttributeHandle*>(node(path)->findHandleChild(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND),
            String(name)));
    }
    // Registers and makes every socket pair of the sockets at `paths`.
    void makePairs(std::initializer_list<const char*> paths) {
        struct Register : _jyx_telva_v2::design::ElementCollector {
            Introspection* introspection;
            bool collect(const DesignElementPointer& e) override {
                introspection->addSocketPair(e);
                return true;
            }
        } pairs;
        pairs.introspection = introspection;
        for (const char* path : paths) node(path)->getDesignElement().getTLMSocketPairs(pairs);
        introspection->getDesignRoot()->createSocketPairs();
    }
    TypesBuilder types;
};

TEST_F(AttributeTest, ModuleAttributesBySubKind) {
    loadTyped(kAttributes);
    // The hidden attribute gets no handle.
    EXPECT_EQ(children(node("top")),
              (std::vector<std::string>{
                  "(primchannel)sig", "(module)cpu", "(module)dma", "(module)mem",
                  "(sc_object_attribute)leakage_power", "(sc_object_attribute)Leakage_power",
                  "(sc_object_attribute)x%last_y", "(sc_object_attribute)ratio",
                  "(sc_object_attribute)label", "(sc_object_attribute)payload",
                  "(sc_object_attribute)last_Sig"}));
    struct Case {
        const char* name;
        int32_t power;
        uint32_t tlmKind;
        int accessType;
        bool cumulative;
    };
    // clang-format off
    const Case cases[] = {
        {"leakage_power", 2, 6, 15, false},
        {"Leakage_power", 4, 6, 15, false},
        {"x%last_y",      4, 8, 15, true},   // bus contention keeps its whole name
        {"ratio",         4, 6, 43, false},
        {"label",         4, 6, 17, false},
        {"payload",       4, 6, 42, false},
        {"last_Sig",      4, 6, 26, false},  // signal protocol: the shown name
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScObjectAttributeHandle* a = attribute("top", c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(text(a->getHandleAFSKind()), "sc_object_attribute");
        EXPECT_EQ(a->getHandleAFSKey(), (uint64_t(1) << 33) | (uint64_t(1) << 15));
        EXPECT_EQ(a->getPowerAttributeKind(), c.power);
        EXPECT_EQ(a->getTlmKind(), c.tlmKind);
        EXPECT_EQ(a->getAccessType(), c.accessType);
        EXPECT_EQ(a->hasCumulativeValue(), c.cumulative);
        EXPECT_EQ(a->getIODirection(), 3);
        EXPECT_EQ(a->getTraceOrigin(), 0u);
        EXPECT_TRUE(a->isAnalyzable());
        EXPECT_TRUE(a->isAnalyzableScalar());
        EXPECT_EQ(a->getHandleForWriteOnChange(), a);
        EXPECT_FALSE(a->mustBeTracedWithParent());
        EXPECT_TRUE(children(a).empty());
    }
    // The signal-protocol attribute is found by its stored name too, and
    // keeps it in descriptors and SystemC paths.
    const ScObjectAttributeHandle* sig = attribute("top", "q%last_Sig");
    ASSERT_EQ(sig, attribute("top", "last_Sig"));
    EXPECT_EQ(text(sig->getDescriptor()), "{a Design} {a top} {a q%last_Sig}");
    EXPECT_EQ(resolve("{a Design} {a top} {a q%last_Sig}"), sig);
    EXPECT_EQ(text(sig->getSystemCPath()), "top.q%last_Sig");
    EXPECT_EQ(text(sig->getVisibleName()), "top.last_Sig");
    EXPECT_EQ(sig->getBitWidthForSignalProtocol(), 8u);

    // The payload attribute reads through a payload-data creator.
    const ScObjectAttributeHandle* payload = attribute("top", "payload");
    EXPECT_NE(dynamic_cast<PayloadDataAccessCreator*>(payload->getAccessCreator()), nullptr);
    EXPECT_EQ(payload->getBusWidth(), 32);
    EXPECT_EQ(
        dynamic_cast<PayloadDataAccessCreator*>(attribute("top", "ratio")->getAccessCreator()),
        nullptr);
}

TEST_F(AttributeTest, PowerKindsOfNames) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {{"overall_power", 0},
                          {"dynamic_power", 1},
                          {"leakage_power", 2},
                          {"clock_power", 3},
                          {"Clock_power", 4},
                          {"clock_power ", 4},
                          {"", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(ScObjectAttributeHandle::computePowerAttributeKind(String(c.name)), c.kind)
            << c.name;
    EXPECT_EQ(ScObjectAttributeHandle::computePowerAttributeKind(String()), 4);
}

TEST_F(AttributeTest, TargetSocketChildrenBusWidthAndSocketAttributes) {
    loadTyped(kAttributes);
    const auto* ts = dynamic_cast<const TLMTargetSocketHandle*>(node("top.mem.ts"));
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(children(ts),
              (std::vector<std::string>{
                  "(binding)ts(0)", "(tlm_socket_binding)ts(0)", "(tlm_socket_binding)ts(1)",
                  "(sc_object_attribute)last_WriteData", "(sc_object_attribute)last_ReadData",
                  "(sc_object_attribute)plain"}));
    // The socket bindings name the initiators in database order.
    for (const char* index : {"0", "1"}) {
        const auto* binding = dynamic_cast<const TLMSocketBindingHandle*>(ts->findHandleChild(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND),
            String(index)));
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(text(binding->getPath()), index[0] == '0' ? "top.cpu.is" : "top.dma.is");
    }
    EXPECT_EQ(ts->getBusWidth(), 64);
    // A socket without "last_ReadData" has no width.
    EXPECT_EQ(node("top.cpu.is")->getBusWidth(), 0);

    const ScObjectAttributeHandle* write = attribute("top.mem.ts", "last_WriteData");
    const ScObjectAttributeHandle* read = attribute("top.mem.ts", "s%last_ReadData");
    ASSERT_NE(write, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(attribute("top.mem.ts", "s%last_WriteData"), write);
    EXPECT_EQ(write->getIODirection(), 2);
    EXPECT_EQ(read->getIODirection(), 1);
    EXPECT_EQ(attribute("top.mem.ts", "plain")->getIODirection(), 1);
    for (const ScObjectAttributeHandle* a : {write, read}) {
        EXPECT_EQ(a->getTlmKind(), 7u);
        EXPECT_FALSE(a->isAnalyzable());
        EXPECT_FALSE(a->isAnalyzableScalar());
        EXPECT_EQ(a->getHandleForWriteOnChange(), a);
    }
    // Traced with the socket only when marked traced itself.
    EXPECT_FALSE(write->mustBeTracedWithParent());
    introspection->markHandleTraced(write);
    EXPECT_TRUE(write->mustBeTracedWithParent());
    EXPECT_FALSE(read->mustBeTracedWithParent());
}

// Sockets i, j, k of a, each paired with t, u, v of b: i has a usable
// "last_WriteData", j one of width 0; v has one of width 0 while its peer k
// has a usable one.
TEST_F(AttributeTest, SignalLevelAttributeOwnOrBorrowedFromThePeer) {
    loadTyped(
        "design D\n"
        "module top top\n"
        "module top.a a parent top\n"
        "module top.b b parent top\n"
        "isocket top.a.i i parent top.a pairs q1 attr iw\n"
        "attribute iw s%last_WriteData parent top.a.i sub 2 bits 8\n"
        "isocket top.a.j j parent top.a pairs q2 attr jw\n"
        "attribute jw s%last_WriteData parent top.a.j sub 2 bits 0\n"
        "isocket top.a.k k parent top.a pairs q3 attr kw\n"
        "attribute kw s%last_WriteData parent top.a.k sub 2 bits 16\n"
        "tsocket top.b.t t parent top.b pairs q1\n"
        "tsocket top.b.u u parent top.b pairs q2\n"
        "tsocket top.b.v v parent top.b pairs q3 attr vw\n"
        "attribute vw s%last_WriteData parent top.b.v sub 2 bits 0\n"
        "tsocket top.b.w w parent top.b\n"
        "pair q1 initiator top.a.i target top.b.t\n"
        "pair q2 initiator top.a.j target top.b.u\n"
        "pair q3 initiator top.a.k target top.b.v\n");
    auto target = [&](const char* path) {
        return dynamic_cast<const TLMTargetSocketHandle*>(node(path));
    };
    auto initiator = [&](const char* path) {
        return dynamic_cast<const TLMInitiatorSocketHandle*>(node(path));
    };
    // Before the pairs exist nothing is borrowed.
    EXPECT_EQ(target("top.b.t")->getAttributeForSignalProtocol(), nullptr);
    makePairs({"top.a.i", "top.a.j", "top.a.k"});
    EXPECT_EQ(target("top.b.t")->getAttributeForSignalProtocol(),
              attribute("top.a.i", "last_WriteData"));
    EXPECT_EQ(target("top.b.u")->getAttributeForSignalProtocol(), nullptr);
    EXPECT_EQ(target("top.b.v")->getAttributeForSignalProtocol(), nullptr);
    EXPECT_EQ(target("top.b.w")->getAttributeForSignalProtocol(), nullptr);
    EXPECT_EQ(initiator("top.a.k")->getAttributeForSignalProtocol(),
              attribute("top.a.k", "last_WriteData"));
    EXPECT_EQ(initiator("top.a.i")->getAttributeForSignalProtocol(),
              attribute("top.a.i", "last_WriteData"));
    // The initiator j borrows from u, which has no such attribute.
    EXPECT_EQ(initiator("top.a.j")->getAttributeForSignalProtocol(), nullptr);
}

TEST_F(AttributeTest, SumsAndZeroLatencyAttributesFlushRules) {
    loadTyped(kAttributes);
    const DesignNodeHandle* top = node("top");
    ConstObjRef<ScObjectAttributeSumHandle> sum =
        new ScObjectAttributeSumHandle(top, String("leakage_power"), memory);
    const ScObjectAttributeHandle* zero = attribute("top", "x%last_y");
    ASSERT_NE(dynamic_cast<const ScObjectAttributeIgnoreZeroLatencyHandle*>(zero), nullptr);

    // The sum's element: under the module, sub-kind 1, address 0.
    const DesignElementPointer& element = sum->getDesignElement();
    EXPECT_EQ(element.getScObjectAttributeSubKind(), 1u);
    EXPECT_EQ(text(element.getDesignElementTypename()), "11zqAttributeIeE");
    {
        _jyx_telva_v2::design::SetCurrentDesignMemory scope(memory);
        EXPECT_STREQ(element.getScObjectAttributeDataTypeName(), "d");
    }
    EXPECT_EQ(text(element.getDesignElementInstanceName()), "leakage_power");
    EXPECT_EQ(element.getDesignElementParentPointer().getElementIndex(),
              top->getDesignElement().getElementIndex());
    EXPECT_EQ(sum->getPowerAttributeKind(), 2);
    EXPECT_EQ(sum->getTlmKind(), 8u);
    EXPECT_EQ(sum->getAccessPath(), nullptr);
    EXPECT_EQ(sum->createWatch('d'), nullptr);
    ConstObjRef<ScObjectAttributeSumHandle> volts =
        new ScObjectAttributeSumHandle(top, String("volts"), memory);
    EXPECT_EQ(volts->getPowerAttributeKind(), 4);

    for (const ScObjectAttributeHandle* a :
         {static_cast<const ScObjectAttributeHandle*>(sum), zero}) {
        SCOPED_TRACE(text(a->getSimpleVisibleName()));
        EXPECT_TRUE(a->hasCumulativeValue());
        EXPECT_EQ(a->getCumulativeValue(), 0.0);
        EXPECT_EQ(a->getCumulativeValueTime(), 0u);
        EXPECT_FALSE(a->acceptFlushRequest(0, 0));
        a->setCumulativeValue(2.5, 100);
        EXPECT_EQ(a->getCumulativeValue(), 2.5);
        EXPECT_EQ(a->getCumulativeValueTime(), 100u);
        EXPECT_FALSE(a->acceptFlushRequest(100, 200));
        EXPECT_TRUE(a->acceptFlushRequest(101, 200));
        EXPECT_FALSE(a->acceptFlushRequest(101, 200));
        a->setCumulativeValue(1.0, 500);
        EXPECT_TRUE(a->acceptFlushRequest(300, 300));
        // Times compare as unsigned 64-bit numbers.
        a->setCumulativeValue(3.0, uint64_t(1) << 32);
        EXPECT_FALSE(a->acceptFlushRequest((uint64_t(1) << 32) - 1, uint64_t(1) << 33));
        EXPECT_TRUE(a->acceptFlushRequest((uint64_t(1) << 32) + 1, uint64_t(1) << 33));
        a->setCumulativeValue(4.0, ~uint64_t(0));
        EXPECT_FALSE(a->acceptFlushRequest(uint64_t(1) << 63, 0));
    }
    // A plain attribute keeps no cumulative value.
    const ScObjectAttributeHandle* plain = attribute("top", "ratio");
    plain->setCumulativeValue(7.0, 1);
    EXPECT_EQ(plain->getCumulativeValue(), 0.0);
    EXPECT_EQ(plain->getCumulativeValueTime(), 0u);
    EXPECT_FALSE(plain->acceptFlushRequest(5, 5));
    // Without a memory nothing is added and the handle stays harmless.
    ConstObjRef<ScObjectAttributeSumHandle> lone =
        new ScObjectAttributeSumHandle(top, String("overall_power"), nullptr);
    EXPECT_FALSE(lone->getDesignElement().isValidDesignElementPointer());
    EXPECT_EQ(lone->getPowerAttributeKind(), 4);
    EXPECT_TRUE(lone->hasCumulativeValue());
}

TEST_F(AttributeTest, HostileRecordsGiveCleanAnswers) {
    loadTyped(
        "design D\n"
        "module top top\n"
        "attribute top.n - parent top dtype nosuchtype data 0x100 sub 2\n"
        "attribute top.w wide parent top data 0x200 length 0x204 bus 4294967295\n"
        "tsocket top.s s parent top attr sw\n"
        "attribute sw s%last_ReadData parent top.s sub 2 bus 4294967295\n"
        "tsocket top.t t parent top attr tr\n"
        "attribute tr last_ReadData parent top.t sub 6 bus 4294967295 bits 4294967295\n");
    std::vector<std::string> names = children(node("top"));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "(sc_object_attribute)(null)");
    struct Names : _jyx_telva_v2::afs::AFSNodeCollector {
        std::vector<const Handle*> list;
        bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
            list.push_back(node->getAFSHandle());
            return true;
        }
    } all;
    node("top")->getAFSChildren(all);
    const auto* unnamed = dynamic_cast<const ScObjectAttributeHandle*>(all.list[2]);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getPowerAttributeKind(), 4);
    EXPECT_EQ(unnamed->getIODirection(), 1);
    EXPECT_EQ(attribute("top", "anything"), nullptr);
    EXPECT_EQ(attribute("top", ""), nullptr);
    // A width beyond 31 bits is no width, for the attribute, its payload
    // creator and the sockets above.
    const ScObjectAttributeHandle* wide = attribute("top", "wide");
    EXPECT_EQ(wide->getBusWidth(), 0);
    EXPECT_NE(dynamic_cast<PayloadDataAccessCreator*>(wide->getAccessCreator()), nullptr);
    EXPECT_EQ(node("top.s")->getBusWidth(), 0);
    EXPECT_EQ(node("top.t")->getBusWidth(), 0);
    EXPECT_EQ(attribute("top.t", "last_ReadData")->getBitWidthForSignalProtocol(), 0xffffffffu);
}

// A power value goes to the debugger's "gdb_write_mem" at the attribute's
// data address as the 8 bytes of a little-endian double; other attributes
// write nothing; an address that is not known, and the debugger's refusal,
// are errors; reads kept by a read batch see the bytes written.
TEST_F(AttributeTest, PowerValuesAreWrittenThroughTheDebugger) {
    loadTyped(kAttributes);
    // The debugger's memory commands over the 256 bytes at 0x2000 (one
    // block of a read batch), all 0xee at first.
    run("set ::memory [binary format a256 [string repeat \\xee 256]]\n"
        "set ::writes {}\n"
        "proc gdb_write_mem {address bytes} {\n"
        "    lappend ::writes [list $address [binary encode hex $bytes]]\n"
        "    if {$address < 0x2000 || $address + [string length $bytes] > 0x2100} {\n"
        "        error [format {Cannot access memory at address 0x%x} $address]\n"
        "    }\n"
        "    set first [expr {$address - 0x2000}]\n"
        "    set ::memory [string replace $::memory $first \\\n"
        "        [expr {$first + [string length $bytes] - 1}] $bytes]\n"
        "    return {}\n"
        "}\n"
        "proc gdb_read_mem {address count} {\n"
        "    set first [expr {$address - 0x2000}]\n"
        "    string range $::memory $first [expr {$first + $count - 1}]\n"
        "}\n");
    struct Case {
        const char* name;
        double value;
        const char* writes;  // what the debugger was asked
    };
    // clang-format off
    const Case cases[] = {
        {"leakage_power", 1.5,    "{8192 000000000000f83f}"},
        {"leakage_power", -0.125, "{8192 000000000000c0bf}"},
        {"Leakage_power", 2.0,    ""},  // not a power attribute: nothing
        {"ratio",         2.0,    ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScObjectAttributeHandle* a = attribute("top", c.name);
        ASSERT_NE(a, nullptr);
        run("set ::writes {}");
        a->setPowerAttributeValue(c.value);
        EXPECT_EQ(run("set ::writes"), c.writes);
    }
    // The bytes landed where the value is read from, also inside a read
    // batch that had kept the old ones.
    const _jyx_telva_v2::lambda::Lambda* at =
        attribute("top", "leakage_power")->getAccessPath()->getLambda();
    _jyx_telva_v2::lambda::impl::DebuggerReadBatch batch;
    double read = 0;
    at->readMemoryInGDB(sizeof read, &read);
    EXPECT_EQ(read, -0.125);
    attribute("top", "leakage_power")->setPowerAttributeValue(3.0);
    at->readMemoryInGDB(sizeof read, &read);
    EXPECT_EQ(read, 3.0);
}

TEST_F(AttributeTest, PowerValuesThatCannotBeWrittenAreErrors) {
    loadTyped(
        "design D separator .\n"
        "module top top\n"
        "attribute top.op overall_power parent top dtype d data 0x9000\n"
        "attribute top.dp dynamic_power parent top dtype d\n");
    run("proc gdb_write_mem {address bytes} {\n"
        "    error [format {Cannot access memory at address 0x%x} $address]\n"
        "}\n");
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"overall_power", "Cannot access memory at address 0x9000"},
        {"dynamic_power", "Can not write the object: its address is not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScObjectAttributeHandle* a = attribute("top", c.name);
        ASSERT_NE(a, nullptr);
        try {
            a->setPowerAttributeValue(1.0);
            ADD_FAILURE() << "written";
        } catch (_jyx_telva_utl::Exception* e) {
            EXPECT_EQ(std::string(e->front().c_str()), c.message);
        }
    }
}

}  // namespace
