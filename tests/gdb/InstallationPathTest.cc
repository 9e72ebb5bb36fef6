// The debugger side installed under a folder whose name is Tcl syntax
// (braces, brackets, a dollar sign, a semicolon, spaces): the launcher
// loads the script library and the packages, and nothing of the name runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Programs.h"
#include "support/TempDir.h"

namespace gdb_test {
namespace {

TEST(InstallationPathTest, ANameThatIsTclSyntaxLoadsAndRunsNothing) {
    testsupport::TempDir directory;
    // Read as Tcl code, the name closes a braced word and goes on with
    // commands of its own, which would make the folder "ran" in the working
    // directory.
    const std::string folder = directory.path("in st{all} x} ; file mkdir ran ; set y {[z] $w");
    const std::string home = folder + "/v2home";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(std::string(V2_SOURCE_DIR) + "/v2home", home,
                          std::filesystem::copy_options::recursive);
    const std::string commands = directory.path("commands");
    {
        std::ofstream out(commands);
        out << "tcl set ::pelmar::home\n"
            << "tcl info commands ::gdb::session::connect\n";
    }
    testsupport::ProgramRun run = testsupport::runProgram(
        "cd " + testsupport::quote(directory.path()) + " && env -u V2_HOME " +
        testsupport::quote(home + "/bin/telva_gdb") + " < " + testsupport::quote(commands));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(home + "\n"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("::gdb::session::connect\n"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.err.find("script library does not load"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(directory.path("ran")));
}

}  // namespace
}  // namespace gdb_test
