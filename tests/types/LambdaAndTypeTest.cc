// Typed access paths: the expression and type of each access, the field
// search through a class hierarchy (own field first, then bases depth
// first, a virtual base once), the class searches, the all-fields walk, and
// paths without expression or over a dead database.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "types/LambdaAndType.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_v2::lambda::DerefLambda;
using _jyx_telva_v2::lambda::DwarfExprLambda;
using _jyx_telva_v2::lambda::FixedPointerLambda;
using _jyx_telva_v2::lambda::Lambda;
using _jyx_telva_v2::lambda::ShiftLambda;
using _jyx_telva_v2::types::FieldPointer;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using Strings = std::vector<std::string>;

constexpr uint32_t kObject = 0x10000;

class LambdaAndTypeTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kFloat, "d", 8);
        b.pointer("Pd", "d");
        b.pointer("Pi", "i");
        b.referring(Type::kReference, "Rd", "d");
    }
    void TearDown() override {
        held.clear();
        TypesTest::TearDown();
    }

    TypePointer type(const char* name) { return TypePointer(b.data(), String(name)); }
    // A path held until the end of the test.
    const LambdaAndType* keep(const LambdaAndType* path) {
        if (path != nullptr) held.emplace_back(path);
        return path;
    }
    // The path of an object of `name` at kObject, located by a DWARF
    // expression (as a global variable is).
    const LambdaAndType* object(const char* name, uint32_t address = kObject) {
        const uint8_t at[] = {0x03, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                              uint8_t(address >> 24)};
        return keep(new LambdaAndType(new DwarfExprLambda(nullptr, ByteBlock(at, 5)), type(name)));
    }
    static uint32_t addressOf(const LambdaAndType* path) { return path->getLambda()->compute(); }
    static std::string typeOf(const LambdaAndType* path) {
        return str(path->getTypePointer().getTypePhysicalName());
    }

    // D derives from B1 and B2 (at offsets 0 and 8), each deriving from A
    // (virtually when asked; a virtual A lies at 24 in D, found from either
    // base by its stored expression).
    void hierarchy(bool isVirtual) {
        const unsigned virtuality = isVirtual ? 0 : 1;
        b.compound(Type::kStruct, "1A", "A", 4).field("a", "i", 0).field("shared", "i", 0);
        b.compound(Type::kStruct, "2B1", "B1", 8)
            .base("1A", plusUconst(isVirtual ? 24 : 4), 1, virtuality)
            .field("b1", "i", 0)
            .field("shared", "i", 0);
        b.compound(Type::kStruct, "2B2", "B2", 8)
            .base("1A", plusUconst(isVirtual ? 16 : 4), 1, virtuality)
            .field("b2", "i", 0)
            .field("only2", "i", 0);
        b.compound(Type::kStruct, "1D", "D", 28)
            .base("2B1", plusUconst(0))
            .base("2B2", plusUconst(8))
            .field("d", "i", 20)
            .field("shared", "i", 16);
    }

    TypesBuilder b;
    std::vector<ConstObjRef<LambdaAndType>> held;
};

// Records the classes a path walk visits, each with its object's address.
class PathRecorder : public LambdaAndType::ClassHierarchyVisitor {
  public:
    using ClassHierarchyVisitor::preVisit;
    void preVisit(const LambdaAndType* path) override {
        visits.push_back(str(path->getTypePointer().getCompoundTypeTag()) + "@" +
                         std::to_string(path->getLambda()->compute() - kObject));
    }
    Strings visits;
};

TEST_F(LambdaAndTypeTest, FieldSearchOrder) {
    hierarchy(false);
    const LambdaAndType* d = object("1D");
    struct Case {
        const char* name;
        int offset;  // from the object; -1: not found
        const char* type;
    };
    for (const Case& c : std::vector<Case>{
             {"shared", 16, "i"},  // D's own field hides its bases'
             {"d", 20, "i"},
             {"b1", 0, "i"},
             {"a", 4, "i"},      // through B1 (at 0), A at 4 in it
             {"only2", 8, "i"},  // B2's base expression, then the field's
             {"missing", -1, nullptr},
         }) {
        const LambdaAndType* field = keep(d->accessField(c.name));
        if (c.offset < 0) {
            EXPECT_EQ(nullptr, field) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, field) << c.name;
        EXPECT_EQ(kObject + uint32_t(c.offset), addressOf(field)) << c.name;
        EXPECT_EQ(c.type, typeOf(field)) << c.name;
        // A chain of DWARF accesses stays one DWARF expression over none.
        const auto* folded = dynamic_cast<const DwarfExprLambda*>(field->getLambda());
        ASSERT_NE(nullptr, folded) << c.name;
        EXPECT_EQ(nullptr, folded->getLambda()) << c.name;
    }
    // Own fields only: bases are not searched.
    EXPECT_EQ(nullptr, d->accessProperField("only2"));
    EXPECT_EQ(kObject + 16, addressOf(keep(d->accessProperField("shared"))));
    // The result's expression is the chain: B1's base expression, A's in B1,
    // then the field's.
    const auto* a = dynamic_cast<const DwarfExprLambda*>(keep(d->accessField("a"))->getLambda());
    const Bytes chain{0x03, 0x00, 0x00, 0x01, 0x00, 0x23, 0x00, 0x23, 0x04, 0x23, 0x00};
    EXPECT_TRUE(a->getExpression() == ByteBlock(chain.data(), unsigned(chain.size())));
}

TEST_F(LambdaAndTypeTest, AVirtualBaseIsSearchedOnceThroughItsFirstEncounter) {
    hierarchy(true);
    const LambdaAndType* d = object("1D");
    PathRecorder walk;
    d->traverseClassHierarchy(walk);
    EXPECT_EQ((Strings{"D@0", "B1@0", "A@24", "B2@8"}), walk.visits);
    EXPECT_EQ(kObject + 24, addressOf(keep(d->accessField("a"))));
    // The walk goes on to B2 after A was skipped under it.
    EXPECT_EQ(kObject + 8, addressOf(keep(d->accessField("only2"))));
}

TEST_F(LambdaAndTypeTest, ClassSearches) {
    hierarchy(false);
    b.compound(Type::kStruct, "4ListIiE", "List<int>", 4).base("1D", plusUconst(0));
    const LambdaAndType* list = object("4ListIiE");
    // The path's own class: the path itself, not a new one.
    EXPECT_EQ(list, list->accessClassInHierarchy("4List"));
    EXPECT_EQ(list, list->accessClassInHierarchyByTemplateName("4List"));
    const LambdaAndType* b2 = keep(list->accessClassInHierarchy("2B2"));
    ASSERT_NE(nullptr, b2);
    EXPECT_EQ("2B2", typeOf(b2));
    EXPECT_EQ(kObject + 8, addressOf(b2));
    const LambdaAndType* a = keep(list->accessClassInHierarchyByTemplateName("1A"));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(kObject + 4, addressOf(a));  // under B1, the first encounter
    EXPECT_EQ(nullptr, list->accessClassInHierarchy("5Other"));
    EXPECT_EQ(nullptr, list->accessClassInHierarchy("2B"));
}

TEST_F(LambdaAndTypeTest, AllFieldsWithTheirPaths) {
    hierarchy(false);
    struct Collect : LambdaAndType::AllFieldsVisitor {
        void visitFieldPath(const TypePointer::FieldIterator& field,
                            const LambdaAndType* path) override {
            seen.push_back(str(field.getFieldName()) + "@" +
                           (path == nullptr ? "none" : std::to_string(addressOf(path) - kObject)));
        }
        Strings seen;
    } collect;
    object("1D")->traverseAllFields(collect);
    EXPECT_EQ((Strings{"d@20", "shared@16", "b1@0", "shared@0", "a@4", "shared@4", "b2@8",
                       "only2@8", "a@12", "shared@12"}),
              collect.seen);
}

TEST_F(LambdaAndTypeTest, PointersAndArrays) {
    b.array("[3..9]i", "i", 3, 9);  // a lower bound of 3
    b.array("[0..1][0..3]i", "[0..3]i", 0, 1);
    b.array("[0..3]i", "i", 0, 3);
    const Lambda* fixed = new FixedPointerLambda(0x2000);
    const LambdaAndType* array = keep(new LambdaAndType(fixed, type("[3..9]i")));
    // Element 2 of 4-byte elements: 8 bytes on, whatever the lower bound;
    // element 0 is the array's own expression.
    const LambdaAndType* second = keep(array->accessIndexElement(2));
    EXPECT_EQ(0x2008u, addressOf(second));
    EXPECT_EQ("i", typeOf(second));
    EXPECT_EQ(fixed, keep(array->accessIndexElement(0))->getLambda());
    const LambdaAndType* matrix = object("[0..1][0..3]i");
    EXPECT_EQ(kObject + 16 + 12,
              addressOf(keep(keep(matrix->accessIndexElement(1))->accessIndexElement(3))));

    // A pointer to an 8-byte type: its target, and the neighbour before it
    // 8 bytes back; the debugger reads the pointer.
    run("proc gdb_eval_silent {text format} { lappend ::evaluated $text; return 20480 }");
    const LambdaAndType* pointer =
        keep(new LambdaAndType(new FixedPointerLambda(0x3000), type("Pd")));
    const LambdaAndType* target = keep(pointer->accessAddressed());
    const LambdaAndType* before = keep(pointer->accessIndexed(-1));
    const LambdaAndType* same = keep(pointer->accessIndexed(0));
    for (const LambdaAndType* path : {target, before, same}) {
        ASSERT_NE(nullptr, path);
        EXPECT_EQ("d", typeOf(path));
    }
    EXPECT_EQ(0x5000u, target->getLambda()->computeInGDB());
    EXPECT_EQ(0x5000u - 8, before->getLambda()->computeInGDB());
    EXPECT_EQ(0x5000u, same->getLambda()->computeInGDB());
    const auto* shifted = dynamic_cast<const ShiftLambda*>(before->getLambda());
    ASSERT_NE(nullptr, shifted);
    EXPECT_EQ(-8, shifted->getOffset());
    EXPECT_NE(nullptr, dynamic_cast<const DerefLambda*>(shifted->getLambda()));
    EXPECT_EQ(0x5000u + 3 * 8, keep(pointer->accessIndexed(3))->getLambda()->computeInGDB());
    EXPECT_EQ("*(long*)(12288)", run("lindex $::evaluated 0"));
    // A reference is followed like a pointer.
    EXPECT_EQ("d", typeOf(keep(object("Rd")->accessAddressed())));

    // Accesses of the wrong kind.
    const LambdaAndType* integer = object("i");
    EXPECT_EQ(nullptr, integer->accessAddressed());
    EXPECT_EQ(nullptr, integer->accessIndexed(1));
    EXPECT_EQ(nullptr, integer->accessIndexElement(1));
    EXPECT_EQ(nullptr, integer->accessField("x"));
    EXPECT_EQ(nullptr, pointer->accessIndexElement(0));
    EXPECT_EQ(nullptr, array->accessAddressed());
    // A pointer whose target type the database lacks.
    b.pointer("P7Missing", "7Missing");
    EXPECT_EQ(nullptr, object("P7Missing")->accessAddressed());
    EXPECT_EQ(nullptr, object("P7Missing")->accessIndexed(2));
}

TEST_F(LambdaAndTypeTest, FieldsAndBasesByPosition) {
    hierarchy(false);
    // A union whose members have no stored position: each is the union
    // itself.
    const auto u = b.compound(Type::kUnion, "1U", "U", 8).done();
    for (const char* name : {"asInt", "asDouble"}) {
        FieldRecord field;
        field.name = name;
        field.type = named(name[2] == 'I' ? "i" : "d");
        SetCurrentTypesData bind(b.data());
        b.addField(u.getIndex(), field);
    }
    const LambdaAndType* onion = object("1U", 0x4000);
    for (TypePointer::FieldIterator f = type("1U").getFieldIterator(); !f.atEnd(); ++f) {
        EXPECT_TRUE(f.getFieldLocationExpr().isNull());
        EXPECT_EQ(0x4000u, addressOf(keep(onion->accessField(f)))) << str(f.getFieldName());
    }
    EXPECT_EQ("d", typeOf(keep(onion->accessField("asDouble"))));

    const LambdaAndType* d = object("1D");
    TypePointer::BaseClassIterator second = type("1D").getBaseClassIterator();
    ++second;
    const LambdaAndType* b2 = keep(d->accessImmediateBase(second));
    EXPECT_EQ(kObject + 8, addressOf(b2));
    EXPECT_EQ("2B2", typeOf(b2));
    ++second;
    EXPECT_EQ(nullptr, d->accessImmediateBase(second));
    EXPECT_EQ(nullptr, d->accessField(TypePointer::FieldIterator()));
    const LambdaAndType* shared =
        keep(d->getFieldLambdaAndType(FieldPointer(type("1D"), String("shared"))));
    EXPECT_EQ(kObject + 16, addressOf(shared));
    EXPECT_EQ(nullptr, d->getFieldLambdaAndType(FieldPointer(type("1D"), String("a"))));
}

TEST_F(LambdaAndTypeTest, APathWithoutExpression) {
    hierarchy(false);
    b.pointer("P1D", "1D");
    b.array("[0..3]i", "i", 0, 3);
    for (const char* name : {"1D", "P1D", "[0..3]i"}) {
        const LambdaAndType* none = keep(new LambdaAndType(nullptr, type(name)));
        EXPECT_EQ(nullptr, none->accessField("d")) << name;
        EXPECT_EQ(nullptr, none->accessProperField("d")) << name;
        EXPECT_EQ(nullptr, none->accessField(type(name).getFieldIterator())) << name;
        EXPECT_EQ(nullptr, none->accessImmediateBase(type(name).getBaseClassIterator())) << name;
        EXPECT_EQ(nullptr, none->accessAddressed()) << name;
        EXPECT_EQ(nullptr, none->accessIndexed(0)) << name;
        EXPECT_EQ(nullptr, none->accessIndexElement(0)) << name;
        EXPECT_EQ(nullptr, none->accessClassInHierarchy("2B1")) << name;
    }
    const LambdaAndType* none = keep(new LambdaAndType(nullptr, type("1D")));
    EXPECT_EQ(none, none->accessClassInHierarchy("1D"));
    // A path made from another takes its type.
    const LambdaAndType* retyped = keep(new LambdaAndType(new FixedPointerLambda(0x100), *none));
    EXPECT_TRUE(retyped->getTypePointer() == type("1D"));
    EXPECT_EQ(0x100u + 20, addressOf(keep(retyped->accessField("d"))));
}

TEST_F(LambdaAndTypeTest, PathsOverADeadDatabase) {
    auto other = std::make_unique<TypesBuilder>();
    other->builtin(Type::kInt, "i", 4);
    other->compound(Type::kStruct, "1S", "S", 8).field("x", "i", 4);
    other->pointer("P1S", "1S");
    other->array("[0..1]1S", "1S", 0, 1);
    const TypePointer::FieldIterator field =
        TypePointer(other->data(), String("1S")).getFieldIterator();
    std::vector<const LambdaAndType*> paths;
    for (const char* name : {"1S", "P1S", "[0..1]1S"}) {
        paths.push_back(keep(new LambdaAndType(new FixedPointerLambda(0x1000),
                                               TypePointer(other->data(), String(name)))));
    }
    ASSERT_NE(nullptr, keep(paths[0]->accessField("x")));
    other.reset();
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(nullptr, paths[0]->accessField("x"));
    EXPECT_EQ(nullptr, paths[0]->accessField(field));
    EXPECT_EQ(nullptr, paths[1]->accessAddressed());
    EXPECT_EQ(nullptr, paths[1]->accessIndexed(1));
    EXPECT_EQ(nullptr, paths[2]->accessIndexElement(1));
    EXPECT_EQ(nullptr, paths[0]->accessClassInHierarchy("1S"));
    EXPECT_TRUE(paths[0]->getTypePointer() == TypePointer());
}

}  // namespace
}  // namespace types_test
