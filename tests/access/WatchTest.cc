// Classification of typed access paths, the code -> watch table, the
// serialised form of batches, and their evaluation (the evaluator's texts,
// its hooks through "gdb_read_mem", and a hostile table).
#include <string>
#include <vector>

#include "AccessTestSupport.h"
#include "access/SpecialWatches.h"
#include "access/WatchFactory.h"
#include "access/WatchMessages.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace access_test {
namespace {

using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

// Fixture that gives each test a fresh type database on top of the memory image and interpreter of
// AccessTest. A test names a type by its key, joins it to an image address through path(), has the
// factory make a watch for it, and then inspects the watch or has it evaluated as text.
class WatchTest : public AccessTest {
  protected:
    // Fills the database with one example per classification case. The first string is the key the
    // tests look types up by; compounds and enumerations also carry a visible name, and that is
    // where watches find template parameters such as 12 and true in "ac_int<12, true>".
    void SetUp() override {
        AccessTest::SetUp();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kInt, "j", 4, true);
        b->builtin(Type::kInt, "c", 1);
        b->builtin(Type::kInt, "h", 1, true);
        b->builtin(Type::kInt, "s", 2);
        b->builtin(Type::kInt, "t", 2, true);
        b->builtin(Type::kInt, "x", 8);
        b->builtin(Type::kInt, "y", 8, true);
        b->builtin(Type::kInt, "n", 16);
        b->builtin(Type::kInt, "o", 16, true);
        b->builtin(Type::kInt, "w", 4);  // wchar_t: a character type of 4 bytes
        b->builtin(Type::kFloat, "f", 4);
        b->builtin(Type::kFloat, "d", 8);
        b->builtin(Type::kFloat, "e", 12);
        b->builtin(Type::kFloat, "g", 16);
        b->builtin(Type::kBool, "b", 1);
        b->plain(Type::kVoid, "v");
        // Together with the next two lines this makes a chain of typedef, const and volatile over
        // the 2-byte unsigned "t". Classification has to look through all three layers, so "u16"
        // is expected to get 23, the code of "t" itself.
        b->referring(Type::kVolatile, "Vt", "t");
        b->referring(Type::kConst, "VKt", "Vt");
        b->referring(Type::kTypedef, "u16", "VKt");
        b->referring(Type::kConst, "Kb", "b");
        b->referring(Type::kReference, "RKb", "Kb");
        b->pointer("Pc", "c");
        // Refers to "Kc", which is only entered on the next line, so entries may name a type
        // before it exists. "A1_i" further down is used ahead of its entry in the same way.
        b->pointer("PKc", "Kc");
        b->referring(Type::kConst, "Kc", "c");
        b->pointer("PPc", "Pc");
        b->pointer("Pi", "i");
        b->referring(Type::kReference, "Rc", "c");
        b->array("A4_i", "i", 0, 3);
        // B and C share the value 1 on purpose: tests below rely on the later name winning and on
        // the pair being written once.
        b->enumeration("4Enum", "Enum", {{"A", 0}, {"B", 1}, {"C", 1}});
        b->enumeration("5Small", "Small", {{"S", 65}});
        b->compound(Type::kStruct, "6sc_intILi5EE", "sc_int<5>", 24).done();
        b->compound(Type::kStruct, "6sc_intILi64EE", "sc_int<64>", 24).done();
        b->compound(Type::kStruct, "12sc_signal_rvILi8EE", "sc_signal_rv<8>", 24).done();
        b->compound(Type::kStruct, "9sc_signalIbE", "sc_signal<bool>", 24).done();
        b->compound(Type::kStruct, "4User", "User", 4).field("v", "i", 0).done();
        b->compound(Type::kUnion, "1U", "U", 4).done();
        b->compound(Type::kStruct, "6ac_intILi12ELb1EE", "ac_int<12, true>", 4)
            .field("v", "A1_i", 0)
            .done();
        b->array("A1_i", "i", 0, 0);
        // Unlike the 12-bit ac_int above, this one has no member v. The factory test uses it to
        // show that the width then stays 0, whatever the name says.
        b->compound(Type::kStruct, "6ac_intILi8ELb0EE", "ac_int<8,false>", 4).done();
        b->compound(Type::kStruct, "8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE",
                    "ac_fixed<8, 4, true, AC_RND, AC_SAT>", 4)
            .field("v", "A1_i", 0)
            .done();
        b->compound(Type::kStruct, "8sc_fixedILi16ELi8EE", "sc_fixed<16, 8>", 40).done();
        b->compound(Type::kStruct, "6sc_fix", "sc_fix", 40).done();
        b->compound(Type::kStruct, "13sc_fixed_fastILi20ELi6EE", "sc_fixed_fast<20, 6>", 48).done();
        b->compound(Type::kStruct, "8sc_fxval", "sc_fxval", 8).done();
    }
    void TearDown() override {
        b.reset();
        AccessTest::TearDown();
    }

    // Looks a type up by key, with the database bound as the current one until the function
    // returns. An unknown key is no error here: "nosuchtype" yields a type that classifies as 0.
    TypePointer type(const char* name) {
        _jyx_telva_v2::types::SetCurrentTypesData bind(b->data());
        return TypePointer(b->data(), String(name));
    }
    // Joins a fixed address to a type. The result is handed to keep(), so callers use the plain
    // pointer and don't delete it.
    const LambdaAndType* path(const char* typeName, uint32_t address) {
        return keep(new LambdaAndType(at(address), type(typeName)));
    }

    // Owns the database that the paths refer to. One test resets it halfway to see what a path
    // does once its types are gone.
    std::unique_ptr<TypesBuilder> b;
};

// Integers are told apart by size and signedness, with 16 bytes sharing the codes of 4 bytes (26
// and 27). The 16-byte float shares 15 with the 8-byte one, while the 12-byte float has 16 to
// itself. A pointer to char gets 17, other pointers and the references get 19, even a reference to
// const bool.
TEST_F(WatchTest, ClassificationOfTypes) {
    // clang-format off
    const struct { const char* type; int code; } rows[] = {
        {"u16", 23}, {"RKb", 19}, {"b", 1}, {"Pc", 17}, {"PKc", 17}, {"PPc", 19}, {"Pi", 19},
        {"Rc", 19},  {"c", 20},   {"h", 21}, {"s", 22}, {"t", 23}, {"x", 24}, {"y", 25},
        {"i", 26},   {"j", 27},   {"n", 26}, {"o", 27}, {"f", 14}, {"d", 15}, {"e", 16},
        {"g", 15},   {"A4_i", 32}, {"4Enum", 31}, {"5Small", 31}, {"v", 0},
        {"6sc_intILi5EE", 6}, {"6sc_intILi64EE", 6}, {"12sc_signal_rvILi8EE", 4},
        {"9sc_signalIbE", 33}, {"4User", 33}, {"1U", 34}, {"6ac_intILi12ELb1EE", 40},
        {"8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE", 41}, {"nosuchtype", 0},
        {"8sc_fixedILi16ELi8EE", 44}, {"6sc_fix", 44}, {"13sc_fixed_fastILi20ELi6EE", 45},
        {"8sc_fxval", 46},
    };
    // clang-format on
    for (const auto& r : rows) {
        // The code is checked twice, once from the bare type and once through an Accessible built
        // on a path, since both routes must agree.
        EXPECT_EQ(r.code, Accessible::classify(type(r.type))) << r.type;
        Accessible* a = keep(new Accessible(path(r.type, image.alloc(4))));
        EXPECT_EQ(r.code, a->getAccessType()) << r.type;
    }
    EXPECT_EQ(0, Accessible::classify(TypePointer()));
    EXPECT_EQ(0, keep(new Accessible(Accessible::DUMMY()))->getAccessType());
    // An empty name falls back to 33, the code of a plain structure such as User. That is why the
    // loop below only has to show that a library name gives something other than 33.
    EXPECT_EQ(33, Accessible::accessTypeOfTemplateName(String()));
    for (auto name :
         {"6sc_bit", "8sc_logic", "18sc_signal_resolved", "5sc_bv", "5sc_lv", "7sc_uint",
          "9sc_bigint", "10sc_biguint", "9sc_signed", "11sc_unsigned", "9sc_string", "8ac_fixed"}) {
        EXPECT_NE(33, Accessible::accessTypeOfTemplateName(String(name))) << name;
    }
    // The visible name; two enumerators with one value leave the later name.
    Accessible* e = keep(new Accessible(path("4Enum", image.alloc(4))));
    // The visible name is expected here, not the key "4Enum" with its length prefix.
    EXPECT_STREQ("Enum", e->getTypeName().c_str());
    Accessible::EnumNames names;
    // Seeds an entry that the enumeration does not have. It must survive the fill, which adds to
    // the caller's map without clearing it first.
    names[7] = String("kept");
    e->fillEnumValuesList(names);
    EXPECT_STREQ("A", names[0].c_str());
    EXPECT_STREQ("C", names[1].c_str());
    EXPECT_STREQ("kept", names[7].c_str());

    // Checks codes 0 to 49 one by one. Code 0, the aggregates 32, 33 and 34, and also 28 and 36
    // are not scalars; the others in this range are, including codes such as 35 for which the
    // factory makes no watch.
    for (int code = 0; code < 50; ++code) {
        bool scalar =
            !(code == 0 || code == 28 || code == 32 || code == 33 || code == 34 || code == 36);
        EXPECT_EQ(scalar, Accessible::isTraceableScalarCode(code)) << code;
    }
}

TEST_F(WatchTest, APathWhoseDatabaseIsGoneClassifiesAsNothing) {
    const LambdaAndType* p = path("i", image.words({1}));
    // Classifies the path while the database is still there, so the 0 expected later can only come
    // from losing it.
    EXPECT_EQ(26, keep(new Accessible(p))->getAccessType());
    b.reset();
    // Resetting the builder is not enough by itself for this test: the finalizer has to run and
    // report true before the old path is looked at again.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    Accessible* a = keep(new Accessible(p));
    EXPECT_EQ(0, a->getAccessType());
    EXPECT_TRUE(a->getTypeName().isNull());
    // This form of createWatch classifies the path itself. The code is now 0, so there is no watch
    // to make.
    EXPECT_EQ(nullptr, watch::createWatch(p, 'x'));
}

TEST_F(WatchTest, CodesWithoutWatchAndTheFactoriesParameters) {
    const LambdaAndType* p = path("i", image.words({1}));
    // The code passed in decides, not the path's type: this path is a good int and still gets no
    // watch. Values beyond the table and negative ones are refused the same way.
    for (int code : {0, 35, 37, 38, 39, 42, 47, 100, -1}) {
        EXPECT_EQ(nullptr, watch::createWatch(p, code, 'x')) << code;
    }
    // Arrays, structures and unions: the debugger's print of the path's type.
    for (int code : {32, 33, 34}) {
        // Code and type come from different places: the code alone selects AggregateWatch, while
        // the type text is taken from the path and is therefore "int" even under an array or
        // structure code.
        auto* aggregate =
            dynamic_cast<watch::AggregateWatch*>(keep(watch::createWatch(p, code, 'x')));
        ASSERT_NE(nullptr, aggregate) << code;
        EXPECT_STREQ("int", aggregate->getType().c_str());
    }
    // SystemC's fixed-point types: the debugger's print too, though the
    // library's other classes have no value text.
    for (const char* fixed : {"8sc_fixedILi16ELi8EE", "13sc_fixed_fastILi20ELi6EE", "8sc_fxval"}) {
        auto* aggregate = dynamic_cast<watch::AggregateWatch*>(
            keep(watch::createWatch(path(fixed, image.alloc(48)), 'd')));
        ASSERT_NE(nullptr, aggregate) << fixed;
        EXPECT_STREQ(type(fixed).getTypeVisibleName().c_str(), aggregate->getType().c_str());
    }
    // A missing path, and a path without a lambda, both give a null watch, although code 26 is
    // valid in itself.
    EXPECT_EQ(nullptr, watch::createWatch(nullptr, 26, 'x'));
    EXPECT_EQ(nullptr, watch::createWatch(keep(new LambdaAndType(nullptr, type("i"))), 26, 'x'));
    // 43 is the watch of 1.
    EXPECT_EQ(typeid(*keep(watch::createWatch(p, 1, 'x'))),
              typeid(*keep(watch::createWatch(p, 43, 'x'))));

    // ac_int: member v and the name's parameters.
    uint32_t v = image.words({0xfff});
    // All 12 bits of 0xfff are set, so as a signed 12-bit number it reads 4095 - 4096 = -1. Were
    // the sign parameter lost, the text would be 4095.
    auto* acInt = dynamic_cast<watch::AcIntWatch*>(
        keep(watch::createWatch(path("6ac_intILi12ELb1EE", v), 'd')));
    ASSERT_NE(nullptr, acInt);
    EXPECT_EQ(12, acInt->width);
    EXPECT_TRUE(acInt->isSigned);
    EXPECT_EQ("-1", textOf(acInt));
    // Without member v: width 0, refused when read.
    auto* noV = dynamic_cast<watch::AcIntWatch*>(
        keep(watch::createWatch(path("6ac_intILi8ELb0EE", v), 'd')));
    ASSERT_NE(nullptr, noV);
    EXPECT_EQ(0, noV->width);
    EXPECT_EQ("<Unhandled C Exception>", textOf(noV));
    auto* acFixed = dynamic_cast<watch::AcFixedWatch*>(keep(watch::createWatch(
        path("8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE", image.words({0xf8})), 'b')));
    ASSERT_NE(nullptr, acFixed);
    // The watch was asked for in 'b' but reports 'u': an ac_fixed watch does not keep the caller's
    // radix, which is also why its serialised form has none.
    EXPECT_EQ('u', acFixed->getRadix());
    EXPECT_EQ(1, acFixed->Q);
    EXPECT_EQ(1, acFixed->O);
    // 0xf8 is -8 in 8 signed bits. With W = 8 and I = 4 there are 4 fraction bits, so the value is
    // -8 / 16 = -0.5.
    EXPECT_EQ("-0.5", textOf(acFixed));

    // The names' parsers.
    EXPECT_EQ(8, parseAcIntName("ac_int<8, false>").width);
    EXPECT_FALSE(parseAcIntName("ac_int<8, false>").isSigned);
    EXPECT_TRUE(parseAcIntName("ac_int<8,true>").isSigned);
    // The sign parameter is required: with only a width given, the name counts as unparsed and the
    // width is 0, the same as for a name without any parameters.
    EXPECT_EQ(0, parseAcIntName("ac_int<8>").width);
    EXPECT_EQ(0, parseAcIntName("ac_int").width);
    AcFixedParameters f = parseAcFixedName("ac_fixed<10, -3, false>");
    EXPECT_EQ(10, f.W);
    EXPECT_EQ(-3, f.I);
    EXPECT_FALSE(f.S);
    EXPECT_EQ(0, f.Q);
    EXPECT_EQ(0, f.O);
    f = parseAcFixedName("ac_fixed<4,2,true,AC_RND_CONV,AC_SAT_SYM>");
    // Mode names are turned into their numbers: AC_RND_CONV into 6 and AC_SAT_SYM into 3. These
    // are also the highest numbers the cast spelling accepts in the table below.
    EXPECT_EQ(6, f.Q);
    EXPECT_EQ(3, f.O);
    // g++'s debug information spells the modes as casts of their numbers.
    struct Mode {
        const char* name;
        // Expected modes. A number out of range, a negative one, a letter, an empty cast and one
        // too large for 32 bits all end as 0, so nothing wraps round to a valid mode. The plain 1
        // in the last row, without its cast, is not taken either.
        int32_t Q, O;
    };
    // clang-format off
    const Mode modes[] = {
        {"ac_fixed<8, 8, true, (ac_q_mode)1, (ac_o_mode)1>",  1, 1},
        {"ac_fixed<70, 35, true, (ac_q_mode)6, (ac_o_mode)3>", 6, 3},
        {"ac_fixed<8, 8, true, (ac_q_mode)0, (ac_o_mode)0>",  0, 0},
        {"ac_fixed<8, 8, true, (ac_q_mode)7, (ac_o_mode)4>",  0, 0},   // no such codes
        {"ac_fixed<8, 8, true, (ac_q_mode)-1, (ac_o_mode)x>", 0, 0},
        {"ac_fixed<8, 8, true, (ac_q_mode), (ac_o_mode)>",    0, 0},
        {"ac_fixed<8, 8, true, (ac_q_mode)99999999999, 1>",   0, 0},
    };
    // clang-format on
    for (const Mode& m : modes) {
        f = parseAcFixedName(m.name);
        EXPECT_EQ(m.Q, f.Q) << m.name;
        EXPECT_EQ(m.O, f.O) << m.name;
    }
}

TEST_F(WatchTest, AWatchableMakesTheWatchOfItsCode) {
    using _jyx_telva_v2::access::watchable::Watchable;
    const LambdaAndType* p = path("t", image.words({0xffff}));
    Watchable* object = keep(new Watchable(p));
    EXPECT_EQ(23, object->getAccessType());
    watch::Watch* w = keep(object->createWatch('d'));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("65535", textOf(w));
    // Setting the code overrides what was derived from the path. The same object that has just
    // produced a watch now produces none, because the factory has no watch for 35.
    object->setAccessType(35);
    EXPECT_EQ(nullptr, object->createWatch('d'));
    // A Watchable over no path can be built and asked; it answers with a null watch.
    EXPECT_EQ(nullptr, keep(new Watchable(nullptr))->createWatch('d'));
}

TEST_F(WatchTest, AnEnumerationWithoutEnumeratorsSerialisesLambdaAndRadix) {
    // Added after SetUp, which works because types are looked up by key only when path() is
    // called.
    b->enumeration("5Empty", "Empty", {});
    watch::TypeKeyCache cache;
    _jyx_telva_tcl::utl::Serializer out(cache);
    out.serialize(keep(watch::createWatch(path("5Empty", image.words({2})), 'o')));
    TclObject entry = out.getResult().getElement(0);
    // The four elements are object number, class key, lambda and radix. With no enumerators there
    // are no pairs, and no empty placeholder follows the radix.
    EXPECT_EQ(4, entry.getElementCount());
    EXPECT_STREQ("o", entry.getElement(3).getString());
}

TEST_F(WatchTest, RadixRules) {
    const char* letters = "bBdDoOhHxXq";
    const int bases[] = {2, 2, 10, 10, 8, 8, 16, 16, 16, 16, 0};
    // The two arrays run in parallel and the letters' closing NUL ends the loop, so a letter added
    // to one needs a base in the other.
    for (int i = 0; letters[i] != '\0'; ++i) {
        EXPECT_EQ(bases[i], watch::Watch::radixToBase(letters[i]));
        watch::Watch* w = keep(watch::createWatch(path("i", image.words({0})), 26, letters[i]));
        // The argument is the fallback for a letter without a base. For 'q' the base is 0 and the
        // 7 comes back; for the other letters the 7 is ignored, so 'o' still gives 8.
        EXPECT_EQ(bases[i] == 0 ? 7 : bases[i], w->getBaseByRadix(7));
        // The letter is kept exactly as given, upper or lower case, even when it has no base.
        EXPECT_EQ(letters[i], w->getRadix());
    }
}

// ---------------------------------------------------------------- batches

TEST_F(WatchTest, SerialisedFormOfABatch) {
    // Maps class names to the numbers written into a batch. The evaluator turns them back into
    // classes through the same cache, so both sides have to be given this one.
    watch::TypeKeyCache cache;
    // Remembers which objects it has already written. Keep one serializer for the whole batch, or
    // the shared lambda would be written out twice.
    _jyx_telva_tcl::utl::Serializer out(cache);
    uint32_t address = image.words({0xfffffffe});
    const LambdaAndType* p = path("i", address);
    watch::Watch* a = keep(watch::createWatch(p, 26, 'd'));
    // Code 27 reads the same four bytes as unsigned, so 0xfffffffe shows as 4294967294 here and as
    // -2 in the first watch.
    watch::Watch* second = keep(watch::createWatch(p, 27, 'q'));  // the same lambda
    const LambdaAndType* e = path("4Enum", image.words({1}));
    watch::Watch* en = keep(watch::createWatch(e, 'x'));
    // The word 8 with 4 fraction bits is 8 / 16 = 0.5 in the final texts.
    watch::Watch* acFixed = keep(watch::createWatch(
        path("8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE", image.words({8})), 'b'));
    // Reads only the low 12 bits of the first watch's word 0xfffffffe, which are 0xffe; the text
    // expected at the end is 0x0ffe.
    watch::Watch* acInt = keep(watch::createWatch(path("6ac_intILi12ELb1EE", address), 'x'));
    out.serialize(a).serialize(second).serialize(en).serialize(acFixed).serialize(acInt);
    TclObject batch = out.getResult();
    ASSERT_EQ(5, batch.getElementCount());

    // Asking the cache for a name it already holds returns the existing number, so the expected
    // strings can be built after the batch without changing it.
    auto key = [&](const char* name) { return std::to_string(cache.cacheOutString(String(name))); };
    char expected[400];
    // The watch is numbered 1 before its lambda, which becomes 2 and is written in full inside
    // braces: number, class key, address.
    std::snprintf(expected, sizeof expected, "1 %s {2 %s %u} d", key(typeid(*a).name()).c_str(),
                  key("N13_jyx_telva_v26lambda18FixedPointerLambdaE").c_str(), address);
    EXPECT_STREQ(expected, batch.getElement(0).getString());
    // The second watch is object 3, and in place of the braces stands a bare 2, a reference to the
    // lambda written with the first watch.
    std::snprintf(expected, sizeof expected, "3 %s 2 q", key(typeid(*second).name()).c_str());
    EXPECT_STREQ(expected, batch.getElement(1).getString());
    // The enumeration: lambda, radix, {value name} pairs in any order.
    TclObject enumEntry = batch.getElement(2);
    // Four leading elements plus two pairs. The enumeration has three enumerators, but B and C
    // share a value and leave one pair.
    EXPECT_EQ(6, enumEntry.getElementCount());
    EXPECT_STREQ("x", enumEntry.getElement(3).getString());
    // ac_fixed: W I S Q O lambda, no radix; ac_int: width signed lambda radix.
    TclObject fixedEntry = batch.getElement(3);
    EXPECT_EQ(8, fixedEntry.getElementCount());
    // Elements 2 to 6 are W, I, S, Q and O, here 8, 4, 1, 1 and 1.
    for (int k = 2; k < 7; ++k) {
        EXPECT_STREQ(k == 3 ? "4" : k == 2 ? "8" : "1", fixedEntry.getElement(k).getString());
    }
    TclObject intEntry = batch.getElement(4);
    EXPECT_EQ(6, intEntry.getElementCount());
    EXPECT_STREQ("12", intEntry.getElement(2).getString());
    EXPECT_STREQ("1", intEntry.getElement(3).getString());
    EXPECT_STREQ("x", intEntry.getElement(5).getString());

    // Evaluated through the evaluator's hooks over "gdb_read_mem".
    watch::installDebuggerHooks();
    // Each text stands at the position of its watch. The enumeration answers C, not B, for the
    // value 1, as the later name won when the pairs were collected.
    TclObject texts = watch::evaluateWatches(batch, cache);
    // The second in the letter q, which has no base: as gdb prints it.
    EXPECT_STREQ("-2 4294967294 C 0.5 0x0ffe", texts.getString());
}

TEST_F(WatchTest, ThePackageAnswersTheCallback) {
    ASSERT_EQ(TCL_OK, V2watch_Init(interp));
    watch::TypeKeyCache cache;
    _jyx_telva_tcl::utl::Serializer out(cache);
    out.serialize(keep(watch::createWatch(path("i", image.words({42})), 'x')));
    // Address 16 lies outside the image. The failure must stay within this watch's own text and
    // leave the 0x2a of the first one intact.
    out.serialize(keep(watch::createWatch(path("i", 16), 'x')));
    // The ::v2::watch command takes no cache, so the class names have to be handed to the
    // interpreter first. The definitions are read after both watches are serialised, when the
    // cache holds every name they use.
    TclObject definitions = cache.definitions();
    std::string script = "::v2::watch_type_names " + std::string(definitions.getString());
    run(script.c_str());
    // Tcl refuses to define a procedure in a namespace that does not exist, so this has to come
    // before the proc.
    run("namespace eval ::v2::simulation {}");
    run("proc ::v2::simulation::watch_results_received_callback {answer} {"
        " set ::answer $answer }");
    // The second word, 17, is the batch number. It comes back in the callback's answer in front of
    // the texts, while the command's own result holds the texts alone.
    std::string call = "::v2::watch 1 17 {" + std::string(out.getResult().getString()) + "}";
    EXPECT_EQ("0x2a {<Cannot access memory at address 0x10>}", run(call.c_str()));
    EXPECT_EQ("17 {0x2a {<Cannot access memory at address 0x10>}}", run("set ::answer"));
    // Layout values by name; an unknown name sets nothing.
    EXPECT_EQ("", run("::v2::watch_layout sc_bv_helper::size 99"));
    EXPECT_EQ(99, light::SystemCFriend::sc_bv_helper::size);
    // The valid name comes first and is still not applied: one unknown name rejects the whole
    // call, so the size stays 99 and does not become 5.
    EXPECT_NE(TCL_OK, Tcl_Eval(interp, "::v2::watch_layout sc_bv_helper::size 5 nosuch 1"));
    EXPECT_EQ(99, light::SystemCFriend::sc_bv_helper::size);
    EXPECT_NE(TCL_OK, Tcl_Eval(interp, "::v2::watch x 1 {}"));
    // A batch that is not a well-formed Tcl list, here a lone brace, is an error of the command
    // and not a text in the answer.
    EXPECT_NE(TCL_OK, Tcl_Eval(interp, "::v2::watch 1 1 \"{\""));
}

// The session's request (watchRequest) evaluated as the debugger evaluates
// it, by the evaluator and the debugger's gdb:watch, which passes the answer
// on over the "Gdb" connection (::gdb::session::Notify, its words recorded
// here as the session receives them); readWatchAnswer reads that answer and
// the evaluator's own one-argument shape alike. Batches of several watches
// and of one (eval makes each watch an argument of its own).
TEST_F(WatchTest, MessagesRoundTripThroughTheEvaluatorAndTheDebugger) {
    ASSERT_EQ(TCL_OK, V2watch_Init(interp));
    // The script is found through the environment, so V2_TEST_SOURCE_DIR must be set before this
    // test runs.
    const std::string package =
        std::string("source ") + std::getenv("V2_TEST_SOURCE_DIR") + "/v2home/tcl/gdb/watch.tcl";
    run(package.c_str());
    run("namespace eval ::gdb::session {}; set ::sent {}");
    // Stands in for the connection and records each call as a pair of command and argument list,
    // so the test can check both the callback's name and how many words were sent.
    run("proc ::gdb::session::Notify {command args} { lappend ::sent [list $command $args] }");
    watch::TypeKeyCache cache;
    // Each batch gets its own serializer, so object numbers start again, while the class keys come
    // from the one shared cache and stay valid across batches.
    auto batchOf = [&](std::initializer_list<watch::Watch*> watches) {
        _jyx_telva_tcl::utl::Serializer out(cache);
        for (watch::Watch* w : watches) out.serialize(w);
        return out.getResult();
    };
    const struct {
        bool cleared;
        long long batch;
        TclObject watches;
        const char* texts;
    } cases[] = {
        {true, 23,
         batchOf({keep(watch::createWatch(path("i", image.words({42})), 'x')),
                  keep(watch::createWatch(path("i", 16), 'd'))}),
         "0x2a {<Cannot access memory at address 0x10>}"},
        {false, 24, batchOf({keep(watch::createWatch(path("i", image.words({0xfffffffe})), 'd'))}),
         "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        // Both batches were serialised when the table of cases was built, so the definitions sent
        // here already cover the classes of each.
        run(("::v2::watch_type_names " + std::string(cache.definitions().getString())).c_str());
        // Without this the second case would find two recorded calls and fail the count below.
        run("set ::sent {}");
        const TclObject request = watch::watchRequest(c.cleared, c.batch, c.watches);
        EXPECT_STREQ("eval", request.getElement(0).getString());
        // Runs the request at global level, as a command arriving from outside would run, so names
        // in it do not depend on a calling procedure.
        ASSERT_EQ(TCL_OK, Tcl_EvalObjEx(interp, request.getTclObj(), TCL_EVAL_GLOBAL))
            << Tcl_GetStringResult(interp);
        EXPECT_EQ(c.texts, result());
        TclObject sent(run("set ::sent").c_str());
        ASSERT_EQ(1, sent.getElementCount());
        EXPECT_STREQ(watch::kWatchAnswerCallback, sent.getElement(0).getElement(0).getString());
        const TclObject arguments = sent.getElement(0).getElement(1);
        EXPECT_EQ(2, arguments.getElementCount()) << "the connection carries BATCH TEXTS";
        // The first shape is BATCH TEXTS as two elements, the second wraps the same pair in a list
        // of one. The reader has to find the same batch number and texts in both.
        for (const TclObject& shape : {arguments, TclObject::listOf({arguments})}) {
            const watch::WatchAnswer answer = watch::readWatchAnswer(shape);
            EXPECT_EQ(c.batch, answer.batch) << shape.getString();
            EXPECT_STREQ(c.texts, answer.texts.getString()) << shape.getString();
        }
    }
}

TEST_F(WatchTest, HostileBatchesAnswerOneTextPerWatch) {
    watch::TypeKeyCache cache;
    auto keyOf = [&](const watch::Watch* w) {
        return cache.cacheOutString(String(typeid(*w).name()));
    };
    int lambdaKey = cache.cacheOutString(String("N13_jyx_telva_v26lambda18FixedPointerLambdaE"));
    // The watches made here and below serve only to get the class name each code leads to. Their
    // address 0x1000 is not read, and the int path does not matter because the code picks the
    // class.
    int intKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 26, 'x')));
    int bvKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 4, 'x')));
    int bigKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 10, 'x')));
    int fixedKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 41, 'x')));
    int enumKey = keyOf(keep(watch::createWatch(path("4Enum", 0x1000), 'x')));
    int processKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 28, 'x')));
    int stringKey = keyOf(keep(watch::createWatch(path("i", 0x1000), 17, 'x')));

    // Room for 4096 words, exactly as many as the evaluator will read from the oversized event
    // list below, so that read stays inside the image.
    uint32_t data = image.alloc(4 * 4096);
    // Builds an object header whose bit count is at offset 4, word count at 8 and data pointer at
    // 12. The counts are free to contradict each other: 8 bits in 0 words, or in 5000.
    auto bv = [&](int32_t bits, int32_t words) {
        uint32_t a = image.alloc(20);
        image.put32(a + 4, uint32_t(bits));
        image.put32(a + 8, uint32_t(words));
        image.put32(a + 12, data);
        return a;
    };
    // The same idea for the big integers, with the fields at offsets 8, 12 and 16. Among the
    // refused cases is 61 bits claimed with just 2 digits.
    auto big = [&](int32_t nbits, int32_t ndigits) {
        uint32_t a = image.alloc(20);
        image.put32(a + 8, uint32_t(nbits));
        image.put32(a + 12, uint32_t(ndigits));
        image.put32(a + 16, data);
        return a;
    };
    // A process record (target/runtime/control/RunState.h) over a process object
    // laid out by an offsets table of its own: waiting on its static
    // sensitivity, whose list claims 65536 events (read: 4096); the same
    // with an offset outside any object.
    auto processRecord = [&](int32_t staticEventsOffset) {
        // The fifth entry is the offset under test; the others stay the same in both records, so
        // the different results come from that one alone.
        uint32_t offsets =
            image.words({0, 4, 8, 12, uint32_t(staticEventsOffset), 24, 28, 0, 4, 8, 0, 0, 32});
        // Nine words, 36 bytes. At offset 16 lie the begin and end of the event list, and their
        // distance of 4 * 65536 bytes is what claims 65536 events.
        uint32_t object = image.words({0, 0, 0, 0, data, data + 4 * 65536, 0, 0, 0});
        return image.words({image.words({1}), object, offsets, image.words({0, 0}),
                            image.words({1, 0}), image.words({0}), image.words({0}),
                            image.words({0}), 0});
    };
    uint32_t process = processRecord(16);
    // Offset 5000 lies far beyond the 36-byte object, and the watch must then answer with the
    // exception text.
    uint32_t badProcess = processRecord(5000);
    uint32_t pointerToTail = image.alloc(4);  // set last: a text without NUL at the image's end

    // Gives each entry a new object number, counting from 1. Lambdas count from 1000, so the two
    // ranges do not meet and no entry is mistaken for a reference to an earlier one.
    auto entry = [&](int key, const std::string& fields) {
        static int number = 1;
        return std::to_string(number++) + " " + std::to_string(key) + " " + fields;
    };
    auto lambdaAt = [&](uint32_t address) {
        static int number = 1000;
        return "{" + std::to_string(number++) + " " + std::to_string(lambdaKey) + " " +
               std::to_string(address) + "}";
    };
    // The three failure texts mark different stages: this one for a watch that was built but could
    // not be read, the next for fields that do not parse, the last for a key that names no watch
    // class, which includes the key of a lambda.
    const char* bad = "<Unhandled C Exception>";
    const char* malformed = "<Malformed watch>";
    const char* unknown = "<Unknown watch type>";
    std::string unmapped = "<Cannot access memory at address 0x10>";
    // Pairs of entry and expected text. The enumerator names near the end contain brackets, a
    // brace and a dollar sign, which are special to Tcl; they must come back as plain characters,
    // with nothing substituted or run.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {entry(bvKey, lambdaAt(bv(8, 0)) + " b"), bad},
        {entry(bvKey, lambdaAt(bv(8, 5000)) + " b"), bad},
        {entry(bigKey, lambdaAt(big(8, 0)) + " d"), bad},
        {entry(bigKey, lambdaAt(big(8, 0x7fffffff)) + " d"), bad},
        {entry(bigKey, lambdaAt(big(61, 2)) + " d"), bad},
        {entry(fixedKey, "8 1000000000 1 0 0 " + lambdaAt(data)), bad},
        {entry(fixedKey, "8 -1000000000 1 0 0 " + lambdaAt(data)), bad},
        {entry(fixedKey, "0 0 1 0 0 " + lambdaAt(data)), bad},
        {entry(processKey, lambdaAt(process) + " x"), "10000{3 0 0" +
                                                          [] {
                                                              std::string zeros;
                                                              // One zero for each of the 4096 events that are
                                                              // read, although the list claims 65536.
                                                              for (int i = 0; i < 4096; ++i)
                                                                  zeros += " 0";
                                                              return zeros;
                                                          }() +
                                                          "}"},
        {entry(processKey, lambdaAt(badProcess) + " x"), bad},
        {entry(stringKey, lambdaAt(pointerToTail) + " x"), ""},  // filled in below
        {entry(intKey, lambdaAt(16) + " x"), unmapped},
        {entry(intKey, lambdaAt(0) + " x"), "<Cannot access memory at address 0x0>"},
        {entry(intKey, "{} x"), bad},
        {entry(9999, lambdaAt(data) + " x"), unknown},
        {entry(lambdaKey, "16"), unknown},
        {"", malformed},     // a null watch: nothing to read
        {"x y", malformed},  // no object number
        {entry(intKey, lambdaAt(data)), malformed},
        {entry(intKey, lambdaAt(data) + " x extra"), malformed},
        {entry(intKey, lambdaAt(data) + " xy"), malformed},
        {entry(intKey, "{1 2 3 4} x"), malformed},
        {entry(fixedKey, "8 4 maybe 0 0 " + lambdaAt(data)), malformed},
        {entry(enumKey, lambdaAt(image.words({1})) + " x {1 {a[1]}}"), "a[1]"},
        {entry(enumKey, lambdaAt(image.words({2})) + " x {2 \\{b} {3 {$c}}"), "{b"},
        {entry(enumKey, lambdaAt(image.words({3})) + " x {2 \\{b} {3 {$c}}"), "$c"},
        {entry(enumKey, lambdaAt(image.words({1})) + " x {1}"), malformed},
        {entry(enumKey, lambdaAt(image.words({1})) + " x {-1 a}"), malformed},
    };
    // Has to come after the rows, whose entries still allocate words in the image. Only then do
    // the 12 characters without a NUL end exactly where the image ends, so that the search for the
    // NUL runs off it.
    image.put32(pointerToTail, image.tail("unterminated", 12));
    TclObject batch;
    batch.makeEmptyList();
    // Appends each row as one element, so the empty text becomes an empty entry that needs its own
    // answer and does not vanish.
    for (const auto& row : rows) batch << TclObject(row.first.c_str());
    watch::installDebuggerHooks();
    TclObject texts = watch::evaluateWatches(batch, cache);
    // Checked before the texts are compared: were an entry dropped, each later text would be held
    // against the wrong row.
    ASSERT_EQ(int(rows.size()), texts.getElementCount());
    char tailMessage[80];
    // The address reported is the first one past the image, where the missing NUL would have been,
    // and not the start of the text.
    std::snprintf(tailMessage, sizeof tailMessage, "<Cannot access memory at address 0x%x>",
                  image.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row 10 is the string watch, whose text depends on the final size of the image. Adding or
        // removing a row above it means changing this index.
        std::string expected = i == 10 ? std::string(tailMessage) : rows[i].second;
        EXPECT_EQ(expected, texts.getElement(int(i)).getString()) << rows[i].first;
    }
}

// One text per entry of a batch, its own: an entry with fields under a
// number used before is rebuilt from those fields (never the old object's
// address), a reference is the watch rebuilt under its number, and address
// fields are decimal numbers that fit 32 bits, nothing else.
TEST_F(WatchTest, ReusedNumbersReferencesAndAddressFields) {
    watch::TypeKeyCache cache;
    const int lambdaKey =
        cache.cacheOutString(String("N13_jyx_telva_v26lambda18FixedPointerLambdaE"));
    const int intKey = cache.cacheOutString(
        String(typeid(*keep(watch::createWatch(path("i", 0x1000), 26, 'd'))).name()));
    // The only address in this test that holds -17, so if the second row answered -17 it would
    // have used the old object in place of its own fields.
    const uint32_t minus17 = image.words({uint32_t(-17)});
    const uint32_t hundred = image.alloc(4);
    image.put32(hundred, 100);
    // Writes an integer watch with both object numbers chosen by the caller, so a row can reuse
    // them. The address is a string, so that text which is no number can be put there too.
    auto intWatch = [&](int number, int lambdaNumber, const std::string& address) {
        return std::to_string(number) + " " + std::to_string(intKey) + " {" +
               std::to_string(lambdaNumber) + " " + std::to_string(lambdaKey) + " " + address +
               "} d";
    };
    const std::string malformed = "<Malformed watch>";
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> rows = {
        {intWatch(1, 2, std::to_string(minus17)),            "-17"},
        {intWatch(1, 2, "8"),                                "<Cannot access memory at address 0x8>"},
        {"1",                                                "<Cannot access memory at address 0x8>"},
        {"5",                                                malformed},  // nothing under 5
        {"2",                                                malformed},  // a lambda, no watch
        {intWatch(3, 4, "0" + std::to_string(hundred)),      "100"},      // leading 0: decimal
        {intWatch(5, 6, "[exec touch X]"),                   malformed},
        {intWatch(7, 8, "99999999999999999999"),             malformed},
        {intWatch(9, 10, "4294967296"),                      malformed},
        {intWatch(11, 12, "-1"),                             malformed},
        {intWatch(13, 14, "0x10"),                           malformed},
        {intWatch(15, 16, "{ 16}"),                          malformed},
    };
    // clang-format on
    TclObject batch;
    batch.makeEmptyList();
    for (const auto& row : rows) batch << TclObject(row.first.c_str());
    watch::installDebuggerHooks();
    // The rows are evaluated in one call and in order, because the references depend on earlier
    // rows: "1" finds the watch as the second row rebuilt it, at address 8, and "5" comes before
    // any row that uses that number.
    const TclObject texts = watch::evaluateWatches(batch, cache);
    ASSERT_EQ(int(rows.size()), texts.getElementCount());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].second, texts.getElement(int(i)).getString()) << rows[i].first;
}

}  // namespace
}  // namespace access_test
