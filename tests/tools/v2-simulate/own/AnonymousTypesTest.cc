// A value whose type lies in an anonymous namespace (programs/atm.cc's
// member top.sys.cpu.tally, a struct of an int, a pointer to its own type
// and a std::pair) reads through v2_simulate as plain gdb's print shows it
// at the same stop: whole, in the natural format and in hexadecimal, and by
// its fields.
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

class AnonymousTypesTest : public OwnProgramTest {
  protected:
    AnonymousTypesTest() { binary = V2_ATM_PROGRAM; }
};

// What the tool printed after its last stop: the stop's frames left out.
std::vector<std::string> printedAfterLastStop(const std::string& out) {
    std::vector<std::string> printed;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.rfind("stop ", 0) == 0)
            printed.clear();
        else if (!line.empty() && line.rfind("frame ", 0) != 0)
            printed.push_back(line);
    }
    return printed;
}

// `text` with each `address` in it read "&tally": the tally lies elsewhere
// in the tool's run and plain gdb's.
std::string placed(std::string text, const std::string& address) {
    for (size_t at = 0; !address.empty() && (at = text.find(address, at)) != std::string::npos;)
        text.replace(at, address.size(), "&tally");
    return text;
}

TEST_F(AnonymousTypesTest, AMemberOfAnAnonymousNamespacesTypeReadsAsGdbPrintsIt) {
    // clang-format off
    const struct {
        const char* path;
        const char* radix;
        const char* gdb;   // plain gdb's print of the same value in AtCpu::run
    } cases[] = {
        {"top.sys.cpu.tally",              "d", "print this->tally"},
        {"top.sys.cpu.tally",              "x", "print/x this->tally"},
        {"top.sys.cpu.tally.value",        "d", "print this->tally.value"},
        {"top.sys.cpu.tally.self",         "x", "print/x this->tally.self"},
        {"top.sys.cpu.tally.pair",         "d", "print this->tally.pair"},
        {"top.sys.cpu.tally.pair.second",  "x", "print/x this->tally.pair.second"},
    };
    // clang-format on
    // The initiator's second command, added into the tally: 1 + 2; the
    // tally's address first.
    const std::string line = std::to_string(lineOf("transact", V2_ATM_SOURCE));
    std::string commands = "break-line atm.cc " + line + "\ncontinue\ncontinue\n";
    commands += "eval {print/x &this->tally}\n";
    std::string script = "break atm.cc:" + line + "\ncontinue\ncontinue\nprint/x &this->tally\n";
    for (const auto& c : cases) {
        commands += std::string("watch ") + c.path + " " + c.radix + "\n";
        script += std::string(c.gdb) + "\n";
    }
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    std::vector<std::string> expected = gdbValues(gdb.out);
    ASSERT_EQ(expected.size(), std::size(cases) + 1) << gdb.out << gdb.err;
    const std::string gdbTally = expected[0];
    expected.erase(expected.begin());
    EXPECT_EQ(expected[2], "3") << gdb.out;
    EXPECT_EQ(expected[0], "{value = 3, self = " + gdbTally + ", pair = {first = 1, second = 2}}");

    std::vector<std::string> printed = printedAfterLastStop(run.out);
    ASSERT_EQ(printed.size(), std::size(cases) + 1) << run.out;
    const std::vector<std::string> tally = gdbValues(printed[0]);
    ASSERT_EQ(tally.size(), 1u) << printed[0];
    printed.erase(printed.begin());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(placed(printed[i], tally[0]), placed(expected[i], gdbTally))
            << cases[i].path << " " << cases[i].radix;
}

}  // namespace
