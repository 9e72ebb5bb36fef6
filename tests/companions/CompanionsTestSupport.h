// Shared fixture of the companion tests: the simulation fixture
// (tests/simulation/SimulationTestSupport.h: documents, the connection
// manager, a debugger session over the logging companion) with Tk loaded
// when there is a display (CTest runs these tests on a virtual display of
// their own), a watcher of Tk's message boxes that records each box and
// answers it as told, the stand-ins of v2home/bin started as the program
// starts companions, and the installation root at the stand-in v2home (so the
// waveform viewer is v2home/jre/bin/java, which runs bin/wave_viewer.tcl).
//
// Message boxes are answered by writing ::tk::Priv(button), the variable
// Tk's message box waits on, from a timer that runs in the box's own loop
// (::boxes::expect ANSWERS): the watcher wraps tk_messageBox, records each
// box with its message and the time it opened, and writes the next answer
// ("yes" when none is left), or, for the answer "leave", leaves the box open
// (something else must close it). The periods
// of the external controls' steps are shortened tenfold unless a test says
// otherwise.
//
// Every companion a test starts is killed by its process id at the end; every
// wait is bounded.
#ifndef TESTS_COMPANIONS_COMPANIONSTESTSUPPORT_H
#define TESTS_COMPANIONS_COMPANIONSTESTSUPPORT_H

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "companions/external/TimeoutWaits.h"
#include "companions/wave/WaveConnection.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ScopedEnv.h"

namespace companions_test {

using namespace simulation_test;

// A box seen by the watcher: its message and when it opened (ms).
struct SeenBox {
    std::string message;
    long long seenAt;
};

class CompanionsTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        root.reset(new testsupport::ScopedEnv("V2_INSTALLATION_ROOT",
                                              (project_test::sourceDir() + "/v2home").c_str()));
        viewerLog = dir.path("viewer.log");
        viewerLogEnv.reset(new testsupport::ScopedEnv("V2_WAVE_VIEWER_LOG", viewerLog.c_str()));
        _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(10);
        const char* display = std::getenv("DISPLAY");
        hasTk = display != nullptr && *display != '\0';
        if (hasTk) {
            // Tk reads its options from ::argv: it gets none.
            run("set ::savedArgv [expr {[info exists ::argv] ? $::argv : {}}]\n"
                "set ::argv {}\n"
                "package require Tk\n"
                "set ::argv $::savedArgv\n"
                "wm withdraw .\n");
            run(kBoxWatcher);
        }
    }

    void TearDown() override {
        _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(1);
        // The viewer was started by the shell in the background: its process
        // id is the one its connection reported.
        _jyx_telva_wave::WaveConnection* wave = _jyx_telva_wave::WaveConnection::get(true);
        if (wave != nullptr && wave->getPid() > 0) killStandIn(wave->getPid());
        for (long pid : viewerPids) killStandIn(pid);
        SimulationTest::TearDown();
        viewerLogEnv.reset();
        root.reset();
    }

    using SimulationTest::run;
    std::string run(const std::string& script) { return SimulationTest::run(script.c_str()); }

    // Fails the test unless Tk is there.
    void requireTk() {
        if (!hasTk) FAIL() << "this test needs a display (run it through CTest)";
    }

    // Starts `tclsh v2home/bin/SCRIPT ARGUMENTS...` in the background inside
    // a CompanionEnvironment, as the program starts companions; its process
    // id, killed at the end of the test.
    long startStandIn(const std::string& script, const std::vector<std::string>& arguments) {
        _jyx_telva_tcl::net::CompanionEnvironment environment;
        TclObject command;
        command << "exec" << V2_TCLSH
                << (project_test::sourceDir() + "/v2home/bin/" + script).c_str();
        for (const std::string& argument : arguments) command << argument.c_str();
        command << "&";
        long pid = command.eval_ex().getElement(0).getLong(-1);
        net_test::CompanionRunner::startedProcesses().push_back(pid);
        return pid;
    }

    // The library connection object of the next companion of type `type`
    // (at most 10 s).
    TclObject waitForConnection(const char* type) {
        TclObject wait;
        wait << "::Application::wait_for_connection" << type << 10000;
        return wait.eval_ex();
    }

    static void killStandIn(long pid) {
        if (pid > 0) kill(pid_t(pid), SIGTERM);
    }

    // From now on, answers the boxes in turn with `answers` ("yes", "no",
    // or "leave": left open), recording every box.
    void expectBoxes(const std::vector<std::string>& answers) {
        TclObject words;
        words.makeEmptyList();
        for (const std::string& answer : answers) words << answer.c_str();
        TclObject command;
        command << "::boxes::expect" << words;
        command.eval_ex();
    }

    // The boxes seen so far, in order.
    std::vector<SeenBox> seenBoxes() {
        std::vector<SeenBox> boxes;
        TclObject seen = TclObject("::boxes::seen").getValueFromVariable("::boxes::seen");
        for (int i = 0; i < seen.getElementCount(); ++i) {
            TclObject box = seen.getElement(i);
            boxes.push_back(
                SeenBox{box.getElement(0).getString(), box.getElement(1).getLongLong(0)});
        }
        return boxes;
    }

    // The current time as the watcher writes it (ms).
    static long long now() { return TclObject::evalString("clock milliseconds").getLongLong(0); }

    bool hasTk = false;
    std::string viewerLog;
    std::vector<long> viewerPids;

  private:
    // The message-box watcher (see the file comment).
    static constexpr const char* kBoxWatcher = R"TCL(
namespace eval ::boxes {
    variable answers {}
    variable seen {}
    # The number of the last box opened, and of the box open now (0: none).
    variable count 0
    variable open 0
}
proc ::boxes::expect {answers} {
    set ::boxes::answers $answers
    set ::boxes::seen {}
}
# Tk's message box, recorded when it opens and answered from its own loop.
rename ::tk_messageBox ::boxes::TkMessageBox
proc ::tk_messageBox {args} {
    set number [incr ::boxes::count]
    lappend ::boxes::seen [list [dict get $args -message] [clock milliseconds]]
    set answer [lindex $::boxes::answers 0]
    set ::boxes::answers [lrange $::boxes::answers 1 end]
    # A box no test expected stops its wait rather than hang the test.
    if {$answer eq ""} {
        set answer yes
    }
    if {$answer ne "leave"} {
        after 20 [list ::boxes::Answer $number $answer]
    }
    set ::boxes::open $number
    try {
        return [::boxes::TkMessageBox {*}$args]
    } finally {
        set ::boxes::open 0
    }
}
# Answers box `number` once it waits for its button (never a later box).
proc ::boxes::Answer {number answer} {
    if {$::boxes::open != $number} {
        return
    }
    if {[winfo exists .__tk__messagebox.msg]} {
        set ::tk::Priv(button) $answer
    } else {
        after 10 [list ::boxes::Answer $number $answer]
    }
}
)TCL";

    std::unique_ptr<testsupport::ScopedEnv> root;
    std::unique_ptr<testsupport::ScopedEnv> viewerLogEnv;
};

}  // namespace companions_test

#endif  // TESTS_COMPANIONS_COMPANIONSTESTSUPPORT_H
