#include "ui/design/DesignBrowser.h"

#include <string>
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
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"
#include "tcl/TclObject.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::CompositeSorter;
using _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
using _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

_jyx_telva_object::InterfaceID DesignBrowser::DocumentTypeDesignBrowser;
_jyx_telva_object::ModelID<DesignRootNodeObject> DesignBrowser::RootID;

namespace {

typedef filtering::Interfaces FilteringInterfaces;
typedef simulation::Interfaces SimulationInterfaces;

// Updates the whole tree of its document when an option of the filtering
// document changes (once per discharge however many changed).
class RefilterLink : public _jyx_telva_document::tcl::FlipFlopLink<
                         _jyx_telva_document::tcl::VariableListener,
                         _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit RefilterLink(Document* tree) : FlipFlopLink(tree) {}
    void run(Document* tree) override {
        // The rows made again ask the filter for their visibility again.
        _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
    }
};

// Draws the rows again once a widget shows the tree: rows made before
// there was a widget (the root's children, made by the build) gave their
// labels and icons to no widget, and the root row is drawn by no parent.
class RedrawOnBindLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit RedrawOnBindLink(Document* tree) : Link(tree) {}
    void run(Document* tree) override {
        _jyx_telva_tcl::dynamic_tree::Tree shown =
            _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        if (shown.widgetPath.isNull() || *shown.widgetPath.c_str() == '\0') return;
        DesignRootNodeObject* root = DesignBrowser::getRoot(tree);
        if (root == nullptr || root->getNodeId() < 0) return;
        root->updateView();
        _jyx_telva_utl::Local<int> row(UpdateTreeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
    }
};

// The browser's tree document (see the header).
class BrowserTreeBuilder : public DynamicTreeBuilder {
  public:
    BrowserTreeBuilder(Document* tree, Document* simulation)
        : DynamicTreeBuilder(tree), simulation(simulation) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        Document* tree = getDocument();
        addTclStringVariable(StandardInterfaces::WidgetName, "WidgetName", "");
        addTclStringVariable(StandardInterfaces::Title, "Title", title().c_str());

        auto* root = new DesignRootNodeObject(tree, String("Design"), simulation);
        tree->addModel(DesignBrowser::RootID, root);
        _jyx_telva_tcl::dynamic_tree::Tree shown = createTree(root);

        tree->addName(String("DocumentTypeSimulation"),
                      SimulationInterfaces::DocumentTypeSimulation);
        tree->addModel(SimulationInterfaces::DocumentTypeSimulation,
                       new DocumentHolder(simulation));

        auto* filters = new CompositeVisibilityFilter;
        tree->addName(String("DocumentTypeFiltering"), FilteringInterfaces::DocumentTypeFiltering);
        Document* options = filtering::FilteringBuilderBase::createDefaultDocument(tree);
        tree->addModel(FilteringInterfaces::DocumentTypeFiltering, new DocumentHolder(options));
        auto* details = new filtering::DetailsFilter(options);
        tree->addModel(filtering::DetailsFilter::ID, details);
        filters->addLastFilter(details);
        shown.setVisibilityFilter(filters);

        auto* sorter = new CompositeSorter;
        sorter->addLastSorter(DesignNaturalOrderSorter::singleton());
        shown.setSorter(sorter);
    }

    void createLinks() override {
        DynamicTreeBuilder::createLinks();
        Document* tree = getDocument();
        // After the tree's own binding of the widget (DynamicTreeBuilder).
        tree->addLinkByID(new RedrawOnBindLink(tree), Interfaces::Tree);
        Document* options = DesignBrowser::getFilteringDocument(tree);
        if (options == nullptr) return;
        // Every boolean variable of the filtering document (the options).
        std::vector<const _jyx_telva_object::InterfaceID*> ids;
        struct Ids : _jyx_telva_utl::OutIterator<const _jyx_telva_object::InterfaceID&> {
            std::vector<const _jyx_telva_object::InterfaceID*>* ids;
            void push(const _jyx_telva_object::InterfaceID& id) override { ids->push_back(&id); }
        } collect;
        collect.ids = &ids;
        options->getOwnModelInterfaces(collect);
        auto* link = new RefilterLink(tree);
        tree->addOwnedObject(link);
        for (const _jyx_telva_object::InterfaceID* id : ids) {
            auto* option = dynamic_cast<_jyx_telva_document::tcl::BooleanVariableModel*>(
                options->getModel(*id));
            if (option != nullptr) option->addListener(link);
        }
    }

    void postBuild() override {
        DynamicTreeBuilder::postBuild();
        // The root shows its children at once.
        DesignRootNodeObject* root = DesignBrowser::getRoot(getDocument());
        if (root == nullptr || root->getNodeId() < 0) return;
        _jyx_telva_utl::Local<int> row(OpenNodeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(getDocument(), OpenNodeCommand::ID);
    }

  private:
    // "Design", then the run's visible name when there is a run.
    std::string title() const {
        std::string text = "Design";
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(simulation);
        if (session != nullptr) {
            String name = session->getSimulationVisibleName(false);
            if (!name.isNull() && *name.c_str() != '\0') text += std::string(": ") + name.c_str();
        }
        return text;
    }

    Document* simulation;
};

}  // namespace

Document* DesignBrowser::build(Document* simulation, Document* parent) {
    if (simulation == nullptr) return nullptr;
    _jyx_telva_document::RecordReplay recordingOff(false);
    if (parent == nullptr) parent = Document::getMainDocument();
    Document* tree = Document::recordDocumentCreation(
        new Document(DocumentTypeDesignBrowser, "DocumentTypeDesignBrowser"));
    _jyx_telva_object::ObjRef<Document> keep(tree);
    BrowserTreeBuilder(tree, simulation).doBuild(parent);
    // The caller takes its reference before the finalizer next runs.
    return keep;
}

Document* DesignBrowser::open(Document* simulation, Document* parent, const String& widgetName) {
    _jyx_telva_object::ObjRef<Document> tree(build(simulation, parent));
    if (tree == nullptr) return nullptr;
    StandardInterfaces::setStringToModel(tree, StandardInterfaces::WidgetName,
                                         widgetName.isNull() ? String("") : widgetName);
    TclObject call;
    call << "::UI::create_view"
         << "::v2::ui::design::browser" << tree->getID();
    call.eval_ex();
    return tree;
}

Document* DesignBrowser::getFilteringDocument(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeDesignBrowser) return nullptr;
    return StandardInterfaces::getSubdocument(tree, FilteringInterfaces::DocumentTypeFiltering);
}

Document* DesignBrowser::getSimulationDocument(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeDesignBrowser) return nullptr;
    return StandardInterfaces::getSubdocument(tree, SimulationInterfaces::DocumentTypeSimulation);
}

DesignRootNodeObject* DesignBrowser::getRoot(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeDesignBrowser) return nullptr;
    return tree->getModel(RootID);
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
