#include <gtest/gtest.h>

#include <map>
#include <string>

#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace {

// A getter over a fixed table that records the names asked for.
class Table : public StringGetter {
  public:
    String get(const String& name) const override {
        asked += std::string(name.isNull() ? "<null>" : name.c_str()) + ";";
        auto found = values.find(name.isNull() ? "" : name.c_str());
        return found == values.end() ? String() : String(found->second);
    }
    std::map<std::string, const char*> values{{"A", "x"}, {"B", "A"}, {"LONG_NAME1", "long"}};
    mutable std::string asked;
};

TEST(VariableSubstitution, ReplacesReferencesLikeTheShell) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a$A-b", "ax-b"}, {"$$A", "$A"},      {"${A}b", "xb"}, {"$(A)", "x"},
        {"${$B}", "x"},                  // the name is itself substituted
        {"${A", "x"},                    // unclosed: the name is still looked up
        {"${A)", "x"},                   // either bracket closes either form
        {"$(A}", "x"},     {"a$", "a"},  // a lone "$" at the end is dropped
        {"$-", "-"},                     // the empty name has no value
        {"a)b", "a)b"},                  // brackets that close nothing stay
        {"(a)", "(a)"},    {"{a}}", "{a}}"},   {"${A}}", "x}"}, {"$LONG_NAME1.", "long."},
        {"$UNSET", ""},    {"${X(y)z}", ""},  // a bracketed name may hold brackets
        {"", ""},          {"plain", "plain"},
    };
    Table table;
    for (const Case& c : cases) {
        String result = ShellUtilities::substituteEnvVariables(c.text, table);
        ASSERT_FALSE(result.isNull()) << c.text;
        EXPECT_STREQ(c.expected, result.c_str()) << c.text;
    }
    EXPECT_TRUE(ShellUtilities::substituteEnvVariables(nullptr, table).isNull());
}

TEST(VariableSubstitution, NamesAskedOfTheGetter) {
    Table table;
    ShellUtilities::substituteEnvVariables("$A ${X(y)z} $-", table);
    EXPECT_EQ("A;X(y)z;;", table.asked);
}

TEST(VariableSubstitution, ScanningStepStopsAtAnUnmatchedClosingBracket) {
    Table table;
    StringBuffer out;
    const char* text = "a$A(b)c)rest";
    const char* stop = ShellUtilities::substituteEnvVariables(text, table, out);
    ASSERT_NE(nullptr, stop);
    EXPECT_EQ(text + 7, stop);
    EXPECT_STREQ("ax(b)c", out.makeString());

    StringBuffer tail;
    EXPECT_EQ(nullptr, ShellUtilities::substituteEnvVariables("x$A", table, tail));
    EXPECT_STREQ("xx", tail.makeString());
}

}  // namespace
}  // namespace _jyx_telva_utl
