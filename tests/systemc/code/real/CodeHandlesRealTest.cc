// The code handles over the fixture programs stopped under gdb (the
// harness's facts and dumps): the parameters and locals of a function call,
// the plain program's fixture_frame and the SystemC thread's function on its
// own stack, are where gdb finds them, read through the debugger's
// ::v2::compute_local_variable_lambda (here the stand-in answering from the
// same stop); the members of the SystemC module "data" reached through
// field, element and dereference handles hold what gdb printed; the bus
// widths the sockets' type names carry; the plain program's register
// fields, their creators' members and words where gdb finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "access/Watch.h"
#include "access/trace/RegisterTrace.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/Lambda.h"
#include "support/ThrownText.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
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
// The C string at `address` of the mapped dumps, cut at `limit` bytes.
String readStringInPlace(uint32_t address, uint32_t limit) {
    const char* text = reinterpret_cast<const char*>(uintptr_t(address));
    return String(std::string(text, strnlen(text, limit)).c_str());
}

class CodeHandlesRealTest : public NamespaceTest {
  protected:
    void TearDown() override {
        _jyx_telva_v2::access::watch::Access::readMemory = nullptr;
        _jyx_telva_v2::access::watch::Access::readStringWithLimit = nullptr;
        NamespaceTest::TearDown();
    }
    // The namespace over a design of one module and one thread process,
    // typed by `data`, and the stand-in debugger over `factsFile`'s stop.
    void loadOver(TypesData* data, const std::string& factsFile) {
        debuggee::loadStandIns(interp, factsFile);
        _jyx_telva_v2::access::watch::Access::readMemory = readInPlace;
        _jyx_telva_v2::access::watch::Access::readStringWithLimit = readStringInPlace;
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

// The fixture's sc_fifo<int> of capacity 8 after four values passed through
// and five writes and two reads (SystemC 2.3.4's "m_buf", "m_ri", "m_wi"
// and "m_free"): three values held across the end of the ring (read index
// 6, write index 1 as gdb reads them), element[0] the oldest in slot 6,
// element[2] in slot 0, the other slots unreadable.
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
    EXPECT_EQ(facts.printed("d", "this->fifo.m_ri"), "6");
    EXPECT_EQ(facts.printed("d", "this->fifo.m_wi"), "1");
    const uint32_t ring = uint32_t(std::stoul(facts.printed("x", "this->fifo.m_buf"), nullptr, 16));
    std::vector<std::string> values;
    std::vector<uint32_t> slots;
    for (int i = 0; i < 8; ++i) {
        std::string descriptor =
            "{a Design} {a top} {a fifo} {c {element[" + std::to_string(i) + "]}}";
        const Handle* element = resolve(descriptor.c_str());
        ASSERT_NE(element, nullptr) << descriptor;
        uint32_t address = 0;
        std::string error = testsupport::thrownText(
            [&] { address = element->getAccessPath()->getLambda()->compute(); });
        values.push_back(error.empty() ? std::to_string(valueAt<int32_t>(address)) : "fails");
        if (error.empty()) slots.push_back((address - ring) / 4);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"30", "40", "50", "fails", "fails", "fails",
                                                "fails", "fails"}));
    EXPECT_EQ(slots, (std::vector<uint32_t>{6, 7, 0}));
}

// The register fields of the plain program's register bank: its field
// children of register type are register handles whose access creator holds
// "m_from", "m_word", "m_mask" and "m_wordOffset" in that order, each where
// gdb finds it; the form without "m_wordOffset" has no creator. Each word
// the register points to holds what gdb read.
TEST_F(CodeHandlesRealTest, RegisterFieldsHandTheirMembersInOrderWhereGdbFindsThem) {
    const debuggee::Facts& facts = debuggee::Facts::unoptimized();
    TypesData* data = types_real::importedO0().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, facts.directory);
    const TypePointer type = types_real::classesByQualifiedName(data)["RegisterBank"];
    ASSERT_FALSE(type.isNull());
    const LambdaAndType* path =
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(
                              facts.one("global", "gRegisters").number("address")),
                          type);
    ConstObjRef<Handle> bank(
        new code_test::Leaf<FieldHandle>(path, node("top"), String("gRegisters"), path));
    const uint64_t fieldKey = _jyx_telva_v2::systemc::HandleAFSKinds::getAFSKindKey(
        _jyx_telva_v2::systemc::HandleAFSKinds::FIELD_AFS_KIND);
    const char* const members[] = {"m_from", "m_word", "m_mask", "m_wordOffset"};
    const struct {
        const char* field;
        bool complete;  // has all four members
    } cases[] = {{"control", true}, {"status", true}, {"legacy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const debuggee::Record& expected =
            facts.one("register", (std::string("gRegisters.") + c.field).c_str());
        const Handle* handle = bank->findHandleChild(fieldKey, String(c.field));
        ASSERT_NE(handle, nullptr);
        const auto* asRegister = dynamic_cast<const MbRegisterHandleBase*>(handle);
        ASSERT_NE(asRegister, nullptr);
        EXPECT_EQ(handle->getAccessType(), 39);
        EXPECT_FALSE(handle->hasHandleChildren());
        ConstObjRef<LambdaAndType> at(handle->getAccessPath());
        ASSERT_NE(at.operator->(), nullptr);
        EXPECT_EQ(at->getLambda()->compute(), expected.number("address"));
        // The word the register points to, and its value, from the dumps.
        ConstObjRef<LambdaAndType> wordMember(at->accessField("m_word"));
        ASSERT_NE(wordMember.operator->(), nullptr);
        const uint32_t word = uint32_t(valueAt<uint32_t>(wordMember->getLambda()->compute()));
        EXPECT_EQ(word, expected.number("word"));
        uint32_t value = 0;
        readInPlace(word, expected.number("wordsize"), &value);
        EXPECT_EQ(value, expected.number("value"));

        ObjRef<AccessCreator> creator(handle->createAccessCreator());
        if (!c.complete) {
            EXPECT_FALSE(expected.has("m_wordOffset"));
            EXPECT_EQ(creator, nullptr);
            continue;
        }
        auto* registerCreator =
            dynamic_cast<MbRegisterAccessCreator*>(static_cast<AccessCreator*>(creator));
        ASSERT_NE(registerCreator, nullptr);
        EXPECT_TRUE(registerCreator->isSpecialAccess());
        const _jyx_telva_v2::lambda::Lambda* held[] = {
            registerCreator->getFrom(), registerCreator->getWord(),
            registerCreator->getMask()->getLambda(), registerCreator->getWordOffset()};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(held[i], nullptr) << members[i];
            EXPECT_EQ(held[i]->compute(), expected.number(members[i])) << members[i];
        }
        // The mask's type is the word's.
        EXPECT_EQ(registerCreator->getMask()->getTypePointer().getTypeSize(),
                  expected.number("wordsize"));
        // The watch: the word's index times its size, then the field of the
        // word gdb read, masked and shifted as the members in memory say.
        uint64_t mask = 0, index = 0;
        uint32_t from = 0;
        readInPlace(uint32_t(expected.number("m_mask")), expected.number("wordsize"), &mask);
        readInPlace(uint32_t(expected.number("m_from")), 4, &from);
        readInPlace(uint32_t(expected.number("m_wordOffset")), 8, &index);
        const std::string text =
            "(" + std::to_string(index * expected.number("wordsize")) +
            ")=" + std::to_string((uint64_t(expected.number("value")) & mask) >> from);
        ObjRef<_jyx_telva_v2::access::watch::Watch> watch(handle->createWatch('d'));
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(text, std::string(watch->getStringValue().c_str()));
        // The trace reads the same field in place, as the recorder does.
        ObjRef<_jyx_telva_v2::access::trace::Trace> trace(handle->createTrace());
        ASSERT_NE(trace, nullptr);
        const uint64_t field = (uint64_t(expected.number("value")) & mask) >> from;
        if (const auto* word =
                dynamic_cast<const _jyx_telva_v2::access::trace::MbRegisterTrace<unsigned>*>(
                    trace.operator->())) {
            EXPECT_EQ(field, word->readValue());
        } else if (const auto* half = dynamic_cast<
                       const _jyx_telva_v2::access::trace::MbRegisterTrace<unsigned short>*>(
                       trace.operator->())) {
            EXPECT_EQ(field, half->readValue());
        } else {
            ADD_FAILURE() << "no register trace of the word's type";
        }
    }
    // The fixture's values, as its source sets them.
    EXPECT_EQ(std::string("(4)=163"),
              ObjRef<_jyx_telva_v2::access::watch::Watch>(
                  bank->findHandleChild(fieldKey, String("control"))->createWatch('d'))
                  ->getStringValue()
                  .c_str());
}

// The data field of the SystemC program's 300-byte payload: its memory
// watch shows "0x" and the first 254 bytes gdb read (508 hex digits).
TEST_F(CodeHandlesRealTest, APayloadsDataWatchShowsGdbsFirstBytes) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, debuggee::Facts::systemcFactsFile());
    const debuggee::Record& object = facts.one("object", "gPayload300");
    const TypePointer type = types_real::classesByQualifiedName(data)["tlm::tlm_generic_payload"];
    ASSERT_FALSE(type.isNull());
    ASSERT_EQ(type.getTypeSize(), object.number("size"));
    const LambdaAndType* path = new LambdaAndType(
        new _jyx_telva_v2::lambda::FixedPointerLambda(object.number("address")), type);
    ConstObjRef<Handle> payload(
        new code_test::Leaf<FieldHandle>(path, node("top"), String("gPayload300"), path));
    const Handle* bytes =
        payload->findHandleChild(_jyx_telva_v2::systemc::HandleAFSKinds::getAFSKindKey(
                                     _jyx_telva_v2::systemc::HandleAFSKinds::FIELD_AFS_KIND),
                                 String("m_data"));
    ASSERT_NE(bytes, nullptr);
    ObjRef<AccessCreator> creator(bytes->createAccessCreator());
    ASSERT_NE(creator, nullptr);
    ObjRef<_jyx_telva_v2::access::watch::Watch> watch(creator->createWatch('h'));
    ASSERT_TRUE(watch);
    EXPECT_EQ(facts.printed("d", "gPayload300.m_length"), "300");
    // gdb's bytes as hexadecimal, two digits a byte.
    const std::string gdbBytes = facts.one("payloaddata", "gPayload300").words.at(2);
    ASSERT_EQ(gdbBytes.size(), 600u);
    const std::string expected = "0x" + gdbBytes.substr(0, 508);
    EXPECT_EQ(text(watch->getStringValue()), expected);
    EXPECT_EQ(expected.size(), 2u + 508u);
}

// An attribute of the SystemC design whose string pointer is the data
// module's "label": its watch shows the string gdb printed.
TEST_F(CodeHandlesRealTest, AnAttributeShowsTheStringItsPointerNames) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    loadOver(data, debuggee::Facts::systemcFactsFile());
    const uint32_t label = facts.one("object", "gDataModule->label").number("address");
    const AttributeHandle* attribute =
        AttributeHandle::getOrCreate(node("top"), String("power"), label);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute, AttributeHandle::find(node("top"), String("power")));
    EXPECT_EQ(text(attribute->getVisibleName()), "top:power");
    ASSERT_NE(attribute->getAccessPath(), nullptr);
    EXPECT_EQ(attribute->getAccessPath()->getLambda()->compute(), label);
    ObjRef<AccessCreator> creator(attribute->createAccessCreator());
    ASSERT_NE(creator, nullptr);
    ObjRef<_jyx_telva_v2::access::watch::Watch> watch(creator->createWatch('h'));
    ASSERT_TRUE(watch);
    // gdb prints the pointer, then the string in quotes (0x41fff960 "data").
    const std::string printed = facts.printed("-", "gDataModule->label");
    std::string shown;
    try {
        shown = text(watch->getStringValue());
    } catch (_jyx_telva_utl::Exception* e) {
        shown = "<" + std::string(e->front().c_str()) + ">";
    }
    // The watch shows the same without the quotes.
    std::string unquoted = printed;
    unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
    EXPECT_EQ(shown, unquoted) << printed;
}

// The plain program's channel stand-in is what the namespace recognises:
// the bare template name "10ac_channel", a member "chan", and a base whose
// physical name marks it internal.
TEST_F(CodeHandlesRealTest, TheChannelStandInHasTheNamesTheNamespaceReads) {
    TypesData* data = types_real::importedO0().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    TypePointer channel;
    for (const auto& c : types_real::classesByQualifiedName(data)) {
        if (text(c.second.getBareTypeTemplateName()) == "10ac_channel") channel = c.second;
    }
    ASSERT_FALSE(channel.isNull());
    EXPECT_FALSE(channel.findOwnField("chan").atEnd());
    auto base = channel.getBaseClassIterator();
    ASSERT_FALSE(base.atEnd());
    const String physical = base.getBaseClassTypePointer().getTypePhysicalName();
    EXPECT_EQ(text(physical), "13ac_channel_id");
    EXPECT_TRUE(BaseClassHandle::isStlOrAcChannelTypeBase(physical));
}

}  // namespace
}  // namespace systemc_test
