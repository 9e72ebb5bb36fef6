// The identifiers of an analysis window (see Interfaces.h).
#include "ui/analysis/window/Interfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

// Provides the single storage definition for each static identifier that the Interfaces class
// declares, so that code naming one of them links. Each identifier is default-constructed here,
// and its template argument fixes the kind of model it refers to: integer, list, string, boolean
// or document holder. Code such as the graph value formatting passes an identifier together with a
// window to look up that window's own model, so the identifiers are shared by all windows while
// the values are not. Adding a variable takes a declaration in the class and a definition here
// with exactly the same type.
_jyx_telva_object::ModelID<Interfaces::IntegerVariableModel> Interfaces::RequestReloadSummaryView;
// The request variables are integers rather than flags, so raising one again is a new change of
// value even if nothing has set it back.
_jyx_telva_object::ModelID<Interfaces::IntegerVariableModel> Interfaces::RequestReloadLocalViews;
_jyx_telva_object::ModelID<Interfaces::IntegerVariableModel> Interfaces::RequestRecomputeLines;
_jyx_telva_object::ModelID<Interfaces::ListVariableModel> Interfaces::DescriptorList;
_jyx_telva_object::ModelID<Interfaces::ListVariableModel>
    Interfaces::DescriptorDatabaseStyleAndColorList;
_jyx_telva_object::ModelID<Interfaces::ListVariableModel> Interfaces::AddedObjectsAccumulated;
// The entries carry each unit's document and Show variable together, so that pairing does not
// depend on the order of the definitions below.
_jyx_telva_object::ModelID<Interfaces::ListVariableModel> Interfaces::GraphUnitList;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentTree;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentSummaryTable;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentReportTable;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::SessionPath;
// The first fifteen view flags correspond to the fifteen graph document types further down, but
// the two groups are in different order: power leads here, throughput data leads there. Match them
// by name, not by position.
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowPower;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowPowerDetailed1;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowPowerDetailed2;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowThroughputData;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>
    Interfaces::ShowThroughputDataDetailed1;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>
    Interfaces::ShowThroughputDataDetailed2;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowThroughputTransactions;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>
    Interfaces::ShowThroughputTransactionsDetailed1;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>
    Interfaces::ShowThroughputTransactionsDetailed2;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowLatency;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowArbitration;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowContention;
// The matching document type is DocumentTypeAnalysisRatio, the one pair whose names differ beyond
// the prefix.
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowHitMissRatio;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowUtilization;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowAttribute;
// From here to ShowReportView the flags have no graph document type of their own.
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowMaxValues;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowMinValues;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowDesignTree;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowGraphsView;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::ShowReportView;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::A_SimOn;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::B_SimOn;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::A_SimPath;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::B_SimPath;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::A_SimMessage;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::B_SimMessage;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::StatusText;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::ZoomNote;
_jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsDirty;
_jyx_telva_object::ModelID<Interfaces::IntegerVariableModel> Interfaces::ColorIndex;
// pointLength in GraphValues.cc reads this only when the window has no positive sampling interval,
// and takes a missing, zero or negative count as 1. With a view 1000 ticks wide and 50 points, one
// point is 20 ticks times the resolution. The lookup there names IntegerVariableModel, so a change
// of type must be made in both places.
_jyx_telva_object::ModelID<Interfaces::IntegerVariableModel> Interfaces::ViewNumberOfPoints;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::TotalRuntimeStr;
// DocumentTypeID is an alias inside the class, so the return-type position needs the Interfaces::
// prefix; names are looked up in the class only after the declared name.
Interfaces::DocumentTypeID Interfaces::DocumentTypeNewAnalysisWindow;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputData;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputDataDetailed1;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputDataDetailed2;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputTransactions;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputTransactionsDetailed1;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisThroughputTransactionsDetailed2;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisLatency;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisArbitration;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisUtilization;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisPower;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisPowerDetailed1;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisPowerDetailed2;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisAttribute;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisContention;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAnalysisRatio;
// The table types and the save dialog below are not among the graph units, so no Show flag above
// bears their names.
Interfaces::DocumentTypeID Interfaces::DocumentTypeReportTable;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAttrReportTable;
Interfaces::DocumentTypeID Interfaces::DocumentTypePowerReportTable;
Interfaces::DocumentTypeID Interfaces::DocumentTypeTreeSummary;
Interfaces::DocumentTypeID Interfaces::DocumentTypePowerSummary;
Interfaces::DocumentTypeID Interfaces::DocumentTypeSocketSummary;
Interfaces::DocumentTypeID Interfaces::DocumentTypeAttrSummary;
Interfaces::DocumentTypeID Interfaces::DocumentTypeSaveAnalysisDialog;
// This is a string variable, so it holds text and not a C++ pointer: it neither owns the window
// nor keeps it alive.
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::ParentAnalysisWindow;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::TargetSaveDirectory;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::SessionName;
_jyx_telva_object::ModelID<Interfaces::StringVariableModel> Interfaces::ColumnNameForSort;

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
