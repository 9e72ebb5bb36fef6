// Built with the run-time library (../CMakeLists.txt) and run under
// qemu-i386 with V2_RUNNING_UNDER_GDB=1 and no debugger by the test
// runtime.run_state: a few
// processes and events taken through delta cycles and a time step; after
// each step the run-state records (control/RunState.h) are refreshed and
// read back through their words, as the debugger's watches read them (the
// texts themselves are the watches' own, checked live against gdb), which
// must match what SystemC says at that point. One "run_state_check: FAULT" line per fault,
// "run_state_check: ok N" (the checks made) at the end.
#include <cstdio>
#include <cstring>
#include <string>
#include <systemc>

#include "check/Checks.h"
#include "control/RunState.h"
#include "design/DesignTable.h"

namespace {

using namespace sc_core;
using _jyx_telva_v2::runtime::eventRunState;
using _jyx_telva_v2::runtime::processRunState;
using _jyx_telva_v2::runtime::refreshRunStates;

_jyx_telva_v2::runtime::Checks checks("run_state_check");

template <class T>
T at(uint32_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(address)), sizeof value);
    return value;
}

// A process's record read through its words, as the debugger's process
// watch reads it (src/access/Watch.cc): four flags (scheduled, terminated,
// active in the current delta, runnable), then, for a process scheduled,
// alive, neither runnable nor current, SystemC's wait read through the
// record's process, offsets table and current time: " KIND LEFT EVENT...",
// LEFT the time left until a pending timeout.
std::string processText(const telva_v2_process_run_state* record) {
    const uint32_t* w = record->word;
    const bool scheduled = at<unsigned char>(w[0]) != 0;
    const bool terminated = scheduled && at<unsigned char>(w[6]) != 0;
    const bool runnable = !terminated && at<uint32_t>(w[5]) != 0;
    const bool sameDelta = scheduled && !terminated && at<uint64_t>(w[4]) == sc_delta_count();
    std::string out;
    for (bool flag : {scheduled, terminated, sameDelta, runnable}) out += flag ? '1' : '0';
    const uint32_t process = w[1];
    if (!scheduled || terminated || runnable || process == 0 || at<uint32_t>(w[7]) == process)
        return out;
    auto offset = [&](int i) { return at<int32_t>(w[2] + 4 * uint32_t(i)); };
    const int32_t trigger = at<int32_t>(process + offset(6));
    uint64_t left = 0;
    if (trigger >= 4) {
        const uint32_t timeout = at<uint32_t>(process + offset(5));
        if (at<int32_t>(timeout + offset(8)) == 2)
            left =
                at<uint64_t>(at<uint32_t>(timeout + offset(9)) + offset(10)) - at<uint64_t>(w[3]);
    }
    out += " " + std::to_string(trigger) + " " + std::to_string(left);
    uint32_t vector = 0;
    if (trigger == 0) vector = process + offset(4);
    if (trigger == 1 || trigger == 5)
        out += " " + std::to_string(at<uint32_t>(process + offset(0)));
    if (trigger == 2 || trigger == 3 || trigger == 6 || trigger == 7)
        vector = at<uint32_t>(process + offset(2)) + offset(11);
    if (vector != 0)
        for (uint32_t e = at<uint32_t>(vector); e < at<uint32_t>(vector + 4); e += 4)
            out += " " + std::to_string(at<uint32_t>(e));
    return out;
}

// Word 8 of a process's record: "TRIGGER SINCE DURATION".
std::string waitStart(const telva_v2_process_run_state* record) {
    const uint32_t start = record->word[8];
    return std::to_string(at<int32_t>(start)) + " " + std::to_string(at<uint64_t>(start + 8)) +
           " " + std::to_string(at<uint64_t>(start + 16));
}

// The text of an event's record as the debugger's event watch makes it.
std::string eventText(const telva_v2_event_run_state* record) {
    const uint32_t* w = record->word;
    switch (at<int32_t>(w[0])) {
        case 0:
            return "discharged";
        case 1:
            return "%" + std::to_string(at<uint64_t>(w[2]));
        case 2:
            return "charged(discharged in the next cycle)";
        case 3:
            return "@" + std::to_string(at<uint64_t>(w[1]));
        case 4:
            return "discharged(cancelled)";
        default:
            return "";
    }
}

std::string address(const void* object) { return std::to_string(uint32_t(uintptr_t(object))); }

struct Top : sc_module {
    sc_event go{"go"}, later{"later"}, never{"never"}, cancelled{"cancelled"};
    int poked = 0;
    sc_mutex mutex{"mutex"};

    SC_HAS_PROCESS(Top);
    explicit Top(sc_module_name name) : sc_module(name) {
        SC_THREAD(waiter);
        SC_THREAD(notifier);
        SC_THREAD(finisher);
        SC_THREAD(locker);
        SC_METHOD(poke);
        sensitive << go;
        dont_initialize();
        SC_METHOD(quiet);
        sensitive << later;
        dont_initialize();
    }
    void waiter() {
        wait(go);
        wait(later | never);
        wait(sc_time(100, SC_NS), never);
    }
    void notifier() {
        mutex.lock();
        later.notify(10, SC_NS);
        cancelled.notify(20, SC_NS);
    }
    void finisher() {}
    // Waits inside the library (sc_mutex::lock waits for the mutex's
    // event) from 1 ns on.
    void locker() {
        wait(1, SC_NS);
        mutex.lock();
    }
    void poke() { ++poked; }
    // Runs when `later` fires, between two stops.
    void quiet() {}
};

sc_process_b* processOf(const char* name) {
    return dynamic_cast<sc_process_b*>(sc_find_object(name));
}

}  // namespace

int sc_main(int, char*[]) {
    Top top("top");
    // The records are made after elaboration, before the processes run
    // (the finisher, once ended, is no longer found by name).
    const telva_v2_process_run_state* waiter = processRunState(processOf("top.waiter"));
    const telva_v2_process_run_state* finisher = processRunState(processOf("top.finisher"));
    const telva_v2_process_run_state* poke = processRunState(processOf("top.poke"));
    const telva_v2_process_run_state* locker = processRunState(processOf("top.locker"));
    const telva_v2_process_run_state* quiet = processRunState(processOf("top.quiet"));
    const telva_v2_event_run_state* go = eventRunState(&top.go);
    const telva_v2_event_run_state* later = eventRunState(&top.later);
    const telva_v2_event_run_state* never = eventRunState(&top.never);
    const telva_v2_event_run_state* cancelled = eventRunState(&top.cancelled);
    sc_start(SC_ZERO_TIME);  // elaboration and the first delta cycle
    checks.expect("a process's record made twice",
                  processRunState(processOf("top.waiter")) == waiter ? "same" : "another", "same");

    // The design table gives the same records.
    const auto table = _jyx_telva_v2::runtime::DesignTable::walk(nullptr);
    for (int i = 0; i < int(table.entries().size()); ++i) {
        const auto& entry = table.entries()[size_t(i)];
        if (table.pathOf(i) == "top.waiter")
            checks.expect("the table's record of top.waiter",
                          entry.processRunState == waiter ? "same" : "other", "same");
        if (table.pathOf(i) == "top.later")
            checks.expect("the table's record of top.later",
                          entry.eventRunState == later ? "same" : "other", "same");
    }

    // After the first delta: the waiter waits on go; the finisher has
    // ended; the method, not initialized, has not run; two timed
    // notifications are pending.
    refreshRunStates();
    checks.expect("waiter after the first delta", processText(waiter),
                  "1000 1 0 " + address(&top.go));
    checks.expect("finisher after the first delta", processText(finisher), "1100");
    checks.expect("finisher let go", std::to_string(finisher->word[1]), "0");
    checks.expect("method after the first delta", processText(poke), "0000");
    checks.expect("go after the first delta", eventText(go), "discharged");
    checks.expect("later after the first delta", eventText(later), "@10000");
    checks.expect("cancelled after the first delta", eventText(cancelled), "@20000");
    checks.expect("never after the first delta", eventText(never), "discharged");

    // Between two deltas: go's delta notification pending, a timed one
    // cancelled before its time.
    top.go.notify(SC_ZERO_TIME);
    top.cancelled.cancel();
    refreshRunStates();
    checks.expect("go notified", eventText(go), "charged(discharged in the next cycle)");
    checks.expect("cancelled timed notification", eventText(cancelled), "discharged(cancelled)");

    // The second delta: go triggers; the waiter and the method become
    // runnable (the waiter's dynamic wait is over: static again).
    sc_start(SC_ZERO_TIME);
    refreshRunStates();
    checks.expect("go triggered", eventText(go),
                  "%" + std::to_string(sc_get_curr_simcontext()->change_stamp()));
    checks.expect("go triggered, SystemC's view", top.go.triggered() ? "yes" : "no", "yes");
    checks.expect("the cancellation told once", eventText(cancelled), "discharged");
    checks.expect("later still pending", eventText(later), "@10000");
    checks.expect("waiter runnable", processText(waiter), "1011");
    checks.expect("method runnable", processText(poke), "1011");

    // The third delta: the waiter waits on later or never; the method ran.
    sc_start(SC_ZERO_TIME);
    refreshRunStates();
    checks.expect("waiter on the or-list", processText(waiter),
                  "1000 2 0 " + address(&top.later) + " " + address(&top.never));
    checks.expect("method waiting on its static sensitivity", processText(poke),
                  "1000 0 0 " + address(&top.go));
    checks.expect("go no longer triggered", eventText(go), "discharged");
    checks.expect("the method ran once", std::to_string(top.poked), "1");

    // To 15 ns: later triggered at 10 ns; the waiter waits on never with a
    // timeout at 110 ns, 95 ns from now.
    sc_start(15, SC_NS);
    refreshRunStates();
    checks.expect("waiter with a timeout", processText(waiter),
                  "1000 5 95000 " + address(&top.never));
    checks.expect("later fired", eventText(later), "discharged");
    // The method on later ran at 10 ns, never seen runnable at a stop: its
    // static event's trigger tells.
    checks.expect("a method run between stops", processText(quiet),
                  "1000 0 0 " + address(&top.later));
    // When each wait began, as noted before SystemC's own wait: the
    // waiter's wait with a timeout at 10 ns for 100 ns; the locker's wait
    // for the mutex, inside the library, at 1 ns.
    checks.expect("the waiter's wait start", waitStart(waiter), "5 10000 100000");
    checks.expect("the locker's wait start", waitStart(locker), "1 1000 0");

    // To the end: the waiter times out and ends.
    sc_start(200, SC_NS);
    refreshRunStates();
    checks.expect("waiter ended", processText(waiter), "1100");
    checks.expect("finisher still ended", processText(finisher), "1100");

    return checks.end();
}
