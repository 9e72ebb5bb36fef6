// The project rows and the projects tree: children of project rows by tree
// type, folders and their files, simulations and descriptions grouped by
// design with the unclaimed ones sorted, short labels, public modules, the
// details filter's project rule, and what rebuilds the tree (once, this
// tree only, without growing the rows the project keeps).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/tcl/StandardInterfaces.h"
#include "object/Finalizer.h"
#include "project/Project.h"
#include "support/TempDir.h"
#include "types/TypesDataLoader.h"
#include "ui/code/CodeTreeTestSupport.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/ProjectsTree.h"
#include "ui/projectview/RowListeners.h"
#include "ui/simulationview/SimulationRows.h"

namespace project_tree_test {
namespace {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::ui::projectview::ProjectNodeObject;
using _jyx_telva_v2::ui::projectview::ProjectRowListeners;
using _jyx_telva_v2::ui::projectview::ProjectsTree;
namespace PI = _jyx_telva_v2::project;

// A project document with the variables the rows read.
class LightProjectBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    LightProjectBuilder(Document* project, const std::string& name, const std::string& file)
        : DocumentBuilder(project), name(name), file(file) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclStringVariable(PI::Interfaces::EnvProjectName, "EnvProjectName", name.c_str());
        addTclStringVariable(PI::Interfaces::DocumentFile, "DocumentFile", file.c_str());
        addTclListVariable(PI::Interfaces::Files, "Files");
        addTclListVariable(PI::Interfaces::Designs, "Designs");
        addTclListVariable(PI::Interfaces::Simulations, "Simulations");
        addTclListVariable(PI::Interfaces::VirtualPrototypes, "VirtualPrototypes");
        addTclListVariable(PI::Interfaces::PublicModules, "PublicModules");
    }

  private:
    std::string name;
    std::string file;
};

class ProjectTreeTest : public code_test::CodeTreeTest {
  protected:
    void TearDown() override {
        trees.clear();
        code_test::CodeTreeTest::TearDown();
    }

    // A project NAME whose file is DIR/NAME.v2p, loaded into the workspace.
    Document* addLightProject(const std::string& name, const std::string& directory) {
        ::mkdir(directory.c_str(), 0755);
        std::string file = directory + "/" + name + ".v2p";
        Document* project = makeDocument(PI::Interfaces::DocumentTypeProject, "DocumentTypeProject");
        LightProjectBuilder(project, name, file).doBuild(main);
        project->addModel(Project::ID, new Project(project));
        project->addModel(_jyx_telva_v2::types::TypesDataHolder::ID,
                          new _jyx_telva_v2::types::TypesDataHolder());
        projects->addProjectDocument(String(file.c_str()), project);
        _jyx_telva_v2::project::setProjectsNamesEntry(main, String(file.c_str()),
                                                      String(name.c_str()));
        return project;
    }

    static void set(Document* project, const _jyx_telva_object::InterfaceID& id,
                    const std::string& value) {
        StandardInterfaces::setValueToModel<_jyx_telva_document::tcl::BasicModel>(
            project, id, TclObject(value.c_str()));
    }

    // A projects tree, its widget bound, kept until the end of the test.
    Document* projectsTree() {
        Document* tree = ProjectsTree::build(nullptr);
        trees.emplace_back(tree);
        bindWidget(tree, ".tv");
        discharge();
        return tree;
    }

    // A tree of another type whose root shows the project's row.
    Document* otherTree(Document* project) {
        return makeSourceTree(
            [project](NodeObject* root) {
                root->childNode(String("P"), new ProjectNodeObject(project));
            },
            nullptr);
    }

    static int rebuilds(Document* tree) {
        return StandardInterfaces::getIntegerFromModel(
            tree, _jyx_telva_tcl::dynamic_tree::Interfaces::TreeRebuildEvent);
    }

    // A simulation directory whose run recorded `top` (no file for "").
    std::string simulationDirectory(const std::string& path, const std::string& top) {
        ::mkdir(path.c_str(), 0755);
        if (!top.empty()) {
            std::ofstream out(path + "/SimulatingScMain", std::ios::binary);
            out << top;  // as the session writes it: no line end
        }
        return path;
    }

    static void write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // The labels of the shown children of `parent`, blank-separated.
    std::string labels(Document* tree, const _jyx_telva_tcl::dynamic_tree::Node& parent) {
        auto shownTree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(shownTree.getTreeObject());
        std::string text;
        for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            if (object->isMarkedHidden(Blt_TreeNodeId(node))) continue;
            NodeObject* rowObject = _jyx_telva_tcl::dynamic_tree::Node(shownTree, node).getNodeObject();
            String label = rowObject != nullptr ? rowObject->getLabel() : String();
            if (!text.empty()) text += " ";
            text += label.isNull() ? Blt_TreeNodeLabel(node) : label.c_str();
        }
        return text;
    }
    // The shown child of `parent` whose entry is named `name`.
    _jyx_telva_tcl::dynamic_tree::Node child(Document* tree,
                                             const _jyx_telva_tcl::dynamic_tree::Node& parent,
                                             const std::string& name) {
        auto shownTree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr;
             node = Blt_TreeNextSibling(node))
            if (name == Blt_TreeNodeLabel(node))
                return _jyx_telva_tcl::dynamic_tree::Node(shownTree, node);
        return _jyx_telva_tcl::dynamic_tree::Node();
    }
    // The project row of the project file `file` in a projects tree.
    _jyx_telva_tcl::dynamic_tree::Node projectRow(Document* tree, const std::string& file) {
        return at(tree, {file});
    }

    testsupport::TempDir dir;
    std::vector<ObjRef<Document>> trees;
};

// The children of a project row: folders without files only outside a
// projects tree, "External Headers" only in one, the simulation and
// description folders always, public modules when there are some.
TEST_F(ProjectTreeTest, ProjectRowChildrenByTreeType) {
    struct Case {
        bool projectsTree;
        const char* publicModules;
        const char* expected;
    };
    const std::vector<Case> cases{
        {true, "", "src docs External Headers Simulation Virtual Prototypes"},
        {true, "M2 M1",
         "src docs External Headers Simulation Virtual Prototypes Public Modules{M2 M1}"},
        {false, "", "src empty docs Simulation Virtual Prototypes"},
        {false, "M1", "src empty docs Simulation Virtual Prototypes Public Modules{M1}"},
    };
    Document* project = addLightProject("P", dir.path("p"));
    set(project, PI::Interfaces::Files, "src {a.cpp {b c.h}} empty {} docs {x.txt}");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.projectsTree ? "projects tree " : "other tree ") +
                     c.publicModules);
        set(project, PI::Interfaces::PublicModules, c.publicModules);
        discharge();
        Document* tree = c.projectsTree ? projectsTree() : otherTree(project);
        open(tree, "");
        openBelow(tree, row(tree, ""), 3);
        auto projectRow = c.projectsTree ? at(tree, {dir.path("p/P.v2p")}) : at(tree, {});
        ASSERT_FALSE(projectRow.isNull());
        if (!c.projectsTree) {
            projectRow = _jyx_telva_tcl::dynamic_tree::Node(projectRow.tree,
                                                            Blt_TreeFirstChild(projectRow.node));
            ASSERT_FALSE(projectRow.isNull());
        }
        std::string children = labels(tree, projectRow);
        auto modules = child(tree, projectRow, "Public Modules");
        if (!modules.isNull()) children += "{" + labels(tree, modules) + "}";
        EXPECT_EQ(children, c.expected);
        NodeObject* rowObject = projectRow.getNodeObject();
        ASSERT_NE(rowObject, nullptr);
        EXPECT_EQ(rowObject->getLabel().c_str(), std::string("P"));
        EXPECT_EQ(projectRow.getColumnData("Kind").getString(), std::string("project"));
        EXPECT_EQ(icons(rowObject), "project_view");
        EXPECT_TRUE(rowObject->hasChildren());
    }
}

}  // namespace
}  // namespace project_tree_test
