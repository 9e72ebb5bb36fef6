// The projects tree (src/ui/projectview/ProjectsTree.h) over one project of
// 5 000 files in 10 folders of 500.
//
//   BM_FirstFill    a new projects tree built (its project row at the top),
//                   the project row and its ten folders opened: every file
//                   row made. The bar: under 1 s.
//   BM_ReUpdate     the same tree updated again without a change
//                   (UpdateTreeCommand, as a change of the file list asks):
//                   every row made again and its entry reused. The bar: no
//                   slower than the first fill.
//
// With a display (DISPLAY set, e.g. under xvfb-run) the tree is shown in a
// real blt::treeview; without one there is no widget. The project is a
// document in memory (its files need not exist); no library manager is
// registered, so every file is a plain file row.
//
//   xvfb-run -a build/bench/project_tree_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TreeBenchSupport.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "project/Project.h"
#include "project/ProjectLinks.h"
#include "project/ProjectMaps.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/blt/BltTreeApi.h"
#include "types/TypesDataLoader.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/projectview/ProjectsTree.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::projectview::ProjectsTree;
namespace PI = _jyx_telva_v2::project;

const int Folders = 10;
const int FilesPerFolder = 500;

// The part of the workspace that a projects tree and its filtering
// document read.
class MainBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit MainBuilder(Document* document) : DocumentBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclListVariable(_jyx_telva_v2::ui::filtering::Interfaces::ProjectsNamesMap,
                           "ProjectsNamesMap");
        addTclStringVariable(_jyx_telva_v2::ui::filtering::Interfaces::DocumentFile, "DocumentFile",
                             "");
    }
};

// A project document with the variables the project rows read.
class BenchProjectBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit BenchProjectBuilder(Document* project) : DocumentBuilder(project) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclStringVariable(PI::Interfaces::EnvProjectName, "EnvProjectName", "Big");
        addTclStringVariable(PI::Interfaces::DocumentFile, "DocumentFile", "/bench/big/Big.v2p");
        addTclListVariable(PI::Interfaces::Files, "Files");
        addTclListVariable(PI::Interfaces::Designs, "Designs");
        addTclListVariable(PI::Interfaces::Simulations, "Simulations");
        addTclListVariable(PI::Interfaces::VirtualPrototypes, "VirtualPrototypes");
        addTclListVariable(PI::Interfaces::PublicModules, "PublicModules");
    }
};

bool withWidget = false;
const char* const ProjectFile = "/bench/big/Big.v2p";

// The interpreter, the main document with a project map holding the
// project, made once.
Document* mainDocument() {
    static Document* main = [] {
        withWidget = tree_bench::startInterpreter().withWidget;
        _jyx_telva_document::tcl::createCommands();
        _jyx_telva_object::CollectQueue::singleton();
        Document* document = Document::getMainDocument();
        MainBuilder(document).doBuild(nullptr);
        auto* projects = new _jyx_telva_v2::ProjectMapModel();
        document->addModel(_jyx_telva_v2::ProjectMapModel::ID, projects);

        Document* project =
            new Document(PI::Interfaces::DocumentTypeProject, "DocumentTypeProject");
        BenchProjectBuilder(project).doBuild(document);
        project->addModel(PI::Project::ID, new PI::Project(project));
        project->addModel(_jyx_telva_v2::types::TypesDataHolder::ID,
                          new _jyx_telva_v2::types::TypesDataHolder());
        TclObject files;
        files.makeEmptyList();
        for (int f = 0; f < Folders; ++f) {
            TclObject folder;
            folder.makeEmptyList();
            for (int i = 0; i < FilesPerFolder; ++i)
                folder << TclObject(("/bench/big/folder" + std::to_string(f) + "/file" +
                                     std::to_string(i) + (i % 2 ? ".h" : ".cpp"))
                                        .c_str());
            files << TclObject(("folder" + std::to_string(f)).c_str()) << folder;
        }
        _jyx_telva_document::tcl::StandardInterfaces::setListToModel(project, PI::Interfaces::Files,
                                                                     files);
        projects->addProjectDocument(String(ProjectFile), project);
        PI::setProjectsNamesEntry(document, String(ProjectFile), String("Big"));
        return document;
    }();
    return main;
}

// A projects tree, shown in a widget when there is a display.
struct TreeUnderTest : tree_bench::ShownTree {
    TreeUnderTest() : ShownTree(build()) {}
    static Document* build() {
        mainDocument();
        return ProjectsTree::build(nullptr);
    }
    // Opens the project row and its folders; the number of file rows.
    long openProject() {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode project = Node::findChild(tree.token, Tree::getRoot(tree.token), ProjectFile);
        if (project == nullptr) return -1;
        tree_bench::openRow(document, project);
        long count = 0;
        for (int f = 0; f < Folders; ++f) {
            Blt_TreeNode folder =
                Node::findChild(tree.token, project, ("folder" + std::to_string(f)).c_str());
            if (folder == nullptr) return -1;
            tree_bench::openRow(document, folder);
            count += tree_bench::childCount(folder);
        }
        return count;
    }
};

void BM_FirstFill(benchmark::State& state) {
    mainDocument();
    long rows = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<TreeUnderTest>();
        rows = tree->openProject();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    if (rows < Folders * FilesPerFolder) state.SkipWithError("the project's rows are missing");
    state.counters["rows"] = double(rows);
    state.SetLabel(tree_bench::widgetLabel(withWidget));
}

void BM_ReUpdate(benchmark::State& state) {
    TreeUnderTest tree;
    long rows = tree.openProject();
    for (auto _ : state) tree.update();
    if (rows < Folders * FilesPerFolder) state.SkipWithError("the project's rows are missing");
    state.counters["rows"] = double(rows);
    state.SetLabel(tree_bench::widgetLabel(withWidget));
}

BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
