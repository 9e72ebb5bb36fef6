// The start, quit and save commands of a simulation document against the
// logging companion: the start request's elements and the reply's use, the
// breakpoints to restore and a listener's override, the four modes, an
// external restart, the history file, the executable checks on a live run,
// quit and save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "document/DocumentManager.h"
#include "gdb/GdbRunner.h"
#include "simulation/SessionEnvironment.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/StartCommands.h"
#include "tcl/Utilities.h"
#include "view_options/ViewOptionsManager.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::ResimulateCommand;
typedef ExternalSimulationControl::ResimulateResult ResimulateResult;

// The logging companion, noting whether each start was an attach.
class AttachNotingRunner : public gdb_test::LoggingCompanionRunner {
  public:
    using LoggingCompanionRunner::LoggingCompanionRunner;
    // The flag is bound only while the command runs, so it has to be read here, at the moment of
    // the start. It is noted before the base class launches the companion.
    void run() override {
        attaching.push_back(_jyx_telva_v2::simulation::GdbRunner::isAttaching.get());
        LoggingCompanionRunner::run();
    }
    // One entry per start, in order, so the last entry belongs to the newest debugger and the size
    // equals the number of starts.
    std::vector<bool> attaching;
};

// An external control answering `status` with its own executable,
// arguments and environment.
class AnsweringControl : public ExternalSimulationControl {
  public:
    ResimulateResult resimulate(const String& executable, const String& arguments,
                                const TclObject& environment) override {
        ++resimulateCalls;
        // What the command asked is kept as one Tcl list, so an empty environment shows as braces:
        // "/bin/true x {}".
        asked = text(listOf({executable, arguments, environment}));
        return ResimulateResult(status, newExecutable, newArguments, newEnvironment);
    }
    void quit() override { ++quitCalls; }

    // The answer is built from these fields and not from what was asked. A case that lets an
    // enabled control answer NotHandled must therefore fill in the executable and the rest first,
    // since the run starts with them.
    ResimulateResult::Status status = ResimulateResult::NotHandled;
    String newExecutable;
    String newArguments;
    TclObject newEnvironment;
    std::string asked;
    int resimulateCalls = 0;
    int quitCalls = 0;
};

// The cases send commands through the document's command entry and then check three things: the
// requests in the companion's log, the document's variables, and the globals of the main
// interpreter. The runner is made by simulation(), so the helpers that read its log may be called
// only after that.
class StartCommandsTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        _jyx_telva_v2::simulation::initTclAPI();
        // The flag begins at 1 so that a command which clears it can be told from one which leaves
        // it alone. The port is unset so that a value found after a start was written by that
        // start.
        run("set ::v2_batch_simulation_running 1; "
            "catch {unset ::v2::last_gdb_server_port}");
    }

    // A document over the noting companion, not started; its executable
    // /bin/true.
    Document* simulation() {
        runner = new AttachNotingRunner(dir.path("log"));
        // The base fixture's reference is pointed at the same runner, so its newRequests reads the
        // same log. The member runner keeps the derived type, which is needed to reach the attach
        // notes.
        companion = runner.operator->();
        Document* document = makeSimulation("", runner);
        set(document, SimInterfaces::Executable, "/bin/true");
        return document;
    }

    // Runs ResimulateCommand with `arguments` (key value ...) as the window
    // does; "" or "error: " and the message.
    std::string resimulate(Document* document, const std::string& arguments = "") {
        return runCommand(document, "ResimulateCommand", arguments);
    }

    // The requests the current companion logged whose expression begins
    // with `word`: each the expression as a list.
    std::vector<TclObject> requests(const std::string& word) {
        std::vector<TclObject> found;
        for (const std::string& line : gdb_test::readLines(runner->log)) {
            // A log line is itself a Tcl list with the expression as its element 1, and the
            // expression's element 0 is the command word compared here. Reading by elements keeps
            // braced arguments whole, which splitting at spaces would not.
            TclObject expression = TclObject(line.c_str()).getElement(1);
            if (text(expression.getElement(0)) == word) found.push_back(expression);
        }
        return found;
    }
    std::vector<TclObject> startRequests() { return requests("pelmar_start_simulation"); }

    std::string global(const char* name) { return run((std::string("set ") + name).c_str()); }

    // The session's starting environment as the request carries it.
    std::string flatEnvironment(Document* document) {
        // Merging with an empty list overrides nothing, so the result is the starting environment
        // in the flat form of the request. It has to be asked for after the start, because the
        // environment can depend on the run's invocation identifier.
        TclObject none;
        none.makeEmptyList();
        return text(ResimulateCommand::mergeEnvironment(
            _jyx_telva_v2::simulation::getStartingEnvironments(sessionOf(document)), none));
    }

    ObjRef<AttachNotingRunner> runner;
};

TEST_F(StartCommandsTest, TheStartRequestAndItsReply) {
    Document* document = simulation();
    set(document, SimInterfaces::CommandLineArgs, "a {b c} ");
    set(document, SimInterfaces::RestBreakpointList, "A");
    set(document, SimInterfaces::BreakpointList, "B C");
    set(document, SimInterfaces::TimeBreakpointList, "T");
    set(document, SimInterfaces::CurrentTime, "5 1");
    set(document, SimInterfaces::OldTmpBreakTime, "77");
    // The reply {PENDING PORT} after the program's pid: the table of port
    // elements, each start on a fresh companion.
    const struct {
        // The answer is the program's pid, then the list of pending breakpoints, then the port.
        // Either of the last two may be absent: a missing list leaves none pending, and a port
        // that is missing or no number, as "abc", becomes -1.
        const char* answer;
        const char* pending;
        const char* port;
    } replies[] = {
        {"4321 {{P 1} Q} 6060", "{P 1} Q", "6060"},
        {"4321 {R}", "R", "-1"},
        {"4321 {} abc", "", "-1"},
        {"4321", "", "-1"},
    };
    bool first = true;
    for (const auto& reply : replies) {
        // The answer reaches the companion through the environment, so it must be set before the
        // start that launches the companion. The binding ends with the round.
        _jyx_telva_tcl::utl::TclLocal answer("::env(V2_GDB_TEST_ANSWER)", TclObject(reply.answer));
        ASSERT_EQ(resimulate(document), "") << reply.answer;
        std::vector<TclObject> sent = startRequests();
        // One request, although earlier rounds have sent theirs: the log read here holds what the
        // newest companion received.
        ASSERT_EQ(sent.size(), 1u) << reply.answer;
        const TclObject& request = sent[0];
        EXPECT_EQ(request.getElementCount(), 7) << "the variable objects appended";
        EXPECT_EQ(text(request.getElement(0)), "pelmar_start_simulation");
        // Element 1 is the pid to attach to; 0 means that a new program is started. An attach puts
        // its pid in the same place, as TheModes checks with 4242.
        EXPECT_EQ(text(request.getElement(1)), "0");
        EXPECT_EQ(text(request.getElement(2)), "/bin/true");
        // The trailing space is kept: the arguments go out as the text that was set, not as a list
        // made anew.
        EXPECT_EQ(text(request.getElement(3)), "a {b c} ");
        EXPECT_EQ(text(request.getElement(4)), flatEnvironment(document));
        // Only the first request carries the lists set above. Afterwards RestBreakpointList holds
        // what the reply left pending, so the second start sends "{P 1} Q" and not "A B C".
        if (first) {
            // {A} then {B C}: A B C, and the lists of the old run emptied.
            EXPECT_EQ(text(request.getElement(5)), "A B C");
            EXPECT_EQ(var(document, SimInterfaces::TimeBreakpointList), "");
            EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "");
        }
        first = false;
        EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), reply.pending) << reply.answer;
        EXPECT_EQ(global("::v2::last_gdb_server_port"), reply.port) << reply.answer;
        EXPECT_TRUE(gdbOf(document)->isAlive());
    }
    EXPECT_EQ(runner->runs, 4) << "each start killed the debugger and started a new one";
    EXPECT_EQ(var(document, SimInterfaces::IsStarting), "0");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "1");
    EXPECT_EQ(var(document, SimInterfaces::PostSimulationMode), "0");
    // From here on the last run's leftovers are checked: "5 1" has become "0 0 0" and the old
    // temporary break time 77 has become -1, so the new run does not begin at the times of the old
    // one.
    EXPECT_EQ(var(document, SimInterfaces::CurrentTime), "0 0 0");
    EXPECT_EQ(var(document, SimInterfaces::LastEventTime), "0 0 0");
    EXPECT_EQ(var(document, SimInterfaces::CurrentTimingModel), "UNKNOWN");
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "UNKNOWN");
    EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "-1");
    EXPECT_EQ(global("::v2_batch_simulation_running"), "1") << "a live debugger leaves it";
    EXPECT_EQ(document->storeDirectory, String(dir.path("run1").c_str()));
}

TEST_F(StartCommandsTest, AListenerSeesTheBreakpointsAndMayOverrideThem) {
    Document* document = simulation();
    std::string id = std::to_string(sessionOf(document)->getSessionNumber());
    set(document, SimInterfaces::RestBreakpointList, "A");
    set(document, SimInterfaces::BreakpointList, "B C");
    // A notification arrives as one argument, a list whose first word is its kind, hence "lindex
    // $args 0 0". The listener sets the breakpoints only for resimulate_called, while the start is
    // still waiting for it, and everything it hears is kept for the checks below.
    run("set ::heard {}\n"
        "proc ::listener {id args} {\n"
        "    lappend ::heard [list $id {*}$args]\n"
        "    if {[lindex $args 0 0] eq \"resimulate_called\"} {\n"
        "        jyx_telva_set_breakpoints_to_restore $id {}\n"
        "    }\n"
        "}\n"
        "jyx_telva_add_simulation_listener ::listener");
    ASSERT_EQ(resimulate(document), "");
    // The status notifier's deliveries come between; the start's is the one
    // about resimulate_called.
    TclObject heard(
        run("foreach h $::heard {if {[lindex $h 1 0] eq \"resimulate_called\"} {set found $h}}\n"
            "set found")
            .c_str());
    EXPECT_EQ(text(heard.getElement(0)), id);
    TclObject notification = heard.getElement(1);
    EXPECT_EQ(text(notification.getElement(0)), "resimulate_called");
    TclObject parameters = notification.getElement(1);
    ASSERT_EQ(parameters.getElementCount(), 3);
    EXPECT_EQ(text(parameters.getElement(0).getElement(0)), "parameters");
    EXPECT_EQ(text(parameters.getElement(0).getElement(1)),
              text(sessionOf(document)->getSimulationParameters().getAsTclObject()));
    // The listener is shown the merged list, A from the rest list and then B C, although it goes
    // on to replace it. The request checked below carries the replacement.
    EXPECT_EQ(text(parameters.getElement(1)), "breakpoint_list {A B C}");
    EXPECT_EQ(text(parameters.getElement(2)), "attach_mode {}");
    std::vector<TclObject> sent = startRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].getElement(5)), "") << "the listener's empty list";

    // A listener's error ends the start before anything of the run changes.
    run("proc ::listener {id args} {error {listener broke}}");
    set(document, SimInterfaces::BreakpointList, "K");
    // The number of starts is taken before the failing one. The first start's debugger is still
    // running, so an unchanged count together with isAlive shows that it was neither killed nor
    // replaced.
    int runs = runner->runs;
    EXPECT_EQ(resimulate(document), "error: listener broke");
    EXPECT_EQ(runner->runs, runs);
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "K");
    EXPECT_TRUE(gdbOf(document)->isAlive());
    // The failed start clears the flag although a debugger is alive. A start that succeeds leaves
    // it at 1, so it is the failure that decides here.
    EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
}

TEST_F(StartCommandsTest, TheModes) {
    Document* document = simulation();
    ASSERT_EQ(resimulate(document), "");
    // Only the exact words choose a mode; the rest start afresh.
    for (const char* mode : {"Attach", "{attach }", "restart", "{}"}) {
        long before = gdbOf(document)->getGdbPid();
        ASSERT_EQ(resimulate(document, std::string("AttachMode ") + mode), "") << mode;
        // A changed pid shows that the word was taken as an ordinary start: the old debugger was
        // given up for a new one, which reuse and reset would not do.
        EXPECT_NE(gdbOf(document)->getGdbPid(), before) << mode << ": a new debugger";
        std::vector<TclObject> sent = startRequests();
        ASSERT_EQ(sent.size(), 1u) << mode;
        EXPECT_EQ(text(sent[0].getElement(1)), "0") << mode;
    }
    // Five starts so far: the plain one and one for each of the four words. None of them may have
    // told the runner to attach, "{attach }" with its trailing space included.
    EXPECT_EQ(runner->attaching, std::vector<bool>(5, false));

    // Attach: the pid sent, the runner told.
    ASSERT_EQ(resimulate(document, "AttachMode attach AttachingPid 4242"), "");
    std::vector<TclObject> sent = startRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].getElement(1)), "4242");
    EXPECT_TRUE(runner->attaching.back());
    EXPECT_FALSE(_jyx_telva_v2::simulation::GdbRunner::isAttaching.get())
        << "bound for the command only";

    // Reuse: the same debugger asked; without a debugger runner model the
    // environment is empty; the reply rewrites nothing.
    int runs = runner->runs;
    set(document, SimInterfaces::BreakpointList, "B");
    set(document, SimInterfaces::RestBreakpointList, "A");
    // The new lists are sent to the debugger that the attach above started. The rest list goes
    // first, so A and B arrive as "{A B}", and that merged list is what RestBreakpointList holds
    // afterwards.
    ASSERT_EQ(resimulate(document, "AttachMode reuse"), "");
    EXPECT_EQ(runner->runs, runs);
    std::vector<TclObject> reused = requests("::v2::gdb::reuse_gdb_for_simulation");
    ASSERT_EQ(reused.size(), 1u);
    EXPECT_EQ(text(reused[0]), "::v2::gdb::reuse_gdb_for_simulation {} {A B}");
    EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), "A B");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "1");

    // Reset: nothing sent, the lists and the transaction flag untouched,
    // the history removed, the debugger kept.
    set(document, SimInterfaces::BreakpointList, "X");
    set(document, SimInterfaces::InResimulateTransaction, "0");
    set(document, SimInterfaces::CurrentTime, "9 9");
    std::string history = getHistoryFileName(sessionOf(document)).c_str();
    // A file with the history's name stands in for a recording, so that its removal by the reset
    // can be seen; the logging companion is no real run that would write one.
    std::ofstream(history) << "old run";
    size_t logged = gdb_test::readLines(runner->log).size();
    // Put back to 1 because the reset is expected to clear it, even though the debugger lives on.
    // Left as it was, a 0 below could be an older one.
    run("set ::v2_batch_simulation_running 1");
    ASSERT_EQ(resimulate(document, "AttachMode reset"), "");
    EXPECT_EQ(gdb_test::readLines(runner->log).size(), logged) << "nothing sent";
    EXPECT_EQ(runner->runs, runs);
    EXPECT_TRUE(gdbOf(document)->isAlive());
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "X");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "0");
    EXPECT_EQ(var(document, SimInterfaces::CurrentTime), "0 0 0");
    EXPECT_FALSE(std::ifstream(history).good());
    EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
}

TEST_F(StartCommandsTest, AnExternalRestart) {
    Document* document = simulation();
    SimulationSession* session = sessionOf(document);
    ObjRef<AnsweringControl> control(new AnsweringControl);
    session->useExternalSimulationControl(control);
    set(document, SimInterfaces::CommandLineArgs, "x");
    set(document, SimInterfaces::BreakpointList, "B");
    run("set ::heard {}; proc ::listener {args} {lappend ::heard $args}; "
        "jyx_telva_add_simulation_listener ::listener");

    // Handled: the front end restarted the run; nothing else happens.
    control->status = ResimulateResult::Handled;
    // Taken before the start, since a handled restart must keep the identifier and one that is not
    // handled must change it. Both checks compare with this value.
    int32_t invocation = session->getInvocationId();
    ASSERT_EQ(resimulate(document), "");
    EXPECT_EQ(control->asked, "/bin/true x {}");
    EXPECT_EQ(run("set ::heard"), "") << "no listener told";
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    // No debugger was started at all: this is the document's first start, and the front end took
    // it over before the runner was used.
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
    EXPECT_EQ(session->getInvocationId(), invocation);

    // NotHandled: its executable, arguments and environment start the run,
    // under a new invocation identifier.
    control->status = ResimulateResult::NotHandled;
    control->newExecutable = "/bin/sh";
    control->newArguments = "-c true";
    // The three pairs try the rules of the merge: a name that the starting environment lacks is
    // dropped, one that it has gets the new value, and of two values for one name the first
    // counts.
    control->newEnvironment = listOf(
        {listOf({"ONLY_THE_FRONT_END", "1"}), listOf({"PATH", "/x"}), listOf({"PATH", "/second"})});
    ASSERT_EQ(resimulate(document), "");
    EXPECT_EQ(session->getInvocationId(), SimulationSession::simulation_session_number);
    EXPECT_NE(session->getInvocationId(), invocation);
    std::vector<TclObject> sent = startRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].getElement(2)), "/bin/sh");
    EXPECT_EQ(text(sent[0].getElement(3)), "-c true");
    // Every starting variable in its order (read under the new invocation
    // identifier), PATH's value the front end's first.
    TclObject base = _jyx_telva_v2::simulation::getStartingEnvironments(session);
    // The expected list is flat, NAME VALUE NAME VALUE, as the request carries it, while the base
    // is a list of pairs. Building it from the base also fixes the order, so a merge that moved
    // PATH to the end would fail.
    TclObject expected;
    expected.makeEmptyList();
    bool hasPath = false;
    for (int i = 0; i < base.getElementCount(); ++i) {
        bool path = text(base.getElement(i).getElement(0)) == "PATH";
        hasPath = hasPath || path;
        expected << base.getElement(i).getElement(0)
                 << (path ? TclObject("/x") : base.getElement(i).getElement(1));
    }
    // Without a PATH in the base the comparison would pass and yet show nothing about overriding,
    // so its presence is checked on its own.
    EXPECT_TRUE(hasPath);
    EXPECT_EQ(text(sent[0].getElement(4)), text(expected));
    EXPECT_EQ(text(sent[0].getElement(4)).find("ONLY_THE_FRONT_END"), std::string::npos);

    // A disabled control is not asked.
    control->on_disabled();
    int calls = control->resimulateCalls;
    ASSERT_EQ(resimulate(document), "");
    EXPECT_EQ(control->resimulateCalls, calls);
    // The document's own executable is back, so the "/bin/sh" of the front end served that one
    // start and was not written into the document.
    EXPECT_EQ(text(startRequests().at(0).getElement(2)), "/bin/true");
}

// The directories whose analysis data changed, in order.
class DataChangedDirectories : public _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener {
  public:
    // Overriding one fire hides the base's other overloads of that name; the using declaration
    // below keeps them visible.
    void fire(const _jyx_telva_v2::analysis_interface::AnalysisDataChangedEvent& event) override {
        directories.push_back(event.directory.c_str());
    }
    using _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener::fire;
    std::vector<std::string> directories;
};

// A start removes the last run's whole recording, the databases made of it
// included, and nothing else of the directory: a file of the run's own
// that is no recording, and a file of the user's, stay.
TEST_F(StartCommandsTest, AStartRemovesTheLastRunsRecordingAndNothingElse) {
    Document* document = simulation();
    const std::string directory = sessionOf(document)->getSimulationDirectory().c_str();
    ::mkdir(directory.c_str(), 0755);
    // clang-format off
    const struct {
        const char* name;
        // Removal goes by exact names and not by a common beginning:
        // "JYX_TELVA_SIM_history.data.mine" starts like the recording's files and must stay, and
        // so must the transcript.
        bool removed;
    } files[] = {
        {"JYX_TELVA_SIM_history.data",                 true},
        {"JYX_TELVA_SIM_history.data.direct",          true},
        {"JYX_TELVA_SIM_history.data.wave_db",         true},
        {"JYX_TELVA_SIM_history.data.analysis.analog", true},
        {"JYX_TELVA_SIM_LastSummaryTime",              true},
        {"JYX_TELVA_SIM_summary.tcl",                  true},
        {"JYX_TELVA_SIM_transcript.tcl",               false},
        {"JYX_TELVA_SIM_history.data.mine",            false},
        {"notes.txt",                                  false},
    };
    // clang-format on
    for (const auto& f : files) std::ofstream(directory + "/" + f.name) << "an earlier run's";
    ObjRef<DataChangedDirectories> windows(new DataChangedDirectories);
    _jyx_telva_v2::analysis_interface::AnalysisInterface::singleton()->addListener(windows);
    ASSERT_EQ(resimulate(document), "");
    for (const auto& f : files)
        EXPECT_EQ(std::ifstream(directory + "/" + f.name).good(), !f.removed) << f.name;
    // The windows on the directory are told, once; a start with nothing
    // to remove tells them nothing.
    EXPECT_EQ(windows->directories, std::vector<std::string>{directory});
    ASSERT_EQ(resimulate(document), "");
    EXPECT_EQ(windows->directories, std::vector<std::string>{directory});
    // A link of that name goes, not what it names.
    const std::string target = dir.path("elsewhere");
    std::ofstream(target) << "not ours";
    ASSERT_EQ(::symlink(target.c_str(), (directory + "/JYX_TELVA_SIM_summary.tcl").c_str()), 0);
    ASSERT_EQ(resimulate(document), "");
    struct stat status;
    // lstat looks at the link itself. stat or an ifstream would follow it to the target, which
    // still exists, and so could not show that the link is gone.
    EXPECT_NE(::lstat((directory + "/JYX_TELVA_SIM_summary.tcl").c_str(), &status), 0);
    EXPECT_TRUE(std::ifstream(target).good());
    // A directory there stops the start, whole.
    const std::string wave = directory + "/JYX_TELVA_SIM_history.data.wave_db";
    // The name of a database is now taken by a directory that is not empty. The start must not
    // delete into it: it ends with an error naming the path, and the file inside shows that
    // nothing was emptied first.
    ASSERT_EQ(::mkdir(wave.c_str(), 0755), 0);
    std::ofstream(wave + "/kept") << "not ours";
    EXPECT_EQ(resimulate(document), "error: Cannot proceed: could not remove " + wave);
    EXPECT_TRUE(std::ifstream(wave + "/kept").good());
}

TEST_F(StartCommandsTest, AHistoryThatCannotBeRemovedStopsTheStart) {
    Document* document = simulation();
    std::string history = getHistoryFileName(sessionOf(document)).c_str();
    ::mkdir(dir.path("run1").c_str(), 0755);
    // Here the main history file's name is a directory, and no debugger has run yet. The removal
    // therefore has to fail before one is started, which the count of 0 further down confirms.
    ASSERT_EQ(::mkdir(history.c_str(), 0755), 0);
    std::ofstream(history + "/kept") << "not ours";
    set(document, SimInterfaces::BreakpointList, "B");
    EXPECT_EQ(resimulate(document), "error: Cannot proceed: could not remove " + history);
    EXPECT_TRUE(std::ifstream(history + "/kept").good()) << "nothing of it deleted";
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "ok");
    EXPECT_EQ(var(document, SimInterfaces::OverrideRestBreakpointList), "DoNotOverride");
    // The breakpoints are still in their own list and the transaction flag is 0, so the failure
    // came before the lists were merged. A later start can still send B.
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "0");
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
}

TEST_F(StartCommandsTest, ABadExecutableLeavesTheLiveRun) {
    Document* document = simulation();
    ASSERT_EQ(resimulate(document), "");
    GdbSession* gdb = gdbOf(document);
    long pid = gdb->getGdbPid();
    set(document, SimInterfaces::BreakpointList, "B");
    set(document, SimInterfaces::RestBreakpointList, "R");
    set(document, SimInterfaces::CurrentTime, "5 0");
    std::string history = getHistoryFileName(sessionOf(document)).c_str();
    std::ofstream(history) << "the live run's";
    std::ofstream(dir.path("plain")) << "no program";
    const std::string plain = dir.path("plain");
    // Three ways to be bad: no name, a name without a file, and a file that exists but was written
    // without execute permission, so that testing for existence alone would let the last one
    // through.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "error: Executable must be specified"},
        {dir.path("never-made"), "error: Invalid executable: " + dir.path("never-made")},
        {plain, "error: Invalid executable: " + plain},
    };
    // The error also goes to the error stream.
    set(document, SimInterfaces::Executable, "");
    // The stream is captured around a call of its own. The result of that call is left unread,
    // because the first row of the table makes the same start and checks its message.
    testing::internal::CaptureStderr();
    resimulate(document);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Executable must be specified"),
              std::string::npos);
    for (const auto& c : cases) {
        set(document, SimInterfaces::Executable, c.first.c_str());
        run("set ::v2_batch_simulation_running 1");
        // An attach is checked like a plain start, although it is given a pid. All the values
        // below must come through both, so the refusal has to precede every change to the run.
        for (const char* mode : {"", "AttachMode attach AttachingPid 12"}) {
            EXPECT_EQ(resimulate(document, mode), c.second) << mode;
            EXPECT_TRUE(gdb->isAlive()) << mode;
            EXPECT_EQ(gdb->getGdbPid(), pid) << mode;
            EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
            EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), "R");
            EXPECT_EQ(var(document, SimInterfaces::CurrentTime), "5 0");
            EXPECT_EQ(var(document, SimInterfaces::IsStarting), "0");
            EXPECT_TRUE(std::ifstream(history).good()) << "the history kept";
            // The flag was set to 1 at the top of the row and is cleared by the refusal, although
            // the earlier run's debugger is still alive.
            EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
        }
    }
    // Reuse and reset check nothing.
    set(document, SimInterfaces::Executable, "");
    EXPECT_EQ(resimulate(document, "AttachMode reuse"), "");
}

// A parameters file the program could not read is refused before the start,
// as a bad executable is: the live run stays. A relative name is the
// working directory's.
TEST_F(StartCommandsTest, ABadParametersFileLeavesTheLiveRun) {
    Document* document = simulation();
    ASSERT_EQ(resimulate(document), "");
    GdbSession* gdb = gdbOf(document);
    long pid = gdb->getGdbPid();
    set(document, SimInterfaces::BreakpointList, "B");
    const std::string working = dir.path("working");
    ASSERT_EQ(::mkdir(working.c_str(), 0755), 0);
    std::ofstream(working + "/params.txt") << "depth 3\n";
    const std::string fifo = dir.path("params.fifo");
    // A fifo exists, and so does /dev/zero, so finding the name is not enough: the kind of file is
    // tested too. Reading them could wait for a writer or never come to an end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    set(document, SimInterfaces::WorkingDirectory, working.c_str());
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.path("missing.txt"), "error: Invalid parameters file: " + dir.path("missing.txt") + " (No such file or directory)"},
        {working,                 "error: Invalid parameters file: " + working + " (a directory)"},
        {fifo,                    "error: Invalid parameters file: " + fifo + " (not a regular file)"},
        {"/dev/zero",             "error: Invalid parameters file: /dev/zero (not a regular file)"},
        {"elsewhere.txt",         "error: Invalid parameters file: elsewhere.txt (No such file or directory)"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        set(document, SimInterfaces::ParametersFilePath, c.first.c_str());
        // A relative name is looked up in the working directory but reported as it was given: the
        // message says "elsewhere.txt" without the directory in front.
        EXPECT_EQ(resimulate(document), c.second);
        EXPECT_EQ(gdb->getGdbPid(), pid);
        EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    }
    // The same file is named in full and then relative to the working directory set above. The
    // empty name stands for no parameters file and does not stop a start.
    for (const std::string& good :
         {working + "/params.txt", std::string("params.txt"), std::string("")}) {
        SCOPED_TRACE(good);
        set(document, SimInterfaces::ParametersFilePath, good.c_str());
        EXPECT_EQ(resimulate(document), "");
    }
}

// A start registers its directory once: with the simulating project, else in
// the main document's list of external simulations; a reset does not.
TEST_F(StartCommandsTest, TheRunsDirectoryIsRegisteredOnce) {
    Document* document = simulation();
    TclObject none;
    none.makeEmptyList();
    // The main document gets the list that runs outside a project are registered in. It belongs to
    // this case only, so the model is removed again at the end.
    main->addModel(
        SimInterfaces::ExternalSimulations,
        new _jyx_telva_document::tcl::ListVariableModel("::test_external_simulations", none));
    std::string directory = dir.path("run1");
    ASSERT_EQ(resimulate(document), "");
    // The second start finds the directory already in the list and adds no duplicate, so one entry
    // is expected after two starts. The pair of starts under the project repeats the test for the
    // project's own list.
    ASSERT_EQ(resimulate(document), "");
    EXPECT_EQ(run("set ::test_external_simulations"), text(listOf({directory.c_str()})));

    Document* project = createProject("p");
    ASSERT_NE(project, nullptr);
    set(document, SimInterfaces::SimulatingProjectName, "p");
    ASSERT_EQ(resimulate(document), "");
    ASSERT_EQ(resimulate(document), "");
    auto* model = _jyx_telva_v2::project::Project::getProject(project);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(text(model->getSimulationDirectories()), text(listOf({directory.c_str()})));
    EXPECT_EQ(run("set ::test_external_simulations"), text(listOf({directory.c_str()})))
        << "a project's run is not external";
    main->removeModel(SimInterfaces::ExternalSimulations);
}

TEST_F(StartCommandsTest, WithoutADebuggerSessionTheStartStopsQuietly) {
    Document* document = simulation();
    document->removeModel(GdbSession::ID);
    set(document, SimInterfaces::BreakpointList, "B");
    // A missing debugger session is no error to the user: the command answers an empty text. That
    // the breakpoints stay and the transaction flag is 0 shows that the start ended before it used
    // them.
    EXPECT_EQ(resimulate(document), "");
    EXPECT_EQ(var(document, SimInterfaces::BreakpointList), "B");
    EXPECT_EQ(var(document, SimInterfaces::InResimulateTransaction), "0");
    EXPECT_EQ(global("::v2_batch_simulation_running"), "0");
}

TEST_F(StartCommandsTest, QuitAndSave) {
    Document* document = simulation();
    ASSERT_EQ(resimulate(document), "");
    SimulationSession* session = sessionOf(document);
    ObjRef<AnsweringControl> control(new AnsweringControl);
    session->useExternalSimulationControl(control);
    // Disabled on purpose, so that the quit below shows the difference from a start: a start
    // passes over a disabled control, while quitting still asks it once.
    control->on_disabled();
    // Save: the document's named objects land in the simulation directory.
    std::string stored = dir.path("run1") + "/" + SimulationSession::simulationStoragePrefix;
    EXPECT_TRUE(
        _jyx_telva_document::DocumentManager::runCommand(document, "SaveSimulationCommand"));
    // With -nocomplain a glob that matches nothing answers an empty text and raises no error, so a
    // save that stored nothing fails at the comparison with a readable message.
    std::string anyStored = run(("glob -nocomplain -directory {" + dir.path("run1") + "} " +
                                 SimulationSession::simulationStoragePrefix + "*")
                                    .c_str());
    EXPECT_NE(anyStored, "") << "stored under " << stored;

    // Quit: the front end asked even when disabled, the debugger killed.
    long pid = gdbOf(document)->getGdbPid();
    // A positive pid shows that a debugger was there to be ended; without it the later check that
    // none is alive could pass for the wrong reason.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(_jyx_telva_document::DocumentManager::runCommand(document, "QuitCommand"));
    EXPECT_EQ(control->quitCalls, 1);
    EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "quit");
    EXPECT_FALSE(gdbOf(document)->isAlive());
    ASSERT_NE(document->getModel(_jyx_telva_v2::view_options::ViewOptionsManager::ID), nullptr)
        << "made by the start";
    EXPECT_TRUE(std::ifstream(dir.path("run1") + "/.telva_view_options").good())
        << "the view options stored";
    // Disabled once the debugger is gone: skipped.
    control->quitCalls = 0;
    // The command still reports true, so only the count, set back to 0 just before, shows that the
    // control was not asked a second time.
    EXPECT_TRUE(_jyx_telva_document::DocumentManager::runCommand(document, "QuitCommand"));
    EXPECT_EQ(control->quitCalls, 0);

    // Without a session: nothing.
    _jyx_telva_v2::simulation::SaveSimulationCommand::singleton()->run(main);
    // The cast gives the null pointer its document type. Neither call is followed by a check: it
    // is enough that both return, for a main document without a session and for no document at
    // all.
    _jyx_telva_v2::simulation::QuitCommand::singleton()->run(static_cast<Document*>(nullptr));
}

}  // namespace
}  // namespace simulation_test
