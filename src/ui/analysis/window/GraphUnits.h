// The graph units of an analysis window: fifteen plot documents
// (ui/analog_wave/AnalogWave.h), one per row of kGraphUnits
// (GraphUnitTable.h), each knowing the row it was made from: which tracks
// it plots, which line kinds it asks for and, for the six detailed units,
// which side it follows. Which lines a unit shows is decided by
// AnalysisWindow::refreshGraphs (GraphUnits.cc).
//
// Lifetime: the window builds each unit with itself as parent, holds it in a
// DocumentHolder under its document type and keeps a weak reference in its
// list. The row is part of the constant table. Main thread only.
#ifndef UI_ANALYSIS_WINDOW_GRAPHUNITS_H
#define UI_ANALYSIS_WINDOW_GRAPHUNITS_H

#include "ui/analog_wave/AnalogWave.h"
#include "ui/analysis/window/GraphUnitTable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class AnalysisAnalogWave : public _jyx_telva_v2::ui::analog_wave::AnalogWave {
  public:
    // A plot of the row's document type and name (not built yet).
    AnalysisAnalogWave(const GraphUnit& row,
                       _jyx_telva_document::tcl::BooleanVariableModel* visibility)
        : AnalogWave(row.documentType, _jyx_telva_utl::String(row.documentName), visibility,
                     row.getHasSource()),
          unitRow(row) {}

    // The row of kGraphUnits the unit was made from.
    const GraphUnit& getRow() const { return unitRow; }

  private:
    const GraphUnit& unitRow;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_GRAPHUNITS_H
