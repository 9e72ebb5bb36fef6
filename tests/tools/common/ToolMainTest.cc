// The tools' shared main: what escapes a tool becomes one line and status 1,
// the tool's own status passes through, output printed before a failure is
// kept, and the stand-alone interpreter is current only while the tool runs;
// every tool of the build takes -h, --help and --version alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "common/ToolMain.h"
#include "support/ProcessTestSupport.h"
#include "support/Programs.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/ProductVersion.h"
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

// Each program the build makes of tools/, run with one of the options every
// tool takes: -h and --help print the same usage text, which names the
// tool, on standard output and nothing else (status 0); --version prints
// the version line. Wrong options stay wrong.
TEST(ToolMain, EveryToolTakesHelpAndVersionAlone) {
    // clang-format off
    const struct {
        const char* name;  // as the usage text and the version line name it
        const char* program;
    } programs[] = {
        {"v2_analog_db",         V2_ANALOG_DB_TOOL},
        {"v2_binary_script",     V2_BINARY_SCRIPT_TOOL},
        {"v2_converter",         V2_CONVERTER_TOOL},
        {"v2_createvp",          V2_CREATEVP_TOOL},
        {"v2_design",            V2_DESIGN_TOOL},
        {"v2_library",           V2_LIBRARY_TOOL},
        {"v2_project",           V2_PROJECT_TOOL},
        {"v2_recorder",          V2_RECORDER_TOOL},
        {"v2_sample_data",       V2_SAMPLE_DATA_TOOL},
        {"v2_simulate",          V2_SIMULATE_TOOL},
        {"v2_trace_probe",       V2_TRACE_PROBE_TOOL},
        {"v2_types_db",          V2_TYPES_DB_TOOL},
        {"v2_watch_probe",       V2_WATCH_PROBE_TOOL},
        {"v2_wave_db",           V2_WAVE_DB_TOOL},
        {"telva_dump_events",    V2_DUMP_EVENTS_TOOL},
        {"telva_summary_report", V2_SUMMARY_REPORT_TOOL},
    };
    // clang-format on
    for (const auto& tool : programs) {
        SCOPED_TRACE(tool.name);
        const std::string program = testsupport::quote(tool.program);
        const testsupport::ProgramRun help = testsupport::runProgram(program + " --help");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find(tool.name), std::string::npos) << help.out;
        const testsupport::ProgramRun h = testsupport::runProgram(program + " -h");
        EXPECT_EQ(h.status, 0) << h.err;
        EXPECT_EQ(h.out, help.out);
        EXPECT_EQ(h.err, "");
        const testsupport::ProgramRun version = testsupport::runProgram(program + " --version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, std::string(tool.name) + " (telva) " V2_PRODUCT_VERSION "\n");
        EXPECT_EQ(version.err, "");
        // Among other words they are no lone options: a wrong command line.
        const testsupport::ProgramRun mixed =
            testsupport::runProgram(program + " --version --frob 2>/dev/null");
        EXPECT_NE(mixed.status, 0) << mixed.out;
        EXPECT_EQ(mixed.out.find("(telva)"), std::string::npos) << mixed.out;
    }
}

}  // namespace
