// The node rows, folders and acceptors of the library tree (see
// LibraryNodeObjects.h). The rows over units and files, and the folder of
// libraries, are in LibraryFileRows.cc and LibraryRows.cc.
#include "ui/library/LibraryNodeObjects.h"

#include "library_manager/DirectoryListing.h"
#include "library_manager/LibraryManager.h"
#include "ui/library/LibraryRows.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

using library_manager::BlockDiagramUnitAFSNode;
using library_manager::FileAFSNode;
using library_manager::GraphicalSymbolAFSNode;
using library_manager::LibraryAFSNode;
using library_manager::LibraryManager;
using library_manager::MBUnitAFSNode;
using library_manager::MifcUnitAFSNode;
using library_manager::PlaceholderTelvaAFSNode;
using library_manager::PortAFSNode;
using library_manager::SimulationDirectoryAFSNode;
using library_manager::UnitAFSNode;

// Turns nodes of the library namespace into tree rows in two steps. A node row sends a Discover
// visitor over its node's children and makes one folder for each kind found; a folder then walks
// the children of the node it holds and makes a row for each child that its acceptor and
// createOneNodeObject let through. Names, labels, icons and columns come from small visitors
// dispatched on the node. Options play no part in making rows: getShowFlags reads them separately,
// to say whether a folder and its items are to be shown.
typedef impl::DiscoverChildrenTypes Discover;

// ---- Acceptors --------------------------------------------------------------------------

ChildTelvaAFSNodeAcceptorBase::~ChildTelvaAFSNodeAcceptorBase() {}

namespace impl {

typedef Interfaces::InterfaceID OptionID;

// Sets the two flags from one pair of options.
void readOptions(Interfaces::Document* document, const OptionID& items, const OptionID& folder,
                 bool& showFolder, bool& showItems) {
    // An option that is missing, or a null document, reads as off, so without a filtering document
    // both flags come out false.
    showFolder = Interfaces::isOptionOn(document, folder);
    showItems = Interfaces::isOptionOn(document, items);
}

}  // namespace impl

template <>
void ChildTelvaAFSNodeAcceptor<LibraryAFSNode>::getShowFlags(Document*, bool& showFolder,
                                                             bool& showItems) const {
    // Libraries have no option pair: the document is not looked at, the items are always shown and
    // their folder never is.
    showFolder = false;
    showItems = true;
}

// The file folders answer for themselves; the file acceptor is never asked.
template <>
void ChildTelvaAFSNodeAcceptor<FileAFSNode>::getShowFlags(Document*, bool& showFolder,
                                                          bool& showItems) const {
    showFolder = true;
    showItems = true;
}

template <>
void ChildTelvaAFSNodeAcceptor<BlockDiagramUnitAFSNode>::getShowFlags(Document* document,
                                                                      bool& showFolder,
                                                                      bool& showItems) const {
    // The items option goes first and the folder option second, while the flags go folder first.
    // Both options have one type and both flags another, so a swapped pair would still compile.
    // With LibraryViewShowSchematics on and its Folder twin off, showFolder is false and showItems
    // is true.
    impl::readOptions(document, LibraryViewShowSchematics, LibraryViewShowSchematicsFolder,
                      showFolder, showItems);
}

template <>
void ChildTelvaAFSNodeAcceptor<MBUnitAFSNode>::getShowFlags(Document* document, bool& showFolder,
                                                            bool& showItems) const {
    impl::readOptions(document, LibraryViewShowModels, LibraryViewShowModelsFolder, showFolder,
                      showItems);
}

template <>
void ChildTelvaAFSNodeAcceptor<MifcUnitAFSNode>::getShowFlags(Document* document, bool& showFolder,
                                                              bool& showItems) const {
    impl::readOptions(document, LibraryViewShowModelInterfaces,
                      LibraryViewShowModelInterfacesFolder, showFolder, showItems);
}

template <>
void ChildTelvaAFSNodeAcceptor<PortAFSNode>::getShowFlags(Document* document, bool& showFolder,
                                                          bool& showItems) const {
    // From here on the pairs are ModelView options, as ports, symbols and simulation directories
    // are shown by the model options and not by the library ones.
    impl::readOptions(document, ModelViewShowPorts, ModelViewShowPortsFolder, showFolder,
                      showItems);
}

template <>
void ChildTelvaAFSNodeAcceptor<GraphicalSymbolAFSNode>::getShowFlags(Document* document,
                                                                     bool& showFolder,
                                                                     bool& showItems) const {
    impl::readOptions(document, ModelViewShowSymbols, ModelViewShowSymbolsFolder, showFolder,
                      showItems);
}

template <>
void ChildTelvaAFSNodeAcceptor<SimulationDirectoryAFSNode>::getShowFlags(Document* document,
                                                                         bool& showFolder,
                                                                         bool& showItems) const {
    impl::readOptions(document, ModelViewShowSimulationDirectories,
                      ModelViewShowSimulationDirectoriesFolder, showFolder, showItems);
}

// ---- Node rows --------------------------------------------------------------------------

TelvaAFSNodeObject::TelvaAFSNodeObject(const TelvaAFSNode* node)
    : tree::ObjectWithTelvaAFSNode(const_cast<TelvaAFSNode*>(node)) {}

TelvaAFSNodeObject::~TelvaAFSNodeObject() {}

// Finds the kinds of children first and makes the folders afterwards, so many children of one kind
// still give one folder. A node with three model units and one model interface gets two folders,
// "Models" and "Model Interfaces". With onlyCheck nothing is made and the first kind found answers
// true.
bool TelvaAFSNodeObject::makeChildren(bool onlyCheck) {
    // Without a registered manager a row has no children, whatever node it still holds.
    if (LibraryManager::getLibraryManager() == nullptr) return false;
    // The rows made below, and theirs, take the libraries' readings as
    // current or not once for the whole fill.
    library_manager::DirectoryListing::CheckScope checkOnce;
    Discover discover;
    // One pass over the children sets all the flags; the loop below does not touch the children
    // again.
    LibraryManager::dispatchToUserFriendlyChildren(getNode(), discover);
    // Folders are made in the order of the enumeration's values, not in the order of the children
    // or of the cases below. Renumbering the enumeration therefore reorders the folders.
    for (int folder = 0; folder < Discover::FOLDER_COUNT; ++folder) {
        if (!discover.flags[folder]) continue;
        // Must stay ahead of the switch, so that a check leaves the row without new folders.
        if (onlyCheck) return true;
        switch (folder) {
            // The libraries have a folder class of their own, since that folder also listens for
            // library events and schedules the update of the tree.
            case Discover::LIBRARIES:
                createTelvaAFSFolder<LibraryAFSNode, LibrariesAFSNodeFolder>(String("Libraries"));
                break;
            case Discover::LIBRARY_HEADERS:
                createTelvaAFSFolder<FileAFSNode,
                                     FilesAFSNodeFolder<FileAFSNode::HEADER_FILE, LIBRARY_FILES>>(
                    String("C++ Header Files"));
                break;
            case Discover::LIBRARY_SOURCES:
                createTelvaAFSFolder<FileAFSNode,
                                     FilesAFSNodeFolder<FileAFSNode::SOURCE_FILE, LIBRARY_FILES>>(
                    String("C++ Sources"));
                break;
            // This folder and the one for MODEL_DOCUMENTATION bear the same label. What sets them
            // apart is the Description argument, which picks the LibraryView or the ModelView
            // options in fileFolderOptions.
            case Discover::LIBRARY_DOCUMENTATION:
                createTelvaAFSFolder<
                    FileAFSNode,
                    FilesAFSNodeFolder<FileAFSNode::DOCUMENTATION_FILE, LIBRARY_FILES>>(
                    String("Documentation"));
                break;
            case Discover::MODEL_HEADERS:
                createTelvaAFSFolder<FileAFSNode,
                                     FilesAFSNodeFolder<FileAFSNode::HEADER_FILE, MODEL_FILES>>(
                    String("Model Header Files"));
                break;
            case Discover::MODEL_SOURCES:
                createTelvaAFSFolder<FileAFSNode,
                                     FilesAFSNodeFolder<FileAFSNode::SOURCE_FILE, MODEL_FILES>>(
                    String("Model Sources"));
                break;
            // Learning reports and RTL power files have a folder for model units only;
            // visitFileAFSNode sets no flag for such a file elsewhere.
            case Discover::MODEL_LEARNING:
                createTelvaAFSFolder<
                    FileAFSNode, FilesAFSNodeFolder<FileAFSNode::LEARN_REPORT_FILE, MODEL_FILES>>(
                    String("Learned Model"));
                break;
            case Discover::MODEL_RTL_POWER:
                createTelvaAFSFolder<FileAFSNode,
                                     FilesAFSNodeFolder<FileAFSNode::RTL_POWER_FILE, MODEL_FILES>>(
                    String("RTL Power"));
                break;
            case Discover::MODEL_DOCUMENTATION:
                createTelvaAFSFolder<
                    FileAFSNode, FilesAFSNodeFolder<FileAFSNode::DOCUMENTATION_FILE, MODEL_FILES>>(
                    String("Documentation"));
                break;
            // The three kinds of units use UnitsAFSNodeFolder, whose rows are node rows and file
            // rows at once, so a unit also shows its main file's columns.
            case Discover::SCHEMATICS:
                createTelvaAFSFolder<BlockDiagramUnitAFSNode, UnitsAFSNodeFolder>(
                    String("Schematics"));
                break;
            case Discover::MODELS:
                createTelvaAFSFolder<MBUnitAFSNode, UnitsAFSNodeFolder>(String("Models"));
                break;
            case Discover::MODEL_INTERFACES:
                createTelvaAFSFolder<MifcUnitAFSNode, UnitsAFSNodeFolder>(
                    String("Model Interfaces"));
                break;
            // Ports, symbols and simulation directories take the general folder, whose children
            // are plain node rows without a file part.
            case Discover::PORTS:
                createTelvaAFSFolder<PortAFSNode, TelvaAFSNodeFolderNodeObject>(String("Ports"));
                break;
            case Discover::SYMBOLS:
                createTelvaAFSFolder<GraphicalSymbolAFSNode, TelvaAFSNodeFolderNodeObject>(
                    String("Graphical Symbols"));
                break;
            case Discover::SIMULATIONS:
                createTelvaAFSFolder<SimulationDirectoryAFSNode, TelvaAFSNodeFolderNodeObject>(
                    String("HDL Simulations"));
                break;
            // A kind added to the enumeration needs a case above. Without one it would get no
            // folder, while a check would still answer true for it.
            default:
                break;
        }
    }
    // Reached when a check finds nothing, and after every fill, even one that made folders. A true
    // answer thus comes from a check alone, and callers cannot use the result of a fill to learn
    // whether there are children.
    return false;
}

String TelvaAFSNodeObject::getName() {
    impl::GetTelvaAFSNodeName name;
    // A row can be without a node, as the top row is when there is no manager; the visitor's
    // initial result is then the answer.
    if (getNode() != nullptr) getNode()->dispatch(name);
    return name.result;
}

String TelvaAFSNodeObject::getLabel() {
    impl::GetTelvaAFSNodeLabel label;
    if (getNode() != nullptr) getNode()->dispatch(label);
    return label.result;
}

// The visitor sets an icon for the kinds it knows, and a node of another kind keeps the visitor's
// initial icon. A row without a node gets the empty icon name instead.
NodeIcons TelvaAFSNodeObject::getIcon() {
    if (getNode() == nullptr) return NodeIcons("");
    impl::GetTelvaAFSNodeIcon icon;
    getNode()->dispatch(icon);
    return icon.result;
}

void TelvaAFSNodeObject::setColumnData() {
    if (getNode() == nullptr) return;
    // The visitor is given this row and writes the columns straight into it, so there is no result
    // to copy back.
    impl::SetTelvaAFSNodeColumnData columns(this);
    getNode()->dispatch(columns);
}

// ---- Folders ----------------------------------------------------------------------------

TelvaAFSNodeFolderNodeObjectBase::TelvaAFSNodeFolderNodeObjectBase(const TelvaAFSNode* node,
                                                                   const String& label)
    : tree::ObjectWithTelvaAFSNode(const_cast<TelvaAFSNode*>(node)), label(label) {}

TelvaAFSNodeFolderNodeObjectBase::~TelvaAFSNodeFolderNodeObjectBase() {}

// Answered without listing anything: makeChildren makes a folder only after it has seen a child of
// that kind.
bool TelvaAFSNodeFolderNodeObjectBase::hasChildren() { return true; }

// The label given in makeChildren is also the row's name, so rewording a label renames the row.
String TelvaAFSNodeFolderNodeObjectBase::getName() { return label; }

void TelvaAFSNodeFolderNodeObjectBase::setColumnData() {
    // A fixed kind, because the node held here is the one whose children are listed, and its own
    // kind would describe the row above.
    setNodeData("Kind", TclObject("general_folder"));
}

// The acceptor may be null: the folder then has an empty label, makes no children and counts as
// shown. In the initializers the name acceptor means the parameter, so reading it for the base is
// sound although the member is not yet set.
TelvaAFSNodeFolderNodeObject::TelvaAFSNodeFolderNodeObject(const TelvaAFSNode* node,
                                                           ChildTelvaAFSNodeAcceptorBase* acceptor)
    : TelvaAFSNodeFolderNodeObjectBase(node, acceptor != nullptr ? acceptor->getLabel() : String()),
      acceptor(acceptor) {}

TelvaAFSNodeFolderNodeObject::~TelvaAFSNodeFolderNodeObject() {}

void TelvaAFSNodeFolderNodeObject::createChildren() {
    const TelvaAFSNode* node = getTelvaAFSNode();
    if (node == nullptr || acceptor == nullptr) return;
    // Opened before the walk so that all the rows made by this fill share one check of the
    // libraries' readings, also when the folder is filled apart from makeChildren.
    library_manager::DirectoryListing::CheckScope checkOnce;
    // Each child of the node arrives at CreateChildren::push, which filters it and adds its row to
    // this folder.
    impl::CreateChildren create(this, acceptor);
    node->getTelvaAFSNodeUserFriendlyChildren(create);
}

void TelvaAFSNodeFolderNodeObject::getShowFlags(Document* document, bool& showFolder,
                                                bool& showItems) {
    // With no acceptor there is no option pair to ask, so nothing is hidden.
    if (acceptor == nullptr) {
        showFolder = true;
        showItems = true;
        return;
    }
    acceptor->getShowFlags(document, showFolder, showItems);
}

NodeObject* TelvaAFSNodeFolderNodeObject::createOneNodeObject(const TelvaAFSNode* child) const {
    // The general row for a child. Derived folders override this to make richer rows, or answer
    // null to leave the child out.
    return new TelvaAFSNodeObject(child);
}

namespace impl {

// The two options of file folder (class, description): items, folder.
void fileFolderOptions(int fileClass, int description, const OptionID*& items,
                       const OptionID*& folder) {
    typedef Interfaces I;
    // Cleared first, so that a file class without a case leaves both null, which
    // FilesAFSNodeFolder::getShowFlags reads as off. The pointers set below lead to static
    // identifiers, so the caller owns nothing.
    items = folder = nullptr;
    // Any description other than LIBRARY_FILES selects the model options. HEADER_FILE with
    // LIBRARY_FILES gives LibraryViewShowHeaderFiles and its Folder twin; with MODEL_FILES it
    // gives the ModelViewShowHeaderFiles pair.
    bool library = description == LIBRARY_FILES;
    switch (fileClass) {
        case FileAFSNode::HEADER_FILE:
            items = library ? &I::LibraryViewShowHeaderFiles : &I::ModelViewShowHeaderFiles;
            folder =
                library ? &I::LibraryViewShowHeaderFilesFolder : &I::ModelViewShowHeaderFilesFolder;
            break;
        case FileAFSNode::SOURCE_FILE:
            items = library ? &I::LibraryViewShowSourceFiles : &I::ModelViewShowSourceFiles;
            folder =
                library ? &I::LibraryViewShowSourceFilesFolder : &I::ModelViewShowSourceFilesFolder;
            break;
        case FileAFSNode::DOCUMENTATION_FILE:
            items = library ? &I::LibraryViewShowDocumentationFiles
                            : &I::ModelViewShowDocumentationFiles;
            folder = library ? &I::LibraryViewShowDocumentationFilesFolder
                             : &I::ModelViewShowDocumentationFilesFolder;
            break;
        // This class and the next have only a model pair, so the description is not consulted.
        case FileAFSNode::LEARN_REPORT_FILE:
            items = &I::ModelViewShowLearning;
            folder = &I::ModelViewShowLearningFolder;
            break;
        case FileAFSNode::RTL_POWER_FILE:
            items = &I::ModelViewShowRTLPower;
            folder = &I::ModelViewShowRTLPowerFolder;
            break;
        default:
            break;
    }
}

}  // namespace impl

// Replaces the acceptor's answer: all file folders share the node type FileAFSNode, so only the
// template arguments tell which pair of options applies.
template <int FileClass, int Description>
void FilesAFSNodeFolder<FileClass, Description>::getShowFlags(Document* document, bool& showFolder,
                                                              bool& showItems) {
    const impl::OptionID* items;
    const impl::OptionID* folder;
    impl::fileFolderOptions(FileClass, Description, items, folder);
    // The null test comes first and guards the dereference.
    showFolder = folder != nullptr && isOptionOn(document, *folder);
    showItems = items != nullptr && isOptionOn(document, *items);
}

template <int FileClass, int Description>
NodeObject* FilesAFSNodeFolder<FileClass, Description>::createOneNodeObject(
    const TelvaAFSNode* child) const {
    const auto* file = dynamic_cast<const FileAFSNode*>(child);
    // The node type alone does not tell a header from a source, so the file class is tested here.
    // For a unit with one header and two sources, "Model Sources" gets two rows, and the header
    // answers null, which push skips.
    if (file == nullptr || file->getType() != FileClass) return nullptr;
    return impl::createFileRow(file);
}

NodeObject* UnitsAFSNodeFolder::createOneNodeObject(const TelvaAFSNode* child) const {
    // A unit gets a row over both its node and its main file; a child that is no unit falls back
    // to the plain node row.
    if (const auto* unit = dynamic_cast<const UnitAFSNode*>(child))
        return impl::createUnitRow(unit);
    return new TelvaAFSNodeObject(child);
}

// The file folders of the table.
template class FilesAFSNodeFolder<FileAFSNode::HEADER_FILE, LIBRARY_FILES>;
// The template's members are defined in this source file, so each combination used from another
// one must be instantiated here. A new file folder needs a line in this list as well as a case in
// makeChildren.
template class FilesAFSNodeFolder<FileAFSNode::SOURCE_FILE, LIBRARY_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::DOCUMENTATION_FILE, LIBRARY_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::HEADER_FILE, MODEL_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::SOURCE_FILE, MODEL_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::LEARN_REPORT_FILE, MODEL_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::RTL_POWER_FILE, MODEL_FILES>;
template class FilesAFSNodeFolder<FileAFSNode::DOCUMENTATION_FILE, MODEL_FILES>;

// ---- Visitors ---------------------------------------------------------------------------

namespace impl {

// The visits below only ever set flags, so one visitor serves one node: used for a second node, it
// would still report the kinds of the first.
DiscoverChildrenTypes::DiscoverChildrenTypes() {
    for (bool& flag : flags) flag = false;
}

void DiscoverChildrenTypes::visitLibraryAFSNode(const LibraryAFSNode*) { flags[LIBRARIES] = true; }

void DiscoverChildrenTypes::visitBlockDiagramUnitAFSNode(const BlockDiagramUnitAFSNode*) {
    flags[SCHEMATICS] = true;
}

void DiscoverChildrenTypes::visitMBUnitAFSNode(const MBUnitAFSNode*) { flags[MODELS] = true; }

void DiscoverChildrenTypes::visitMifcUnitAFSNode(const MifcUnitAFSNode*) {
    flags[MODEL_INTERFACES] = true;
}

void DiscoverChildrenTypes::visitFileAFSNode(const FileAFSNode* node) {
    // The parent decides between the model and the library folders. The cast of a null parent is
    // null, so a file without a parent counts as a library's.
    bool ofUnit = dynamic_cast<const UnitAFSNode*>(node->getTelvaParent()) != nullptr;
    // A header below a unit sets MODEL_HEADERS, and one lying in a library sets LIBRARY_HEADERS. A
    // file class not listed sets no flag and so brings up no folder.
    switch (node->getType()) {
        case FileAFSNode::HEADER_FILE:
            flags[ofUnit ? MODEL_HEADERS : LIBRARY_HEADERS] = true;
            break;
        case FileAFSNode::SOURCE_FILE:
            flags[ofUnit ? MODEL_SOURCES : LIBRARY_SOURCES] = true;
            break;
        case FileAFSNode::DOCUMENTATION_FILE:
            flags[ofUnit ? MODEL_DOCUMENTATION : LIBRARY_DOCUMENTATION] = true;
            break;
        case FileAFSNode::LEARN_REPORT_FILE:
            // There is no library folder for these reports, so one found outside a unit is passed
            // over.
            if (ofUnit) flags[MODEL_LEARNING] = true;
            break;
        case FileAFSNode::RTL_POWER_FILE:
            if (ofUnit) flags[MODEL_RTL_POWER] = true;
            break;
        default:
            break;
    }
}

void DiscoverChildrenTypes::visitGraphicalSymbolAFSNode(const GraphicalSymbolAFSNode*) {
    flags[SYMBOLS] = true;
}

void DiscoverChildrenTypes::visitPortAFSNode(const PortAFSNode*) { flags[PORTS] = true; }

void DiscoverChildrenTypes::visitSimulationDirectoryAFSNode(const SimulationDirectoryAFSNode*) {
    flags[SIMULATIONS] = true;
}

void GetTelvaAFSNodeName::visitTelvaAFSNode(const TelvaAFSNode* node) {
    result = node->getNodeName();
}

void GetTelvaAFSNodeName::visitPlaceholderTelvaAFSNode(const PlaceholderTelvaAFSNode* node) {
    // A placeholder is named after the node it stands for, and by its own name while it has none.
    // The reference holds that node while its name is read.
    _jyx_telva_object::ConstObjRef<TelvaAFSNode> actual(node->getActual());
    result = actual != nullptr ? actual->getNodeName() : node->getNodeName();
}

void GetTelvaAFSNodeIcon::visitLibraryAFSNode(const LibraryAFSNode*) {
    result = NodeIcons("library");
}

void GetTelvaAFSNodeIcon::visitBlockDiagramUnitAFSNode(const BlockDiagramUnitAFSNode*) {
    result = NodeIcons("block_diagram");
}

void GetTelvaAFSNodeIcon::visitMBUnitAFSNode(const MBUnitAFSNode* node) {
    // The mark is read when the icon is asked for, so a change of it shows once the row is drawn
    // again.
    result = NodeIcons(node->hasErrorMark() ? "model-template-error" : "model-template");
}

void GetTelvaAFSNodeIcon::visitMifcUnitAFSNode(const MifcUnitAFSNode*) {
    result = NodeIcons("mifc");
}

void GetTelvaAFSNodeIcon::visitGraphicalSymbolAFSNode(const GraphicalSymbolAFSNode*) {
    result = NodeIcons("graphical_symbol");
}

void GetTelvaAFSNodeIcon::visitSimulationDirectoryAFSNode(const SimulationDirectoryAFSNode*) {
    result = NodeIcons("simulate");
}

void GetTelvaAFSNodeIcon::visitPortAFSNode(const PortAFSNode* node) {
    // Indexed by the port's sub-kind, so the order must follow that numbering.
    static const char* const kPortIcons[] = {"in_port", "out_port", "inout_port",
                                             "initiator_socket", "target_socket"};
    int subKind = node->getPortSubKind();
    // Sub-kind 1 gives "out_port"; -1 or 5 lies outside the table and gives "undef_port". The
    // bound 5 is the table's length and must grow with it.
    result = NodeIcons(subKind >= 0 && subKind < 5 ? kPortIcons[subKind] : "undef_port");
}

void SetTelvaAFSNodeColumnData::visitTelvaAFSNode(const TelvaAFSNode* node) {
    row->setNodeData("Kind", _jyx_telva_tcl::utl::TclObject(node->getNodeKind()));
}

void SetTelvaAFSNodeColumnData::visitPortAFSNode(const PortAFSNode* node) {
    // The line number goes to the row as a Tcl value for the view's "Line" column.
    row->setNodeData("Line", _jyx_telva_tcl::utl::TclObject(node->getLineNumber()));
}

void CreateChildren::push(const TelvaAFSNode* child) {
    // The acceptor may answer null to refuse the child. The row is made from the node it returns,
    // not from the child passed in.
    const TelvaAFSNode* accepted = acceptor->acceptChild(child);
    if (accepted == nullptr) return;
    // The reference owns the new row until childNode has taken it. A null row, such as that for a
    // file of another class, adds nothing.
    _jyx_telva_object::ObjRef<NodeObject> row(folder->createOneNodeObject(accepted));
    if (row != nullptr) folder->childNode(row);
}

}  // namespace impl

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
