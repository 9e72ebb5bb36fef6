// A running simulation's progress report (::v2::simulation::update_callback)
// against the stand-in converter: the time moves forward only, the timing
// model is stored twice, the position reaches the converter (none, none);
// once
// elaborated the attribute updates make, move and acquire the handles'
// attributes (one of 0 reaches only an attribute that exists), and without
// a design the report fails after the time is stored. One process per case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/converter/ConverterTestSupport.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionClients.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionTracingSupport.h"
#include "support/Files.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/code/AttributeHandle.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::systemc::AttributeHandle;

class CountingTlmClient : public _jyx_telva_v2::tlm_client::TlmClient {
  public:
    void refresh() override { ++refreshes; }
    bool isAlive() override { return true; }
    void syncTime(int64_t) override {}
    int refreshes = 0;
};

class SessionUpdateCallbackTest : public SocketDesignTest<ConverterTest> {
  protected:
    void SetUp() override {
        SocketDesignTest<ConverterTest>::SetUp();
        types->builtin(_jyx_telva_v2::types::build::Type::kInt, "c", 1);
        types->referring(_jyx_telva_v2::types::build::Type::kConst, "Kc", "c");
        types->pointer("PKc", "Kc");
    }
    void TearDown() override {
        session = nullptr;
        SocketDesignTest<ConverterTest>::TearDown();
    }
    // A document with the socket design, or one without a design.
    void open(bool withDesign) {
        document = withDesign ? documentWithDesign() : makeSimulation(directory);
        ASSERT_NE(document, nullptr);
        session = sessionOf(document);
        tlm = new CountingTlmClient;
        session->addTlmClient(tlm);
    }
    std::string update(const std::string& arguments) {
        return callback("::v2::simulation::update_callback", session->getUniqueIdentifier().c_str(),
                        arguments);
    }
    std::string variable(const char* name) {
        return text(dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(document->getModel(name))
                        ->getValue());
    }
    // The converter's log lines that begin with `word`.
    std::vector<std::string> logged(const std::string& word) {
        std::vector<std::string> found;
        for (const std::string& line : logLines())
            if (line.compare(0, word.size(), word) == 0) found.push_back(line);
        return found;
    }
    const AttributeHandle* attribute(const char* path, const char* name) {
        return AttributeHandle::find(node(path), String(name));
    }
    std::string descriptorOf(const char* path) { return text(node(path)->getDescriptor()); }

    Document* document = nullptr;
    SimulationSession* session = nullptr;
    ObjRef<CountingTlmClient> tlm;
};

TEST_F(SessionUpdateCallbackTest, TimeModelAndPositionBeforeElaboration) {
    open(false);
    setAll(document, {{"CurrentTime", "100 2"}});
    struct Case {
        const char* arguments;
        const char* time;      // CurrentTime afterwards
        const char* model;     // both timing models afterwards
        bool advanced;         // the TLM clients refreshed for the time
        const char* position;  // the converter's last update: the position and
                               // the time reached (CurrentTime)
    };
    // clang-format off
    const Case cases[] = {
        {"{100 2} LT {} 7",                      "100 2", "LT", false, "update 7 100"},
        {"{100 3} AT {} 8",                      "100 3", "AT", true,  "update 8 100"},
        {"{90 9} LT {} 9",                       "100 3", "LT", false, "update 9 100"},
        {"{200 0} AT {{{a Design} x 5}} nine",   "200 0", "AT", true,  "update 0 200"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int before = tlm->refreshes;
        EXPECT_EQ(update(c.arguments), "") << "attributes wait for the elaboration";
        // The stand-in converter reports each update once, which refreshes
        // the clients as well.
        for (int waited = 0; waited < 2000 && tlm->refreshes - before < (c.advanced ? 2 : 1);
             waited += 10)
            net_test::pump(10);
        net_test::pump(20);
        EXPECT_EQ(variable("CurrentTime"), c.time);
        EXPECT_EQ(variable("ActualTimingModel"), c.model);
        EXPECT_EQ(variable("CurrentTimingModel"), c.model);
        EXPECT_EQ(tlm->refreshes - before, c.advanced ? 2 : 1);
        std::vector<std::string> updates = logged("update ");
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back(), c.position);
    }
    track(_jyx_telva_v2::simulation::ConversionModel::of(session)->getClient());
    {
        SCOPED_TRACE("no position: the run records nothing, the converter hears nothing");
        const size_t before = logged("update ").size();
        EXPECT_EQ(update("{250 0} LT {}"), "");
        EXPECT_EQ(update("{260 0} LT {} {}"), "");
        EXPECT_EQ(variable("CurrentTime"), "260 0");
        EXPECT_EQ(logged("update ").size(), before);
    }

    SCOPED_TRACE("elaborated without a design: the time is stored, then the error");
    session->markElaborated();
    EXPECT_EQ(update("{300 0} LT {} 10"), "error: Introspection not found\n");
    EXPECT_EQ(variable("CurrentTime"), "300 0");
    EXPECT_EQ(logged("update ").back(), "update 0 200") << "nothing reached the converter";
}

// The program's end: its recorder completed the recording, which the
// converter then takes whole; a run that recorded nothing starts no
// converter.
// The directories whose analysis data changed, in order.
class DataChangedDirectories : public _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener {
  public:
    void fire(const _jyx_telva_v2::analysis_interface::AnalysisDataChangedEvent& event) override {
        directories.push_back(event.directory.c_str());
    }
    using _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener::fire;
    std::vector<std::string> directories;
};

TEST_F(SessionUpdateCallbackTest, TheProgramsEndConvertsTheWholeRecording) {
    open(false);
    ObjRef<DataChangedDirectories> windows(new DataChangedDirectories);
    _jyx_telva_v2::analysis_interface::AnalysisInterface::singleton()->addListener(windows);
    const std::string history = getHistoryFileName(session).c_str();
    ::unlink(history.c_str());
    EXPECT_EQ(callback("::v2::simulation::at_exit_callback", session->getUniqueIdentifier().c_str(),
                       "exited 0"),
              "");
    net_test::pump(200);
    EXPECT_TRUE(logged("update ").empty()) << "no recording, no conversion";
    ASSERT_TRUE(testsupport::writeFile(history, "recorded"));
    // The run-time's exit stop tells the time the simulation ended at (a
    // report without a position, after the last activity), then the
    // program ends: the whole recording, with that time as the run's.
    EXPECT_EQ(update("{300 5} LT {}"), "");
    const int before = tlm->refreshes;
    EXPECT_EQ(callback("::v2::simulation::at_exit_callback", session->getUniqueIdentifier().c_str(),
                       "exited 0"),
              "");
    for (int waited = 0; waited < 2000 && tlm->refreshes == before; waited += 10)
        net_test::pump(10);
    std::vector<std::string> updates = logged("update ");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], "update 18446744073709551615 300");
    // Each end told to the analysis windows on the run's directory, with a
    // recording or without (a run that put nothing there says so then).
    EXPECT_EQ(windows->directories,
              std::vector<std::string>(2, session->getSimulationDirectory().c_str()));
}

TEST_F(SessionUpdateCallbackTest, AttributeUpdates) {
    open(true);
    session->markElaborated();
    const std::string top = descriptorOf("top");
    const std::string cpu = descriptorOf("top.cpu");
    auto updates = [](std::initializer_list<std::string> items) {
        std::string all;
        for (const std::string& item : items) all += "{" + item + "} ";
        return "{" + all + "}";
    };
    {
        SCOPED_TRACE("a value of 0 makes no attribute, nor what does not resolve or has no name");
        EXPECT_EQ(update("{10 0} LT " +
                         updates({"{" + top + "} fresh 0", "{{a Design} {a nowhere}} lost 16",
                                  "{" + top + "} {} 16", "{} nameless 16"}) +
                         " 1"),
                  "");
        EXPECT_EQ(attribute("top", "fresh"), nullptr);
        EXPECT_EQ(logged("add_tracks").size(), 0u) << "nothing acquired";
    }
    {
        SCOPED_TRACE("a value makes the attribute, traced, and acquires it");
        EXPECT_EQ(
            update("{20 0} LT " +
                   updates({"{" + top + "} fresh 4096", "{" + cpu + "} status 0x2000"}) + " 2"),
            "");
        const AttributeHandle* fresh = attribute("top", "fresh");
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->getAddress(), 4096u);
        EXPECT_TRUE(introspection->isHandleTraced(fresh));
        ASSERT_NE(attribute("top.cpu", "status"), nullptr);
        EXPECT_EQ(attribute("top.cpu", "status")->getAddress(), 0x2000u);
        std::vector<std::string> tracks = logged("add_tracks");
        ASSERT_EQ(tracks.size(), 1u) << "one acquisition of the two";
        EXPECT_NE(tracks[0].find("fresh"), std::string::npos) << tracks[0];
        EXPECT_NE(tracks[0].find("status"), std::string::npos) << tracks[0];
    }
    {
        SCOPED_TRACE("0 moves an attribute that exists, and acquires it again");
        const AttributeHandle* fresh = attribute("top", "fresh");
        EXPECT_EQ(update("{30 0} LT " + updates({"{" + top + "} fresh 0"}) + " 3"), "");
        EXPECT_EQ(attribute("top", "fresh"), fresh) << "the same attribute, not a second one";
        EXPECT_EQ(fresh->getAddress(), 0u);
        EXPECT_EQ(logged("add_tracks").size(), 2u);
    }
    EXPECT_EQ(logged("update ").back(), "update 3 30");
    track(_jyx_telva_v2::simulation::ConversionModel::of(session)->getClient());
}

}  // namespace
}  // namespace simulation_test
