// Whether a graph names the one source whose lines it shows (a detailed
// graph) or shows lines of many sources (an overview): what a graph is
// made with (AnalogWave.h), told apart from the graph's whole interface.
#ifndef UI_ANALOG_WAVE_GRAPHSOURCE_H
#define UI_ANALOG_WAVE_GRAPHSOURCE_H

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

enum HasSource { WithSource = 0, WithoutSource = 1 };

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALOG_WAVE_GRAPHSOURCE_H
