// The trace commands of a simulation document on a design loaded from a
// description, run as the window runs them: handle lists with and without
// names files, the update-tree event once per run and none for empty lists,
// the names-file commands over unknown descriptors and unreadable files, and
// the TLM commands' own enable rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "document/tcl/DocumentBuilder.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TraceWaveCommands.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::AddTlmTraceCommand;
using _jyx_telva_v2::simulation::DeleteTlmTraceCommand;
using _jyx_telva_v2::systemc::Handle;

const char kTraceDesign[] =
    "design D separator .\n"
    "module top top\n"
    "module top.a a parent top\n"
    "module top.b b parent top\n"
    "module top.c c parent top\n"
    "module top.d d parent top\n";

class TraceWaveCommandsTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        directory = dir.path("run1");
        mkdir(directory.c_str(), 0755);
        document = makeSimulation(directory);
        session = sessionOf(document);
        ASSERT_NE(session, nullptr);
        listener = new CountingTreeListener;
        session->addListener(listener);
    }

    void loadDesign() {
        std::string file = dir.path("design.dgn");
        systemc_test::fromDescription(kTraceDesign)->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        ASSERT_NE(holder, nullptr);
        holder->setDesignFile(String(file.c_str()));
        ASSERT_NE(session->getIntrospection(), nullptr);
    }
    const Handle* node(const char* path) {
        return session->getIntrospection()->getDesignNodeBySystemCPath(String(path));
    }
    TclObject descriptor(const char* path) { return node(path)->getDescriptor(); }
    // The paths of top.a to top.d that are traced, in that order.
    std::string traced() {
        std::string out;
        for (const char* path : {"top.a", "top.b", "top.c", "top.d"}) {
            if (!node(path)->isTraced()) continue;
            if (!out.empty()) out += " ";
            out += path;
        }
        return out;
    }
    // A names file in the simulation directory listing `entries`.
    std::string namesFile(const char* name, const TclObject& entries) {
        std::string path = directory + "/" + name;
        std::ofstream(path) << text(entries);
        return path;
    }
    // KEY VALUE ... as the window passes them to ::Document::runCommand.
    static std::string arguments(std::initializer_list<TclObject> pairs) {
        return text(listOf(pairs));
    }

    std::string directory;
    Document* document = nullptr;
    SimulationSession* session = nullptr;
    ObjRef<CountingTreeListener> listener;
};

// The handles of HandleList and of every names file of NamesFileList (each
// file a word of its own after "-wave") are traced and untraced; a run over
// handles alone sends one update-tree event.
TEST_F(TraceWaveCommandsTest, HandlesAndNamesFilesAreTracedAndUntraced) {
    loadDesign();
    TclObject handles = listOf({descriptor("top.a"), descriptor("top.b")});
    std::string first = namesFile("wave1.wave", listOf({listOf({descriptor("top.c")})}));
    std::string second = namesFile("wave2.wave", listOf({listOf({descriptor("top.d")})}));

    EXPECT_EQ(runCommand(document, "AddTraceCommand",
                         arguments({"HandleList", handles, "NamesFileList", listOf({})})),
              "");
    EXPECT_EQ(traced(), "top.a top.b");
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(runCommand(document, "DeleteTraceCommand",
                         arguments({"HandleList", handles, "NamesFileList", listOf({})})),
              "");
    EXPECT_EQ(traced(), "");
    EXPECT_EQ(listener->updates, 2);

    EXPECT_EQ(runCommand(document, "AddTraceCommand",
                         arguments({"HandleList", handles, "NamesFileList",
                                    listOf({first.c_str(), second.c_str()})})),
              "");
    EXPECT_EQ(traced(), "top.a top.b top.c top.d") << "two names files are two words";
    // (Each names file is traced by a command of its own, which tells the
    // listeners too.)
    EXPECT_GE(listener->updates, 3);
    EXPECT_EQ(runCommand(document, "DeleteTraceCommand",
                         arguments({"HandleList", listOf({}), "NamesFileList",
                                    listOf({first.c_str(), second.c_str()})})),
              "");
    EXPECT_EQ(traced(), "top.a top.b");
    EXPECT_EQ(runCommand(
                  document, "AddTraceCommand",
                  arguments({"HandleList", listOf({}), "NamesFileList", listOf({second.c_str()})})),
              "");
    EXPECT_EQ(traced(), "top.a top.b top.d");
}

// Untracing everything: every handle, with one event.
TEST_F(TraceWaveCommandsTest, UntraceAll) {
    loadDesign();
    ASSERT_EQ(
        runCommand(document, "AddTraceCommand",
                   arguments({"HandleList", listOf({descriptor("top.a"), descriptor("top.d")}),
                              "NamesFileList", listOf({})})),
        "");
    EXPECT_EQ(traced(), "top.a top.d");
    listener->updates = 0;
    EXPECT_EQ(runCommand(document, "UntraceAllCommand"), "");
    EXPECT_EQ(traced(), "");
    EXPECT_EQ(listener->updates, 1);
}

// Empty lists do nothing and send no event, with or without a design; a
// non-empty list without a design fails, and the event is still sent.
TEST_F(TraceWaveCommandsTest, EmptyListsSendNoEvent) {
    const std::string empty = arguments({"HandleList", listOf({}), "NamesFileList", listOf({})});
    for (int withDesign = 0; withDesign < 2; ++withDesign) {
        SCOPED_TRACE(withDesign ? "with a design" : "without a design");
        if (withDesign) loadDesign();
        EXPECT_EQ(runCommand(document, "AddTraceCommand", empty), "");
        EXPECT_EQ(runCommand(document, "DeleteTraceCommand", empty), "");
        // The TLM commands are not enabled by default: their run is called
        // directly.
        _jyx_telva_utl::Local<TclObject> none(AddTlmTraceCommand::PortList, listOf({}));
        _jyx_telva_utl::Local<TclObject> noPorts(DeleteTlmTraceCommand::PortList, listOf({}));
        AddTlmTraceCommand::singleton()->run(document);
        DeleteTlmTraceCommand::singleton()->run(document);
        EXPECT_EQ(runCommand(document, "TraceFileCommand", "NamesFilePath {}"), "");
        EXPECT_EQ(listener->updates, 0);
        if (withDesign) break;
        EXPECT_EQ(
            runCommand(document, "AddTraceCommand", arguments({"HandleList", listOf({"top.a"})})),
            "error: Introspection not found");
        EXPECT_EQ(listener->updates, 1);
        listener->updates = 0;
    }
}

// The names-file commands trace and untrace the handles a file lists, in
// order, skipping descriptors that name nothing; without a design they do
// nothing, and an unreadable file is an error.
TEST_F(TraceWaveCommandsTest, NamesFileCommands) {
    std::string missing = directory + "/missing.wave";
    EXPECT_EQ(
        runCommand(document, "TraceFileCommand", arguments({"NamesFilePath", missing.c_str()})), "")
        << "no design, nothing read";
    loadDesign();
    std::string file = namesFile(
        "w.wave", listOf({listOf({descriptor("top.a"), "x"}), listOf({listOf({"nosuch", 1}), "y"}),
                          listOf({descriptor("top.c"), "z"})}));
    EXPECT_EQ(runCommand(document, "TraceFileCommand", arguments({"NamesFilePath", file.c_str()})),
              "");
    EXPECT_EQ(traced(), "top.a top.c");
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(
        runCommand(document, "UntraceFileCommand", arguments({"NamesFilePath", file.c_str()})), "");
    EXPECT_EQ(traced(), "");
    EXPECT_EQ(listener->updates, 2);

    std::string error =
        runCommand(document, "UntraceFileCommand", arguments({"NamesFilePath", missing.c_str()}));
    EXPECT_NE(error.find("error: "), std::string::npos) << error;
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_EQ(listener->updates, 2) << "nothing read, no event";
}

// The TLM commands follow the simulating project's TLM support and
// SaveEventsCounter, whatever the debugger's state, and their flag follows
// SaveEventsCounter at the next discharge.
TEST_F(TraceWaveCommandsTest, TheTlmCommandsOwnRule) {
    auto enableOf = [&](const char* name) {
        return run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                             .getEnableVariableName(name)
                                             .c_str()))
                       .c_str());
    };
    EXPECT_EQ(enableOf("AddTlmTraceCommand"), "0") << "set at build time";
    Document* project = createProject("p");
    ASSERT_NE(project, nullptr);
    // clang-format off
    const struct {
        const char* projectName;
        bool tlm;
        const char* counter;
        bool enabled;
    } cases[] = {
        {"",       false, "1", true},
        {"nosuch", false, "1", true},
        {"",       false, "0", false},
        {"p",      false, "1", false},
        {"p",      true,  "1", true},
        {"p",      true,  "0", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.projectName) + (c.tlm ? " tlm " : " ") + c.counter);
        set(project, _jyx_telva_v2::project::Interfaces::CompiledWithTLMSupport, c.tlm ? "1" : "0");
        set(document, SimInterfaces::SimulatingProjectName, c.projectName);
        set(document, SimInterfaces::SaveEventsCounter, c.counter);
        EXPECT_EQ(AddTlmTraceCommand::singleton()->isEnabled(session), c.enabled);
        EXPECT_EQ(DeleteTlmTraceCommand::singleton()->isEnabled(session), c.enabled);
        EXPECT_FALSE(AddTlmTraceCommand::singleton()->isAlwaysEnabled(document));
    }
    EXPECT_FALSE(
        AddTlmTraceCommand::singleton()->isEnabled(static_cast<SimulationSession*>(nullptr)));

    // The flag follows the counter only.
    set(document, SimInterfaces::SimulatingProjectName, "");
    set(document, SimInterfaces::SaveEventsCounter, "0");
    discharge();
    EXPECT_EQ(enableOf("AddTlmTraceCommand"), "0");
    set(document, SimInterfaces::SaveEventsCounter, "1");
    EXPECT_EQ(enableOf("AddTlmTraceCommand"), "0") << "not before the discharge";
    discharge();
    EXPECT_EQ(enableOf("AddTlmTraceCommand"), "1");
    EXPECT_EQ(enableOf("DeleteTlmTraceCommand"), "1");
    set(project, _jyx_telva_v2::project::Interfaces::CompiledWithTLMSupport, "0");
    set(document, SimInterfaces::SimulatingProjectName, "p");
    discharge();
    EXPECT_EQ(enableOf("AddTlmTraceCommand"), "1") << "the project is not followed";
}

}  // namespace
}  // namespace simulation_test
