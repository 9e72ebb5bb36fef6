// The report tables of an analysis window (see ReportTableUnit.h).
#include "ui/analysis/window/ReportTableUnit.h"

#include "analog_db/tree/Sorters.h"
#include "document/EnclosingDocument.h"
#include "document/tcl/FlipFlopLink.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/SelectionModel.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/ReportRows.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::CompositeSorter;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::SameClassAlphabetSorter;
using _jyx_telva_tcl::dynamic_tree::Sorter;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// The report rows the selection of the unit `unit` stands for.
std::vector<ObjRef<ReportTableNodeObject>> selectedRows(const Document* unit) {
    // The filter is by row class, so selected nodes that are not report rows, such as a root, are
    // left out; the ObjRefs hold the rows while the callers walk the list.
    return _jyx_telva_tcl::dynamic_tree::getSelectedRowsOf<ReportTableNodeObject>(unit);
}

// The unit's selection model; null without one.
_jyx_telva_object::SelectionModel* selectionOf(const Document* unit) {
    // The cast also turns a model of another class into null, so callers need only the one null
    // check.
    return dynamic_cast<_jyx_telva_object::SelectionModel*>(
        unit->getModel(_jyx_telva_object::SelectionModel::ID));
}

// The window of the unit `document` built under; null when `document` is
// no report table unit, or its parent is gone or is no analysis window.
AnalysisWindow* parentWindowOf(Document* document) {
    // A non-null answer also proves that `document` is a ReportTableUnit; the commands below rely
    // on this for their static_cast.
    auto* unit = dynamic_cast<ReportTableUnit*>(document);
    return _jyx_telva_document::enclosingDocument<AnalysisWindow>(unit);
}

// The alphabetical order backwards (Z to A).
class ReversedAlphabetSorter : public Sorter {
  public:
    int32_t compareNodes(NodeObject* left, NodeObject* right) override {
        // Ties stay ties under the negation, so the next sorter of the composite still decides
        // them.
        return -SameClassAlphabetSorter::singleton()->compareNodes(left, right);
    }
};

// A column of texts ("a_or_b") in the order of their bytes, or the other
// way round; rows without text last.
class TextColumnSorter : public Sorter {
  public:
    // The column name is copied because the sorter outlives the local key that sortByColumn passes
    // in.
    TextColumnSorter(const String& column, bool reversed) : column(column), reversed(reversed) {}
    int32_t compareNodes(NodeObject* left, NodeObject* right) override {
        std::string a = left->getNodeData(column.c_str()).getString("");
        std::string b = right->getNodeData(column.c_str()).getString("");
        // This is settled before `reversed` is looked at, so rows without text stay last in both
        // directions; two such rows tie and are left to the next sorter.
        if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
        int order = a.compare(b);
        // compare may return any int, so it is reduced to -1, 0 or 1 before the sign is turned.
        // "A" against "B" gives -1, and 1 when reversed.
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
        return reversed ? -order : order;
    }

  private:
    const String column;
    const bool reversed;
};

// Earlier sorters take precedence; a later one decides only what those before it leave equal. The
// composite is returned as a bare pointer, so the caller must take a reference to it.
CompositeSorter* compositeOf(std::initializer_list<Sorter*> sorters) {
    auto* composite = new CompositeSorter;
    for (Sorter* sorter : sorters) composite->addLastSorter(sorter);
    return composite;
}

}  // namespace

// ---- The sort link
// -------------------------------------------------------------------------------

// "ColumnNameForSort" into the unit's sorter, once per discharge.
class ReportTableUnit::ChangeSortLink : public _jyx_telva_document::tcl::FlipFlopLink<
                                            _jyx_telva_document::tcl::VariableListener,
                                            _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit ChangeSortLink(ReportTableUnit* unit) : FlipFlopLink(unit) {}
    void run(Document* document) override {
        auto* unit = dynamic_cast<ReportTableUnit*>(document);
        if (unit == nullptr) return;
        String column = getStringFromModel(unit, ColumnNameForSort);
        // Empty is the variable's initial value and means no request: the order set by
        // createReportTree stays. Emptying the variable later does not bring that order back
        // either, it only leaves the current sorter in place.
        if (column.isEmpty()) return;
        unit->sortByColumn(column);
    }
};

// ---- ReportTableUnit ---------------------------------------------------------------------------

ReportTableUnit::ReportTableUnit(AnalysisWindow* window, const InterfaceID& type,
                                 const String& typeName)
    : Document(type, typeName), DynamicTreeBuilder(this), window(window) {
    buildDocumentWorkspace();
}

ReportTableUnit::~ReportTableUnit() {}

// This is the pointer given to the constructor, returned without a check. The commands use
// parentWindowOf instead, which looks the window up and can answer null.
AnalysisWindow* ReportTableUnit::getAnalysisWindow() const { return window; }

void ReportTableUnit::createOwnVariables() {
    DynamicTreeBuilder::createOwnVariables();
    addTclStringVariable(ColumnNameForSort, "ColumnNameForSort", "");
}

void ReportTableUnit::createLinks() {
    DynamicTreeBuilder::createLinks();
    addLinkByID(new ChangeSortLink(this), ColumnNameForSort);
}

// Takes a column key with an optional leading "-", builds a new composite sorter for it and
// replaces the tree's current one. "-a_or_b" gives reversed = true and key "a_or_b"; "alpha" gives
// false and "alpha".
void ReportTableUnit::sortByColumn(const String& column) {
    // "-KEY": the column's order reversed.
    bool reversed = column.c_str()[0] == '-';
    String key(reversed ? column.c_str() + 1 : column.c_str());
    Sorter* alphabet = SameClassAlphabetSorter::singleton();
    Sorter* sorter;
    if (key == "alpha") {
        // Here the names come first and firstSorter only breaks ties, the opposite of the default
        // order in createReportTree. Only the alphabet is reversed; firstSorter keeps its
        // direction.
        sorter = compositeOf({reversed ? new ReversedAlphabetSorter() : alphabet, firstSorter});
    } else if (key == "a_or_b") {
        // Many rows share a letter, so the alphabet orders the rows within each side. It runs A to
        // Z even when the column is reversed.
        sorter = compositeOf({new TextColumnSorter(key, reversed), alphabet});
    } else {
        // Any other key is taken as a column name without a check.
        sorter = compositeOf({new analog_db::tree::ColumnNameSorter(key, reversed), alphabet});
    }
    // Holds the new composite until the function returns, so that a callee which takes and drops a
    // reference cannot delete it between the two calls below.
    ObjRef<Sorter> keep(sorter);
    _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(this).setSorter(sorter);
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(this);
}

void ReportTableUnit::createCommands() {
    DynamicTreeBuilder::createCommands();
    // The commands are shared singletons and keep nothing about a unit; each run gets the document
    // it has to work on.
    addTclCommand(ShowSelectedLinesCommand::singleton(), ShowSelectedLinesCommand::ID,
                  "ShowSelectedLinesCommand");
    addTclCommand(RemoveSelectedObjectsCommand::singleton(), RemoveSelectedObjectsCommand::ID,
                  "RemoveSelectedObjectsCommand");
    addTclCommand(DetailThroughputTransactionsCommand::singleton(),
                  DetailThroughputTransactionsCommand::ID, "DetailThroughputTransactionsCommand");
    addTclCommand(DetailThroughputDataCommand::singleton(), DetailThroughputDataCommand::ID,
                  "DetailThroughputDataCommand");
    addTclCommand(DetailPowerCommand::singleton(), DetailPowerCommand::ID, "DetailPowerCommand");
}

// Makes the tree over the root model registered under `rootID` and gives it its default order:
// `first`, then the alphabet for rows that `first` leaves equal.
void ReportTableUnit::createReportTree(const InterfaceID& rootID, Sorter* first) {
    auto* root = dynamic_cast<NodeObject*>(getModel(rootID));
    _jyx_telva_tcl::dynamic_tree::Tree tree = createTree(root);
    // Kept because sortByColumn needs it again as the tie-breaker for "alpha".
    firstSorter = first;
    ObjRef<CompositeSorter> sorter(new CompositeSorter);
    sorter->addLastSorter(first);
    sorter->addLastSorter(SameClassAlphabetSorter::singleton());
    tree.setSorter(sorter);
}

// Gives descriptors only, without the run path, so an object selected in both its A and its B row
// appears twice. getSelectedObjectsWithInfo keeps the sides apart by returning whole entries.
TclList ReportTableUnit::getSelectedObjects() const {
    TclList descriptors;
    for (const ObjRef<ReportTableNodeObject>& row : selectedRows(this))
        descriptors << TclObject(row->entry.getElement(0).getString(""));
    return descriptors;
}

TclList ReportTableUnit::getSelectedObjectsWithInfo() const {
    TclList entries;
    for (const ObjRef<ReportTableNodeObject>& row : selectedRows(this)) entries << row->entry;
    return entries;
}

void ReportTableUnit::showSelectedLines() {
    // Without a selection model the window is not called at all; with a model but no selected
    // rows, activateLines gets an empty list.
    if (selectionOf(this) == nullptr) return;
    TclList pairs;
    for (const ObjRef<ReportTableNodeObject>& row : selectedRows(this)) {
        TclList pair;
        // The run path goes first, as in a row's name, and tells the A line of an object from its
        // B line.
        pair << TclObject(row->entry.getElement(1).getString("")) << row->entry.getElement(0);
        pairs << pair;
    }
    ObjRef<AnalysisWindow> owner(parentWindowOf(this));
    if (owner != nullptr) owner->activateLines(pairs);
}

// ---- The three units ---------------------------------------------------------------------------

SocketReportTableUnit::SocketReportTableUnit(AnalysisWindow* window)
    : ReportTableUnit(window, DocumentTypeReportTable, "DocumentTypeReportTable") {}

void SocketReportTableUnit::createOwnVariables() {
    ReportTableUnit::createOwnVariables();
    // The tree is made only after the base call has created the builder's own variables and the
    // sort variable.
    createReportTree(SocketReportTableRootNodeObject::ID,
                     analog_db::tree::SocketSorter::singleton());
}

AttrReportTableUnit::AttrReportTableUnit(AnalysisWindow* window)
    : ReportTableUnit(window, DocumentTypeAttrReportTable, "DocumentTypeAttrReportTable") {}

void AttrReportTableUnit::createOwnVariables() {
    ReportTableUnit::createOwnVariables();
    // AttributeSorter becomes firstSorter: it leads the default order and comes second under
    // "alpha".
    createReportTree(AttrReportTableRootNodeObject::ID,
                     analog_db::tree::AttributeSorter::singleton());
}

PowerReportTableUnit::PowerReportTableUnit(AnalysisWindow* window)
    : ReportTableUnit(window, DocumentTypePowerReportTable, "DocumentTypePowerReportTable") {}

void PowerReportTableUnit::createOwnVariables() {
    ReportTableUnit::createOwnVariables();
    // Power rows ask for the power table as their document (see ReportRows.h), so this root
    // belongs in this unit only.
    createReportTree(PowerReportTableRootNodeObject::ID, analog_db::tree::PowerSorter::singleton());
}

// ---- Commands ----------------------------------------------------------------------------------

void ReportTableUnit::ShowSelectedLinesCommand::run(Document* document) {
    if (parentWindowOf(document) == nullptr) return;
    // The check above makes the cast valid: parentWindowOf answers null for any document that is
    // not a ReportTableUnit.
    static_cast<ReportTableUnit*>(document)->showSelectedLines();
}

void ReportTableUnit::RemoveSelectedObjectsCommand::run(Document* document) {
    ObjRef<AnalysisWindow> window(parentWindowOf(document));
    // No selection is passed on; removeObjects takes no argument, so the choice of objects is the
    // window's. The ObjRef holds the window during the call.
    if (window != nullptr) window->removeObjects();
}

namespace {

// The selection of the unit `document` added to its window (no detailed
// view by itself), then `detail` of the window with force false.
void addSelectionWithDetail(Document* document, void (AnalysisWindow::*detail)(bool)) {
    ObjRef<AnalysisWindow> window(parentWindowOf(document));
    if (window == nullptr) return;
    // The selection is read in full before addObjects starts, so changes that the call makes to
    // the rows cannot affect the list. The objects are added first, so that `detail` runs on a
    // window that already has them.
    window->addObjects(static_cast<ReportTableUnit*>(document)->getSelectedObjects(), false);
    (window->*detail)(false);
}

}  // namespace

void ReportTableUnit::DetailThroughputTransactionsCommand::run(Document* document) {
    // The three detail commands differ only in the window method they hand over; selection, null
    // check and order of calls are shared.
    addSelectionWithDetail(document, &AnalysisWindow::addObjectsForDetailThroughputTransactions);
}

void ReportTableUnit::DetailThroughputDataCommand::run(Document* document) {
    addSelectionWithDetail(document, &AnalysisWindow::addObjectsForDetailThroughputData);
}

void ReportTableUnit::DetailPowerCommand::run(Document* document) {
    addSelectionWithDetail(document, &AnalysisWindow::addObjectsForDetailPower);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
