// The analysis database's tool with its verbs (v2_analog_db dump|query):
// the same answers as through its old names v2_db_dump and v2_query, its
// own name in messages and usage texts, and the exit statuses 0, 1 and 2.
#include <gtest/gtest.h>

#include <string>

#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

const char* const kDatabase = "JYX_TELVA_SIM_history.data.analysis.analog";

class AnalogDbToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim = dir.path("example.sim");
        ProgramRun made = runProgram(
            std::string(V2_SAMPLE_DATA_TOOL " " V2_SAMPLE_DATA_EXAMPLE " ") + "'" + sim + "'");
        ASSERT_EQ(0, made.status) << made.err;
    }

    static ProgramRun tool(const std::string& arguments) {
        return runProgram(std::string(V2_ANALOG_DB_TOOL) + " " + arguments);
    }

    testsupport::TempDir dir;
    std::string sim;
};

// Each verb prints what its old program prints, to the byte, on the same
// database and directory.
TEST_F(AnalogDbToolTest, VerbsAnswerAsTheOldPrograms) {
    const std::string file = "'" + sim + "/" + kDatabase + "'";
    struct Case {
        std::string verb;
        std::string old;
    } cases[] = {
        {"dump " + file, std::string(V2_DB_DUMP_TOOL) + " " + file},
        {"query tracks '" + sim + "'", std::string(V2_QUERY_TOOL) + " tracks '" + sim + "'"},
        {"query lines '" + sim + "' 6 0 1000 4 'top cpu load'",
         std::string(V2_QUERY_TOOL) + " lines '" + sim + "' 6 0 1000 4 'top cpu load'"},
    };
    for (const Case& c : cases) {
        ProgramRun now = tool(c.verb);
        ProgramRun before = runProgram(c.old);
        EXPECT_EQ(0, now.status) << c.verb << ": " << now.err;
        EXPECT_EQ(before.status, now.status) << c.verb;
        EXPECT_FALSE(now.out.empty()) << c.verb;
        EXPECT_EQ(before.out, now.out) << c.verb;
        EXPECT_EQ("", now.err) << c.verb;
    }
}

// Messages start with the tool's name and usage texts show the verb; a
// failure is status 1, a wrong command line status 2.
TEST_F(AnalogDbToolTest, MessagesNameTheToolAndStatusesAreShared) {
    const std::string none = dir.path("none");
    struct Case {
        std::string arguments;
        int status;
        std::string err;  // what standard error starts with
    } cases[] = {
        {"", 2, "v2_analog_db: missing command\nUsage: v2_analog_db dump FILE"},
        {"frob", 2, "v2_analog_db: unknown command \"frob\"\nUsage: v2_analog_db dump FILE"},
        {"dump", 2, "v2_analog_db: a file is needed\nUsage: v2_analog_db dump FILE [--block"},
        {"dump '" + none + "'", 1, "v2_analog_db: "},
        {"query tracks", 2,
         "v2_analog_db: a command and a directory are needed (see "
         "v2_analog_db query --help)"},
        {"query tracks '" + none + "'", 1, "v2_analog_db: no such directory: " + none},
        {"query lines '" + sim + "' 6 10 0 2 'top load'", 1,
         "v2_analog_db: bad range: 10 is after 0"},
    };
    for (const Case& c : cases) {
        ProgramRun r = tool(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.arguments << ": " << r.err;
        EXPECT_EQ(0u, r.err.find(c.err)) << c.arguments << ": " << r.err;
        if (c.status == 1) {
            EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << "one line: " << r.err;
        }
    }
}

TEST_F(AnalogDbToolTest, HelpShowsTheVerbs) {
    struct Case {
        std::string arguments;
        std::string out;  // what standard output starts with
    } cases[] = {
        {"--help",
         "Usage: v2_analog_db dump FILE [--block ADDRESS]\n"
         "       v2_analog_db query [OPTIONS] tracks DIRECTORY\n"},
        {"dump --help", "Usage: v2_analog_db dump FILE [--block ADDRESS]\n"},
        {"query --help",
         "Usage: v2_analog_db query [OPTIONS] tracks DIRECTORY\n"
         "       v2_analog_db query [OPTIONS] lines DIRECTORY KIND"},
    };
    for (const Case& c : cases) {
        ProgramRun r = tool(c.arguments);
        EXPECT_EQ(0, r.status) << c.arguments;
        EXPECT_EQ(0u, r.out.find(c.out)) << c.arguments << ": " << r.out;
        EXPECT_EQ("", r.err) << c.arguments;
    }
    EXPECT_NE(std::string::npos, tool("--help").out.find("Exit status 0 on success; 1 when"));
}

}  // namespace
