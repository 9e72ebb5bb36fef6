// The naming step: temporary names patched with fingerprints, the
// fingerprints themselves, generated names of unnamed records, and the
// replacement of identifiers by names (typedefs transparent, cycles ended).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/GeneratedNames.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::patchTemporaryGeneratedMangledName;
using _jyx_telva_v2::types::impl::ObjectByIndex;
using _jyx_telva_v2::types::impl::TypeUtilities;

// Builds type records by hand, most of them without names, and checks the names and fingerprints
// they end up with. The first test calls the patching function directly with a fixed fingerprint;
// the others share a fixture holding a TypesBuilder and an identifier table. Their usual path is
// to create a record, set its references to either a stored text or an identifier, run
// doReplaceIDsByNames on it and read back the name. A SetCurrentTypesData binding for the
// builder's database must be in scope while the naming step runs and names are read, which the
// helpers named and nameOf see to themselves.
TEST(PatchTemporaryNameTest, Examples) {
    const uint64_t u = 0x1234;
    const std::string r = "10._0000000000001234";
    struct Case {
        const char* name;
        std::string expected;
    };
    // A temporary piece is a length followed by that many characters starting with "._". In
    // "N3._13._2E" the first 3 covers "._1" and the next 3 covers "._2", so two pieces are
    // replaced while N and E stay. Ordinary pieces such as 3foo are copied unchanged.
    for (const Case& c : std::vector<Case>{
             {"3._1", r},
             {"N3foo3._7E", "N3foo" + r + "E"},
             {"N3._13._2E", "N" + r + r + "E"},
             {"a9._b", "a9._b"},  // the digit counts past the end
             {"N3foo4barE", "N3foo4barE"},
             {"._x", "._x"},      // "._" with no digit in front
             {"x0._y", "x0._y"},  // 0 is no length
             {"", r},
         }) {
        EXPECT_EQ(c.expected, str(patchTemporaryGeneratedMangledName(c.name, u))) << c.name;
    }
    // A null name gives the same result as an empty one: the bare fingerprint piece.
    EXPECT_EQ(r, str(patchTemporaryGeneratedMangledName(nullptr, u)));
    // All 64 bits of the fingerprint are written as sixteen hex digits; the value 0x1234 above is
    // padded with zeros to the same width.
    EXPECT_EQ("10._ffffffffffffffff", str(patchTemporaryGeneratedMangledName(nullptr, ~0ull)));
}

// A reference's word can hold two things here: the result of b.text, which is a name already, or a
// small number that the naming step must look up in ids. Tests choose between them to decide
// whether a name is taken directly or found by visiting another record.
class GeneratedNamesTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        // Records of a database being built are found through the
        // identifier table only.
        b.setRegistration(false);
    }

    // An unnamed record of `kind` entered under `id`.
    uint32_t unnamed(uint32_t id, Type::Kind kind) {
        // The builder calls pass null for names and referenced types, so a test fills in just the
        // parts it is about. Builtins start at 4 bytes and ranges and arrays at bounds 0..0, which
        // is why float4 below needs no change to become "f".
        uint32_t handle;
        switch (kind) {
            case Type::kInt:
            case Type::kFloat:
            case Type::kComplex:
            case Type::kBool:
                handle = b.builtin(kind, nullptr, 4).getIndex();
                break;
            case Type::kRange:
                handle = b.range(nullptr, nullptr, 0, 0).getIndex();
                break;
            case Type::kArray:
                handle = b.array(nullptr, nullptr, 0, 0).getIndex();
                break;
            case Type::kOffset:
                handle = b.offset(nullptr, nullptr, nullptr).getIndex();
                break;
            case Type::kFunction:
                handle = b.functionType(nullptr, nullptr, {}).getIndex();
                break;
            case Type::kMethod:
                // A method record (a class reference given), its class left out.
                handle = b.functionType(nullptr, nullptr, {}, false, "").getIndex();
                {
                    // The builder is given a class name so that it makes a method record instead
                    // of a plain function; releasing the reference afterwards leaves a method
                    // whose class is null. The inner braces end the binding straight after that.
                    SetCurrentTypesData bind(b.data());
                    static_cast<MethodType*>(b.at(handle))->classType.release();
                }
                break;
            default:
                // Reached by the kinds that just refer to another type, in these tests kPointer,
                // kTypedef and kConst. Their target stays null until the test sets it.
                handle = b.referring(kind, nullptr, nullptr).getIndex();
        }
        // From here on another record can refer to this one by storing id in its word. The
        // returned handle is a separate number, used to reach the record in the builder.
        ids.set(id, MemoryIndexType<Type>(handle));
        return handle;
    }
    Type* record(uint32_t handle) { return static_cast<Type*>(b.at(handle)); }
    template <class T>
    T* as(uint32_t handle) {
        // The cast is unchecked, so T must fit the kind the record was created with.
        return static_cast<T*>(b.at(handle));
    }
    // The name of a record after the naming step ran on it.
    std::string named(uint32_t handle) {
        // This changes the record: identifiers in it are replaced as well as its name being set.
        // Calling it again on a visited record just reads the name, as a later test shows. A
        // record left without a name reads as "<null>".
        SetCurrentTypesData bind(b.data());
        record(handle)->doReplaceIDsByNames(ids);
        return str(record(handle)->getName());
    }
    // Reads the name a reference holds now, without running the naming step, so it shows what an
    // earlier step stored there.
    std::string nameOf(const TypeReference& reference) {
        SetCurrentTypesData bind(b.data());
        return str(reference.getName());
    }

    TypesBuilder b;
    ObjectByIndex ids;
};

TEST_F(GeneratedNamesTest, Uniquifiers) {
    SetCurrentTypesData bind(b.data());
    // Without members: the size plus the kind code; an enum starts at 15.
    for (Type::Kind kind : {Type::kStruct, Type::kClass, Type::kUnion, Type::kUnion2}) {
        // For example, a union of kind 20 and size 40 gives 60.
        auto handle = b.compound(kind, nullptr, nullptr, 40).done();
        EXPECT_EQ(40u + kind, as<CompoundType>(handle.getIndex())->getUniquifier());
    }
    EXPECT_EQ(15u, as<EnumType>(b.enumeration(nullptr, nullptr, {}).getIndex())->getUniquifier());

    const uint32_t hashA = TypeUtilities::getStringHashCode(b.text("A"));
    const uint32_t hashB = TypeUtilities::getStringHashCode(b.text("B"));
    // The second value has its top bit set and must be added as 4294967295, not as -1. The ull
    // suffix in the expected sum carries the addition on in 64 bits, so that it does not wrap
    // there.
    auto colour = b.enumeration(nullptr, nullptr, {{"A", 3}, {"B", 0xFFFFFFFF}});
    EXPECT_EQ(15u + 3 + hashA + 0xFFFFFFFFull + hashB,
              as<EnumType>(colour.getIndex())->getUniquifier());

    // Fields: name hash, byte size, visibility times 65536; methods: name
    // hash and the flag bits, kind and visibility rearranged. Bases do not
    // count.
    const uint16_t flags = 0x5 | (2 << 4) | (3 << 7);  // not static, not const, ordinary, vis 3
    // The flags come to 5 + 32 + 384 = 421. The base is there to show that it adds nothing to the
    // sum.
    auto compound = b.compound(Type::kStruct, nullptr, nullptr, 8)
                        .base("4Base")
                        .field("A", "i", 0, 4, 2)
                        .method("B", "M:f", flags)
                        .done();
    // The low four flag bits move up to bits 10 to 13, the 2 from bit 4 moves to bit 8 and the 3
    // from bit 7 moves to bit 0. That makes 8192 + 2048 + 512 + 3 = 10755.
    const uint64_t methodTerm = (1u << 13) + (0u << 12) + (1u << 11) + (0u << 10) + (2u << 8) + 3u;
    // The field adds its name hash and 4 + 2 * 65536 = 131076, the method its name hash and 10755,
    // on top of the size 8 and the kind code.
    EXPECT_EQ(8u + Type::kStruct + hashA + 4 + 2 * 65536 + hashB + methodTerm,
              as<CompoundType>(compound.getIndex())->getUniquifier());
}

TEST_F(GeneratedNamesTest, GeneratedNamesOfUnnamedRecords) {
    const uint32_t structS = b.compound(Type::kStruct, "1S", "S", 4).done().getIndex();
    // The integer cases differ in size and signedness, and the pair picks the letter: 4 bytes
    // unsigned gives "m", 2 signed "s", 1 unsigned "h" and 8 signed "x". Floats go by size alone:
    // 4, 8 and 12 bytes give "f", "d" and "e".
    const uint32_t uint4 = unnamed(1, Type::kInt);
    as<IntType>(uint4)->isUnsigned = 1;
    const uint32_t short2 = unnamed(2, Type::kInt);
    as<IntType>(short2)->size = 2;
    const uint32_t char1u = unnamed(3, Type::kInt);
    as<IntType>(char1u)->size = 1;
    as<IntType>(char1u)->isUnsigned = 1;
    const uint32_t long8 = unnamed(4, Type::kInt);
    as<IntType>(long8)->size = 8;
    const uint32_t float12 = unnamed(5, Type::kFloat);
    as<BuiltinType>(float12)->size = 12;
    const uint32_t float8 = unnamed(6, Type::kFloat);
    as<BuiltinType>(float8)->size = 8;
    const uint32_t float4 = unnamed(7, Type::kFloat);
    const uint32_t complex = unnamed(8, Type::kComplex);
    const uint32_t boolean = unnamed(9, Type::kBool);
    const uint32_t range = unnamed(10, Type::kRange);
    as<RangeType>(range)->high = 7;
    const uint32_t function = unnamed(11, Type::kFunction);
    // The name is built from the text of the target; the test creates no record called "i". With
    // varargs set and no parameters the list is just "z", giving "FizE", whereas an empty list
    // without varargs is written "v".
    as<FunctionType>(function)->target.word = b.text("i");
    as<FunctionType>(function)->hasVarargs = 1;
    const uint32_t orphanPointer = unnamed(12, Type::kPointer);  // target has no name
    const uint32_t voidType = b.plain(Type::kVoid, nullptr).getIndex();
    const uint32_t array = unnamed(13, Type::kArray);
    as<ArrayType>(array)->low = 0;
    // Bounds are printed as unsigned 32-bit numbers, so -1 appears as 4294967295 in the expected
    // name.
    as<ArrayType>(array)->high = -1;
    as<ArrayType>(array)->target.word = b.text("i");
    const uint32_t offset = unnamed(14, Type::kOffset);
    as<OffsetType>(offset)->target.word = b.text("i");
    as<OffsetType>(offset)->base.word = b.text("1S");
    // A missing base leaves the offset type without a name, and a missing class does the same for
    // methodNoClass. A range, by contrast, writes "v" for its missing target.
    const uint32_t offsetNoBase = unnamed(15, Type::kOffset);
    as<OffsetType>(offsetNoBase)->target.word = b.text("i");
    const uint32_t method = unnamed(16, Type::kMethod);
    as<MethodType>(method)->classType.word = b.text("1S");
    const uint32_t methodNoClass = unnamed(17, Type::kMethod);
    const uint32_t enumeration = b.enumeration(nullptr, "Colour", {}).getIndex();
    const uint32_t illegal = b.plain(Type::kIllegal, nullptr).getIndex();
    const uint32_t volatileInt = b.referring(Type::kVolatile, nullptr, "i").getIndex();
    // The null return type is written "v", but a null parameter becomes "7unknown", so the
    // parameter still takes its place in the list.
    const uint32_t argument = b.functionType(nullptr, "v", {"i", nullptr}).getIndex();
    struct Case {
        uint32_t handle;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{uint4, "m"},
                                           {short2, "s"},
                                           {char1u, "h"},
                                           {long8, "x"},
                                           {float12, "e"},
                                           {float8, "d"},
                                           {float4, "f"},
                                           {complex, "Ci"},
                                           {boolean, "b"},
                                           {range, "[0..7]v"},
                                           {function, "FizE"},
                                           {orphanPointer, "<null>"},
                                           {voidType, "v"},
                                           {array, "[0..4294967295]i"},
                                           {offset, "[offsettarget]i[offsetbase]1S"},
                                           {offsetNoBase, "<null>"},
                                           {method, "M:1SFvvE"},
                                           {methodNoClass, "<null>"},
                                           // Enums without name take a fingerprint.
                                           {enumeration, "10._000000000000000f"},
                                           {illegal, "<null>"},
                                           {volatileInt, "Vi"},
                                           {argument, "Fvi7unknownE"}}) {
        EXPECT_EQ(c.name, named(c.handle)) << c.name;
    }
    // A named record is left alone; an unnamed enum takes its tag.
    const uint32_t tagged = b.enumeration(nullptr, "Colour", {}).getIndex();
    SetCurrentTypesData bind(b.data());
    // fixName is called directly here, without the identifier step. For an enum the two differ:
    // the loop above gave the one tagged "Colour" a fingerprint, while fixName takes the tag. The
    // loop's enum has its name by now, hence the fresh record.
    record(structS)->fixName();
    EXPECT_EQ("1S", str(record(structS)->getName()));
    record(tagged)->fixName();
    EXPECT_EQ("6Colour", str(record(tagged)->getName()));
}

TEST_F(GeneratedNamesTest, ReferencesTakeTheFinalNameWithoutTypedefPrefixes) {
    b.builtin(Type::kInt, "i", 4);
    const uint32_t typedefInt = unnamed(1, Type::kTypedef);
    as<ReferringType>(typedefInt)->target.word = b.text("i");
    const uint32_t typedefOfTypedef = unnamed(2, Type::kTypedef);
    // This word is identifier 1, the typedef above. Resolving it skips that typedef: the stored
    // target becomes "i" and the name "T:i", not "T:T:i". The pointer to this record in turn
    // becomes "Pi".
    as<ReferringType>(typedefOfTypedef)->target.word = 1;
    const uint32_t pointer = unnamed(3, Type::kPointer);
    as<ReferringType>(pointer)->target.word = 2;
    const uint32_t dangling = unnamed(4, Type::kConst);
    as<ReferringType>(dangling)->target.word = 999;  // no such identifier
    EXPECT_EQ("T:i", named(typedefInt));
    EXPECT_EQ("T:i", named(typedefOfTypedef));
    EXPECT_EQ("i", nameOf(as<ReferringType>(typedefOfTypedef)->target));
    EXPECT_EQ("Pi", named(pointer));
    EXPECT_EQ("<null>", named(dangling));
    // An identifier missing from the table is left in place, unlike one in a cycle, whose word is
    // set to 0.
    EXPECT_EQ(999u, as<ReferringType>(dangling)->target.word);

    // A class named by its tag on the way: each record visited once.
    const uint32_t classB = b.compound(Type::kClass, nullptr, "B", 4).done().getIndex();
    ids.set(5, MemoryIndexType<Type>(classB));
    const uint32_t pointerToB = unnamed(6, Type::kPointer);
    as<ReferringType>(pointerToB)->target.word = 5;
    EXPECT_EQ("P1B", named(pointerToB));
    // The lambda keeps the binding alive just while the name is read, and hands it out as a String
    // by value for str to convert.
    EXPECT_EQ("1B", str([&] {
                  SetCurrentTypesData bind(b.data());
                  return String(record(classB)->getName());
              }()));
    // The naming step was run on the pointer only, so this bit shows that the class was visited
    // through it.
    EXPECT_NE(0, record(classB)->kind & Type::kNamesResolvedBit);
    // A second visit changes nothing.
    as<ReferringType>(pointerToB)->target.word = 5;
    EXPECT_EQ("P1B", named(pointerToB));
    // The raw identifier put back above stays 5, because a record already marked as resolved is
    // not processed again.
    EXPECT_EQ(5u, as<ReferringType>(pointerToB)->target.word);
}

TEST_F(GeneratedNamesTest, ACycleOfUnnamedRecordsEndsUnnamed) {
    // typedef T = P*, P = T*: neither can take a name from the other.
    const uint32_t typedefRecord = unnamed(1, Type::kTypedef);
    const uint32_t pointer = unnamed(2, Type::kPointer);
    as<ReferringType>(typedefRecord)->target.word = 2;
    as<ReferringType>(pointer)->target.word = 1;
    EXPECT_EQ("<null>", named(typedefRecord));
    EXPECT_EQ("<null>", named(pointer));
    // Starting at record 1, the step goes to record 2 and from there back to 1, which is still
    // without a name. Both words end as 0, so no raw identifier remains to be mistaken for a name.
    EXPECT_EQ(0u, as<ReferringType>(typedefRecord)->target.word);
    EXPECT_EQ(0u, as<ReferringType>(pointer)->target.word);
    EXPECT_NE(0, record(pointer)->kind & Type::kNamesResolvedBit);
}

TEST_F(GeneratedNamesTest, AnonymousEnumsAndClassesTakeFingerprints) {
    b.builtin(Type::kInt, "i", 4);
    const uint32_t anonymousEnum = b.enumeration(nullptr, nullptr, {{"A", 1}}).getIndex();
    // The temporary piece sits inside a nested name, so only "3._0" is replaced and the
    // surrounding N3foo and E are kept. An enum without enumerators has the fingerprint 15, hence
    // the final f.
    const uint32_t nestedEnum = b.enumeration("N3foo3._0E", nullptr, {}).getIndex();
    const uint32_t tagged = b.compound(Type::kStruct, nullptr, "Tag", 4).done().getIndex();
    const uint32_t emptyName = b.compound(Type::kUnion, "", nullptr, 4).done().getIndex();
    const uint32_t nestedClass =
        b.compound(Type::kStruct, "N5Outer3._0E", "", 8).field("x", "i", 0).done().getIndex();
    // An existing name that holds no temporary piece wins over the tag.
    const uint32_t keeps = b.compound(Type::kClass, "5Named", "Other", 4).done().getIndex();
    SetCurrentTypesData bind(b.data());
    char expected[64];
    // The fingerprint depends on the hash of "A", so the expected text is formatted from
    // getUniquifier, read before the naming step runs. The cast matches the argument to %llx.
    snprintf(expected, sizeof expected, "10._%016llx",
             (unsigned long long)as<EnumType>(anonymousEnum)->getUniquifier());
    EXPECT_EQ(expected, named(anonymousEnum));
    EXPECT_EQ("N3foo10._000000000000000fE", named(nestedEnum));
    EXPECT_EQ("3Tag", named(tagged));
    EXPECT_EQ("10._0000000000000018", named(emptyName));  // size 4 + kind 20
    snprintf(expected, sizeof expected, "N5Outer10._%016llxE",
             (unsigned long long)as<CompoundType>(nestedClass)->getUniquifier());
    EXPECT_EQ(expected, named(nestedClass));
    EXPECT_EQ("5Named", named(keeps));
}

TEST_F(GeneratedNamesTest, MembersFunctionsAndBlocks) {
    SetCurrentTypesData setUp(b.data());
    b.builtin(Type::kInt, "i", 4);
    const uint32_t pointer = unnamed(1, Type::kPointer);
    as<ReferringType>(pointer)->target.word = b.text("i");
    const uint32_t method = unnamed(2, Type::kMethod);
    // Member types are left null here and set to identifiers below: 1 is the pointer, 2 the method
    // and 3 this class. The class and its method refer to each other, which still resolves because
    // the class already has a name.
    const uint32_t owner = b.compound(Type::kStruct, "5Owner", "Owner", 8)
                               .base(nullptr)
                               .field("p", nullptr, 0)
                               .method("f", nullptr, 3)
                               .done()
                               .getIndex();
    ids.set(3, MemoryIndexType<Type>(owner));
    as<MethodType>(method)->classType.word = 3;
    as<MethodType>(method)->target.word = 1;
    auto* compound = as<CompoundType>(owner);
    compound->vptrBase.word = 3;
    compound->bases.getFirst()->type.word = 3;
    compound->fields.getFirst()->type.word = 1;
    compound->methods.getFirst()->methodType.word = 2;
    compound->methods.getFirst()->context.word = 3;

    // The index list passed to local selects the block: an empty list is the function's outer
    // block and {0} its first nested one. The assignments below reach the same two variables
    // through getFunctionBlock.
    auto function = b.function("_Z1fv", "f()", nullptr, "/src/a.cc", 1, 0x100, 0x200)
                        .parameter("a", nullptr)
                        .local({}, "outer", nullptr)
                        .local({0}, "inner", nullptr)
                        .done();
    auto* f = static_cast<Function*>(b.at(function.getIndex()));
    f->returnType.word = 1;
    f->parameters.getFirst()->type.word = 3;
    f->getFunctionBlock()->variables.getFirst()->type.word = 1;
    f->getFunctionBlock()->blocks.getFirst()->variables.getFirst()->type.word = 2;

    SetCurrentTypesData bind(b.data());
    // A class takes two calls, this one for the record itself and the dependent one for the
    // references in its members. The function needs just one, which also covers its parameters and
    // the variables of nested blocks.
    record(owner)->doReplaceIDsByNames(ids);
    record(owner)->doReplaceDependentIDsByNames(ids);
    f->doReplaceIDsByNames(ids);
    EXPECT_EQ("5Owner", nameOf(compound->vptrBase));
    EXPECT_EQ("5Owner", nameOf(compound->bases.getFirst()->type));
    EXPECT_EQ("Pi", nameOf(compound->fields.getFirst()->type));
    // The method record is never passed to the naming step by the test; it gets its name when a
    // reference to it is resolved. The parts are the class "5Owner", the return type "Pi" from
    // identifier 1, and "v" for no parameters.
    EXPECT_EQ("M:5OwnerFPivE", nameOf(compound->methods.getFirst()->methodType));
    EXPECT_EQ("5Owner", nameOf(compound->methods.getFirst()->context));
    EXPECT_EQ("Pi", nameOf(f->returnType));
    EXPECT_EQ("5Owner", nameOf(f->parameters.getFirst()->type));
    EXPECT_EQ("Pi", nameOf(f->getFunctionBlock()->variables.getFirst()->type));
    EXPECT_EQ("M:5OwnerFPivE",
              nameOf(f->getFunctionBlock()->blocks.getFirst()->variables.getFirst()->type));
    // The dependent step leaves other kinds alone.
    record(pointer)->doReplaceDependentIDsByNames(ids);
    EXPECT_EQ("Pi", str(record(pointer)->getName()));
}

}  // namespace
}  // namespace types_test
