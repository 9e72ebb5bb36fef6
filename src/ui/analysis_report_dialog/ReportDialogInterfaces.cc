// The identifiers of the reports dialog (ReportDialogInterfaces.h).
#include "ui/analysis_report_dialog/ReportDialogInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;

// The header only declares these static members; each needs its single definition here, or code
// that uses it fails to link. The template argument names the kind of variable model and must
// match the declaration, so a change of kind means editing both files.
ModelID<Interfaces::StringVariableModel> Interfaces::ReportsSimulationDirectory;
ModelID<Interfaces::StringVariableModel> Interfaces::ReportType;
ModelID<Interfaces::StringVariableModel> Interfaces::ReportFilePath;
ModelID<Interfaces::StringVariableModel> Interfaces::InstancePath;
ModelID<Interfaces::BooleanVariableModel> Interfaces::IsDumpInstance;
ModelID<Interfaces::BooleanVariableModel> Interfaces::IsTransactions;
ModelID<Interfaces::BooleanVariableModel> Interfaces::IsVariables;
ModelID<Interfaces::StringVariableModel> Interfaces::StartTime;
ModelID<Interfaces::StringVariableModel> Interfaces::FinishTime;
ModelID<Interfaces::StringVariableModel> Interfaces::TimeUnits;
ModelID<Interfaces::IntegerVariableModel> Interfaces::TimeUnitIndex;
ModelID<Interfaces::ListVariableModel> Interfaces::TimeUnitsList;

// Unlike the identifiers above, these carry no model type, so the compiler cannot tell one from
// another: passing the tree's identifier where the browser's is meant still compiles.
InterfaceID Interfaces::DocumentTypeAnalysisReportsDialog;
InterfaceID Interfaces::DocumentTypeInstanceBrowserView;
InterfaceID Interfaces::DocumentTypeInstanceTreeView;
InterfaceID Interfaces::DocumentTypeInstanceFiltering;

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
