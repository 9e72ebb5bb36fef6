// A browser tree as a whole: the tree object that shapes its rows, the Tree
// value through which code reaches it, the strategies, the identifiers of a
// tree document's interfaces and the disposal of a tree when its document
// goes.
//
// A tree lives in a tree document (DynamicTreeBuilder.h). Its rows are the
// nodes of one BLT tree (Node.h), kept by the document's BLT-tree model
// (interface "Tree"), shown by a BLT tree view widget whose path the script
// library writes into that model's variable. What belongs to the tree as a
// whole is kept in its TreeObject: the document, the sorter, visibility
// filter and resolvers, the BLT token and widget path, the list of invisible
// roots (closed or hidden rows whose rows below are kept for a while),
// which rows are hidden, and which rows the widget has in view.
//
// Ownership. The tree object is found from the tree's token through a
// process-wide registry, whose entry holds it strongly: the root row's
// reference (setTreeObject). The tree object in turn holds the node object
// of every row (rowObjects, by serial number): the rows' references. The
// node values "TreeObject" (on the root) and "NodeObject" carry the objects'
// addresses as Tcl long integers for scripts to see; scripts can write any
// node value, so the program never reads them back. Disposing of the tree
// (or deleting its interpreter) empties both and makes the tree object
// answer a null token, so objects that outlive their tree never reach BLT
// through it.
//
// Invisible roots (the list of entries):
//   1. totalWeight is the sum of the entries' weights; no weight is negative;
//   2. a node object has at most one entry and points to it
//      (NodeObject::invisibleRootRecord); an entry points to its object;
//   3. entries are in the order in which they were added at the back, the
//      oldest at `first`.
// checkInvariants asserts them.
//
// Hidden rows. BLT's own node flag 0x8000 cannot mark hidden rows (BLT 2.5
// uses it: a node carrying it refuses new values). The tree object keeps the
// serial numbers of the rows marked hidden, and of the rows the widget has
// been told to hide (the entry option -hide; a hidden entry hides its
// subtree). syncHidden tells the widget what differs; rebinding a widget
// tells it every hidden row again. The child algorithm (Node.cc) marks a
// row for the time of its set-up and tells the widget only its final state
// (a row given a hidden code, as soon as the code is known): a row that
// ends shown costs no widget command, and a reused shown row none at all.
//
// Main thread only; nothing is locked.
#ifndef DYNAMIC_TREE_TREE_H
#define DYNAMIC_TREE_TREE_H

#include <tcl.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include "document/tcl/StandardInterfaces.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/blt/TreeHolder.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {
class BltTreeModel;
class IntegerVariableModel;
class ListVariableModel;
class StringVariableModel;
}  // namespace tcl
}  // namespace _jyx_telva_document

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class Node;
class NodeIcons;
class NodeObject;

// The visibility code of a row (the answer of a visibility filter, kept in
// NodeObject::visibility; meanings in NodeObject.h). 0 to 2 are the shown
// codes, 3 and 4 the hidden ones.
enum ChildNodeVisibility : int32_t {
    VISIBLE = 0,
    ALWAYS_VISIBLE = 1,
    CHILDREN_HIDDEN = 2,
    NODE_HIDDEN = 3,
    SUBTREE_HIDDEN = 4,
};

inline bool isShownCode(int32_t code) { return code >= VISIBLE && code <= CHILDREN_HIDDEN; }
inline bool isHiddenCode(int32_t code) { return code == NODE_HIDDEN || code == SUBTREE_HIDDEN; }

// ---- Strategies ------------------------------------------------------------------------------
// Installed on a tree object (Tree's setters); the composites are in
// Strategies.h.

class IconResolver : public _jyx_telva_object::DefaultObject {
  public:
    ~IconResolver() override;
    // Amends the icons of the row of `object`.
    virtual void resolveIcon(NodeObject* object, NodeIcons& icons) = 0;
};

class Sorter : public _jyx_telva_object::DefaultObject {
  public:
    ~Sorter() override;
    // Negative when the left row goes first, positive when the right one
    // does, 0 when this sorter has no opinion.
    virtual int32_t compareNodes(NodeObject* left, NodeObject* right) = 0;
};

class VisibilityFilter : public _jyx_telva_object::DefaultObject {
  public:
    ~VisibilityFilter() override;
    // The code of the row of `object`, which is being attached.
    virtual ChildNodeVisibility getChildNodeVisibility(NodeObject* object) = 0;
};

// The label of a row in place of the object's getLabel; the null string
// leaves the object's own. Nothing in the program installs one.
class LabelResolver : public _jyx_telva_object::DefaultObject {
  public:
    ~LabelResolver() override;
    virtual _jyx_telva_utl::String resolveLabel(NodeObject* object) = 0;
};

// Writes further column values of a row. Nothing in the program installs one.
class ColumnDataResolver : public _jyx_telva_object::DefaultObject {
  public:
    ~ColumnDataResolver() override;
    virtual void resolveColumnData(NodeObject* object) = 0;
};

// ---- TreeObject --------------------------------------------------------------------------------

class TreeObject : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;

    // The place of a new invisible-root entry.
    enum Where { FRONT = 0, BACK = 1 };

    // One entry of the invisible-root list: a node object whose row keeps
    // `weight` rows below it. Owned by the list.
    class InvisibleRootRecord {
      public:
        // A new entry for `object` (a negative weight counts as 0), added to
        // the tree's total and linked at the front or the back.
        InvisibleRootRecord(TreeObject& tree, NodeObject* object, int32_t weight, Where where);
        // Points the entry at `object` with a new weight (negative: 0); the
        // total changes by the difference.
        void update(TreeObject& tree, NodeObject* object, int32_t weight);
        // Unlinks the entry, takes its weight off the total and deletes it.
        void unlink(TreeObject& tree);

        InvisibleRootRecord* next;      // towards `last`
        InvisibleRootRecord* previous;  // towards `first`
        NodeObject* nodeObject;         // not owned; the object removes its entry before it dies
        int32_t weight;                 // rows kept below the object's row
    };

    // Made by the tree builder: no strategies, an empty list. The token is
    // the document's BLT-tree model's, in the current interpreter; the model
    // outlives the tree's disposal (the document's deleters run before its
    // models go).
    TreeObject(_jyx_telva_document::Document* document, Blt_Tree token, const String& widgetPath);
    // Deletes every entry without touching the node objects, then releases
    // the widget path, the strategies and the document reference.
    ~TreeObject() override;
    TreeObject(const TreeObject&) = delete;
    TreeObject& operator=(const TreeObject&) = delete;

    // The BLT token; null once the tree has been disposed of or the
    // interpreter deleted.
    Blt_Tree getToken() const;
    // Forgets the token and releases the rows' objects (disposal, or the
    // interpreter's deletion); later operations on the tree do nothing.
    void forgetToken();

    // Discards the rows kept below invisible roots, oldest entry first,
    // until at most `limit` rows are kept. A negative limit does nothing.
    void cleanupInvisibleRoots(int32_t limit);

    // The number of entries (diagnostics and tests).
    int32_t getInvisibleRootCount() const;

    // ---- The rows' objects -------------------------------------------------------------------

    // The object of row `serial`; null when none.
    NodeObject* getRowObject(unsigned serial) const;
    // Gives row `serial` the object (null: none), releasing the previous one.
    void setRowObject(unsigned serial, NodeObject* object);
    // The number of rows with an object (diagnostics and tests).
    std::size_t getRowObjectCount() const { return rowObjects.size(); }
    // Asserts the invariants at the top (debug builds).
    void checkInvariants() const;

    // ---- Hidden rows ---------------------------------------------------------------------

    // The program's mark of a row.
    bool isMarkedHidden(unsigned serial) const { return hiddenRows.count(serial) != 0; }
    void setMarkedHidden(unsigned serial, bool hidden);
    // Tells the widget the row's mark when it has not been told it yet.
    // (Rows marked only for the time of their set-up never reach it.)
    void syncHidden(unsigned serial);
    // Forgets a row that is being deleted.
    void forgetRow(unsigned serial);
    // A new widget shows the tree: tells it every marked row that exists.
    void reapplyHidden();
    // The number of marked rows (diagnostics and tests).
    std::size_t getMarkedHiddenCount() const { return hiddenRows.size(); }

    // ---- Rows in view --------------------------------------------------------------------

    // Whether the row is among those the widget last said it shows (with a
    // margin, setViewRows), or was made since (its serial above every row
    // of that time: the widget need not say again when rows opened below a
    // row fit in its view, its scroll bar unmoved); every row is until the
    // widget says (a tree without a widget, or whose view tells nothing).
    bool isInView(unsigned serial) const {
        return !viewKnown || viewRows.count(serial) != 0 || serial > viewNewest;
    }
    // Takes `rows` as the rows in view; each row that was out of view
    // before and has an object hears cameIntoView.
    void setViewRows(const std::vector<unsigned>& rows);
    // The number of rows in view, -1 before the widget said (tests).
    long getViewRowCount() const { return viewKnown ? long(viewRows.size()) : -1; }

    // ---- Fields ------------------------------------------------------------------------------

    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> document;
    _jyx_telva_object::ObjRef<VisibilityFilter> visibilityFilter;
    _jyx_telva_object::ObjRef<Sorter> sorter;
    _jyx_telva_object::ObjRef<LabelResolver> labelResolver;
    _jyx_telva_object::ObjRef<ColumnDataResolver> columnDataResolver;
    _jyx_telva_object::ObjRef<IconResolver> iconResolver;
    // The widget's path; replaced by the widget binding (Selection.h).
    String widgetPath;
    InvisibleRootRecord* first;
    InvisibleRootRecord* last;
    int32_t totalWeight;

  private:
    // Evaluates `widgetPath entry configure serial -hide hidden`.
    void tellWidget(unsigned serial, bool hidden);
    // Tcl_CallWhenDeleted procedure: the interpreter, its trees and tokens go.
    static void interpreterDeleted(ClientData treeObject, Tcl_Interp* interp);

    Blt_Tree token;
    Tcl_Interp* interp;   // the token's; null once it has been deleted
    bool watchingInterp;  // interpreterDeleted is registered
    std::unordered_map<unsigned, _jyx_telva_object::ObjRef<NodeObject>> rowObjects;
    std::unordered_set<unsigned> hiddenRows;        // marked hidden
    std::unordered_set<unsigned> widgetHiddenRows;  // the widget was told -hide 1
    std::unordered_set<unsigned> viewRows;          // in view (setViewRows)
    bool viewKnown = false;                         // setViewRows was called
    unsigned viewNewest = 0;                        // the newest row's serial at setViewRows
};

// ---- Tree --------------------------------------------------------------------------------------

// The BLT token of a tree and the path of its widget; a value copied freely.
class Tree {
  public:
    typedef _jyx_telva_utl::String String;

    Tree() : token(nullptr) {}
    Tree(Blt_Tree token, const String& widgetPath) : token(token), widgetPath(widgetPath) {}
    // The tree object's token and widget path; null ones for null.
    explicit Tree(const TreeObject* treeObject);
    // The document's BLT-tree model (interface "Tree"): its token and, as the
    // widget path, its current value. Null ones without document or model.
    static Tree ofDocument(_jyx_telva_document::Document* document);

    // The root node; null for a null token.
    static Blt_TreeNode getRoot(Blt_Tree token);

    // The tree object of this token; null when none, or when it has been
    // disposed of.
    TreeObject* getTreeObject() const;
    // Makes `treeObject` (or none) the tree's: the registry's reference on
    // the current one is released and one is taken on the new one, whose
    // address (0 for null) goes into the root row's "TreeObject". Nothing
    // without root or when it is already there.
    void setTreeObject(TreeObject* treeObject);
    // The tree object's document; null without tree object or document.
    _jyx_telva_document::Document* getDocument() const;
    // The root row's node object, and attaching one to the root row.
    NodeObject* getRootNodeObject() const;
    void setRootNodeObject(NodeObject* object);

    // The strategies of the tree object; null / nothing without one. A
    // setter given the installed object does nothing; otherwise the old one
    // is released and the new one (null uninstalls) held.
    IconResolver* getIconResolver() const;
    void setIconResolver(IconResolver* resolver);
    Sorter* getSorter() const;
    void setSorter(Sorter* sorter);
    VisibilityFilter* getVisibilityFilter() const;
    void setVisibilityFilter(VisibilityFilter* filter);
    LabelResolver* getLabelResolver() const;
    void setLabelResolver(LabelResolver* resolver);
    ColumnDataResolver* getColumnDataResolver() const;
    void setColumnDataResolver(ColumnDataResolver* resolver);

    // Only when the tree has a root: removes every row below the root
    // (releasing their node objects), detaches the root's object and drops
    // the tree object (whose token is forgotten).
    void disposeTree();

    Blt_Tree token;
    String widgetPath;
};

// ---- Tree documents ----------------------------------------------------------------------------

// The interfaces of a tree document, beside the standard ones.
class Interfaces : public _jyx_telva_document::tcl::StandardInterfaces {
  public:
    // "Tree": the BLT-tree model; its tree holds the rows, its value is the
    // widget path.
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BltTreeModel> Tree;
    // "CurrentSelection": the serial numbers of the selected rows.
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::ListVariableModel> CurrentSelection;
    // "TreeRebuildEvent": raised by 1 after each update.
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::IntegerVariableModel>
        TreeRebuildEvent;
    // "TreeTableWidget".
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StringVariableModel>
        TreeTableWidget;

    // For each row number read from `numbers`: when the tree has that row
    // and the row has a node object, pushes the object. Nothing for a null
    // token or path.
    static void getNodes(Blt_Tree token, const _jyx_telva_utl::String& widgetPath,
                         _jyx_telva_utl::InIterator<int>& numbers,
                         _jyx_telva_utl::OutIterator<NodeObject*>& objects);
};

// Disposes of a tree document's tree when the document is destroyed (its
// models are still there then). One process-wide instance.
class DynamicTreeDeleter : public _jyx_telva_document::Document::Deleter, public Interfaces {
  public:
    static DynamicTreeDeleter* singleton();
    // Builds the Tree from the document's "Tree" model and disposes of it.
    void removeDocument(_jyx_telva_document::Document* document) override;

  private:
    DynamicTreeDeleter() {}
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_TREE_H
