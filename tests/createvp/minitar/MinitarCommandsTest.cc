// The packer as Tcl drives it: objects and their names, the subcommands and
// their errors, the command line's quoting, and `generate` against a
// recording package linker first on PATH (the runner, then the package, each
// with its flag, symbol and source; the temporary runner gone afterwards; a
// failing linker, one that stops reading, and a package that cannot be
// written).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"
#include "createvp/minitar/MinitarCommands.h"

namespace createvp_test {
namespace {

using _jyx_telva_utl::AssemblyOutputStream;
using _jyx_telva_utl::minitar::tcl::MinitarCommands;

// These tests run Tcl scripts against the packer and check the result from two sides: the text
// that eval returns, and the fields of the C++ object that the script changed. A test that
// generates calls recordingLinker first, so that generate starts a shell script which logs its
// arguments and input instead of linking. The logged runs are then read back by number and
// compared with what the object was told to pack.
class MinitarCommandsTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        MinitarCommands::init();
    }

    // The outcome of a script: its result, or "error: " and the message
    // without its line end.
    std::string eval(const std::string& script) {
        int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        // The text is copied at once because the result string belongs to the interpreter and the
        // next evaluation replaces it.
        std::string text = Tcl_GetStringResult(interp);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // A command that succeeds without a result gives "", so an expected "" in the tests means
        // success and not just silence.
        return code == TCL_OK ? text : "error: " + text;
    }
    // The pointer stays owned by the packer's commands. It must be looked up again after a script
    // that may delete the object; for a deleted name the result is null.
    Minitar* object(const std::string& name) {
        return MinitarCommands::doOnObject(String(name.c_str()), MinitarCommands::FIND);
    }

    // A package linker that records each run as N.args and N.s in `log`,
    // then writes OUTPUT, fails (FAKE_LINKER=fail) or stops reading at once
    // (FAKE_LINKER=early).
    void recordingLinker() {
        ::mkdir(dir.path("fakebin").c_str(), 0755);
        ::mkdir(dir.path("log").c_str(), 0755);
        // The arguments arrive as $1 flag, $2 output and $3 client library. The number of a run is
        // the count of .args files already logged, so the first run is 0. Mode "early" exits
        // before it logs or reads anything and leaves no record, while "fail" exits after
        // recording. The directory of the output is listed before the output is written, so a
        // temporary file seen there was made by the caller.
        writeText(dir.path("fakebin/telva_link_assembly_input"),
                  "#!/bin/sh\n"
                  "log=" +
                      shellWord(dir.path("log")) +
                      "\n"
                      "case ${FAKE_LINKER:-} in early) echo stopped early; exit 1 ;; esac\n"
                      "n=$(ls \"$log\" | grep -c args)\n"
                      "printf '%s\\n' \"$@\" > \"$log/$n.args\"\n"
                      "cat > \"$log/$n.s\"\n"
                      "ls \"$(dirname \"$2\")\" > \"$log/$n.dir\"\n"
                      "case ${FAKE_LINKER:-} in fail) echo link failed; exit 1 ;; esac\n"
                      "printf 'linked\\n' > \"$2\"\n");
        ::chmod(dir.path("fakebin/telva_link_assembly_input").c_str(), 0755);
        // The fixture's PATH is kept behind the new directory, because the script itself still
        // needs ls, grep, cat and dirname from it.
        fakePath.reset(new testsupport::ScopedEnv(
            "PATH", (dir.path("fakebin") + ":" + std::getenv("PATH")).c_str()));
    }
    std::unique_ptr<testsupport::ScopedEnv> fakePath;
};

TEST_F(MinitarCommandsTest, ObjectsAreNumberedCommandsUntilDeleted) {
    const std::string first = eval("::utl::minitar::new");
    const std::string second = eval("::utl::minitar::new ignored words");
    const std::string prefix = "::utl::minitar::minitar_object_";
    // This must be an ASSERT: the substr calls below cut the prefix off and need it to be there.
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    // Just the distance between the two numbers is checked, since objects made earlier in the same
    // process may have moved the counter on.
    EXPECT_EQ(std::stoul(second.substr(prefix.size())),
              std::stoul(first.substr(prefix.size())) + 1);
    // Reached with or without the leading "::".
    EXPECT_EQ(eval(first.substr(2) + " run /bin/x"), "");
    EXPECT_EQ(str(object(first)->executable), "/bin/x");
    // The refused delete must leave the object in place; the plain delete that follows succeeds
    // only if it did.
    EXPECT_EQ(eval(first + " delete extra"), "error: Trailing arguments");
    EXPECT_EQ(eval(first + " delete"), "");
    EXPECT_EQ(object(first), nullptr);
    // An empty list from "info commands" shows that the Tcl command went away together with the
    // object.
    EXPECT_EQ(eval("info commands " + first), "");
    EXPECT_NE(object(second), nullptr);
}

TEST_F(MinitarCommandsTest, SubcommandsCollectAndWrongCallsSayWhatTheyWant) {
    const std::string o = eval("::utl::minitar::new");
    struct Case {
        std::string script;
        std::string outcome;
    };
    // The scripts run in this order on one object. The failing ones come first and must leave no
    // trace, and the successful ones at the end build up the state that is checked below. Braces
    // around $VPROOT stop Tcl from substituting it as a variable, so the packer receives the text
    // itself.
    const std::vector<Case> cases = {
        {o, "error: Command not specified"},
        {o + " files a", "error: Syntax: files install_location path."},
        {o + " files_optional a", "error: Syntax: files_optional install_location path."},
        {o + " link a b c", "error: Syntax: link install_location path."},
        {o + " env K", "error: Syntax: env key value."},
        {o + " deps", "error: Syntax: deps library-or-executable."},
        {o + " run", "error: Syntax: run location."},
        {o + " default_behavior", "error: Syntax: default_behavior behavior."},
        {o + " cd a b", "error: Syntax: cd location."},
        {o + " set_generate_target", "error: Syntax: set_generate_target generate_target."},
        {o + " generate", "error: Syntax: generate file. ?libmain_name"},
        {o + " generate {}", "error: Syntax: generate file. ?libmain_name"},
        {o + " frobnicate a b", "error: Unknown subcommand \"frobnicate\""},
        {o + " set_generate_target sparc", "error: Unknown generate target"},
        {"::utl::minitar::minitar_object_999999 run x",
         "error: invalid command name \"::utl::minitar::minitar_object_999999\""},
        {o + " files {$VPROOT/a} /etc/hostname", ""},
        {o + " files_optional {$VPROOT/b} " + dir.path("no-such-file"), ""},
        {o + " files_optional {$VPROOT/c} /etc/hostname", ""},
        {o + " link {$VPROOT/d} /etc/hostname", ""},
        {o + " env =PATH /x", ""},
        {o + " ignore_deps", ""},
        {o + " ignore_deps liba.so libb.so", ""},
        {o + " deps /bin/sh", ""},
        {o + " default_behavior RUN_VP", ""},
        {o + " cd {$VPROOT/w}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.script), c.outcome) << c.script;
    Minitar* m = object(o);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> roots;
    for (const auto& root : m->getRoots())
        roots.push_back(str(root.name) + (root.keepLinks ? " kept" : " followed"));
    // $VPROOT/b is absent because files_optional accepts a missing file silently and adds no root.
    // Roots from files and files_optional have links followed, the one from link keeps them.
    EXPECT_EQ(roots, (std::vector<std::string>{"$VPROOT/a followed", "$VPROOT/c followed",
                                               "$VPROOT/d kept"}));
    ASSERT_EQ(m->getEnvironment().size(), 1u);
    // The key is taken as written, with its leading "=".
    EXPECT_EQ(str(m->getEnvironment()[0].key), "=PATH");
    // The names given to ignore_deps do not show up here; the list holds what deps added.
    EXPECT_EQ(m->getDependencies(), std::vector<std::string>{"/bin/sh"});
    EXPECT_EQ(str(m->defaultBehavior), "RUN_VP");
    EXPECT_EQ(str(m->workingDirectory), "$VPROOT/w");
    EXPECT_EQ(m->target, AssemblyOutputStream::X86_GNU);  // the unknown target changed nothing
}

TEST_F(MinitarCommandsTest, TargetWordsInAnyCase) {
    const std::string o = eval("::utl::minitar::new");
    struct Case {
        const char* word;
        AssemblyOutputStream::AssemblyType target;
    };
    // One object takes all the words in turn. "{}" is Tcl's empty word and follows X86_64 on
    // purpose of the order: the target has to go back to X86_GNU, which shows that an empty word
    // sets the default and does not merely leave the target as it was.
    const Case cases[] = {
        {"X86_64", AssemblyOutputStream::X86_64_GNU}, {"{}", AssemblyOutputStream::X86_GNU},
        {"MSVC", AssemblyOutputStream::X86_MS},       {"gnu", AssemblyOutputStream::X86_GNU},
        {"Wine32", AssemblyOutputStream::X86_MS},     {"x86", AssemblyOutputStream::X86_GNU},
        {"Microsoft", AssemblyOutputStream::X86_MS},  {"cl", AssemblyOutputStream::X86_MS}};
    for (const Case& c : cases) {
        EXPECT_EQ(eval(o + " set_generate_target " + c.word), "") << c.word;
        EXPECT_EQ(object(o)->target, c.target) << c.word;
    }
}

TEST_F(MinitarCommandsTest, TheCommandLineQuotesEveryWordSoThatItSplitsBackExactly) {
    const std::string o = eval("::utl::minitar::new");
    // Tcl removes the braces, so the packer sees seven words, among them an empty one and one with
    // a single backslash. Each word is put in double quotes, with a backslash before every quote
    // and backslash inside it: say "hi" becomes "say \"hi\"". The empty word has to stay as "" or
    // the words after it would move up by one.
    EXPECT_EQ(eval(o + " cmdline -- {$VPROOT/sim} {a b} {say \"hi\"} {back\\slash} {} x"), "");
    EXPECT_EQ(str(object(o)->commandLine),
              "\"--\" \"$VPROOT/sim\" \"a b\" \"say \\\"hi\\\"\" \"back\\\\slash\" \"\" \"x\"");
    // A call without words replaces the earlier command line with an empty one; nothing is
    // appended.
    EXPECT_EQ(eval(o + " cmdline"), "");
    EXPECT_EQ(str(object(o)->commandLine), "");
}

TEST_F(MinitarCommandsTest, GenerateLinksTheRunnerThenThePackageAndLeavesTheObjectAlone) {
    recordingLinker();
    writeText(dir.path("data"), "data");
    struct Case {
        const char* target;
        const char* flag;
        const char* symbol;
        std::vector<std::string> runners;
    };
    // The wine32 row differs in two ways that the code must keep: its symbol has one more leading
    // underscore, and two runner copies are packed where the other targets have three.
    const Case cases[] = {
        {"x86",
         "-m32",
         "_jyx_telva___MINITAR_DATA__root",
         {"$VPROOT/run.exe", "$VPROOT/vp_analysis.exe", "$VPROOT/prepare_analysis_database.exe"}},
        {"x86_64",
         "-m64",
         "_jyx_telva___MINITAR_DATA__root",
         {"$VPROOT/run.exe", "$VPROOT/vp_analysis.exe", "$VPROOT/prepare_analysis_database.exe"}},
        {"wine32",
         "-wine32",
         "__jyx_telva___MINITAR_DATA__root",
         {"$VPROOT/run.exe", "$VPROOT/prepare_analysis_database.exe"}},
    };
    // Number of the next linker run in the log. Each generate starts the linker twice, so case 0
    // owns runs 0 and 1, case 1 owns runs 2 and 3.
    int run = 0;
    for (const Case& c : cases) {
        const std::string o = eval("::utl::minitar::new");
        eval(o + " set_generate_target " + c.target);
        eval(o + " files {$VPROOT/data} " + dir.path("data"));
        // The braces keep both variables unexpanded for Tcl, so the object stores the location
        // with $TELVA_ROOT and $V2_ARCH in it.
        eval(o + " run {$TELVA_ROOT/bin-$V2_ARCH/telva_run}");
        eval(o + " default_behavior DO_EVERYTHING");
        const std::string output = dir.path(std::string("out-") + c.target + ".exe");
        EXPECT_EQ(eval(o + " generate " + output + " my.lib.a"), "") << c.target;
        EXPECT_EQ(readText(output), "linked\n");

        // The runner: RUN_VP, no files, into a temporary ".exe" that is
        // gone now.
        const std::string runnerArgs = readText(dir.path("log/" + std::to_string(run) + ".args"));
        std::vector<std::string> words = linesOf(runnerArgs);
        // Flag, output and library are logged one per line; the indexing below needs all three.
        ASSERT_EQ(words.size(), 3u) << runnerArgs;
        EXPECT_EQ(words[0], c.flag);
        EXPECT_EQ(words[1].substr(words[1].size() - 4), ".exe");
        EXPECT_FALSE(exists(words[1])) << words[1];
        EXPECT_EQ(words[2], "my.lib.a");
        const std::string runner = readText(dir.path("log/" + std::to_string(run) + ".s"));
        EXPECT_NE(runner.find("# DefaultBehavior s"), std::string::npos);
        EXPECT_NE(runner.find(" = RUN_VP\n"), std::string::npos);
        // The writer puts a "# FileEntry::name" line before the name of a packed file, so finding
        // none proves that the runner carries no files.
        EXPECT_EQ(runner.find("# FileEntry::name"), std::string::npos) << runner;
        EXPECT_NE(runner.find(std::string(".globl ") + c.symbol + "\n"), std::string::npos);

        // The package: its own root, then the runner's copies.
        const std::string packageArgs =
            readText(dir.path("log/" + std::to_string(run + 1) + ".args"));
        // The second run gets the requested output path itself, with the same flag and library as
        // the runner's run.
        EXPECT_EQ(packageArgs, std::string(c.flag) + "\n" + output + "\nmy.lib.a\n");
        const std::string package = readText(dir.path("log/" + std::to_string(run + 1) + ".s"));
        std::vector<std::string> names;
        for (const std::string& line : linesOf(package)) {
            // A name line reads "# FileEntry::name s2 = $VPROOT/data"; what follows "= " is the
            // packed name. Their order in the source is part of the check.
            if (line.rfind("# FileEntry::name ", 0) == 0)
                names.push_back(line.substr(line.find("= ") + 2));
        }
        std::vector<std::string> expected = {"$VPROOT/data"};
        expected.insert(expected.end(), c.runners.begin(), c.runners.end());
        EXPECT_EQ(names, expected) << c.target;
        EXPECT_NE(package.find(" = DO_EVERYTHING\n"), std::string::npos);
        EXPECT_NE(package.find(std::string("\n") + c.symbol + " = .s"), std::string::npos);
        // The object kept its one root and its behaviour.
        EXPECT_EQ(object(o)->getRoots().size(), 1u);
        EXPECT_EQ(str(object(o)->defaultBehavior), "DO_EVERYTHING");
        run += 2;
    }
}

TEST_F(MinitarCommandsTest, AFailedGenerateLeavesNoExecutableAndNoRunner) {
    recordingLinker();
    const std::string o = eval("::utl::minitar::new");
    eval(o + " run /bin/true");
    const std::string output = dir.path("out.exe");
    // In "fail" the linker reads the whole source and then exits with 1. In "early" it exits
    // without reading, so the writer may find its pipe closed. Both must end in the same Tcl error
    // and must not end the process.
    for (const char* mode : {"fail", "early"}) {
        // Scoped to one round, so that the last generate of this test meets a linker that would
        // succeed.
        testsupport::ScopedEnv linker("FAKE_LINKER", mode);
        EXPECT_EQ(eval(o + " generate " + output), "error: Compilation failed") << mode;
        EXPECT_FALSE(exists(output));
    }
    // The runner's temporary file was there while the linker ran, and is
    // gone now.
    std::vector<std::string> words = linesOf(readText(dir.path("log/0.args")));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_FALSE(exists(words[1]));
    // The listing holds bare file names, so the directory part of the logged path is cut off
    // before the search.
    EXPECT_NE(readText(dir.path("log/0.dir")).find(words[1].substr(words[1].rfind('/') + 1)),
              std::string::npos);

    // A package that cannot be written: its own error; the linker was told
    // to stop, so no executable appears.
    eval(o + " files {$VPROOT/x} " + dir.path("missing"));
    // The working linker would write an executable if its input simply ended, so the missing
    // output checked next shows that the failure reached it.
    EXPECT_EQ(eval(o + " generate " + output),
              "error: Cannot generate file entry for " + dir.path("missing"));
    EXPECT_FALSE(exists(output));
    EXPECT_EQ(object(o)->getRoots().size(), 1u);
}

}  // namespace
}  // namespace createvp_test
