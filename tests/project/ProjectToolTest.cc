// v2_project on a copy of the sample project: what show and makefile print,
// and the exit statuses of a wrong command line and of a project that
// cannot be opened; its messages on a small project of its own; its
// workspace removed when a signal ends it. (The build itself is
// SampleProjectTest's.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "project/ProjectTestSupport.h"
#include "support/ProcessTestSupport.h"
#include "support/Programs.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {
namespace {

using _jyx_telva_utl::ShellCommand;

struct ToolRun {
    int status;
    std::string out;
};

// One run of the tool: its wait status and its standard output (its
// standard error is left out).
ToolRun tool(std::initializer_list<std::string> arguments) {
    std::vector<std::string> words{V2_PROJECT_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    testsupport::ChildResult run = testsupport::runInChild([&] {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        ::execv(V2_PROJECT_TOOL, argv.data());
        ::_exit(121);
    });
    return ToolRun{run.status, run.out};
}

TEST(ProjectToolTest, ShowAndMakefileDescribeTheSample) {
    testsupport::TempDir dir;
    // In a folder whose name a shell and make would misread.
    const std::string project = dir.path("a b'c$(x)");
    ASSERT_EQ(copySample(project), 0);

    ToolRun shown = tool({"show", project + "/router.v2p"});
    EXPECT_EQ(shown.status, 0) << shown.out;
    for (const std::string& line : std::vector<std::string>{
             "project router\n", "file " + project + "/router.v2p\n",
             "working directory " + project + "/build\n",
             "types database " + project + "/build/router.tdb\n",
             "path variable MODELS = " + project + "/models\n",
             // What the compiler and the linker get, as written and expanded.
             "include path $MODELS/include -> " + project + "/models/include\n",
             "include path $V2_RUNTIME_INCLUDE -> " + std::string(V2_RUNTIME_INCLUDE_DIR) + "\n",
             "definition MEMORY_SIZE = 256 -> 256\n",
             "link options -Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive -> "
             "-Wl,--whole-archive " +
                 std::string(V2_RUNTIME_LIBRARY_FILE) + " -Wl,--no-whole-archive\n",
             "TLM support on (the package tlm compiled and linked with)\n",
             "folder {Sources} *.c *.cpp *.C *.cxx *.cc\n",
             "  $MODELS/src/router.cpp -> " + project + "/models/src/router.cpp\n",
             "design $PRJDIR/designs/two_initiators.cpp -> " + project +
                 "/designs/two_initiators.cpp\n  executable " + project +
                 "/build/two_initiators\n"})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << "in\n" << shown.out;

    ToolRun makefile = tool({"makefile", project + "/router.v2p"});
    EXPECT_EQ(makefile.status, 0);
    EXPECT_NE(makefile.out.find("MODELS = $(PRJDIR)/models\n"), std::string::npos) << makefile.out;
    EXPECT_NE(makefile.out.find("PRJDIR = " + dir.path("a b'c$$(x)") + "\n"), std::string::npos)
        << makefile.out;
    EXPECT_NE(makefile.out.find("include " + sourceDir() + "/v2home/make/postMakefile"),
              std::string::npos);
}

TEST(ProjectToolTest, WrongCommandLinesAndMissingProjects) {
    testsupport::TempDir dir;
    const std::string absent = dir.path("never-made.v2p");
    // clang-format off
    const struct {
        std::initializer_list<std::string> arguments;
        int status;
    } cases[] = {
        {{},                               2},
        {{"show"},                         2},
        {{"list", "x.v2p"},                2},
        {{"show", "x.v2p", "extra"},       2},
        {{"show", absent},                 1},
        {{"--help"},                       0},
        {{"browse"},                                   2},
        {{"browse", "x.v2p", "--library"},             2},
        {{"browse", "x.v2p", "--library", "a"},        2},
        {{"browse", "x.v2p", "--library", "=/p"},      2},
        {{"browse", "x.v2p", "--library", "a="},       2},
        {{"browse", "x.v2p", "--other"},               2},
        {{"browse", absent},                           1},
    };
    // clang-format on
    for (const auto& c : cases) {
        ToolRun run = tool(c.arguments);
        EXPECT_EQ(run.status, c.status << 8) << run.out;
    }
}

TEST(ProjectToolTest, AFailedBuildIsStatusOne) {
    testsupport::TempDir dir;
    const std::string project = dir.path("router");
    ASSERT_EQ(copySample(project), 0);
    writeText(project + "/designs/one_initiator.cpp", "not C++\n");  // compiled first
    const std::string log = dir.path("build.log");
    ShellCommand build;
    build << "sh"
          << "-c"
          << "exec \"$0\" build \"$1\" > \"$2\" 2>&1" << V2_PROJECT_TOOL
          << (project + "/router.v2p").c_str() << log.c_str();
    EXPECT_EQ(build.system(), 1 << 8) << readText(log);
    EXPECT_NE(readText(log).find("v2_project: the build of the project router failed (make's "
                                 "error is above)\n"),
              std::string::npos)
        << readText(log);
    EXPECT_FALSE(exists(project + "/build/one_initiator"));
}

// What the tool says names what to change, and never a folder of its own
// workspace, which is gone by the time it is read: show names the make file
// and how to print it; a failed build names the project and, where a source
// includes a header of the run-time library (recording/TlmTracer.h) while
// the include paths do not name the run-time's header folder, what to add
// to which project file (the compiler only says the header is not found).
TEST(ProjectToolTest, MessagesSayWhatToChangeAndNameNoFolderThatIsGone) {
    testsupport::TempDir dir;
    const std::string tmp = dir.path("tmp");
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    const std::string project = dir.path("p1");
    ASSERT_EQ(::mkdir(project.c_str(), 0755), 0);
    const std::string file = project + "/p1.v2p";
    auto write = [&](const std::string& includePaths, const std::string& source) {
        writeText(file,
                  "# telva project file\nProjectName p1\n"
                  "Files {Sources {{$PRJDIR/top.cpp}}}\n"
                  "IncludePaths {" +
                      includePaths + "}\nProjectWorkingDirectory {$PRJDIR/build}\n");
        writeText(project + "/top.cpp", source);
    };
    const std::string tracer =
        "#include <systemc>\n#include \"recording/TlmTracer.h\"\n"
        "int sc_main(int, char*[]) { return 0; }\n";
    const std::string broken = "#include <systemc>\nint sc_main(int, char*[]) { return x; }\n";
    const std::string failed =
        "v2_project: the build of the project p1 failed (make's error is above)";
    struct Case {
        const char* what;
        std::string includePaths;
        std::string source;
        std::string command;
        int status;
        std::string line;  // the tool's own last line (standard error, else output)
    };
    const Case cases[] = {
        {"show", "", tracer, "show", 0,
         "make file p1.gmake (written in the tool's own workspace, gone when it ends: v2_project "
         "makefile prints it)"},
        {"a run-time header without its folder", "", tracer, "build", 1,
         failed + ": " + project +
             "/top.cpp includes \"recording/TlmTracer.h\", a header of the run-time library, and "
             "the project's include paths do not name the run-time's header folder: add "
             "{$V2_RUNTIME_INCLUDE} to IncludePaths in " +
             file},
        {"the folder named, another error", "{$V2_RUNTIME_INCLUDE}", broken, "build", 1, failed},
        {"no run-time header, another error", "", broken, "build", 1, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.includePaths, c.source);
        const testsupport::ProgramRun run = testsupport::runProgram(
            "TMPDIR=" + testsupport::quote(tmp) + " " + testsupport::quote(V2_PROJECT_TOOL) + " " +
            c.command + " " + testsupport::quote(file));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::string& said = c.status == 0 ? run.out : run.err;
        const std::vector<std::string> lines = testsupport::lines(said);
        if (c.status == 0) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << said;
        } else {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.line);
        }
        // The tool's own lines name no folder of its workspace.
        for (const std::string& line : lines) {
            if (line.rfind("v2_project:", 0) == 0 || line.rfind("make file", 0) == 0) {
                EXPECT_EQ(line.find(tmp), std::string::npos) << line;
            }
        }
    }
}

// A build that ends with a design's program missing is a failure, however
// make ended: a planted record saying a design's object has no entry point
// is not taken (the program is linked again), a design that defines no
// entry point is named, and a link that made nothing is found by the tool.
TEST(ProjectToolTest, EveryDesignHasItsProgramAfterABuild) {
    testsupport::TempDir dir;
    const std::string project = dir.path("router");
    ASSERT_EQ(copySample(project), 0);
    const std::string program = project + "/build/one_initiator";
    const std::string object = program + ".o";
    const std::string log = dir.path("build.log");
    // A stand-in compiler that compiles but links nothing, and a types
    // tool that makes nothing.
    const std::string noLink = dir.path("no-link");
    writeText(noLink, "#!/bin/sh\ncase \" $* \" in *\" -c \"*) exec g++ \"$@\";; esac\nexit 0\n");
    ASSERT_EQ(::chmod(noLink.c_str(), 0755), 0);
    auto build = [&](const std::string& environment) {
        ShellCommand command;
        command << "sh"
                << "-c" << (environment + " exec \"$0\" build \"$1\" > \"$2\" 2>&1").c_str()
                << V2_PROJECT_TOOL << (project + "/router.v2p").c_str() << log.c_str();
        return command.system();
    };
    ASSERT_EQ(build(""), 0) << readText(log);
    ASSERT_TRUE(exists(program));
    const std::string original = readText(project + "/designs/one_initiator.cpp");

    struct Case {
        const char* what;
        std::string environment;
        int status;
        std::string said;  // in the log; "" for nothing to say
        bool programAfter;
    };
    const Case cases[] = {
        {"a planted record of no entry point", "", 0, "", true},
        {"a design that defines no entry point", "", 1 << 8,
         "/build/one_initiator.o: it defines neither main nor sc_main", false},
        {"a link that makes nothing", "V2_CXX='" + noLink + "' V2_TYPES_DB=true", 1 << 8,
         "v2_project: the build made no program for the design " + project +
             "/designs/one_initiator.cpp (no file " + program + ")",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The design as it was (written again only where a case changed it:
        // a rewrite compiles it again), and built.
        if (readText(project + "/designs/one_initiator.cpp") != original)
            writeText(project + "/designs/one_initiator.cpp", original);
        ASSERT_EQ(build(""), 0) << readText(log);
        ::unlink(program.c_str());
        if (std::strcmp(c.what, "a planted record of no entry point") == 0) {
            // The record's answer turned to "none", the object unchanged.
            std::string record = readText(object + ".entry");
            ASSERT_EQ(record.substr(0, 2), "1 ");
            writeText(object + ".entry", "0" + record.substr(1));
        } else if (std::strcmp(c.what, "a design that defines no entry point") == 0) {
            writeText(project + "/designs/one_initiator.cpp", "int helper() { return 1; }\n");
        }
        EXPECT_EQ(build(c.environment), c.status) << readText(log);
        if (!c.said.empty()) {
            EXPECT_NE(readText(log).find(c.said), std::string::npos) << readText(log);
        }
        EXPECT_EQ(exists(program), c.programAfter);
    }
}

// Ended by SIGTERM or SIGINT while it waits for make, the tool takes its
// workspace directory under TMPDIR with it, and is seen ended by that
// signal. (make here is a stand-in first on PATH that says it started and
// waits until the tool is gone.)
TEST(ProjectToolTest, ASignalEndsTheToolAndRemovesItsWorkspace) {
    testsupport::TempDir dir;
    const std::string tmp = dir.path("tmp");
    const std::string bin = dir.path("bin");
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    const std::string ready = dir.path("ready");
    writeText(bin + "/gmake",
              "#!/bin/sh\ntouch \"$READY\"\n"
              "while kill -0 $PPID 2>/dev/null; do sleep 0.1; done\nexit 1\n");
    ASSERT_EQ(::chmod((bin + "/gmake").c_str(), 0755), 0);
    writeText(dir.path("p.v2p"), "# telva project file\nProjectName p\n");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ::unlink(ready.c_str());
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("READY", ready.c_str(), 1);
            ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
            const std::string file = dir.path("p.v2p");
            ::execl(V2_PROJECT_TOOL, V2_PROJECT_TOOL, "show", file.c_str(), nullptr);
            ::_exit(121);
        }
        bool started = false;
        for (int i = 0; i < 600 && !started; ++i) {
            started = exists(ready);
            if (!started) ::usleep(100000);
        }
        ShellCommand list;
        list << "ls" << tmp.c_str();
        EXPECT_EQ(output(list).rfind("v2_project-", 0), 0u) << "its workspace while it runs";
        ASSERT_TRUE(started) << "make was not started";
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(output(list), "") << "the workspace is gone";
    }
}

}  // namespace
}  // namespace project_test
