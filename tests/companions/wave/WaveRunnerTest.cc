// The viewer's runner: its command line from the environment (quoted like
// every shell word, the redirection names included), the debug line, the
// environment of the started process and the program's own environment
// afterwards. The viewer started here is a stand-in java of the test's own
// installation root that records what it got.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "companions/CompanionsTestSupport.h"
#include "companions/wave/WaveConnection.h"
#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "utl/StringBuffer.h"

namespace companions_test {
namespace {

using _jyx_telva_wave::WaveRunner;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The command line the runner prints (without " &").
std::string commandLine(WaveRunner& runner) {
    runner.buildCommand();
    _jyx_telva_utl::StringBuffer line(256, true);
    runner.printCommandLine(line);
    return std::string(String(line).c_str());
}

class WaveRunnerTest : public CompanionsTest {
  protected:
    // Unsets the five variables the command line reads.
    void clearVariables() {
        for (const char* name : {"V2_INSTALLATION_ROOT", "TELVA_GENERIC_DIR", "V2_BASIC_ARCH",
                                 "V2_WAVE_OUT", "V2_WAVE_ERR"}) {
            variables.emplace_back(new testsupport::ScopedEnv(name, nullptr));
        }
    }
    void set(const char* name, const std::string& value) {
        variables.emplace_back(new testsupport::ScopedEnv(name, value.c_str()));
    }

    std::vector<std::unique_ptr<testsupport::ScopedEnv>> variables;
};

TEST_F(WaveRunnerTest, CommandLines) {
    ObjRef<WaveRunner> runner(new WaveRunner);
    clearVariables();
    EXPECT_EQ(commandLine(*runner),
              "jre/bin/java -DTELVA_GENERIC_DIR= -DV2_BASIC_ARCH= COM.owz.Main")
        << "unset variables leave four words, two of them ending in =";
    set("V2_WAVE_OUT", "");
    set("V2_WAVE_ERR", "");
    EXPECT_EQ(commandLine(*runner),
              "jre/bin/java -DTELVA_GENERIC_DIR= -DV2_BASIC_ARCH= COM.owz.Main")
        << "empty redirection names redirect nothing";
    set("V2_INSTALLATION_ROOT", "/opt/tool");
    set("TELVA_GENERIC_DIR", "/opt/generic dir");
    set("V2_BASIC_ARCH", "linux");
    set("V2_WAVE_OUT", "/tmp/out");
    set("V2_WAVE_ERR", "/tmp/a b;x$(y)");
    EXPECT_EQ(commandLine(*runner),
              "/opt/tool/jre/bin/java '-DTELVA_GENERIC_DIR=/opt/generic dir' -DV2_BASIC_ARCH=linux "
              "COM.owz.Main 2> '/tmp/a b;x$(y)' > /tmp/out");
}

// The started process gets its arguments, V2_BOOTSTRAP_FILE_NAME and the
// server's address; a redirection name with a blank, ";" and "$(...)" is a
// file of exactly that name; afterwards the program's environment is as it
// was; the debug stream has the command line.
TEST_F(WaveRunnerTest, StartsTheViewerProgramAndRestoresTheEnvironment) {
    std::string root = dir.path("root");
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/jre").c_str(), 0755);
    ::mkdir((root + "/jre/bin").c_str(), 0755);
    std::string record = dir.path("java.record");
    testsupport::writeFile(root + "/jre/bin/java",
                           "#!/bin/sh\n"
                           "for a in \"$@\"; do echo \"arg $a\"; done > '" +
                               record +
                               ".tmp'\n"
                               "echo \"bootstrap ${V2_BOOTSTRAP_FILE_NAME-unset}\" >> '" +
                               record +
                               ".tmp'\n"
                               "echo \"port ${MASTER_SERVER_PORT:+set}\" >> '" +
                               record +
                               ".tmp'\n"
                               "echo \"secret ${MASTER_SERVER_SECRET:+set}\" >> '" +
                               record +
                               ".tmp'\n"
                               "echo to-out; echo to-err >&2\n"
                               "mv '" +
                               record + ".tmp' '" + record + "'\n");
    ::chmod((root + "/jre/bin/java").c_str(), 0755);
    clearVariables();
    set("V2_INSTALLATION_ROOT", root);
    set("TELVA_GENERIC_DIR", "/g");
    std::string hostile = dir.path("err b;touch P$(touch Q)");
    set("V2_WAVE_ERR", hostile);
    set("V2_WAVE_OUT", dir.path("out"));
    run("set ::env(MASTER_SERVER_PORT) before; set ::env(MASTER_APP_NAME) mine\n"
        "unset -nocomplain ::env(MASTER_SERVER_HOST)");
    testsupport::DebugLog debug;
    ObjRef<WaveRunner> runner(new WaveRunner);
    runner->run();
    EXPECT_EQ(std::getenv("V2_BOOTSTRAP_FILE_NAME"), nullptr);
    EXPECT_EQ(run("set ::env(MASTER_SERVER_PORT)"), "before");
    EXPECT_EQ(run("info exists ::env(MASTER_SERVER_HOST)"), "0");
    EXPECT_EQ(run("set ::env(MASTER_APP_NAME)"), "mine");
    ASSERT_TRUE(net_test::waitUntil([&] { return exists(record); }, 20000));
    EXPECT_EQ(testsupport::readFile(record),
              "arg -DTELVA_GENERIC_DIR=/g\narg -DV2_BASIC_ARCH=\narg COM.owz.Main\n"
              "bootstrap wave.tcl\nport set\nsecret set\n");
    EXPECT_EQ(testsupport::readFile(hostile), "to-err\n");
    EXPECT_EQ(testsupport::readFile(dir.path("out")), "to-out\n");
    EXPECT_FALSE(exists(dir.path("projects/P")));
    EXPECT_FALSE(exists(dir.path("projects/Q")));
    EXPECT_FALSE(exists("P"));
    std::string line = root +
                       "/jre/bin/java -DTELVA_GENERIC_DIR=/g -DV2_BASIC_ARCH= COM.owz.Main 2> '" +
                       hostile + "' > " + dir.path("out");
    EXPECT_NE(debug.text().find("system_background: " + line + "\n"), std::string::npos)
        << debug.text();
}

}  // namespace
}  // namespace companions_test
