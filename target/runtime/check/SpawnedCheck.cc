// Built with the run-time library (../CMakeLists.txt) and run under
// qemu-i386 with V2_RUNNING_UNDER_GDB=1 and no debugger by the test
// runtime.spawned: a thread that spawns a thread and a method while the
// simulation runs, the spawned thread a process of its own, a process named
// like the library's own, and more processes than the table holds; after
// each run the program looks as the debugger asks it to
// (telva_v2_spawned_scan) and reads the table (control/Spawned.h) as the
// debugger does, emptying it. One "spawned_check: FAULT" line per fault,
// "spawned_check: ok N" (the checks made) at the end.
#include <cstdio>
#include <string>
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <systemc>

#include "check/Checks.h"
#include "control/RunState.h"
#include "control/Spawned.h"

namespace {

using namespace sc_core;

_jyx_telva_v2::runtime::Checks checks("spawned_check");

// The table as text, "NAME TYPE SAME-ADDRESS" per entry, and emptied as the
// debugger empties it.
std::string takeTable() {
    std::string text;
    for (uint32_t i = 0; i < telva_v2_spawned.count; ++i) {
        const telva_v2_spawned_process& entry = telva_v2_spawned.entries[i];
        sc_object* object = sc_find_object(entry.name);
        bool same = object != nullptr && dynamic_cast<const void*>(object) == entry.process;
        // The process's own run-state record, which its watch reads.
        auto* process = dynamic_cast<sc_process_b*>(object);
        bool record = process != nullptr && entry.run_state != nullptr &&
                      entry.run_state == _jyx_telva_v2::runtime::processRunState(process);
        if (!text.empty()) text += ", ";
        text += std::string(entry.name) + " " + std::to_string(entry.process_type) +
                (same ? " same" : " other") + (entry.id != 0 ? "" : " id0") +
                (entry.type_name != nullptr ? "" : " notype") + (record ? "" : " norecord");
    }
    telva_v2_spawned.count = 0;
    return text;
}

SC_MODULE(Spawner) {
    sc_event many;

    SC_CTOR(Spawner) { SC_THREAD(run); }

    void run() {
        wait(5, SC_NS);
        sc_spawn(sc_bind(&Spawner::worker, this), "worker");
        sc_spawn_options method;
        method.spawn_method();
        method.dont_initialize();
        method.set_sensitivity(&many);
        sc_spawn(sc_bind(&Spawner::tick, this), "tick", &method);
        sc_spawn(sc_bind(&Spawner::tick, this), "telva_v2_own", &method);
        wait(15, SC_NS);
        for (int i = 0; i < TELVA_V2_MAX_SPAWNED + 10; ++i)
            sc_spawn(sc_bind(&Spawner::inner, this));
        wait(100, SC_NS);
    }

    void worker() {
        wait(2, SC_NS);
        sc_spawn(sc_bind(&Spawner::inner, this), "inner");
        wait(100, SC_NS);
    }

    void inner() { wait(100, SC_NS); }
    void tick() {}
};

}  // namespace

int sc_main(int, char*[]) {
    Spawner top("top");
    // Before the first look: the table is there and empty.
    checks.expect("version", std::to_string(telva_v2_spawned.version), "1");
    checks.expect("capacity", std::to_string(telva_v2_spawned.capacity),
                  std::to_string(TELVA_V2_MAX_SPAWNED));
    sc_start(1, SC_NS);
    telva_v2_spawned_scan();
    checks.expect("the described processes", takeTable(), "");
    sc_start(5, SC_NS);
    telva_v2_spawned_scan();
    checks.expect("spawned at 5 ns", takeTable(), "top.run.worker 3 same, top.run.tick 1 same");
    telva_v2_spawned_scan();
    checks.expect("looked at again", takeTable(), "");
    sc_start(5, SC_NS);
    telva_v2_spawned_scan();
    checks.expect("spawned by a spawned process", takeTable(), "top.run.worker.inner 3 same");
    sc_start(10, SC_NS);
    telva_v2_spawned_scan();
    checks.expect("a full table", std::to_string(telva_v2_spawned.count),
                  std::to_string(TELVA_V2_MAX_SPAWNED));
    checks.expect("left out", std::to_string(telva_v2_spawned.lost), "10");
    return checks.end();
}
