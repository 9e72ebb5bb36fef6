// The rounding of a new view to readable limits inside the run, applied by
// every zoom before the window writes its view texts.
//
// makeNiceLimits keeps three significant digits of a view's width: for a
// width of 10^n ticks or more (n >= 3) the start moves to the nearest
// multiple of p = 10^(n-2) and the width is rounded to such a multiple; a
// view that reaches the end of the run keeps its end. On the way it puts a
// reversed view in order, widens an empty one to one tick and cuts the end
// back to the run time; each such correction starts the rounding again, at
// most ten passes in all. Examples (total 100000 unless said): [12345,
// 67890] gives [12300, 67800]; [500, 500] with total 1000 gives [499, 500];
// [150, 160] with total 100 gives [99, 100]; any view with total 0 gives
// [0, 0]. Widths below 1000 ticks are not rounded.
//
// A plain value; any thread.
#ifndef UI_ANALYSIS_WINDOW_LIMITS_H
#define UI_ANALYSIS_WINDOW_LIMITS_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {
namespace impl {

struct Limits {
    unsigned long long start = 0;     // view ticks
    unsigned long long end = 0;       // view ticks
    unsigned long long interval = 0;  // travels untouched
    unsigned long long total = 0;     // the run time
    unsigned int points = 0;          // travels untouched

    // Rounds start and end as the file comment says; `depth` counts the
    // passes already made (the window passes 0).
    void makeNiceLimits(unsigned depth);
};

}  // namespace impl
}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_LIMITS_H
