// Bringing tree documents up to date.
//
// "UpdateTreeCommand" refreshes the children of one row of a tree document
// (the root unless NodeArgument names another), after discarding the rows
// kept below closed rows down to 100 (unless DontCleanInvisibleRootsArgument
// is non-zero), and then raises the document's "TreeRebuildEvent" by 1 for
// the script library. The script library runs it through
// ::Document::runCommand; the program schedules it on the deferred command
// queue whenever its data change (schedule): every registered tree document
// is then updated once, from its root, at the next discharge, however often
// it was scheduled before.
//
// The registered tree documents are held weakly, in order of registration;
// documents that died are pruned by the next registration or scheduling.
//
// Main thread only.
#ifndef DYNAMIC_TREE_UPDATETREECOMMAND_H
#define DYNAMIC_TREE_UPDATETREECOMMAND_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/Document.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class UpdateTreeCommand : public _jyx_telva_document::CommandClass<UpdateTreeCommand>,
                          public Interfaces {
  public:
    // The row to update (0, the root, when unbound).
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    // Non-zero: no invisible-root cleanup first.
    static _jyx_telva_utl::LocalVariable<int> DontCleanInvisibleRootsArgument;

    // NodeArgument and DontCleanInvisibleRootsArgument by their exact names.
    _jyx_telva_utl::LocalVariable<int>* getIntegerArgumentVariable(const String& name) override;
    // See the file comment. A document without tree, a number naming no
    // row, or a row without object only raise "TreeRebuildEvent" (to 1 when
    // the document has no integer model for it, which is then not written).
    void run(_jyx_telva_document::Document* document) override;

    // Schedules the update of every registered live tree document (the
    // argument does not restrict them) on the deferred command queue.
    static void schedule(_jyx_telva_document::Document* document);
    // The same through the tree object's document; nothing for a null or
    // dead tree object, or one whose document is gone.
    static void schedule(TreeObject* treeObject);
    // The same through the node object's tree object.
    static void schedule(NodeObject* nodeObject);

    // Adds the document to the tree documents (once; the first dead entry
    // is reused). Nothing for null.
    static void registerTreeDocument(_jyx_telva_document::Document* document);
    // The tree documents; null before the first registration.
    static _jyx_telva_object::WeakObjectList<_jyx_telva_document::Document>* treeDocuments();

  private:
    // Made only as the singleton.
    friend UpdateTreeCommand* _jyx_telva_document::commandSingleton<UpdateTreeCommand>();
    UpdateTreeCommand() {}
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_UPDATETREECOMMAND_H
