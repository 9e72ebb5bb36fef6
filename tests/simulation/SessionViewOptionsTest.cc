// The session's view options: reloadViewOptions registers a manager over the
// session's introspection holder that reads the project level of the
// simulating project and the simulation directory, advises the design
// namespace, and a reload first stores the previous manager's simulation
// level.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "project/DesignTop.h"
#include "project/Project.h"
#include "simulation/SessionViewOptions.h"
#include "simulation/SimulationTestSupport.h"
#include "support/Files.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "view_options/ViewOptionsManager.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::view_options::ViewOptionsManager;

class SessionViewOptionsTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        ::mkdir(dir.path("home").c_str(), 0755);
        ::mkdir(dir.path("root").c_str(), 0755);
        home.reset(new testsupport::ScopedEnv("HOME", dir.path("home").c_str()));
        root.reset(new testsupport::ScopedEnv("TELVA_ROOT", dir.path("root").c_str()));
    }
    void TearDown() override {
        SimulationTest::TearDown();
        root.reset();
        home.reset();
    }
    static ViewOptionsManager* managerOf(Document* document) {
        return document->getModel(ViewOptionsManager::ID);
    }
    std::unique_ptr<testsupport::ScopedEnv> home;
    std::unique_ptr<testsupport::ScopedEnv> root;
};

TEST_F(SessionViewOptionsTest, ReloadRegistersAManagerOverTheSessionsNamespace) {
    Document* project = createProject("cpu");
    ASSERT_NE(project, nullptr);
    String key = _jyx_telva_v2::project::Project::getProject(project)->getProjectKey();
    // The project's file name as the project holds it (here relative to the
    // working directory, the projects' folder).
    ASSERT_EQ(std::string(key.c_str()), "cpu.v2p");
    testsupport::writeFile(dir.path("projects/.telva_view_options_cpu"), "top.* radix o\n");
    testsupport::writeFile(dir.path("home/.telva_view_options"), "top.* radix d\ntop.* range 7\n");

    Document* document = makeSimulation();
    ASSERT_NE(document, nullptr);
    ::mkdir(dir.path("run1").c_str(), 0755);
    testsupport::writeFile(dir.path("run1/.telva_view_options"), "top.cpu range 0-3\n");
    SimulationSession* session = sessionOf(document);
    std::string design = dir.path("design.dgn");
    ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
        systemc_test::fromDescription(systemc_test::smallDesign('.'));
    memory->write(design.c_str());
    session->getTop()->setDesignFile(String(design.c_str()));
    _jyx_telva_v2::systemc::Introspection* space = session->getIntrospection();
    ASSERT_NE(space, nullptr);
    const _jyx_telva_v2::systemc::Handle* cpu =
        space->getDesignNodeBySystemCPath(String("top.cpu"));
    ASSERT_NE(cpu, nullptr);

    // Without a simulating project the project level is not read.
    EXPECT_EQ(managerOf(document), nullptr);
    reloadViewOptions(session);
    ViewOptionsManager* first = managerOf(document);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isRangesOnly());
    EXPECT_EQ(first->getRadix("top.cpu", nullptr), 'd');
    EXPECT_EQ(std::string(space->getHandleRangeString(cpu).c_str()), "0-3");
    EXPECT_EQ(std::string(first->getRange("top.bus", nullptr).c_str()), "7");

    // With one, it is; the previous manager's simulation level (with what
    // was added to it) is stored first and read back by the new one.
    SimInterfaces::setStringToModel(document, SimInterfaces::SimulatingProjectName, "cpu");
    first->addOption("top.bus", "range", "1-2", nullptr, nullptr);
    reloadViewOptions(session);
    ViewOptionsManager* second = managerOf(document);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(testsupport::readFile(dir.path("run1/.telva_view_options")),
              "top.cpu range 0-3\ntop.bus range 1-2\n");
    EXPECT_EQ(second->getRadix("top.cpu", nullptr), 'o');
    EXPECT_EQ(std::string(second->getRange("top.bus", nullptr).c_str()), "1-2");
    EXPECT_EQ(std::string(space->getHandleRangeString(cpu).c_str()), "0-3");
    EXPECT_EQ(second->getSimulationOptionsStart(), 3u);
}

TEST_F(SessionViewOptionsTest, NoSimulationDirectoryWritesNothing) {
    Document* document = makeSimulation();
    ASSERT_NE(document, nullptr);
    SimulationSession* session = sessionOf(document);
    SimInterfaces::setStringToModel(document, SimInterfaces::SimulationDirectory, "");
    reloadViewOptions(session);
    ASSERT_NE(managerOf(document), nullptr);
    managerOf(document)->addOption("top", "radix", "h", nullptr, nullptr);
    reloadViewOptions(session);
    // Not into the working directory (the test's "projects").
    struct stat info;
    EXPECT_NE(::stat(dir.path("projects/.telva_view_options").c_str(), &info), 0);
    EXPECT_NE(::stat(".telva_view_options", &info), 0);
    EXPECT_EQ(managerOf(document)->getRadix("top", nullptr), 'u');
}

}  // namespace
}  // namespace simulation_test
