// The two small classes that connect a tree document's Tcl variables to its
// tree.
//
// SelectionModel publishes the rows selected in the tree view as node
// objects: the script library writes the widget's selection into the
// document's list variable "CurrentSelection" as row serial numbers, and any
// code that asks the document for its selection (interface
// _jyx_telva_object::SelectionModel::ID) gets the rows' node objects. It is
// re-read at every request; nothing is cached.
//
// BindHiertableLink keeps the tree object's widget path equal to the
// document's "Tree" variable, into which the script library writes the path
// of the widget it made over the tree, and tells a newly bound widget which
// rows are hidden.
//
// Both are made by the tree builder and owned by the document. Main thread
// only; both react to variable traces of the one interpreter.
// getSelectedRowsOf gives a table's commands the rows of one class that the
// user's selection stands for.
#ifndef DYNAMIC_TREE_SELECTION_H
#define DYNAMIC_TREE_SELECTION_H

#include <vector>

#include "document/Link.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "object/SelectionModel.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class SelectionModel : public _jyx_telva_object::SelectionModel,
                       public _jyx_telva_document::tcl::VariableListener,
                       public Interfaces {
  public:
    // Turns selection list elements into node objects for `target`.
    class Notifier : public _jyx_telva_utl::Collector<const _jyx_telva_tcl::utl::TclObject&> {
      public:
        Notifier(_jyx_telva_utl::Collector<_jyx_telva_object::Object*>& target,
                 TreeObject* treeObject);
        // The element as a row number (-1 when it is none); the row's node
        // object, when there is one, goes to `target`, whose answer is
        // returned; otherwise true.
        bool collect(const _jyx_telva_tcl::utl::TclObject& element) override;

        _jyx_telva_utl::Collector<_jyx_telva_object::Object*>& target;
        _jyx_telva_object::WeakObjRef<TreeObject> treeObject;
    };

    // Keeps the tree object weakly; when its document lives and has a list
    // model "CurrentSelection", the document owns this model and the list
    // model tells it of changes.
    explicit SelectionModel(TreeObject* treeObject);

    // The node objects of the selected rows, in list order, stopping when
    // the collector answers false. Numbers naming no row, rows without
    // object and elements that are no number are skipped. Nothing once the
    // tree object or its document is gone.
    void getSelection(_jyx_telva_utl::Collector<_jyx_telva_object::Object*>& collector) override;
    // "CurrentSelection" has no elements (numbers naming no row count), or
    // the tree object or document is gone.
    bool empty() override;
    // "CurrentSelection" changed: tells the selection listeners.
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;

    // The document's model of _jyx_telva_object::SelectionModel::ID when it
    // is of this class; null otherwise.
    static SelectionModel* getSelectionModel(_jyx_telva_document::Document* document);
    static SelectionModel* getSelectionModel(TreeObject* treeObject);

    _jyx_telva_object::WeakObjRef<TreeObject> treeObject;

  private:
    // The current value of "CurrentSelection"; null when unreachable.
    _jyx_telva_tcl::utl::TclObject currentSelection() const;
};

class BindHiertableLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent>,
      public Interfaces {
  public:
    // The document owns the link; it runs once now and then at every write
    // of the "Tree" variable. Nothing for a null document.
    explicit BindHiertableLink(_jyx_telva_document::Document* document);
    // The tree object of the document's tree takes the variable's value as
    // widget path, and the widget is told which rows are hidden.
    void run(_jyx_telva_document::Document* document) override;
};

// `row` itself when it is of class Row, else its nearest logical parent of
// that class; null when none. Bounded like the tree's own walks of logical
// parents.
template <class Row>
Row* getRowOrLogicalParentOf(NodeObject* row) {
    for (int steps = 0; row != nullptr && steps < 4096; ++steps) {
        if (auto* found = dynamic_cast<Row*>(row)) return found;
        row = row->logicalParent;
    }
    return nullptr;
}

// The rows selected in `document` (its selection model, in selection
// order), each taken as the nearest row of class Row at or above it through
// logical parents; a selected row with none is left out, and a row counts
// once per selected row below it. Empty without selection model.
template <class Row>
std::vector<_jyx_telva_object::ObjRef<Row>> getSelectedRowsOf(
    const _jyx_telva_document::Document* document) {
    class Rows : public _jyx_telva_utl::Collector<_jyx_telva_object::Object*> {
      public:
        bool collect(_jyx_telva_object::Object* object) override {
            if (Row* found = getRowOrLogicalParentOf<Row>(dynamic_cast<NodeObject*>(object)))
                rows.emplace_back(found);
            return true;
        }
        std::vector<_jyx_telva_object::ObjRef<Row>> rows;
    } rows;
    auto* selection = document == nullptr
                          ? nullptr
                          : dynamic_cast<_jyx_telva_object::SelectionModel*>(
                                document->getModel(_jyx_telva_object::SelectionModel::ID));
    if (selection != nullptr) selection->getSelection(rows);
    return rows.rows;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_SELECTION_H
