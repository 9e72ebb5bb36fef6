/*
 * Gives each test process a debug log of its own and runs code in forked children. A static object
 * picks the log's path and exports V2_DEBUG_STREAM; DebugLog remembers the file's size and later
 * returns what lies beyond it. runInChild sends the child's output to a temporary directory,
 * waits, and reads both files before the directory goes, so a ChildResult holds plain copies.
 */
#include "support/ProcessTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/Files.h"
#include "support/TempDir.h"

namespace testsupport {

namespace {

struct DebugFile {
    DebugFile() : owner(getpid()) {
        path = temporaryRoot() + "/v2-test-debug-" + std::to_string(owner) + ".log";
        ::unlink(path.c_str());
        ::setenv("V2_DEBUG_STREAM", path.c_str(), 1);
    }
    ~DebugFile() {
        // A child that ends through exit runs this destructor too; the pid check keeps it from
        // deleting the log its parent still uses.
        if (getpid() == owner) ::unlink(path.c_str());
    }
    pid_t owner;
    std::string path;
};

DebugFile& debugFile() {
    static DebugFile file;
    return file;
}

// Sets V2_DEBUG_STREAM before main (and before any test asks the stream).
const int kDebugFileReady = (debugFile(), 0);

}  // namespace

const std::string& debugLogPath() { return debugFile().path; }

DebugLog::DebugLog() : start(fileSize(debugLogPath())) {
    (void)kDebugFileReady;
    if (start < 0) start = 0;
}

std::string DebugLog::text() const {
    std::string all = readFile(debugLogPath());
    // A log shorter than at construction was cut or replaced, so the offset means nothing and the
    // whole text is returned.
    if ((long long)all.size() < start) return all;
    return all.substr(size_t(start));
}

bool ChildResult::exited() const { return WIFEXITED(status); }

int ChildResult::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string ChildResult::describe() const {
    std::ostringstream text;
    if (WIFEXITED(status)) {
        text << "exit status " << WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        text << "killed by signal " << WTERMSIG(status);
    } else {
        text << "wait status " << status;
    }
    text << "\n--- child stdout ---\n" << out << "\n--- child stderr ---\n" << err;
    return text.str();
}

ChildResult runInChild(const std::function<void()>& body) {
    TempDir outputs;
    std::string outPath = outputs.path("out");
    std::string errPath = outputs.path("err");
    // Empties the stdio buffers first; text still in them would be copied by fork and could be
    // written by both processes.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return ChildResult{-1, "", ""};
    }
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(125);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
        body();
        // _exit skips the stdio flush and the exit handlers, so buffered output is written out
        // here by hand.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ChildResult{status, readFile(outPath), readFile(errPath)};
}

bool dropRootPrivileges() {
    if (::geteuid() != 0) return true;
    // The group goes first: once the user id is no longer 0, setgid would be refused.
    return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

}  // namespace testsupport
