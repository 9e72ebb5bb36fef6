// Run control inside the simulated program (see Control.h).
#include "control/Control.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <systemc>

#include "control/RunState.h"
#include "control/Spawned.h"
#include "recording/Recording.h"

extern "C" {

struct telva_v2_control_state telva_v2_control_state = {
    2, TELVA_V2_STOP_NONE, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, 0.0, 0, 0, 0, 0, 0, 0,
    {}};
struct telva_v2_control_request telva_v2_control_request = {0, 0, 0, 0, {}};
uint32_t telva_v2_control_trap = 0;

// The debugger reads the state block by these offsets.
static_assert(offsetof(struct telva_v2_control_state, recording_position) == 68 &&
                  offsetof(struct telva_v2_control_state, spawned) == 76 &&
                  offsetof(struct telva_v2_control_state, last_event_time) == 80 &&
                  offsetof(struct telva_v2_control_state, process_name) == 100 &&
                  sizeof(struct telva_v2_control_state) == 228,
              "the state block's layout of a 32-bit program");

// Kept out of line, one copy only (its label is global), and with a side
// effect the compiler cannot drop, so that the debugger's breakpoint on it
// is always reached. The trap leaves the program stopped just past it, at
// telva_v2_control_trapped; gdb passes no SIGTRAP on, so the program goes
// on from there.
__attribute__((noinline, noclone)) void telva_v2_control_stop(void) {
    if (telva_v2_control_trap != 0)
        __asm__ __volatile__(
            "int3\n"
            ".globl telva_v2_control_trapped\n"
            "telva_v2_control_trapped:" ::
                : "memory");
    __asm__ __volatile__("" ::: "memory");
}
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {
// Whether the debugger paused the running slice (telva_v2_control_pause).
bool pausedByDebugger = false;
}  // namespace
}  // namespace runtime
}  // namespace _jyx_telva_v2

extern "C" void telva_v2_control_pause(void) {
    if (telva_v2_control_state.in_slice == 0) return;
    _jyx_telva_v2::runtime::pausedByDebugger = true;
    sc_core::sc_pause();
}

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

typedef void (*StartFunction)(const sc_core::sc_time&, sc_core::sc_starvation_policy);

bool environmentIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The library's own sc_start(const sc_time&, sc_starvation_policy).
StartFunction libraryStart() {
    static StartFunction start;
    return libraryOwn(start, "_ZN7sc_core8sc_startERKNS_7sc_timeENS_20sc_starvation_policyE");
}

uint64_t now() { return sc_core::sc_time_stamp().value(); }

bool simulationOver() {
    sc_core::sc_status status = sc_core::sc_get_status();
    return status == sc_core::SC_STOPPED || status == sc_core::SC_END_OF_SIMULATION ||
           sc_core::sc_end_of_simulation_invoked();
}

// The earliest break time above `from` and below `limit`; `limit` when none.
uint64_t nextBreakTime(uint64_t from, uint64_t limit) {
    uint32_t count = telva_v2_control_request.break_count;
    if (count > TELVA_V2_MAX_BREAK_TIMES) count = TELVA_V2_MAX_BREAK_TIMES;
    uint64_t next = limit;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t time = telva_v2_control_request.break_times[i];
        if (time > from && time < next) next = time;
    }
    return next;
}

bool isBreakTime(uint64_t time) {
    uint32_t count = telva_v2_control_request.break_count;
    if (count > TELVA_V2_MAX_BREAK_TIMES) count = TELVA_V2_MAX_BREAK_TIMES;
    for (uint32_t i = 0; i < count; ++i)
        if (telva_v2_control_request.break_times[i] == time) return true;
    return false;
}

void runSlice(uint64_t ticks, sc_core::sc_starvation_policy policy) {
    telva_v2_control_state.in_slice = 1;
    libraryStart()(sc_core::sc_time::from_value(ticks), policy);
    telva_v2_control_state.in_slice = 0;
}

// Whether the debugger paused the slice that just ended (and forgets it).
bool takePause() {
    const bool paused = pausedByDebugger;
    pausedByDebugger = false;
    return paused;
}

// After a slice the debugger paused: a delta step asked for at the stop
// inside it ends at the end of that delta cycle, here.
void stopIfDeltaAsked() {
    if (telva_v2_control_request.step != 1) return;
    telva_v2_control_request.step = 0;
    stopForDebugger(TELVA_V2_STOP_DELTA);
}

// As the program ends (an atexit handler, registered by the first sliced
// start): the stop that tells the time and delta at which the simulation
// ended. Only the state's time fields are filled: the recording and the
// run-state records belong to the stops of a running simulation, and the
// recorder may be done already.
void stopAtExit() {
    if (!runningUnderDebugger()) return;
    telva_v2_control_state.reason = TELVA_V2_STOP_EXIT;
    telva_v2_control_state.time = now();
    telva_v2_control_state.delta = sc_core::sc_delta_count();
    telva_v2_control_state.actual_process = nullptr;
    telva_v2_control_state.event = nullptr;
    telva_v2_control_state.process_name[0] = '\0';
    ++telva_v2_control_state.stops;
    telva_v2_control_stop();
}

// The program's sc_start of `duration`, in slices (see Control.h).
void slicedStart(const sc_core::sc_time& duration, sc_core::sc_starvation_policy policy) {
    static const bool exitStop = std::atexit(stopAtExit) == 0;
    (void)exitStop;
    // Elaboration ends first (its callbacks, the initialization phase), so
    // that the debugger's stop there sees its requests obeyed by the first
    // slice.
    sc_core::sc_simcontext* context = sc_core::sc_get_curr_simcontext();
    if (!context->elaboration_done()) context->initialize(true);
    // No process has run yet: the first look learns the described ones.
    scanSpawnedProcesses();
    const uint64_t start = now();
    const uint64_t maximum = sc_core::sc_max_time().value();
    const uint64_t end = duration.value() > maximum - start ? maximum : start + duration.value();
    bool first = true;
    while (!simulationOver()) {
        updateEventWatches();
        recording::updateSignalRecorders();
        if (telva_v2_control_watch.start_stop == 1) {
            telva_v2_control_watch.start_stop = 0;
            stopForDebugger(TELVA_V2_STOP_START);
            continue;
        }
        if (telva_v2_control_request.step == 1) {
            telva_v2_control_request.step = 0;
            if (!sc_core::sc_pending_activity_at_current_time()) {
                stopForDebugger(TELVA_V2_STOP_NO_DELTA);
                continue;
            }
            runSlice(0, sc_core::SC_RUN_TO_TIME);
            takePause();
            stopForDebugger(TELVA_V2_STOP_DELTA);
            first = false;
            continue;
        }
        if (telva_v2_control_request.step == 2) {
            telva_v2_control_request.step = 0;
            // The current time's remaining delta cycles first, then up to
            // the next time anything is pending.
            while (sc_core::sc_pending_activity_at_current_time() && !simulationOver()) {
                runSlice(0, sc_core::SC_RUN_TO_TIME);
                takePause();
            }
            if (!simulationOver() && sc_core::sc_pending_activity()) {
                uint64_t ahead =
                    sc_core::sc_time_to_pending_activity(sc_core::sc_get_curr_simcontext()).value();
                if (ahead > end - now()) ahead = end - now();
                runSlice(ahead, sc_core::SC_RUN_TO_TIME);
                takePause();
            }
            stopForDebugger(TELVA_V2_STOP_TIMESTEP);
            first = false;
            continue;
        }
        const uint64_t current = now();
        // The call's first slice runs even for a zero duration: one delta
        // cycle, as the library's sc_start(SC_ZERO_TIME) does.
        if (current >= end && !first) break;
        first = false;
        if (policy == sc_core::SC_EXIT_ON_STARVATION && !sc_core::sc_pending_activity()) {
            runSlice(end - current, policy);
            if (takePause()) {
                stopIfDeltaAsked();
                continue;
            }
            break;
        }
        const uint64_t target = nextBreakTime(current, end);
        // A call that ends on starvation runs each slice so as well: the
        // program's own call ends where nothing is left to do, whatever
        // break time the debugger placed beyond it.
        const bool starves = policy == sc_core::SC_EXIT_ON_STARVATION;
        runSlice(target - current, starves || target == end ? policy : sc_core::SC_RUN_TO_TIME);
        if (simulationOver()) break;
        if (takePause()) {
            // Paused by the debugger at the end of a delta cycle: its
            // requests from here (a delta step stops right here).
            stopIfDeltaAsked();
            continue;
        }
        if (starves && now() < target) {
            // The slice ended before its time: at the call's own end, or
            // with nothing pending, the call ends here as the library's
            // does; else the next activity lies beyond the break time, and
            // the time moves there as the whole call would pass it (nothing
            // runs).
            if (target == end || !sc_core::sc_pending_activity()) break;
            runSlice(target - now(), sc_core::SC_RUN_TO_TIME);
            if (simulationOver()) break;
            if (takePause()) {
                stopIfDeltaAsked();
                continue;
            }
        }
        if (now() == target && isBreakTime(target)) stopForDebugger(TELVA_V2_STOP_TIME);
        if (target == end) break;
    }
}

}  // namespace

namespace {

// The run's settings told back to the debugger (the state's last three
// words), read from the environment as the program starts: the debugger
// can read them at any stop, the first one in sc_main included.
struct RunSettings {
    RunSettings() {
        static const struct {
            const char* name;
            uint32_t bit;
        } switches[] = {
            {"V2_HAS_DELTAS", TELVA_V2_HAS_DELTAS},
            {"V2_HAS_COUNTERS", TELVA_V2_HAS_COUNTERS},
            {"V2_HAS_MEM_PROFILING", TELVA_V2_HAS_MEM_PROFILING},
            {"V2_HAS_EVENT_DEBUG", TELVA_V2_HAS_EVENT_DEBUG},
            {"V2_HAS_STACK_LOG", TELVA_V2_HAS_STACK_LOG},
            {"V2_HAS_LITTLE_ENDIAN", TELVA_V2_HAS_LITTLE_ENDIAN},
            {"V2_HAS_REMOVE_LEADING_ZEROES", TELVA_V2_HAS_REMOVE_LEADING_ZEROES},
        };
        // The environment's own strings: they live as long as the program
        // (nothing here changes them).
        telva_v2_control_state.simulation_directory = std::getenv("V2_SIMULATION_DIRECTORY");
        telva_v2_control_state.invocation_id = std::getenv("V2SimulationInvocationId");
        uint32_t bits = 0;
        for (const auto& entry : switches)
            if (environmentIsOne(entry.name)) bits |= entry.bit;
        telva_v2_control_state.switches = bits;
        openProgress();
    }

    // The progress file (Control.h): made empty now, written while the
    // simulation runs. A file of the run's own: what stands at its name and
    // is no regular file (a FIFO, whose open would wait for a reader, a
    // folder, a device, a symbolic link, which would take the write to
    // where it points) is left as it is, never opened, and said once on
    // standard error.
    void openProgress() {
        const char* directory = telva_v2_control_state.simulation_directory;
        if (!runningUnderDebugger() || directory == nullptr || *directory == '\0') return;
        const std::string path = std::string(directory) + "/JYX_TELVA_SIM_progress";
        struct stat info;
        const char* kind = ::lstat(path.c_str(), &info) == 0 ? notRegular(info.st_mode) : nullptr;
        if (kind == nullptr) {
            progress = ::open(path.c_str(),
                              O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
            // Made something else in between.
            if (progress < 0 && (errno == ELOOP || errno == ENXIO || errno == EISDIR))
                kind = "not a regular file";
            if (progress >= 0 && (::fstat(progress, &info) != 0 || !S_ISREG(info.st_mode))) {
                kind = "not a regular file";
                ::close(progress);
                progress = -1;
            }
        }
        if (kind != nullptr) {
            std::fprintf(stderr,
                         "telva: the run's progress file %s is %s, not a regular file: the "
                         "run's progress is not written\n",
                         path.c_str(), kind);
            return;
        }
        if (progress >= 0 && ::ftruncate(progress, 0) != 0) {
            ::close(progress);
            progress = -1;
        }
    }
    // What a file of mode `mode` is when it is not a regular file; null for
    // one.
    static const char* notRegular(mode_t mode) {
        if (S_ISREG(mode)) return nullptr;
        if (S_ISLNK(mode)) return "a symbolic link";
        if (S_ISFIFO(mode)) return "a FIFO";
        if (S_ISDIR(mode)) return "a folder";
        if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
        return "not a regular file";
    }
    int progress = -1;
};
const RunSettings runSettings;

}  // namespace

void reportProgress() {
    static uint32_t calls = 0;
    if ((++calls & 1023) != 0 || runSettings.progress < 0) return;
    static timespec last = {0, 0};
    timespec clock = {0, 0};
    if (clock_gettime(CLOCK_MONOTONIC, &clock) != 0) return;
    const long long elapsed =
        (clock.tv_sec - last.tv_sec) * 1000LL + (clock.tv_nsec - last.tv_nsec) / 1000000LL;
    if (elapsed < kProgressMilliseconds) return;
    last = clock;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%020llu %020llu\n",
                                     static_cast<unsigned long long>(now()),
                                     static_cast<unsigned long long>(sc_core::sc_delta_count()));
    if (length == 42) (void)!::pwrite(runSettings.progress, line, size_t(length), 0);
}

void* libraryOwn(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::fprintf(stderr, "telva: the SystemC library's %s is not found: %s\n", name, dlerror());
        std::abort();
    }
    return found;
}

namespace {
// The process's name into the state block; empty when there is none or it
// does not fit.
void copyStopName(const char* name) {
    char* kept = telva_v2_control_state.process_name;
    const size_t length = name != nullptr ? std::strlen(name) : size_t(TELVA_V2_STOP_NAME);
    if (length >= TELVA_V2_STOP_NAME) {
        kept[0] = '\0';
        return;
    }
    std::memcpy(kept, name, length + 1);
}
}  // namespace

bool runningUnderDebugger() {
    static const bool under = environmentIsOne("V2_RUNNING_UNDER_GDB");
    return under;
}

void stopForDebugger(telva_v2_stop_reason reason) {
    stopForDebugger(reason,
                    sc_core::sc_get_curr_simcontext()->get_curr_proc_info()->process_handle);
}

void stopForDebugger(telva_v2_stop_reason reason, sc_core::sc_process_b* process) {
    if (!runningUnderDebugger()) return;
    telva_v2_control_state.reason = reason;
    telva_v2_control_state.time = now();
    telva_v2_control_state.delta = sc_core::sc_delta_count();
    // An event stop is made by the library's own watching process: no
    // process of the design runs.
    telva_v2_control_state.actual_process =
        process != nullptr && reason != TELVA_V2_STOP_EVENT ? process->name() : nullptr;
    if (reason != TELVA_V2_STOP_EVENT) telva_v2_control_state.event = nullptr;
    // The time base, fixed once elaboration is over (asking for it fixes
    // it, which only the stops after elaboration may do).
    if (reason == TELVA_V2_STOP_ELABORATED ||
        sc_core::sc_get_curr_simcontext()->elaboration_done()) {
        // A power of ten of femtoseconds: rounded, as the seconds carry
        // the double's error.
        telva_v2_control_state.time_resolution =
            std::floor(sc_core::sc_get_time_resolution().to_seconds() * 1e15 + 0.5);
        // SystemC's default time unit is 1 ns (setting another one is
        // deprecated; asking for it prints a deprecation note): a
        // resolution coarser than that counts in single ticks.
        const uint64_t nanosecond = sc_core::sc_time(1, sc_core::SC_NS).value();
        telva_v2_control_state.default_time_unit = nanosecond != 0 ? nanosecond : 1;
    }
    ++telva_v2_control_state.stops;
    scanSpawnedProcesses();
    // A process stop comes as SystemC hands a process the processor, in the
    // middle of a delta cycle: the run-state records stay as the last stop
    // between processes left them, as at a stop of the debugger's own (the
    // process's own state is read live through its record).
    if (reason != TELVA_V2_STOP_PROCESS) refreshRunStates();
    telva_v2_control_state.recording_position = recording::flushRecords();
    // What the debugger reads at every stop, beside the state, in the
    // state's one read.
    telva_v2_control_state.spawned = telva_v2_spawned.count;
    telva_v2_control_state.last_event_time = telva_v2_last_event.time;
    telva_v2_control_state.last_event_delta = telva_v2_last_event.delta;
    telva_v2_control_state.last_event_recorded = telva_v2_last_event.recorded;
    copyStopName(telva_v2_control_state.actual_process);
    telva_v2_control_stop();
    // Watches the debugger asked for at this stop, from now on (not while
    // elaborating, nor once the simulation is over).
    if (reason != TELVA_V2_STOP_ELABORATED && reason != TELVA_V2_STOP_END && !simulationOver()) {
        updateEventWatches();
        recording::updateSignalRecorders();
    }
}

const char* timingModel() { return telva_v2_control_request.timing_model == 1 ? "AT" : "LT"; }

void softwareInstruction() {
    static const bool enabled = environmentIsOne("V2_IO_DEBUG_ENABLED");
    if (!enabled || telva_v2_control_request.software_step == 0) return;
    telva_v2_control_request.software_step = 0;
    stopForDebugger(TELVA_V2_STOP_SOFTWARE);
}

}  // namespace runtime
}  // namespace _jyx_telva_v2

// The program's calls of the library's two sc_start functions land here.
namespace sc_core {

void sc_start(const sc_time& duration, sc_starvation_policy policy) {
    using namespace _jyx_telva_v2::runtime;
    if (!runningUnderDebugger()) {
        libraryStart()(duration, policy);
        return;
    }
    slicedStart(duration, policy);
}

void sc_start() {
    // The library's own sc_start(): the rest of time, ending on starvation.
    sc_start(sc_max_time() - sc_time_stamp(), SC_EXIT_ON_STARVATION);
    using namespace _jyx_telva_v2::runtime;
    if (runningUnderDebugger() && simulationOver()) stopForDebugger(TELVA_V2_STOP_END);
}

}  // namespace sc_core
