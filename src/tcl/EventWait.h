// Waits on the Tcl event loop of the current thread, for the tools and tests
// that drive it themselves: waitUntil runs events until a condition holds or
// a time has passed, pump runs them for a time. A guard timer (`tick`
// milliseconds) bounds each wait for an event, so that the condition is
// looked at again even when no event comes. Re-enters Tcl.
#ifndef TCL_EVENTWAIT_H
#define TCL_EVENTWAIT_H

#include <tcl.h>

#include <chrono>

namespace _jyx_telva_tcl {
namespace utl {

// Runs the event loop until `done` holds or `milliseconds` have passed; the
// last value of `done`.
template <class Done>
bool waitUntil(Done done, int milliseconds, int tick = 10) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        Tcl_TimerToken guard = Tcl_CreateTimerHandler(
            tick, [](ClientData) {}, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(guard);
    }
    return true;
}

// Runs the event loop for `milliseconds`.
inline void pump(int milliseconds, int tick = 10) {
    waitUntil([] { return false; }, milliseconds, tick);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_EVENTWAIT_H
