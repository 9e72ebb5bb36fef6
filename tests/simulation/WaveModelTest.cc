// The wave model: registered on the simulation document, reached through
// the public wave rows of the callback table and the session's remaining
// wave members, and quiet once its session or itself is gone (a public
// command may still arrive then) while a bad wave name is refused all the
// same. What the wave commands do with names files is SessionWavesTest's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "simulation/SimulationTestSupport.h"
#include "simulation/WaveModel.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::WaveModel;

class WaveModelTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        directory = dir.path("run1");
        mkdir(directory.c_str(), 0755);
        document = makeSimulation(directory);
        session = sessionOf(document);
        ASSERT_NE(session, nullptr);
    }

    std::string file(const std::string& name) const { return directory + "/" + name; }
    static bool exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    // The public wave command `command` with `words`, as the public
    // interpreter's alias calls it.
    std::string publicly(const std::string& command, const std::string& words) {
        return callback("::v2::simulation::public::" + command,
                        session->getUniqueIdentifier().c_str(), words);
    }

    std::string directory;
    Document* document = nullptr;
    SimulationSession* session = nullptr;
};

TEST_F(WaveModelTest, TheDocumentsModelTakesTheWaveCommands) {
    testsupport::ScopedEnv batch("V2_BATCH_MODE", nullptr);
    WaveModel* model = WaveModel::of(session);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, document->getModel(WaveModel::ID));
    EXPECT_EQ(WaveModel::of(nullptr), nullptr);
    EXPECT_EQ(publicly("wave_create", "w1"), "");
    EXPECT_TRUE(exists(file("w1.wave")));
    EXPECT_EQ(publicly("new_wave_name", ""), "wave1");
    EXPECT_EQ(publicly("wave_names", ""), "w1");
    model->addToWave("w2", listOf({"top.a"}));
    EXPECT_TRUE(exists(file("w2.wave")));
    EXPECT_EQ(model->getWaveFileByWaveTitle("w3").c_str(), file("w3.wave"));

    SCOPED_TRACE("without the model the commands do nothing and answer empty");
    document->removeModel(WaveModel::ID);
    EXPECT_EQ(WaveModel::of(session), nullptr);
    EXPECT_EQ(publicly("wave_create", "w4"), "");
    EXPECT_EQ(publicly("wave_names", ""), "");
    EXPECT_EQ(publicly("new_wave_name", ""), "");
    EXPECT_EQ(publicly("wave_create", "{}"), "") << "no model, no refusal";
    EXPECT_FALSE(exists(file("w4.wave")));
    EXPECT_EQ(WaveModel::getWaveTitleByWaveFile("/a/b.wave").c_str(), std::string("b"));
}

// A model whose session is gone answers empty and touches no file, but the
// words of a command are still checked: a bad name is refused as it is with
// a session.
TEST_F(WaveModelTest, WithoutItsSessionNothingHappensButBadNamesAreRefused) {
    testsupport::ScopedEnv batch("V2_BATCH_MODE", nullptr);
    testsupport::ScopedEnv namesFile("V2_WAVE_NAMES_FILE", file("w.wave").c_str());
    std::ofstream(file("w.wave")) << "top.a \n";
    _jyx_telva_object::ObjRef<WaveModel> model(new WaveModel(nullptr));
    EXPECT_TRUE(model->getAllNamesFiles().getElementCount() == 0);
    EXPECT_TRUE(model->getNewWaveName().isNull());
    EXPECT_TRUE(model->getWaveFileByWaveTitle("w").isNull());
    model->addToWave("w", listOf({"top.b"}));
    model->addToWaveAlternativeData("w", listOf({"top.b"}));
    model->reacquireWaves();
    model->loadWaveNamesFile();
    model->openWave(file("w.wave").c_str(), false);
    EXPECT_TRUE(model->setPublicCurrentWave("w").isNull());
    std::ifstream in(file("w.wave"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "top.a \n");

    typedef TclObject (WaveModel::*Command)(const TclObject&);
    // clang-format off
    const struct {
        const char* name;
        Command command;
        const char* badNameError;  // null: takes no name
    } commands[] = {
        {"new_wave_name", &WaveModel::newWaveName, nullptr},
        {"wave_names",    &WaveModel::waveNames,   nullptr},
        {"wave_add",      &WaveModel::waveAdd,     nullptr},
        {"wave_create",   &WaveModel::waveCreate,  "wrong # args: should be \"wave create wavename\""},
        {"wave_open",     &WaveModel::waveOpen,    "wrong # args: should be \"wave open wavename\""},
        {"wave_clear",    &WaveModel::waveClear,   "wrong # args: should be \"wave clear wavename\""},
    };
    // clang-format on
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        TclObject answer;
        EXPECT_EQ(testsupport::thrownText([&] { answer = ((*model).*c.command)(listOf({"w"})); }),
                  "");
        EXPECT_TRUE(answer.isNull());
        if (c.badNameError == nullptr) continue;
        EXPECT_EQ(testsupport::thrownText([&] {
                      ((*model).*c.command)(listOf({"w", "x"}));
                  }),
                  std::string(c.badNameError) + "\n");
        EXPECT_EQ(testsupport::thrownText([&] { ((*model).*c.command)(listOf({""})); }),
                  "Wave name not specified.\n");
    }
    EXPECT_EQ(testsupport::thrownText([&] { model->getWaveFileByWaveTitle("../w"); }),
              "Invalid wave name \"../w\": a wave name names a file of the simulation directory "
              "(no \"/\", not \".\" or \"..\").\n");
    EXPECT_FALSE(exists(file("wave1.wave")));
}

}  // namespace
}  // namespace simulation_test
