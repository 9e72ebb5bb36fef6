// The summary tables of an analysis window (see SummaryTableUnit.h).
#include "ui/analysis/window/SummaryTableUnit.h"

#include "analog_db/tree/AnalogDatabaseNodeObject.h"
#include "analog_db/tree/Sorters.h"
#include "document/DocumentManager.h"
#include "document/EnclosingDocument.h"
#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/SelectionModel.h"
#include "ui/analysis/window/AnalysisIconResolver.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/Commands.h"
#include "ui/analysis/window/SummaryRootNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::CompositeIconResolver;
using _jyx_telva_tcl::dynamic_tree::CompositeSorter;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::SameClassAlphabetSorter;
using _jyx_telva_tcl::dynamic_tree::Sorter;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using analog_db::tree::AnalogDatabaseNodeObject;
using analog_db::tree::AttributeSorter;
using analog_db::tree::ColumnNameSummarySorter;
using analog_db::tree::PowerSorter;
using analog_db::tree::SocketSummarySorter;

namespace {

// The summary rows the selection of the unit `unit` stands for.
std::vector<ObjRef<AnalogDatabaseNodeObject>> selectedRows(const Document* unit) {
    return _jyx_telva_tcl::dynamic_tree::getSelectedRowsOf<AnalogDatabaseNodeObject>(unit);
}

// The sorters go in by list order, so the first one listed is the main order and the later ones
// are there to settle ties. The composite is newly allocated and has no owner yet; the caller must
// hand it on at once, to applySorter or to the tree's setSorter.
CompositeSorter* compositeOf(std::initializer_list<Sorter*> sorters) {
    auto* composite = new CompositeSorter;
    for (Sorter* sorter : sorters) composite->addLastSorter(sorter);
    return composite;
}

// Gives null for a null document and for one of another class, so callers test the result before
// using it.
SummaryTableUnit* unitOf(Document* document) { return dynamic_cast<SummaryTableUnit*>(document); }

// The window the unit was built under; null when it is gone or is no
// analysis window.
AnalysisWindow* parentWindowOf(SummaryTableUnit* unit) {
    return _jyx_telva_document::enclosingDocument<AnalysisWindow>(unit);
}

// Runs the window command `id` on the window of the unit `document`.
void runOnWindow(Document* document, const InterfaceID& id) {
    SummaryTableUnit* unit = unitOf(document);
    if (unit == nullptr) return;
    // The reference is held for as long as the command runs, and a unit without an analysis window
    // around it makes the call do nothing.
    ObjRef<AnalysisWindow> window(parentWindowOf(unit));
    if (window != nullptr) DocumentManager::runCommand(window, id);
}

}  // namespace

// ---- The sort link ------------------------------------------------------------------------------

// "ColumnNameForSort" into the unit's sorter, once per discharge.
class SummaryTableUnit::ChangeSortLink : public _jyx_telva_document::tcl::FlipFlopLink<
                                             _jyx_telva_document::tcl::VariableListener,
                                             _jyx_telva_document::tcl::VariableChangedEvent> {
  public:
    explicit ChangeSortLink(SummaryTableUnit* unit) : FlipFlopLink(unit) {}
    // The column is read from the model when the link runs, not taken from the event, so if the
    // variable was written several times before that, only the last value is applied.
    void run(Document* document) override {
        SummaryTableUnit* unit = unitOf(document);
        if (unit == nullptr) return;
        String column = getStringFromModel(unit, ColumnNameForSort);
        // Empty is the variable's initial value and names no column. The order set by
        // createSummaryTree therefore stays until a column is written, and writing an empty value
        // later keeps the sorter then in use.
        if (column.isEmpty()) return;
        unit->sortByColumn(column);
    }
};

// ---- SummaryTableUnit ---------------------------------------------------------------------------

SummaryTableUnit::SummaryTableUnit(AnalysisWindow* window, const InterfaceID& type,
                                   const String& typeName)
    : Document(type, typeName), DynamicTreeBuilder(this), window(window) {
    // While this constructor runs the object is still a plain SummaryTableUnit, so virtual calls
    // made from here cannot reach the overrides of the four derived units. createSummaryTable
    // calls doBuild separately, on the finished unit.
    buildDocumentWorkspace();
}

SummaryTableUnit::~SummaryTableUnit() {}

// Returns the window passed to the constructor, whereas parentWindowOf looks up the enclosing
// document and may find none. createSummaryTree uses this one for its icon resolver.
AnalysisWindow* SummaryTableUnit::getAnalysisWindow() const { return window; }

// The derived units call this first and then build their tree, so the base's variables and
// ColumnNameForSort are in place before the tree exists.
void SummaryTableUnit::createOwnVariables() {
    DynamicTreeBuilder::createOwnVariables();
    addTclStringVariable(ColumnNameForSort, "ColumnNameForSort", "");
}

void SummaryTableUnit::createCommands() {
    DynamicTreeBuilder::createCommands();
    addTclCommand(AddObjectsCommand::singleton(), AddObjectsCommand::ID, "AddObjectsCommand");
    addTclCommand(ShowSelectedLinesCommand::singleton(), ShowSelectedLinesCommand::ID,
                  "ShowSelectedLinesCommand");
    addTclCommand(RemoveSelectedObjectsCommand::singleton(), RemoveSelectedObjectsCommand::ID,
                  "RemoveSelectedObjectsCommand");
}

// Writing ColumnNameForSort is the way to ask for a new order: the link added here passes the
// value to sortByColumn.
void SummaryTableUnit::createLinks() {
    DynamicTreeBuilder::createLinks();
    addLinkByID(new ChangeSortLink(this), ColumnNameForSort);
}

// The root must already be a model under `rootID` when this runs. createSummaryTable sees to that
// by adding the root to the window before it builds the unit.
void SummaryTableUnit::createSummaryTree(const InterfaceID& rootID,
                                         std::initializer_list<Sorter*> sorters) {
    auto* root = dynamic_cast<NodeObject*>(getModel(rootID));
    _jyx_telva_tcl::dynamic_tree::Tree tree = createTree(root);
    tree.setSorter(compositeOf(sorters));
    // The window's colour marks of its lines.
    auto* icons = new CompositeIconResolver;
    icons->addLastResolver(new AnalysisIconResolver(getAnalysisWindow()));
    tree.setIconResolver(icons);
}

_jyx_telva_tcl::dynamic_tree::Tree SummaryTableUnit::getTree() {
    return _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(this);
}

void SummaryTableUnit::applySorter(Sorter* sorter) {
    // A composite fresh from compositeOf has no other owner, so this reference keeps it alive
    // until the function ends.
    ObjRef<Sorter> keep(sorter);
    getTree().setSorter(sorter);
    // Scheduled after the sorter is set, so that the update finds the new order.
    UpdateTreeCommand::schedule(this);
}

namespace {

// The alphabetical order backwards (Z to A).
class ReversedAlphabetSorter : public _jyx_telva_tcl::dynamic_tree::Sorter {
  public:
    // Negating the result swaps before and after (-1 becomes 1) but leaves 0 as it is, so equal
    // rows still fall through to the next sorter of the composite.
    int32_t compareNodes(NodeObject* left, NodeObject* right) override {
        return -SameClassAlphabetSorter::singleton()->compareNodes(left, right);
    }
};

}  // namespace

// For "-alpha", `reversed` is true and the key is "alpha", so the rows run Z to A. For "alpha" the
// whole text is the key and the shared alphabetical sorter is used.
void SummaryTableUnit::sortByColumn(const String& column) {
    // "-KEY": the column's order reversed.
    bool reversed = column.c_str()[0] == '-';
    String key(reversed ? column.c_str() + 1 : column.c_str());
    if (key == "alpha") {
        _jyx_telva_tcl::dynamic_tree::Sorter* alphabet = SameClassAlphabetSorter::singleton();
        if (reversed) alphabet = new ReversedAlphabetSorter();
        // The table's own default order, supplied by the derived unit, settles ties between names
        // and is not reversed with them.
        applySorter(compositeOf({alphabet, getDefaultSorter()}));
        return;
    }
    // The direction is given to the column sorter alone. Rows with equal values stay in A to Z
    // order whether the column is reversed or not.
    applySorter(compositeOf(
        {new ColumnNameSummarySorter(key, reversed), SameClassAlphabetSorter::singleton()}));
}

// Gives one element per selected row, in the order of the rows and without removing duplicates. A
// row with a null descriptor yields an empty element, so the list stays as long as the selection.
TclList SummaryTableUnit::getSelectedObjects() const {
    TclList descriptors;
    for (const ObjRef<AnalogDatabaseNodeObject>& row : selectedRows(this)) {
        descriptors << TclObject(row->descriptor.isNull() ? "" : row->descriptor.c_str());
    }
    return descriptors;
}

// Builds one pair of database path and descriptor for each database of each selected row: two rows
// with two databases and one database give three pairs.
void SummaryTableUnit::showSelectedLines() {
    ObjRef<AnalysisWindow> owner(parentWindowOf(this));
    if (owner == nullptr) return;
    // Without a selection model the window is not called at all. With a model but no selected
    // rows, activateLines still gets an empty list.
    if (getModel(_jyx_telva_object::SelectionModel::ID) == nullptr) return;
    TclList pairs;
    for (const ObjRef<AnalogDatabaseNodeObject>& row : selectedRows(this)) {
        // The specifications run parallel to `row->databases`: element i belongs to database i,
        // which is why the loop takes its count from the databases.
        TclObject specifications = row->getDatabaseSpecifications();
        int count = int(row->databases.size());
        for (int i = 0; i < count; ++i) {
            // Element 0 of the one-element list: a path with blanks stays
            // one path.
            TclObject pair;
            pair << specifications.getElement(i).getElement(0)
                 << TclObject(row->descriptor.isNull() ? "" : row->descriptor.c_str());
            pairs << pair;
        }
    }
    owner->activateLines(pairs);
}

// ---- The four units -----------------------------------------------------------------------------

TreeSummaryTableUnit::TreeSummaryTableUnit(AnalysisWindow* window)
    : SummaryTableUnit(window, DocumentTypeTreeSummary, "DocumentTypeTreeSummary") {}

void TreeSummaryTableUnit::createOwnVariables() {
    SummaryTableUnit::createOwnVariables();
    createSummaryTree(TreeSummaryRootNodeObject::ID,
                      {PowerSorter::singleton(), SocketSummarySorter::singleton(),
                       SameClassAlphabetSorter::singleton()});
}

Sorter* TreeSummaryTableUnit::getDefaultSorter() { return PowerSorter::singleton(); }

// "overall_power" brings back the three-level order the tree started with. The match is exact, so
// "-overall_power" goes to the base, which sorts by the key "overall_power" reversed and then by
// name.
void TreeSummaryTableUnit::sortByColumn(const String& column) {
    if (column == "overall_power") {
        applySorter(compositeOf({PowerSorter::singleton(), SocketSummarySorter::singleton(),
                                 SameClassAlphabetSorter::singleton()}));
        return;
    }
    SummaryTableUnit::sortByColumn(column);
}

PowerSummaryTableUnit::PowerSummaryTableUnit(AnalysisWindow* window)
    : SummaryTableUnit(window, DocumentTypePowerSummary, "DocumentTypePowerSummary") {}

void PowerSummaryTableUnit::createOwnVariables() {
    SummaryTableUnit::createOwnVariables();
    createSummaryTree(PowerSummaryRootNodeObject::ID,
                      {PowerSorter::singleton(), SameClassAlphabetSorter::singleton()});
}

// Used only as the tie-breaker of the "alpha" order; the starting order is the list given to
// createSummaryTree.
Sorter* PowerSummaryTableUnit::getDefaultSorter() { return PowerSorter::singleton(); }

SocketSummaryTableUnit::SocketSummaryTableUnit(AnalysisWindow* window)
    : SummaryTableUnit(window, DocumentTypeSocketSummary, "DocumentTypeSocketSummary") {}

// Starts with the socket order, then the name, with no power order in between as the design tree
// has in front.
void SocketSummaryTableUnit::createOwnVariables() {
    SummaryTableUnit::createOwnVariables();
    createSummaryTree(SocketSummaryRootNodeObject::ID,
                      {SocketSummarySorter::singleton(), SameClassAlphabetSorter::singleton()});
}

Sorter* SocketSummaryTableUnit::getDefaultSorter() { return SocketSummarySorter::singleton(); }

AttrSummaryTableUnit::AttrSummaryTableUnit(AnalysisWindow* window)
    : SummaryTableUnit(window, DocumentTypeAttrSummary, "DocumentTypeAttrSummary") {}

void AttrSummaryTableUnit::createOwnVariables() {
    SummaryTableUnit::createOwnVariables();
    createSummaryTree(AttrSummaryRootNodeObject::ID,
                      {AttributeSorter::singleton(), SameClassAlphabetSorter::singleton()});
}

// Matches the first sorter of the starting order, so ties in "alpha" are settled the way this
// table first sorted its rows.
Sorter* AttrSummaryTableUnit::getDefaultSorter() { return AttributeSorter::singleton(); }

// ---- Commands -----------------------------------------------------------------------------------

void SummaryTableUnit::AddObjectsCommand::run(Document* document) {
    // The unit's command and the window's share a name but are separate classes with their own
    // IDs; this one only passes the request up to the window.
    runOnWindow(document, AnalysisWindow::AddObjectsCommand::ID);
}

void SummaryTableUnit::ShowSelectedLinesCommand::run(Document* document) {
    // Handled by the unit itself rather than passed up, because the pairs are made from this
    // table's own selected rows.
    if (SummaryTableUnit* unit = unitOf(document)) unit->showSelectedLines();
}

void SummaryTableUnit::RemoveSelectedObjectsCommand::run(Document* document) {
    // The window's counterpart has a different name, RemoveObjectsCommand.
    runOnWindow(document, AnalysisWindow::RemoveObjectsCommand::ID);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
