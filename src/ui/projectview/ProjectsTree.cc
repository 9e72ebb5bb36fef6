// The projects tree (see ProjectsTree.h).
#include "ui/projectview/ProjectsTree.h"

#include <vector>

#include "document/tcl/VariableModels.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/ProjectMaps.h"
#include "tcl/TclObject.h"
#include "ui/filesview/ShowFileCommand.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/filtering/TreeHost.h"
#include "ui/library/LibraryBrowser.h"
#include "ui/projectview/ProjectRows.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;

// Builds the tree document listing the loaded projects, and opens it in a view alone or beside the
// library tree. A short-lived builder fills the document with a listener, a top row and a filter,
// all stored as models and found again by identifier. The top row makes its children from the main
// document's project map and, on the way, subscribes the same listener to each shown project's
// file list. Project map and file list changes then meet in that listener, which schedules an
// update that makes the rows again. The listener must be in the document before links are created
// or children are made, as both look it up there.
_jyx_telva_object::InterfaceID ProjectsTree::DocumentTypeProjectsTree;
_jyx_telva_object::ModelID<ProjectsRootNodeObject> ProjectsTree::RootID;

namespace {

// Rebuilds the projects tree (once a discharge) when a project is loaded,
// renamed or closed, or when a shown project's file list changes.
class ProjectsTreeListener : public ProjectMapListener,
                             public _jyx_telva_document::tcl::VariableListener {
  public:
    explicit ProjectsTreeListener(Document* tree) : tree(tree) {}
    void fire(const ProjectMapEvent&) override { rebuild(); }
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent&) override { rebuild(); }

  private:
    // The weak reference reads null once the tree is gone, and a tree being torn down is skipped,
    // so a late project event schedules nothing on a dying document.
    void rebuild() {
        Document* document = tree;
        if (document != nullptr && !document->isDestroying()) UpdateTreeCommand::schedule(document);
    }
    // Weak because the tree document holds this listener as one of its models: a strong reference
    // back would be a cycle keeping both alive.
    _jyx_telva_object::WeakObjRef<Document> tree;
};

_jyx_telva_object::ModelID<ProjectsTreeListener> ProjectsTreeListenerID;

// getRoot returns the derived row type, and a function pointer does not convert between return
// types, so this wrapper supplies the NodeObject signature.
NodeObject* projectsRootOf(Document* tree) { return ProjectsTree::getRoot(tree); }

class ProjectsTreeBuilder : public filtering::TreeHost {
  public:
    explicit ProjectsTreeBuilder(Document* tree) : TreeHost(tree, projectsRootOf, ScheduleUpdate) {
        buildDocumentWorkspace();
    }

  protected:
    // The base variables come first, then the models. The listener is added ahead of the root, so
    // it can already be found when the root is asked for its children.
    void createOwnVariables() override {
        TreeHost::createOwnVariables();
        Document* tree = getDocument();
        addViewVariables("Projects");

        auto* listener = new ProjectsTreeListener(tree);
        tree->addModel(ProjectsTreeListenerID, listener);
        auto* root = new ProjectsRootNodeObject();
        tree->addModel(ProjectsTree::RootID, root);
        addFiltering(createTree(root));
    }

    void createCommands() override {
        TreeHost::createCommands();
        addTclCommand(filesview::ShowFileCommand::singleton(), filesview::ShowFileCommand::ID,
                      "ShowFileCommand");
    }

    // The options, and the names of the projects shown.
    bool refiltersOn(const _jyx_telva_object::InterfaceID& id,
                     _jyx_telva_object::Object* model) override {
        // Interface identifiers are compared by address, not by content. The cast brings both
        // sides to the same base type so that the two pointers can be compared.
        return TreeHost::refiltersOn(id, model) ||
               &id == &static_cast<const _jyx_telva_object::InterfaceID&>(
                          filtering::Interfaces::VisibleProjectsNames);
    }

    // Subscribes the listener to the workspace's project map. Without a main document or a project
    // map the tree is still built, but project events do not reach it.
    void createLinks() override {
        TreeHost::createLinks();
        Document* tree = getDocument();
        Document* main = Document::getMainDocument();
        auto* projects = main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr;
        ProjectsTreeListener* listener = tree->getModel(ProjectsTreeListenerID);
        if (projects != nullptr && listener != nullptr) projects->addListener(listener);
    }
};

}  // namespace

// ---- The top row ------------------------------------------------------------------------

ProjectsRootNodeObject::ProjectsRootNodeObject() {}

ProjectsRootNodeObject::~ProjectsRootNodeObject() {}

_jyx_telva_utl::String ProjectsRootNodeObject::getName() { return String("Projects"); }

// Has two uses: with onlyCheck it answers from the number of loaded projects and creates nothing,
// otherwise it adds a row for each live project. The check comes before any subscription, so
// asking has no side effects.
bool ProjectsRootNodeObject::makeChildren(bool onlyCheck) {
    Document* tree = getLiveTreeDocument(this);
    Document* main = Document::getMainDocument();
    ProjectMapModel* projects = main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr;
    if (tree == nullptr || projects == nullptr) return false;
    if (onlyCheck) return projects->getNumberOfLoadedProjects() > 0;

    // The paths are copied out first, so rows are made and listeners attached after the walk over
    // the project map has ended.
    std::vector<String> paths;
    struct Paths : _jyx_telva_utl::OutIterator<String> {
        std::vector<String>* paths;
        void push(String path) override { paths->push_back(path); }
    } collect;
    collect.paths = &paths;
    projects->getAllProjectPaths(collect);
    ProjectsTreeListener* listener = tree->getModel(ProjectsTreeListenerID);
    for (const String& path : paths) {
        Document* project = projects->getProjectDocument(path);
        // A path may have no document, or one that is closing; neither gets a row.
        if (project == nullptr || project->isDestroying()) continue;
        if (listener != nullptr) {
            auto* files = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
                project->getModel(project::Interfaces::Files));
            if (files != nullptr) files->addListener(listener);
        }
        childNode(path, new ProjectNodeObject(project));
    }
    // False does not mean that no rows were made: they were already handed over through childNode.
    // The result carries an answer in the onlyCheck case above.
    return false;
}

// ---- The host ---------------------------------------------------------------------------

Document* ProjectsTree::build(Document* parent) {
    // The builder is a temporary that is gone when doBuild returns, so whatever must last is kept
    // in the tree document.
    return filtering::TreeHost::buildTreeDocument(
        DocumentTypeProjectsTree, ProjectNodeObject::ProjectsTreeTypeName, parent,
        [](Document* tree, Document* parent) { ProjectsTreeBuilder(tree).doBuild(parent); });
}

Document* ProjectsTree::open(Document* parent, const String& widgetName) {
    // The reference holds the new document while the view is made, which runs script code.
    _jyx_telva_object::ObjRef<Document> tree(build(parent));
    if (tree == nullptr) return nullptr;
    filtering::TreeHost::openView(tree, "::v2::ui::project::browser", widgetName);
    return tree;
}

ProjectsTree::Pair ProjectsTree::openWithLibraries(Document* parent) {
    Pair pair;
    pair.projects = build(parent);
    pair.libraries = library::LibraryBrowser::build(parent);
    TclObject window;
    window << "::v2::ui::project::window" << pair.projects->getID() << pair.libraries->getID();
    // The window comes first because its result supplies the two panes. They are placed last, once
    // both views exist. If a script step throws, the references in pair are released as the stack
    // unwinds.
    TclObject panes = window.eval_ex();
    filtering::TreeHost::createView(pair.projects, "::v2::ui::project::browser");
    filtering::TreeHost::createView(pair.libraries, "::v2::ui::library::browser");
    TclObject place;
    place << "::v2::ui::project::placePanes" << panes.getElement(0) << panes.getElement(1);
    place.eval_ex();
    return pair;
}

Document* ProjectsTree::getFilteringDocument(Document* tree) {
    return filtering::TreeHost::getTreeFilteringDocument(tree, DocumentTypeProjectsTree);
}

ProjectsRootNodeObject* ProjectsTree::getRoot(Document* tree) {
    // The type is matched by address, so a document of another type gives null before its models
    // are looked at.
    if (tree == nullptr || &tree->getType() != &DocumentTypeProjectsTree) return nullptr;
    return tree->getModel(RootID);
}

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
