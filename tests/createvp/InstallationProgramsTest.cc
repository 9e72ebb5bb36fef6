// The installation's programs of packaging, run as the packer and the
// generation run them: the library lister on i386 and x86-64 programs
// (libraries found by the programs' own loaders, the C library's parts left
// out, a missing library an error), the build program's refusals, the
// package linker's, telva_run's choice of how to run an i386 program, and
// the report-tool items of the installation's list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"

namespace createvp_test {
namespace {

// Runs the installed programs through the shell and checks each one's exit status and output. The
// fixture's compile builds small C programs in the test's own directory, which are then handed to
// the lister or to telva_run; the other tests drive the programs directly. Refusals are tables of
// command line, status and exact message, so a changed wording in a program fails here. Longer
// help and report texts are matched only by their beginning or by single lines. Expected texts
// contain paths made from dir and sourceDir(), so they follow wherever the test runs.
class InstallationProgramsTest : public PackageTest {
  protected:
    // Compiles `source` into dir/NAME with the flags; the outcome.
    Outcome compile(const std::string& name, const std::string& source, const std::string& flags) {
        // The source lands beside the program as NAME.c, and gcc runs inside that directory. The
        // name and the flags go into the command unquoted: flags must split into several words,
        // and a name must therefore be a plain word without blanks or shell characters.
        writeText(dir.path(name + ".c"), source);
        return runShell("cd " + shellWord(dir.path("")) + " && gcc " + flags + " -o " + name + " " +
                        name + ".c");
    }
    // The file is quoted into a single word, so a path reaches the lister as it stands, whether or
    // not anything exists there.
    Outcome lister(const std::string& file) {
        return runShell(shellWord(sourceDir() + "/v2home/bin/telva_invoke") +
                        " -v2-generic-perl-script perl/get_required_libraries.pl " +
                        shellWord(file));
    }
};

TEST_F(InstallationProgramsTest, TheListerPrintsWhatEachProgramsLoaderResolves) {
    const std::string program = "int main(void) { return 0; }\n";
    // The program calls nothing in zlib, so a linker that drops unused libraries would leave it
    // out and the lister would have nothing to print. --no-as-needed keeps the dependency, and it
    // has to come before -lz because it acts only on the libraries after it.
    ASSERT_EQ(compile("with-z32", program, "-m32 -Wl,--no-as-needed -lz").status, 0);
    ASSERT_EQ(compile("with-z64", program, "-Wl,--no-as-needed -lz").status, 0);
    ASSERT_EQ(compile("static64", program, "-static").status, 0);
    writeText(dir.path("script"), "#!/bin/sh\n");
    struct Case {
        std::string file;
        int status;
        std::string output;
    };
    // Both zlib programs also need the C library, yet only libz is expected. A static program and
    // a shell script have nothing for a loader to resolve, which is success with empty output, not
    // an error. dir.path("") is the test directory itself and stands for a path that exists but is
    // no regular file.
    const std::vector<Case> cases = {
        {dir.path("with-z32"), 0, "/lib/i386-linux-gnu/libz.so.1\n"},
        {dir.path("with-z64"), 0, "/lib/x86_64-linux-gnu/libz.so.1\n"},
        {dir.path("static64"), 0, ""},
        {dir.path("script"), 0, ""},
        {dir.path("none"), 1,
         "get_required_libraries.pl: cannot read " + dir.path("none") +
             ": No such file or directory\n"},
        {dir.path(""), 1,
         "get_required_libraries.pl: cannot read " + dir.path("") + ": not a regular file\n"},
    };
    for (const Case& c : cases) {
        Outcome run = lister(c.file);
        EXPECT_EQ(run.status, c.status) << c.file;
        // The loader may name the library through /usr/lib or /lib.
        std::string output = run.output;
        // Erasing four characters at the match removes "/usr", so
        // "/usr/lib/i386-linux-gnu/libz.so.1" becomes "/lib/i386-linux-gnu/libz.so.1" and fits the
        // table. The loop ends because each pass shortens the text until no match is left.
        for (size_t at; (at = output.find("/usr/lib/")) != std::string::npos;) output.erase(at, 4);
        EXPECT_EQ(output, c.output) << c.file;
    }
    // A library the loader does not find.
    writeText(dir.path("gone.c"), "int gone(void) { return 1; }\n");
    // The call to gone() makes the program really depend on the library, so the link records it.
    writeText(dir.path("needs.c"), "int gone(void);\nint main(void) { return gone(); }\n");
    // The library has to exist while needs is linked and is removed only afterwards. The steps are
    // chained with &&, so a failure in any of them stops the test here instead of showing up as a
    // wrong message from the lister.
    ASSERT_EQ(runShell("cd " + shellWord(dir.path("")) +
                       " && gcc -m32 -shared -fPIC -o libgone.so gone.c && "
                       "gcc -m32 -o needs needs.c -L. -lgone && rm libgone.so")
                  .status,
              0);
    Outcome missing = lister(dir.path("needs"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "get_required_libraries.pl: " + dir.path("needs") +
                                  " needs libgone.so, which the loader does not find\n");
}

TEST_F(InstallationProgramsTest, TheBuildAndLinkProgramsRefuseWhatTheyCannotDo) {
    ::mkdir(dir.path("work").c_str(), 0755);
    struct Case {
        std::string line;
        int status;
        std::string output;
    };
    // Status 1 is a well-formed request that cannot be met, status 2 a wrong command line. The
    // blank in 'no such' becomes an underscore in the make file's name, no_such.gmake. env -u
    // keeps a workspace set in the caller's environment from changing the second case. In the last
    // case the status is that of tail, the end of the pipe, hence 0 although the linker reports a
    // failure; tail -1 keeps just the linker's closing line, and 2>&1 sends error output through
    // the pipe too.
    const std::vector<Case> cases = {
        {"TELVA_WORKSPACE_WORKING_DIRECTORY=" + shellWord(dir.path("work")) +
             " telva_build_tree_vp 'no such'",
         1,
         "telva_build_tree_vp: unknown project \"no such\": no open project has that name (the "
         "workspace has no make file no_such.gmake)\n"},
        {"env -u TELVA_WORKSPACE_WORKING_DIRECTORY telva_build_tree_vp p", 1,
         "telva_build_tree_vp: no workspace to find the project \"p\" in "
         "(TELVA_WORKSPACE_WORKING_DIRECTORY is not "
         "set)\n"},
        {"telva_build_tree_vp -wine32 -cl p", 1,
         "telva_build_tree_vp: the project \"p\" cannot be built for Windows here (-wine32 -cl): "
         "no Windows tool "
         "chain\n"},
        {"telva_build_tree_vp", 2,
         "telva_build_tree_vp: usage: telva_build_tree_vp [-wine32 -cl] PROJECT\n"},
        {"telva_link_assembly_input -wine32 out.exe lib.a < /dev/null", 1,
         "telva_link_assembly_input: a package for Windows (-wine32) cannot be linked here: this "
         "installation has no "
         "Windows tool chain\n"},
        {"telva_link_assembly_input -m16 out.exe lib.a < /dev/null", 2,
         "telva_link_assembly_input: unknown flag \"-m16\" (-m32, -m64 or -wine32)\n"},
        {"telva_link_assembly_input -m32 out.exe nolib.a < /dev/null", 1,
         "telva_link_assembly_input: the client library nolib.a for i386 is not in "
         "TELVA_MINITAR_CLIENT_DIR or "
         "$TELVA_ROOT/lib\n"},
        {"echo 'this is no assembler' | telva_link_assembly_input -m64 out.exe "
         "utl.minitar.client.libmain.a 2>&1 | tail -1",
         0, "telva_link_assembly_input: the assembler failed on the package source\n"},
    };
    for (const Case& c : cases) {
        // Running inside work makes the relative out.exe land there, where the listing after the
        // loop would show it. A variable set at the front of a line lasts for that command alone.
        Outcome run = runShell("cd " + shellWord(dir.path("work")) + " && " + c.line);
        EXPECT_EQ(run.status, c.status) << c.line << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.line;
    }
    // Nothing was left by the linker.
    EXPECT_EQ(listTree(dir.path("work"), false), std::vector<std::string>{});
}

TEST_F(InstallationProgramsTest, TelvaRunRunsI386ProgramsTheWayThisMachineCan) {
    // Returning 3 tells the program's own status apart from success and from the 1 and 2 used for
    // refusals. Printing both arguments between a bar shows whether a blank or an empty argument
    // survives the launch.
    ASSERT_EQ(
        compile("hello32",
                "#include <stdio.h>\nint main(int c, char** v) { printf(\"%s|%s\\n\", v[1], v[2]); "
                "return 3; }\n",
                "-m32")
            .status,
        0);
    // The i386 loader is itself an i386 program, so it starts only where the machine can run such
    // programs. The result picks the expected text below, so the test holds on both kinds of
    // machine.
    const bool native = runShell("/lib/ld-linux.so.2 --version").status == 0;
    // The arguments 'a b' and '' must arrive as two words, the second empty, which prints "a b|".
    // The line naming the program comes before the program's own output.
    Outcome run = runShell("TELVA_DEBUG_INVOKER=1 telva_run -- " + shellWord(dir.path("hello32")) +
                           " 'a b' ''");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output,
              "telva_run: running " + dir.path("hello32") +
                  (native ? "" : " under qemu-i386 (this machine runs no i386 program itself)") +
                  "\na b|\n");
    Outcome usage = runShell("telva_run --");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.output, "telva_run: usage: telva_run [--] PROGRAM [ARGUMENT...]\n");
    Outcome later = runShell(shellWord(sourceDir() + "/v2home/linux64/bin/INTEGRITY.exe"));
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.output, "INTEGRITY.exe: not part of this installation yet\n");
}

// invoke.exe -exename NAME runs the program item NAME.exe beside it (how a
// run starts its converter); a name that is no item, a path or the
// launcher's own names are refused in one line.
TEST_F(InstallationProgramsTest, InvokeRunsTheProgramItemsByName) {
    const std::string invoke = shellWord(sourceDir() + "/v2home/linux64/bin/invoke.exe");
    const std::string bin = sourceDir() + "/v2home/linux64/bin";
    // The variable points the item at the converter given to the test by V2_CONVERTER. The find
    // result of 0 means the output begins with the usage line; what follows is left open.
    Outcome converter = runShell("env V2_CONVERTER_PROGRAM=" + shellWord(V2_CONVERTER) + " " +
                                 invoke + " -exename v2.wave_db.converter.main --help");
    EXPECT_EQ(converter.status, 0) << converter.output;
    EXPECT_EQ(converter.output.find("usage: v2_converter\n"), 0u) << converter.output;
    struct Case {
        std::string arguments;
        std::string output;
    };
    const std::string usage = "invoke.exe: usage: invoke.exe -exename NAME [ARGUMENT...]\n";
    // The name is repeated in the message exactly as given, so an empty one appears as "".
    auto unknown = [&bin](const std::string& name) {
        return "invoke.exe: unknown program \"" + name +
               "\" (the installation has no program item of that name in " + bin + ")\n";
    };
    // A missing NAME is a usage error, while an empty NAME is a name that matches no item. The
    // path ../bin/v2.wave_db.converter.main would lead back to the item that ran above, so it is
    // refused for being a path, not for a missing file. INTEGRITY is refused although
    // INTEGRITY.exe is in the same directory.
    const std::vector<Case> cases = {
        {"", usage},
        {"-exename", usage},
        {"-name v2.wave_db.converter.main", usage},
        {"-exename nothing", unknown("nothing")},
        {"-exename INTEGRITY", unknown("INTEGRITY")},
        {"-exename invoke", unknown("invoke")},
        {"-exename ../bin/v2.wave_db.converter.main", unknown("../bin/v2.wave_db.converter.main")},
        {"-exename ''", unknown("")},
    };
    for (const Case& c : cases) {
        Outcome run = runShell(invoke + " " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

// The report tools by every name the installation has for them: the
// program items of its list, the launcher's names and their bin-ARCH
// links. Each prints the tool's usage, and a report of a run with the
// words as they were given.
TEST_F(InstallationProgramsTest, TheReportToolItemsRunTheReportTools) {
    // The blank in the file name makes every launcher on the way keep the path as one word, or the
    // tool would not find the run.
    const std::string example = dir.path("example run.sim");
    Outcome made = runShell(shellWord(V2_SAMPLE_DATA_TOOL) + " " +
                            shellWord(V2_SAMPLE_DATA_EXAMPLE) + " " + shellWord(example));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string root = sourceDir() + "/v2home/";
    // Removing V2_HOME keeps a value from the caller's environment out of the test. The two
    // variables name the report tools that the launchers are to start.
    const std::string environment =
        "env -u V2_HOME TELVA_DUMP_EVENTS_PROGRAM=" + shellWord(V2_DUMP_EVENTS_TOOL) +
        " TELVA_SUMMARY_REPORT_PROGRAM=" + shellWord(V2_SUMMARY_REPORT_TOOL) + " ";
    struct Item {
        std::string path;
        std::string tool;
    };
    // The tool field decides which usage line is expected and which kind of report is checked in
    // the loop.
    const std::vector<Item> items = {
        {"linux64/bin/v2.summary_report.main.exe", "telva_summary_report"},
        {"linux64/scripts/telva_summary_report", "telva_summary_report"},
        {"bin-linux64/telva_summary_report", "telva_summary_report"},
        {"linux64/bin/v2.wave_db.events_dumper.main.exe", "telva_dump_events"},
        {"linux64/scripts/telva_dump_events", "telva_dump_events"},
        {"bin-linux64/telva_dump_events", "telva_dump_events"},
    };
    const std::string events = "# events of " + example +
                               ", times in ns, from 0 ns to the end of the run (1000 ns)\n"
                               "attribute int top.cpu.load\n0 0\n100 40\n400 75\n800 10\n";
    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        const std::string command = environment + shellWord(root + item.path);
        Outcome usage = runShell(command + " --help");
        EXPECT_EQ(usage.status, 0) << usage.output;
        EXPECT_EQ(usage.output.find("Usage: " + item.tool + " SIMDIR"), 0u) << usage.output;
        if (item.tool == "telva_dump_events") {
            Outcome report =
                runShell(command + " " + shellWord(example) + " -name top.cpu.load -units ns");
            EXPECT_EQ(report.status, 0) << report.output;
            EXPECT_EQ(report.output, events);
            // A pattern with blanks and shell syntax is one word to the tool.
            Outcome none = runShell(command + " " + shellWord(example) +
                                    " -name 'top.cpu.load $(false); x' -units ns");
            // A pattern that matches nothing is a successful run with a note in the report. Had a
            // second shell read the words, $(false) would have vanished and x would have been run
            // as a command.
            EXPECT_EQ(none.status, 0) << none.output;
            EXPECT_NE(none.output.find("# no track matches"), std::string::npos) << none.output;
        } else {
            // The summary reader of the installation's script library.
            Outcome report = runShell(command + " " + shellWord(example) + " -name 'top.cpu.*'");
            EXPECT_EQ(report.status, 0) << report.output;
            EXPECT_NE(report.output.find("10 tracks matching \"top.cpu.*\"\n"), std::string::npos)
                << report.output;
            EXPECT_NE(report.output.find("# summary data (JYX_TELVA_SIM_summary.tcl)"),
                      std::string::npos)
                << report.output;
            // The numbers are minimum, average over time and maximum. From the events above, 0
            // holds for 100 ns, 40 for 300, 75 for 400 and 10 for the last 200, so the average is
            // (0 + 12000 + 30000 + 2000) / 1000 = 44. A plain mean of the four values would give
            // 31.25.
            EXPECT_NE(report.output.find("\ntop.cpu.load: attribute 0 44 75\n"), std::string::npos)
                << report.output;
        }
    }
}

}  // namespace
}  // namespace createvp_test
