// The tree helpers: the project and design document of a row (itself or a
// logical ancestor), and the projects of the selected rows: the first one,
// all of them, the single one (two different projects give none), and none
// at all while the tree's simulation runs an external executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentHolder.h"
#include "object/SelectionModel.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "simulation/SimulationTestSupport.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"

namespace simulation_test {
namespace {

using _jyx_telva_object::Object;
using _jyx_telva_tcl::dynamic_tree::DefaultNodeObject;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::ui::tree::Interfaces;
using _jyx_telva_v2::ui::tree::ObjectWithDesign;
using _jyx_telva_v2::ui::tree::ObjectWithProject;

// A row that answers one fixed document as its project document. With nullptr it is still an
// ObjectWithProject, so it ends the search for a project without giving one.
class ProjectRow : public ObjectWithProject {
  public:
    explicit ProjectRow(Document* document) : document(document) {}
    Document* getProjectDocument() override { return document; }
    Document* document;
};

class DesignRow : public ObjectWithDesign {
  public:
    explicit DesignRow(Document* document) : document(document) {}
    Document* getDesignDocument() const override { return document; }
    Document* document;
};

// A row below `parent` (its logical parent).
NodeObject* below(NodeObject* parent, NodeObject* row) {
    // Only the child is changed: the parent is not told about it. A lookup that starts at the row
    // can therefore reach the parent through logicalParent alone.
    row->logicalParent = parent;
    return row;
}

// The selected objects, in order.
class ListSelection : public _jyx_telva_object::SelectionModel {
  public:
    void getSelection(_jyx_telva_utl::Collector<Object*>& collector) override {
        // A false from collect ends the walk, so a collector that needs just the first rows can
        // stop early; the order of the vector is the order the selection is reported in.
        for (Object* object : selected)
            if (!collector.collect(object)) return;
    }
    bool empty() override { return selected.empty(); }
    // Bare pointers that own nothing: the rows must be held elsewhere, here by the fixture's rows,
    // for as long as they are selected.
    std::vector<Object*> selected;
};

class TreeInterfacesTest : public SimulationTest {
  protected:
    // The rows go first because each ProjectRow holds a bare Document pointer; clearing them after
    // the base class has torn down would let rows outlive the fixture that made their documents.
    void TearDown() override {
        rows.clear();
        SimulationTest::TearDown();
    }
    // Takes a reference to the row in rows and hands the same pointer back, so that calls can be
    // nested. In keep(below(keep(parent), child)) the parent is held first, then the child is
    // linked to it and held in turn.
    NodeObject* keep(NodeObject* row) {
        rows.emplace_back(row);
        return row;
    }
    std::vector<ObjRef<NodeObject>> rows;
};

TEST_F(TreeInterfacesTest, ProjectsOfTheSelectedRows) {
    Document* first = createProject("first");
    Document* second = createProject("second");
    // These must stop the test: with a null p1 or p2 the cases below could no longer tell a found
    // project from none.
    ASSERT_NE(Project::getProject(first), nullptr);
    ASSERT_NE(Project::getProject(second), nullptr);
    Project* p1 = Project::getProject(first);
    Project* p2 = Project::getProject(second);

    // The selected rows are plain nodes and have no project themselves, so each answer below has
    // to come from the logical parent. inFirst and alsoFirst hang under two different ProjectRows
    // of one document, which makes their projects equal although their ancestors are not.
    NodeObject* inFirst = keep(below(keep(new ProjectRow(first)), new DefaultNodeObject));
    NodeObject* alsoFirst = keep(below(keep(new ProjectRow(first)), new DefaultNodeObject));
    NodeObject* inSecond = keep(below(keep(new ProjectRow(second)), new DefaultNodeObject));
    NodeObject* none = keep(new DefaultNodeObject);
    // The nearest ObjectWithProject decides even when it has no project.
    NodeObject* stopped = keep(below(
        keep(below(keep(new ProjectRow(first)), new ProjectRow(nullptr))), new DefaultNodeObject));

    // The view has no project of its own to offer; it only carries the selection model, and the
    // projects have to come from the rows.
    Document* view =
        makeDocument(_jyx_telva_v2::simulation::Interfaces::DocumentTypeSimulation, "v");
    // The pointer stays in use after addModel: each case below swaps the selected rows inside this
    // one model instead of adding a new one.
    auto* selection = new ListSelection;
    view->addModel(_jyx_telva_object::SelectionModel::ID, selection);

    // What one selection must give. The list keeps repeats, one entry for each row with a project,
    // so two rows of the first project give {p1, p1}. The single project exists only while the
    // entries agree: {p1, p2} gives none, and {p1, p2, p1} gives none as well, so a later match
    // must not bring back an answer already ruled out. Rows without a project are passed over and
    // do not count as a disagreement.
    struct Case {
        const char* name;
        std::vector<NodeObject*> selected;
        Project* firstProject;
        std::vector<Project*> all;
        Project* single;
    };
    const Case cases[] = {
        {"nothing", {}, nullptr, {}, nullptr},
        {"two rows of one project", {inFirst, alsoFirst}, p1, {p1, p1}, p1},
        {"rows of two projects", {inFirst, inSecond}, p1, {p1, p2}, nullptr},
        {"and back to the first: still none",
         {inFirst, inSecond, alsoFirst},
         p1,
         {p1, p2, p1},
         nullptr},
        {"a row without project first", {none, inSecond}, p2, {p2}, p2},
        {"stopped at a row without project", {stopped}, nullptr, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection->selected.assign(c.selected.begin(), c.selected.end());
        EXPECT_EQ(Interfaces::getFirstSelectedProject(view), c.firstProject);
        // Declared inside the loop, so each case starts with an empty list and nothing is carried
        // over from the selection before.
        struct All : _jyx_telva_utl::OutIterator<Project*> {
            void push(Project* project) override { list.push_back(project); }
            std::vector<Project*> list;
        } all;
        Interfaces::getSelectedProjects(view, all);
        EXPECT_EQ(all.list, c.all);
        EXPECT_EQ(Interfaces::getSelectedProject(view), c.single);
        // The document follows the single project, not the first one: for rows of two projects it
        // is null even though a first project exists.
        EXPECT_EQ(Interfaces::getSelectedProjectDocument(view),
                  c.single != nullptr ? c.single->getDocument() : nullptr);
    }
    // No document, no selection model: nothing.
    EXPECT_EQ(Interfaces::getFirstSelectedProject(nullptr), nullptr);
    EXPECT_EQ(Interfaces::getSelectedProject(nullptr), nullptr);
    // A project document without a selection model gives nothing, although it has a project
    // itself: the document asked is no substitute for a selected row.
    EXPECT_EQ(Interfaces::getFirstSelectedProject(first), nullptr);
}

// The same view and selection are asked before and after the flag is set, so the flag alone
// accounts for the different answer.
TEST_F(TreeInterfacesTest, NoProjectWhileTheSimulationRunsAnExternalExecutable) {
    Document* project = createProject("first");
    Document* simulation = makeSimulation();
    ASSERT_NE(simulation, nullptr);
    Document* view = makeDocument(_jyx_telva_v2::project::Interfaces::DocumentTypeProject, "v");
    auto* selection = new ListSelection;
    view->addModel(_jyx_telva_object::SelectionModel::ID, selection);
    // The link from view to simulation: the simulation document sits in a holder stored under its
    // document type. The flag is later set on the simulation, not on the view, and has to be found
    // through this holder.
    view->addModel(_jyx_telva_v2::simulation::Interfaces::DocumentTypeSimulation,
                   new _jyx_telva_document::DocumentHolder(simulation));
    selection->selected = {keep(below(keep(new ProjectRow(project)), new DefaultNodeObject))};
    EXPECT_EQ(Interfaces::getSelectedProject(view), Project::getProject(project));
    _jyx_telva_v2::simulation::Interfaces::setBooleanToModel(
        simulation, _jyx_telva_v2::simulation::Interfaces::SimulateExternalExecutable, true);
    EXPECT_EQ(Interfaces::getSelectedProject(view), nullptr);
    // The flag withholds the single project but not the first one, which is still answered for the
    // same selection.
    EXPECT_EQ(Interfaces::getFirstSelectedProject(view), Project::getProject(project));
}

TEST_F(TreeInterfacesTest, ProjectAndDesignDocumentOfARow) {
    Document* project = createProject("first");
    Document* design =
        makeDocument(_jyx_telva_v2::project::Top::Interfaces::DocumentTypeDesign, "design");
    Document* other =
        makeDocument(_jyx_telva_v2::simulation::Interfaces::DocumentTypeSimulation, "o");
    // A project or design document given first is the answer, whatever the
    // row.
    EXPECT_EQ(Interfaces::getProjectDocument(project, Interfaces::Node()), project);
    EXPECT_EQ(Interfaces::getDesignDocument(design, Interfaces::Node()), design);
    // Any other document: the row's, found through its tree entry; without
    // an entry, none.
    EXPECT_EQ(Interfaces::getProjectDocument(other, Interfaces::Node()), nullptr);
    // A null document falls through to the row just as one of another type does, and an empty Node
    // has no row to ask.
    EXPECT_EQ(Interfaces::getDesignDocument(nullptr, Interfaces::Node()), nullptr);
    // A design document is no project document, so here it counts as any other document and the
    // empty Node leaves nothing to find.
    EXPECT_EQ(Interfaces::getProjectDocument(design, Interfaces::Node()), nullptr);
}

}  // namespace
}  // namespace simulation_test
