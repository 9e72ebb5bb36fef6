// v2_createvp as a program: the sample project's design packaged from its
// description (the project built through the installation's build program,
// its i386 libraries listed and packed) and the package run into a
// throw-away root with the project's build moved away and nothing of the
// build on PATH or in the environment: its report-tool items running the
// package's report tools, its converter item the package's converter, also
// for a live run of the packaged program, whose trace it converts, and its
// analysis window opening that run; and the failures --
// the build, the library lister, a missing installation item, a special
// file, the linker, a folder named as a program, a full disk -- each named
// in one line, with nothing half-made left behind.
//
// The sample's build takes some twenty seconds: it is done once, here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"
#include "support/Programs.h"

namespace createvp_test {
namespace {

class CreateVPToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(dir.path("tmp").c_str(), 0755);
        // Only what the test gives: nothing of the caller's installation.
        const std::string unset =
            "env -u TELVA_ROOT -u V2_HOME -u TELVA_GENERIC_DIR -u V2_ARCH -u MODEL_BUILDER_HOME "
            "-u V2_TOOLS_DIRECTORY -u TELVA_MINITAR_CLIENT_DIR -u VPROOT -u TELVA_DEBUG_MINITAR ";
        const std::string temporary = "TMPDIR=" + shellWord(dir.path("tmp")) + " ";
        // The programs a package carries: small stand-ins (the system's
        // true), but for the sample's package, which runs them (the build's
        // are tens of MB).
        ::mkdir(dir.path("programs").c_str(), 0755);
        std::string standIns;
        std::string unsetPrograms;
        for (const char* variable : {"V2_CONVERTER_PROGRAM", "TELVA_ANALYSIS_PROGRAM",
                                     "TELVA_SUMMARY_REPORT_PROGRAM", "TELVA_DUMP_EVENTS_PROGRAM"}) {
            const std::string program = dir.path(std::string("programs/") + variable);
            writeProgram(program);
            standIns += std::string(variable) + "=" + shellWord(program) + " ";
            unsetPrograms += std::string("-u ") + variable + " ";
        }
        environment = unset + temporary + standIns;
        programs = unset + unsetPrograms + temporary;
    }

    Outcome tool(const std::string& arguments, const std::string& extra = "") {
        return runShell(environment + extra + " " + shellWord(V2_CREATEVP_TOOL) + " " + arguments);
    }

    // A tools directory with every item of the Tcl/Tk run time, each tiny.
    std::string smallTools() {
        const std::string tools = dir.path("tools");
        for (const char* d : {"", "/bin", "/lib"}) ::mkdir((tools + d).c_str(), 0755);
        for (const char* item :
             {"bin/wish8.4", "lib/libtcl8.4.so", "lib/libtk8.4.so", "lib/tcl8.4", "lib/tk8.4",
              "lib/libitcl3.2.so", "lib/itcl3.2", "lib/libtclx8.4.so", "lib/tclx8.4",
              "lib/libBLT24.so", "lib/blt2.4", "lib/libTktable2.8.so", "lib/Tktable2.8",
              "lib/libtix8.1.8.4.so", "lib/tix8.1", "lib/libitk3.2.so", "lib/itk3.2",
              "lib/BWidget-1.6.0", "lib/iwidgets4.0.1"})
            writeText(tools + "/" + item, item);
        return tools;
    }

    // Nothing half-made: no package, no linker's or runner's leftovers.
    void expectNothingLeft(const std::string& package) {
        EXPECT_FALSE(exists(package));
        EXPECT_EQ(listTree(dir.path("out"), false), std::vector<std::string>{});
        EXPECT_EQ(listTree(dir.path("tmp"), false), std::vector<std::string>{});
    }

    testsupport::TempDir dir;
    std::string environment;
    // `environment` without the stand-ins: the tool packs its own build's.
    std::string programs;
};

TEST_F(CreateVPToolTest, TheSampleDesignIsPackagedAndRunsWithoutItsBuild) {
    const std::string project = dir.path("router");
    ASSERT_EQ(
        runShell("cp -R " + shellWord(sourceDir() + "/samples/router") + " " + shellWord(project))
            .status,
        0);
    const std::string package = dir.path("out/router_vp.exe");
    ASSERT_EQ(::mkdir(dir.path("out").c_str(), 0755), 0);

    // A top that names no design of the project (the design's name, a
    // path relative to the project): the project is built and a package
    // written, but without a simulation, which the tool says on standard
    // error with the designs a top is written as, and its status 3. (The
    // programs a package carries are the small stand-ins here.)
    for (const char* top : {"one_initiator", "designs/one_initiator.cpp"}) {
        SCOPED_TRACE(top);
        const std::string without = dir.path("out/without.exe");
        writeText(dir.path("without.vp"), std::string("project router\ntop ") + top +
                                              "\ngenerate " + shellWord(without) + "\n");
        testsupport::ProgramRun made = testsupport::runProgram(
            environment + "V2_TOOLS_DIRECTORY=" + shellWord(smallTools()) + " V2_TYPES_DB=true " +
            shellWord(V2_CREATEVP_TOOL) + " --project " + shellWord(project + "/router.v2p") + " " +
            shellWord(dir.path("without.vp")));
        EXPECT_EQ(made.status, 3) << made.out << made.err;
        EXPECT_NE(made.out.find("DONE: generated virtual prototype file " + without + "\n"),
                  std::string::npos)
            << made.out;
        EXPECT_EQ(made.err, std::string("v2_createvp: warning: the package runs no simulation: "
                                        "the top \"") +
                                top +
                                "\" names no design of the project router, whose designs are "
                                "{$PRJDIR/designs/one_initiator.cpp} "
                                "{$PRJDIR/designs/two_initiators.cpp}: the top is one of them "
                                "as written\n");
        EXPECT_TRUE(exists(without));
        ::unlink(without.c_str());
    }

    writeText(dir.path("router.vp"),
              "project router\n"
              "top {$PRJDIR/designs/one_initiator.cpp}\n"
              "generate " +
                  shellWord(package) + "\n");
    // The Tcl/Tk run time of the installation is 14 MB: a package of it is
    // the demo's (docs/sample-workspace.md), a small one does here. A package carries no types
    // database: the build's import of one is left out (V2_TYPES_DB "true").
    environment = programs;
    Outcome made = tool(
        "--project " + shellWord(project + "/router.v2p") + " " + shellWord(dir.path("router.vp")),
        "V2_TOOLS_DIRECTORY=" + shellWord(smallTools()) + " V2_TYPES_DB=true");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("DONE: generated virtual prototype file " + package + "\n"),
              std::string::npos)
        << made.output;

    // The build goes away. The package is installed into an empty folder
    // and everything below runs with nothing of the build: PATH only
    // /usr/bin:/bin (and the package's own bin/ where a run starts its
    // converter), no variable naming a folder of the build or of the source
    // tree's installation, so that the package's programs are its own.
    ASSERT_EQ(::rename((project + "/build").c_str(), (project + "/build.moved").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.path("home").c_str(), 0755), 0);
    const std::string bare =
        "env -i HOME=" + shellWord(dir.path("home")) + " TMPDIR=" + shellWord(dir.path("tmp")) +
        " LSAN_OPTIONS=suppressions=" +
        shellWord(sourceDir() + "/tests/tcl/lsan-system-libraries.supp") + " PATH=/usr/bin:/bin ";
    const bool native = runShell("/lib/ld-linux.so.2 --version").status == 0;
    const std::string root = dir.path("scratch root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    Outcome run = runPackage(
        package, root, true,
        "-i HOME=" + shellWord(dir.path("home")) + " PATH=/usr/bin:/bin TELVA_DEBUG_INVOKER=1");
    // Which way this machine runs the packaged i386 simulation.
    RecordProperty("i386_programs", native ? "run by the kernel (natively or through binfmt_misc)"
                                           : "run by telva_run under qemu-i386");
    std::cout << "i386 programs here are "
              << (native ? "run by the kernel (natively or through binfmt_misc)"
                         : "run by telva_run under qemu-i386: the kernel runs none itself")
              << "\n";
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("end time 160 ns\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(native ? "telva_run: running " + root + "/one_initiator\n"
                                     : "telva_run: running " + root +
                                           "/one_initiator under qemu-i386 (this machine runs no "
                                           "i386 program itself)\n"),
              std::string::npos)
        << run.output;
    for (const char* installed :
         {"/one_initiator", "/libsystemc-2.3.4.so", "/libstdc++.so.6", "/run.exe",
          "/.v2.vp.telvaroot/linux64/bin/invoke.exe", "/.v2.vp.telvaroot/linux64/tools/lib/tcl8.4",
          "/.v2.vp.telvaroot/generic/tcl/Basics/init.tcl"})
        EXPECT_TRUE(exists(root + installed)) << installed;
    EXPECT_FALSE(exists(root + "/libc.so.6"));  // the machine's own

    // The programs a package carries go without their debug information
    // (most of a program of the build, which a package's user never
    // reads); the build's own programs keep theirs.
    // clang-format off
    const struct {
        const char* name;
        const char* built;
    } carried[] = {
        {"telva_summary_report", V2_SUMMARY_REPORT_TOOL},
        {"telva_dump_events",    V2_DUMP_EVENTS_TOOL},
        {"v2_converter",         V2_CONVERTER},
        {"telva_analysis",       V2_ANALYSIS_PROGRAM},
    };
    // clang-format on
    for (const auto& program : carried) {
        SCOPED_TRACE(program.name);
        const std::string installed = root + "/.v2.vp.telvaroot/linux64/libexec/" + program.name;
        struct stat built, copy;
        ASSERT_EQ(::stat(program.built, &built), 0);
        ASSERT_EQ(::stat(installed.c_str(), &copy), 0);
        const long long debug = debugInformationBytes(program.built);
        ASSERT_GT(debug, 0) << "the build's program keeps its debug information";
        EXPECT_EQ(debugInformationBytes(installed), 0);
        EXPECT_LE(copy.st_size, built.st_size - debug);
        EXPECT_EQ(copy.st_mode & 0777, built.st_mode & 0777);
    }

    // The program items are copies of the launchers (nothing points out of
    // the package); the programs they start are the package's own, in
    // linux64/libexec.
    const std::string packaged = root + "/.v2.vp.telvaroot";
    for (const char* item :
         {"/linux64/bin/v2.summary_report.main.exe",
          "/linux64/bin/v2.wave_db.events_dumper.main.exe",
          "/linux64/bin/v2.wave_db.converter.main.exe",
          "/linux64/bin/v2.ui.analysis.window.main.exe", "/linux64/libexec/telva_summary_report",
          "/linux64/libexec/telva_dump_events", "/linux64/libexec/v2_converter",
          "/linux64/libexec/telva_analysis"}) {
        struct stat status;
        ASSERT_EQ(::lstat((packaged + item).c_str(), &status), 0) << item;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << item;
    }

    // The report tools by the package's names for them, on a directory of
    // the sample-data tool; they read a run's summary with the package's
    // script library.
    const std::string example = dir.path("example.sim");
    Outcome sampled = runShell(shellWord(V2_SAMPLE_DATA_TOOL) + " " +
                               shellWord(V2_SAMPLE_DATA_EXAMPLE) + " " + shellWord(example));
    ASSERT_EQ(sampled.status, 0) << sampled.output;
    Outcome events = runShell(bare + shellWord(packaged + "/linux64/scripts/telva_dump_events") +
                              " " + shellWord(example) + " -name top.cpu.load -units ns");
    EXPECT_EQ(events.status, 0) << events.output;
    EXPECT_NE(events.output.find("attribute int top.cpu.load\n0 0\n100 40\n400 75\n800 10\n"),
              std::string::npos)
        << events.output;
    const std::string summaryItem = packaged + "/linux64/bin/v2.summary_report.main.exe";
    const std::string summary = bare + shellWord(summaryItem) + " " + shellWord(example);
    Outcome summarised = runShell(summary);
    EXPECT_EQ(summarised.status, 0) << summarised.output;
    EXPECT_NE(summarised.output.find("\ntop.cpu.load: attribute 0 44 75\n"), std::string::npos)
        << summarised.output;
    // The reader it used is the package's own.
    const std::string reader = packaged + "/generic/tcl/v2/summary_report.tcl";
    ASSERT_EQ(::rename(reader.c_str(), (reader + ".moved").c_str()), 0);
    Outcome readerless = runShell(summary);
    EXPECT_EQ(readerless.status, 1) << readerless.output;
    EXPECT_NE(readerless.output.find("\"" + reader + "\""), std::string::npos) << readerless.output;
    ASSERT_EQ(::rename((reader + ".moved").c_str(), reader.c_str()), 0);

    // The converter's item runs the package's converter with the package's
    // script library. Run with no program to serve, the converter has
    // loaded its side of the protocol and stops at the missing master.
    const std::string converting =
        bare + shellWord(packaged + "/linux64/bin/v2.wave_db.converter.main.exe");
    Outcome usage = runShell(converting + " --help");
    EXPECT_EQ(usage.status, 0) << usage.output;
    EXPECT_EQ(usage.output.find("usage: v2_converter\n"), 0u) << usage.output;
    Outcome masterless = runShell(converting);
    EXPECT_EQ(masterless.status, 1) << masterless.output;
    EXPECT_EQ(masterless.output,
              "v2_converter: MASTER_SERVER_PORT does not name the master's port.\n");

    // A live run of the packaged program, its converter attached as a run
    // attaches one: v2_simulate, the debugger side of the tool (the one
    // program here that is no part of a package), runs the program
    // installed in the package's root under the debugger, cpu's socket
    // traced for analysis, to its end. The run starts its converter by name
    // through PATH, where the package's bin/ comes before /usr/bin:/bin
    // alone: the package's invoke.exe runs the package's converter item,
    // which runs the package's converter program (v2_simulate names a
    // converter program always: here the package's). The recording becomes
    // the run's databases, read back with the analysis database's own
    // reader: the run's time and the socket pair's 16 transactions.
    const std::string simulation = dir.path("packaged run");
    writeText(dir.path("packaged.commands"),
              "set AccelerateAnalysis 1\ntrace cpu.socket\nrun-for 1 us\nquit\n");
    Outcome live = runShell(
        bare + "PATH=" + shellWord(packaged + "/linux64/bin:/usr/bin:/bin") +
        " V2_INSTALLATION_ROOT=" + shellWord(packaged) +
        " V2_CONVERTER_PROGRAM=" + shellWord(packaged + "/linux64/libexec/v2_converter") +
        " V2_SIMULATE_DIRECTORY=" + shellWord(simulation) +
        " V2_TYPES_DB=" + shellWord(V2_TYPES_DB_ONCE) + " " + shellWord(V2_SIMULATE) + " run " +
        shellWord(root + "/one_initiator") + " " + shellWord(dir.path("packaged.commands")));
    ASSERT_EQ(live.status, 0) << live.output;
    EXPECT_NE(live.output.find("end time 160 ns\n"), std::string::npos) << live.output;
    EXPECT_NE(live.output.find("converted all time 160000 "), std::string::npos) << live.output;
    Outcome tracks =
        runShell(shellWord(V2_ANALOG_DB_TOOL) + " query tracks " + shellWord(simulation));
    EXPECT_EQ(tracks.status, 0) << tracks.output;
    EXPECT_NE(tracks.output.find("# run time 160000 ticks, 1000 fs per tick"), std::string::npos)
        << tracks.output;
    EXPECT_NE(tracks.output.find("cpu_tracer=> BOTH @\tsocket\t16 items"), std::string::npos)
        << tracks.output;

    // The package's summary report reads the run.
    Outcome runSummary = runShell(bare + shellWord(summaryItem) + " " + shellWord(simulation));
    EXPECT_EQ(runSummary.status, 0) << runSummary.output;
    EXPECT_NE(runSummary.output.find("cpu_tracer=>"), std::string::npos) << runSummary.output;

    // The package's analysis window opens the run: its item on a virtual
    // display of its own, with a start-up file that sources the package's
    // (V2_HOME, which the item sets to the package's script library) and
    // reports the window once its view has settled.
    const std::string probe = dir.path("probe");
    ASSERT_EQ(::mkdir(probe.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((probe + "/tcl").c_str(), 0755), 0);
    writeText(probe + "/tcl/run.tcl", R"(
source [file join $::env(V2_HOME) tcl run.tcl]
proc bgerror {message} {
    puts "error: $message"
    exit 7
}
after 300000 {
    puts "timed out"
    exit 3
}
set w [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
set doc [$w cget -docID]
proc value {name} {
    return [set [::Document::getModelVariableName $::doc $name]]
}
proc probe {tries} {
    if {$tries > 0 && [value LongViewEndTime] == 0} {
        after 50 [list probe [expr {$tries - 1}]]
        return
    }
    puts "library [expr {$::env(V2_HOME) eq $::env(PACKAGED_LIBRARY)}]"
    puts "side A [value A_SimOn] [expr {[value A_SimPath] eq $::env(RUN)}]"
    puts "run [value TotalRuntimeStr]"
    exit 0
}
probe 6000
)");
    Outcome window = runShell(bare + "TELVA_GENERIC_DIR=" + shellWord(probe) +
                              " PACKAGED_LIBRARY=" + shellWord(packaged + "/generic") +
                              " RUN=" + shellWord(simulation) + " " +
                              shellWord(sourceDir() + "/tests/support/virtual-display.sh") +
                              " -s '-screen 0 1280x900x24' " +
                              shellWord(packaged + "/linux64/bin/v2.ui.analysis.window.main.exe") +
                              " " + shellWord(simulation));
    EXPECT_EQ(window.status, 0) << window.output;
    EXPECT_NE(window.output.find("library 1\nside A 1 1\nrun 160 ns\n"), std::string::npos)
        << window.output;

    // Without the package's protocol script its converter names that file.
    const std::string protocol = packaged + "/generic/tcl/v2/wave_db/converter.tcl";
    ASSERT_EQ(::rename(protocol.c_str(), (protocol + ".moved").c_str()), 0);
    Outcome protocolless = runShell(converting);
    EXPECT_EQ(protocolless.status, 1) << protocolless.output;
    EXPECT_NE(protocolless.output.find(protocol), std::string::npos) << protocolless.output;
}

TEST_F(CreateVPToolTest, FailuresAreNamedAndLeaveNothingHalfMade) {
    ::mkdir(dir.path("out").c_str(), 0755);
    const std::string tools = smallTools();
    const std::string package = dir.path("out/vp.exe");
    const std::string small = "V2_TOOLS_DIRECTORY=" + shellWord(tools) + " ";
    // An i386 program that needs a library which is gone.
    writeText(dir.path("gone.c"), "int gone(void) { return 1; }\n");
    writeText(dir.path("main.c"), "int gone(void);\nint main(void) { return gone(); }\n");
    ASSERT_EQ(runShell("cd " + shellWord(dir.path("")) +
                       " && gcc -m32 -shared -fPIC -o libgone.so gone.c && "
                       "gcc -m32 -o needs main.c -L. -lgone && rm libgone.so")
                  .status,
              0);
    ::mkdir(dir.path("special").c_str(), 0755);
    ASSERT_EQ(::mkfifo(dir.path("special/fifo").c_str(), 0600), 0);
    // An installation without its marker file.
    ASSERT_EQ(runShell("cp -a " + shellWord(sourceDir() + "/v2home") + " " +
                       shellWord(dir.path("partial-root")) + " && rm " +
                       shellWord(dir.path("partial-root/.telvaroot")))
                  .status,
              0);

    struct Case {
        const char* what;
        std::string description;
        std::string extra;  // environment words, a limit
        std::string message;
    };
    const std::vector<Case> cases = {
        // A project that is not open: how one is opened, no folder of the
        // tool's own workspace (gone when the line is read).
        {"build", "project nowhere\ntop t\n", small,
         "telva_build_tree_vp: unknown project \"nowhere\": no open project has that name (the "
         "workspace has no make file nowhere.gmake)\n"
         "v2_createvp: Build failed: no open project is named \"nowhere\" (none is open); "
         "v2_createvp opens the project files given with --project PROJECT.v2p\n"},
        {"lister", "executable " + shellWord(dir.path("needs")) + "\n", small,
         "v2_createvp: Cannot list required libraries of " + dir.path("needs") + "\n"},
        {"missing item", "executable /bin/true\n",
         small + "TELVA_ROOT=" + shellWord(dir.path("partial-root")),
         "v2_createvp: Cannot generate file entry for " + dir.path("partial-root") +
             "/.telvaroot\n"},
        {"special file", "executable /bin/true\nxcopy " + shellWord(dir.path("special")) + " s\n",
         small, "v2_createvp: Cannot generate file entry for " + dir.path("special/fifo") + "\n"},
        {"linker", "executable /bin/true\nfor_windows\n", small,
         "v2_createvp: Compilation failed\n"},
        // A folder named as a program is refused unwalked (its FIFO would
        // stop a walk).
        {"folder as a program", "executable /bin/true\n",
         small + "TELVA_SUMMARY_REPORT_PROGRAM=" + shellWord(dir.path("special")),
         "v2_createvp: Cannot package the program telva_summary_report: "
         "TELVA_SUMMARY_REPORT_PROGRAM names " +
             dir.path("special") + ": a folder, not a program\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(dir.path("d.vp"), c.description + "generate " + shellWord(package) + "\n");
        Outcome run = tool(shellWord(dir.path("d.vp")), c.extra);
        EXPECT_EQ(run.status, 1) << run.output;
        ASSERT_GE(run.output.size(), c.message.size()) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - c.message.size()), c.message) << run.output;
        expectNothingLeft(package);
    }

    // A package that cannot go where the description says: refused with the
    // place named, before anything is built or written.
    const struct {
        std::string target;
        std::string message;
    } places[] = {
        {dir.path("out"),
         "v2_createvp: Cannot write the package " + dir.path("out") + ": it is a directory\n"},
        {"/proc/version",
         "v2_createvp: Cannot write the package /proc/version: its directory "
         "/proc takes no new file (No such file or directory)\n"},
        {dir.path("no/such/vp.exe"), "v2_createvp: Cannot write the package " +
                                         dir.path("no/such/vp.exe") + ": its directory " +
                                         dir.path("no/such") +
                                         " takes no new file (No such file or directory)\n"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.target);
        writeText(dir.path("d.vp"),
                  "executable /bin/true\ngenerate " + shellWord(place.target) + "\n");
        Outcome run = tool(shellWord(dir.path("d.vp")), small);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, place.message);
        expectNothingLeft(package);
        EXPECT_FALSE(exists(dir.path("no")));
    }

    // A project name is never an option of the build program.
    writeText(dir.path("d.vp"), "project -rf\ntop t\ngenerate " + shellWord(package) + "\n");
    Outcome option = tool(shellWord(dir.path("d.vp")), small);
    EXPECT_EQ(option.status, 1) << option.output;
    EXPECT_NE(option.output.find("unknown project \"-rf\""), std::string::npos) << option.output;
    EXPECT_EQ(option.output.find("usage"), std::string::npos) << option.output;
    expectNothingLeft(package);

    // A project whose name is too long for its make file's name: said so.
    const std::string longName(300, 'n');
    const std::string longProject = dir.path("long");
    ASSERT_EQ(runShell("cp -R " + shellWord(sourceDir() + "/samples/router") + " " +
                       shellWord(longProject) + " && sed -i 's/^ProjectName router$/ProjectName " +
                       longName + "/' " + shellWord(longProject + "/router.v2p"))
                  .status,
              0);
    writeText(dir.path("d.vp"), "project " + longName +
                                    "\ntop {$PRJDIR/designs/one_initiator.cpp}\ngenerate " +
                                    shellWord(package) + "\n");
    Outcome tooLong = tool(
        "--project " + shellWord(longProject + "/router.v2p") + " " + shellWord(dir.path("d.vp")),
        small);
    EXPECT_EQ(tooLong.status, 1) << tooLong.output;
    EXPECT_EQ(tooLong.output, "v2_createvp: The make file name \"" + std::string(64, 'n') +
                                  "...\" is too long for a file name (306 bytes, at most 247): "
                                  "shorten the project name\n");
    expectNothingLeft(package);

    // A disk that fills: the linker cannot write the runner (40 KiB, 80
    // blocks of sh's 512 bytes: room for the programs' copies, each a copy
    // of the system's true, and not for the runner).
    writeText(dir.path("d.vp"), "executable /bin/true\ngenerate " + shellWord(package) + "\n");
    Outcome full = runShell("ulimit -f 80; " + environment + small + " " +
                            shellWord(V2_CREATEVP_TOOL) + " " + shellWord(dir.path("d.vp")));
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("v2_createvp: Compilation failed\n"), std::string::npos)
        << full.output;
    expectNothingLeft(package);

    // And the same description, with room, makes the package.
    Outcome made = tool(shellWord(dir.path("d.vp")), small);
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(exists(package));
}

// Descriptions that never end, read what never ends or grow without end:
// each stops at the reader's bound with one line naming it, leaves nothing
// (no package, nothing in TMPDIR), and no process holds more than the bound.
TEST_F(CreateVPToolTest, HostileDescriptionsStopAtTheReadersBounds) {
    ::mkdir(dir.path("out").c_str(), 0755);
    const std::string package = dir.path("out/vp.exe");
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoDescription = dir.path("fifo.vp");
    ASSERT_EQ(::mkfifo(fifoDescription.c_str(), 0600), 0);
    const std::string then = "generate " + shellWord(package) + "\n";
    const std::string memory = "its evaluation needed more than the 256 MiB of memory it may use (";
    const std::string calls = "v2_createvp: Cannot run the description " + dir.path("d.vp") +
                              ": it calls its commands more than 10000 times";
    struct Case {
        const char* what;
        std::string description;  // empty: the FIFO description
        std::string message;      // the start of the one line
    };
    const std::vector<Case> cases = {
        {"loop", "while 1 {}\n" + then,
         "v2_createvp: Cannot run the description " + dir.path("d.vp") +
             ": its evaluation took longer than 10 s"},
        {"source a FIFO", "source " + shellWord(fifo) + "\n" + then,
         "v2_createvp: couldn't read file \"" + fifo + "\": it is not a regular file"},
        {"a FIFO itself", "",
         "v2_createvp: couldn't read file \"" + fifoDescription + "\": it is not a regular file"},
        {"source /dev/zero", "source /dev/zero\n" + then,
         "v2_createvp: couldn't read file \"/dev/zero\": it is not a regular file"},
        // Doubling copies more each step: on a loaded machine its time may
        // end it before its memory; either bound holds it.
        {"doubling", "set s x\nwhile 1 {append s $s}\n" + then,
         "v2_createvp: Cannot run the description " + dir.path("d.vp") + ": its evaluation "},
        // 800 MB asked at once: the memory bound.
        {"at once", "set l [lrepeat 100000000 x]\n" + then,
         "v2_createvp: Cannot run the description " + dir.path("d.vp") + ": " + memory},
        // Loops of calls: their time is the program's, their number bounded.
        {"calls", "while 1 {use_top}\n" + then, calls},
        {"command line", "set w [string repeat x 1000]\nwhile 1 {cmdline $w}\n" + then, calls},
        {"generations", "while 1 {catch {generate " + shellWord(dir.path("no/dir/x.exe")) + "}}\n",
         calls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string description = fifoDescription;
        if (!c.description.empty()) {
            description = dir.path("d.vp");
            writeText(description, c.description);
        }
        // The message names the bound that ended the run (a loop runs for
        // ever otherwise): the outcome, whatever the machine's load.
        testsupport::ProgramRun run = testsupport::runProgram(
            environment + shellWord(V2_CREATEVP_TOOL) + " " + shellWord(description));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The tool's own start and the reader's bound, far below the
        // gigabytes the description asks for.
        EXPECT_LT(run.peakBytes, 768ll << 20);
        expectNothingLeft(package);
        EXPECT_FALSE(exists(dir.path("no")));
    }
}

// Ended by SIGTERM while the package's linker runs, the tool leaves nothing
// in TMPDIR: neither its workspace nor the runner it was linking. (The
// linker is a stand-in in a copy of the installation: it names its output
// through a FIFO, which the test waits on, and waits until the tool is
// gone.)
TEST_F(CreateVPToolTest, ASignalLeavesNothingInTmpdir) {
    const std::string home = dir.path("home");
    ASSERT_EQ(
        runShell("cp -a " + shellWord(sourceDir() + "/v2home") + " " + shellWord(home)).status, 0);
    const std::string linker = home + "/bin/telva_link_assembly_input";
    ASSERT_EQ(::unlink(linker.c_str()), 0);
    writeText(linker,
              "#!/bin/sh\nprintf '%s\\n' \"$2\" > \"$LINKING\"\n"
              "while kill -0 $PPID 2>/dev/null; do sleep 0.1; done\nexit 1\n");
    ASSERT_EQ(::chmod(linker.c_str(), 0755), 0);
    const std::string fifo = dir.path("linking");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir(dir.path("out").c_str(), 0755);
    writeText(dir.path("d.vp"),
              "executable /bin/true\ngenerate " + shellWord(dir.path("out/vp.exe")) + "\n");
    // (env execs the tool: the process the test ends is the tool's.)
    const std::string command = "exec " + environment + "V2_HOME=" + shellWord(home) +
                                " TELVA_ROOT=" + shellWord(sourceDir() + "/v2home") +
                                " V2_TOOLS_DIRECTORY=" + shellWord(smallTools()) +
                                " LINKING=" + shellWord(fifo) + " " + shellWord(V2_CREATEVP_TOOL) +
                                " " + shellWord(dir.path("d.vp")) + " 2>&1";
    // The tool's output comes through a pipe, whose end tells when the tool
    // ended before it linked.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int named = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(named, 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::close(named);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        ::_exit(121);
    }
    ::close(pipeEnds[1]);
    // Waits for the linker to name its output, or for the tool's end.
    std::string output, said;
    bool linking = false;
    while (!linking) {
        struct pollfd events[2] = {{named, POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
        ASSERT_GT(::poll(events, 2, -1), 0);
        char buffer[512];
        if (events[0].revents & POLLIN) {
            ssize_t n = ::read(named, buffer, sizeof buffer);
            if (n > 0) output.append(buffer, size_t(n));
            linking = output.find('\n') != std::string::npos;
        }
        if (!linking && (events[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0) << "the tool ended before it linked: " << said;
            said.append(buffer, size_t(n));
        }
    }
    output.erase(output.find('\n'));
    ::close(named);
    EXPECT_EQ(output.rfind(dir.path("tmp") + "/v2_createvp-", 0), 0u)
        << "the runner is linked in the tool's own directory: " << output;
    EXPECT_NE(listTree(dir.path("tmp"), false), std::vector<std::string>{}) << "while it runs";
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(listTree(dir.path("tmp"), false), std::vector<std::string>{});
    EXPECT_FALSE(exists(dir.path("out/vp.exe")));
}

TEST_F(CreateVPToolTest, WrongCommandLinesAndEmptyDescriptions) {
    struct Case {
        std::string arguments;
        int status;
        std::string first;  // the first line of the output
    };
    writeText(dir.path("nothing.vp"), "executable /bin/true\n");
    const std::vector<Case> cases = {
        {"", 2, "v2_createvp: a description file is needed"},
        {"--frob x", 2, "v2_createvp: unknown option --frob"},
        {"a b", 2, "v2_createvp: one description only"},
        {"--project", 2, "v2_createvp: --project needs a project file"},
        {shellWord(dir.path("none.vp")), 1,
         "v2_createvp: cannot read the description " + dir.path("none.vp")},
        {shellWord(dir.path("nothing.vp")), 1,
         "v2_createvp: nothing generated: the description has no generate line"},
        {"--help", 0, "Usage: v2_createvp [--project PROJECT.v2p]... DESCRIPTION"},
    };
    for (const Case& c : cases) {
        Outcome run = tool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.first) << c.arguments;
    }
}

}  // namespace
}  // namespace createvp_test
