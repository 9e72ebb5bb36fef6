// The program's side of the recordings (recording/Record.h): a signal and
// a FIFO marked traced as the debugger would mark them, their changes
// written to the recorder through the pipe.
//
//   recording_check [broken]
//
// A writer thread sets the signal "top.value" to 3 at 10 ns, 5 at 20 ns
// (twice in one delta: one change), 5 again at 30 ns (no change), 9 in the
// second delta of 40 ns; and writes 1, 2 into "top.fifo" at 10 and 20 ns.
// The signal's mark is cleared at 50 ns and set again at 60 ns, when the
// value is 11 (set at 55 ns, while untraced): recorded at 60 ns. With
// "broken" the recorder (V2_RECORDER) is expected to end at once: the
// program sleeps, so that the pipe is broken, goes on recording and must
// end normally. Prints the recording's last event (recording/Recording.h)
// after 50 ns and at the end, then "recording_check: done".
#include <time.h>

#include <cstdio>
#include <cstring>
#include <systemc>

#include "recording/Record.h"
#include "recording/Recording.h"
#include "trace/TraceMarks.h"

namespace {

namespace recording = _jyx_telva_v2::runtime::recording;

SC_MODULE(Top) {
    sc_core::sc_signal<int> value{"value"};
    sc_core::sc_fifo<int> fifo{"fifo", 4};

    SC_CTOR(Top) { SC_THREAD(write); }

    void write() {
        wait(10, sc_core::SC_NS);
        value.write(3);
        fifo.write(1);
        wait(10, sc_core::SC_NS);
        value.write(4);
        value.write(5);
        fifo.write(2);
        wait(10, sc_core::SC_NS);
        value.write(5);
        wait(10, sc_core::SC_NS);
        wait(sc_core::SC_ZERO_TIME);
        value.write(9);
        wait(15, sc_core::SC_NS);
        value.write(11);
    }
};

// Marks `object` (its whole size) with `code`, as the debugger writes the
// table: sorted by address, the count last.
void mark(const sc_core::sc_object& first, uint32_t firstSize, const sc_core::sc_object& second,
          uint32_t secondSize, uint32_t flags) {
    auto address = [](const sc_core::sc_object& o) {
        return uint32_t(reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(&o)));
    };
    // A signal is a class (33) to the debugger, a FIFO of int its fill (13).
    telva_v2_trace_mark a = {address(first), firstSize, 33, flags};
    telva_v2_trace_mark b = {address(second), secondSize, 13, TELVA_V2_TRACED};
    if (a.address > b.address) std::swap(a, b);
    telva_v2_trace_marks.marks[0] = a;
    telva_v2_trace_marks.marks[1] = b;
    telva_v2_trace_marks.count = 2;
    ++telva_v2_trace_marks.changes;
}

void printLastEvent() {
    std::printf("recording_check: last event %llu (recorded %u)\n",
                static_cast<unsigned long long>(telva_v2_last_event.time),
                telva_v2_last_event.recorded);
}

void sleepABit() {
    const timespec half = {0, 300 * 1000 * 1000};
    nanosleep(&half, nullptr);
}

}  // namespace

extern "C" int sc_main(int argc, char* argv[]) {
    const bool broken = argc > 1 && std::strcmp(argv[1], "broken") == 0;
    Top top("top");
    const uint32_t signalSize = sizeof top.value, fifoSize = sizeof top.fifo;
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    mark(top.value, signalSize, top.fifo, fifoSize, TELVA_V2_TRACED);
    recording::updateSignalRecorders();
    if (broken) {
        recording::flushRecords();
        sleepABit();
    }
    sc_core::sc_start(50, sc_core::SC_NS);
    recording::flushRecords();
    printLastEvent();
    if (broken) sleepABit();
    mark(top.value, signalSize, top.fifo, fifoSize, 0);
    recording::updateSignalRecorders();
    sc_core::sc_start(10, sc_core::SC_NS);
    mark(top.value, signalSize, top.fifo, fifoSize, TELVA_V2_TRACED);
    recording::updateSignalRecorders();
    sc_core::sc_start(10, sc_core::SC_NS);
    printLastEvent();
    std::printf("recording_check: done (recording %d)\n", recording::recording() ? 1 : 0);
    return 0;
}
