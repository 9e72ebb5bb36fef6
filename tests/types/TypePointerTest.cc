// Type handles: the null, missing and stale handles, kinds through typedef
// and const layers, bounds, names, related handles, superclasses by tag and
// source positions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "types/TypePointer.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::TypePointer;

// Handles are built by name over one builder's database and then questioned through the public
// TypePointer calls. SetUp registers a few plain types, a test adds the records it needs to the
// same builder, and handle() looks them up afterwards. What a handle gives without a record is
// checked in one shared helper, which the tests for default, absent and unloaded handles reuse.
// googletest makes a new fixture for each test, so records added by one test are not seen by
// another.
class TypePointerTest : public TypesTest {
  protected:
    // The base fixture is set up first, before the builder is used. The tests refer to these five
    // records by name when they build pointers, arrays and classes. The sizes matter later: d with
    // 8 bytes is the element size behind the array size of 32. The last argument of j marks it
    // unsigned, which i leaves unset.
    void SetUp() override {
        TypesTest::SetUp();
        b.plain(Type::kVoid, "v");
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "c", 1);
        b.builtin(Type::kInt, "j", 4, true);
        b.builtin(Type::kFloat, "d", 8);
    }
    // A name with no record is not an error here: the result still holds the database but is null,
    // which several tests rely on. Records must therefore be added to b before their handle is
    // asked for.
    TypePointer handle(const char* name) { return TypePointer(b.data(), String(name)); }

    TypesBuilder b;
};

// Every query of a handle without a record gives its neutral answer.
void expectNeutral(const TypePointer& h) {
    // Zero is the answer for no kind. The records in the kinds table below report non-zero
    // numbers, so a zero cannot be mistaken for one of them.
    EXPECT_EQ(0u, h.getTypeKind());
    EXPECT_EQ(0u, h.getBareTypeKind());
    EXPECT_FALSE(h.isExactCompoundTypePointer());
    EXPECT_FALSE(h.isCompoundTypePointer());
    EXPECT_FALSE(h.isStructTypePointer());
    EXPECT_FALSE(h.isUnionTypePointer());
    EXPECT_FALSE(h.isAddressTypePointer());
    EXPECT_FALSE(h.isPointerTypePointer());
    EXPECT_FALSE(h.isArrayTypePointer());
    EXPECT_FALSE(h.isFunctionTypePointer());
    EXPECT_FALSE(h.isVoidTypePointer());
    EXPECT_FALSE(h.isCharTypePointer());
    EXPECT_FALSE(h.isUnsignedTypePointer());
    EXPECT_FALSE(h.isStringTypePointer());
    EXPECT_EQ(0, h.getTypeBuiltinKind());
    EXPECT_EQ(0u, h.getTypeSize());
    // The value 7 is a marker: a failing bounds query must leave the caller's variable as it was,
    // and must accept a null pointer for the bound that is not wanted.
    unsigned long low = 7;
    EXPECT_FALSE(h.getArrayTypeBounds(&low, nullptr));
    EXPECT_EQ(7ul, low);
    EXPECT_TRUE(h.getTypePhysicalName().isNull());
    EXPECT_TRUE(h.getBareTypePhysicalName().isNull());
    EXPECT_TRUE(h.getTypeVisibleName().isNull());
    EXPECT_TRUE(h.getTypeTemplateName().isNull());
    EXPECT_TRUE(h.getCompoundTypeTag().isNull());
    EXPECT_TRUE(h.getEnumTypeTag().isNull());
    // The three answers share one assertion, so a single true among them fails it without telling
    // which one it was.
    EXPECT_FALSE(h.hasBaseClasses() || h.hasFields() || h.hasMethods());
    EXPECT_TRUE(h.getBareTypePointer().isNull());
    EXPECT_TRUE(h.dereferenceAddressTypePointer().isNull());
    EXPECT_TRUE(h.getArrayElementTypePointer().isNull());
    // Iterators of a handle without a record start at their end, so a caller can loop over them
    // without testing the handle first.
    EXPECT_TRUE(h.getBaseClassIterator().atEnd());
    EXPECT_TRUE(h.getFieldIterator().atEnd());
    EXPECT_TRUE(h.getMethodIterator().atEnd());
    EXPECT_TRUE(h.getEnumTypeValueIterator().atEnd());
    EXPECT_TRUE(h.findOwnField("x").atEnd());
    EXPECT_TRUE(h.getSuperclassByTag("A").isNull());
    EXPECT_FALSE(h.isTemplateSubclassOf("A"));
    EXPECT_TRUE(h.getFileAndLine(nullptr).isNull());
}

TEST_F(TypePointerTest, DefaultHandle) {
    const TypePointer none;
    expectNeutral(none);
    EXPECT_EQ(nullptr, none.getTypesData());
    // Two handles without a database compare equal, while a handle with a record differs from
    // them.
    EXPECT_TRUE(none == TypePointer());
    EXPECT_FALSE(none == handle("i"));
    // An iterator a null handle makes has no database either.
    EXPECT_EQ(nullptr, none.getFieldIterator().getTypePointer().getTypesData());
    // Here the handle does have a record and a database, yet the field iterator of the builtin i
    // comes back without a database, just as the null handle's does. Compare findOwnField on a
    // class, which keeps the handle even when nothing is found.
    EXPECT_EQ(nullptr, handle("i").getFieldIterator().getTypePointer().getTypesData());
}

TEST_F(TypePointerTest, MissingNameKeepsTheDatabase) {
    // Three ways to end up without a record are treated alike: a name that is not there, a default
    // index, and the factory for compound types given an absent name.
    for (const TypePointer& h :
         {handle("absent"), TypePointer(b.data(), MemoryIndexType<Type>()),
          TypePointer::createCompoundTypePointer(b.data(), String("absent"))}) {
        // Refreshing must not confuse a missing record with a missing database: after update() the
        // handle is null but still knows where it belongs.
        h.update();
        EXPECT_TRUE(h.isNull());
        EXPECT_EQ(b.data(), h.getTypesData());
        expectNeutral(h);
        // Derived handles keep the database too.
        EXPECT_EQ(b.data(), h.getBareTypePointer().getTypesData());
    }
    // The name i exists in the builder's database, but with no database passed in there is nowhere
    // to look it up, and the handle has none to report.
    EXPECT_EQ(nullptr, TypePointer(nullptr, String("i")).getTypesData());
    // Equality does not take the name that was looked up into account: a failed lookup equals a
    // handle built from a null record of the same database.
    EXPECT_TRUE(handle("absent") == TypePointer(b.data(), static_cast<const Type*>(nullptr)));
    // By index: the same record as by name.
    const auto index = b.data()->getTypeIndexByMangledName(String("d"));
    EXPECT_TRUE(TypePointer(b.data(), index) == handle("d"));
    EXPECT_TRUE(TypePointer::createBuiltinTypePointer(b.data(), String("d")) == handle("d"));
}

TEST_F(TypePointerTest, HandleOfAnUnloadedDatabaseTurnsNull) {
    // This test needs a database that can go away while handles to it still exist, so it uses a
    // builder of its own on the heap and leaves the fixture's builder alone.
    auto other = std::make_unique<TypesBuilder>();
    other->compound(Type::kStruct, "1S", "S", 8).field("a", "i", 0).field("b", "i", 4);
    TypePointer live(other->data(), String("1S"));
    // Copy and original are separate handles and find out about the loss separately, so the test
    // can check two ways of noticing it: update() on the copy and a comparison on the original.
    TypePointer copy = live;
    TypePointer::FieldIterator field = live.getFieldIterator();
    ASSERT_FALSE(field.atEnd());
    EXPECT_EQ(8u, live.getTypeSize());
    other.reset();
    // Both steps have to come before the checks: the builder is destroyed first, then the
    // finalizer runs and must report success. Otherwise the handles might still have a live
    // database behind them.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // Stale until noticed, then null for good.
    EXPECT_FALSE(copy.isNull());
    // isNull() by itself does not look at the database again, which is why the copy still claimed
    // to have a record just above. The update() call is what turns it null.
    copy.update();
    EXPECT_TRUE(copy.isNull());
    // No update() was called on this handle. That it equals a default handle shows that the
    // comparison does the noticing itself.
    EXPECT_TRUE(live == TypePointer());
    expectNeutral(live);
    EXPECT_EQ(nullptr, live.getTypesData());
    // A copy made of a dead handle has no database.
    TypePointer late = live;
    EXPECT_EQ(nullptr, late.getTypesData());
    // An iterator of the dead database answers nothing and its next step
    // ends the walk.
    EXPECT_TRUE(field.getFieldName().isNull());
    // The walk does not end by itself when the database goes: the iterator keeps its position, and
    // a loop testing atEnd() gets one more pass in which the field name is null.
    EXPECT_FALSE(field.atEnd());
    ++field;
    EXPECT_TRUE(field.atEnd());
    int steps = 0;
    // The limit of 10 keeps the test finite if a copied iterator failed to stay at its end. The
    // expected count is 0, as the copy starts out finished.
    for (TypePointer::FieldIterator again = field; !again.atEnd() && steps < 10; ++again) ++steps;
    EXPECT_EQ(0, steps);
}

TEST_F(TypePointerTest, KindsThroughTypedefAndConstLayers) {
    b.compound(Type::kClass, "1C", "C", 12).field("x", "i", 0);
    b.referring(Type::kTypedef, "T:1C", "1C");
    // Two layers now lie over the class: const over typedef over 1C. The outer kind stays 3 while
    // the bare kind is that of the class, so a query that strips one layer only would fail on this
    // row.
    b.referring(Type::kConst, "KT:1C", "T:1C");
    b.compound(Type::kUnion, "1U", "U", 4);
    b.pointer("Pi", "i");
    b.referring(Type::kReference, "Ri", "i");
    b.array("[0..9]i", "i", 0, 9);
    b.functionType("FivE", "i", {});
    // P1C has no record in this test. A function type can name a parameter type that is absent,
    // and the kind queries checked here do not need it.
    b.functionType("M:1CFvP1CE", "v", {"P1C"}, false, "1C");
    b.enumeration("1E", "E", {{"A", 0}});
    // This const layer leads nowhere. It has a record and a kind of its own, 3, but stripping it
    // reaches no record, so its bare kind is 0 and the compound, address, array and function tests
    // are false.
    b.referring(Type::kConst, "Knothing", "unknown");
    struct Case {
        const char* name;
        // The table holds plain numbers instead of enumerators, so a change to the numbering of
        // Type::Kind shows up as a failure here.
        unsigned kind, bare;
        // The exact test looks at the record itself and the plain compound test looks through
        // typedef and const. A class counts as a structure but a union does not, a reference is an
        // address type without being a pointer, and a method type counts as a function.
        bool exactCompound, compound, structure, unionType, address, pointer, array, function;
    };
    for (const Case& c : std::vector<Case>{
             {"KT:1C", 3, 19, false, true, true, false, false, false, false, false},
             {"T:1C", 2, 19, false, true, true, false, false, false, false, false},
             {"1C", 19, 19, true, true, true, false, false, false, false, false},
             {"1U", 20, 20, true, true, false, true, false, false, false, false},
             {"Pi", 5, 5, false, false, false, false, true, true, false, false},
             {"Ri", 6, 6, false, false, false, false, true, false, false, false},
             {"[0..9]i", 12, 12, false, false, false, false, false, false, true, false},
             {"FivE", 16, 16, false, false, false, false, false, false, false, true},
             {"M:1CFvP1CE", 17, 17, false, false, false, false, false, false, false, true},
             {"1E", 15, 15, false, false, false, false, false, false, false, false},
             {"Knothing", 3, 0, false, false, false, false, false, false, false, false},
         }) {
        // The handle is made inside the loop, and the row's name is streamed into each check so
        // that a failure tells which type it came from.
        const TypePointer h = handle(c.name);
        EXPECT_EQ(c.kind, h.getTypeKind()) << c.name;
        EXPECT_EQ(c.bare, h.getBareTypeKind()) << c.name;
        EXPECT_EQ(c.exactCompound, h.isExactCompoundTypePointer()) << c.name;
        EXPECT_EQ(c.compound, h.isCompoundTypePointer()) << c.name;
        EXPECT_EQ(c.structure, h.isStructTypePointer()) << c.name;
        EXPECT_EQ(c.unionType, h.isUnionTypePointer()) << c.name;
        EXPECT_EQ(c.address, h.isAddressTypePointer()) << c.name;
        EXPECT_EQ(c.pointer, h.isPointerTypePointer()) << c.name;
        EXPECT_EQ(c.array, h.isArrayTypePointer()) << c.name;
        EXPECT_EQ(c.function, h.isFunctionTypePointer()) << c.name;
    }
    const TypePointer constClass = handle("KT:1C");
    // Tag, size and fields are reached through both layers, while the physical name is that of the
    // outermost record unless the bare one is asked for.
    EXPECT_EQ("C", str(constClass.getCompoundTypeTag()));
    EXPECT_EQ(12u, constClass.getTypeSize());
    EXPECT_TRUE(constClass.hasFields());
    EXPECT_FALSE(constClass.hasBaseClasses());
    EXPECT_EQ("KT:1C", str(constClass.getTypePhysicalName()));
    EXPECT_EQ("1C", str(constClass.getBareTypePhysicalName()));
    EXPECT_TRUE(constClass.getBareTypePointer() == handle("1C"));
    EXPECT_EQ("x", str(constClass.getFieldIterator().getFieldName()));
    EXPECT_EQ("E", str(handle("1E").getEnumTypeTag()));
    // The two tag queries do not stand in for each other: an enumeration has an enum tag and no
    // compound tag.
    EXPECT_TRUE(handle("1E").getCompoundTypeTag().isNull());
    EXPECT_TRUE(handle("v").isVoidTypePointer());
    EXPECT_TRUE(handle("j").isUnsignedTypePointer());
    EXPECT_FALSE(handle("i").isUnsignedTypePointer());
    EXPECT_EQ(15, handle("j").getTypeBuiltinKind());
    EXPECT_EQ(5, handle("d").getTypeBuiltinKind());
    // A pointer has a record but is no builtin, so it gives the same 0 as a handle without a
    // record.
    EXPECT_EQ(0, handle("Pi").getTypeBuiltinKind());
}

TEST_F(TypePointerTest, ArrayBoundsAndRelatedHandles) {
    b.array("[2..5]d", "d", 2, 5);
    // The upper bound of -1 is stored as a 32-bit word with all bits set, which the type name
    // writes as 4294967295.
    b.array("[0..4294967295]i", "i", 0, -1);
    b.pointer("Pi", "i");
    b.referring(Type::kConst, "KPi", "Pi");
    b.pointer("Pnothing", "unknown");
    unsigned long low = 99, high = 99;
    // Either bound may be left out by passing null, and the other is still filled in.
    EXPECT_TRUE(handle("[2..5]d").getArrayTypeBounds(nullptr, &high));
    EXPECT_EQ(5ul, high);
    EXPECT_TRUE(handle("[2..5]d").getArrayTypeBounds(&low, &high));
    EXPECT_EQ(2ul, low);
    // The bounds are inclusive: 5 - 2 + 1 gives 4 elements, and 4 times the 8 bytes of d is 32.
    EXPECT_EQ(32u, handle("[2..5]d").getTypeSize());
    // The expected size is 0 rather than a huge number. Counting 0xFFFFFFFF - 0 + 1 elements in 32
    // bits gives 0 as well.
    EXPECT_EQ(0u, handle("[0..4294967295]i").getTypeSize());
    EXPECT_TRUE(handle("[0..4294967295]i").getArrayTypeBounds(&low, &high));
    EXPECT_EQ(0xFFFFFFFFul, high);  // the stored word, unsigned
    // The marker is put back because the call above overwrote it. Without this the next check
    // could not show that a failing query leaves the variable alone.
    high = 99;
    EXPECT_FALSE(handle("Pi").getArrayTypeBounds(&low, &high));
    EXPECT_EQ(99ul, high);
    EXPECT_TRUE(handle("[2..5]d").getArrayElementTypePointer() == handle("d"));
    // The const around the pointer is stripped before the target is followed, so KPi leads to i.
    // The next query strips the same layer but stops at the pointer Pi.
    EXPECT_TRUE(handle("KPi").dereferenceAddressTypePointer() == handle("i"));
    EXPECT_TRUE(handle("KPi").getAddressTypePointer() == handle("Pi"));
    // Failing conditions keep the database, without record.
    const TypePointer missing = handle("Pnothing").dereferenceAddressTypePointer();
    missing.update();
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(b.data(), missing.getTypesData());
    EXPECT_TRUE(handle("i").getArrayElementTypePointer().isNull());
    EXPECT_TRUE(handle("i").getAddressTypePointer().isNull());
}

TEST_F(TypePointerTest, StringTestsAndNames) {
    b.referring(Type::kConst, "Kc", "c");
    b.pointer("PKc", "Kc");
    b.referring(Type::kTypedef, "T:PKc", "PKc");
    b.array("[0..7]c", "c", 0, 7);
    b.pointer("Pi", "i");
    b.compound(Type::kClass, "3FooILi3EE", "Foo<3>", 4);
    b.referring(Type::kTypedef, "T:3FooILi3EE", "3FooILi3EE");
    b.referring(Type::kConst, "K3FooILi3EE", "3FooILi3EE");
    EXPECT_TRUE(handle("PKc").isStringTypePointer());
    // A typedef around the pointer does not stop a handle from being a string type. The record's
    // own isStringType() answers differently, so the two are not interchangeable.
    EXPECT_TRUE(handle("T:PKc").isStringTypePointer());
    // An array of characters is not a string type, although its element would pass the character
    // test.
    EXPECT_FALSE(handle("[0..7]c").isStringTypePointer());
    EXPECT_FALSE(handle("Pi").isStringTypePointer());
    EXPECT_TRUE(handle("c").isCharTypePointer());
    EXPECT_TRUE(handle("Kc").isCharTypePointer());
    EXPECT_EQ("const char*", str(handle("PKc").getTypeVisibleName()));
    EXPECT_EQ("char[0..7]", str(handle("[0..7]c").getTypeVisibleName()));
    EXPECT_EQ("const Foo<3>", str(handle("K3FooILi3EE").getTypeVisibleName()));
    EXPECT_EQ("3Foo", str(handle("3FooILi3EE").getTypeTemplateName()));
    EXPECT_EQ("3Foo", str(handle("T:3FooILi3EE").getTypeTemplateName()));
    // A typedef is looked through for the template name but a const layer is not. Callers that may
    // meet const types need the bare variant, checked next.
    EXPECT_TRUE(handle("K3FooILi3EE").getTypeTemplateName().isNull());
    EXPECT_EQ("3Foo", str(handle("K3FooILi3EE").getBareTypeTemplateName()));
}

TEST_F(TypePointerTest, SuperclassByTag) {
    b.compound(Type::kClass, "9sc_module", "sc_module", 4);
    b.compound(Type::kClass, "3abcIiE", "abc<int>", 4);
    b.compound(Type::kClass, "4abcd", "abcd", 4);
    b.compound(Type::kClass, "5First", "First", 4).base("4abcd");
    b.compound(Type::kClass, "6Module", "Module", 4).base("9sc_module");
    // The order of the bases shapes the search: First leads to abcd, Module leads to sc_module,
    // and abc<int> comes last as a direct base.
    b.compound(Type::kClass, "4Leaf", "Leaf", 4).base("5First").base("6Module").base("3abcIiE");
    b.referring(Type::kConst, "K4Leaf", "4Leaf");
    // The match lies two levels up and behind the second base, so the search has to leave the
    // fruitless branch through First and go on.
    EXPECT_TRUE(handle("4Leaf").getSuperclassByTag("sc_module") == handle("9sc_module"));
    // The tag abc matches abc<int> without its arguments, but it must not match abcd, which is
    // also among the ancestors. The const layer on the starting class is stripped first.
    EXPECT_TRUE(handle("K4Leaf").getSuperclassByTag("abc") == handle("3abcIiE"));
    EXPECT_TRUE(handle("4Leaf").getSuperclassByTag("abcd") == handle("4abcd"));
    // The search includes the class it starts from, so a class counts as its own superclass here.
    EXPECT_TRUE(handle("4Leaf").getSuperclassByTag("Leaf") == handle("4Leaf"));
    // A mere prefix is no match: ab begins both abc<int> and abcd, and neither is returned.
    EXPECT_TRUE(handle("4Leaf").getSuperclassByTag("ab").isNull());
    EXPECT_TRUE(handle("4Leaf").getSuperclassByTag(nullptr).isNull());
    EXPECT_TRUE(handle("i").getSuperclassByTag("").isNull());
    EXPECT_TRUE(handle("4Leaf").isTemplateSubclassOf("Module"));
    EXPECT_FALSE(handle("6Module").isTemplateSubclassOf("First"));
    // The database offers the same question with the handle as an argument, and has to agree with
    // the handle's own answer.
    EXPECT_TRUE(b.data()->typeIsTemplateSubclassOf(handle("4Leaf"), "abc"));
    EXPECT_FALSE(b.data()->typeIsTemplateSubclassOf(handle("4abcd"), "abc"));
}

TEST_F(TypePointerTest, SuperclassSearchEndsInBasesThatLeadBackIntoThemselves) {
    // A damaged file: each class derives twice from the next and the last
    // from the first; the search is cut off instead of going on for ever.
    b.compound(Type::kClass, "1A", "A", 4).base("1B").base("1B");
    // Bases are given by name, so 1A could refer to 1B before that record existed. With two bases
    // on both sides the number of paths doubles per level, about a million after 20 levels, so the
    // search needs a bound on its total work and not just on a generous depth.
    b.compound(Type::kClass, "1B", "B", 4).base("1A").base("1A");
    EXPECT_TRUE(handle("1A").getSuperclassByTag("none").isNull());
    // The cut-off does not cost answers that lie close by: B is a direct base and is still found.
    EXPECT_TRUE(handle("1A").getSuperclassByTag("B") == handle("1B"));
}

TEST_F(TypePointerTest, OwnFieldsAndImmediateBases) {
    b.compound(Type::kClass, "4Base", "Base", 4).field("inherited", "i", 0);
    // The inherited field lives in the record of 4Base and the derived record lists just its own
    // field. This is what separates the own-field search from one that would walk the bases.
    b.compound(Type::kClass, "3Der", "Der", 8).base("4Base").field("own", "i", 4);
    EXPECT_EQ("own", str(handle("3Der").findOwnField("own").getFieldName()));
    const TypePointer::FieldIterator inherited = handle("3Der").findOwnField("inherited");
    EXPECT_TRUE(inherited.atEnd());
    // A search that finds nothing keeps the handle.
    EXPECT_TRUE(inherited.getTypePointer() == handle("3Der"));
    EXPECT_TRUE(handle("3Der").findImmediateBaseClass("4Base").getBaseClassTypePointer() ==
                handle("4Base"));
    // A null name and a name that is no base both give a finished iterator, so the caller needs a
    // single test.
    EXPECT_TRUE(handle("3Der").findImmediateBaseClass(nullptr).atEnd());
    EXPECT_TRUE(handle("3Der").findImmediateBaseClass("5Other").atEnd());
    // The calls below return plain record pointers instead of handles, and are made with the
    // builder's database bound as the current one. The binding lasts to the end of the test.
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(nullptr, handle("3Der").getImmediateBaseClass(nullptr));
    EXPECT_NE(nullptr, handle("3Der").getOwnField("own"));
    EXPECT_NE(nullptr, handle("3Der").getExactCompoundType());
    EXPECT_EQ(nullptr, handle("i").getCompoundType());
}

TEST_F(TypePointerTest, SourcePositions) {
    b.compound(Type::kClass, "4Item", "Item", 4);
    b.compound(Type::kClass, "N2ns4ItemE", "Item", 4);
    b.compound(Type::kClass, "5Plain", "Plain", 4);
    b.compound(Type::kClass, "7Nowhere", "Nowhere", 4);
    // The arguments are the visible name, the mangled name of the type it stands for, the file and
    // the line. Two classes share the tag Item, and one of them gets two positions, so the later
    // queries have something to choose from.
    b.typeName("Item", "4Item", "/src/a/item.h", 10);
    b.typeName("Item", "N2ns4ItemE", "/src/b/other.h", 20);
    b.typeName("Item", "N2ns4ItemE", "/src/c/item.h", 30);
    b.typeName("Alias", "5Plain", "/src/alias.h", 5);
    unsigned long line = 0;
    EXPECT_EQ("/src/a/item.h", str(handle("4Item").getFileAndLine(&line)));
    EXPECT_EQ(10ul, line);
    // The entry is called Alias, not Plain, so it can be found through the mangled name of its
    // type but not through the tag.
    EXPECT_EQ("/src/alias.h", str(handle("5Plain").getFileAndLine(&line)));
    EXPECT_EQ(5ul, line);
    // No entry refers to this class by its mangled name, and none carries its tag, so neither way
    // of searching finds a position.
    EXPECT_TRUE(handle("7Nowhere").getFileAndLine(&line).isNull());
    // By tag when the mangled name is unknown to the typenames: a class
    // whose name nobody names is found by its tag.
    b.compound(Type::kClass, "5Other", "Item", 4);
    // This class was added last and has no entry of its own. Its tag is Item, and the first entry
    // under that name supplies the position.
    EXPECT_EQ("/src/a/item.h", str(handle("5Other").getFileAndLine(&line)));
    // In a file: the records of the tag (every class of that tag, in table
    // order: a, c, b), the first whose file has the wanted last component,
    // else the last one with a file.
    EXPECT_EQ("/src/a/item.h", str(handle("N2ns4ItemE").getFileAndLineInFile("/x/item.h", &line)));
    EXPECT_EQ(10ul, line);
    EXPECT_EQ("/src/b/other.h", str(handle("N2ns4ItemE").getFileAndLineInFile("other.h", &line)));
    EXPECT_EQ(20ul, line);
    // No file is called none.h, so the fallback applies: with the order a, c, b the last entry is
    // the one in /src/b/other.h.
    EXPECT_EQ("/src/b/other.h", str(handle("N2ns4ItemE").getFileAndLineInFile("none.h", &line)));
    b.typeName("Lone", "7Nowhere", "", 1);
    EXPECT_TRUE(
        TypePointer(b.data(), String("7Nowhere")).getFileAndLineInFile("a.h", &line).isNull());
    EXPECT_EQ("/src/a/item.h", str(handle("4Item").getFileAndLineInFile("", &line)));
}

}  // namespace
}  // namespace types_test
