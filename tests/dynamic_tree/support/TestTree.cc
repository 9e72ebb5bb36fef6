// Test trees (see TestTree.h).
#include "dynamic_tree/support/TestTree.h"

#include <algorithm>

#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeCommands.h"
#include "object/Finalizer.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace tree_test {

using namespace _jyx_telva_tcl::dynamic_tree;
using _jyx_telva_document::Document;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ---- Items
// ---------------------------------------------------------------------------------------

Item* Item::child(const std::string& childName) const {
    // Answers null for an unknown name. Among children of the same name it finds the one added
    // first, because add never replaces an entry.
    auto found = byName.find(childName);
    return found == byName.end() ? nullptr : found->second;
}

// The children list owns the new item and byName only points to it. Each item is allocated on its
// own, so the returned pointer stays good when the list grows. A repeated name adds a second item,
// but the lookup keeps leading to the first.
Item* Item::add(const std::string& childName) {
    children.emplace_back(new Item);
    children.back()->name = childName;
    byName.emplace(childName, children.back().get());
    return children.back().get();
}

void Item::remove(const std::string& childName) {
    for (auto i = children.begin(); i != children.end(); ++i) {
        if ((*i)->name == childName) {
            // Erasing invalidates the iterator, so the loop has to end here. Of several children
            // with this name only the first goes.
            children.erase(i);
            break;
        }
    }
    byName.erase(childName);
    // Entries that still exist are left alone by emplace. The pass matters for duplicates: with
    // two children named x, removing x drops the entry of the first, and this puts the second in
    // its place.
    for (const auto& each : children) byName.emplace(each->name, each.get());
}

namespace {

// Reads name/attribute pairs into items below parent, going down through the "children" attribute.
// For "a {children {a1 {}}}" it adds a, finds its children attribute and calls itself with a as
// parent to add a1.
void loadChildren(Item& parent, const TclObject& description) {
    int count = description.getElementCount();
    // Checked before the loop, so a list of odd length adds no item at this level.
    if (count % 2 != 0) Exception::throwException("a hierarchy is a list of name/attribute pairs");
    for (int i = 0; i < count; i += 2) {
        Item* item = parent.add(description.getElement(i).getString());
        TclObject attributes = description.getElement(i + 1);
        int n = attributes.getElementCount();
        for (int k = 0; k + 1 < n; k += 2) {
            std::string key = attributes.getElement(k).getString();
            TclObject value = attributes.getElement(k + 1);
            if (key == "code") {
                item->code = value.getInteger_ex();
            } else if (key == "class") {
                // Only the first character counts. TestNode::make compares it with 'B' to choose
                // the node class.
                item->className = value.getString()[0];
            } else if (key == "kind") {
                item->kind = value.getString();
            } else if (key == "label") {
                item->label = value.getString();
            } else if (key == "blank") {
                item->blank = value.getBoolean_ex();
            } else if (key == "first") {
                item->alwaysFirst = value.getBoolean_ex();
            } else if (key == "icons") {
                // Set even when the list is empty, because getIcon treats an empty list
                // differently from an item without this attribute.
                item->hasIcons = true;
                for (int j = 0; j < value.getElementCount(); ++j) {
                    item->icons.push_back(value.getElement(j).getString());
                }
            } else if (key == "value") {
                item->value = value.getString();
            } else if (key == "rank") {
                item->rank = value.getInteger_ex();
            } else if (key == "key") {
                item->updateKey = value.getString();
            } else if (key == "children") {
                loadChildren(*item, value);
            } else {
                Exception::throwException(String("unknown item attribute ") + key.c_str());
            }
        }
    }
}

}  // namespace

void Hierarchy::load(const TclObject& description) {
    // The root item itself stays and only its content is replaced. Both containers have to be
    // cleared together, since byName points into the children. Pointers to earlier items are dead
    // from here on.
    root.children.clear();
    root.byName.clear();
    loadChildren(root, description);
}

// An empty path answers the root, and the first name that is not found ends the walk with null.
Item* Hierarchy::at(const std::vector<std::string>& path) {
    Item* item = &root;
    for (const std::string& name : path) {
        item = item->child(name);
        if (item == nullptr) return nullptr;
    }
    return item;
}

// Splits the path at each "/": "a/a1" becomes a and a1, and the empty path has no names and so
// means the root.
Item* Hierarchy::at(const std::string& path) {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start < path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        names.push_back(path.substr(start, end - start));
        // Steps over the separator. After the last name this lies past the end of the path, which
        // ends the loop.
        start = end + 1;
    }
    return at(names);
}

// ---- Node objects
// --------------------------------------------------------------------------------

int TestNode::live = 0;
// Grows when children are really made. Calls that only check, or whose item is gone, are not
// counted.
int TestNode::fills = 0;
int TestNode::closes = 0;
int TestNode::keyQuestions = 0;
// Called at the start of setColumnData when set. There is one hook for all test trees, so whoever
// sets it sees the rows of every tree.
std::function<void(TestNode*)> TestNode::onSetColumnData;

TestNode::TestNode(std::shared_ptr<Hierarchy> hierarchy, std::vector<std::string> path)
    : hierarchy(std::move(hierarchy)), path(std::move(path)) {
    // Paired with the destructor, so live tells how many test nodes of all trees exist at the
    // moment.
    ++live;
}

TestNode::~TestNode() { --live; }

// The class is settled when the node is made; a later change of the item's class does not affect
// an existing node. A path without an item still gives a plain TestNode.
TestNode* TestNode::make(std::shared_ptr<Hierarchy> hierarchy, std::vector<std::string> path) {
    Item* item = hierarchy->at(path);
    if (item != nullptr && item->className == 'B') return new TestNodeB(hierarchy, path);
    return new TestNode(hierarchy, path);
}

// Looked up by path on each call and not kept, since loading or removing items destroys them.
// Callers have to expect null once the path has no item.
Item* TestNode::item() const { return hierarchy->at(path); }

String TestNode::getName() { return String(path.empty() ? "root" : path.back().c_str()); }

bool TestNode::makeChildren(bool onlyCheck) {
    Item* self = item();
    if (self == nullptr) return false;
    // A mere check answers whether there are children without making any rows or counting a fill.
    if (onlyCheck) return !self->children.empty();
    ++fills;
    // The names first: the hierarchy may change while rows are made.
    std::vector<std::string> names;
    for (const auto& each : self->children) names.push_back(each->name);
    for (const std::string& name : names) {
        std::vector<std::string> childPath = path;
        childPath.push_back(name);
        childNode(make(hierarchy, childPath));
    }
    return !names.empty();
}

void TestNode::setColumnData() {
    // The hook comes before the data is written, so it is told of the drawing even when the item
    // is gone.
    if (onSetColumnData) onSetColumnData(this);
    Item* self = item();
    if (self == nullptr || self->kind.empty()) {
        NodeObject::setColumnData();
    } else {
        setNodeData("Kind", TclObject(self->kind.c_str()));
    }
    // Without an item the row keeps the value it last showed.
    if (self == nullptr) return;
    setNodeData("value", TclObject(self->value.c_str()));
    setNodeData("AlwaysFirst", self->alwaysFirst ? TclObject(1) : TclObject());
}

String TestNode::getUpdateKey() {
    // Counted before the lookup, so a question to a row without a key counts as well. The answer
    // is then a null String.
    ++keyQuestions;
    Item* self = item();
    if (self == nullptr || self->updateKey.empty()) return String();
    return String(self->updateKey.c_str());
}

String TestNode::getLabel() {
    Item* self = item();
    // The blank attribute wins over a label. Without either, or without an item, the name serves
    // as the label.
    if (self != nullptr && self->blank) return String("");
    if (self == nullptr || self->label.empty()) return getName();
    return String(self->label.c_str());
}

NodeIcons TestNode::getIcon() {
    NodeIcons icons;
    Item* self = item();
    // Three cases follow: no icons attribute leaves the answer untouched, an empty list removes
    // the open icon, and listed icons are each added for both the open and the closed state.
    if (self == nullptr || !self->hasIcons) return icons;
    if (self->icons.empty()) return icons.removeOpenIcon(nullptr);
    for (const std::string& icon : self->icons) {
        icons.addOpenIcon(icon.c_str());
        icons.addCloseIcon(icon.c_str());
    }
    return icons;
}

void TestNode::doOnClose() { ++closes; }

ChildNodeVisibility TestFilter::getChildNodeVisibility(NodeObject* object) {
    auto* node = dynamic_cast<TestNode*>(object);
    Item* item = node == nullptr ? nullptr : node->item();
    // The item's code is taken as the visibility value without a range check. Other node objects,
    // and nodes whose item is gone, are shown.
    return item == nullptr ? ALWAYS_VISIBLE : ChildNodeVisibility(item->code);
}

int32_t RankSorter::compareNodes(NodeObject* left, NodeObject* right) {
    auto* a = dynamic_cast<TestNode*>(left);
    auto* b = dynamic_cast<TestNode*>(right);
    Item* x = a == nullptr ? nullptr : a->item();
    Item* y = b == nullptr ? nullptr : b->item();
    // Two rows are ranked only if both have a rank of 0 or more; otherwise 0 calls them equal. As
    // neither rank is negative below, the subtraction cannot overflow: ranks 1 and 3 give -2.
    if (x == nullptr || y == nullptr || x->rank < 0 || y->rank < 0) return 0;
    return x->rank - y->rank;
}

// ---- Tree documents ----------------------------------------------------------------------------

_jyx_telva_object::InterfaceID& treeDocumentType() {
    // Made at the first call and shared by all later ones, so every test tree document has the
    // same type.
    static _jyx_telva_object::InterfaceID type;
    return type;
}

namespace {

// The tree builder of the test trees: the tree over the hierarchy's root
// item, with the test strategies when asked for.
class TestTreeBuilder : public DynamicTreeBuilder {
  public:
    TestTreeBuilder(Document* document, std::shared_ptr<Hierarchy> hierarchy, bool strategies)
        : DynamicTreeBuilder(document), hierarchy(std::move(hierarchy)), strategies(strategies) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        // The empty path makes the node for the hierarchy's root item. Without the strategies the
        // tree is left as createTree made it.
        _jyx_telva_tcl::dynamic_tree::Tree tree = createTree(TestNode::make(hierarchy, {}));
        if (!strategies) return;
        auto* filter = new CompositeVisibilityFilter;
        filter->addLastFilter(new TestFilter);
        tree.setVisibilityFilter(filter);
        auto* sorter = new CompositeSorter;
        // The rank comes first, so rows it calls equal are left to the alphabet sorter added after
        // it.
        sorter->addLastSorter(new RankSorter);
        sorter->addLastSorter(SameClassAlphabetSorter::singleton());
        tree.setSorter(sorter);
    }

  private:
    std::shared_ptr<Hierarchy> hierarchy;
    bool strategies;
};

}  // namespace

Document* makeTreeDocument(std::shared_ptr<Hierarchy> hierarchy, bool strategies) {
    Document* document =
        Document::recordDocumentCreation(new Document(treeDocumentType(), "TreeTest"));
    // The builder lives only for this call. The hierarchy lasts longer because the nodes share its
    // ownership.
    TestTreeBuilder builder(document, std::move(hierarchy), strategies);
    builder.doBuild(nullptr);
    return document;
}

// ---- Keyed rows
// ----------------------------------------------------------------------------------

KeyedRows::KeyedRows(const std::vector<std::pair<std::string, TclObject>>& rows)
    : hierarchy(std::make_shared<Hierarchy>()) {
    TclObject description;
    description.makeEmptyList();
    for (const auto& row : rows) {
        TclObject attributes;
        // A row without a key still needs an element here, because loadChildren expects pairs. The
        // row a with key k1 gives "a {key k1}", and without one "a {}".
        attributes.makeEmptyList();
        if (!row.second.isNull() && *row.second.getString("") != '\0')
            attributes << "key" << row.second;
        description << row.first.c_str() << attributes;
    }
    hierarchy->load(description);
    document = makeTreeDocument(hierarchy, true);
    _jyx_telva_utl::Local<int> root(OpenNodeCommand::NodeArgument, 0);
    OpenNodeCommand::singleton()->execute(document);
    // Set only after the root was opened, so the first drawing of the rows is not recorded.
    TestNode::onSetColumnData = [this](TestNode* row) { drawn.push_back(row->path.back()); };
}

KeyedRows::~KeyedRows() {
    // The hook points to this object, so it is cleared before anything else. The document is
    // released next, and the finalizer run then disposes of it while no hook can be called.
    TestNode::onSetColumnData = nullptr;
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
}

std::vector<std::string> KeyedRows::takeDrawn() {
    std::vector<std::string> names;
    // The swap empties the record for the next call. Sorting then makes the result independent of
    // the drawing order, while a row drawn twice stays in it twice.
    names.swap(drawn);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Describing rows
// -----------------------------------------------------------------------------

std::string describe(Blt_Tree token, Blt_TreeNode node) {
    std::string text;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        if (!text.empty()) text += " ";
        std::string label = Blt_TreeNodeLabel(child);
        NodeObject* object = Node(Tree(token, String()), child).getNodeObject();
        // Tested before the label, so a placeholder is marked with "~" whatever its label is.
        if (dynamic_cast<PlaceholderNodeObject*>(object) != nullptr) {
            text += "~" + label;
        } else if (label == "+++insertion+++") {
            text += "+";
        } else {
            text += label;
        }
        // Nested rows follow in braces, so a with children a1 and a2, followed by b, reads "a{a1
        // a2} b".
        if (Blt_TreeFirstChild(child) != nullptr) text += "{" + describe(token, child) + "}";
    }
    return text;
}

}  // namespace tree_test
