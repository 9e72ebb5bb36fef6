// Updating tree documents (see UpdateTreeCommand.h).
#include "dynamic_tree/UpdateTreeCommand.h"

#include <atomic>

#include "document/tcl/FlipFlop.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/TreeCommands.h"
#include "utl/OneTime.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjectList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;

LocalVariable<int> UpdateTreeCommand::NodeArgument(0);
LocalVariable<int> UpdateTreeCommand::DontCleanInvisibleRootsArgument(0);

namespace {

// The holder of the tree documents' list: made at the first registration,
// never freed.
ObjRef<WeakObjectList<Document>>*& documentsHolder() {
    static ObjRef<WeakObjectList<Document>>* holder = nullptr;
    return holder;
}

// Schedules the update of every document it is given.
struct Scheduler {
    void push(Document* document) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(
            document, UpdateTreeCommand::singleton());
    }
};

}  // namespace

LocalVariable<int>* UpdateTreeCommand::getIntegerArgumentVariable(const String& name) {
    if (name == "NodeArgument") return &NodeArgument;
    if (name == "DontCleanInvisibleRootsArgument") return &DontCleanInvisibleRootsArgument;
    return nullptr;
}

void UpdateTreeCommand::run(Document* document) {
    int number = NodeArgument.get();
    Node row(document, number);
    if (DontCleanInvisibleRootsArgument.get() == 0) {
        if (TreeObject* treeObject = row.tree.getTreeObject()) {
            treeObject->cleanupInvisibleRoots(kInvisibleRootLimit);
            // The cleanup may have taken the row.
            row.node = Node::getNodeById(row.tree.token, number);
        }
    }
    if (ObjRef<NodeObject> object = row.getNodeObject()) object->updateChildren();
    if (document == nullptr) return;
    auto* event = document->getModel(Interfaces::TreeRebuildEvent);
    if (event == nullptr) return;
    event->setValue(TclObject(event->getValue().getInteger(0) + 1));
}

void UpdateTreeCommand::schedule(Document*) {
    WeakObjectList<Document>* documents = treeDocuments();
    if (documents == nullptr) return;
    Scheduler scheduler;
    documents->getElements(scheduler);
}

void UpdateTreeCommand::schedule(TreeObject* treeObject) {
    if (treeObject == nullptr) return;
    Document* document = treeObject->document;
    if (document != nullptr) schedule(document);
}

void UpdateTreeCommand::schedule(NodeObject* nodeObject) {
    if (nodeObject == nullptr) return;
    schedule(nodeObject->treeObject.operator->());
}

void UpdateTreeCommand::registerTreeDocument(Document* document) {
    if (document == nullptr) return;
    ObjRef<WeakObjectList<Document>>*& holder = documentsHolder();
    if (holder == nullptr) {
        holder = new ObjRef<WeakObjectList<Document>>(new WeakObjectList<Document>);
    }
    (*holder)->addElement(document);
}

WeakObjectList<Document>* UpdateTreeCommand::treeDocuments() {
    ObjRef<WeakObjectList<Document>>* holder = documentsHolder();
    return holder == nullptr ? nullptr : holder->operator->();
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
