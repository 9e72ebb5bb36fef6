// The vocabulary of the analysis reports dialog and of its instance browser.
//
// Twelve variables of the dialog document (AnalysisReportsDialog.h tables
// their kinds and initial values) and four document types:
//
//   DocumentTypeAnalysisReportsDialog   the dialog
//   DocumentTypeInstanceBrowserView     the instance browser, a child of the
//                                       dialog (InstanceBrowser.h)
//   DocumentTypeInstanceTreeView        its design tree, held by the browser
//                                       under this identifier
//   DocumentTypeInstanceFiltering       the tree's filtering document, held
//                                       by the tree under DocumentTypeFiltering
//
// Every identifier is process-wide and numbered on first use (InterfaceID).
// Main thread only.
#ifndef UI_ANALYSIS_REPORT_DIALOG_REPORTDIALOGINTERFACES_H
#define UI_ANALYSIS_REPORT_DIALOG_REPORTDIALOGINTERFACES_H

#include "document/tcl/VariableModels.h"
#include "document/ui/BaseDocumentBuilder.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

class Interfaces : public _jyx_telva_v2::ui::Interfaces {
  public:
    typedef _jyx_telva_document::tcl::IntegerVariableModel IntegerVariableModel;
    typedef _jyx_telva_document::tcl::ListVariableModel ListVariableModel;

    static ModelID<StringVariableModel> ReportsSimulationDirectory;
    static ModelID<StringVariableModel> ReportType;
    static ModelID<StringVariableModel> ReportFilePath;
    static ModelID<StringVariableModel> InstancePath;
    static ModelID<BooleanVariableModel> IsDumpInstance;
    static ModelID<BooleanVariableModel> IsTransactions;
    static ModelID<BooleanVariableModel> IsVariables;
    static ModelID<StringVariableModel> StartTime;
    static ModelID<StringVariableModel> FinishTime;
    static ModelID<StringVariableModel> TimeUnits;
    static ModelID<IntegerVariableModel> TimeUnitIndex;
    static ModelID<ListVariableModel> TimeUnitsList;

    static InterfaceID DocumentTypeAnalysisReportsDialog;
    static InterfaceID DocumentTypeInstanceBrowserView;
    static InterfaceID DocumentTypeInstanceTreeView;
    static InterfaceID DocumentTypeInstanceFiltering;
};

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_REPORT_DIALOG_REPORTDIALOGINTERFACES_H
