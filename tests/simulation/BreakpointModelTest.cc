// The breakpoint model: registered on the simulation document, reached
// through the callback table's rows and the debugger's breakpoint list, and
// quiet once its session or itself is gone (a callback may still arrive
// then). What it does with the lists is SessionBreakpointsTest's.
#include <gtest/gtest.h>

#include "simulation/BreakpointModel.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::BreakpointModel;
using _jyx_telva_v2::simulation::Interfaces;

// One test goes in by callback name, passing the session's unique identifier first, and reads the
// outcome back from the document's breakpoint list; it then removes the model and repeats the
// calls. The other calls a model built on a null session directly, with no document behind it.
class BreakpointModelTest : public SimulationTest {};

TEST_F(BreakpointModelTest, TheDocumentsModelTakesTheBreakpointCallbacks) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    BreakpointModel* model = BreakpointModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(BreakpointModel::ID));
    EXPECT_EQ(BreakpointModel::of(nullptr), nullptr);
    const std::string name = session->getUniqueIdentifier().c_str();
    const TclObject records = listOf({"0 {} {} 0 {} breakpoint 1 0 {} 0 0 -1 0 f {} -1"});
    const std::string pending = text(records);
    // The extra listOf is the argument list around the records: one level is taken off on the way
    // in, so the stored text equals that of records alone.
    EXPECT_EQ(
        callback("::v2::simulation::update_pending_breakpoints", name, text(listOf({records}))),
        "");
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::RestBreakpointList)),
              pending);

    SCOPED_TRACE("without the model the callbacks do nothing and answer empty");
    document->removeModel(BreakpointModel::ID);
    // An empty list here would replace the stored record if it were still handled, so the
    // unchanged list below shows that the call had no effect and that the list outlives the model.
    EXPECT_EQ(callback("::v2::simulation::update_pending_breakpoints", name, "{}"), "");
    EXPECT_EQ(callback("::v2::simulation::save_breakpoints", name, dir.path("x.bp")), "");
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::RestBreakpointList)),
              pending);
}

TEST_F(BreakpointModelTest, WithoutItsSessionNothingHappens) {
    _jyx_telva_object::ObjRef<BreakpointModel> model(new BreakpointModel(nullptr));
    model->updateSpecialBreakpoints(listOf({}));
    model->restoreTimeBreakpoints();
    // One path goes in, yet the answer is a list of zero elements.
    EXPECT_EQ(
        model->defineProcessesHierachicalPathsDescriptors(listOf({"top.run"})).getElementCount(),
        0);
    // The five share one signature, which the braced list of member pointers needs; each must
    // return a null object, whatever its arguments.
    for (auto callback : {&BreakpointModel::updatePendingBreakpoints,
                          &BreakpointModel::breakOnTimeCmd, &BreakpointModel::breakOnProcessCmd,
                          &BreakpointModel::saveBreakpoints, &BreakpointModel::loadBreakpoints})
        EXPECT_TRUE(((*model).*callback)(listOf({"1", "ns", "0"})).isNull());
}

}  // namespace
}  // namespace simulation_test
