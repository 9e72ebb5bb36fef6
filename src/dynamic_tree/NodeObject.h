// Node objects: the behaviour behind each row of a browser tree.
//
// Every row of a tree view (Node.h) is backed by a node object. The object
// names its row, fills its columns, chooses its icons and label, and makes
// its children only when they are first needed: when the row is opened, or
// when a hidden folder must show its contents in its place. The program's
// trees derive their row classes from DefaultNodeObject and override the
// virtual operations below; this file also holds PlaceholderNodeObject, the
// stand-in that a hidden folder keeps for each shown child moved up out of
// it.
//
// Visibility codes (NodeObject::visibility, given by the tree's visibility
// filter each time the row is attached under a parent):
//
//   0 VISIBLE          shown; a composite filter asks its further members
//   1 ALWAYS_VISIBLE   shown; a composite filter stops asking. The code of a
//                      new object, and of a row of a tree without filter
//   2 CHILDREN_HIDDEN  shown as a leaf (no open button); children, if made,
//                      get code 4
//   3 NODE_HIDDEN      hidden; its children are always made, and those that
//                      are shown appear under the nearest shown ancestor
//   4 SUBTREE_HIDDEN   the row and everything below it hidden; children are
//                      refreshed only if they were made before
//
// A row whose object has a hidden code (3, 4) is never redrawn.
//
// Ownership. A row owns its node object: attaching takes a strong reference
// (kept by the tree object, Tree.h), detaching releases it. An object holds its logical parent (the
// object of the row it was made under) strongly, so ancestors live as long as anything made under
// them, and its tree object weakly. Destroying an object never touches its row; rows release their
// objects, never the reverse.
//
// The row of an object is kept as the BLT serial number of its node with
// the token it was attached through, and found again through the tree
// object's token (Blt_TreeGetNode): a row deleted in the meantime reads as
// no row, never as a stale node. A placeholder keeps its target row the
// same way.
//
// Main thread only; every virtual operation may evaluate Tcl.
#ifndef DYNAMIC_TREE_NODEOBJECT_H
#define DYNAMIC_TREE_NODEOBJECT_H

#include <cstdint>

#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/Tree.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class Node;

class NodeObject : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // Not attached, code 1, children not made; registered as a live object.
    NodeObject();
    // Drops the object's invisible-root entry (when its tree object lives),
    // then the references; unregisters the object.
    ~NodeObject() override;
    NodeObject(const NodeObject&) = delete;
    NodeObject& operator=(const NodeObject&) = delete;

    // ---- What row classes override -----------------------------------------------------

    // The row's name: the label under which the row is found again at the
    // next update. The null string here.
    virtual String getName();
    // makeChildren(false).
    virtual void createChildren();
    // makeChildren(true).
    virtual bool hasChildren();
    // Writes the row's column values (setNodeData); here the node value
    // "Kind" becomes "unknown".
    virtual void setColumnData();
    // Called when the user closes the row. Nothing here.
    virtual void doOnClose();
    // The row came into the widget's view (TreeObject::setViewRows).
    // Nothing here.
    virtual void cameIntoView() {}
    // With `onlyCheck` false: calls childNode once per child, in the order
    // the children appear when the sorter leaves them equal. With it true:
    // answers whether there is at least one child, making none. False here.
    virtual bool makeChildren(bool onlyCheck);
    // getName().
    virtual String getLabel();
    // An empty icon set.
    virtual NodeIcons getIcon();
    // The key of the data the row shows (a design object's descriptor, for
    // instance): the row is registered under it the first time it is drawn,
    // so that a change of that data redraws the row alone
    // (UpdateTreeCommand::scheduleRows). The null string here: no key.
    virtual String getUpdateKey();

    // ---- Identity and lookup ---------------------------------------------------------------

    // The run-time type name of the object's class.
    String getClassName() const;
    bool isOfSameClass(const NodeObject* other) const;
    // The rows' "Kind" values are equal Tcl values and this row's is not
    // "unknown" (two rows without any "Kind" are of the same kind).
    bool isOfSameKind(NodeObject* other);
    // The serial number of the row (the widget's entry number); -1 when the
    // object is not attached or its row is gone.
    int getNodeId() const;
    // The row's BLT node; null when not attached, the row is gone or the
    // tree object is dead.
    Blt_TreeNode getNode() const;
    // The row exists and is in its widget's view (TreeObject::isInView).
    bool isInView() const;
    // The BLT node of the logical parent object, or null.
    Blt_TreeNode getLogicalParentNode() const;

    // The node object of row `number` of the document's tree; null without
    // tree, for a number naming no row, or for a row without object.
    static NodeObject* getNodeObjectByID(_jyx_telva_document::Document* document, int number);
    // The same through the tree object's document.
    static NodeObject* getNodeObjectByID(TreeObject* treeObject, int number);
    // The document's single selected object when it is a node object.
    static NodeObject* getSingleSelection(_jyx_telva_document::Document* document);

    // ---- Row data ----------------------------------------------------------------------------

    // The row's node value `key`; null when absent or not attached.
    TclObject getNodeData(const char* key);
    // Sets the value; a null value removes the key.
    void setNodeData(const char* key, const TclObject& value);
    // Makes or reuses the row of `child` under this object's row (named by
    // the child's getName, or by `name`); the child's BLT node or null.
    Blt_TreeNode childNode(NodeObject* child);
    Blt_TreeNode childNode(const String& name, NodeObject* child);

    // ---- Tree bookkeeping ----------------------------------------------------------------

    // Prepares the object before it is attached under `parent`: its tree
    // object becomes the parent row's, its row provisionally the parent row,
    // its logical parent the parent row's object.
    void initFromParent(const Node& parent);
    // When the children were made and the tree object lives: makes them
    // again with the deferred command queue held off (Node::createChildren).
    void updateChildren();
    // Unless the code is hidden or the tree object is dead: at the first
    // such call the registration under getUpdateKey, then column values,
    // column-data resolver, icons (amended by the icon resolver), label.
    void updateView();
    // Drops the invisible-root entry, removes every row below the object's
    // row and clears childrenCreated.
    void removeChildren();

    // The object's side of the invisible-root list (Tree.h). Each needs a
    // live tree object.
    void addAsInvisibleRoot(TreeObject::Where where);
    void removeFromInvisibleRootsList();
    void updateInvisibleRootWeight();
    // `previous` is the object this one replaced on its row (may be null).
    void takeOverInvisibleRoot(NodeObject* previous);
    void takeOverAsInvisibleRoot(NodeObject* previous, TreeObject::Where where);

    // ---- Used by the rows (Node.cc) --------------------------------------------------------

    // Records the row the object is attached to (or, from initFromParent,
    // the provisional parent row).
    void setNode(Blt_Tree token, Blt_TreeNode node);
    // Makes `tree` the object's tree object; an object that changes trees
    // leaves the old one's invisible-root list.
    void setTreeObject(TreeObject* tree);
    // The tree object when it lives and still has a token; else null.
    TreeObject* getLiveTreeObject() const;

    // ---- Fields ------------------------------------------------------------------------------

    // The children have been made and updateChildren refreshes them.
    bool childrenCreated;
    // The visibility code (ChildNodeVisibility).
    int32_t visibility;
    // The object's entry in its tree object's list, or null (owned by the
    // list).
    TreeObject::InvisibleRootRecord* invisibleRootRecord;
    // The object of the row this one was made under; null for the root.
    _jyx_telva_object::ObjRef<NodeObject> logicalParent;
    _jyx_telva_object::WeakObjRef<TreeObject> treeObject;

  private:
    // The row: its serial number (-1: none) and the token it was reached
    // through (compared, never dereferenced).
    int64_t nodeSerial;
    Blt_Tree nodeToken;
    // getUpdateKey has been asked (once for the object's life).
    bool updateKeyAsked;
};

// The base of every row class of the program.
class DefaultNodeObject : public virtual NodeObject {
  public:
    ~DefaultNodeObject() override;
};

// Stands, inside a hidden folder, for a shown child row moved up to the
// folder's nearest shown ancestor: it keeps the child's place for sorting,
// for visitors and for finding the row again. Its code is always 4.
class PlaceholderNodeObject : public NodeObject {
  public:
    // A placeholder for row `target` of the tree of `token`.
    PlaceholderNodeObject(Blt_Tree token, Blt_TreeNode target);

    // Nothing; no children.
    void createChildren() override;
    bool hasChildren() override;

    // The target row; null when it is gone or the tree object is dead.
    Blt_TreeNode getTarget() const;
    // The other is a placeholder of the same class for the same row.
    virtual bool operator==(const NodeObject& other) const;

  private:
    int64_t targetSerial;
    Blt_Tree targetToken;
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_NODEOBJECT_H
