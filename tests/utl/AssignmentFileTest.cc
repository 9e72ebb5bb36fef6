/*
 * Feeds shell-like assignment text to ShellUtilities and compares the result, the exact error text
 * and the environment afterwards. Processing assignments changes the environment of the process,
 * so those tests run in a child through runInChild and leave no variables behind for others. Case
 * and runCases serve the two tables of statements, one for accepted input and one for errors. The
 * last two tests call the smaller parsing steps, which hand their results back in buffers or just
 * move the stream, and so run in the test process itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Env.h"
#include "utl/InputStream.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

// One input with what it must leave behind. Only the variables named in expected are looked at.
// The errors are compared as a whole, so their number and order count, and result is false as soon
// as one statement fails, even if others took effect.
struct Case {
    std::string input;
    std::map<std::string, std::string> expected;  // "<unset>" for unset
    std::string errors;
    bool result;
};

// Runs every case in a child of its own, with X, Y and Z unset first.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ChildResult r = runInChild([&] {
            // A child starts with its parent's environment; a value inherited from there would
            // spoil the checks for unset variables.
            for (const char* name : {"X", "Y", "Z"}) ::unsetenv(name);
            // The size is passed along, so an input with a NUL in the middle reaches the parser
            // whole.
            ByteBlockInputStream in(c.input.data(), unsigned(c.input.size()));
            StringBuffer errors;
            EXPECT_EQ(c.result, ShellUtilities::processAssignments(in, errors));
            EXPECT_EQ(c.errors, str(errors));
            for (const auto& e : c.expected) EXPECT_EQ(e.second, env(e.first.c_str())) << e.first;
        });
        EXPECT_CHILD_OK(r) << "input: " << c.input;
    }
}

// Has to match what env() gives for a variable that is not set. That keeps unset apart from set
// but empty, which is what "X=" must leave.
const std::string kUnset = "<unset>";

// The rules the table pins down: a line end, a semicolon or a NUL ends a statement, and "#" ends a
// value even inside a word, so X=a#c sets "a". Single quotes keep their text as it is, line ends
// included. In double quotes a backslash before a quote is dropped, but in "a\b" it stays. Outside
// quotes a backslash keeps a blank, and before a line end it joins the two lines.
TEST(AssignmentFile, WellFormedStatements) {
    runCases({
        {"X=1;Y=2\n", {{"X", "1"}, {"Y", "2"}}, "", true},
        {"X= 'a b'\n", {{"X", "a b"}}, "", true},
        {"X=\"say \\\"hi\\\"\"\n", {{"X", "say \"hi\""}}, "", true},
        {"X=\"a\\b\"", {{"X", "a\\b"}}, "", true},
        {"X=a\\ b\n", {{"X", "a b"}}, "", true},
        {"X=a#c\nY=2", {{"X", "a"}, {"Y", "2"}}, "", true},
        {"X=a #\n", {{"X", "a"}}, "", true},
        {"X=a\\\nb\n", {{"X", "ab"}}, "", true},      // continuation
        {"X=a\\\r\nb\r\n", {{"X", "ab"}}, "", true},  // continuation with CR LF
        {"X=\r\n", {{"X", ""}}, "", true},
        {"X=\n", {{"X", ""}}, "", true},
        {"X='$HOME;#\"'\n", {{"X", "$HOME;#\""}}, "", true},
        {"X=\"it's\"", {{"X", "it's"}}, "", true},
        {"X='multi\nline'", {{"X", "multi\nline"}}, "", true},
        {"  # comment\n\n;;X=1 ;\tY=2\n", {{"X", "1"}, {"Y", "2"}}, "", true},
        {"X=a\\;Y=2", {{"X", "a"}, {"Y", "2"}}, "", true},  // a backslash does not keep ";"
        {std::string("X=a\0Y=b", 7), {{"X", "a"}, {"Y", "b"}}, "", true},
        {"", {}, "", true},
    });
}

// After a bad statement the rest of its line is lost and reading goes on with the next: "X=a
// b;Y=1" sets neither variable, yet Z=3 on the following line is set. An open quote takes in the
// rest of the input, so there Y=2 is lost too. A missing operator is reported with the text up to
// the first character that cannot belong to a name; that character is shown as well ("NA#") unless
// it is a blank, a semicolon or a line end.
TEST(AssignmentFile, ErrorsAreReportedAndReadingGoesOn) {
    runCases({
        {"X=a b\nY=2\n", {{"X", kUnset}, {"Y", "2"}}, "Junk after assignment in X=a.\n", false},
        {"X=a # c\n", {{"X", kUnset}}, "Junk after assignment in X=a.\n", false},
        {"X=a bc\n",
         {{"X", kUnset}},
         "Junk after assignment in X=a.\nJunk after assignment in X=a.\n",
         false},
        {"X=a b;Y=1\nZ=3",
         {{"X", kUnset}, {"Y", kUnset}, {"Z", "3"}},
         "Junk after assignment in X=a.\n",
         false},
        {"NAME\nY=2\n", {{"Y", "2"}}, "Missing assignment operator in \"NAME\".\n", false},
        {"NA ME=1\nY=2", {{"Y", "2"}}, "Missing assignment operator in \"NA\".\n", false},
        {"NA\"ME=1\nY=2", {{"Y", "2"}}, "Missing assignment operator in \"NA\"\".\n", false},
        {"'X'=1\nY=2", {{"Y", "2"}}, "Missing assignment operator in \"'\".\n", false},
        {"NA#ME=1\nY=2", {{"Y", "2"}}, "Missing assignment operator in \"NA#\".\n", false},
        {"NAME;Y=2\nZ=3",
         {{"Y", kUnset}, {"Z", "3"}},
         "Missing assignment operator in \"NAME\".\n",
         false},
        {"TAIL", {}, "Missing assignment operator in \"TAIL\".\n", false},
        {"X=\"open\nY=2\n",
         {{"X", kUnset}, {"Y", kUnset}},
         "No closing quote in X=open\nY=2\n.\n",
         false},
        {"X='open", {{"X", kUnset}}, "No closing quote in X=open.\n", false},
        {"X=\"end\\", {{"X", kUnset}}, "No closing quote in X=end\\.\n", false},
        {"=value\nY=2", {{"Y", "2"}}, "Missing variable name in =value.\n", false},
    });
}

TEST(AssignmentFile, AssignmentsAreExportedThroughTheRegistry) {
    ChildResult r = runInChild([] {
        AutoexportString watcher("V2_ASSIGNED");
        // Registration comes before the parsing, so that the assignment finds the name in the
        // registry and the watcher sees the new value.
        watcher.register_autoexport();
        std::string text = "V2_ASSIGNED='new value'\n";
        ByteBlockInputStream in(text.data(), unsigned(text.size()));
        StringBuffer errors;
        // Created right before the call, so that the log holds only what the assignment itself
        // does: a single setenv line.
        DebugLog log;
        EXPECT_TRUE(ShellUtilities::processAssignments(in, errors));
        EXPECT_EQ("new value", env("V2_ASSIGNED"));
        EXPECT_STREQ("new value", watcher.getValue().c_str());
        EXPECT_EQ("setenv V2_ASSIGNED new value\n", log.text());
        EXPECT_EQ(1u, AutoexportString::getAllAutoexportStrings().count(String("V2_ASSIGNED")));
    });
    EXPECT_CHILD_OK(r);
}

TEST(AssignmentFile, FromAFile) {
    TempDir dir;
    writeFile(dir.path("env.sh"), "# settings\nX=\"from file\"\nY='two'\n");
    ChildResult r = runInChild([&] {
        StringBuffer errors;
        EXPECT_TRUE(ShellUtilities::processAssignmentsInFile(dir.path("env.sh").c_str(), errors));
        EXPECT_EQ("from file", env("X"));
        EXPECT_EQ("two", env("Y"));
        // Each failing call gets a buffer of its own, so the whole message can be compared without
        // text from an earlier call.
        StringBuffer missing;
        EXPECT_FALSE(ShellUtilities::processAssignmentsInFile(dir.path("none").c_str(), missing));
        EXPECT_EQ("Could not open file " + dir.path("none"), str(missing));
        // A directory can be opened for reading on POSIX systems, so a successful open alone would
        // not rule it out; it must give the same message as a missing file.
        StringBuffer directory;
        EXPECT_FALSE(ShellUtilities::processAssignmentsInFile(dir.path().c_str(), directory));
        EXPECT_EQ("Could not open file " + dir.path(), str(directory));
    });
    EXPECT_CHILD_OK(r);
}

// Here the value is whatever follows the first "=", with later "=" signs, blanks and line ends
// taken over as they stand. On an error name and value stay empty, and the message includes the
// offending character even when it is a blank: "NA " here, but "NA" from processAssignments.
TEST(AssignmentFile, ParsedAssignmentSplitsAtTheFirstEquals) {
    struct Parsed {
        std::string input;
        bool result;
        std::string name;
        std::string value;
        std::string errors;
    };
    const Parsed cases[] = {
        {"NAME=a = b\nmore", true, "NAME", "a = b\nmore", ""},
        {"N=", true, "N", "", ""},
        {"NA ME=x", false, "", "", "Missing assignment operator in \"NA \".\n"},
        {"N;=x", false, "", "", "Missing assignment operator in \"N;\".\n"},
        {"N\\=x", false, "", "", "Missing assignment operator in \"N\\\".\n"},
        {"NOEQUALS", false, "", "", "Missing assignment operator in \"NOEQUALS\".\n"},
    };
    for (const Parsed& c : cases) {
        ByteBlockInputStream in(c.input.data(), unsigned(c.input.size()));
        StringBuffer name, value, errors;
        EXPECT_EQ(c.result, ShellUtilities::processParsedAssignment(in, name, value, errors))
            << c.input;
        EXPECT_EQ(c.name, str(name)) << c.input;
        EXPECT_EQ(c.value, str(value)) << c.input;
        EXPECT_EQ(c.errors, str(errors)) << c.input;
    }
}

TEST(AssignmentFile, SkipToEndOfLine) {
    // The NUL is appended as a char because a literal containing it would be cut off there when
    // turned into a string.
    std::string text = std::string("skip me\nnext") + '\0' + "after";
    ByteBlockInputStream in(text.data(), unsigned(text.size()));
    // Takes "skip me" together with its line feed, so the next call starts at "next". That part
    // has no line feed: the NUL ends it and is consumed too, which leaves exactly "after".
    ShellUtilities::skipToEndOfLine(in);
    StringBuffer rest;
    ShellUtilities::skipToEndOfLine(in);  // "next" and the NUL
    in.readAll(&rest);
    EXPECT_EQ("after", str(rest));
    ShellUtilities::skipToEndOfLine(in);  // at the end: nothing happens
}

}  // namespace
}  // namespace _jyx_telva_utl
