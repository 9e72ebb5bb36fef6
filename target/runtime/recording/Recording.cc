// The writer of the program's records (Record.h): one pipe to the recorder,
// a buffer in front of it.
//
// States (Record.h): OFF until the first declaration; ON once the recorder
// runs and the start and path records are queued; BROKEN after a write or
// the start failed (one line on standard error, nothing written after).
// Invariants: ON implies a pipe (`fd` >= 0) whose read end is the
// recorder's standard input and whose write end no child inherits
// (close-on-exec), so the recorder sees the end of its input as soon as
// this program ends or is killed; the buffer holds only whole records.
//
// Records reach the recorder when the buffer is full, at each stop for the
// debugger (flushRecords, from the run control) and at the program's exit,
// which then waits (at most 10 s) for the recorder to finish the script.
// At a stop after new records the program also waits for the recorder to
// write them out (a sync record and its answer on the reply pipe,
// Record.h), so that the script's length it answers covers the run up to
// the stop; a recorder that does not answer within 10 s leaves the last
// length known (one line on standard error, once) and the run goes on.
// A write to a pipe whose reader is gone would raise SIGPIPE and end the
// program: the signal is blocked around each write, and one raised by it is
// taken before unblocking.
#include "recording/Recording.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <systemc>
#include <unordered_map>
#include <vector>

#include "recording/Record.h"
#include "trace/TraceMarks.h"

extern char** environ;

telva_v2_recording_last_event telva_v2_last_event;

namespace _jyx_telva_v2 {
namespace runtime {
namespace recording {

namespace {

enum State { kOff, kOn, kBroken };

// Buffered bytes before a write to the pipe.
constexpr size_t kBufferSize = 64 * 1024;

struct Writer {
    State state = kOff;
    int fd = -1;
    int replies = -1;  // the read end of the recorder's answers
    pid_t recorder = -1;
    int32_t tracks = 0;
    std::vector<unsigned char> buffer;
    bool unsynced = false;  // records queued since the last sync
    uint64_t syncs = 0;     // sync records written
    uint64_t position = 0;  // the script's length the last answer gave
    bool slowTold = false;  // the line about a late answer was written
    // Transaction edges stamped later than the kernel's time (a loosely
    // timed call's annotated delay), by their time; each is queued once the
    // kernel reaches it, so the records stay in time order.
    std::multimap<uint64_t, std::vector<unsigned char>> later;
    // Per payload with edges waiting: the latest of their times and how
    // many wait. A payload's later edges never overtake its earlier ones.
    std::unordered_map<uint32_t, std::pair<uint64_t, uint32_t>> waiting;
    bool draining = false;
    uint64_t delta = 0;  // the delta count of the last record queued
};

// How long a stop waits for the recorder's answer.
constexpr int kAnswerMilliseconds = 10000;

// Never destroyed: the exit hook runs after static destructors may have.
Writer& writer() {
    static Writer* one = new Writer;
    return *one;
}

void put(std::vector<unsigned char>& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t now() { return sc_core::sc_time_stamp().value(); }

void brokenPipe(const char* why) {
    Writer& w = writer();
    w.state = kBroken;
    w.buffer.clear();
    if (w.fd >= 0) close(w.fd);
    w.fd = -1;
    if (w.replies >= 0) close(w.replies);
    w.replies = -1;
    std::fprintf(stderr, "telva: the recorder is gone (%s); nothing more is recorded\n", why);
}

// Writes the buffer to the pipe (file comment: SIGPIPE).
void flushBuffer() {
    Writer& w = writer();
    if (w.state != kOn || w.buffer.empty()) return;
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeOnly, &old);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    size_t done = 0;
    int error = 0;
    while (done < w.buffer.size()) {
        const ssize_t n = write(w.fd, w.buffer.data() + done, w.buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (error == EPIPE && !wasPending) {
        const timespec zero = {0, 0};
        sigtimedwait(&pipeOnly, nullptr, &zero);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    w.buffer.clear();
    if (error != 0) brokenPipe(std::strerror(error));
}

void queueEdgesUpTo(uint64_t time, bool exiting = false);

// Queues one record (Record.h: the header, then `payload`).
void queue(uint16_t kind, uint32_t track, uint32_t address, uint64_t time, uint64_t delta,
           const void* payload, size_t size, const void* more = nullptr, size_t moreSize = 0) {
    Writer& w = writer();
    if (w.state != kOn) return;
    if (!w.later.empty() && !w.draining) queueEdgesUpTo(time);
    const size_t total = TELVA_V2_RECORD_HEADER_SIZE + size + moreSize;
    if (total > TELVA_V2_RECORD_MAX_SIZE) return;  // an object too large to record
    if (w.buffer.size() + total > kBufferSize) flushBuffer();
    if (w.state != kOn) return;
    w.unsynced = true;
    if (delta > w.delta) w.delta = delta;
    if (kind == TELVA_V2_RECORD_CHANGE || kind == TELVA_V2_RECORD_UNKNOWN ||
        kind == TELVA_V2_RECORD_BEGIN || kind == TELVA_V2_RECORD_END) {
        telva_v2_recording_last_event& last = telva_v2_last_event;
        if (!last.recorded || time > last.time || (time == last.time && delta > last.delta)) {
            last.time = time;
            last.delta = delta;
            last.recorded = 1;
        }
    }
    put(w.buffer, total, 4);
    put(w.buffer, kind, 2);
    put(w.buffer, 0, 2);
    put(w.buffer, track, 4);
    put(w.buffer, address, 4);
    put(w.buffer, time, 8);
    put(w.buffer, delta, 8);
    const auto* bytes = static_cast<const unsigned char*>(payload);
    w.buffer.insert(w.buffer.end(), bytes, bytes + size);
    if (moreSize != 0) {
        const auto* extra = static_cast<const unsigned char*>(more);
        w.buffer.insert(w.buffer.end(), extra, extra + moreSize);
    }
}

// Queues the waiting transaction edges stamped at `time` or earlier, in
// their order; their delta count is the kernel's at that moment (the last
// one recorded at the program's exit, when the kernel may be gone).
void queueEdgesUpTo(uint64_t time, bool exiting) {
    Writer& w = writer();
    w.draining = true;
    while (!w.later.empty() && w.later.begin()->first <= time) {
        auto first = w.later.begin();
        const std::vector<unsigned char> edge = std::move(first->second);
        const uint64_t stamp = first->first;
        w.later.erase(first);
        // kind (2), track (4), payload (4), then the fields and data.
        const uint16_t kind = uint16_t(edge[0] | edge[1] << 8);
        uint32_t track = 0, payload = 0;
        for (int i = 3; i >= 0; --i) {
            track = (track << 8) | edge[2 + i];
            payload = (payload << 8) | edge[6 + i];
        }
        auto mark = w.waiting.find(payload);
        if (mark != w.waiting.end() && --mark->second.second == 0) w.waiting.erase(mark);
        queue(kind, track, payload, stamp, exiting ? w.delta : sc_core::sc_delta_count(),
              edge.data() + 10, edge.size() - 10);
    }
    w.draining = false;
}

void queueAt(uint16_t kind, uint32_t track, const void* address, const void* payload, size_t size) {
    queue(kind, track, uint32_t(reinterpret_cast<uintptr_t>(address)), now(),
          sc_core::sc_delta_count(), payload, size);
}

// The path of the first of `variable` and `fallback` that is set and not
// empty ("" when neither is).
void queuePath(uint32_t which, const char* variable, const char* fallback = nullptr) {
    const char* path = std::getenv(variable);
    if ((path == nullptr || *path == '\0') && fallback != nullptr) path = std::getenv(fallback);
    if (path == nullptr) path = "";
    queue(TELVA_V2_RECORD_PATH, which, 0, 0, 0, path, std::strlen(path));
}

// At the program's exit: the last records, the end of the recorder's input,
// and the recorder's end (at most 10 s).
void finishRecording() {
    Writer& w = writer();
    if (w.state == kOn) queueEdgesUpTo(UINT64_MAX, true);
    flushBuffer();
    if (w.fd >= 0) close(w.fd);
    w.fd = -1;
    if (w.replies >= 0) close(w.replies);
    w.replies = -1;
    if (w.recorder <= 0) return;
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        const pid_t done = waitpid(w.recorder, &status, WNOHANG);
        if (done == w.recorder || (done < 0 && errno != EINTR)) break;
        const timespec tenth = {0, 10 * 1000 * 1000};
        nanosleep(&tenth, nullptr);
    }
    w.recorder = -1;
}

// Moves the descriptor `fd` (close-on-exec) above the recorder's standard
// and reply descriptors, so that the dup2 of the recorder's start never
// meets a descriptor of the same number (whose close-on-exec flag it would
// keep). False when it cannot be moved.
bool aboveReplyDescriptor(int& fd) {
    if (fd > TELVA_V2_RECORDER_REPLY_FD) return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, TELVA_V2_RECORDER_REPLY_FD + 1);
    if (moved < 0) return false;
    close(fd);
    fd = moved;
    return true;
}

enum Answer { kAnswered, kLate, kEnded };

// Reads the answer of sync `number` (Record.h): kLate when none came in
// time, kEnded when the recorder's end of the pipe closed (it is gone).
// Older answers are skipped.
Answer readAnswer(uint64_t number, uint64_t& position) {
    Writer& w = writer();
    unsigned char answer[TELVA_V2_RECORD_ANSWER_SIZE];
    size_t got = 0;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long spent =
            (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (spent >= kAnswerMilliseconds) return kLate;
        pollfd ready = {w.replies, POLLIN, 0};
        const int polled = poll(&ready, 1, int(kAnswerMilliseconds - spent));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) return kLate;
        if (polled < 0) return kEnded;
        const ssize_t n = read(w.replies, answer + got, sizeof answer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kEnded;
        got += size_t(n);
        if (got < sizeof answer) continue;
        got = 0;
        uint64_t answered = 0, length = 0;
        for (int i = 7; i >= 0; --i) {
            answered = (answered << 8) | answer[i];
            length = (length << 8) | answer[8 + i];
        }
        if (answered != number) continue;
        position = length;
        return kAnswered;
    }
}

// Starts the recorder ("V2_RECORDER" names it, else v2_recorder on PATH)
// with a fresh pipe as its standard input; queues the start and path
// records.
void startRecorder() {
    Writer& w = writer();
    int ends[2];
    int answers[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0 ||
        !aboveReplyDescriptor(answers[1]) || !aboveReplyDescriptor(ends[0])) {
        w.state = kBroken;
        std::fprintf(stderr, "telva: the recorder cannot start (%s); nothing is recorded\n",
                     std::strerror(errno));
        return;
    }
    const char* named = std::getenv("V2_RECORDER");
    const std::string program = named != nullptr && *named != '\0' ? named : "v2_recorder";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answers[1], TELVA_V2_RECORDER_REPLY_FD);
    std::vector<char> name(program.begin(), program.end());
    name.push_back('\0');
    char* argv[] = {name.data(), nullptr};
    pid_t child = -1;
    const int failed = posix_spawnp(&child, name.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    close(answers[1]);
    if (failed != 0) {
        close(ends[1]);
        close(answers[0]);
        w.state = kBroken;
        std::fprintf(stderr, "telva: the recorder %s cannot start (%s); nothing is recorded\n",
                     program.c_str(), std::strerror(failed));
        return;
    }
    w.fd = ends[1];
    w.replies = answers[0];
    w.recorder = child;
    w.state = kOn;
    std::atexit(finishRecording);
    unsigned char start[12] = {'T', 'E', 'L', 'V', 'A', 'R', 'E', 'C', TELVA_V2_RECORD_VERSION,
                               0,   0,   0};
    queue(TELVA_V2_RECORD_START, 0, 0, 0, 0, start, sizeof start);
    queuePath(TELVA_V2_PATH_SIMULATION_DIRECTORY, "V2_SIMULATION_DIRECTORY");
    queuePath(TELVA_V2_PATH_TYPES_DATABASE, "V2_TYPES_DATABASE", "V2SimulationTypesDataFile");
}

}  // namespace

bool isTraced(const void* object) { return (traceMarkFlags(object) & TELVA_V2_TRACED) != 0; }

bool boundMethodsTraced(const void* object) {
    return (traceMarkFlags(object) & TELVA_V2_BOUND_METHODS_TRACED) != 0;
}

int32_t declareTrack(const void* object, uint32_t size, uint32_t code, int32_t tlmKind,
                     const char* name, const char* typeKey) {
    Writer& w = writer();
    if (w.state == kOff) startRecorder();
    if (w.state != kOn) return -1;
    if (name == nullptr) name = "";
    if (typeKey == nullptr) typeKey = "";
    std::vector<unsigned char> payload;
    const size_t nameLength = std::strlen(name);
    put(payload, size, 4);
    put(payload, code, 4);
    put(payload, uint32_t(tlmKind), 4);
    put(payload, nameLength, 4);
    payload.insert(payload.end(), name, name + nameLength);
    payload.insert(payload.end(), typeKey, typeKey + std::strlen(typeKey));
    const int32_t track = w.tracks++;
    queue(TELVA_V2_RECORD_DECLARE, uint32_t(track), uint32_t(reinterpret_cast<uintptr_t>(object)),
          now(), sc_core::sc_delta_count(), payload.data(), payload.size());
    return w.state == kOn ? track : -1;
}

void recordChange(int32_t track, const void* object, uint32_t size) {
    if (track < 0) return;
    queueAt(TELVA_V2_RECORD_CHANGE, uint32_t(track), object, object, size);
}

void recordChangeOf(int32_t track, const void* object, const void* bytes, uint32_t size) {
    if (track < 0) return;
    queueAt(TELVA_V2_RECORD_CHANGE, uint32_t(track), object, bytes, size);
}

void recordMemory(const void* address, uint32_t size) {
    queue(TELVA_V2_RECORD_MEMORY, 0, uint32_t(reinterpret_cast<uintptr_t>(address)), 0, 0, address,
          size);
}

void recordUnknown(int32_t track) {
    if (track < 0) return;
    queueAt(TELVA_V2_RECORD_UNKNOWN, uint32_t(track), nullptr, nullptr, 0);
}

void recordTransaction(int32_t track, bool begin, const void* payload, uint32_t command,
                       int32_t response, uint64_t address, const void* data, uint32_t length,
                       uint64_t offset) {
    Writer& w = writer();
    if (track < 0 || w.state != kOn) return;
    std::vector<unsigned char> fields;
    const uint32_t most = TELVA_V2_RECORD_MAX_DATA;
    const uint32_t taken = data == nullptr ? 0 : length < most ? length : most;
    const uint16_t kind = begin ? TELVA_V2_RECORD_BEGIN : TELVA_V2_RECORD_END;
    const uint32_t id = uint32_t(reinterpret_cast<uintptr_t>(payload));
    const uint64_t at = now();
    uint64_t stamp = offset > UINT64_MAX - at ? UINT64_MAX : at + offset;
    auto mark = w.waiting.find(id);
    if (mark != w.waiting.end() && mark->second.first > stamp) stamp = mark->second.first;
    if (stamp == at) {
        put(fields, command, 4);
        put(fields, uint32_t(response), 4);
        put(fields, address, 8);
        put(fields, length, 4);
        queue(kind, uint32_t(track), id, at, sc_core::sc_delta_count(), fields.data(),
              fields.size(), data, taken);
        return;
    }
    // Stamped later: kept, with a copy of its data as it is now, until the
    // kernel's time reaches it (queueEdgesUpTo).
    put(fields, kind, 2);
    put(fields, uint32_t(track), 4);
    put(fields, id, 4);
    put(fields, command, 4);
    put(fields, uint32_t(response), 4);
    put(fields, address, 8);
    put(fields, length, 4);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (taken != 0) fields.insert(fields.end(), bytes, bytes + taken);
    w.later.emplace(stamp, std::move(fields));
    auto& waiting = w.waiting[id];
    waiting.first = stamp;
    ++waiting.second;
}

bool recording() { return writer().state == kOn; }

uint64_t flushRecords() {
    Writer& w = writer();
    if (w.state == kOn && !w.later.empty()) queueEdgesUpTo(now());
    if (w.state != kOn || !w.unsynced) {
        flushBuffer();
        return w.position;
    }
    const uint64_t number = ++w.syncs;
    unsigned char payload[8];
    for (int i = 0; i < 8; ++i) payload[i] = static_cast<unsigned char>(number >> (8 * i));
    queue(TELVA_V2_RECORD_SYNC, 0, 0, now(), sc_core::sc_delta_count(), payload, sizeof payload);
    flushBuffer();
    w.unsynced = false;
    if (w.state != kOn) return w.position;
    uint64_t position = 0;
    const Answer answer = readAnswer(number, position);
    if (answer == kAnswered) {
        w.position = position;
    } else if (answer == kEnded) {
        brokenPipe(std::strerror(EPIPE));
    } else if (!w.slowTold) {
        w.slowTold = true;
        std::fprintf(stderr,
                     "telva: the recorder did not write the recording out within %d s; the "
                     "recording's position is behind\n",
                     kAnswerMilliseconds / 1000);
    }
    return w.position;
}

}  // namespace recording
}  // namespace runtime
}  // namespace _jyx_telva_v2
