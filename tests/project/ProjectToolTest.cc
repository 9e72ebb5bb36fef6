// v2_project on a copy of the sample project: what show and makefile print,
// and the exit statuses of a wrong command line and of a project that
// cannot be opened. (The build itself is SampleProjectTest's.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/ProjectTestSupport.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {
namespace {

using _jyx_telva_utl::ShellCommand;

struct ToolRun {
    int status;
    std::string out;
};

ToolRun tool(std::initializer_list<std::string> arguments) {
    ShellCommand command;
    command << V2_PROJECT_TOOL;
    for (const std::string& argument : arguments) command << argument.c_str();
    std::string printed = output(command);
    return ToolRun{command.system(), printed};
}

TEST(ProjectToolTest, ShowAndMakefileDescribeTheSample) {
    testsupport::TempDir dir;
    // In a folder whose name a shell and make would misread.
    const std::string project = dir.path("a b'c$(x)");
    ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/samples/router").c_str() << project.c_str();
    ASSERT_EQ(copy.system(), 0);

    ToolRun shown = tool({"show", project + "/router.v2p"});
    EXPECT_EQ(shown.status, 0) << shown.out;
    for (const std::string& line : std::vector<std::string>{
             "project router\n", "file " + project + "/router.v2p\n",
             "working directory " + project + "/build\n",
             "types database " + project + "/build/router.tdb\n",
             "path variable MODELS = " + project + "/models\n",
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
    // clang-format off
    const struct {
        std::initializer_list<std::string> arguments;
        int status;
    } cases[] = {
        {{},                               2},
        {{"show"},                         2},
        {{"list", "x.v2p"},                2},
        {{"show", "x.v2p", "extra"},       2},
        {{"show", "/nonexistent/x.v2p"},   1},
        {{"--help"},                       0},
        {{"browse"},                                   2},
        {{"browse", "x.v2p", "--library"},             2},
        {{"browse", "x.v2p", "--library", "a"},        2},
        {{"browse", "x.v2p", "--library", "=/p"},      2},
        {{"browse", "x.v2p", "--library", "a="},       2},
        {{"browse", "x.v2p", "--other"},               2},
        {{"browse", "/nonexistent/x.v2p"},             1},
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
    ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/samples/router").c_str() << project.c_str();
    ASSERT_EQ(copy.system(), 0);
    writeText(project + "/designs/one_initiator.cpp", "not C++\n");  // compiled first
    const std::string log = dir.path("build.log");
    ShellCommand build;
    build << "sh"
          << "-c"
          << "exec \"$0\" build \"$1\" > \"$2\" 2>&1" << V2_PROJECT_TOOL
          << (project + "/router.v2p").c_str() << log.c_str();
    EXPECT_EQ(build.system(), 1 << 8) << readText(log);
    EXPECT_NE(readText(log).find("v2_project: the build failed: "), std::string::npos)
        << readText(log);
    EXPECT_FALSE(exists(project + "/build/one_initiator"));
}

}  // namespace
}  // namespace project_test
