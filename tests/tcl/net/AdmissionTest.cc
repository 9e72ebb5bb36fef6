// Admission on the connection server, seen from the program: the environment
// its runners hand a companion, and the line a refused connection leaves on
// the debug stream. (The library's side of admission, against real intruding
// processes, is in tests/tcl/net.test.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tcl/net/NetTestSupport.h"
#include "tcl/net/RunAndWaitForConnection.h"

namespace {

using _jyx_telva_tcl::net::CompanionEnvironment;
using net_test::CompanionRunner;
using net_test::NetTest;
using net_test::TclObject;
using net_test::waitUntil;

// The debug stream of this test process goes to a private file, chosen
// before main runs (the stream is set up at its first use).
struct DebugStreamFile {
    DebugStreamFile() {
        const char* directory = getenv("TMPDIR");
        path = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
               "/v2-net-tests-debug-" + std::to_string(getpid()) + ".log";
        ::unlink(path.c_str());
        ::setenv("V2_DEBUG_STREAM", path.c_str(), 1);
    }
    ~DebugStreamFile() { ::unlink(path.c_str()); }
    std::string path;
};

DebugStreamFile debugStreamFile;

std::string debugStreamText() {
    std::ifstream in(debugStreamFile.path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AdmissionTest : public NetTest {};

TEST_F(AdmissionTest, CompanionEnvironmentBindsForTheStartAndPutsBack) {
    run("set ::env(MASTER_SERVER_HOST) elsewhere");
    run("unset -nocomplain ::env(MASTER_SERVER_SECRET) ::env(MASTER_APP_NAME)");
    run("pelmar_package_require Application");
    run("::Application::initCurrentApplication Tester");
    std::string port = run("::Net::TcpIp::server getServerPort");
    std::string secret = run("::Net::TcpIp::server getServerSecret");
    ASSERT_EQ(secret.size(), 64u);
    {
        CompanionEnvironment environment;
        EXPECT_EQ(run("set ::env(MASTER_SERVER_HOST)"), "127.0.0.1");
        EXPECT_EQ(run("set ::env(MASTER_SERVER_PORT)"), port);
        EXPECT_EQ(run("set ::env(MASTER_APP_NAME)"), "Tester");
        // In the process's own environment, which children inherit.
        const char* inherited = getenv("MASTER_SERVER_SECRET");
        EXPECT_EQ(inherited != nullptr ? inherited : "", secret);
    }
    EXPECT_EQ(run("set ::env(MASTER_SERVER_HOST)"), "elsewhere");
    EXPECT_EQ(
        run("list [info exists ::env(MASTER_SERVER_SECRET)] [info exists ::env(MASTER_APP_NAME)]"),
        "0 0");
    EXPECT_EQ(getenv("MASTER_SERVER_SECRET"), nullptr);
    // The binding wrote nothing of the secret anywhere.
    EXPECT_EQ(debugStreamText().find(secret), std::string::npos);
    run("unset ::env(MASTER_SERVER_HOST)");
    run("::Application::initCurrentApplication {}");
}

TEST_F(AdmissionTest, ARefusedCompanionIsOneLineOnTheDebugStream) {
    std::string wrong(64, 'a');
    size_t before = debugStreamText().size();
    CompanionRunner::start("Echo", {}, wrong.c_str());
    std::string line;
    ASSERT_TRUE(waitUntil(
        [&] {
            line = debugStreamText().substr(before);
            return !line.empty() && line.back() == '\n';
        },
        10000));
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    const std::string start = "Refused the connection from 127.0.0.1 port ";
    const std::string end = ": the greeting did not hold the right secret\n";
    ASSERT_GT(line.size(), start.size() + end.size()) << line;
    EXPECT_EQ(line.substr(0, start.size()), start);
    EXPECT_EQ(line.substr(line.size() - end.size()), end);
    std::string port = line.substr(start.size(), line.size() - start.size() - end.size());
    EXPECT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_EQ(line.find(wrong), std::string::npos);
    EXPECT_EQ(connectionCount(), 0);
}

TEST_F(AdmissionTest, RefusalTextsAreWrittenAsOneLine) {
    size_t before = debugStreamText().size();
    run("::_tcl_net_ConnectionManager_CONNECTION_REFUSED 127.0.0.1 4711 \"two\\nlines\"");
    EXPECT_EQ(debugStreamText().substr(before),
              "Refused the connection from 127.0.0.1 port 4711: two lines\n");
}

}  // namespace
