// Rows of a browser tree (see Node.h).
#include "dynamic_tree/Node.h"

#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/SiblingOrder.h"
#include "dynamic_tree/TreeCommands.h"
#include "object/Object.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/Exception.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

_jyx_telva_utl::LocalVariable<Node*> Node::currentNode(nullptr);

namespace {

const char* const kNodeObjectKey = "NodeObject";
const char* const kInsertionLabel = "+++insertion+++";
// Walks of logical parents follow BLT parents after this many steps.
const int kLogicalWalkLimit = 1024;

Tcl_Interp* currentInterp() { return TclObject::getInterpreter(); }

// The node value, or null when it (or anything needed to read it) is
// missing. The existence test first: a missing key would leave an error in
// the interpreter.
TclObject readValue(Blt_Tree token, Blt_TreeNode node, const char* key) {
    Tcl_Interp* interp = currentInterp();
    if (token == nullptr || node == nullptr || interp == nullptr) return TclObject();
    if (!Blt_TreeValueExists(token, node, key)) return TclObject();
    Tcl_Obj* value = nullptr;
    if (Blt_TreeGetValue(interp, token, node, key, &value) != TCL_OK) return TclObject();
    return TclObject(value);
}

// The serial numbers of the children of `parent`, in order.
std::vector<unsigned> childSerials(Blt_TreeNode parent) {
    std::vector<unsigned> serials;
    for (Blt_TreeNode child = Blt_TreeFirstChild(parent); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        serials.push_back(Blt_TreeNodeId(child));
    }
    return serials;
}

// Whether sibling `a` stands before sibling `b`.
bool comesBefore(Blt_TreeNode a, Blt_TreeNode b) {
    for (Blt_TreeNode at = Blt_TreeNextSibling(a); at != nullptr; at = Blt_TreeNextSibling(at)) {
        if (at == b) return true;
    }
    return false;
}

bool isAncestorOrSelf(Blt_TreeNode ancestor, Blt_TreeNode node) {
    for (Blt_TreeNode at = node; at != nullptr; at = Blt_TreeNodeParent(at)) {
        if (at == ancestor) return true;
    }
    return false;
}

const char* classNameOf(const NodeObject* object) { return typeid(*object).name(); }

// ---- The rows being filled ---------------------------------------------------------------------

// The children of a row being filled, by label: serial numbers in the order
// the rows entered the row (its children when the fill began, then rows
// made in it or moved into it). Entries of rows that left the row or were
// deleted are skipped when read.
class ChildIndex {
  public:
    explicit ChildIndex(Blt_TreeNode parent) {
        for (Blt_TreeNode child = Blt_TreeFirstChild(parent); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            add(child);
        }
    }
    void add(Blt_TreeNode child) {
        byLabel[Blt_TreeNodeLabel(child)].push_back(Blt_TreeNodeId(child));
    }
    const std::vector<unsigned>* find(const char* label) const {
        auto found = byLabel.find(label);
        return found == byLabel.end() ? nullptr : &found->second;
    }

  private:
    std::unordered_map<std::string, std::vector<unsigned>> byLabel;
};

struct RowKey {
    Blt_Tree token;
    unsigned serial;
    bool operator==(const RowKey& other) const {
        return token == other.token && serial == other.serial;
    }
};
struct RowKeyHasher {
    std::size_t operator()(const RowKey& key) const {
        return std::hash<const void*>()(key.token) * 31 + key.serial;
    }
};

std::unordered_map<RowKey, ChildIndex*, RowKeyHasher>& fillingRows() {
    static auto* rows = new std::unordered_map<RowKey, ChildIndex*, RowKeyHasher>;
    return *rows;
}

ChildIndex* indexOf(Blt_Tree token, Blt_TreeNode row) {
    if (row == nullptr) return nullptr;
    auto found = fillingRows().find(RowKey{token, Blt_TreeNodeId(row)});
    return found == fillingRows().end() ? nullptr : found->second;
}

// The answers of "winfo exists" while a fill runs: a widget is asked once
// per outermost fill, not once per row (fillDepth counts the live fills).
int fillDepth = 0;

std::unordered_map<std::string, bool>& checkedWidgets() {
    static auto* widgets = new std::unordered_map<std::string, bool>;
    return *widgets;
}

bool askWidgetExists(const String& path) {
    TclObject command;
    command << "winfo"
            << "exists" << path;
    return command.eval().getBoolean(false);
}

// Registers a row as being filled, with its index, for the life of the
// scope; a row already being filled is refused.
class FillScope {
  public:
    FillScope(Blt_Tree token, Blt_TreeNode row) : key{token, Blt_TreeNodeId(row)}, index(row) {
        refused = !fillingRows().emplace(key, &index).second;
        if (!refused) ++fillDepth;
    }
    ~FillScope() {
        if (refused) return;
        fillingRows().erase(key);
        if (--fillDepth == 0) checkedWidgets().clear();
    }
    FillScope(const FillScope&) = delete;
    FillScope& operator=(const FillScope&) = delete;

    bool refused;

  private:
    RowKey key;
    ChildIndex index;
};

// ---- Entry options of a row being made -------------------------------------------------------

// The options a row's object gives its widget entry while childNode sets
// the row up (icons, label, open button), gathered and sent as one
// `entry configure` when the row is set up. Batches of rows set up inside
// (the row's children) stack on it.
struct EntryBatch {
    Blt_Tree token;
    unsigned serial;
    String widgetPath;
    TclObject options;
    EntryBatch* outer;
};

EntryBatch* activeBatch = nullptr;

// The batch of the row (token, serial) of the widget `path`, or null.
EntryBatch* batchOf(Blt_Tree token, unsigned serial, const String& path) {
    for (EntryBatch* batch = activeBatch; batch != nullptr; batch = batch->outer) {
        if (batch->token == token && batch->serial == serial && batch->widgetPath == path)
            return batch;
    }
    return nullptr;
}

// Sends the batch's options to the entry, when the row and the widget are
// still there. An option the widget refuses would stop the others of one
// command, so after a refusal each option goes alone (as it would have).
void flushBatch(EntryBatch& batch) {
    TclObject options = batch.options;
    batch.options = TclObject();
    int count = options.isNull() ? 0 : options.getElementCount();
    if (count == 0) return;
    Blt_TreeNode row = Blt_TreeGetNode(batch.token, batch.serial);
    if (row == nullptr) return;
    Node node(Tree(batch.token, batch.widgetPath), row);
    if (!node.hiertableExists()) return;
    TclObject command = node.widgetCommand("entry", "configure");
    for (int i = 0; i < count; ++i) command << options.getElement(i);
    if (!command.eval().isNull() || count <= 2) return;
    for (int i = 0; i + 1 < count; i += 2) {
        TclObject single = node.widgetCommand("entry", "configure");
        single << options.getElement(i) << options.getElement(i + 1);
        single.eval();
    }
}

// Gathers the options of one row while it lives; sends them at its end,
// also when an exception passes (as they would have been sent before it).
class EntryBatchScope {
  public:
    EntryBatchScope(Blt_Tree token, unsigned serial, const String& widgetPath)
        : batch{token, serial, widgetPath, TclObject(), activeBatch} {
        activeBatch = &batch;
    }
    ~EntryBatchScope() {
        activeBatch = batch.outer;
        try {
            flushBatch(batch);
        } catch (...) {
            // Widget commands are sent without throwing; nothing may leave a
            // destructor.
        }
    }
    EntryBatchScope(const EntryBatchScope&) = delete;
    EntryBatchScope& operator=(const EntryBatchScope&) = delete;

  private:
    EntryBatch batch;
};

// ---- Sorting -----------------------------------------------------------------------------------

// What a sort needs: the rank of each child in display order (SiblingOrder.h
// decides it; BLT's sort only compares the ranks, a strict total order), and
// the labels the widget shows, read at most once per row while the sorter
// runs (a sort runs no Tcl that could change them).
struct SortContext {
    std::unordered_map<Blt_TreeNode, int> ranks;
    Blt_Tree token;
    std::unordered_map<unsigned, String> viewableLabels;
};

SortContext* activeSort = nullptr;

int compareChildren(Blt_TreeNode* left, Blt_TreeNode* right) {
    SortContext* context = activeSort;
    if (context == nullptr) return 0;
    auto a = context->ranks.find(*left);
    auto b = context->ranks.find(*right);
    if (a == context->ranks.end() || b == context->ranks.end()) return 0;
    return a->second < b->second ? -1 : (a->second > b->second ? 1 : 0);
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

Node::Node(const NodeObject* object) : node(nullptr) {
    if (object == nullptr) return;
    tree = Tree(object->treeObject.operator->());
    node = object->getNode();
}

Node::Node(const NodeObject* object, Blt_TreeNode node) : node(nullptr) {
    if (object == nullptr) return;
    tree = Tree(object->treeObject.operator->());
    if (tree.token != nullptr) this->node = node;
}

Node::Node(const TreeObject* treeObject, int number) : node(nullptr) {
    if (treeObject == nullptr) return;
    tree = Tree::ofDocument(treeObject->document);
    node = getNodeById(tree.token, number);
}

Node::Node(const TreeObject* treeObject) : node(nullptr) {
    if (treeObject == nullptr) return;
    tree = Tree::ofDocument(treeObject->document);
    node = Tree::getRoot(tree.token);
}

Node::Node(_jyx_telva_document::Document* document, int number)
    : tree(Tree::ofDocument(document)), node(getNodeById(tree.token, number)) {}

Node::Node(_jyx_telva_document::Document* document)
    : tree(Tree::ofDocument(document)), node(Tree::getRoot(tree.token)) {}

Node::Node(_jyx_telva_document::Document* document, Blt_TreeNode node)
    : tree(Tree::ofDocument(document)), node(tree.token != nullptr ? node : nullptr) {}

int64_t Node::getSerial() const { return node == nullptr ? -1 : int64_t(Blt_TreeNodeId(node)); }

// ---- Reading -----------------------------------------------------------------------------------

NodeObject* Node::getNodeObject() const {
    if (node == nullptr) return nullptr;
    TreeObject* treeObject = tree.getTreeObject();
    return treeObject == nullptr ? nullptr : treeObject->getRowObject(Blt_TreeNodeId(node));
}

NodeObject* Node::getActualNodeObject() const {
    NodeObject* object = getNodeObject();
    if (auto* placeholder = dynamic_cast<PlaceholderNodeObject*>(object)) {
        return Node(tree, placeholder->getTarget()).getNodeObject();
    }
    return object;
}

String Node::getName() const {
    NodeObject* object = getNodeObject();
    return object == nullptr ? String() : object->getName();
}

String Node::getLabel() const {
    return node == nullptr ? String() : String(Blt_TreeNodeLabel(node));
}

Blt_TreeNode Node::getParent() const {
    return node == nullptr ? nullptr : Blt_TreeNodeParent(node);
}

Blt_TreeNode Node::getLogicalParent() const {
    if (node == nullptr) return nullptr;
    NodeObject* object = getNodeObject();
    return object != nullptr ? object->getLogicalParentNode() : Blt_TreeNodeParent(node);
}

TclObject Node::getColumnData(const char* key) const { return readValue(tree.token, node, key); }

TclObject Node::getRequestedColumnsData(const TclObject& keys) const {
    TclObject values;
    values.makeEmptyList();
    int count = keys.getElementCount();
    for (int i = 0; i < count; ++i) values << getColumnData(keys.getElement(i).getString());
    return values;
}

bool Node::isHiddenNode() const {
    NodeObject* object = getNodeObject();
    return object != nullptr && object->visibility == NODE_HIDDEN;
}

Blt_TreeNode Node::findVisibleParent() const {
    for (Blt_TreeNode at = getParent(); at != nullptr; at = Blt_TreeNodeParent(at)) {
        NodeObject* object = Node(tree, at).getNodeObject();
        if (object != nullptr && isShownCode(object->visibility)) return at;
    }
    return nullptr;
}

int Node::getSubtreeSize() const {
    if (node == nullptr) return 1;
    int size = 0;
    // Blt_TreeNextNode walks the subtree of `node` in pre-order.
    for (Blt_TreeNode at = node; at != nullptr; at = Blt_TreeNextNode(node, at)) ++size;
    return size;
}

TclObject Node::getLogicalPath() const {
    TclObject path;
    path.makeEmptyList();
    NodeObject* object = getNodeObject();
    if (object == nullptr) return path;
    TclObject pair;
    pair << getLabel() << object->getClassName();
    path << pair;
    Blt_TreeNode at = getLogicalParent();
    for (int steps = 0; at != nullptr; ++steps) {
        Node ancestor(tree, at);
        NodeObject* ancestorObject = ancestor.getNodeObject();
        if (ancestorObject == nullptr || ancestor.getParent() == nullptr) break;
        TclObject step;
        step << ancestor.getLabel() << ancestorObject->getClassName();
        path.insert(0, step);
        at = steps < kLogicalWalkLimit ? ancestor.getLogicalParent() : ancestor.getParent();
    }
    return path;
}

String Node::getViewableLogicalPath(char separator) const {
    if (getNodeObject() == nullptr) return String("");
    TclObject labels;
    labels.makeEmptyList();
    labels << getViewableLabel();
    Blt_TreeNode at = getLogicalParent();
    for (int steps = 0; at != nullptr; ++steps) {
        Node ancestor(tree, at);
        if (ancestor.getNodeObject() == nullptr || ancestor.getParent() == nullptr) break;
        labels.insert(0, TclObject(ancestor.getViewableLabel()));
        at = steps < kLogicalWalkLimit ? ancestor.getLogicalParent() : ancestor.getParent();
    }
    TclObject command;
    command << "join" << labels << separator;
    return String(command.eval().getString());
}

// ---- Changing ----------------------------------------------------------------------------------

void Node::setNodeData(const char* key, const TclObject& value) {
    Tcl_Interp* interp = currentInterp();
    if (tree.token == nullptr || node == nullptr || interp == nullptr || key == nullptr) return;
    if (value.isNull()) {
        if (Blt_TreeValueExists(tree.token, node, key)) {
            Blt_TreeUnsetValue(interp, tree.token, node, key);
        }
        return;
    }
    if (Blt_TreeSetValue(interp, tree.token, node, key, value.getTclObj()) != TCL_OK) {
        Tcl_ResetResult(interp);
    }
}

// Attaching an object (rows keep objects only in a tree with a tree
// object, which holds them):
//   1. the current object is the given one: nothing;
//   2. a current object passes its childrenCreated flag to the new one and
//      loses the row's strong reference;
//   3. null: the row has no object any more, its "NodeObject" value goes;
//   4. an object attached to another row leaves that row (an object has
//      one row); the row takes a strong reference, its "NodeObject" value
//      becomes the object's address;
//   5. the object's tree object becomes this tree's, its row this row.
void Node::setNodeObject(NodeObject* object) {
    if (tree.token == nullptr || node == nullptr) return;
    ObjRef<TreeObject> treeObject(tree.getTreeObject());
    if (treeObject == nullptr) return;
    unsigned serial = Blt_TreeNodeId(node);
    NodeObject* current = treeObject->getRowObject(serial);
    if (current == object) return;
    // The objects stay alive through this call whatever the references do.
    ObjRef<NodeObject> keepCurrent(current), keepObject(object);
    if (current != nullptr && object != nullptr) object->childrenCreated = current->childrenCreated;
    if (object == nullptr) {
        treeObject->setRowObject(serial, nullptr);
        setNodeData(kNodeObjectKey, TclObject());
        return;
    }
    Blt_TreeNode otherRow = object->getNode();
    if (otherRow != nullptr && otherRow != node &&
        treeObject->getRowObject(Blt_TreeNodeId(otherRow)) == object) {
        treeObject->setRowObject(Blt_TreeNodeId(otherRow), nullptr);
        Node(tree, otherRow).setNodeData(kNodeObjectKey, TclObject());
    }
    treeObject->setRowObject(serial, object);
    setNodeData(kNodeObjectKey, TclObject(static_cast<long>(reinterpret_cast<uintptr_t>(object))));
    object->setTreeObject(treeObject);
    object->setNode(tree.token, node);
}

void Node::takeChild(Blt_TreeNode child) {
    if (tree.token == nullptr || node == nullptr || child == nullptr) return;
    Blt_TreeNode oldParent = Blt_TreeNodeParent(child);
    if (Blt_TreeMoveNode(tree.token, child, node, nullptr) != TCL_OK) return;
    if (oldParent != node) {
        if (ChildIndex* index = indexOf(tree.token, node)) index->add(child);
    }
}

void Node::moveToVisibleParent(Blt_TreeNode child) {
    Blt_TreeNode visibleParent = findVisibleParent();
    if (visibleParent == nullptr || child == nullptr) return;
    Node(tree, visibleParent).takeChild(child);
}

void Node::markHidden() {
    if (node == nullptr) return;
    if (TreeObject* treeObject = tree.getTreeObject()) {
        treeObject->setMarkedHidden(Blt_TreeNodeId(node), true);
        treeObject->syncHidden(Blt_TreeNodeId(node));
    }
}

void Node::markVisible() {
    if (node == nullptr) return;
    if (TreeObject* treeObject = tree.getTreeObject()) {
        treeObject->setMarkedHidden(Blt_TreeNodeId(node), false);
        treeObject->syncHidden(Blt_TreeNodeId(node));
    }
}

bool Node::isMarkedHidden() const {
    if (node == nullptr) return false;
    TreeObject* treeObject = tree.getTreeObject();
    return treeObject != nullptr && treeObject->isMarkedHidden(Blt_TreeNodeId(node));
}

void Node::updateView() {
    if (NodeObject* object = getNodeObject()) object->updateView();
}

void Node::updateChildren() {
    if (NodeObject* object = getNodeObject()) object->updateChildren();
}

Blt_TreeNode Node::createChildNode(const String& name, NodeObject* object) {
    if (tree.token == nullptr || node == nullptr) return nullptr;
    Blt_TreeNode child = Blt_TreeCreateNode(tree.token, node, name.c_str(), -1);
    if (child == nullptr) return nullptr;
    if (ChildIndex* index = indexOf(tree.token, node)) index->add(child);
    Node(tree, child).setNodeObject(object);
    return child;
}

Blt_TreeNode Node::createInsertionPoint() {
    if (tree.token == nullptr || node == nullptr) return nullptr;
    Blt_TreeNode insertion = Blt_TreeCreateNode(tree.token, node, kInsertionLabel, -1);
    if (insertion != nullptr) Node(tree, insertion).markHidden();
    return insertion;
}

// ---- Finding a child's row --------------------------------------------------------------------

// Child `row` of this row matches when its label is `name` and
//   1. it has an object whose logical parent is `logicalParent` and whose
//      class is `className`: the answer is the row; or
//   2. (no placeholder wanted) its object is a placeholder whose logical
//      parent is `logicalParent` and whose target row has an object of class
//      `className` with that same logical parent: the answer is the target.
Blt_TreeNode Node::matchChild(Blt_TreeNode row, const String& name, Blt_TreeNode logicalParent,
                              bool placeholderWanted, const String& className) const {
    if (row == nullptr || strcmp(Blt_TreeNodeLabel(row), name.c_str()) != 0) return nullptr;
    Node candidate(tree, row);
    NodeObject* object = candidate.getNodeObject();
    if (object == nullptr) return nullptr;
    if (candidate.getLogicalParent() == logicalParent &&
        strcmp(classNameOf(object), className.c_str()) == 0) {
        return row;
    }
    if (placeholderWanted) return nullptr;
    auto* placeholder = dynamic_cast<PlaceholderNodeObject*>(object);
    if (placeholder == nullptr || placeholder->getLogicalParentNode() != logicalParent) {
        return nullptr;
    }
    Node target(tree, placeholder->getTarget());
    NodeObject* targetObject = target.getNodeObject();
    if (targetObject != nullptr && target.getLogicalParent() == logicalParent &&
        strcmp(classNameOf(targetObject), className.c_str()) == 0) {
        return target.node;
    }
    return nullptr;
}

// The first child, in sibling order, that matches (matchChild); null when
// none. While this row is being filled the candidates come from its index;
// otherwise every child is tried in order.
Blt_TreeNode Node::getChildNode(const String& name, Blt_TreeNode logicalParent,
                                bool placeholderWanted, const String& className) const {
    if (tree.token == nullptr || node == nullptr || name.isNull()) return nullptr;
    ChildIndex* index = indexOf(tree.token, node);
    if (index == nullptr) {
        for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            if (Blt_TreeNode answer =
                    matchChild(child, name, logicalParent, placeholderWanted, className)) {
                return answer;
            }
        }
        return nullptr;
    }
    const std::vector<unsigned>* candidates = index->find(name.c_str());
    if (candidates == nullptr) return nullptr;
    Blt_TreeNode firstRow = nullptr, firstAnswer = nullptr;
    for (unsigned serial : *candidates) {
        Blt_TreeNode row = Blt_TreeGetNode(tree.token, serial);
        // Rows that left this row or were deleted since they were indexed.
        if (row == nullptr || Blt_TreeNodeParent(row) != node) continue;
        // Several candidates match only in rare cases (a placeholder and a
        // row for one name): the first in sibling order wins.
        if (firstRow != nullptr && !comesBefore(row, firstRow)) continue;
        if (Blt_TreeNode answer =
                matchChild(row, name, logicalParent, placeholderWanted, className)) {
            firstRow = row;
            firstAnswer = answer;
        }
    }
    return firstAnswer;
}

Blt_TreeNode Node::getChildNode(const String& name, NodeObject* object) const {
    return getChildNode(name, object->getLogicalParentNode(),
                        dynamic_cast<PlaceholderNodeObject*>(object) != nullptr,
                        String(classNameOf(object)));
}

// ---- Making or reusing a child's row ---------------------------------------------------------

Blt_TreeNode Node::childNode(NodeObject* object) {
    if (object == nullptr) return nullptr;
    ObjRef<NodeObject> keep(object);
    object->initFromParent(*this);
    return childNode(object->getName(), object);
}

// Makes or reuses the row C of object O under this row P (object PO):
//   1. nothing without token, name, O or PO;
//   2. O is prepared (initFromParent);
//   3. C is the existing row (getChildNode) or a new one at the end of P;
//   4. under a shown P, C is marked hidden while it is set up;
//   5. O replaces the previous object of C (for a new row, O itself);
//   6. O's code: 4 when PO's is 4 or 2, else the tree's filter's answer (1
//      without filter); a hidden code reaches the widget now;
//   7. O's updateView;
//   8. C's place: a shown O of a hidden P leaves a placeholder in P and
//      moves up; anything else goes to the end of P;
//   9. children: a shown O refreshes them; O with code 3, or 4 with its
//      children made, makes them (so shown grandchildren appear above);
//  10. a shown O gets its open button (code not 2 and hasChildren) and C
//      loses its mark; the widget learns C's final state;
//  11. O takes over the previous object's invisible-root entry (or, with
//      code 4, joins the list at the back).
// Program code runs in steps 2, 6, 7, 9 and 10: C and P are found again by
// serial number after it, and a row deleted meanwhile ends the call.
Blt_TreeNode Node::childNode(const String& name, NodeObject* object) {
    if (tree.token == nullptr || node == nullptr || name.isEmpty() || object == nullptr) {
        return nullptr;
    }
    ObjRef<NodeObject> parentObject(getNodeObject());
    if (parentObject == nullptr) return nullptr;
    ObjRef<NodeObject> keep(object);
    object->initFromParent(*this);
    Blt_Tree token = tree.token;
    unsigned parentSerial = Blt_TreeNodeId(node);
    Blt_TreeNode child = getChildNode(name, object);
    if (child == nullptr) child = createChildNode(name, object);
    if (child == nullptr) return nullptr;
    unsigned childSerial = Blt_TreeNodeId(child);
    ObjRef<TreeObject> treeObject(tree.getTreeObject());
    if (treeObject != nullptr && isShownCode(parentObject->visibility)) {
        treeObject->setMarkedHidden(childSerial, true);
    }
    Node childRow(tree, child);
    ObjRef<NodeObject> previous(childRow.getNodeObject());
    childRow.setNodeObject(object);

    if (parentObject->visibility == SUBTREE_HIDDEN || parentObject->visibility == CHILDREN_HIDDEN) {
        object->visibility = SUBTREE_HIDDEN;
    } else if (treeObject != nullptr && treeObject->visibilityFilter != nullptr) {
        ObjRef<VisibilityFilter> filter(treeObject->visibilityFilter);
        object->visibility = filter->getChildNodeVisibility(object);
    } else {
        object->visibility = ALWAYS_VISIBLE;
    }
    if (treeObject != nullptr && isHiddenCode(object->visibility)) {
        treeObject->syncHidden(childSerial);
    }
    // The entry's options from here to the end go to the widget as one
    // command.
    EntryBatchScope entryOptions(token, childSerial, tree.widgetPath);
    object->updateView();

    node = Blt_TreeGetNode(token, parentSerial);
    child = Blt_TreeGetNode(token, childSerial);
    if (node == nullptr || child == nullptr) return nullptr;
    if (isHiddenCode(parentObject->visibility) && isShownCode(object->visibility)) {
        makePlaceholder(name, child);
    } else {
        takeChild(child);
    }

    if (isShownCode(object->visibility)) {
        object->updateChildren();
    } else if (object->visibility == NODE_HIDDEN ||
               (object->visibility == SUBTREE_HIDDEN && object->childrenCreated)) {
        object->childrenCreated = true;
        object->updateChildren();
    }

    child = Blt_TreeGetNode(token, childSerial);
    if (child == nullptr) return nullptr;
    childRow = Node(tree, child);
    if (isShownCode(object->visibility)) {
        childRow.setOpenable(object->visibility != CHILDREN_HIDDEN && object->hasChildren());
        if (treeObject != nullptr) treeObject->setMarkedHidden(childSerial, false);
    }
    if (treeObject != nullptr) treeObject->syncHidden(childSerial);

    if (parentObject->visibility == SUBTREE_HIDDEN) {
        object->takeOverInvisibleRoot(previous);
    } else if (object->visibility == SUBTREE_HIDDEN) {
        object->takeOverAsInvisibleRoot(previous, TreeObject::BACK);
    } else {
        object->takeOverInvisibleRoot(previous);
    }
    return Blt_TreeGetNode(token, childSerial);
}

// This row P is hidden and its child C shown: P keeps (or gets) a
// placeholder row of C's name, moved to the end of P; C moves to the end of
// P's nearest shown ancestor.
void Node::makePlaceholder(const String& name, Blt_TreeNode child) {
    ObjRef<NodeObject> placeholder(new PlaceholderNodeObject(tree.token, child));
    placeholder->initFromParent(*this);
    Blt_TreeNode row = getChildNode(name, placeholder);
    if (row == nullptr) row = createChildNode(name, placeholder);
    if (row != nullptr) takeChild(row);
    moveToVisibleParent(child);
}

// ---- Filling the children ----------------------------------------------------------------------

// The children algorithm of the file comment. The index of this row lives
// in the fill scope; the production order is kept in the sort context
// instead of node values. An exception of the producer leaves every row in
// place (only the insertion row goes) and passes on.
void Node::createChildren(NodeObject* producer) {
    if (producer == nullptr || tree.token == nullptr || node == nullptr) return;
    FillScope scope(tree.token, node);
    if (scope.refused) return;
    ObjRef<NodeObject> keep(producer);
    Blt_Tree token = tree.token;
    unsigned serial = Blt_TreeNodeId(node);
    Blt_TreeNode insertion = createInsertionPoint();
    if (insertion == nullptr) return;
    unsigned insertionSerial = Blt_TreeNodeId(insertion);
    try {
        producer->createChildren();
    } catch (...) {
        node = Blt_TreeGetNode(token, serial);
        insertion = Blt_TreeGetNode(token, insertionSerial);
        if (insertion != nullptr) Node(tree, insertion).remove();
        throw;
    }
    node = Blt_TreeGetNode(token, serial);
    if (node == nullptr) return;
    insertion = Blt_TreeGetNode(token, insertionSerial);
    if (insertion != nullptr && Blt_TreeNodeParent(insertion) == node) {
        removeChildrenUpTo(insertion);
    } else if (insertion != nullptr) {
        Node(tree, insertion).remove();
    }

    std::vector<Blt_TreeNode> produced;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        produced.push_back(child);
    }
    sortChildren(produced);
}

void Node::sortChildren(const std::vector<Blt_TreeNode>& production) {
    if (tree.token == nullptr || node == nullptr) return;
    std::vector<SiblingEntry> entries;
    std::vector<Blt_TreeNode> nodes;
    for (Blt_TreeNode child : production) {
        if (Blt_TreeNodeParent(child) != node) continue;
        entries.push_back(
            SiblingEntry{Node(tree, child).getActualNodeObject(), static_cast<int>(nodes.size())});
        nodes.push_back(child);
    }
    if (entries.size() < 2) return;
    ObjRef<Sorter> sorter;
    if (TreeObject* treeObject = tree.getTreeObject()) sorter = treeObject->sorter;
    SortContext context;
    context.token = tree.token;
    _jyx_telva_utl::Local<Node*> sorting(currentNode, this);
    SortContext* outer = activeSort;
    activeSort = &context;
    orderSiblings(sorter, entries);
    activeSort = outer;
    for (std::size_t rank = 0; rank < entries.size(); ++rank)
        context.ranks[nodes[entries[rank].position]] = static_cast<int>(rank);
    // When the children already stand in that order (no sorter, or one that
    // leaves them as they are), BLT and the widget are told nothing.
    std::size_t rank = 0;
    Blt_TreeNode child = Blt_TreeFirstChild(node);
    while (child != nullptr && rank < entries.size() && child == nodes[entries[rank].position]) {
        child = Blt_TreeNextSibling(child);
        ++rank;
    }
    if (child == nullptr && rank == entries.size()) return;
    activeSort = &context;
    Blt_TreeSortNode(tree.token, node, compareChildren);
    activeSort = outer;
}

// ---- Removing rows -----------------------------------------------------------------------------

void Node::removeChildren() {
    if (node != nullptr) removeChildrenStartingWith(Blt_TreeFirstChild(node));
}

void Node::remove() {
    if (tree.token == nullptr || node == nullptr) return;
    removeChildren();
    TreeObject* treeObject = tree.getTreeObject();
    setNodeObject(nullptr);
    if (treeObject != nullptr) treeObject->forgetRow(Blt_TreeNodeId(node));
    Blt_TreeDeleteNode(tree.token, node);
    node = nullptr;
}

void Node::removeChildrenStartingWith(Blt_TreeNode child) { removeSiblings(child, true); }

void Node::removeChildrenUpTo(Blt_TreeNode child) { removeSiblings(child, false); }

// The rows are collected first (by serial number), then each one's subtree
// loses its objects before the node is deleted with its subtree: the rows'
// references would otherwise never be released.
void Node::removeSiblings(Blt_TreeNode child, bool forward) {
    if (tree.token == nullptr || child == nullptr) return;
    std::vector<unsigned> serials;
    for (Blt_TreeNode at = child; at != nullptr;
         at = forward ? Blt_TreeNextSibling(at) : Blt_TreePrevSibling(at)) {
        serials.push_back(Blt_TreeNodeId(at));
    }
    TreeObject* treeObject = tree.getTreeObject();
    for (unsigned serial : serials) {
        Blt_TreeNode row = Blt_TreeGetNode(tree.token, serial);
        if (row == nullptr) continue;
        Node(tree, row).unlockSubtreeNodeObjects();
        if (treeObject != nullptr) {
            for (Blt_TreeNode at = row; at != nullptr; at = Blt_TreeNextNode(row, at)) {
                treeObject->forgetRow(Blt_TreeNodeId(at));
            }
        }
        Blt_TreeDeleteNode(tree.token, row);
    }
}

void Node::unlockSubtreeNodeObjects() {
    if (node == nullptr) return;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        Node(tree, child).unlockSubtreeNodeObjects();
    }
    setNodeObject(nullptr);
}

// ---- Visiting
// ------------------------------------------------------------------------------------

// A row without object is skipped with its subtree; a placeholder row is
// visited as the row it stands for (unless that row contains it); any other
// row gets preVisit, its children in tree order, postVisit. The children
// are taken by serial number first: a visitor may change the tree.
void Node::dispatch(NodeVisitor& visitor) {
    NodeObject* object = getNodeObject();
    if (object == nullptr) return;
    if (auto* placeholder = dynamic_cast<PlaceholderNodeObject*>(object)) {
        Blt_TreeNode target = placeholder->getTarget();
        if (target != nullptr && !isAncestorOrSelf(target, node))
            Node(tree, target).dispatch(visitor);
        return;
    }
    visitor.preVisit(*this);
    for (unsigned serial : childSerials(node)) {
        Blt_TreeNode child = Blt_TreeGetNode(tree.token, serial);
        if (child != nullptr) Node(tree, child).dispatch(visitor);
    }
    visitor.postVisit(*this);
}

// ---- The widget ------------------------------------------------------------------------------

TclObject Node::widgetCommand(const char* subcommand, const char* word) const {
    TclObject command;
    command << tree.widgetPath << subcommand;
    if (word != nullptr) command << word;
    command << static_cast<unsigned long long>(getSerial() < 0 ? 0 : getSerial());
    return command;
}

bool Node::hiertableExists() const {
    if (fillDepth == 0) return askWidgetExists(tree.widgetPath);
    std::string key(tree.widgetPath.isNull() ? "" : tree.widgetPath.c_str());
    auto found = checkedWidgets().find(key);
    if (found != checkedWidgets().end()) return found->second;
    bool exists = askWidgetExists(tree.widgetPath);
    checkedWidgets().emplace(std::move(key), exists);
    return exists;
}

void Node::configureEntry(const TclObject& options, bool widgetChecked) {
    if (node == nullptr) return;
    if (EntryBatch* batch = batchOf(tree.token, Blt_TreeNodeId(node), tree.widgetPath)) {
        if (batch->options.isNull()) batch->options.makeEmptyList();
        int count = options.getElementCount();
        for (int i = 0; i < count; ++i) batch->options << options.getElement(i);
        return;
    }
    if (!widgetChecked && !hiertableExists()) return;
    TclObject command = widgetCommand("entry", "configure");
    int count = options.getElementCount();
    for (int i = 0; i < count; ++i) command << options.getElement(i);
    command.eval();
}

void Node::sendPendingOptions() const {
    if (node == nullptr || activeBatch == nullptr) return;
    if (EntryBatch* batch = batchOf(tree.token, Blt_TreeNodeId(node), tree.widgetPath))
        flushBatch(*batch);
}

void Node::setLabel(const char* text) {
    if (node == nullptr) return;
    // The widget's empty -label would mean the row's name, but BLT 2.5's
    // treeview drops its count of the entry's label without forgetting it:
    // a later label or the widget's end frees it once more, and the program
    // aborts ("bltTreeView.c:1345: Assert hPtr != NULL"). The name goes
    // instead.
    TclObject options;
    options << "-label" << (text == nullptr || *text == 0 ? Blt_TreeNodeLabel(node) : text);
    configureEntry(options);
}

void Node::setOpenable(bool openable) {
    TclObject options;
    options << "-button" << openable;
    configureEntry(options);
}

void Node::select() {
    if (node == nullptr) return;
    sendPendingOptions();
    widgetCommand("selection", "set").eval();
}

void Node::see() {
    if (node == nullptr) return;
    sendPendingOptions();
    widgetCommand("see", nullptr).eval();
}

void Node::open() {
    if (node == nullptr) return;
    sendPendingOptions();
    widgetCommand("open", nullptr).eval();
}

void Node::close() {
    if (node == nullptr) return;
    sendPendingOptions();
    widgetCommand("close", nullptr).eval();
}

String Node::getViewableLabel() const {
    if (node == nullptr) return String("");
    SortContext* sort = activeSort;
    if (sort != nullptr && sort->token == tree.token) {
        auto cached = sort->viewableLabels.find(Blt_TreeNodeId(node));
        if (cached != sort->viewableLabels.end()) return cached->second;
    }
    String label("");
    sendPendingOptions();
    if (hiertableExists()) {
        TclObject command = widgetCommand("entry", "cget");
        command << "-label";
        label = String(command.eval().getString());
    }
    if (sort != nullptr && sort->token == tree.token) {
        sort->viewableLabels[Blt_TreeNodeId(node)] = label;
    }
    return label;
}

void Node::setIcons(const NodeIcons& icons) {
    if (node == nullptr || icons.isEmpty()) return;
    TclObject full = icons.getFullIconList();
    if (!hiertableExists()) return;
    TclObject openImage = full.getElement(0), closeImage = full.getElement(1);
    if (openImage.isEmpty()) openImage = closeImage;
    if (closeImage.isEmpty()) closeImage = openImage;
    if (openImage.isEmpty()) {
        // No image at all: the widget would show its default icons for an
        // empty option, so the row gets the blank image.
        TclObject blank;
        blank << "::UI::getcombinedimage" << TclObject("");
        openImage = closeImage = blank.eval();
        if (openImage.isEmpty()) return;
    }
    TclObject value;
    value << openImage << closeImage;
    // One option at a time outside a batch, as a refused image must not
    // keep the other option from the entry.
    for (const char* option : {"-icon", "-activeicon"}) {
        TclObject options;
        options << option << value;
        configureEntry(options, true);
    }
}

// ---- Over a tree or token --------------------------------------------------------------------

Blt_TreeNode Node::findChild(Blt_Tree token, Blt_TreeNode parent, const char* name) {
    if (token == nullptr || parent == nullptr || name == nullptr) return nullptr;
    return Blt_TreeFindChild(parent, name);
}

Blt_TreeNode Node::getNodeById(Blt_Tree token, int number) {
    if (token == nullptr || number < 0) return nullptr;
    return Blt_TreeGetNode(token, unsigned(number));
}

Blt_TreeNode Node::findChildOfRoot(Blt_Tree token, const char* name) {
    return findChild(token, Tree::getRoot(token), name);
}

Blt_TreeNode Node::openNodeByName(const Tree& tree, Blt_TreeNode parent, const char* name) {
    Blt_TreeNode child = findChild(tree.token, parent, name);
    if (child != nullptr) Node(tree, child).open();
    return child;
}

Blt_TreeNode Node::openNodeByPath(const Tree& tree, Blt_TreeNode start, const TclObject& names) {
    if (start == nullptr || tree.token == nullptr) return nullptr;
    Node(tree, start).open();
    Blt_TreeNode at = start;
    int count = names.getElementCount();
    for (int i = 0; i < count; ++i) {
        at = findChild(tree.token, at, names.getElement(i).getString());
        if (at == nullptr) return nullptr;
        Node(tree, at).open();
    }
    return at;
}

// From the root, for each {name class} pair: a row without object is the
// answer; otherwise the row's object leaves the invisible-root list, makes
// its children when it has not yet, the row opens, and the child of that
// name, logical parent and class (no placeholder) becomes the current row;
// none: null. The row of the last pair is not opened.
Blt_TreeNode Node::openNodeByLogicalPath(const Tree& tree, const TclObject& path) {
    Blt_TreeNode at = Tree::getRoot(tree.token);
    if (at == nullptr) return nullptr;
    int count = path.getElementCount();
    for (int i = 0; i < count; ++i) {
        Node row(tree, at);
        ObjRef<NodeObject> object(row.getNodeObject());
        if (object == nullptr) return at;
        unsigned serial = Blt_TreeNodeId(at);
        object->removeFromInvisibleRootsList();
        if (!object->childrenCreated) {
            object->childrenCreated = true;
            object->updateChildren();
        }
        row.node = at = Blt_TreeGetNode(tree.token, serial);
        if (at == nullptr) return nullptr;
        row.open();
        TclObject pair = path.getElement(i);
        at = row.getChildNode(String(pair.getElement(0).getString()), at, false,
                              String(pair.getElement(1).getString()));
        if (at == nullptr) return nullptr;
    }
    return at;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
