// The instance browser of the reports dialog (see InstanceBrowser.h).
#include "ui/analysis_report_dialog/InstanceBrowser.h"

#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/Link.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/SelectionModel.h"
#include "shell/Shell.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "systemc/DesignNodeHandle.h"
#include "tcl/TclList.h"
#include "ui/design/Folders.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "ui/tree/RowMixins.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::CompositeSorter;
using _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
using _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

namespace {

typedef simulation::Interfaces SimulationInterfaces;

// Draws the root row once a widget shows the tree: the build made the root
// and its children before the view existed, and the root row is drawn by
// no parent (the rows below it are drawn again by the scheduled update).
class DrawRootOnBindLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit DrawRootOnBindLink(Document* tree) : Link(tree) {}
    void run(Document* tree) override {
        _jyx_telva_tcl::dynamic_tree::Tree shown =
            _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree);
        if (shown.widgetPath.isNull() || *shown.widgetPath.c_str() == '\0') return;
        builder::RootNodeObject* root = tree->getModel(builder::RootNodeObject::ID);
        if (root == nullptr || root->getNodeId() < 0) return;
        root->updateView();
        UpdateTreeCommand::schedule(tree);
    }
};

}  // namespace

// ---- OpenDesignBrowserCommand ------------------------------------------------------------------

LocalVariable<String> OpenDesignBrowserCommand::SimulationDirectoryArg;
LocalVariable<String> OpenDesignBrowserCommand::WidgetNameArg;

bool OpenDesignBrowserCommand::isAlwaysEnabled(Document*) { return true; }

Document* OpenDesignBrowserCommand::getWorkWindowSimulation(Document* dialog) {
    Document* workWindow = getSubdocument(dialog, mainwindow::Interfaces::DocumentTypeWorkWindow);
    Document* held = getSubdocument(workWindow, SimulationInterfaces::DocumentTypeSimulation);
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(held);
    return session != nullptr ? session->getDocument() : nullptr;
}

Document* OpenDesignBrowserCommand::buildBrowser(Document* simulation, Document* dialog) {
    if (simulation == nullptr) return nullptr;
    builder::InstanceBrowserView view(simulation);
    ObjRef<Document> browser(view.getDocument());
    view.doBuild(dialog);
    // The caller takes its reference before the finalizer next runs.
    return browser;
}

void OpenDesignBrowserCommand::run(Document* dialog) {
    if (dialog == nullptr) return;
    String directory = SimulationDirectoryArg.get();
    String widget = WidgetNameArg.get();
    ObjRef<Document> simulation(getWorkWindowSimulation(dialog));
    // Loading makes the run's stored files: only in a directory that
    // exists, never in one made for a mistyped name.
    if (simulation == nullptr && !directory.isEmpty() &&
        _jyx_telva_shell::Shell::isDirectory(directory)) {
        simulation =
            simulation::builder::SimulationDocumentBuilder::load(directory, nullptr, false, true);
        // The run loaded here outlives the browser: the dialog keeps it
        // (the open simulations hold their documents weakly).
        if (simulation != nullptr) dialog->addOwnedObject(simulation);
    }
    if (simulation == nullptr) return;
    ObjRef<Document> browser(buildBrowser(simulation, dialog));
    if (browser == nullptr) return;
    setStringToModel(browser, WidgetName, widget.isNull() ? "" : widget.c_str());
    TclList view;
    view << "::UI::create_dialog_view"
         << "::v2::ui::analysis_report_dialog::DesignInstanceBrowser" << browser->getID();
    // A browser without a view is left to the script library, which shows
    // its own errors.
    view.eval();
}

namespace builder {

// ---- The browser document ----------------------------------------------------------------------

InstanceBrowserView::InstanceBrowserView(Document* simulation)
    : BaseDocumentBuilder(Document::recordDocumentCreation(
          new Document(DocumentTypeInstanceBrowserView, "DocumentTypeInstanceBrowserView"))),
      simulation(simulation) {
    buildDocumentWorkspace();
}

InstanceBrowserView::~InstanceBrowserView() {}

void InstanceBrowserView::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    // The build gave the browser the dialog's widget; its view names its own.
    setStringToModel(getDocument(), WidgetName, "");
    createInstanceTreeSubdocument();
}

void InstanceBrowserView::createConstants() {
    BaseDocumentBuilder::createConstants();
    setStringToModel(getDocument(), Title, "Instance Browser");
}

void InstanceBrowserView::createInstanceTreeSubdocument() {
    Document* browser = getDocument();
    if (browser == nullptr) return;
    InstanceTreeGUIBuilder treeBuilder(simulation);
    ObjRef<Document> tree(treeBuilder.getDocument());
    treeBuilder.doBuild(browser);
    browser->addName(String("DocumentTypeInstanceTreeView"), DocumentTypeInstanceTreeView);
    browser->addModel(DocumentTypeInstanceTreeView, new DocumentHolder(tree));
}

// ---- The tree document -------------------------------------------------------------------------

// The tree half of the tree document's build: the dynamic tree builder's
// steps, called by InstanceTreeGUIBuilder at its own.
class InstanceTreeGUIBuilder::TreeSteps : public DynamicTreeBuilder {
  public:
    explicit TreeSteps(Document* tree) : DynamicTreeBuilder(tree) {}
    using DynamicTreeBuilder::createCommands;
    using DynamicTreeBuilder::createLinks;
    using DynamicTreeBuilder::createOwnVariables;
};

InstanceTreeGUIBuilder::InstanceTreeGUIBuilder(Document* simulation)
    : BaseDocumentBuilder(Document::recordDocumentCreation(
          new Document(DocumentTypeInstanceTreeView, "DocumentTypeInstanceTreeView"))),
      simulation(simulation) {
    buildDocumentWorkspace();
    tree.reset(new TreeSteps(getDocument()));
}

InstanceTreeGUIBuilder::~InstanceTreeGUIBuilder() {}

void InstanceTreeGUIBuilder::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    Document* document = getDocument();
    if (document == nullptr) return;
    // The build gave the tree the browser's widget; the view binds "Tree".
    setStringToModel(document, WidgetName, "");

    auto* root = new RootNodeObject(document, String("Design"), simulation);
    document->addModel(RootNodeObject::ID, root);
    tree->createOwnVariables();
    _jyx_telva_tcl::dynamic_tree::Tree shown = tree->createTree(root);

    auto* filters = new CompositeVisibilityFilter;
    document->addName(String("DocumentTypeFiltering"), DocumentTypeFiltering);
    Document* options = Document::recordDocumentCreation(
        new Document(DocumentTypeInstanceFiltering, "DocumentTypeInstanceFiltering"));
    ObjRef<Document> keep(options);
    InstanceFilteringDocumentBuilder(options).doBuild(document);
    document->addModel(DocumentTypeFiltering, new DocumentHolder(options));

    auto* details = new filtering::DetailsFilter(options);
    document->addModel(filtering::DetailsFilter::ID, details);
    filters->addLastFilter(details);
    shown.setVisibilityFilter(filters);

    auto* sorter = new CompositeSorter;
    sorter->addLastSorter(design::DesignNaturalOrderSorter::singleton());
    shown.setSorter(sorter);
}

void InstanceTreeGUIBuilder::createCommands() {
    BaseDocumentBuilder::createCommands();
    tree->createCommands();
}

void InstanceTreeGUIBuilder::createLinks() {
    BaseDocumentBuilder::createLinks();
    tree->createLinks();
    // After the tree's own binding of the widget.
    if (Document* document = getDocument())
        document->addLinkByID(new DrawRootOnBindLink(document),
                              _jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
}

void InstanceTreeGUIBuilder::postBuild() {
    BaseDocumentBuilder::postBuild();
    Document* document = getDocument();
    RootNodeObject* root = document != nullptr ? document->getModel(RootNodeObject::ID) : nullptr;
    if (root == nullptr || root->getNodeId() < 0) return;
    // The root row open with its children made; the view, made later, is
    // drawn by the update at the next discharge.
    _jyx_telva_utl::Local<int> row(OpenNodeCommand::NodeArgument, root->getNodeId());
    DocumentManager::runCommand(document, OpenNodeCommand::ID);
    UpdateTreeCommand::schedule(document);
}

// ---- The root row ------------------------------------------------------------------------------

_jyx_telva_object::ModelID<RootNodeObject> RootNodeObject::ID;

RootNodeObject::RootNodeObject(Document* treeDocument, const String& name,
                               Document* simulationDocument)
    : DesignRootNodeObject(treeDocument, name, simulationDocument) {}

RootNodeObject::~RootNodeObject() {}

// ---- The filtering document --------------------------------------------------------------------

InstanceFilteringDocumentBuilder::InstanceFilteringDocumentBuilder(Document* document)
    : FilteringBuilderBase(document) {}

InstanceFilteringDocumentBuilder::~InstanceFilteringDocumentBuilder() noexcept(false) {}

void InstanceFilteringDocumentBuilder::setVariablesValue() {
    // clang-format off
    static const char* const kOn[] = {
        "LibraryViewShowHeaderFiles", "LibraryViewShowSourceFiles",
        "LibraryViewShowDocumentationFiles", "ModelViewShowHeaderFiles",
        "ModelViewShowSourceFiles", "ModelViewShowDocumentationFiles", "LibraryViewShowModels",
        "LibraryViewShowModelInterfaces", "LibraryViewShowSchematics", "ModelViewShowPorts",
        "ModelViewShowSymbols", "LibraryViewShowHeaderFilesFolder",
        "LibraryViewShowSourceFilesFolder", "ModelViewShowHeaderFilesFolder",
        "ModelViewShowSourceFilesFolder", "ShowModules", "ShowChannels",
    };
    static const char* const kOff[] = {
        "ModelViewShowLearning", "ModelViewShowSimulationDirectories", "ModelViewShowRTLPower",
        "LibraryViewShowDocumentationFilesFolder", "ModelViewShowDocumentationFilesFolder",
        "LibraryViewShowModelsFolder", "LibraryViewShowModelInterfacesFolder",
        "LibraryViewShowSchematicsFolder", "ModelViewShowPortsFolder",
        "ModelViewShowSymbolsFolder", "ModelViewShowLearningFolder",
        "ModelViewShowSimulationDirectoriesFolder", "ModelViewShowRTLPowerFolder",
        "ShowPortsAndExports", "ShowTLMSockets", "ShowProcesses", "ShowEvents", "ShowAttributes",
        "DesignShowBaseClasses", "DesignShowGlobalVariables", "DesignShowFields",
        "DesignShowMethods", "DesignShowDerefs", "DesignShowIndexes", "ShowProcessesFolder",
    };
    // clang-format on
    Document* document = getDocument();
    if (document == nullptr) return;
    // Options one by one; an option the document lacks (its own variable)
    // is skipped.
    auto set = [document](const char* name, bool value) {
        const Document* where = nullptr;
        const _jyx_telva_object::InterfaceID* id = document->getInterfaceID(name, &where);
        if (id == nullptr || where != document) return;
        setBooleanToModel(document, *id, value);
    };
    for (const char* name : kOn) set(name, true);
    for (const char* name : kOff) set(name, false);
}

// ---- SetInstanceCommand ------------------------------------------------------------------------

bool SetInstanceCommand::isAlwaysEnabled(Document*) { return false; }

bool SetInstanceCommand::isEnabled(Document*) { return true; }

void SetInstanceCommand::run(Document* document) {
    if (document == nullptr) return;
    RootNodeObject* root = document->getModel(RootNodeObject::ID);
    if (root == nullptr) return;
    _jyx_telva_tcl::dynamic_tree::TreeObject* treeObject = root->getLiveTreeObject();
    Document* tree = treeObject != nullptr ? static_cast<Document*>(treeObject->document) : nullptr;
    if (tree == nullptr) return;
    auto* selection = dynamic_cast<_jyx_telva_object::SelectionModel*>(
        tree->getModel(_jyx_telva_object::SelectionModel::ID));
    auto* row = dynamic_cast<tree::ObjectWithHandle*>(
        _jyx_telva_object::SelectionModel::getSingleSelection(selection));
    // A folder row holds the handle of the row it stands under: it names
    // no instance of its own.
    if (row == nullptr || dynamic_cast<design::HandleFolderNodeObjectBase*>(row) != nullptr) return;
    auto* handle = dynamic_cast<const systemc::DesignNodeHandle*>(row->getHandle());
    if (handle == nullptr) return;
    _jyx_telva_utl::StringBuffer name(80, true);
    handle->printVisibleName(name);
    setStringToModel(document, InstancePath, String(name).c_str());
}

}  // namespace builder
}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
