// The rows of the library tree: one node row per library node
// (library_manager/TelvaAFSNode.h), which never lists its node's children
// itself but sorts them into folder rows, one per kind of child present.
//
// Folder table (fixed order; a node row makes the folder of each row whose
// kind is among its node's user-friendly children; "show" and "folder" are
// the two options of the folder, LibraryInterfaces.h):
//
// clang-format off
//   #  label                 made for a child that is            rows        show / folder option
//   1  "Libraries"           a library                           libraries   none: always shown,
//                                                                            never drawn
//   2  "C++ Header Files"    a header file, parent no unit       files       LibraryViewShowHeaderFiles
//   3  "C++ Sources"         a source file, parent no unit       files       LibraryViewShowSourceFiles
//   4  "Documentation"       a documentation file, no unit       files       LibraryViewShowDocumentationFiles
//   5  "Model Header Files"  a header file of a unit             files       ModelViewShowHeaderFiles
//   6  "Model Sources"       a source file of a unit             files       ModelViewShowSourceFiles
//   7  "Learned Model"       a learning report of a unit         files       ModelViewShowLearning
//   8  "RTL Power"           an RTL power file of a unit         files       ModelViewShowRTLPower
//   9  "Documentation"       a documentation file of a unit      files       ModelViewShowDocumentationFiles
//  10  "Schematics"          a block-diagram unit                units       LibraryViewShowSchematics
//  11  "Models"              a model unit (".mb")                units       LibraryViewShowModels
//  12  "Model Interfaces"    a model interface unit (".mifc")    units       LibraryViewShowModelInterfaces
//  13  "Ports"               a port                              node rows   ModelViewShowPorts
//  14  "Graphical Symbols"   a graphical symbol                  node rows   ModelViewShowSymbols
//  15  "HDL Simulations"     a simulation directory              node rows   ModelViewShowSimulationDirectories
// clang-format on
//
// Files of class "other", learning reports and RTL power files lying in a
// library, the root, plain units and side objects and placeholders bring
// no folder and are never shown. A folder lists the children of its node
// that its acceptor takes, in the namespace's order; the tree installs no
// sorter of its own.
//
// Showing: the details filter (ui/filtering/DetailsFilter.h) asks each
// folder getShowFlags with the tree's filtering document: items not shown
// hides the folder and its rows; items shown without the folder lifts the
// rows under the folder's parent; both draw the folder with its rows. An
// option that is missing, or no document, reads as off.
//
// Names, labels, icons and columns of a node row:
//
// clang-format off
//   node                       icon                                        columns
//   library                    "library"                                   Kind = its kind key
//   block-diagram unit         "block_diagram"                             Kind
//   model unit                 "model-template", "model-template-error"    Kind
//                              while the unit carries its error mark
//   model interface unit       "mifc"                                      Kind
//   graphical symbol           "graphical_symbol"                          Kind
//   simulation directory       "simulate"                                  Kind
//   port, by sub kind 0..4     "in_port" "out_port" "inout_port"           Line = its line only
//                              "initiator_socket" "target_socket";
//                              any other "undef_port"
//   file, root, placeholder    no icon of its own                          Kind
//   no node                    one empty icon name                         nothing
// clang-format on
//
// The name, also the label and the key among siblings, is the node's name
// (a placeholder's: its live actual node's, else its own); a row without a
// node has a null name.
//
// Lifetime: every makeChildren makes new folder rows and every folder new
// rows (the tree reuses entries by name, logical parent and class). A row
// or a folder references its node while it lives, a folder its acceptor.
// Nothing is cached: each opening walks the namespace children again. A
// fill asks once whether a library's directory reading is still current
// (DirectoryListing::CheckScope), not once per unit.
//
// Main thread only; the walks read the disk and may evaluate Tcl.
#ifndef UI_LIBRARY_LIBRARYNODEOBJECTS_H
#define UI_LIBRARY_LIBRARYNODEOBJECTS_H

#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "library_manager/LibraryNodes.h"
#include "library_manager/MBUnit.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "object/Object.h"
// RowMixins.h holds TypePointer values, whose references need TypesData.
#include "types/TypesData.h"
#include "ui/library/LibraryInterfaces.h"
#include "ui/tree/RowMixins.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

typedef _jyx_telva_utl::String String;
typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;
typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;
typedef library_manager::TelvaAFSNode TelvaAFSNode;

// The row of one library node (see the top).
class TelvaAFSNodeObject : public tree::ObjectWithTelvaAFSNode {
  public:
    // `node` may be null: a row without children, name or columns.
    explicit TelvaAFSNodeObject(const TelvaAFSNode* node);
    ~TelvaAFSNodeObject() override;

    // Without a registered library manager: false and nothing made.
    // Otherwise the folders of the kinds present, in table order; in
    // check-only mode true at the first kind present, nothing made.
    bool makeChildren(bool onlyCheck) override;
    NodeIcons getIcon() override;
    String getLabel() override;
    void setColumnData() override;
    String getName() override;

    // Makes the acceptor of NodeClass with `label`, the folder FolderClass
    // over this row's node with that acceptor, and adds the folder under
    // this row.
    template <class NodeClass, class FolderClass>
    void createTelvaAFSFolder(const String& label);

    // The node as the library manager gave it.
    const TelvaAFSNode* getNode() const { return getTelvaAFSNode(); }
};

// ---- Acceptors ------------------------------------------------------------------------

// Picks the children of one kind for a folder and knows the folder's two
// options.
class ChildTelvaAFSNodeAcceptorBase : public _jyx_telva_object::DefaultObject, public Interfaces {
  public:
    explicit ChildTelvaAFSNodeAcceptorBase(const String& label) : label(label) {}
    ~ChildTelvaAFSNodeAcceptorBase() override;

    // The child when the folder lists it; null otherwise.
    virtual const TelvaAFSNode* acceptChild(const TelvaAFSNode* child) const = 0;
    // Sets the two flags from the options of its kind in `document`.
    virtual void getShowFlags(Document* document, bool& showFolder, bool& showItems) const = 0;

    const String& getLabel() const { return label; }

  private:
    String label;
};

// The acceptor of the nodes of NodeClass (subclasses included). Made for
// LibraryAFSNode (no option: folder never drawn, items always shown),
// FileAFSNode (its folders read their own options), BlockDiagramUnitAFSNode,
// MBUnitAFSNode, MifcUnitAFSNode, PortAFSNode, GraphicalSymbolAFSNode and
// SimulationDirectoryAFSNode.
template <class NodeClass>
class ChildTelvaAFSNodeAcceptor : public ChildTelvaAFSNodeAcceptorBase {
  public:
    explicit ChildTelvaAFSNodeAcceptor(const String& label)
        : ChildTelvaAFSNodeAcceptorBase(label) {}
    const TelvaAFSNode* acceptChild(const TelvaAFSNode* child) const override {
        return dynamic_cast<const NodeClass*>(child) != nullptr ? child : nullptr;
    }
    void getShowFlags(Document* document, bool& showFolder, bool& showItems) const override;
};

// ---- Folders --------------------------------------------------------------------------

// A folder row: groups children of one kind of the node of the row above.
class TelvaAFSNodeFolderNodeObjectBase : public tree::ObjectWithTelvaAFSNode, public Interfaces {
  public:
    typedef library::Interfaces::Document Document;
    TelvaAFSNodeFolderNodeObjectBase(const TelvaAFSNode* node, const String& label);
    ~TelvaAFSNodeFolderNodeObjectBase() override;

    void createChildren() override = 0;
    // Always true: a folder exists only when a child of its kind does.
    bool hasChildren() override;
    // The label.
    String getName() override;
    // "Kind" = "general_folder".
    void setColumnData() override;
    // Both flags start true; the folder sets them from its options.
    virtual void getShowFlags(Document* document, bool& showFolder, bool& showItems) = 0;

  protected:
    String label;
};

// A folder listing the children its acceptor takes.
class TelvaAFSNodeFolderNodeObject : public TelvaAFSNodeFolderNodeObjectBase {
  public:
    // The label is the acceptor's; `acceptor` (may be null: nothing listed)
    // is held.
    TelvaAFSNodeFolderNodeObject(const TelvaAFSNode* node, ChildTelvaAFSNodeAcceptorBase* acceptor);
    ~TelvaAFSNodeFolderNodeObject() override;

    // Nothing without a node or an acceptor; else one row per accepted
    // child, in the namespace's order.
    void createChildren() override;
    // The acceptor's answer; both true without one.
    void getShowFlags(Document* document, bool& showFolder, bool& showItems) override;
    // A new row for an accepted child, or null: a node row here.
    virtual NodeObject* createOneNodeObject(const TelvaAFSNode* child) const;

    ChildTelvaAFSNodeAcceptorBase* getAcceptor() const { return acceptor; }

  private:
    _jyx_telva_object::ObjRef<ChildTelvaAFSNodeAcceptorBase> acceptor;
};

// A folder of the files of one class (FileAFSNode::FileType) of a library
// or of a model unit; rows 2 to 9 of the table.
template <int FileClass, int Description>
class FilesAFSNodeFolder : public TelvaAFSNodeFolderNodeObject {
  public:
    FilesAFSNodeFolder(const TelvaAFSNode* node, ChildTelvaAFSNodeAcceptorBase* acceptor)
        : TelvaAFSNodeFolderNodeObject(node, acceptor) {}
    // Its own two options (the table); the acceptor is not asked.
    void getShowFlags(Document* document, bool& showFolder, bool& showItems) override;
    // A file row for a file node of exactly its class; null otherwise.
    NodeObject* createOneNodeObject(const TelvaAFSNode* child) const override;
};

// A folder of units: unit rows over units, node rows over anything else.
class UnitsAFSNodeFolder : public TelvaAFSNodeFolderNodeObject {
  public:
    using TelvaAFSNodeFolderNodeObject::TelvaAFSNodeFolderNodeObject;
    NodeObject* createOneNodeObject(const TelvaAFSNode* child) const override;
};

namespace impl {

// Which of the fifteen folders a node's children call for (see the top).
class DiscoverChildrenTypes : public library_manager::TelvaAFSNodeVisitor {
  public:
    enum Folder {
        LIBRARIES,
        LIBRARY_HEADERS,
        LIBRARY_SOURCES,
        LIBRARY_DOCUMENTATION,
        MODEL_HEADERS,
        MODEL_SOURCES,
        MODEL_LEARNING,
        MODEL_RTL_POWER,
        MODEL_DOCUMENTATION,
        SCHEMATICS,
        MODELS,
        MODEL_INTERFACES,
        PORTS,
        SYMBOLS,
        SIMULATIONS,
        FOLDER_COUNT
    };
    DiscoverChildrenTypes();
    void visitLibraryAFSNode(const library_manager::LibraryAFSNode* node) override;
    void visitBlockDiagramUnitAFSNode(
        const library_manager::BlockDiagramUnitAFSNode* node) override;
    void visitMBUnitAFSNode(const library_manager::MBUnitAFSNode* node) override;
    void visitMifcUnitAFSNode(const library_manager::MifcUnitAFSNode* node) override;
    void visitFileAFSNode(const library_manager::FileAFSNode* node) override;
    void visitGraphicalSymbolAFSNode(const library_manager::GraphicalSymbolAFSNode* node) override;
    void visitPortAFSNode(const library_manager::PortAFSNode* node) override;
    void visitSimulationDirectoryAFSNode(
        const library_manager::SimulationDirectoryAFSNode* node) override;

    bool flags[FOLDER_COUNT];
};

// The name of a node (the placeholder rule of the top).
class GetTelvaAFSNodeName : public library_manager::TelvaAFSNodeVisitor {
  public:
    void visitTelvaAFSNode(const TelvaAFSNode* node) override;
    void visitPlaceholderTelvaAFSNode(
        const library_manager::PlaceholderTelvaAFSNode* node) override;
    String result;
};

// The label: the name.
class GetTelvaAFSNodeLabel : public GetTelvaAFSNodeName {};

// The icons of the table of the top.
class GetTelvaAFSNodeIcon : public library_manager::TelvaAFSNodeVisitor {
  public:
    void visitLibraryAFSNode(const library_manager::LibraryAFSNode* node) override;
    void visitBlockDiagramUnitAFSNode(
        const library_manager::BlockDiagramUnitAFSNode* node) override;
    void visitMBUnitAFSNode(const library_manager::MBUnitAFSNode* node) override;
    void visitMifcUnitAFSNode(const library_manager::MifcUnitAFSNode* node) override;
    void visitGraphicalSymbolAFSNode(const library_manager::GraphicalSymbolAFSNode* node) override;
    void visitSimulationDirectoryAFSNode(
        const library_manager::SimulationDirectoryAFSNode* node) override;
    void visitPortAFSNode(const library_manager::PortAFSNode* node) override;
    NodeIcons result;
};

// Writes the columns of a node row into its entry.
class SetTelvaAFSNodeColumnData : public library_manager::TelvaAFSNodeVisitor {
  public:
    explicit SetTelvaAFSNodeColumnData(NodeObject* row) : row(row) {}
    void visitTelvaAFSNode(const TelvaAFSNode* node) override;
    void visitPortAFSNode(const library_manager::PortAFSNode* node) override;
    NodeObject* row;
};

// The row of a file of a file folder, and of a unit of a units folder
// (LibraryFileRows.h); new objects for the caller.
NodeObject* createFileRow(const library_manager::FileAFSNode* file);
NodeObject* createUnitRow(const library_manager::UnitAFSNode* unit);

// Feeds a folder's rows: accepted children, one row each.
class CreateChildren : public TelvaAFSNode::NodeOutIterator {
  public:
    CreateChildren(TelvaAFSNodeFolderNodeObject* folder,
                   const ChildTelvaAFSNodeAcceptorBase* acceptor)
        : folder(folder), acceptor(acceptor) {}
    void push(const TelvaAFSNode* child) override;
    TelvaAFSNodeFolderNodeObject* folder;
    const ChildTelvaAFSNodeAcceptorBase* acceptor;
};

}  // namespace impl

// The options of each acceptor (LibraryNodeObjects.cc).
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::LibraryAFSNode>::getShowFlags(
    Document* document, bool& showFolder, bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::FileAFSNode>::getShowFlags(Document* document,
                                                                           bool& showFolder,
                                                                           bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::BlockDiagramUnitAFSNode>::getShowFlags(
    Document* document, bool& showFolder, bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::MBUnitAFSNode>::getShowFlags(Document* document,
                                                                             bool& showFolder,
                                                                             bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::MifcUnitAFSNode>::getShowFlags(
    Document* document, bool& showFolder, bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::PortAFSNode>::getShowFlags(Document* document,
                                                                           bool& showFolder,
                                                                           bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::GraphicalSymbolAFSNode>::getShowFlags(
    Document* document, bool& showFolder, bool& showItems) const;
template <>
void ChildTelvaAFSNodeAcceptor<library_manager::SimulationDirectoryAFSNode>::getShowFlags(
    Document* document, bool& showFolder, bool& showItems) const;

template <class NodeClass, class FolderClass>
void TelvaAFSNodeObject::createTelvaAFSFolder(const String& label) {
    _jyx_telva_object::ObjRef<FolderClass> folder(
        new FolderClass(getNode(), new ChildTelvaAFSNodeAcceptor<NodeClass>(label)));
    childNode(folder);
}

// The top row of a library browser's tree document (LibraryBrowser.h): a
// node row over the manager's current root (none without a manager).
class LibraryRootNodeObject : public TelvaAFSNodeObject {
  public:
    LibraryRootNodeObject();
    // Takes the registered manager's current root, then makes the folders
    // of its children.
    bool makeChildren(bool onlyCheck) override;
};

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_LIBRARY_LIBRARYNODEOBJECTS_H
