// The trace and acquire commands on handles that hand analyzable handles to
// the analysis database, against the stand-in converter: the acquisition to
// analysis by the user unless V2_BATCH_MODE is exactly "1", and the public
// trace that acquires what it traced while the main document's
// AccelerateAnalysis is true. One process per case; each converter is
// killed by process id at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/converter/ConverterTestSupport.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionTracingSupport.h"
#include "simulation/TraceTclCommands.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::AcquireToAnalysisTclCommand;
namespace analysis_interface = _jyx_telva_v2::analysis_interface;

// Counts the tracks added to the analysis windows and keeps the last list.
class TracksListener : public analysis_interface::AnalysisInterfaceListener {
  public:
    void fire(const analysis_interface::AnalysisTracksAddedEvent& event) override {
        ++count;
        tracks = event.tracks;
    }
    using analysis_interface::AnalysisInterfaceListener::fire;
    int count = 0;
    TclObject tracks;
};

class TraceAnalysisTest : public SocketDesignTest<ConverterTest> {
  protected:
    void SetUp() override {
        SocketDesignTest<ConverterTest>::SetUp();
        document = documentWithDesign();
        session = sessionOf(document);
    }
    void TearDown() override {
        unsetenv("V2_BATCH_MODE");
        SocketDesignTest<ConverterTest>::TearDown();
    }
    std::string eval(const std::string& script) { return publicEval(session, script); }
    // Notes the converter once it runs (it has logged), so that it is
    // killed at the end.
    void trackConverter() {
        if (tracked) return;
        auto* client = _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient();
        if (client == nullptr || client->getConnection() == nullptr) return;
        track(client);
        tracked = true;
    }
    // The converter's add_tracks lines logged since the last call.
    std::vector<std::string> newTracks() {
        std::vector<std::string> lines = logLines();
        std::vector<std::string> fresh;
        for (size_t i = seenLog; i < lines.size(); ++i)
            if (lines[i].rfind("add_tracks ", 0) == 0) fresh.push_back(lines[i]);
        seenLog = lines.size();
        return fresh;
    }
    static bool mentions(const std::string& line, const Handle* handle) {
        return line.find(handle->getDescriptorString().c_str()) != std::string::npos;
    }

    Document* document = nullptr;
    SimulationSession* session = nullptr;
    bool tracked = false;
    size_t seenLog = 0;
};

TEST_F(TraceAnalysisTest, OnlyExactlyOneMeansBatchMode) {
    ObjRef<TracksListener> listener(new TracksListener);
    analysis_interface::AnalysisInterfaceListener* asListener = listener;
    analysis_interface::AnalysisInterface::singleton()->addListener(asListener);
    const Handle* plain = child("top", "plain");
    // clang-format off
    const struct { const char* value; bool batch; } cases[] = {
        {"1",     true},
        {"01",    false},
        {"1 ",    false},
        {"true",  false},
        {"",      false},
        {nullptr, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string shown = c.value == nullptr ? "unset" : c.value;
        if (c.value == nullptr)
            unsetenv("V2_BATCH_MODE");
        else
            setenv("V2_BATCH_MODE", c.value, 1);
        EXPECT_EQ(AcquireToAnalysisTclCommand::isBatchMode(), c.batch) << shown;
        eval("untrace -tree -unlimited");
        listener->count = 0;
        // Three handles, one of them analyzable: all counted and traced,
        // the one handed to the analysis database.
        EXPECT_EQ(
            eval(
                "acquire_to_analysis top.mem.ts.last_WriteData top.plain top.mem.ts.last_ReadData"),
            "Acquired to analysis 3 data elements.\nTraced 3 data elements.\n")
            << shown;
        std::vector<std::string> tracks = newTracks();
        if (!tracks.empty()) trackConverter();
        ASSERT_EQ(tracks.size(), 1u) << shown;
        EXPECT_EQ(tracks[0].rfind("add_tracks 1 ", 0), 0u) << tracks[0];
        EXPECT_TRUE(mentions(tracks[0], plain)) << tracks[0];
        EXPECT_FALSE(mentions(tracks[0], child("top.mem.ts", "last_WriteData"))) << tracks[0];
        // By the user (not in batch mode): the analysis windows hear of it.
        EXPECT_EQ(listener->count, c.batch ? 0 : 1) << shown;
        if (!c.batch) {
            EXPECT_EQ(listener->tracks.getElementCount(), 1) << shown;
        }
    }
}

TEST_F(TraceAnalysisTest, TracesGoToAnalysisWhileAccelerateAnalysisIsOn) {
    const Handle* plain = child("top", "plain");
    const Handle* power = child("top", "leakage_power");
    // No such variable: nothing for the analysis database.
    EXPECT_EQ(eval("trace top.plain"), "Traced 1 data elements.\n");
    EXPECT_TRUE(newTracks().empty());
    // clang-format off
    const struct { const char* value; bool on; } cases[] = {
        {"0", false},
        {"1", true},
    };
    // clang-format on
    auto* accelerate = new _jyx_telva_document::tcl::BooleanVariableModel(
        String("::test_AccelerateAnalysis"), false);
    main->addModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis, accelerate);
    for (const auto& c : cases) {
        accelerate->setValue(TclObject(c.value));
        eval("untrace -tree -unlimited");
        EXPECT_EQ(eval("trace top.plain top.leakage_power"), "Traced 2 data elements.\n")
            << c.value;
        std::vector<std::string> tracks = newTracks();
        if (!tracks.empty()) trackConverter();
        if (!c.on) {
            EXPECT_TRUE(tracks.empty()) << c.value;
            continue;
        }
        ASSERT_EQ(tracks.size(), 1u) << c.value;
        EXPECT_TRUE(mentions(tracks[0], plain)) << tracks[0];
        EXPECT_TRUE(mentions(tracks[0], power)) << tracks[0];
    }
}

}  // namespace
}  // namespace simulation_test
