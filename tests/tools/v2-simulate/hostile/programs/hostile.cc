// A SystemC program that damages the run-time's blocks the debugger reads
// at its stops, as a program with a stray pointer would, or runs threads
// of its own beside SystemC's. Its argument says what:
//
//   hostile name-16mb         at 20 ns top.victim writes the run-time's stop
//                             block as the run-time does for a stop in a
//                             process (reason Process, the time and delta),
//                             its process name pointing at a string of
//                             16 MiB (none in the block's own copy), and
//                             stops as the run-time stops
//                             (telva_v2_control_stop)
//   hostile name-unreadable   the same with the name at address 1
//   hostile spawned-huge      at 10 ns the run-time's spawned table
//                             (telva_v2_spawned) says 0x7fffffff entries
//                             and that capacity
//   hostile spawned-300       the same with 300 entries and every name of
//                             the table without its NUL
//   hostile spawned-unended   2 entries, whose names have no NUL and whose
//                             type names and run-state records point
//                             nowhere (address 1)
//   hostile spin              at 10 ns top.victim prints "hostile:
//                             spinning" and loops for ever without waiting
//   hostile thread            at 10 ns top.victim starts a std::thread of
//                             its own, which waits until the simulation
//                             ends (the run-time's stops then come with a
//                             second thread in the program)
//   hostile thread-exit       at 10 ns top.victim starts a std::thread that
//                             ends the program with exit(0), and waits for
//                             it (the run-time's exit stop comes in that
//                             thread)
//   hostile values            top.deep holds 100 vectors of 100 vectors of
//                             100 ints (a million values, zero); at 10 ns
//                             top.fifo (4 places) holds 2 values, then
//                             its fill is damaged: it reads 1000000000
//                             (m_num_readable)
//   hostile window            as "values", and top.victim prints lines
//                             that have no end: at 10 ns "hostile: 1 MiB:"
//                             and 1 MiB of 'a', at 20 ns a line end,
//                             "hostile: 4 MiB:" and 4 MiB of 'b', at 30 ns
//                             a line end, "hostile: 64 MiB:" and 64 MiB of
//                             'c', at 40 ns a line end, "hostile:
//                             progress:" and 100000 counts each after a
//                             \r, a line end, 1 MiB of bytes of any value
//                             (no UTF-8) and "\nhostile: printed\n"; the
//                             simulation ends at 50 ns. A program built
//                             with HOSTILE_WINDOW defined and run without
//                             an argument has this mode (a run from the
//                             main window gives the program none)
//   hostile arguments WORD... prints its arguments as it received them,
//                             the mode first, each in brackets after a
//                             blank, its bytes as they are: "hostile:
//                             arguments [arguments] [a b] [] [$HOME]"
//   hostile                   nothing is damaged
//
// top.victim waits 10 ns, damages the spawned table or the FIFO's fill,
// waits 10 ns, damages the stop block and stops, and ends at 30 ns (at
// 40 ns in window mode); the simulation ends at 40 ns (50 ns in window
// mode) and the program prints "hostile: end time T".
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <systemc>
#include <thread>
#include <vector>

#include "control/Control.h"
#include "control/Spawned.h"

namespace {

#ifdef HOSTILE_WINDOW
const char* mode = "window";
#else
const char* mode = "";
#endif

bool modeIs(const char* name) { return std::strcmp(mode, name) == 0; }

// The FIFO's count of readable values, a protected member reached through a
// pointer to it taken in a derived class.
struct FifoFill : sc_core::sc_fifo<int> {
    static int sc_core::sc_fifo<int>::*readable() { return &FifoFill::m_num_readable; }
};

// `count` bytes of `byte` on standard output, without a line end.
void printRun(char byte, size_t count) {
    std::vector<char> run(count, byte);
    std::fwrite(run.data(), 1, run.size(), stdout);
    std::fflush(stdout);
}

// The thread of mode "thread", and its end.
std::thread helper;
std::mutex helperLock;
std::condition_variable helperWakes;
bool simulationEnded = false;

struct Top : sc_core::sc_module {
    SC_HAS_PROCESS(Top);
    explicit Top(const sc_core::sc_module_name& name) : sc_core::sc_module(name), fifo("fifo", 4) {
        SC_THREAD(victim);
        if (modeIs("values") || modeIs("window"))
            deep.assign(100, std::vector<std::vector<int>>(100, std::vector<int>(100)));
    }

    std::vector<std::vector<std::vector<int>>> deep;
    sc_core::sc_fifo<int> fifo;

    void victim() {
        const bool window = modeIs("window");
        wait(10, sc_core::SC_NS);
        if (modeIs("spin")) {
            std::printf("hostile: spinning\n");
            std::fflush(stdout);
            for (volatile unsigned long turns = 0;; ++turns) {
            }
        }
        if (modeIs("thread")) {
            helper = std::thread([] {
                std::unique_lock<std::mutex> held(helperLock);
                helperWakes.wait(held, [] { return simulationEnded; });
            });
        }
        if (modeIs("thread-exit")) {
            std::thread([] { std::exit(0); }).join();
        }
        if (std::strncmp(mode, "spawned-", 8) == 0) damageSpawnedTable();
        if (modeIs("values") || window) {
            fifo.nb_write(7);
            fifo.nb_write(8);
            wait(sc_core::SC_ZERO_TIME);
            fifo.*FifoFill::readable() = 1000000000;
        }
        if (window) {
            std::printf("hostile: 1 MiB:");
            printRun('a', size_t(1) << 20);
        }
        wait(10, sc_core::SC_NS);
        if (std::strncmp(mode, "name-", 5) == 0) stopWithDamagedName();
        if (window) {
            std::printf("\nhostile: 4 MiB:");
            printRun('b', size_t(4) << 20);
        }
        wait(10, sc_core::SC_NS);
        if (!window) return;
        std::printf("\nhostile: 64 MiB:");
        printRun('c', size_t(64) << 20);
        wait(10, sc_core::SC_NS);
        std::printf("\nhostile: progress:");
        for (int count = 0; count < 100000; ++count) std::printf("\r%6d", count);
        std::printf("\n");
        // Bytes of every value, in no order UTF-8 reads.
        std::vector<unsigned char> bytes(size_t(1) << 20);
        uint32_t state = 1;
        for (unsigned char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 24);
        }
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::printf("\nhostile: printed\n");
        std::fflush(stdout);
    }

    static void stopWithDamagedName() {
        const char* name = reinterpret_cast<const char*>(uintptr_t(1));
        if (std::strcmp(mode, "name-16mb") == 0) {
            const size_t length = size_t(16) << 20;
            char* text = static_cast<char*>(std::malloc(length + 1));
            if (text == nullptr) std::abort();
            std::memset(text, 'a', length);
            text[length] = '\0';
            name = text;
        }
        telva_v2_control_state.reason = TELVA_V2_STOP_PROCESS;
        telva_v2_control_state.time = sc_core::sc_time_stamp().value();
        telva_v2_control_state.delta = sc_core::sc_delta_count();
        telva_v2_control_state.actual_process = name;
        telva_v2_control_state.process_name[0] = '\0';
        ++telva_v2_control_state.stops;
        telva_v2_control_stop();
    }

    static void damageSpawnedTable() {
        if (std::strcmp(mode, "spawned-huge") == 0) {
            telva_v2_spawned.count = 0x7fffffff;
            telva_v2_spawned.capacity = 0x7fffffff;
        } else if (std::strcmp(mode, "spawned-300") == 0) {
            for (telva_v2_spawned_process& entry : telva_v2_spawned.entries)
                std::memset(entry.name, 'x', sizeof entry.name);
            telva_v2_spawned.count = 300;
            telva_v2_spawned.capacity = 300;
        } else if (std::strcmp(mode, "spawned-unended") == 0) {
            for (int i = 0; i < 2; ++i) {
                telva_v2_spawned_process& entry = telva_v2_spawned.entries[i];
                entry.process = reinterpret_cast<const void*>(uintptr_t(1));
                entry.type_name = reinterpret_cast<const char*>(uintptr_t(1));
                entry.run_state = reinterpret_cast<const telva_v2_process_run_state*>(uintptr_t(1));
                std::memset(entry.name, 'x', sizeof entry.name);
            }
            telva_v2_spawned.count = 2;
        }
    }
};

}  // namespace

int sc_main(int argc, char* argv[]) {
    if (argc > 1) mode = argv[1];
    if (modeIs("arguments")) {
        std::printf("hostile: arguments");
        for (int i = 1; i < argc; ++i) std::printf(" [%s]", argv[i]);
        std::printf("\n");
        std::fflush(stdout);
    }
    Top top("top");
    sc_core::sc_start(modeIs("window") ? 50 : 40, sc_core::SC_NS);
    if (helper.joinable()) {
        {
            std::lock_guard<std::mutex> held(helperLock);
            simulationEnded = true;
        }
        helperWakes.notify_all();
        helper.join();
    }
    std::printf("hostile: end time %s\n", sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}
