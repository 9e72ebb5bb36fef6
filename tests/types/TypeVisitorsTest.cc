// Type visitors: sizes, pointer targets, peeling, subtype tests, visible
// names, the type dump, and the bounds that end walks over damaged
// databases (cycles of typedefs, of classes and of containers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Deadline.h"
#include "types/TypeVisitors.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::impl::TypeUtilities;

class TypeVisitorsTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.plain(Type::kVoid, "v");
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "c", 1);
        b.builtin(Type::kFloat, "d", 8);
        b.builtin(Type::kInt, "x", 8);
    }
    Type* type(const char* name) { return b.data()->getTypeByMangledName(name); }
    std::string visible(const char* name) {
        SetCurrentTypesData bind(b.data());
        return str(Type::getVisibleName(type(name)));
    }
    uint32_t size(const char* name) {
        SetCurrentTypesData bind(b.data());
        Type* t = type(name);
        return t == nullptr ? 0xDEAD : t->getSize();
    }

    TypesBuilder b;
};

TEST_F(TypeVisitorsTest, Sizes) {
    b.pointer("Pi", "i");
    b.referring(Type::kReference, "Ri", "i");
    b.referring(Type::kConst, "Kx", "x");
    b.referring(Type::kTypedef, "T:S", "1S");
    b.compound(Type::kStruct, "1S", "S", 12);
    b.compound(Type::kUnion, "1U", "U", 6);
    b.enumeration("1E", "E", {{"A", 0}});
    b.range("r", "i", 0, 100);
    b.array("A10_i", "i", 0, 9);
    b.array("A5_2", "i", 5, 2);
    b.array("A0_m1", "i", 0, -1);
    b.array("A1_0", "i", 1, 0);
    b.array("Anothing", "unknown", 0, 9);
    b.array("A2_A10_i", "A10_i", 0, 1);
    b.array("Ahuge", "x", 0, 0x7FFFFFFF);
    b.offset("M1Si", "i", "1S");
    b.referring(Type::kSet, "set", "i");
    b.functionType("Fiv", "i", {});
    b.referring(Type::kConst, "Knothing", "unknown");
    struct Case {
        const char* name;
        uint32_t size;
    };
    for (const Case& c : std::vector<Case>{
             {"v", 0},    {"i", 4},        {"c", 1},         {"x", 8},     {"Pi", 4},
             {"Ri", 4},   {"Kx", 8},       {"T:S", 12},      {"1S", 12},   {"1U", 6},
             {"1E", 4},   {"r", 4},        {"A10_i", 40},    {"A5_2", 16}, {"A0_m1", 0},
             {"A1_0", 0}, {"Anothing", 0}, {"A2_A10_i", 80}, {"Ahuge", 0}, {"M1Si", 4},
             {"set", 0},  {"Fiv", 0},      {"Knothing", 0}}) {
        EXPECT_EQ(c.size, size(c.name)) << c.name;
    }
}

TEST_F(TypeVisitorsTest, PeelingAndDereferencing) {
    b.referring(Type::kVolatile, "Vi", "i");
    b.referring(Type::kConst, "KVi", "Vi");
    b.referring(Type::kTypedef, "T:cvi", "KVi");
    b.referring(Type::kTypedef, "T:int", "i");
    b.pointer("PT", "T:int");
    b.referring(Type::kConst, "KPT", "PT");
    b.pointer("Pi", "i");
    b.referring(Type::kConst, "KPi", "Pi");
    b.referring(Type::kReference, "RKPi", "KPi");
    b.pointer("PRKPi", "RKPi");
    b.pointer("Pnothing", "unknown");
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(type("i"), type("T:cvi")->peelOffConstAndVolatileTypes());
    EXPECT_EQ(type("PT"), type("KPT")->peelOffConstAndVolatileTypes());
    EXPECT_EQ(type("T:int"), type("KPT")->doPointerDerefOnce());
    EXPECT_EQ(nullptr, type("i")->doPointerDerefOnce());
    unsigned levels = 99;
    EXPECT_EQ(type("i"), type("PRKPi")->peelOffReferringTypes(levels));
    EXPECT_EQ(3u, levels);
    EXPECT_EQ(type("i"), type("T:cvi")->peelOffReferringTypes(levels));
    EXPECT_EQ(0u, levels);
    EXPECT_EQ(nullptr, type("Pnothing")->peelOffReferringTypes(levels));
    EXPECT_EQ(1u, levels);
}

TEST_F(TypeVisitorsTest, SubtypesThroughBasesAndTypedefs) {
    b.compound(Type::kClass, "4Base", "Base", 4);
    b.compound(Type::kClass, "5Other", "Other", 4);
    b.referring(Type::kTypedef, "T:B", "4Base");
    b.compound(Type::kClass, "3Mid", "Mid", 4).base("T:B");
    b.compound(Type::kClass, "4Leaf", "Leaf", 4).base("5Other").base("3Mid").base("unknown");
    b.referring(Type::kConst, "K4Leaf", "4Leaf");
    SetCurrentTypesData bind(b.data());
    EXPECT_TRUE(type("4Leaf")->isSubtype("4Base"));
    EXPECT_TRUE(type("4Leaf")->isSubtype("5Other"));
    EXPECT_TRUE(type("K4Leaf")->isSubtype("3Mid"));
    EXPECT_FALSE(type("4Leaf")->isSubtype("4Leaf"));
    EXPECT_FALSE(type("4Base")->isSubtype("4Base"));
    EXPECT_FALSE(type("i")->isSubtype("i"));
    EXPECT_TRUE(b.data()->typeIsSubclassOf(type("4Leaf"), "4Leaf"));
    EXPECT_TRUE(b.data()->typeIsSubclassOf(type("4Leaf"), "T:B"));
    EXPECT_FALSE(b.data()->typeIsSubclassOf(type("4Leaf"), "4Base"));  // named through the typedef
    EXPECT_TRUE(b.data()->typeIsSubclassOf(type("4Leaf"), "5Other"));
    EXPECT_FALSE(b.data()->typeIsSubclassOf(type("K4Leaf"), "4Leaf"));
    EXPECT_FALSE(b.data()->typeIsSubclassOf(nullptr, "4Leaf"));
}

TEST_F(TypeVisitorsTest, VisibleNames) {
    b.pointer("Pc", "c");
    b.referring(Type::kConst, "Kd", "d");
    b.referring(Type::kReference, "RKd", "Kd");
    b.functionType("FiPcRKdE", "i", {"Pc", "RKd"});
    b.functionType("FivE", "i", {});
    b.referring(Type::kConst, "KPc", "Pc");
    b.referring(Type::kConst, "Kc", "c");
    b.pointer("PKc", "Kc");
    b.array("A10_i", "i", 0, 9);
    b.array("A3_i", "i", 0, 2);
    b.array("A2_A3_i", "A3_i", 0, 1);
    b.array("A4_Pc", "Pc", 0, 3);
    b.array("A4_i", "i", 0, 3);
    b.pointer("PA4_i", "A4_i");
    b.pointer("Pnothing", "unknown");
    b.array("Aneg", "i", -1, 1);
    b.referring(Type::kSet, "set", "i");
    b.compound(Type::kStruct, "1S", "S", 4);
    b.offset("M1Si", "i", "1S");
    b.enumeration("1E", "Colour", {});
    b.referring(Type::kTypedef, "size_t", "x");
    b.referring(Type::kVolatile, "Vi", "i");
    b.plain(Type::kIllegal, "bad");
    b.range("range", "i", 0, 3);
    b.functionType("M:f", "v", {"P1S", "i"}, false, "1S");
    b.pointer("P1S", "1S");
    struct Case {
        const char* name;
        const char* visible;
    };
    for (const Case& c : std::vector<Case>{
             {"FiPcRKdE", "int (char*, const double&)"},
             {"FivE", "int ()"},
             {"KPc", "const char*"},
             {"PKc", "const char*"},
             {"A10_i", "int[0..9]"},
             {"A2_A3_i", "int[0..1][0..2]"},
             {"A4_Pc", "char*[0..3]"},
             {"PA4_i", "int*"},
             {"Pnothing", "*"},
             {"Aneg", "int[4294967295..1]"},
             {"set", "set of int"},
             {"M1Si", "int offset"},
             {"1E", "Colour"},
             {"1S", "S"},
             {"size_t", "size_t"},
             {"Vi", "volatile int"},
             {"bad", "<illegal>"},
             {"v", "void"},
             {"range", ""},
             {"M:f", "void (S*, int)"},
             {"absent", "Unknown"},
         }) {
        EXPECT_EQ(c.visible, visible(c.name)) << c.name;
    }
}

TEST_F(TypeVisitorsTest, TypeDumpLines) {
    b.objectFile("/build/a.out");
    b.pointer("Pi", "i");
    b.array("A10_i", "i", 0, 9, "i");
    b.enumeration("1E", "E", {{"A", 0}, {"B", 0x1F}});
    b.functionType("FidzE", "i", {"d"}, true);
    b.compound(Type::kClass, "4Base", "Base", 4);
    b.functionType("M:g", "v", {"P3Foo", "i"}, false, "3Foo");
    b.compound(Type::kStruct, "3Foo", "Foo", 8)
        .base("4Base", plusUconst(0), 2, 1)
        .field("x", "i", 4)
        .staticField("s", "i", "_ZN3Foo1sE", "Foo::s", 3)
        .method("g", "M:g", 0x0B | (2 << 4) | (1 << 7), "_ZNK3Foo1gEi", "Foo::g(int) const")
        .method("h", "unknown", 0x0F | (2 << 4));
    SetCurrentTypesData bind(b.data());
    auto dump = [this](const char* name) {
        return capture([&](OutputStream& out) { type(name)->print(out, 7); });
    };
    auto ref = [](const char* name) {
        return std::string(name) + " (" + hexText(handleOfText(name)) + ")";
    };
    auto text = [](const char* name) {
        return std::string(name) + " (" + std::to_string(handleOfText(name)) + ")";
    };
    // "i" was made before the object file: no holder counts.
    EXPECT_EQ("Type 0x7 " + text("i") + " (0 refs): int size=4 is_unsigned=0\n", dump("i"));
    EXPECT_EQ("Type 0x7 " + text("Pi") + " (1 refs): pointer to " + ref("i") + "\n", dump("Pi"));
    EXPECT_EQ("Type 0x7 " + text("A10_i") + " (1 refs): array indexed by " + ref("i") +
                  " 0x0:0x9 of " + ref("i") + "\n",
              dump("A10_i"));
    EXPECT_EQ("Type 0x7 " + text("1E") + " (1 refs): enum\n  A=0x0\n  B=0x1F\n", dump("1E"));
    EXPECT_EQ("Type 0x7 " + text("FidzE") + " (1 refs): function returns " + ref("i") +
                  " has varargs\n  argument type=" + ref("d") + "\n",
              dump("FidzE"));
    EXPECT_EQ("Type 0x7 " + text("M:g") + " (1 refs): method of " + ref("3Foo") + " returns " +
                  ref("v") + "\n  argument type=" + ref("P3Foo") + "\n  argument type=" + ref("i") +
                  "\n",
              dump("M:g"));
    const std::string position0 = "0x2300 (" + std::to_string(handleOfBytes(plusUconst(0))) + ")";
    const std::string foo = dump("3Foo");
    EXPECT_EQ("Type 0x7 " + text("3Foo") + " (1 refs): struct tag=Foo (" +
                  hexText(handleOfText("Foo")) + ") nameSpace=(NULL) (0x0) size=8\n" +
                  "  base class " + ref("4Base") +
                  " visibility=0x2 virtuality=0x1 byte position=" + position0 + "\n",
              foo.substr(0, foo.find("  field")));
    EXPECT_NE(std::string::npos,
              foo.find("  field " + text("x") + " type " + ref("i") +
                       " visibility=0x1 bit offset=0x0 bit size=0x0 byte position=0x2304 ("));
    EXPECT_NE(std::string::npos, foo.find("  static field " + text("s") + " type " + ref("i") +
                                          " visibility=0x3 physname=" + text("_ZN3Foo1sE") +
                                          " demangled=" + text("Foo::s") + "\n"));
    EXPECT_NE(std::string::npos,
              foo.find("  const method " + text("g") +
                       " visibility=0x1 physname=" + text("_ZNK3Foo1gEi") +
                       " demangled=" + text("Foo::g(int) const") + " methodType " + ref("M:g") +
                       " returns " + ref("v") + "\n    argument type=" + ref("P3Foo") +
                       "\n    argument type=" + ref("i") + "\n"));
    // A method whose type does not resolve ends after its demangled name.
    EXPECT_NE(std::string::npos,
              foo.find("  method " + text("h") +
                       " visibility=0x0 physname=(NULL) (0) demangled=(NULL) (0)\n"));
}

// ---------------------------------------------------------------------------
// Damaged databases: every walk ends, with the neutral answer.

TEST_F(TypeVisitorsTest, CyclesEndWithTheNeutralAnswer) {
    b.referring(Type::kTypedef, "T:loop", "T:loop");
    b.referring(Type::kConst, "Kloop", "Kloop");
    b.referring(Type::kTypedef, "T:a", "T:b");
    b.referring(Type::kTypedef, "T:b", "T:a");
    b.array("Aloop", "Aloop", 0, 1);
    b.pointer("Ploop", "Ploop");
    b.functionType("Floop", "Floop", {"Floop", "Floop"});
    b.compound(Type::kClass, "4Self", "Self", 4).base("4Self");
    SetCurrentTypesData bind(b.data());
    struct Case {
        const char* name;
        uint32_t size;
        bool peelsToNothing;
    };
    for (const Case& c : std::vector<Case>{{"T:loop", 0, true},
                                           {"Kloop", 0, true},
                                           {"T:a", 0, true},
                                           {"Aloop", 0, false},
                                           {"Ploop", 4, true},
                                           {"Floop", 0, false},
                                           {"4Self", 4, false}}) {
        Type* t = type(c.name);
        ASSERT_NE(nullptr, t) << c.name;
        EXPECT_EQ(c.size, t->getSize()) << c.name;
        unsigned levels = 7;
        EXPECT_EQ(c.peelsToNothing, t->peelOffReferringTypes(levels) == nullptr) << c.name;
        EXPECT_FALSE(t->isSubtype("i")) << c.name;
        (void)t->getVisibleName();
        (void)t->doPointerDerefOnce();
        (void)t->peelOffConstAndVolatileTypes();
    }
    EXPECT_EQ("", str(type("Kloop")->getVisibleName()));
    EXPECT_EQ("T:loop", str(type("T:loop")->getVisibleName()));
    EXPECT_EQ(nullptr, type("Kloop")->peelOffConstAndVolatileTypes());
    EXPECT_FALSE(b.data()->typeIsSubclassOf(type("4Self"), "i"));
    EXPECT_TRUE(b.data()->typeIsSubclassOf(type("4Self"), "4Self"));
}

TEST_F(TypeVisitorsTest, DiamondHierarchiesCostTheirClassesOnly) {
    // 60 levels, each class deriving twice from the next: 2^60 paths.
    const int levels = 60;
    for (int i = levels; i >= 0; --i) {
        const std::string name = "C" + std::to_string(i);
        const std::string next = "C" + std::to_string(i + 1);
        CompoundBuilder c = b.compound(Type::kClass, name.c_str(), name.c_str(), 4);
        if (i < levels) c.base(next.c_str()).base(next.c_str());
    }
    SetCurrentTypesData bind(b.data());
    // A walk of every path would never end.
    testsupport::Deadline deadline(120, "the subtype checks of 2^60 paths");
    EXPECT_FALSE(type("C0")->isSubtype("nothing"));
    EXPECT_TRUE(type("C0")->isSubtype("C60"));
    EXPECT_FALSE(b.data()->typeIsSubclassOf(type("C0"), "nothing"));
    EXPECT_TRUE(b.data()->typeIsSubclassOf(type("C0"), "C60"));
}

TEST_F(TypeVisitorsTest, DeepChainsStopAtDepth256) {
    // const over const ... over int: 300 layers.
    std::string below = "i";
    for (int i = 0; i < 300; ++i) {
        const std::string name = "K" + std::to_string(i);
        b.referring(Type::kConst, name.c_str(), below.c_str());
        below = name;
    }
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(4u, type("K200")->getSize());
    EXPECT_EQ(0u, type("K299")->getSize());
    EXPECT_EQ(type("i"), type("K200")->peelOffConstAndVolatileTypes());
    EXPECT_EQ(nullptr, type("K299")->peelOffConstAndVolatileTypes());
    EXPECT_EQ("", str(type("K299")->getVisibleName()));
    EXPECT_EQ(0u, str(type("K10")->getVisibleName()).find("const const "));
}

TEST_F(TypeVisitorsTest, VisitorsDispatchedOutsideAQuestionAreBoundedByDepthOnly) {
    b.referring(Type::kTypedef, "T:int", "i");
    struct CountInts : ConstTypeVisitor {
        void visitIntType(const IntType*) override { ++ints; }
        unsigned ints = 0;
    } visitor;
    SetCurrentTypesData bind(b.data());
    const Type* typedefRecord = type("T:int");
    for (int i = 0; i < 150000; ++i) typedefRecord->dispatch(visitor);
    EXPECT_EQ(150000u, visitor.ints);
    EXPECT_EQ(4u, typedefRecord->getSize());
}

}  // namespace
}  // namespace types_test
