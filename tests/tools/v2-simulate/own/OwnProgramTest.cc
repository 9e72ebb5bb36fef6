// The user's own program itself, alone and under plain gdb: the record the
// other tests compare the tool with.
#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

TEST_F(OwnProgramTest, RunAloneItRecordsItsChangesAndItsEnd) {
    const ProgramRun run = alone();
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> end = linesWith(run.out, "END time ");
    ASSERT_EQ(end.size(), 1u) << run.out;
    EXPECT_EQ(end[0].find("END time 200 ns delta "), 0u) << end[0];
    const std::vector<Change> flag = changesOf(run.out, "flag");
    ASSERT_GE(flag.size(), 4u) << run.out;
    // The flag toggles at every 7th rising edge of the 2 ns clock.
    EXPECT_EQ(flag[0], (Change{12000, 1}));
    EXPECT_EQ(flag[1], (Change{26000, 0}));
    // top.f2 fills past two values and drains to none.
    long long most = 0;
    for (const Change& change : changesOf(run.out, "f2")) most = std::max(most, change.value);
    EXPECT_GT(most, 2);
    EXPECT_EQ(changesOf(run.out, "f2").back().value, 0);
}

TEST_F(OwnProgramTest, PlainGdbReadsTheStagesMembers) {
    const int keep = lineOf("keep");
    ASSERT_GT(keep, 0);
    const ProgramRun gdb = plainGdb("break pipeline.cc:" + std::to_string(keep) +
                                    "\ncontinue\ncontinue\ncontinue\nprint this->stats\n"
                                    "print this->history\n");
    EXPECT_NE(gdb.out.find("{min = 1, max = 2, total = 3}"), std::string::npos)
        << gdb.out << gdb.err;
    EXPECT_NE(gdb.out.find("std::vector of length 2"), std::string::npos) << gdb.out;
}

}  // namespace
