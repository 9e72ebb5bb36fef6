// The builder of tree documents (see DynamicTreeBuilder.h).
#include "dynamic_tree/DynamicTreeBuilder.h"

#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;

// Equips a document with the Tcl variables, commands and widget link of a tree view, and puts a
// BLT tree with its root object behind them. The create steps only register things with the
// document; createTree joins the parts in a fixed order: tree variable, tree object, the
// document's deleter and selection model, and the root object last. The tree object made there is
// handed to both the tree and the selection model.
DynamicTreeBuilder::DynamicTreeBuilder(Document* document) : DocumentBuilder(document) {}

void DynamicTreeBuilder::createOwnVariables() {
    addTclListVariable(CurrentSelection, "CurrentSelection");
    addTclIntegerVariable(TreeRebuildEvent, "TreeRebuildEvent", 0);
    addTclStringVariable(TreeTableWidget, "TreeTableWidget", "");
}

void DynamicTreeBuilder::createCommands() {
    addTclCommand(OpenNodeCommand::singleton(), OpenNodeCommand::ID, "OpenNodeCommand");
    addTclCommand(CloseNodeCommand::singleton(), CloseNodeCommand::ID, "CloseNodeCommand");
    addTclCommand(ViewRowsCommand::singleton(), ViewRowsCommand::ID, "ViewRowsCommand");
    addTclCommand(OpenSelectionCommand::singleton(), OpenSelectionCommand::ID,
                  "OpenSelectionCommand");
    addTclCommand(UpdateTreeCommand::singleton(), UpdateTreeCommand::ID, "UpdateTreeCommand");
    addTclCommand(PrintTreeViewCommand::singleton(), PrintTreeViewCommand::ID,
                  "PrintTreeViewCommand");
}

void DynamicTreeBuilder::createLinks() {
    // The document owns the link (its constructor registers it).
    if (Document* document = getDocument()) new BindHiertableLink(document);
}

dynamic_tree::Tree DynamicTreeBuilder::createTree(NodeObject* root) {
    // A root object nobody else holds is released if the tree cannot take it.
    ObjRef<NodeObject> keep(root);
    // Plain Tree is the variable's ID here and hides the type of that name, hence the qualified
    // dynamic_tree::Tree around it. A null model gives a default Tree, and the steps below still
    // run.
    auto* model = addBltTreeVariable(Tree, "Tree", "V2Tree");
    Document* document = getDocument();
    dynamic_tree::Tree tree = model == nullptr
                                  ? dynamic_tree::Tree()
                                  : dynamic_tree::Tree(model->getTree(), model->getString());
    ObjRef<TreeObject> treeObject(new TreeObject(document, tree.token, tree.widgetPath));
    // Has to come before the root object is attached: Node::setNodeObject returns without storing
    // anything while the tree has no tree object.
    tree.setTreeObject(treeObject);
    if (document != nullptr) {
        document->addDeleter(DynamicTreeDeleter::singleton());
        document->addModel(_jyx_telva_object::SelectionModel::ID, new SelectionModel(treeObject));
    }
    UpdateTreeCommand::registerTreeDocument(document);
    tree.setRootNodeObject(root);
    return tree;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
