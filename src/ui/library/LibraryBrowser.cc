// The library browser (see LibraryBrowser.h).
#include "ui/library/LibraryBrowser.h"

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
#include "library_manager/Librarian.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "tcl/TclObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/projectview/ShowFileCommand.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
using _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;
using library_manager::LibraryManager;

_jyx_telva_object::InterfaceID LibraryBrowser::DocumentTypeLibraryTree;
_jyx_telva_object::ModelID<LibraryRootNodeObject> LibraryBrowser::RootID;

// ---- The top row ------------------------------------------------------------------------

LibraryRootNodeObject::LibraryRootNodeObject()
    : TelvaAFSNodeObject(LibraryManager::getTelvaRootAFSNode()) {}

bool LibraryRootNodeObject::makeChildren(bool onlyCheck) {
    const TelvaAFSNode* root = LibraryManager::getTelvaRootAFSNode();
    if (root != getNode()) setTelvaAFSNode(const_cast<TelvaAFSNode*>(root));
    return TelvaAFSNodeObject::makeChildren(onlyCheck);
}

namespace {

typedef filtering::Interfaces FilteringInterfaces;

// Updates the whole tree when an option of the filtering document changes
// (once per discharge however many changed).
class LibraryRefilterLink : public _jyx_telva_document::tcl::FlipFlopLink<
                                _jyx_telva_document::tcl::VariableListener,
                                _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit LibraryRefilterLink(Document* tree) : FlipFlopLink(tree) {}
    void run(Document* tree) override { UpdateTreeCommand::schedule(tree); }
};

// Rebuilds the tree when the Librarian read its lists again; lets the
// rebuild that the model builder's library event asks for list the disk
// again.
class LibraryListListener : public library_manager::LibrarianListener,
                            public _jyx_telva_v2::dorvelin::DorvelinListener {
  public:
    explicit LibraryListListener(Document* tree) : tree(tree) {}
    void fire(const library_manager::LibrarianEvent&) override {
        Document* document = tree;
        if (document != nullptr && !document->isDestroying()) UpdateTreeCommand::schedule(document);
    }
    // The model builder saved or made models in a library: the namespace
    // is dropped (silently: the folder of libraries schedules the update),
    // so that the update lists the libraries' directories again.
    void fire(const _jyx_telva_v2::dorvelin::DorvelinLibraryManagerEvent&) override {
        LibraryManager* manager = LibraryManager::getLibraryManager();
        if (manager != nullptr) manager->dropRootNode();
    }
    using _jyx_telva_v2::dorvelin::DorvelinListener::fire;

  private:
    _jyx_telva_object::WeakObjRef<Document> tree;
};

// Draws the rows again once a widget shows the tree: rows made before there
// was a widget gave their labels and icons to no widget.
class LibraryRedrawOnBindLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit LibraryRedrawOnBindLink(Document* tree) : Link(tree) {}
    void run(Document* tree) override {
        _jyx_telva_tcl::dynamic_tree::Tree shown =
            _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        if (shown.widgetPath.isNull() || *shown.widgetPath.c_str() == '\0') return;
        LibraryRootNodeObject* root = LibraryBrowser::getRoot(tree);
        if (root == nullptr || root->getNodeId() < 0) return;
        root->updateView();
        _jyx_telva_utl::Local<int> row(UpdateTreeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
    }
};

class LibraryTreeBuilder : public DynamicTreeBuilder {
  public:
    explicit LibraryTreeBuilder(Document* tree) : DynamicTreeBuilder(tree) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        Document* tree = getDocument();
        addTclStringVariable(StandardInterfaces::WidgetName, "WidgetName", "");
        addTclStringVariable(StandardInterfaces::Title, "Title", "Libraries");

        auto* root = new LibraryRootNodeObject();
        tree->addModel(LibraryBrowser::RootID, root);
        _jyx_telva_tcl::dynamic_tree::Tree shown = createTree(root);

        tree->addName(String("DocumentTypeFiltering"), FilteringInterfaces::DocumentTypeFiltering);
        Document* options = filtering::FilteringBuilderBase::createDefaultDocument(tree);
        tree->addModel(FilteringInterfaces::DocumentTypeFiltering, new DocumentHolder(options));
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
        tree->addLinkByID(new LibraryRedrawOnBindLink(tree), Interfaces::Tree);

        auto* listener = new LibraryListListener(tree);
        tree->addOwnedObject(listener);
        library_manager::Librarian* librarian = LibraryManager::getLibrarian();
        if (librarian != nullptr) librarian->addListener(listener);
        try {
            _jyx_telva_v2::dorvelin::DorvelinClient* client =
                _jyx_telva_v2::dorvelin::DorvelinClient::getDorvelinClient();
            if (client != nullptr) client->addListener(listener);
        } catch (_jyx_telva_utl::Exception* e) {
            V2_DEBUG(library) << "library browser: no model builder client: " << e->toOneLine()
                              << "\n";
        }

        Document* options = LibraryBrowser::getFilteringDocument(tree);
        if (options == nullptr) return;
        std::vector<const _jyx_telva_object::InterfaceID*> ids;
        struct Ids : _jyx_telva_utl::OutIterator<const _jyx_telva_object::InterfaceID&> {
            std::vector<const _jyx_telva_object::InterfaceID*>* ids;
            void push(const _jyx_telva_object::InterfaceID& id) override { ids->push_back(&id); }
        } collect;
        collect.ids = &ids;
        options->getOwnModelInterfaces(collect);
        auto* link = new LibraryRefilterLink(tree);
        tree->addOwnedObject(link);
        for (const _jyx_telva_object::InterfaceID* id : ids) {
            auto* option = dynamic_cast<_jyx_telva_document::tcl::BooleanVariableModel*>(
                options->getModel(*id));
            if (option != nullptr) option->addListener(link);
        }
    }

    void postBuild() override {
        DynamicTreeBuilder::postBuild();
        // The top row shows its children at once.
        LibraryRootNodeObject* root = LibraryBrowser::getRoot(getDocument());
        if (root == nullptr || root->getNodeId() < 0) return;
        _jyx_telva_utl::Local<int> row(OpenNodeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(getDocument(), OpenNodeCommand::ID);
    }
};

}  // namespace

Document* LibraryBrowser::build(Document* parent) {
    _jyx_telva_document::RecordReplay recordingOff(false);
    if (parent == nullptr) parent = Document::getMainDocument();
    Document* tree = Document::recordDocumentCreation(
        new Document(DocumentTypeLibraryTree, "DocumentTypeLibraryTree"));
    _jyx_telva_object::ObjRef<Document> keep(tree);
    LibraryTreeBuilder(tree).doBuild(parent);
    // The caller takes its reference before the finalizer next runs.
    return keep;
}

Document* LibraryBrowser::open(Document* parent, const String& widgetName) {
    _jyx_telva_object::ObjRef<Document> tree(build(parent));
    if (tree == nullptr) return nullptr;
    StandardInterfaces::setStringToModel(tree, StandardInterfaces::WidgetName,
                                         widgetName.isNull() ? String("") : widgetName);
    TclObject call;
    call << "::UI::create_view"
         << "::v2::ui::library::browser" << tree->getID();
    call.eval_ex();
    return tree;
}

Document* LibraryBrowser::getFilteringDocument(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeLibraryTree) return nullptr;
    return StandardInterfaces::getSubdocument(tree, FilteringInterfaces::DocumentTypeFiltering);
}

LibraryRootNodeObject* LibraryBrowser::getRoot(Document* tree) {
    if (tree == nullptr || &tree->getType() != &DocumentTypeLibraryTree) return nullptr;
    return tree->getModel(RootID);
}

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
