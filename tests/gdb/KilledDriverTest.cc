// A program that drives the debugger is killed while its program runs: gdb
// notices its connection closing and ends, and with it qemu and the
// program (tests/gdb/driver.tcl drives it).
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "gdb/GdbTestSupport.h"

namespace gdb_test {
namespace {

// The bound of the debugger's and its program's start, in milliseconds: a
// few seconds on an idle machine, several times that on one busy with
// other builds; only a hang reaches it.
const int kStartBound = 300000;

TEST(KilledDriverTest, NothingIsLeft) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir directory;
    const std::string out = directory.path("driver.out");
    TclObject command;
    command << "exec" << V2_TCLSH << (sourceDirectory() + "/tests/gdb/driver.tcl").c_str()
            << sourceDirectory().c_str() << V2_COUNTING_I386 << directory.path("gdb.log").c_str()
            << kStartBound << (">" + out).c_str() << "2>@1"
            << "&";
    long driver = command.eval_ex().getElement(0).getLong(-1);
    ASSERT_GT(driver, 0);
    long target = -1;
    long gdb = -1;
    bool started = waitUntil(
        [&] {
            std::istringstream words(readFile(out));
            return bool(words >> target >> gdb);
        },
        kStartBound);
    ASSERT_TRUE(started) << readFile(out) << readFile(directory.path("gdb.log"));
    ASSERT_TRUE(processExists(target));
    ASSERT_TRUE(processExists(gdb));
    kill(pid_t(driver), SIGKILL);
    EXPECT_TRUE(waitGone(gdb, 30000)) << "gdb";
    EXPECT_TRUE(waitGone(target, 30000)) << "qemu and its program";
    EXPECT_TRUE(waitGone(driver, 30000));
}

}  // namespace
}  // namespace gdb_test
