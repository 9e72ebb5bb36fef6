// Rows of a browser tree: the Node handle, and how a row's children are
// made or reused, ordered, hidden, moved and removed when the row is filled
// or updated.
//
// A tree is a BLT tree shown by a BLT tree view widget; a row is one BLT
// node, its data are the node's values, and its appearance is set by Tcl
// commands to the widget, which addresses entries by the nodes' serial
// numbers (the root is 0). Node is a small value (the tree's token and
// widget path, and the node), copied freely; it owns nothing.
//
// Node values of a row:
//   "NodeObject"   the address of the row's node object, as a Tcl long
//                  integer; absent when the row has none. For scripts to
//                  see: the program finds a row's object through its tree
//                  object (Tree.h), never through this value
//   "TreeObject"   on the root row: the tree object's address (Tree.h)
//   "Kind"         the row's kind ("unknown" for the base node object)
//   "AlwaysFirst"  1: the alphabetical sorter puts the row first
//   column keys    column values written by the row classes
// The row's name is its BLT label, given at creation and never changed;
// what the widget shows as label is set separately (setLabel).
//
// The children algorithm (createChildren on a row P, given the object that
// produces the children):
//   1. a hidden insertion row "+++insertion+++" is put at the end of P;
//   2. the producer's createChildren calls childNode once per child: each
//      finds the child's existing row by (name, logical parent, class) or
//      makes one, attaches the new object (which inherits the old one's
//      made-children flag and invisible-root entry), and moves the row to the
//      end of P (behind the insertion row, in production order); a shown
//      child of a hidden P leaves a placeholder row in P and moves up to P's
//      nearest shown ancestor;
//   3. the insertion row and every row before it (the rows not produced
//      again) are removed with their subtrees, their objects released;
//   4. the children are sorted: the tree's sorter first, production order
//      for ties and for answers that are no order (SiblingOrder.h).
// A row produced again thus keeps its node, its serial number and its
// widget entry. The rows of P are indexed by name while P is filled, so
// finding a child's row does not walk all of P's children; the row found is
// the one the walk in sibling order would find.
//
// Re-entry. The producer and the strategies are program code that may
// evaluate Tcl and run nested event loops; a nested fill of a row that is
// being filled is refused (does nothing), and rows are kept across such
// calls by serial number, so that a row deleted meanwhile is never touched.
//
// Widget commands are Tcl word lists evaluated without throwing (errors are
// ignored); "winfo exists" guards the label, button and cget commands, asked
// once per widget while a fill runs (the outermost createChildren) and at
// every call outside one. While childNode sets a row up, the options its
// object gives the entry (icons, label, open button) are gathered and sent
// as one `entry configure` at the end; a command of this class that reads
// or acts on that entry meanwhile (cget, open, see, ...) sends them first.
// A refused batch is sent again option by option, so that one refused
// option does not keep the others from the entry.
//
// PROBLEM: a row deleted by a script (`$tree delete`) keeps its object
// alive until the tree is disposed of: the program releases a row's object
// when it removes the row itself.
//
// Main thread only.
#ifndef DYNAMIC_TREE_NODE_H
#define DYNAMIC_TREE_NODE_H

#include <cstdint>
#include <vector>

#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class NodeObject;
class NodeVisitor;

class Node {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // ---- Construction ------------------------------------------------------------------------

    // The null row.
    Node() : node(nullptr) {}
    // The row on `tree`.
    Node(const Tree& tree, Blt_TreeNode node) : tree(tree), node(node) {}
    // The object's row, on the object's tree object (its token and path).
    explicit Node(const NodeObject* object);
    // Row `node` on the object's tree object.
    Node(const NodeObject* object, Blt_TreeNode node);
    // Row `number` (null when negative or naming no row) of the tree of the
    // tree object's document.
    Node(const TreeObject* treeObject, int number);
    // The root row of the tree object's document's tree.
    explicit Node(const TreeObject* treeObject);
    // Row `number` (null when negative or naming no row), the root row, or
    // row `node`, of the document's tree (Tree::ofDocument).
    Node(_jyx_telva_document::Document* document, int number);
    explicit Node(_jyx_telva_document::Document* document);
    Node(_jyx_telva_document::Document* document, Blt_TreeNode node);

    bool isNull() const { return node == nullptr; }

    // ---- Reading
    // ---------------------------------------------------------------------------------

    // The row's node object (see "NodeObject" above); null when none.
    NodeObject* getNodeObject() const;
    // For a placeholder row the object of its target row; else
    // getNodeObject().
    NodeObject* getActualNodeObject() const;
    // The object's getName; null without object.
    String getName() const;
    // The BLT label (the row's name); null without node.
    String getLabel() const;
    Blt_TreeNode getParent() const;
    // With an object: the node of its logical parent (null when none);
    // without: the BLT parent.
    Blt_TreeNode getLogicalParent() const;
    // The nearest logical ancestor whose object is a T (ancestors without
    // an object are passed through their BLT parent); null when none.
    template <class T>
    T* getLogicalParentWithInterface() const;
    // The node value; null when it, the node, the token or the interpreter
    // is missing.
    TclObject getColumnData(const char* key) const;
    // One element per key of `keys`, each the key's value (empty when
    // missing).
    TclObject getRequestedColumnsData(const TclObject& keys) const;
    // The row's object has code 3.
    bool isHiddenNode() const;
    // From the BLT parent up: the first ancestor whose object has a shown
    // code; null when none.
    Blt_TreeNode findVisibleParent() const;
    // 1 for the row plus the sizes of its children.
    int getSubtreeSize() const;
    // {{name class} ...} from the top logical ancestor below the root down
    // to this row; empty without node or object.
    TclObject getLogicalPath() const;
    // The labels the widget shows along the same path, joined by
    // `separator`; empty without node or object.
    String getViewableLogicalPath(char separator) const;

    // ---- Changing ----------------------------------------------------------------------------

    // Sets the value; a null value removes the key. Nothing without token,
    // node or interpreter.
    void setNodeData(const char* key, const TclObject& value);
    // Attaches `object` (or detaches with null); see Node.cc.
    void setNodeObject(NodeObject* object);
    // Moves `child` to the end of this row's children.
    void takeChild(Blt_TreeNode child);
    // Moves `child` to the end of the children of findVisibleParent().
    void moveToVisibleParent(Blt_TreeNode child);
    // The program's hidden mark (Tree.h, hidden rows). Each tells the
    // widget at once.
    void markHidden();
    void markVisible();
    bool isMarkedHidden() const;
    // The object's updateView / updateChildren, when the row has one.
    void updateView();
    void updateChildren();
    // A new child labelled `name` at the end, with `object` attached; null
    // without token or node.
    Blt_TreeNode createChildNode(const String& name, NodeObject* object);
    // A hidden child "+++insertion+++" at the end; null without token or
    // node.
    Blt_TreeNode createInsertionPoint();
    // Makes or reuses the child row of `object` (named `name`, or by the
    // object's getName); the child node or null.
    Blt_TreeNode childNode(const String& name, NodeObject* object);
    Blt_TreeNode childNode(NodeObject* object);
    // Fills or updates the children with `producer` (see the file comment).
    void createChildren(NodeObject* producer);
    // Sorts the children as step 4 of the children algorithm does, with
    // `production` (children of this row; any other node is skipped) as the
    // production order for ties. Children already in that order are left
    // alone: BLT and the widget are told nothing.
    void sortChildren(const std::vector<Blt_TreeNode>& production);
    // Removes every child row with its subtree.
    void removeChildren();
    // Removes the children, detaches the object and deletes the node.
    void remove();
    // Remove `child` and every following / preceding sibling, each with its
    // subtree, releasing their objects.
    void removeChildrenStartingWith(Blt_TreeNode child);
    void removeChildrenUpTo(Blt_TreeNode child);
    // Detaches the objects of this row and every row below it; the nodes
    // stay.
    void unlockSubtreeNodeObjects();
    // Visits the subtree (TreeCommands.h).
    void dispatch(NodeVisitor& visitor);

    // ---- The widget ------------------------------------------------------------------------

    // "winfo exists W", false on error (see the top).
    bool hiertableExists() const;
    // The entry's -label; an empty text (null too) shows the row's name,
    // which is what the widget shows for a row never given a label.
    void setLabel(const char* text);
    void setOpenable(bool openable);
    void select();
    void see();
    void open();
    void close();
    // The entry's -label; "" when the widget does not exist.
    String getViewableLabel() const;
    // Applies the icons to the entry's -icon and -activeicon (nothing for an
    // empty value). A state without an image takes the other state's, since
    // the widget refuses an empty image name.
    void setIcons(const NodeIcons& icons);

    // ---- Over a tree or token -------------------------------------------------------------

    // The parent's first child labelled `name`; null for a null argument.
    static Blt_TreeNode findChild(Blt_Tree token, Blt_TreeNode parent, const char* name);
    // Blt_TreeGetNode; null for a null token or a negative number.
    static Blt_TreeNode getNodeById(Blt_Tree token, int number);
    static Blt_TreeNode findChildOfRoot(Blt_Tree token, const char* name);
    // Opens the parent's child labelled `name` in the widget; the child or
    // null.
    static Blt_TreeNode openNodeByName(const Tree& tree, Blt_TreeNode parent, const char* name);
    // Opens `start`, then walks `names` down through existing children,
    // opening each; null at the first name without such a child.
    static Blt_TreeNode openNodeByPath(const Tree& tree, Blt_TreeNode start,
                                       const TclObject& names);
    // Opens the rows along a logical path from the root, making children as
    // needed; the row of the last pair, or null.
    static Blt_TreeNode openNodeByLogicalPath(const Tree& tree, const TclObject& path);

    // The row whose children are being sorted (read by the comparator).
    static _jyx_telva_utl::LocalVariable<Node*> currentNode;

    // The widget command `W <words...> N`, evaluated without throwing.
    TclObject widgetCommand(const char* subcommand, const char* word) const;
    // The serial number; -1 without node.
    int64_t getSerial() const;

    Tree tree;
    Blt_TreeNode node;

  private:
    // `W entry configure N options...`, or the options added to the row's
    // batch (see the top); `widgetChecked`: the caller has asked
    // hiertableExists.
    void configureEntry(const TclObject& options, bool widgetChecked = false);
    // Sends the row's gathered options now (see the top).
    void sendPendingOptions() const;
    // The existing child row for (name, logical parent, placeholder wanted,
    // class); see Node.cc.
    Blt_TreeNode getChildNode(const String& name, Blt_TreeNode logicalParent,
                              bool placeholderWanted, const String& className) const;
    Blt_TreeNode getChildNode(const String& name, NodeObject* object) const;
    // Whether child `row` of this row matches (see getChildNode); the row
    // that answers (the row itself or, through a placeholder, its target).
    Blt_TreeNode matchChild(Blt_TreeNode row, const String& name, Blt_TreeNode logicalParent,
                            bool placeholderWanted, const String& className) const;
    // Leaves a placeholder for `child` in this (hidden) row and moves the
    // child up.
    void makePlaceholder(const String& name, Blt_TreeNode child);
    // The row's object when it is attached here; the tree object (may be
    // null) and the previous object for setNodeObject.
    void detachObject(TreeObject* treeObject);
    // Deletes the nodes collected from `child` on, forward or backward.
    void removeSiblings(Blt_TreeNode child, bool forward);
};

template <class T>
T* Node::getLogicalParentWithInterface() const {
    Node at(tree, getLogicalParent());
    // Bounded like getLogicalPath: a walk of logical parents always ends.
    for (int steps = 0; !at.isNull() && steps < 4096; ++steps) {
        if (T* found = dynamic_cast<T*>(at.getNodeObject())) return found;
        at = Node(tree, at.getLogicalParent());
    }
    return nullptr;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_NODE_H
