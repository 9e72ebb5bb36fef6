// The code handles over the fixture programs stopped under gdb (the
// harness's facts and dumps): the parameters and locals of a function call,
// the plain program's fixture_frame and the SystemC thread's function on its
// own stack, are where gdb finds them, read through the debugger's
// ::v2::compute_local_variable_lambda (here the stand-in answering from the
// same stop); the members of the SystemC module "data" reached through
// field, element and dereference handles hold what gdb printed; the bus
// widths the sockets' type names carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "access/Watch.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/Lambda.h"
#include "support/ThrownText.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::build::Type;

// The program's memory where the dumps are mapped.
void readInPlace(uint32_t address, uint32_t size, void* destination) {
    std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
}

class CodeHandlesRealTest : public NamespaceTest {
  protected:
    void TearDown() override {
        _jyx_telva_v2::access::watch::Access::readMemory = nullptr;
        NamespaceTest::TearDown();
    }
    // The namespace over a design of one module and one thread process,
    // typed by `data`, and the stand-in debugger over `factsFile`'s stop.
    void loadOver(TypesData* data, const std::string& factsFile) {
        debuggee::loadStandIns(interp, factsFile);
        _jyx_telva_v2::access::watch::Access::readMemory = readInPlace;
        load(
            "design D\n"
            "module top top\n"
            "process top.run run parent top ptype 3 stack 0x100 0x200\n");
        memory->setTypesData(data);
        process = firstProcess("top");
        ASSERT_TRUE(process.isValidDesignElementPointer());
    }
    // Every parameter and local child of the call of the function at the
    // stop's pc: where the debugger finds it equals gdb's address ("variable"
    // records: a reference's is the object it names). Answers the names
    // checked, parameters and locals apart.
    void checkFrame(TypesData* data, const debuggee::Stop& stop, std::set<std::string>& parameters,
                    std::set<std::string>& locals) {
        const FunctionPointer function = data->getFunctionPointerByAddress(stop.pc);
        ASSERT_NE(function.getFunctionStartAddress(), 0u);
        ConstObjRef<FunctionCallHandle> call(
            new FunctionCallHandle(node("top"), function, process, nullptr));
        struct Children : _jyx_telva_v2::afs::AFSNodeCollector {
            std::vector<const Handle*> list;
            bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
                list.push_back(node->getAFSHandle());
                return true;
            }
        } children;
        call->getAFSChildren(children);
        for (const Handle* child : children.list) {
            ASSERT_NE(child, nullptr);
            const std::string name = text(child->getSimpleVisibleName());
            const debuggee::Record* expected = nullptr;
            for (const debuggee::Record& r : stop.records) {
                if (r.kind() == "variable" && r.name() == name) expected = &r;
            }
            if (expected == nullptr) {
                // gdb left out only what is out of scope at the stop.
                locals.insert(name + " (not in gdb's scope)");
                continue;
            }
            const std::string kind = text(child->getHandleAFSKind());
            (kind == "parameter" ? parameters : locals).insert(name);
            ConstObjRef<LambdaAndType> path(child->getAccessPath());
            ASSERT_NE(path.operator->(), nullptr) << name;
            if (expected->after("kind") == "reference") path = path->accessAddressed();
            ASSERT_NE(path.operator->(), nullptr) << name;
            EXPECT_EQ(expected->number("address"), path->getLambda()->computeInGDB()) << name;
        }
    }
    DesignElementPointer process;
};

TEST_F(CodeHandlesRealTest, TheFixtureFramesParametersAndLocalsAreWhereGdbFindsThem) {
    const debuggee::Facts& facts = debuggee::Facts::unoptimized();
    TypesData* data = types_real::importedO0().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, facts.directory);
    std::set<std::string> parameters, locals;
    checkFrame(data, facts.stops.at(0), parameters, locals);
    EXPECT_EQ(parameters, (std::set<std::string>{"count", "delta", "whole", "second", "byValue"}));
    // The static local among the automatic ones.
    EXPECT_EQ(locals, (std::set<std::string>{"calls", "sum", "local", "localDiamond", "localList",
                                             "buffer"}));
}

TEST_F(CodeHandlesRealTest, TheThreadFunctionsLocalsOnItsOwnStackAreWhereGdbFindsThem) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, debuggee::Facts::systemcFactsFile());
    const debuggee::Stop& stop = facts.stops.at(0);
    // The stop is on the thread's own stack, away from sc_main's.
    EXPECT_EQ(facts.one("function", "Initiator::run()").number("low"),
              data->getFunctionPointerByAddress(stop.pc).getFunctionStartAddress());
    std::set<std::string> parameters, locals;
    checkFrame(data, stop, parameters, locals);
    EXPECT_EQ(parameters, (std::set<std::string>{"this"}));
    // "i" of the loop is out of scope at the stop.
    EXPECT_EQ(locals, (std::set<std::string>{"data", "payload", "delay", "first", "second", "local",
                                             "i (not in gdb's scope)"}));
}

// The int at `address` of the mapped dumps.
template <class T>
long long valueAt(uint32_t address) {
    T value;
    readInPlace(address, sizeof value, &value);
    return (long long)value;
}

TEST_F(CodeHandlesRealTest, TheDataModulesMembersHoldWhatGdbPrinted) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, debuggee::Facts::systemcFactsFile());
    const TypePointer type = types_real::classesByQualifiedName(data)["DataModule"];
    ASSERT_FALSE(type.isNull());
    const uint32_t at = facts.one("design", "data").number("address");
    const LambdaAndType* path =
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(at), type);
    ConstObjRef<Handle> module(
        new code_test::Leaf<FieldHandle>(path, node("top"), String("data"), path));
    auto index = [](const Handle* h, const char* i) {
        TclObject e;
        e << "index" << i;
        return h == nullptr ? nullptr : h->getAFSChild(e)->getAFSHandle();
    };
    auto deref = [](const Handle* h) { return h == nullptr ? nullptr : h->getDeref(String("")); };
    auto field = [](const Handle* h, const char* name) {
        static const uint64_t key = _jyx_telva_v2::systemc::HandleAFSKinds::getAFSKindKey(
            _jyx_telva_v2::systemc::HandleAFSKinds::FIELD_AFS_KIND);
        return h == nullptr ? nullptr : h->findHandleChild(key, String(name));
    };
    const Handle* record = field(module, "record");
    const struct {
        const char* gdb;  // the expression gdb printed
        const Handle* handle;
        int size;  // signed bytes of the value
    } cases[] = {
        {"gDataModule->count", field(module, "count"), 4},
        {"gDataModule->countPointer", field(module, "countPointer"), 4},
        {"*gDataModule->countPointer", deref(field(module, "countPointer")), 4},
        {"gDataModule->label", field(module, "label"), 4},
        {"gDataModule->table[3]", index(field(module, "table"), "3"), 4},
        {"gDataModule->record.flags", field(record, "flags"), 2},
        {"gDataModule->record.tag[1]", index(field(record, "tag"), "1"), 1},
        {"gDataModule->recordPointer", field(module, "recordPointer"), 4},
        {"gDataModule->recordPointer->id", field(deref(field(module, "recordPointer")), "id"), 4},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.handle, nullptr) << c.gdb;
        const uint32_t address = c.handle->getAccessPath()->getLambda()->compute();
        EXPECT_EQ(facts.one("object", c.gdb).number("address"), address) << c.gdb;
        EXPECT_EQ(facts.one("object", c.gdb).number("size"),
                  c.handle->getAccessPath()->getTypePointer().getTypeSize())
            << c.gdb;
        const long long value = c.size == 4   ? valueAt<int32_t>(address)
                                : c.size == 2 ? valueAt<int16_t>(address)
                                              : valueAt<int8_t>(address);
        // gdb prints an integer as a number, a pointer with its target's
        // address last ("(int *) 0x..." or "0x... \"data\"").
        const std::string printed = facts.printed("-", c.gdb);
        if (c.handle->getAccessPath()->getTypePointer().getTypeKind() == Type::kPointer) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", unsigned(value));
            EXPECT_NE(printed.find(hex), std::string::npos) << c.gdb << ": " << printed;
        } else {
            EXPECT_EQ(printed.substr(0, printed.find(' ')), std::to_string(value)) << c.gdb;
        }
    }
}

TEST_F(CodeHandlesRealTest, SocketBusWidthsFromTheirTypeNames) {
    TypesData* data = types_real::importedSystemC().data;
    const std::map<std::string, TypePointer> classes = types_real::classesByQualifiedName(data);
    const TypePointer module = classes.at("DataModule");
    const struct {
        const char* member;
        uint32_t width;
    } cases[] = {{"wide", 64}, {"wideDriver", 64}, {"simple", 0}, {"simpleDriver", 0}};
    for (const auto& c : cases) {
        const auto member = module.findOwnField(c.member);
        ASSERT_FALSE(member.atEnd()) << c.member;
        const String name = member.getFieldTypePointer().getTypeVisibleName();
        EXPECT_EQ(FieldHandle::busWidthFromSocketTypeName(name), c.width) << text(name);
    }
}

// The fixture's sc_fifo<int> of capacity 8 after five writes and two reads
// (SystemC 2.3.4's "m_buf", "m_ri", "m_wi" and "m_free"): three values
// held, element[0] the oldest, the other slots unreadable.
TEST_F(CodeHandlesRealTest, TheFixturesFifoShowsTheValuesItHolds) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    debuggee::loadStandIns(interp, debuggee::Facts::systemcFactsFile());
    const uint32_t at = facts.one("object", "this->fifo").number("address");
    char design[200];
    std::snprintf(design, sizeof design,
                  "design D\nmodule top top\n"
                  "prim fifo fifo parent top sub 5 size 8 type N7sc_core7sc_fifoIiEE addr 0x%x\n",
                  unsigned(at));
    load(design);
    memory->setTypesData(data);
    EXPECT_EQ(children(node("top")), std::vector<std::string>({"(fifo)fifo"}));
    std::vector<std::string> fields;
    for (const std::string& name : children(node("top.fifo")))
        if (name.compare(0, 7, "(field)") == 0) fields.push_back(name);
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "(field)num_available", "(field)element[0]", "(field)element[1]",
                          "(field)element[2]", "(field)element[3]", "(field)element[4]",
                          "(field)element[5]", "(field)element[6]", "(field)element[7]"}));
    const Handle* available = resolve("{a Design} {a top} {a fifo} {c num_available}");
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->getAccessType(), 13);
    std::vector<std::string> values;
    for (int i = 0; i < 8; ++i) {
        std::string descriptor =
            "{a Design} {a top} {a fifo} {c {element[" + std::to_string(i) + "]}}";
        const Handle* element = resolve(descriptor.c_str());
        ASSERT_NE(element, nullptr) << descriptor;
        uint32_t address = 0;
        std::string error = testsupport::thrownText(
            [&] { address = element->getAccessPath()->getLambda()->compute(); });
        values.push_back(error.empty() ? std::to_string(valueAt<int32_t>(address)) : "fails");
    }
    EXPECT_EQ(values, (std::vector<std::string>{"30", "40", "50", "fails", "fails", "fails",
                                                "fails", "fails"}));
}

}  // namespace
}  // namespace systemc_test
