// The selection model and the widget binding of tree documents (see
// Selection.h).
#include "dynamic_tree/Selection.h"

#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/NodeObject.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::Object;
using _jyx_telva_tcl::utl::TclObject;

// ---- SelectionModel
// ------------------------------------------------------------------------------

SelectionModel::Notifier::Notifier(_jyx_telva_utl::Collector<Object*>& target,
                                   TreeObject* treeObject)
    : target(target), treeObject(treeObject) {}

// True means go on: an element that leads to no node object must not end the walk in getSelection,
// so only a false from the target stops it.
bool SelectionModel::Notifier::collect(const TclObject& element) {
    NodeObject* object = NodeObject::getNodeObjectByID(treeObject, element.getInteger(-1));
    return object == nullptr ? true : target.collect(object);
}

SelectionModel::SelectionModel(TreeObject* treeObject) : treeObject(treeObject) {
    Document* document = treeObject == nullptr ? nullptr : treeObject->document.operator->();
    if (document == nullptr) return;
    auto* list = document->getModel(Interfaces::CurrentSelection);
    if (list == nullptr) return;
    // Either return above leaves the model without the document as its owner and without change
    // events.
    document->addOwnedObject(this);
    list->addListener(this);
}

TclObject SelectionModel::currentSelection() const {
    TreeObject* tree = treeObject;
    Document* document = tree == nullptr ? nullptr : tree->document.operator->();
    if (document == nullptr) return TclObject();
    auto* list = document->getModel(Interfaces::CurrentSelection);
    return list == nullptr ? TclObject() : list->getValue();
}

void SelectionModel::getSelection(_jyx_telva_utl::Collector<Object*>& collector) {
    TclObject selection = currentSelection();
    if (selection.isNull()) return;
    Notifier notifier(collector, treeObject);
    // Value and count are read once, so a collector that changes the selection affects the next
    // call, not this walk. With rows 4 and 9 present, the list "4 x 9" yields two objects: x reads
    // as -1 and is passed over.
    int count = selection.getElementCount();
    for (int i = 0; i < count; ++i) {
        if (!notifier.collect(selection.getElement(i))) return;
    }
}

// Counts elements, not rows: a list holding just the number of a deleted row is not empty, though
// getSelection then delivers nothing.
bool SelectionModel::empty() { return currentSelection().getElementCount() == 0; }

void SelectionModel::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    // The event is built without the new value; a listener that wants the rows calls getSelection,
    // which reads the variable again.
    notifyListeners(_jyx_telva_object::SelectionEvent());
}

SelectionModel* SelectionModel::getSelectionModel(Document* document) {
    if (document == nullptr) return nullptr;
    return dynamic_cast<SelectionModel*>(document->getModel(_jyx_telva_object::SelectionModel::ID));
}

SelectionModel* SelectionModel::getSelectionModel(TreeObject* treeObject) {
    if (treeObject == nullptr) return nullptr;
    return getSelectionModel(treeObject->document.operator->());
}

// ---- BindHiertableLink --------------------------------------------------------------------------

BindHiertableLink::BindHiertableLink(Document* document) : Link(document) {
    // The first run happens during this constructor, so it is this class's run even when a derived
    // class overrides it.
    if (document != nullptr) document->addLinkByID(this, Interfaces::Tree);
}

void BindHiertableLink::run(Document* document) {
    dynamic_tree::Tree tree = dynamic_tree::Tree::ofDocument(document);
    TreeObject* treeObject = tree.getTreeObject();
    if (treeObject == nullptr) return;
    // The path goes in first, since reapplyHidden is meant for the widget now bound; called
    // earlier, it would still find the previous path.
    treeObject->widgetPath = tree.widgetPath;
    treeObject->reapplyHidden();
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
