// The trace family of `v2_design shell` run as a program on a hand-written
// design and types database: a module of 150 int fields and an int array,
// a module without data, a port and an export bound to one signal. One
// shell session keeps its marks from request to request; a table of
// hostile paths and options each gives its answer and runs nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

using testsupport::quote;

const char* const kLimitMessage =
    "Limit of 100 operations reached.\nUse -limit option to increase the limit.\nUse -unlimited "
    "option to ignore the limit.\n";

class TraceShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ostringstream types;
        types << "type 1 int 4 name i\n"
                 "type 2 array 1 0 3\n"
                 "type 3 struct 616 tag Top name 3Top\n";
        for (int i = 0; i < 150; ++i)
            types << "  field f" << i << " 1 offset " << 4 * i << " size 4\n";
        types << "  field arr 2 offset 600 size 16\nend\n";
        ASSERT_TRUE(testsupport::writeFile(dir.path("t.txt"), types.str()));
        ProgramRun built = runProgram(std::string(V2_TYPES_DB_TOOL) + " build " +
                                      quote(dir.path("t.txt")) + " " + quote(dir.path("t.tdb")));
        ASSERT_EQ(built.status, 0) << built.err;
        ASSERT_TRUE(testsupport::writeFile(
            dir.path("d.txt"),
            "design D separator .\n"
            "module top top type 3Top addr 0x804c000\n"
            "module top.cpu cpu parent top\n"
            "port top.in in parent top sub 1 bind sig\n"
            "export top.ex ex parent top bind sig\n"
            "prim sig sig parent top sub 1 chan 0x804c100 iface 0x804c0f0\n"));
        ProgramRun written =
            runProgram(std::string(V2_DESIGN_TOOL) + " write " + quote(dir.path("d.txt")) + " " +
                       quote(dir.path("d.dgn")) + " --types " + quote(dir.path("t.tdb")));
        ASSERT_EQ(written.status, 0) << written.err;
    }
    // One shell session over the design with `requests` on its input.
    ProgramRun shell(const std::string& requests) {
        EXPECT_TRUE(testsupport::writeFile(dir.path("requests.txt"), requests));
        return runProgram(std::string(V2_DESIGN_TOOL) + " shell " + quote(dir.path("d.dgn")) +
                          " --types " + quote(dir.path("t.tdb")) + " < " +
                          quote(dir.path("requests.txt")));
    }
    testsupport::TempDir dir;
};

TEST_F(TraceShellTest, OneSessionTracesFindsAndUntraces) {
    ProgramRun run = shell(
        "find top.f1?\n"
        "trace top.*\n"
        "trace top.*\n"
        "trace top.f0 top.arr\n"
        "untrace -tree -unlimited\n"
        "trace -tree -unlimited\n"
        "trace_transactions top.*\n"
        "untrace_transactions top.*\n"
        "untrace top\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    std::string expected;
    for (int i = 10; i < 20; ++i) expected += "(module)top.(field)f" + std::to_string(i) + "\n";
    // 150 fields and the array: 100, the limit, then the other 51; all of
    // them are traced already.
    expected += std::string(kLimitMessage) + "Traced 100 data elements.\n";
    expected += "Traced 51 data elements.\n";
    expected += "No traceable data elements found.\n";
    // Every traced field and the array; the array's elements went with it.
    expected += "Untraced 151 data elements.\n";
    // The walk from the root traces the module with its data: one handle.
    expected += "Traced 1 data elements.\n";
    expected += "Traced transactions for 2 ports.\n";
    expected += "Untraced transactions for 1 ports.\n";
    expected += "Untraced 1 data elements.\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(TraceShellTest, HostilePathsAndOptions) {
    struct Case {
        std::string request;
        std::string answer;  // the first line of the answer
        bool ok;
    };
    const std::string marker = dir.path("marker");
    const std::vector<Case> cases = {
        {"trace", "Missing path(s).", false},
        {"trace -limit 0 top", "Expecting positive argument to -limit.", false},
        {"trace -limit 99999999999 top", "Expecting positive argument to -limit.", false},
        {"trace -limit -5 top", "Missing argument to -limit.", false},
        {"untrace -limit", "Missing argument to -limit.", false},
        {"find -kind", "Missing argument to -kind.", false},
        {"trace_transactions -name", "Missing argument to -name.", false},
        {"untrace_transactions -bogus top", "Unknown flag -bogus.", false},
        {"trace {top", "error: the words of trace are not a list", false},
        {"find \"top", "error: the words of find are not a list", false},
        // Nothing a request carries is evaluated.
        {"trace {top.[exec touch " + marker + "]}", "No traceable data elements found.", true},
        {"trace [exec touch " + marker + "]", "No traceable data elements found.", true},
        {"untrace $env(HOME) {$x}", "No traced data elements found.", true},
        {"trace -kind nokind top.*", "No traceable data elements found.", true},
        {"find (bogus)top top->f0 top.f0[3] {}", "(root)", true},
        {"find top." + std::string(60000, 'x') + " top.f1", "(module)top.(field)f1", true},
        {"find top." + std::string(100000, 'x'), "error: request line too long", false},
        {"trace_transactions top.in top.in top.in", "Traced transactions for 1 ports.", true},
        {"untrace_transactions top.ex", "No traced ports found.", true},
        {"trace_transactions -kind field -tree", "No traceable ports found.", true},
        {"find -tree -limit 2", "(root)", true},
        {"untrace -help", "", true},
    };
    for (const Case& c : cases) {
        ProgramRun run = shell(c.request + "\n");
        std::string first = run.out.substr(0, run.out.find('\n'));
        EXPECT_EQ(first, c.answer) << c.request.substr(0, 80) << "\n" << run.out;
        EXPECT_EQ(run.status, c.ok ? 0 : 1) << c.request.substr(0, 80);
        EXPECT_TRUE(run.err.empty()) << run.err;
        // A problem ends with its one error line.
        if (!c.ok) {
            std::string body = run.out.substr(0, run.out.size() - 1);
            EXPECT_EQ(body.substr(body.rfind('\n') + 1).rfind("error: ", 0), 0u) << run.out;
        }
    }
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "something ran";
}

}  // namespace
