// Run control on the sample virtual prototype (samples/router, built by
// v2_project build: the CTest fixture gdb.sample_build) under qemu and the
// real debugger side through the gdb shell: the stop after elaboration with
// the design described, the description made a design database with the
// build's types database (readable, and its objects at the addresses the
// program has); the debugger side's own design database written at that
// stop (the types database imported from the program first) and its
// namespace opened there, through which the simulated
// program's trace requests set and clear the trace marks of the program
// (read back from the program), an unknown descriptor refused; then a run
// for 10 ns that stops at 10 000 ticks. One run for the phases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "simulation/SessionFiles.h"
#include "simulation/real/LiveControlSupport.h"
#include "support/Programs.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

class SampleControlTest : public LiveControlTest {};

TEST_F(SampleControlTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    const std::string description = dir.path("design.txt");
    // Where the debugger side writes the run's design database at the
    // elaboration stop, and the types database it imports there from the
    // program first, as none is there yet (the build's is used above, by
    // the test): the session's own files, named in the program's
    // environment as the session's start names them.
    const std::string executable = V2_SAMPLE_BUILD "/build/one_initiator";
    set(document, SimInterfaces::Executable, executable.c_str());
    const std::string opened = getDesignMemoryFileName(sessionOf(document)).c_str();
    const std::string imported = getSimulationTypesDataFilePath(sessionOf(document)).c_str();
    testsupport::ScopedEnv designTool("V2_DESIGN_TOOL", V2_DESIGN_TOOL);
    testsupport::ScopedEnv typesTool("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    {
        SCOPED_TRACE("stopped after elaboration, the design described");
        TclObject environment =
            listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2SimulationDesignDescription",
                    description.c_str(), "V2SimulationDesignFile", opened.c_str(),
                    "V2SimulationTypesDataFile", imported.c_str()});
        std::string thrown = testsupport::thrownText(
            [&] { gdb->open(gdb_test::startRequest(executable, "", environment, listOf({}))); });
        ASSERT_EQ(thrown, "") << log();
        // The stop includes the debugger side's import and design writing.
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(gdb->isTargetAlive()) << log();
        std::string stop;
        EXPECT_EQ(testsupport::thrownText([&] { stop = text(lastStop(gdb)); }), "") << log();
        EXPECT_EQ(stop, "elaborated 0 0 {}") << log();
    }
    {
        SCOPED_TRACE("the description made a database; its objects where the program has them");
        const std::string database = dir.path("design.dgn");
        testsupport::ProgramRun written = testsupport::runProgram(
            std::string(V2_DESIGN_TOOL) + " write " + testsupport::quote(description) + " " +
            testsupport::quote(database) + " --types " +
            testsupport::quote(V2_SAMPLE_BUILD "/build/router.tdb"));
        ASSERT_EQ(written.status, 0) << written.out << written.err;
        testsupport::ProgramRun checked = testsupport::runProgram(
            std::string(V2_DESIGN_TOOL) + " check " + testsupport::quote(database));
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
        // The modules are sc_main's locals of the same names: gdb's
        // addresses of them, in sc_main's frame (the program stopped below
        // it, in the control's hook).
        EXPECT_EQ(testsupport::thrownText([&] { gdb->gdb_cmd_ex("frame function sc_main", true); }),
                  "");
        std::ifstream in(description);
        std::string line;
        int compared = 0;
        const std::regex module("^module (\\S+) \\S+ .*addr (0x[0-9a-f]+)");
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, module)) continue;
            std::string name = match[1];
            std::string found;
            std::string thrown = testsupport::thrownText([&] {
                found = text(gdb->gdb_cmd_ex(String(("output/x (long)&" + name).c_str()), true));
            });
            EXPECT_EQ(thrown, "") << name;
            EXPECT_EQ(found, match[2].str()) << name;
            ++compared;
        }
        EXPECT_GE(compared, 4) << "cpu, bus, ram0, ram1";
        gdb->gdb_cmd_ex("frame 0", true);
    }
    {
        SCOPED_TRACE("the design opened at the stop; trace marks set and cleared in the program");
        std::string status;
        EXPECT_EQ(testsupport::thrownText(
                      [&] { status = text(gdb->call_ex(listOf({"::gdb::intro::status"}), true)); }),
                  "");
        EXPECT_EQ(status, text(listOf({"open", opened.c_str()}))) << log();
        EXPECT_GT(gdb_test::readFile(imported).size(), 1000u) << "the imported types database";
        auto output = [&](const std::string& expression) {
            std::string found;
            std::string thrown = testsupport::thrownText([&] {
                found = text(gdb->gdb_cmd_ex(String(("output " + expression).c_str()), true));
            });
            return thrown.empty() ? found : "thrown: " + thrown;
        };
        auto debuggee = [&](const std::string& script) {
            return testsupport::thrownText([&] {
                gdb->call_ex(
                    listOf({"::v2::Conversation::schedule_debuggee_script", script.c_str()}), true);
            });
        };
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "0");
        EXPECT_EQ(debuggee("::pelmar_sc::do_trace_with_range {{a Design} {a cpu} {c stride}} {}"),
                  "");
        // gdb's address of the member, in sc_main's frame.
        gdb->gdb_cmd_ex("frame function sc_main", true);
        const std::string stride = output("(unsigned long)&cpu.stride");
        gdb->gdb_cmd_ex("frame 0", true);
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "1");
        // 4 bytes, an unsigned 4-byte integer (access type 27), traced.
        EXPECT_EQ(output("telva_v2_trace_marks.marks[0]"),
                  "{address = " + stride + ", size = 4, code = 27, flags = 1}");
        EXPECT_EQ(debuggee("::pelmar_sc::do_trace_with_range {{a Design} {a cpu} {c nothing}} {}"),
                  "Unknown descriptor: {a Design} {a cpu} {c nothing}\n");
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "1");
        EXPECT_EQ(debuggee("::pelmar_sc::do_untrace {{a Design} {a cpu} {c stride}}"), "");
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "0");
        EXPECT_EQ(output("telva_v2_trace_marks.changes"), "3");
        // The socket's bound methods: a mark of flag 2 on the socket.
        EXPECT_EQ(
            debuggee("::pelmar_sc::do_trace_bindings_methods {{a Design} {a cpu} {a socket}}"), "");
        gdb->gdb_cmd_ex("frame function sc_main", true);
        const std::string socket = output("(unsigned long)&cpu.socket");
        gdb->gdb_cmd_ex("frame 0", true);
        const int count = std::atoi(output("telva_v2_trace_marks.count").c_str());
        int socketMarks = 0;
        for (int i = 0; i < count && i < 100; ++i) {
            const std::string mark = "telva_v2_trace_marks.marks[" + std::to_string(i) + "]";
            if (output(mark + ".address") == socket && output(mark + ".flags") == "2")
                ++socketMarks;
        }
        EXPECT_EQ(socketMarks, 1) << count << " marks";
        EXPECT_EQ(debuggee("::pelmar_sc::do_untrace_all_bindings_methods"), "");
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "0");
    }
    {
        SCOPED_TRACE("run for 10 ns");
        set(document, SimInterfaces::CurrentTime, "0 0");
        discharge();
        std::string script = "::Document::runCommand " + std::to_string(document->getID()) +
                             " RunForCommand Magnitude 10 TimeUnit ns";
        ASSERT_EQ(Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL), TCL_OK)
            << Tcl_GetStringResult(interp);
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "time") << text(stop);
        EXPECT_EQ(text(stop.getElement(1)), "10000") << text(stop);
    }
    long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
