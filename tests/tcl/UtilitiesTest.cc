// Small Tcl utilities: scoped variables and results, file existence, glob
// matching, regsub and word renaming, relative paths.
#include <unistd.h>

#include <string>

#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/Utilities.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::currentInterp;
using _jyx_telva_tcl::utl::SaveTclResult;
using _jyx_telva_tcl::utl::TclLocal;
using _jyx_telva_tcl::utl::Utilities;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

class UtilitiesTest : public TclTest {};

// Keeps a null String apart from an empty one, which the checks on renameWord and regsub rely on.
std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

TEST_F(UtilitiesTest, RelativePaths) {
    struct Case {
        const char* base;
        const char* file;
        const char* expected;
    };
    // The base is a file, so its last part is dropped first. From /a/b/c.txt to /a/d/e.txt, the
    // folder /a/b shares /a with the target: one step up, then d/e.txt. Paths with no common top
    // folder come back absolute, as /c/d.txt does. Dots are resolved before comparing, and what
    // follows the /TELVA_AS_IS/ prefix is returned whatever the base is.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/d/e.txt", "../d/e.txt"},
        {"/a/b/c.txt", "/a/b/x.txt", "x.txt"},
        {"/a/b.txt", "/c/d.txt", "/c/d.txt"},
        {"/anything", "/TELVA_AS_IS/rel/f.txt", "rel/f.txt"},
        {"/a/b/c/x.txt", "/a/y.txt", "../../y.txt"},
        {"/a/x.txt", "/a/b/c/y.txt", "b/c/y.txt"},
        {"/a/./b/../b/c.txt", "/a/d/e.txt", "../d/e.txt"},
        {"same.txt", "same.txt", "same.txt"},
        {"/x.txt", "/a/y.txt", "/a/y.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(Utilities::get_relative_path(c.base, c.file)), c.expected)
            << c.base << " " << c.file;
    }
    // Here the base is the folder itself, so nothing is dropped from it.
    EXPECT_EQ(str(Utilities::get_relative_path_related_to_directory("/a/b", "/a/b/c/d.txt")),
              "c/d.txt");
    // The folder is asked for at run time, so the test does not depend on where it is started.
    String pwd = _jyx_telva_utl::ShellUtilities::pwd();
    EXPECT_EQ(str(Utilities::get_relative_path_related_to_pwd(
                  String((std::string(pwd.c_str()) + "/sub/f.txt").c_str()))),
              "sub/f.txt");
}

// The procedure is defined in whichever interpreter is current when it is
// missing there.
TEST_F(UtilitiesTest, RelativePathProcedureIsDefinedWhereMissing) {
    EXPECT_EQ(run("info commands ::Utilities::get_relative_path"), "");
    // The first use defines the procedure as a side effect, which the check after it sees.
    EXPECT_EQ(str(Utilities::get_relative_path("/a/b.txt", "/a/c.txt")), "c.txt");
    EXPECT_EQ(run("info commands ::Utilities::get_relative_path"),
              "::Utilities::get_relative_path");
    Tcl_Interp* other = newInterpreter();
    {
        // The first interpreter has the procedure by now and this one does not, so remembering
        // "already defined" once for the whole process would fail here.
        Local<Tcl_Interp*> bind(currentInterp, other);
        EXPECT_EQ(str(Utilities::get_relative_path("/a/b.txt", "/a/c.txt")), "c.txt");
    }
    // Deleted only after the binding has ended, so that currentInterp does not point to a deleted
    // interpreter.
    Tcl_DeleteInterp(other);
}

TEST_F(UtilitiesTest, RenameWordReadsTheOldWordAsAnExpression) {
    // The dot stands for any one character, so axb is renamed as well; ab has nothing between its
    // letters and stays.
    EXPECT_EQ(str(Utilities::renameWord("a.b axb ab", "a.b", "Z")), "Z Z ab");
    EXPECT_EQ(str(Utilities::renameWord("x y  x", "x", "w")), "w y  w");
    EXPECT_EQ(str(Utilities::renameWord(String(), "a", "b")), "<null>");
    EXPECT_EQ(str(Utilities::renameWord("", "a", "b")), "");
    // With a null or empty old word there is nothing to look for, and the text comes back
    // unchanged.
    EXPECT_EQ(str(Utilities::renameWord("a", String(), "b")), "a");
    EXPECT_EQ(str(Utilities::renameWord("a", "", "b")), "a");
    EXPECT_EQ(str(Utilities::renameWord("a", "a", "a")), "a");
    String same("a");
    EXPECT_EQ(str(Utilities::renameWord("a a", same, same)), "a a");
}

TEST_F(UtilitiesTest, RegsubAndStringMatch) {
    TclObject options;
    options << "-all";
    // With -all both letters are replaced; the next call, without options, replaces only the
    // first.
    EXPECT_EQ(str(Utilities::regsub(options, "o", "foo", "0")), "f00");
    EXPECT_EQ(str(Utilities::regsub(TclObject(), "o", "foo", "0")), "f0o");
    // An unclosed parenthesis is no valid expression, and the answer is null, not the unchanged
    // text.
    EXPECT_EQ(str(Utilities::regsub(TclObject(), "(", "foo", "0")), "<null>");

    struct Case {
        const char* pattern;
        const char* text;
        int caseMode;
        bool expected;
    };
    // Mode 0 respects case and mode 1 ignores it, as the first two rows show with the same pattern
    // and text.
    const Case cases[] = {
        {"*.TXT", "a.txt", 0, false}, {"*.TXT", "a.txt", 1, true}, {"a?c", "abc", 0, true},
        {"a?c", "abbc", 0, false},    {"[ab]*", "b1", 2, true},    {"", "", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utilities::string_match(c.pattern, c.text, c.caseMode), c.expected)
            << c.pattern << " " << c.text << " " << c.caseMode;
    }
}

TEST_F(UtilitiesTest, Exists) {
    EXPECT_TRUE(Utilities::exists("/"));
    testsupport::TempDir dir;
    EXPECT_FALSE(Utilities::exists(dir.path("never-made").c_str()));
    // Without a current interpreter even the root folder, found above, is reported as missing.
    Local<Tcl_Interp*> none(currentInterp, nullptr);
    EXPECT_FALSE(Utilities::exists("/"));
}

TEST_F(UtilitiesTest, TclLocalRestoresTheVariable) {
    {
        TclLocal local("fresh", TclObject("bound"));
        EXPECT_EQ(run("set fresh"), "bound");
    }
    // A variable that did not exist before is unset again, not left empty.
    EXPECT_EQ(run("info exists fresh"), "0");

    run("set old original");
    {
        TclLocal local("old", TclObject("bound"));
        EXPECT_EQ(run("set old"), "bound");
    }
    EXPECT_EQ(run("set old"), "original");

    // Restored in the interpreter given, whatever is current at the end.
    Tcl_Interp* other = newInterpreter();
    {
        TclLocal local("kept", TclObject("bound"), interp);
        Local<Tcl_Interp*> bind(currentInterp, other);
        // The same name gets its own value in the second interpreter. It has to survive, while the
        // bound one disappears from the first.
        Tcl_SetVar(other, "kept", "other's", TCL_GLOBAL_ONLY);
    }
    EXPECT_EQ(run("info exists kept"), "0");
    EXPECT_STREQ(Tcl_GetVar(other, "kept", TCL_GLOBAL_ONLY), "other's");
    Tcl_DeleteInterp(other);
}

TEST_F(UtilitiesTest, SaveTclResultPutsTheResultBack) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("saved", -1));
    {
        SaveTclResult save;
        // Evaluating a script overwrites the result, which is put back when the scope ends.
        run("set x changed");
        EXPECT_EQ(result(), "changed");
    }
    EXPECT_EQ(result(), "saved");
}

}  // namespace
}  // namespace tcl_test
