// v2_design run as a program: write, dump and check; description errors
// naming their line and leaving no file; field names from a types database;
// damaged files as one line and status 1; synthetic designs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

// Puts the program's path in front of `arguments` and quotes nothing, so callers pass paths
// through quote() themselves. The arguments reach the shell as written, which lets one test append
// a `<` redirection after the options.
std::string tool(const std::string& arguments) {
    return std::string(V2_DESIGN_TOOL) + " " + arguments;
}

using testsupport::quote;

class DesignToolTest : public ::testing::Test {
  protected:
    // Writes `description` and runs write on it; the run.
    ProgramRun write(const std::string& description, const std::string& extra = "") {
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not
        // compile in a function that returns a ProgramRun.
        EXPECT_TRUE(testsupport::writeFile(dir.path("d.txt"), description));
        return runProgram(tool("write " + quote(dir.path("d.txt")) + " " +
                               quote(dir.path("d.dgn")) + " " + extra));
    }
    testsupport::TempDir dir;
};

TEST_F(DesignToolTest, WritesDumpsAndChecks) {
    ProgramRun run = write(
        "design D separator .\n"
        "module top top type 3Top addr 0x1000\n"
        "port top.clk clk parent top sub 1 bind s\n"
        "prim s s parent top sub 1\n",
        "--r 77");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wrote " + dir.path("d.dgn") + ": 4 elements\n");
    ProgramRun dump = runProgram(tool("dump " + quote(dir.path("d.dgn"))));
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string header =
        "r 77\nroot 0x2C000000\nnext-identifier 4\ncheck-word 3667\nseparator \".\"\n"
        "elements 4\n";
    EXPECT_EQ(dump.out.substr(0, header.size()), header);
    EXPECT_NE(dump.out.find("  bound-primitive-channels [0x20000001]\n"), std::string::npos);
    ProgramRun check = runProgram(tool("check " + quote(dir.path("d.dgn"))));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok: 4 identifiers\n");
}

TEST_F(DesignToolTest, DescriptionErrorsNameTheLineAndLeaveNoFile) {
    const struct {
        const char* description;
        const char* message;
    } cases[] = {
        {"module m m\nport p p bind nowhere\n", "line 2: no line defines the key \"nowhere\""},
        {"module m m\nmodule m n\n", "line 2: the key \"m\" is defined twice"},
        {"module m m addr 0x100000000\n",
         "line 1: \"0x100000000\" is no number from 0 to 4294967295"},
        {"prim c c sub 1 size 4\n", "line 1: only FIFO channels (sub-kinds 5 and 11) have a size"},
        {"port p p bind m\nmodule m m\n",
         "line 1: the binding \"m\" is an element of a kind it cannot be"},
        {"module a a parent b\nmodule b b parent a\n", "line 2: the parent would make a cycle"},
        {"interface a a next b\ninterface b b next a\n",
         "line 2: the next interface would make the chain come back"},
        {"module m \"unclosed\n", "line 1: a quoted word has no closing quote"},
        {"module m m colour red\n", "line 1: \"module\" has no option \"colour\""},
        {"widget w w\n", "line 1: unknown line kind \"widget\""},
        {"module m m\ndesign D\n", "line 2: the design line must be the first element line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ProgramRun run = write(c.description);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "v2_design: " + dir.path("d.txt") + ": " + c.message + "\n");
        // All rows share one directory, so the -1, the size reported for a file that is not there,
        // covers the rows before as well: a file left by one row would make the following rows
        // fail too.
        EXPECT_EQ(testsupport::fileSize(dir.path("d.dgn")), -1);
    }
}

TEST_F(DesignToolTest, FieldNamesComeFromTheMembersThatAreTheObjects) {
    // The class 3Top: a base of 8 bytes with member `base_port`, then the
    // members `in` (4 bytes at 8) and `m_fifo` (a 12-byte struct at 12,
    // whose own first member `a` is an int).
    ASSERT_TRUE(testsupport::writeFile(dir.path("t.txt"),
                                       "type 1 int 4 name i\n"
                                       "type 2 struct 12 tag F name 1F\n"
                                       "  field a 1 offset 0 size 4\n"
                                       "end\n"
                                       "type 4 struct 8 tag Base name 4Base\n"
                                       "  field base_port 1 offset 4 size 4\n"
                                       "end\n"
                                       "type 3 struct 24 tag Top name 3Top\n"
                                       "  base 4 offset 0\n"
                                       "  field in 1 offset 8 size 4\n"
                                       "  field m_fifo 2 offset 12 size 12\n"
                                       "end\n"));
    ProgramRun types = runProgram(std::string(V2_TYPES_DB_TOOL) + " build " +
                                  quote(dir.path("t.txt")) + " " + quote(dir.path("t.tdb")));
    ASSERT_EQ(types.status, 0) << types.err;
    // Each element: its line, then its field name, field struct name and
    // instance name as the dump prints them.
    const struct {
        // The address less the module's 0x1000 gives the offset that is looked up: 0x1008 is 8 and
        // so `in`, 0x1004 is 4 and so `base_port` of the base at 0. 0x1010 is 16, inside `m_fifo`
        // (12 to 23) but not its start; 0x100c with type `i` meets the struct's first int, which
        // is no member of 3Top itself.
        const char* line;
        // What follows `field-name ` in the dump, over three lines; a bare `-` is printed where
        // there is no name.
        const char* dumped;
    } cases[] = {
        // The members themselves: at their address, of their type.
        {"port p port_0 parent top type i addr 0x1008",
         "\"in\"\n  field-struct-name \"3Top\"\n  instance-name \"in\""},
        {"prim f fifo_3 parent top sub 5 type 1F addr 0x100c",
         "\"m_fifo\"\n  field-struct-name \"3Top\"\n  instance-name \"m_fifo\""},
        {"port b port_1 parent top type i addr 0x1004",
         "\"base_port\"\n  field-struct-name \"4Base\"\n  instance-name \"base_port\""},
        // A name of its own is kept; a given field wins.
        {"port kept clk parent top type i addr 0x1008",
         "\"in\"\n  field-struct-name \"3Top\"\n  instance-name \"clk\""},
        {"port given port_2 parent top type i addr 0x1008 field mine -",
         "\"mine\"\n  field-struct-name -\n  instance-name \"mine\""},
        // Objects that only lie inside a member, or at its address with
        // another type, or without a type: no member, the SystemC name.
        {"prim inside fifo_4 parent top sub 5 type 1F addr 0x1010",
         "-\n  field-struct-name -\n  instance-name \"fifo_4\""},
        {"port first port_3 parent top type i addr 0x100c",
         "-\n  field-struct-name -\n  instance-name \"port_3\""},
        {"port untyped port_4 parent top addr 0x1008",
         "-\n  field-struct-name -\n  instance-name \"port_4\""},
    };
    // All rows become one design, so one write and one dump serve them all. The base names must
    // differ, because the loop below finds an element by that name.
    std::string description = "module top top type 3Top addr 0x1000\n";
    for (const auto& c : cases) description += std::string(c.line) + "\n";
    ProgramRun run = write(description, "--types " + quote(dir.path("t.tdb")));
    ASSERT_EQ(run.status, 0) << run.err;
    ProgramRun dump = runProgram(tool("dump " + quote(dir.path("d.dgn"))));
    ASSERT_EQ(dump.status, 0) << dump.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The element's lines from its base name on.
        std::string name = c.line;
        // Drops the first two words, then the next line cuts at the following space: `port p
        // port_0 parent top` becomes `port_0 parent top` and then `port_0`.
        name = name.substr(name.find(' ', name.find(' ') + 1) + 1);
        name = name.substr(0, name.find(' '));
        const std::size_t at = dump.out.find("  basename \"" + name + "\"\n");
        ASSERT_NE(at, std::string::npos) << dump.out;
        // The first field name after the base name belongs to the same element as long as the dump
        // prints `basename` ahead of `field-name`.
        const std::size_t field = dump.out.find("  field-name ", at);
        ASSERT_NE(field, std::string::npos);
        // 13 is the length of `field-name` with the two spaces before it and the one after.
        EXPECT_EQ(dump.out.substr(field + 13, std::strlen(c.dumped)), c.dumped);
    }
}

// With a types database the shell loads the source-index filters of the
// installation V2_HOME names; one it cannot read is refused before any
// request.
TEST_F(DesignToolTest, TheShellLoadsTheInstallationsFilters) {
    ASSERT_TRUE(testsupport::writeFile(dir.path("t.txt"), "type 1 int 4 name i\n"));
    ProgramRun types = runProgram(std::string(V2_TYPES_DB_TOOL) + " build " +
                                  quote(dir.path("t.txt")) + " " + quote(dir.path("t.tdb")));
    ASSERT_EQ(types.status, 0) << types.err;
    ASSERT_EQ(write("module top top\n").status, 0);
    ASSERT_TRUE(testsupport::writeFile(dir.path("requests.txt"), "describe top\n"));
    const std::string shell =
        tool("shell " + quote(dir.path("d.dgn")) + " --types " + quote(dir.path("t.tdb")) + " < " +
             quote(dir.path("requests.txt")));
    // `env` sets V2_HOME for this one run, and `nowhere` is a directory that is not made. The
    // empty output below shows that `describe top` got no answer.
    ProgramRun missing = runProgram("env V2_HOME=" + quote(dir.path("nowhere")) + " " + shell);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "v2_design: couldn't read file \"" + dir.path("nowhere") +
                               "/tcl/v2/types.tcl\": no such file or directory\n");
    const char* source = std::getenv("V2_TEST_SOURCE_DIR");
    // Building a std::string from a null pointer is undefined, so the test stops here when the
    // variable is not set.
    ASSERT_NE(source, nullptr);
    ProgramRun found =
        runProgram("env V2_HOME=" + quote(std::string(source) + "/v2home") + " " + shell);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out.substr(0, found.out.find('\n')), "descriptor {a Design} {a top}");
}

TEST_F(DesignToolTest, DamagedFilesAreOneLineAndStatusOne) {
    // Gzip data begins with the bytes 0x1f 0x8b; this text does not, so both commands stop at the
    // same message, whichever reads the file.
    ASSERT_TRUE(testsupport::writeFile(dir.path("plain.dgn"), "DMLV3590RS1 not gzip"));
    for (const char* command : {"check", "dump"}) {
        ProgramRun run =
            runProgram(tool(std::string(command) + " " + quote(dir.path("plain.dgn"))));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "v2_design: Reading design database \"" + dir.path("plain.dgn") +
                               "\": Not a gzip file\n");
        EXPECT_EQ(run.out, "");
    }
    // A command line that cannot be used gives 2, apart from the 1 of a file that cannot be read:
    // here a missing path and an unknown command.
    EXPECT_EQ(runProgram(tool("check")).status, 2);
    EXPECT_EQ(runProgram(tool("frobnicate x")).status, 2);
}

TEST_F(DesignToolTest, WritesSyntheticDesigns) {
    const std::string out = dir.path("s.dgn");
    ProgramRun run = runProgram(tool("write --synthetic 1000 --seed 3 " + quote(out)));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wrote " + out + ": 1000 elements\n");
    EXPECT_EQ(runProgram(tool("check " + quote(out))).out, "ok: 1000 identifiers\n");
}

}  // namespace
