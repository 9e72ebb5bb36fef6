// The builder of tree documents.
//
// A tree view is a document built by a builder derived from
// DynamicTreeBuilder. Besides the base steps (document/tcl/DocumentBuilder.h)
// it gives the document
//   createOwnVariables  "CurrentSelection" (an empty list),
//                       "TreeRebuildEvent" (0), "TreeTableWidget" ("");
//   createCommands      "OpenNodeCommand", "CloseNodeCommand", "ViewRowsCommand",
//                       "OpenSelectionCommand", "UpdateTreeCommand",
//                       "PrintTreeViewCommand";
//   createLinks         the binding of the widget (BindHiertableLink);
// and createTree, which a derived builder calls from its own
// createOwnVariables after the base step, and then installs the tree's
// sorter, visibility filter and icon resolver on the Tree it answers:
//
//   void createOwnVariables() override {
//       DynamicTreeBuilder::createOwnVariables();
//       Tree tree = createTree(new MyRootObject(...));
//       tree.setSorter(mySorter);
//   }
//
// The script library then makes the tree view widget over the BLT tree
// (whose name is the full name of the "Tree" variable) and writes the
// widget's path into that variable. The root's children appear when the
// root row is opened or updated.
//
// Main thread only.
#ifndef DYNAMIC_TREE_DYNAMICTREEBUILDER_H
#define DYNAMIC_TREE_DYNAMICTREEBUILDER_H

#include "document/tcl/DocumentBuilder.h"
#include "dynamic_tree/Tree.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class DynamicTreeBuilder : public _jyx_telva_document::tcl::DocumentBuilder, public Interfaces {
  public:
    typedef _jyx_telva_document::tcl::DocumentBuilder::String String;

    explicit DynamicTreeBuilder(_jyx_telva_document::Document* document);

    // Creates the document's tree with `root` (taken by the root row) as
    // the root object:
    //   1. the BLT-tree variable "Tree", the root labelled "V2Tree";
    //   2. the tree object over its token (the widget path: the variable's
    //      value), owned by the tree;
    //   3. the document's deleter disposes of the tree when it dies;
    //   4. the selection model, under _jyx_telva_object::SelectionModel::ID;
    //   5. the document joins the tree documents that updates of every
    //      tree reach (UpdateTreeCommand::scheduleEveryTree);
    //   6. `root` attached to the root row.
    // Answers the Tree (null ones when the document has died).
    dynamic_tree::Tree createTree(NodeObject* root);

  protected:
    void createOwnVariables() override;
    void createCommands() override;
    void createLinks() override;
};

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_DYNAMICTREEBUILDER_H
