// Starting a report tool in the background (ReportRun.h).
#include "ui/analysis_report_dialog/ReportRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Closes a descriptor at the end of a scope.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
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

}  // namespace

int startReportInBackground(const ShellCommand& command) {
    V2_DEBUG(process) << "system_background: " << printReportCommandLine(command, false) << "\n";
    std::vector<char*> argv;
    for (const String& word : command) {
        if (!word.isNull()) argv.push_back(const_cast<char*>(word.c_str()));
    }
    if (argv.empty()) return EINVAL;
    argv.push_back(nullptr);
    _jyx_telva_utl::OutputStream::flushall();

    // The report file is opened here, so that a file that cannot be written
    // is told apart from a tool that cannot be found.
    Descriptor output(-1);
    if (!command.stdoutFile.isEmpty()) {
        output.fd = ::open(command.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (output.fd < 0) {
            int error = errno;
            SystemIO::err() << "Cannot write the report to " << command.stdoutFile << ": "
                            << std::strerror(error) << "\n";
            SystemIO::err().flush();
            return error;
        }
    }

    SpawnSettings settings;
    posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the tool's descriptor 1.
    if (output.fd >= 0) posix_spawn_file_actions_adddup2(&settings.actions, output.fd, 1);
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
    if (spawned != 0) {
        SystemIO::err() << argv[0] << ": cannot start: " << std::strerror(spawned) << "\n";
        SystemIO::err().flush();
        return spawned;
    }
    // The tool is this process's child: a waiting thread collects its status
    // when it ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
