// The tool's main window, through the program telva and its launcher: the
// command line, a start on a workspace with a damaged project file, files
// that are no project file, a missing project and a missing run (one message
// each, the window opens with the rest), a TMPDIR or workspace folder whose
// path Tcl cannot carry refused, its workspace removed when a signal ends
// it, both trees in the window's panes (the library tree first shown late),
// a file row's double-click opening a source work window, a
// simulation directory without a run refused with one message, and a run's
// work window showing its design tree (from the menu's directory and from
// the run's row), its console fed by printToConsole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;
using testsupport::TempDir;

std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The lines of `text` starting with `prefix`.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(text))
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// telva through the launcher on its own virtual display, in `directory`,
// with `probe` run once the window is open (V2_TCL_STARTUP_FILE), after
// tests/support/top-level.tcl (its `atTopLevel`).
ProgramRun startTelva(const TempDir& work, const std::string& directory, const std::string& probe,
                      const std::string& arguments, const std::string& environment = "",
                      const std::string& screen = "1280x900") {
    std::string probeFile = work.path("probe.tcl");
    EXPECT_TRUE(testsupport::writeFile(probeFile, "source {" + std::string(V2_SOURCE_DIR) +
                                                      "/tests/support/top-level.tcl}\n" + probe));
    std::string script = "cd " + shellWord(directory) + " && exec " +
                         shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/telva") + " " +
                         arguments;
    return runProgram(
        "env -u V2_HOME -u TELVA_GENERIC_DIR -u TELVA_ROOT " + environment +
        " TMPDIR=" + shellWord(work.path()) + " V2_TCL_STARTUP_FILE=" + shellWord(probeFile) +
        " TELVA_PROGRAM=" + shellWord(V2_TELVA_PROGRAM) + " LSAN_OPTIONS=suppressions=" +
        shellWord(std::string(V2_SOURCE_DIR) + "/tests/tcl/lsan-system-libraries.supp") + " " +
        shellWord(V2_VIRTUAL_DISPLAY) + " -s '-screen 0 " + screen + "x24' sh -c " +
        shellWord(script));
}

// The probe's common part: a background error or no end within five
// minutes (a start on two busy cores can take one) ends the program with a
// status of its own; `row PATH` finds a tree row by the labels of its
// entries.
const char kProbeHead[] = R"(
proc bgerror {message} {
    puts "error: $message"
    exit 7
}
after 300000 {
    puts "timed out"
    exit 3
}
set main [::Document::getMainDocument]
set window [set [::Document::getModelVariableName $main CurrentTopWindowWidgetName]]
set windowDocument [$window get_document_ID]
proc view {class} {
    return [lindex [itcl::find objects -class $class] 0]
}
# The entry under PARENT of the tree view VIEW whose label matches PATTERN.
proc child {view parent pattern} {
    set tv [$view component treeview]
    foreach entry [$tv entry children $parent] {
        if {[string match $pattern [$tv entry cget $entry -label]]} {
            return $entry
        }
    }
    return -1
}
proc open_row {view entry} {
    ::Document::runCommand [$view cget -document] OpenNodeCommand NodeArgument $entry
    update
}
# Whether a row of the tree view VIEW says its description is being read.
proc evaluating {view} {
    set tv [$view component treeview]
    foreach entry [$tv find] {
        if {[string match "*(evaluating\u2026)*" [$tv entry cget $entry -label]]} {
            return 1
        }
    }
    return 0
}
# Serves events until no row of VIEW says its description is being read.
proc descriptionsRead {view} {
    while {[evaluating $view]} {
        after 50 {set ::descriptionsLooked 1}
        vwait ::descriptionsLooked
    }
}
# The project tree's view and the entry of the router's "Virtual Prototypes"
# folder, opened, its descriptions read.
proc descriptionsFolder {} {
    set projects [view ::v2::ui::project::ProjectTreeView]
    set router [child $projects 0 router]
    open_row $projects $router
    set folder [child $projects $router {Virtual Prototypes}]
    open_row $projects $folder
    descriptionsRead $projects
    set router [child $projects 0 router]
    set folder [child $projects $router {Virtual Prototypes}]
    return [list $projects $folder]
}
# Generate Package on the entry ROW of the project tree's view PROJECTS.
proc generatePackage {projects row} {
    ::Document::runCommand $::windowDocument CreatePackageRowCommand \
        TreeDocument [$projects cget -document] NodeArgument $row
}
# Once the console of the work window TAB matches PATTERN (or after TRIES
# looks 100 ms apart) prints it and whether it is shown, and ends.
proc exitWithConsole {tab pattern tries} {
    set text [[$tab console] get 1.0 end]
    if {![string match $pattern $text] && $tries > 0} {
        after 100 [list exitWithConsole $tab $pattern [expr {$tries - 1}]]
        return
    }
    puts "console <[string trim $text]>"
    puts "shown [$tab console_shown]"
    puts "status line <[set [::Document::getModelVariableName $::windowDocument ErrorMessage]]>"
    exit 0
}
)";

// A copy of the sample project in `directory`, its Simulations listing
// `runs`, its Sources folder also listing `extraFile` when not empty, and
// its VirtualPrototypes the description `description` (in the project's
// folder, holding `descriptionText`) when not empty.
void copySample(const std::string& directory, const std::string& runs, const std::string& extraFile,
                const std::string& description = "", const std::string& descriptionText = "") {
    ProgramRun copied =
        runProgram("cp -r " + shellWord(std::string(V2_SOURCE_DIR) + "/samples/router") + " " +
                   shellWord(directory + "/router"));
    ASSERT_EQ(copied.status, 0) << copied.err;
    std::string file = directory + "/router/router.v2p";
    std::string text = testsupport::readFile(file);
    auto replace = [&](const std::string& from, const std::string& to) {
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("Simulations {}", "Simulations {" + runs + "}");
    if (!extraFile.empty()) replace("Files {Sources {", "Files {Sources {{" + extraFile + "} ");
    if (!description.empty()) {
        replace("VirtualPrototypes {}", "VirtualPrototypes {{$PRJDIR/" + description + "}}");
        ASSERT_TRUE(testsupport::writeFile(directory + "/router/" + description, descriptionText));
    }
    ASSERT_TRUE(testsupport::writeFile(file, text));
}

TEST(TelvaEntryTest, TheCommandLine) {
    ProgramRun help = runProgram(shellWord(V2_TELVA_PROGRAM) + " -help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("Usage: telva [PROJECT.v2p]... [-help]\n"), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // clang-format off
    const struct {
        std::string arguments;
        int status;
        std::string firstLine;
    } cases[] = {
        {"-wd /tmp",          2, "telva: unknown option \"-wd\""},
        {"a.v2p ''",          2, "telva: an empty project file name"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = runProgram(shellWord(V2_TELVA_PROGRAM) + " " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(linesOf(run.err).empty());
        EXPECT_EQ(linesOf(run.err)[0], c.firstLine);
        EXPECT_NE(run.err.find("Usage: telva"), std::string::npos);
    }
    ProgramRun noDisplay = runProgram("env -u DISPLAY " + shellWord(V2_TELVA_PROGRAM) + " a.v2p");
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_EQ(noDisplay.err, "telva: the main window needs a display (DISPLAY is not set)\n");
}

// The start loads every package of the loader chain but TkX, the widget
// packages in the chain's order: [incr Tk], Tix, Tktable, then BLT (the
// libraries Tcl loaded, oldest first; BLT is the linked copy).
TEST(TelvaEntryTest, TheStartLoadsTheWidgetPackagesInTheLoadersOrder) {
    TempDir work;
    const std::string probe = std::string(kProbeHead) + R"(
puts "present [lmap package {Itcl Tclx Tk Itk Tix Tktable BLT Tkx} {
    expr {![catch {package present $package}]}
}]"
puts "order [lmap entry [lreverse [info loaded]] {
    if {[lindex $entry 1] ni {Itk Tix Tktable BLT}} continue
    lindex $entry 1
}]"
exit 0
)";
    ProgramRun run = startTelva(work, work.path(), probe, "2>&1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("present 1 1 1 1 1 1 1 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("order Itk Tix Tktable BLT\n"), std::string::npos) << run.out;
}

// A damaged project file, files that are no project file (a pipe, a
// device, one too large), a project file that does not exist and a run that
// is missing: one message each, on standard error and in the status
// line; the window opens with the sample project in its projects tree and
// the installation's libraries in its library tree, whose tab is shown only
// now.
TEST(TelvaEntryTest, BadProjectsAndMissingRunsAreOneMessageEachAndTheWindowOpens) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(
        copySample(work.path(), "{$PRJDIR/runs/gone} {$PRJDIR/runs/empty}", ""));
    ProgramRun made = runProgram("mkdir -p " + shellWord(work.path("router/runs/empty")));
    ASSERT_EQ(made.status, 0);
    ASSERT_TRUE(testsupport::writeFile(work.path("damaged.v2p"), "ProjectName {broken\n"));
    // No project file a program could read whole: a pipe nobody writes, a
    // device without end, a file over the size a project may have (sparse).
    ASSERT_EQ(::mkfifo(work.path("fifo.v2p").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", work.path("zero.v2p").c_str()), 0);
    ASSERT_TRUE(testsupport::writeFile(work.path("huge.v2p"), "# telva project file\n"));
    ASSERT_EQ(::truncate(work.path("huge.v2p").c_str(), 16 * 1024 * 1024 + 1), 0);
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    puts "window [winfo class $window] [winfo ismapped $window]"
    puts "status [set [::Document::getModelVariableName $windowDocument ErrorMessage]]"
    set projects [view ::v2::ui::project::ProjectTreeView]
    set libraries [view ::v2::ui::library::LibraryTreeView]
    puts "panes [string match $window.* $projects] [string match $window.* $libraries]"
    puts "projects [$projects shown]"
    # The library tab is first shown now: its tree shows its rows all the same.
    set tabs [winfo parent [winfo parent $libraries]]
    $tabs select [winfo parent $libraries]
    update
    puts "libraries [lsort [$libraries shown]]"
    exit 0
}
)",
                                "router/router.v2p damaged.v2p fifo.v2p zero.v2p huge.v2p "
                                "nothere.v2p 2>&1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> messages = linesStarting(run.out, "telva: ");
    const std::vector<std::string> expected = {
        "telva: project router: no simulation run in $PRJDIR/runs/gone",
        "telva: project router: no simulation run in $PRJDIR/runs/empty",
        "telva: Cannot read project file damaged.v2p: line 1: not a project file (its first line "
        "is not \"# telva project file\")",
        "telva: Cannot read project file fifo.v2p: not a regular file (a fifo)",
        "telva: Cannot read project file zero.v2p: not a regular file (a characterSpecial)",
        "telva: Cannot read project file huge.v2p: larger than 16777216 bytes (its size is "
        "16777217 bytes)",
        "telva: Invalid project name or project file: nothere.v2p",
    };
    EXPECT_EQ(messages, expected) << run.out;
    EXPECT_NE(run.out.find("window MainWindow 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status Invalid project name or project file: nothere.v2p\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("panes 1 1\n"), std::string::npos) << run.out;
    // The project opens with its runs showing (both missing, so under no
    // design) and its designs.
    EXPECT_NE(run.out.find("projects router {  Sources} {  Public Headers} {  External Headers} "
                           "{  Simulation} {    designs/one_initiator.cpp} "
                           "{    designs/two_initiators.cpp} {    empty} {    gone} "
                           "{  Virtual Prototypes} {    designs/one_initiator.cpp} "
                           "{    designs/two_initiators.cpp}\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("libraries Generic_Library example protocols\n"), std::string::npos)
        << run.out;
}

// A project opened by any path a user may type is the project opened by
// its absolute path: its file is that path (its folders' links resolved),
// and a stop's file in its folder, named either way, is one of its own
// sources (the run's source tab opens for it); a file beside the folder,
// one in a folder whose name begins with the project's, is not.
TEST(TelvaEntryTest, AProjectOpenedByAnyPathIsTheOneOfItsAbsolutePath) {
    TempDir work;
    char* real = ::realpath(work.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder = real;
    std::free(real);
    // clang-format off
    const struct {
        const char* name;
        std::string typed;  // relative to the folder telva starts in
    } cases[] = {
        {"relative",  "relative/relative.v2p"},
        {"dotdot",    "./other/../dotdot//dotdot.v2p"},
        {"linked",    "link/linked.v2p"},
        {"absolute",  folder + "/absolute/absolute.v2p"},
        {"noext",     "noext/noext"},
    };
    // clang-format on
    ASSERT_EQ(::mkdir(work.path("other").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(work.path("relativex").c_str(), 0755), 0);
    std::string arguments, probe;
    for (const auto& c : cases) {
        const std::string name = c.name;
        ASSERT_EQ(::mkdir(work.path(name).c_str(), 0755), 0);
        ASSERT_TRUE(testsupport::writeFile(work.path(name + "/" + name + ".v2p"),
                                           "# telva project file\nProjectName " + name + "\n"));
        arguments += shellWord(c.typed) + " ";
        probe += "lappend typed " + name + " {" + c.typed + "}\n";
    }
    ASSERT_EQ(::symlink("linked", work.path("link").c_str()), 0);
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + probe + R"(
pelmar_package_require v2:ui:mainwindow:SimulationWindow
atTopLevel {
    update
    foreach id [lsort -integer [::Document::getDocumentIDs]] {
        if {[::Document::getDocumentType $id] ne "DocumentTypeProject"} {
            continue
        }
        set name [set [::Document::getModelVariableName $id ProjectName]]
        set file [set [::Document::getModelVariableName $id DocumentFile]]
        set source [file join [pwd] $name src.cc]
        set in ::v2::ui::mainwindow::in_project_folder
        puts [list project $name $file [$in $file $source] \
                  [$in [dict get $typed $name] $source] \
                  [$in $file [file join [pwd] $name sub//../src.cc]] \
                  [$in $file [file join [pwd] ${name}x src.cc]] \
                  [$in $file [file join [pwd] src.cc]]]
    }
    exit 0
}
)",
                                arguments + "2>&1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(linesStarting(run.out, "telva: "), std::vector<std::string>{}) << run.out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // Its file, and the stop's file in its folder however named: its
        // own; beside the folder: not.
        const std::string line =
            "project " + name + " " + folder + "/" + name + "/" + name + ".v2p 1 1 1 0 0";
        EXPECT_EQ(linesStarting(run.out, "project " + name + " "), std::vector<std::string>{line})
            << run.out;
    }
}

// No other client of the display runs Tcl in the main window's program
// through Tk's send: a second interpreter on the same display reaches a
// control application there, but not telva.
TEST(TelvaEntryTest, ASecondInterpretersSendIsRefused) {
    TempDir work;
    ProgramRun run = startTelva(work, work.path(),
                                std::string(kProbeHead) + "source {" + V2_SOURCE_DIR +
                                    "/tests/support/send-probe.tcl}\n" + "atTopLevel {sendProbe {" +
                                    work.path() + "} {apply {{report} {puts $report; exit 0}}}}\n",
                                "2>&1");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("control 0 reached\nprogram 1 {no application named \""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nlisted 0\nreached 0\n"), std::string::npos) << run.out;
}

// Ended by SIGTERM or SIGINT, the window's program takes its workspace
// directory (under TMPDIR) with it: nothing of it is left, and the program
// is seen ended by that signal.
TEST(TelvaEntryTest, ASignalEndsTheWindowAndRemovesItsWorkspace) {
    for (const char* signal : {"TERM", "INT"}) {
        SCOPED_TRACE(signal);
        TempDir work;
        ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", ""));
        // As a program started in the foreground: SIGINT in its default
        // action, whatever this test inherited.
        struct sigaction saved;
        struct sigaction standard;
        std::memset(&standard, 0, sizeof standard);
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGINT, &standard, &saved);
        ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    puts "workspace [set [::Document::getModelVariableName $main WorkspaceWorkingDirectory]]"
    flush stdout
    exec kill -s $::env(SIGNAL) [pid]
    after 10000
    puts survived
    exit 5
}
)",
                                    "router/router.v2p 2>&1", std::string("SIGNAL=") + signal);
        ::sigaction(SIGINT, &saved, nullptr);
        const std::vector<std::string> workspace = linesStarting(run.out, "workspace ");
        ASSERT_EQ(workspace.size(), 1u) << run.out;
        const std::string directory = workspace[0].substr(10);
        EXPECT_EQ(directory.rfind(work.path("telva-"), 0), 0u) << directory;
        EXPECT_NE(::access(directory.c_str(), F_OK), 0) << directory << " is left";
        EXPECT_EQ(run.out.find("survived"), std::string::npos) << run.out;
        EXPECT_EQ(run.status, 128 + (std::string(signal) == "TERM" ? SIGTERM : SIGINT)) << run.out;
        ProgramRun left = runProgram("ls -d " + shellWord(work.path()) + "/telva-* 2>/dev/null");
        EXPECT_EQ(left.out, "");
    }
}

// A TMPDIR or workspace folder whose path Tcl would change on its way to
// the file system (bytes that are not UTF-8 text) is refused at the start,
// naming it: nothing is made beside it (a second folder of the name as Tcl
// spells it), and the scratch directory the program made in it goes.
TEST(TelvaEntryTest, AFolderTclCannotCarryIsRefusedAtTheStart) {
    TempDir work;
    const std::string bad = work.path("w-W13bad\xff");
    ASSERT_EQ(::mkdir(bad.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(work.path("tmp").c_str(), 0700), 0);
    const std::string notText = " cannot be used: its bytes are not UTF-8 text\n";
    // clang-format off
    const struct {
        std::string environment;
        std::string said;
    } cases[] = {
        {"TMPDIR=" + shellWord(bad),
         "TMPDIR " + work.path("w-W13bad\\xFF") + notText},
        {"TMPDIR=" + shellWord(work.path("tmp")) + " TELVA_WORKSPACE_DIRECTORY=" +
             shellWord(work.path("ws\xff")),
         "TELVA_WORKSPACE_DIRECTORY " + work.path("ws\\xFF") + notText},
    };
    // clang-format on
    const auto names = [](const std::string& folder) {
        ProgramRun listed = runProgram("ls -A " + shellWord(folder));
        return listed.out;
    };
    // A window that opened all the same ends at once.
    ASSERT_TRUE(testsupport::writeFile(work.path("probe.tcl"), "exit 5\n"));
    const std::string before = names(work.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ProgramRun run = runProgram(
            "env -u V2_HOME -u TELVA_GENERIC_DIR -u TELVA_ROOT LC_ALL=C.UTF-8 " + c.environment +
            " V2_TCL_STARTUP_FILE=" + shellWord(work.path("probe.tcl")) +
            " TELVA_PROGRAM=" + shellWord(V2_TELVA_PROGRAM) + " LSAN_OPTIONS=suppressions=" +
            shellWord(std::string(V2_SOURCE_DIR) + "/tests/tcl/lsan-system-libraries.supp") + " " +
            shellWord(V2_VIRTUAL_DISPLAY) + " -s '-screen 0 1280x900x24' " +
            shellWord(std::string(V2_SOURCE_DIR) + "/v2home/bin/telva") + " 2>&1");
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("application-specific initialization failed: " + c.said),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(names(work.path()), before);
        EXPECT_EQ(names(bad), "");
        EXPECT_EQ(names(work.path("tmp")), "");
    }
}

// The main window and an analysis window fit the screen they open on,
// their menu bars included, from 800x600 up; the main window is titled by
// the tool and the project, and says in its empty work area how to open a
// work window, a live run first.
TEST(TelvaEntryTest, TheWindowsFitTheScreenAndSayWhatTheyShow) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", ""));
    const std::string probe = std::string(kProbeHead) + R"(
# Whether the toplevel TOP lies on the screen whole (below its menu bar).
proc onScreen {top} {
    update idletasks
    return [expr {[winfo rootx $top] >= 0 && [winfo rooty $top] >= 0 &&
                  [winfo rootx $top] + [winfo width $top] <= [winfo screenwidth $top] &&
                  [winfo rooty $top] + [winfo height $top] <= [winfo screenheight $top]}]
}
# Whether WIDGET is mapped and shown whole on the screen.
proc shown {widget} {
    return [expr {[winfo ismapped $widget] && [winfo rooty $widget] >= 0 &&
                  [winfo rooty $widget] + [winfo height $widget] <= [winfo screenheight $widget] &&
                  [winfo rootx $widget] + [winfo width $widget] <= [winfo screenwidth $widget]}]
}
atTopLevel {
    update
    puts "title [wm title $window]"
    puts "main window [onScreen $window]"
    puts "status line [shown [$window component status]]"
    set projects [view ::v2::ui::project::ProjectTreeView]
    puts "tree scrollbar [shown [$projects component hull].ys]"
    set empty [$window component notebook component empty]
    puts "empty text [shown $empty] [string match "Run \u25b8 Simulate runs a design*Double-click a run*" [$empty cget -text]]"
    $window _analysisViewer
    update
    set analysis [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
    set top [$analysis cget -top]
    puts "analysis window [onScreen $top] [winfo width $top]x[winfo height $top]"
    exit 0
}
)";
    for (const char* screen : {"800x600", "1280x800"}) {
        SCOPED_TRACE(screen);
        ProgramRun run = startTelva(work, work.path(), probe, "router/router.v2p 2>&1", "", screen);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        for (const char* line : {"title Telva - router\n", "main window 1\n", "status line 1\n",
                                 "tree scrollbar 1\n", "empty text 1 1\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
        EXPECT_NE(run.out.find("analysis window 1 "), std::string::npos) << run.out;
    }
}

// A file row's double-click (the view's ShowFileCommand) opens a source
// work window that shows the file; a second request for it selects that
// window again; a directory without a run opens no work window.
TEST(TelvaEntryTest, AFileRowOpensASourceWorkWindow) {
    TempDir work;
    const std::string source = work.path("router/models/src/memory.cpp");
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", source));
    ProgramRun made = runProgram("mkdir -p " + shellWord(work.path("no run")));
    ASSERT_EQ(made.status, 0);
    ProgramRun run =
        startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    set projects [view ::v2::ui::project::ProjectTreeView]
    set tree [$projects cget -document]
    set router [child $projects 0 router]
    open_row $projects $router
    set sources [child $projects $router Sources]
    open_row $projects $sources
    # Listed by its full path, it shows by its path in the project's folder.
    set file [child $projects $sources models/src/memory.cpp]
    foreach time {1 2} {
        ::Document::runCommand $tree ShowFileCommand NodeArgument $file
        update
        after 200
        update
    }
    set tabs [$window run_component_command notebook get_tab_ids]
    puts "tabs [llength $tabs]"
    # A file the project lists through a path variable ("$MODELS/src/..."),
    # shown by its path in the project's folder.
    ::Document::runCommand $tree ShowFileCommand NodeArgument \
        [child $projects $sources models/src/router.cpp]
    update
    set listed [lindex [$window run_component_command notebook get_tab_ids] end]
    puts "listed [llength [$window run_component_command notebook get_tab_ids]]\
          [[$listed content].source get 1.0 {1.0 lineend}]"
    set text [[lindex $tabs 0] content].source
    puts "first line [$text get 1.0 {1.0 lineend}]"
    ::Document::runCommand $windowDocument OpenSimulationDirectoryCommand \
        SimulationDirectory $::env(NO_RUN)
    puts "after no run [llength [$window run_component_command notebook get_tab_ids]]"
    exit 0
}
)",
                   "router/router.v2p 2>&1", "NO_RUN=" + shellWord(work.path("no run")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("tabs 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("first line // The memory target (see memory.h).\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("telva: no simulation run in " + work.path("no run") + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("listed 2 // The router (see router.h).\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("after no run 2\n"), std::string::npos) << run.out;
}

// A finished run of a small design in `directory` (its stored variables and
// design database, written by the design browser's test entry).
void writeRun(const TempDir& work, const std::string& directory) {
    std::string script = work.path("write-run.tcl");
    ASSERT_TRUE(testsupport::writeFile(script, R"(
test::run $::env(RUN_DIRECTORY) {
design D separator .
module cpu cpu type 3Cpu
module bus bus type 3Bus
module cpu.core core parent cpu type 4Core
}
exit 0
)"));
    ProgramRun made =
        runProgram("RUN_DIRECTORY=" + shellWord(directory) +
                   " V2_HOME=" + shellWord(std::string(V2_SOURCE_DIR) + "/v2home") +
                   " V2_TOOLS_DIRECTORY=" + shellWord(work.path("no-v2tools")) +
                   " TELVA_GENERIC_DIR=" + shellWord(work.path("no-generic")) +
                   " "
                   "LSAN_OPTIONS=suppressions=" +
                   shellWord(std::string(V2_SOURCE_DIR) + "/tests/tcl/lsan-system-libraries.supp") +
                   " " + shellWord(V2_VIRTUAL_DISPLAY) + " " + shellWord(V2_RUN_WRITER) + " " +
                   shellWord(script) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
}

TEST(TelvaEntryTest, ARunsWorkWindowShowsItsDesignTree) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "{$PRJDIR/runs/first}", ""));
    ASSERT_NO_FATAL_FAILURE(writeRun(work, work.path("router/runs/first")));
    ProgramRun run =
        startTelva(work, work.path(), std::string(kProbeHead) + R"(
proc designViews {} {
    return [itcl::find objects -class ::v2::ui::design::DesignTreeView]
}
atTopLevel {
    update
    set theme [ttk::style theme use]
    # From the menu's directory.
    ::Document::runCommand $windowDocument OpenSimulationDirectoryCommand \
        SimulationDirectory $::env(RUN)
    update
    set tabs [$window run_component_command notebook get_tab_ids]
    set tab [lindex $tabs end]
    set document [[$tab get_document] get_ID]
    set simulation [::Document::getSubdocument $document DocumentTypeSimulation]
    puts "tabs [llength $tabs] title [set [::Document::getModelVariableName $document Title]]"
    puts "held [expr {$simulation ne "" && $simulation >= 0}]"
    set view [lindex [designViews] 0]
    puts "in the work window [string match [$tab content].* $view]"
    puts "design [$view shown]"
    # The consoles of the work windows.
    ::Document::runCommand $windowDocument PrintToConsoleCommand Text "build done" IsError 0
    puts "console [string trim [[$tab console] get 1.0 end]]"
    # From the run's row of the projects tree: the run row under the
    # design-less part of the project's Simulation folder, labelled by its
    # folder's name ("$PRJDIR/runs/first" lies in the project's folder).
    set projects [view ::v2::ui::project::ProjectTreeView]
    set router [child $projects 0 router]
    open_row $projects $router
    set folder [child $projects $router Simulation]
    open_row $projects $folder
    set row [child $projects $folder first]
    ::Document::runCommand $windowDocument OpenRunRowCommand \
        TreeDocument [$projects cget -document] NodeArgument $row Action design
    update
    puts "from the row [llength [$window run_component_command notebook get_tab_ids]] [llength [designViews]]"
    # A double-click on the run's row opens it in the analysis viewer.
    set tv [$projects component treeview]
    $tv see $row
    update
    # A point of the row's line.
    set x 20
    for {set y 0} {$y < [winfo height $tv] && [$tv nearest $x $y] != $row} {incr y 2} {}
    # (Tk makes no double-click of generated events: the widget's binding,
    # as a double-click runs it.)
    set click [string map [list %x $x %y $y] [bind $tv <Double-ButtonPress-1>]]
    uplevel #0 $click
    update
    set analysis [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow]
    puts "analysis windows [llength $analysis]"
    # Its File > Reports... has the reports dialog.
    set analysisDocument [[lindex $analysis 0] cget -docID]
    puts "reports [::Document::isOwnCommandName $analysisDocument OpenAnalysisReportsCommand]"
    # The analysis window keeps the program's look.
    puts "theme kept [expr {[ttk::style theme use] eq $theme}]"
    # Control-a in a text field is the field's own key (line start); on
    # another widget of the window it opens an analysis window.
    set field [ttk::entry $window.field]
    place $field -x 0 -y 0
    update
    foreach widget [list $field $tv] {
        focus -force $widget
        update
        event generate $widget <Control-a>
        update
        puts "Control-a in [winfo class $widget]:\
            [llength [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow]]"
    }
    destroy $field
    # Closing the tab through the notebook ends its work window.
    $window run_component_command notebook close [lindex [$window run_component_command notebook get_tab_ids] end]
    update
    puts "closed [llength [$window run_component_command notebook get_tab_ids]]"
    exit 0
}
)",
                   "router/router.v2p 2>&1", "RUN=" + shellWord(work.path("router/runs/first")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(linesStarting(run.out, "telva: ").empty()) << run.out;
    EXPECT_NE(run.out.find("tabs 1 title Run first\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("held 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("in the work window 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("design Design cpu bus\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("console build done\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("from the row 2 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("analysis windows 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("reports 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("theme kept 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Control-a in TEntry: 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Control-a in TreeView: 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("closed 1\n"), std::string::npos) << run.out;
}

// A description's Generate Package: the packaging tool (a stand-in named by
// TELVA_CREATEVP_PROGRAM that prints its words) receives the loaded project and the expanded
// description path as words of their own, however hostile the name, and
// its output reaches the consoles.
TEST(TelvaEntryTest, GeneratingAPackageRunsTheToolWithOneWordPerArgument) {
    TempDir work;
    const std::string name = "vp one;`touch bad`&|'q\"(x).tcl";
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", "", name, "# a description\n"));
    ProgramRun made = runProgram("mkdir -p " + shellWord(work.path("tools")));
    ASSERT_EQ(made.status, 0);
    ASSERT_TRUE(testsupport::writeFile(work.path("tools/v2_createvp"),
                                       "#!/bin/sh\n"
                                       "for word in \"$@\"; do echo \"word <$word>\"; done\n"
                                       "echo \"DONE: generated virtual prototype file x.vp\"\n"));
    ASSERT_EQ(runProgram("chmod +x " + shellWord(work.path("tools/v2_createvp"))).status, 0);
    ProgramRun run =
        startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    lassign [descriptionsFolder] projects folder
    generatePackage $projects [child $projects $folder *.tcl]
    exitWithConsole [lindex [$window run_component_command notebook get_tab_ids] end] *DONE* 100
}
)",
                   "router/router.v2p 2>&1",
                   "TELVA_CREATEVP_PROGRAM=" + shellWord(work.path("tools/v2_createvp")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string expected =
        "console <Generating the package of " + work.path("router/" + name) + "\n" +
        "word <--project>\n"
        "word <" +
        work.path("router/router.v2p") + ">\n" + "word <" + work.path("router/" + name) + ">\n" +
        "DONE: generated virtual prototype file x.vp>\n";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("shown 1\n"), std::string::npos) << run.out;
    EXPECT_NE(::access(work.path("bad").c_str(), F_OK), 0);
    EXPECT_NE(::access(work.path("router/bad").c_str(), F_OK), 0);
}

// Run > Simulate of a design whose name, in a project whose folder, holds
// what a shell, make or Tcl would read as code: the build (make, here a
// stand-in first on PATH that prints its words) gets the project's make
// file as one word, the start is refused with one message (the design's
// program does not exist), and nothing runs: no file made by the names, no
// process left, the work window's state "failed".
TEST(TelvaEntryTest, ASimulationOfHostileNamesRunsNothing) {
    TempDir work;
    const std::string folder = work.path("p;`touch bad1`$(touch bad2)'q\"[x]");
    ASSERT_EQ(runProgram("mkdir -p " + shellWord(folder)).status, 0);
    ASSERT_NO_FATAL_FAILURE(copySample(folder, "", ""));
    const std::string design = "x;touch bad3;$(touch bad4)`touch bad5`'q\"[exit 9]";
    std::string file = folder + "/router/router.v2p";
    std::string text = testsupport::readFile(file);
    std::size_t at = text.find("Designs {");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 9, "{$PRJDIR/designs/" + design + ".cpp} ");
    ASSERT_TRUE(testsupport::writeFile(file, text));
    ASSERT_EQ(runProgram("mkdir -p " + shellWord(work.path("tools"))).status, 0);
    ASSERT_TRUE(testsupport::writeFile(work.path("tools/gmake"),
                                       "#!/bin/sh\n"
                                       "for word in \"$@\"; do echo \"word <$word>\"; done\n"));
    ASSERT_EQ(runProgram("chmod +x " + shellWord(work.path("tools/gmake"))).status, 0);
    ProgramRun run = startTelva(work, folder, std::string(kProbeHead) + R"(
proc descendants {pid} {
    set children {}
    foreach stat [glob -nocomplain /proc/\[0-9\]*/stat] {
        if {[catch {set fd [open $stat r]; set text [read $fd]; close $fd}]} continue
        if {[regexp {^([0-9]+) \(.*\) \S+ ([0-9]+)} $text -> child parent] && $parent == $pid} {
            lappend children $child {*}[descendants $child]
        }
    }
    return $children
}
atTopLevel {
    update
    set menu [[$window component hull] cget -menu].run.simulate
    uplevel #0 [$menu cget -postcommand]
    set label [$menu entrycget 0 -label]
    puts "first design <$label>"
    $menu invoke 0
    set tab [lindex [$window run_component_command notebook get_tab_ids] end]
    set document [$tab get_ID]
    set state [::Document::getModelVariableName $document RunState]
    proc finished {tab state tries} {
        if {[set $state] ni {failed running} && $tries > 0} {
            after 50 [list finished $tab $state [expr {$tries - 1}]]
            return
        }
        puts "state [set $state]"
        puts "console <[string trim [[$tab console] get 1.0 end]]>"
        # The run's processes (the library services of the window stay).
        puts "processes [lmap child [descendants [pid]] {
            if {[catch {set fd [open /proc/$child/cmdline r]; set line [read $fd]; close $fd}] ||
                ![regexp {gdb|qemu} $line]} continue
            set child
        }]"
        exit 0
    }
    finished $tab $state 1000
}
)",
                                "router/router.v2p 2>&1",
                                "PATH=" + shellWord(work.path("tools")) + ":\"$PATH\"");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("first design <router: " + design + ">\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("state failed\n"), std::string::npos) << run.out;
    // The make file, one word.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("word <-f>\nword <" + work.path() + "/telva-[^/]+/router.gmake>\n")))
        << run.out;
    const std::vector<std::string> messages = linesStarting(run.out, "telva: ");
    ASSERT_EQ(messages.size(), 1u) << run.out;
    // The executable's folder comes from make, here the stand-in.
    EXPECT_EQ(messages[0].find("telva: the run of " + design +
                               " did not start: Invalid executable: " + folder + "/"),
              0u)
        << messages[0];
    EXPECT_NE(run.out.find("processes \n"), std::string::npos) << run.out;
    for (const char* name : {"bad1", "bad2", "bad3", "bad4", "bad5"}) {
        EXPECT_NE(::access(work.path(name).c_str(), F_OK), 0) << name;
        EXPECT_NE(::access((folder + "/" + name).c_str(), F_OK), 0) << name;
        EXPECT_NE(::access((folder + "/router/" + name).c_str(), F_OK), 0) << name;
        EXPECT_NE(::access((folder + "/router/build/" + name).c_str(), F_OK), 0) << name;
    }
}

// Generate Package that cannot run the tool says so on the console that
// waits for its output and on the status line; with a design row selected
// instead of a description it says what to select.
TEST(TelvaEntryTest, APackageThatCannotBeMadeSaysWhy) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(
        copySample(work.path(), "", "", "one.vp",
                   "project router\ntop {$PRJDIR/designs/one_initiator.cpp}\n"));
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    lassign [descriptionsFolder] projects folder
    set design [child $projects $folder {*one_initiator.cpp}]
    open_row $projects $design
    set status [::Document::getModelVariableName $windowDocument ErrorMessage]
    # The design row, not a description.
    generatePackage $projects $design
    puts "design row: [set $status] tabs [llength [$window run_component_command notebook get_tab_ids]]"
    set row [child $projects $design one.vp]
    generatePackage $projects $row
    update
    set tab [lindex [$window run_component_command notebook get_tab_ids] end]
    puts "console <[string trim [[$tab console] get 1.0 end]]>"
    puts "status: [set $status]"
    exit 0
}
)",
                                "router/router.v2p 2>&1",
                                "TELVA_CREATEVP_PROGRAM=" + shellWord(work.path("no/v2_createvp")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("design row: select a description (a row under \"Virtual Prototypes\") "
                           "to generate its package tabs 0\n"),
              std::string::npos)
        << run.out;
    const std::string why =
        "cannot generate the package: the program v2_createvp is not found (build it, put it on "
        "PATH or set TELVA_CREATEVP_PROGRAM)";
    EXPECT_NE(run.out.find("console <Generating the package of " + work.path("router/one.vp") +
                           "\nFAILED: " + why + ">\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("status: " + why + "\n"), std::string::npos) << run.out;
}

// Generate Package with neither the tool's variable nor the tool on PATH:
// the window runs the packaging tool of the build it belongs to, and that
// tool's failure (a description it cannot read) reaches the console that
// waits for it.
TEST(TelvaEntryTest, GeneratePackageRunsTheToolOfItsOwnBuild) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", "", "broken.vp", "top {\n"));
    ProgramRun run =
        startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    lassign [descriptionsFolder] projects folder
    set row [child $projects $folder broken.vp]
    puts "row [expr {$row >= 0}]"
    generatePackage $projects $row
    exitWithConsole [lindex [$window run_component_command notebook get_tab_ids] end] *FAILED* 400
}
)",
                   "router/router.v2p 2>&1", "-u TELVA_CREATEVP_PROGRAM PATH=/usr/bin:/bin");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("row 1\n"), std::string::npos) << run.out;
    const std::string head =
        "console <Generating the package of " + work.path("router/broken.vp") + "\n";
    const std::size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string console = run.out.substr(at, run.out.find(">\n", at) - at);
    EXPECT_NE(console.find("v2_createvp: missing close-brace\n"), std::string::npos) << console;
    // The end names the description and the tool's status, on the console
    // and the status line.
    const std::string why = "the package of " + work.path("router/broken.vp") +
                            " failed: v2_createvp ended with status 1";
    EXPECT_NE(console.find("\nFAILED: " + why), std::string::npos) << console;
    EXPECT_NE(run.out.find("status line <" + why + ">\n"), std::string::npos) << run.out;
    EXPECT_EQ(console.find("is not found"), std::string::npos) << console;
    // The trees' reading of it named it too.
    EXPECT_NE(
        run.out.find("the description " + work.path("router/broken.vp") + " cannot be loaded:\n"),
        std::string::npos)
        << run.out;
}

// A listed description that is not there: the trees' reading names it on
// standard error, and Generate Package says it does not exist, its path
// expanded, on the status line, starting nothing.
TEST(TelvaEntryTest, AMissingDescriptionSaysItDoesNotExist) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", "", "missing.vp", ""));
    ASSERT_EQ(::unlink(work.path("router/missing.vp").c_str()), 0);
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
atTopLevel {
    update
    lassign [descriptionsFolder] projects folder
    set row [child $projects $folder missing.vp]
    puts "row [expr {$row >= 0}]"
    generatePackage $projects $row
    update
    puts "status: [set [::Document::getModelVariableName $windowDocument ErrorMessage]]"
    puts "tabs [llength [$window run_component_command notebook get_tab_ids]]"
    exit 0
}
)",
                                "router/router.v2p 2>&1",
                                "TELVA_CREATEVP_PROGRAM=" + shellWord(work.path("no/v2_createvp")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("row 1\n"), std::string::npos) << run.out;
    const std::string missing =
        "the description " + work.path("router/missing.vp") + " does not exist";
    EXPECT_NE(run.out.find(missing + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status: " + missing + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("tabs 0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("$PRJDIR"), std::string::npos) << run.out;
}

// A description that loops, in a project the window opens with its
// descriptions showing: run once while the window opens and its rows are
// listed and opened, though the rows load it several times (a changed file
// is run again: createvp/vp's VirtualPrototypeTest); the window ends while
// it runs.
TEST(TelvaEntryTest, ALoopingDescriptionIsRunOnceAsTheWindowOpens) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", "", "loop.vp",
                                       "top {$PRJDIR/designs/one_initiator.cpp}\nwhile 1 {}\n"));
    const std::string log = work.path("debug.log");
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
proc runs {} {
    set in [open $::env(V2_DEBUG_STREAM)]
    set count [regexp -all -line {^Description run: .*/loop\.vp$} [read $in]]
    close $in
    return $count
}
atTopLevel {
    update
    # Not waiting for the description: the program ends while it runs.
    set projects [view ::v2::ui::project::ProjectTreeView]
    set router [child $projects 0 router]
    open_row $projects $router
    set folder [child $projects $router {Virtual Prototypes}]
    open_row $projects $folder
    foreach design [[$projects component treeview] entry children $folder] {
        open_row $projects $design
    }
    puts "opened [runs]"
    exit 0
}
)",
                                "router/router.v2p 2>&1",
                                "V2_DEBUG_STREAM=" + shellWord(log) + " V2_DEBUG_ONLY=document");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("opened 1\n"), std::string::npos) << run.out;
}

// Descriptions are read aside. The window opens with one that fills in
// under its design, which the window opens as at its start; one that loops,
// listed once the window is up, has its row say it is being evaluated
// while the window answers (an idle callback, a menu); once the loop's
// bound ends, its row says so no more and its failure is printed, and all
// along it ran once.
TEST(TelvaEntryTest, TheWindowAnswersWhileADescriptionLoops) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(
        copySample(work.path(), "", "", "good.vp", "top {$PRJDIR/designs/two_initiators.cpp}\n"));
    ASSERT_TRUE(testsupport::writeFile(work.path("router/loop.vp"),
                                       "top {$PRJDIR/designs/one_initiator.cpp}\nwhile 1 {}\n"));
    const std::string log = work.path("debug.log");
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
proc runs {} {
    set in [open $::env(V2_DEBUG_STREAM)]
    set count [regexp -all -line {^Description run: .*/loop\.vp$} [read $in]]
    close $in
    return $count
}
# The labels of the rows under the router's "Virtual Prototypes", each
# with those of its children.
proc descriptionRows {projects} {
    set tv [$projects component treeview]
    set folder [child $projects [child $projects 0 router] {Virtual Prototypes}]
    set rows {}
    foreach entry [$tv entry children $folder] {
        open_row $projects $entry
        set below {}
        foreach inner [$tv entry children $entry] {
            lappend below [file tail [$tv entry cget $inner -label]]
        }
        lappend rows [list [file tail [$tv entry cget $entry -label]] $below]
    }
    return $rows
}
atTopLevel {
    update
    set projects [view ::v2::ui::project::ProjectTreeView]
    descriptionsRead $projects
    update idletasks
    # The window opened the design rows: the description shows under its.
    set shown [$projects shown]
    puts "shown [lrange $shown [lsearch $shown {  Virtual Prototypes}] end]"
    # The looping description listed now.
    foreach id [::Document::getDocumentIDs] {
        if {[::Document::getDocumentType $id] eq "DocumentTypeProject"} {
            lappend [::Document::getModelVariableName $id VirtualPrototypes] {$PRJDIR/loop.vp}
        }
    }
    # Its row once the tree was built again.
    proc loopRow {projects} {
        set folder [child $projects [child $projects 0 router] {Virtual Prototypes}]
        return [child $projects $folder {loop.vp*}]
    }
    while {[loopRow $projects] < 0} {
        after 20 {set ::rowLooked 1}
        vwait ::rowLooked
    }
    set loop [loopRow $projects]
    set label [[$projects component treeview] entry cget $loop -label]
    puts "row <[string map {\u2026 ...} $label]>"
    after idle {set ::answered 1}
    vwait ::answered
    set menu [[$window component hull] cget -menu].run.simulate
    uplevel #0 [$menu cget -postcommand]
    puts "answered [$menu entrycget 0 -label] [evaluating $projects]"
    descriptionsRead $projects
    puts "rows [descriptionRows $projects]"
    puts "runs [runs]"
    exit 0
}
)",
                                "router/router.v2p 2>&1",
                                "V2_DEBUG_STREAM=" + shellWord(log) + " V2_DEBUG_ONLY=document");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("shown {  Virtual Prototypes} {    designs/one_initiator.cpp} "
                           "{    designs/two_initiators.cpp} {      good.vp}\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("row <loop.vp (evaluating...)>\n"), std::string::npos) << run.out;
    // The window answered while the loop ran.
    EXPECT_NE(run.out.find("answered router: one_initiator 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("rows {one_initiator.cpp {}} {two_initiators.cpp good.vp} "
                           "{loop.vp {}}\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("the description " + work.path("router/loop.vp") + " cannot be loaded:\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("its evaluation took longer than 10 s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("runs 1\n"), std::string::npos) << run.out;
}

// A library of three bodies that loop to their 10 s bound and one that
// does not is read aside: the library opens and the window answers while
// the looping units say they are being evaluated, one reading each; when
// the readings come the looping bodies' failures are named and the other
// unit shows its port.
TEST(TelvaEntryTest, ALibraryOfLoopingBodiesOpensWithoutHoldingTheWindow) {
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(copySample(work.path(), "", ""));
    ASSERT_EQ(runProgram("mkdir -p " + shellWord(work.path("loops"))).status, 0);
    std::string loop;
    for (int i = 0; i < 20; ++i) loop += "while 1 {}\n";
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(testsupport::writeFile(work.path(std::string("loops/") + name + ".mb"),
                                           loop + "add_port " + name + "_port x slave\n"));
    }
    ASSERT_TRUE(testsupport::writeFile(work.path("loops/d.mb"),
                                       "set n 1\nadd_port d_port$n sc_in<bool> slave\n"));
    ProgramRun run = startTelva(work, work.path(), std::string(kProbeHead) + R"(
proc waitForRow {view pattern} {
    while {[child $view 0 $pattern] < 0} {
        after 50 {set ::rowLooked 1}
        vwait ::rowLooked
    }
    return [child $view 0 $pattern]
}
proc openAll {view row} {
    open_row $view $row
    foreach entry [[$view component treeview] entry children $row] {
        openAll $view $entry
    }
}
atTopLevel {
    update
    set libraries [view ::v2::ui::library::LibraryTreeView]
    set tabs [winfo parent [winfo parent $libraries]]
    $tabs select [winfo parent $libraries]
    set [::Document::getModelVariableName $main LibrariesMap] [list loops $::env(LOOPS)]
    openAll $libraries [waitForRow $libraries loops]
    # The units whose rows say they are being read.
    proc reading {libraries} {
        lsort [lmap row [$libraries shown] {
            if {![regexp {([^/]+) \(evaluating} $row -> name]} continue
            set name
        }]
    }
    # Each reading asked for lists the libraries again: the rows are opened
    # again until every looping unit asked for its body (the other one may
    # have had its reading already).
    while {[llength [lsearch -all [reading $libraries] {[abc].mb}]] < 3} {
        openAll $libraries [waitForRow $libraries loops]
    }
    puts "opened [lsearch -all -inline [reading $libraries] {[abc].mb}]"
    after idle {set ::answered 1}
    vwait ::answered
    puts "answered [evaluating $libraries]"
    descriptionsRead $libraries
    openAll $libraries [waitForRow $libraries loops]
    puts "filled [lsort -unique [lmap row [lsearch -all -inline [$libraries shown] *_port*] {
        string trim $row
    }]] [reading $libraries]"
    exit 0
}
)",
                                "router/router.v2p 2>&1", "LOOPS=" + shellWord(work.path("loops")));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("opened a.mb b.mb c.mb\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("answered 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("filled d_port1 \n"), std::string::npos) << run.out;
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_NE(run.out.find("Cannot read the model body " +
                               work.path(std::string("loops/") + name + ".mb") +
                               ": its evaluation took longer than 10 s\n"),
                  std::string::npos)
            << run.out;
    }
}

}  // namespace
