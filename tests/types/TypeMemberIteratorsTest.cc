// Member iterators and the class-hierarchy walk: member accessors and flag
// decoding, walk orders with and without virtual bases, the stop, descend
// and visitSiblings flags, and walks that must end in damaged databases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/TypePointer.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::TypePointer;
using Strings = std::vector<std::string>;

// Small class graphs are built here by mangled name and then read in two ways. Iterators step
// through the bases, fields, methods, arguments or enumerators of one type, while the hierarchy
// walk calls a visitor before and after each class and obeys flags the visitor may change during
// those calls. Recording visitors turn the walk into a list of strings, so order and omissions are
// compared together. Two tests link records into cycles to check that walks and iterators still
// end.
class TypeMemberIteratorsTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "c", 1);
        b.pointer("Pc", "c");
    }
    TypePointer handle(const char* name) { return TypePointer(b.data(), String(name)); }

    // D derives from B1 and B2 in that order, each deriving from A
    // (virtually when asked).
    void diamond(bool isVirtual) {
        // The value is inverted with respect to the parameter: 0 marks a virtual base and 1 a
        // non-virtual one.
        const unsigned virtuality = isVirtual ? 0 : 1;
        b.compound(Type::kStruct, "1A", "A", 4).field("a", "i", 0);
        b.compound(Type::kStruct, "2B1", "B1", 12)
            .base("1A", plusUconst(8), 1, virtuality)
            .field("b1", "i", 4);
        b.compound(Type::kStruct, "2B2", "B2", 12)
            .base("1A", plusUconst(8), 1, virtuality)
            .field("b2", "i", 4);
        b.compound(Type::kStruct, "1D", "D", 28)
            .base("2B1", plusUconst(0))
            .base("2B2", plusUconst(8))
            .field("d", "i", 16);
    }

    TypesBuilder b;
};

// Records the calls of a walk; `act` may change the flags on a call.
class HierarchyRecorder : public TypePointer::ClassHierarchyVisitor {
  public:
    void preVisit(const TypePointer& type) override {
        calls.push_back("pre " + str(type.getCompoundTypeTag()));
        // The call is recorded before act runs, so the call that changes a flag is itself part of
        // the expected list.
        act(calls.back());
    }
    void postVisit(const TypePointer& type) override {
        calls.push_back("post " + str(type.getCompoundTypeTag()));
        act(calls.back());
    }
    virtual void act(const std::string&) {}

    Strings calls;
};

TEST_F(TypeMemberIteratorsTest, WalkOrderVisitsAVirtualBaseOnce) {
    diamond(true);
    HierarchyRecorder walk;
    handle("1D").traverseClassHierarchy(walk);
    // A is reached through B1 first and is therefore missing under B2, which gives eight calls.
    EXPECT_EQ(
        (Strings{"pre D", "pre B1", "pre A", "post A", "post B1", "pre B2", "post B2", "post D"}),
        walk.calls);
    // The set of virtual bases already met exists only during a walk; the visitor must not be left
    // pointing to it.
    EXPECT_EQ(nullptr, walk.virtualBases);
    // A second walk starts with an empty set.
    walk.calls.clear();
    handle("1D").traverseClassHierarchy(walk);
    // If the first walk's set were kept, A would be skipped and only six calls would remain.
    EXPECT_EQ(8u, walk.calls.size());
}

TEST_F(TypeMemberIteratorsTest, WalkOrderVisitsANonVirtualBaseOnEachPath) {
    diamond(false);
    HierarchyRecorder walk;
    handle("1D").traverseClassHierarchy(walk);
    // Without virtual bases A is a separate subobject on each path, so its two calls appear twice
    // and the total is ten.
    EXPECT_EQ((Strings{"pre D", "pre B1", "pre A", "post A", "post B1", "pre B2", "pre A", "post A",
                       "post B2", "post D"}),
              walk.calls);
}

TEST_F(TypeMemberIteratorsTest, FlagsSteerTheWalk) {
    diamond(true);
    struct Case {
        const char* trigger;  // the call on which the flag is changed
        int flag;             // 0 stop, 1 descend, 2 visitSiblings
        Strings calls;
    };
    // Stopping ends the walk at once, without the pending post calls for classes already entered.
    // Clearing descend skips only the bases of the current class: with "pre B1" A is not reached
    // under B1, so B2 is the first to visit it.
    for (const Case& c : std::vector<Case>{
             {"pre B1", 0, {"pre D", "pre B1"}},
             {"post A", 0, {"pre D", "pre B1", "pre A", "post A"}},
             {"pre D", 1, {"pre D", "post D"}},
             {"pre B1",
              1,
              {"pre D", "pre B1", "post B1", "pre B2", "pre A", "post A", "post B2", "post D"}},
             // Cleared while B1 is visited: B2 is skipped.
             {"post B1", 2, {"pre D", "pre B1", "pre A", "post A", "post B1", "post D"}},
             // Cleared before B1's own bases: B1's loop takes it back.
             {"pre B1",
              2,
              {"pre D", "pre B1", "pre A", "post A", "post B1", "pre B2", "post B2", "post D"}},
         }) {
        struct Steer : HierarchyRecorder {
            const Case* c;
            void act(const std::string& call) override {
                // In this virtual diamond a call string occurs at most once per walk, so the flag
                // is changed a single time.
                if (call != c->trigger) return;
                if (c->flag == 0) stop = true;
                if (c->flag == 1) descend = false;
                if (c->flag == 2) visitSiblings = false;
            }
        } walk;
        // act reads c during the walk, so it must be set first.
        walk.c = &c;
        handle("1D").traverseClassHierarchy(walk);
        EXPECT_EQ(c.calls, walk.calls) << c.trigger << " " << c.flag;
        // After a walk that was not stopped, descend and visitSiblings must both be true again, so
        // the visitor can be used for another walk.
        if (c.flag != 0) {
            EXPECT_TRUE(walk.descend && walk.visitSiblings) << c.trigger;
        }
    }
}

TEST_F(TypeMemberIteratorsTest, AllFieldsInWalkOrderAndUnresolvedBasesSkipped) {
    diamond(true);
    // The first base names a type that does not exist. It must be passed over without ending the
    // loop, so that D, the second base, is still walked.
    b.compound(Type::kStruct, "1E", "E", 32).base("unknown").base("1D").field("e", "i", 28);
    struct Fields : TypePointer::AllFieldsVisitor {
        void visitField(const TypePointer::FieldIterator& field) override {
            names.push_back(str(field.getFieldName()));
        }
        Strings names;
    } fields;
    handle("1E").traverseAllFields(fields);
    // A class's own fields come before those of its bases, and the bases follow depth first. The
    // field "a" appears once because A is a virtual base.
    EXPECT_EQ((Strings{"e", "d", "b1", "a", "b2"}), fields.names);
}

TEST_F(TypeMemberIteratorsTest, WalksEndInCyclicHierarchies) {
    // Damaged: A derives twice from B and B twice from A; the walk is cut
    // off by depth and by the number of visits.
    b.compound(Type::kClass, "1A", "A", 4).base("1B").base("1B");
    // Two bases per class double the visits at each level: 17 levels would already give 131071. A
    // depth limit alone would not end this in reasonable time, so visits are bounded as well.
    b.compound(Type::kClass, "1B", "B", 4).base("1A").base("1A");
    struct Counter : TypePointer::ClassHierarchyVisitor {
        void preVisit(const TypePointer&) override { ++visits; }
        unsigned visits = 0;
    } walk;
    handle("1A").traverseClassHierarchy(walk);
    // More than 255 visits shows that the walk was not cut short at the first repeated class.
    EXPECT_GT(walk.visits, 255u);
    EXPECT_LE(walk.visits, 100000u);
    // A single cycle is cut at depth 256.
    b.compound(Type::kClass, "1L", "L", 4).base("1L");
    Counter line;
    handle("1L").traverseClassHierarchy(line);
    // The starting class counts as the first level, so exactly 256 visits are made.
    EXPECT_EQ(256u, line.visits);
}

TEST_F(TypeMemberIteratorsTest, BaseAndFieldAccessors) {
    diamond(true);
    // The base has an empty location expression, visibility 3 and virtuality 2. The field x has
    // offset 12, size 4 and visibility 2.
    b.compound(Type::kStruct, "1F", "F", 16)
        .base("1D", {}, 3, 2)
        .field("x", "i", 12, 4, 2)
        .staticField("s", "Pc", "_ZN1F1sE", "F::s", 1);
    TypePointer::BaseClassIterator base = handle("2B1").getBaseClassIterator();
    ASSERT_FALSE(base.atEnd());
    EXPECT_TRUE(base.isBaseClassVirtual());
    EXPECT_EQ(1u, base.getBaseClassVisibility());
    EXPECT_TRUE(base.getBaseClassTypePointer() == handle("1A"));
    // One byte for the operation and one for its operand 8.
    EXPECT_EQ(2u, base.getBaseClassLocationExpr().getLength());
    // The expression adds 8 to the object's address: 0x1000 + 8 = 0x1008.
    EXPECT_EQ(0x1008ul, base.computeBaseClassLocation(0x1000));
    ++base;
    EXPECT_TRUE(base.atEnd());
    // An exhausted iterator answers 0, unlike an existing base without an expression, which
    // answers the object's own address.
    EXPECT_EQ(0ul, base.computeBaseClassLocation(0x1000));
    ++base;  // stays exhausted
    EXPECT_TRUE(base.atEnd());

    TypePointer::BaseClassIterator plain = handle("1F").getBaseClassIterator();
    // Virtuality 2 still reads as non-virtual; being non-zero does not make a base virtual.
    EXPECT_FALSE(plain.isBaseClassVirtual());
    EXPECT_EQ(3u, plain.getBaseClassVisibility());
    EXPECT_TRUE(plain.getBaseClassLocationExpr().isNull());
    EXPECT_EQ(0x2000ul, plain.computeBaseClassLocation(0x2000));  // no position: the object

    TypePointer::FieldIterator field = handle("1F").getFieldIterator();
    EXPECT_EQ("x", str(field.getFieldName()));
    EXPECT_TRUE(field.getFieldTypePointer() == handle("i"));
    EXPECT_EQ(4u, field.getFieldByteSize());
    EXPECT_EQ(2u, field.getFieldVisibility());
    EXPECT_FALSE(field.isFieldStatic());
    EXPECT_EQ(0x100Cul, field.computeFieldLocation(0x1000));
    // An object address of 0 is computed like others and gives the plain offset, 0 + 12.
    EXPECT_EQ(12ul, field.computeFieldLocation(0));
    TypePointer::FieldIterator copy = field;
    ++field;
    EXPECT_EQ("x", str(copy.getFieldName()));  // copies are independent
    EXPECT_EQ("s", str(field.getFieldName()));
    EXPECT_TRUE(field.isFieldStatic());
    // A static field has no position inside the object, so there is no expression to evaluate.
    EXPECT_TRUE(field.getFieldLocationExpr().isNull());
    EXPECT_EQ(0, field.getFieldBitSize());
    EXPECT_EQ(0u, field.getFieldBitOffset());
}

TEST_F(TypeMemberIteratorsTest, MethodFlagDecoding) {
    b.compound(Type::kClass, "1K", "K", 4);
    b.pointer("P1K", "1K");
    // The first argument is the object pointer. Full names and signatures leave it out, while the
    // argument iterator keeps it.
    b.functionType("M:1KFiP1KiPcE", "i", {"P1K", "i", "Pc"}, false, "1K");
    b.functionType("FvvE", "v", {});
    b.functionType("FicE", "i", {"c"});
    struct Case {
        const char* name;
        const char* type;
        uint16_t flags;
        bool isStatic, isVirtual, constructor, destructor;
        unsigned visibility;
        const char* full;
        const char* simple;
        const char* signature;
        const char* icon;
    };
    // The low four bits are inverted, a clear bit meaning that the property holds: 0x0E is static,
    // 0x0D virtual. The next three bits give the kind, 0 for a constructor, 1 for a destructor and
    // 2 for an ordinary method, and visibility starts at bit 7. For "g", 0x0D | (2 << 4) | (3 <<
    // 7) is 0x1AD: virtual, ordinary, visibility 3. The last case clears the low bits and uses
    // kind 5, which is treated as ordinary.
    const std::vector<Case> cases{
        {"f", "M:1KFiP1KiPcE", 0x0F | (2 << 4) | (1 << 7), false, false, false, false, 1,
         "f(int, char*)", "f()", "f[_____]iPc", "method"},
        {"g", "M:1KFiP1KiPcE", 0x0D | (2 << 4) | (3 << 7), false, true, false, false, 3,
         "g(int, char*)", "g()", "g[_v___]iPc", "virtual_method"},
        {"h", "FicE", 0x0E | (2 << 4) | (2 << 7), true, false, false, false, 2, "h(char)", "h()",
         "h[s____]c", "method"},
        {"K", "M:1KFiP1KiPcE", 0x0F | (0 << 4), false, false, true, false, 0,
         "Constructor(int, char*)", "Constructor()", "K[____C]iPc", "constructor"},
        {"~K", "M:1KFiP1KiPcE", 0x0D | (1 << 4), false, true, false, true, 0, "Destructor",
         "Destructor", "~K[_v__D]iPc", "destructor"},
        {"all", "FvvE", 0x00 | (5 << 4) | (0xFF << 7), true, true, false, false, 0xFF, "all()",
         "all()", "all[svCV_]", "virtual_method"},
    };
    {
        CompoundBuilder k = b.compound(Type::kClass, "1M", "M", 4);
        // The same table creates the methods and checks them, so the iterator must yield them in
        // the order added.
        for (const Case& c : cases) k.method(c.name, c.type, c.flags, "_ZN1M1fEv");
        k.method("untyped", "unknown", 0x0F | (2 << 4));
    }
    TypePointer::MethodIterator method = handle("1M").getMethodIterator();
    for (const Case& c : cases) {
        ASSERT_FALSE(method.atEnd()) << c.name;
        EXPECT_EQ(c.name, str(method.getMethodName()));
        EXPECT_EQ("_ZN1M1fEv", str(method.getMethodPhysicalName()));
        EXPECT_EQ(c.isStatic, method.isMethodStatic()) << c.name;
        EXPECT_EQ(c.isVirtual, method.isMethodVirtual()) << c.name;
        EXPECT_EQ(c.constructor, method.isMethodConstructor()) << c.name;
        EXPECT_EQ(c.destructor, method.isMethodDestructor()) << c.name;
        EXPECT_EQ(c.visibility, method.getMethodVisibility()) << c.name;
        EXPECT_EQ(c.full, str(method.getMethodFullName())) << c.name;
        EXPECT_EQ(c.simple, str(method.getMethodSimpleName())) << c.name;
        EXPECT_EQ(c.signature, str(method.getMethodSignature())) << c.name;
        EXPECT_EQ(c.icon, str(method.getMethodIconName())) << c.name;
        ++method;
    }
    // The arguments and return type of the first method.
    TypePointer::MethodIterator first = handle("1M").getMethodIterator();
    EXPECT_TRUE(first.getMethodReturnTypePointer() == handle("i"));
    Strings arguments;
    // Here the object pointer is listed, so three arguments are seen where the full name shows
    // two.
    for (TypePointer::ArgumentIterator a = first.getArgumentIterator(); !a.atEnd(); ++a) {
        arguments.push_back(str(a.getArgumentTypePointer().getTypePhysicalName()));
    }
    EXPECT_EQ((Strings{"P1K", "i", "Pc"}), arguments);
    // The iterator reports the class it was taken from, 1M, although the function type was made
    // for 1K.
    EXPECT_TRUE(first.getArgumentIterator().getTypePointer() == handle("1M"));
    // A method without function type.
    ASSERT_EQ("untyped", str(method.getMethodName()));
    EXPECT_TRUE(method.getArgumentIterator().atEnd());
    EXPECT_TRUE(method.getMethodReturnTypePointer() == TypePointer());
    ++method;
    EXPECT_TRUE(method.atEnd());
    EXPECT_TRUE(method.getMethodName().isNull());
    // Because the flag bits are inverted, an all-zero word would read as static, as in the case
    // "all". Past the end the answer must be false all the same.
    EXPECT_FALSE(method.isMethodStatic());
}

TEST_F(TypeMemberIteratorsTest, EnumeratorsAndOtherKinds) {
    b.enumeration("6Colour", "Colour", {{"Red", 0}, {"Green", 7}, {"Blue", 0xFFFFFFFF}});
    b.referring(Type::kTypedef, "T:6Colour", "6Colour");
    Strings seen;
    // The typedef is followed to the enumeration it names.
    for (TypePointer::EnumTypeValueIterator v = handle("T:6Colour").getEnumTypeValueIterator();
         !v.atEnd(); ++v) {
        seen.push_back(str(v.getEnumTypeValueName()) + "=" +
                       std::to_string(v.getEnumTypeValueNumericValue()));
    }
    // The value 0xFFFFFFFF is reported unsigned, as 4294967295 and not as -1.
    EXPECT_EQ((Strings{"Red=0", "Green=7", "Blue=4294967295"}), seen);
    // An int has no members: exhausted iterators without database.
    for (bool atEnd :
         {handle("i").getBaseClassIterator().atEnd(), handle("i").getFieldIterator().atEnd(),
          handle("i").getMethodIterator().atEnd(), handle("6Colour").getFieldIterator().atEnd(),
          handle("i").getEnumTypeValueIterator().atEnd()}) {
        EXPECT_TRUE(atEnd);
    }
    EXPECT_EQ(nullptr, handle("i").getMethodIterator().getTypePointer().getTypesData());
}

TEST_F(TypeMemberIteratorsTest, ACyclicMemberListEnds) {
    // Damaged: the last field links back to the first.
    b.compound(Type::kStruct, "1C", "C", 8).field("a", "i", 0).field("b", "i", 4);
    {
        // The database is bound as current while the raw records are looked up and linked by hand.
        SetCurrentTypesData bind(b.data());
        auto* compound = static_cast<CompoundType*>(b.data()->getTypeByMangledName("1C"));
        // This makes the list run a, b, a and so on, with no end of its own.
        compound->fields.getFirst()->getNext()->next = compound->fields.first;
    }
    unsigned steps = 0;
    for (TypePointer::FieldIterator f = handle("1C").getFieldIterator(); !f.atEnd(); ++f) {
        // The guard keeps a failing test from hanging: it leaves with 100001 steps, which the
        // check below rejects.
        if (++steps > 100000) break;
    }
    EXPECT_LE(steps, 100000u);
    // Both fields must still be yielded before the iterator gives up.
    EXPECT_GE(steps, 2u);
}

}  // namespace
}  // namespace types_test
