// The interface identifiers of an analysis window: its own variables, the
// document types of its graph units, tables and save dialog, and the
// variables those sub-documents share with it.
//
// The window's view variables (the range, resolution, run time and the line
// styles of its sides) are those it shares with its plots
// (ui/analog_wave/Interfaces.h), which this class inherits; its summary data
// is analog_db/tree/Interfaces.h's "SummaryData". Every identifier below
// names the variable of the same name.
//
//   window variables          model
//   "RequestReloadSummaryView", "RequestReloadLocalViews",
//   "RequestRecomputeLines"   integer  counters: raising one asks the
//                                      summary tables, the graphs and report
//                                      tables, or the line values to follow
//   "DescriptorList", "DescriptorDatabaseStyleAndColorList",
//   "AddedObjectsAccumulated" list
//   "GraphUnitList"           list     constant: the graph units, one
//                                      {document Show label unit style} each
//                                      (GraphUnitTable.h)
//   "CurrentTree", "CurrentSummaryTable", "CurrentReportTable",
//   "SessionPath"             string
//   the twenty view flags "ShowPower" ... "ShowReportView"    boolean
//   "A_SimOn", "B_SimOn"      boolean  sides A and B shown
//   "A_SimPath", "B_SimPath"  string   their simulation directories
//   "A_SimMessage", "B_SimMessage"
//                             string   what is wrong with the run of a side
//                                      that is on (one line; empty when
//                                      nothing is)
//   "StatusText", "TotalRuntimeStr"    string
//   "ZoomNote"                string   why the last zoom left the view as
//                                      it was (written at each refusal)
//   "IsDirty"                 boolean
//   "ColorIndex", "ViewNumberOfPoints" integer
//
//   document types (each also the identifier under which the window holds
//   the sub-document in a DocumentHolder): the window
//   (DocumentTypeNewAnalysisWindow), the fifteen graph units, the three
//   report and four summary tables, the save dialog
//
//   shared with the save dialog and the table units (strings):
//   "ParentAnalysisWindow", "TargetSaveDirectory", "SessionName",
//   "ColumnNameForSort"
//
// Main thread only (identifiers are numbered on first use).
#ifndef UI_ANALYSIS_WINDOW_INTERFACES_H
#define UI_ANALYSIS_WINDOW_INTERFACES_H

#include "document/DocumentHolder.h"
#include "ui/analog_wave/Interfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class Interfaces : public _jyx_telva_v2::ui::analog_wave::Interfaces {
  public:
    typedef _jyx_telva_document::DocumentHolder DocumentHolder;
    typedef ModelID<DocumentHolder> DocumentTypeID;

    // ---- Window variables --------------------------------------------------------------------

    static ModelID<IntegerVariableModel> RequestReloadSummaryView;
    static ModelID<IntegerVariableModel> RequestReloadLocalViews;
    static ModelID<IntegerVariableModel> RequestRecomputeLines;
    static ModelID<ListVariableModel> DescriptorList;
    static ModelID<ListVariableModel> DescriptorDatabaseStyleAndColorList;
    static ModelID<ListVariableModel> AddedObjectsAccumulated;
    static ModelID<ListVariableModel> GraphUnitList;
    static ModelID<StringVariableModel> CurrentTree;
    static ModelID<StringVariableModel> CurrentSummaryTable;
    static ModelID<StringVariableModel> CurrentReportTable;
    static ModelID<StringVariableModel> SessionPath;

    static ModelID<BooleanVariableModel> ShowPower;
    static ModelID<BooleanVariableModel> ShowPowerDetailed1;
    static ModelID<BooleanVariableModel> ShowPowerDetailed2;
    static ModelID<BooleanVariableModel> ShowThroughputData;
    static ModelID<BooleanVariableModel> ShowThroughputDataDetailed1;
    static ModelID<BooleanVariableModel> ShowThroughputDataDetailed2;
    static ModelID<BooleanVariableModel> ShowThroughputTransactions;
    static ModelID<BooleanVariableModel> ShowThroughputTransactionsDetailed1;
    static ModelID<BooleanVariableModel> ShowThroughputTransactionsDetailed2;
    static ModelID<BooleanVariableModel> ShowLatency;
    static ModelID<BooleanVariableModel> ShowArbitration;
    static ModelID<BooleanVariableModel> ShowContention;
    static ModelID<BooleanVariableModel> ShowHitMissRatio;
    static ModelID<BooleanVariableModel> ShowUtilization;
    static ModelID<BooleanVariableModel> ShowAttribute;
    static ModelID<BooleanVariableModel> ShowMaxValues;
    static ModelID<BooleanVariableModel> ShowMinValues;
    static ModelID<BooleanVariableModel> ShowDesignTree;
    static ModelID<BooleanVariableModel> ShowGraphsView;
    static ModelID<BooleanVariableModel> ShowReportView;

    static ModelID<BooleanVariableModel> A_SimOn;
    static ModelID<BooleanVariableModel> B_SimOn;
    static ModelID<StringVariableModel> A_SimPath;
    static ModelID<StringVariableModel> B_SimPath;
    static ModelID<StringVariableModel> A_SimMessage;
    static ModelID<StringVariableModel> B_SimMessage;
    static ModelID<StringVariableModel> StatusText;
    static ModelID<StringVariableModel> ZoomNote;
    static ModelID<BooleanVariableModel> IsDirty;
    static ModelID<IntegerVariableModel> ColorIndex;
    static ModelID<IntegerVariableModel> ViewNumberOfPoints;
    static ModelID<StringVariableModel> TotalRuntimeStr;

    // ---- Document types ----------------------------------------------------------------------

    static DocumentTypeID DocumentTypeNewAnalysisWindow;
    static DocumentTypeID DocumentTypeAnalysisThroughputData;
    static DocumentTypeID DocumentTypeAnalysisThroughputDataDetailed1;
    static DocumentTypeID DocumentTypeAnalysisThroughputDataDetailed2;
    static DocumentTypeID DocumentTypeAnalysisThroughputTransactions;
    static DocumentTypeID DocumentTypeAnalysisThroughputTransactionsDetailed1;
    static DocumentTypeID DocumentTypeAnalysisThroughputTransactionsDetailed2;
    static DocumentTypeID DocumentTypeAnalysisLatency;
    static DocumentTypeID DocumentTypeAnalysisArbitration;
    static DocumentTypeID DocumentTypeAnalysisUtilization;
    static DocumentTypeID DocumentTypeAnalysisPower;
    static DocumentTypeID DocumentTypeAnalysisPowerDetailed1;
    static DocumentTypeID DocumentTypeAnalysisPowerDetailed2;
    static DocumentTypeID DocumentTypeAnalysisAttribute;
    static DocumentTypeID DocumentTypeAnalysisContention;
    static DocumentTypeID DocumentTypeAnalysisRatio;
    static DocumentTypeID DocumentTypeReportTable;
    static DocumentTypeID DocumentTypeAttrReportTable;
    static DocumentTypeID DocumentTypePowerReportTable;
    static DocumentTypeID DocumentTypeTreeSummary;
    static DocumentTypeID DocumentTypePowerSummary;
    static DocumentTypeID DocumentTypeSocketSummary;
    static DocumentTypeID DocumentTypeAttrSummary;
    static DocumentTypeID DocumentTypeSaveAnalysisDialog;

    // ---- Shared with the save dialog and the table units ----------------------------------------

    static ModelID<StringVariableModel> ParentAnalysisWindow;
    static ModelID<StringVariableModel> TargetSaveDirectory;
    static ModelID<StringVariableModel> SessionName;
    static ModelID<StringVariableModel> ColumnNameForSort;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_INTERFACES_H
