// The graph units of an analysis window: fifteen plot documents
// (ui/analog_wave/AnalogWave.h), each knowing which kind of track it plots,
// which line kind it asks for and, for the six detailed units, which side it
// follows.
//
//   type  unit                      tracks                    side
//   0     overview of sockets       socket tracks             both
//   1     power overview            power instance tracks     both
//   2, 3  power detailed 1, 2       sub-instances of one      A, B
//   4     attribute overview        attribute tracks          both
//   5, 7  transactions detailed     socket monitors of one    A, B
//   6, 8  data detailed             socket monitors of one    A, B
//
// The units, in creation order (the window's list), with their visibility
// variable, type, line kind and second line kind:
//
//   DocumentTypeAnalysisThroughputData                 ShowThroughputData          0 10
//   DocumentTypeAnalysisThroughputDataDetailed1        ShowThroughputDataDetailed1 6 10
//   DocumentTypeAnalysisThroughputDataDetailed2        ShowThroughputDataDetailed2 8 10
//   DocumentTypeAnalysisThroughputTransactions         ShowThroughputTransactions  0 11
//   DocumentTypeAnalysisThroughputTransactionsDetailed1 ...Detailed1               5 11
//   DocumentTypeAnalysisThroughputTransactionsDetailed2 ...Detailed2               7 11
//   DocumentTypeAnalysisLatency                        ShowLatency                 0 12
//   DocumentTypeAnalysisUtilization                    ShowUtilization             0 14
//   DocumentTypeAnalysisArbitration                    ShowArbitration             0 12
//   DocumentTypeAnalysisPower                          ShowPower                   1 1 2
//   DocumentTypeAnalysisPowerDetailed1                 ShowPowerDetailed1          2 1 2
//   DocumentTypeAnalysisPowerDetailed2                 ShowPowerDetailed2          3 1 2
//   DocumentTypeAnalysisAttribute                      ShowAttribute               4 6
//   DocumentTypeAnalysisContention                     ShowContention              4 6
//   DocumentTypeAnalysisRatio                          ShowHitMissRatio            4 19
//
// The detailed units name their source (WithSource); the others show lines
// of many objects. Which lines a unit shows is decided by
// AnalysisWindow::refreshGraphs (GraphUnits.cc).
//
// Lifetime: the window builds each unit with itself as parent, holds it in a
// DocumentHolder under its document type and keeps a weak reference in its
// list. Main thread only.
#ifndef UI_ANALYSIS_WINDOW_GRAPHUNITS_H
#define UI_ANALYSIS_WINDOW_GRAPHUNITS_H

#include "object/InterfaceID.h"
#include "ui/analog_wave/AnalogWave.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

// What a graph unit plots (the file comment's table).
struct AnalogWaveDescription {
    AnalogWaveDescription(const _jyx_telva_object::InterfaceID& documentType,
                          const _jyx_telva_utl::String& name, unsigned type, unsigned lineKind,
                          unsigned secondLineKind)
        : documentType(documentType),
          name(name),
          type(type),
          lineKind(lineKind),
          secondLineKind(secondLineKind) {}

    const _jyx_telva_object::InterfaceID& documentType;
    // The document type's name; used only while the unit is created.
    const _jyx_telva_utl::String& name;
    unsigned type;
    unsigned lineKind;
    // Appended to the unit's line descriptors when not 0.
    unsigned secondLineKind;

    bool isDetailed() const { return type == 2 || type == 3 || (type >= 5 && type <= 8); }
    // The side a detailed unit follows: 0 for A, 1 for B.
    int getSide() const { return type == 3 || type == 7 || type == 8 ? 1 : 0; }
};

class AnalysisAnalogWave : public _jyx_telva_v2::ui::analog_wave::AnalogWave,
                           public AnalogWaveDescription {
  public:
    // A plot of the description's document type and name (not built yet).
    AnalysisAnalogWave(const AnalogWaveDescription& description,
                       _jyx_telva_document::tcl::BooleanVariableModel* visibility,
                       HasSource hasSource)
        : AnalogWave(description.documentType, description.name, visibility, hasSource),
          AnalogWaveDescription(description) {}

    // (The document has a private member of the same name.)
    using AnalogWaveDescription::type;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_GRAPHUNITS_H
