// The library browser (see LibraryBrowser.h).
#include "ui/library/LibraryBrowser.h"

#include "dynamic_tree/UpdateTreeCommand.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "ui/filesview/ShowFileCommand.h"
#include "ui/filtering/TreeHost.h"
#include "ui/library/LibraryNodeObjects.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using library_manager::LibraryManager;

// Builds the library browser's tree document, opens its view and keeps its rows in step with the
// library manager. build runs LibraryTreeBuilder, which adds the top row, the filter, a command
// and a listener owned by the document. The listener makes no rows itself: it schedules an update
// or drops the cached namespace, and the rows change when the top row next makes its children from
// the manager's current root.
_jyx_telva_object::InterfaceID LibraryBrowser::DocumentTypeLibraryTree;
_jyx_telva_object::ModelID<LibraryRootNodeObject> LibraryBrowser::RootID;

// ---- The top row ------------------------------------------------------------------------

LibraryRootNodeObject::LibraryRootNodeObject()
    : TelvaAFSNodeObject(LibraryManager::getTelvaRootAFSNode()) {}

bool LibraryRootNodeObject::makeChildren(bool onlyCheck) {
    const TelvaAFSNode* root = LibraryManager::getTelvaRootAFSNode();
    // The row keeps the node it was last given, so after dropRootNode it would go on listing the
    // old namespace. The swap must come before the base call, which reads the node.
    if (root != getNode()) setTelvaAFSNode(const_cast<TelvaAFSNode*>(root));
    return TelvaAFSNodeObject::makeChildren(onlyCheck);
}

namespace {

// Rebuilds the tree when the Librarian read its lists again; lets the
// rebuild that the model builder's library event asks for list the disk
// again.
class LibraryListListener : public library_manager::LibrarianListener,
                            public _jyx_telva_v2::dorvelin::DorvelinListener {
  public:
    explicit LibraryListListener(Document* tree) : tree(tree) {}
    void fire(const library_manager::LibrarianEvent&) override {
        // The weak reference reads as null once the document is gone; a document being torn down
        // is left alone too.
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
    // Weak because the document owns this listener: a strong reference back would tie the two in a
    // cycle.
    _jyx_telva_object::WeakObjRef<Document> tree;
};

NodeObject* libraryRootOf(Document* tree) { return LibraryBrowser::getRoot(tree); }

class LibraryTreeBuilder : public filtering::TreeHost {
  public:
    explicit LibraryTreeBuilder(Document* tree) : TreeHost(tree, libraryRootOf, ScheduleUpdate) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        TreeHost::createOwnVariables();
        Document* tree = getDocument();
        addViewVariables("Libraries");

        auto* root = new LibraryRootNodeObject();
        // Registered under RootID because libraryRootOf finds the row there when TreeHost redraws
        // or opens it.
        tree->addModel(LibraryBrowser::RootID, root);
        addFiltering(createTree(root));
    }

    void createCommands() override {
        TreeHost::createCommands();
        addTclCommand(filesview::ShowFileCommand::singleton(), filesview::ShowFileCommand::ID,
                      "ShowFileCommand");
    }

    void createLinks() override {
        TreeHost::createLinks();
        Document* tree = getDocument();
        auto* listener = new LibraryListListener(tree);
        // The builder is a temporary that ends after doBuild, so the listener is handed to the
        // document, which outlives it.
        tree->addOwnedObject(listener);
        library_manager::Librarian* librarian = LibraryManager::getLibrarian();
        if (librarian != nullptr) librarian->addListener(listener);
        // The model builder's client is optional. An Exception here is logged and the build goes
        // on, with the Librarian's events already connected.
        try {
            _jyx_telva_v2::dorvelin::DorvelinClient* client =
                _jyx_telva_v2::dorvelin::DorvelinClient::getDorvelinClient();
            if (client != nullptr) client->addListener(listener);
        } catch (_jyx_telva_utl::Exception* e) {
            V2_DEBUG(library) << "library browser: no model builder client: " << e->toOneLine()
                              << "\n";
        }
    }
};

}  // namespace

Document* LibraryBrowser::build(Document* parent) {
    return filtering::TreeHost::buildTreeDocument(
        DocumentTypeLibraryTree, "DocumentTypeLibraryTree", parent,
        [](Document* tree, Document* parent) { LibraryTreeBuilder(tree).doBuild(parent); });
}

Document* LibraryBrowser::open(Document* parent, const String& widgetName) {
    // Keeps the new document alive while openView evaluates Tcl, and lets it go if openView
    // throws. The reference also ends at the return, so the caller must take its own.
    _jyx_telva_object::ObjRef<Document> tree(build(parent));
    if (tree == nullptr) return nullptr;
    filtering::TreeHost::openView(tree, "::v2::ui::library::browser", widgetName);
    return tree;
}

Document* LibraryBrowser::getFilteringDocument(Document* tree) {
    return filtering::TreeHost::getTreeFilteringDocument(tree, DocumentTypeLibraryTree);
}

LibraryRootNodeObject* LibraryBrowser::getRoot(Document* tree) {
    // Types are compared by address, so only a document built with this very identifier object
    // passes.
    if (tree == nullptr || &tree->getType() != &DocumentTypeLibraryTree) return nullptr;
    return tree->getModel(RootID);
}

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
