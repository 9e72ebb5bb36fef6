// The simulation document made by the routine: every variable's Tcl name,
// default and storage, the defaults taken from the environment and the
// settings, the models in their place, and the recording of user actions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/TclRecorder.h"
#include "project/Compilation.h"
#include "simulation/SimulationCommand.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TimeParamsHolder.h"
#include "support/ScopedEnv.h"
#include "systemc/IntrospectionLoader.h"
#include "types/TypesDataLoader.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TimeParamsHolder;

using _jyx_telva_document::tcl::BasicModel;
using _jyx_telva_document::tcl::StorableTclObjectSet;

// Asks only whether the path can be reached, not what it holds: a variable stored with an empty
// value still counts as stored.
bool fileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Every variable of a simulation document: its default as Tcl shows it, and
// whether it is stored. "<dir>" stands for the directory made absolute,
// "<pwd>" for the process's directory.
struct Expected {
    // One name serves three lookups: the model in the document, the Tcl variable after "Model_",
    // and the file after "JYX_TELVA_SIM_".
    const char* name;
    // Compared as text with what Tcl answers, so a flag is "0" or "1" and an unset value is "".
    const char* initial;
    // Says what a later change does, not what building does: true means that a change leaves a
    // file in the simulation directory, false that it does not.
    bool stored;
};

// clang-format off
const Expected kVariables[] = {
    {"SimulationNamesFiles",              "",        false},
    {"SimulationDirectory",               "<dir>",   false},
    {"SystemCVersion",                    "2.3.4",   true},
    {"Executable",                        "",        true},
    {"SimulateExternalExecutable",        "0",       true},
    {"SimulatingProjectName",             "",        true},
    {"SimulatingScMain",                  "",        true},
    {"WaveInfoList",                      "",        false},
    {"CurrentStack",                      "",        false},
    {"CurrentStackLevel",                 "-1",      false},
    {"CurrentFileAndLine",                "-1",      true},
    {"BreakpointList",                    "",        true},
    {"RestBreakpointList",                "",        true},
    {"OverrideRestBreakpointList",        "",        false},
    {"InResimulateTransaction",           "0",       false},
    {"CommandLineArgs",                   "",        true},
    {"SimulationScript",                  "",        true},
    {"RunSimulationScript",               "0",       true},
    {"RunTranscript",                     "0",       true},
    {"RestoreLastTracing",                "1",       true},
    {"WorkingDirectory",                  "<pwd>",   true},
    {"StopBeforeElaboration",             "0",       true},
    {"StopAfterElaboration",              "1",       true},
    {"IsStarting",                        "0",       false},
    {"BatchCommandCalled",                "0",       false},
    {"ParametersFilePath",                "",        true},
    {"ZQResultsFilePath",                 "",        true},
    {"GDBLogfile",                        "",        true},
    {"SystemCLogfile",                    "",        true},
    {"OverwriteZQResultsFile",            "0",       true},
    {"GenerateIpXactDesign",              "0",       true},
    {"IpXactOutputDirectory",             "<dir>",   true},
    {"OverwriteSimulationDirectory",      "1",       true},
    {"BreakTime",                         "",        true},
    {"BreakTimeUnit",                     "",        true},
    {"OldTmpBreakTime",                   "-1",      false},
    {"TraceAllPrimitiveChannels",         "0",       true},
    {"TraceAllSockets",                   "0",       true},
    {"TraceHitMisRatio",                  "0",       true},
    {"BatchTraceList",                    "",        true},
    {"EnableGoToNextSoftwareInstruction", "0",       true},
    {"EnableVPPLUS",                      "1",       true},
    {"BatchDescriptorsList",              "",        false},
    {"BatchInspectExpression",            "",        false},
    {"SaveEventsCounter",                 "0",       true},
    {"SaveDeltaCycles",                   "0",       true},
    {"EnableMemoryProfiling",             "0",       true},
    {"EnableEventDebugging",              "0",       true},
    {"EnableStackLogging",                "0",       true},
    {"PostSimulationMode",                "0",       false},
    {"IsLittleEndian",                    "1",       true},
    {"RemoveLeadingZeroes",               "0",       true},
    {"VPMode",                            "0",       true},
    {"GdbStatusModel",                    "0 0 0 0", false},
    {"CurrentTime",                       "",        true},
    {"CurrentTimingModel",                "",        true},
    {"ActualTimingModel",                 "",        true},
    {"LastEventTime",                     "",        true},
    {"EnvironmentList",                   "",        true},
    {"ResimulateTrigger",                 "quit",    false},
    {"CanContinueWhenGdbBusyFlag",        "0",       false},
    {"EmacsCompileFramePath",             "",        false},
    {"ProcessBreakpointList",             "",        false},
    {"TimeBreakpointList",                "",        false},
    {"FunctionBreakpointList",            "",        false},
    {"EventBreakpointList",               "",        false},
    {"PrimitiveChannelBreakpointList",    "",        false},
    {"WatchRoots",                        "",        true},
    {"CurrentProcessFrameData",           "",        false},
    {"CurrentStackFrameData",             "",        false},
    {"LastProfilingCommand",              "",        false},
    {"GoToCodeFileAndLine",               "",        false},
    {"AnalysisSessionsList",              "",        false},
    {"RefreshStateEvent",                 "0",       false},
};
// These models are sets and not plain variables, so they have no row above. They are tested by an
// insertion instead of by setting a Tcl variable.
const char* const kSets[] = {"TraceList", "TraceBindingsList", "HistoricTraceList",
                             "HistoricTraceBindingsList", "StlAcquiredSizeList"};
// clang-format on

class SimulationDocumentTest : public SimulationTest {};

TEST_F(SimulationDocumentTest, EveryVariableHasItsNameDefaultAndStorage) {
    // Both variables are set before the document is made, because the defaults of SystemCVersion
    // and EnableVPPLUS are taken from the environment at that moment. The rows "2.3.4" and "1" in
    // the table depend on these two lines.
    testsupport::ScopedEnv version("V2_SYSTEMC_VERSION", "2.3.4");
    testsupport::ScopedEnv vpPlus("V2_VP_PLUS", "1");
    Document* document = makeSimulation("runs/one");
    ASSERT_NE(document, nullptr);
    const std::string absolute = dir.path("projects") + "/runs/one";
    const std::string store = absolute;  // made absolute: a cd moves nothing
    EXPECT_STREQ(document->storeDirectory.c_str(), absolute.c_str());
    EXPECT_STREQ(document->storePrefix.c_str(), "JYX_TELVA_SIM_");
    // Runs the deferred links first, so the defaults are read in a settled state and a file
    // written by such a link is already there for the check below.
    discharge();
    // The values as built (the debugger-state links ran once), before any
    // change: a change of one variable may move another through a link.
    for (const Expected& variable : kVariables) {
        SCOPED_TRACE(variable.name);
        // The cast gives null for a model of another kind, so the assertion checks that the name
        // leads to a plain variable as well as that it leads somewhere.
        auto* model = dynamic_cast<BasicModel*>(document->getModel(variable.name));
        ASSERT_NE(model, nullptr);
        std::string tclName = model->getVariableName().c_str();
        // Cuts off the namespace and compares the rest: a name ending in "::Model_VPMode" gives
        // "Model_VPMode". The namespace itself is left open.
        EXPECT_EQ(tclName.substr(tclName.rfind("::") + 2), std::string("Model_") + variable.name);
        std::string expected = variable.initial;
        if (expected == "<dir>") expected = absolute;
        if (expected == "<pwd>") expected = dir.path("projects");
        EXPECT_EQ(run(("set " + tclName).c_str()), expected);
        // Nothing is stored yet but what a link wrote while the document
        // was built.
        std::string file = store + "/JYX_TELVA_SIM_" + variable.name;
        // The comparison works in both directions: CurrentFileAndLine must have been written
        // during the build, and no other variable of the table may have been.
        EXPECT_EQ(fileExists(file), std::string(variable.name) == "CurrentFileAndLine");
    }
    // A change is stored, by the deferred link, or never written.
    for (const Expected& variable : kVariables) {
        SCOPED_TRACE(variable.name);
        auto* model = dynamic_cast<BasicModel*>(document->getModel(variable.name));
        ASSERT_NE(model, nullptr);
        std::string tclName = model->getVariableName().c_str();
        // The present value is read again and not taken from the table, since a change made in an
        // earlier round may have moved this variable through a link.
        std::string expected = run(("set " + tclName).c_str());
        std::string file = store + "/JYX_TELVA_SIM_" + variable.name;
        // An earlier round may also have caused this file to be written. With it removed, a file
        // found afterwards comes from this round's change.
        if (fileExists(file)) std::remove(file.c_str());
        // Picks a value that surely differs, because setting the same value would prove nothing.
        // Flags turn over between "0" and "1" and so stay valid flags; "" or "2.3.4" becomes "7",
        // and "7" itself becomes "8".
        const char* other = expected == "1"   ? "0"
                            : expected == "0" ? "1"
                            : expected == "7" ? "8"
                                              : "7";
        run(("set " + tclName + " " + other).c_str());
        // Writing is deferred, so the file can be judged only after this call, both for variables
        // that must have one and for those that must not.
        discharge();
        EXPECT_EQ(fileExists(file), variable.stored);
    }
    for (const char* name : kSets) {
        SCOPED_TRACE(name);
        auto* set = dynamic_cast<StorableTclObjectSet*>(document->getModel(name));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->getSize(), 0);
        // Inserting into the empty set is the change that triggers storing. A single element
        // without spaces needs no Tcl quoting, so the file holds exactly "top.a".
        set->insert(TclObject("top.a"));
        discharge();
        EXPECT_EQ(gdb_test::readFile(store + "/JYX_TELVA_SIM_" + name), "top.a");
    }
}

TEST_F(SimulationDocumentTest, DefaultsFromTheEnvironmentAndTheSettings) {
    // clang-format off
    const struct {
        const char* vpPlus;  // null: unset
        // Taken over as it stands, with no check of its form: "x" is as good as "2.3.3". Null
        // leaves the variable unset, which reads as "".
        const char* version;
        // The expected EnableVPPLUS. The rows show that a leading "1" decides and not the number:
        // "1 and" and "10" switch it on, while " 1" with a space in front does not.
        const char* enabled;
    } cases[] = {
        {"1",     "2.3.3", "1"},
        {"1 and", nullptr, "1"},
        {"10",    "",      "1"},
        {"0",     "x",     "0"},
        {"",      "2.3.4", "0"},
        {" 1",    nullptr, "0"},
        {nullptr, nullptr, "0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vpPlus != nullptr ? c.vpPlus : "<unset>");
        // Both settings last for one round of the loop, so a row with null really runs with the
        // variable unset and not with the previous row's value.
        testsupport::ScopedEnv vpPlus("V2_VP_PLUS", c.vpPlus);
        testsupport::ScopedEnv version("V2_SYSTEMC_VERSION", c.version);
        Document* document = makeSimulation();
        EXPECT_EQ(var(document, SimInterfaces::EnableVPPLUS), c.enabled);
        EXPECT_EQ(var(document, SimInterfaces::SystemCVersion),
                  c.version != nullptr ? c.version : "");
        EXPECT_EQ(var(document, SimInterfaces::PostSimulationMode), "0");
    }
    // The third argument is what makes this a finished run. It changes PostSimulationMode, and the
    // next check shows that StopAfterElaboration keeps its default.
    Document* finished = makeSimulation("", nullptr, true);
    EXPECT_EQ(var(finished, SimInterfaces::PostSimulationMode), "1");
    EXPECT_EQ(var(finished, SimInterfaces::StopAfterElaboration), "1") << "the rest as ever";
}

TEST_F(SimulationDocumentTest, TheModelsAreInTheirPlace) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->getDocument(), document);
    EXPECT_NE(gdbOf(document), nullptr);
    // The session and the document must lead to the same debugger session. If they differed, a
    // status set through one would not be seen through the other.
    EXPECT_EQ(session->getGdbSession(), gdbOf(document));
    auto* top = dynamic_cast<_jyx_telva_v2::simulation::Top*>(session->getTop());
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->getIntrospectionHolder(), nullptr);
    // The holder is reachable both through the top and through the document, and both ways must
    // give one object. The cast brings the two pointers to the same base type before they are
    // compared.
    EXPECT_EQ(document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID),
              static_cast<_jyx_telva_object::Object*>(top->getIntrospectionHolder()));
    // The holders exist from the start and are empty until a design is loaded, so a caller has to
    // expect a null introspection, design root or types data from a new session.
    EXPECT_EQ(session->getIntrospection(), nullptr) << "no design loaded";
    EXPECT_EQ(session->getDesignRoot(), nullptr);
    EXPECT_NE(session->getTypesDataHolder(), nullptr);
    EXPECT_EQ(session->getTypesDataHolder()->getTypesData(), nullptr);
    EXPECT_NE(document->getModel(_jyx_telva_v2::compilation::CompilationModel::ID), nullptr);
    auto* time = TimeParamsHolder::of(session);
    ASSERT_NE(time, nullptr);
    // The named objects of the models.
    for (const char* name : {"IntrospectionHolder", "GdbSession", "TimeParamsHolder"})
        EXPECT_NE(document->getModel(name), nullptr) << name;
    // Storing is already switched on when the routine returns, so a change made from then on
    // reaches the files without any further call.
    EXPECT_TRUE(gdbOf(document)->isStoringEnabled());
    EXPECT_TRUE(time->isStoringEnabled());
    // The top answers the session's executable, a null text once it is gone.
    set(document, SimInterfaces::Executable, "/w/top.x");
    EXPECT_STREQ(top->getExecutable().c_str(), "/w/top.x");
    // The session is registered.
    EXPECT_EQ(_jyx_telva_v2::simulation::SimulationMap::singleton()->getSimulationBySessionId(
                  session->getSessionNumber()),
              session);
    // This reference keeps the top alive after its document has gone, which is what allows the
    // last question of the test to be asked at all.
    ObjRef<_jyx_telva_v2::simulation::Top> kept(top);
    // Drops the fixture's hold on the document. The pending work and then the finalizers are run
    // before the top is asked again, so that nothing deferred still keeps the session.
    documents.clear();
    discharge();
    _jyx_telva_object::Finalizer::run();
    // The top asks its session each time and keeps no copy of the path: "/w/top.x" was answered
    // above, and with the session gone the text is null, not the last known value.
    EXPECT_TRUE(kept->getExecutable().isNull());
}

// Records what reaches the hub while recording is on: the records a script
// recorder would write.
class RecordedActions : public _jyx_telva_document::RecordReplayListener {
  public:
    // Drops what arrives while recording is held, so the counts in the test below are of actions
    // that would have been recorded.
    void fire(const _jyx_telva_document::RecordCommandEvent& event) override {
        if (_jyx_telva_document::RecordReplay::recordEnabledFlag)
            actions.push_back(std::string("command ") + event.interfaceName);
    }
    void fire(const _jyx_telva_document::VariableSetEvent& event) override {
        if (_jyx_telva_document::RecordReplay::recordEnabledFlag)
            actions.push_back(std::string("set ") + event.variableName);
    }
    using RecordReplayListener::fire;
    // Kept in order of arrival, which lets the test check that the command's record comes before
    // the variable's.
    std::vector<std::string> actions;
};

// Writes CurrentStack whenever the debugger's status changes, at once, as
// the current-stack link of the simulation window does.
class StackWriter : public _jyx_telva_document::Link<_jyx_telva_gdb::GdbSessionListener,
                                                     _jyx_telva_gdb::GdbStatusChangedEvent> {
  public:
    explicit StackWriter(Document* document) : Link(document) {}
    void run(Document* document) override {
        // The debugger session is looked up afresh on each run, and a document without one is left
        // untouched.
        GdbSession* gdb = SimulationTest::gdbOf(document);
        if (gdb != nullptr)
            SimInterfaces::setListToModel(document, SimInterfaces::CurrentStack,
                                          listOf({gdb->isBusy() ? "running" : "stopped"}));
    }
};

TEST_F(SimulationDocumentTest, NeitherTheMakingNorTheCallbacksAreRecorded) {
    ObjRef<RecordedActions> recorder(new RecordedActions);
    // Added before the document exists, so that records made while it is being built would be
    // caught too.
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(recorder);
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    discharge();
    // The streamed text is evaluated only on failure, when the list has at least one entry for
    // front() to return.
    EXPECT_EQ(recorder->actions.size(), 0u) << recorder->actions.front();
    GdbSession* gdb = gdbOf(document);
    std::string name = sessionOf(document)->getTclConnectionName().c_str();
    {
        SCOPED_TRACE("a link writes the stack inside the debugger's idle callback");
        StackWriter* writer = new StackWriter(document);
        // The document takes ownership of the link, so the test does not delete it, and it lasts
        // as long as the document whose session calls it.
        document->addOwnedObject(writer);
        gdb->addListener(static_cast<_jyx_telva_gdb::GdbSessionListener*>(writer));
        // The state set here is "not busy, program alive", so the writer must put "stopped" into
        // CurrentStack.
        setDebuggerState(gdb, false, true);
        // Read before the discharge on purpose: it shows that the link ran inside the callback
        // itself. The discharge that follows gives any deferred record the chance to appear before
        // the count is checked.
        EXPECT_EQ(var(document, SimInterfaces::CurrentStack), "stopped");
        discharge();
        EXPECT_EQ(recorder->actions.size(), 0u) << recorder->actions.front();
    }
    {
        SCOPED_TRACE("a public command writes the main document's variables");
        std::string file = dir.path("shown.cc");
        // The file has to exist before it is shown. The temporary stream closes at the end of the
        // statement, so its text is complete by then.
        std::ofstream(file) << "int x;\n";
        // The braces keep the path a single Tcl word even if the temporary directory's name has a
        // space in it.
        EXPECT_EQ(callback("::v2::simulation::public::show_file", name, "{" + file + "}"), "");
        EXPECT_EQ(var(main, _jyx_telva_v2::Interfaces::FileToShow), file);
        EXPECT_EQ(recorder->actions.size(), 0u) << recorder->actions.front();
    }
    {
        SCOPED_TRACE("what the user does from the interface is recorded");
        document_test::Log log;
        ObjRef<document_test::LoggingCommand> command(
            new document_test::LoggingCommand(log, "UserCommand"));
        // Static, because the document is held by the fixture and outlives this block, and the
        // command stays registered in it under this identifier.
        static _jyx_telva_object::InterfaceID userCommand;
        document->addCommand(userCommand, command);
        // Ties the text name to the identifier. The script below runs the command by that name,
        // and the record carries it too.
        document->addName(String("UserCommand"), userCommand);
        run(("::Document::runCommand " + std::to_string(document->getID()) + " UserCommand")
                .c_str());
        EXPECT_EQ(log.size(), 1u);
        auto* model = dynamic_cast<BasicModel*>(document->getModel("CommandLineArgs"));
        // Sets the Tcl variable directly, the way an entry field bound to it would. No callback is
        // under way, so recording is not held and the change counts as the user's.
        run(("set " + std::string(model->getVariableName().c_str()) + " {a b}").c_str());
        // Asserted, not merely expected, because the next two lines index the list. The blocks
        // above left it empty, so the two entries are exactly this block's actions.
        ASSERT_EQ(recorder->actions.size(), 2u);
        EXPECT_EQ(recorder->actions[0], "command UserCommand");
        // The record names the variable without its namespace but with the "Model_" prefix.
        EXPECT_EQ(recorder->actions[1], "set Model_CommandLineArgs");
    }
}

}  // namespace
}  // namespace simulation_test
