// The description language: what each command collects and how a wrong
// call is refused (the usage texts, the once-only settings, Tcl's boolean
// message), with its aliases; and descriptions run as files in their safe
// interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "createvp/CreateVP.h"
#include "createvp/PackageTestSupport.h"
#include "support/ThrownText.h"

namespace createvp_test {
namespace {

using _jyx_telva_v2::createvp::CreateVP;

// Feeds description commands to a Tcl interpreter one call at a time and compares the error text,
// then the fields of the CreateVP singleton that the commands fill. That one object outlives each
// test, so it is cleared on the way in and on the way out. Within a test nothing is reset: the
// rows of a table build on each other and their order is part of the expectation. The last test
// goes through runDescription instead, which evaluates whole files in a safe interpreter that
// fills the same singleton.
class CreateVPTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        CreateVP::createCommands();
        state()->clear();
    }
    void TearDown() override {
        state()->clear();
        PackageTest::TearDown();
    }
    static CreateVP* state() { return CreateVP::singleton(); }

    // The script's error message, or "" when it succeeded.
    std::string error(const std::string& script) {
        // The script runs at global level, and "" stands for success, so a command failing with an
        // empty message would look accepted here.
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) == TCL_OK) return "";
        // The interpreter's result is copied before the trimming, which removes only newlines at
        // the end; the usage texts are compared without one.
        std::string text = Tcl_GetStringResult(interp);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
};

TEST_F(CreateVPTest, ListsCollectWhatTheirCommandsSay) {
    struct Case {
        std::string call;
        std::string error;  // "" when accepted
    };
    // All rows run against one state, so a refused call must leave nothing behind: the lists
    // checked below hold the accepted rows alone. With copy, -env may stand before the file or
    // after an explicit target, but not directly after a lone file; mkdir takes it on either side
    // of its one name.
    const std::vector<Case> cases = {
        {"env unset FOO", ""},
        {"env unset FOO x", CreateVP::Usage::env},
        {"env set FOO", ""},
        {"env SET FOO 1", CreateVP::Usage::env},
        {"env set {} 1", CreateVP::Usage::env},
        {"env set", CreateVP::Usage::env},
        {"env set A 1 2", CreateVP::Usage::env},
        {"env prepend P /x", ""},
        {"env default D 1", ""},
        {"copy a.txt", ""},
        {"cp -env V a.txt", ""},
        {"copy a.txt dir -env V", ""},
        {"copy -env V a.txt target", ""},
        {"copy a.txt -env V", CreateVP::Usage::copy},
        {"copy a.txt dir -env", CreateVP::Usage::copy},
        {"copy a.txt dir -nv V", CreateVP::Usage::copy},
        {"copy -env V", CreateVP::Usage::copy},
        {"copy {}", CreateVP::Usage::copy},
        {"copy", CreateVP::Usage::copy},
        {"xcopy d", ""},
        {"xcopy d t -env V", ""},
        {"xcopy d -env V", CreateVP::Usage::xcopy},
        {"mkdir -env V", CreateVP::Usage::mkdir},
        {"mkdir out -env V", ""},
        {"md -env W there", ""},
        {"mkdir out V", CreateVP::Usage::mkdir},
        {"mkdir {}", CreateVP::Usage::mkdir},
        {"mkdir a -env V b", CreateVP::Usage::mkdir},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.call), c.error) << c.call;
    EXPECT_EQ(std::string(state()->environment.getString()),
              "{unset FOO} {set FOO} {prepend P /x} {default D 1}");
    // An entry is file, target, variable, with {} for what was not given: "cp -env V a.txt"
    // becomes {a.txt {} V}. The alias cp adds to the same list as copy.
    EXPECT_EQ(std::string(state()->copyFiles.getString()),
              "{a.txt {} {}} {a.txt {} V} {a.txt dir V} {a.txt target V}");
    EXPECT_EQ(std::string(state()->directories.getString()), "{d {} {}} {d t V}");
    EXPECT_EQ(std::string(state()->mkdirs.getString()), "{out V} {there W}");
}

TEST_F(CreateVPTest, SettingsReplaceAccumulateOrComeOnce) {
    struct Case {
        std::string call;
        std::string error;
    };
    // Three kinds of setting are mixed here. cmdline and libpath accumulate, params and
    // default_behavior are accepted once, and cd takes even an empty name. The refused
    // "default_behavior run_vp" does not use up the single turn, since RUN_VP is still accepted
    // after it.
    const std::vector<Case> cases = {
        {"cmdline -a 1", ""},
        {"cmdline -b", ""},
        {"cmdline", CreateVP::Usage::cmdline},
        {"libpath /a", ""},
        {"libdir", ""},
        {"libpath {}", ""},
        {"libpath /b", ""},
        {"libpath /c /d", CreateVP::Usage::libpath},
        {"params p.txt", ""},
        {"parameters_file p.txt", "Parameters file already specified."},
        {"params", CreateVP::Usage::params},
        {"default_behavior run_vp", CreateVP::Usage::default_behavior},
        {"default_behavior RUN_VP", ""},
        {"default_behavior RUN_VP", "Default behavior already specified."},
        {"cd {}", ""},
        {"cwd a b", CreateVP::Usage::cd},
        {"for_windows 2 3", CreateVP::Usage::for_windows},
        {"for_windows maybe", "expected boolean value but got \"maybe\""},
        {"use_top x", CreateVP::Usage::use_top},
        {"use_executable x", CreateVP::Usage::use_executable},
        {"generate", CreateVP::Usage::generate},
        {"generate {}", CreateVP::Usage::generate},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.call), c.error) << c.call;
    EXPECT_EQ(str(state()->commandLine.toString()), "-a 1 -b");
    // An empty or absent directory is accepted but adds no element, and the refused two-word call
    // adds neither word: /a and /b remain, joined by one colon.
    EXPECT_EQ(str(state()->libraryPath.toString()), "/a:/b");
    EXPECT_EQ(str(state()->parametersFile), "p.txt");
    EXPECT_EQ(str(state()->defaultBehavior), "RUN_VP");
    EXPECT_EQ(str(state()->workingDirectory), "");
}

TEST_F(CreateVPTest, TheLastOfProjectTopAndExecutableDecidesWhatIsPackaged) {
    struct Step {
        std::string call;
        std::string error;
        bool useTop;
    };
    // The flag is checked after each step because a refused call must not move it: "exec /y" comes
    // while useTop is true and leaves it true, and "top {}" comes while it is false and leaves it
    // false.
    const std::vector<Step> steps = {
        {"executable /x", "", false},
        {"project P", "", true},
        {"top T", "", true},
        {"use_executable", "", false},
        {"use_top", "", true},
        {"exec /y", "Executable file already specified.", true},
        {"project {}", CreateVP::Usage::project, true},  // recorded, flag unchanged
        {"use_executable", "", false},
        {"top {}", CreateVP::Usage::top, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(error(step.call), step.error) << step.call;
        EXPECT_EQ(state()->useTop, step.useTop) << step.call;
    }
    EXPECT_EQ(str(state()->executable), "/x");
    // Both names are empty although P and T were accepted earlier: the refused empty calls
    // overwrote them. The executable differs, as the refused /y did not replace /x.
    EXPECT_EQ(str(state()->projectName), "");
    EXPECT_EQ(str(state()->topName), "");
    EXPECT_EQ(str(state()->getExecutable()), "/x");

    struct Flag {
        const char* call;
        bool forWindows;
    };
    // The expected values alternate, so each call has to change the flag left by the one before; a
    // call that did nothing would fail. Without an argument the command means true.
    for (const Flag& flag :
         {Flag{"for_windows", true}, Flag{"for_windows 0", false}, Flag{"for_windows yes", true},
          Flag{"for_windows false", false}, Flag{"for_windows 1", true}}) {
        EXPECT_EQ(error(flag.call), "") << flag.call;
        EXPECT_EQ(state()->forWindows, flag.forWindows) << flag.call;
    }
}

TEST_F(CreateVPTest, GenerateSwitchedOffRecordsItsProperPathOnly) {
    // HOME decides what ~ expands to, so the expected paths can be built from the test's own
    // directory.
    testsupport::ScopedEnv home("HOME", dir.path("home").c_str());
    _jyx_telva_utl::Local<bool> off(CreateVP::dontActuallyGenerate, true);
    // The blanks around the name go before the tilde is expanded; otherwise the ~ would not be the
    // first character and would stay as it is.
    EXPECT_EQ(error("generate {  ~/vp.exe }"), "");
    EXPECT_EQ(str(state()->resultPath), dir.path("home") + "/vp.exe");
    EXPECT_EQ(error("generate ~"), "");
    EXPECT_EQ(str(state()->resultPath), dir.path("home"));
}

TEST_F(CreateVPTest, ADescriptionRunsInASafeInterpreterWithSourceAndStandardOutput) {
    writeText(dir.path("part.tcl"), "cmdline from-part\n");
    writeText(dir.path("victim"), "still here");
    // A safe Tcl interpreter normally hides source and has no standard channels, so this script
    // succeeds only if runDescription supplies both. The sourced part has to reach the same state,
    // which the command line "from-part" shows.
    writeText(dir.path("good.tcl"), "executable /bin/x\nsource " + shellWord(dir.path("part.tcl")) +
                                        "\nputs -nonewline {}\ngenerate /tmp/out.exe\n");
    {
        // With generation switched off, generate records its path and nothing is packaged at
        // /tmp/out.exe.
        _jyx_telva_utl::Local<bool> off(CreateVP::dontActuallyGenerate, true);
        EXPECT_EQ(testsupport::thrownText(
                      [&] { CreateVP::runDescription(String(dir.path("good.tcl").c_str())); }),
                  "");
    }
    EXPECT_EQ(str(state()->commandLine.toString()), "from-part");
    EXPECT_EQ(str(state()->resultPath), "/tmp/out.exe");

    struct Case {
        const char* script;
        const char* message;
    };
    // file and open are unknown names in the safe interpreter. exec does exist there, but as the
    // description's own command for the executable, so "exec rm VICTIM" is refused for its two
    // words and starts no process.
    const Case cases[] = {
        {"file delete VICTIM\n", "invalid command name \"file\""},
        {"open VICTIM w\n", "invalid command name \"open\""},
        {"env SET X 1\n", CreateVP::Usage::env},
        {"exec rm VICTIM\n", CreateVP::Usage::executable},
    };
    for (const Case& c : cases) {
        std::string script = c.script;
        const size_t victim = script.find("VICTIM");
        // The 6 is the length of the placeholder VICTIM; the env row has none and is written
        // unchanged.
        if (victim != std::string::npos) script.replace(victim, 6, shellWord(dir.path("victim")));
        writeText(dir.path("bad.tcl"), script);
        const std::string thrown = testsupport::thrownText(
            [&] { CreateVP::runDescription(String(dir.path("bad.tcl").c_str())); });
        // The message is searched for rather than compared, so the thrown text may carry more
        // around it.
        EXPECT_NE(thrown.find(c.message), std::string::npos) << c.script << thrown;
        EXPECT_EQ(readText(dir.path("victim")), "still here");
    }
}

}  // namespace
}  // namespace createvp_test
