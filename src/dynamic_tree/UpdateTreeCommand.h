// Bringing tree documents up to date.
//
// "UpdateTreeCommand" refreshes the children of one row of a tree document
// (the root unless NodeArgument names another), after discarding the rows
// kept below closed rows down to 100 (unless DontCleanInvisibleRootsArgument
// is non-zero), and then raises the document's "TreeRebuildEvent" by 1 for
// the script library. The script library runs it through
// ::Document::runCommand; the program schedules it on the deferred command
// queue when the data behind a tree changed in a way that moves rows or
// changes children (schedule): the tree document named (the one a row or
// tree object belongs to) is updated once, from its root, at the next
// discharge, however often it was scheduled before. Other trees are left
// alone: a change reaches only the trees it touches, because a whole update
// walks every row a tree has made, and updating every registered tree at
// each change would make a value read at a stop redraw the projects,
// library and analysis trees too, a cost that grows with every window
// open. scheduleEveryTree
// updates every registered tree document, for data that every tree shows.
//
// The registered tree documents are held weakly, in order of registration;
// documents that died are pruned by the next registration or scheduling.
//
// Changed rows. A whole update costs a walk of every row made (tens of
// microseconds a row). When only the data behind some rows changed (the
// traced state of a design object, the value of a watch), those rows are
// refreshed alone: a row registers under the keys of the data it shows
// (registerRow; a design object's descriptor, for instance; a row whose
// getUpdateKey answers a key is registered under it when it is first drawn,
// NodeObject.h), and scheduleRows(KEY) marks the live rows registered under
// KEY; a row that learns of its own change marks itself (scheduleRow). At the next
// discharge RowsUpdateCommand runs once per document with marked rows: each
// marked row is drawn again (NodeObject::updateView: columns, icons, label)
// and "TreeRebuildEvent" is raised by 1, as after a whole update. The cost
// is that of the marked rows, whatever the size of the tree.
// PROBLEM: a marked row keeps its place among its siblings and its children
// are not made again; data that moves rows or changes children needs the
// whole update (schedule).
//
// States of the changed-rows registry:
//   1. a key holds each node object at most once; its entries are weak, and
//      entries of dead objects are dropped when the key is next visited or
//      by a sweep once the entries have doubled since the last one, so the
//      registry is bounded by the live rows registered;
//   2. a marked row is pending until its document's RowsUpdateCommand runs,
//      at most once, however often it was marked; rows whose object or tree
//      died are dropped unrun by the next run of any document.
// checkRowInvariants asserts them.
//
// Main thread only. updateView evaluates Tcl (row classes, the widget), which
// may mark rows again: those wait for the next discharge.
#ifndef DYNAMIC_TREE_UPDATETREECOMMAND_H
#define DYNAMIC_TREE_UPDATETREECOMMAND_H

#include <cstddef>

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/Document.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class UpdateTreeCommand : public _jyx_telva_document::CommandClass<UpdateTreeCommand>,
                          public Interfaces {
  public:
    // The row to update (0, the root, when unbound).
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    // Non-zero: no invisible-root cleanup first.
    static _jyx_telva_utl::LocalVariable<int> DontCleanInvisibleRootsArgument;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NodeArgument", NodeArgument},
        {"DontCleanInvisibleRootsArgument", DontCleanInvisibleRootsArgument}};

    // NodeArgument and DontCleanInvisibleRootsArgument by their exact names.
    // See the file comment. A document without tree, a number naming no
    // row, or a row without object only raise "TreeRebuildEvent" (to 1 when
    // the document has no integer model for it, which is then not written).
    void run(_jyx_telva_document::Document* document) override;

    // Schedules the update of `document` from its root on the deferred
    // command queue (once per discharge); nothing for null. Other tree
    // documents are not updated.
    static void schedule(_jyx_telva_document::Document* document);
    // The same for the tree object's document; nothing for a null or dead
    // tree object, or one whose document is gone.
    static void schedule(TreeObject* treeObject);
    // The same for the document of the tree that shows the node object;
    // nothing for null or a row that is in no live tree.
    static void schedule(NodeObject* nodeObject);
    // Schedules the update of every registered live tree document.
    static void scheduleEveryTree();

    // Adds the document to the tree documents (once; the first dead entry
    // is reused). Nothing for null.
    static void registerTreeDocument(_jyx_telva_document::Document* document);
    // The tree documents; null before the first registration.
    static _jyx_telva_object::WeakObjectList<_jyx_telva_document::Document>* treeDocuments();

    // ---- Changed rows (see the file comment) --------------------------------

    // Registers the row of `object` under `key` (once; held weakly). Nothing
    // for a null object or an empty key.
    static void registerRow(NodeObject* object, const String& key);
    // Removes the object from `key`; nothing when it was not registered.
    static void unregisterRow(NodeObject* object, const String& key);
    // Marks the live rows registered under `key` whose tree lives and
    // schedules RowsUpdateCommand on their documents; nothing for a key
    // without rows.
    static void scheduleRows(const String& key);
    // The same for each element of the list `keys`.
    static void scheduleRows(const TclObject& keys);
    // Marks the row of `object` alone, registered or not (a row that learns
    // of its own change, such as a watch answer); nothing for null, or when
    // the object's tree or document is gone.
    static void scheduleRow(NodeObject* object);
    // Marks every live registered row (data of unknown extent changed).
    static void scheduleAllRows();
    // Registry figures (tests): the entries kept, dead ones included, and
    // the rows pending.
    static std::size_t getRegisteredRowCount();
    static std::size_t getPendingRowCount();
    // Asserts the registry's states (debug builds).
    static void checkRowInvariants();

    // The deferred refresh of a document's marked rows.
    class RowsUpdateCommand : public _jyx_telva_document::CommandClass<RowsUpdateCommand>,
                              public Interfaces {
      public:
        // Draws again every pending row of the document's tree, then raises
        // "TreeRebuildEvent" by 1 when there was one (see schedule for a
        // document without integer model). Pending rows of dead objects or
        // trees are dropped.
        void run(_jyx_telva_document::Document* document) override;

      private:
        friend RowsUpdateCommand* _jyx_telva_document::commandSingleton<RowsUpdateCommand>();
        RowsUpdateCommand() {}
    };

  private:
    // Made only as the singleton.
    friend UpdateTreeCommand* _jyx_telva_document::commandSingleton<UpdateTreeCommand>();
    UpdateTreeCommand() {}
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_UPDATETREECOMMAND_H
