// Test support for code that changes process-wide state (environment,
// working directory, standard descriptors, cached values) or ends the
// process: run it in a forked child, look at its status and output; read the
// debug stream. Needs GoogleTest (a child fails when an assertion failed in
// it).
//
// Every test process sends its debug stream (SystemIO::debug) to a private
// file: the support sets `V2_DEBUG_STREAM` before main runs. DebugLog reads
// what was appended to it since a point, so tests can compare the exact
// lines. Forked children append to the same file.
#ifndef TESTS_SUPPORT_PROCESSTESTSUPPORT_H
#define TESTS_SUPPORT_PROCESSTESTSUPPORT_H

#include <functional>
#include <string>

namespace testsupport {

// The debug-stream file of this test process.
const std::string& debugLogPath();

// The text appended to the debug-stream file since construction.
class DebugLog {
  public:
    DebugLog();
    std::string text() const;

  private:
    long long start;
};

struct ChildResult {
    int status;       // wait status
    std::string out;  // everything the child wrote to descriptor 1
    std::string err;  // everything the child wrote to descriptor 2
    bool exited() const;
    int exitCode() const;  // -1 when the child did not exit normally
    // "status N, stdout: ..., stderr: ..." for failure messages.
    std::string describe() const;
};

// Forks; the child runs `body` with its standard output and error sent to
// files, then exits 1 when a test assertion failed in it, 0 otherwise. A body
// may also end the child itself (exit, _exit, a signal). Assertion failures
// in the child appear in `out`.
ChildResult runInChild(const std::function<void()>& body);

// In a child: turns a root process into "nobody" so that permission checks
// apply. Returns false when that is impossible.
bool dropRootPrivileges();

}  // namespace testsupport

// Expects a child run to have exited with status 0.
#define EXPECT_CHILD_OK(result) \
    EXPECT_TRUE((result).exited() && (result).exitCode() == 0) << (result).describe()

#endif  // TESTS_SUPPORT_PROCESSTESTSUPPORT_H
