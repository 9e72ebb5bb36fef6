// The builder of simulation documents: its commands and links, create and
// load, the simulation lists, the storage place, the creator command and the
// recording held off while it builds.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StorableModels.h"
#include "gdb/GdbRunner.h"
#include "project/Project.h"
#include "simulation/SessionCallbacks.h"
#include "simulation/SimulationCommands.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::GdbRunner;
using _jyx_telva_v2::simulation::SimulationMap;
using _jyx_telva_v2::simulation::SimulationParameters;
using _jyx_telva_v2::simulation::builder::SimulationDocumentBuilder;

// Any successful stat counts, so a directory or an empty file is reported as existing, and a
// failure for whatever reason, such as a missing parent directory, reads as "not there".
bool builtFileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The commands of a simulation document, by the names scripts use.
const char* const kCommandNames[] = {
    "ResimulateCommand",
    "QuitCommand",
    "SetStackLevelCommand",
    "SetCurrentProcessCommand",
    "OpenNewWaveCommand",
    "NotifyWaveEventCommand",
    "SaveSimulationCommand",
    "ContinueCommand",
    "RunForCommand",
    "PauseCommand",
    "SendSIGINTCommand",
    "StepCommand",
    "StepToNextDeltaCycleCommand",
    "StepToNextTimeCommand",
    "StepToNextProcessCommand",
    "NextCommand",
    "UntilCommand",
    "FinishCommand",
    "GoToNextSoftwareInstructionCommand",
    "AddProcessMethodEventBreakpointsCommand",
    "AddGdbBreakpointCommand",
    "DeleteGdbBreakpointsCommand",
    "EnableGdbBreakpointsCommand",
    "DisableGdbBreakpointsCommand",
    "DeleteAllGdbBreakpointsCommand",
    "EnableAllGdbBreakpointsCommand",
    "DisableAllGdbBreakpointsCommand",
    "AddBreakOnTimeCommand",
    "AcquireFileCommand",
    "TraceFileCommand",
    "UntraceFileCommand",
    "SaveBreakpointsCommand",
    "LoadBreakpointsCommand",
    "UpdateSimulationCommand",
    "SwitchToATModeCommand",
    "SwitchToLTModeCommand",
    "AddTlmTraceCommand",
    "DeleteTlmTraceCommand",
    "AddTraceCommand",
    "DeleteTraceCommand",
    "UntraceAllCommand",
};

// Records what reaches the hub while recording is on.
class BuilderRecordedActions : public _jyx_telva_document::RecordReplayListener {
  public:
    // The flag is tested on arrival, so an event that reaches the hub while recording is held
    // leaves no trace here. An empty list therefore means "nothing would have been recorded", not
    // "nothing was fired".
    void fire(const _jyx_telva_document::RecordCommandEvent& event) override {
        if (_jyx_telva_document::RecordReplay::recordEnabledFlag)
            actions.push_back(std::string("command ") + event.interfaceName);
    }
    void fire(const _jyx_telva_document::VariableSetEvent& event) override {
        if (_jyx_telva_document::RecordReplay::recordEnabledFlag)
            actions.push_back(std::string("set ") + event.variableName);
    }
    using RecordReplayListener::fire;
    // Commands and variable changes share one list in order of arrival, told apart by the prefix
    // "command " or "set ".
    std::vector<std::string> actions;
};

class SimulationDocumentBuilderTest : public SimulationTest {
  protected:
    // The identifiers of the registered sessions.
    std::string registered() {
        // Tests that have already called this come through here again, so the initialisation has
        // to bear being repeated within one test.
        _jyx_telva_v2::simulation::initTclAPI();
        return run("jyx_telva_get_active_simulations");
    }

    // The main document's list of external simulations, as the
    // application's main document has it.
    void addExternalSimulations() {
        // The model starts from an explicit empty list, so reading the Tcl variable before
        // anything is listed gives "" and not an error. The failing create below relies on that.
        TclObject none;
        none.makeEmptyList();
        main->addModel(
            _jyx_telva_v2::Interfaces::ExternalSimulations,
            new _jyx_telva_document::tcl::ListVariableModel("::test_external_simulations", none));
    }

    // Puts the document among the fixture's documents, which hold it for the rest of the test. A
    // null is handed back without being listed, so the caller's ASSERT_NE can report it.
    Document* keep(Document* document) {
        if (document != nullptr) documents.emplace_back(document);
        return document;
    }

    // The smallest parameters that create accepts: an external executable needs no project. The
    // directory is passed on as given, so a relative one such as "sim" also tests that the builder
    // makes it absolute.
    SimulationParameters parametersFor(const std::string& directory) {
        SimulationParameters parameters(nullptr);
        parameters.simulationDirectory = String(directory.c_str());
        parameters.executable = String("/bin/true");
        parameters.simulateExternalExecutable = true;
        return parameters;
    }
};

TEST_F(SimulationDocumentBuilderTest, TheFortyOneCommandsAndTheNotifierAreThere) {
    Document* document = keep(SimulationDocumentBuilder::create(parametersFor("sim"), nullptr));
    ASSERT_NE(document, nullptr);
    for (const char* name : kCommandNames) {
        SCOPED_TRACE(name);
        // The lookup fills this in with the document that holds the command. Comparing it with the
        // simulation's document rules out a command that was merely found in another one.
        const Document* where = nullptr;
        EXPECT_NE(document->getCommand(name, &where), nullptr);
        EXPECT_EQ(where, document) << "the simulation's own";
    }
    // A disabled command is skipped quietly; an unknown name is no command.
    EXPECT_EQ(runCommand(document, "ContinueCommand"), "");
    // An unknown name must give some error text, while the disabled command above gives none.
    // ContinueCommand is disabled here because no debugger has been started, the first column of
    // kStateTable.
    EXPECT_NE(runCommand(document, "NoSuchCommand"), "");
    // The status notifier is among the links: a change of the stack is told.
    _jyx_telva_v2::simulation::initTclAPI();
    // Each call of the listener appends its whole argument list as one element. One notification
    // with session 3, for example, leaves "{3 {stack frame0}}" in ::heard. The listener is added
    // after the document is built, so the opening is not among what it hears.
    run("set ::heard {}\n"
        "proc ::listen {args} {lappend ::heard $args}\n"
        "jyx_telva_add_simulation_listener ::listen");
    set(document, SimInterfaces::CurrentStack, "frame0");
    // Deferred links run here, so the text is compared only once they have settled. The exact
    // match also fails if the build left some other notification pending.
    discharge();
    EXPECT_EQ(run("set ::heard"),
              "{" + std::to_string(sessionOf(document)->getSessionNumber()) + " {stack frame0}}");
}

// The enable state of each registered command in five states of the
// debugger, one letter per state: none (no debugger), alive (the program
// not started), stopped, running, stopped with an exchange under way (IPC
// busy); "1" enabled. A command without an enable variable is always
// enabled.
// clang-format off
const struct {
    // The row's position matters as well as the name: seen[i] in the test below is filled and
    // compared by the same index.
    const char* name;
    // Character k is the expected value in row k of the test's states array. "00010" for
    // PauseCommand, for example, means enabled in the fourth state alone, while the program runs.
    const char* enabled;
} kStateTable[] = {
    {"ResimulateCommand",                       "11111"},
    {"QuitCommand",                             "01111"},
    {"SetStackLevelCommand",                    "00110"},
    {"SetCurrentProcessCommand",                "00110"},
    {"OpenNewWaveCommand",                      "11111"},
    {"NotifyWaveEventCommand",                  "11111"},
    {"SaveSimulationCommand",                   "11111"},
    {"ContinueCommand",                         "00100"},
    {"RunForCommand",                           "00100"},
    {"PauseCommand",                            "00010"},
    {"SendSIGINTCommand",                       "00110"},
    {"StepCommand",                             "00100"},
    {"StepToNextDeltaCycleCommand",             "00110"},
    {"StepToNextTimeCommand",                   "00110"},
    {"StepToNextProcessCommand",                "00110"},
    {"NextCommand",                             "00100"},
    {"UntilCommand",                            "00100"},
    {"FinishCommand",                           "00100"},
    {"GoToNextSoftwareInstructionCommand",      "00000"},
    {"AddProcessMethodEventBreakpointsCommand", "00110"},
    {"AddGdbBreakpointCommand",                 "01110"},
    {"DeleteGdbBreakpointsCommand",             "11110"},
    {"EnableGdbBreakpointsCommand",             "01110"},
    {"DisableGdbBreakpointsCommand",            "01110"},
    {"DeleteAllGdbBreakpointsCommand",          "11110"},
    {"EnableAllGdbBreakpointsCommand",          "11110"},
    {"DisableAllGdbBreakpointsCommand",         "11110"},
    {"AddBreakOnTimeCommand",                   "00110"},
    {"AcquireFileCommand",                      "11111"},
    {"TraceFileCommand",                        "11111"},
    {"UntraceFileCommand",                      "11111"},
    {"SaveBreakpointsCommand",                  "11111"},
    {"LoadBreakpointsCommand",                  "01110"},
    {"UpdateSimulationCommand",                 "00110"},
    {"SwitchToATModeCommand",                   "00110"},
    {"SwitchToLTModeCommand",                   "00110"},
    {"AddTlmTraceCommand",                      "00000"},
    {"DeleteTlmTraceCommand",                   "00000"},
    {"AddTraceCommand",                         "11111"},
    {"DeleteTraceCommand",                      "11111"},
    {"UntraceAllCommand",                       "11111"},
};
// clang-format on

TEST_F(SimulationDocumentBuilderTest, TheCommandsFollowTheDebuggersState) {
    // This table has to keep pace with the product's command table, since seen is sized by the
    // latter and indexed along the former. Adding a command means adding a row here and raising
    // the literal 41 in both loops below.
    ASSERT_EQ(sizeof(kStateTable) / sizeof(kStateTable[0]),
              _jyx_telva_v2::simulation::kSimulationCommandCount);
    Document* document = keep(SimulationDocumentBuilder::create(parametersFor("sim"), nullptr));
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    // alive, busy, target alive, IPC busy.
    const bool states[5][4] = {{false, false, false, false},
                               {true, false, false, false},
                               {true, false, true, false},
                               {true, true, true, false},
                               {true, false, true, true}};
    // One string per command. Each pass over the states appends one character to each of them, so
    // after five passes a string has the same form as the enabled column.
    std::vector<std::string> seen(_jyx_telva_v2::simulation::kSimulationCommandCount);
    for (const auto& state : states) {
        // The status takes only the first three flags. The fourth, an exchange under way, is
        // reached through the busy and idle callbacks, as the debugger side would report it.
        gdb->setStatus(_jyx_telva_gdb::GdbStatus{state[0], state[1], state[2]});
        if (state[3])
            gdb->ipcBusyCallback(TclObject());
        else
            gdb->ipcIdleCallback(TclObject());
        // The enable variables are read only after the deferred links have run. Read earlier, they
        // could still show the state of the previous pass.
        discharge();
        for (size_t i = 0; i < 41; ++i) {
            std::string variable = _jyx_telva_document::tcl::DocumentBuilder(document)
                                       .getEnableVariableName(kStateTable[i].name)
                                       .c_str();
            // A command without an enable variable reads as "1" through the else branch, so it
            // needs no special case in the table. ResimulateCommand with "11111" and QuitCommand
            // with "01111" go through the same code.
            std::string value =
                run(("if {[info exists " + variable + "]} {set " + variable + "} else {list 1}")
                        .c_str());
            seen[i] += value == "1" ? '1' : '0';
        }
    }
    for (size_t i = 0; i < 41; ++i)
        EXPECT_EQ(seen[i], kStateTable[i].enabled) << kStateTable[i].name;
    // The session is put back to "no debugger, nothing under way" before the test ends, so the
    // document is not torn down while it claims a live program.
    gdb->setStatus(_jyx_telva_gdb::GdbStatus{false, false, false});
    gdb->ipcIdleCallback(TclObject());
}

TEST_F(SimulationDocumentBuilderTest, TheCallbacksAreRegisteredInTheirOrder) {
    ASSERT_NE(keep(SimulationDocumentBuilder::create(parametersFor("sim"), nullptr)), nullptr);
    const std::vector<SimulationSession::CallbackRow>& table = SimulationSession::callbackTable();
    // Read after create has returned, so the list holds what building a document registers. Its
    // order is compared row by row, which the equal sizes asserted below make possible without
    // running past either end.
    const std::vector<std::string>& registered =
        _jyx_telva_v2::simulation::getRegisteredCallbacks();
    // Every row of the table is registered, in the table's order, as a
    // command of the main interpreter.
    ASSERT_EQ(registered.size(), table.size());
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string name = registered[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(name, "::v2::simulation::" + std::string(table[i].name));
        // For a fully qualified name, "info commands" answers that same name if the command exists
        // and an empty string if it does not, so one comparison proves that it is there.
        EXPECT_EQ(run(("info commands " + name).c_str()), name);
        // No name twice, no two names reaching the same method, and every
        // row says who sends it.
        EXPECT_TRUE(names.insert(table[i].name).second) << "a name twice";
        // Each row is compared with the rows before it, which tests every pair once and asks
        // nothing of the method field but equality.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(table[j].method == table[i].method) << "the method of " << table[j].name;
        EXPECT_NE(std::string(table[i].sentBy), "");
    }
}

TEST_F(SimulationDocumentBuilderTest, CreateSavesListsAndRegisters) {
    const std::string absolute = dir.path("projects") + "/sim";
    // The listener keeps the first word of the first event it is passed. An event
    // {simulation_opened ...} leaves "simulation_opened" in ::opened, whatever follows that word.
    run("set ::opened {}\n"
        "proc ::listen {id args} {lappend ::opened [lindex $args 0 0]}\n");
    _jyx_telva_v2::simulation::initTclAPI();
    // The listener and the list of external simulations must both be in place before create runs,
    // since create itself announces the session and lists the directory.
    run("jyx_telva_add_simulation_listener ::listen");
    addExternalSimulations();
    SimulationParameters parameters = parametersFor("sim");
    parameters.arguments = "-n 3";
    Document* document = keep(SimulationDocumentBuilder::create(parameters, nullptr));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(var(document, SimInterfaces::SimulationDirectory), absolute);
    // A bare build sets this variable to the absolute directory, as the test of the stored
    // variables shows. Here create has put the parameters' empty value over it.
    EXPECT_EQ(var(document, SimInterfaces::IpXactOutputDirectory), "") << "the parameters'";
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "-n 3");
    EXPECT_EQ(var(document, SimInterfaces::PostSimulationMode), "0");
    EXPECT_STREQ(document->storeDirectory.c_str(), absolute.c_str());
    // Saved: every stored variable has its file.
    EXPECT_EQ(gdb_test::readFile(absolute + "/JYX_TELVA_SIM_CommandLineArgs"), "-n 3");
    // The time parameters are a holder and not one of the plain variables, yet they are saved
    // along with them under the same prefix.
    EXPECT_TRUE(builtFileExists(absolute + "/JYX_TELVA_SIM_TimeParamsHolder"));
    // Listed once with the main document (no project of the name).
    EXPECT_EQ(run("set ::test_external_simulations"), absolute);
    // create has already listed the directory, so this second call must find it there and leave
    // the list with a single entry.
    SimulationDocumentBuilder::updateSimulationLists(document);
    EXPECT_EQ(run("set ::test_external_simulations"), absolute) << "once";
    // Registered.
    EXPECT_EQ(registered(), std::to_string(sessionOf(document)->getSessionNumber()));
    EXPECT_EQ(run("set ::opened"), "simulation_opened");
    // No runner: a debugger session that starts nothing and waits 0 ms.
    EXPECT_EQ(document->getModel(GdbRunner::ID), nullptr);
    // Opening is expected to fail at once: with no runner in the document there is nothing to
    // start a debugger, and the wait has a limit of 0 ms. The text of the error is what tells this
    // case from other failures.
    std::string thrown = testsupport::thrownText([&] {
        gdbOf(document)->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
    });
    EXPECT_NE(thrown.find("within 0 ms"), std::string::npos) << thrown;
}

// A new simulation in the directory of an earlier one starts with that
// run's traces (its stored TraceList and TraceBindingsList), which
// post-elaboration traces again; the earlier run's history of traces and
// its other variables are not taken. Without RestoreLastTracing, none.
TEST_F(SimulationDocumentBuilderTest, CreateTakesTheLastRunsTracesOfItsDirectory) {
    // The directory is made beforehand so that files of an earlier run can be planted in it before
    // create looks there.
    const std::string absolute = dir.path("projects") + "/again";
    ::mkdir(absolute.c_str(), 0755);
    // clang-format off
    const struct {
        // The variable's name, which becomes a file name once JYX_TELVA_SIM_ is put in front.
        const char* file;
        const char* text;
        // Null for a variable that is not a set. For such a row only the stored file is compared,
        // not the model.
        const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>* set;
        // Whether the planted text outlives create when RestoreLastTracing is on. When it is off,
        // no row's text does.
        bool taken;
    } kept[] = {
        {"TraceList",                 "{{a Design} {a top} {a sig}}", &SimInterfaces::TraceList,        true},
        {"TraceBindingsList",         "{{a Design} {a top} {a port}}", &SimInterfaces::TraceBindingsList, true},
        {"HistoricTraceList",         "{{a Design} {a top} {a old}}", &SimInterfaces::HistoricTraceList, false},
        {"CommandLineArgs",           "-n 9",                          nullptr,                          false},
    };
    // clang-format on
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restored" : "not restored");
        // The files are planted again in each round because create saves its own values over them.
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before create reads it.
        for (const auto& k : kept) std::ofstream(absolute + "/JYX_TELVA_SIM_" + k.file) << k.text;
        SimulationParameters parameters = parametersFor("again");
        parameters.restoreLastTracing = restore;
        Document* document = keep(SimulationDocumentBuilder::create(parameters, nullptr));
        ASSERT_NE(document, nullptr);
        for (const auto& k : kept) {
            SCOPED_TRACE(k.file);
            const std::string stored = gdb_test::readFile(absolute + "/JYX_TELVA_SIM_" + k.file);
            // An equality of two conditions, so it fails both when a trace list is lost and when
            // something is wrongly kept. In the first round TraceList must still hold its text,
            // while "-n 9" must have been replaced by the new run's arguments.
            EXPECT_EQ(stored == k.text, restore && k.taken) << stored;
            if (k.set != nullptr) {
                EXPECT_EQ(document->getModel(*k.set)->serialize().getString(""),
                          std::string(restore && k.taken ? k.text : ""));
            }
        }
    }
}

TEST_F(SimulationDocumentBuilderTest, AProjectTakesTheDirectoryInsteadOfTheMainDocument) {
    createProject("p");
    addExternalSimulations();
    SimulationParameters parameters = parametersFor(dir.path("projects") + "/psim");
    // The parameters name no project, so at this point the directory goes to the main document's
    // list.
    Document* document = keep(SimulationDocumentBuilder::create(parameters, nullptr));
    ASSERT_NE(document, nullptr);
    set(document, SimInterfaces::SimulatingProjectName, "p");
    // With the project now named, the same call adds the directory to the project. The entry that
    // create made in the main document stays: it is neither removed nor repeated.
    SimulationDocumentBuilder::updateSimulationLists(document);
    auto* project = _jyx_telva_v2::project::Project::getProjectByName(String("p"));
    ASSERT_NE(project, nullptr);
    std::string listed = project->getSimulationDirectories().getString();
    EXPECT_NE(listed.find("psim"), std::string::npos) << listed;
    EXPECT_EQ(run("set ::test_external_simulations"), dir.path("projects") + "/psim")
        << "only create's own listing, before the project was named";
}

TEST_F(SimulationDocumentBuilderTest, ACompletionErrorLeavesTheDocumentUnsavedAndUnregistered) {
    addExternalSimulations();
    SimulationParameters parameters = parametersFor("bad");
    // With the external executable switched off, the project name counts, and no project of this
    // name has been created. That makes the completion step fail after the parameters have been
    // accepted.
    parameters.simulateExternalExecutable = false;
    parameters.projectName = String("no_such_project");
    // The exception leaves create before keep is called, so the fixture never holds a half-built
    // document.
    std::string thrown = testsupport::thrownText(
        [&] { keep(SimulationDocumentBuilder::create(parameters, nullptr)); });
    EXPECT_NE(thrown.find("Error: Invalid project name "), std::string::npos) << thrown;
    EXPECT_EQ(registered(), "");
    // No file, no list entry and no registered session together show the order inside create:
    // saving, listing and registering come after the completion that failed.
    EXPECT_FALSE(builtFileExists(dir.path("projects") + "/bad/JYX_TELVA_SIM_CommandLineArgs"));
    EXPECT_EQ(run("set ::test_external_simulations"), "");
}

TEST_F(SimulationDocumentBuilderTest, LoadReadsAFinishedRunBack) {
    const std::string absolute = dir.path("projects") + "/done";
    SimulationParameters parameters = parametersFor("done");
    parameters.arguments = "a b";
    Document* first = keep(SimulationDocumentBuilder::create(parameters, nullptr));
    ASSERT_NE(first, nullptr);
    set(first, SimInterfaces::BreakTime, "42");
    // BreakTime is written to its file by a deferred link. Without this call, load would read the
    // value that create saved and not "42".
    discharge();
    Document* document =
        keep(SimulationDocumentBuilder::load(String("done"), nullptr, false, true));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(var(document, SimInterfaces::PostSimulationMode), "1");
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "a b");
    EXPECT_EQ(var(document, SimInterfaces::BreakTime), "42");
    EXPECT_EQ(var(document, SimInterfaces::SimulationDirectory), absolute);
    EXPECT_EQ(document->getModel(GdbRunner::ID), nullptr);
    std::string thrown = testsupport::thrownText([&] {
        gdbOf(document)->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
    });
    EXPECT_NE(thrown.find("within 0 ms"), std::string::npos) << thrown;
    // The first document is still held, so both sessions are registered, in the order in which
    // they were made. Loading a finished run gives it a session of its own, even in the same
    // directory.
    EXPECT_EQ(registered(), std::to_string(sessionOf(first)->getSessionNumber()) + " " +
                                std::to_string(sessionOf(document)->getSessionNumber()));
}

TEST_F(SimulationDocumentBuilderTest, StoredVariablesStayInTheSimulationDirectoryAfterACd) {
    const std::string absolute = dir.path("projects") + "/sim";
    Document* document = keep(SimulationDocumentBuilder::create(parametersFor("sim"), nullptr));
    ASSERT_NE(document, nullptr);
    ::mkdir(dir.path("elsewhere").c_str(), 0755);
    // This moves the process but leaves the PWD variable alone, so the two ways of finding "the
    // current directory" now give different answers.
    ASSERT_EQ(::chdir(dir.path("elsewhere").c_str()), 0);
    // create has already saved this file. Removing it means that a file found later can only come
    // from the changes made below.
    std::remove((absolute + "/JYX_TELVA_SIM_CommandLineArgs").c_str());
    set(document, SimInterfaces::CommandLineArgs, "one");
    set(document, SimInterfaces::CommandLineArgs, "two");
    EXPECT_FALSE(builtFileExists(absolute + "/JYX_TELVA_SIM_CommandLineArgs")) << "deferred";
    discharge();
    // Two changes before the discharge end as one stored value, the later one.
    EXPECT_EQ(gdb_test::readFile(absolute + "/JYX_TELVA_SIM_CommandLineArgs"), "two");
    // Had the store directory been kept as the relative "sim", the file would have landed below
    // the new working directory.
    EXPECT_FALSE(builtFileExists(dir.path("elsewhere") + "/sim"));
    // A bare build: both directories made absolute (against PWD, where the
    // program says it runs), the storage place too.
    SimulationDocumentBuilder builder(String("rel"), nullptr, false, false);
    Document* bare = keep(builder.build());
    ASSERT_NE(bare, nullptr);
    // The expected path is still below projects, although the process now stands in elsewhere.
    const std::string rel = dir.path("projects") + "/rel";
    EXPECT_EQ(var(bare, SimInterfaces::SimulationDirectory), rel);
    EXPECT_EQ(var(bare, SimInterfaces::IpXactOutputDirectory), rel);
    EXPECT_STREQ(bare->storeDirectory.c_str(), rel.c_str());
}

TEST_F(SimulationDocumentBuilderTest, TheCreatorBuildsWithRecordingHeld) {
    ObjRef<BuilderRecordedActions> recorder(new BuilderRecordedActions);
    // The recorder listens before the creator runs, so anything recorded while the document is
    // being built would reach it.
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(recorder);
    SimulationDocumentBuilder::registerCreatorCommand();
    run(("source {" + project_test::sourceDir() + "/v2home/tcl/v2/main/Net.tcl}").c_str());
    // The first argument is a list of options followed by plain words, the second is the runner's
    // timeout in milliseconds. The result is the new document's number as text.
    std::string made =
        run("::v2::main::Net::create_simulation [list -executable /bin/true "
            "-simulation-directory made -stop-after-elaboration 0 x y] 1500");
    // If the creator answers with an error text, std::stoi throws and the test fails here. The
    // reference taken here holds the document until it joins the fixture's list.
    ObjRef<Document> document(
        _jyx_telva_document::DocumentManager::singleton()->getDocument(std::stoi(made)));
    ASSERT_NE(document, nullptr) << made;
    documents.emplace_back(document);
    discharge();
    // The message after << is evaluated only when the comparison fails, so front() is not called
    // on the empty list of a passing run.
    EXPECT_EQ(recorder->actions.size(), 0u) << recorder->actions.front();
    EXPECT_EQ(var(document, SimInterfaces::Executable), "/bin/true");
    EXPECT_EQ(var(document, SimInterfaces::StopAfterElaboration), "0");
    // The words left over after the options are quoted one by one and joined with a space: x y
    // becomes 'x' 'y'.
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "'x' 'y'");
    EXPECT_EQ(var(document, SimInterfaces::SimulationDirectory), dir.path("projects") + "/made");
    // Unlike a document from create with no runner, one made by the creator command has a
    // GdbRunner among its models, carrying the timeout it was given.
    auto* runner = dynamic_cast<GdbRunner*>(document->getModel(GdbRunner::ID));
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->getTimeout(), 1500);
    // A bad option is the creator's error; nothing is made.
    EXPECT_EQ(run("catch {::v2::main::Net::create_simulation {-runfor {5 hours}} 10} m; set m"),
              "Error: Incorrect time units value\n");
    // The session of the good call is still the only one, so the rejected options left nothing
    // registered.
    EXPECT_EQ(registered(), std::to_string(sessionOf(document)->getSessionNumber()));
}

}  // namespace
}  // namespace simulation_test
