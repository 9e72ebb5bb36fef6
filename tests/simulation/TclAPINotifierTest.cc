// The status notifier: coalesced deliveries in slot order, values read at
// sending time, nothing without a session.
#include <string>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TclAPINotifier.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TclAPINotifier;

class TclAPINotifierTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        _jyx_telva_v2::simulation::initTclAPI();
        run("set ::heard {}\n"
            "proc ::listen {args} {lappend ::heard $args}\n"
            "jyx_telva_add_simulation_listener ::listen");
    }

    // The main document's settings that the notifier reports, as the
    // application's main document has them.
    void addMainSettings() {
        main->addModel(_jyx_telva_v2::Interfaces::AcquireMode,
                       new _jyx_telva_document::tcl::StringVariableModel(
                           String("::test_acquire_mode"), "acquire_only"));
        main->addModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis,
                       new _jyx_telva_document::tcl::BooleanVariableModel(
                           String("::test_accelerate_analysis"), false));
    }

    // The deliveries since the last call, one list each: the session's
    // number, then the notifications.
    std::string heard() { return run("set h $::heard; set ::heard {}; set h"); }

    static std::string number(Document* document) {
        return std::to_string(sessionOf(document)->getSessionNumber());
    }
};

TEST_F(TclAPINotifierTest, ChangesBeforeOneDischargeAreOneDeliveryInSlotOrder) {
    addMainSettings();
    Document* document = makeSimulation();
    discharge();
    heard();
    // Three time changes: one notification with the last value, printed in
    // the session's time parameters (1 ps ticks, 1 ns default unit).
    set(document, SimInterfaces::CurrentTime, "1000 0 0");
    set(document, SimInterfaces::CurrentTime, "2000 0 0");
    set(document, SimInterfaces::CurrentTime, "5000 0 2");
    EXPECT_EQ(heard(), "") << "nothing before the discharge";
    discharge();
    EXPECT_EQ(heard(), "{" + number(document) + " {current_time {{5000 0 2} {5.000 ns (2)}}}}");
    // Changes in reverse slot order arrive in slot order, each once. The
    // stack's change moves the file and line through their deferred link in
    // the same discharge: that change joins the delivery, and the notifier,
    // scheduled again by it, delivers once more with nothing flagged.
    run("set ::test_accelerate_analysis 1");
    set(document, SimInterfaces::WaveInfoList, "w1");
    set(document, SimInterfaces::RestBreakpointList, "r1");
    set(document, SimInterfaces::BreakpointList, "b1");
    set(document, SimInterfaces::CurrentStackLevel, "3");
    set(document, SimInterfaces::CurrentStack, "s1");
    set(document, SimInterfaces::CurrentStack, "s2");
    discharge();
    EXPECT_EQ(heard(), "{" + number(document) +
                           " {stack s2} {stacklevel 3} {current_breakpoints b1}"
                           " {scheduled_breakpoints r1} {current_file_and_line 0} {wave_list w1}"
                           " {accelerate_analysis 1}} " +
                           number(document));
    // The acquire mode is told with its value.
    run("set ::test_acquire_mode acquire_and_trace");
    discharge();
    EXPECT_EQ(heard(), "{" + number(document) + " {acquire_mode acquire_and_trace}}");
}

TEST_F(TclAPINotifierTest, TheDebuggerStatusIsReadWhenSending) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    discharge();
    heard();
    GdbSession* gdb = gdbOf(document);
    setDebuggerState(gdb, true, true);
    setDebuggerState(gdb, false, true);
    discharge();
    std::string told = heard();
    EXPECT_NE(told.find("{gdb_status {-alive 1 -busy 0 -target-alive 1 -ipc-busy 0}}"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("gdb_status", told.find("gdb_status") + 1), std::string::npos)
        << "once: " << told;
}

TEST_F(TclAPINotifierTest, TheCurrentProcessSendsTheListThenThePaths) {
    Document* document = makeSimulation();
    discharge();
    heard();
    auto* model = dynamic_cast<_jyx_telva_v2::simulation::CurrentProcessModelInterface*>(
        document->getModel(SimInterfaces::CurrentProcess));
    ASSERT_NE(model, nullptr);
    model->notifyListeners(_jyx_telva_v2::simulation::CurrentProcessChangedEvent{});
    discharge();
    // No design: an empty list and empty paths.
    EXPECT_EQ(heard(), "{" + number(document) + " {process_list {}} {current_process {{} {}}}}");
}

TEST_F(TclAPINotifierTest, EveryRunDeliversAndNothingWithoutASession) {
    Document* document = makeSimulation();
    discharge();
    heard();
    // A run with nothing flagged still calls the listeners with the number.
    ObjRef<TclAPINotifier> notifier(new TclAPINotifier(document));
    notifier->run(document);
    EXPECT_EQ(heard(), number(document));
    notifier->run(nullptr);
    EXPECT_EQ(heard(), "");
    // A document without a session: nothing is watched, nothing sent.
    ObjRef<Document> plain(new Document(SimInterfaces::DocumentTypeSimulation, "Plain"));
    ObjRef<TclAPINotifier> idle(new TclAPINotifier(plain));
    idle->run(plain);
    EXPECT_EQ(heard(), "");
}

}  // namespace
}  // namespace simulation_test
