// Type records: references, builtin kinds and renaming, enumerators, the
// method signature, visible name and icon, equality of records and of their
// lists, location expressions of variables, template names, and the
// one-line dumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "types/TypeRecords.h"
#include "types/TypeVisitors.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::impl::TypeUtilities;

// These tests work on the records themselves rather than on handles. Records are built through b,
// fetched as raw pointers by type() or through the index or handle the builder returns, and
// questioned while a SetCurrentTypesData object keeps the database bound, since names and
// references are resolved against the current database. Some tests switch registration off to
// build several records under one name and compare them. Unlike the handle tests, nothing is
// registered in advance, so a test adds even its builtins itself.
class TypeRecordsTest : public TypesTest {
  protected:
    // The record of a type of the builder's database (bound for the test).
    Type* type(const char* name) { return b.data()->getTypeByMangledName(name); }

    TypesBuilder b;
};

TEST_F(TypeRecordsTest, BindingsEndInAnyOrder) {
    using _jyx_telva_utl::indexed_memory::IndexedMemory;
    // A second database is needed so that two different bindings can overlap and the current one
    // can be told apart from the other.
    TypesBuilder other;
    TypesData* a = b.data();
    TypesData* c = other.data();
    {
        // Binding a null database is allowed: the object then tests false and nothing is current.
        SetCurrentTypesData none(nullptr);
        EXPECT_FALSE(none);
        EXPECT_EQ(nullptr, TypesData::current.get());
    }
    // A then B, ended A then B.
    auto first = std::make_unique<SetCurrentTypesData>(a);
    // The bindings are held by unique_ptr because automatic variables would end in reverse order
    // of their creation, and the test needs the other order too.
    auto second = std::make_unique<SetCurrentTypesData>(c);
    EXPECT_TRUE(*first);
    // Ending the older binding first must leave the newer one in force. A binding that blindly
    // restored what it found at its start would go wrong in this order.
    first.reset();
    EXPECT_EQ(c, TypesData::current.get());
    // The current types database and the current indexed memory form a pair and have to change
    // together.
    EXPECT_EQ(c->getIndexedMemory(), IndexedMemory::current.get());
    second.reset();
    // After the last binding ends nothing is current. In particular the first database does not
    // come back, as its binding is already over.
    EXPECT_EQ(nullptr, TypesData::current.get());
    EXPECT_EQ(nullptr, IndexedMemory::current.get());
    // A then B, ended B then A.
    first = std::make_unique<SetCurrentTypesData>(a);
    second = std::make_unique<SetCurrentTypesData>(c);
    // In nested order the older binding is still alive, so its database becomes current again,
    // together with its memory.
    second.reset();
    EXPECT_EQ(a, TypesData::current.get());
    EXPECT_EQ(a->getIndexedMemory(), IndexedMemory::current.get());
    first.reset();
    EXPECT_EQ(nullptr, TypesData::current.get());
}

TEST_F(TypeRecordsTest, ReferenceWordsBelow0x4000000AreIdentifiers) {
    SetCurrentTypesData bind(b.data());
    EXPECT_FALSE(TypeUtilities::isStringID(0));
    // The boundary is exact: 0x3FFFFFF is the largest identifier and 0x4000000 the first word that
    // counts as a string handle.
    EXPECT_FALSE(TypeUtilities::isStringID(0x3FFFFFF));
    EXPECT_TRUE(TypeUtilities::isStringID(0x4000000));
    b.builtin(Type::kInt, "i", 4);
    TypeReference identifier{0x3FFFFFF};
    // An identifier has no text, so there is neither a name to return nor a name by which to find
    // a type.
    EXPECT_EQ(nullptr, identifier.getName());
    EXPECT_EQ(nullptr, identifier.getType());
    TypeReference none{0};
    EXPECT_EQ(nullptr, none.getType());
    // A string reference finds its type by looking its text up, so this depends on the builtin i
    // registered above.
    TypeReference named{b.text("i")};
    EXPECT_EQ("i", str(named.getName()));
    EXPECT_EQ(type("i"), named.getType());
    // A handle that names no string is no name.
    TypeReference damaged{0x4000000 | 0x3FFFFF0};
    // The word lies in the range of string handles, so the range test alone does not reject it.
    // getName() has to check that a string is really there and answer null if not.
    EXPECT_EQ(nullptr, damaged.getName());
}

TEST_F(TypeRecordsTest, TypedefActualNameSkipsEveryLeadingPrefix) {
    // Both prefixes are removed, not just the first. The same letters later in a name, as in xT:,
    // are left in place.
    EXPECT_EQ("x", str(TypedefSupport::getActualName("T:T:x")));
    EXPECT_EQ("", str(TypedefSupport::getActualName("T:")));
    EXPECT_EQ("xT:", str(TypedefSupport::getActualName("xT:")));
    EXPECT_EQ(nullptr, TypedefSupport::getActualName(nullptr));
}

TEST_F(TypeRecordsTest, BuiltinKindsFollowTheNameAndFallBackOnTheRecordKind) {
    struct Case {
        Type::Kind kind;
        const char* name;
        // The number getBuiltinKind() is expected to return. It is not the record's Type::Kind: d
        // and f are both kFloat but give 5 and 6.
        int builtinKind;
        const char* visible;
    };
    // Known names decide by themselves, such as h for 7 or e for 4. Names that are not known fall
    // back on the record kind: Cx as kInt gives 1, zz as kFloat gives 6 and q as kBool gives 2. A
    // complex type with an unknown name gives 0 but is still shown as complex.
    const std::vector<Case> cases = {
        {Type::kInt, "i", 1, "int"},
        {Type::kInt, "h", 7, "unsigned char"},
        {Type::kInt, "a", 8, "signed char"},
        {Type::kInt, "c", 9, "char"},
        {Type::kInt, "y", 12, "unsigned long long"},
        {Type::kInt, "Cx", 1, "int"},
        {Type::kInt, "ii", 1, "int"},
        {Type::kFloat, "d", 5, "double"},
        {Type::kFloat, "f", 6, "float"},
        {Type::kFloat, "zz", 6, "float"},
        {Type::kBool, "b", 2, "bool"},
        {Type::kBool, "q", 2, "bool"},
        {Type::kComplex, "Cd", 18, "complex"},
        {Type::kComplex, "cq", 0, "complex"},
        {Type::kFloat, "e", 4, "long double"},
    };
    SetCurrentTypesData bind(b.data());
    for (const Case& c : cases) {
        // The size 99 fits none of these types, so the expected kinds cannot have been worked out
        // from the size.
        b.builtin(c.kind, c.name, 99);
        const Type* t = type(c.name);
        // An assertion that stops the test is used here because the next lines use the pointer.
        ASSERT_NE(nullptr, t) << c.name;
        EXPECT_EQ(c.builtinKind, BuiltinType::getBuiltinKind(t)) << c.name;
        EXPECT_EQ(c.visible, str(BuiltinType::getVisibleNameFromPhysicalName(t))) << c.name;
    }
    // A typedef is classified by its target's name.
    b.referring(Type::kTypedef, "T:uchar", "h");
    // The typedef's own name matches no builtin, so the 7 can come only from its target h, the
    // unsigned char.
    EXPECT_EQ(7, BuiltinType::getBuiltinKind(type("T:uchar")));
    EXPECT_TRUE(type("h")->isCharType());
    EXPECT_FALSE(type("i")->isCharType());
}

TEST_F(TypeRecordsTest, SetNameRenamesAndBringsSizesInLine) {
    SetCurrentTypesData bind(b.data());
    // The three records start with the wrong size 99, and both integers with the unsigned flag
    // set, so a correction made by the renaming is visible.
    b.builtin(Type::kFloat, "float", 99);
    b.builtin(Type::kInt, "int", 99, true);
    b.builtin(Type::kInt, "char", 99, true);
    Type* f = type("float");
    // The records are looked up under their old names and then renamed through the pointer.
    // Renaming to d also sets the size to 8.
    f->setName("d");
    EXPECT_EQ("d", str(f->getName()));
    EXPECT_EQ(8u, static_cast<BuiltinType*>(f)->size);
    auto* i = static_cast<IntType*>(type("int"));
    i->setName("i");
    EXPECT_EQ(4u, i->size);
    // Renaming to i sets the size to 4 and clears the flag as well, since i stands for the signed
    // int.
    EXPECT_EQ(0, i->isUnsigned);
    // "c" keeps the flag.
    auto* c = static_cast<IntType*>(type("char"));
    c->setName("c");
    // For c the size becomes 1 but the flag stays, because plain char can be signed or unsigned.
    EXPECT_EQ(1u, c->size);
    EXPECT_EQ(1, c->isUnsigned);
    EXPECT_TRUE(c->isUnsignedType());
    // Renaming to the same text keeps the string.
    const uint32_t before = c->name;
    c->setName("c");
    // The stored string handle is compared, not the text: setting an equal name must not replace
    // the string with a new one.
    EXPECT_EQ(before, c->name);
}

TEST_F(TypeRecordsTest, EnumeratorNamesByValueAndByText) {
    SetCurrentTypesData bind(b.data());
    // ONE and AGAIN share the value 1, so a lookup by value has two candidates and the order of
    // the list decides between them.
    b.enumeration("4Mode", "Mode", {{"NONE", 0}, {"ONE", 1}, {"SIXTEEN", 16}, {"AGAIN", 1}});
    const auto* e = static_cast<const EnumType*>(type("4Mode"));
    // The first enumerator with the value wins, so AGAIN is not returned. The number selects the
    // overload that gives null for an unknown value, while the overload for text hands the text
    // back.
    EXPECT_EQ("ONE", str(e->getEnumNameByValue(1u)));
    EXPECT_EQ(nullptr, e->getEnumNameByValue(7u));
    // Text without a leading number reads as 0, which is the value of NONE. Leading blanks, a sign
    // and trailing characters are tolerated, so the next line reads 1.
    EXPECT_EQ("NONE", str(e->getEnumNameByValue("abc")));
    EXPECT_EQ("ONE", str(e->getEnumNameByValue("  +1xyz")));
    EXPECT_EQ("7", str(e->getEnumNameByValue("7")));
    // The prefix 0x is optional: 0x10 and 10 both read as 16.
    EXPECT_EQ("SIXTEEN", str(e->getEnumNameByHexValue("0x10")));
    EXPECT_EQ("SIXTEEN", str(e->getEnumNameByHexValue("10")));
    // Unlike the decimal lookup, text that is no hexadecimal number is handed back unchanged
    // instead of being read as 0.
    EXPECT_EQ("zz", str(e->getEnumNameByHexValue("zz")));
    EXPECT_EQ(4u, e->getSize());
}

TEST_F(TypeRecordsTest, MethodSignaturesVisibleNamesAndIcons) {
    SetCurrentTypesData bind(b.data());
    b.builtin(Type::kInt, "i", 4);
    b.builtin(Type::kFloat, "d", 8);
    b.pointer("P3Foo", "3Foo");
    b.functionType("F", "v", {});
    // The first parameter is the pointer to the object. Signatures and visible names leave it out,
    // so M:1 shows up as taking an int and a double.
    b.functionType("M:1", "v", {"P3Foo", "i", "d"}, false, "3Foo");
    b.functionType("M:2", "v", {"P3Foo"}, false, "3Foo");
    // The low four bits work inverted, with a clear bit meaning that the property holds. 0x0E
    // clears bit 0 for static, 0x0D clears bit 1 for virtual and 0x0B clears bit 2 for const. The
    // method kind sits above them: 0 is a constructor, 1 a destructor and 2 an ordinary method.
    const uint16_t staticPlain = 0x0E | (2 << 4);  // static, not virtual/const/volatile
    const uint16_t memberConst = 0x0B | (2 << 4);  // not static, const
    const uint16_t constructor = 0x0F;             // kind 0
    const uint16_t destructor = 0x0D | (1 << 4);   // virtual destructor
    b.compound(Type::kClass, "3Foo", "Foo", 4)
        .method("f", "F", staticPlain)
        .method("g", "M:1", memberConst)
        .method("Foo", "M:1", constructor)
        .method("~Foo", "M:2", destructor)
        .method("lost", "nothing", memberConst);
    const auto* foo = static_cast<const CompoundType*>(type("3Foo"));
    const CompoundTypeMethod* f = foo->getProperMethod("f");
    const CompoundTypeMethod* g = foo->getProperMethod("g");
    const CompoundTypeMethod* ctor = foo->getProperMethod("Foo");
    const CompoundTypeMethod* dtor = foo->getProperMethod("~Foo");
    const CompoundTypeMethod* lost = foo->getProperMethod("lost");
    // The five lookups must all succeed before any of the pointers is used, so this stops the test
    // on a null.
    ASSERT_TRUE(f && g && ctor && dtor && lost);
    // Inside the brackets a letter has a fixed place: s first for static, v second for virtual, C
    // third for const, and C or D last for a constructor or destructor. The physical names of the
    // parameters follow, hence id for i and d.
    EXPECT_EQ("f[s____]", str(f->getSignature()));
    EXPECT_EQ("g[__C__]id", str(g->getSignature()));
    EXPECT_EQ("Foo[____C]id", str(ctor->getSignature()));
    EXPECT_EQ("~Foo[_v__D]", str(dtor->getSignature()));
    // The function type called nothing has no record. The signature still carries the flags, and
    // the parameter list is simply left out.
    EXPECT_EQ("lost[__C__]", str(lost->getSignature()));
    EXPECT_EQ("f()", str(f->getVisibleName(true)));
    EXPECT_EQ("g(int, double)", str(g->getVisibleName(true)));
    EXPECT_EQ("g()", str(g->getVisibleName(false)));
    // The visible name replaces the class name by a fixed word. A constructor keeps its
    // parentheses whether or not parameters are wanted, while a destructor has none even when they
    // are.
    EXPECT_EQ("Constructor()", str(ctor->getVisibleName(false)));
    EXPECT_EQ("Constructor(int, double)", str(ctor->getVisibleName(true)));
    EXPECT_EQ("Destructor", str(dtor->getVisibleName(true)));
    EXPECT_EQ("lost()", str(lost->getVisibleName(true)));
    EXPECT_EQ("method", str(f->getIconName()));
    EXPECT_EQ("constructor", str(ctor->getIconName()));
    EXPECT_EQ("destructor", str(dtor->getIconName()));
    // 0x0C clears bits 0 and 1, so the method is marked static as well as virtual, and the icon
    // follows the virtual mark.
    b.compound(Type::kClass, "3Bar", "Bar", 4).method("v", "F", 0x0C | (2 << 4));
    EXPECT_EQ("virtual_method",
              str(static_cast<CompoundType*>(type("3Bar"))->getProperMethod("v")->getIconName()));
    EXPECT_EQ(nullptr, foo->getProperMethod("absent"));
    EXPECT_EQ(nullptr, lost->getFunctionType());
}

TEST_F(TypeRecordsTest, FunctionEqualityNeedsBothParameterListsToEndTogether) {
    SetCurrentTypesData bind(b.data());
    // The functions built here agree in names, position and addresses, so the number of parameters
    // is the one thing that can make them differ.
    auto make = [this](const char* name, int parameters) {
        FunctionBuilder f = b.function(name, "f()", "i", "/src/a.cc", 3, 0x10, 0x20);
        for (int i = 0; i < parameters; ++i)
            f.parameter(("p" + std::to_string(i)).c_str(), "i", "/src/a.cc", 3);
        return TypeUtilities::derefObject(f.done());
    };
    // With registration off, several records can be built under the same mangled name. They are
    // reached through the handle the builder returns instead of by name.
    b.setRegistration(false);
    const Function* three = make("_Z1fiii", 3);
    const Function* four = make("_Z1fiii", 4);
    const Function* threeAgain = make("_Z1fiii", 3);
    // The shorter list stands once on the left and once on the right. A comparison that stopped at
    // the end of one side would call one of these pairs equal.
    EXPECT_FALSE(*three == *four);
    EXPECT_FALSE(*four == *three);
    EXPECT_TRUE(*three == *threeAgain);
    EXPECT_FALSE(Function::equal(three, nullptr));
    EXPECT_TRUE(Function::equal(three, three));
    // Demangled names are not compared; the load shift is.
    const Function* other = TypeUtilities::derefObject(
        b.function("_Z1fiii", "other", "i", "/src/a.cc", 3, 0x10, 0x20).done());
    // Sharing the parameter list of the first function removes that difference, which leaves the
    // demangled name as the one under test.
    const_cast<Function*>(other)->parameters = three->parameters;
    EXPECT_TRUE(*other == *three);
    const_cast<Function*>(other)->loadShift = 4;
    EXPECT_FALSE(*other == *three);
}

TEST_F(TypeRecordsTest, RecordEqualityByTheComparedFields) {
    SetCurrentTypesData bind(b.data());
    b.setRegistration(false);
    // The result is fetched by index, as all these enumerations are called 1E and a lookup by name
    // could not tell them apart.
    auto enumOf = [this](std::initializer_list<std::pair<const char*, uint32_t>> values) {
        return TypeUtilities::derefType(b.enumeration("1E", "E", values).getIndex());
    };
    EXPECT_TRUE(*enumOf({{"A", 1}, {"B", 2}}) == *enumOf({{"A", 1}, {"B", 2}}));
    // The first entries agree and one list is longer. Both directions are tested so that the
    // missing end is noticed on either side.
    EXPECT_FALSE(*enumOf({{"A", 1}, {"B", 2}}) == *enumOf({{"A", 1}}));
    EXPECT_FALSE(*enumOf({{"A", 1}}) == *enumOf({{"A", 1}, {"B", 2}}));
    EXPECT_FALSE(*enumOf({{"A", 1}}) == *enumOf({{"A", 3}}));
    // Sizes: none recorded reads as 4, and equals a recorded 4.
    auto sized = [this](uint8_t size) {
        return static_cast<EnumType*>(TypeUtilities::derefType(
            b.enumeration("1E", "E", {{"A", 1}}, nullptr, size).getIndex()));
    };
    EXPECT_EQ(4u, sized(0)->getSize());
    EXPECT_EQ(1u, sized(1)->getSize());
    EXPECT_EQ(8u, sized(8)->getSize());
    // The call through the base type must give the same recorded size as the call on the
    // enumeration itself.
    EXPECT_EQ(2u, static_cast<Type*>(sized(2))->getSize());
    EXPECT_TRUE(*sized(0) == *sized(4));
    EXPECT_FALSE(*sized(1) == *sized(4));
    EXPECT_FALSE(*sized(2) == *sized(8));
    // Size and field name are the two things varied, so the three checks below show that either
    // one alone makes two classes unequal.
    auto classOf = [this](uint32_t size, const char* field) {
        return TypeUtilities::derefType(
            b.compound(Type::kStruct, "1S", "S", size).field(field, "i", 0).done().getIndex());
    };
    EXPECT_TRUE(*classOf(4, "x") == *classOf(4, "x"));
    EXPECT_FALSE(*classOf(4, "x") == *classOf(8, "x"));
    EXPECT_FALSE(*classOf(4, "x") == *classOf(4, "y"));
    // Other kinds: kind and name alone.
    EXPECT_TRUE(*TypeUtilities::derefType(b.pointer("Pi", "i").getIndex()) ==
                *TypeUtilities::derefType(b.pointer("Pi", "c").getIndex()));
    // Both records are called Pi, but one is a pointer and the other a reference, and the kind is
    // enough to tell them apart.
    EXPECT_FALSE(*TypeUtilities::derefType(b.pointer("Pi", "i").getIndex()) ==
                 *TypeUtilities::derefType(b.referring(Type::kReference, "Pi", "i").getIndex()));
    // Two null pointers do not count as equal, so a true result means that two records were really
    // there.
    EXPECT_FALSE(Type::equal(nullptr, nullptr));
}

TEST_F(TypeRecordsTest, LoadedLocationOfFixedAddressVariablesTakesTheShift) {
    // The object file set here applies to the variables added after it, until noObjectFile() ends
    // that. The order of these calls decides which variables get a shift.
    b.objectFile("/lib/libx.so", "DWARF", 0x40001000, 0);
    b.variable("g", "g", "i", "/src/a.cc", 1, addressLocation(0x2000), 1);
    b.variable("s", "s", "i", "/src/a.cc", 2, addressLocation(0x2004), 3);
    b.variable("noLocation", "noLocation", "i", "/src/a.cc", 3, {}, 1);
    b.noObjectFile();
    b.variable("unshifted", "unshifted", "i", "/src/a.cc", 4, addressLocation(0x2008), 1);
    SetCurrentTypesData bind(b.data());
    const Bytes global = addressLocation(0x2000);
    const _jyx_telva_utl::ByteBlock g =
        b.data()->getVariableByMangledName("g")->getLoadedValueLocationExpr();
    // The result must be longer than the plain location, since the shift is appended. The
    // assertion also keeps the comparison and the access to the last byte within the block.
    ASSERT_GT(g.getLength(), global.size());
    // The variable's own expression comes first and unchanged. The shift follows, and the closing
    // operator adds the two values left on the expression stack.
    EXPECT_EQ(0, std::memcmp(g.getData(), global.data(), global.size()));
    EXPECT_EQ(0x22, g.getData()[g.getLength() - 1]);  // DW_OP_plus
    EXPECT_GT(b.data()->getVariableByMangledName("s")->getLoadedValueLocationExpr().getLength(),
              global.size());
    // Without an object file there is nothing to add, so the length is that of the plain location.
    EXPECT_EQ(
        global.size(),
        b.data()->getVariableByMangledName("unshifted")->getLoadedValueLocationExpr().getLength());
    // No location: the shift alone.
    EXPECT_GT(
        b.data()->getVariableByMangledName("noLocation")->getLoadedValueLocationExpr().getLength(),
        0u);
}

TEST_F(TypeRecordsTest, BlocksParentsAndVariablesDepthFirst) {
    SetCurrentTypesData bind(b.data());
    // The list in front gives the path to the block: an empty one is the function's outermost
    // block, {0} its first inner block, {0, 0} the first block inside that, and {1} the second
    // inner block.
    const auto handle = b.function("_Z1fv", "f()", "v", "/src/a.cc", 3, 0x10, 0x20)
                            .local({}, "a", "i")
                            .local({0}, "b", "i")
                            .local({0, 0}, "c", "i")
                            .local({1}, "d", "i")
                            .local({}, "e", "i")
                            .done();
    const Function* f = TypeUtilities::derefObject(handle);
    const Block* outermost = f->getFunctionBlock();
    ASSERT_NE(nullptr, outermost);
    EXPECT_EQ(nullptr, outermost->getParentBlock());
    EXPECT_EQ(f, outermost->getParentFunction());
    // Collects the names in the order in which the variables are delivered, so the order of the
    // walk can be checked as one string.
    struct Names : _jyx_telva_utl::OutIterator<const Variable*> {
        void push(const Variable* v) override { names += str(v->getMangledName()); }
        std::string names;
    } names;
    outermost->getVariables(names);
    // A block gives all its own variables before its inner blocks are entered. So e comes right
    // after a although it was added last, then b and the c nested below it, and finally d from the
    // second inner block.
    EXPECT_EQ("aebcd", names.names);
    const Variable* global = TypeUtilities::derefObject(
        b.variable("g", "g", "i", "/src/a.cc", 1, addressLocation(0x2000)));
    // A variable built outside a function has no parent of either sort, and both queries answer
    // null.
    EXPECT_EQ(nullptr, global->getParentFunction());
    EXPECT_EQ(nullptr, global->getParentBlock());
}

TEST_F(TypeRecordsTest, TemplateNamesAndIntegerArgumentsFromTheMangledName) {
    SetCurrentTypesData bind(b.data());
    b.compound(Type::kClass, "11mb_register", "mb_register", 4);
    // The mangled name holds the namespace 2sc, the name 6sc_int and the argument Li8E. The
    // template name keeps just the middle part, and the integer argument is read as 8.
    b.compound(Type::kClass, "N2sc6sc_intILi8EEE", "sc_int<8>", 4);
    b.referring(Type::kTypedef, "T:reg", "11mb_register");
    b.plain(Type::kVoid, "v");
    EXPECT_EQ("11mb_register", str(type("11mb_register")->getTemplateName()));
    // The typedef is looked through, so the name is that of its target and not the typedef's own.
    EXPECT_EQ("11mb_register", str(type("T:reg")->getTemplateName()));
    EXPECT_EQ("6sc_int", str(type("N2sc6sc_intILi8EEE")->getTemplateName()));
    EXPECT_EQ(8, type("N2sc6sc_intILi8EEE")->getIntegerTemplateArgument());
    // Zero means that there is no integer argument, so it cannot be told apart from an argument
    // that really is 0.
    EXPECT_EQ(0, type("11mb_register")->getIntegerTemplateArgument());
    EXPECT_TRUE(type("v")->getTemplateName().isNull());
}

TEST_F(TypeRecordsTest, StringTypesArePointersToCharacters) {
    SetCurrentTypesData bind(b.data());
    b.builtin(Type::kInt, "c", 1);
    b.builtin(Type::kInt, "i", 4);
    b.referring(Type::kConst, "Kc", "c");
    b.referring(Type::kTypedef, "T:ch", "Kc");
    b.pointer("Pc", "c");
    // Below the pointer lie a typedef, then a const, then the character type. These layers are
    // looked through when the target is tested.
    b.pointer("PKc", "T:ch");
    b.pointer("Pi", "i");
    b.referring(Type::kTypedef, "T:str", "Pc");
    EXPECT_TRUE(type("Pc")->isStringType());
    EXPECT_TRUE(type("PKc")->isStringType());
    EXPECT_FALSE(type("Pi")->isStringType());
    // Layers outside the pointer are not looked through: the record of the typedef is no string
    // type itself. A caller with a record has to strip the typedef first, whereas a TypePointer
    // handle does so by itself.
    EXPECT_FALSE(type("T:str")->isStringType());
    EXPECT_FALSE(type("c")->isStringType());
}

TEST_F(TypeRecordsTest, RecordDumpLines) {
    b.objectFile("/build/a.out", "DWARF", 0x1000, 0);
    b.builtin(Type::kInt, "i", 4);
    // The line is given as 0x12 because the dump prints line numbers in hexadecimal.
    const auto info = b.typeName("size", "i", "/src/a.h", 0x12);
    const auto variable = b.variable("g", "g", "i", "/src/a.cc", 7, {}, 1, 2);
    const auto function = b.function("_Z1fi", "f(int)", "i", "/src/a.cc", 9, 0x100, 0x140)
                              .parameter("x", "i", "/src/a.cc", 9, {0x91, 0x08}, 5)
                              .frameBase({0x55})
                              .local({}, "l", "i")
                              .done();
    SetCurrentTypesData bind(b.data());
    // The dump gives the handle of a type's name in another format than the other string handles,
    // so this one is prepared with hexText() and the rest in decimal.
    const std::string i = hexText(handleOfText("i"));
    const std::string sa = std::to_string(handleOfText("/src/a.cc"));
    const std::string text = capture([&](OutputStream& out) {
        // The number passed to print() becomes the label at the start of the line.
        TypeUtilities::derefObject(info)->print(out, 0x1F);
        TypeUtilities::derefObject(variable)->print(out, 0x20);
    });
    const std::string g = std::to_string(handleOfText("g"));
    // Both lines are compared in full, so a change in spacing or field order fails here. The
    // variable has no shift recorded, which prints as (NULL) with handle 0.
    EXPECT_EQ("Name 0x1F: size (" + std::to_string(handleOfText("size")) + ") for type i (" + i +
                  ") file /src/a.h (" + std::to_string(handleOfText("/src/a.h")) + ") line 0x12\n" +
                  "Variable 0x20: g (" + g + ") demangled=g (" + g + ") type i (" + i +
                  ") file /src/a.cc (" + sa + ") line 0x7 kind=0x1 linkage=0x2 shift=(NULL) (0)\n",
              text);
    const std::string functionText =
        capture([&](OutputStream& out) { TypeUtilities::derefObject(function)->print(out, 1); });
    EXPECT_NE(std::string::npos,
              functionText.find("Function 0x1: _Z1fi (" + std::to_string(handleOfText("_Z1fi")) +
                                ") demangled="));
    // The address range comes from the function and the value after the @ from the object file set
    // at the start of the test.
    EXPECT_NE(
        std::string::npos,
        functionText.find(" line 0x9 linkage=0x0 address=0x100:0x140 @0x1000 frame_base=0x55"));
    EXPECT_NE(std::string::npos, functionText.find("\n  parameter x ("));
    EXPECT_NE(std::string::npos, functionText.find(" kind=0x5 address=0x9108 ("));
    // The local variables follow the parameters as a block in braces, with the same line format as
    // a global variable, and the dump ends with the closing brace on its own line.
    EXPECT_NE(std::string::npos, functionText.find("{\nVariable 0x0: l ("));
    EXPECT_EQ("}\n", functionText.substr(functionText.size() - 2));
}

}  // namespace
}  // namespace types_test
