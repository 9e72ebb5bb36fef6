// The online-help launcher, with help programs of the test's own on PATH,
// and with the stand-in installation's help program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/HelpUtilities.h"

namespace tcl_test {
namespace {

using _jyx_telva_utl::help::HelpUtilities;

using testsupport::readFile;
using testsupport::ScopedEnv;

void writeExecutable(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
}

class HelpUtilitiesTest : public TclTest {
  protected:
    void SetUp() override {
        TclTest::SetUp();
        // The message box records its arguments instead of showing them.
        run("proc tk_messageBox {args} { lappend ::boxes $args }; set ::boxes {}");
    }

    // Installs the test's help program.
    void helpProgram(const std::string& body) {
        writeExecutable(directory + "/jyx_online_help.exe", "#!/bin/sh\n" + body);
    }

    testsupport::TempDir dir{0755};
    const std::string directory = dir.path();
    const std::string savedPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // The test's directory first on PATH, for the test; PATH as it was after.
    ScopedEnv path{"PATH", (directory + ":" + savedPath).c_str()};
};

TEST_F(HelpUtilitiesTest, AnOkAnswerShowsNothing) {
    helpProgram("echo starting\necho 'OK'\necho more\n");
    HelpUtilities::open_online_help("topic", ".parent");
    EXPECT_EQ(run("set ::boxes"), "");
}

TEST_F(HelpUtilitiesTest, OutputWithoutOkIsShownAsTheError) {
    helpProgram("echo 'no such topic'\necho 'OK then' >&2\nexit 3\n");
    HelpUtilities::open_online_help("topic", ".main");
    EXPECT_EQ(run("llength $::boxes"), "1");
    EXPECT_EQ(run("lindex $::boxes 0"),
              "-message {no such topic\nOK then\n} -title Help -type ok -icon error "
              "-parent .main");
    run("set ::boxes {}");
    HelpUtilities::open_online_help("topic", "");
    EXPECT_EQ(run("lindex $::boxes 0"),
              "-message {no such topic\nOK then\n} -title Help -type ok -icon error");
}

// The topic reaches the program as one word, never read by the shell.
TEST_F(HelpUtilitiesTest, TheTopicIsNotShellSyntax) {
    std::string record = directory + "/arguments";
    std::string marker = directory + "/marker";
    helpProgram("printf '%s|' \"$#\" \"$@\" > '" + record + "'\necho OK\n");
    std::string topic = "it's $(touch " + marker + ") `touch " + marker + "` \"q\"; a  b";
    HelpUtilities::open_online_help(topic.c_str(), nullptr);
    EXPECT_EQ(readFile(record), "3|Telva_Users_Guide|" + topic + "|normal|");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    EXPECT_EQ(run("set ::boxes"), "");
}

TEST_F(HelpUtilitiesTest, AMissingProgramIsReported) {
    setenv("PATH", directory.c_str(), 1);  // holds no help program
    HelpUtilities::open_online_help("topic", nullptr);
    EXPECT_EQ(run("llength $::boxes"), "1");
    EXPECT_EQ(run("string match {*jyx_online_help.exe*not found*} [lindex $::boxes 0 1]"), "1");
}

// The stand-in installation's program opens the manual's page with the
// viewer, or says that the manual is missing.
TEST_F(HelpUtilitiesTest, TheInstallationsHelpProgram) {
    const char* source = getenv("V2_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string home = directory + "/home";
    std::string seen = directory + "/viewer-arguments";
    writeExecutable(directory + "/viewer", "#!/bin/sh\necho \"$@\" > '" + seen + "'\n");
    setenv("PATH", (std::string(source) + "/v2home/bin:" + savedPath).c_str(), 1);
    ScopedEnv v2Home("V2_HOME", home.c_str());
    ScopedEnv viewer("V2_HELP_VIEWER", (directory + "/viewer").c_str());

    HelpUtilities::open_online_help("Analysis_Window", nullptr);
    std::string page = home + "/doc/Telva_Users_Guide/index.html";
    EXPECT_EQ(run("lindex $::boxes 0 1"),
              "The manual \"Telva_Users_Guide\" is not installed (there is no " + page + ").\n");

    run("set ::boxes {}");
    mkdir(home.c_str(), 0755);
    mkdir((home + "/doc").c_str(), 0755);
    mkdir((home + "/doc/Telva_Users_Guide").c_str(), 0755);
    std::ofstream(page) << "<html></html>\n";
    HelpUtilities::open_online_help("Analysis_Window", nullptr);
    EXPECT_EQ(run("set ::boxes"), "");
    // The viewer was started in the background.
    // (a minute only ends a wait for a viewer that never starts)
    for (int i = 0; i < 6000 && readFile(seen).empty(); ++i) usleep(10000);
    EXPECT_EQ(readFile(seen), "file://" + page + "#Analysis_Window\n");
}

}  // namespace
}  // namespace tcl_test
