// Starting a report tool in the background (ReportRun.h).
#include "ui/analysis_report_dialog/ReportRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

extern char** environ;

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

using _jyx_telva_utl::ShellCommand;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::SystemIO;

String printReportCommandLine(const ShellCommand& command, bool background) {
    StringBuffer line(160, true);
    bool wordWritten = false;
    for (const String& word : command) ShellCommand::printArgument(word, line, wordWritten);
    if (!wordWritten) return String("");
    if (!command.stdoutFile.isEmpty()) {
        line << " >";
        ShellCommand::printArgument(command.stdoutFile, line, wordWritten);
    }
    if (background) line << " &";
    return String(line);
}

namespace {

// Closes a descriptor at the end of a scope, unless it was released.
struct Descriptor {
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int kept = fd;
        fd = -1;
        return kept;
    }
    int fd;
};

// The spawn's file actions and attributes, released at the end of a scope.
struct SpawnSettings {
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The files of runs still going, removed when the program ends first.
std::mutex pendingLock;
std::set<std::string>& pendingFiles() {
    static auto* files = new std::set<std::string>();
    return *files;
}
void removePendingFiles() {
    std::lock_guard<std::mutex> hold(pendingLock);
    for (const std::string& file : pendingFiles()) ::unlink(file.c_str());
    pendingFiles().clear();
}

// The most of a tool's standard error kept for its message.
const std::size_t kKeptErrorBytes = 4096;

// One run, shared by the waiting thread and the main thread's handler.
struct Run {
    pid_t pid = -1;
    std::string tool;
    std::string target;     // the report file
    std::string temporary;  // the tool's own file beside it; empty: in place
    Descriptor errors;      // the read end of the tool's standard error
    Descriptor notify;      // the read end the main thread waits on
    int notifyWrite = -1;
    ReportDone done;
    // Written by the waiting thread, read by the main thread once told.
    std::mutex lock;
    std::string errorText;  // the last kKeptErrorBytes of it
    ReportOutcome outcome;
};

// The last line of `text` that is not blank, without its line end.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return std::string();
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// The waiting thread: the tool's standard error, its end, the report file.
void waitFor(const std::shared_ptr<Run>& run) {
    std::lock_guard<std::mutex> mine(run->lock);
    if (run->errors.fd >= 0) {
        char buffer[4096];
        for (;;) {
            ssize_t got = ::read(run->errors.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            run->errorText.append(buffer, std::size_t(got));
            if (run->errorText.size() > 2 * kKeptErrorBytes)
                run->errorText.erase(0, run->errorText.size() - kKeptErrorBytes);
        }
    }
    int status = 0;
    while (::waitpid(run->pid, &status, 0) < 0 && errno == EINTR) {
    }
    ReportOutcome& outcome = run->outcome;
    outcome.written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run->temporary.empty()) {
        std::lock_guard<std::mutex> hold(pendingLock);
        if (pendingFiles().erase(run->temporary) == 0) {
            outcome.written = false;  // the program is ending
        } else if (outcome.written && ::rename(run->temporary.c_str(), run->target.c_str()) != 0) {
            outcome.written = false;
            outcome.message =
                "Cannot write the report to " + run->target + ": " + std::strerror(errno);
        }
        if (!outcome.written) ::unlink(run->temporary.c_str());
    }
    if (outcome.written) {
        outcome.message = "Report written to " + run->target + ".";
    } else if (outcome.message.empty()) {
        outcome.message = lastLine(run->errorText);
        outcome.fromTool = !outcome.message.empty();
        if (outcome.message.empty())
            outcome.message =
                run->tool + (WIFSIGNALED(status)
                                 ? " was stopped by signal " + std::to_string(WTERMSIG(status))
                                 : " ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    if (run->notifyWrite >= 0) {
        // The main thread takes over from here.
        char ended = 1;
        while (::write(run->notifyWrite, &ended, 1) < 0 && errno == EINTR) {
        }
        ::close(run->notifyWrite);
    }
}

// The main thread's side: the run ended (Tcl's file handler).
void runEnded(ClientData data, int) {
    std::unique_ptr<std::shared_ptr<Run>> held(static_cast<std::shared_ptr<Run>*>(data));
    std::shared_ptr<Run> run = *held;
    Tcl_DeleteFileHandler(run->notify.fd);
    ::close(run->notify.release());
    std::lock_guard<std::mutex> ended(run->lock);
    if (!run->errorText.empty()) {
        SystemIO::err() << run->errorText.c_str();
        SystemIO::err().flush();
    }
    if (run->done) run->done(run->outcome);
}

// Refuses the start: the line on standard error and in `failure`.
int refuse(int error, const std::string& line, std::string* failure) {
    SystemIO::err() << line.c_str() << "\n";
    SystemIO::err().flush();
    if (failure != nullptr) *failure = line;
    return error;
}

// Opens where the tool writes the report `target` (see the top): the file
// of its own beside it (named in `temporary`), or the target itself when
// that is no regular file. -1 with errno set when it cannot be written.
int openReportFile(const std::string& target, std::string& temporary) {
    temporary.clear();
    struct stat info;
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // Non-blocking, so that a FIFO without a reader is refused rather
        // than waited on; the tool writes blocking.
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0) return -1;
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string name = target + ".partial-XXXXXX";
    int fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) return -1;
    ::fchmod(fd, mode);
    temporary = name;
    return fd;
}

}  // namespace

int startReportInBackground(const ShellCommand& command, const ReportDone& done,
                            std::string* failure) {
    V2_DEBUG(process) << "system_background: " << printReportCommandLine(command, false) << "\n";
    std::vector<char*> argv;
    for (const String& word : command) {
        if (!word.isNull()) argv.push_back(const_cast<char*>(word.c_str()));
    }
    if (argv.empty()) return EINVAL;
    argv.push_back(nullptr);
    _jyx_telva_utl::OutputStream::flushall();
    static bool cleanupInstalled = std::atexit(removePendingFiles) == 0;
    (void)cleanupInstalled;

    auto run = std::make_shared<Run>();
    run->tool = argv[0];
    run->done = done;
    // The report file is opened here, so that a file that cannot be written
    // is told apart from a tool that cannot be found.
    Descriptor output(-1);
    if (!command.stdoutFile.isEmpty()) {
        run->target = command.stdoutFile.c_str();
        output.fd = openReportFile(run->target, run->temporary);
        if (output.fd < 0) {
            int error = errno;
            return refuse(error,
                          "Cannot write the report to " + run->target + ": " + std::strerror(error),
                          failure);
        }
    }
    // Removes the tool's own file when the start fails.
    struct Unstarted {
        std::string* file;
        ~Unstarted() {
            if (file != nullptr && !file->empty()) ::unlink(file->c_str());
        }
    } unstarted{&run->temporary};

    Descriptor errorWrite(-1);
    Descriptor notifyWrite(-1);
    if (done) {
        int errorPipe[2];
        int notifyPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
            int error = errno;
            return refuse(error, run->tool + ": cannot start: " + std::strerror(error), failure);
        }
        run->errors.fd = errorPipe[0];
        errorWrite.fd = errorPipe[1];
        if (::pipe2(notifyPipe, O_CLOEXEC) != 0) {
            int error = errno;
            return refuse(error, run->tool + ": cannot start: " + std::strerror(error), failure);
        }
        run->notify.fd = notifyPipe[0];
        notifyWrite.fd = notifyPipe[1];
    }

    SpawnSettings settings;
    posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the tool's descriptors 1 and 2.
    if (output.fd >= 0) posix_spawn_file_actions_adddup2(&settings.actions, output.fd, 1);
    if (errorWrite.fd >= 0) posix_spawn_file_actions_adddup2(&settings.actions, errorWrite.fd, 2);
    // The tool starts with default signal handling and an empty mask, in a
    // session of its own (an interrupt of the program's terminal does not
    // reach it, as it would not reach a job the shell put in the background).
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&settings.attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&settings.attributes, &signals);
    posix_spawnattr_setflags(&settings.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, argv[0], &settings.actions, &settings.attributes,
                                 argv.data(), environ);
    if (spawned != 0)
        return refuse(spawned, run->tool + ": cannot start: " + std::strerror(spawned), failure);
    run->pid = pid;
    if (!run->temporary.empty()) {
        std::lock_guard<std::mutex> hold(pendingLock);
        pendingFiles().insert(run->temporary);
    }
    unstarted.file = nullptr;
    if (done) {
        run->notifyWrite = notifyWrite.release();
        Tcl_CreateFileHandler(run->notify.fd, TCL_READABLE, runEnded,
                              new std::shared_ptr<Run>(run));
    }
    // The tool is this process's child: a waiting thread collects its status
    // when it ends and finishes its report file.
    std::thread([run] { waitFor(run); }).detach();
    return 0;
}

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
