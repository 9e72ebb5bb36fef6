// The mangled-name parser (what it accepts, what it reports, what the
// class-name parser keeps) and the name builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/ManglingParser.h"

namespace {

using _jyx_telva_abi::ClassNameParser;
using _jyx_telva_abi::ManglingParser;
using _jyx_telva_abi::NameBuilder;
using _jyx_telva_utl::String;

// Records every report, in order.
class RecordingParser : public ManglingParser {
  public:
    using ManglingParser::ManglingParser;
    // The length bounds the copy, because nothing in the callback's signature promises a
    // terminator after the name. The expected reports keep the length digits, so the name foo is
    // recorded as "3foo".
    bool actionSourceName(const char* text, unsigned length) override {
        reports.push_back(std::string(text, length));
        return true;
    }
    // The "=" keeps integers apart from names in the one list, so a case can check how the two
    // interleave: N3fooILc65ELj7EE3barE gives "3foo", "=65", "=7", "3bar".
    bool actionExprPrimary(int value) override {
        reports.push_back("=" + std::to_string(value));
        return true;
    }
    // Compared as a whole vector, so a missing, extra or misplaced report fails a case. Nothing
    // clears it; each case builds a new parser to start from an empty list.
    std::vector<std::string> reports;
};

// A null String gets a spelling of its own, so that a comparison can tell it from an empty one.
std::string text(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

// Rejected names list reports too: what was read before the error has already been reported and is
// not taken back. N3fooIXLi5EE reports "3foo" and "=5" and only then fails for want of a last E.
TEST(ManglingParserTest, WhatIsAcceptedAndReported) {
    // The X of an expression takes no E of its own. In N3foo3barIXLi5EEEE the first E after the 5
    // ends the literal, the second the argument list and the third the nested name, which leaves
    // "E" unread. A name without N stops sooner: 11mb_registerILi5EE is accepted with its
    // arguments unread.
    const struct {
        const char* text;
        bool accepted;
        std::vector<std::string> reports;
        const char* rest;  // left unread after the parse
    } cases[] = {
        {"N3foo3barIXLi5EEEE", true, {"3foo", "3bar", "=5"}, "E"},
        {"N3fooILin3EEE", true, {"3foo", "=-3"}, ""},
        {"11mb_registerILi5EE", true, {"11mb_register"}, "ILi5EE"},
        {"_ZN3Mod3runE", true, {"3Mod", "3run"}, ""},
        {"NK3fooE", true, {"3foo"}, ""},
        {"NKVr3fooE", true, {"3foo"}, ""},
        {"N3fooILc65ELj7EE3barE", true, {"3foo", "=65", "=7", "3bar"}, ""},
        {"N3fooIXLi5EEE", true, {"3foo", "=5"}, ""},
        {"N3fooIXLi5EE", false, {"3foo", "=5"}, nullptr},
        {"N3fooIEE", false, {"3foo"}, nullptr},
        {"N3foo", false, {"3foo"}, nullptr},
        {"NE", false, {}, nullptr},
        {"NIXLi1EEE", false, {"=1"}, nullptr},
        {"_Z3foov", false, {}, nullptr},
        {"5ab", false, {}, nullptr},
        {"N5abE", false, {}, nullptr},
        {"N0E", false, {}, nullptr},
        {"N3fooILx5EEE", false, {"3foo"}, nullptr},
        {"N3fooILi5XEE", false, {"3foo"}, nullptr},
        {"N3fooILiEEE", false, {"3foo"}, nullptr},
        {"N3fooIXLi5EQE", false, {"3foo", "=5"}, nullptr},
        {"N3fooI", false, {"3foo"}, nullptr},
        {"N3fooIL", false, {"3foo"}, nullptr},
        // A digit run beyond an int is no length.
        {"N99999999999fooE", false, {}, nullptr},
        {"N3fooILi99999999999EEE", false, {"3foo"}, nullptr},
        {"N3fooILin2147483648EEE", true, {"3foo", "=-2147483648"}, ""},
        {"", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        RecordingParser parser(c.text);
        EXPECT_EQ(c.accepted, parser.Parse()) << c.text;
        EXPECT_EQ(c.reports, parser.reports) << c.text;
        // Null marks the rejected cases, where the position of the cursor after the failure is
        // left open. Without this test EXPECT_STREQ would compare null with a real string and
        // fail.
        if (c.rest != nullptr) {
            EXPECT_STREQ(c.rest, parser.getCursor()) << c.text;
        }
    }
    // A null text must survive construction and then be refused by the parse.
    RecordingParser none(nullptr);
    EXPECT_FALSE(none.Parse());
}

// Each step reads from the pointer it is handed and moves it past what it accepted; the "x" the
// parser is built with plays no part. The pointer is set anew after a failed step, since its
// position then is not checked.
TEST(ManglingParserTest, TheStepsOnTheirOwn) {
    ManglingParser p("x");
    // Enough characters follow the 3, so the sign alone must cause the refusal.
    const char* at = "n3abc";
    EXPECT_FALSE(p.parseSourceName(at)) << "a negated length";
    at = "3abcd";
    EXPECT_TRUE(p.parseSourceName(at));
    EXPECT_STREQ("d", at);
    // The qualifiers are read as a run that ends at the first other character, here X. An empty
    // run also succeeds, so true does not mean that a qualifier was found.
    at = "KVrX";
    EXPECT_TRUE(p.parseCVqualifiers(at));
    EXPECT_STREQ("X", at);
    at = "X";
    EXPECT_TRUE(p.parseCVqualifiers(at)) << "an empty run";
    int value = 0;
    // The letter n stands for the minus sign, and the number ends at the first character that is
    // no digit: "n42x" gives -42 and leaves "x". A sign without digits is no number.
    at = "n42x";
    EXPECT_TRUE(p.parseNumber(at, value));
    EXPECT_EQ(-42, value);
    EXPECT_STREQ("x", at);
    at = "n";
    EXPECT_FALSE(p.parseNumber(at, value));
    // The second argument is a claimed length, checked against the characters that are there: 3
    // fits "abc", 4 would run past its end. Zero is refused although characters follow, in line
    // with N0E being rejected above.
    at = "abc";
    EXPECT_TRUE(p.testSourceName(at, 3));
    EXPECT_FALSE(p.testSourceName(at, 4));
    EXPECT_FALSE(p.testSourceName(at, 0));
    // The single E belongs to the literal Li7E, and the expression is complete without another.
    at = "XLi7E";
    EXPECT_TRUE(p.parseExpression(at));
    EXPECT_STREQ("", at);
    at = "Li7E";
    EXPECT_TRUE(p.parseTemplateArg(at));
    const char* nothing = nullptr;
    EXPECT_FALSE(p.parseNestedName(nothing));
    EXPECT_FALSE(p.parseExprPrimary(nothing));
}

// Later names replace earlier ones, but names inside template arguments do not count: the Box
// within Pair's arguments leaves "4Pair" in place. Integers do come from the arguments, and the
// last one wins: Mixed with 7 and then true yields 1.
TEST(ManglingParserTest, ClassNameParserKeepsTheLastNameAndInteger) {
    const struct {
        const char* text;
        const char* name;
        int value;
    } cases[] = {
        {"N3foo3barIXLi5EEEE", "3bar", 5},
        {"N3fooILin3EEE", "3foo", -3},
        {"11mb_registerILi5EE", "11mb_register", 0},
        {"N9pelmar_sc6sc_intILi12EEE", "6sc_int", 12},
        {"N3fooIEE", "3foo", 0},  // rejected, but the name read before stays
        // The standard library's abbreviations and substitutions.
        {"Ss", "12basic_string", 0},
        {"SaIiE", "9allocator", 0},
        {"St6vectorIiSaIiEE", "6vector", 0},
        {"St5arrayIiLj3EE", "5array", 0},  // as "11mb_registerILi5EE": not read past
        {"NSt7__cxx114listIiSaIiEEE", "4list", 0},
        {"N7sc_core9sc_signalIiLNS_16sc_writer_policyE0EEE", "9sc_signal", 0},
        {"N3tlm17tlm_target_socketILj64ENS_23tlm_base_protocol_typesELi1ELN7sc_core"
         "14sc_port_policyE0EEE",
         "17tlm_target_socket", 0},
        {"N5names4PairINS_3BoxIiEENS1_IS2_EEEE", "4Pair", 0},
        {"N5names5MixedIiLi7ELb1EEE", "5Mixed", 1},
        {"N5names4LongILln100000EEE", "4Long", -100000},
        {"N5names5ValueILi4EE6MemberE", "6Member", 4},
        {"N12_GLOBAL__N_19HiddenBoxINS_6HiddenEEE", "9HiddenBox", 0},
        {"Z18fixture_type_namesvE5Local", "5Local", 0},
        {"ZN2ns4workERKSt6vectorIiSaIiEEE5Local_0", "5Local", 0},
    };
    for (const auto& c : cases) {
        ClassNameParser parser(c.text);
        // The result is dropped on purpose: N3fooIEE is rejected, yet the name read before the
        // error must still be there.
        parser.Parse();
        EXPECT_EQ(c.name, text(parser.getSourceName())) << c.text;
        // Zero stands both for a literal 0 and for no integer read, so a 0 here does not show
        // which of the two happened.
        EXPECT_EQ(c.value, parser.getValue()) << c.text;
    }
}

// What the abbreviations and substitutions add to the grammar: each text is
// read whole, what follows the name is left.
TEST(ManglingParserTest, SubstitutionsAndAbbreviations) {
    // Names reached inside arguments or through a substitution are parsed but not reported, and
    // neither is the function around a local type: Z4mainE5LocalE reports just "5Local". The
    // number that tells equal local names apart is read as well, so in Z1gvE5Local__12_x the
    // "__12_" is consumed and "x" is left.
    const struct {
        const char* text;
        std::vector<std::string> reports;
        const char* rest;
    } cases[] = {
        {"Ss", {"12basic_string"}, ""},
        {"SoIcE", {"13basic_ostream"}, "IcE"},
        {"St6vectorIiSaIiEE", {"6vector"}, "IiSaIiEE"},
        {"NSt7__cxx114listIiSaIiEEE", {"7__cxx11", "4list"}, ""},
        {"NSs4sizeE", {"12basic_string", "4size"}, ""},
        {"N5names3BoxINS0_IiEEEE", {"5names", "3Box"}, ""},
        {"N5names4ModeILNS_6ColourE1EEE", {"5names", "4Mode", "=1"}, ""},
        {"N5names4PackIJicNS_5PlainEEEE", {"5names", "4Pack"}, ""},
        {"N5names4PackIJEEE", {"5names", "4Pack"}, ""},
        {"N5names3BoxIPFicEEE", {"5names", "3Box"}, ""},
        {"N5names3BoxIA4_iEE", {"5names", "3Box"}, ""},
        {"N5names3BoxIMNS_5PlainEiEE", {"5names", "3Box"}, ""},
        {"N5names4FlagILb0EEE", {"5names", "4Flag", "=0"}, ""},
        {"St3mapIiN5names5PlainESt4lessIiESaISt4pairIKiS1_EEE",
         {"3map"},
         "IiN5names5PlainESt4lessIiESaISt4pairIKiS1_EEE"},
        {"N9__gnu_cxx17__normal_iteratorIPiSt6vectorIiSaIiEEEE",
         {"9__gnu_cxx", "17__normal_iterator"},
         ""},
        {"Z4mainE5LocalE", {"5Local"}, "E"},
        {"Z4mainEN1O1IE", {"1O", "1I"}, ""},
        {"Z1gvEN5Local5InnerE_0", {"5Local", "5Inner"}, ""},
        {"Z1gvE5Local__12_x", {"5Local"}, "x"},
    };
    for (const auto& c : cases) {
        RecordingParser parser(c.text);
        EXPECT_TRUE(parser.Parse()) << c.text;
        EXPECT_EQ(c.reports, parser.reports) << c.text;
        EXPECT_STREQ(c.rest, parser.getCursor()) << c.text;
    }
}

// Type names as g++ 12 gives them (`typeid(T).name()` of the fixture
// program's table, tests/debuggee/typeid_table.h): each is one whole type,
// every substitution in it referring to a component named before, as the
// parser counts them.
TEST(ManglingParserTest, TheCompilersTypeNamesAreWholeTypes) {
    // Substitutions count from S_, then S0_, S1_ and so on. In
    // N5names4PairINS_3BoxIiEENS1_IS2_EEEE, S_ is names, S0_ is Pair, S1_ is Box and S2_ is
    // Box<int>, so the second argument reads as Box<Box<int>>. A component counted twice or missed
    // shifts every later index.
    const char* names[] = {
        "5Shade",
        "8TopLevel",
        "N12_GLOBAL__N_16HiddenE",
        "N12_GLOBAL__N_19HiddenBoxINS_6HiddenEEE",
        "N12_GLOBAL__N_19HiddenOldE",
        "N5names10PairHolderISt6vectorEE",
        "N5names3BoxIA4_iEE",
        "N5names3BoxIMNS_5PlainEiEE",
        "N5names3BoxINS0_IiEEEE",
        "N5names3BoxINS_5PlainEEE",
        "N5names3BoxINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEEE",
        "N5names3BoxIPFicEEE",
        "N5names3BoxIPKNS_5PlainEEE",
        "N5names3BoxIPiEE",
        "N5names3BoxIiE6MemberE",
        "N5names3BoxIiEE",
        "N5names4FlagILb0EEE",
        "N5names4FlagILb1EEE",
        "N5names4LongILln100000EEE",
        "N5names4ModeILNS_6ColourE1EEE",
        "N5names4PackIJEEE",
        "N5names4PackIJicNS_5PlainEEEE",
        "N5names4PairINS_3BoxIiEENS1_IS2_EEEE",
        "N5names4PairINS_5PlainES1_EE",
        "N5names4WideILj64EEE",
        "N5names4deep4LeafE",
        "N5names5MixedIiLi7ELb1EEE",
        "N5names5Outer4KindE",
        "N5names5Outer5InnerE",
        "N5names5Outer6NestedILi3EEE",
        "N5names5PlainE",
        "N5names5ValueILi4EE6MemberE",
        "N5names5ValueILi5EEE",
        "N5names5ValueILin3EEE",
        "N5names6ColourE",
        "N5names6HolderINS_3BoxEEE",
        "N5names6LetterILc65EEE",
        "N6legacy4TrayISsEE",
        "N6legacy6RecordE",
        "N9__gnu_cxx17__normal_iteratorIPiSt6vectorIiSaIiEEEE",
        "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "NSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE",
        "NSt7__cxx114listINS_12basic_stringIcSt11char_traitsIcESaIcEEESaIS5_EEE",
        "NSt7__cxx114listIiSaIiEEE",
        "Ss",
        "St10unique_ptrIN5names5PlainESt14default_deleteIS1_EE",
        "St3mapINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiSt4lessIS5_ESaISt4pairIKS5_"
        "iEEE",
        "St3mapISsiSt4lessISsESaISt4pairIKSsiEEE",
        "St3mapIiN5names5PlainESt4lessIiESaISt4pairIKiS1_EEE",
        "St3setINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt4lessIS5_ESaIS5_EE",
        "St4listISsSaISsEE",
        "St4listIiSaIiEE",
        "St4pairIKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiE",
        "St4pairIKSsiE",
        "St4pairIidE",
        "St5arrayIiLj3EE",
        "St5dequeIiSaIiEE",
        "St5queueIiSt5dequeIiSaIiEEE",
        "St5stackIiSt5dequeIiSaIiEEE",
        "St5tupleIJicEE",
        "St6vectorIN5names5PlainESaIS1_EE",
        "St6vectorIS_IiSaIiEESaIS1_EE",
        "St6vectorISsSaISsEE",
        "St6vectorIbSaIbEE",
        "St6vectorIiSaIiEE",
        "Z18fixture_type_namesvE5Local",
    };
    for (const char* name : names) {
        ManglingParser parser(name);
        // parseType moves this pointer, and the check for an empty rest is what proves the whole
        // name was read. Parse would stop early on some of these, such as St5arrayIiLj3EE, and
        // still succeed.
        const char* at = name;
        EXPECT_TRUE(parser.parseType(at)) << name;
        EXPECT_STREQ("", at) << name;
    }
}

// Names no parse may accept, nor crash, hang or read past: substitutions
// that refer to themselves or forward, huge indexes, cut names, deep
// nesting. Each answers "not parsed" (false).
TEST(ManglingParserTest, HostileNamesAreNotParsed) {
    // Strings rather than literals, since further entries are built at run time. In N3fooIS0_EE
    // only S_ (foo) exists while the argument is read; S0_ would be the very type still being
    // read.
    std::vector<std::string> texts = {
        "NS_3fooE",
        "NS0_3fooE",
        "N3fooIS0_EE",  // nothing named yet / itself
        "N3fooIS1_EE",
        "N3fooIPS0_EE",  // forward
        "N3fooIS3_ES_E",
        "N3fooIPS1_EE",
        "N3fooIT_ZS_EE",
        "N3fooISZZZZZZZZZZZZZZZZZZZZZZZZZZ_EE",  // huge indexes
        "N3fooIS99999999999999999999999999_EE",
        "N3fooIS_",
        "N3fooIS",
        "N3fooISA",
        "N3fooIS!_EE",
        "N3fooISa",
        "N3fooISt",
        "N3fooISt9",
        "N3fooIP",
        "N3fooIPK",
        "N3fooIF",
        "N3fooIFv",
        "N3fooIFvE",
        "N3fooIA",
        "N3fooIA4",
        "N3fooIA4_",
        "N3fooIM",
        "N3fooIMi",
        "N3fooIT",
        "N3fooIT3",
        "N3fooIJ",
        "N3fooIJi",
        "N3fooILN3barE",
        "N3fooILN3barE1",
        "N3fooILS0_1EE",
        "N3fooIDx",
        "N3fooIu",
        "N3fooIu9x",
        "Z",
        "Z4main",
        "Z4mainE",
        "Z4mainv",
        "Z4mainvE",
        "Z4mainvE_",
        "Z4mainvE5Local__",
        "Z4mainvE5Local__3",
        "ZS_vE1x",
        "S",
        "S_",
        "S0_",
        "St",
        "St9vec",
        "SX",
        "N3fooIKS0_EE",
    };
    // Cut names: every prefix of a sound one.
    const std::string sound = "N5names4PairINS_3BoxIiEENS1_IS2_EEEE";
    // The outer N is closed by the last E of the sound name, which none of these prefixes reaches.
    // The name has 36 characters, so lengths 1 to 34 are tried.
    for (std::size_t n = 1; n < sound.size() - 1; ++n) texts.push_back(sound.substr(0, n));
    // Nesting far deeper than any name: pointers, argument lists, packs.
    texts.push_back("N3fooI" + std::string(100000, 'P') + "iEE");
    // Each "I3bar" opens an argument list inside the one before and none is closed, which makes
    // 5000 open levels. The pointer chain added just before is different: it is well formed, so
    // only a limit on depth can make the parse refuse it.
    std::string deep = "N3foo";
    for (int i = 0; i < 5000; ++i) deep += "I3bar";
    texts.push_back(deep);
    texts.push_back("N3fooI" + std::string(100000, 'J') + "EE");
    texts.push_back("Z" + std::string(50000, 'Z') + "E");
    // The loop variable hides the helper function of the same name.
    for (const std::string& text : texts) {
        ClassNameParser parser(text.c_str());
        // Some texts have 100000 characters or more, so a failure prints only the first 80.
        EXPECT_FALSE(parser.Parse()) << text.substr(0, 80);
    }
}

// The signature can be asked for between additions, because building it leaves the components in
// place. One name stands bare, as in _Z3foov; from two on they are wrapped in N and E. The closing
// v is the empty argument list.
TEST(NameBuilderTest, Components) {
    NameBuilder b;
    b.addMangledNameComponent(String("3foo"));
    EXPECT_EQ("_Z3foov", text(b.getFunctionSignature()));
    b.addMangledNameComponent(String("3bar"));
    EXPECT_EQ("_ZN3foo3barEv", text(b.getFunctionSignature()));
    b.addMangledNameComponent(String("3baz"));
    EXPECT_EQ("_ZN3foo3bar3bazEv", text(b.getFunctionSignature()));
    // Empty and null components are skipped, so the signature stays as it was.
    b.addMangledNameComponent(String(""));
    b.addMangledNameComponent(String());
    EXPECT_EQ("_ZN3foo3bar3bazEv", text(b.getFunctionSignature()));

    NameBuilder open;
    // The first component already brings its N, so the builder must not add a second one but still
    // has to supply the closing E.
    open.addMangledNameComponent(String("N3foo"));
    open.addMangledNameComponent(String("3bar"));
    EXPECT_EQ("_ZN3foo3barEv", text(open.getFunctionSignature()));

    // A member function without arguments, as the process handles look it up.
    NameBuilder run;
    run.addMangledNameComponent(String("3Mod"));
    run.addMangledNameComponent(NameBuilder::manglePlain("run"));
    EXPECT_EQ("_ZN3Mod3runEv", text(run.getFunctionSignature()));
}

TEST(NameBuilderTest, FunctionTypes) {
    // The form is F, return type, arguments, E. Both v's are defaults here, one for the unset
    // return type and one for the empty argument list.
    NameBuilder fresh;
    EXPECT_EQ("FvvE", text(fresh.getMangledNameForFunctionType()));
    NameBuilder ellipsis;
    // The z of the ellipsis takes the place of the v for no arguments, while the return type keeps
    // its default.
    ellipsis.addEllipsis();
    EXPECT_EQ("FvzE", text(ellipsis.getMangledNameForFunctionType()));
    NameBuilder typed;
    typed.setMangledReturnType(String("i"));
    typed.addMangledArgumentType(String("c"));
    typed.addMangledArgumentType(String("Pc"));
    EXPECT_EQ("FicPcE", text(typed.getMangledNameForFunctionType()));
    // The null argument added after the ellipsis is ignored, so only the z is new in the result.
    typed.addEllipsis();
    typed.addMangledArgumentType(String());
    EXPECT_EQ("FicPczE", text(typed.getMangledNameForFunctionType()));
    // An empty return type replaces the "i" set before and brings back the default v; the
    // arguments stay.
    typed.setMangledReturnType(String(""));
    EXPECT_EQ("FvcPczE", text(typed.getMangledNameForFunctionType()));

    EXPECT_EQ("3run", text(NameBuilder::manglePlain("run")));
    EXPECT_EQ("11mb_register", text(NameBuilder::manglePlain("mb_register")));
    // No name gives a null String rather than "0", which would be no valid component. The builder
    // skips null components, so such a result can be added without a check.
    EXPECT_TRUE(NameBuilder::manglePlain("").isNull());
    EXPECT_TRUE(NameBuilder::manglePlain(nullptr).isNull());
}

}  // namespace
