// The shared parts of the browser trees' hosts (see TreeHost.h).
#include "ui/filtering/TreeHost.h"

#include <vector>

#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/Link.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "tcl/TclObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;

namespace {

typedef Interfaces FilteringInterfaces;

// Updates the whole tree of its document when an option of the filtering
// document changes (once per discharge however many changed).
class RefilterLink : public _jyx_telva_document::tcl::FlipFlopLink<
                         _jyx_telva_document::tcl::VariableListener,
                         _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    RefilterLink(Document* tree, TreeHost::Refilter refilter)
        : FlipFlopLink(tree), refilter(refilter) {}
    // With UpdateNow the update command is run from within this call; otherwise the update is left
    // to UpdateTreeCommand::schedule.
    void run(Document* tree) override {
        // The rows made again ask the filter for their visibility again.
        if (refilter == TreeHost::UpdateNow)
            _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
        else
            UpdateTreeCommand::schedule(tree);
    }

  private:
    TreeHost::Refilter refilter;
};

// Draws the top row and its open rows again once a widget shows the tree.
class RedrawOnBindLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    RedrawOnBindLink(Document* tree, TreeHost::RootOf rootOf) : Link(tree), rootOf(rootOf) {}
    void run(Document* tree) override {
        _jyx_telva_tcl::dynamic_tree::Tree shown =
            _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        // An empty widget path means that no widget shows the tree yet, so there is nothing to
        // draw.
        if (shown.widgetPath.isNull() || *shown.widgetPath.c_str() == '\0') return;
        // The root is asked for on each run instead of being stored, and a root without a valid
        // node id is left alone.
        TreeHost::NodeObject* root = rootOf(tree);
        if (root == nullptr || root->getNodeId() < 0) return;
        root->updateView();
        // The command receives its row through this scoped argument, so the variable must stay in
        // scope until runCommand returns.
        _jyx_telva_utl::Local<int> row(UpdateTreeCommand::NodeArgument, root->getNodeId());
        _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
    }

  private:
    TreeHost::RootOf rootOf;
};

}  // namespace

TreeHost::TreeHost(Document* tree, RootOf rootOf, Refilter refilter)
    : DynamicTreeBuilder(tree), rootOf(rootOf), refilter(refilter) {}

void TreeHost::addViewVariables(const char* title) {
    // Starts empty; openView fills it in before the view is created.
    addTclStringVariable(StandardInterfaces::WidgetName, "WidgetName", "");
    addTclStringVariable(StandardInterfaces::Title, "Title", title);
}

// Must run before createLinks, which looks the options up under the same identifier and sets up no
// refiltering when it finds none. The returned document is held by the tree through the
// DocumentHolder.
Document* TreeHost::addFiltering(_jyx_telva_tcl::dynamic_tree::Tree shown) {
    Document* tree = getDocument();
    tree->addName(String("DocumentTypeFiltering"), FilteringInterfaces::DocumentTypeFiltering);
    Document* options = FilteringBuilderBase::createDefaultDocument(tree);
    tree->addModel(FilteringInterfaces::DocumentTypeFiltering, new DocumentHolder(options));
    // The same filter object is used twice: as a model of the tree, where it can be found by its
    // ID, and as a member of the composite that decides the visibility of rows.
    auto* details = new DetailsFilter(options);
    tree->addModel(DetailsFilter::ID, details);
    auto* filters = new CompositeVisibilityFilter;
    filters->addLastFilter(details);
    shown.setVisibilityFilter(filters);
    return options;
}

bool TreeHost::refiltersOn(const _jyx_telva_object::InterfaceID&,
                           _jyx_telva_object::Object* model) {
    // The identifier is ignored and the model's type decides. A change to a list such as
    // VisibleProjectsNames therefore does not refilter through this test.
    return dynamic_cast<_jyx_telva_document::tcl::BooleanVariableModel*>(model) != nullptr;
}

void TreeHost::createLinks() {
    DynamicTreeBuilder::createLinks();
    Document* tree = getDocument();
    // After the tree's own binding of the widget (DynamicTreeBuilder).
    tree->addLinkByID(new RedrawOnBindLink(tree, rootOf), Interfaces::Tree);

    Document* options =
        StandardInterfaces::getSubdocument(tree, FilteringInterfaces::DocumentTypeFiltering);
    // A tree without filtering options keeps the redraw link added above and goes without the
    // refilter link.
    if (options == nullptr) return;
    // The identifiers are gathered first and the listeners are added after the walk, so nothing is
    // registered while the models are being enumerated. Pointers are kept because an identifier is
    // an object with its own identity, not a value to copy.
    std::vector<const _jyx_telva_object::InterfaceID*> ids;
    struct Ids : _jyx_telva_utl::OutIterator<const _jyx_telva_object::InterfaceID&> {
        std::vector<const _jyx_telva_object::InterfaceID*>* ids;
        void push(const _jyx_telva_object::InterfaceID& id) override { ids->push_back(&id); }
    } collect;
    collect.ids = &ids;
    // Covers the options document's own models; variables it merely inherits get no listener here.
    options->getOwnModelInterfaces(collect);
    // One link serves all the options. Changing three of them before a discharge therefore leads
    // to one update, where a link for each would lead to three.
    auto* link = new RefilterLink(tree, refilter);
    // The tree owns the link, so it lives as long as the tree and not as long as a single option.
    tree->addOwnedObject(link);
    for (const _jyx_telva_object::InterfaceID* id : ids) {
        _jyx_telva_object::Object* model = options->getModel(*id);
        auto* variable = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(model);
        if (variable != nullptr && refiltersOn(*id, model)) variable->addListener(link);
    }
}

void TreeHost::postBuild() {
    DynamicTreeBuilder::postBuild();
    // The top row shows its children at once.
    NodeObject* root = rootOf(getDocument());
    // A host may have no root yet, or one without a node id; then there is no row to open.
    if (root == nullptr || root->getNodeId() < 0) return;
    _jyx_telva_utl::Local<int> row(OpenNodeCommand::NodeArgument, root->getNodeId());
    _jyx_telva_document::DocumentManager::runCommand(getDocument(), OpenNodeCommand::ID);
}

Document* TreeHost::buildTreeDocument(const _jyx_telva_object::InterfaceID& type,
                                      const String& typeName, Document* parent,
                                      const std::function<void(Document*, Document*)>& build) {
    // Stays in force until the function returns, so it covers the creation of the document and the
    // whole of build.
    _jyx_telva_document::RecordReplay recordingOff(false);
    if (parent == nullptr) parent = Document::getMainDocument();
    Document* tree = Document::recordDocumentCreation(new Document(type, typeName));
    // Holds the document while build runs, when nothing else need refer to it yet, and releases it
    // if build throws.
    _jyx_telva_object::ObjRef<Document> keep(tree);
    build(tree, parent);
    // The caller takes its reference before the finalizer next runs.
    return keep;
}

void TreeHost::openView(Document* tree, const char* view, const String& widgetName) {
    // The name is stored before the view is created, so the view's script can already read it. A
    // null name is written as the empty text.
    StandardInterfaces::setStringToModel(tree, StandardInterfaces::WidgetName,
                                         widgetName.isNull() ? String("") : widgetName);
    createView(tree, view);
}

void TreeHost::createView(Document* tree, const char* view) {
    TclObject call;
    // The call is assembled as list elements, not as one string, so a view name with a space in it
    // still arrives as one argument.
    call << "::UI::create_view" << view << tree->getID();
    call.eval_ex();
}

Document* TreeHost::getTreeFilteringDocument(Document* tree,
                                             const _jyx_telva_object::InterfaceID& type) {
    // Types are compared by address, so the caller must pass the very identifier the tree was
    // created with. A tree of another type gives null even when it has a filtering document.
    if (tree == nullptr || &tree->getType() != &type) return nullptr;
    return StandardInterfaces::getSubdocument(tree, FilteringInterfaces::DocumentTypeFiltering);
}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
