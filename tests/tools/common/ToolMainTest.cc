// The tools' shared main: what escapes a tool becomes one line and status 1,
// the tool's own status passes through, output printed before a failure is
// kept, and the stand-alone interpreter is current only while the tool runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "common/ToolMain.h"
#include "support/ProcessTestSupport.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ExceptionLevel;
using _jyx_telva_utl::SystemIO;
namespace tools = _jyx_telva_v2::tools;

// Runs `body` as the tool "tool" in a child that exits with runTool's status.
testsupport::ChildResult runAsTool(int (*body)(int, char**),
                                   tools::Needs needs = tools::Needs::Nothing) {
    return testsupport::runInChild([body, needs] {
        char name[] = "tool";
        char* argv[] = {name, nullptr};
        std::exit(tools::runTool("tool", 1, argv, body, needs));
    });
}

TEST(ToolMain, WhatEscapesATool) {
    struct Case {
        const char* what;
        int (*body)(int, char**);
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"an Exception in two levels",
         [](int, char**) -> int {
             ExceptionLevel level("Reading a.db");
             Exception::throwException("Read failed");
         },
         1, "", "tool: Reading a.db: Read failed\n"},
        {"an empty level is left out",
         [](int, char**) -> int {
             ExceptionLevel outer("Reading a.db");
             ExceptionLevel empty("");
             Exception::throwException("Read failed");
         },
         1, "", "tool: Reading a.db: Read failed\n"},
        {"memory", [](int, char**) -> int { throw std::bad_alloc(); }, 1, "",
         "tool: out of memory\n"},
        {"a standard exception", [](int, char**) -> int { throw std::runtime_error("boom"); }, 1,
         "", "tool: boom\n"},
        {"output before the failure is kept, before the line",
         [](int, char**) -> int {
             SystemIO::out() << "partial\n";
             Exception::throwException("Write failed");
         },
         1, "partial\n", "tool: Write failed\n"},
        {"the tool's own status", [](int, char**) { return int(tools::kExitUsage); }, 2, "", ""},
        {"success with output unflushed",
         [](int, char**) {
             SystemIO::out() << "done\n";
             return int(tools::kExitSuccess);
         },
         0, "done\n", ""},
    };
    for (const Case& c : cases) {
        testsupport::ChildResult r = runAsTool(c.body);
        EXPECT_EQ(c.status, r.exitCode()) << c.what << ": " << r.describe();
        EXPECT_EQ(c.out, r.out) << c.what;
        EXPECT_EQ(c.err, r.err) << c.what;
    }
}

TEST(ToolMain, TheInterpreterIsCurrentWhileTheToolRuns) {
    testsupport::ChildResult r = testsupport::runInChild([] {
        char name[] = "tool";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(nullptr, TclObject::getInterpreter());
        const int status = tools::runTool(
            "tool", 1, argv,
            [](int, char**) {
                if (TclObject::getInterpreter() == nullptr) return 3;
                TclObject list;
                list << "a b"
                     << "c";
                return std::string(list.getString()) == "{a b} c" ? 0 : 4;
            },
            tools::Needs::Tcl);
        EXPECT_EQ(0, status);
        EXPECT_EQ(nullptr, TclObject::getInterpreter());
    });
    EXPECT_EQ(0, r.exitCode()) << r.describe();
    // Without the need, no interpreter.
    r = runAsTool([](int, char**) { return TclObject::getInterpreter() == nullptr ? 0 : 5; });
    EXPECT_EQ(0, r.exitCode()) << r.describe();
}

}  // namespace
