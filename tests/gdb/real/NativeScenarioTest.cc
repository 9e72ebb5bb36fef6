// The real debugger on a native program: the counting program (x86-64)
// under gdb itself, through one session; then close(KillGdb) leaves nothing
// behind.
#include <gtest/gtest.h>

#include "gdb/real/RealDebugger.h"

namespace gdb_test {
namespace {

TEST(NativeDebuggerTest, Scenario) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    RealDebugger debugger;
    countingScenario(debugger, V2_COUNTING_NATIVE,
                     sourceDirectory() + "/tests/gdb/programs/counting.cc");
    closeAndCheckNothingLeft(debugger);
}

}  // namespace
}  // namespace gdb_test
