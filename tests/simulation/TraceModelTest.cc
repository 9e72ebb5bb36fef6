// The trace model: registered on the simulation document, reached through
// the callback table's row, the console's watch commands and the session's
// loading, and quiet once its session or itself is gone. What the bulk
// traces walk and restore is SessionBulkTracesTest's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "simulation/SessionTracingSupport.h"
#include "simulation/TraceModel.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::TraceModel;

class TraceModelTest : public SessionTracingTest {};

TEST_F(TraceModelTest, TheDocumentsModelTakesTheLogDataCallback) {
    Document* document = documentWithDesign();
    ASSERT_NE(introspection, nullptr);
    SimulationSession* session = sessionOf(document);
    TraceModel* model = TraceModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(TraceModel::ID));
    EXPECT_EQ(TraceModel::of(nullptr), nullptr);

    const std::string name = session->getUniqueIdentifier().c_str();
    EXPECT_EQ(callback("::v2::simulation::log_data", name, "top.plain top.sig"), "");
    EXPECT_EQ(traced(), (std::set<std::string>{"top.plain", "top.sig"}));
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""), "top.sig\ntop.plain\n");
    const std::string missing = callback("::v2::simulation::log_data", name, "top.nope");
    EXPECT_EQ(missing.rfind("error: Trace failed, cannot find hierarchical path:", 0), 0u)
        << missing;
    EXPECT_NE(missing.find("top.nope"), std::string::npos) << missing;
    // The console's watch command splits its items through the model.
    EXPECT_EQ(callback("::v2::simulation::add_to_watch", name, "top.plain counter"), "");
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::BatchDescriptorsList)),
              text(listOf({child("top", "plain")->getDescriptor()})));

    SCOPED_TRACE("without the model the callback does nothing and answers empty");
    document->removeModel(TraceModel::ID);
    EXPECT_EQ(callback("::v2::simulation::log_data", name, "top.in"), "");
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""), "");
    EXPECT_EQ(traced(), (std::set<std::string>{"top.plain", "top.sig"}));
}

TEST_F(TraceModelTest, WithoutItsSessionNothingHappens) {
    ObjRef<TraceModel> model(new TraceModel(nullptr));
    model->traceAllPrimChannelsAllSockets(true, true);
    model->traceAllAcChannels();
    model->tracePowerAttributes(listOf({"top.x.power"}));
    model->traceHierachicalPaths(listOf({"top.nope"}));
    model->restoreTraces(true);
    model->extractSocketPairs();
    TclObject descriptors = listOf({"stale"});
    TclObject expressions = listOf({"stale"});
    model->defineHierachicalPathsDescriptorsOrCodeExpressions(listOf({"top.nope"}), descriptors,
                                                              expressions, true);
    EXPECT_EQ(text(descriptors), "");
    EXPECT_EQ(text(expressions), "");
    EXPECT_TRUE(model->getListOfAllTracedData().isEmpty());
    EXPECT_EQ(text(model->logData(listOf({}))), "");
    EXPECT_TRUE(model->logData(listOf({"top.nope"})).isNull());
}

}  // namespace
}  // namespace simulation_test
