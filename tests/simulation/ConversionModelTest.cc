// The conversion model: registered on the simulation document with its
// converter client, reading the session for the converter, and quiet once
// its session is gone (a converter report may still arrive then).
#include <gtest/gtest.h>

#include "simulation/ConversionModel.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TimeParamsHolder.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TimeParamsHolder;

using _jyx_telva_v2::simulation::ConversionModel;

class ConversionModelTest : public SimulationTest {};

TEST_F(ConversionModelTest, TheDocumentsModelReadsItsSession) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    ConversionModel* model = ConversionModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(ConversionModel::ID));
    EXPECT_NE(model->getClient(), nullptr) << "made with the document";
    EXPECT_EQ(ConversionModel::of(nullptr), nullptr);
    EXPECT_EQ(model->getConverterDocument(), document);
    EXPECT_EQ(std::string(model->getSimulationDirectory().c_str()), dir.path("run1"));
    // The time parameters as the session's time base holds them.
    TimeParamsHolder::of(session)->setValues(1e6, 100, false);
    ASSERT_NE(TimeParamsHolder::timeParamsOf(session).resolution, 1000.0);
    EXPECT_EQ(model->getTimeResolution(), TimeParamsHolder::timeParamsOf(session).resolution);
    EXPECT_EQ(model->getDefaultTimeUnitTicks(),
              TimeParamsHolder::timeParamsOf(session).ticksPerDefaultUnit);
}

TEST_F(ConversionModelTest, WithoutItsSessionNothingHappens) {
    _jyx_telva_object::ObjRef<ConversionModel> model(new ConversionModel(nullptr));
    EXPECT_EQ(model->getConverterDocument(), nullptr);
    EXPECT_TRUE(model->getSimulationDirectory().isEmpty());
    EXPECT_EQ(model->getTimeResolution(), 1000.0) << "the defaults";
    EXPECT_EQ(model->getDefaultTimeUnitTicks(), 1000u);
    // No client: no converter is started, nothing is cancelled.
    model->update(0);
    model->cancel();
    EXPECT_EQ(model->getClient(), nullptr);
    // A late report of the wave database changes nothing and throws nothing.
    model->fire(ConversionModel::WaveDatabaseUpdatedEvent{nullptr, listOf({150, 0}),
                                                          listOf({"{pipeline 1}"})});
}

}  // namespace
}  // namespace simulation_test
