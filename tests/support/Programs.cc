/*
 * Runs a shell command line and collects its output, status and peak memory. Standard output comes
 * through a pipe and standard error through a scratch file, so there is one stream to drain and a
 * full second pipe cannot stall the child. The pipe is read to its end before wait4 collects the
 * child.
 */
#include "support/Programs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "support/Files.h"
#include "support/TempDir.h"

namespace testsupport {

ProgramRun runProgram(const std::string& command) {
    ProgramRun run;
    TempDir scratch;
    std::string errFile = scratch.path("stderr");
    // In a subshell, so that the command's own redirections come first.
    std::string line = "(" + command + ") 2>'" + errFile + "'";
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return run;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], 1);
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        return run;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.out.append(buffer, size_t(n));
    }
    ::close(output[0]);
    int status = 0;
    struct rusage usage;
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in units of 1024 bytes: 2000 becomes 2048000.
    run.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    run.err = readFile(errFile);
    return run;
}

std::string quote(const std::string& path) {
    std::string quoted = "'";
    // A quote closes the word, adds an escaped quote and opens the word again: it's becomes
    // 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    // A final line end adds no empty line: "a\nb\n" gives a and b.
    for (std::string line; std::getline(in, line);) list.push_back(line);
    return list;
}

}  // namespace testsupport
