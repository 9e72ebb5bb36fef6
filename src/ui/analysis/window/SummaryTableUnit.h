// The summary tables of an analysis window: four tree-table sub-documents
// over the summary roots (SummaryRootNodeObjects.h) that the window keeps as
// its models.
//
// clang-format off
//   unit                    document type              root (window model)          sorter at build
//   TreeSummaryTableUnit    DocumentTypeTreeSummary    TreeSummaryRootNodeObject    Power, SocketSummary, alphabet
//   PowerSummaryTableUnit   DocumentTypePowerSummary   PowerSummaryRootNodeObject   Power, alphabet
//   SocketSummaryTableUnit  DocumentTypeSocketSummary  SocketSummaryRootNodeObject  SocketSummary, alphabet
//   AttrSummaryTableUnit    DocumentTypeAttrSummary    AttrSummaryRootNodeObject    Attribute, alphabet
// clang-format on
//
// (the sorters of analog_db/tree/Sorters.h and the tree framework's
// alphabetical sorter, in a CompositeSorter in that order). A unit is a
// document and its own tree builder (dynamic_tree/DynamicTreeBuilder.h);
// built with the window as parent, it sees the window's models (the roots,
// "SummaryData") through model inheritance. Beside the tree builder's
// variables and commands it has
//
//   "ColumnNameForSort"   string: the column key the user sorts by, or
//                         "alpha"; a change sorts the table again (once per
//                         discharge, by the last value; "" changes nothing).
//                         The key after a "-" sorts the other way round:
//                         smallest first (rows without a value still last),
//                         or Z to A
//   "AddObjectsCommand"   the window adds the objects selected in its
//                         current table (the window's "AddObjectsCommand")
//   "RemoveSelectedObjectsCommand"
//                         the window removes them (its "RemoveObjectsCommand")
//   "ShowSelectedLinesCommand"
//                         highlights the lines of the selected rows in the
//                         window's graphs
//
// The three commands are process-wide singletons, always enabled (through
// the enable check) and do nothing on a document that is no unit, or whose
// window is gone.
//
// Lifetime: the window creates, builds and holds its units (DocumentHolder
// models); a unit holds its window weakly. Main thread only; sorting and the
// commands evaluate Tcl.
#ifndef UI_ANALYSIS_WINDOW_SUMMARYTABLEUNIT_H
#define UI_ANALYSIS_WINDOW_SUMMARYTABLEUNIT_H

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

class SummaryTableUnit : public _jyx_telva_document::Document,
                         public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder,
                         public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::dynamic_tree::Sorter Sorter;
    typedef _jyx_telva_utl::String String;

    class AddObjectsCommand;
    class ShowSelectedLinesCommand;
    class RemoveSelectedObjectsCommand;
    class ChangeSortLink;

    // A unit of `window` (held weakly; null: none) of the document type
    // `type` named `typeName`, with its Tcl workspace. Build it with
    // doBuild(window).
    SummaryTableUnit(AnalysisWindow* window, const InterfaceID& type, const String& typeName);
    ~SummaryTableUnit() override;

    // The window, or null once it is gone.
    AnalysisWindow* getAnalysisWindow() const;

    // Sorts by the column `column` ("alpha": by name first, then the
    // default order), plain rows before monitors; the table is rebuilt at
    // the next discharge.
    virtual void sortByColumn(const String& column);
    // The table's order when nothing else is asked for.
    virtual Sorter* getDefaultSorter() = 0;

    // The descriptors of the selected rows, in selection order: for each
    // selected row the nearest summary row at or above it. Empty without
    // selection.
    _jyx_telva_tcl::utl::TclList getSelectedObjects() const;
    // Highlights, in the window's graphs, the lines of each selected row in
    // each database that holds it ({run path descriptor} pairs, the
    // databases in the row's order); nothing once the window is gone.
    void showSelectedLines();

  protected:
    // The tree builder's variables, then "ColumnNameForSort".
    void createOwnVariables() override;
    // The tree builder's commands, then the three above.
    void createCommands() override;
    // The tree builder's links, then the sort link.
    void createLinks() override;

    // For the subclasses' createOwnVariables: the tree over the window's
    // model under `rootID` (null when absent), sorted by `sorters` in
    // order, with the window's icon resolver.
    void createSummaryTree(const InterfaceID& rootID, std::initializer_list<Sorter*> sorters);
    // The unit's tree (its "Tree" model).
    _jyx_telva_tcl::dynamic_tree::Tree getTree();
    // Sets `sorter` on the tree and schedules the table's rebuild.
    void applySorter(Sorter* sorter);

  private:
    _jyx_telva_object::WeakObjRef<AnalysisWindow> window;
};

class TreeSummaryTableUnit : public SummaryTableUnit {
  public:
    explicit TreeSummaryTableUnit(AnalysisWindow* window);
    // As the base, but "overall_power" restores the order of the build.
    void sortByColumn(const String& column) override;
    Sorter* getDefaultSorter() override;

  protected:
    void createOwnVariables() override;
};

class PowerSummaryTableUnit : public SummaryTableUnit {
  public:
    explicit PowerSummaryTableUnit(AnalysisWindow* window);
    Sorter* getDefaultSorter() override;

  protected:
    void createOwnVariables() override;
};

class SocketSummaryTableUnit : public SummaryTableUnit {
  public:
    explicit SocketSummaryTableUnit(AnalysisWindow* window);
    Sorter* getDefaultSorter() override;

  protected:
    void createOwnVariables() override;
};

class AttrSummaryTableUnit : public SummaryTableUnit {
  public:
    explicit AttrSummaryTableUnit(AnalysisWindow* window);
    Sorter* getDefaultSorter() override;

  protected:
    void createOwnVariables() override;
};

// ---- Commands -----------------------------------------------------------------------------------

class SummaryTableUnit::AddObjectsCommand : public impl::TableCommand<AddObjectsCommand> {
  public:
    // The window's "AddObjectsCommand".
    void run(Document* document) override;
};

class SummaryTableUnit::ShowSelectedLinesCommand
    : public impl::TableCommand<ShowSelectedLinesCommand> {
  public:
    // The unit's showSelectedLines.
    void run(Document* document) override;
};

class SummaryTableUnit::RemoveSelectedObjectsCommand
    : public impl::TableCommand<RemoveSelectedObjectsCommand> {
  public:
    // The window's "RemoveObjectsCommand".
    void run(Document* document) override;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_SUMMARYTABLEUNIT_H
