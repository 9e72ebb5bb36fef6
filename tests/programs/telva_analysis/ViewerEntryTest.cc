// The analysis viewer's entry, through the program telva_analysis: the
// usage text on a help request, slave mode, a normal start, a missing
// start-up file, and the viewer run end to end on two sample runs through
// the script library's launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;
using testsupport::TempDir;

// The usage text, written out here so that a change of the program's shows.
const char kUsage[] =
    "Usage:\n"
    "telva_analysis \\\n"
    "\t[simulation_directory] \n"
    "\t[simulation_directory2] \n"
    "\t[-session session-path] \n"
    "\t[-help]\n"
    "\twhere:\n"
    "\tsimulation_directory and simulation_directory2 are paths for simulation directories,\n"
    "\tAnalysis window has a place for two simulation directories marked as A and B.\n"
    "\tif no argument specified, Analysis window will open with no simulation directory,\n"
    "\tbut it can be specified in the window itself.\n"
    "\tif one simulation directory is specified it will be places in A, if both specified it "
    "will populate A and B.\n"
    " \t-session <session-path> opens the Analysis window with the specified session loaded.\n";

std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The environment of a start of the program: the stand-in installation and
// a generic directory whose tcl/run.tcl is `script`.
std::string environment(const TempDir& generic, const std::string& script) {
    std::string tcl = generic.path("tcl");
    testsupport::runProgram("mkdir -p " + shellWord(tcl));
    EXPECT_TRUE(testsupport::writeFile(tcl + "/run.tcl", script));
    return "V2_HOME=" + shellWord(std::string(V2_SOURCE_DIR) + "/v2home") +
           " TELVA_GENERIC_DIR=" + shellWord(generic.path()) +
           " V2_TOOLS_DIRECTORY=" + shellWord(generic.path("no-v2tools"));
}

// The virtual display the program runs on, one of its own per start
// (tests/support/virtual-display.sh), with the leak checker of sanitizer
// builds told to ignore the system libraries' own leaks, as the other Tk
// tests do.
std::string underDisplay() {
    return "LSAN_OPTIONS=suppressions=" +
           shellWord(std::string(V2_SOURCE_DIR) + "/tests/tcl/lsan-system-libraries.supp") + " " +
           shellWord(V2_VIRTUAL_DISPLAY) + " -s '-screen 0 1280x900x24' ";
}

// The two sample runs of a small system on chip (tools/v2-sample-data) as
// the simulation directories `a` and `b`.
void makeSampleRuns(const std::string& a, const std::string& b) {
    for (const auto& [description, directory] :
         {std::pair<std::string, std::string>{"soc-a.txt", a}, {"soc-b.txt", b}}) {
        ProgramRun made = runProgram(
            shellWord(V2_SAMPLE_DATA_TOOL) + " " +
            shellWord(std::string(V2_SOURCE_DIR) + "/tools/v2-sample-data/" + description) + " " +
            shellWord(directory) + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
    }
}

TEST(ViewerEntryTest, HelpRequestPrintsTheUsageByteForByte) {
    for (const char* value : {"1", "", "yes"}) {
        SCOPED_TRACE(value);
        ProgramRun run = runProgram("V2_HELP_REQUESTED=" + shellWord(value) + " " +
                                    shellWord(V2_ANALYSIS_PROGRAM) + " /some/run -session x");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kUsage);
    }
}

// Slave mode (a connection to the master application at start-up) only
// with a non-empty MASTER_SERVER_PORT (nothing listens on port 1 here); the
// start without the variable is the normal start below. Both starts share
// one virtual display.
TEST(ViewerEntryTest, SlaveModeOnlyWithANonEmptyMasterPort) {
    TempDir generic;
    std::string env = environment(generic, "puts started\nexit 5\n");
    std::string program = env + " " + shellWord(V2_ANALYSIS_PROGRAM);
    // The program's own error output joins its output inside the shell;
    // the display's messages stay on the run's error output.
    std::string script = "exec 2>&1; env MASTER_SERVER_PORT= " + program + "; echo status $?; " +
                         "env MASTER_SERVER_PORT=1 " + program + "; echo status $?";
    ProgramRun run = runProgram(underDisplay() + "sh -c " + shellWord(script));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "started\n"
              "status 5\n"
              "Could not connect to 127.0.0.1 port 1: couldn't open socket: connection "
              "refused\n"
              "status 1\n");
}

TEST(ViewerEntryTest, NormalStartBuildsTheMainDocumentAndLeavesTheArgumentsToTheScripts) {
    TempDir generic;
    std::string env = environment(generic, R"(
        set main [::Document::getMainDocument]
        puts "application [::Application::getCurrentApplicationName]"
        puts "arguments [lrange $::libc_argv 1 end] tk [llength $::argv]"
        puts "command [::Document::isOwnCommandName $main OpenNewAnalysisWindowCommand]"
        foreach name {DocumentStdout DocumentStderr LastCommandResult CurrentTopWindowWidgetName
                XCoordAnalysis YCoordAnalysis WindowWidthAnalysis WindowHeightAnalysis} {
            lappend values [set [::Document::getModelVariableName $main $name]]
        }
        puts "variables $values"
        exit 5
    )");
    ProgramRun run = runProgram(
        "env -u MASTER_SERVER_PORT V2_HELP_REQUESTED=0 " + env + " " + underDisplay() + "sh -c " +
        shellWord("exec 2>&1; exec " + shellWord(V2_ANALYSIS_PROGRAM) + " /runs/a /runs/b"));
    EXPECT_EQ(run.status, 5) << run.out;
    EXPECT_EQ(run.out,
              "application Analysis_Viewer\n"
              "arguments /runs/a /runs/b tk 0\n"
              "command 1\n"
              "variables {} {} {} {} 0 0 0 0\n");
}

TEST(ViewerEntryTest, AMissingStartUpFileIsReported) {
    TempDir work;
    const std::string generic = work.path("generic");
    ProgramRun run = runProgram("V2_HOME=" + shellWord(std::string(V2_SOURCE_DIR) + "/v2home") +
                                " TELVA_GENERIC_DIR=" + shellWord(generic) + " " + underDisplay() +
                                shellWord(V2_ANALYSIS_PROGRAM) + " 2>&1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Cannot start the analysis viewer: its start-up script \"" + generic +
                           "/tcl/run.tcl\" cannot be read"),
              std::string::npos)
        << run.out;
}

// The viewer as a user starts it: the launcher, the program, the library's
// start-up file and the window's view on two runs written by the
// sample-data tool; a probe sourced after the start-up file reports what the
// window shows once it is still, adds an instance, its attribute and its
// socket, reports the lines their graphs draw (before and after a zoom),
// then closes the window, which ends the stand-alone viewer with status 0.
TEST(ViewerEntryTest, TheViewerOpensTwoRunsEndToEnd) {
    TempDir work;
    std::string a = work.path("soc-a.sim");
    std::string b = work.path("run b.sim");
    ASSERT_NO_FATAL_FAILURE(makeSampleRuns(a, b));
    TempDir generic;
    std::string env = environment(generic, R"(
        source [file join $::env(V2_HOME) tcl run.tcl]
        # An error of the probe, or no end within five minutes, ends the viewer
        # (a dialog would wait for a click).
        proc bgerror {message} {
            puts "error: $message"
            exit 7
        }
        after 300000 {
            puts "timed out"
            exit 3
        }
        set w [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
        set doc [$w cget -docID]
        proc value {name} {
            return [set [::Document::getModelVariableName $::doc $name]]
        }
        # Still: the view's interval has settled into the long values.
        proc probe {tries} {
            set top [value WidgetName]
            if {$tries > 0 && ([value LongViewEndTime] == 0 || ![winfo ismapped $top])} {
                after 50 [list probe [expr {$tries - 1}]]
                return
            }
            update
            puts "title [string map [list $::env(RUN_A) A $::env(RUN_B) B] [wm title $top]]"
            puts "sides [value A_SimOn] [value B_SimOn] [expr {[value B_SimPath] eq $::env(RUN_B)}]"
            puts "run [value TotalRuntimeStr] view [value ViewStartTimeStr] [value ViewEndTimeStr]"
            set graphs 0
            foreach unit {ThroughputData Power Attribute Ratio Latency} {
                incr graphs [expr {[winfo class [graphOf $unit]] eq "Graph"}]
            }
            puts "graphs $graphs"
            # An instance, its attribute and its socket added and their graphs
            # shown as the tables' Add does: their lines are drawn on both sides.
            set added {{top cpu0} {top cpu0 load} {top cpu0 isock}}
            foreach {name value} [list AddedObjectsAccumulated $added DescriptorList $added \
                                      ShowPower 1 ShowAttribute 1 ShowThroughputData 1] {
                set [::Document::getModelVariableName $::doc $name] $value
            }
            drawn 400
        }
        proc graphOf {unit} {
            set unitDoc [::Document::getSubdocument $::doc DocumentTypeAnalysis$unit]
            return [set [::Document::getModelVariableName $unitDoc BltplotWidget]]
        }
        # Whether UNIT's graph is on the screen, its elements and, of those,
        # the ones whose values (the vector they draw from) have at least two
        # points and one above 0.
        proc lines {unit} {
            set graph [graphOf $unit]
            update idletasks
            set elements [$graph element names]
            set withData 0
            foreach element $elements {
                set y [$graph element cget $element -ydata]
                set values [expr {[llength [info commands $y]] ? [$y range 0 end] : $y}]
                # (BLT replaces the math function max with its vectors' own.)
                set above [llength [lsearch -all -regexp $values {^[0-9.]*[1-9]}]]
                if {[llength $values] >= 2 && $above > 0} {
                    incr withData
                }
            }
            return "[winfo ismapped $graph] [llength $elements] $withData"
        }
        set units {Power Attribute ThroughputData}
        proc drawn {tries} {
            set counts [lmap unit $::units {lines $unit}]
            # Until every graph is on the screen with elements.
            if {$tries > 0 && [lsearch -not -regexp $counts {^1 [1-9]}] >= 0} {
                after 50 [list drawn [expr {$tries - 1}]]
                return
            }
            after 300 {
                foreach unit $::units {
                    puts "lines $unit [lines $unit]"
                }
                ::Document::runCommand $::doc ZoomInCommand
                after 500 {
                    puts "zoomed [value ViewStartTimeStr] [value ViewEndTimeStr]"
                    puts "zoomed lines [lmap unit $::units {lines $unit}]"
                    ::Document::runCommand $::doc DestroyAnalysisWindow
                    puts "still running"
                    exit 9
                }
            }
        }
        probe 400
    )");
    ProgramRun run =
        runProgram("RUN_A=" + shellWord(a) + " RUN_B=" + shellWord(b) + " TELVA_ANALYSIS_PROGRAM=" +
                   shellWord(V2_ANALYSIS_PROGRAM) + " " + env + " " + underDisplay() +
                   shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer") + " " +
                   shellWord(a) + " " + shellWord(b) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("title Analysis1 : A , B\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sides 1 1 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("run 2 us view 0 2 us\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("graphs 5\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("zoomed 500 ns 1.5 us\n"), std::string::npos) << run.out;
    // Each graph is shown and draws one line per run, and both carry values.
    for (const char* unit : {"Power", "Attribute", "ThroughputData"})
        EXPECT_NE(run.out.find("lines " + std::string(unit) + " 1 2 2\n"), std::string::npos)
            << run.out;
    EXPECT_NE(run.out.find("zoomed lines {1 2 2} {1 2 2} {1 2 2}\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("still running"), std::string::npos) << run.out;
}

// No other client of the display runs Tcl in the viewer through Tk's send:
// a second interpreter on the same display reaches a control application
// there, but not the viewer, which is not among the display's
// interpreters.
TEST(ViewerEntryTest, ASecondInterpretersSendIsRefused) {
    TempDir work;
    TempDir generic;
    std::string env =
        environment(generic,
                    "source [file join $::env(V2_HOME) tcl run.tcl]\n"
                    "source {" +
                        std::string(V2_SOURCE_DIR) +
                        "/tests/support/send-probe.tcl}\n"
                        "after 300000 {puts {timed out}; exit 3}\n"
                        "sendProbe {" +
                        work.path() + "} {apply {{report} {puts $report; exit 0}}}\n");
    ProgramRun run = runProgram("env -u MASTER_SERVER_PORT " + env + " " + underDisplay() +
                                shellWord(V2_ANALYSIS_PROGRAM) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("control 0 reached\nprogram 1 {no application named \""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nlisted 0\nreached 0\n"), std::string::npos) << run.out;
}

TEST(ViewerEntryTest, TheLauncherAsksForHelp) {
    ProgramRun run = runProgram(
        "TELVA_ANALYSIS_PROGRAM=" + shellWord(V2_ANALYSIS_PROGRAM) + " " +
        shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer") + " /runs/a -help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, kUsage);
}

// What the scenario scripts below share: the window of the viewer, its
// variables, waiting through the event loop, and the state a session keeps.
const char kScenarioHelpers[] = R"(
    source [file join $::env(V2_HOME) tcl run.tcl]
    set doc [[lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0] \
                 cget -docID]
    proc value {name {document ""}} {
        if {$document eq ""} {
            set document $::doc
        }
        return [set [::Document::getModelVariableName $document $name]]
    }
    proc pause {ms} {
        after $ms {set ::paused 1}
        vwait ::paused
    }
    # Waits until CONDITION holds, then lets the deferred work finish; a
    # step that never gets there ends the viewer with status 3.
    proc waitFor {what condition} {
        for {set i 0} {$i < 600} {incr i} {
            if {[uplevel #0 [list expr $condition]]} {
                pause 300
                return
            }
            pause 50
        }
        puts "timed out: $what"
        exit 3
    }
    proc state {} {
        set shown {}
        foreach name {A_SimOn B_SimOn DescriptorList AddedObjectsAccumulated ShowPower
                ShowAttribute ShowDesignTree ShowGraphsView ShowReportView CurrentReportTable
                ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr LongViewStartTime
                LongViewEndTime LongViewIntervalTime} {
            lappend shown "$name=[value $name]"
        }
        lappend shown "runs=[expr {[value A_SimPath] eq $::env(RUN_A)}][expr {
            [value B_SimPath] eq $::env(RUN_B)}]"
        return [join $shown "; "]
    }
    waitFor "the window" {[value LongViewEndTime] > 0 && [winfo ismapped [value WidgetName]]}
    set top [value WidgetName]
)";

// The scenario a new user follows: the viewer on two sample runs, objects
// added from the design tree, a zoom and a scroll, the session saved through
// its dialog, the viewer closed; then the viewer started again on the saved
// session, which restores the runs, the objects, the views and the time
// range. The second start leaves a picture of the screen among the build's
// artifacts (artifacts/viewer-session.png).
TEST(ViewerEntryTest, ASessionSavedInTheViewerReopensWithItsRunsObjectsAndView) {
    TempDir work;
    std::string a = work.path("soc-a.sim");
    std::string b = work.path("run b.sim");
    ASSERT_NO_FATAL_FAILURE(makeSampleRuns(a, b));
    std::string sessions = work.path("sessions");
    runProgram("mkdir -p " + shellWord(sessions));
    std::string shot = std::string(V2_ARTIFACT_DIR) + "/viewer-session.png";
    runProgram("mkdir -p " + shellWord(V2_ARTIFACT_DIR) + " && rm -f " + shellWord(shot));
    std::string common = "RUN_A=" + shellWord(a) + " RUN_B=" + shellWord(b) +
                         " SESSIONS=" + shellWord(sessions) + " SHOT=" + shellWord(shot) +
                         " TELVA_ANALYSIS_PROGRAM=" + shellWord(V2_ANALYSIS_PROGRAM) + " ";
    std::string launcher = shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer");

    TempDir first;
    std::string firstScript = std::string(kScenarioHelpers) + R"(
        # The design tree: open top and cpu0, select cpu0 and its load, Add.
        set table [::Document::getSubdocument $doc DocumentTypeTreeSummary]
        set tree [::Document::getModelVariableName $table Tree]
        set path [value TreeTableWidget $table]
        proc row {names} {
            set node 0
            foreach name $names {
                set node [$::tree findchild $node $name]
                if {$node eq "" || $node < 0} {
                    return -1
                }
            }
            return $node
        }
        $path open [row top]
        waitFor "the rows of top" {[row {top cpu0}] >= 0}
        $path open [row {top cpu0}]
        waitFor "the rows of cpu0" {[row {top cpu0 load}] >= 0}
        focus $path
        $path selection clearall
        $path selection set [row {top cpu0}]
        $path selection set [row {top cpu0 load}]
        pause 200
        $top.summary.buttons.addObjectsCommand invoke
        waitFor "the objects" {[llength [value DescriptorList]] == 2}
        $top.menu.zoom invoke "Zoom in"
        waitFor "the zoom" {[value ViewStartTimeStr] ne "0"}
        $top.menu.zoom invoke "Scroll right"
        pause 500
        # Save session: the dialog asks for a name and a directory.
        $top.menu.file invoke "Save session"
        waitFor "the save dialog" {[winfo exists .saveSession0]}
        .saveSession0.body.name insert end tour
        .saveSession0.body.directory delete 0 end
        .saveSession0.body.directory insert end $::env(SESSIONS)
        .saveSession0.buttons.ok invoke
        waitFor "the session" {[file isdirectory [file join $::env(SESSIONS) tour.ans]]}
        puts "status [value StatusText]"
        puts "saved [state]"
        $top.menu.file invoke Close
        pause 3000
        puts "still running"
        exit 9
    )";
    ProgramRun saved = runProgram(common + environment(first, firstScript) + " " + underDisplay() +
                                  launcher + " " + shellWord(a) + " " + shellWord(b) + " 2>&1");
    ASSERT_EQ(saved.status, 0) << saved.out;
    std::string status = "status \t Session: " + sessions + "/tour\n";
    EXPECT_NE(saved.out.find(status), std::string::npos) << saved.out;

    TempDir second;
    std::string secondScript = std::string(kScenarioHelpers) + R"(
        waitFor "the restored objects" {[llength [value DescriptorList]] == 2}
        puts "restored [state]"
        puts "dirty [value IsDirty] session [expr {
            [value SessionPath] eq [file join $::env(SESSIONS) tour]}]"
        update
        exec import -window root $::env(SHOT)
        $top.menu.file invoke Close
        pause 3000
        puts "still running"
        exit 9
    )";
    ProgramRun restored =
        runProgram(common + environment(second, secondScript) + " " + underDisplay() + launcher +
                   " -session " + shellWord(sessions + "/tour.ans") + " 2>&1");
    ASSERT_EQ(restored.status, 0) << restored.out;

    // The state as saved, line for line as restored.
    auto line = [](const std::string& out, const std::string& key) {
        std::string text = "\n" + out;
        size_t at = text.find("\n" + key + " ");
        if (at == std::string::npos) return std::string();
        size_t begin = at + key.size() + 2;
        return text.substr(begin, text.find('\n', begin) - begin);
    };
    std::string before = line(saved.out, "saved");
    std::string after = line(restored.out, "restored");
    ASSERT_FALSE(before.empty()) << saved.out;
    EXPECT_EQ(after, before) << restored.out;
    EXPECT_NE(before.find("DescriptorList={top cpu0} {top cpu0 load}"), std::string::npos)
        << before;
    EXPECT_NE(before.find("runs=11"), std::string::npos) << before;
    EXPECT_EQ(before.find("ViewStartTimeStr=0;"), std::string::npos) << before;
    EXPECT_NE(restored.out.find("dirty 0 session 1\n"), std::string::npos) << restored.out;
    EXPECT_EQ(restored.out.find("still running"), std::string::npos) << restored.out;
    EXPECT_GT(testsupport::fileSize(shot), 0) << shot;
}

// A session saved by a viewer started in the folder of the runs, on run
// paths relative to it, and reopened by a viewer started in another folder
// (`-session` with the session's full path): both sides open their runs,
// which the session names by their absolute paths.
TEST(ViewerEntryTest, ASessionSavedOnRelativeRunPathsReopensFromAnotherFolder) {
    TempDir work;
    std::string runs = work.path("runs");
    runProgram("mkdir -p " + shellWord(runs) + " " + shellWord(work.path("sessions")) + " " +
               shellWord(work.path("elsewhere")));
    ASSERT_NO_FATAL_FAILURE(makeSampleRuns(runs + "/soc-a.sim", runs + "/run b.sim"));
    std::string common = "SESSIONS=" + shellWord(work.path("sessions")) +
                         " TELVA_ANALYSIS_PROGRAM=" + shellWord(V2_ANALYSIS_PROGRAM) + " ";
    std::string launcher = shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer");
    const char* sides = R"(
        foreach name {A_SimPath B_SimPath A_SimMessage B_SimMessage} {
            puts "$name=[value $name]"
        }
    )";

    TempDir first;
    std::string firstScript = std::string(kScenarioHelpers) + sides + R"(
        ::Document::runCommand $doc SaveAnalysisSessionCommand             ResultDirectoryArg $::env(SESSIONS) ResultSessionNameArg day1
        puts "saved [file isdirectory [file join $::env(SESSIONS) day1.ans]]"
        $top.menu.file invoke Close
        pause 3000
        exit 9
    )";
    ProgramRun saved = runProgram("cd " + shellWord(work.path()) + " && " + common +
                                  environment(first, firstScript) + " " + underDisplay() +
                                  launcher + " runs/soc-a.sim 'runs/run b.sim' 2>&1");
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_NE(saved.out.find("A_SimPath=runs/soc-a.sim\n"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("saved 1\n"), std::string::npos) << saved.out;

    TempDir second;
    std::string secondScript = std::string(kScenarioHelpers) + R"(
        waitFor "the session's runs" {[value A_SimPath] ne "" && [value B_SimPath] ne ""}
    )" + sides + R"(
        $top.menu.file invoke Close
        pause 3000
        exit 9
    )";
    ProgramRun reopened =
        runProgram("cd " + shellWord(work.path("elsewhere")) + " && " + common +
                   environment(second, secondScript) + " " + underDisplay() + launcher +
                   " -session " + shellWord(work.path("sessions") + "/day1.ans") + " 2>&1");
    ASSERT_EQ(reopened.status, 0) << reopened.out;
    for (const std::string& line :
         {"A_SimPath=" + runs + "/soc-a.sim\n", "B_SimPath=" + runs + "/run b.sim\n",
          std::string("A_SimMessage=\n"), std::string("B_SimMessage=\n")})
        EXPECT_NE(reopened.out.find(line), std::string::npos) << line << reopened.out;
}

// The two sample runs compared as a user compares them (run B stops at
// 1.5 us, run A at 2 us): an instance, its attribute and its socket added;
// each graph's legend names both runs' lines, run B's dashed in a lighter
// shade of run A's colour; the pointer over the power graph reads both
// runs' values where both ran and run A's after run B ended. The window's
// picture, with the read-out shown, stays among the build's artifacts
// (artifacts/viewer-compare.png).
TEST(ViewerEntryTest, TwoRunsComparedShowLegendsAndTheValuesAtThePointer) {
    TempDir work;
    std::string a = work.path("soc-a.sim");
    std::string b = work.path("run b.sim");
    ASSERT_NO_FATAL_FAILURE(makeSampleRuns(a, b));
    std::string shot = std::string(V2_ARTIFACT_DIR) + "/viewer-compare.png";
    runProgram("mkdir -p " + shellWord(V2_ARTIFACT_DIR) + " && rm -f " + shellWord(shot));
    TempDir generic;
    std::string script = std::string(kScenarioHelpers) + R"(
        set view [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
        set added {{top cpu0} {top cpu0 load} {top cpu0 isock}}
        foreach {name value} [list AddedObjectsAccumulated $added DescriptorList $added \
                                  ShowPower 1 ShowAttribute 1 ShowThroughputData 1] {
            set [::Document::getModelVariableName $doc $name] $value
        }
        proc legend {unit} {
            return [$::view legendOf [$::view graphOf DocumentTypeAnalysis$unit]]
        }
        waitFor "the legends" {[llength [legend Power]] == 2 && [llength [legend Attribute]] == 2}
        foreach unit {Power Attribute ThroughputData} {
            puts "legend $unit [lmap entry [legend $unit] {lrange $entry 0 3}]"
        }
        # The pointer over the power graph at 1 us (both runs), then at
        # 1.75 us (run A only).
        set g [$view graphOf DocumentTypeAnalysisPower]
        set y [expr {[$g extents topmargin] + 10}]
        foreach ticks {1000000 1750000} {
            set x [expr {round([$g axis transform x $ticks])}]
            event generate $g <Enter> -x $x -y $y
            event generate $g <Motion> -x $x -y $y
            update
            puts "read [[winfo parent $g].header.at cget -text]:\
                [lmap entry [legend Power] {lindex $entry 4}]"
        }
        pause 300
        exec import -window [wm frame $top] $::env(SHOT)
        $top.menu.file invoke Close
        pause 3000
        puts "still running"
        exit 9
    )";
    ProgramRun run =
        runProgram("RUN_A=" + shellWord(a) + " RUN_B=" + shellWord(b) + " SHOT=" + shellWord(shot) +
                   " TELVA_ANALYSIS_PROGRAM=" + shellWord(V2_ANALYSIS_PROGRAM) + " " +
                   environment(generic, script) + " " + underDisplay() +
                   shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer") + " " +
                   shellWord(a) + " " + shellWord(b) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    // Legends: object and run letter, colour, dashes, mark.
    EXPECT_NE(run.out.find("legend Power {{top.cpu0 A} red {} square} "
                           "{{top.cpu0 B} #ff6666 {6 3} triangle}\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("legend Attribute {{top.cpu0.load A} darkgreen {} square} "
                           "{{top.cpu0.load B} #66a266 {6 3} triangle}\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("legend ThroughputData {{top.cpu0.isock A} blue {} square} "
                           "{{top.cpu0.isock B} #6666ff {6 3} triangle}\n"),
              std::string::npos)
        << run.out;
    // The read-out: the time, and both values with their unit where both
    // runs ran; run A's after run B ended.
    std::string micro = "\xc2\xb5";
    size_t both = run.out.find("read at 1 " + micro + "s: {");
    ASSERT_NE(both, std::string::npos) << run.out;
    std::string values = run.out.substr(both, run.out.find('\n', both) - both);
    EXPECT_EQ(std::count(values.begin(), values.end(), 'W'), 2) << values;
    size_t after = run.out.find("read at 1.75 " + micro + "s: {");
    ASSERT_NE(after, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" mW}", after), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("still running"), std::string::npos) << run.out;
    EXPECT_GT(testsupport::fileSize(shot), 0) << shot;
}

// A run that ended without putting anything into its analysis database (its
// files, no database: only signals traced, say) opened in the stand-alone
// viewer: the side says so as a fact with the way on, not as data still to
// come, whole beside the directory; its picture is kept.
TEST(ViewerEntryTest, ARunThatRecordedNothingForAnalysisSaysSoWithTheWayOn) {
    TempDir work;
    const std::string run = work.path("signals only");
    runProgram("mkdir -p " + shellWord(run));
    ASSERT_TRUE(testsupport::writeFile(run + "/JYX_TELVA_SIM_transcript.tcl",
                                       "trace (module)top.(primchannel)flag\n"));
    std::string shot = std::string(V2_ARTIFACT_DIR) + "/viewer-no-analysis-data.png";
    runProgram("mkdir -p " + shellWord(V2_ARTIFACT_DIR) + " && rm -f " + shellWord(shot));
    TempDir generic;
    std::string script = R"(
        source [file join $::env(V2_HOME) tcl run.tcl]
        set doc [[lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0] \
                     cget -docID]
        proc value {name} {
            return [set [::Document::getModelVariableName $::doc $name]]
        }
        proc pause {ms} {
            after $ms {set ::paused 1}
            vwait ::paused
        }
        for {set i 0} {$i < 600 && ([value A_SimMessage] eq "" ||
                                     ![winfo ismapped [value WidgetName]])} {incr i} {
            pause 50
        }
        pause 300
        puts "message [value A_SimMessage]"
        set top [value WidgetName]
        # Wrapped in lines of its own beside the directory, never cut.
        set label $top.runs.messageA
        puts "message whole [expr {[winfo reqwidth $label] <= [winfo width $label] &&
            [winfo x $label] + [winfo width $label] <= [winfo width $top.runs]}]"
        exec import -window [wm frame $top] $::env(SHOT)
        $top.menu.file invoke Close
        pause 3000
        puts "still running"
        exit 9
    )";
    ProgramRun viewer = runProgram(
        "SHOT=" + shellWord(shot) + " TELVA_ANALYSIS_PROGRAM=" + shellWord(V2_ANALYSIS_PROGRAM) +
        " " + environment(generic, script) + " " + underDisplay() +
        shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/analysis_viewer") + " " +
        shellWord(run) + " 2>&1");
    ASSERT_EQ(viewer.status, 0) << viewer.out;
    EXPECT_NE(viewer.out.find("message This run recorded no transactions or analysable values: "
                              "trace a TLM socket bound through a tracer, or Acquire to "
                              "Analysis\n"),
              std::string::npos)
        << viewer.out;
    EXPECT_EQ(viewer.out.find("No analysis data yet"), std::string::npos) << viewer.out;
    EXPECT_NE(viewer.out.find("message whole 1\n"), std::string::npos) << viewer.out;
    EXPECT_EQ(viewer.out.find("still running"), std::string::npos) << viewer.out;
    EXPECT_GT(testsupport::fileSize(shot), 0) << shot;
}

}  // namespace
