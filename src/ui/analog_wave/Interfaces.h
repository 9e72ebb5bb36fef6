// The interface identifiers that an analysis window and its plot documents
// share, and the rounding of a time value to the precision of a view.
//
// Each identifier names a variable model; the plot creates eight of them
// (ui/analog_wave/AnalogWave.h), the window the others, and a plot finds
// the window's through its parent (Document::getModel looks at inherited
// documents):
//
//   variable                               model     made by
//   "TotalRuntimeInViewResolution"         long long window  view ticks
//   "LongViewStartTime", "LongViewEndTime",
//   "LongViewIntervalTime"                 long long window  view ticks
//   "ViewTimeResolution"                   double    window  fs per view tick
//   "DefaultTimeUnit"                      string    window
//   "ViewStartTimeStr", "ViewEndTimeStr",
//   "ViewIntervalTimeStr"                  string    window
//   "SimulationDirectoryWithLineStyleList" list      window
//   "YAxisBounds"                          list      plot
//   "DefaultLineConfiguration"             list      plot
//   "BltplotWidget"                        string    plot
//   "PlotWidth"                            integer   plot
//   "DescriptorDatabaseStyleAndColorVar"   list      plot
//   "SourceTitle", "SourceIcon"            string    plot
//   "HasSourceInformation"                 boolean   plot
//
// and FastestSystemClock, a plain identifier without a variable.
//
// Main thread only (identifiers are numbered on first use).
#ifndef UI_ANALOG_WAVE_INTERFACES_H
#define UI_ANALOG_WAVE_INTERFACES_H

#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

class Interfaces : public _jyx_telva_document::tcl::StandardInterfaces {
  public:
    typedef _jyx_telva_document::tcl::BooleanVariableModel BooleanVariableModel;
    typedef _jyx_telva_document::tcl::DoubleVariableModel DoubleVariableModel;
    typedef _jyx_telva_document::tcl::IntegerVariableModel IntegerVariableModel;
    typedef _jyx_telva_document::tcl::ListVariableModel ListVariableModel;
    typedef _jyx_telva_document::tcl::LongLongVariableModel LongLongVariableModel;
    typedef _jyx_telva_document::tcl::StringVariableModel StringVariableModel;

    static ModelID<LongLongVariableModel> TotalRuntimeInViewResolution;
    static ModelID<LongLongVariableModel> LongViewStartTime;
    static ModelID<LongLongVariableModel> LongViewEndTime;
    static ModelID<LongLongVariableModel> LongViewIntervalTime;
    static ModelID<DoubleVariableModel> ViewTimeResolution;
    static ModelID<StringVariableModel> DefaultTimeUnit;
    static InterfaceID FastestSystemClock;
    static ModelID<StringVariableModel> ViewStartTimeStr;
    static ModelID<StringVariableModel> ViewEndTimeStr;
    static ModelID<StringVariableModel> ViewIntervalTimeStr;
    static ModelID<ListVariableModel> YAxisBounds;
    static ModelID<ListVariableModel> DefaultLineConfiguration;
    static ModelID<ListVariableModel> SimulationDirectoryWithLineStyleList;
    static ModelID<ListVariableModel> DescriptorDatabaseStyleAndColorVar;
    static ModelID<StringVariableModel> SourceTitle;
    static ModelID<StringVariableModel> SourceIcon;
    static ModelID<BooleanVariableModel> HasSourceInformation;
    static ModelID<StringVariableModel> BltplotWidget;
    static ModelID<IntegerVariableModel> PlotWidth;

    // Rounds `value` half up to a multiple of a hundredth of the leading
    // power of ten of the range's width |rangeEnd - rangeStart| (the
    // difference taken as a signed 64-bit number): with m the integer part
    // of log10(width) + 1e-8, the step is 10^(m - 2). Widths below 1000
    // (m <= 2), a zero width included, leave the value unchanged. Width
    // 12345: step 100, 123456 -> 123500, 123449 -> 123400. A result beyond
    // the largest unsigned 64-bit value is that value.
    static void makeNiceTimeValue(unsigned long long& value, unsigned long long rangeStart,
                                  unsigned long long rangeEnd);
};

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALOG_WAVE_INTERFACES_H
