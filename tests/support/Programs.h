// The project's programs run from tests: a command line through the shell,
// and what it wrote and how it ended.
#ifndef TESTS_SUPPORT_PROGRAMS_H
#define TESTS_SUPPORT_PROGRAMS_H

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    // The exit status; -1 when the program did not exit normally or could
    // not be started.
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    // The largest resident memory of the program and of every process it
    // waited for, in bytes (what /usr/bin/time calls the maximum resident
    // set size).
    long long peakBytes = 0;
};

// Runs `command` (a shell command line, quoted by the caller) and waits for
// it.
ProgramRun runProgram(const std::string& command);

// `path` as one word of a shell command line: in single quotes, a quote
// inside it written as '\''.
std::string quote(const std::string& path);

// The lines of a program's output, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_PROGRAMS_H
