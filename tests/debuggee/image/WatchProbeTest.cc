// The probe tool (tools/v2-watch-probe) run as a program over the SystemC
// program's memory image and its types database: an answer per good line,
// one error line per bad line, its exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "ProbeTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::runProgram;

class WatchProbeTest : public SystemCProbeTest {
  protected:
    static testsupport::ProgramRun probe(const std::string& lines, const std::string& options) {
        return runProgram("printf '" + lines + "' | " + V2_WATCH_PROBE + " " + options);
    }
    static std::string options() {
        return "--types " + database() + " --image " + debuggee::Facts::systemcFactsFile();
    }
};

TEST_F(WatchProbeTest, AnswersEachLineAndNamesTheBadOnes) {
    const std::string bv = address("gBv4");
    const std::string integer = address("gInt");
    const testsupport::ProgramRun run =
        probe("N5sc_dt5sc_bvILi4EEE " + bv + " b\\n\\ni " + integer + " x\\nnosuch 0x10 x\\n" +
                  "i 0x8 x\\ni 12 xx\\ni -1 x\\ni 0x100000000 x\\nfoo\\n",
              options());
    EXPECT_EQ(1, run.status);
    // Each watch a batch of its own (its type key 1, its address lambda
    // number 2 at the address in decimal) and the evaluator's text. The
    // type keys are this compiler's names of the classes.
    std::vector<std::string> types;
    for (size_t at = run.out.find("  types "); at != std::string::npos;
         at = run.out.find("  types ", at + 1)) {
        types.push_back(run.out.substr(at + 8, run.out.find('\n', at) - at - 8));
    }
    ASSERT_EQ(2u, types.size()) << run.out;
    for (const std::string& t : types) {
        EXPECT_EQ(0u, t.find("1 N13_jyx_telva_v26access5watch11WatchAccessI")) << t;
        const std::string lambda = " 2 N13_jyx_telva_v26lambda18FixedPointerLambdaE";
        EXPECT_EQ(t.size() - lambda.size(), t.find(lambda)) << t;
    }
    EXPECT_EQ("N5sc_dt5sc_bvILi4EEE " + bv + " b\n  type sc_bv<4> size 16\n  bytes " +
                  run.out.substr(run.out.find("bytes ") + 6, 32) + "\n  code 4\n  types " +
                  types[0] + "\n  batch {1 1 {2 2 " + std::to_string(std::stoul(bv, nullptr, 16)) +
                  "} b}\n  text 1010\n" + "i " + integer +
                  " x\n  type int size 4\n  bytes ffffffff\n  code 26\n  types " + types[1] +
                  "\n  batch {1 1 {2 2 " + std::to_string(std::stoul(integer, nullptr, 16)) +
                  "} x}\n  text 0xffffffff\n",
              run.out);
    EXPECT_EQ(
        "v2_watch_probe: line 4: no type nosuch in the types database\n"
        "v2_watch_probe: line 5: the image holds no 4 bytes at 0x8\n"
        "v2_watch_probe: line 6: the radix xx is not one letter\n"
        "v2_watch_probe: line 7: the address -1 is not a 32-bit number\n"
        "v2_watch_probe: line 8: the address 0x100000000 is not a 32-bit number\n"
        "v2_watch_probe: line 9: want TYPE ADDRESS RADIX\n",
        run.err);
    // The vector's length word (4) and word count (1) in its bytes.
    EXPECT_EQ("0400000001000000", run.out.substr(run.out.find("bytes ") + 6 + 8, 16));
}

// An ac_fixed's watch carries the modes its type name spells as casts
// ("ac_fixed<8, 8, true, (ac_q_mode)1, (ac_o_mode)1>": AC_RND, AC_SAT) and
// reads its member v through the member's offset; a class of no value kind
// has no watch; a watch that cannot be read is still probed, its text the
// evaluator's message.
TEST_F(WatchProbeTest, AcFixedModesClassesWithoutWatchAndUnreadableValues) {
    const testsupport::ProgramRun run =
        probe("8ac_fixedILi8ELi8ELb1EL9ac_q_mode1EL9ac_o_mode1EE " + address("gAcFixedMin") +
                  " u\nN7sc_core7sc_fifoIiEE " + address("this->fifo") + " d\nPKc " +
                  address("gNullText") + " x\n",
              options());
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.out.find("  type ac_fixed<8, 8, true, (ac_q_mode)1, (ac_o_mode)1> size 4\n"))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("  code 41\n")) << run.out;
    // After the frame (number, type key): W I S Q O, then the lambda of v
    // (the member's offset over the address).
    EXPECT_NE(std::string::npos,
              run.out.find("  batch {1 1 8 8 1 1 1 {2 2 {3 3 " +
                           std::to_string(std::stoul(address("gAcFixedMin"), nullptr, 16)) + "} "))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("  text -128\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("  code 33\n  watch none\n")) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("  code 17\n  types 1 N13_jyx_telva_v26access5watch11WatchAccessI"))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("  text <Cannot access memory at address 0x0>\n"))
        << run.out;
}

// Addresses are "0x" hexadecimal or decimal: a leading zero is a decimal
// digit (0100 is 100, never octal 64). The image is read by copying, so
// its ranges need no alignment and page 0 is an address like any other; a
// folder is no facts file.
TEST_F(WatchProbeTest, DecimalAddressesWithLeadingZerosOverAHandMadeImage) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path("hundred.bin"), std::string("\x2a\0\0\0", 4));
    testsupport::writeFile(dir.path("octal.bin"), std::string("\x07\0\0\0", 4));
    testsupport::writeFile(dir.path("facts.txt"),
                           "dump 100 104 hundred.bin\ndump 0x40 0x44 octal.bin\n");
    const testsupport::ProgramRun run =
        probe("i 0100 d\\ni 0x40 d\\ni 0101 d\\n",
              "--types " + database() + " --image " + dir.path("facts.txt"));
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.out.find("i 0x64 d\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("batch {1 1 {2 2 100} d}\n  text 42\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("batch {1 1 {2 2 64} d}\n  text 7\n")) << run.out;
    EXPECT_EQ("v2_watch_probe: line 3: the image holds no 4 bytes at 0x65\n", run.err);

    const testsupport::ProgramRun folder =
        probe("", "--types " + database() + " --image " + dir.path());
    EXPECT_EQ(1, folder.status);
    EXPECT_EQ("v2_watch_probe: " + dir.path() + ": not a facts file: " + dir.path() + "\n",
              folder.err);
}

TEST_F(WatchProbeTest, ExitStatusesOfFilesAndCommandLines) {
    EXPECT_EQ(0, probe("i " + address("gInt") + " d\\n", options()).status);
    EXPECT_EQ(0, probe("", options()).status);
    EXPECT_EQ(0, probe("", "--help").status);
    testsupport::TempDir dir;
    // clang-format off
    const std::pair<std::string, int> cases[] = {
        {"--types " + database(),                                            2},
        {"--image x --types " + database() + " --image y",                   2},
        {"--image " + debuggee::Facts::systemcFactsFile() + " --tipes x",    2},
        {"--types " + dir.path("never-made.tdb") + " --image " + debuggee::Facts::systemcFactsFile(), 1},
        {"--types " + database() + " --image " + dir.path("never-made/facts.txt"), 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        const testsupport::ProgramRun run = probe("", c.first);
        EXPECT_EQ(c.second, run.status) << c.first << ": " << run.err;
        EXPECT_EQ(0u, run.err.rfind("v2_watch_probe: ", 0)) << run.err;
    }
}

}  // namespace
