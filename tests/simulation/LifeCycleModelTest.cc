// The life-cycle model: registered on the simulation document, reached
// through the callback table's rows, and quiet once its session or itself
// is gone (a callback may still arrive then). What the callbacks do is
// SessionLifeCycleTest's.
#include <gtest/gtest.h>

#include "simulation/LifeCycleModel.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::LifeCycleModel;

class LifeCycleModelTest : public SimulationTest {};

TEST_F(LifeCycleModelTest, TheDocumentsModelTakesTheLifeCycleCallbacks) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    LifeCycleModel* model = LifeCycleModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(LifeCycleModel::ID));
    EXPECT_EQ(LifeCycleModel::of(nullptr), nullptr);
    const std::string name = session->getUniqueIdentifier().c_str();
    EXPECT_EQ(callback("::v2::simulation::at_exit_callback", name, "exited 3"), "");
    EXPECT_TRUE(session->getIsAtExit());
    EXPECT_EQ(text(session->getAtExitReport()), "exited 3");

    SCOPED_TRACE("without the model the callbacks do nothing and answer empty");
    session->clearAtExit();
    document->removeModel(LifeCycleModel::ID);
    EXPECT_EQ(callback("::v2::simulation::at_exit_callback", name, "exited 4"), "");
    EXPECT_EQ(callback("::v2::simulation::resimulate", name, "-a b"), "");
    EXPECT_FALSE(session->getIsAtExit());
    EXPECT_TRUE(Interfaces::getStringFromModel(document, Interfaces::CommandLineArgs).isEmpty());
}

TEST_F(LifeCycleModelTest, WithoutItsSessionNothingHappens) {
    _jyx_telva_object::ObjRef<LifeCycleModel> model(new LifeCycleModel(nullptr));
    for (auto callback :
         {&LifeCycleModel::resetStarted, &LifeCycleModel::resetFinished, &LifeCycleModel::quit,
          &LifeCycleModel::resimulate, &LifeCycleModel::restart, &LifeCycleModel::atExitCallback,
          &LifeCycleModel::externalSimulatorAttached,
          &LifeCycleModel::externalSimulationControlAttached,
          &LifeCycleModel::externalSimulationControlDetached})
        EXPECT_TRUE(((*model).*callback)(listOf({"1"})).isNull());
    // The end of a transaction on no document sets nothing.
    LifeCycleModel::finishResimulateTransaction(nullptr);
}

}  // namespace
}  // namespace simulation_test
