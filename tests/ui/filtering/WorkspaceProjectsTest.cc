// The project lists of a filtering document over the real workspace:
// projects created through the project builder, so that the order in which
// the workspace names a project, registers it and lists its name is the
// one the links meet in the program.
#include <gtest/gtest.h>

#include <string>

#include "project/ProjectModelSupport.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"

namespace project_test {
namespace {

using _jyx_telva_v2::ui::filtering::FilteringBuilderBase;
namespace filtering = _jyx_telva_v2::ui::filtering;

class WorkspaceProjectsTest : public ProjectModelTest {};

TEST_F(WorkspaceProjectsTest, CreatedProjectsAreListedAndVisible) {
    ASSERT_NE(createProject("beta"), nullptr);
    Document* lists = hold(FilteringBuilderBase::createDefaultDocument(main));
    EXPECT_EQ(var(lists, filtering::Interfaces::AllProjectsNames), "beta");
    EXPECT_EQ(var(lists, filtering::Interfaces::VisibleProjectsNames), "beta");

    Document* alpha = createProject("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(var(lists, filtering::Interfaces::VisibleProjectsNames), "beta alpha");
    EXPECT_EQ(var(lists, filtering::Interfaces::AllProjectsNames), "alpha beta");

    ASSERT_NE(createProject("delta"), nullptr);
    EXPECT_EQ(var(lists, filtering::Interfaces::AllProjectsNames), "alpha beta delta");
    EXPECT_EQ(var(lists, filtering::Interfaces::VisibleProjectsNames), "beta alpha delta");

    // A rename as the workspace makes it: the project's name, then its
    // entry of ProjectsNamesMap refreshed through its ProjectName.
    set(alpha, Interfaces::EnvProjectName, "gamma");
    set(alpha, Interfaces::ProjectName, "gamma");
    discharge();
    EXPECT_EQ(var(lists, filtering::Interfaces::VisibleProjectsNames), "beta delta gamma");
    EXPECT_EQ(var(lists, filtering::Interfaces::AllProjectsNames), "beta delta gamma");
}

}  // namespace
}  // namespace project_test
