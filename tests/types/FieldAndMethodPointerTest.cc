// Field and method handles: positions by iterator and by name, the
// implementation's file and line, the classification of the TLM-2.0
// interface methods by their full signature, and handles of an unloaded
// database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "types/FieldAndMethodPointer.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::FieldPointer;
using _jyx_telva_v2::types::MethodPointer;
using _jyx_telva_v2::types::TypePointer;

// Builds a small database holding the types of the TLM-2.0 signatures, and adds classes whose
// methods match such a signature or miss it narrowly.
class FieldAndMethodPointerTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        // The names follow the usual mangling: v is void, i int, j unsigned int, m unsigned long,
        // y unsigned long long and b bool. Here m has 4 bytes and y has 8, so the two differ in
        // size as well as in name.
        b.plain(Type::kVoid, "v");
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "j", 4, true);
        b.builtin(Type::kInt, "m", 4, true);
        b.builtin(Type::kInt, "y", 8, true);
        b.builtin(Type::kBool, "b", 1);
        // A typedef of bool and a reference to int serve as near misses: they resemble an expected
        // type but do not have its name.
        b.referring(Type::kTypedef, "T:b", "b");
        b.referring(Type::kReference, "Ri", "i");
        // The base protocol's types, and a reference to each.
        for (const char* name : {"N3tlm19tlm_generic_payloadE", "N3tlm9tlm_phaseE",
                                 "N3tlm7tlm_dmiE", "N7sc_core7sc_timeE"}) {
            b.compound(Type::kClass, name, "t", 8);
            // A reference is named by an R before the name of its type, which gives the names that
            // the constants for payload, phase, time and descriptor spell out below.
            b.referring(Type::kReference, (std::string("R") + name).c_str(), name);
        }
        b.enumeration("N3tlm13tlm_sync_enumE", "tlm_sync_enum", {{"TLM_ACCEPTED", 0}});
        // Instances of the interface templates.
        for (const char* tag :
             {"tlm_fw_nonblocking_transport_if", "tlm_bw_nonblocking_transport_if",
              "tlm_blocking_transport_if", "tlm_fw_direct_mem_if", "tlm_bw_direct_mem_if"}) {
            // The instance has two names: the mangled one ends in an empty argument list, and the
            // visible one shows the payload as its argument.
            b.compound(Type::kClass, interfaceName(tag).c_str(),
                       (std::string(tag) + "<tlm::tlm_generic_payload>").c_str(), 4);
        }
    }

    static std::string interfaceName(const char* tag) {
        // Mangled names put the length before an identifier. The tag tlm_blocking_transport_if has
        // 25 letters and gives N3tlm25tlm_blocking_transport_ifIE.
        return "N3tlm" + std::to_string(std::strlen(tag)) + tag + "IE";
    }

    struct Method {
        const char* name;
        const char* returnType;
        std::vector<const char*> parameters;  // after "this"
        // When false, the class declares the method but no function record is made for it, so
        // there is neither a parameter list nor a source position to find.
        bool implemented = true;
        // The name given to the object pointer's parameter. One case changes it to see that a
        // function without a parameter called this is not classified.
        const char* firstName = "this";
    };

    // A class deriving from the instance of `base` (a template tag, or a
    // class's mangled name, or none) with the methods, each implemented by
    // a function "_ZN<class><index>" whose first parameter is the object
    // pointer.
    TypePointer makeClass(const char* mangled, const char* base,
                          const std::vector<Method>& methods) {
        // The physical names are made first because they are used twice, by the method and by its
        // function, and are what ties the two together. The second method of Target gets
        // _ZNTarget1.
        std::vector<std::string> physical;
        for (std::size_t i = 0; i < methods.size(); ++i)
            physical.push_back(std::string("_ZN") + mangled + std::to_string(i));
        auto compound = b.compound(Type::kClass, mangled, mangled, 8);
        if (base != nullptr) {
            // A base starting with tlm_ is taken as a template tag and turned into its instance's
            // name; other names, such as Middle, are used as they are.
            const std::string baseName =
                std::strncmp(base, "tlm_", 4) == 0 ? interfaceName(base) : std::string(base);
            compound.base(baseName.c_str(), plusUconst(0));
        }
        for (std::size_t i = 0; i < methods.size(); ++i)
            compound.method(methods[i].name, nullptr, 0x105, physical[i].c_str());
        const std::string pointer = std::string("P") + mangled;
        b.pointer(pointer.c_str(), mangled);
        // The object parameter has the type of a constant pointer to the class: for Target the
        // pointer is PTarget and the constant one KPTarget.
        b.referring(Type::kConst, ("K" + pointer).c_str(), pointer.c_str());
        for (std::size_t i = 0; i < methods.size(); ++i) {
            // The method keeps a physical name that no function record answers to.
            if (!methods[i].implemented) continue;
            // The line tells the methods of a class apart: the first is at 100, the second at 101.
            // The address range is the same for them all, as these tests look functions up by
            // name.
            auto function = b.function(physical[i].c_str(), methods[i].name, methods[i].returnType,
                                       "/src/model.cc", uint32_t(100 + i), 0x1000, 0x1010);
            function.parameter(methods[i].firstName, ("K" + pointer).c_str());
            for (const char* parameter : methods[i].parameters) function.parameter("p", parameter);
        }
        return TypePointer(b.data(), String(mangled));
    }

    // Looks at the first method alone, so an owner passed here should have the method of interest
    // at the front.
    static unsigned bitsOf(const TypePointer& owner) {
        return MethodPointer(owner, owner.getMethodIterator()).getTLM20bits().toByte();
    }

    // A test's classes all go into this one database, so their names must differ within the test.
    TypesBuilder b;
};

const char* const kPayload = "RN3tlm19tlm_generic_payloadE";
const char* const kPhase = "RN3tlm9tlm_phaseE";
const char* const kTime = "RN7sc_core7sc_timeE";
const char* const kDmi = "RN3tlm7tlm_dmiE";
const char* const kSync = "N3tlm13tlm_sync_enumE";

TEST_F(FieldAndMethodPointerTest, TheSixInterfaceMethodsAndTheirNearMisses) {
    struct Case {
        const char* label;
        const char* base;
        Method method;
        // The low two bits say how well the signature fits and one higher bit says which method it
        // is. For instance 0x13 is 1 + 2 + 16: a TLM method, base protocol, b_transport. Without
        // the base protocol the forward method gives 1 + 4 = 0x05.
        unsigned bits;  // bit 0 tlm_20_method, 1 base_protocol, 2 to 7 the methods
    };
    // A near miss changes one part of a matching signature. Other payload or phase types cost just
    // the base protocol bit, while a wrong time reference, return type, parameter count, name or
    // interface clears the whole result. Invalidation has the base protocol bit although it takes
    // no payload.
    const std::vector<Case> cases = {
        // clang-format off
        {"forward non-blocking", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", kSync, {kPayload, kPhase, kTime}}, 0x07},
        {"other first argument: no base protocol", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", kSync, {"Ri", kPhase, kTime}}, 0x05},
        {"other phase: no base protocol", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", kSync, {kPayload, kDmi, kTime}}, 0x05},
        {"a fourth parameter: n is 5", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", kSync, {kPayload, kPhase, kTime, "i"}}, 0},
        {"no time reference", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", kSync, {kPayload, kPhase, "Ri"}}, 0},
        {"other return type", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fw", "i", {kPayload, kPhase, kTime}}, 0},
        {"the backward interface's method in a forward interface",
         "tlm_fw_nonblocking_transport_if", {"nb_transport_bw", kSync, {kPayload, kPhase, kTime}}, 0},
        {"backward non-blocking", "tlm_bw_nonblocking_transport_if",
         {"nb_transport_bw", kSync, {kPayload, kPhase, kTime}}, 0x0B},
        {"blocking", "tlm_blocking_transport_if", {"b_transport", "v", {kPayload, kTime}}, 0x13},
        {"blocking returning int", "tlm_blocking_transport_if", {"b_transport", "i", {kPayload, kTime}}, 0},
        {"blocking without the interface", nullptr, {"b_transport", "v", {kPayload, kTime}}, 0},
        {"direct memory", "tlm_fw_direct_mem_if", {"get_direct_mem_ptr", "b", {kPayload, kDmi}}, 0x23},
        {"direct memory returning a typedef of bool", "tlm_fw_direct_mem_if",
         {"get_direct_mem_ptr", "T:b", {kPayload, kDmi}}, 0},
        {"direct memory without descriptor", "tlm_fw_direct_mem_if",
         {"get_direct_mem_ptr", "b", {kPayload, kPayload}}, 0},
        {"invalidation", "tlm_bw_direct_mem_if", {"invalidate_direct_mem_ptr", "v", {"y", "y"}}, 0x43},
        {"invalidation of unsigned long", "tlm_bw_direct_mem_if",
         {"invalidate_direct_mem_ptr", "v", {"m", "m"}}, 0},
        {"debug transport, no interface needed", nullptr, {"transport_dbg", "j", {kPayload}}, 0x83},
        {"debug transport of an int", nullptr, {"transport_dbg", "j", {"Ri"}}, 0x81},
        {"debug transport returning int", nullptr, {"transport_dbg", "i", {kPayload}}, 0},
        {"a longer name", "tlm_fw_nonblocking_transport_if",
         {"nb_transport_fwd", kSync, {kPayload, kPhase, kTime}}, 0},
        {"a shorter name", "tlm_blocking_transport_if", {"b_transpor", "v", {kPayload, kTime}}, 0},
        {"no implementing function", "tlm_blocking_transport_if",
         {"b_transport", "v", {kPayload, kTime}, false}, 0},
        {"no object argument", "tlm_blocking_transport_if",
         {"b_transport", "v", {kPayload, kTime}, true, "self"}, 0},
        {"no parameter after the object", nullptr, {"transport_dbg", "j", {}}, 0},
        // clang-format on
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh name for each case keeps the classes apart. The first case becomes C0, which is
        // used again after the loop.
        const std::string name = "C" + std::to_string(n++);
        const TypePointer owner = makeClass(name.c_str(), c.base, {c.method});
        EXPECT_EQ(c.bits, bitsOf(owner)) << c.label;
    }
    // The interface reached through an intermediate class.
    makeClass("Middle", "tlm_blocking_transport_if", {});
    // Middle has no methods and Deep does not name the interface, so the bits can be found only by
    // following the bases of the base.
    EXPECT_EQ(0x13u,
              bitsOf(makeClass("Deep", "Middle", {{"b_transport", "v", {kPayload, kTime}}})));
    // The flags as their fields name them.
    const MethodPointer::TLM20Bits bits =
        MethodPointer(TypePointer(b.data(), String("C0")),
                      TypePointer(b.data(), String("C0")).getMethodIterator())
            .getTLM20bits();
    // C0 is the forward non-blocking case with bits 0x07, so exactly the first three flags are
    // set.
    EXPECT_TRUE(bits.tlm_20_method && bits.base_protocol && bits.nb_transport_fw);
    EXPECT_FALSE(bits.nb_transport_bw || bits.b_transport || bits.get_direct_mem_ptr ||
                 bits.invalidate_direct_mem_ptr || bits.transport_dbg);
}

TEST_F(FieldAndMethodPointerTest, PrintedFlags) {
    const TypePointer owner =
        makeClass("Target", "tlm_blocking_transport_if", {{"b_transport", "v", {kPayload, kTime}}});
    const MethodPointer method(owner, owner.getMethodIterator());
    // The text ends in a space, since a space follows the last flag as it does the others.
    EXPECT_EQ(
        "tlm_20_method=1 base_protocol=1 nb_transport_fw=0 nb_transport_bw=0 b_transport=1 "
        "get_direct_mem_ptr=0 invalidate_direct_mem_ptr=0 transport_dbg=0 ",
        capture([&](OutputStream& out) { method.getTLM20bits().print(out); }));
    // A handle made from nothing prints the same line with zeros instead of failing.
    EXPECT_EQ(
        "tlm_20_method=0 base_protocol=0 nb_transport_fw=0 nb_transport_bw=0 b_transport=0 "
        "get_direct_mem_ptr=0 invalidate_direct_mem_ptr=0 transport_dbg=0 ",
        capture([&](OutputStream& out) { MethodPointer().getTLM20bits().print(out); }));
}

TEST_F(FieldAndMethodPointerTest, MethodsByPhysicalNameAndTheirImplementation) {
    // The three methods get the physical names _ZNTarget0 to _ZNTarget2. The one in the middle has
    // no function, so it can be found as a method but has no implementation.
    const TypePointer owner = makeClass(
        "Target", nullptr,
        {{"transport_dbg", "j", {kPayload}}, {"declared", "v", {}, false}, {"other", "v", {}}});
    const MethodPointer debug(owner, String("_ZNTarget0"));
    EXPECT_EQ("transport_dbg", str(debug.getMethodIterator().getMethodName()));
    EXPECT_TRUE(debug.getOwner() == owner);
    // Searching by physical name and taking the iterator's first position lead to equal handles.
    EXPECT_TRUE(debug == MethodPointer(owner, owner.getMethodIterator()));
    // Starts with a value that is no right answer, so that the 100 found afterwards must have been
    // written by the call.
    unsigned long line = 7;
    EXPECT_EQ("/src/model.cc", str(debug.getImplementationFileAndLine(&line)));
    EXPECT_EQ(100ul, line);
    // The line is optional: a null pointer asks for the file alone.
    EXPECT_EQ("/src/model.cc", str(debug.getImplementationFileAndLine(nullptr)));
    // A method without function record: no file, the line untouched, no
    // classification.
    const MethodPointer declared(owner, String("_ZNTarget1"));
    EXPECT_EQ("declared", str(declared.getMethodIterator().getMethodName()));
    // Set again, because the call above stored 100. Finding 7 afterwards proves that a failed
    // query does not write.
    line = 7;
    EXPECT_TRUE(declared.getImplementationFileAndLine(&line).isNull());
    EXPECT_EQ(7ul, line);
    EXPECT_EQ(0u, declared.getTLM20bits().toByte());
    // No such method: an empty position.
    const MethodPointer none(owner, String("_ZNTarget9"));
    EXPECT_TRUE(none.getMethodIterator().atEnd());
    EXPECT_TRUE(none.getMethodIterator().getTypePointer() == TypePointer());
    EXPECT_TRUE(none.getImplementationFileAndLine(&line).isNull());
    // An empty position differs from a real one even though both handles have the same owner.
    EXPECT_FALSE(none == debug);
    EXPECT_TRUE(MethodPointer().getImplementationFileAndLine(&line).isNull());
    EXPECT_TRUE(MethodPointer().getMethodIterator().atEnd());
}

TEST_F(FieldAndMethodPointerTest, FieldsByIteratorAndByName) {
    b.compound(Type::kStruct, "4Base", "Base", 4).field("inherited", "i", 0);
    // Two fields share the name x and differ in type, i and j, so the type shows which one a
    // search by name returns.
    b.compound(Type::kStruct, "4Node", "Node", 12)
        .base("4Base", plusUconst(0))
        .field("x", "i", 4)
        .field("y", "i", 8)
        .field("x", "j", 12);
    b.referring(Type::kTypedef, "T:4Node", "4Node");
    const TypePointer node(b.data(), String("4Node"));
    const TypePointer alias(b.data(), String("T:4Node"));
    // By name: the first of that name; the owner kept as given.
    const FieldPointer x(alias, String("x"));
    EXPECT_EQ("i", str(x.getFieldIterator().getFieldTypePointer().getTypePhysicalName()));
    EXPECT_TRUE(x.getOwner() == alias);
    // The typedef's iterator starts at the fields of the structure it stands for, and x is the
    // first of them.
    EXPECT_TRUE(x.getFieldIterator() == alias.getFieldIterator());
    // By iterator, owner and iterator type alike.
    TypePointer::FieldIterator second = node.getFieldIterator();
    // One step from the first field leads to y.
    ++second;
    const FieldPointer y(second);
    EXPECT_TRUE(y.getOwner() == node);
    EXPECT_EQ("y", str(y.getFieldIterator().getFieldName()));
    EXPECT_TRUE(y == FieldPointer(node, String("y")));
    // Equality takes in the owner as well: the same field reached through the typedef is a
    // different handle.
    EXPECT_FALSE(y == FieldPointer(alias, String("y")));
    // Fields of bases are not searched; a missing or null name finds none.
    for (const char* name : {"inherited", "z"}) {
        const FieldPointer missing(node, String(name));
        EXPECT_TRUE(missing.getFieldIterator().atEnd()) << name;
        EXPECT_TRUE(missing.getFieldIterator().getTypePointer() == TypePointer()) << name;
        // A search that fails loses the position but keeps the owner it was given.
        EXPECT_TRUE(missing.getOwner() == node) << name;
    }
    EXPECT_TRUE(FieldPointer(node, String()).getFieldIterator().atEnd());
    // A type without fields behaves like a structure that lacks the name: the position is at its
    // end.
    EXPECT_TRUE(
        FieldPointer(TypePointer(b.data(), String("i")), String("x")).getFieldIterator().atEnd());
    EXPECT_TRUE(FieldPointer().getFieldIterator().atEnd());
}

TEST_F(FieldAndMethodPointerTest, HandlesOfAnUnloadedDatabase) {
    // A second database held by pointer, so that it can be destroyed in the middle of the test
    // while the fixture's own stays loaded.
    auto other = std::make_unique<TypesBuilder>();
    other->plain(Type::kVoid, "v");
    other->builtin(Type::kInt, "i", 4);
    other->compound(Type::kStruct, "1S", "S", 4)
        .field("a", "i", 0)
        .method("f", nullptr, 0x105, "_ZN1S1fEv");
    other->pointer("P1S", "1S");
    other->function("_ZN1S1fEv", "S::f()", "v", "/src/s.cc", 9, 0x100, 0x110)
        .parameter("this", "P1S");
    const TypePointer owner(other->data(), String("1S"));
    const FieldPointer field(owner, String("a"));
    const MethodPointer method(owner, String("_ZN1S1fEv"));
    // Both handles must work before the unloading; otherwise the empty answers below would prove
    // nothing.
    ASSERT_FALSE(field.getFieldIterator().atEnd());
    ASSERT_FALSE(method.getImplementationFileAndLine(nullptr).isNull());
    other.reset();
    // Destroying the builder is followed by a finalizer run that must report success. The handles
    // are still in scope here, so the checks below show that holding them does not keep the
    // database loaded.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_TRUE(field.getFieldIterator().getFieldName().isNull());
    EXPECT_TRUE(method.getMethodIterator().getMethodName().isNull());
    unsigned long line = 3;
    // The file comes back null, and the line keeps its 3 as for a method that has no function.
    EXPECT_TRUE(method.getImplementationFileAndLine(&line).isNull());
    EXPECT_EQ(3ul, line);
    EXPECT_EQ(0u, method.getTLM20bits().toByte());
    // Once their database is gone, handles that named different things equal an empty handle, so
    // code comparing handles must not rely on an earlier difference.
    EXPECT_TRUE(field == FieldPointer());
    EXPECT_TRUE(method == MethodPointer());
}

}  // namespace
}  // namespace types_test
