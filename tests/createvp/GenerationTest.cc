// The generation of a package: the packer's calls, in their order, for a
// description run against test installation trees (Linux, with its
// documentation, model-builder lists and an executable that names its
// precompiled run time; the 32-bit architecture's extensions; Windows), a
// recording packer standing in for ::utl::minitar::new and a recording
// build program first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "createvp/CreateVP.h"
#include "createvp/PackageTestSupport.h"
#include "support/ThrownText.h"

namespace createvp_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::createvp::CreateVP;

// Runs description scripts against a small installation tree and compares the calls CreateVP makes
// on its packer. The packer is a Tcl procedure that appends the words of each call to ::calls;
// calls() reads them back and call() builds the expected text, both in Tcl's list form.
// Environment variables lead the generation to the tree, to the programs it packs and to a build
// program that logs its arguments. The singleton, ::calls and build.log keep their contents
// between generations, so a test that generates more than once resets those it looks at again.
class GenerationTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        CreateVP::createCommands();
        CreateVP::singleton()->clear();
        // The counter ::packers is not set here: the first incr creates it, so "info exists
        // ::packers" tells whether a packer was made at all. A call is recorded before
        // default_behavior raises its error, so a refused one still appears in ::calls. When
        // ::keep is set, files bound for libexec are copied there at the moment of the call,
        // because the generation removes its own copies before the test could look at them.
        run("set ::calls {}\n"
            "set ::refuseBehavior 0\n"
            "proc ::utl::minitar::new {args} {\n"
            "    set name ::fake_packer[incr ::packers]\n"
            "    proc $name {args} {\n"
            "        lappend ::calls $args\n"
            "        if {[info exists ::keep] && [lindex $args 0] eq {files}\n"
            "                && [string match */libexec/* [lindex $args 1]]} {\n"
            "            file copy -force -- [lindex $args 2] \\\n"
            "                [file join $::keep [file tail [lindex $args 1]]]\n"
            "        }\n"
            "        if {[lindex $args 0] eq {default_behavior} && $::refuseBehavior} {error "
            "refused}\n"
            "    }\n"
            "    return $name\n"
            "}\n");
        // The installation and the model builder.
        for (const char* d :
             {"root", "root/docs", "root/docs/htmldocs", "generic", "tools", "mb", "mb/linux64",
              "mb/include", "mb/wine32", "mb/linux64/precompiled-systemc",
              "mb/linux64/precompiled-systemc/gcc12", "data", "data/d", "fakebin", "programs"})
            ::mkdir(dir.path(d).c_str(), 0755);
        // These have to be real programs: a script or a text file under these names would be
        // refused before the package is written.
        for (const char* program :
             {"v2_converter", "telva_analysis", "telva_summary_report", "telva_dump_events"})
            writeProgram(dir.path(std::string("programs/") + program));
        // The blank second line is not skipped. It gives an entry with an empty name, which is why
        // the Linux test expects a files and a deps call for mb/linux64 itself after those for
        // libpli.so.
        writeText(dir.path("mb/linux64/pli_lib_vp_binaries.lst"), "libpli.so\n\n");
        writeText(dir.path("mb/wine32/qemu_vp_binaries.lst"), "qemu.dll\n");
        writeText(dir.path("mb/include/sc_sim_vp_files.lst"), "sc.h\n");
        // This list lies below the compiler's folder and is reached only through the gcc12 that
        // sim.x names, unlike the lists directly under the architecture or include folder.
        writeText(dir.path("mb/linux64/precompiled-systemc/gcc12/tarmac_vp_binaries.lst"),
                  "libtarmac.so\n");
        // The executable is plain text: the generation looks for these markers in the file's
        // contents and does not need to run it. The junk line shows that they need not come first.
        writeText(dir.path("sim.x"),
                  "junk\ndorvelin_sc_sim_ARCH=linux64\ndorvelin_sc_sim_SC_ARCH=sc23\n"
                  "dorvelin_sc_sim_COMPILER_ARCH=gcc12\n");
        // Each argument goes on a line of its own, so "my project" stays recognisable as one word.
        // The log is appended to, and its absence means that no build was started. FAKE_BUILD sets
        // the exit status, 0 when it is unset or empty.
        writeText(dir.path("fakebin/telva_build_tree_vp"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                                                               shellWord(dir.path("build.log")) +
                                                               "\nexit ${FAKE_BUILD:-0}\n");
        ::chmod(dir.path("fakebin/telva_build_tree_vp").c_str(), 0755);
        // The whole list, with the old PATH in it, is built before the first variable is changed.
        // The test's folder goes in front so that its build program is found first, while the
        // shell, gcc and objcopy are still found behind it.
        for (const auto& variable : std::vector<std::pair<const char*, std::string>>{
                 {"TELVA_ROOT", dir.path("root")},
                 {"TELVA_GENERIC_DIR", dir.path("generic")},
                 {"V2_TOOLS_DIRECTORY", dir.path("tools")},
                 {"MODEL_BUILDER_HOME", dir.path("mb")},
                 {"V2_ARCH", "linux64"},
                 {"THIS_PRODUCT_BUILD_INFO", "build 7"},
                 {"V2_CONVERTER_PROGRAM", dir.path("programs/v2_converter")},
                 {"TELVA_ANALYSIS_PROGRAM", dir.path("programs/telva_analysis")},
                 {"TELVA_SUMMARY_REPORT_PROGRAM", dir.path("programs/telva_summary_report")},
                 {"TELVA_DUMP_EVENTS_PROGRAM", dir.path("programs/telva_dump_events")},
                 {"HOME", dir.path("home")},
                 {"PATH", dir.path("fakebin") + ":" + std::getenv("PATH")}})
            scoped.emplace_back(
                new testsupport::ScopedEnv(variable.first, variable.second.c_str()));
        // Unset rather than empty: the package is nevertheless expected to carry the variable,
        // with an empty value.
        scoped.emplace_back(new testsupport::ScopedEnv("THIS_PRODUCT_COPYRIGHT", nullptr));
    }
    void TearDown() override {
        CreateVP::singleton()->clear();
        // Puts the environment back before the base class finishes. Overrides declared inside a
        // test body are already gone by then, as they end with the body, so they never outlive the
        // values they cover.
        scoped.clear();
        PackageTest::TearDown();
    }

    // The packer calls, one list text each.
    std::vector<std::string> calls() {
        std::vector<std::string> all;
        // Each element is itself a list, the words of one call, and its string form is the text
        // that call() produces for the same words.
        TclObject list = TclObject::evalString("set ::calls");
        for (int i = 0; i < list.getElementCount(); ++i)
            all.push_back(list.getElement(i).getString());
        return all;
    }
    // A call's text from its words.
    static std::string call(std::initializer_list<std::string> words) {
        // Built as a Tcl list rather than by joining strings, so that empty words, blanks, dollar
        // signs and backslashes are quoted just as lappend quotes them in the recording: the words
        // env, S and "a b" give "env S {a b}".
        TclObject list;
        list.makeEmptyList();
        for (const std::string& word : words) list << word.c_str();
        return list.getString();
    }
    // Evaluates the script directly in the test's interpreter, not through runDescription, and
    // gives "" on success. A generate inside the script runs the whole generation before this
    // returns.
    std::string description(const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) == TCL_OK) return "";
        std::string text = Tcl_GetStringResult(interp);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    std::vector<std::unique_ptr<testsupport::ScopedEnv>> scoped;
};

TEST_F(GenerationTest, ALinuxPackageIsFedInTheFixedOrder) {
    writeText(dir.path("data/params.txt"), "p");
    writeText(dir.path("data/in.txt"), "in");
    const std::string result = dir.path("out/sub/vp.exe");
    // Both levels are made beforehand because a generation refuses a result whose folder is
    // missing.
    ASSERT_EQ(::mkdir(dir.path("out").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("out/sub").c_str(), 0755), 0);
    // The commands stand in another order than the packer's calls: default_behavior is fourth here
    // but leads the description's part of the calls. Two details matter further down, the double
    // blank in cmdline and the "env prepend Q" without a value.
    EXPECT_EQ(description("executable " + shellWord(dir.path("sim.x")) +
                          "\n"
                          "cmdline {-f a.cfg  -v}\n"
                          "params " +
                          shellWord(dir.path("data/params.txt")) +
                          "\n"
                          "default_behavior INSTALL_VP_FILES\n"
                          "cd run\n"
                          "xcopy " +
                          shellWord(dir.path("data/d")) +
                          " {} -env DV\n"
                          "mkdir out -env OUTV\n"
                          "copy " +
                          shellWord(dir.path("data/in.txt")) +
                          " {} -env V\n"
                          "env prepend P /x\nenv append P /y\nenv prepend Q\nenv default D 1\n"
                          "env unset U\nenv set S {a b}\n"
                          "generate " +
                          result),
              "");

    // These four are the source side, real paths in the test's directory; the next three are the
    // destination side. $VPROOT and $TELVA_ROOT stay unexpanded text in the packer's calls.
    const std::string R = dir.path("root"), G = dir.path("generic"), T = dir.path("tools"),
                      M = dir.path("mb");
    const std::string VR = "$VPROOT/.v2.vp.telvaroot", PT = VR + "/linux64/tools",
                      PG = VR + "/generic";
    // The order is checked as strictly as the words. The variables come first, then the tools: for
    // an extension with a library variable, its shared library, its script folder and then the
    // variable naming that folder inside the package.
    std::vector<std::string> expected = {
        call({"env", "TELVA_ROOT", VR}),
        call({"env", "MODEL_BUILDER_HOME", "$TELVA_ROOT/dorvelin"}),
        call({"env", "V2_ARCH", "linux64"}),
        call({"env", "V2_TARGET_ARCH", "linux64"}),
        call({"env", "MODEL_BUILDER_ARCH", "linux64"}),
        call({"env", "THIS_PRODUCT_BUILD_INFO", "build 7"}),
        call({"env", "THIS_PRODUCT_COPYRIGHT", ""}),
        call({"env", "TELVA_TLM_TIMING_MODEL", "LT"}),
        call({"env", "TELVA_NO_RC", "1"}),
        call({"files", VR + "/.telvaroot", R + "/.telvaroot"}),
        call({"files", PT + "/bin/wish8.4", T + "/bin/wish8.4"}),
        call({"files", PT + "/lib/libtcl8.4.so", T + "/lib/libtcl8.4.so"}),
        call({"files", PT + "/lib/libtk8.4.so", T + "/lib/libtk8.4.so"}),
        call({"files", PT + "/lib/tcl8.4", T + "/lib/tcl8.4"}),
        call({"env", "TCL_LIBRARY", PT + "/lib/tcl8.4"}),
        call({"files", PT + "/lib/tk8.4", T + "/lib/tk8.4"}),
        call({"env", "TK_LIBRARY", PT + "/lib/tk8.4"}),
        call({"files", PT + "/lib/libitcl3.2.so", T + "/lib/libitcl3.2.so"}),
        call({"files", PT + "/lib/itcl3.2", T + "/lib/itcl3.2"}),
        call({"env", "ITCL_LIBRARY", PT + "/lib/itcl3.2"}),
        call({"files", PT + "/lib/libtclx8.4.so", T + "/lib/libtclx8.4.so"}),
        call({"files", PT + "/lib/tclx8.4", T + "/lib/tclx8.4"}),
        call({"env", "TCLX_LIBRARY", PT + "/lib/tclx8.4"}),
        call({"files", PT + "/lib/libBLT24.so", T + "/lib/libBLT24.so"}),
        call({"files", PT + "/lib/blt2.4", T + "/lib/blt2.4"}),
        call({"env", "BLT_LIBRARY", PT + "/lib/blt2.4"}),
        call({"files", PT + "/lib/libTktable2.8.so", T + "/lib/libTktable2.8.so"}),
        call({"files", PT + "/lib/Tktable2.8", T + "/lib/Tktable2.8"}),
        call({"env", "TK_TABLE_LIBRARY", PT + "/lib/Tktable2.8"}),
        call({"env", "TK_TABLE_LIBRARY_FILE", "tkTable.tcl"}),
        call({"files", PT + "/lib/libtix8.1.8.4.so", T + "/lib/libtix8.1.8.4.so"}),
        call({"files", PT + "/lib/tix8.1", T + "/lib/tix8.1"}),
        call({"env", "TIX_LIBRARY", PT + "/lib/tix8.1"}),
        call({"files", PT + "/lib/libitk3.2.so", T + "/lib/libitk3.2.so"}),
        call({"files", PT + "/lib/itk3.2", T + "/lib/itk3.2"}),
        call({"env", "ITK_LIBRARY", PT + "/lib/itk3.2"}),
        call({"files", PT + "/lib/BWidget-1.6.0", T + "/lib/BWidget-1.6.0"}),
        call({"files", PT + "/lib/iwidgets", T + "/lib/iwidgets4.0.1"}),
    };
    // Both sides share the relative path. The generic folder of the test is empty, so these calls
    // are expected whether or not the source exists; the recording packer does not look.
    for (const char* item : {"tcl/run.tcl",
                             "gif",
                             "xpm",
                             "tcl/Basics",
                             "tcl/Utilities",
                             "tcl/Application",
                             "tcl/List",
                             "tcl/Message",
                             "tcl/Document",
                             "tcl/v2/hqo",
                             "tcl/v2/load",
                             "tcl/v2/socd",
                             "tcl/v2/main",
                             "tcl/v2/dorvelin",
                             "tcl/v2/ui/analysis",
                             "tcl/v2/ui/analysis_database_dialogue",
                             "tcl/v2/project",
                             "tcl/v2/types",
                             "tcl/v2/systemc_editor",
                             "tcl/v2/xemacs",
                             "tcl/v2/tclIndex",
                             "tcl/v2/summary_report",
                             "tcl/v2/summary_report.tcl",
                             "tcl/Net/Ipc",
                             "tcl/Net/Rpc",
                             "tcl/Net/Util",
                             "tcl/Net/TcpIp",
                             "tcl/Widgets",
                             "tcl/v2/ui",
                             "tcl/UI",
                             "tcl/v2/wave_db/converter",
                             "tcl/v2/wave_db/converter.tcl",
                             "tcl/Application.tcl",
                             "tcl/Net/Ipc.tcl"})
        expected.push_back(call({"files", PG + "/" + item, G + "/" + item}));
    for (const char* name : {"Telva_Users_Guide", "wwhelp", "wwhelp.htm"})
        expected.push_back(
            call({"files", VR + "/docs/htmldocs/" + name, R + "/docs/htmldocs/" + name}));
    // The accessor's name carries the word size: .64.so here, .32.so for linux32.
    for (const char* item :
         {"bin/v2.wave_db.converter.main.exe", "bin/v2.ui.analysis.window.main.exe",
          "bin/v2.summary_report.main.exe", "bin/v2.wave_db.events_dumper.main.exe",
          "bin/jyx_online_help.exe", "lib/libjyx_online_help64bit.so",
          "lib/analysis_db_accessor.64.so", "bin/invoke.exe"})
        expected.push_back(call({"files", VR + "/linux64/" + item, R + "/linux64/" + item}));
    // The programs the launcher items start, as their variables name them:
    // copies without their debug information (the name stands for the copy
    // here; GenerationTest.TheProgramsGoWithoutTheirDebugInformation reads
    // them).
    for (const char* program :
         {"v2_converter", "telva_analysis", "telva_summary_report", "telva_dump_events"})
        expected.push_back(
            call({"files", VR + "/linux64/libexec/" + program, std::string("copy of ") + program}));
    // These go with link instead of files, although source and destination are formed in the same
    // way.
    for (const char* item :
         {"linux64/scripts/telva_run", "linux64/scripts/telva_analysis",
          "linux64/scripts/telva_summary_report", "linux64/scripts/telva_dump_events",
          "linux64/bin/INTEGRITY.exe", "linux64/scripts/telva_invoke", "bin-linux64"})
        expected.push_back(call({"link", VR + "/" + item, R + "/" + item}));
    const std::string exe = dir.path("sim.x");
    // What the description itself asked for. The command line is split at each single blank, so
    // the two blanks between a.cfg and -v leave an empty word. An empty target together with -env
    // puts the item under .v2.vp.tmp and the variable names that place. For env, prepend gives
    // "/x:$P", append "$P:/y", default marks the name as "=D" and unset sends an empty value;
    // "prepend Q" has nothing to add and makes no call.
    for (const std::string& c : std::vector<std::string>{
             call({"default_behavior", "INSTALL_VP_FILES"}),
             call({"files", "$TELVA_ROOT/dorvelin/linux64/libpli.so", M + "/linux64/libpli.so"}),
             call({"deps", M + "/linux64/libpli.so"}),
             call({"files", "$TELVA_ROOT/dorvelin/linux64", M + "/linux64"}),
             call({"deps", M + "/linux64"}),
             call({"files", "$TELVA_ROOT/dorvelin/include/sc.h", M + "/include/sc.h"}),
             call({"files", "$VPROOT/sim.x", exe}),
             call({"env", "VPEXEC", "$VPROOT/sim.x"}),
             call({"ignore_deps", "libst.esl.library.so"}),
             call({"ignore_deps", "libst.esl.library.dll"}),
             call({"deps", exe}),
             call({"run", "$TELVA_ROOT/bin-$V2_ARCH/telva_run"}),
             call({"cmdline", "--", "$VPROOT/sim.x", "-f", "a.cfg", "", "-v"}),
             call({"files", "$TELVA_ROOT/dorvelin/linux64/precompiled-systemc/gcc12/libtarmac.so",
                   M + "/linux64/precompiled-systemc/gcc12/libtarmac.so"}),
             call({"deps", M + "/linux64/precompiled-systemc/gcc12/libtarmac.so"}),
             call({"files", "$VPROOT/.v2.vp.params/params.txt", dir.path("data/params.txt")}),
             call({"env", "TELVA_VP_PARAMETERS_FILE", "$VPROOT/.v2.vp.params/params.txt"}),
             call({"files", "$VPROOT/run", ""}),
             call({"env", "VPWORKDIR", "$VPROOT/run"}),
             call({"cd", "$VPROOT/run"}),
             call({"files", "$VPROOT/.v2.vp.tmp", dir.path("data/d")}),
             call({"env", "DV", "$VPROOT/.v2.vp.tmp"}),
             call({"files", "$VPROOT/out", ""}),
             call({"env", "OUTV", "$VPROOT/out"}),
             call({"files", "$VPROOT/.v2.vp.tmp/in.txt", dir.path("data/in.txt")}),
             call({"env", "V", "$VPROOT/.v2.vp.tmp/in.txt"}),
             call({"env", "P", "/x:$P"}),
             call({"env", "P", "$P:/y"}),
             call({"env", "=D", "1"}),
             call({"env", "U", ""}),
             call({"env", "S", "a b"}),
             call({"generate", result}),
         })
        expected.push_back(c);
    std::vector<std::string> made = calls();
    // A program's copy, a file of its name in a folder of the generation's
    // own, never the program the variable names.
    for (std::string& c : made) {
        // The recorded text is parsed back into words because the path of a copy lies in a folder
        // whose name the test cannot know in advance. Calls that do not pack into libexec are left
        // as they are.
        TclObject words(c.c_str());
        const std::string location = words.getElement(1).getString("");
        if (words.getElementCount() != 3 || location.find("/libexec/") == std::string::npos)
            continue;
        const std::string source = words.getElement(2).getString("");
        const std::string name = location.substr(location.rfind('/') + 1);
        EXPECT_EQ(source.substr(source.rfind('/') + 1), name) << c;
        EXPECT_NE(source, dir.path("programs/" + name)) << c;
        // Once its file name and its difference from the original are checked, the unknown source
        // is replaced by the same placeholder the expected list uses, so the comparison below can
        // be exact.
        c = call({"files", location, "copy of " + name});
    }
    // Fatal on a difference, since the loop below indexes both vectors by the expected size.
    // Comparing element by element then reports the position of each wrong call.
    ASSERT_EQ(made.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(made[i], expected[i]) << i;
    EXPECT_TRUE(exists(dir.path("out/sub")));
    EXPECT_FALSE(exists(dir.path("build.log")));  // an executable: no build
    // The generation leaves its packer's name in this variable, and number 1 means it is the first
    // one made.
    EXPECT_EQ(std::string(TclObject::evalString("set ::v2_createvp_minitar").getString()),
              "::fake_packer1");
}

TEST_F(GenerationTest, The32BitArchitectureCarriesItsOwnExtensionsAndLibraries) {
    // Covers the fixture's linux64 until the end of this test.
    testsupport::ScopedEnv arch("V2_ARCH", "linux32");
    // The executable does not exist, and the generation still succeeds: a missing file only means
    // that no run time markers can be read from it.
    EXPECT_EQ(description("executable " + shellWord(dir.path("never-made-sim")) + "\ngenerate " +
                          shellWord(dir.path("vp.exe"))),
              "");
    const std::vector<std::string> made = calls();
    const std::string VR = "$VPROOT/.v2.vp.telvaroot", PT = VR + "/linux32/tools";
    // Looks for a call at any position. This test is about what differs from the 64-bit package;
    // the full order is checked in the Linux test.
    auto has = [&](const std::string& c) {
        return std::find(made.begin(), made.end(), c) != made.end();
    };
    EXPECT_TRUE(has(call({"env", "TKX_LIBRARY", PT + "/lib/tkX8.3"})));
    EXPECT_TRUE(has(call({"env", "TCLX_LIBRARY", PT + "/lib/tclX8.3"})));
    // The extension's folder is spelled differently for this architecture, and the 64-bit spelling
    // must not be sent along with it.
    EXPECT_FALSE(has(call({"env", "TCLX_LIBRARY", PT + "/lib/tclx8.4"})));
    EXPECT_TRUE(has(call({"files", VR + "/linux32/lib/analysis_db_accessor.32.so",
                          dir.path("root") + "/linux32/lib/analysis_db_accessor.32.so"})));
    EXPECT_TRUE(has(call({"link", VR + "/bin-linux32", dir.path("root") + "/bin-linux32"})));
}

TEST_F(GenerationTest, AWindowsPackageUsesBackslashesItsOwnRunTimeAndBuild) {
    // A project's top: built for Windows first (the project is not loaded,
    // so no executable is found and the generation goes on without one).
    EXPECT_EQ(description("for_windows\nproject {my project}\ntop T\nenv prepend P C:/x\n"
                          "copy " +
                          shellWord(dir.path("sim.x")) +
                          " sub/dir\n"
                          "generate " +
                          shellWord(dir.path("w.exe"))),
              "");
    // The name after "--": never an option of the build program.
    EXPECT_EQ(readText(dir.path("build.log")), "-wine32\n-cl\n--\nmy project\n");
    const std::vector<std::string> made = calls();
    // Only paths inside the package use backslashes. The sources are read on the machine that
    // packs and keep their forward slashes.
    const std::string R = dir.path("root"), M = dir.path("mb"), VR = "$VPROOT\\.v2.vp.telvaroot";
    // V2_ARCH is still linux64 in the environment, so wine32 comes from for_windows alone. One
    // program, nb_invoke.exe, is packed under three names. The copy target sub/dir is turned into
    // sub\dir with the file's name added. As no executable was found, there is no VPEXEC, run or
    // cmdline call, and PATH is set last before generate.
    const std::vector<std::string> expected = {
        call({"env", "TELVA_ROOT", VR}),
        call({"env", "MODEL_BUILDER_HOME", "$TELVA_ROOT\\dorvelin"}),
        call({"env", "V2_ARCH", "wine32"}),
        call({"env", "V2_TARGET_ARCH", "wine32"}),
        call({"env", "MODEL_BUILDER_ARCH", "wine32"}),
        call({"env", "THIS_PRODUCT_BUILD_INFO", "build 7"}),
        call({"env", "THIS_PRODUCT_COPYRIGHT", ""}),
        call({"env", "TELVA_TLM_TIMING_MODEL", "LT"}),
        call({"env", "TELVA_NO_RC", "1"}),
        call({"files", VR + "\\.telvaroot", R + "/.telvaroot"}),
        call({"files", VR + "\\TclKit\\tclkit-8.5.8-win32.upx.exe",
              R + "/TclKit/tclkit-8.5.8-win32.upx.exe"}),
        call({"files", VR + "\\bin-wine32\\invoke.exe", R + "/wine32/bin/nb_invoke.exe"}),
        call({"files", VR + "\\bin-wine32\\telva_run.exe", R + "/wine32/bin/nb_invoke.exe"}),
        call({"files", VR + "\\bin-wine32\\telva_invoke.exe", R + "/wine32/bin/nb_invoke.exe"}),
        call({"set_generate_target", "wine32"}),
        call({"files", "$TELVA_ROOT\\dorvelin\\wine32\\qemu.dll", M + "/wine32/qemu.dll"}),
        call({"deps", M + "/wine32/qemu.dll"}),
        call({"files", "$TELVA_ROOT\\dorvelin\\include\\sc.h", M + "/include/sc.h"}),
        call({"files", "$VPROOT\\sub\\dir\\sim.x", dir.path("sim.x")}),
        call({"env", "P", "C:/x:$P"}),
        call({"env", "PATH", "$TELVA_ROOT\\dorvelin\\$V2_ARCH;$PATH"}),
        call({"generate", dir.path("w.exe")}),
    };
    // Comparing the whole vectors also excludes extra calls, such as the Tcl libraries of the
    // Linux package.
    EXPECT_EQ(made, expected);

    // An existing executable: its manifest when there is one, the Windows
    // start program, no precompiled run time; no build.
    CreateVP::singleton()->clear();
    // Clearing the singleton does not touch this Tcl variable, and the build program appends to
    // its log, so all three are reset before the second generation.
    run("set ::calls {}");
    ::unlink(dir.path("build.log").c_str());
    writeText(dir.path("sim.x.manifest"), "m");
    // The executable comes after the project and therefore decides what is packaged, which is why
    // no build is expected although a project is named.
    EXPECT_EQ(description("for_windows 1\nproject P\nexecutable " + shellWord(dir.path("sim.x")) +
                          "\ngenerate " + shellWord(dir.path("w.exe"))),
              "");
    EXPECT_FALSE(exists(dir.path("build.log")));
    const std::vector<std::string> second = calls();
    // The calls before this one are those of the installation, already compared above; the search
    // skips them to reach the part that depends on the executable.
    const auto at = std::find(second.begin(), second.end(),
                              call({"files", "$VPROOT\\sim.x", dir.path("sim.x")}));
    ASSERT_NE(at, second.end());
    const std::vector<std::string> simulation(at, at + 8);
    EXPECT_EQ(
        simulation,
        (std::vector<std::string>{
            call({"files", "$VPROOT\\sim.x", dir.path("sim.x")}),
            call({"env", "VPEXEC", "$VPROOT\\sim.x"}),
            call({"files_optional", "$VPROOT\\sim.x.manifest", dir.path("sim.x") + ".manifest"}),
            call({"ignore_deps", "libst.esl.library.so"}),
            call({"ignore_deps", "libst.esl.library.dll"}),
            call({"deps", dir.path("sim.x")}),
            call({"run", "$TELVA_ROOT\\bin-$V2_ARCH\\telva_run.exe"}),
            call({"cmdline", "--", "$VPROOT\\sim.x"}),
        }));
    // PATH follows directly after those eight calls. The gcc12 library that sim.x names would
    // otherwise appear between them, as it does for Linux.
    EXPECT_EQ(second[at - second.begin() + 8],
              call({"env", "PATH", "$TELVA_ROOT\\dorvelin\\$V2_ARCH;$PATH"}));
}

TEST_F(GenerationTest, AFailedBuildMakesNoPackerAndARefusedBehaviourIsIgnored) {
    // The build program inherits this and exits with 2. It holds for the whole test, but the later
    // descriptions name an executable and start no build.
    testsupport::ScopedEnv failing("FAKE_BUILD", "2");
    // The project is not open: the failure says how one is opened.
    EXPECT_EQ(description("project P\ntop T\ngenerate " + shellWord(dir.path("vp.exe"))),
              "Build failed: no open project is named \"P\" (none is open); v2_createvp opens "
              "the project files given with --project PROJECT.v2p");
    // The build was tried, and without the -wine32 and -cl of a Windows package. The -- stands
    // before the project's name here too.
    EXPECT_EQ(readText(dir.path("build.log")), "--\nP\n");
    // The build comes before the packer is made, so a failure leaves no half-filled package
    // behind.
    EXPECT_EQ(std::string(TclObject::evalString("info exists ::packers").getString()), "0");
    EXPECT_EQ(str(CreateVP::singleton()->resultPath), dir.path("vp.exe"));  // kept

    CreateVP::singleton()->clear();
    // From here on the packer raises an error on default_behavior. Only the next description uses
    // that command, so the later cases are not affected by it.
    run("set ::refuseBehavior 1");
    EXPECT_EQ(description("executable /x\ndefault_behavior RUN_VP\ngenerate " +
                          shellWord(dir.path("vp.exe"))),
              "");
    const std::vector<std::string> made = calls();
    // Guards back(), which needs an element. That generate is the last call shows the refused
    // behaviour did not stop the generation.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back(), call({"generate", dir.path("vp.exe")}));

    // A program the package would carry that no variable names ends the
    // generation before the package is written: a package without it would
    // need the tool to run.
    for (const auto& [variable, name] : std::vector<std::pair<std::string, std::string>>{
             {"V2_CONVERTER_PROGRAM", "v2_converter"},
             {"TELVA_ANALYSIS_PROGRAM", "telva_analysis"},
             {"TELVA_SUMMARY_REPORT_PROGRAM", "telva_summary_report"},
             {"TELVA_DUMP_EVENTS_PROGRAM", "telva_dump_events"}}) {
        SCOPED_TRACE(variable);
        // Unset for this round only. The fixture's value returns at the end of the loop body, so
        // exactly one of the four programs is missing each time and the message has to name that
        // one.
        testsupport::ScopedEnv unset(variable.c_str(), nullptr);
        CreateVP::singleton()->clear();
        run("set ::calls {}");
        EXPECT_EQ(description("executable /x\ngenerate " + shellWord(dir.path("vp.exe"))),
                  "Cannot package the program " + name + ": " + variable + " is not set");
        // rfind with position 0 can match only at the start, so this reads "does not begin with
        // generate". Other calls may have been recorded before the failure; only the one that
        // writes the package must be absent.
        for (const std::string& made : calls()) EXPECT_NE(made.rfind("generate", 0), 0u) << made;
    }

    // A program the package would carry that is none (a folder, which is
    // never walked; a special file, never opened; an empty file, a script
    // or a text, which the shell would run as scripts) ends the generation
    // likewise, naming the variable.
    ::mkdir(dir.path("bad").c_str(), 0755);
    // These three are made executable below, so that their contents and not their mode are the
    // reason for the refusal.
    writeText(dir.path("bad/empty"), "");
    writeText(dir.path("bad/script"), "#!/bin/sh\nexit 0\n");
    writeText(dir.path("bad/text"), "touch PWN\n");
    for (const char* name : {"empty", "script", "text"})
        ::chmod(dir.path(std::string("bad/") + name).c_str(), 0755);
    // The opposite case: a real program whose execute permission is then taken away, leaving the
    // mode as the only reason.
    writeProgram(dir.path("bad/unexecutable"));
    ::chmod(dir.path("bad/unexecutable").c_str(), 0644);
    // Opening a FIFO for reading blocks until a writer comes, so a check that opened the file
    // before looking at its type would hang this test.
    ASSERT_EQ(::mkfifo(dir.path("bad/fifo").c_str(), 0700), 0);
    // clang-format off
    const struct {
        std::string path;
        const char* why;
    } notPrograms[] = {
        {dir.path("data"),              "a folder, not a program"},
        {dir.path("bad/fifo"),          "not a regular file"},
        {dir.path("bad/empty"),         "an empty file, not a program"},
        {dir.path("bad/script"),        "not an ELF program"},
        {dir.path("bad/text"),          "not an ELF program"},
        {dir.path("bad/unexecutable"),  "not executable"},
        {dir.path("bad/missing"),       "No such file or directory"},
    };
    // clang-format on
    for (const auto& c : notPrograms) {
        SCOPED_TRACE(c.path);
        // The other three variables keep their valid programs, so the message can only come from
        // this one.
        testsupport::ScopedEnv named("TELVA_SUMMARY_REPORT_PROGRAM", c.path.c_str());
        CreateVP::singleton()->clear();
        run("set ::calls {}");
        EXPECT_EQ(description("executable /x\ngenerate " + shellWord(dir.path("vp.exe"))),
                  "Cannot package the program telva_summary_report: TELVA_SUMMARY_REPORT_PROGRAM "
                  "names " +
                      c.path + ": " + c.why);
        for (const std::string& made : calls()) {
            EXPECT_NE(made.rfind("generate", 0), 0u) << made;
            // The refused path must not reach the packer in any call, not even in one made before
            // the generation ended.
            EXPECT_EQ(made.find(c.path), std::string::npos) << made;
        }
    }

    // Set but empty, which has to be caught by itself: paths built on an empty root would begin at
    // "/".
    testsupport::ScopedEnv noRoot("TELVA_ROOT", "");
    CreateVP::singleton()->clear();
    EXPECT_EQ(description("executable /x\ngenerate " + shellWord(dir.path("vp.exe"))),
              "TELVA_ROOT is empty: the installation to package from cannot be found");
}

// The programs a package carries go as copies without their debug
// information, made in a folder of the generation's own under TMPDIR that
// goes with it; the build's programs are only read. A program objcopy
// cannot copy ends the generation, naming it.
TEST_F(GenerationTest, TheProgramsGoWithoutTheirDebugInformation) {
    // Two folders, so that what the packer keeps for inspection is not mistaken for something the
    // generation left in TMPDIR.
    const std::string tmp = dir.path("tmp"), kept = dir.path("kept");
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    testsupport::ScopedEnv temporary("TMPDIR", tmp.c_str());
    const std::string program = dir.path("programs/telva_analysis");
    // Run without arguments, argc is 1, rows[1] is 0 and the title is not null, so the program
    // returns 0 + 0. The exit status 0 checked below therefore shows that the stripped copy still
    // works.
    writeText(dir.path("analysis.c"),
              "struct Window { int rows[64]; const char* title; };\n"
              "int main(int argc, char** argv) { struct Window w = {{0}, argv[0]};\n"
              "  return w.rows[argc] + (w.title == 0); }\n");
    ASSERT_EQ(
        runShell("gcc -g -O0 -o " + shellWord(program) + " " + shellWord(dir.path("analysis.c")))
            .status,
        0);
    struct stat before;
    ASSERT_EQ(::stat(program.c_str(), &before), 0);
    const long long debug = debugInformationBytes(program);
    // Without debug information in the original, the checks on the copy would hold for an
    // unstripped file as well.
    ASSERT_GT(debug, 0);
    // Makes the packer save the libexec files during the generation; by the time generate returns,
    // the copies it was given are gone.
    run(("set ::keep " + shellWord(kept)).c_str());
    EXPECT_EQ(description("executable /x\ngenerate " + shellWord(dir.path("vp.exe"))), "");
    run("unset ::keep");
    struct stat copy, after;
    ASSERT_EQ(::stat((kept + "/telva_analysis").c_str(), &copy), 0);
    EXPECT_EQ(debugInformationBytes(kept + "/telva_analysis"), 0);
    // The copy has to be smaller by at least the bytes of debug information: an original of 20000
    // bytes with 6000 of them allows at most 14000.
    EXPECT_LE(copy.st_size, before.st_size - debug);
    // The mask leaves the permission bits only. They have to survive, since the packed program
    // must stay executable.
    EXPECT_EQ(copy.st_mode & 0777, before.st_mode & 0777);
    Outcome ran = runShell(shellWord(kept + "/telva_analysis"));
    EXPECT_EQ(ran.status, 0) << ran.output;
    // The build's program as it was, and nothing left in TMPDIR.
    ASSERT_EQ(::stat(program.c_str(), &after), 0);
    // Size, time and debug information together show that the original was read and not stripped
    // in place.
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(debugInformationBytes(program), debug);
    EXPECT_EQ(listTree(tmp, false), std::vector<std::string>{});

    // An ELF header and nothing more: objcopy cannot copy it.
    const std::string cut = dir.path("programs/cut");
    // The first 64 bytes keep the ELF identification, so together with the mode set below the file
    // passes the earlier checks and the failure comes from objcopy itself. The section table that
    // the header points to is cut off.
    writeText(cut, readText(program).substr(0, 64));
    ::chmod(cut.c_str(), 0755);
    testsupport::ScopedEnv named("TELVA_SUMMARY_REPORT_PROGRAM", cut.c_str());
    CreateVP::singleton()->clear();
    run("set ::calls {}");
    EXPECT_EQ(description("executable /x\ngenerate " + shellWord(dir.path("vp.exe"))),
              "Cannot package the program telva_summary_report: objcopy --strip-debug cannot "
              "copy " +
                  cut + " without its debug information");
    for (const std::string& made : calls()) EXPECT_NE(made.rfind("generate", 0), 0u) << made;
    // The folder for the copies is removed on the failing path too, not only after a finished
    // package.
    EXPECT_EQ(listTree(tmp, false), std::vector<std::string>{});
}

// A package goes into a folder that is there: a missing one is refused
// before anything is built or packed, and is not made.
TEST_F(GenerationTest, APackageIsWrittenOnlyIntoAFolderThatIsThere) {
    // Two levels are missing, so the check further down can tell that not even the upper one was
    // made.
    const std::string missing = dir.path("no/such");
    const std::string result = missing + "/vp.exe";
    // The two heads take different ways to the packer, one with a finished executable and one
    // through the build, and both have to stop at the same check.
    for (const char* head : {"executable /x\n", "project P\ntop T\n"}) {
        SCOPED_TRACE(head);
        // The executable may be given only once, and a project left from another round would mix
        // into this one, so each round starts empty.
        CreateVP::singleton()->clear();
        EXPECT_EQ(description(std::string(head) + "generate " + shellWord(result)),
                  "Cannot write the package " + result + ": its directory " + missing +
                      " takes no new file (No such file or directory)");
        EXPECT_FALSE(exists(dir.path("no")));
        // For the project this shows the order: the folder is checked before the build, so a long
        // build is not spent on a package that cannot be written.
        EXPECT_FALSE(exists(dir.path("build.log")));
        EXPECT_EQ(std::string(TclObject::evalString("info exists ::packers").getString()), "0");
    }
}

}  // namespace
}  // namespace createvp_test
