#include "support/Programs.h"

#include <sys/wait.h>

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
    FILE* p = ::popen(("(" + command + ") 2>'" + errFile + "'").c_str(), "r");
    if (p == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
    int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errFile);
    return run;
}

std::string quote(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) list.push_back(line);
    return list;
}

}  // namespace testsupport
