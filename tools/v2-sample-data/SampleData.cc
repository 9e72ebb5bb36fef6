/*
 * Builds a simulation directory holding an analysis database and two small summary files, either
 * from a line-based text description or from pseudo-random events. Both ways fill a vector of
 * Track records, have Output::declare make a writer for each track that takes events, send the
 * events through those writers while adding them to per-track statistics, and end in
 * Output::finish. The directory grows under a hidden temporary name beside the target and is
 * renamed into place as the last step, so an early return or an exception lets Output's destructor
 * remove it. Signal handlers share a small atomic state with Output, which decides whether a
 * signal removes the hidden directory at once or waits for a rename or removal to end. Track
 * indexes serve as identities throughout, so a track must be pushed right after its pair owner has
 * been worked out.
 */
#include "v2-sample-data/SampleData.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tcl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/Dispatchers.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/ShellUtilities.h"
#include "v2-sample-data/Random.h"

namespace _jyx_telva_v2 {
namespace sample_data {

using _jyx_telva_utl::LineReader;
using _jyx_telva_utl::shown;
using analog_db::AnalogDatabase;
using analog_db::AnalogOutDatabase;
using analog_db::SocketTrack;
using analog_db::TreeDescription;
using analog_db::TreeWriterBase;

namespace {

// The limits quoted here are checked elsewhere: 16 threads by kMostThreads, 100000 tracks and the
// option names by parseArguments, the directive words by TextDescription. A change to one of them
// needs a change here.
const char kUsage[] =
    "Usage: v2_sample_data [--partial] [--threads N] DESCRIPTION DIRECTORY\n"
    "       v2_sample_data [--partial] [--threads N] --synthetic [--tracks N] [--events M]\n"
    "                      [--seed S] [--type TYPE] DIRECTORY\n"
    "       v2_sample_data --help\n"
    "\n"
    "Writes the simulation directory DIRECTORY, which must not exist yet: the analysis\n"
    "database \"JYX_TELVA_SIM_history.data.analysis.analog\", \"JYX_TELVA_SIM_LastSummaryTime\"\n"
    "and \"JYX_TELVA_SIM_summary.tcl\". Nothing is left behind when it fails or is\n"
    "interrupted.\n"
    "\n"
    "  --partial    leave every tree's builder asleep in the database, as a simulation\n"
    "               that stopped leaves it (the viewer completes such trees)\n"
    "  --threads N  build the trees on N threads, 1 to 16 (default 1: the same input\n"
    "               always gives the same bytes; more threads are faster for several\n"
    "               long tracks, but the order of the blocks in the file then varies)\n"
    "  --synthetic  N tracks (default 1, at most 100000) of M events each (default 1000)\n"
    "               of TYPE: int, unsigned, longlong, ulonglong, double, longdouble,\n"
    "               bool, hitmiss or socket (default int), under the instance \"top\";\n"
    "               events from the seed S (default 1)\n"
    "\n"
    "DESCRIPTION is read once and may be a pipe (\"/dev/stdin\" for standard input).\n"
    "It holds one Tcl list of words per line; blank lines and lines starting with \"#\"\n"
    "are ignored; a line holds no NUL byte and at most 65536 bytes. A DESCRIPTOR is a\n"
    "Tcl list of path elements.\n"
    "  resolution FS                 femtoseconds per tick (default 1000)\n"
    "  unit UNIT                     default time unit: fs, ps, ns, us, ms, s (ns)\n"
    "  clock PS                      fastest clock period in picoseconds (default 0)\n"
    "  runtime TICKS                 run time (default: the latest event, or call end)\n"
    "  instance DESCRIPTOR           an instance\n"
    "  attribute DESCRIPTOR TYPE     an attribute track of TYPE: bool, int, unsigned,\n"
    "                                longlong, ulonglong, double or longdouble\n"
    "  power INSTANCE NAME           the double attribute {INSTANCE.. NAME_power}; NAME is\n"
    "                                overall, dynamic, clock or leakage\n"
    "  hitmiss DESCRIPTOR            hit/miss tracks of a DESCRIPTOR ending in hit_ratio\n"
    "                                (its miss tracks have miss_ratio instead)\n"
    "  socket DESCRIPTOR initiator|target [PAIR]\n"
    "                                a socket whose calls go to the socket trees\n"
    "                                {PAIR.. BOTH|READ|WRITE @} (PAIR: the socket itself);\n"
    "                                sockets of one PAIR share the calls given under the\n"
    "                                first of them\n"
    "  monitor SOCKET forward|backward OTHER [PAIR]\n"
    "                                the monitor {SOCKET's parent.. T NAME->OTHER} (or\n"
    "                                NAME<-OTHER) of the socket NAME, with socket trees;\n"
    "                                arbitration-forward|arbitration-backward: its\n"
    "                                arbitration monitor arbitrationForward:NAME->OTHER\n"
    "                                (arbitrationBackward:NAME<-OTHER)\n"
    "Events follow the line of their track, one a line, in time order (times in ticks):\n"
    "  attribute, power              TIME VALUE\n"
    "  hitmiss                       TIME hit|miss read|write\n"
    "  socket, monitor               START DURATION BYTES COUNT read|write\n"
    "\n"
    "On a terminal, runs longer than two seconds show their progress on standard\n"
    "error. Errors name the description's line. Exit status 0 on success, 1 otherwise.\n";

const char kDatabaseFile[] = "JYX_TELVA_SIM_history.data.analysis.analog";
const char kLastSummaryTimeFile[] = "JYX_TELVA_SIM_LastSummaryTime";
const char kSummaryFile[] = "JYX_TELVA_SIM_summary.tcl";

// The most threads --threads takes: the size of the database's writer pool.
constexpr uint64_t kMostThreads = 16;

// ---------------------------------------------------------------------------
// Tcl lists and numbers

// The words of a Tcl list; false for a malformed list.
bool splitList(const std::string& text, std::vector<std::string>& words) {
    int count = 0;
    const char** elements = nullptr;
    // Tcl hands back one block that holds both the pointers and the strings, so the words are
    // copied out before a single Tcl_Free. A malformed list returns before `words` is touched.
    if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK) return false;
    words.assign(elements, elements + count);
    Tcl_Free(reinterpret_cast<char*>(elements));
    return true;
}

// Tcl_Merge adds the braces or backslashes a word needs, so splitList on the result gives the same
// words back, even when a word holds spaces or is itself a list.
std::string mergeList(const std::vector<std::string>& words) {
    std::vector<const char*> pointers;
    for (const std::string& w : words) pointers.push_back(w.c_str());
    char* merged = Tcl_Merge(int(pointers.size()), pointers.data());
    std::string text(merged);
    Tcl_Free(merged);
    return text;
}

// The canonical text of a descriptor: its elements as one Tcl list; empty
// when it is malformed, has no elements or would not be entered in a
// database.
std::string canonical(const std::string& descriptor) {
    std::vector<std::string> elements;
    if (!splitList(descriptor, elements) || elements.empty()) return "";
    // Splitting and merging again gives one spelling per list: "top   {cpu}" and "top cpu" both
    // become "top cpu". The maps `claimed` and `pairs` compare plain strings and rely on this.
    std::string text = mergeList(elements);
    if (!analog_db::TreeHeaderTable::isAcceptableDescriptor(text.c_str())) return "";
    return text;
}

std::vector<std::string> elementsOf(const std::string& descriptor) {
    std::vector<std::string> elements;
    // A malformed list is not reported and gives no elements. The callers that go on to use back()
    // pass text that canonical() has already accepted, which has at least one element.
    splitList(descriptor, elements);
    return elements;
}

// The first word of an element (an element may itself be a list).
std::string simpleName(const std::string& element) {
    std::vector<std::string> words;
    // The element "{port a} b" gives "port a", and plain "port" gives "port". An element that is
    // no valid list, or an empty one, is returned unchanged.
    if (!splitList(element, words) || words.empty()) return element;
    return words[0];
}

// Elements 0 to n - 2 each followed by ".", then the last one's first word.
std::string visiblePath(const std::string& descriptor) {
    std::vector<std::string> elements = elementsOf(descriptor);
    std::string path;
    // The descriptor "top cpu hit_ratio" becomes "top.cpu.hit_ratio". The summary uses this text
    // as the key of a design object.
    for (size_t i = 0; i + 1 < elements.size(); ++i) path += elements[i] + ".";
    if (!elements.empty()) path += simpleName(elements.back());
    return path;
}

bool parseUnsigned(const std::string& text, uint64_t& value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused,
    // leading zeros included. A 20-digit number above it is caught by ERANGE below.
    if (text.empty() || text.size() > 20) return false;
    // strtoull would accept leading blanks and a sign, and would turn "-1" into the largest value.
    // Admitting digits alone rules that out.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    unsigned long long v = strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

bool parseSigned(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    // A minus sign is allowed but a plus sign is not, and "-" alone has no digits and fails. The
    // length is not limited here, since strtoll reports an overflow as ERANGE.
    size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

bool parseFloating(const std::string& text, long double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long double v = strtold(text.c_str(), &end);
    // The end check refuses trailing text and also text without any number, where `end` stays at
    // the first character. "inf" and "nan" parse without an error and are refused by isfinite.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A value of an attribute of type T.
template <class T>
bool parseValue(const std::string& text, T& value) {
    // The type is chosen at compile time, so the checks of the other types are not compiled for T.
    // In every branch `value` is set only when the text is accepted.
    if constexpr (std::is_same<T, bool>::value) {
        // The comma expression assigns first and then returns its right-hand side, which is why
        // the line for false also answers true.
        if (text == "1" || text == "true") return value = true, true;
        if (text == "0" || text == "false") return value = false, true;
        return false;
    } else if constexpr (std::is_floating_point<T>::value) {
        long double v;
        if (!parseFloating(text, v)) return false;
        // Where long double has the wider range, 1e400 gets through parseFloating. It has to be
        // refused before the conversion, as a double cannot hold it.
        if (std::is_same<T, double>::value && std::fabs(v) > std::numeric_limits<double>::max())
            return false;
        value = T(v);
        return true;
    } else if constexpr (std::is_unsigned<T>::value) {
        uint64_t v;
        // The range is checked on the 64-bit number before it is narrowed: for a 32-bit unsigned,
        // 4294967295 passes and 4294967296 is refused instead of becoming 0.
        if (!parseUnsigned(text, v) || v > std::numeric_limits<T>::max()) return false;
        value = T(v);
        return true;
    } else {
        int64_t v;
        if (!parseSigned(text, v) || v < std::numeric_limits<T>::lowest() ||
            v > std::numeric_limits<T>::max())
            return false;
        value = T(v);
        return true;
    }
}

std::string number(long double v) {
    char text[64];
    // Ten significant digits with trailing zeros dropped: a third prints as 0.3333333333 and 2.50
    // as 2.5.
    snprintf(text, sizeof text, "%.10Lg", v);
    return text;
}

// The value kinds of the attribute type names.
int32_t valueKindOfName(const std::string& name) {
    // These numbers go to createAttributeWriter and withAttributeValueType. Two of them are also
    // written out elsewhere: 2 for the hit/miss writer in Output::declare and 6 for power tracks
    // in TextDescription::directive.
    static const std::map<std::string, int32_t> kinds = {
        {"bool", 2},      {"int", 5},        {"double", 6},     {"unsigned", 10},
        {"longlong", 11}, {"ulonglong", 12}, {"longdouble", 23}};
    auto found = kinds.find(name);
    // No entry has the value 0, so 0 can mean an unknown name. The synthetic run relies on that
    // for "hitmiss" and "socket", which are not in the table.
    return found == kinds.end() ? 0 : found->second;
}

// Femtoseconds of a unit name, 0 when unknown.
uint64_t unitLength(const std::string& unit) {
    static const std::map<std::string, uint64_t> units = {
        {"fs", 1ull},          {"ps", 1000ull},          {"ns", 1000000ull},
        {"us", 1000000000ull}, {"ms", 1000000000000ull}, {"s", 1000000000000000ull}};
    auto found = units.find(unit);
    return found == units.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// Summaries of the events of one track

// Time-weighted values.
struct ValueStats {
    // The values form a step function: each one holds from its event to the next. `integral`
    // covers the time up to `lastTime`; the stretch after the last event is added in average(),
    // when the run time is known.
    uint64_t count = 0, first = 0, lastTime = 0;
    long double last = 0, integral = 0, minimum = 0, maximum = 0;

    // Times must not go backwards, because the difference is unsigned and would wrap. Two events
    // at one time add nothing to the integral for the earlier one, yet its value still counts for
    // the minimum and maximum.
    void add(uint64_t time, long double v) {
        if (count == 0) {
            first = time;
            minimum = maximum = v;
        } else {
            // Uses the former `last` and `lastTime`, so it has to come before both are replaced
            // below.
            integral += last * (long double)(time - lastTime);
        }
        minimum = v < minimum ? v : minimum;
        maximum = v > maximum ? v : maximum;
        last = v;
        lastTime = time;
        ++count;
    }
    long double average(uint64_t runTime) const {
        if (count == 0) return 0;
        // With 2 at tick 10, 4 at tick 20 and a run time of 30, the integral is 2 * 10 = 20, the
        // tail adds 4 * 10 = 40, and 60 / (30 - 10) gives 3. The run time must not be before the
        // last event.
        long double total = integral + last * (long double)(runTime - lastTime);
        // The time before the first event is left out of the average. When the run ends at the
        // first event there is no span to divide by, and the last value stands in.
        return runTime > first ? total / (long double)(runTime - first) : last;
    }
};

struct HitStats {
    uint64_t accesses = 0, hits = 0;
    long double percent(bool hit) const {
        // A track without accesses reports 0 for both ratios; otherwise the two add up to 100, as
        // 3 hits in 4 accesses give 75 and 25.
        if (accesses == 0) return 0;
        return 100.0L * (long double)(hit ? hits : accesses - hits) / (long double)accesses;
    }
};

// Calls: each is busy from its start up to the next call's start or the
// latest end seen so far, whichever is earlier (the builders' rule).
struct CallStats {
    uint64_t calls = 0;
    // `busy` leaves out the latest call, whose share depends on the next start or on the run time.
    // That call is described by `pendingStart` and `lastEnd` until then.
    long double durations = 0, bytes = 0, busy = 0;
    uint64_t pendingStart = 0, lastEnd = 0;

    void add(uint64_t start, uint64_t duration, uint32_t size) {
        // Settles the previous call against this start, so it must run before `lastEnd` and
        // `pendingStart` change.
        if (calls != 0) busy += busyUntil(start);
        // An end beyond 64 bits wraps to less than the start and is held at the largest value
        // instead.
        uint64_t end = start + duration < start ? UINT64_MAX : start + duration;
        lastEnd = end > lastEnd ? end : lastEnd;
        pendingStart = start;
        durations += (long double)duration;
        bytes += size;
        ++calls;
    }
    long double busyTime(uint64_t runTime) const {
        // Calls 0 to 10 and 4 to 6 with a run time of 20: the second start settles 4 ticks, the
        // pending call then runs from 4 to the latest end 10 and adds 6, giving 10. Overlapping
        // time is counted once. Nothing is stored, so it can be asked repeatedly.
        return calls == 0 ? 0 : busy + busyUntil(runTime);
    }

  private:
    long double busyUntil(uint64_t time) const {
        uint64_t until = time < lastEnd ? time : lastEnd;
        // A call of duration 0 with no earlier call still running has its end at `pendingStart`
        // and adds nothing.
        return until > pendingStart ? (long double)(until - pendingStart) : 0;
    }
};

// ---------------------------------------------------------------------------
// Tracks

enum class Kind { Instance, Attribute, HitMiss, Socket };

// What one directive or synthetic track declares, together with its writer and its running totals.
// `kind` tells which of the fields below are meaningful. A track is known by its index in the
// vector, never by its address, because the vector may move its elements as it grows.
struct Track {
    Kind kind = Kind::Attribute;
    std::string descriptor;
    // Named in the message that sends misplaced calls to the owning line; it stays 0 for synthetic
    // tracks.
    int line = 0;
    int32_t valueKind = 0;
    std::string powerInstance, powerName;  // power attributes
    std::string missDescriptor;            // hit/miss tracks
    int32_t nodeKind = 0;                  // sockets
    std::string pair;
    // Equal to the track's own index when it is the first of its pair. The summary reads the call
    // totals of all sockets of a pair through this index.
    int pairOwner = -1;  // sockets: the track that holds the pair's calls
    // Events seen so far.
    uint64_t events = 0, lastTime = 0, lastEnd = 0;
    // Writing.
    TreeWriterBase* writer = nullptr;
    // Set for the owner of a pair only. Other sockets of the pair keep null, and event() refuses
    // calls under them before it would be used.
    SocketTrack::SocketWriter* socketWriter = nullptr;
    ValueStats values;
    HitStats hits;
    CallStats calls;
};

// The defaults give ticks of 1000 fs, that is 1 ps, shown in nanoseconds. `runTimeLine` is kept so
// that a run time found too short at the end can still be reported at its own line.
struct Settings {
    uint64_t resolution = 1000;
    std::string unit = "ns";
    uint64_t clock = 0;
    bool hasRunTime = false;
    uint64_t runTime = 0;
    int runTimeLine = 0;
};

// ---------------------------------------------------------------------------
// Interruption: removing the hidden directory on SIGINT, SIGTERM and SIGHUP

// States of the hidden directory as the handler sees them. The handler
// removes the directory only from Armed; while the owner commits (renames the
// finished directory into place, or removes an abandoned one) it only notes
// the signal, which the owner raises again once done.
enum InterruptionState : int { kIdle, kArmed, kCommitting, kRemoving };

// The owner moves it from kIdle to kArmed to kCommitting and back to kIdle; the handler moves it
// from kArmed to kRemoving and back to kIdle. Leaving kArmed is done by compare-and-exchange on
// both sides, so just one of them gets hold of the directory.
std::atomic<int> interruptionState{kIdle};
volatile sig_atomic_t deferredSignal = 0;
// A fixed array rather than a std::string, so the handler can use the path without allocating. It
// is filled before the state becomes kArmed and holds PATH_MAX characters and the NUL.
char hiddenDirectory[PATH_MAX + 1];

// An atomic built on a lock could deadlock when the handler interrupts the thread that holds the
// lock.
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

// Unlinks every entry of the hidden directory and the directory itself with
// async-signal-safe calls only (the directory holds files, no directories).
void removeHiddenDirectory() {
    // O_NOFOLLOW and O_DIRECTORY make the open fail if the name has become a link or a file, so
    // nothing elsewhere is unlinked. unlinkat below works relative to this descriptor.
    int fd = ::open(hiddenDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            // The system call is made directly because opendir and readdir may allocate memory,
            // which a signal handler must not do. One buffer may not hold the whole directory, so
            // it is repeated until it answers 0 or an error.
            long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            // struct linux_dirent64: u64 inode, s64 offset, u16 record length,
            // u8 type, then the NUL-terminated name.
            for (long at = 0; at < n;) {
                // The length stands after the two 8-byte fields, at offset 16, and the name after
                // the length and the type byte, at 16 + 2 + 1 = 19.
                unsigned short length;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* name = buffer + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    ::unlinkat(fd, name, 0);
                // A record of length 0 would keep `at` in place and loop forever inside the
                // handler.
                if (length == 0) break;
                at += length;
            }
        }
        ::close(fd);
    }
    ::rmdir(hiddenDirectory);
}

void onInterruption(int signal) {
    int expected = kArmed;
    // When the exchange fails it writes the state it found into `expected`, which the branches
    // below test. With kIdle there is no directory to remove, the wait loop ends at once and the
    // signal takes its normal effect.
    if (interruptionState.compare_exchange_strong(expected, kRemoving)) {
        removeHiddenDirectory();
        interruptionState.store(kIdle);
    } else if (expected == kCommitting) {
        // The handler returns without ending the process. endCommit() picks the signal up, so a
        // rename or removal under way is completed first.
        deferredSignal = signal;
        return;
    } else {
        // Another thread's handler is removing the directory: let it end.
        while (interruptionState.load() == kRemoving) {
            struct timespec pause = {0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // Ends the process as the signal would have (it is blocked until this
    // handler returns).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The loops and the two arrays of InterruptionHandlers use the count 3 and must follow when a
// signal is added.
const int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The handlers of a run: installed where the signal is not ignored, the
// former actions restored at the end.
class InterruptionHandlers {
  public:
    InterruptionHandlers() {
        for (size_t i = 0; i < 3; ++i) {
            // A null new action makes sigaction only read the present one. A signal the parent
            // chose to ignore, as nohup does with SIGHUP, stays ignored.
            installed[i] = sigaction(kInterruptions[i], nullptr, &former[i]) == 0 &&
                           former[i].sa_handler != SIG_IGN;
            if (!installed[i]) continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = onInterruption;
            // Blocks the other signals on this thread while the handler runs, so a SIGTERM cannot
            // interrupt a removal that a SIGINT began.
            sigfillset(&action.sa_mask);
            sigaction(kInterruptions[i], &action, nullptr);
        }
    }
    ~InterruptionHandlers() {
        for (size_t i = 0; i < 3; ++i)
            if (installed[i]) sigaction(kInterruptions[i], &former[i], nullptr);
    }
    // A copy would restore the former actions a second time, possibly while the first object is
    // still in use.
    InterruptionHandlers(const InterruptionHandlers&) = delete;
    InterruptionHandlers& operator=(const InterruptionHandlers&) = delete;

  private:
    struct sigaction former[3];
    bool installed[3];
};

// From now on a signal removes `path` (the hidden directory just made).
void armInterruption(const std::string& path) {
    if (path.size() > PATH_MAX) return;  // mkdtemp made it, so this cannot be
    // The path has to be complete before the state is stored, since a signal may arrive right
    // after the store and the handler then reads the array.
    std::memcpy(hiddenDirectory, path.c_str(), path.size() + 1);
    interruptionState.store(kArmed);
}

// The hidden directory is about to be renamed or removed: signals wait.
void beginCommit() {
    // Once this exchange succeeds, a handler can no longer start a removal and merely records its
    // signal. Every call needs a matching endCommit(), or a recorded signal would stay without
    // effect.
    int expected = kArmed;
    if (interruptionState.compare_exchange_strong(expected, kCommitting)) return;
    // A handler on another thread is removing the directory and then ends
    // the process.
    while (expected == kRemoving) {
        ::pause();
        expected = interruptionState.load();
    }
    interruptionState.store(kCommitting);
}

// Done: a signal that came meanwhile ends the process now.
void endCommit() {
    // The state is released before the recorded signal is read. A signal that arrives after the
    // store ends the process from the handler, and one that came before it is found in
    // `deferredSignal`, so none falls in between.
    interruptionState.store(kIdle);
    int signal = deferredSignal;
    if (signal != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

// ---------------------------------------------------------------------------
// Progress

// The progress line of a long run on standard error: events written, rate
// and, when the end is known, the time left. Nothing before two seconds
// have passed, then a new line every half second, erased at the end.
class Progress {
  public:
    explicit Progress(bool enabled) : enabled(enabled), start(Clock::now()) {}
    ~Progress() { erase(); }

    // One more event; `fraction` tells how far the run is (0 when unknown).
    void event(double fraction = 0) {
        // Counted before the test, so the total is right whether or not progress is shown.
        ++events;
        // The clock is read once in 16384 events to keep the cost per event small. A slow run may
        // therefore wait longer than half a second for a new line.
        if (!enabled || ++sinceLook < 16384) return;
        sinceLook = 0;
        Clock::time_point now = Clock::now();
        double elapsed = std::chrono::duration<double>(now - start).count();
        if (elapsed < 2 || now < next) return;
        next = now + std::chrono::milliseconds(500);
        char line[160];
        int n = snprintf(line, sizeof line, "\r%llu events written, %.3g events/s",
                         (unsigned long long)events, double(events) / elapsed);
        // snprintf answers the length the text would have needed, so `n` is checked against the
        // buffer before anything is appended at line + n.
        if (fraction > 0 && fraction <= 1 && n > 0 && size_t(n) < sizeof line) {
            // Assumes the rate stays as it was: 10 seconds for a fraction of 0.25 leaves 10 * 0.75
            // / 0.25 = 30 seconds, shown as 0:30.
            double left = elapsed * (1 - fraction) / fraction;
            snprintf(line + n, sizeof line - size_t(n), ", %d:%02d left", int(left / 60),
                     int(left) % 60);
        }
        show(line);
    }
    // The trees are being finished and the file written back.
    void finishing() {
        // Replaces a progress line already on the terminal. A run that has shown none stays silent
        // here too.
        if (shownLength != 0) show("\rfinishing the database");
    }

  private:
    typedef std::chrono::steady_clock Clock;

    void show(const char* line) {
        size_t length = std::strlen(line);
        std::string text = line;
        // The carriage return goes back over the old line without clearing it, so a shorter text
        // is padded: after 60 characters, one of 23 gets 37 spaces.
        if (length < shownLength) text.append(shownLength - length, ' ');
        fputs(text.c_str(), stderr);
        fflush(stderr);
        shownLength = length;
    }
    void erase() {
        if (shownLength == 0) return;
        // Overwrites the line with blanks and returns to its start, so an error message or the
        // shell prompt begins on an empty line.
        std::string blank = "\r" + std::string(shownLength, ' ') + "\r";
        fputs(blank.c_str(), stderr);
        fflush(stderr);
        shownLength = 0;
    }

    bool enabled;
    Clock::time_point start;
    // Starts at the clock's epoch, so the first line is held back by the two-second rule alone.
    Clock::time_point next;
    uint64_t events = 0;
    uint32_t sinceLook = 0;
    size_t shownLength = 0;
};

// ---------------------------------------------------------------------------
// The directory being written

class Output {
  public:
    // Keeps a reference, so the options must outlive this object.
    explicit Output(const Options& options) : options(options) {}
    // The cleanup for every early return and exception. After a finished run there is neither a
    // database nor a temporary name left, and abandon() does nothing.
    ~Output() { abandon(); }

    // Makes the temporary directory beside the target and the database in it.
    bool open(std::string& error) {
        struct stat st;
        // lstat does not follow links, so a link whose target is missing also counts as existing.
        if (lstat(options.output.c_str(), &st) == 0) {
            error = "\"" + shown(options.output) + "\" exists already; it is not replaced.";
            return false;
        }
        // "out" splits into "." and "out", "/a/out" into "/a" and "out", and "/out" into "/" and
        // "out". A trailing slash leaves an empty name, which is refused below.
        std::string parent = ".", name = options.output;
        size_t slash = options.output.find_last_of('/');
        if (slash != std::string::npos) {
            parent = slash == 0 ? "/" : options.output.substr(0, slash);
            name = options.output.substr(slash + 1);
        }
        if (name.empty() || name == "." || name == "..") {
            error = "\"" + shown(options.output) + "\" does not name a new directory.";
            return false;
        }
        // The temporary directory lies in the target's own parent, so the final rename is a plain
        // change of name in one directory. The leading dot hides it from ordinary listings.
        // mkdtemp writes the six letters in place, hence the writable string.
        std::string pattern = parent + "/." + name + ".partXXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            error =
                "Cannot make a directory in \"" + shown(parent) + "\": " + strerror(errno) + ".";
            return false;
        }
        // Set as soon as the directory exists, so a failure from here on lets the destructor
        // remove it.
        temporary = pattern;
        armInterruption(temporary);
        database.reset(new AnalogOutDatabase((temporary + "/" + kDatabaseFile).c_str()));
        if (!database->isValid() || !database->getDatabaseHeader()) {
            _jyx_telva_utl::String why = database->getOpenError();
            error = why.isNull() ? "The analysis database cannot be made." : why.c_str();
            return false;
        }
        // Before any writer is made: writers keep the pool they start with.
        uint64_t threads = options.threads;
        // One thread is passed on as a limit of 0; from 2 on the number is passed as given.
        database->getWriteDispatcher()->setThreadLimit(threads <= 1 ? 0 : uint32_t(threads));
        return true;
    }

    void setUp(const Settings& settings) {
        // A synthetic run calls this before its events and a description after its last line,
        // because settings lines may stand anywhere in the text.
        database->setTimeResolution(settings.resolution);
        database->setDefaultTimeUnit(settings.unit.c_str());
        database->setFastestSystemClockInPS(settings.clock);
    }

    // Enters the track's records and makes its writer.
    bool declare(std::vector<Track>& tracks, size_t index, std::string& error) {
        // The writers are stored in the vector's element. The track must have been pushed before
        // this call, and any copy made earlier stays without a writer.
        Track& t = tracks[index];
        const char* d = t.descriptor.c_str();
        switch (t.kind) {
            case Kind::Instance:
                if (!database->initializeDatabaseTrack(TreeDescription(
                        d, TreeDescription::kNodeRecord, analog_db::NodeKindInstance))) {
                    error =
                        failure("The instance {" + shown(t.descriptor) + "} cannot be written.");
                    return false;
                }
                // Instances get a record but no writer, which is why event() refuses events for
                // them.
                return true;
            case Kind::Attribute:
                // A null writer is not handled here but by the common check after the switch,
                // which also serves hit/miss tracks.
                t.writer = database->createAttributeWriter(d, t.valueKind);
                break;
            case Kind::HitMiss:
                database->addHitMissAttributeTrack(d, t.missDescriptor.c_str());
                // The writer is made for the hit descriptor with the kind of bool; the miss
                // descriptor was named in the call before. Events go through this one writer.
                t.writer = database->createAttributeWriter(d, 2);
                break;
            case Kind::Socket:
                database->addSocketInfo(d, t.pair.c_str(), t.nodeKind);
                // Each socket has its own record, but the trees of the pair are made once, by its
                // owner. `index` is compared with an index that was worked out before the track
                // was pushed.
                if (t.pairOwner != int(index)) return true;
                t.socketWriter = database->createSocketWriter(t.pair.c_str());
                if (t.socketWriter == nullptr) {
                    error =
                        failure("The socket trees of {" + shown(t.pair) + "} cannot be written.");
                    return false;
                }
                return true;
        }
        if (t.writer == nullptr) {
            error = failure("The track {" + shown(t.descriptor) + "} cannot be written.");
            return false;
        }
        return true;
    }

    // Flushes, sets the run time, finishes the trees (unless partial),
    // closes the database, writes the summary files and renames the
    // directory into place.
    bool finish(const Settings& settings, uint64_t runTime, const std::vector<Track>& tracks,
                Progress& progress, std::string& error) {
        // Must come after the last event. On any failure the temporary directory is left for the
        // destructor to remove.
        progress.finishing();
        try {
            database->flush();
            database->setRuntime(runTime);
            if (!options.partial) analog_db::finishTrees(*database, runTime);
            database->flush();
        } catch (_jyx_telva_utl::Exception* e) {
            error = failure(e->empty() ? "The analysis database cannot be written."
                                       : e->back().c_str());
            return false;
        }
        // Unloading writes the last pages back and closes the file: only
        // then is it known whether everything reached it.
        database->unload();
        // Read before reset() destroys the database object, and after unload(), which may be what
        // causes the error.
        const _jyx_telva_utl::String unwritten = database->getWriteError();
        database.reset();
        if (!unwritten.isNull()) {
            error = unwritten.c_str();
            return false;
        }
        // The small files are written once the database is known to be complete. The second is not
        // tried when the first fails, so `error` keeps the first cause.
        if (!writeFile(kLastSummaryTimeFile, std::to_string(runTime) + "\n", error) ||
            !writeFile(kSummaryFile, summary(settings, runTime, tracks), error))
            return false;
        // From here to endCommit() a signal waits. Otherwise the handler might remove files while
        // the directory is being renamed.
        beginCommit();
        bool renamed = rename(temporary.c_str(), options.output.c_str()) == 0;
        if (!renamed) {
            error = "Cannot rename \"" + shown(temporary) + "\" to \"" + shown(options.output) +
                    "\": " + strerror(errno) + ".";
            _jyx_telva_utl::ShellUtilities::rm_rf(temporary.c_str());
        }
        // Cleared after success and failure alike, so the destructor neither removes the finished
        // directory nor tries again.
        temporary.clear();
        endCommit();
        return renamed;
    }

    // Drops the database and removes the temporary directory.
    void abandon() {
        // The database is dropped first, as its file lies in the directory about to be removed.
        database.reset();
        if (temporary.empty()) return;
        beginCommit();
        _jyx_telva_utl::ShellUtilities::rm_rf(temporary.c_str());
        temporary.clear();
        endCommit();
    }

  private:
    // `message`, unless the database could not grow: that is the reason then.
    std::string failure(const std::string& message) const {
        // finish() may have reset the database already; the message is then returned as it is.
        if (database) {
            _jyx_telva_utl::String why = database->getGrowthError();
            if (!why.isNull()) return why.c_str();
        }
        return message;
    }

    bool writeFile(const char* name, const std::string& text, std::string& error) {
        std::string path = temporary + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        bool ok = f != nullptr && fwrite(text.data(), 1, text.size(), f) == text.size();
        // Buffered data may reach the file only at fclose, so a full disk can show up here. The
        // file is closed even after a failed write.
        if (f != nullptr && fclose(f) != 0) ok = false;
        if (!ok) error = "Cannot write \"" + path + "\": " + strerror(errno) + ".";
        return ok;
    }

    static std::string summary(const Settings& settings, uint64_t runTime,
                               const std::vector<Track>& tracks) {
        // The map sorts the keys, so the order of the lines does not depend on the order of the
        // tracks. Pairs under one key stay in track order.
        std::map<std::string, std::vector<std::string>> keys;
        auto pair = [&](const std::string& key, const std::string& name, const std::string& v) {
            keys[key].push_back(mergeList({name, v}));
        };
        // Ticks to time units.
        long double unit =
            (long double)settings.resolution / (long double)unitLength(settings.unit);
        long double run = (long double)runTime * unit;
        for (const Track& t : tracks) {
            std::string key = visiblePath(t.descriptor);
            switch (t.kind) {
                case Kind::Instance:
                    break;
                case Kind::Attribute:
                    // The value is itself a list of minimum, average and maximum. Hit and miss
                    // ratios below store a single number under the same name.
                    pair(key, "attribute",
                         mergeList({number(t.values.minimum), number(t.values.average(runTime)),
                                    number(t.values.maximum)}));
                    // A power track appears twice: under its own path with three numbers, and as
                    // an average under its instance. For {top cpu} and overall the second is
                    // "overall_power" at "top.cpu".
                    if (!t.powerInstance.empty())
                        pair(visiblePath(t.powerInstance), t.powerName + "_power",
                             number(t.values.average(runTime)));
                    break;
                case Kind::HitMiss:
                    pair(key, "attribute", number(t.hits.percent(true)));
                    pair(visiblePath(t.missDescriptor), "attribute", number(t.hits.percent(false)));
                    break;
                case Kind::Socket: {
                    // The calls are added up at the pair's owner, so all sockets of one pair show
                    // the same four figures.
                    const CallStats& c = tracks[size_t(t.pairOwner)].calls;
                    long double calls = (long double)c.calls;
                    // The mean duration in time units: 3 calls of 600 ticks together, at 0.001
                    // units a tick, give 600 * 0.001 / 3 = 0.2. Without calls it is 0.
                    pair(key, "latency", number(calls > 0 ? c.durations * unit / calls : 0));
                    pair(key, "data", number(run > 0 ? c.bytes / run : 0));
                    pair(key, "throughput", number(run > 0 ? calls / run : 0));
                    // A percentage of ticks over ticks, so no unit conversion is needed, unlike
                    // the two rates above.
                    pair(
                        key, "utilization",
                        number(runTime > 0 ? 100 * c.busyTime(runTime) / (long double)runTime : 0));
                    break;
                }
            }
        }
        std::string text =
            "# Summary of the simulation run, data only (written by v2_sample_data).\n"
            "# time_units UNIT: the unit of the values; summary KEY PAIRS: the {name value}\n"
            "# pairs of the design object KEY.\n";
        text += mergeList({"time_units", settings.unit}) + "\n";
        // The pairs are merged into one word first, so each line splits into exactly three words
        // whatever the names contain.
        for (const auto& entry : keys)
            text += mergeList({"summary", entry.first, mergeList(entry.second)}) + "\n";
        return text;
    }

    const Options& options;
    // Empty while there is no directory to remove; abandon() relies on this.
    std::string temporary;
    std::unique_ptr<AnalogOutDatabase> database;
};

// ---------------------------------------------------------------------------
// Text descriptions

// Opens the description to be read line by line (utl/LineReader.h): any
// readable file but a directory (a pipe, a device: the line bound keeps
// them from filling the memory). Null with `error` set when it cannot be.
FILE* openDescription(const std::string& path, std::string& error) {
    FILE* file = fopen(path.c_str(), "rb");
    // Kept at once, because the later calls may overwrite errno before the message is built.
    int why = errno;
    struct stat st;
    // On Linux fopen opens a directory for reading without complaint and only the reads fail, so
    // the file type is looked at here.
    if (file != nullptr && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) why = EISDIR;
    if (file == nullptr || why == EISDIR) {
        if (file != nullptr) fclose(file);
        error = "Cannot read the description \"" + shown(path) + "\": " + strerror(why) + ".";
        return nullptr;
    }
    return file;
}

// Whether a line's first word is an event's time (or a bad attempt at one):
// a digit, or a sign and a digit.
bool startsLikeTime(const std::string& word) {
    // "-5" and "5ns" are taken as events and reported as a bad time, which tells the user more
    // than an unknown directive would.
    size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

// Reads a description in one pass and keeps no lines. `current` is the track that receives the
// events, and `line` is the position fail() reports. The tracks, settings and output belong to the
// caller and are changed as lines are read, so after a failure they hold whatever came before it.
class TextDescription {
  public:
    TextDescription(const std::string& path, std::vector<Track>& tracks, Settings& settings,
                    Output& output, Progress& progress)
        : path(path), tracks(tracks), settings(settings), output(output), progress(progress) {}

    // Reads the description once: checks every line, makes each track's
    // writer at its directive and writes the events through it.
    bool read(LineReader& lines, std::string& error) {
        std::string text;
        std::vector<std::string> words;
        for (line = 1;; ++line) {
            LineReader::Result result = lines.next(text);
            if (result == LineReader::kEnd) break;
            if (result == LineReader::kTooLong)
                return fail(
                    "the line is longer than " + std::to_string(lines.getLongest()) + " bytes",
                    error);
            if (result == LineReader::kNulByte) return fail("a NUL byte in the line", error);
            if (result == LineReader::kFailed)
                return fail(std::string("cannot be read: ") + strerror(lines.getFailure()), error);
            // Comments are skipped before the line is split, so one with an unbalanced brace is no
            // error. The carriage return in the set lets files with CRLF line ends have blank
            // lines.
            size_t first = text.find_first_not_of(" \t\r\v\f");
            if (first == std::string::npos || text[first] == '#') continue;
            if (!splitList(text, words)) return fail("not a Tcl list of words", error);
            // Separators alone (a vertical tab, a form feed): a blank line.
            if (words.empty()) continue;
            bool ok = startsLikeTime(words[0]) ? event(words, error) : directive(words, error);
            if (!ok) return false;
            progress.event(lines.fraction());
        }
        return finishReading(error);
    }

    // Set by finishReading(), so it is meaningful once read() has answered true.
    uint64_t runTime = 0;

  private:
    // Answers false every time, so a check can report and leave in one return statement. The
    // message reads like "file:12: text".
    bool fail(const std::string& message, std::string& error) const {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool directive(const std::vector<std::string>& w, std::string& error) {
        const std::string& d = w[0];
        auto arguments = [&](size_t least, size_t most) {
            // Counts the words after the directive; `w` has at least one word here because read()
            // skips empty lines.
            return w.size() - 1 >= least && w.size() - 1 <= most;
        };
        uint64_t n;
        // These lines return before `current` changes, so events that follow still belong to the
        // track before them. When a setting is repeated, the last one counts.
        if (d == "resolution" || d == "clock" || d == "runtime") {
            if (!arguments(1, 1) || !parseUnsigned(w[1], n))
                return fail("\"" + d + "\" takes one unsigned integer", error);
            if (d == "resolution") {
                if (n == 0) return fail("the resolution must not be 0", error);
                settings.resolution = n;
            } else if (d == "clock") {
                settings.clock = n;
            } else {
                settings.hasRunTime = true;
                settings.runTime = n;
                settings.runTimeLine = line;
            }
            return true;
        }
        if (d == "unit") {
            if (!arguments(1, 1) || unitLength(w[1]) == 0)
                return fail("\"unit\" takes one of fs, ps, ns, us, ms and s", error);
            settings.unit = w[1];
            return true;
        }
        // A new track is of kind Attribute, which is why the attribute and power branches do not
        // set the kind.
        Track t;
        t.line = line;
        if (d == "instance") {
            if (!arguments(1, 1)) return fail("\"instance\" takes a descriptor", error);
            t.kind = Kind::Instance;
            if (!descriptor(w[1], t.descriptor, error)) return false;
        } else if (d == "attribute") {
            if (!arguments(2, 2)) return fail("\"attribute\" takes a descriptor and a type", error);
            if (!descriptor(w[1], t.descriptor, error)) return false;
            t.valueKind = valueKindOfName(w[2]);
            if (t.valueKind == 0)
                return fail("unknown type \"" + shown(w[2]) +
                                "\" (bool, int, unsigned, longlong, ulonglong, double, longdouble)",
                            error);
        } else if (d == "power") {
            if (!arguments(2, 2)) return fail("\"power\" takes an instance and a name", error);
            if (w[2] != "overall" && w[2] != "dynamic" && w[2] != "clock" && w[2] != "leakage")
                return fail(
                    "unknown power \"" + shown(w[2]) + "\" (overall, dynamic, clock, leakage)",
                    error);
            if (!descriptor(w[1], t.powerInstance, error)) return false;
            // {top cpu} with "overall" gives the descriptor {top cpu overall_power}. The instance
            // itself is kept apart for the summary.
            std::vector<std::string> e = elementsOf(t.powerInstance);
            e.push_back(w[2] + "_power");
            t.descriptor = mergeList(e);
            t.powerName = w[2];
            t.valueKind = 6;
        } else if (d == "hitmiss") {
            if (!arguments(1, 1)) return fail("\"hitmiss\" takes a descriptor", error);
            if (!descriptor(w[1], t.descriptor, error)) return false;
            std::vector<std::string> e = elementsOf(t.descriptor);
            // back() is valid because descriptor() refuses an empty list. Replacing this last
            // element gives the miss descriptor, so {top l1 hit_ratio} is paired with {top l1
            // miss_ratio}.
            if (e.back() != "hit_ratio")
                return fail("a hit/miss descriptor ends in \"hit_ratio\"", error);
            e.back() = "miss_ratio";
            t.missDescriptor = mergeList(e);
            t.kind = Kind::HitMiss;
        } else if (d == "socket" || d == "monitor") {
            if (!socket(w, t, error)) return false;
        } else {
            return fail("unknown directive \"" + shown(d) + "\"", error);
        }
        // Must run before the push: claim() recognises a pair's owner by comparing with
        // tracks.size(), the index this track is about to get.
        if (!claim(t, error)) return false;
        tracks.push_back(t);
        current = int(tracks.size() - 1);
        return output.declare(tracks, size_t(current), error);
    }

    bool socket(const std::vector<std::string>& w, Track& t, std::string& error) {
        bool monitor = w[0] == "monitor";
        // The count includes the directive word. One word more than this is the optional pair.
        size_t base = monitor ? 4 : 3;
        if (w.size() < base || w.size() > base + 1)
            return fail(monitor ? "\"monitor\" takes a socket, forward or backward, the other "
                                  "end and optionally a pair"
                                : "\"socket\" takes a descriptor, initiator or target and "
                                  "optionally a pair",
                        error);
        std::string socketDescriptor;
        if (!descriptor(w[1], socketDescriptor, error)) return false;
        t.kind = Kind::Socket;
        if (monitor) {
            // "arbitration-" has 12 characters; what follows must then be a plain direction, so
            // "arbitration-forward" leaves "forward".
            bool arbitration = w[2].compare(0, 12, "arbitration-") == 0;
            std::string direction = arbitration ? w[2].substr(12) : w[2];
            if (direction != "forward" && direction != "backward")
                return fail(
                    "a monitor is forward, backward, arbitration-forward or "
                    "arbitration-backward",
                    error);
            bool forward = direction == "forward";
            // {top cpu out} forward mem becomes {top cpu T out->mem}: the socket's own element is
            // replaced by "T" and the new name is added after it.
            std::vector<std::string> e = elementsOf(socketDescriptor);
            std::string name =
                std::string(arbitration ? (forward ? "arbitrationForward:" : "arbitrationBackward:")
                                        : "") +
                simpleName(e.back()) + (forward ? "->" : "<-") + w[3];
            e.back() = "T";
            e.push_back(name);
            t.descriptor = mergeList(e);
            // A forward monitor is entered as an initiator socket and a backward one as a target
            // socket, with or without arbitration.
            t.nodeKind =
                forward ? analog_db::NodeKindInitiatorSocket : analog_db::NodeKindTargetSocket;
            // The other end's name is taken from the line unchecked, so the assembled descriptor
            // is tested again before it reaches the database.
            if (canonical(t.descriptor).empty()) return fail("bad monitor name", error);
        } else {
            if (w[2] != "initiator" && w[2] != "target")
                return fail("a socket is initiator or target", error);
            t.descriptor = socketDescriptor;
            t.nodeKind = w[2] == "initiator" ? analog_db::NodeKindInitiatorSocket
                                             : analog_db::NodeKindTargetSocket;
        }
        // Without a PAIR word the socket forms a pair of its own. descriptor() otherwise replaces
        // this with the canonical text, so differently spaced lists still meet in `pairs`.
        t.pair = t.descriptor;
        if (w.size() == base + 1 && !descriptor(w[base], t.pair, error)) return false;
        auto owner = pairs.find(t.pair);
        // For the first socket of a pair this is the index it will have once directive() pushes
        // it. If that is 4, later sockets of the pair find 4 in the map. Nothing may be pushed in
        // between.
        t.pairOwner = owner == pairs.end() ? int(tracks.size()) : owner->second;
        pairs.emplace(t.pair, t.pairOwner);
        return true;
    }

    bool descriptor(const std::string& text, std::string& out, std::string& error) {
        out = canonical(text);
        if (out.empty()) return fail("bad descriptor {" + shown(text) + "}", error);
        return true;
    }

    // Takes every descriptor the track enters in the database; two tracks
    // never share one.
    bool claim(const Track& t, std::string& error) {
        // Collects the names of the track and of its direction trees, so that a clash is reported
        // with the earlier line before anything of this track is written to the database.
        std::vector<std::string> names = {t.descriptor};
        auto directions = [&](const std::string& d, const char* suffix) {
            // {top s} gives {top s BOTH}, {top s READ} and {top s WRITE}; with the suffix "@" each
            // gets it as a further element.
            for (const char* x : {"BOTH", "READ", "WRITE"}) {
                std::vector<std::string> e = elementsOf(d);
                e.push_back(x);
                if (suffix != nullptr) e.push_back(suffix);
                names.push_back(mergeList(e));
            }
        };
        if (t.kind == Kind::HitMiss) {
            names.push_back(t.missDescriptor);
            directions(t.descriptor, nullptr);
            directions(t.missDescriptor, nullptr);
        } else if (t.kind == Kind::Socket) {
            directions(t.descriptor, nullptr);
            // The trees of the pair are claimed by its owner alone. Later sockets of the pair
            // would otherwise clash with trees they are meant to share.
            if (t.pairOwner == int(tracks.size())) directions(t.pair, "@");
        }
        for (const std::string& name : names) {
            auto found = claimed.find(name);
            if (found != claimed.end())
                return fail("{" + shown(name) + "} is made by line " +
                                std::to_string(found->second) + " already",
                            error);
        }
        // Entered after all names have been checked, so a refused track leaves the map as it was.
        for (const std::string& name : names) claimed.emplace(name, line);
        return true;
    }

    // Checks one event line and writes it through its track's writer.
    bool event(const std::vector<std::string>& w, std::string& error) {
        // `current` is -1 until the first track directive, and settings lines do not change it.
        if (current < 0) return fail("an event before any track", error);
        Track& t = tracks[size_t(current)];
        uint64_t time;
        if (!parseUnsigned(w[0], time)) return fail("bad time \"" + shown(w[0]) + "\"", error);
        if (t.kind == Kind::Instance) return fail("an instance has no events", error);
        // Equal times are allowed. The statistics subtract times as unsigned numbers and depend on
        // this order.
        if (t.events > 0 && time < t.lastTime)
            return fail("the time " + w[0] + " is before the track's previous event", error);
        uint64_t end = time;
        switch (t.kind) {
            case Kind::Attribute: {
                if (w.size() != 2) return fail("an attribute event is: TIME VALUE", error);
                // Stays false unless the value is parsed inside the callback, so a refused value
                // is neither written nor counted.
                bool ok = false;
                analog_db::withAttributeValueType(t.valueKind, [&](auto tag) {
                    // The tag carries the C++ type of the track's value kind, so the text is
                    // parsed and range-checked for exactly that type.
                    typename decltype(tag)::Type v;
                    ok = parseValue(w[1], v);
                    if (!ok) return;
                    t.writer->addAttributeEvent(time, &v);
                    t.values.add(time, (long double)v);
                });
                if (!ok)
                    return fail("bad value \"" + shown(w[1]) + "\" for the track's type", error);
                break;
            }
            case Kind::HitMiss: {
                if (w.size() != 3 || (w[1] != "hit" && w[1] != "miss") ||
                    (w[2] != "read" && w[2] != "write"))
                    return fail("a hit/miss event is: TIME hit|miss read|write", error);
                bool hit = w[1] == "hit";
                t.writer->addHitMissAttributeEvent(time, &hit, w[2] == "read");
                t.hits.accesses++;
                t.hits.hits += hit;
                break;
            }
            case Kind::Socket: {
                uint64_t duration, bytes, count;
                // Bytes and count are limited to 32 bits here because they are narrowed to
                // uint32_t below; 4294967296 would otherwise turn into 0.
                if (w.size() != 5 || !parseUnsigned(w[1], duration) ||
                    !parseUnsigned(w[2], bytes) || bytes > UINT32_MAX ||
                    !parseUnsigned(w[3], count) || count > UINT32_MAX ||
                    (w[4] != "read" && w[4] != "write"))
                    return fail("a socket call is: START DURATION BYTES COUNT read|write", error);
                // The trees and totals of a pair exist at its owner, so calls under another socket
                // of the pair are refused with the owner's line number.
                if (t.pairOwner != current)
                    return fail("the calls of {" + shown(t.pair) + "} belong under line " +
                                    std::to_string(tracks[size_t(t.pairOwner)].line),
                                error);
                // Held at the largest value on overflow, as in CallStats::add(), so that both
                // agree on where the call ends.
                end = time + duration < time ? UINT64_MAX : time + duration;
                t.socketWriter->addSocketEvent(time, duration, uint32_t(bytes), uint32_t(count),
                                               w[4] == "read");
                t.calls.add(time, duration, uint32_t(bytes));
                break;
            }
            case Kind::Instance:
                break;
        }
        ++t.events;
        t.lastTime = time;
        // For calls this is the end and not the start, so a long early call can decide the run
        // time. `latestLine` names the first line that reached this time.
        if (end > latest) {
            latest = end;
            latestLine = line;
        }
        return true;
    }

    bool finishReading(std::string& error) {
        runTime = latest;
        if (settings.hasRunTime) {
            // A run time equal to the latest event is accepted. An earlier one would make the
            // unsigned subtraction in ValueStats::average() wrap.
            if (settings.runTime < latest) {
                // Sets the position back, so that fail() names the runtime line and not the end of
                // the file.
                line = settings.runTimeLine;
                return fail("the run time " + std::to_string(settings.runTime) +
                                " is before the event of line " + std::to_string(latestLine),
                            error);
            }
            runTime = settings.runTime;
        }
        return true;
    }

    std::string path;
    std::vector<Track>& tracks;
    Settings& settings;
    Output& output;
    Progress& progress;
    int line = 0;
    int current = -1;
    uint64_t latest = 0;
    int latestLine = 0;
    std::map<std::string, int> pairs;    // pair descriptor to its owner track
    std::map<std::string, int> claimed;  // descriptor to the line making it
};

// ---------------------------------------------------------------------------
// Synthetic tracks

using v2_sample_data::Random;

bool synthetic(const Options& options, std::string& error) {
    int32_t kind = valueKindOfName(options.type);
    bool hitMiss = options.type == "hitmiss", socket = options.type == "socket";
    // "hitmiss" and "socket" have no value kind and give 0 as well, so they are tested apart. This
    // happens before a directory is made.
    if (kind == 0 && !hitMiss && !socket) {
        error = "Unknown track type \"" + shown(options.type) + "\".";
        return false;
    }
    // The instance takes index 0; the event loop below therefore starts at 1.
    std::vector<Track> tracks(1);
    tracks[0].kind = Kind::Instance;
    tracks[0].descriptor = "top";
    for (uint64_t i = 0; i < options.tracks; ++i) {
        Track t;
        std::string n = std::to_string(i);
        if (hitMiss) {
            t.kind = Kind::HitMiss;
            t.descriptor = "top cache" + n + " hit_ratio";
            t.missDescriptor = "top cache" + n + " miss_ratio";
        } else if (socket) {
            t.kind = Kind::Socket;
            t.descriptor = t.pair = "top socket" + n;
            t.nodeKind = analog_db::NodeKindInitiatorSocket;
            // Each synthetic socket owns its own pair. The size is read before the push and so is
            // the index the track will have.
            t.pairOwner = int(tracks.size());
        } else {
            t.descriptor = "top track" + n;
            t.valueKind = kind;
        }
        tracks.push_back(t);
    }
    Settings settings;
    Progress progress(options.progress);
    Output output(options);
    if (!output.open(error)) return false;
    output.setUp(settings);
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!output.declare(tracks, i, error)) return false;

    Random random(options.seed);
    std::vector<uint64_t> times(tracks.size(), 0);
    std::vector<int64_t> levels(tracks.size(), 0);
    uint64_t latest = 0;
    double total = double(options.tracks) * double(options.events), written = 0;
    // Each round gives one event to each track and draws one random number for it. The data of a
    // track thus depends on the number of tracks as well as on the seed.
    for (uint64_t e = 0; e < options.events; ++e) {
        for (size_t i = 1; i < tracks.size(); ++i) {
            Track& t = tracks[i];
            uint64_t r = random.next();
            // The first event of a track is at tick 0 and later ones follow 1 to 16 ticks apart,
            // so times rise strictly as the writers' statistics need.
            uint64_t time = times[i] += (e == 0 ? 0 : 1 + (r & 15));
            // Drops the four bits used for the time step, so the choices below do not follow the
            // gaps between events.
            r >>= 4;
            uint64_t end = time;
            if (hitMiss) {
                // Two bits are 0 in one case of four, so about 75 percent of the accesses are
                // hits.
                bool hit = (r & 3) != 0;
                t.writer->addHitMissAttributeEvent(time, &hit, (r & 4) != 0);
                t.hits.accesses++;
                t.hits.hits += hit;
            } else if (socket) {
                uint64_t duration = 1 + (r & 31);
                // Shifts of 0 to 4 give sizes of 4, 8, 16, 32 or 64 bytes; the duration above lies
                // between 1 and 32 ticks.
                uint32_t bytes = 4u << ((r >> 5) % 5);
                t.socketWriter->addSocketEvent(time, duration, bytes, 1, (r & 1024) != 0);
                t.calls.add(time, duration, bytes);
                end = time + duration;
            } else {
                // A bounded random walk.
                int64_t& level = levels[i];
                // The remainder 0 to 8 less 4 is a step from -4 to 4.
                level += int64_t(r % 9) - 4;
                // A level that steps outside is halved, so 1003 becomes 501. It therefore stays
                // within -1000 and 1000, and the unsigned types, which add 1000, never see a
                // negative number.
                if (level > 1000 || level < -1000) level /= 2;
                analog_db::withAttributeValueType(kind, [&](auto tag) {
                    typedef typename decltype(tag)::Type T;
                    T v;
                    if constexpr (std::is_same<T, bool>::value)
                        v = (r & 64) != 0;
                    else if constexpr (std::is_floating_point<T>::value)
                        v = T(level) * T(0.25);
                    else if constexpr (std::is_unsigned<T>::value)
                        v = T(level + 1000);
                    else
                        v = T(level);
                    t.writer->addAttributeEvent(time, &v);
                    t.values.add(time, (long double)v);
                });
            }
            latest = end > latest ? end : latest;
            progress.event(++written / total);
        }
    }
    // One tick after the latest event, so the last value has a duration and the run time is at
    // least 1, even without any events.
    return output.finish(settings, latest + 1, tracks, progress, error);
}

bool text(const Options& options, std::string& error) {
    // The description is opened first: a missing one makes no directory.
    FILE* file = openDescription(options.description, error);
    if (file == nullptr) return false;
    LineReader lines(file);
    std::vector<Track> tracks;
    Settings settings;
    Progress progress(options.progress);
    // Declared after the tracks and the progress line, so on a return it is destroyed before them
    // and removes an unfinished directory.
    Output output(options);
    if (!output.open(error)) return false;
    TextDescription description(options.description, tracks, settings, output, progress);
    if (!description.read(lines, error)) return false;
    // Done here because a resolution, unit or clock line may stand at the end of the description,
    // after the events.
    output.setUp(settings);
    return output.finish(settings, description.runTime, tracks, progress, error);
}

}  // namespace

const char* usageText() { return kUsage; }

// Expects the arguments without the program's name, as the loop starts at 0. After a false answer
// `options` may hold part of the values and should not be used.
bool parseArguments(int argc, const char* const* argv, Options& options, bool& help,
                    std::string& error) {
    help = false;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        auto number = [&](uint64_t& value) {
            if (i + 1 >= argc || !parseUnsigned(argv[i + 1], value)) {
                error = a + " takes an unsigned integer.";
                return false;
            }
            // Steps over the value, so the loop does not take it for a positional argument.
            ++i;
            return true;
        };
        if (a == "--help" || a == "-h") {
            help = true;
            // Returns at once: what follows --help is not checked, and a missing directory is no
            // error.
            return true;
        } else if (a == "--partial") {
            options.partial = true;
        } else if (a == "--synthetic") {
            options.synthetic = true;
        } else if (a == "--tracks") {
            if (!number(options.tracks)) return false;
        } else if (a == "--events") {
            if (!number(options.events)) return false;
        } else if (a == "--seed") {
            if (!number(options.seed)) return false;
        } else if (a == "--threads") {
            if (!number(options.threads)) return false;
            if (options.threads == 0 || options.threads > kMostThreads) {
                error = "--threads takes 1 to " + std::to_string(kMostThreads) + ".";
                return false;
            }
        } else if (a == "--type") {
            if (i + 1 >= argc) {
                error = "--type takes a track type.";
                return false;
            }
            options.type = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A single "-" is too short for the test above and is taken as a positional argument.
            error = "Unknown option \"" + shown(a) + "\".";
            return false;
        } else {
            positional.push_back(a);
        }
    }
    size_t wanted = options.synthetic ? 1 : 2;
    if (positional.size() != wanted) {
        error = options.synthetic ? "--synthetic takes one directory."
                                  : "A description and a directory are wanted.";
        return false;
    }
    // Tested after the loop, because --synthetic may come after --tracks on the command line.
    if (options.synthetic && (options.tracks == 0 || options.tracks > 100000)) {
        error = "--tracks takes 1 to 100000.";
        return false;
    }
    if (!options.synthetic) options.description = positional[0];
    // The directory is the last positional argument in both forms.
    options.output = positional.back();
    return true;
}

int run(const Options& options, std::string& error) {
    // Installed before a directory is made and restored after synthetic() or text() has returned,
    // when the hidden directory has been renamed or removed.
    InterruptionHandlers handlers;
    bool ok;
    try {
        ok = options.synthetic ? synthetic(options, error) : text(options, error);
    } catch (_jyx_telva_utl::Exception* e) {
        // By now unwinding has destroyed the Output object and with it the hidden directory, so
        // only the message is left to set.
        error = e->empty() ? "The simulation directory cannot be written." : e->back().c_str();
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace sample_data
}  // namespace _jyx_telva_v2
