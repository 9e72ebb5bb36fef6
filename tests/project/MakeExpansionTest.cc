// Make files and the expansion of make variables through real GNU make:
// one run per variable and none for a cached one, five texts in one run,
// make's environment, texts no shell may see, failures that cache nothing,
// path variables, the make file's own life.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "project/MakeBasedObject.h"
#include "project/MakeRun.h"
#include "project/ProjectTestSupport.h"
#include "support/FailingWrites.h"
#include "support/ThrownText.h"
#include "utl/FileWrites.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::MakeBasedObject;
using _jyx_telva_v2::MakeRun;

// A make-based object whose make file is the installation's two includes
// around `body`, in the test's directory "work". Its make runs no shell:
// SHELL names a program that records being started and fails.
class TestMakeObject : public MakeBasedObject {
  public:
    TestMakeObject(Document* document, const std::string& directory, const std::string& shell)
        : MakeBasedObject(document), directory(directory), shell(shell) {}

    void createMakefile(_jyx_telva_utl::OutputStream& out) const override {
        ++written;
        const char* home = std::getenv("V2_HOME");
        out << "include " << home << "/make/preMakefile\n\n"
            << "SHELL := " << shell.c_str() << "\n"
            << "PRJDIR = /my projects/p\n"
            << "PRJFILE_BASENAME = p\n"
            << "v2_project_name = demo\n"
            << "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/build\n"
            << "X = ex\n"
            << body.c_str() << "\n"
            << "include " << home << "/make/postMakefile\n";
    }
    String getMakefileName() const override { return String("test.gmake"); }
    String getMakefileDirectory() const override { return String(directory.c_str()); }

    std::string body;
    mutable int written = 0;

  private:
    std::string directory;
    std::string shell;
};

// The five texts a project asks for together.
const char* const kProjectTexts[] = {
    "$(PRJDIR)", "$(PRJFILE_BASENAME)", "$(V2_PROJECT_BUILD_DIRECTORY)", "$(v2_dbfile)",
    "$(call v2_fix_for_win,$V2_PROJECT_BUILD_DIRECTORY/$v2_dbfile)"};
const char* const kProjectValues[] = {"/my projects/p", "p", "/my projects/p/build", "demo.tdb",
                                      "/my projects/p/build/demo.tdb"};

class MakeExpansionTest : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        writeText(dir.path("shell"),
                  "#!/bin/sh\necho started >> \"" + dir.path("shell.log") + "\"\nexit 1\n");
        ::chmod(dir.path("shell").c_str(), 0755);
        object = hold(new TestMakeObject(nullptr, dir.path("work"), dir.path("shell")));
    }
    void TearDown() override {
        object->checkInvariants();
        ProjectTest::TearDown();
    }
    // Whether make started a shell since the test began.
    bool shellStarted() const { return !readText(dir.path("shell.log")).empty(); }

    TclObject list(const std::vector<std::string>& texts) {
        TclObject result;
        result.makeEmptyList();
        for (const std::string& text : texts) result << text.c_str();
        return result;
    }

    TestMakeObject* object = nullptr;
};

TEST_F(MakeExpansionTest, FirstReferenceRunsMakeOnceAndTheSecondNone) {
    EXPECT_EQ(str(object->expandString(String("no variables here"))), "no variables here");
    EXPECT_EQ(str(object->expandString(String())), "<null>");
    EXPECT_EQ(makeRuns().size(), 0u) << "a text without $ starts no process";

    EXPECT_EQ(str(object->expandString(String("$(PRJDIR)"))), "/my projects/p");
    EXPECT_EQ(makeRuns().size(), 1u);
    EXPECT_EQ(str(object->expandString(String("$(PRJDIR)"))), "/my projects/p");
    EXPECT_EQ(str(object->get(String("PRJDIR"))), "/my projects/p");
    EXPECT_EQ(makeRuns().size(), 1u) << "the second expansion comes from the cache";
    // The run: gmake -f FILE TARGET ASSIGNMENT, each a word of its own.
    std::vector<std::string> words = makeArguments();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "-f");
    EXPECT_EQ(words[1], dir.path("work/test.gmake"));
    EXPECT_EQ(words[2], "print_test_variable_value");
    EXPECT_EQ(words[3], "v2_test_variable=$(PRJDIR)");

    // A shell-style reference and, in the program's make text, a nested
    // call: each variable once, the call as a whole.
    EXPECT_EQ(str(object->expandString(String("$PRJDIR/src and $X"))), "/my projects/p/src and ex");
    EXPECT_EQ(str(object->expandMakeText(String(kProjectTexts[4]))), kProjectValues[4]);
    EXPECT_EQ(str(object->expandString(String("cost $$5"))), "cost $5");
    EXPECT_FALSE(shellStarted());
}

// What a project holds is an expression: its variable references expand,
// whatever else follows a "$" comes back as written -- make's functions
// never run (the make file's SHELL would log a start), in an expression
// alone, in a list of them, with extra options, and through `get`.
TEST_F(MakeExpansionTest, ExpressionsExpandOnlyTheirReferences) {
    // clang-format off
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"$PRJDIR/a $(X) ${X} $$ $$X",           "/my projects/p/a ex ex $ $X"},
        {"/x$(shell touch hacked)",              "/x$(shell touch hacked)"},
        {"$(shell echo $X)",                     "$(shell echo ex)"},
        {"$(call v2_fix_for_win,$X)",            "$(call v2_fix_for_win,ex)"},
        {"$(info hi)$(error no)$(eval X=1)",     "$(info hi)$(error no)$(eval X=1)"},
        {"$(X:e=a) $($(X)) $(X",                 "$(X:e=a) $(ex) $(X"},
        {"a $ b, end$",                          "a $ b, end$"},
        {"${X) $(X}",                            "${X) $(X}"},
        {"`uname`;x 'q' \"d\" #h",                 "`uname`;x 'q' \"d\" #h"},
    };
    // clang-format on
    TclObject texts;
    texts.makeEmptyList();
    for (const auto& c : cases) texts << c.text;
    TclObject values = object->expandStrings(texts);
    ASSERT_EQ(values.getElementCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(std::string(values.getElement(int(i)).getString()), c.value) << c.text;
        EXPECT_EQ(str(object->expandString(String(c.text))), c.value) << c.text;
        EXPECT_EQ(
            str(object->expandStringWithAdditionalMakeOptions(String(c.text), String("RUNLINK=1"))),
            c.value)
            << c.text;
    }
    EXPECT_EQ(str(object->get(String("shell touch hacked"))), "$(shell touch hacked)");
    EXPECT_EQ(str(object->get(String("X"))), "ex");
    EXPECT_FALSE(shellStarted());
    EXPECT_NE(::access(dir.path("work/hacked").c_str(), F_OK), 0);
    // The make text of an expression: its references stay, any other "$" is
    // doubled.
    EXPECT_EQ(MakeBasedObject::expressionText("$A/$(B)/${C}/$$/$(shell x)/$/$(D"),
              "$A/$(B)/${C}/$$/$$(shell x)/$$/$$(D");
}

TEST_F(MakeExpansionTest, MakeRunsWithoutTheCallersMakeLevelAndFlags) {
    testsupport::ScopedEnv level("MAKELEVEL", "3");
    testsupport::ScopedEnv flags("MAKEFLAGS", nullptr);
    object->expandString(String("$(X)"));
    ASSERT_EQ(makeRuns().size(), 1u);
    EXPECT_EQ(makeRuns()[0], "run MAKELEVEL=unset MAKEFLAGS=unset");
    ASSERT_NE(std::getenv("MAKELEVEL"), nullptr);
    EXPECT_EQ(std::string(std::getenv("MAKELEVEL")), "3");
    EXPECT_EQ(std::getenv("MAKEFLAGS"), nullptr);
    // Put back after a failed run as well.
    testsupport::ScopedEnv flagsSet("MAKEFLAGS", "-k");
    object->body = "this line is no make";
    object->invalidateMakefile();
    EXPECT_THROW(object->expandString(String("$(X)")), _jyx_telva_utl::Exception*);
    EXPECT_EQ(std::string(std::getenv("MAKEFLAGS")), "-k");
    EXPECT_EQ(std::string(std::getenv("MAKELEVEL")), "3");
}

TEST_F(MakeExpansionTest, HostileTextsComeBackExactlyAndRunNoShell) {
    // Each text reaches make inside a function call of the program's make
    // text and as a whole (the extra-options form); "$$" is make's dollar.
    const char* const hostile[] = {"two  blanks and a\ttab",
                                   "'single' and \"double\" quotes",
                                   "`uname` backquotes",
                                   "a; rm -rf nothing",
                                   "hash # mark",
                                   "back\\slash and end\\",
                                   "dollar $$HOME $$(X)",
                                   "line\nend",
                                   "star * and ? and [x]"};
    for (const char* text : hostile) {
        std::string expected = text;
        for (size_t at; (at = expected.find("$$")) != std::string::npos;) expected.erase(at, 1);
        std::string call = std::string("$(call v2_fix_for_win,") + text + ")";
        EXPECT_EQ(str(object->expandMakeText(String(call.c_str()))), expected) << text;
        std::string whole = std::string(text) + "$(X)";
        EXPECT_EQ(str(object->expandStringWithAdditionalMakeOptions(String(whole.c_str()),
                                                                    String("RUNLINK=1"))),
                  expected + "ex")
            << text;
    }
    std::vector<std::string> words = makeArguments();
    EXPECT_NE(std::find(words.begin(), words.end(), "RUNLINK=1"), words.end());
    EXPECT_FALSE(shellStarted());
}

TEST_F(MakeExpansionTest, FiveTextsInOneRun) {
    TclObject texts = list({std::begin(kProjectTexts), std::end(kProjectTexts)});
    object->fillBasicExpandedStringsCache(texts);
    EXPECT_EQ(makeRuns().size(), 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(str(object->expandMakeText(String(kProjectTexts[i]))), kProjectValues[i]);
    EXPECT_EQ(makeRuns().size(), 1u) << "every text came from the one run";
    object->fillBasicExpandedStringsCache(texts);
    EXPECT_EQ(makeRuns().size(), 1u) << "a second fill runs nothing";

    // After an invalidation the fill runs again; a list with a text make
    // would split differently (blanks outside parentheses) keeps it out of
    // the run, and it is expanded alone when asked for.
    object->invalidateMakefile();
    object->fillBasicExpandedStringsCache(list({"$(PRJDIR)", "$(X) $(X)", "$(v2_dbfile)"}));
    EXPECT_EQ(makeRuns().size(), 2u);
    EXPECT_EQ(str(object->expandString(String("$(X) $(X)"))), "ex ex");
    EXPECT_EQ(str(object->expandString(String("$(v2_dbfile)"))), "demo.tdb");

    // Texts of one run that hold what make or a shell could misread.
    object->invalidateMakefile();
    const char* odd = "$(call v2_fix_for_win,a'b\"c`d;e#f\\g$$h)";
    size_t before = makeRuns().size();
    object->fillBasicExpandedStringsCache(list({odd, "$(X)\\"}));
    EXPECT_EQ(makeRuns().size(), before + 1);
    EXPECT_EQ(str(object->expandMakeText(String(odd))), "a'b\"c`d;e#f\\g$h");
    EXPECT_EQ(str(object->expandString(String("$(X)\\"))), "ex\\");
    EXPECT_EQ(makeRuns().size(), before + 1);
    EXPECT_FALSE(shellStarted());
}

TEST_F(MakeExpansionTest, AFillWhoseCountDiffersCachesNothingOfItsRun) {
    // The first text prints a line of its own while make expands it: the
    // run answers four lines for three texts.
    object->fillBasicExpandedStringsCache(
        list({"$(info surprise)$(PRJDIR)", "$(X)", "$(v2_dbfile)"}));
    // The fill, then each text alone (the first one is two references).
    EXPECT_EQ(makeRuns().size(), 1u + 2u + 1u + 1u);
    EXPECT_EQ(str(object->expandMakeText(String("$(info surprise)$(PRJDIR)"))), "/my projects/p");
    EXPECT_EQ(str(object->expandString(String("$(X)"))), "ex");
    EXPECT_EQ(str(object->expandString(String("$(v2_dbfile)"))), "demo.tdb");
    EXPECT_EQ(makeRuns().size(), 5u);
}

TEST_F(MakeExpansionTest, ExpandStringsGivesOneResultPerElement) {
    TclObject results =
        object->expandStrings(list({"My Projects/x", "$(PRJDIR)/a b", "$(X)", "plain"}));
    ASSERT_EQ(results.getElementCount(), 4);
    EXPECT_EQ(std::string(results.getElement(0).getString()), "My Projects/x");
    EXPECT_EQ(std::string(results.getElement(1).getString()), "/my projects/p/a b");
    EXPECT_EQ(std::string(results.getElement(2).getString()), "ex");
    EXPECT_EQ(std::string(results.getElement(3).getString()), "plain");
    EXPECT_TRUE(object->expandStrings(TclObject()).isNull());
}

TEST_F(MakeExpansionTest, FailuresRaiseMakesMessageAndCacheNothing) {
    struct Case {
        const char* what;
        std::string body;
        std::string messagePiece;
    };
    const std::string absent = dir.path("never-made/included.mk");
    const Case cases[] = {
        {"syntax error", "this line is no make", "missing separator"},
        {"missing include", "include " + absent, absent},
    };
    for (const Case& c : cases) {
        object->body = c.body;
        object->invalidateMakefile();
        size_t before = makeRuns().size();
        std::string message =
            testsupport::thrownText([&] { object->expandString(String("$(X)")); });
        EXPECT_EQ(message.rfind("The make run \"gmake -f " + dir.path("work/test.gmake") +
                                    " print_test_variable_value v2_test_variable=$(X)\" failed "
                                    "with status 2:\n",
                                0),
                  0u)
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.messagePiece), std::string::npos) << c.what << ": " << message;
        EXPECT_THROW(object->expandString(String("$(X)")), _jyx_telva_utl::Exception*);
        EXPECT_EQ(makeRuns().size(), before + 2) << c.what << ": nothing was cached";
    }
    // No gmake at all.
    object->body = "";
    object->invalidateMakefile();
    testsupport::ScopedEnv noMake("PATH", dir.path("nothing").c_str());
    EXPECT_EQ(testsupport::thrownText([&] { object->expandString(String("$(X)")); }),
              "Could not run gmake -f " + dir.path("work/test.gmake") +
                  " print_test_variable_value v2_test_variable=$(X).\n"
                  "Error: No such file or directory\n");
}

TEST_F(MakeExpansionTest, PathVariablesKeepTheirWholeValues) {
    Document* document = makeDocument(document_test::typeA(), "Project");
    struct Builder : _jyx_telva_document::tcl::DocumentBuilder {
        explicit Builder(Document* d) : DocumentBuilder(d) { buildDocumentWorkspace(); }
        void createVariables() override {
            DocumentBuilder::createVariables();
            addTclListVariable(_jyx_telva_v2::Interfaces::PathVariables, "PathVariables");
        }
    };
    Builder(document).doBuild(nullptr);
    auto* variables = document->getModel(_jyx_telva_v2::Interfaces::PathVariables);
    TestMakeObject* project =
        hold(new TestMakeObject(document, dir.path("work"), dir.path("shell")));

    variables->setValue(list({"A", "/plain value", "B", "no dollar"}));
    EXPECT_EQ(std::string(project->getExpandedPathVariables().getString()),
              "A {/plain value} B {no dollar}");
    EXPECT_EQ(makeRuns().size(), 0u);

    project->invalidateMakefile();
    variables->setValue(list({"A", "$(PRJDIR)/with blank", "B", "x"}));
    project->body =
        "A = $(PRJDIR)/with blank\nexport A\nB = x\nexport B\nV2_PROJECT_PATH_VARIABLES = A B\n";
    EXPECT_EQ(std::string(project->getExpandedPathVariables().getString()),
              "A {/my projects/p/with blank} B x");
    EXPECT_EQ(makeRuns().size(), 1u);
    project->getExpandedPathVariables();
    EXPECT_EQ(makeRuns().size(), 1u);
}

TEST_F(MakeExpansionTest, TheMakeFileIsWrittenWhenMissingInvalidatedOrChanged) {
    object->expandString(String("$(X)"));
    EXPECT_EQ(object->written, 1);
    object->ensureMakefileCreation();
    EXPECT_EQ(object->written, 1) << "an unchanged file is reused";
    // Changed on disk: written anew, the caches kept.
    writeText(dir.path("work/test.gmake"), "edited by someone\n");
    object->ensureMakefileCreation();
    EXPECT_EQ(object->written, 2);
    EXPECT_NE(readText(dir.path("work/test.gmake")).find("include"), std::string::npos);
    object->expandString(String("$(X)"));
    EXPECT_EQ(makeRuns().size(), 1u);
    // Invalidated: written anew although nothing changed, asked again.
    object->invalidateMakefile();
    object->expandString(String("$(X)"));
    EXPECT_EQ(object->written, 3);
    EXPECT_EQ(makeRuns().size(), 2u);

    // A write that fails half way leaves the old file and "not written".
    std::string before = readText(dir.path("work/test.gmake"));
    object->invalidateMakefile();
    {
        testsupport::FailingWrites failing(10);
        _jyx_telva_utl::FileWrites::Replacement use(failing);
        EXPECT_THROW(object->ensureMakefileCreation(), _jyx_telva_utl::Exception*);
    }
    EXPECT_FALSE(object->isMakefileWritten());
    EXPECT_EQ(readText(dir.path("work/test.gmake")), before);
}

TEST_F(MakeExpansionTest, RelativePathsAreMadeAbsolute) {
    testsupport::ScopedEnv pwd("PWD", "/the/pwd");
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String())), "<null>");
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String(""))), "");
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String("$(PRJDIR)/a.cpp"))),
              "$(PRJDIR)/a.cpp");
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String("/abs/a.cpp"))), "/abs/a.cpp");
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String("x/y.cpp"))),
              "/the/pwd/x/y.cpp");
    testsupport::ScopedEnv noPwd("PWD", nullptr);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(str(MakeBasedObject::makeRelativePathAbsolute(String("x/y.cpp"))),
              std::string(cwd) + "/x/y.cpp");
}

TEST(MakeRunText, LinesAndTheirDecoding) {
    EXPECT_EQ(MakeRun::splitLines(""), std::vector<std::string>{});
    EXPECT_EQ(MakeRun::splitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(MakeRun::decodeLine("a\\\\b\\nc\\t"), "a\\b\nc\\t");
}

}  // namespace
}  // namespace project_test
