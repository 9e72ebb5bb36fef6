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
    bool actionSourceName(const char* text, unsigned length) override {
        reports.push_back(std::string(text, length));
        return true;
    }
    bool actionExprPrimary(int value) override {
        reports.push_back("=" + std::to_string(value));
        return true;
    }
    std::vector<std::string> reports;
};

std::string text(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

TEST(ManglingParserTest, WhatIsAcceptedAndReported) {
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
        {"Ss", false, {}, nullptr},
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
        if (c.rest != nullptr) {
            EXPECT_STREQ(c.rest, parser.getCursor()) << c.text;
        }
    }
    RecordingParser none(nullptr);
    EXPECT_FALSE(none.Parse());
}

TEST(ManglingParserTest, TheStepsOnTheirOwn) {
    ManglingParser p("x");
    const char* at = "n3abc";
    EXPECT_FALSE(p.parseSourceName(at)) << "a negated length";
    at = "3abcd";
    EXPECT_TRUE(p.parseSourceName(at));
    EXPECT_STREQ("d", at);
    at = "KVrX";
    EXPECT_TRUE(p.parseCVqualifiers(at));
    EXPECT_STREQ("X", at);
    at = "X";
    EXPECT_TRUE(p.parseCVqualifiers(at)) << "an empty run";
    int value = 0;
    at = "n42x";
    EXPECT_TRUE(p.parseNumber(at, value));
    EXPECT_EQ(-42, value);
    EXPECT_STREQ("x", at);
    at = "n";
    EXPECT_FALSE(p.parseNumber(at, value));
    at = "abc";
    EXPECT_TRUE(p.testSourceName(at, 3));
    EXPECT_FALSE(p.testSourceName(at, 4));
    EXPECT_FALSE(p.testSourceName(at, 0));
    at = "XLi7E";
    EXPECT_TRUE(p.parseExpression(at));
    EXPECT_STREQ("", at);
    at = "Li7E";
    EXPECT_TRUE(p.parseTemplateArg(at));
    const char* nothing = nullptr;
    EXPECT_FALSE(p.parseNestedName(nothing));
    EXPECT_FALSE(p.parseExprPrimary(nothing));
}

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
        {"Ss", "<null>", 0},
    };
    for (const auto& c : cases) {
        ClassNameParser parser(c.text);
        parser.Parse();
        EXPECT_EQ(c.name, text(parser.getSourceName())) << c.text;
        EXPECT_EQ(c.value, parser.getValue()) << c.text;
    }
}

TEST(NameBuilderTest, Components) {
    NameBuilder b;
    b.addMangledNameComponent(String("3foo"));
    EXPECT_EQ("_Z3foov", text(b.getFunctionSignature()));
    b.addMangledNameComponent(String("3bar"));
    EXPECT_EQ("_ZN3foo3barEv", text(b.getFunctionSignature()));
    b.addMangledNameComponent(String("3baz"));
    EXPECT_EQ("_ZN3foo3bar3bazEv", text(b.getFunctionSignature()));
    b.addMangledNameComponent(String(""));
    b.addMangledNameComponent(String());
    EXPECT_EQ("_ZN3foo3bar3bazEv", text(b.getFunctionSignature()));

    NameBuilder open;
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
    NameBuilder fresh;
    EXPECT_EQ("FvvE", text(fresh.getMangledNameForFunctionType()));
    NameBuilder ellipsis;
    ellipsis.addEllipsis();
    EXPECT_EQ("FvzE", text(ellipsis.getMangledNameForFunctionType()));
    NameBuilder typed;
    typed.setMangledReturnType(String("i"));
    typed.addMangledArgumentType(String("c"));
    typed.addMangledArgumentType(String("Pc"));
    EXPECT_EQ("FicPcE", text(typed.getMangledNameForFunctionType()));
    typed.addEllipsis();
    typed.addMangledArgumentType(String());
    EXPECT_EQ("FicPczE", text(typed.getMangledNameForFunctionType()));
    typed.setMangledReturnType(String(""));
    EXPECT_EQ("FvcPczE", text(typed.getMangledNameForFunctionType()));

    EXPECT_EQ("3run", text(NameBuilder::manglePlain("run")));
    EXPECT_EQ("11mb_register", text(NameBuilder::manglePlain("mb_register")));
    EXPECT_TRUE(NameBuilder::manglePlain("").isNull());
    EXPECT_TRUE(NameBuilder::manglePlain(nullptr).isNull());
}

}  // namespace
