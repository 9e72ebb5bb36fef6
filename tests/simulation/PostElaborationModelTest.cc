// The run-report model: registered on the simulation document and reached
// through the callback table's rows, its reading of the time base the
// debugger side sends with post_elaboration_callback, and quiet once its
// session or itself is gone (a report may still arrive then). The steps of
// the reports are SessionPostElaborationTest's and SessionUpdateCallbackTest's.
#include <gtest/gtest.h>

#include "simulation/PostElaborationModel.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TimeParamsHolder.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TimeParamsHolder;

using _jyx_telva_v2::simulation::ElaborationTimeBase;
using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::PostElaborationModel;

class PostElaborationModelTest : public SimulationTest {};

TEST_F(PostElaborationModelTest, TheTimeBaseReadsEachElementOrItsDefault) {
    struct Case {
        const char* text;
        double resolution;
        unsigned long long ticks;
        bool cycles;
    };
    const Case cases[] = {
        {"1000000.0 1000 0", 1e6, 1000, false},
        {"1000 1 1", 1000.0, 1, true},
        {"0.5 4000000000 true", 0.5, 4000000000ull, true},
        // The debugger side's answer when the run-time has no time base.
        {"", 1000.0, 1000, false},
        {"250.0", 250.0, 1000, false},
        {"x y z", 1000.0, 1000, false},
        {"2e3 many maybe", 2000.0, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ElaborationTimeBase base = ElaborationTimeBase::decode(TclObject(c.text));
        EXPECT_EQ(base.resolution, c.resolution);
        EXPECT_EQ(base.ticksPerUnit, c.ticks);
        EXPECT_EQ(base.cycles, c.cycles);
    }
}

TEST_F(PostElaborationModelTest, TheDocumentsModelTakesTheSessionsReports) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    PostElaborationModel* model = PostElaborationModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(PostElaborationModel::ID));
    EXPECT_EQ(PostElaborationModel::of(nullptr), nullptr);
    const std::string name = session->getUniqueIdentifier().c_str();
    // A stop's report through the callback reaches the model.
    EXPECT_EQ(callback("::v2::simulation::update_callback", name, "{150 2} tm1 {} {}"), "");
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::CurrentTime)), "150 2");
    EXPECT_EQ(text(Interfaces::getStringFromModel(document, Interfaces::CurrentTimingModel)),
              "tm1");

    SCOPED_TRACE("without the model the reports do nothing and answer empty");
    document->removeModel(PostElaborationModel::ID);
    EXPECT_EQ(callback("::v2::simulation::update_callback", name, "{300 0} tm2 {} {}"), "");
    EXPECT_EQ(callback("::v2::simulation::post_elaboration_callback", name, "{1 1 1} {}"), "");
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::CurrentTime)), "150 2");
    EXPECT_FALSE(session->getIsElaborated());
    EXPECT_EQ(TimeParamsHolder::of(session)->getTicksPerUnit(), 1000u);
}

TEST_F(PostElaborationModelTest, WithoutItsSessionNothingHappens) {
    _jyx_telva_object::ObjRef<PostElaborationModel> model(new PostElaborationModel(nullptr));
    EXPECT_TRUE(model->postElaboration(listOf({"{1 1 1}", ""})).isNull());
    EXPECT_TRUE(model->update(listOf({"{150 0}", "tm", "", "7"})).isNull());
}

}  // namespace
}  // namespace simulation_test
