// The acquisition model: registered on the simulation document, reached
// through the callback table's row and its public alias and through the
// session's own calls, and quiet once its session or itself is gone. What
// an acquisition sends to the converter and the viewer is
// SessionAcquisitionTest's (with the stand-in converter).
#include <gtest/gtest.h>

#include <fstream>

#include "simulation/AcquisitionModel.h"
#include "simulation/SessionTracingSupport.h"
#include "utl/Exception.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::AcquisitionModel;

class AcquisitionModelTest : public SessionTracingTest {
  protected:
    // The two socket attributes of top.mem.ts: traceable, not analyzable,
    // so that nothing goes to a converter.
    const char* const kAttributes = "top.mem.ts.last_WriteData top.mem.ts.last_ReadData";
    // The transcript line of acquire_to_analysis on them: its words, the
    // default kinds last.
    std::string acquireLine() const {
        return text(listOf({"trace", "top.mem.ts.last_WriteData", "top.mem.ts.last_ReadData",
                            "-kind", "sc_object_attribute|initiator_socket|target_socket|fifo"})) +
               "\n";
    }
};

TEST_F(AcquisitionModelTest, TheDocumentsModelTakesTheAcquireToAnalysisCallback) {
    Document* document = documentWithDesign();
    ASSERT_NE(introspection, nullptr);
    SimulationSession* session = sessionOf(document);
    AcquisitionModel* model = AcquisitionModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(AcquisitionModel::ID));
    EXPECT_EQ(AcquisitionModel::of(nullptr), nullptr);

    const std::string name = session->getUniqueIdentifier().c_str();
    EXPECT_EQ(callback("::v2::simulation::public::acquire_to_analysis", name, kAttributes),
              "Acquired to analysis 2 data elements.\nTraced 2 data elements.\n");
    EXPECT_EQ(traced(),
              (std::set<std::string>{"top.mem.ts.s%last_WriteData", "top.mem.ts.s%last_ReadData"}));
    EXPECT_EQ(transcript(session), acquireLine());
    // The public alias reaches the model too.
    EXPECT_NE(publicEval(session, "acquire_to_analysis -help").find("Usage: acquire_to_analysis"),
              std::string::npos);
    const std::string written = transcript(session);

    SCOPED_TRACE("without the model: the callback does nothing");
    document->removeModel(AcquisitionModel::ID);
    EXPECT_EQ(AcquisitionModel::of(session), nullptr);
    EXPECT_EQ(callback("::v2::simulation::public::acquire_to_analysis", name, "top.plain"), "");
    EXPECT_EQ(traced().count("top.plain"), 0u) << "nothing traced";
    EXPECT_EQ(transcript(session), written) << "nothing written";
}

TEST_F(AcquisitionModelTest, TheModelAcquiresItemsAndNamesFiles) {
    Document* document = documentWithDesign();
    ASSERT_NE(introspection, nullptr);
    SimulationSession* session = sessionOf(document);
    AcquisitionModel* model = AcquisitionModel::of(session);
    ASSERT_NE(model, nullptr);
    // Nothing resolves: the bare array.
    const TclObject nowhere = listOf({listOf({"{a Design} {a nosuch}"})});
    EXPECT_EQ(text(model->acquireData(nowhere, 0)), "array COM/owz/wfe/sim/SignalDescription");
    EXPECT_EQ(text(model->acquireData(listOf({}), 0)), "null");
    // A names file of the same: read through the model, and its mode-1
    // "trace -wave TITLE" line written.
    const std::string file = directory + "/w1.wave";
    std::ofstream(file) << text(nowhere) << " \n";
    EXPECT_EQ(text(model->acquireFile(String(file.c_str()), 1)),
              "array COM/owz/wfe/sim/SignalDescription");
    EXPECT_EQ(transcript(session), "trace -wave w1\n");
    // Not by the user, in post-simulation mode: nothing.
    setAll(document, {{"PostSimulationMode", "1"}});
    model->acquireDescriptorsToAnalysis(listOf({child("top", "plain")->getDescriptor()}), false);
    EXPECT_TRUE(traced().empty());
}

TEST_F(AcquisitionModelTest, WithoutItsSessionNothingHappens) {
    ObjRef<AcquisitionModel> model(new AcquisitionModel(nullptr));
    const TclObject items = listOf({listOf({"{a Design} {a top}"})});
    EXPECT_EQ(text(model->acquireData(items, 1)), "null");
    EXPECT_EQ(text(model->acquirePipelinedTransactionData(items, false)), "null");
    EXPECT_TRUE(model->public_command_acquire_to_analysis(listOf({"top"})).isNull());
    model->acquireDescriptorsToAnalysis(items, true);
    model->collectModuleAnalyzables(nullptr);
    // A names file is still read: its failure is thrown, its items go
    // nowhere.
    const std::string file = dir.path("w.wave");
    std::ofstream(file) << text(items) << "\n";
    EXPECT_EQ(text(model->acquireFile(String(file.c_str()), 0)), "null");
    bool thrown = false;
    try {
        model->acquireFile(String(dir.path("missing.wave").c_str()), 0);
    } catch (_jyx_telva_utl::Exception* e) {
        thrown = !e->toString().isEmpty();
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace simulation_test
