// The event watches of the run control (control/Control.h) without a
// debugger: the program writes the watch block as the debugger would, runs
// its simulation through the library's sliced sc_start
// (V2_RUNNING_UNDER_GDB "1") and counts the stops at watched events
// (reason Event, the event in the state). The primitive channel is a
// signal, whose sc_prim_channel part does not start the object: it is
// watched by the object's address (as the design shows it) and by that
// part's; the event by its address; an address of something else watches
// nothing. A FIFO, which has no default event, stops once at each of its
// updates (its read event, its written event or both). No process waits on
// the signal, so SystemC never makes its
// value-changed event: a watch must not make it either, nor add a delta
// cycle, so every phase runs as many delta cycles as the one without
// watches, and a signal's stop names no event.
//
// Prints "watch_check: ok" when every phase stopped as often as its
// watches ask, else "watch_check: FAULT ..." and the phase.
#include <cstdint>
#include <cstdio>
#include <systemc>
#include <utility>
#include <vector>

#include "control/Control.h"

namespace {

// A signal written and an event notified every 10 ns (at 2 ns and 5 ns into
// each period); a FIFO written at 2 ns, read and written in one delta cycle
// at 5 ns, read at 8 ns: three updates a period.
SC_MODULE(Top) {
    sc_core::sc_signal<int> sig;
    sc_core::sc_event ev;
    sc_core::sc_fifo<int> fifo;
    int value = 0;

    SC_CTOR(Top) : sig("sig"), ev("ev"), fifo("fifo", 4) { SC_THREAD(run); }

    void run() {
        int taken = 0;
        for (;;) {
            wait(2, sc_core::SC_NS);
            sig.write(++value);
            fifo.nb_write(value);
            wait(3, sc_core::SC_NS);
            ev.notify();
            fifo.nb_read(taken);
            fifo.nb_write(-value);
            wait(3, sc_core::SC_NS);
            fifo.nb_read(taken);
            wait(2, sc_core::SC_NS);
        }
    }
};

// The library's stops, read from the state it fills at each.
struct Counter {
    uint32_t seen = 0;
    const void* lastEvent = nullptr;

    // Called between slices: the stops the library made since the last call.
    unsigned take() {
        unsigned taken = telva_v2_control_state.stops - seen;
        seen = telva_v2_control_state.stops;
        lastEvent = telva_v2_control_state.event;
        return taken;
    }
};

uint64_t addressOf(const void* pointer) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

typedef std::vector<std::pair<uint32_t, uint64_t>> Watches;

void setWatches(const Watches& watches) {
    uint32_t i = 0;
    for (const auto& watch : watches) {
        telva_v2_control_watch.kinds[i] = watch.first;
        telva_v2_control_watch.keys[i] = watch.second;
        ++i;
    }
    telva_v2_control_watch.count = i;
}

}  // namespace

int sc_main(int, char*[]) {
    Top top("top");
    Counter counter;
    const void* whole = dynamic_cast<const void*>(&top.sig);
    const void* part = static_cast<const sc_core::sc_prim_channel*>(&top.sig);
    if (whole == part) {
        std::printf("watch_check: FAULT the signal's channel part starts the object\n");
        return 1;
    }
    // The signal's value-changed event is never made: its stops name none.
    const void* sigEvent = nullptr;
    struct Phase {
        const char* name;
        Watches watches;
        unsigned stops;         // in 30 ns
        const void* lastEvent;  // at the last stop
    };
    const Phase phases[] = {
        {"nothing watched", {}, 0, nullptr},
        {"the signal by its object", {{TELVA_V2_WATCH_CHANNEL, addressOf(whole)}}, 3, sigEvent},
        {"the signal by its channel part",
         {{TELVA_V2_WATCH_CHANNEL, addressOf(part)}},
         3,
         sigEvent},
        {"the event by its address", {{TELVA_V2_WATCH_EVENT, addressOf(&top.ev)}}, 3, &top.ev},
        {"a module's address", {{TELVA_V2_WATCH_CHANNEL, addressOf(&top)}}, 0, nullptr},
        // A FIFO stops once at each update, read, written or both; its
        // last one, at 8 ns, was a read.
        {"the FIFO",
         {{TELVA_V2_WATCH_CHANNEL, addressOf(dynamic_cast<const void*>(&top.fifo))}},
         9,
         &top.fifo.data_read_event()},
        {"both",
         {{TELVA_V2_WATCH_CHANNEL, addressOf(whole)}, {TELVA_V2_WATCH_EVENT, addressOf(&top.ev)}},
         6,
         &top.ev},
    };
    // The first period also runs the start's delta cycles: the phases
    // begin after it.
    sc_core::sc_start(30, sc_core::SC_NS);
    counter.take();
    // The delta cycles of a phase without watches (each phase repeats the
    // same 30 ns).
    uint64_t deltas = 0;
    for (const Phase& phase : phases) {
        setWatches(phase.watches);
        const uint64_t before = sc_core::sc_delta_count();
        sc_core::sc_start(30, sc_core::SC_NS);
        const uint64_t ran = sc_core::sc_delta_count() - before;
        if (deltas == 0) deltas = ran;
        const unsigned stops = counter.take();
        if (stops != phase.stops || (stops != 0 && counter.lastEvent != phase.lastEvent)) {
            std::printf("watch_check: FAULT %s: %u stops, expected %u\n", phase.name, stops,
                        phase.stops);
            return 1;
        }
        if (ran != deltas) {
            std::printf("watch_check: FAULT %s: %llu delta cycles, %llu without watches\n",
                        phase.name, static_cast<unsigned long long>(ran),
                        static_cast<unsigned long long>(deltas));
            return 1;
        }
    }
    std::printf("watch_check: ok\n");
    return 0;
}
