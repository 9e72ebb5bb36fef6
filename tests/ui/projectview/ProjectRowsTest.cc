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
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/Finalizer.h"
#include "project/Project.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationSession.h"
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
        Document* project =
            makeDocument(PI::Interfaces::DocumentTypeProject, "DocumentTypeProject");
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
            std::ofstream out(
                _jyx_telva_v2::simulation::getStoragePath_SimulatingScMain(String(path.c_str()))
                    .c_str(),
                std::ios::binary);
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
        if (parent.isNull()) return "<no row>";
        for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            if (object->isMarkedHidden(Blt_TreeNodeId(node))) continue;
            NodeObject* rowObject =
                _jyx_telva_tcl::dynamic_tree::Node(shownTree, node).getNodeObject();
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

// Simulations grouped by the design each run recorded: the designs in list
// order, each with its directories in list order; the unclaimed ones
// directly under the folder, each once, in byte order. Directories in the
// project file's directory are labelled by their last element; a sibling
// directory whose name begins with the project directory's is not, and
// glob characters in the project directory match only themselves.
TEST_F(ProjectTreeTest, SimulationsGroupedByDesign) {
    std::string home = dir.path("p[1]");
    Document* project = addLightProject("P", home);
    ::mkdir(dir.path("p1").c_str(), 0755);
    std::string a = simulationDirectory(home + "/A", "top1");
    std::string b = simulationDirectory(home + "/B", "top2");
    std::string c = simulationDirectory(home + "/C", "");
    std::string z = simulationDirectory(dir.path("p1/Z"), "top3");
    std::string sibling = simulationDirectory(dir.path("p[1]x"), "");
    std::string a2 = simulationDirectory(home + "/A2", "top1");
    // Recorded texts that are almost a design's name claim nothing.
    std::string nl = simulationDirectory(home + "/NL", "top1\n");
    std::string big = simulationDirectory(home + "/BIG", std::string(3 << 20, 'x'));
    std::string binary = simulationDirectory(home + "/BIN", std::string("top1\0\xff", 6));
    TclObject list;
    for (const std::string& d : {z, a2, c, b, a, sibling, nl, big, binary, z})
        list << TclObject(d.c_str());
    set(project, PI::Interfaces::Simulations, list.getString());
    set(project, PI::Interfaces::Designs, "top1 top2");
    Document* tree = projectsTree();
    auto projectNode = projectRow(tree, home + "/P.v2p");
    ASSERT_FALSE(projectNode.isNull());
    openBelow(tree, at(tree, {}), 1);
    auto folder = child(tree, projectNode, "Simulation");
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder.getColumnData("Kind").getString(), std::string("sim_general_folder"));
    openBelow(tree, projectNode, 3);
    // Unclaimed: by their full texts ("p1/..." sorts before "p[1]/...").
    EXPECT_EQ(labels(tree, folder), "top1 top2 " + z + " BIG BIN C NL " + sibling);
    EXPECT_EQ(labels(tree, child(tree, folder, "top1")), "A2 A");
    EXPECT_EQ(labels(tree, child(tree, folder, "top2")), "B");
    auto top1 = child(tree, folder, "top1");
    EXPECT_EQ(top1.getColumnData("Kind").getString(), std::string("sc_main"));
    EXPECT_EQ(top1.getColumnData("File").getString(), std::string("top1"));
    EXPECT_EQ(icons(top1.getNodeObject()), "sc_main");
    auto run = child(tree, folder, c);
    ASSERT_FALSE(run.isNull());
    EXPECT_EQ(run.getColumnData("Kind").getString(), std::string("unknown"));
    EXPECT_EQ(icons(run.getNodeObject()), "simulate");
    EXPECT_FALSE(run.getNodeObject()->hasChildren());

    // Without designs every listed directory stands under the folder; with
    // designs but no simulations the folder still has an expander and the
    // design rows have none; with neither, no expander.
    // (A change of the designs alone shows at the next rebuild.)
    set(project, PI::Interfaces::Designs, "");
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(tree);
    discharge();
    openBelow(tree, projectNode, 3);
    folder = child(tree, projectNode, "Simulation");
    EXPECT_EQ(labels(tree, folder), z + " A A2 B BIG BIN C NL " + sibling);
    set(project, PI::Interfaces::Simulations, "");
    set(project, PI::Interfaces::Designs, "top1");
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(tree);
    discharge();
    folder = child(tree, projectNode, "Simulation");
    EXPECT_TRUE(folder.getNodeObject()->hasChildren());
    openBelow(tree, projectNode, 3);
    EXPECT_FALSE(child(tree, folder, "top1").getNodeObject()->hasChildren());
    set(project, PI::Interfaces::Designs, "");
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(tree);
    discharge();
    EXPECT_FALSE(child(tree, projectNode, "Simulation").getNodeObject()->hasChildren());
}

// Descriptions grouped by the design each names; one that fails to load or
// tries to run commands claims nothing and runs nothing; "File" expands a
// leading "~".
TEST_F(ProjectTreeTest, DescriptionsGroupedByDesign) {
    std::string home = dir.path("p");
    Document* project = addLightProject("P", home);
    auto description = [&](const std::string& name, const std::string& text) {
        write(home + "/" + name, text);
        return home + "/" + name;
    };
    std::string a = description("a.vp", "top top1\n");
    std::string b = description("b.vp", "top top2\n");
    std::string c = description("c.vp", "top top3\n");
    std::string evil = description(
        "evil.vp", "top [exec touch " + dir.path("made") + "][file delete " + a + "]\n");
    std::string broken = description("broken.vp", "top {\n");
    TclObject list;
    for (const std::string& d : {c, evil, b, a, broken, std::string("~/x.vp")})
        list << TclObject(d.c_str());
    set(project, PI::Interfaces::VirtualPrototypes, list.getString());
    set(project, PI::Interfaces::Designs, "top1 top2");
    Document* tree = projectsTree();
    auto projectNode = projectRow(tree, home + "/P.v2p");
    openBelow(tree, at(tree, {}), 1);
    openBelow(tree, projectNode, 3);
    auto folder = child(tree, projectNode, "Virtual Prototypes");
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder.getColumnData("Kind").getString(), std::string("vp_general_folder"));
    EXPECT_EQ(labels(tree, folder), "top1 top2 broken.vp c.vp evil.vp ~/x.vp");
    EXPECT_EQ(labels(tree, child(tree, folder, "top1")), "a.vp");
    EXPECT_EQ(labels(tree, child(tree, folder, "top2")), "b.vp");
    struct stat st;
    EXPECT_NE(::stat(dir.path("made").c_str(), &st), 0);
    EXPECT_EQ(::stat(a.c_str(), &st), 0);
    auto home_x = child(tree, folder, "~/x.vp");
    ASSERT_FALSE(home_x.isNull());
    const char* userHome = std::getenv("HOME");
    ASSERT_NE(userHome, nullptr);
    EXPECT_EQ(home_x.getColumnData("File").getString(), std::string(userHome) + "/x.vp");
    EXPECT_TRUE(home_x.getColumnData("Kind").isNull());
    EXPECT_EQ(icons(home_x.getNodeObject()), "virtual_prototype");
    EXPECT_EQ(child(tree, folder, "top1").getColumnData("Kind").getString(),
              std::string("sc_main"));
}

// The details filter's project rule: a project whose name is not in
// VisibleProjectsNames is hidden with its rows; a row without project
// document is shown; an empty list hides every project.
TEST_F(ProjectTreeTest, FilterByVisibleProjectNames) {
    using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
    using _jyx_telva_tcl::dynamic_tree::VISIBLE;
    Document* p = addLightProject("P", dir.path("p"));
    Document* q = addLightProject("Q R", dir.path("q"));
    ObjRef<ProjectNodeObject> rowP(new ProjectNodeObject(p));
    ObjRef<ProjectNodeObject> rowQ(new ProjectNodeObject(q));
    ObjRef<ProjectNodeObject> orphan(new ProjectNodeObject(nullptr));
    struct Case {
        const char* visible;
        int p, q;
    };
    for (const Case& c : std::vector<Case>{{"P {Q R}", VISIBLE, VISIBLE},
                                           {"{Q R}", SUBTREE_HIDDEN, VISIBLE},
                                           {"Q", SUBTREE_HIDDEN, SUBTREE_HIDDEN},
                                           {"", SUBTREE_HIDDEN, SUBTREE_HIDDEN}}) {
        SCOPED_TRACE(c.visible);
        setList(filtering, _jyx_telva_v2::ui::filtering::Interfaces::VisibleProjectsNames,
                c.visible);
        EXPECT_EQ(int(filter->getChildNodeVisibility(rowP)), c.p);
        EXPECT_EQ(int(filter->getChildNodeVisibility(rowQ)), c.q);
        EXPECT_EQ(int(filter->getChildNodeVisibility(orphan)), VISIBLE);
    }

    // In a projects tree: hidden at once when the option changes.
    Document* tree = projectsTree();
    Document* options = ProjectsTree::getFilteringDocument(tree);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(labels(tree, at(tree, {})), "P Q R");
    setList(options, _jyx_telva_v2::ui::filtering::Interfaces::VisibleProjectsNames, "P");
    discharge();
    EXPECT_EQ(labels(tree, at(tree, {})), "P");
}

// What rebuilds a projects tree: a file added, a simulation or description
// listed, public modules changed, a project loaded or closed -- each once
// per discharge, this tree only -- and the project's types database loaded
// or unloaded (an update of the project row). Rebuilding keeps one
// listening row per identity in the project.
TEST_F(ProjectTreeTest, ChangesRebuildTheTreeOnce) {
    Document* project = addLightProject("P", dir.path("p"));
    set(project, PI::Interfaces::Files, "src {a.cpp}");
    set(project, PI::Interfaces::Designs, "top1 top2");
    set(project, PI::Interfaces::PublicModules, "M");
    Document* tree = projectsTree();
    Document* other = otherTree(project);
    std::string file = dir.path("p/P.v2p");
    openBelow(tree, at(tree, {}), 1);
    openBelow(tree, projectRow(tree, file), 4);
    openBelow(other, at(other, {}), 4);
    discharge();
    int before = rebuilds(tree);
    int otherBefore = rebuilds(other);
    ProjectRowListeners* kept = project->getModel(ProjectRowListeners::ID);
    ASSERT_NE(kept, nullptr);
    std::size_t keptBefore = kept->size();
    // Each folder and design row, one per identity in each of the two trees.
    EXPECT_EQ(keptBefore, 14u);

    set(project, PI::Interfaces::Files, "src {a.cpp b.cpp}");
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 1);
    EXPECT_EQ(labels(tree, child(tree, projectRow(tree, file), "src")), "a.cpp b.cpp");

    // The folder and both design rows are told; one rebuild.
    std::string run = simulationDirectory(dir.path("p/run"), "top2");
    set(project, PI::Interfaces::Simulations, run);
    set(project, PI::Interfaces::VirtualPrototypes, dir.path("p/x.vp"));
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 2);
    // The other tree shows the same folders: it hears of them too, once.
    EXPECT_EQ(rebuilds(other), otherBefore + 1);
    set(project, PI::Interfaces::PublicModules, "M N");
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 3);

    // The types database: the project row's children made again.
    auto* holder = dynamic_cast<_jyx_telva_v2::types::TypesDataHolder*>(
        project->getModel(_jyx_telva_v2::types::TypesDataHolder::ID));
    ASSERT_NE(holder, nullptr);
    holder->notifyListeners(_jyx_telva_utl::filedata::FileDataChangeEvent());
    holder->notifyListeners(_jyx_telva_utl::filedata::FileDataChangeEvent());
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 4);

    // Many rebuilds: the rows the project keeps do not grow.
    for (int i = 0; i < 5; ++i) {
        set(project, PI::Interfaces::Files, i % 2 ? "src {a.cpp}" : "src {a.cpp c.cpp}");
        discharge();
    }
    EXPECT_EQ(kept->size(), keptBefore);
    // A third tree, then gone: its rows are dropped at the next registration.
    Document* third = projectsTree();
    openBelow(third, at(third, {}), 4);
    EXPECT_EQ(kept->size(), keptBefore + 7);
    trees.pop_back();
    _jyx_telva_object::Finalizer::run();
    _jyx_telva_object::Finalizer::run();
    set(project, PI::Interfaces::Simulations, "");
    discharge();
    EXPECT_EQ(kept->size(), keptBefore);

    // A project loaded, then closed: the rows come and go, no error.
    Document* second = addLightProject("S", dir.path("s"));
    (void)second;
    discharge();
    EXPECT_EQ(labels(tree, at(tree, {})), "P S");
    removeProject(dir.path("s/S.v2p").c_str());
    discharge();
    EXPECT_EQ(labels(tree, at(tree, {})), "P");
    removeProject(file.c_str());
    discharge();
    EXPECT_EQ(labels(tree, at(tree, {})), "");
}

// A file or design the project lists through $PRJDIR shows as its path
// from the project's folder, the path as written and the variable's value
// in its tooltip (label and File alike); a file outside the folder keeps
// its name, the full path in its tooltip.
TEST_F(ProjectTreeTest, ProjectPathsShownFromTheProjectFolder) {
    std::string home = dir.path("p");
    Document* project = addLightProject("P", home);
    std::string outside = dir.path("lib.cpp");
    TclObject files;
    files.makeEmptyList();
    files << TclObject("$PRJDIR/src/a.cpp") << TclObject(outside.c_str());
    TclObject folders;
    folders.makeEmptyList();
    folders << TclObject("Sources") << files;
    StandardInterfaces::setListToModel(project, PI::Interfaces::Files, folders);
    set(project, PI::Interfaces::Designs, "{$PRJDIR/designs/top.cpp}");
    set(project, PI::Interfaces::Simulations, simulationDirectory(home + "/run", ""));
    Document* tree = projectsTree();
    auto projectNode = projectRow(tree, home + "/P.v2p");
    ASSERT_FALSE(projectNode.isNull());
    openBelow(tree, at(tree, {}), 1);
    openBelow(tree, projectNode, 3);
    auto sources = child(tree, projectNode, "Sources");
    EXPECT_EQ(labels(tree, sources), "src/a.cpp " + outside);
    auto inside = child(tree, sources, "$PRJDIR/src/a.cpp");
    ASSERT_FALSE(inside.isNull());
    EXPECT_EQ(inside.getColumnData("File").getString(), std::string("src/a.cpp"));
    EXPECT_EQ(inside.getColumnData("Tooltip").getString(), "$PRJDIR/src/a.cpp\nPRJDIR = " + home);
    auto other = child(tree, sources, outside);
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other.getColumnData("File").getString(), outside);
    auto simulations = child(tree, projectNode, "Simulation");
    EXPECT_EQ(labels(tree, simulations), "designs/top.cpp run");
    auto top = child(tree, simulations, "$PRJDIR/designs/top.cpp");
    ASSERT_FALSE(top.isNull());
    EXPECT_EQ(top.getColumnData("File").getString(), std::string("designs/top.cpp"));
    EXPECT_EQ(top.getColumnData("Tooltip").getString(),
              "$PRJDIR/designs/top.cpp\nPRJDIR = " + home);
}

// Folder and file names with blanks, braces, "$", brackets and a line end
// are shown as they are and run nothing.
TEST_F(ProjectTreeTest, HostileNamesShownAsTheyAre) {
    Document* project = addLightProject("P", dir.path("p"));
    std::vector<std::string> names{"a b.cpp", "c{d}.h", "$x.cpp",
                                   "[exec touch " + dir.path("made") + "].cpp", "new\nline.cpp"};
    TclObject files;
    files.makeEmptyList();
    for (const std::string& name : names) files << TclObject(name.c_str());
    TclObject folders;
    folders.makeEmptyList();
    folders << TclObject("my {odd} $folder") << files;
    StandardInterfaces::setListToModel(project, PI::Interfaces::Files, folders);
    Document* tree = nullptr;
    try {
        tree = projectsTree();
        openBelow(tree, at(tree, {}), 3);
    } catch (_jyx_telva_utl::Exception* e) {
        FAIL() << e->toOneLine().c_str();
    }
    auto projectNode = projectRow(tree, dir.path("p/P.v2p"));
    auto folder = child(tree, projectNode, "my {odd} $folder");
    ASSERT_FALSE(folder.isNull());
    std::string expected;
    for (const std::string& name : names) expected += (expected.empty() ? "" : " ") + name;
    EXPECT_EQ(labels(tree, folder), expected);
    struct stat st;
    EXPECT_NE(::stat(dir.path("made").c_str(), &st), 0);
}

}  // namespace
}  // namespace project_tree_test
