// Design tops: built for each design of a project by the designs list, their
// variables, their project and working directory, and the executables the
// script library names, joined to the working directory.
#include <gtest/gtest.h>

#include <string>

#include "document/tcl/Variables.h"
#include "project/DesignTop.h"
#include "project/ProjectModelSupport.h"

namespace project_test {
namespace {

using _jyx_telva_v2::project::DesignMapModel;
using Top = _jyx_telva_v2::project::Top;

// Every test starts with a project of two designs, each with a top made by the installed factory.
// The tests reach a top through the project's design map, as the helper top() does.
class DesignTopTest : public ProjectModelTest {
  protected:
    void SetUp() override {
        ProjectModelTest::SetUp();
        // The factory has to be installed before the designs are set, since it is what gives a new
        // design document its top. discharge() then lets the pending updates run, so the map is
        // filled when a test begins.
        _jyx_telva_v2::project::installDesignTops();
        project = createProject("tops");
        ASSERT_NE(project, nullptr) << messages();
        set(project, Interfaces::ProjectWorkingDirectory, "/work/out");
        set(project, Interfaces::Designs, "{$PRJDIR/src/a_main.cpp} b.cpp");
        discharge();
    }
    void TearDown() override {
        // The factory is static and would outlast this fixture; resetting it keeps later tests
        // from getting design tops they did not ask for.
        _jyx_telva_v2::project::builder::DesignsListLink::setDesignTopFactory(nullptr);
        ProjectModelTest::TearDown();
    }
    // Null covers a project without a design map, a design not in the map and a document without a
    // project top.
    Top* top(const char* design) {
        auto* designs = project->getModel(DesignMapModel::ID);
        return designs != nullptr ? Top::getProjectTop(designs->getDesignDocument(String(design)))
                                  : nullptr;
    }
    Document* project = nullptr;
};

TEST_F(DesignTopTest, EachDesignGetsATopDocument) {
    Top* a = top("$PRJDIR/src/a_main.cpp");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(top("b.cpp"), nullptr);
    EXPECT_EQ(str(a->getScMainFormalName()), "$PRJDIR/src/a_main.cpp") << "as written";
    EXPECT_EQ(a->getProject(), Project::getProject(project));
    EXPECT_EQ(str(a->getWorkingDirectory()), "/work/out");
    Document* document = project->getModel(DesignMapModel::ID)->getDesignDocument(String("b.cpp"));
    EXPECT_EQ(var(document, Top::Interfaces::ScMainFile), "b.cpp");
    EXPECT_EQ(var(document, Top::Interfaces::ProjectFile), var(project, Interfaces::DocumentFile));
    // The general lookup and the project's own lookup must lead to the same object.
    EXPECT_EQ(_jyx_telva_v2::top::Top::getTop(document), top("b.cpp"));

    // A design that leaves the list leaves the map.
    set(project, Interfaces::Designs, "b.cpp");
    // The map follows the variable only through updates, so these must run before the removal can
    // be seen. The design that stays in the list must keep its top.
    discharge();
    EXPECT_EQ(top("$PRJDIR/src/a_main.cpp"), nullptr);
    EXPECT_NE(top("b.cpp"), nullptr);
}

TEST_F(DesignTopTest, ExecutablesAreNamedByTheLibraryUnderTheWorkingDirectory) {
    Top* a = top("$PRJDIR/src/a_main.cpp");
    ASSERT_NE(a, nullptr);
    // The directory and the extension are dropped: $PRJDIR/src/a_main.cpp becomes a_main, which is
    // joined to /work/out. The two variants below add _wp and _vp to that name.
    EXPECT_EQ(str(a->getExecutable()), "/work/out/a_main");
    EXPECT_EQ(str(a->getWPExecutable()), "/work/out/a_main_wp");
    EXPECT_EQ(str(a->getVPExecutable()), "/work/out/a_main_vp");
    // A working directory ending in "/" gets no second one.
    set(project, Interfaces::ProjectWorkingDirectory, "/");
    EXPECT_EQ(str(a->getExecutable()), "/a_main");
    set(project, Interfaces::ProjectWorkingDirectory, "/work/out");

    struct Case {
        const char* procedure;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"return /abs/run",     "/abs/run"},         // absolute: as it is
        {"return sub/run",      "/work/out/sub/run"},
        {"return {}",           "<null>"},           // no name: no executable
        {"error broken",        "<null>"},           // never the working directory
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each run replaces the library's procedure while the top stays the same, so the script
        // must be asked on every call; a remembered /work/out/a_main would fail the cases.
        run((std::string("proc ::Utilities::exeFileFromCFile {file} {") + c.procedure + "}")
                .c_str());
        EXPECT_EQ(str(a->getExecutable()), c.expected) << c.procedure;
    }
}

TEST_F(DesignTopTest, LookupsAnswerNullForOtherDocuments) {
    EXPECT_EQ(_jyx_telva_v2::top::Top::getTop(nullptr), nullptr);
    EXPECT_EQ(Top::getProjectTop(nullptr), nullptr);
    EXPECT_EQ(_jyx_telva_v2::top::Top::getTop(project), nullptr) << "a project has no top";

    // Another kind of top is no project top.
    struct OtherTop : _jyx_telva_v2::top::Top {
        String getExecutable() override { return String("/other"); }
    };
    Document* other = makeDocument(document_test::typeB(), "Other");
    other->addModel(_jyx_telva_v2::top::Top::ID, new OtherTop);
    // This makes sure the document does have a top, so the null that follows is due to its class
    // and not to a missing model.
    ASSERT_NE(_jyx_telva_v2::top::Top::getTop(other), nullptr);
    EXPECT_EQ(Top::getProjectTop(other), nullptr);

    // A top whose documents are gone answers null.
    Document* design = makeDocument(document_test::typeB(), "Design");
    // The builder is run without a parent document, and Tcl cannot create a variable in a
    // namespace that does not exist, so the workspace is made by hand first.
    run(("namespace eval " +
         std::string(
             _jyx_telva_document::tcl::Variables::getDocumentWorkspace(design->getID()).c_str()) +
         " {}")
            .c_str());
    Top::Builder(design, String("x.cpp"), String("/p/x.v2p")).doBuild(nullptr);
    Top* orphan = Top::getProjectTop(design);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(str(orphan->getScMainFormalName()), "x.cpp");
    // No open document belongs to /p/x.v2p, so the project and the working directory are null,
    // while the design's own name is still known.
    EXPECT_EQ(orphan->getProject(), nullptr);
    EXPECT_EQ(str(orphan->getWorkingDirectory()), "<null>");
    EXPECT_EQ(str(orphan->getExecutable()), "x") << "no working directory: the name alone";
}

}  // namespace
}  // namespace project_test
