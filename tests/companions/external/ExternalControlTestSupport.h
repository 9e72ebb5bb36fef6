// Support of the external-control tests: a simulation whose debugger session
// runs over the logging companion, the script library's external
// start/quit/break procedures played by recording stand-ins (a test may make
// the start or quit procedure run a script with $connection, the debugger's
// connection, first), a writer of ResimulateTrigger that answers a control's
// wait, and a counter of the control's notifications.
#ifndef TESTS_COMPANIONS_EXTERNAL_EXTERNALCONTROLTESTSUPPORT_H
#define TESTS_COMPANIONS_EXTERNAL_EXTERNALCONTROLTESTSUPPORT_H

#include "companions/CompanionsTestSupport.h"
#include "companions/external/ExternalSimulationControl.h"

namespace companions_test {

using _jyx_telva_v2::external_simulation_control::ExternalSimulationControlListener;
typedef ExternalSimulationControl::ResimulateResult ResimulateResult;

class CountingControlListener : public ExternalSimulationControlListener {
  public:
    void fire(const Event&) override { ++events; }
    int events = 0;
};

class ExternalControlTest : public CompanionsTest {
  protected:
    void SetUp() override {
        CompanionsTest::SetUp();
        run(kNetProcedures);
    }

    // A simulation over the logging companion, its target alive.
    void startSimulation() {
        document = makeOpenSimulation(dir.path("requests.log"));
        session = sessionOf(document);
        gdb = gdbOf(document);
        setDebuggerState(gdb, false, true);
        ASSERT_TRUE(gdb->isTargetAlive());
        connection = gdb->getTclConnectionName().c_str();
        trigger = session->getResimulateTrigger()->getVariableName().c_str();
        newRequests();
    }

    // The calls of the script library's stand-ins, in order.
    std::string netCalls() { return run("set ::v2::main::Net::calls"); }
    // What the start or quit procedure runs first ($connection: the
    // debugger's connection).
    void netScript(const std::string& script) {
        run("set ::v2::main::Net::script " + text(listOf({script.c_str()})));
    }
    // Makes the companion answer the requests that hold `pattern` by
    // running `script` (its result the answer); others as before.
    void companionAnswers(const std::string& pattern, const std::string& script) {
        std::string body = "if {[string match " + text(listOf({pattern.c_str()})) + " $e]} {" +
                           script + "}\nreturn $::v2::gdb::answer";
        gdb->getConnection()->call(
            listOf({"proc", "::v2::gdb::gui_tcl_call", "e w", body.c_str()}));
        newRequests();
    }
    // Writes `value` into ResimulateTrigger `delay` ms after the control
    // empties it (the start of a new run writes "ok" so).
    void answerTrigger(const std::string& value, int delay) {
        run("::test::writeWhenEmpty " + trigger + " " + text(listOf({value.c_str()})) + " " +
            std::to_string(delay));
    }
    std::string triggerValue() { return run("set " + trigger); }

    Document* document = nullptr;
    SimulationSession* session = nullptr;
    GdbSession* gdb = nullptr;
    std::string connection;
    std::string trigger;

  private:
    static constexpr const char* kNetProcedures = R"TCL(
namespace eval ::v2::main::Net {
    variable calls {}
    variable script {}
}
proc ::v2::main::Net::start_external_resimulating {connection} {
    lappend ::v2::main::Net::calls [list start_external_resimulating $connection]
    eval $::v2::main::Net::script
}
proc ::v2::main::Net::start_external_quiting {connection} {
    lappend ::v2::main::Net::calls [list start_external_quiting $connection]
    eval $::v2::main::Net::script
}
proc ::v2::main::Net::break_external_resimulating {connection} {
    lappend ::v2::main::Net::calls [list break_external_resimulating $connection]
}
namespace eval ::test {}
proc ::test::writeWhenEmpty {variable value delay} {
    trace add variable $variable write [list ::test::OnWrite $variable $value $delay]
}
proc ::test::OnWrite {variable value delay args} {
    if {[set $variable] eq ""} {
        trace remove variable $variable write [list ::test::OnWrite $variable $value $delay]
        after $delay [list set $variable $value]
    }
}
)TCL";
};

}  // namespace companions_test

#endif  // TESTS_COMPANIONS_EXTERNAL_EXTERNALCONTROLTESTSUPPORT_H
