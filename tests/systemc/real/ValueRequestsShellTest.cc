// The value requests of `v2_design shell` on real programs: `watch` over
// the memory image the harness dumped and `acquire` as word lists, on the
// SystemC fixture's design (signals, the FIFO, data members) and on a
// hand-written design of the plain fixture's register bank (the
// mb_register-like template: registers of 4, 2 and 1 bytes, the last
// without a word offset); hostile requests get their documented answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

using testsupport::lines;
using testsupport::quote;

// A design database and the types database of a program, and the shell
// over both with a memory image.
struct ShellOver {
    testsupport::TempDir directory;
    std::string database, types, facts;
    ShellOver(const std::string& program, const std::string& description,
              const std::string& factsFile)
        : facts(factsFile) {
        database = directory.path("design.dgn");
        types = directory.path("types.tdb");
        ProgramRun imported = runProgram(std::string(V2_TYPES_DB_TOOL) + " import " +
                                         quote(program) + " " + quote(types));
        if (imported.status != 0) throw std::runtime_error("import failed: " + imported.err);
        ProgramRun written =
            runProgram(std::string(V2_DESIGN_TOOL) + " write " + quote(description) + " " +
                       quote(database) + " --types " + quote(types));
        if (written.status != 0) throw std::runtime_error("write failed: " + written.err);
    }
    // The shell with `requests` on its input (and the image unless told),
    // in the environment `environment` ("NAME=VALUE ..." for env).
    ProgramRun shell(const std::string& requests, bool withImage = true,
                     const std::string& environment = "") const {
        EXPECT_TRUE(testsupport::writeFile(directory.path("requests.txt"), requests));
        return runProgram((environment.empty() ? "" : "env " + environment + " ") + V2_DESIGN_TOOL +
                          " shell " + quote(database) + " --types " + quote(types) +
                          (withImage ? " --image " + quote(facts) : std::string()) + " < " +
                          quote(directory.path("requests.txt")));
    }
};

const ShellOver& systemcDesign() {
    static const ShellOver* made = [] {
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        auto* shell = new ShellOver(
            V2_SC_FIXTURE, facts.directory + "/" + facts.one("designfile", "design.txt").name(),
            debuggee::Facts::systemcFactsFile());
        shell->directory.removeAtExit();
        return shell;
    }();
    return *made;
}

// The register bank gRegisters of the plain program as a module with three
// register children.
const ShellOver& registerDesign() {
    static testsupport::TempDir* folder = [] {
        auto* made = new testsupport::TempDir;
        made->removeAtExit();
        return made;
    }();
    static const ShellOver* made = [] {
        const debuggee::Facts& facts = debuggee::Facts::unoptimized();
        auto address = [&](const char* name) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%x",
                          unsigned(facts.one("register", name).number("address")));
            return std::string(text);
        };
        const std::string description =
            "design D separator .\n"
            "module top top type 12RegisterBank addr " +
            address("gRegisters.control") +
            "\n"
            "register top.control control parent top field control 12RegisterBank type "
            "11mb_registerIjE addr " +
            address("gRegisters.control") +
            "\n"
            "register top.status status parent top field status 12RegisterBank type "
            "11mb_registerItE addr " +
            address("gRegisters.status") +
            "\n"
            "register top.legacy legacy parent top field legacy 12RegisterBank type "
            "11mb_registerIhE addr " +
            address("gRegisters.legacy") + "\n";
        const std::string file = folder->path("registers.txt");
        if (!testsupport::writeFile(file, description)) throw std::runtime_error("no description");
        auto* shell = new ShellOver(V2_FIXTURE_O0, file, facts.directory + "/facts.txt");
        shell->directory.removeAtExit();
        return shell;
    }();
    return *made;
}

const char kNonCompound[] =
    "scall COM/owz/Quorvidel/csc/CscIO createNonCompoundObjectValue "
    "{(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)"
    "LCOM/owz/Quorvidel/csc/CscIO$CscNonCompoundObjectValue;} ";

// Register fields watched over the image (the bank as the fixture's source
// sets it: control 0xff0 of 0xcafe5a3c from bit 4 in word 1, status 0xff00
// of 0xbeef from bit 8 in word 1), listed and acquired as registers.
TEST(ValueRequestsShellTest, RegisterFieldsOfAHandWrittenDesign) {
    ProgramRun run = registerDesign().shell(
        "list -tree -unlimited\n"
        "watch top.control d\n"
        "watch top.control h\n"
        "watch top.control o\n"
        "watch top.control b\n"
        "watch top.status d\n"
        "watch top.status h\n"
        "watch top.legacy d\n"
        "acquire top.control\n"
        "acquire top.status\n"
        "acquire top\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{
                  "(root)",
                  "(module)top",
                  "(module)top.(mb_register)control",
                  "(module)top.(mb_register)status",
                  "(module)top.(mb_register)legacy",
                  "(4)=163",
                  "(0x4)=0xa3",
                  "(04)=0243",
                  "(100)=10100011",
                  "(2)=190",
                  "(0x2)=0xbe",
                  "none",  // no m_wordOffset: neither watched nor traced
                  std::string(kNonCompound) +
                      "{string {{a Design} {a top} {A control}}} {string top.control} {int 10} "
                      "{string {mb_register<unsigned int>}}",
                  std::string(kNonCompound) +
                      "{string {{a Design} {a top} {A status}}} {string top.status} {int 10} "
                      "{string {mb_register<short unsigned int>}}",
                  // Registers under a module are design nodes, not traced
                  // with it: the module has no value.
                  "none",
              }));
}

// The SystemC program's signals, FIFO and data members over its dumps.
TEST(ValueRequestsShellTest, TheSystemCDesignWatchedAndAcquired) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    ProgramRun run = systemcDesign().shell(
        "watch top.initiator.counter d\n"
        "watch top.initiator.bus b\n"
        "watch top.initiator.fifo.num_available d\n"
        "watch top.initiator.ticks h\n"
        "watch top.initiator.started d\n"
        "acquire top.initiator.ticks\n"
        "acquire top.initiator.fifo\n"
        "watch top.initiator.fifo.element[0] d\n"
        "watch top.initiator.fifo.element[2] d\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const std::vector<std::string> answers = lines(run.out);
    ASSERT_EQ(answers.size(), 9u) << run.out;
    EXPECT_EQ(answers[0], facts.printed("d", "this->counter.m_cur_val")) << run.out;
    // Data 0x5a with control 0x33, most significant value first.
    EXPECT_EQ(answers[1], "01ZX10XZ");
    // Five written, two read.
    EXPECT_EQ(answers[2], "3");
    // The thread writes its tick count to the counter.
    char ticks[16];
    std::snprintf(ticks, sizeof ticks, "0x%x",
                  unsigned(std::stoul(facts.printed("d", "this->counter.m_cur_val"))));
    EXPECT_EQ(answers[3], ticks) << run.out;
    // An event's watch reads its run-state record, in the run-time's memory,
    // which the dumps do not hold (runtime.control_gdb reads records live).
    EXPECT_EQ(answers[4].rfind("<Cannot access memory at address 0x", 0), 0u) << answers[4];
    EXPECT_EQ(answers[5], std::string(kNonCompound) +
                              "{string {{a Design} {a top} {a initiator} {c ticks}}} "
                              "{string top.initiator.ticks} {int 5} {string int}");
    // The FIFO: a record of its fill level and eight elements (upper bound 8).
    const std::string record = "new {COM/owz/Quorvidel/csc/CscIO$RecordObjectValue} ";
    EXPECT_EQ(answers[6].compare(0, record.size(), record), 0) << answers[6];
    EXPECT_NE(answers[6].find("{string top.initiator.fifo.num_available}"), std::string::npos);
    EXPECT_NE(answers[6].find("{int 0} {int 8}"), std::string::npos);
    // Its elements by the names a listing prints, oldest first: 10 and 20
    // were read of 10 to 50, and the last stored value lies across the end
    // of the ring.
    EXPECT_EQ(answers[7], "30");
    EXPECT_EQ(answers[8], "50");
}

// The program's global variables under the design root: the source index
// is built through the installation's filters (V2_HOME), as the program
// loads them, and the run-time's design top needs nothing more (no address
// of its own); without the filters the index, and the root, hold none.
TEST(ValueRequestsShellTest, TheProgramsGlobalsUnderTheRoot) {
    const char* source = std::getenv("V2_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string requests =
        "list -unlimited -kind global_variable *\n"
        "describe gInt\n";
    ProgramRun run =
        systemcDesign().shell(requests, true, "V2_HOME=" + quote(std::string(source) + "/v2home"));
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    std::set<std::string> globals;
    std::vector<std::string> rest;
    for (const std::string& line : lines(run.out)) {
        if (line.rfind("(global_variable)", 0) == 0)
            globals.insert(line.substr(17));
        else
            rest.push_back(line);
    }
    // The program's own, not the libraries' (the filters' rule).
    for (const char* global : {"gInt", "gUnsignedLongLong", "gBv70", "gPayload5000", "gDataModule",
                               "gFanModule", "kSystemCTypeRows"})
        EXPECT_EQ(globals.count(global), 1u) << global;
    for (const std::string& global : globals) EXPECT_NE(global[0], '_') << global;
    EXPECT_EQ(rest, (std::vector<std::string>{"descriptor {a Design} {p gInt}", "visible gInt",
                                              "systemc gInt", "kind global_variable", "key 0x2"}));
    ProgramRun bare = systemcDesign().shell(requests, true, "-u V2_HOME");
    ASSERT_EQ(bare.status, 0) << bare.err << bare.out;
    EXPECT_EQ(lines(bare.out), (std::vector<std::string>{"none"}));
}

// The initiator's socket with its pair (registered from the design as a
// run does, on the first such request; then listed): one stage is the
// pair's plain value, more stages the socket-only array (no attribute is
// traced), zero stages an empty array.
TEST(ValueRequestsShellTest, SocketsWithTheirPairAndStages) {
    ProgramRun run = systemcDesign().shell(
        "acquire top.initiator.socket 1\n"
        "acquire top.initiator.socket 3\n"
        "acquire top.initiator.socket 0\n"
        "acquire top.target.socket 1\n"
        "list -kind socket_pair -tree -unlimited\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const std::vector<std::string> answers = lines(run.out);
    ASSERT_GE(answers.size(), 5u) << run.out;
    EXPECT_EQ(answers[4], "(socket_pair)_socket_pairs_root_");
    const std::string pair =
        "{a Design} {x _socket_pairs_root_} {x top.initiator.socket=>top.target.socket}";
    const std::vector<std::string> values(answers.begin(), answers.begin() + 4);
    EXPECT_EQ(values[0], std::string(kNonCompound) + "{string {" + pair +
                             "}} {string top.initiator.socket=>top.target.socket} {int 24} "
                             "{string int}");
    // Both ends of the connection acquire the same pair.
    EXPECT_EQ(values[3], values[0]);
    const std::string array = "new {COM/owz/Quorvidel/csc/CscIO$ArrayObjectValue} ";
    for (const std::string& stages : {values[1], values[2]})
        EXPECT_EQ(stages.compare(0, array.size(), array), 0) << stages;
    for (int i = 0; i < 3; ++i) {
        const std::string index = std::to_string(i);
        const std::string descriptor = i == 0 ? pair : pair + " {@ " + index + "}";
        EXPECT_NE(
            values[1].find("{string {" + descriptor + "}} {string {top.initiator.socket[" + index +
                           "]}} {int 24} {string int}} {string {socket[" + index + "]}}"),
            std::string::npos)
            << i << " " << values[1];
    }
    EXPECT_EQ(values[1].find("socket[3]"), std::string::npos);
    EXPECT_NE(values[2].find("{array {LCOM/owz/Quorvidel/csc/CscIO$CscObjComponentValue;}}"),
              std::string::npos);
    EXPECT_EQ(values[2].find("socket[0]"), std::string::npos);
}

// Requests with hostile words: their answers, nothing evaluated (a marker
// file is never made), and the exit status 1 for the refused ones.
TEST(ValueRequestsShellTest, HostileRequests) {
    testsupport::TempDir scratch;
    const std::string marker = scratch.path("marker");
    const struct {
        std::string request;
        std::string answer;
    } cases[] = {
        {"acquire", "error: acquire takes PATH [STAGES]"},
        {"acquire top a b", "error: acquire takes PATH [STAGES]"},
        {"acquire {top", "error: acquire takes PATH [STAGES]"},
        {"acquire top -1", "error: STAGES is a number from 0 to 100000"},
        {"acquire top 100001", "error: STAGES is a number from 0 to 100000"},
        {"acquire top 0x10", "error: STAGES is a number from 0 to 100000"},
        {"acquire top.control 2", "error: top.control has no socket pair"},
        {"acquire [exec touch " + marker + "]", "error: acquire takes PATH [STAGES]"},
        {"acquire {[exec touch " + marker + "]}", "none"},
        {"acquire {a b{c}[d]}", "none"},
        {"watch top.control", "error: watch takes PATH RADIX (one letter)"},
        {"watch top.control dd", "error: watch takes PATH RADIX (one letter)"},
        {"watch {top.control d", "error: watch takes PATH RADIX (one letter)"},
        {"watch [exec touch " + marker + "] d", "error: watch takes PATH RADIX (one letter)"},
        {"watch {[exec touch " + marker + "]} d", "none"},
        // The hand-written design's top is a plain structure of the
        // program's (no sc_object): a whole value, which an image cannot
        // print.
        {"watch top d", "<a memory image has no printer of whole values>"},
    };
    std::string requests;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        requests += c.request + "\n";
        expected.push_back(c.answer);
    }
    ProgramRun run = registerDesign().shell(requests);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lines(run.out), expected);
    EXPECT_LT(testsupport::fileSize(marker), 0) << "a request was evaluated";
    // Without an image, watch is refused; acquire reads no memory.
    ProgramRun bare = registerDesign().shell("watch top.control d\nacquire top.legacy\n", false);
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(lines(bare.out),
              (std::vector<std::string>{"error: watch needs the shell's --image FACTS",
                                        std::string(kNonCompound) +
                                            "{string {{a Design} {a top} {A legacy}}} "
                                            "{string top.legacy} {int 20} "
                                            "{string {mb_register<unsigned char>}}"}));
}

}  // namespace
