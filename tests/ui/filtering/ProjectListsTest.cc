// The project lists of a filtering document: AllProjectsNames and
// VisibleProjectsNames through projects added, renamed, hidden and removed;
// one renamed-name link per project and filtering document, dropped once
// its filtering document is gone.
#include <gtest/gtest.h>

#include "object/Finalizer.h"
#include "ui/filtering/FilteringTestSupport.h"
#include "ui/filtering/ProjectListLinks.h"

namespace filtering_test {
namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_v2::ui::filtering::impl::ProjectRenamedLinks;

// One step of a workspace's life and both lists after it (after the
// deferred links ran).
struct Step {
    const char* action;  // "add", "rename", "hide" (set the visible list), "remove"
    const char* path;    // the project's file ("hide": unused)
    const char* name;    // the new name ("hide": the visible list)
    const char* all;
    const char* visible;
};

TEST_F(FilteringTest, ProjectListsFollowAddRenameAndRemove) {
    // Two projects loaded before the tree opens: both listed and visible.
    addProject("/p/c.v2p", "c");
    addProject("/p/a.v2p", "a");
    Document* filtering = makeFiltering();
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "a c");
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "a c");

    // clang-format off
    const Step steps[] = {
        // A new project is visible at the end; the full list stays sorted.
        {"add",    "/p/b.v2p", "b",   "a b c",   "a c b"},
        // A visible project renamed moves to the end under its new name.
        {"rename", "/p/c.v2p", "d",   "a b d",   "a b d"},
        // One the user hid stays hidden under its new name.
        {"hide",   "",         "b d", "a b d",   "b d"},
        {"rename", "/p/a.v2p", "e",   "b d e",   "b d"},
        // Renamed to the name it has: neither list changes.
        {"rename", "/p/a.v2p", "e",   "b d e",   "b d"},
        // A removed project leaves both lists.
        {"remove", "/p/b.v2p", "",    "d e",     "d"},
        {"remove", "/p/a.v2p", "",    "d",       "d"},
        // A project whose name is already visible is added a second time.
        {"add",    "/q/d.v2p", "d",   "d d",     "d d"},
        // One of two projects of one name removed: the name is still a
        // project's, so both visible entries stay.
        {"remove", "/q/d.v2p", "",    "d",       "d d"},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.path + " " + step.name);
        std::string action = step.action;
        if (action == "add") {
            addProject(step.path, step.name);
        } else if (action == "rename") {
            renameProject(projects->getProjectDocument(String(step.path)), step.path, step.name);
        } else if (action == "hide") {
            setList(filtering, Interfaces::VisibleProjectsNames, step.name);
        } else {
            removeProject(step.path);
        }
        discharge();
        EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), step.all);
        EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), step.visible);
    }
}

TEST_F(FilteringTest, ANewProjectIsVisibleAtOnceAndListedAtTheNextDischarge) {
    addProject("/p/a.v2p", "a");
    Document* filtering = makeFiltering();
    addProject("/p/b.v2p", "b");
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "a b");
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "a");
    discharge();
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "a b");
    // A name the user removed from the visible list is not brought back.
    setList(filtering, Interfaces::VisibleProjectsNames, "b");
    addProject("/p/c.v2p", "c");
    discharge();
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "b c");
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "a b c");
}

TEST_F(FilteringTest, EveryFilteringDocumentKeepsItsOwnLists) {
    addProject("/p/a.v2p", "a");
    addProject("/p/b.v2p", "b");
    Document* first = makeFiltering();
    Document* second = makeFiltering();
    setList(first, Interfaces::VisibleProjectsNames, "b");
    renameProject(projects->getProjectDocument(String("/p/a.v2p")), "/p/a.v2p", "z");
    discharge();
    EXPECT_EQ(list(first, Interfaces::VisibleProjectsNames), "b");
    EXPECT_EQ(list(second, Interfaces::VisibleProjectsNames), "b z");
    EXPECT_EQ(list(first, Interfaces::AllProjectsNames), "b z");
    EXPECT_EQ(list(second, Interfaces::AllProjectsNames), "b z");
}

// The workspace announces "add" again for a project it has already (a
// project loaded twice keeps its first document): the project is not
// followed twice, so a later rename replaces its name once.
TEST_F(FilteringTest, AProjectAddedAgainIsFollowedOnce) {
    Document* project = addProject("/p/a.v2p", "a");
    Document* filtering = makeFiltering();
    projects->addProjectDocument(String("/p/a.v2p"), project);
    discharge();
    ProjectRenamedLinks* links = ProjectRenamedLinks::of(project, false);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->size(), 1u);
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "a a");

    renameProject(project, "/p/a.v2p", "b");
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "b");
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "a b");
    discharge();
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "b");
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "b");
}

// A project outlives the trees that follow it: the link of a filtering
// document that is gone leaves the project at its next rename, or when
// another tree starts to follow the project.
TEST_F(FilteringTest, LinksOfGoneFilteringDocumentsAreDropped) {
    Document* project = addProject("/p/a.v2p", "a");
    for (int i = 0; i < 5; ++i) {
        ObjRef<Document> filtering(FilteringBuilderBase::createDefaultDocument(main));
        discharge();
    }
    Finalizer::run();
    ProjectRenamedLinks* links = ProjectRenamedLinks::of(project, false);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->size(), 5u);

    Document* kept = makeFiltering();
    EXPECT_EQ(links->size(), 1u);
    EXPECT_EQ(links->find(kept)->getFilteringDocument(), kept);

    {
        ObjRef<Document> gone(FilteringBuilderBase::createDefaultDocument(main));
        discharge();
    }
    Finalizer::run();
    EXPECT_EQ(links->size(), 2u);
    renameProject(project, "/p/a.v2p", "b");
    discharge();
    EXPECT_EQ(links->size(), 1u);
    EXPECT_EQ(list(kept, Interfaces::VisibleProjectsNames), "b");
    Finalizer::run();
}

TEST_F(FilteringTest, WithoutAWorkspaceTheListsAreEmptyAndStayQuiet) {
    main->removeModel(ProjectMapModel::ID);
    main->removeModel(Interfaces::ProjectsNamesMap);
    Document* filtering = makeFiltering();
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "");
    EXPECT_EQ(list(filtering, Interfaces::VisibleProjectsNames), "");
    discharge();
    EXPECT_EQ(list(filtering, Interfaces::AllProjectsNames), "");
}

}  // namespace
}  // namespace filtering_test
