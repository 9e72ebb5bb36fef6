// Keyed lists, pair lists, options, configurations, the command-line text
// and the eval form.
#include <functional>
#include <string>

#include "support/TclTestSupport.h"

namespace tcl_test {
namespace {

using _jyx_telva_utl::String;

// Checks the operations that read a Tcl list as alternating keys and values, as pairs, as options
// or as a list of commands. The bulk of the checks are tables of cases, which runCases applies one
// by one, comparing the result's text and then confirming that the input's text has not changed.
// The command-line text and the eval form are checked directly, since they yield a String or a
// script that is then run.
class KeyedListTest : public TclTest {};

// A case: an operation on a value and the text of its result ("<null>" for
// the null value).
struct Case {
    const char* what;
    // Held as an object rather than as text, so that a case can start from the null value.
    TclObject value;
    std::function<TclObject(const TclObject&)> operation;
    const char* expected;
};

// The label is added to each failure message, because the loop would otherwise not tell which case
// failed.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Taken before the operation runs: the parameter is const, but that alone would not show a
        // change made to the underlying Tcl value.
        std::string before = text(c.value);
        EXPECT_EQ(text(c.operation(c.value)), c.expected) << c.what;
        EXPECT_EQ(text(c.value), before) << c.what << ": the value must not change";
    }
}

// Accepts text that is not a well-formed list, such as "{a"; that matters only once an operation
// tries to split it.
TclObject T(const char* s) { return TclObject(s); }

// Keys sit at even positions and values at odd ones, so in "a 1 b 2" the word 1 is not found as a
// key. For a last key without a value, getKeyedValue gives null but getKeyedKeyAndValue gives an
// empty object, which tells it apart from a missing key. The key and value lists of short input
// are empty, not null. In "01 x 1 y" the integer key 1 skips 01 and yields y, as the texts differ.
TEST_F(KeyedListTest, LookUps) {
    runCases({
        {"value of b", T("a 1 b 2"), [](const TclObject& v) { return v.getKeyedValue(T("b")); },
         "2"},
        {"values are not keys", T("a 1 b 2"),
         [](const TclObject& v) { return v.getKeyedValue(T("1")); }, "<null>"},
        {"first pair wins", T("a 1 b 2 a"),
         [](const TclObject& v) { return v.getKeyedValue(T("a")); }, "1"},
        {"key without value", T("a 1 b"),
         [](const TclObject& v) { return v.getKeyedValue(T("b")); }, "<null>"},
        {"pair of a key without value is empty, not null", T("a 1 b"),
         [](const TclObject& v) { return v.getKeyedKeyAndValue(T("b")); }, ""},
        {"pair", T("a 1 b {2 3}"), [](const TclObject& v) { return v.getKeyedKeyAndValue(T("b")); },
         "b {2 3}"},
        {"missing key", T("a 1"), [](const TclObject& v) { return v.getKeyedKeyAndValue(T("z")); },
         "<null>"},
        {"null value", TclObject(), [](const TclObject& v) { return v.getKeyedValue(T("a")); },
         "<null>"},
        {"not a list", T("{a"), [](const TclObject& v) { return v.getKeyedKeyAndValue(T("{a")); },
         "<null>"},
        {"key by value", T("a 1 b 2"), [](const TclObject& v) { return v.getKeyByValue(T("2")); },
         "b"},
        {"keys are not values", T("a 1 b 2"),
         [](const TclObject& v) { return v.getKeyByValue(T("a")); }, "<null>"},
        {"key by value of a short list", T("a"),
         [](const TclObject& v) { return v.getKeyByValue(T("a")); }, "<null>"},
        {"key list", T("a 1 b 2 c"), [](const TclObject& v) { return v.getKeyList(); }, "a b c"},
        {"key list of null", TclObject(), [](const TclObject& v) { return v.getKeyList(); }, ""},
        {"value list", T("a 1 b 2 c"), [](const TclObject& v) { return v.getValueList(); }, "1 2"},
        {"value list of one element", T("a"), [](const TclObject& v) { return v.getValueList(); },
         ""},
        {"keys compare by text", T("01 x 1 y"),
         [](const TclObject& v) { return v.getKeyedValue(TclObject(1)); }, "y"},
    });
}

// Each operation returns a new list. Setting a in "a 1 b 2 a 3" puts 9 in the first pair and drops
// the later one, while setting b or c leaves both a pairs alone. A key at the end is padded with
// an empty value, even when another key is set or deleted. Null and malformed input count as an
// empty list, so setting k on either gives "k v".
TEST_F(KeyedListTest, Rewriting) {
    runCases({
        {"replace drops later pairs", T("a 1 b 2 a 3"),
         [](const TclObject& v) { return v.setKeyedValue(T("a"), T("9")); }, "a 9 b 2"},
        {"add at the end", T("a 1 b 2 a 3"),
         [](const TclObject& v) { return v.setKeyedValue(T("c"), T("4")); }, "a 1 b 2 a 3 c 4"},
        {"empty value", T("a 1 b 2 a 3"),
         [](const TclObject& v) { return v.setKeyedValue(T("b"), T("")); }, "a 1 b {} a 3"},
        {"null value", T("a 1"),
         [](const TclObject& v) { return v.setKeyedValue(T("a"), TclObject()); }, "a {}"},
        {"added null value", T("a 1"),
         [](const TclObject& v) { return v.setKeyedValue(T("n"), TclObject()); }, "a 1 n {}"},
        {"key at the end gets an empty value", T("a 1 b"),
         [](const TclObject& v) { return v.setKeyedValue(T("c"), T("3")); }, "a 1 b {} c 3"},
        {"on null", TclObject(), [](const TclObject& v) { return v.setKeyedValue(T("k"), T("v")); },
         "k v"},
        {"on a non-list", T("{a"),
         [](const TclObject& v) { return v.setKeyedValue(T("k"), T("v")); }, "k v"},
        {"delete every pair", T("a 1 b 2 a 3"),
         [](const TclObject& v) { return v.deleteKeyedValue(T("a")); }, "b 2"},
        {"delete missing", T("a 1 b"),
         [](const TclObject& v) { return v.deleteKeyedValue(T("z")); }, "a 1 b {}"},
        {"delete on null", TclObject(),
         [](const TclObject& v) { return v.deleteKeyedValue(T("z")); }, ""},
        {"regsub", T("a path/x b 2 a other"),
         [](const TclObject& v) {
             // With -all each slash in path/x is replaced; the second a pair goes, as it does with
             // setKeyedValue.
             return v.regsubKeyedValue(T("a"), T("-all"), String("/"), String("."));
         },
         "a path.x b 2"},
        {"regsub on a key without value", T("a 1 b"),
         [](const TclObject& v) {
             // The missing value is treated as empty text, which "^$" matches, so the key gains
             // the value "new".
             return v.regsubKeyedValue(T("b"), TclObject(), String("^$"), String("new"));
         },
         "a 1 b new"},
        {"regsub adds nothing", T("a 1"),
         [](const TclObject& v) {
             return v.regsubKeyedValue(T("z"), TclObject(), String("x"), String("y"));
         },
         "a 1"},
        {"regsub that fails gives an empty value", T("a 1"),
         [](const TclObject& v) {
             // An unclosed parenthesis is not a valid regular expression; the key is kept and its
             // old value is lost.
             return v.regsubKeyedValue(T("a"), TclObject(), String("("), String("y"));
         },
         "a {}"},
    });
}

// Either direction fills gaps with empty text. A pair always yields two elements, so "{a} {}"
// becomes four: a, and three empty ones.
TEST_F(KeyedListTest, PairLists) {
    runCases({
        {"to pairs", T("a 1 b"), [](const TclObject& v) { return v.convertKeyedListToPairList(); },
         "{a 1} {b {}}"},
        {"to keyed", T("{a 1} {b {}}"),
         [](const TclObject& v) { return v.convertPairListToKeyedList(); }, "a 1 b {}"},
        {"short pairs", T("{a} {}"),
         [](const TclObject& v) { return v.convertPairListToKeyedList(); }, "a {} {} {}"},
        {"to pairs of null", TclObject(),
         [](const TclObject& v) { return v.convertKeyedListToPairList(); }, ""},
    });
}

// getOption compares the name with plain words as well, so asking for "1" in "-x 1 -y" returns the
// word after it, -y. convertToConfiguration walks name and value together: in "-a -b 2" the word
// -b is consumed as the value of -a, and the 2 left over is dropped because it has no dash. A
// repeated name keeps its first position but takes its last value.
TEST_F(KeyedListTest, OptionsAndConfigurations) {
    runCases({
        {"option without value", T("-x 1 -y"),
         [](const TclObject& v) { return v.getOption(String("-y")); }, "<null>"},
        {"search is not limited to names", T("-x 1 -y"),
         [](const TclObject& v) { return v.getOption(String("1")); }, "-y"},
        {"option", T("-x {a b} -y 2"), [](const TclObject& v) { return v.getOption(String("-x")); },
         "a b"},
        {"missing option", T("-x 1"), [](const TclObject& v) { return v.getOption(String("-z")); },
         "<null>"},
        {"last value wins, words dropped", T("-a 1 x -b 2 -a 3"),
         [](const TclObject& v) { return v.convertToConfiguration(); }, "-a 3 -b 2"},
        {"a value is never a name", T("-a -b 2"),
         [](const TclObject& v) { return v.convertToConfiguration(); }, "-a -b"},
        {"name at the end", T("x -a"),
         [](const TclObject& v) { return v.convertToConfiguration(); }, "-a {}"},
        {"null", TclObject(), [](const TclObject& v) { return v.convertToConfiguration(); }, ""},
    });
}

TEST_F(KeyedListTest, CommandLineAndEvalForm) {
    // Each element is wrapped in double quotes, so an empty element still shows up as a pair of
    // quotes, whereas an empty or null list gives no text at all.
    EXPECT_EQ(std::string(T("a {b c} {}").toCmdLine().c_str()), "\"a\" \"b c\" \"\"");
    EXPECT_EQ(std::string(T("").toCmdLine().c_str()), "");
    EXPECT_EQ(std::string(TclObject().toCmdLine().c_str()), "");
    EXPECT_EQ(std::string(T("{say \"x\"}").toCmdLine().c_str()), "\"say \"x\"\"");

    // The form is a list of two words, eval and one script with a command on each line. The second
    // command refers to a, so its result of 2 also shows that the commands run in order and that
    // $a is left unsubstituted until then.
    TclObject script = T("{set a 1} {set b [expr {$a + 1}]}").getEvalForm();
    EXPECT_EQ(script.getElementCount(), 2);
    EXPECT_EQ(text(script.getElement(0)), "eval");
    EXPECT_EQ(text(script.getElement(1)), "set a 1\nset b [expr {$a + 1}]");
    EXPECT_EQ(text(script.eval()), "2");
    // A malformed list still gives a form that can be run, with an empty script.
    EXPECT_EQ(text(T("{x").getEvalForm()), "eval {}");
}

}  // namespace
}  // namespace tcl_test
