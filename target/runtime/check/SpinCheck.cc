// A program that hangs the way a model with a fault hangs: its thread
// "spin.run" works for 20 ns, then loops for ever inside one delta cycle
// without giving the processor back, so that the simulated time never
// advances again. The debugger's tests interrupt it there (the window's
// Stop) and let it go on.
//
//   spin_check      runs sc_start(); never ends by itself
//
// The count of turns is a global, so that the debugger reads how far the
// loop got at each stop.
#include <systemc>

volatile unsigned long spin_check_turns = 0;

struct Spinner : sc_core::sc_module {
    SC_HAS_PROCESS(Spinner);
    explicit Spinner(sc_core::sc_module_name name) : sc_core::sc_module(name) { SC_THREAD(run); }
    void run() {
        wait(20, sc_core::SC_NS);
        spin();
    }
    // Never returns, never waits.
    void spin() {
        for (;;) ++spin_check_turns;
    }
};

int sc_main(int, char*[]) {
    Spinner spin("spin");
    sc_core::sc_start();
    return 0;
}
