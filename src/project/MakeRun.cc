// One run of GNU make (see MakeRun.h).
#include "project/MakeRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/String.h"
#include "utl/SystemIO.h"

// Runs gmake as a child process without a shell and turns its outcome into a string or an
// exception. run builds the words of the command, takes make's two variables out of the
// environment, spawns the child with its output and error on two pipes, reads both to their end,
// and only then collects the exit status. Local objects hold the environment and the pipes, so a
// throw restores and closes them too. splitLines and decodeLine work on the returned text: cut it
// first, then decode each line, since decoding can bring in new line ends.
extern char** environ;

namespace _jyx_telva_v2 {

using _jyx_telva_utl::Env;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

// make's standard error kept for a message, at most this much (the end of a
// long error output is cut).
const size_t kMaxErrorText = 16 * 1024;

// Removes MAKELEVEL and MAKEFLAGS for its life and puts back what was there.
class WithoutMakeEnvironment {
  public:
    WithoutMakeEnvironment() : level(std::getenv("MAKELEVEL")), flags(std::getenv("MAKEFLAGS")) {
        Env::unsetenv("MAKELEVEL");
        Env::unsetenv("MAKEFLAGS");
    }
    ~WithoutMakeEnvironment() {
        Env::setenv("MAKEFLAGS", flags);
        Env::setenv("MAKELEVEL", level);
    }

  private:
    String level;
    String flags;
};

// Both ends of a pipe, closed at the end unless taken.
struct Pipe {
    int ends[2] = {-1, -1};
    ~Pipe() {
        for (int end : ends)
            if (end >= 0) ::close(end);
    }
    void closeEnd(int which) {
        if (ends[which] >= 0) ::close(ends[which]);
        ends[which] = -1;
    }
};

[[noreturn]] void cannotRun(const std::string& command, int error) {
    std::string message = "Could not run " + command + ".\nError: " + std::strerror(error);
    Exception::throwException(String(message.c_str()));
}

}  // namespace

std::string MakeRun::describe(const std::string& makefile,
                              const std::vector<std::string>& arguments) {
    std::string line = "gmake -f " + makefile;
    for (const std::string& argument : arguments) line += " " + argument;
    return line;
}

std::string MakeRun::run(const std::string& makefile, const std::vector<std::string>& arguments) {
    const std::string command = describe(makefile, arguments);
    V2_DEBUG(process) << "make: " << command.c_str() << "\n";
    std::vector<std::string> words = {"gmake", "-f", makefile};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete here and must not change
    // until the spawn is done.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    WithoutMakeEnvironment withoutMake;
    Pipe out;
    Pipe err;
    // With O_CLOEXEC the child keeps only the copies made as its descriptors 1 and 2; the pipe
    // ends themselves close when gmake starts.
    if (::pipe2(out.ends, O_CLOEXEC) != 0 || ::pipe2(err.ends, O_CLOEXEC) != 0)
        cannotRun(command, errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, "gmake", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno, so that value goes into the
    // message.
    if (spawned != 0) cannotRun(command, spawned);
    // The parent gives up its write ends. While it held them, read would never report the end of
    // the data and the loop below would not finish.
    out.closeEnd(1);
    err.closeEnd(1);

    // Both pipes are read together, so that neither fills while make waits.
    std::string output;
    std::string errors;
    struct pollfd fds[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
    int open = 2;
    char buffer[8192];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips an entry whose fd is -1. A closed write end can show up as POLLHUP
            // without POLLIN, so any event leads to a read, which then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else if (i == 0) {
                output.append(buffer, size_t(n));
            } else if (errors.size() < kMaxErrorText) {
                // Past the limit the pipe is still read and the text dropped; left unread, it
                // would fill and block make.
                errors.append(buffer, size_t(n));
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output;

    std::string message = "The make run \"" + command + "\" failed";
    if (WIFEXITED(status))
        message += " with status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        message += ", killed by signal " + std::to_string(WTERMSIG(status));
    message += ":";
    while (!errors.empty() && errors.back() == '\n') errors.pop_back();
    if (errors.empty()) errors = "(make printed no message)";
    message += "\n" + errors;
    Exception::throwException(String(message.c_str()));
}

// "a\n\nb" gives "a", "" and "b": an empty line inside the text counts. "a\n" gives just "a",
// because start then equals the size and the loop ends.
std::vector<std::string> MakeRun::splitLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads from left to right and takes both characters of a pair at once, so an encoded backslash
// followed by the letter n gives a backslash and an n, not a line end.
std::string MakeRun::decodeLine(const std::string& line) {
    std::string value;
    value.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == 'n')) {
            value += line[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            value += line[i];
        }
    }
    return value;
}

}  // namespace _jyx_telva_v2
