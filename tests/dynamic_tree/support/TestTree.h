// Test trees: a configurable in-memory hierarchy, the node objects that show
// it, a visibility filter and sorter driven by it, and tree documents built
// over it. Shared by the C++ tests and the Tcl-level test entry.
//
// A hierarchy is described as a Tcl list of name / attributes pairs; the
// attributes are a dict with any of
//   code      the visibility code the test filter answers (default 1)
//   class     A or B: the node object class of the row (default A)
//   kind      the row's "Kind" value (default: the base class's "unknown")
//   label     the label shown (default: the name)
//   blank     1: the row's label is an empty text
//   first     1: the row is marked "AlwaysFirst"
//   icons     image names of both icon sets (default: no icon information)
//   value     the row's "value" column
//   rank      the test sorter's key (rows without one: no opinion)
//   key       the row's update key (default: none)
//   children  the children, described the same way
// e.g. {a {children {b {} c {code 3 children {d {}}}}} e {label E}}.
//
// A node object keeps the path of names from the root to its item and reads
// the item anew at every call, so a changed hierarchy shows at the next
// update.
#ifndef TESTS_DYNAMIC_TREE_SUPPORT_TESTTREE_H
#define TESTS_DYNAMIC_TREE_SUPPORT_TESTTREE_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/Document.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"

namespace tree_test {

using _jyx_telva_tcl::utl::TclObject;

struct Item {
    std::string name;
    int code = 1;
    char className = 'A';
    std::string kind;
    std::string label;
    bool blank = false;
    bool alwaysFirst = false;
    std::vector<std::string> icons;
    bool hasIcons = false;
    std::string value;
    int rank = -1;
    std::string updateKey;
    std::vector<std::unique_ptr<Item>> children;
    // The children by name (the first of a name).
    std::map<std::string, Item*> byName;

    // The child named `name`; null when none.
    Item* child(const std::string& name) const;
    // Appends a new child (no check for an existing one) and returns it.
    Item* add(const std::string& name);
    // Removes the child named `name`, if any.
    void remove(const std::string& name);
};

class Hierarchy {
  public:
    Hierarchy() { root.name = "root"; }
    // Replaces every item below the root by the description (see the file
    // comment); throws an Exception pointer for a malformed one.
    void load(const TclObject& description);
    // The item at the end of `path` (names below the root); null when a
    // name does not exist.
    Item* at(const std::vector<std::string>& path);
    // The same for a path written with "/" between names ("" is the root).
    Item* at(const std::string& path);

    Item root;
};

// The row of an item. Counts the live objects of the class.
class TestNode : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    TestNode(std::shared_ptr<Hierarchy> hierarchy, std::vector<std::string> path);
    ~TestNode() override;

    // A TestNode or TestNodeB, as the item's class says.
    static TestNode* make(std::shared_ptr<Hierarchy> hierarchy, std::vector<std::string> path);

    String getName() override;
    bool makeChildren(bool onlyCheck) override;
    void setColumnData() override;
    String getLabel() override;
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;
    String getUpdateKey() override;
    void doOnClose() override;

    // The item now (null when it left the hierarchy).
    Item* item() const;

    std::shared_ptr<Hierarchy> hierarchy;
    std::vector<std::string> path;

    // Live TestNode objects of every class.
    static int live;
    // Calls of makeChildren(false), and of doOnClose, for every object.
    static int fills;
    static int closes;
    // Calls of getUpdateKey, for every object.
    static int keyQuestions;
    // Called at the start of setColumnData when set (tests look at the row
    // while it is being set up).
    static std::function<void(TestNode*)> onSetColumnData;
};

class TestNodeB : public TestNode {
  public:
    using TestNode::TestNode;
};

// Answers the item's code.
class TestFilter : public _jyx_telva_tcl::dynamic_tree::VisibilityFilter {
  public:
    _jyx_telva_tcl::dynamic_tree::ChildNodeVisibility getChildNodeVisibility(
        _jyx_telva_tcl::dynamic_tree::NodeObject* object) override;
};

// Orders rows by their items' ranks; no opinion when either has none.
class RankSorter : public _jyx_telva_tcl::dynamic_tree::Sorter {
  public:
    int32_t compareNodes(_jyx_telva_tcl::dynamic_tree::NodeObject* left,
                         _jyx_telva_tcl::dynamic_tree::NodeObject* right) override;
};

// The type of the test tree documents.
_jyx_telva_object::InterfaceID& treeDocumentType();

// A tree document over `hierarchy` (its root item as the root object), made
// by a DynamicTreeBuilder without parent. With `strategies`, the tree gets a
// composite filter holding a TestFilter and a composite sorter holding a
// RankSorter first and the alphabetical sorter last. The caller holds the
// document.
_jyx_telva_document::Document* makeTreeDocument(std::shared_ptr<Hierarchy> hierarchy,
                                                bool strategies);

// A shown tree of one top-level row per name, each registered under its
// key (an empty key: none), for tests of the code that marks rows for a
// redraw (UpdateTreeCommand::scheduleRows). Needs BLT in the interpreter
// (and a `winfo` without Tk). Holds the document; records the rows drawn.
class KeyedRows {
  public:
    explicit KeyedRows(const std::vector<std::pair<std::string, TclObject>>& rows);
    ~KeyedRows();
    KeyedRows(const KeyedRows&) = delete;
    KeyedRows& operator=(const KeyedRows&) = delete;
    // The names of the rows drawn since the last call, sorted.
    std::vector<std::string> takeDrawn();

    std::shared_ptr<Hierarchy> hierarchy;
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> document;

  private:
    std::vector<std::string> drawn;
};

// The rows below `node` (not included) as a Tcl-like nested text:
// "name{children} name ..." in tree order, placeholder rows as "~name", the
// insertion row as "+". For the assertions of the tests.
std::string describe(Blt_Tree token, Blt_TreeNode node);

}  // namespace tree_test

#endif  // TESTS_DYNAMIC_TREE_SUPPORT_TESTTREE_H
