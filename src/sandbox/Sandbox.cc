// The program's side of the script reader (sandbox/Sandbox.h): the file
// checks, the scan of plain bodies, the reader processes and the requests.
#include "sandbox/Sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "sandbox/Protocol.h"
#include "sandbox/Reasons.h"
#include "utl/LineReader.h"

extern char** environ;

namespace _jyx_telva_sandbox {

using impl::Channel;
using impl::kindOf;
using impl::message;

// ---- Script files -----------------------------------------------------------------------------

namespace {

// Opens `path` for reading when it is a regular file within the bound:
// the descriptor (-1 on refusal), the reason of a refusal in `reason`.
int openScriptFile(const char* path, std::string& reason, off_t& size) {
    if (path == nullptr || *path == '\0') {
        reason = std::strerror(ENOENT);
        return -1;
    }
    // Not blocking on a FIFO put in the file's place: nothing but a regular
    // file is read.
    int in = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat status;
    if (::fstat(in, &status) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        reason = impl::reasons::kNotRegular;
    } else if (size_t(status.st_size) > Limits::kScriptBytes) {
        reason = impl::reasons::kTooLarge;
    } else {
        size = status.st_size;
        return in;
    }
    ::close(in);
    return -1;
}

}  // namespace

std::string checkScriptFile(const char* path) {
    std::string reason;
    off_t size = 0;
    int in = openScriptFile(path, reason, size);
    if (in >= 0) ::close(in);
    return reason;
}

std::string readScriptFile(const char* path, std::string& text) {
    text.clear();
    std::string reason;
    off_t size = 0;
    int in = openScriptFile(path, reason, size);
    if (in < 0) return reason;
    // The size read, and one byte more to see a file that grew.
    text.resize(size_t(size) + 1);
    size_t have = 0;
    for (;;) {
        ssize_t got = ::read(in, &text[have], text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        have += size_t(got);
        if (have == text.size()) {
            if (have > Limits::kScriptBytes) {
                reason = impl::reasons::kTooLarge;
                break;
            }
            text.resize(std::min(text.size() * 2, Limits::kScriptBytes + 1));
        }
    }
    ::close(in);
    text.resize(reason.empty() ? have : 0);
    return reason;
}

// ---- Plain bodies -----------------------------------------------------------------------------

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A byte of a plain word: printable ASCII that Tcl reads as itself wherever
// it stands in a word.
bool isPlainWordByte(char c) {
    if (c < 0x21 || c > 0x7e) return false;
    return std::strchr("$[]{}\"\\;#", c) == nullptr;
}

}  // namespace

TclObject makePortRecord(int wordCount, Tcl_Obj* const words[], long long line) {
    TclObject record;
    record.makeEmptyList();
    for (int i = 0; i < wordCount; ++i) record << words[i];
    record << "-line" << line;
    return record;
}

bool scanPlainBody(const char* text, size_t length, TclObject& records) {
    static const char kCommand[] = "add_port";
    const size_t commandLength = sizeof kCommand - 1;
    TclObject scanned;
    scanned.makeEmptyList();
    std::vector<Tcl_Obj*> words;
    long long line = 0;
    size_t at = 0;
    while (at < length) {
        ++line;
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        words.clear();
        bool commandSeen = false;
        for (size_t i = at;;) {
            while (i < end && isBlank(text[i])) ++i;
            if (i == end) break;
            size_t start = i;
            while (i < end && isPlainWordByte(text[i])) ++i;
            if (i < end && !isBlank(text[i])) {
                for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
                return false;
            }
            if (!commandSeen) {
                if (i - start != commandLength ||
                    std::memcmp(text + start, kCommand, commandLength) != 0)
                    return false;
                commandSeen = true;
            } else {
                Tcl_Obj* word = Tcl_NewStringObj(text + start, int(i - start));
                Tcl_IncrRefCount(word);
                words.push_back(word);
            }
        }
        if (commandSeen) {
            scanned << makePortRecord(int(words.size()), words.data(), line);
            for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
        }
        at = end + 1;
    }
    records = scanned;
    return true;
}

// ---- The reader process -----------------------------------------------------------------------

namespace {

// Readers are started and read on the main thread and on the threads that
// read descriptions and bodies aside (createvp/CreateVP.h,
// library_manager/MBUnit.h): the running readers, the pauses of the run
// clock and the bodies' reader are shared under these locks.
std::mutex& readersLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

// The process ids of the readers running, and whether new ones are ended
// at once (endReaders).
std::set<pid_t>& runningReaders() {
    static auto* running = new std::set<pid_t>();
    return *running;
}
bool readersEnded = false;

std::string& programOverride() {
    static auto* path = new std::string();
    return *path;
}

// One reader process and the channel to it.
class Reader {
  public:
    Reader() = default;
    ~Reader() { end(true); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // A process forked from the one that started the reader has none: the
    // reader answers its starter only.
    bool running() const { return pid > 0 && owner == ::getpid(); }

    // Starts the reader; "" or the reason it cannot be started.
    std::string start() {
        if (owner != ::getpid()) forget();
        end(true);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return std::string(impl::reasons::kCannotStart) + std::strerror(errno);
        const std::string program = programPath();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigaddset(&signals, SIGALRM);
        sigaddset(&signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char name[] = "telva_sandbox";
        char serve[] = "serve";
        char* argv[] = {name, serve, nullptr};
        pid_t child = -1;
        int spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            return std::string(impl::reasons::kCannotStart) + program + ": " +
                   std::strerror(spawned);
        }
        pid = child;
        owner = ::getpid();
        {
            std::lock_guard<std::mutex> hold(readersLock());
            runningReaders().insert(pid);
            if (readersEnded) ::kill(pid, SIGKILL);
        }
        fd = ends[0];
        channel.reset(new Channel(fd, fd, Limits::kMaxMessageBytes));
        panicText.clear();
        return std::string();
    }

    bool send(const TclObject& request) { return running() && channel->send(request); }

    // The next message within the silence bound. Answers "" with the
    // message, or the reason of the reader's end (it is collected then).
    std::string receive(TclObject& answer) {
        for (;;) {
            if (!running()) return impl::reasons::stopped(-1, 0);
            Channel::Result result = channel->receive(answer, Limits::kSilenceMilliseconds);
            if (result == Channel::TIMEOUT) {
                end(true);
                return impl::reasons::tookTooLong();
            }
            if (result != Channel::MESSAGE) return end(false);
            if (kindOf(answer) != "panic") return std::string();
            // The reader's last word: why it ends, which is what comes next.
            panicText = answer.getElementCount() > 1 ? answer.getElement(1).getString("") : "";
        }
    }

    // Ends the reader (killed first with `kill`) and collects it; answers
    // why it ended.
    std::string end(bool kill) {
        if (pid <= 0) return std::string();
        if (owner != ::getpid()) {
            forget();
            return impl::reasons::stopped(-1, 0);
        }
        if (kill) ::kill(pid, SIGKILL);
        {
            std::lock_guard<std::mutex> hold(readersLock());
            runningReaders().erase(pid);
        }
        channel.reset();
        ::close(fd);
        fd = -1;
        int status = 0;
        pid_t collected;
        do {
            collected = ::waitpid(pid, &status, 0);
        } while (collected < 0 && errno == EINTR);
        pid = -1;
        if (!panicText.empty()) return impl::reasons::neededMemory(panicText);
        if (collected < 0) return impl::reasons::stopped(-1, 0);
        if (WIFSIGNALED(status)) {
            if (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU)
                return impl::reasons::tookTooLong();
            return impl::reasons::stopped(WTERMSIG(status), 0);
        }
        return impl::reasons::stopped(0, WEXITSTATUS(status));
    }

  private:
    // Lets go of the starter's reader in a forked process: its descriptor
    // closed here, the reader untouched.
    void forget() {
        channel.reset();
        if (fd >= 0) ::close(fd);
        fd = -1;
        pid = -1;
    }

    pid_t pid = -1;
    pid_t owner = -1;
    int fd = -1;
    std::unique_ptr<Channel> channel;
    std::string panicText;
};

// The reader of bodies, kept for the life of the process; used under
// bodiesLock.
std::mutex& bodiesLock() {
    static auto* lock = new std::mutex();
    return *lock;
}
Reader& bodiesReader() {
    static auto* reader = new Reader();
    return *reader;
}

// The reason of a `limit KIND` answer.
std::string limitReason(const TclObject& answer) {
    std::string kind = answer.getElementCount() > 1 ? answer.getElement(1).getString("") : "";
    if (kind == "ports") return impl::reasons::kTooManyPorts;
    if (kind == "words") return impl::reasons::kTooManyWords;
    return impl::reasons::tookTooLong();
}

}  // namespace

std::string programPath() {
    const char* set = std::getenv("TELVA_SANDBOX_PROGRAM");
    if (set != nullptr && *set != '\0') return set;
    if (!programOverride().empty()) return programOverride();
    return V2_DEFAULT_SANDBOX_PROGRAM;
}

void setProgramPath(const std::string& path) { programOverride() = path; }

// ---- Bodies -----------------------------------------------------------------------------------

BodyReading readBody(const char* path, bool scan, long commandMilliseconds) {
    BodyReading reading;
    reading.records.makeEmptyList();
    const std::string shown = path != nullptr ? path : "";
    std::string text;
    std::string reason = readScriptFile(path, text);
    if (reason.empty() && scan && scanPlainBody(text.data(), text.size(), reading.records))
        return reading;
    if (reason.empty()) {
        std::lock_guard<std::mutex> hold(bodiesLock());
        Reader& reader = bodiesReader();
        if (!reader.running()) reason = reader.start();
        TclObject bytes(Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(text.data()),
                                            int(text.size())));
        if (reason.empty() &&
            !reader.send(message({"body", bytes, TclObject(commandMilliseconds)}))) {
            reason = reader.end(true);
        }
        TclObject answer;
        if (reason.empty()) reason = reader.receive(answer);
        if (reason.empty()) {
            const std::string kind = kindOf(answer);
            int records = 0;
            if (kind == "ports" && answer.getElementCount() == 2 &&
                Tcl_ListObjLength(nullptr, answer.getElement(1).getTclObj(), &records) == TCL_OK) {
                reading.records = answer.getElement(1);
                return reading;
            }
            if (kind == "limit") {
                reason = limitReason(answer);
            } else {
                reader.end(true);
                reason = impl::reasons::stopped(-1, 0);
            }
        }
    }
    reading.records = TclObject();
    reading.records.makeEmptyList();
    reading.problem =
        "Cannot read the model body " + _jyx_telva_utl::oneLine(shown) + ": " + reason;
    return reading;
}

TclObject getBodyVariable(const char* name) {
    std::lock_guard<std::mutex> hold(bodiesLock());
    Reader& reader = bodiesReader();
    if (!reader.running() || name == nullptr) return TclObject();
    if (!reader.send(message({"var", TclObject(name)}))) {
        reader.end(true);
        return TclObject();
    }
    TclObject answer;
    if (!reader.receive(answer).empty()) return TclObject();
    if (kindOf(answer) != "value" || answer.getElementCount() != 2) return TclObject();
    return answer.getElement(1);
}

// ---- Descriptions -----------------------------------------------------------------------------

namespace {

long long steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RunClock runClock = steadyMilliseconds;

// The time PausedDescriptionClock scopes took so far, and the start of the
// outermost one living, in milliseconds of runClock (under readersLock).
long long pausedTime = 0;
long long pausedSince = 0;
int pauseDepth = 0;

long long pausedUntilNow() {
    std::lock_guard<std::mutex> hold(readersLock());
    return pauseDepth > 0 ? pausedTime + (runClock() - pausedSince) : pausedTime;
}

}  // namespace

void setRunClock(RunClock clock) { runClock = clock != nullptr ? clock : steadyMilliseconds; }

PausedDescriptionClock::PausedDescriptionClock() {
    std::lock_guard<std::mutex> hold(readersLock());
    if (pauseDepth++ == 0) pausedSince = runClock();
}

PausedDescriptionClock::~PausedDescriptionClock() {
    std::lock_guard<std::mutex> hold(readersLock());
    if (--pauseDepth == 0) pausedTime += runClock() - pausedSince;
}

void endReaders() {
    std::lock_guard<std::mutex> hold(readersLock());
    readersEnded = true;
    for (pid_t pid : runningReaders()) ::kill(pid, SIGKILL);
}

std::string runDescription(const std::string& path, const std::vector<std::string>& names,
                           CallHandler& handler) {
    const std::string failed = "Cannot run the description " + _jyx_telva_utl::oneLine(path) + ": ";
    const long long start = runClock();
    const long long pausedAtStart = pausedUntilNow();
    const auto counted = [&] { return runClock() - start - (pausedUntilNow() - pausedAtStart); };
    long calls = 0;
    Reader reader;
    std::string reason = reader.start();
    if (!reason.empty()) return failed + reason;
    TclObject allowed;
    allowed.makeEmptyList();
    for (const std::string& name : names) allowed << name.c_str();
    if (!reader.send(message({"describe", TclObject(path.c_str()), allowed})))
        return failed + reader.end(true);
    for (;;) {
        TclObject answer;
        reason = reader.receive(answer);
        if (!reason.empty()) return failed + reason;
        const std::string kind = kindOf(answer);
        const int count = answer.getElementCount();
        // The bounds of the whole run, checked as each message comes.
        if (counted() > Limits::kRunMilliseconds) {
            reader.end(true);
            return failed + impl::reasons::ranTooLong();
        }
        if (kind == "call" && ++calls > Limits::kMaxCalls) {
            reader.end(true);
            return failed + impl::reasons::kTooManyCalls;
        }
        if (kind == "call" && count == 2) {
            TclObject words = answer.getElement(1);
            // The reader asks only for the commands it was given.
            if (words.getElementCount() < 1 || !allowed.hasElement(words.getElement(0))) break;
            TclObject result;
            bool ok = handler.call(words, result);
            if (result.isNull()) result = TclObject("");
            if (!reader.send(message({ok ? "ok" : "error", result})))
                return failed + reader.end(true);
        } else if (kind == "output" && count == 2) {
            int length = 0;
            unsigned char* bytes =
                Tcl_GetByteArrayFromObj(answer.getElement(1).getTclObj(), &length);
            handler.output(reinterpret_cast<const char*>(bytes), size_t(length));
        } else if (kind == "done" && count == 1) {
            return std::string();
        } else if (kind == "error" && count == 2) {
            std::string text = answer.getElement(1).getString("");
            return text.empty() ? "Tcl error" : text;
        } else if (kind == "limit") {
            return failed + limitReason(answer);
        } else {
            break;
        }
    }
    reader.end(true);
    return failed + impl::reasons::stopped(-1, 0);
}

}  // namespace _jyx_telva_sandbox
