// When each process began its wait (RunState.h, noteWaitStart): SystemC
// keeps no such time, so the program's calls of the library's wait and
// next_trigger functions land here first, note the time and the kind of
// wait for the calling process, and go on to the library's own (found with
// dlsym(RTLD_NEXT)). The library's own calls of its exported wait functions
// (sc_mutex and the like) come here too, through its procedure linkage.
//
// Only under the debugger (V2_RUNNING_UNDER_GDB "1"); otherwise each call
// goes straight on. The overloads taking a double and a unit are inline
// and reach these.
#include <systemc>

#include "control/Control.h"
#include "control/RunState.h"

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// SystemC's sc_process_b::trigger_t.
enum : int32_t {
    TriggerStatic = 0,
    TriggerEvent = 1,
    TriggerOrList = 2,
    TriggerAndList = 3,
    TriggerTimeout = 4,
    TriggerEventTimeout = 5,
    TriggerOrListTimeout = 6,
    TriggerAndListTimeout = 7
};

void note(int32_t trigger, const sc_core::sc_time* duration) {
    if (runningUnderDebugger()) noteWaitStart(trigger, duration == nullptr ? 0 : duration->value());
}

}  // namespace
}  // namespace runtime
}  // namespace _jyx_telva_v2

namespace sc_core {

using namespace _jyx_telva_v2::runtime;

// Each: the kind of wait it begins, then the library's own.
// clang-format off
void wait(sc_simcontext* c) {
    static void (*f)(sc_simcontext*);
    note(TriggerStatic, nullptr);
    libraryOwn(f, "_ZN7sc_core4waitEPNS_13sc_simcontextE")(c);
}
void wait(int n, sc_simcontext* c) {
    static void (*f)(int, sc_simcontext*);
    note(TriggerStatic, nullptr);
    libraryOwn(f, "_ZN7sc_core4waitEiPNS_13sc_simcontextE")(n, c);
}
void wait(const sc_event& e, sc_simcontext* c) {
    static void (*f)(const sc_event&, sc_simcontext*);
    note(TriggerEvent, nullptr);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_8sc_eventEPNS_13sc_simcontextE")(e, c);
}
void wait(const sc_event_or_list& l, sc_simcontext* c) {
    static void (*f)(const sc_event_or_list&, sc_simcontext*);
    note(TriggerOrList, nullptr);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_16sc_event_or_listEPNS_13sc_simcontextE")(l, c);
}
void wait(const sc_event_and_list& l, sc_simcontext* c) {
    static void (*f)(const sc_event_and_list&, sc_simcontext*);
    note(TriggerAndList, nullptr);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_17sc_event_and_listEPNS_13sc_simcontextE")(l, c);
}
void wait(const sc_time& t, sc_simcontext* c) {
    static void (*f)(const sc_time&, sc_simcontext*);
    note(TriggerTimeout, &t);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_7sc_timeEPNS_13sc_simcontextE")(t, c);
}
void wait(const sc_time& t, const sc_event& e, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event&, sc_simcontext*);
    note(TriggerEventTimeout, &t);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_7sc_timeERKNS_8sc_eventEPNS_13sc_simcontextE")(t, e, c);
}
void wait(const sc_time& t, const sc_event_or_list& l, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event_or_list&, sc_simcontext*);
    note(TriggerOrListTimeout, &t);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_7sc_timeERKNS_16sc_event_or_listEPNS_13sc_simcontextE")(t, l, c);
}
void wait(const sc_time& t, const sc_event_and_list& l, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event_and_list&, sc_simcontext*);
    note(TriggerAndListTimeout, &t);
    libraryOwn(f, "_ZN7sc_core4waitERKNS_7sc_timeERKNS_17sc_event_and_listEPNS_13sc_simcontextE")(t, l, c);
}
void next_trigger(sc_simcontext* c) {
    static void (*f)(sc_simcontext*);
    note(TriggerStatic, nullptr);
    libraryOwn(f, "_ZN7sc_core12next_triggerEPNS_13sc_simcontextE")(c);
}
void next_trigger(const sc_event& e, sc_simcontext* c) {
    static void (*f)(const sc_event&, sc_simcontext*);
    note(TriggerEvent, nullptr);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_8sc_eventEPNS_13sc_simcontextE")(e, c);
}
void next_trigger(const sc_event_or_list& l, sc_simcontext* c) {
    static void (*f)(const sc_event_or_list&, sc_simcontext*);
    note(TriggerOrList, nullptr);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_16sc_event_or_listEPNS_13sc_simcontextE")(l, c);
}
void next_trigger(const sc_event_and_list& l, sc_simcontext* c) {
    static void (*f)(const sc_event_and_list&, sc_simcontext*);
    note(TriggerAndList, nullptr);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_17sc_event_and_listEPNS_13sc_simcontextE")(l, c);
}
void next_trigger(const sc_time& t, sc_simcontext* c) {
    static void (*f)(const sc_time&, sc_simcontext*);
    note(TriggerTimeout, &t);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_7sc_timeEPNS_13sc_simcontextE")(t, c);
}
void next_trigger(const sc_time& t, const sc_event& e, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event&, sc_simcontext*);
    note(TriggerEventTimeout, &t);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_7sc_timeERKNS_8sc_eventEPNS_13sc_simcontextE")(t, e, c);
}
void next_trigger(const sc_time& t, const sc_event_or_list& l, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event_or_list&, sc_simcontext*);
    note(TriggerOrListTimeout, &t);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_7sc_timeERKNS_16sc_event_or_listEPNS_13sc_simcontextE")(t, l, c);
}
void next_trigger(const sc_time& t, const sc_event_and_list& l, sc_simcontext* c) {
    static void (*f)(const sc_time&, const sc_event_and_list&, sc_simcontext*);
    note(TriggerAndListTimeout, &t);
    libraryOwn(f, "_ZN7sc_core12next_triggerERKNS_7sc_timeERKNS_17sc_event_and_listEPNS_13sc_simcontextE")(t, l, c);
}
// clang-format on

}  // namespace sc_core
