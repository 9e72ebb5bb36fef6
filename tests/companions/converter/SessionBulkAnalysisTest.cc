// The bulk traces and the restored traces acquired to the analysis database
// (the stand-in converter logs each add_tracks with its analysis flag) as
// AccelerateAnalysis says: a true value acquires, "0" and an empty value do
// not; traces restored before elaboration never do. One process per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/converter/AcquisitionTestSupport.h"
#include "document/tcl/StorableModels.h"
#include "simulation/TraceModel.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TraceModel;

class SessionBulkAnalysisTest : public AcquisitionTest {
  protected:
    // The add_tracks lines to the analysis database so far.
    size_t analysisTracks() {
        trackConverter();
        size_t count = 0;
        for (const std::string& line : addTracks())
            if (std::string(TclObject(line.c_str()).getElement(1).getString("")) == "1") ++count;
        return count;
    }
};

TEST_F(SessionBulkAnalysisTest, BulkTracesAcquireToAnalysisWhenAccelerateAnalysisIsTrue) {
    designed();
    ASSERT_NE(introspection, nullptr);
    const struct {
        const char* accelerate;
        bool acquires;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {"no", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("AccelerateAnalysis '") + c.accelerate + "'");
        setMain(MainInterfaces::AccelerateAnalysis, c.accelerate);
        size_t before = analysisTracks();
        TraceModel::of(session)->traceAllPrimChannelsAllSockets(false, true);
        EXPECT_EQ(analysisTracks() - before, c.acquires ? 1u : 0u) << "the sockets";
        before = analysisTracks();
        TraceModel::of(session)->tracePowerAttributes(listOf({}));
        EXPECT_EQ(analysisTracks() - before, c.acquires ? 1u : 0u) << "the power attribute";
    }
    std::vector<std::string> tracks = addTracks();
    ASSERT_FALSE(tracks.empty());
    const Handle* power = attributeOf("top.T", "overall_power");
    EXPECT_NE(tracks.back().find(text(power->getDbTrackSpecificationAsTclObject())),
              std::string::npos)
        << tracks.back();
}

TEST_F(SessionBulkAnalysisTest, RestoredTracesAcquireOnlyOnceElaborated) {
    Document* document = designed();
    ASSERT_NE(introspection, nullptr);
    setMain(MainInterfaces::AccelerateAnalysis, "1");
    const Handle* power = attributeOf("top.T", "overall_power");
    document->getModel(SimInterfaces::TraceList)
        ->restore(listOf({power->getDescriptor(), node("top.cpu.isock")->getDescriptor()}));
    ASSERT_FALSE(session->getIsElaborated());
    TraceModel::of(session)->restoreTraces(false);
    EXPECT_TRUE(power->isTraced());
    EXPECT_EQ(analysisTracks(), 0u) << "a restore while loading";
    session->markElaborated();
    TraceModel::of(session)->restoreTraces(false);
    EXPECT_EQ(analysisTracks(), 1u) << "after elaboration";
    setMain(MainInterfaces::AccelerateAnalysis, "0");
    TraceModel::of(session)->restoreTraces(false);
    EXPECT_EQ(analysisTracks(), 1u) << "\"0\" is off";
}

}  // namespace
}  // namespace simulation_test
