// Node objects (see NodeObject.h).
#include "dynamic_tree/NodeObject.h"

#include <typeinfo>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/SelectionModel.h"
#include "tcl/blt/BltTreeApi.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// A new object belongs to no row: with serial -1 and no token, getNode answers null until setNode
// is called.
NodeObject::NodeObject()
    : childrenCreated(false),
      visibility(ALWAYS_VISIBLE),
      invisibleRootRecord(nullptr),
      nodeSerial(-1),
      nodeToken(nullptr),
      updateKeyAsked(false) {}

NodeObject::~NodeObject() {
    // This must come before treeObject is cleared. Without the tree object the call returns early,
    // and the list would keep an entry pointing to a destroyed object.
    removeFromInvisibleRootsList();
    treeObject = nullptr;
    logicalParent = nullptr;
}

// ---- What row classes override -----------------------------------------------------------

String NodeObject::getName() { return String(); }

// Creating and probing share makeChildren: false asks it to make the children, true only whether
// there are some. A row class can thus override that one method to serve both.
void NodeObject::createChildren() { makeChildren(false); }

bool NodeObject::hasChildren() { return makeChildren(true); }

void NodeObject::setColumnData() { setNodeData("Kind", TclObject("unknown")); }

void NodeObject::doOnClose() {}

bool NodeObject::makeChildren(bool) { return false; }

String NodeObject::getLabel() { return getName(); }

NodeIcons NodeObject::getIcon() { return NodeIcons(); }

String NodeObject::getUpdateKey() { return String(); }

// ---- Identity and lookup ---------------------------------------------------------------------

String NodeObject::getClassName() const { return String(typeid(*this).name()); }

bool NodeObject::isOfSameClass(const NodeObject* other) const {
    return other != nullptr && getClassName() == other->getClassName();
}

bool NodeObject::isOfSameKind(NodeObject* other) {
    if (other == nullptr) return false;
    TclObject kind = getNodeData("Kind");
    TclObject otherKind = other->getNodeData("Kind");
    // Two rows that both carry the base class's "unknown" do not count as the same kind, although
    // their values are equal.
    return kind == otherKind && !(kind.getString() == String("unknown"));
}

Blt_TreeNode NodeObject::getNode() const {
    TreeObject* tree = treeObject;
    if (tree == nullptr || nodeSerial < 0) return nullptr;
    Blt_Tree token = tree->getToken();
    // A serial number has meaning only within its own tree. If the tree object now has another
    // token, the same number could name an unrelated row, so the lookup is refused.
    if (token == nullptr || token != nodeToken) return nullptr;
    return Blt_TreeGetNode(token, unsigned(nodeSerial));
}

bool NodeObject::isInView() const {
    TreeObject* tree = treeObject;
    Blt_TreeNode node = getNode();
    // A non-null node implies a non-null tree object, since getNode checks it, so tree needs no
    // test of its own.
    return node != nullptr && tree->isInView(unsigned(Blt_TreeNodeId(node)));
}

int NodeObject::getNodeId() const {
    Blt_TreeNode node = getNode();
    return node == nullptr ? -1 : int(Blt_TreeNodeId(node));
}

Blt_TreeNode NodeObject::getLogicalParentNode() const {
    NodeObject* parent = logicalParent;
    return parent == nullptr ? nullptr : parent->getNode();
}

void NodeObject::setNode(Blt_Tree token, Blt_TreeNode node) {
    // Token and serial are set and cleared together, so a detached object never keeps half of an
    // old position.
    nodeToken = node == nullptr ? nullptr : token;
    nodeSerial = node == nullptr ? -1 : int64_t(Blt_TreeNodeId(node));
}

TreeObject* NodeObject::getLiveTreeObject() const {
    TreeObject* tree = treeObject;
    return tree != nullptr && tree->getToken() != nullptr ? tree : nullptr;
}

NodeObject* NodeObject::getNodeObjectByID(Document* document, int number) {
    if (document == nullptr) return nullptr;
    return Node(document, number).getNodeObject();
}

NodeObject* NodeObject::getNodeObjectByID(TreeObject* treeObject, int number) {
    if (treeObject == nullptr) return nullptr;
    // The lookup goes through the document's tree, not through this tree object's own token.
    return getNodeObjectByID(treeObject->document.operator->(), number);
}

NodeObject* NodeObject::getSingleSelection(Document* document) {
    if (document == nullptr) return nullptr;
    auto* model = dynamic_cast<_jyx_telva_object::SelectionModel*>(
        document->getModel(_jyx_telva_object::SelectionModel::ID));
    if (model == nullptr) return nullptr;
    return dynamic_cast<NodeObject*>(model->getSingleSelection());
}

// ---- Row data
// ------------------------------------------------------------------------------------

TclObject NodeObject::getNodeData(const char* key) { return Node(this).getColumnData(key); }

void NodeObject::setNodeData(const char* key, const TclObject& value) {
    Node(this).setNodeData(key, value);
}

Blt_TreeNode NodeObject::childNode(NodeObject* child) { return Node(this).childNode(child); }

Blt_TreeNode NodeObject::childNode(const String& name, NodeObject* child) {
    return Node(this).childNode(name, child);
}

// ---- Tree bookkeeping ----------------------------------------------------------------------

// An object that changes trees leaves the old tree's invisible-root list
// (when that tree object still lives; a dead one freed its entries).
void NodeObject::setTreeObject(TreeObject* tree) {
    if (treeObject.operator->() == tree) return;
    removeFromInvisibleRootsList();
    // The call above returns early when the old tree object is gone and then leaves the pointer
    // set. Clearing it here keeps a freed entry from being used with the new tree.
    invisibleRootRecord = nullptr;
    treeObject = tree;
}

void NodeObject::initFromParent(const Node& parent) {
    setTreeObject(parent.tree.getTreeObject());
    // Until setNode is called again, the object stands on its parent's row, so getNode and the row
    // data methods reach the parent's node.
    setNode(parent.tree.token, parent.node);
    NodeObject* parentObject = parent.getNodeObject();
    if (logicalParent.operator->() != parentObject) logicalParent = parentObject;
}

void NodeObject::updateChildren() {
    // Rows whose children were never made are skipped, so an update does not fill them.
    if (!childrenCreated || getLiveTreeObject() == nullptr) return;
    // Filling runs program code that may release this object. The reference keeps it alive until
    // the fill returns.
    ObjRef<NodeObject> keep(this);
    _jyx_telva_document::tcl::DisableFlipFlop hold;
    Node(this).createChildren(this);
}

void NodeObject::updateView() {
    if (isHiddenCode(visibility)) return;
    ObjRef<TreeObject> tree(getLiveTreeObject());
    if (tree == nullptr) return;
    ObjRef<NodeObject> keep(this);
    if (!updateKeyAsked) {
        // Set before getUpdateKey runs, so a nested updateView does not register the row twice. A
        // null key is not asked for again either.
        updateKeyAsked = true;
        String key = getUpdateKey();
        if (!key.isNull()) UpdateTreeCommand::registerRow(this, key);
    }
    setColumnData();
    // The resolver runs after setColumnData, so it sees the row's own values and can replace them.
    // The icons below follow the same order: the row's first, then the resolver's changes, then
    // the widget.
    if (ObjRef<ColumnDataResolver> resolver = tree->columnDataResolver) {
        resolver->resolveColumnData(this);
    }
    NodeIcons icons = getIcon();
    if (ObjRef<IconResolver> resolver = tree->iconResolver) resolver->resolveIcon(this, icons);
    Node(this).setIcons(icons);
    String label;
    if (ObjRef<LabelResolver> resolver = tree->labelResolver) label = resolver->resolveLabel(this);
    // The resolver's answer wins and the row's own label is the fallback. If both are null, the
    // label in the widget stays as it is.
    if (label.isNull()) label = getLabel();
    if (!label.isNull()) Node(this).setLabel(label);
}

void NodeObject::removeChildren() {
    removeFromInvisibleRootsList();
    Node(this).removeChildren();
    // With the flag cleared, updateChildren does nothing for this row until its children have been
    // made again.
    childrenCreated = false;
}

// ---- Invisible roots -------------------------------------------------------------------------

void NodeObject::addAsInvisibleRoot(TreeObject::Where where) {
    TreeObject* tree = treeObject;
    if (tree == nullptr) return;
    removeFromInvisibleRootsList();
    int size = Node(this).getSubtreeSize();
    // The size counts the row itself, so 1 means no descendants and no entry is made. A row with
    // four childless children has size 5 and is entered with weight 4.
    if (size < 2) return;
    invisibleRootRecord = new TreeObject::InvisibleRootRecord(*tree, this, size - 1, where);
}

void NodeObject::removeFromInvisibleRootsList() {
    TreeObject* tree = treeObject;
    if (tree == nullptr || invisibleRootRecord == nullptr) return;
    invisibleRootRecord->unlink(*tree);
    // The entry must not be used after unlink. The null pointer also makes a second call harmless.
    invisibleRootRecord = nullptr;
}

void NodeObject::updateInvisibleRootWeight() {
    TreeObject* tree = treeObject;
    if (tree == nullptr || invisibleRootRecord == nullptr) return;
    int size = Node(this).getSubtreeSize();
    // A row that has lost its last descendant leaves the list instead of staying with weight 0.
    if (size < 2) {
        removeFromInvisibleRootsList();
        return;
    }
    invisibleRootRecord->update(*tree, this, size - 1);
}

void NodeObject::takeOverInvisibleRoot(NodeObject* previous) {
    if (previous == nullptr) return;
    TreeObject* tree = treeObject;
    // When previous is this object the transfer is skipped, as the removal below would drop the
    // very entry to be kept. Only its weight is then refreshed.
    if (previous != this && tree != nullptr) {
        removeFromInvisibleRootsList();
        // An entry belongs to the list of the object's own tree object.
        if (previous->invisibleRootRecord != nullptr && previous->treeObject.operator->() == tree) {
            invisibleRootRecord = previous->invisibleRootRecord;
            // Ownership moves with the pointer. If previous kept it, its destructor would unlink
            // the entry that now belongs to this object.
            previous->invisibleRootRecord = nullptr;
            invisibleRootRecord->nodeObject = this;
        }
    }
    if (invisibleRootRecord != nullptr) updateInvisibleRootWeight();
}

void NodeObject::takeOverAsInvisibleRoot(NodeObject* previous, TreeObject::Where where) {
    if (treeObject.operator->() == nullptr) return;
    if (previous != nullptr) {
        takeOverInvisibleRoot(previous);
        // An inherited entry is kept and where is ignored. A new entry is added only if there was
        // none to take over, or if the weight update dropped it.
        if (invisibleRootRecord != nullptr) return;
    }
    addAsInvisibleRoot(where);
}

// ---- The two framework classes -------------------------------------------------------------

DefaultNodeObject::~DefaultNodeObject() {}

PlaceholderNodeObject::PlaceholderNodeObject(Blt_Tree token, Blt_TreeNode target)
    : targetSerial(target == nullptr ? -1 : int64_t(Blt_TreeNodeId(target))),
      targetToken(target == nullptr ? nullptr : token) {
    // Replaces the ALWAYS_VISIBLE that the base constructor has set.
    visibility = SUBTREE_HIDDEN;
}

void PlaceholderNodeObject::createChildren() {}

bool PlaceholderNodeObject::hasChildren() { return false; }

Blt_TreeNode PlaceholderNodeObject::getTarget() const {
    TreeObject* tree = treeObject;
    if (tree == nullptr || targetSerial < 0) return nullptr;
    Blt_Tree token = tree->getToken();
    if (token == nullptr || token != targetToken) return nullptr;
    return Blt_TreeGetNode(token, unsigned(targetSerial));
}

bool PlaceholderNodeObject::operator==(const NodeObject& other) const {
    auto* placeholder = dynamic_cast<const PlaceholderNodeObject*>(&other);
    // The exact types must match, so a placeholder never equals an object of a class derived from
    // it. Two placeholders without a target are equal, both holding -1 and a null token.
    return placeholder != nullptr && typeid(*placeholder) == typeid(*this) &&
           placeholder->targetSerial == targetSerial && placeholder->targetToken == targetToken;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
