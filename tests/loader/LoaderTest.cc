// The loader chain without Tk: package directories and package loading,
// and the Tcl level run in this process. The full chain with Tk runs in
// startup.test.
#include <cstdlib>
#include <string>

#include "loader/Loader.h"
#include "shell/Shell.h"
#include "support/ScopedEnv.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace tcl_test {
namespace {

using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::loader::Loader;
using _jyx_telva_tcl::utl::Initializer;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

using testsupport::ScopedEnv;

// An unset variable becomes an empty string, since building a std::string from a null pointer is
// undefined; TclLevelTest::SetUp relies on that to detect the missing setting.
std::string sourceDirectory() {
    const char* directory = getenv("V2_TEST_SOURCE_DIR");
    return directory != nullptr ? directory : "";
}

class LoaderTest : public TclTest {};

TEST_F(LoaderTest, PackageDirectories) {
    {
        ScopedEnv tools("V2_TOOLS_DIRECTORY", "/opt/tools");
        EXPECT_STREQ(Loader::packageDirectory("itcl3.2").c_str(), "/opt/tools/lib/itcl3.2");
    }
    {
        // A trailing slash must not be doubled: "/opt/tools/" has to give "/opt/tools/lib/tk8.4",
        // just as "/opt/tools" would.
        ScopedEnv tools("V2_TOOLS_DIRECTORY", "/opt/tools/");
        EXPECT_STREQ(Loader::packageDirectory("tk8.4").c_str(), "/opt/tools/lib/tk8.4");
    }
    {
        // An empty setting must give a relative path; joining it with a slash regardless would
        // yield "/lib/blt2.4", at the root of the file system.
        ScopedEnv tools("V2_TOOLS_DIRECTORY", "");
        EXPECT_STREQ(Loader::packageDirectory("blt2.4").c_str(), "lib/blt2.4");
    }
    {
        ScopedEnv tools("V2_TOOLS_DIRECTORY", nullptr);
        EXPECT_STREQ(Loader::packageDirectory("tcl8.4").c_str(), "lib/tcl8.4");
    }
}

// The counter sits at namespace scope because a Tcl init procedure is a plain function pointer and
// cannot carry state of its own.
int fakeInits = 0;
int fakeInit(Tcl_Interp* interp) {
    ++fakeInits;
    // Providing the package is what makes it present in the interpreter, which the "package
    // present" check below depends on.
    return Tcl_PkgProvide(interp, "Fake", "1.0");
}
int failingInit(Tcl_Interp* interp) {
    // TCL_STATIC tells Tcl to keep the pointer without copying or freeing it, which suits a
    // literal; the cast is there because the parameter is not const.
    Tcl_SetResult(interp, const_cast<char*>("cannot start"), TCL_STATIC);
    return TCL_ERROR;
}

using testsupport::thrownText;

TEST_F(LoaderTest, PackagesAreInitialisedOnceAndFailuresThrow) {
    // The counter outlives a single run of the test, so a repeated run in the same process would
    // otherwise start from the old count.
    fakeInits = 0;
    Loader::loadTclPackage("Fake", fakeInit);
    Loader::loadTclPackage("Fake", fakeInit);
    EXPECT_EQ(fakeInits, 1);
    EXPECT_EQ(run("package present Fake"), "1.0");
    // The basic form initialises whatever is present.
    Loader::loadBasicTclPackage("Fake", fakeInit);
    // The count goes from 1 to 2 although Fake is already provided. Providing version 1.0 a second
    // time succeeds in Tcl because the version is the same.
    EXPECT_EQ(fakeInits, 2);

    // The expected text is a heading naming the package, then the message the init procedure left
    // in the interpreter, each ended by a newline.
    EXPECT_EQ(thrownText([] { Loader::loadTclPackage("Broken", failingInit); }),
              "Error initializing Tcl package Broken\ncannot start\n");
    EXPECT_EQ(thrownText([] { Loader::requireTclPackage("NoSuchPackage"); }),
              "Error requiring Tcl package NoSuchPackage\ncan't find package NoSuchPackage\n");
    EXPECT_EQ(thrownText([] { Loader::requireTclPackage("Fake", "2.0"); }),
              "Error requiring Tcl package Fake\n"
              "version conflict for package \"Fake\": have 1.0, need 2.0\n");
    // An empty text means nothing was thrown. Without an exact match, Tcl accepts any 8.x from 8.6
    // upwards.
    EXPECT_EQ(thrownText([] { Loader::requireTclPackage("Tcl", "8.6"); }), "");
}

// The Tcl level run on the test's interpreter as Tcl's main function would.
class TclLevelTest : public LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // home built from an empty directory.
        ASSERT_FALSE(sourceDirectory().empty()) << "V2_TEST_SOURCE_DIR is not set";
        home = sourceDirectory() + "/v2home";
    }

    std::string home;
    char program[16] = "v2_test_entry";
    char first[8] = "one";
    char second[16] = "two words";
    // Laid out like main's argv: writable strings followed by a null pointer. The matching count
    // is 3, as the terminator is not counted.
    char* words[4] = {program, first, second, nullptr};
};

TEST_F(TclLevelTest, PublishesTheSettingsAndStartsTheScriptLibrary) {
    ScopedEnv v2home("V2_HOME", home.c_str());
    ScopedEnv generic("TELVA_GENERIC_DIR", "/opt/generic");
    // Brackets and $ would trigger command and variable substitution if the name were pasted
    // unquoted into a script.
    Local<String> name(Initializer::currentApplicationName, String("Name [with] $words"));
    Local<bool> pure(Initializer::isPureTcl, true);
    Local<char**> argv(Shell::argv, words);
    Local<int> argc(Shell::argc, 3);
    Loader level;
    ASSERT_EQ(Loader::runLevel(interp, level), TCL_OK) << result();

    // The arguments arrive as a proper Tcl list, so the one containing a space is braced and stays
    // a single element.
    EXPECT_EQ(run("set ::libc_argv"), "v2_test_entry one {two words}");
    EXPECT_EQ(run("set ::tcl_rcFileName"), "/opt/generic/tcl/run.tcl");
    EXPECT_EQ(run("set ::env(V2_IS_PURE_TCL)"), "1");
    // Both ends of the range are inclusive, so 0 to 22 picks the 23 characters of the expected
    // text.
    EXPECT_EQ(run("string range $::env(THIS_PRODUCT_BUILD_INFO) 0 22"), "Built January 15, 2013.");
    EXPECT_EQ(run("namespace exists ::Utilities"), "1");
    EXPECT_EQ(run("llength [info commands ::pelmar_package_require]"), "1");
    // The name reaches the library as one word, whatever it holds.
    EXPECT_EQ(run("::Application::getCurrentApplicationName"), "Name [with] $words");
    EXPECT_EQ(run("llength [info commands ::object::finalize*]"), "2");
    EXPECT_EQ(run("MATH_PLUS 2 3"), "5");

    // Both calls have bad arguments, one too many words and the other a non-integer, so each must
    // return an error and leave the process running.
    EXPECT_EQ(Tcl_Eval(interp, "_quickExit 1 2"), TCL_ERROR);
    EXPECT_EQ(result(), "wrong # args: should be \"_quickExit ?returnCode?\"");
    EXPECT_EQ(Tcl_Eval(interp, "_quickExit soon"), TCL_ERROR);
    EXPECT_EQ(result(), "expected integer but got \"soon\"");
}

TEST_F(TclLevelTest, WithoutApplicationNameOrDefaultScript) {
    ScopedEnv v2home("V2_HOME", home.c_str());
    Local<bool> noScript(Loader::ignoreDefaultScript, true);
    Loader level;
    ASSERT_EQ(Loader::runLevel(interp, level), TCL_OK) << result();
    EXPECT_EQ(run("info exists ::tcl_rcFileName"), "0");
    EXPECT_EQ(run("llength [info commands ::Application::*]"), "0");
    // Nothing here sets isPureTcl, so this checks the value published for its default.
    EXPECT_EQ(run("set ::env(V2_IS_PURE_TCL)"), "0");
}

// A missing script library is not a start-up failure; the library's
// procedures are then simply absent.
TEST_F(TclLevelTest, MissingScriptLibrary) {
    testsupport::TempDir work;
    ScopedEnv v2home("V2_HOME", work.path("never-made-v2home").c_str());
    Local<String> name(Initializer::currentApplicationName, String("Viewer"));
    Loader level;
    EXPECT_EQ(Loader::runLevel(interp, level), TCL_OK) << result();
    EXPECT_EQ(run("llength [info commands ::pelmar_package_require]"), "0");
}

// Runs the normal postLoad first and then throws, so the failure comes after the base class has
// done its own work in that step.
class FailingLevel : public Loader {
  public:
    void postLoad() override {
        Loader::postLoad();
        Exception::throwException("First line\nsecond line");
    }
};

TEST_F(TclLevelTest, AnExceptionBecomesTheInitialisationError) {
    ScopedEnv v2home("V2_HOME", home.c_str());
    FailingLevel level;
    EXPECT_EQ(Loader::runLevel(interp, level), TCL_ERROR);
    // The thrown text has no final newline, yet the interpreter result is expected to end with
    // one.
    EXPECT_EQ(result(), "First line\nsecond line\n");
}

TEST_F(TclLevelTest, DoLoadOrExitEndsTheProcess) {
    // In this style the child process re-executes the test binary and runs this test again up to
    // the EXPECT_EXIT, so SetUp and the environment setting are repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedEnv v2home("V2_HOME", home.c_str());
    // The exit happens in the child, leaving the test runner alive. Only exit code 1 is checked,
    // as the empty pattern matches whatever is written to stderr.
    EXPECT_EXIT(
        {
            FailingLevel level;
            level.doLoad_or_exit(interp);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace tcl_test
