// The projects tree (see ProjectsTree.h).
#include "ui/projectview/ProjectsTree.h"

#include <vector>

#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/Link.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/ProjectMaps.h"
#include "tcl/TclObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/library/LibraryBrowser.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/ShowFileCommand.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
using _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;

_jyx_telva_object::InterfaceID ProjectsTree::DocumentTypeProjectsTree;
_jyx_telva_object::ModelID<ProjectsRootNodeObject> ProjectsTree::RootID;

namespace {

typedef filtering::Interfaces ProjectsFilteringInterfaces;

// Rebuilds the projects tree (once a discharge) when a project is loaded,
// renamed or closed, or when a shown project's file list changes.
class ProjectsTreeListener : public ProjectMapListener,
                             public _jyx_telva_document::tcl::VariableListener {
  public:
    explicit ProjectsTreeListener(Document* tree) : tree(tree) {}
    void fire(const ProjectMapEvent&) override { rebuild(); }
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent&) override { rebuild(); }

  private:
    void rebuild() {
        Document* document = tree;
        if (document != nullptr && !document->isDestroying()) UpdateTreeCommand::schedule(document);
    }
    _jyx_telva_object::WeakObjRef<Document> tree;
};

_jyx_telva_object::ModelID<ProjectsTreeListener> ProjectsTreeListenerID;

// Updates the whole tree when an option of the filtering document changes.
class ProjectsRefilterLink : public _jyx_telva_document::tcl::FlipFlopLink<
                                 _jyx_telva_document::tcl::VariableListener,
                                 _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit ProjectsRefilterLink(Document* tree) : FlipFlopLink(tree) {}
    void run(Document* tree) override { UpdateTreeCommand::schedule(tree); }
};

// Draws the rows again once a widget shows the tree.
class ProjectsRedrawOnBindLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit ProjectsRedrawOnBindLink(Document* tree) : Link(tree) {}
    void run(Document* tree) override {
        _jyx_telva_tcl::dynamic_tree::Tree shown =
            _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        if (shown.widgetPath.isNull() || *shown.widgetPath.c_str() == '\0') return;
        ProjectsRootNodeObject* root = ProjectsTree::getRoot(tree);
        if (root == nullptr || root->getNodeId() < 0) return;
        root->updateView();
        _jyx_telva_utl::Local<int> row(UpdateTreeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
    }
};

class ProjectsTreeBuilder : public DynamicTreeBuilder {
  public:
    explicit ProjectsTreeBuilder(Document* tree) : DynamicTreeBuilder(tree) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        Document* tree = getDocument();
        addTclStringVariable(StandardInterfaces::WidgetName, "WidgetName", "");
        addTclStringVariable(StandardInterfaces::Title, "Title", "Projects");

        auto* listener = new ProjectsTreeListener(tree);
        tree->addModel(ProjectsTreeListenerID, listener);
        auto* root = new ProjectsRootNodeObject();
        tree->addModel(ProjectsTree::RootID, root);
        _jyx_telva_tcl::dynamic_tree::Tree shown = createTree(root);

        tree->addName(String("DocumentTypeFiltering"),
                      ProjectsFilteringInterfaces::DocumentTypeFiltering);
        Document* options = filtering::FilteringBuilderBase::createDefaultDocument(tree);
        tree->addModel(ProjectsFilteringInterfaces::DocumentTypeFiltering,
                       new DocumentHolder(options));
        auto* details = new filtering::DetailsFilter(options);
        tree->addModel(filtering::DetailsFilter::ID, details);
        auto* filters = new CompositeVisibilityFilter;
        filters->addLastFilter(details);
        shown.setVisibilityFilter(filters);
    }

    void createCommands() override {
        DynamicTreeBuilder::createCommands();
        addTclCommand(projectview::ShowFileCommand::singleton(), projectview::ShowFileCommand::ID,
                      "ShowFileCommand");
    }

    void createLinks() override {
        DynamicTreeBuilder::createLinks();
        Document* tree = getDocument();
        tree->addLinkByID(new ProjectsRedrawOnBindLink(tree), Interfaces::Tree);

        Document* main = Document::getMainDocument();
        auto* projects = main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr;
        ProjectsTreeListener* listener = tree->getModel(ProjectsTreeListenerID);
        if (projects != nullptr && listener != nullptr) projects->addListener(listener);

        Document* options = ProjectsTree::getFilteringDocument(tree);
        if (options == nullptr) return;
        std::vector<const _jyx_telva_object::InterfaceID*> ids;
        struct Ids : _jyx_telva_utl::OutIterator<const _jyx_telva_object::InterfaceID&> {
            std::vector<const _jyx_telva_object::InterfaceID*>* ids;
            void push(const _jyx_telva_object::InterfaceID& id) override { ids->push_back(&id); }
        } collect;
        collect.ids = &ids;
        options->getOwnModelInterfaces(collect);
        auto* link = new ProjectsRefilterLink(tree);
        tree->addOwnedObject(link);
        for (const _jyx_telva_object::InterfaceID* id : ids) {
            auto* model = options->getModel(*id);
            bool relevant =
                dynamic_cast<_jyx_telva_document::tcl::BooleanVariableModel*>(model) != nullptr ||
                id == &static_cast<const _jyx_telva_object::InterfaceID&>(
                          ProjectsFilteringInterfaces::VisibleProjectsNames);
            auto* variable = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(model);
            if (relevant && variable != nullptr) variable->addListener(link);
        }
    }

    void postBuild() override {
        DynamicTreeBuilder::postBuild();
        ProjectsRootNodeObject* root = ProjectsTree::getRoot(getDocument());
        if (root == nullptr || root->getNodeId() < 0) return;
        _jyx_telva_utl::Local<int> row(OpenNodeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(getDocument(), OpenNodeCommand::ID);
    }
};

}  // namespace

// ---- The top row ------------------------------------------------------------------------

ProjectsRootNodeObject::ProjectsRootNodeObject() {}

ProjectsRootNodeObject::~ProjectsRootNodeObject() {}

_jyx_telva_utl::String ProjectsRootNodeObject::getName() { return String("Projects"); }

bool ProjectsRootNodeObject::makeChildren(bool onlyCheck) {
    Document* tree = getLiveTreeDocument(this);
    Document* main = Document::getMainDocument();
    ProjectMapModel* projects = main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr;
    if (tree == nullptr || projects == nullptr) return false;
    if (onlyCheck) return projects->getNumberOfLoadedProjects() > 0;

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
        if (project == nullptr || project->isDestroying()) continue;
        if (listener != nullptr) {
            auto* files = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
                project->getModel(project::Interfaces::Files));
            if (files != nullptr) files->addListener(listener);
        }
        childNode(path, new ProjectNodeObject(project));
    }
    return false;
}

// ---- The host ---------------------------------------------------------------------------

Document* ProjectsTree::build(Document* parent) {
    _jyx_telva_document::RecordReplay recordingOff(false);
    if (parent == nullptr) parent = Document::getMainDocument();
    Document* tree = Document::recordDocumentCreation(
        new Document(DocumentTypeProjectsTree, ProjectNodeObject::ProjectsTreeTypeName));
    _jyx_telva_object::ObjRef<Document> keep(tree);
    ProjectsTreeBuilder(tree).doBuild(parent);
    return keep;
}

Document* ProjectsTree::open(Document* parent, const String& widgetName) {
    _jyx_telva_object::ObjRef<Document> tree(build(parent));
    if (tree == nullptr) return nullptr;
    StandardInterfaces::setStringToModel(tree, StandardInterfaces::WidgetName,
                                         widgetName.isNull() ? String("") : widgetName);
    TclObject call;
    call << "::UI::create_view"
         << "::v2::ui::project::browser" << tree->getID();
    call.eval_ex();
    return tree;
}

ProjectsTree::Pair ProjectsTree::openWithLibraries(Document* parent) {
    Pair pair;
    pair.projects = build(parent);
    pair.libraries = library::LibraryBrowser::build(parent);
    TclObject window;
    window << "::v2::ui::project::window" << pair.projects->getID() << pair.libraries->getID();
    TclObject panes = window.eval_ex();
    TclObject projectsView;
    projectsView << "::UI::create_view"
                 << "::v2::ui::project::browser" << pair.projects->getID();
    projectsView.eval_ex();
    TclObject librariesView;
    librariesView << "::UI::create_view"
                  << "::v2::ui::library::browser" << pair.libraries->getID();
    librariesView.eval_ex();
    TclObject place;
    place << "::v2::ui::project::placePanes" << panes.getElement(0) << panes.getElement(1);
    place.eval_ex();
    return pair;
}

Document* ProjectsTree::getFilteringDocument(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeProjectsTree) return nullptr;
    return StandardInterfaces::getSubdocument(tree,
                                              ProjectsFilteringInterfaces::DocumentTypeFiltering);
}

ProjectsRootNodeObject* ProjectsTree::getRoot(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeProjectsTree) return nullptr;
    return tree->getModel(RootID);
}

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
