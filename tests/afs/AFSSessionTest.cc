// The path parser: the syntax's worked examples, the namespace's rewriting,
// hostile path words, and failures that must not read as the root.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "afs/AFSSession.h"
#include "afs/AfsTestFixture.h"
#include "afs/TestTree.h"
#include "support/ThrownText.h"
#include "utl/LocalVariable.h"

namespace afs_test {
namespace {

typedef std::vector<std::pair<std::string, std::string>> Elements;

// The {kind name} elements of a parsed path.
Elements elementsOf(const afs::AFSPath& path) {
    Elements elements;
    for (int i = 0; i < path.getElementCount(); ++i) {
        TclObject element = path.getElement(i);
        // ASSERT_EQ would not compile in a function that returns a value, so a malformed element
        // is recorded as a failure and the loop goes on.
        EXPECT_EQ(element.getElementCount(), 2) << element.getString();
        elements.emplace_back(element.getElement(0).getString(), element.getElement(1).getString());
    }
    return elements;
}

class AFSSessionTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        ns = new TestNamespace(NodeShape{"root", "top", {}});
        parser = afs::getDefaultAFSSession(ns);
    }
    void TearDown() override {
        // Both references are dropped before the base class tears down. Left to the destructor of
        // the fixture, they would live on past AfsTest::TearDown().
        parser = nullptr;
        ns = nullptr;
        AfsTest::TearDown();
    }
    Elements parse(const std::string& text) {
        return elementsOf(parser->parseAFSPath(String(text.c_str())));
    }

    ObjRef<TestNamespace> ns;
    ConstObjRef<afs::AFSSession> parser;
};

TEST_F(AFSSessionTest, Syntax) {
    // A run of dots is one separator, and empty pieces at either end are dropped: "top..cpu."
    // gives two elements. White space is skipped at the start of an element but kept after the
    // closing parenthesis, hence " p*". Only the first pair of parentheses is a kind, so "(a)(b)c"
    // has the name "(b)c", and without a closing one "(abc" is all name.
    const std::pair<const char*, Elements> cases[] = {
        {"", {}},
        {".", {}},
        {"...", {}},
        {"top", {{"", "top"}}},
        {"(module)cpu", {{"module", "cpu"}}},
        {"  (port|export) p*", {{"port|export", " p*"}}},
        {"(abc", {{"", "(abc"}}},
        {"top..cpu.", {{"", "top"}, {"", "cpu"}}},
        {"(module|port)x", {{"module|port", "x"}}},
        {"()x", {{"", "x"}}},
        {"(module)", {{"module", ""}}},
        {"(a)(b)c", {{"a", "(b)c"}}},
        {"(port) a b", {{"port", " a b"}}},
        {"top.(module)cpu0.(port)irq*", {{"", "top"}, {"module", "cpu0"}, {"port", "irq*"}}},
        {"\t x", {{"", "x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.first), c.second) << "'" << c.first << "'";
}

TEST_F(AFSSessionTest, TheRewrittenTextIsSplit) {
    // The hook gets the whole path before it is split, so the dot and the parentheses in its
    // result count as syntax: "short" becomes two elements, the first with a kind.
    ns->rewrite = [](const String& path) {
        return std::string(path.c_str()) == "short" ? String("(module)a.b") : path;
    };
    EXPECT_EQ(parse("short"), (Elements{{"module", "a"}, {"", "b"}}));
    EXPECT_EQ(parse("x.y"), (Elements{{"", "x"}, {"", "y"}}));
}

// A script's global variables named like the parser's match variables must
// not receive the match (Tcl resolves simple names in `namespace eval` to
// globals when the namespace lacks them).
TEST_F(AFSSessionTest, GlobalVariablesOfTheSameNamesAreLeftAlone) {
    run("set ::kind K; set ::name N; set ::all A; set ::kind_with_parens P");
    EXPECT_EQ(parse("(module)cpu.ram"), (Elements{{"module", "cpu"}, {"", "ram"}}));
    EXPECT_EQ(run("list $::kind $::name $::all $::kind_with_parens"), "K N A P");
}

// Path words that hold Tcl's special characters are text, never scripts.
TEST_F(AFSSessionTest, HostileWordsAreMatchedAsText) {
    // Two traps: evaluating a word as a script would call boom and set ran to 1, and substituting
    // $x would turn the name into "(port)$x".
    run("set ::ran 0; proc ::boom {args} {set ::ran 1}; set x {(port)$x}");
    // A backslash does not protect a dot: the path a\.b is split into "a\" and "b". Unbalanced
    // braces such as "}{" must survive although the elements are stored as Tcl lists, where braces
    // have a meaning.
    const std::pair<const char*, Elements> cases[] = {
        {"[boom]", {{"", "[boom]"}}}, {"(port)[boom]x", {{"port", "[boom]x"}}},
        {"$x", {{"", "$x"}}},         {"{", {{"", "{"}}},
        {"}{", {{"", "}{"}}},         {"(a{)b}", {{"a{", "b}"}}},
        {"\\", {{"", "\\"}}},         {"a\\.b", {{"", "a\\"}, {"", "b"}}},
        {"\"q", {{"", "\"q"}}},       {"a;boom", {{"", "a;boom"}}},
        {"x\ny", {{"", "x\ny"}}},     {"(\n)z", {{"\n", "z"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.first), c.second) << "'" << c.first << "'";
    EXPECT_EQ(run("set ::ran"), "0");
}

TEST_F(AFSSessionTest, LongPaths) {
    EXPECT_EQ(parse(std::string(100000, '.')).size(), 0u);
    std::string name(1 << 20, 'n');
    EXPECT_EQ(parse("(field)" + name), (Elements{{"field", name}}));
    std::string many;
    // Each round adds one element and one dot. The last dot ends the text and adds no empty
    // element, so the count is 20000 and not 20001.
    for (int i = 0; i < 20000; ++i) many += "a.";
    EXPECT_EQ(parse(many).size(), 20000u);
}

TEST_F(AFSSessionTest, AFailedParseIsAnErrorNotTheRoot) {
    // Without a current interpreter the elements cannot be parsed. Both calls have to throw: an
    // empty path returned instead would stand for the root, and the caller would go on to work
    // with the wrong node.
    _jyx_telva_utl::Local<Tcl_Interp*> none(_jyx_telva_tcl::utl::currentInterp, nullptr);
    EXPECT_NE(testsupport::thrownText([&] { parser->parseAFSPath(String("top")); }), "");
    EXPECT_NE(testsupport::thrownText([&] { parser->getAFSNode(String("top")); }), "");
    // The empty path needs no element parse: it is the root.
    EXPECT_EQ(parse(""), Elements{});
}

TEST_F(AFSSessionTest, SplitAtRegularExpression) {
    auto split = [](const char* text, const char* re) {
        // The text is copied into a std::string while the temporary list that owns it is still
        // alive.
        return std::string(
            afs::splitAtRegularExpression(TclObject(text), TclObject(re)).getString());
    };
    // The result is a Tcl list, so an empty piece shows as {}. Unlike the path parser, the
    // splitter keeps empty pieces: ".a." gives three, and the empty text gives a list of one empty
    // element.
    EXPECT_EQ(split("a..b", "\\.+"), "a b");
    EXPECT_EQ(split(".a.", "\\.+"), "{} a {}");
    EXPECT_EQ(split("", "\\.+"), "{}");
    EXPECT_EQ(split("a1b22c", "[0-9]+"), "a b c");
    // Each letter takes two bytes in UTF-8, so the dot is character 1 but byte 2. Using the
    // character position as a byte position would cut the first letter in half.
    EXPECT_EQ(split("\xc3\xa4.\xc3\xb6", "\\."), "\xc3\xa4 \xc3\xb6") << "characters, not bytes";
    EXPECT_EQ(testsupport::thrownText([&] { split("a", "("); }),
              "couldn't compile regular expression pattern: parentheses () not balanced\n");
}

}  // namespace
}  // namespace afs_test
