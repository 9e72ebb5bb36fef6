// The report tables of an analysis window: three tree-table sub-documents
// whose rows (ReportRows.h) are the objects the window shows, one row per
// object and side, with the averages of their lines over the view.
//
// clang-format off
//   unit                   document type                   root (window model)              first sorter
//   SocketReportTableUnit  "DocumentTypeReportTable"       SocketReportTableRootNodeObject  SocketSorter
//   AttrReportTableUnit    "DocumentTypeAttrReportTable"   AttrReportTableRootNodeObject    AttributeSorter
//   PowerReportTableUnit   "DocumentTypePowerReportTable"  PowerReportTableRootNodeObject   PowerSorter
// clang-format on
//
// (the sorters of analog_db/tree/Sorters.h, each followed by the tree
// framework's alphabetical sorter). A unit is a document and its own tree
// builder (dynamic_tree/DynamicTreeBuilder.h); built with the window as
// parent, it finds its root, a model of the window, through model
// inheritance. The window makes them: for each row of the table above, the
// root as its model under the root class's ID, then the unit (constructor
// with the window) built with doBuild(window), its name registered
// (addName) and a DocumentHolder of it as the window's model under the
// document type.
//
// Beside the tree builder's variables ("Tree", "CurrentSelection", ...)
// a unit has "ColumnNameForSort" (as a summary table unit has it,
// SummaryTableUnit.h: the column key the user sorts by, "alpha" for the
// names, "-" before the key for the other order; a change sorts the table
// again once per discharge; "" changes nothing). A numeric column sorts
// largest first (rows without a number, such as "damaged", last), the run
// column "a_or_b" A before B, the names A to Z; ties go by name. Beside the
// tree builder's commands a unit has five commands, registered in this
// order:
//
//   "ShowSelectedLinesCommand"    highlights the lines of the selected rows
//                                 in every graph of the window
//   "RemoveSelectedObjectsCommand" the window removes the objects selected
//                                 in its current table
//   "DetailThroughputTransactionsCommand", "DetailThroughputDataCommand",
//   "DetailPowerCommand"          the window adds the selected objects and
//                                 switches on their detailed views
//
// Each is a process-wide singleton, always enabled (through the enable
// check), and does nothing on a document that is no report table unit, or
// whose window is gone. A row's entry is {descriptor, run path, style,
// colour} (ReportRows.h); the selection walks from each selected row up to
// the nearest report row.
//
// Lifetime: the window holds its units (DocumentHolder models); a unit holds
// its window weakly. Main thread only; the commands evaluate Tcl.
#ifndef UI_ANALYSIS_WINDOW_REPORTTABLEUNIT_H
#define UI_ANALYSIS_WINDOW_REPORTTABLEUNIT_H

#include "document/Command.h"
#include "document/Document.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclList.h"
#include "ui/analysis/window/Interfaces.h"
#include "ui/analysis/window/TableCommand.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class AnalysisWindow;

class ReportTableUnit : public _jyx_telva_document::Document,
                        public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder,
                        public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclList TclList;
    typedef _jyx_telva_utl::String String;

    class ShowSelectedLinesCommand;
    class RemoveSelectedObjectsCommand;
    class DetailThroughputTransactionsCommand;
    class DetailThroughputDataCommand;
    class DetailPowerCommand;
    class ChangeSortLink;

    // A unit of `window` (held weakly; null: none) of the document type
    // `type` named `typeName`, with its Tcl workspace. Build it with
    // doBuild(window).
    ReportTableUnit(AnalysisWindow* window, const InterfaceID& type, const String& typeName);
    ~ReportTableUnit() override;

    // The window, or null once it is gone.
    AnalysisWindow* getAnalysisWindow() const;

    // The descriptors of the selected rows as texts, in selection order;
    // each selected row counts once, through the nearest report row at or
    // above it. Empty without selection.
    TclList getSelectedObjects() const;
    // The entries of those rows, whole.
    TclList getSelectedObjectsWithInfo() const;
    // Highlights, in every graph of the window, the lines of the selected
    // rows ({run path, descriptor} pairs); nothing without selection
    // model or window.
    void showSelectedLines();
    // Sorts the table by `column` ("ColumnNameForSort", file comment).
    void sortByColumn(const String& column);

  protected:
    // The tree builder's variables, then "ColumnNameForSort".
    void createOwnVariables() override;
    // The tree builder's commands, then the five above.
    void createCommands() override;
    // The tree builder's links, then the sort link.
    void createLinks() override;
    // For the subclasses' createOwnVariables: the tree over the window's
    // model under `rootID` (no root object when absent), sorted by `first`,
    // then alphabetically within a class.
    void createReportTree(const InterfaceID& rootID, _jyx_telva_tcl::dynamic_tree::Sorter* first);

  private:
    _jyx_telva_object::WeakObjRef<AnalysisWindow> window;
    // The table's own first sorter (the order before any click).
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::dynamic_tree::Sorter> firstSorter;
};

class SocketReportTableUnit : public ReportTableUnit {
  public:
    explicit SocketReportTableUnit(AnalysisWindow* window);

  protected:
    void createOwnVariables() override;
};

class AttrReportTableUnit : public ReportTableUnit {
  public:
    explicit AttrReportTableUnit(AnalysisWindow* window);

  protected:
    void createOwnVariables() override;
};

class PowerReportTableUnit : public ReportTableUnit {
  public:
    explicit PowerReportTableUnit(AnalysisWindow* window);

  protected:
    void createOwnVariables() override;
};

// ---- Commands -----------------------------------------------------------------------------------

class ReportTableUnit::ShowSelectedLinesCommand
    : public impl::TableCommand<ShowSelectedLinesCommand> {
  public:
    void run(Document* document) override;
};

class ReportTableUnit::RemoveSelectedObjectsCommand
    : public impl::TableCommand<RemoveSelectedObjectsCommand> {
  public:
    void run(Document* document) override;
};

class ReportTableUnit::DetailThroughputTransactionsCommand
    : public impl::TableCommand<DetailThroughputTransactionsCommand> {
  public:
    void run(Document* document) override;
};

class ReportTableUnit::DetailThroughputDataCommand
    : public impl::TableCommand<DetailThroughputDataCommand> {
  public:
    void run(Document* document) override;
};

class ReportTableUnit::DetailPowerCommand : public impl::TableCommand<DetailPowerCommand> {
  public:
    void run(Document* document) override;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_REPORTTABLEUNIT_H
