// The sliced sc_start of the run control (control/Control.h) on a run that
// starves, without a debugger: the program writes break times into the
// request block as the debugger would, runs its simulation through the
// library's sliced sc_start() (V2_RUNNING_UNDER_GDB "1") and reads the
// library's stops back from its state.
//
// One thread waits 50 ns, then 110 ns, and ends: nothing is left to do at
// 160 ns, where SystemC's own sc_start() returns. The break times: 100 ns,
// between two activities (the time moves there, nothing runs, and the
// library stops there once), and 1 us, beyond the starvation (never
// reached: sc_start() still returns at 160 ns, and SystemC has no call
// without activity to warn about).
//
// Prints "starvation_check: ok end 160 ns" when the stops and the end are
// those, else "starvation_check: FAULT ..." with what was seen.
#include <cstdint>
#include <cstdio>
#include <string>
#include <systemc>

#include "control/Control.h"

namespace {

SC_MODULE(Top) {
    // The delta count as the thread runs at 160 ns: the count after the
    // delta cycle at 50 ns, when no delta cycle ran in between.
    uint64_t deltaAt160 = 0;

    SC_CTOR(Top) { SC_THREAD(run); }

    void run() {
        wait(50, sc_core::SC_NS);
        wait(110, sc_core::SC_NS);
        deltaAt160 = sc_core::sc_delta_count();
    }
};

uint64_t ticks(double nanoseconds) { return sc_core::sc_time(nanoseconds, sc_core::SC_NS).value(); }

}  // namespace

int sc_main(int, char*[]) {
    Top top("top");
    telva_v2_control_request.break_times[0] = ticks(100);
    telva_v2_control_request.break_times[1] = ticks(1000);
    telva_v2_control_request.break_count = 2;
    sc_core::sc_start();
    const std::string end = sc_core::sc_time_stamp().to_string();
    std::string fault;
    if (telva_v2_control_state.stops != 1)
        fault += " stops " + std::to_string(telva_v2_control_state.stops);
    if (telva_v2_control_state.reason != TELVA_V2_STOP_TIME ||
        telva_v2_control_state.time != ticks(100))
        fault += " last stop " + std::to_string(int(telva_v2_control_state.reason)) + " at " +
                 std::to_string(telva_v2_control_state.time);
    // Moving the time to the break time ran no delta cycle.
    if (telva_v2_control_state.delta != top.deltaAt160)
        fault += " delta " + std::to_string(telva_v2_control_state.delta) + " (" +
                 std::to_string(top.deltaAt160) + " at 160 ns)";
    if (end != "160 ns") fault += " end " + end;
    if (fault.empty())
        std::printf("starvation_check: ok end %s\n", end.c_str());
    else
        std::printf("starvation_check: FAULT%s\n", fault.c_str());
    return 0;
}
