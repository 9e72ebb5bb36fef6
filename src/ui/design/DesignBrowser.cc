/*
 * Builds the tree document that shows a simulation's design, and finds the documents and root row
 * held in it. The build call hands TreeHost a callback that runs a short-lived builder, which
 * fills the new document with its title variables, root row, simulation holder, filter and sorter.
 * The open call builds the same document and then asks for its view. The lookups work only on
 * documents of this browser's type, and read back the models the builder registered.
 */
#include "ui/design/DesignBrowser.h"

#include <string>

#include "document/DocumentHolder.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/Strategies.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"
#include "ui/design/DesignRootNodeObject.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/filesview/ShowFileCommand.h"
#include "ui/filtering/TreeHost.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::CompositeSorter;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_utl::String;

// The lookups below compare a document's type with this object by address, so a browser document
// must be built with this very object.
_jyx_telva_object::InterfaceID DesignBrowser::DocumentTypeDesignBrowser;
_jyx_telva_object::ModelID<DesignRootNodeObject> DesignBrowser::RootID;

namespace {

typedef simulation::Interfaces SimulationInterfaces;

// An adapter for TreeHost's constructor: getRoot answers the derived row type, and the return here
// converts it to the NodeObject pointer.
NodeObject* designRootOf(Document* tree) { return DesignBrowser::getRoot(tree); }

// The browser's tree document (see the header).
class BrowserTreeBuilder : public filtering::TreeHost {
  public:
    BrowserTreeBuilder(Document* tree, Document* simulation)
        : TreeHost(tree, designRootOf, UpdateNow), simulation(simulation) {
        // Called from this constructor's body, when the simulation member is already set and
        // virtual calls reach the overrides below.
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        TreeHost::createOwnVariables();
        Document* tree = getDocument();
        addViewVariables(title().c_str());

        // The row is registered under RootID before the tree is created over it, and the filter
        // and sorter come last because they need the created tree.
        auto* root = new DesignRootNodeObject(tree, String("Design"), simulation);
        tree->addModel(DesignBrowser::RootID, root);
        _jyx_telva_tcl::dynamic_tree::Tree shown = createTree(root);

        // The name and the model share one identifier; getSimulationDocument finds the simulation
        // through it.
        tree->addName(String("DocumentTypeSimulation"),
                      SimulationInterfaces::DocumentTypeSimulation);
        tree->addModel(SimulationInterfaces::DocumentTypeSimulation,
                       new DocumentHolder(simulation));

        addFiltering(shown);
        auto* sorter = new CompositeSorter;
        sorter->addLastSorter(DesignNaturalOrderSorter::singleton());
        shown.setSorter(sorter);
    }

    void createCommands() override {
        TreeHost::createCommands();
        // A double-click on a row that shows a file and a line.
        addTclCommand(filesview::ShowFileCommand::singleton(), filesview::ShowFileCommand::ID,
                      "ShowFileCommand");
    }

  private:
    // "Design", then the run's visible name when there is a run.
    std::string title() const {
        // A run visibly named "run1" gives "Design: run1"; without a session, or with a null or
        // empty name, the title stays "Design".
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
    return filtering::TreeHost::buildTreeDocument(
        DocumentTypeDesignBrowser, "DocumentTypeDesignBrowser", parent,
        [simulation](Document* tree, Document* parent) {
            // The builder is a temporary that ends with this statement; what lasts is the content
            // it put into the tree document.
            BrowserTreeBuilder(tree, simulation).doBuild(parent);
        });
}

Document* DesignBrowser::open(Document* simulation, Document* parent, const String& widgetName) {
    // This reference keeps the document alive while the view's script runs, and is released on
    // return or when openView throws.
    _jyx_telva_object::ObjRef<Document> tree(build(simulation, parent));
    if (tree == nullptr) return nullptr;
    filtering::TreeHost::openView(tree, "::v2::ui::design::browser", widgetName);
    return tree;
}

Document* DesignBrowser::getFilteringDocument(Document* tree) {
    return filtering::TreeHost::getTreeFilteringDocument(tree, DocumentTypeDesignBrowser);
}

Document* DesignBrowser::getSimulationDocument(Document* tree) {
    // The type is checked first, so a document of another kind answers null even if it holds a
    // simulation itself.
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
