#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/ProcessTestSupport.h"
#include "utl/Debugger.h"
#include "utl/SystemIO.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::runInChild;

// Whether this is the fresh copy of the program that runs a death test (it
// runs the test body again before the statement).
bool inFreshCopy() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// Sets or (for null) unsets a variable in the parent only: the fresh copy
// must see what the parent passed to it at its start.
void parentSetenv(const char* name, const char* value) {
    if (inFreshCopy()) return;
    if (value == nullptr) {
        ::unsetenv(name);
    } else {
        ::setenv(name, value, 1);
    }
}

// The switches are read before main, so each case starts a fresh copy of
// this test program with the variables in its environment. The parent's
// environment is put back afterwards.
class DebuggerDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TearDown();
    }
    void TearDown() override {
        parentSetenv("UTL_DEBUGGER_ENABLE_BREAKPOINTS", nullptr);
        parentSetenv("UTL_DEBUGGER_REPORT_BREAKPOINTS", nullptr);
    }
};

// Runs in the fresh process: exits 0 when the switches and the environment
// are as expected, 1 (with the facts on standard error) otherwise.
[[noreturn]] void expectSwitches(bool enabled, bool reported, const std::string& enableValue,
                                 const std::string& reportValue) {
    bool ok = Debugger::init.breakpointsEnabled == enabled &&
              Debugger::init.breakpointsReported == reported &&
              env("UTL_DEBUGGER_ENABLE_BREAKPOINTS") == enableValue &&
              env("UTL_DEBUGGER_REPORT_BREAKPOINTS") == reportValue &&
              Debugger::log == &SystemIO::err();
    if (!ok) {
        std::fprintf(stderr, "enabled %d reported %d enable=%s report=%s\n",
                     Debugger::init.breakpointsEnabled, Debugger::init.breakpointsReported,
                     env("UTL_DEBUGGER_ENABLE_BREAKPOINTS").c_str(),
                     env("UTL_DEBUGGER_REPORT_BREAKPOINTS").c_str());
    }
    std::exit(ok ? 0 : 1);
}

TEST_F(DebuggerDeathTest, EnablingAlsoReportsAndIsNotInherited) {
    parentSetenv("UTL_DEBUGGER_ENABLE_BREAKPOINTS", "1");
    DebugLog log;
    EXPECT_EXIT(expectSwitches(true, true, "", "<unset>"), ::testing::ExitedWithCode(0), "");
    // The fresh process logged the change to the debug file it inherited.
    EXPECT_NE(std::string::npos, log.text().find("setenv UTL_DEBUGGER_ENABLE_BREAKPOINTS \n"))
        << log.text();
}

TEST_F(DebuggerDeathTest, ReportingAloneChangesNothing) {
    parentSetenv("UTL_DEBUGGER_REPORT_BREAKPOINTS", "1");
    EXPECT_EXIT(expectSwitches(false, true, "<unset>", "1"), ::testing::ExitedWithCode(0), "");
}

TEST_F(DebuggerDeathTest, OnlyTheTextOneCounts) {
    for (const char* value : {"yes", "11", "", "0"}) {
        parentSetenv("UTL_DEBUGGER_ENABLE_BREAKPOINTS", value);
        parentSetenv("UTL_DEBUGGER_REPORT_BREAKPOINTS", value);
        EXPECT_EXIT(expectSwitches(false, false, value, value), ::testing::ExitedWithCode(0), "")
            << value;
    }
    TearDown();
    EXPECT_EXIT(expectSwitches(false, false, "<unset>", "<unset>"), ::testing::ExitedWithCode(0),
                "");
}

TEST(Debugger, StopHereTrapsOrExitsOrReturns) {
    EXPECT_EXIT(Debugger::stopHere("stopping"), ::testing::KilledBySignal(SIGTRAP), "^stopping\n$");

    ChildResult exits = runInChild([] {
        noTraps = 1;
        exitOnTraps = 1;
        std::printf("buffered ");  // flushed before the exit
        Debugger::stopHere("leaving");
        std::_Exit(5);  // not reached
    });
    EXPECT_EQ(0, exits.exitCode()) << exits.describe();
    EXPECT_EQ("leaving\n", exits.err);
    EXPECT_EQ("buffered ", exits.out);

    ChildResult returns = runInChild([] {
        noTraps = 1;
        exitOnTraps = 0;
        Debugger::stopHere(nullptr);
        Debugger::stopHere("back");
    });
    EXPECT_CHILD_OK(returns);
    EXPECT_EQ("back\n", returns.err);
}

}  // namespace
}  // namespace _jyx_telva_utl
