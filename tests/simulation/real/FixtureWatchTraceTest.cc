// Watches on the SystemC fixture (tests/debuggee/sc_fixture.cc) under
// qemu-i386 and the installation's debugger side, through the gdb shell:
// the debugger side writes the run's design and types databases at the
// elaboration stop and sets the evaluator's layout from them; the program's
// side loads the same two; after 25 ns the watch model asks, in one batch,
// for an int, a 1-byte and a 4-byte enumeration and an sc_signal<int>, and
// each answer equals what gdb prints (a scoped enumerator without gdb's
// "Small::"); then the session's trace of the counter writes its transcript
// line, enters TraceList and sets the run-time's trace mark of the counter
// in the program. One run for the phases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/tcl/StorableModels.h"
#include "simulation/SessionFiles.h"
#include "simulation/TraceModel.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

class FixtureWatchTraceTest : public LiveWatchTest {
  protected:
    static _jyx_telva_document::tcl::StorableTclObjectSet* list(
        Document* document,
        const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
        return document->getModel(id);
    }
};

TEST_F(FixtureWatchTraceTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    testsupport::ScopedEnv designTool("V2_DESIGN_TOOL", V2_DESIGN_TOOL);
    testsupport::ScopedEnv typesTool("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    {
        SCOPED_TRACE("stopped after elaboration, the run's databases written and loaded");
        TclObject environment = withSessionDatabases(document, V2_SC_FIXTURE,
                                                     listOf({"V2_STOP_AFTER_ELABORATION", "1"}));
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SC_FIXTURE, "100000000", environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(sessionLoadedDesign(document)) << log();
        // The layout the debugger side set is the types database's.
        TclObject layout = gdb->call_ex(listOf({"::v2::watch_layout"}), true);
        EXPECT_NE(text(layout).find("sc_bv_helper::size"), std::string::npos) << text(layout);
    }
    {
        SCOPED_TRACE("run for 25 ns");
        setAll(document, {{"CurrentTime", "0 0"}});
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 25 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
    }
    {
        SCOPED_TRACE("an int, two enumerations and a signal, as gdb prints them");
        struct Case {
            const char* name;        // the object's visible name
            const char* expression;  // what gdb prints for it
            const char* scope;       // gdb's qualifier of a scoped enumerator,
                                     // which the watch's text leaves out
        };
        // clang-format off
        const Case cases[] = {
            {"top.initiator.ticks",   "sc_main::top.initiator.ticks",             ""},
            {"gSmall",                "gSmall",                                   "Small::"},
            {"gLarge",                "gLarge",                                   ""},
            {"top.initiator.counter", "sc_main::top.initiator.counter.m_cur_val", ""},
        };
        // clang-format on
        std::vector<std::string> descriptors;
        for (const Case& c : cases) {
            descriptors.push_back(descriptorOf(document, c.name));
            EXPECT_NE(descriptors.back(), "") << c.name;
        }
        std::vector<ObjRef<KeptWatch>> watches = watchAll(document, descriptors, 'd');
        ASSERT_EQ(watches.size(), descriptors.size());
        for (size_t i = 0; i < watches.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(watches[i]->ready, 1) << log();
            EXPECT_EQ(watches[i]->missing, 0);
            std::string printedValue;
            EXPECT_EQ(testsupport::thrownText([&] {
                          gdb->gdb_cmd_ex("frame function sc_main", true);
                          printedValue = printed(gdb, cases[i].expression);
                      }),
                      "");
            const std::string scope = cases[i].scope;
            if (!scope.empty() && printedValue.compare(0, scope.size(), scope) == 0)
                printedValue.erase(0, scope.size());
            EXPECT_EQ(watches[i]->value(), printedValue);
        }
        EXPECT_NE(watches[0]->value(), "0") << "the clock has ticked";
        gdb->gdb_cmd_ex("frame 0", true);
    }
    {
        SCOPED_TRACE("the session's trace of the counter sets the run-time's trace mark");
        SimulationSession* session = sessionOf(document);
        std::string descriptor = descriptorOf(document, "top.initiator.counter");
        ASSERT_NE(descriptor, "");
        auto output = [&](const std::string& expression) {
            std::string found;
            std::string thrown = testsupport::thrownText([&] {
                found = text(gdb->gdb_cmd_ex(String(("output " + expression).c_str()), true));
            });
            return thrown.empty() ? found : "thrown: " + thrown;
        };
        EXPECT_EQ(output("telva_v2_trace_marks.count"), "0");
        EXPECT_EQ(testsupport::thrownText([&] {
                      _jyx_telva_v2::simulation::TraceModel::of(session)->trace(
                          listOf({TclObject(descriptor.c_str())}));
                  }),
                  "");
        // The trace line goes to the program at the queue's discharge.
        discharge();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        gdb->gdb_cmd_ex("frame function sc_main", true);
        const std::string counter = output("(unsigned long)&top.initiator.counter");
        const std::string value = output("(unsigned long)&top.initiator.counter.m_cur_val");
        gdb->gdb_cmd_ex("frame 0", true);
        const int count = std::atoi(output("telva_v2_trace_marks.count").c_str());
        EXPECT_GE(count, 1) << log();
        int traced = 0;
        for (int i = 0; i < count; ++i) {
            const std::string mark = "telva_v2_trace_marks.marks[" + std::to_string(i) + "]";
            const std::string address = output(mark + ".address");
            // The signal marked by its value, traced (1) and a signal's
            // value (4).
            if (address == value && output(mark + ".flags") == "5") ++traced;
        }
        EXPECT_EQ(traced, 1) << "counter at " << counter << ", its value at " << value;
        EXPECT_TRUE(list(document, SimInterfaces::TraceList)->contains(descriptor.c_str()));
        // Made at the stop's time, which the stop's progress report gave.
        EXPECT_EQ(gdb_test::readFile(get_transcript_file_name(session).c_str()),
                  "@25 trace (module)top.(module)initiator.(primchannel)counter\n");
    }
    long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
